#pragma once
// The SEFAZ web services of the NF-e library: SOAP 1.2 over HTTPS (libcurl) with the
// client certificate and key taken from memory. Each operation takes the data version and
// the request document and gives back the SEFAZ return document (the first child of
// nfeResultMsg) exactly as it came. Every failure is one EBibliotecaNFe naming its cause.
//
// Secrets: the key is never logged, written to a file nor put in a message.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ServicosNFe.h"

namespace platform {

// The client certificate and its key, as PEM.
struct TCredencialTls
{
    QByteArray certificadoPem;
    QByteArray chavePem;
};

// Gives the credential of a certificate serial (hexadecimal) in a store (1 user, 2 machine).
using TProvedorCredencial = std::function<TCredencialTls(const QString& serial, int loja)>;

// Transport settings; the time-outs' defaults are the constants below.
struct TOpcoesTransporte
{
    static constexpr int kSegundosConexaoPadrao = 15;
    static constexpr int kSegundosTotalPadrao = 60;

    QString arquivoCa;          // PEM bundle of the CAs trusted for SEFAZ; empty: the system's
    int segundosConexao = kSegundosConexaoPadrao;
    int segundosTotal = kSegundosTotalPadrao;
    QString proxy;              // empty: none (the environment's proxy variables are ignored)
};

// A deadline for the SEFAZ exchanges of the current thread while the scope lasts: each call's
// time-outs are cut to the time left, so a run of calls ends by then whatever each one's own
// limits; a call started after it raises ESefazNaoAlcancada without sending. Scopes nest, the
// earlier deadline wins.
class TPrazoTrocasSefaz
{
public:
    explicit TPrazoTrocasSefaz(std::chrono::steady_clock::time_point fim);
    ~TPrazoTrocasSefaz();
    TPrazoTrocasSefaz(const TPrazoTrocasSefaz&) = delete;
    TPrazoTrocasSefaz& operator=(const TPrazoTrocasSefaz&) = delete;

    // The current thread's deadline, none outside every scope.
    static std::optional<std::chrono::steady_clock::time_point> Atual();

private:
    std::optional<std::chrono::steady_clock::time_point> m_anterior;
};

class INfeWebService
{
public:
    virtual ~INfeWebService() = default;
    virtual QString StatusServico(const QString& versaoDados, const QString& xml) = 0;
    virtual QString Autorizacao(const QString& versaoDados, const QString& xml) = 0;
    virtual QString RetAutorizacao(const QString& versaoDados, const QString& xml) = 0;
    virtual QString ConsultaProtocolo(const QString& versaoDados, const QString& xml) = 0;
    virtual QString Inutilizacao(const QString& versaoDados, const QString& xml) = 0;
    virtual QString ConsultaCadastro(const QString& versaoDados, const QString& xml) = 0;
    virtual QString RecepcaoEvento(const QString& versaoDados, const QString& xml) = 0;
};

class INfeWebServiceNacional
{
public:
    virtual ~INfeWebServiceNacional() = default;
    virtual QString RecepcaoEvento(const QString& versaoDados, const QString& xml) = 0;
    virtual QString DownloadNFe(const QString& versaoDados, const QString& xml) = 0;
    virtual QString ConsultaGTIN(const QString& versaoDados, const QString& xml) = 0;
};

class TNfeWebServiceFactory
{
public:
    // The endpoints from "DfeNFeServicos.ini" in that folder (empty: the program's folder).
    explicit TNfeWebServiceFactory(const QString& pastaServicos = {});

    // A process-wide credential provider in place of the station's certificate stores
    // (CarregarCertificado), which serve every factory without one.
    static void RegistrarProvedorCredencial(TProvedorCredencial provedor);
    // This factory's own provider, in place of the registered one.
    void SetProvedorCredencial(TProvedorCredencial provedor);
    void SetOpcoesTransporte(const TOpcoesTransporte& opcoes);

    // NFC-e (model 65) and NF-e (model 55) services of the authoriser of `ufSefaz`. `codigo`
    // is the caller's service code (5); `ambiente` 1 production, 2 homologation; `cUF` the
    // issuer's state (IBGE). Raises EBibliotecaNFe for an environment other than 1 or 2, a
    // missing endpoint file or authoriser, and when the credential cannot be had
    // (ECertificadoNaoEncontrado passes through).
    std::unique_ptr<INfeWebService> CriarWebService(int codigo, int ambiente, const QString& ufSefaz, int cUF,
                                                    const QString& serial, int loja);
    std::unique_ptr<INfeWebService> CriarWebServiceNFe(int codigo, int ambiente, const QString& ufSefaz, int cUF,
                                                       const QString& serial, int loja);
    // The national environment; `codigo` 3 for the download, 5 otherwise.
    std::unique_ptr<INfeWebServiceNacional> CriarWebServiceNacional(int codigo, int ambiente, int cUF,
                                                                     const QString& serial, int loja);

private:
    std::unique_ptr<INfeWebService> Criar(TModeloDfe modelo, int ambiente, const QString& ufSefaz,
                                          const QString& serial, int loja);
    TCredencialTls Credencial(const QString& serial, int loja) const;

    TServicosNFe m_servicos;
    TProvedorCredencial m_provedor;
    TOpcoesTransporte m_opcoes;
};

// One SOAP 1.2 exchange: the request (its XML declaration dropped) inside nfeDadosMsg of the
// service's WSDL namespace, POSTed to the URL; the first child of nfeResultMsg as received.
// Raises EComunicacaoSefaz naming the URL, the service, the cause and the time limit in force
// when one ran out; ESefazNaoAlcancada when no byte of the request was written.
QString TrocarSoap(const QString& url, const QString& servico, const QString& xml, const TCredencialTls& credencial,
                   const TOpcoesTransporte& opcoes);

// What an exchange makes of the reply's body, given its HTTP status and content type: the
// first child of nfeResultMsg as received, handed on only when the answer reader
// (platform/DocumentoXml.h) reads it; otherwise EComunicacaoSefaz, its message opened by `onde`
// (an HTML page, a Fault, another status, no envelope or no answer, XML refused).
QString LerRespostaSoap(const QByteArray& corpo, const QByteArray& tipo, long status, const QString& onde);

} // namespace platform
