#pragma once
// The TEF service as the sale screen sets it up when it is created and releases it when it goes.
// A set-up that fails leaves TEF unavailable for the run: no service, no handlers attached.
#include <QString>
#include <optional>

#include "core/Bundle.h"
#include "salecore/ContextoVenda.h"
#include "tef/TefService.h"

namespace salecore {
struct TConfiguracaoVenda;
} // namespace salecore

namespace sale {


// The till facade's four handlers of the service (operator messages, voucher printing, print
// error, print cancellation).
class IEventosTefCaixa
{
public:
    virtual ~IEventosTefCaixa() = default;
    virtual void AnexarEventosTef(tef::ITefService& service) = 0;
    virtual void DesanexarEventosTef(tef::ITefService& service) = 0;
};

using salecore::kTituloMensagemTef;
inline const QString kArquivoTefConf = QStringLiteral("tef.conf");

class TTefVenda
{
public:
    TTefVenda() = default;
    TTefVenda(const TTefVenda&) = delete;
    TTefVenda& operator=(const TTefVenda&) = delete;
    ~TTefVenda();

    // The service's "tef.cfg.*" keys; the file arquivoTefConf, when it exists, merged over them.
    // versaoPrograma is the program's "major.minor[...]" version.
    static core::IBundlePtr Configuracao(const salecore::TConfiguracaoVenda& config, const QString& versaoPrograma,
                                         const QString& arquivoTefConf);
    // Creates the service, attaches the handlers and initialises it. On a failure all of it is
    // undone and the message returned.
    std::optional<QString> Iniciar(const salecore::TConfiguracaoVenda& config, IEventosTefCaixa* eventos);
    // Detaches the handlers and finishes the service; nothing when it was never set up.
    void Finalizar();
    bool Disponivel() const { return static_cast<bool>(m_service); }
    tef::ITefServicePtr Service() const { return m_service; }

private:
    tef::ITefServicePtr m_service;
    IEventosTefCaixa* m_eventos = nullptr;
};

} // namespace sale
