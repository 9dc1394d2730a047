#pragma once
// Closing a paid sale in numbered stages: the document and its payments (1), the issue (2),
// the movements' text (3), the postings (4), the sale closed (5), the document regular (6),
// printing (7, 8), TEF (9) and the delivery platform (10). Each stage writes its number into
// the document row in the stage's own transaction, so a stop between stages resumes at the
// first one not committed; the recovery file follows after each commit.
#include <QString>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace nfe {
class TNotas;
}
namespace platform {
class TDataSet;
}

namespace salecore {

struct TContextoVenda;
class ICaixaMovimentosVenda;
class ITransacaoContabilVenda;
class TCancelamentoDocumento;

// What a cancellation must undo at each point of a closing (the cancellation walks them from
// the highest down).
namespace fc {
constexpr int ImprimirCancelamento = 0x1;
constexpr int TefConfirmado = 0x2;
constexpr int Impresso = 0x4;
constexpr int TransacoesTef = 0x8;
constexpr int DocumentoEmitido = 0x10;
constexpr int DocumentoCancelado = 0x20;
constexpr int DocumentoTemporario = 0x40;
constexpr int MovimentosCaixa = 0x80;
constexpr int Entrega = 0x100;
constexpr int Pedido = 0x200;
constexpr int EstornoCaixa = 0x400;
constexpr int Lancamentos = 0x800;
constexpr int LancamentosContabeis = 0x1000;
constexpr int EstornoContabil = 0x2000;
} // namespace fc

// The facts that decide which bits a stage sets.
struct TCondicoesFlags
{
    bool pedido = false;       // an order is loaded
    bool entrega = false;      // the delivery record was written
    bool contabil = false;     // installation code 4 (ledger postings)
    bool tefHabilitado = false;
};
// The flags after stage `estagio` ran on `flags`.
int FlagsAposEstagio(int flags, int estagio, const TCondicoesFlags& condicoes);
// The same for the alternate emission mode's eight stages, which leave only the document, its
// issue, the stock and the TEF transactions to undo.
int FlagsAposEstagioAlternativo(int flags, int estagio, const TCondicoesFlags& condicoes);

// A closing under way, as the services of the later stages see it.
struct TFechamentoEmCurso
{
    TContextoVenda& contexto;
    nfe::TNotas& documentos; // positioned on the document
    int notaId = -1;
    QString textoDocumento;  // model's short name and number
    int estagio = 0;
    // Installation code 4: the document's ledger transaction (stage 1's), for the receivables.
    std::shared_ptr<ITransacaoContabilVenda> transacaoContabil;
    // The sale's instalment list (one row per cheque or instalment); null when the screen
    // has none.
    const platform::TDataSet* cheques = nullptr;
    // The sale has service items (products of the two service types).
    bool temServicos = false;
    // The till's movements, number and session; null without a till.
    ICaixaMovimentosVenda* caixa = nullptr;
    // The screen's document cancellation (the failure path); null: none.
    TCancelamentoDocumento* cancelamento = nullptr;
    // The alternate emission mode's closing (fewer postings and receipts).
    bool alternativo = false;
};

// The receipts the success steps print for a sale with a term payment: the instalment split
// when the sale has service items, else the on-account voucher of a picking list (operation
// mode 0); then the bank slips (automatic, an order paid by "04") and the delivery receipt.
// The alternate closing writes no delivery record and prints no on-account voucher.
struct TComprovantesFechamento
{
    bool parcelas = false;
    bool fiado = false;
    bool boletos = false;
    bool entrega = false;
    bool Algum() const { return parcelas || fiado || boletos || entrega; }
};
TComprovantesFechamento ComprovantesFechamento(const TContextoVenda& contexto, bool alternativo = false,
                                               bool temServicos = false);

// What the closing calls of units that come later (stock, receivables, commissions,
// printing, TEF, the cancellation). Each default raises a clear message: the closing then
// fails and keeps the sale, its flags and its recovery file.
class IServicosFechamentoVenda
{
public:
    virtual ~IServicosFechamentoVenda() = default;
    // The checks before a closing starts; raising refuses it.
    virtual void VerificarFechamento(TContextoVenda& contexto);
    // Stage 4, in the stage's transaction.
    virtual void LancarComissoesPorClasse(TFechamentoEmCurso& f);
    virtual void BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora);
    virtual void GerarContasReceber(TFechamentoEmCurso& f);
    virtual void AtualizarPagamentosPedido(TFechamentoEmCurso& f);
    virtual void BaixarPedido(TFechamentoEmCurso& f);
    virtual void LancarComissaoCorretor(TFechamentoEmCurso& f);
    virtual void LancarComissaoVendedor(TFechamentoEmCurso& f);
    // Stage 7's print of the document.
    virtual void ImprimirDocumento(TFechamentoEmCurso& f);
    // Stage 9: the sale's TEF transactions confirmed.
    virtual void ConcluirTransacoesTef(TFechamentoEmCurso& f);
    // Stage 10: the delivery sent to the delivery platform.
    virtual void EnviarEntregaPlataforma(TFechamentoEmCurso& f);
    // After the stages: the instalment-split or on-account receipt, bank slips, the
    // delivery receipt.
    virtual void ImprimirComprovantesFechamento(TFechamentoEmCurso& f);
    // The failure path: undoes what `flags` says of the document `notaId`.
    virtual void EfetuarCancelamento(TFechamentoEmCurso& f, int notaId, int flags);
};
// Null puts the defaults back.
void RegistrarServicosFechamentoVenda(std::shared_ptr<IServicosFechamentoVenda> servicos);
IServicosFechamentoVenda& ServicosFechamentoVenda();

