#pragma once
// The NFC-e controller (model 65, layout 4.00): builds the SEFAZ request documents, has our
// NF-e library sign, validate and send them, keeps every request and answer as a file when
// asked, and hands the parsed answers out.
//
// Every operation runs on the calling thread and blocks it for the whole exchange; the
// screens call it behind the operator sink's waiting window, which runs it on a worker.
//
// Secrets: the CSC is kept for the QR code and never logged nor put in a message.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/ServiceFactories.h"
#include "nfe/NFeControlador.h"
#include "platform/NfeWebService.h"

namespace core {
class TTagNode;
class TXmlBuilder;
} // namespace core

namespace platform {
class TArquivoXml;
}

namespace nfe {

class TnfeElemento;

class TNFCe_Controlador400 : public INFeControlador, public INFeDownload
{
public:
    // Raises EnfeCoreError, in this order: "Pasta de Schemas inválida", "Número de Série do
    // certificado não definido", "UF do Emitente inválida", "UF da SEFAZ inválida".
    TNFCe_Controlador400(uint8_t ambiente, const QString& pastaSchemas, const QString& ufEmitente,
                         const QString& ufSefaz, const QString& numeroSerie, int lojaCertificado, int idToken,
                         const QString& csc, const QString& urlConsulta, const QString& urlChave);

    // The CA bundle and time-outs of the exchanges.
    void SetOpcoesTransporte(const platform::TOpcoesTransporte& opcoes) { m_opcoes = opcoes; }
    const platform::TOpcoesTransporte& GetOpcoesTransporte() const { return m_opcoes; }
    // The folder of "DfeNFeServicos.ini"; empty: the program's folder.
    void SetPastaServicos(const QString& pasta) { m_pastaServicos = pasta; }

    void SetGravarXml(bool value) override { m_gravarXml = value; }
    bool GetGravarXml() override { return m_gravarXml; }
    void SetPastaXml(const QString& value) override { m_pastaXml = value; }
    QString GetPastaXml() override { return m_pastaXml; }

    bool AguardarProcessamento(const QString& nRec, int intervaloMs, int tentativas, QString& cStat, QString& nProt,
                               QString& xmlProt) override;
    bool AguardarProcessamentoRetorno(const QString& nRec, int intervaloMs, int tentativas,
                                      TnfeRetornoEnvio& retorno) override;
    void EnviarLote(int lote, const QString& xmlLote, QString& resposta) override;
    void EnviarNFeAssincrono(const QString& chave, int lote, QString& xml, QString& nRec) override;
    void EnviarCartaCorrecao(const QString& chave, const QString& cnpjCpf, const QString& nSeqEvento,
                             const QString& xCorrecao, int lote, TnfeRetornoEvento& retorno, QString& xmlEnvio,
                             TnfeDocumentoPtr& resposta) override;
    void EnviarEPEC(int lote, const core::IBundlePtr& dados, TnfeRetornoEnvio& retorno,
                    TnfeDocumentoPtr& resposta) override;
    virtual void CancelarNFe(const QString& chave, const QString& cnpjCpf, const QString& xJust,
                             const QString& nProt, int lote, QString& nProtCanc, QString& xmlPedido,
                             QString& xmlRetorno, bool mostrarMensagem, TnfeDocumentoPtr& resposta) override;
    void InutilizarNumeracao(uint8_t cUF, const QString& cnpj, uint16_t ano, int serie, int nNFIni, int nNFFin,
                             const QString& xJust, QString& xmlPedido, QString& xmlRetorno,
                             const QString& modelo) override;
    void ConsultarStatusServico(TnfeDocumentoPtr& resposta) override;
    void ConsultarSituacaoNFe(const QString& chave, TnfeDocumentoPtr& resposta) override;
    void ConsultarRecibo(const QString& nRec, TnfeDocumentoPtr& resposta) override;
    void ConsultarCadastro(const QString& cnpjCpf, TnfeDocumentoPtr& resposta) override;
    void AssinarXml(const QString& xml, QString& xmlAssinado) override;
    void AssinarNFe(const QString& xml, QString& xmlAssinado) override;
    bool ValidarXml(const QString& xml) override;
    void DownloadNFe(const QString& cnpj, const QString& chave, TnfeRetornoDownload& dados,
                     TnfeDocumentoPtr& resposta) override;
    bool AutorizarNFe(const QString& chave, int lote, QString& xml, TnfeRetornoEnvio& retorno) override;

    // The batch sent to the authoriser: declaration, enviNFe (xmlns, then versao "4.00"),
    // idLote with 15 digits, indSinc and the document's NFe element, with no whitespace.
    static QString MontarEnviNFe(const platform::TArquivoXml& documento, int lote, int indSinc = 1);

protected:
    // The waits between receipt queries; a sleep of the calling thread.
    virtual void Pausar(int milissegundos);
    // The request loaded into a library document with schema code 5 and the schemas folder.
    std::unique_ptr<platform::TArquivoXml> PrepararDocumento(const QString& xml) const;
    // Writes the UTF-8 byte-order mark and the text to pastaXml/<stamp><sufixo>, nothing when
    // saving is off. A name already taken gets "-2", "-3"... after the stamp, so files of one
    // millisecond never overwrite. Owner-only (the consumer's data). Returns the path written,
    // empty when nothing was.
    QString SalvarArquivoXml(const QString& sufixo, const QString& texto) const;
    virtual std::unique_ptr<platform::INfeWebService> CriarWebService() const;
    virtual std::unique_ptr<platform::INfeWebServiceNacional> CriarWebServiceNacional(int codigo = 5) const;

private:
    core::TTagNode* MontarEvento(core::TXmlBuilder& pedido, const QString& tpEvento, const QString& chave,
                                 const QString& nSeq, int seqId, const QString& cOrgao, const QString& cnpjCpf) const;
    QString MontarEnvEvento(const core::TXmlBuilder& evento, int lote, bool xmlnsPrimeiro,
                            std::unique_ptr<platform::TArquivoXml>& documento) const;
    void ConcluirEvento(const TnfeElemento& raiz, const QString& texto) const;
    TnfeDocumentoPtr Consultar(const core::TXmlBuilder& pedido, const QString& sufixoPedido,
                               const QString& sufixoResposta,
                               const std::function<QString(const QString&)>& servico) const;
    TnfeDocumentoPtr EnviarNota(const QString& chave, int lote, QString& xml, bool sincrono);

    uint8_t m_ambiente;
    bool m_gravarXml = false;
    QString m_numeroSerie;
    QString m_pastaXml;
    QString m_pastaSchemas;
    QString m_ufEmitente;
    QString m_ufSefaz;
    int m_lojaCertificado;
    QString m_csc;
    int m_idToken;
    QString m_urlConsulta;
    QString m_urlChave;
    platform::TOpcoesTransporte m_opcoes;
    QString m_pastaServicos;
};

// A controller set up from the company parameters' arguments (the XML files' two included).
INFeControladorPtr CriarControladorNFCe(const data::TNFCeControladorArgs& args,
                                        const platform::TOpcoesTransporte& opcoes, const QString& pastaServicos = {});

// Registers the creator the company parameters' factory uses: each controller takes the
// CA bundle from the station setting "NFe.arquivo_ca_sefaz" (empty: the system's), the
// time-outs from "NFe.TempoLimiteConexaoSefaz" and "NFe.TempoLimiteSefaz", and the
// endpoints from "DfeNFeServicos.ini" in `pastaServicos` (empty: the program's folder).
void RegistrarControladorNFCe(const QString& pastaServicos = {});

} // namespace nfe
