#pragma once
// The till's session module: which till this station is, its open session, opening and
// closing (staged, so a crash half-way resumes), the cash movements with the running amount
// per payment form, the balances, a session's totals, its movement list and the data
// documents of the opening and closing receipts. One process-wide instance (CreateCaixa).
#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/JsonValue.h"
#include "core/Servicos.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"
#include "salecore/MovimentosCaixa.h"

namespace platform {
class TDataSet;
}
namespace data {
class IConnectionSession;
}

namespace salecore {

// The fields named in the refusals of a typed amount that is negative or above the ceiling
// (core::kValorMaximo): the supply, withdrawal and expense movements, the opening and the
// closing amounts.
inline const QString kCampoValorMovimentoCaixa = QStringLiteral("Valor do movimento de caixa");
inline const QString kCampoValorAberturaCaixa = QStringLiteral("Valor de abertura do caixa");
inline const QString kCampoValorFechamentoCaixa = QStringLiteral("Valor de fechamento do caixa");

class TCaixa
{
public:
    // Till number := station setting Estacao.ID (default 1); then Inicializar.
    TCaixa();
    ~TCaixa();
    TCaixa(const TCaixa&) = delete;
    TCaixa& operator=(const TCaixa&) = delete;

    void Inicializar();
    void CarregarSessaoAberta();

    void SetNumeroCaixa(int numero);
    int GetNumeroCaixa() const;
    core::Variant GetSessaoId() const; // Null when no session is loaded
    core::DateTime GetDataMovimento() const;
    bool GetCaixaAberto() const;
    // Reads the loaded session's status again (by its id).
    void AtualizarSituacao();

    // The two till-blocked flags and the check the protected operations run: raises
    // core::EValidationError with the blocked message while either is set.
    void SetBloqueado(bool bloqueado);
    bool GetBloqueado() const;
    void SetBloqueadoPorUsuario(bool bloqueado);
    bool GetBloqueadoPorUsuario() const;
    // The user logged in when the till was blocked; empty while it is not.
    QString GetNomeUsuarioBloqueio() const;
    void VerificarBloqueio() const;

    // Staged opening and closing: each stage commits and records itself on the station. A new
    // opening's amount and a closing's typed amount are checked as the totalised movements are.
    void AbrirCaixaEmEstagios(const core::Variant& contaId, double valor);
    void FecharCaixaEmEstagios(const core::Variant& contaId, double valorFechamento);
    int AbrirCaixa(const QString& descricao, double valor, const core::DateTime& dataMovimento);
    int FecharCaixa(const QString& descricao, double valorFechamento, const core::DateTime& dataHoraFechamento);

    // Movements: written in the default transaction, never committed here. The totalised ones
    // carry typed amounts: a negative one or one above core::kValorMaximo raises
    // EValidationError before anything is written.
    int LancarEntrada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                      const TVinculosMovimento& vinculos, int codUsuario, const core::DateTime& dataHora, double valor,
                      const QString& descricao);
    int LancarSaida(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                    const TVinculosMovimento& vinculos, int codUsuario, const core::DateTime& dataHora, double valor,
                    const QString& descricao);
    int LancarEntradaTotalizada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                                const TVinculosMovimento& vinculos, const records::TCodigoPagamento& codTotalizador,
                                const core::DateTime& dataHora, double valor, const QString& descricao);
    int LancarSaidaTotalizada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                              const TVinculosMovimento& vinculos, const records::TCodigoPagamento& codTotalizador,
                              const core::DateTime& dataHora, double valor, const QString& descricao);
    // Adds the signed amount to the running amount of the form; an update that changes no
    // row raises (the amount is never lost silently).
    void AtualizarValorEmCaixa(const records::TCodigoPagamento& codPagamento, double valor);

    double GetSaldoDinheiro();
    double GetSaldoEmCaixa();

    // The movement list of a session, into the caller's data set.
    static void ObterMovimentos(int numeroCaixa, const core::Variant& sessaoId, platform::TDataSet& dados,
                                bool decrescente);

    // The amounts per payment form of a session, active forms only, with the columns codigo,
    // descricao and valor_em_cx, by code: the till's non-fiscal totals (the forms 81, 82, 90,
    // 91, 94 and 95), and the forms the session's balance counts (GetSaldoEmCaixa's).
    static void ObterTotalizadoresNaoFiscais(int numeroCaixa, const core::Variant& sessaoId, platform::TDataSet& dados);
    static void ObterValoresFormasPgto(int numeroCaixa, const core::Variant& sessaoId, platform::TDataSet& dados);
    // The sessions of the till whose movement date is the day: sessao_id, data, dh_abertura and
    // datahora_fechamento, by session id.
    static void ObterSessoesDoDia(int numeroCaixa, const QDate& dia, platform::TDataSet& dados);

    // The receipt data documents and totals.
    static core::JsonValue ObterDadosAbertura(int numeroCaixa, int sessaoId);
    static core::JsonValue ObterDadosFechamento(int numeroCaixa, int sessaoId);
    static core::JsonValue TotalizarSessao(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId);
    static bool ExisteSessao(int numeroCaixa, int sessaoId);

    // Told after each commit of the staged opening ("abertura": stages 1 and 2) and closing
    // ("fechamento": 1, the session closed; 2, the station's stages cleared), under
    // kAposEstagioCaixa. Only the crash tests register it.
    using TAposEstagio = std::function<void(const QString& operacao, int estagio)>;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

inline constexpr core::TChaveServico<TCaixa::TAposEstagio> kAposEstagioCaixa{"aviso de estágio do caixa"};

// Who and where the till's operations run: the logged-in user's code (0 when none) and name
// (empty when none), and the station number of the station settings (1 without them).
int UsuarioAtual();
QString NomeUsuarioAtual();
int EstacaoAtual();

// The process-wide till module, made by the main data module.
TCaixa& CreateCaixa();
void FreeCaixa();
// Raises core::EOperacaoInvalida when it does not exist.
TCaixa& Caixa();
bool ExisteCaixa();

} // namespace salecore
