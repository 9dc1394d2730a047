#pragma once
// The bank slips (boletos) of the receivable titles of kind "B": the module over
// CONTASRECEBER restricted to slips, which turns the titles of a sale or an order into the
// slips of a platform::TBoleto (beneficiary from the company and the title's collection
// agent, payer from the customer, value with the interest and fine of today) and outputs
// them: printed, saved as PDF or HTML, or e-mailed to each payer.
//
// The operator's question about a missing bank logo and the error box go through the
// notifier given (a test or a robot answers instead of a person). ImprimirBoletos returns
// what happened, for the caller's log; it raises only for the layout file and the printer,
// which are checked before anything is output.
//
// Made on the global connection or on a caller's database and transaction, where the
// titles, agents and customers are read; nothing here commits (the slip-number counter of
// the agents has its own transaction, see records/AgentesCobranca.h).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"
#include "platform/Boleto.h"
#include "platform/EmailSmtp.h"

namespace records {

class TAgentesCobranca;

// The outcome of ImprimirBoletos.
struct TResultadoBoletos
{
    enum class TSituacao {
        Concluido,  // printed, saved or sent
        Cancelado,  // the operator chose not to go on
        Falhou      // an error was shown (mensagem)
    };
    TSituacao situacao = TSituacao::Concluido;
    QString mensagem;
    QString arquivo; // the PDF or HTML file written
};

class TBoletosCobranca : public data::TDataSetBizObj
{
public:
    enum TModo { ModoImprimir = 0, ModoPDF = 1, ModoHTML = 2, ModoEmail = 3 };

    TBoletosCobranca();
    TBoletosCobranca(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TBoletosCobranca() override;

    // The slip title with the id (bound); keys that are no whole number find nothing.
    bool Localizar(const core::Variant& key) override;
    // Every slip title, in the order given (column names only).
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    bool Existe(const core::Variant& key) override;

    // Adds the slip of one title. A title that does not exist raises core::ERecNotFoundError
    // "Boleto não encontrado."; one of another kind than "B" is skipped. A title whose agent
    // does not exist raises core::EArgumentoInvalido "Agente de cobrança não cadastrado ou
    // não foi informado corretamente nas configurações do sistema"; a bank without slips,
    // an agent without a slip-number width and a slip number longer than that width raise
    // core::EValidationError; a customer that does not exist raises core::ERecNotFoundError
    // "Sacado não informado ou é inválido.". Any failure leaves the slips as they were.
    void AdicionarTitulo(int tituloId);
    // Every title of the sale (fiscal document id) or of the order, in id order; none raises
    // core::EArgumentoInvalido "Documento fiscal não localizado ou é inválido" ("Pedido não
    // localizado ou é inválido"). A failure on any title leaves the slips as they were
    // before the call.
    void AdicionarTitulosDaVenda(int vendaId);
    void AdicionarTitulosDoPedido(int pedidoId);

    // Outputs the slips added so far (TModo). First the layout file of the station setting
    // "Boletos.ArquivoBoletoFastReport" must exist (core::EValidationError "Arquivo (%s) para
    // impressão do boleto não localizado" and "Verifique e tente novamente" on two lines)
    // and the slip printer ("ImpressoraBoletos.Nome_Imp_Padrao") must be installed
    // (core::vx::EVXPrintError "Atenção! A impressora p/ impressão de boletos não está
    // definida ou é inválida"). A missing logo of the bank is asked about: "Não" gives a
    // Cancelado result. E-mail goes to each payer's address, one message per payer, the
    // slips as the HTML body with their images as inline parts; a payer without a valid
    // address fails the output. Any output failure is shown ("Erro ao imprimir os boletos:
    // %s", caption "Imprimir Boleto") and returned as Falhou.
    TResultadoBoletos ImprimirBoletos(int modo);

    // The slips added so far.
    const platform::TBoleto& Boleto() const { return m_boleto; }

    // Folder of the PDF and HTML files; default the program folder.
    QString GetPastaSaida() const { return m_pastaSaida; }
    void SetPastaSaida(const QString& pasta) { m_pastaSaida = pasta; }
    // Folder of the bank logos ("<banco>.bmp"); default the station's (logos_bancos in the
    // program folder).
    QString GetPastaLogos() const { return m_pastaLogos; }
    void SetPastaLogos(const QString& pasta) { m_pastaLogos = pasta; }
    // The logo folder the last output was given ("" without logo).
    QString PastaLogosUsada() const { return m_pastaLogosUsada; }

    // The bank-slip e-mail account of the company, as read when the module was made.
    platform::TContaSmtp& ContaEmail() { return m_contaEmail; }

    // The printers of the station; platform::TBoletoImpressora::ImpressorasInstaladas
    // unless replaced.
    std::function<QStringList()> ImpressorasInstaladas;

private:
    static data::TTableDef Tabela();
    void Init();
    void AdicionarTitulos(const QList<int>& ids);
    void Enviar(const QString& arquivoLayout, const QString& impressora, const QString& pastaLogos,
                TResultadoBoletos& resultado, int modo);

    std::unique_ptr<TAgentesCobranca> m_agentes;
    platform::TBoleto m_boleto;
    platform::TContaSmtp m_contaEmail;
    QString m_pastaSaida;
    QString m_pastaLogos;
    QString m_pastaLogosUsada;
    QString m_codBanco; // of the agent of the last slip added
};

} // namespace records
