// The sale recovery file's reader: whatever it accepts writes back to a fixed point, and it
// never hands back both a subtotal discount and a surcharge.
#include "core/Exceptions.h"
#include "fuzz/FuzzTargets.h"
#include "salecore/RecuperacaoVenda.h"

namespace fuzz {

void RecuperacaoVenda(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int instalacao = (size % 2) ? 4 : 0;
    salecore::TVendaRecuperada lida;
    try {
        lida = salecore::InterpretarRecuperacao(bytes, instalacao);
    } catch (const core::Exception&) {
        return; // refused
    }
    Check(lida.vrDescontoTotal == 0 || lida.percAcrescimoTotal == 0, QStringLiteral("discount and surcharge both read"));
    for (const salecore::TPgtoRecuperacao& p : lida.pgtos)
        Check(p.codigo.size() >= 2, QStringLiteral("payment code '%1' not two digits").arg(p.codigo));

    const QString primeira = salecore::MontarJsonRecuperacao(lida.dados, instalacao);
    salecore::TVendaRecuperada relida;
    try {
        relida = salecore::InterpretarRecuperacao(primeira.toUtf8(), instalacao);
    } catch (const core::Exception& e) {
        Check(false, QStringLiteral("what was read does not read back: ") + e.message());
    }
    const QString segunda = salecore::MontarJsonRecuperacao(relida.dados, instalacao);
    Check(primeira == segunda, QStringLiteral("written twice, not the same text:\n%1\n%2").arg(primeira, segunda));
}

} // namespace fuzz