// The screen's side of a closing.
class ITelaFechamentoVenda
{
public:
    virtual ~ITelaFechamentoVenda() = default;
    // lblAvisos, painted at once.
    virtual void MostrarAvisoFechamento(const QString& texto) = 0;
    // The status window.
    virtual void AbrirStatus(const QString& texto) = 0;
    virtual void TextoStatus(const QString& texto) = 0;
    virtual void FecharStatus() = 0;
    virtual void CursorOcupado(bool ocupado) = 0;
    virtual bool Perguntar(const QString& texto, const QString& titulo) = 0;
    virtual void MensagemErro(const QString& texto, const QString& titulo) = 0;
    virtual void MensagemOperador(const QString& texto, const QString& titulo) = 0;
    virtual void LimparEntrada() = 0;
    virtual bool TemServicosNaVenda() = 0;
    // The till's queue of picking lists waiting for their fiscal coupon.
    virtual void AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda) = 0;
    // The coupon list's closing lines.
    virtual void RodapeCupom() = 0;
    virtual void Pausa(int milissegundos) = 0;
    // The success screen: display cleared, "Obrigado. Volte Sempre", the order's payment
    // form emptied, "*** VENDA CONCLUIDA ***", the next sale's timer.
    virtual void VendaConcluida() = 0;
    // The end of a failed closing: the display and the order's payment form cleared; with
    // `novaVenda` the sale is cleared and the next sale's timer started.
    virtual void FechamentoFalhou(bool novaVenda) = 0;
};

class TFechamentoVenda
{
public:
    TFechamentoVenda(TContextoVenda& contexto, ITelaFechamentoVenda& tela, ICaixaMovimentosVenda* caixa);
    ~TFechamentoVenda();

    // Runs or resumes the closing of the current sale. A failure of the stages ends in the
    // failure path and raises platform::EAbort; a failure of the success steps reaches the
    // caller as it is.
    void FecharVenda();

    // The operation mode the closing uses (the station's when unset).
    void SetModoOperacaoEstacao(int modo) { m_modoEstacao = modo; }
    // Told before and after each stage's commit (crash tests only).
    using TAposCommit = std::function<void(int estagio, bool depois)>;
    static void SetAoCommitar(TAposCommit funcao);
    // The sale's cheque and voucher lists (the screen's): the instalment text and the credit
    // postings read them.
    void SetListas(const platform::TDataSet* cheques, platform::TDataSet* vales)
    {
        m_cheques = cheques;
        m_vales = vales;
    }
    // The success steps pause 1000 ms before retiring the recovery file; benchmarks set 0.
    void SetPausaFinal(int milissegundos) { m_pausaFinal = milissegundos; }
    // The document cancellation of the failure path.
    void SetCancelamento(TCancelamentoDocumento* cancelamento) { m_cancelamento = cancelamento; }

private:
    friend class TFechamentoAlternativo;
    void Executar(bool alternativo);
    struct Impl;
    TContextoVenda& m_ctx;
    ITelaFechamentoVenda& m_tela;
    ICaixaMovimentosVenda* m_caixa;
    int m_modoEstacao = -1;
    int m_pausaFinal = 1000;
    const platform::TDataSet* m_cheques = nullptr;
    platform::TDataSet* m_vales = nullptr;
    TCancelamentoDocumento* m_cancelamento = nullptr;
};

} // namespace salecore
