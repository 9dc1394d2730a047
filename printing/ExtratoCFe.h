#pragma once
// The receipt extract of a CF-e sale: the coupon's document object laid out as receipt tag
// text for 56 columns. The extract never prints; it returns text, which the caller prints or
// turns into a PDF. Its layout comes with the CF-e extracts of the printing subsystem, which
// registers the maker at start-up; until then the callers say the extract is not available.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/Servicos.h"
#include "sat/CFe.h"

namespace printing {

// A receipt text built from a document and a settings bundle.
class IExtrato
{
public:
    virtual ~IExtrato() = default;
    // The extract's settings (shared).
    virtual core::IConfigurationPtr GetConfiguracao() = 0;
    virtual void SetConfiguracao(const core::IConfigurationPtr& configuracao) = 0;
    // The whole extract.
    virtual void GerarTexto(QString& texto) = 0;
};
using IExtratoPtr = std::shared_ptr<IExtrato>;

// The extract's settings keys.
inline const QString kExtratoAtivarGuilhotina = QStringLiteral("extrato.impressao.ativar_guilhotina");
inline const QString kExtratoQtdeLinhasAvancar = QStringLiteral("extrato.impressao.qtde_linhas_avancar");
inline const QString kExtratoEspacamentoEntreLinhas = QStringLiteral("extrato.impressao.espacamento_entre_linhas");
inline const QString kExtratoQtdeVias = QStringLiteral("extrato.impressao.qtde_vias");
inline const QString kExtratoImprimirCabecalho = QStringLiteral("extrato.impressao.imprimir_cabecalho");

// The sale extract of a loaded coupon (not owned: the caller keeps it alive until the text
// is built), its settings merged over the extract's defaults.
using TCriadorExtratoCFeVenda =
    std::function<IExtratoPtr(const sat::TCFe& cfe, const core::IConfigurationPtr& configuracao)>;
// Registered at start-up by the subsystem that lays it out.
inline constexpr core::TChaveServico<TCriadorExtratoCFeVenda> kCriadorExtratoCFeVenda{"extrato do CF-e"};
bool ExtratoCFeVendaDisponivel();
// core::EServicoNaoRegistrado when no maker is registered, core::EOperacaoInvalida when it
// makes none.
IExtratoPtr CriarExtratoCFeVenda(const sat::TCFe& cfe, const core::IConfigurationPtr& configuracao);

} // namespace printing
