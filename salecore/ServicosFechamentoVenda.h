#pragma once
// What a closing hands to the services of its stages: the stage flags a cancellation walks back,
// the closing under way, the receipts after the stages, and the services themselves.
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Servicos.h"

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
// mode 0); then the bank slips (automatic, an order paid by TCodigoPagamento::kBoleto) and the delivery receipt.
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

// What the closing calls of the units around it (stock, receivables, commissions, printing,
// TEF, the cancellation).
class IServicosFechamentoVenda
{
public:
    virtual ~IServicosFechamentoVenda() = default;
    // The checks before a closing starts; raising refuses it.
    virtual void VerificarFechamento(TContextoVenda& contexto) = 0;
    // Stage 4, in the stage's transaction.
    virtual void LancarComissoesPorClasse(TFechamentoEmCurso& f) = 0;
    virtual void BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora) = 0;
    virtual void GerarContasReceber(TFechamentoEmCurso& f) = 0;
    virtual void AtualizarPagamentosPedido(TFechamentoEmCurso& f) = 0;
    virtual void BaixarPedido(TFechamentoEmCurso& f) = 0;
    virtual void LancarComissaoCorretor(TFechamentoEmCurso& f) = 0;
    virtual void LancarComissaoVendedor(TFechamentoEmCurso& f) = 0;
    // Stage 7's print of the document.
    virtual void ImprimirDocumento(TFechamentoEmCurso& f) = 0;
    // Stage 9: the sale's TEF transactions confirmed.
    virtual void ConcluirTransacoesTef(TFechamentoEmCurso& f) = 0;
    // Stage 10: the delivery sent to the delivery platform.
    virtual void EnviarEntregaPlataforma(TFechamentoEmCurso& f) = 0;
    // After the stages: the instalment-split or on-account receipt, bank slips, the
    // delivery receipt.
    virtual void ImprimirComprovantesFechamento(TFechamentoEmCurso& f) = 0;
    // The failure path: undoes what `flags` says of the document `notaId`; false when it could
    // not and the sale stays to be tried again.
    virtual bool EfetuarCancelamento(TFechamentoEmCurso& f, int notaId, int flags) = 0;
};
// The closing's own services: the postings, prints and exchanges of the sale's units. A
// service whose unit is not there yet raises a clear message: the closing then fails and keeps
// the sale, its flags and its recovery file. Tests and benchmarks derive from it to count or
// skip one service.
class TServicosFechamentoVendaPadrao : public IServicosFechamentoVenda
{
public:
    void VerificarFechamento(TContextoVenda& contexto) override;
    void LancarComissoesPorClasse(TFechamentoEmCurso& f) override;
    void BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora) override;
    void GerarContasReceber(TFechamentoEmCurso& f) override;
    void AtualizarPagamentosPedido(TFechamentoEmCurso& f) override;
    void BaixarPedido(TFechamentoEmCurso& f) override;
    void LancarComissaoCorretor(TFechamentoEmCurso& f) override;
    void LancarComissaoVendedor(TFechamentoEmCurso& f) override;
    void ImprimirDocumento(TFechamentoEmCurso& f) override;
    void ConcluirTransacoesTef(TFechamentoEmCurso& f) override;
    void EnviarEntregaPlataforma(TFechamentoEmCurso& f) override;
    void ImprimirComprovantesFechamento(TFechamentoEmCurso& f) override;
    bool EfetuarCancelamento(TFechamentoEmCurso& f, int notaId, int flags) override;
};

// The closing's services; without one registered, the default ones.
inline constexpr core::TChaveServico<IServicosFechamentoVenda> kServicosFechamentoVenda{"serviços do fechamento da venda"};
IServicosFechamentoVenda& ServicosFechamentoVenda();

} // namespace salecore
