#pragma once
// Turns one filled NF-e/NFC-e model into its unsigned XML: the access key, the root (nfeProc
// around NFe when the note carries a protocol), infNFe with its groups in layout order, the
// NFC-e supplement and the signature when the note carries them. Missing or malformed
// content becomes alert lines, never a stop.
#include <QString>
#include <vector>

#include "nfe_xml/DfeXmlWriter.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/TabelasNFe.h"

namespace nfe_xml {

struct TNFeXmlWriterOptions : TDfeXmlWriterOptions
{
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
    bool GerarIPINaoTributado = true;
    bool ValidarCodigoServico = false;
};

// The percentage format of the tax groups, set by layout version at each writing.
struct TFormatoPercentual
{
    TTipoCampoXml Tipo = TTipoCampoXml::ctDecimal4;
    int TamanhoMaximo = 7;
};

// The suffix of the normal-regime ICMS group for a CST at a layout version in hundredths;
// nothing for a code with no group.
std::optional<QString> CSTParaGrupoICMS(TCSTIcms cst, int versao);

class TNFeXmlWriter : public TDfeXmlWriter
{
public:
    // The model stays the caller's; the writer only reads it, apart from the key fields.
    explicit TNFeXmlWriter(TNFe& nfe);

    const TNFeXmlWriterOptions& OpcoesNFe() const { return m_opcoesNFe; }

    // Writes the whole document into Documento() and fills Alertas() with this writing's
    // alerts. Leaves infNFe.ID, ide.cNF, ide.cDV and Signature.URI set in the model, so a
    // second writing builds the same key.
    void EscreverNFe(const TNFeXmlWriterOptions& opcoes);
    void EscreverNFe() { EscreverNFe(m_opcoesNFe); }

    const QString& ChaveAcesso() const { return m_chaveAcesso; }
    TFormatoPercentual FormatoPercentual() const { return m_formatoPercentual; }
    TTipoCampoXml FormatoValorUnitario() const { return m_formatoValorUnitario; }
    bool GerouIBSCBS() const { return m_gerouIBSCBS; }

    // The reform groups of one item: `IS` and `IBSCBS` close its `imposto`, `DFeReferenciado`
    // closes its `det`. Writing `IBSCBS` sets GerouIBSCBS, which switches the totals' group on.
    TDfeXmlNode EscreverIS(const TgIS& is);
    TDfeXmlNode EscreverIBSCBS(const TIBSCBS& ibscbs);
    TDfeXmlNode EscreverDFeReferenciado(const TDFeReferenciado& ref);

    // The technical responsible's code, copied in before each writing by the note list.
    int IdCSRT = 0;
    QString CSRT;

    static constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
    static inline const QString kNomeHomologacao =
        QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    static inline const QString kDescricaoHomologacao =
        QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

    // The group writers, each returning its finished element or nothing.
    TDfeXmlNode EscreverInfNFe();
    TDfeXmlNode EscreverIde();
    std::vector<TDfeXmlNode> EscreverNFref();
    TDfeXmlNode EscreverRefNFe(const TNFrefCollectionItem& item);
    TDfeXmlNode EscreverRefNF(const TRefNF& ref);
    TDfeXmlNode EscreverRefNFP(const TRefNFP& ref);
    TDfeXmlNode EscreverRefCTe(const TNFrefCollectionItem& item);
    TDfeXmlNode EscreverRefECF(const TRefECF& ref);
    TDfeXmlNode EscreverEmit();
    TDfeXmlNode EscreverEnderEmit();
    TDfeXmlNode EscreverAvulsa();
    TDfeXmlNode EscreverDest();
    TDfeXmlNode EscreverEnderDest();
    TDfeXmlNode EscreverRetirada();
    TDfeXmlNode EscreverEntrega();
    std::vector<TDfeXmlNode> EscreverAutXML();
    TDfeXmlNode EscreverAgropecuario();
    std::vector<TDfeXmlNode> EscreverDefensivos();
    // The item's `ICMS` holding its one group; nothing, with an alert on `CST`, when the
    // item's CST has no group the layout takes.
    TDfeXmlNode EscreverICMS(int indice);
    // The item's `imposto` and the groups around it; each takes the item's index and returns
    // nothing when its group is left out.
    TDfeXmlNode EscreverImposto(int indice);
    TDfeXmlNode EscreverIPI(int indice);
    TDfeXmlNode EscreverII(int indice);
    TDfeXmlNode EscreverPIS(int indice);
    TDfeXmlNode EscreverCOFINS(int indice);
    TDfeXmlNode EscreverPISST(int indice);
    TDfeXmlNode EscreverCOFINSST(int indice);
    TDfeXmlNode EscreverISSQN(int indice);
    TDfeXmlNode EscreverICMSUFDest(int indice);
    TDfeXmlNode EscreverImpostoDevol(int indice);
    TDfeXmlNode EscreverObsItem(int indice);
    std::vector<TDfeXmlNode> EscreverCredPresumido(int indice);

private:
    // Layout version as hundredths (400 for 4.00), so the thresholds compare exactly.
    int Versao() const;
    QString VersaoTexto() const;
    // A date-time of the model (the computer's clock) as the state's wall time the note
    // writes; null for none.
    QDateTime HoraDaNota(const std::optional<core::DateTime>& data) const;
    QString DataHoraComFusoDaNota(const std::optional<core::DateTime>& data) const;
    TDfeXmlNode EscreverLocal(const TLocalParte& local, QChar letra, const QString& tag);
    void AlertarSeInvalido(bool valido, const QString& id, const QString& tag, const QString& descricao,
                           const QString& mensagem = QStringLiteral("Conteúdo inválido"));
    // Parts of the closing groups: the reform totals, and one payment's elements into its
    // detPag (from 4.00) or its own pag (before).
    TDfeXmlNode EscreverIBSCBSTot();
    void EscreverPagamento(TDfeXmlNode& destino, const TpagCollectionItem& p, bool comIndicador);

