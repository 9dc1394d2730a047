// The DANFE and the receipt-data export of the fiscal note store, through registered makers.
#include "nfe/ImpressaoNotas.h"

#include "core/Exceptions.h"
#include "core/Gancho.h"
#include "nfe/Notas.h"

namespace nfe {

namespace {

core::TGancho<TImpressorDANFE> g_danfe;
core::TGancho<TExportadorJsonNota> g_json;

} // namespace

void RegistrarImpressorDANFE(TImpressorDANFE impressor)
{
    g_danfe.Definir(std::move(impressor));
}

void RegistrarExportadorJsonNota(TExportadorJsonNota exportador)
{
    g_json.Definir(std::move(exportador));
}

void TNotas::ImprimirDANFEPorId(int notaId, bool enviarEmail, int copias, bool visualizar, const QString& email,
                                const QString& impressora)
{
    const TImpressorDANFE impressor = g_danfe.Atual();
    if (!impressor)
        throw core::EOperacaoInvalida(QStringLiteral("A impressão do DANFE ainda não está disponível nesta versão."));
    impressor({notaId, enviarEmail, copias, visualizar, email, impressora});
}

QString TNotas::ExportarJson(int notaId)
{
    const TExportadorJsonNota exportador = g_json.Atual();
    if (!exportador)
        throw core::EOperacaoInvalida(
            QStringLiteral("A exportação dos dados do documento ainda não está disponível nesta versão."));
    return exportador(notaId);
}

} // namespace nfe
