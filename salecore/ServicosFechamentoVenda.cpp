// The closing's services: the stage flags, the receipts after the stages, the default services and
// the registrations of the delivery, ledger and card sides (user-interface thread only).
#include "salecore/ServicosFechamentoVenda.h"

#include <QStringList>
#include <functional>

#include "commerce/DocFiscal.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "salecore/AuxiliaresFechamento.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ComissoesVenda.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/EntregasVenda.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/MovimentosCaixa.h"
#include "salecore/PedidoVenda.h"

namespace salecore {

using core::Variant;

namespace {
std::shared_ptr<IContabilidadeVenda> Contabilidade()
{
    // Null when no unit has registered the service. The existence test and the getter below both
    // go through this lookup, so they agree on what is available.
    return core::ServicoOpcional(kContabilidadeVenda);
}
std::shared_ptr<IEntregasVenda> Entregas()
{
    return core::ServicoOpcional(kEntregasVenda);
}
std::shared_ptr<ICRAdmCartaoVenda> Cartoes()
{
    return core::ServicoOpcional(kCRAdmCartaoVenda);
}
} // namespace

bool ExisteContabilidadeVenda()
{
    return Contabilidade() != nullptr;
}

IContabilidadeVenda& ContabilidadeVenda()
{
    // The registry is asked on each call, so a service registered late is still found. The shared
    // pointer ends with the statement, so the reference returned holds only while the registry
    // keeps the service.
    if (!Contabilidade())
        throw data::EServicoIndisponivel(kMsgContabilidadeIndisponivel);
    return *Contabilidade();
}

bool ExisteEntregasVenda()
{
    return Entregas() != nullptr;
}

IEntregasVenda& EntregasVenda()
{
    if (!Entregas())
        throw data::EServicoIndisponivel(kMsgEntregasIndisponivel);
    return *Entregas();
}

bool ExisteCRAdmCartaoVenda()
{
    return Cartoes() != nullptr;
}

ICRAdmCartaoVenda& CRAdmCartaoVenda()
{
    if (!Cartoes())
        throw data::EServicoIndisponivel(kMsgCRAdmCartaoIndisponivel);
    return *Cartoes();
}

namespace {

[[noreturn]] void Indisponivel(const QString& oque)
{
    // The argument is the subject of the sentence, article included: "O cancelamento da venda"
    // becomes "O cancelamento da venda ainda não está disponível nesta versão."
    throw core::EOperacaoInvalida(oque + QStringLiteral(" ainda não está disponível nesta versão."));
}

} // namespace

TComprovantesFechamento ComprovantesFechamento(const TContextoVenda& contexto, bool alternativo, bool temServicos)
{
    TComprovantesFechamento c;
    bool aPrazo = false;
    const commerce::TItemsPgto& pgtos = contexto.venda.Pagamentos();
    // One payment that is neither customer credit nor equivalent to cash makes the whole sale a
    // term sale, so the search stops at the first. A code DeNumero does not know is tested as an
    // empty text.
    for (int i = 0; i < pgtos.Count() && !aPrazo; ++i) {
        const auto codigo = records::TCodigoPagamento::DeNumero(pgtos.GetItem(i)->Codigo());
        aPrazo = codigo != records::TCodigoPagamento::kCreditoCliente &&
                 !records::TFormasPgto::EquivDinheiroPorCodigo(codigo ? codigo->Texto() : QString());
    }
    // temServicos makes these two exclusive. A term sale with service items gets parcelas in
    // either closing; without them it gets fiado, and only in the ordinary closing with
    // moSemTransmissao.
    c.parcelas = aPrazo && temServicos;
    c.fiado = aPrazo && !temServicos && !alternativo && contexto.dados.modoOperacao == core::moSemTransmissao;
    // The ordinary closing needs no term payment for the slips: the station's setting and the
    // order's form are enough. The alternate one asks for aPrazo as well.
    c.boletos = data::LocalConfig()->ReadBool(QStringLiteral("Dispositivos.ImprimirBoletosAuto"), false) &&
                records::TCodigoPagamento::DeTexto(contexto.dados.formaPgtoPedido) == records::TCodigoPagamento::kBoleto && (!alternativo || aPrazo);
    c.entrega = !alternativo && contexto.dados.delivery && data::Config().GetImprimirComprovanteEntrega();
    return c;
}

// ---- the flags ----------------------------------------------------------------------------

int FlagsAposEstagio(int flags, int estagio, const TCondicoesFlags& c)
{
    // The bits pile up from stage to stage. Starting from 0 with only an order loaded, stage 1
    // gives 0x2C8, stage 2 turns it into 0x2639, stage 4 into 0x2E39 and stage 5 into 0x2C39.
    // Stages without a case, such as 3 and 7, leave the flags as they are.
    switch (estagio) {
    case 1:
        flags |= fc::MovimentosCaixa | fc::TransacoesTef | fc::DocumentoTemporario;
        if (c.pedido)
            flags |= fc::Pedido;
        if (c.entrega)
            flags |= fc::Entrega;
        if (c.contabil)
            flags |= fc::LancamentosContabeis;
        return flags;
    case 2:
        // Once the document is issued, the bits of its temporary form, till movements and ledger
        // postings give way to those of their reversals. Leaving both sets on would ask a
        // cancellation to undo the same thing in two ways.
        flags &= ~(fc::DocumentoTemporario | fc::MovimentosCaixa | fc::LancamentosContabeis);
        return flags | fc::ImprimirCancelamento | fc::DocumentoEmitido | fc::DocumentoCancelado |
               fc::EstornoCaixa | fc::EstornoContabil;
    case 4: return flags | fc::Lancamentos;
    case 5:
    case 6: return flags & ~fc::Pedido;
    case 8: return flags | fc::Impresso;
    case 9: return c.tefHabilitado ? flags | fc::TefConfirmado : flags;
    default: return flags;
    }
}

int FlagsAposEstagioAlternativo(int flags, int estagio, const TCondicoesFlags& c)
{
    // Stage numbers do not mean the same here as above: stage 8 confirms the TEF transactions and
    // no stage sets Impresso. Without an order, 0 becomes 0x48 after stage 1, 0x38 after stage 2
    // and 0x838 after stage 4.
    switch (estagio) {
    case 1:
        flags |= fc::TransacoesTef | fc::DocumentoTemporario;
        return c.pedido ? flags | fc::Pedido : flags;
    case 2: return (flags & ~fc::DocumentoTemporario) | fc::DocumentoEmitido | fc::DocumentoCancelado;
    case 4: return flags | fc::Lancamentos;
    case 5:
    case 6: return flags & ~fc::Pedido;
    case 8: return c.tefHabilitado ? flags | fc::TefConfirmado : flags;
    default: return flags;
    }
}

// ---- the closing's own services ------------------------------------------------------------

void TServicosFechamentoVendaPadrao::VerificarFechamento(TContextoVenda& contexto)
{
    // TSessaoVenda fills this function in its constructor and a screen may replace it. A context
    // without one refuses the closing instead of letting it go on unchecked.
    if (!contexto.validarFechamento)
        Indisponivel(QStringLiteral("A verificação antes do fechamento da venda"));
    contexto.validarFechamento();
}
void TServicosFechamentoVendaPadrao::LancarComissoesPorClasse(TFechamentoEmCurso& f)
{
    salecore::LancarComissoesPorClasse(f);
}
void TServicosFechamentoVendaPadrao::BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora)
{
    salecore::BaixarEstoque(f, dataHora);
}
void TServicosFechamentoVendaPadrao::GerarContasReceber(TFechamentoEmCurso& f)
{
    salecore::GerarContasReceber(f);
}
void TServicosFechamentoVendaPadrao::AtualizarPagamentosPedido(TFechamentoEmCurso& f)
{
    salecore::AtualizarPagamentosPedido(f);
}
void TServicosFechamentoVendaPadrao::BaixarPedido(TFechamentoEmCurso& f)
{
    salecore::BaixarPedido(f, f.temServicos);
}
void TServicosFechamentoVendaPadrao::LancarComissaoCorretor(TFechamentoEmCurso& f)
{
    salecore::LancarComissaoCorretor(f);
}
void TServicosFechamentoVendaPadrao::LancarComissaoVendedor(TFechamentoEmCurso& f)
{
    salecore::LancarComissaoVendedor(f);
}
void TServicosFechamentoVendaPadrao::ImprimirDocumento(TFechamentoEmCurso& f)
{
    ImprimirCupom(f.notaId, f.contexto.dados.modoOperacao, f.estagio);
}
void TServicosFechamentoVendaPadrao::ConcluirTransacoesTef(TFechamentoEmCurso& f)
{
    salecore::ConcluirTransacoesTef(f);
}
void TServicosFechamentoVendaPadrao::EnviarEntregaPlataforma(TFechamentoEmCurso& f)
{
    EnviarEntregaAtivmob(f.notaId);
}
void TServicosFechamentoVendaPadrao::ImprimirComprovantesFechamento(TFechamentoEmCurso& f)
{
    // Each receipt on its own: one that cannot be printed does not keep back the others.
    const TComprovantesFechamento c = ComprovantesFechamento(f.contexto, f.alternativo, f.temServicos);
    QStringList erros;
    // Holds an error's message and lets the next receipt run. Only exceptions derived from
    // std::exception are kept back; another type would leave at once.
    const auto tentar = [&erros](const std::function<void()>& imprimir) {
        try {
            imprimir();
        } catch (const std::exception& erro) {
            erros << core::ExceptionMessage(erro);
        }
    };
    if (c.parcelas || c.fiado)
        core::Logger()->Debug(
            QStringLiteral("Fechamento da venda: Imprimindo comprovante do desdobramento das parcelas..."));
    if (c.parcelas)
        tentar([&f] {
            // Without a till the station's own number stands in for the till's.
            ImprimirComprovanteDesdobramento(f.notaId,
                                             f.caixa ? f.caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID());
        });
    if (c.fiado)
        tentar([&f] { ImprimirComprovanteFiado(f.notaId, false, f.caixa); });
    if (c.boletos) {
        core::Logger()->Debug(QStringLiteral("Fechamento da venda: Imprimindo Boleto"));
        tentar([&f] { ImprimirBoletos(f.notaId, false); });
    }
    if (c.entrega)
        tentar([&f] {
            ImprimirComprovanteEntrega(f.notaId, f.caixa ? f.caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID(),
                                       f.caixa ? f.caixa->SessaoId() : Variant::null(), f.contexto.dados.vrTrocoPara);
        });
    // Raised only after every receipt had its turn, one message per line, so an error here does
    // not mean that nothing was printed.
    if (!erros.isEmpty())
        throw core::EOperacaoInvalida(erros.join(u'\n'));
}
bool TServicosFechamentoVendaPadrao::EfetuarCancelamento(TFechamentoEmCurso& f, int notaId, int flags)
{
    // A closing with no cancellation raises here. Returning false would say that the cancellation
    // was tried and did not succeed.
    if (!f.cancelamento)
        Indisponivel(QStringLiteral("O cancelamento da venda"));
    return f.cancelamento->EfetuarCancelamento(notaId, flags);
}

IServicosFechamentoVenda& ServicosFechamentoVenda()
{
    // Built on the first call and kept until the program ends, so the reference to it stays valid.
    // A registered service takes its place from the next call on.
    static TServicosFechamentoVendaPadrao padrao;
    const auto registrados = core::ServicoOpcional(kServicosFechamentoVenda);
    return registrados ? *registrados : padrao;
}

} // namespace salecore
