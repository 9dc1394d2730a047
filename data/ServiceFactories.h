#pragma once
// The seams through which the company parameters create the services of later
// subsystems: the NFC-e controller that talks to SEFAZ (nfe/NFeControlador.h), the
// product-image services factory (remote/ImageServices.h), with the process-wide image
// services factory reference, and the WMS REST client (remote/WmsClient.h).
//
// Each subsystem registers its creator under its key (core/Servicos.h) when it is linked in
// (at start-up). A creation asked for while no creator is registered raises
// EServicoIndisponivel, naming the service: no stand-in object is ever handed out.
//
// Secrets: the NFC-e arguments carry the security code (CSC), the image services and the
// WMS client settings the API key. Nothing here writes them anywhere; creators must not log them either.
//
// Thread-safe: the registry guards the creators and the global reference.
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Servicos.h"

// The services made here belong to the libraries above this one: only their handles here.
namespace nfe {
class INFeControlador;
using INFeControladorPtr = std::shared_ptr<INFeControlador>;
} // namespace nfe

namespace remote {
class IProductImagesServicesFactory;
using IProductImagesServicesFactoryPtr = std::shared_ptr<IProductImagesServicesFactory>;
class IWmsClient;
using IWmsClientPtr = std::shared_ptr<IWmsClient>;
} // namespace remote

namespace data {

// A service whose implementation this build does not have (yet).
class EServicoIndisponivel : public core::EOperacaoInvalida
{
public:
    using EOperacaoInvalida::EOperacaoInvalida;
};

// The service under the key, for the services a build may lack: with none registered (or an
// empty routine) EServicoIndisponivel with the operator's sentence, not the registry's error.
template <typename T>
std::shared_ptr<T> ServicoDisponivel(core::TChaveServico<T> chave, const QString& mensagem)
{
    std::shared_ptr<T> servico = core::ServicoOpcional(chave);
    bool vazio = !servico;
    if constexpr (std::is_constructible_v<bool, const T&>)
        vazio = vazio || !static_cast<bool>(*servico);
    if (vazio)
        throw EServicoIndisponivel(mensagem);
    return servico;
}

// ---- NFC-e controller -------------------------------------------------------------------

// The arguments of the NFC-e controller's constructor, in its order.
struct TNFCeControladorArgs
{
    int ambiente = 0;         // nfce_ambiente: 1 production, else homologation
    QString pastaSchemas;     // station setting NFe.pasta_schemas
    QString ufEmitente;       // the company's state
    QString ufSefaz;          // nfce_uf_sefaz
    QString numeroSerie;      // station setting NFe.num_serie_cert
    int lojaCertificado = 2;  // 1 current user's store, 2 the machine's
    int idToken = 0;          // nfce_id_token
    QString csc;              // nfce_csc (secret)
    QString urlConsulta;      // nfce_ws_cons_prod (environment 1) or nfce_ws_cons_hom
    QString urlChave;         // nfce_ws_cons_qrcode_chave
    bool gravarXml = false;   // gravar_xml_ws: keep the exchanges' XML files
    QString pastaXml;         // pasta_xml_ws_nfce: where they are kept
};

// Makes a new controller set up from every field of the arguments, the XML files' two
// included (SetGravarXml, SetPastaXml); raises what the controller's constructor raises.
using TNFCeControladorCreator = std::function<nfe::INFeControladorPtr(const TNFCeControladorArgs& args)>;

// Registered by the NF-e subsystem.
inline constexpr core::TChaveServico<TNFCeControladorCreator> kCriadorControladorNFCe{"controlador da NFC-e"};
// A new controller from the registered creator. Raises EServicoIndisponivel
// "O controlador da NFC-e (comunicação com a SEFAZ) não está disponível nesta versão do
// programa" when none is registered; a creator that returns nothing raises
// core::EOperationError.
nfe::INFeControladorPtr NovoControladorNFCe(const TNFCeControladorArgs& args);

// ---- product-image services --------------------------------------------------------------

using TProductImagesServicesFactoryCreator =
    std::function<remote::IProductImagesServicesFactoryPtr(const QString& endPoint, const QString& apiKey)>;

// Registered by the remote services subsystem.
inline constexpr core::TChaveServico<TProductImagesServicesFactoryCreator> kCriadorServicosImagens{
    "criador dos serviços de imagens de produtos"};
// A new factory on the end point and API key. Raises EServicoIndisponivel "Os serviços de
// imagens de produtos não estão disponíveis nesta versão do programa" when no creator is
// registered; a creator that returns nothing raises core::EOperationError.
remote::IProductImagesServicesFactoryPtr NovaProductImagesServicesFactory(const QString& endPoint,
                                                                          const QString& apiKey);

// The process-wide factory through which the product lookup reaches the image cache and
// the image server, kept as a handle (the interface is not known here). Assigned by
// TConfig::Recarregar (and by start-up) from end_point_wms and api_key_wms; replacing it
// releases the one held before (a task still using it keeps it alive).
inline constexpr core::TChaveServico<remote::IProductImagesServicesFactoryPtr> kServicosImagens{
    "serviços de imagens de produtos"};
// Raises EServicoIndisponivel when none is assigned (no creator registered, or not yet
// created).
remote::IProductImagesServicesFactoryPtr ProductImagesServicesFactory();
// Builds a factory with NovaProductImagesServicesFactory and assigns it when a creator is
// registered; otherwise releases the reference. True when a factory was assigned.
bool AtualizarProductImagesServicesFactory(const QString& endPoint, const QString& apiKey);

// ---- WMS REST client ----------------------------------------------------------------------

// Makes a client on settings holding "server.end_point" and "server.api_key"; raises what
// the client's constructor raises.
using TWmsClientCreator = std::function<remote::IWmsClientPtr(const core::IConfigurationPtr& settings)>;

// Registered by the remote services subsystem.
inline constexpr core::TChaveServico<TWmsClientCreator> kCriadorClienteWms{"cliente do servidor WMS"};
// A new client from the registered creator. Raises EServicoIndisponivel "O cliente do
// servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do
// programa" when none is registered; a creator that returns nothing raises
// core::EOperationError.
remote::IWmsClientPtr NovoClienteWms(const core::IConfigurationPtr& settings);

} // namespace data
