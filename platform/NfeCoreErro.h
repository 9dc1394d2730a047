#pragma once
// The errors of our NF-e library: every failure of signing, certificates and the exchange
// with SEFAZ (curl, HTTP, SOAP Fault) is one class carrying the library's text, outside the
// SEFAZ refusals of the nfe layer.
#include "core/Exceptions.h"

namespace platform {

class EBibliotecaNFe : public core::Exception
{
public:
    using core::Exception::Exception;
};

// The exchange itself failed: SEFAZ could not be reached, or what came back was no SOAP
// answer (an HTML page, a Fault, another HTTP status, a cut envelope), so what SEFAZ did with
// the request is not known. Settings, certificates and signing fail with the base class.
class EComunicacaoSefaz : public EBibliotecaNFe
{
public:
    using EBibliotecaNFe::EBibliotecaNFe;
};

// The request never left: no byte of it was written to SEFAZ (host not found, connection
// refused or not made in time, TLS handshake failed). SEFAZ cannot hold what was sent, so
// there is nothing to ask it about. `Causa` is the short reason for the operator.
class ESefazNaoAlcancada : public EComunicacaoSefaz
{
public:
    ESefazNaoAlcancada(const QString& mensagem, QString causa)
        : EComunicacaoSefaz(mensagem), m_causa(std::move(causa))
    {
    }
    const QString& Causa() const { return m_causa; }

private:
    QString m_causa;
};

// The certificate asked for is not in the store: no exchange took place, so the callers
// let it pass through instead of retrying or consulting.
class ECertificadoNaoEncontrado : public EBibliotecaNFe
{
public:
    using EBibliotecaNFe::EBibliotecaNFe;
};

} // namespace platform
