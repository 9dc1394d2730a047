/*
 * Prints a receipt text in the configured number of copies and puts each failure to the operator
 * as a retry question. Imprimir owns the loop and ImprimirVia sends one copy, so a subclass can
 * change the destination and keep the retry behaviour.
 */
#include "printing/ImpressorComprovante.h"


#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/LocalConfig.h"
#include "printing/PosPrinter.h"

namespace printing {

namespace {

// Control characters count as blank too, so empty text or bare line breaks print nothing.
bool SoBrancos(const QString& texto)
{
    for (QChar c : texto)
        if (c.unicode() > u' ')
            return false;
    return true;
}

} // namespace

bool TImpressorComprovanteTermico::Imprimir(const QString& texto)
{
    if (SoBrancos(texto))
        return false;
    const int vias = Configuracao()->GetIntegerDef(QStringLiteral("ImpressoraCaixa.QtdeVias"), 1);
    // The counter advances only after a copy succeeds. With three copies and a failure on the
    // second, via stays at 1; a yes repeats that copy and goes on to the third. A count of zero or
    // less prints nothing and still returns true.
    for (int via = 0; via < vias;) {
        try {
            ImprimirVia(texto);
            ++via;
        } catch (const std::exception& e) {
            // The copies already out stay out: a retry goes on from the one that failed.
            if (!core::MensagensOperador().Perguntar(MensagemErro(core::ExceptionMessage(e)), QStringLiteral("Imprimir"),
                                                     core::TTipoMensagem::Erro))
                return false;
        }
    }
    return true;
}

void TImpressorComprovanteTermico::ImprimirVia(const QString& texto)
{
    PrintTextOnPosPrinter(Configuracao(), texto);
}

// Any type other than SERIAL or SPOOLER, an empty one included, is reported with the file name
// setting.
QString TImpressorComprovanteTermico::MensagemErro(const QString& erro) const
{
    const QString tipo = Configuracao()->GetStringDef(QStringLiteral("device.type"), QString());
    // The device takes its type in any case; the message names the same location.
    QString local;
    if (tipo.compare(QStringLiteral("SERIAL"), Qt::CaseInsensitive) == 0)
        local = Configuracao()->GetStringDef(QStringLiteral("device.serial.port"), QString());
    else if (tipo.compare(QStringLiteral("SPOOLER"), Qt::CaseInsensitive) == 0)
        local = Configuracao()->GetStringDef(QStringLiteral("device.spooler.printer"), QString());
    else
        local = Configuracao()->GetStringDef(QStringLiteral("device.file.filename"), QString());
    return core::Format(QStringLiteral("Ocorreu um erro imprimindo o comprovante em %s:%s"), tipo, local)
           + QStringLiteral("\n") + erro + QStringLiteral("\n\nDeseja tentar novamente?");
}

bool TImpressorComprovante::Imprimir(const QString& texto)
{
    TImpressorComprovanteTermico impressor(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo());
    return impressor.Imprimir(texto);
}

} // namespace printing
