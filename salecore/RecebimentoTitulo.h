#pragma once
// One customer title received at the till: the title found by its document and split, its
// days late, interest, fine and amount due, the discount within the company's limit (or a
// supervisor's), and at OK the title settled ("B"), the customer's account debited by what
// the title was worth, the seller's commission postings moved to the seller's open invoice,
// the receipt rows sealed, and the receipt printed once the work is committed. The payments
// themselves are the till's settlement pattern (salecore/LiquidacaoCaixa.h), which calls this
// unit for the title's own rows.
//
// No widgets: the dialog shows the fields and feeds the operator's keys in; questions and
// messages go through core::MensagensOperador(). Everything runs in the global connection's
// default transaction, except the discount authorisation's log row, which stays whatever
// becomes of the receipt.
#include <QString>
#include <functional>

#include "core/DateTime.h"
#include "core/JsonValue.h"
#include "core/Variant.h"
#include "salecore/LiquidacaoCaixa.h"

namespace data {
class TConnection;
}
namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace salecore {

// The title as loaded.
struct TTituloReceber
{
    int id = 0;
    QString documento;
    QString desdobramento;
    QString tipoDoc;
    int clienteId = 0;
    QString nomeCliente;
    QString cpfCnpj;
    core::DateTime dataEmissao;
    core::DateTime dataVencto;
    core::DateTime dataVenctoReal;
    QString status;
    double valorNominal = 0;
    double vrAbatimento = 0;
};

class TRecebimentoTitulo : public IDocumentoLiquidacao
{
public:
    // On the global connection, as the till runs it.
    TRecebimentoTitulo();
    // On another connection of the same database: another station.
    explicit TRecebimentoTitulo(data::TConnection& conexao);
    ~TRecebimentoTitulo() override;
    TRecebimentoTitulo(const TRecebimentoTitulo&) = delete;
    TRecebimentoTitulo& operator=(const TRecebimentoTitulo&) = delete;

    // The supervisor's approval of a discount above the limit: true with the approving
    // user's name. Empty: no approval can be had, and the discount is refused.
    std::function<bool(QString& nomeUsuario)> solicitarSupervisor;
    // Prints the receipt of an earlier settlement again (the reprint of a paid title).
    std::function<void(int recebimentoId)> reimprimirComprovante;

    // "Abrir": the title of the document and split as typed. An open title is loaded (the
    // discount goes back to 0) and true returned. A paid one offers the reprint of its receipt
    // and returns false; a cancelled one, one not found and a document with two open titles
    // raise. Any refusal leaves nothing loaded.
    bool Carregar(const QString& documento, const QString& desdobramento);
    // Back to empty: no title, no discount.
    void Limpar();
    bool DocumentoCarregado() const { return m_carregado; }
    const TTituloReceber& DadosTitulo() const { return m_titulo; }

    // The amounts: N, A, S = N - A, D, J, F, X and P = S + J + F - X.
    double ValorNominal() const { return m_titulo.valorNominal; }
    double Abatimento() const { return m_titulo.vrAbatimento; }
    double Subtotal() const;
    int DiasAtraso() const { return m_diasAtraso; }
    double Juros() const override { return m_juros; }
    double Multa() const override { return m_multa; }
    double Desconto() const { return m_desconto; }
    double ValorAPagar() const { return m_valorAPagar; }

    // Leaving the discount field with the value typed: the discount rules, then the amounts
    // again. Raises the refusals with the discount kept as typed; a discount the supervisor
    // refused goes back to 0 after its message, and false is returned.
    bool AlterarDesconto(double desconto);
    // The loaded title's checks (nothing while no title is loaded).
    void ValidarValores() const;
    // Days late, interest, fine and the amount due of the loaded title, as of today.
    void CalcJurosEMulta();

    // OK's rows of the title: settled, logged, the account debited, the commissions moved.
    void BaixarTitulo(const core::DateTime& dataHoraPgto);
    // OK's receipt rows; returns the receipt's id.
    int RegistrarRecebimento(const core::DateTime& dataHoraPgto);

    // IDocumentoLiquidacao
    std::vector<TFormaLiquidacao> FormasOferecidas() override;
    double ValorDevido() const override { return m_valorAPagar; }
    QString CpfCnpj() const override { return m_titulo.cpfCnpj; }
    core::Variant ClienteId() const override;
    QString TextoDocumento() const override;
    QString CodigoOperacao() const override;
    QString DescricaoMovimento() const override;
    QString HistoricoCRCartao() const override;
    TVinculosMovimento Vinculos(int id) const override;
    QString TabelaPagamentos() const override;
    QString ColunaDocumentoPagamentos() const override;
    QString Titulo() const override; // the questions' title
    // The checks and the discount rules again: a discount refused since it was typed is
    // never written. Nothing loaded (cleared) is refused as a missing due date.
    void Validar() override;
    int Gravar(const core::DateTime& dataHoraPgto) override;
    void CompletarComprovante(int id, core::JsonValue& documento) override;
    void ImprimirComprovante(int id, const core::JsonValue& documento) override;

    // The seals of the receipt row and of its title row.
    static QString SeloRecebimento(int caixa, int clienteId, const core::DateTime& dataHoraPgto, const double (&valores)[6]);
    static QString SeloTitulo(int caixa, int tituloId, const core::DateTime& dataHoraPgto, const double (&valores)[6]);

    static inline const QString kTitulo = QStringLiteral("Recebimento de contas");
    static inline const QString kMsgDocumentoNaoInformado =
        QStringLiteral("O número do documento não foi informado corretamente");
    static inline const QString kMsgDesdobramentoNaoInformado =
        QStringLiteral("O desdobramento do documento não foi informado corretamente");
    static inline const QString kMsgNaoLocalizado =
        QStringLiteral("Documento %s/%s não localizado. Verifique se o número esta correto e tente novamente.");
    static inline const QString kMsgDuplicado = QStringLiteral(
        "O documento %s/%s tem mais de um título em aberto (Ids %s). Não é possível saber qual deles receber: "
        "corrija o cadastro dos títulos e tente novamente.");
    static inline const QString kMsgCancelado = QStringLiteral("O documento foi cancelado");
    static inline const QString kMsgReimprimir = QStringLiteral("O documento já foi baixado. Deseja re-imprimir?");
    static inline const QString kMsgRecebimentoNaoLocalizado =
        QStringLiteral("Não foi possível imprimir: Recebimento não localizado");
    static inline const QString kMsgVenctoInvalido =
        QStringLiteral("A data de vencimento nao foi informada ou é inválida");
    static inline const QString kMsgValorDocumento =
        QStringLiteral("O valor do documento não pode ser negativo ou igual a 0(zero)");
    static inline const QString kMsgDescontoNegativo =
        QStringLiteral("O valor do desconto não pode ser menor do que 0(zero)");
    static inline const QString kMsgJurosNegativos = QStringLiteral("O valor dos juros não pode ser menor do que 0(zero)");
    static inline const QString kMsgMultaNegativa = QStringLiteral("O valor da multa não pode ser menor do que 0(zero)");
    static inline const QString kMsgDescontoMaior = QStringLiteral("Desconto maior que o permitido");
    static inline const QString kMsgDescontoAtrasado =
        QStringLiteral("Não é permitido dar desconto no recebimento de títulos atrasados");
    static inline const QString kMsgDescontoNaoAutorizado = QStringLiteral("Desconto não autorizado");
    static inline const QString kMsgJaPago =
        QStringLiteral("O documento informado não foi encontrado na nossa base de dados ou já foi pago");
    static inline const QString kMsgContaCliente = QStringLiteral("Conta do cliente não localizada.");
    static inline const QString kMsgValorInvalido =
        QStringLiteral("Não é possível efetuar o recebimento. Valor inválido: %.2g");

private:
    platform::TIBDatabase* Banco() const;
    platform::TIBTransaction* Transacao() const;
    // The rules of a discount typed on the loaded title; false when the supervisor refused it.
    bool RegrasDesconto();
    void Descarregar();

    data::TConnection* m_conexao;
    TTituloReceber m_titulo;
    bool m_carregado = false;
    int m_diasAtraso = 0;
    double m_juros = 0;
    double m_multa = 0;
    double m_desconto = 0;
    double m_valorAPagar = 0;
    // The discount a supervisor approved for this title: not asked again at OK.
    double m_descontoAutorizado = -1;
};

} // namespace salecore
