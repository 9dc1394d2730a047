#pragma once
// The SEFAZ service monitor: is a server reachable at all, is the authorisation service in
// operation, does the company's emission mode fit that, and the status answer as a text for
// the operator. One instance is registered at start-up (RegistrarGerenciadorNFe) and reached
// through kGerenciadorNFe.
#include <QString>
#include <array>
#include <cstdint>

#include "core/Servicos.h"
#include "nfe/NFeControlador.h"

namespace nfe {

// How long a reachability probe waits for its answer.
inline constexpr int kLimitePingMs = 5000;
inline constexpr uint16_t kPortaHttps = 443;

class IGerenciadorNFe
{
public:
    virtual ~IGerenciadorNFe() = default;
    // Raises core::Exception "Não foi possível criar o Serviço de Autorização de Crédido
    // porque o servidor <host> está inacessível" when Ping fails; true otherwise.
    virtual bool VerificarServidor(const QString& host) = 0;
    // Raises core::EValidationError when the emission mode (modo_emissao_nfe) does not fit the
    // state of the status service: contingency while it works, normal or SVC while it does not.
    virtual void VerificarModoContingencia() = 0;
    // The status answer as the operator's text; the result of ConsultarStatusServico.
    virtual bool ObterTextoStatusServico(QString& texto) = 0;
    // The status query of the company's NFC-e controller behind the waiting window; true when
    // cStat is 107 or 113. A failure of the NF-e library (certificate, TLS, transport) is shown
    // with the certificate hint and gives false, `resposta` left empty; other errors pass.
    virtual bool ConsultarStatusServico(TnfeDocumentoPtr& resposta) = 0;
};

class TGerenciadorNFe final : public IGerenciadorNFe
{
public:
    // The reachability probe's limit and the port of its TCP fallback (tests change both).
    explicit TGerenciadorNFe(int limitePingMs = kLimitePingMs, uint16_t portaTcp = kPortaHttps)
        : m_limitePingMs(limitePingMs), m_portaTcp(portaTcp)
    {
    }

    bool VerificarServidor(const QString& host) override;
    void VerificarModoContingencia() override;
    bool ObterTextoStatusServico(QString& texto) override;
    bool ConsultarStatusServico(TnfeDocumentoPtr& resposta) override;

private:
    int m_limitePingMs;
    uint16_t m_portaTcp;
};

inline constexpr core::TChaveServico<IGerenciadorNFe> kGerenciadorNFe{"gerenciador da NF-e"};

// Registers a TGerenciadorNFe under kGerenciadorNFe (start-up).
void RegistrarGerenciadorNFe();

// The first IPv4 address of the host. A name that does not resolve, or resolves to no IPv4
// address, leaves `endereco` as the caller passed it.
void ObterEnderecoIP(const QString& host, std::array<uint8_t, 4>& endereco);

// True when the host answers within the limit: one ICMP echo without data through a datagram
// ICMP socket; where the system does not allow that socket (net.ipv4.ping_group_range), a TCP
// connection to the HTTPS port completed. A host that does not resolve is unreachable.
bool Ping(const QString& host, int limiteMs = kLimitePingMs, uint16_t portaTcp = kPortaHttps);
// Ping's fallback alone: true when a TCP connection to the port completes within the limit
// (a refusal is false).
bool ConectarHttps(const QString& host, int limiteMs = kLimitePingMs, uint16_t porta = kPortaHttps);

} // namespace nfe
