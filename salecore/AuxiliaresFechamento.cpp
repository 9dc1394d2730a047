/*
 * Serves the closing of a sale: concludes its TEF transactions, prints its bank slips and checks
 * the cash for change on delivery. The functions share no state here; each reads the configuration
 * or the payments it needs when called.
 */
#include "salecore/AuxiliaresFechamento.h"

#include "commerce/DocFiscal.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "records/AgentesCobranca.h"
#include "records/BoletosCobranca.h"
#include "records/CodigoPagamento.h"
#include "salecore/FechamentoVenda.h"
#include "tef/TefService.h"

namespace salecore {

void ConcluirTransacoesTef(int estagio)
{
    const bool habilitado = data::Config().GetTefHabilitado();
    int aprovadas = 0;
    tef::ITefServicePtr tef;
    if (habilitado) {
        tef = tef::TefService();
        const tef::ITransacoesPtr transacoes = tef ? tef->GetTransacoes() : nullptr;
        // A missing service or list counts as zero approved transactions, so a count above zero
        // also proves that tef is not null further down.
        aprovadas = transacoes ? transacoes->Count() : 0;
    }
    core::Logger()->Debug(core::Format(QStringLiteral("[E=%d] Fechamento da venda: TefHabilitado = %s; TransacoesAprovadas = %d"),
                                       estagio, habilitado ? QStringLiteral("True") : QStringLiteral("False"),
                                       aprovadas));
    if (aprovadas > 0)
        tef->ConcluirOperacoesPendentes();
}

void ConcluirTransacoesTef(TFechamentoEmCurso& f)
{
    ConcluirTransacoesTef(f.estagio);
}

void ImprimirBoletos(int id, bool doPedido)
{
    core::Logger()->Debug(QStringLiteral("Fechamento da venda: Impressao de boletos"));
    records::TAgentesCobranca agentes;
    // A missing agent is logged and the closing goes on without slips.
    if (!agentes.Localizar(core::Variant(data::Config().GetAgenteCobrancaEmissaoBoleto()))) {
        core::Logger()->Warn(QStringLiteral("Agente de cobrança para emissão de boletos não encontrado"));
        return;
    }
    // An agent that issues no slips, or prints another type, is a normal setup and ends without a
    // log line.
    if (!agentes.GetEmiteBoleto() || agentes.GetTipoImpressaoBoleto() != QStringLiteral("L"))
        return;
    core::Logger()->Debug(QStringLiteral("Imprimindo boletos Laser"));
    records::TBoletosCobranca boletos;
    if (doPedido)
        boletos.AdicionarTitulosDoPedido(id);
    else
        boletos.AdicionarTitulosDaVenda(id);
    boletos.ImprimirBoletos(records::TBoletosCobranca::ModoImprimir);
}

void VerificarSaldoTroco(const commerce::TItemsPgto& pagamentos, double restante,
                         const std::function<double()>& saldoDinheiro)
{
    double entrega = 0;
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const commerce::TItemPgto* p = pagamentos.GetItem(i);
        if (records::TCodigoPagamento::DeNumero(p->Codigo()) == records::TCodigoPagamento::kPagamentoEntrega)
            entrega += static_cast<double>(p->Valor());
    }
    // The 0.001 margin absorbs floating-point residue. With 50.00 on delivery, change of 20.00 and
    // 15.00 in the till, the difference of 5.00 raises. Without delivery payments saldoDinheiro is
    // not called.
    if (entrega > 0.001 && restante - saldoDinheiro() > 0.001)
        throw core::EValidationError(kMsgSaldoTroco);
}

} // namespace salecore
