/*
 * Turns sale state into what the operator reads: price table labels, message boxes sent through
 * the shared core sink, and the balance still to pay, computed afresh from the sale document at
 * each call.
 */
#include "salecore/ContextoVenda.h"

#include "core/MensagensOperador.h"
#include "core/Rounding.h"

namespace salecore {

QString DescricaoTipoTabelaPrecos(TTipoTabelaPrecos tipo)
{
    switch (tipo) {
    case TTipoTabelaPrecos::ttpVarejoAV: return QStringLiteral("Varejo AV");
    case TTipoTabelaPrecos::ttpVarejoAP: return QStringLiteral("Varejo AP");
    case TTipoTabelaPrecos::ttpPrecoA: return QStringLiteral("Preço A");
    case TTipoTabelaPrecos::ttpPrecoB: return QStringLiteral("Preço B");
    case TTipoTabelaPrecos::ttpAtacadoAV: return QStringLiteral("Atacado AV");
    case TTipoTabelaPrecos::ttpAtacadoAP: return QStringLiteral("Atacado AP");
    case TTipoTabelaPrecos::ttpTransferencia: return QStringLiteral("Transferência");
    }
    // Reached only by a value outside the cases above, which yields a null QString.
    return {};
}

void MensagemOperadorVenda(const QString& texto, const QString& titulo, bool fonteGrande)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, titulo,
                                      fonteGrande ? core::TFormaMensagem::OperadorFonteGrande
                                                  : core::TFormaMensagem::Operador);
}

void AvisoVenda(const QString& texto, const QString& titulo)
{
    // Only this box replaces an empty title; the other two pass theirs on unchanged.
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, titulo.isEmpty() ? kTituloTelaVenda : titulo);
}

void MensagemErroVenda(const QString& texto, const QString& titulo)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, texto, titulo);
}

double RestanteVenda(const commerce::TzvVenda& venda)
{
    // Rounding follows the subtraction, so binary residue goes too: 0.30 less 0.10 gives
    // 0.19999999999999998, returned as 0.20.
    return static_cast<double>(core::RoundCents(venda.GetTotal() - venda.Pagamentos().GetTotal()));
}

} // namespace salecore
