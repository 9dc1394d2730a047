// The DANFE and the receipt-data export of the fiscal note store, through registered makers.
#include "nfe/ImpressaoNotas.h"

#include "core/Exceptions.h"
#include "nfe/Notas.h"

namespace nfe {

void TNotas::ImprimirDANFEPorId(int notaId, bool enviarEmail, int copias, bool visualizar, const QString& email,
                                const QString& impressora)
{
    const auto impressor = core::ServicoOpcional(kImpressorDANFE);
    if (!impressor || !*impressor)
        throw core::EOperacaoInvalida(QStringLiteral("A impressão do DANFE ainda não está disponível nesta versão."));
    (*impressor)({notaId, enviarEmail, copias, visualizar, email, impressora});
}

QString TNotas::ExportarJson(int notaId)
{
    const auto exportador = core::ServicoOpcional(kExportadorJsonNota);
    if (!exportador || !*exportador)
        throw core::EOperacaoInvalida(
            QStringLiteral("A exportação dos dados do documento ainda não está disponível nesta versão."));
    return (*exportador)(notaId);
}

} // namespace nfe