    // Groups of the items, totals, transport, payments and closing that later writers fill;
    // until then each writes nothing and its place in infNFe stays empty.
    std::vector<TDfeXmlNode> EscreverDet();
    // The product group of one item and its parts, each taking the item's index.
    TDfeXmlNode EscreverProd(int indice);
    std::vector<TDfeXmlNode> EscreverNVE(int indice);
    std::vector<TDfeXmlNode> EscreverDI(int indice);
    std::vector<TDfeXmlNode> EscreverAdi(const TDICollectionItem& di);
    std::vector<TDfeXmlNode> EscreverDetExport(int indice);
    std::vector<TDfeXmlNode> EscreverRastro(int indice);
    TDfeXmlNode EscreverVeicProd(int indice);
    std::vector<TDfeXmlNode> EscreverMed(int indice);
    std::vector<TDfeXmlNode> EscreverArma(int indice);
    TDfeXmlNode EscreverComb(int indice);
    TDfeXmlNode EscreverCIDE(const TCIDE& cide);
    TDfeXmlNode EscreverEncerrante(const Tencerrante& encerrante);
    TDfeXmlNode EscreverICMSComb(const TICMSComb& icms);
    TDfeXmlNode EscreverICMSInter(const TICMSInter& icms);
    TDfeXmlNode EscreverICMSCons(const TICMSCons& icms);
    // The GTIN as written: an empty one of a recent note is "SEM GTIN".
    QString GTINEscrito(const QString& gtin) const;
    void ValidarGTIN(const QString& gtin, const char* id, const char* tag, const QString& descricao);
    // One alert when a list is longer than the layout takes; the list is still written whole.
    void AlertarLimite(qsizetype quantidade, int limite, const QString& id, const QString& tag,
                       const QString& descricao);
    TDfeXmlNode EscreverTotal();
    TDfeXmlNode EscreverTransp();
    TDfeXmlNode EscreverCobr();
    std::vector<TDfeXmlNode> EscreverPag();
    TDfeXmlNode EscreverInfIntermed();
    TDfeXmlNode EscreverInfAdic();
    TDfeXmlNode EscreverExporta();
    TDfeXmlNode EscreverCompra();
    TDfeXmlNode EscreverCana();
    TDfeXmlNode EscreverInfRespTec();
    TDfeXmlNode EscreverGCompraGov();
    std::vector<TDfeXmlNode> EscreverGPagAntecipado();
    TDfeXmlNode EscreverProtNFe();

    TNFe& m_nfe;
    TNFeXmlWriterOptions m_opcoesNFe;
    TFormatoPercentual m_formatoPercentual;
    TTipoCampoXml m_formatoValorUnitario = TTipoCampoXml::ctDecimal10;
    QString m_chaveAcesso;
    bool m_gerouIBSCBS = false;
};

} // namespace nfe_xml
