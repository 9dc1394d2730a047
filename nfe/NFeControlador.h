#pragma once
// The SEFAZ controller interface of the NF-e/NFC-e issuing subsystem: every
// exchange of the program with the state tax authority goes through INFeControlador.
//
// Interface only. The NFC-e controller that implements it (TNFCe_Controlador400) comes with
// the NF-e subsystem, which registers its creator under data::kCriadorControladorNFCe
// (data/ServiceFactories.h); until then the company parameters' factory raises
// data::EServicoIndisponivel instead of handing out a controller.
//
// The operations keep the interface's own order; "out" parameters are non-const references.
// ValidarXml and EnviarEPEC appear once, although the interface lists them twice.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/Bundle.h"
#include "core/DateTime.h"

namespace nfe {

// A parsed answer document handed to the caller (the answer's XML, owned by the caller).
// Its implementation belongs to the NF-e subsystem (the XML library is that subsystem's
// choice); code that reads one includes that subsystem's header.
class TnfeDocumento;
using TnfeDocumentoPtr = std::shared_ptr<TnfeDocumento>;

// Answer of an authorisation or of an EPEC event.
struct TnfeRetornoEnvio
{
    int32_t tpAmb = 0;  // environment stated by the answer
    QString nRec;       // batch receipt number (no operation fills it)
    QString nProt;      // authorisation or event protocol number
    QString xmlProt;    // the answer's protNFe element (EPEC: retEvento)
    QString xmlRetorno; // the whole answer (EnviarEPEC only)
    QString cStat;      // status code, as received
    QString xMotivo;
    QString verAplic;
};

// Answer of a correction letter.
struct TnfeRetornoEvento
{
    int32_t tpAmb = 0;
    QString nProt;
    QString xmlEvento; // the retEvento element
    QString cStat;
    QString xMotivo;
    QString verAplic;
};

// The data of a downloaded NF-e (filled by the NF-e controller only).
struct TnfeRetornoDownload
{
    QString nNF;   // nine digits
    QString chave; // the 44-digit access key
    QString cnpjEmitente;
    QString nomeEmitente;
    QString cnpjDestinatario;
    QString nomeDestinatario;
    QString tpAmb;
    QString tpNF;
    QString modelo;
    QByteArray procNFe; // the procNFe XML, UTF-8
    core::DateTime dhEmi;
    core::DateTime dhSaiEnt;
};

class INFeControlador
{
public:
    virtual ~INFeControlador() = default;

    // 1-4: saving of every request and answer file, and their folder.
    virtual void SetGravarXml(bool value) = 0;
    virtual bool GetGravarXml() = 0;
    virtual void SetPastaXml(const QString& value) = 0;
    virtual QString GetPastaXml() = 0;
    // 5-8: authorisation.
    virtual bool AguardarProcessamento(const QString& nRec, int intervaloMs, int tentativas, QString& cStat,
                                       QString& nProt, QString& xmlProt) = 0;
    virtual bool AguardarProcessamentoRetorno(const QString& nRec, int intervaloMs, int tentativas,
                                              TnfeRetornoEnvio& retorno) = 0;
    virtual void EnviarLote(int lote, const QString& xmlLote, QString& resposta) = 0;
    virtual void EnviarNFeAssincrono(const QString& chave, int lote, QString& xml, QString& nRec) = 0;
    // 9-16: events, number voiding and queries.
    virtual void EnviarCartaCorrecao(const QString& chave, const QString& cnpjCpf, const QString& nSeqEvento,
                                     const QString& xCorrecao, int lote, TnfeRetornoEvento& retorno,
                                     QString& xmlEnvio, TnfeDocumentoPtr& resposta) = 0;
    virtual void EnviarEPEC(int lote, const core::IBundlePtr& dados, TnfeRetornoEnvio& retorno,
                            TnfeDocumentoPtr& resposta) = 0;
    virtual void CancelarNFe(const QString& chave, const QString& cnpjCpf, const QString& xJust, const QString& nProt,
                             int lote, QString& nProtCanc, QString& xmlPedido, QString& xmlRetorno,
                             bool mostrarMensagem, TnfeDocumentoPtr& resposta) = 0;
    virtual void InutilizarNumeracao(uint8_t cUF, const QString& cnpj, uint16_t ano, int serie, int nNFIni,
                                     int nNFFin, const QString& xJust, QString& xmlPedido, QString& xmlRetorno,
                                     const QString& modelo) = 0;
    virtual void ConsultarStatusServico(TnfeDocumentoPtr& resposta) = 0;
    virtual void ConsultarSituacaoNFe(const QString& chave, TnfeDocumentoPtr& resposta) = 0;
    virtual void ConsultarRecibo(const QString& nRec, TnfeDocumentoPtr& resposta) = 0;
    virtual void ConsultarCadastro(const QString& cnpjCpf, TnfeDocumentoPtr& resposta) = 0;
    // 17-19: signing (AssinarXml is AssinarNFe) and schema validation.
    virtual void AssinarXml(const QString& xml, QString& xmlAssinado) = 0;
    virtual void AssinarNFe(const QString& xml, QString& xmlAssinado) = 0;
    virtual bool ValidarXml(const QString& xml) = 0;
    // 20-21.
    virtual void DownloadNFe(const QString& cnpj, const QString& chave, TnfeRetornoDownload& dados,
                             TnfeDocumentoPtr& resposta) = 0;
    virtual bool AutorizarNFe(const QString& chave, int lote, QString& xml, TnfeRetornoEnvio& retorno) = 0;
};
using INFeControladorPtr = std::shared_ptr<INFeControlador>;

// INFeControlador plus ConsultarGTIN; implemented by the NF-e (model 55) controller only.
class INFeControladorNFe : public virtual INFeControlador
{
public:
    virtual void ConsultarGTIN(const QString& gtin, TnfeDocumentoPtr& resposta) = 0;
};
using INFeControladorNFePtr = std::shared_ptr<INFeControladorNFe>;

// The download operation alone; both controller classes implement it.
class INFeDownload
{
public:
    virtual ~INFeDownload() = default;
    virtual void DownloadNFe(const QString& cnpj, const QString& chave, TnfeRetornoDownload& dados,
                             TnfeDocumentoPtr& resposta) = 0;
};
using INFeDownloadPtr = std::shared_ptr<INFeDownload>;

} // namespace nfe
