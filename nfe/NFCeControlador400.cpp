/*
 * Carries the NFC-e exchange with SEFAZ: builds each request as XML, signs it where the service
 * demands, keeps copies on disk when recording is on, sends it and reads the answer. Queries pass
 * through Consultar; a note goes through EnviarNota and EnviarLote; events are built by
 * MontarEvento, signed and wrapped by MontarEnvEvento. An answer is judged on two levels, first
 * the root code and then the code of the note or event inside it, and a refusal ends in an
 * exception or in a filled return record. The methods share the settings held by the object, which
 * must be complete before the first request. The receipt from EnviarNFeAssincrono is what
 * AguardarProcessamento waits on.
 */
#include "nfe/NFCeControlador400.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include "core/ArquivoPrivado.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Servicos.h"
#include "core/XMLUtils.h"
#include "core/XmlBuilder.h"
#include "data/LocalConfig.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe/QRCodeNFCe.h"
#include "nfe/TipoEventoNFe.h"
#include "platform/ArquivoXml.h"

namespace nfe {

namespace {

const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// The same code goes to the document that signs and validates and to the factory that picks the
// state service, so both follow the same layout; they must change together.
constexpr int kCodigoSchema = 5;

QString Carimbo()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz"));
}

} // namespace

// The checks run in the body, so a bad argument throws EnfeCoreError and no half-configured
// controller reaches the caller. The environment, certificate store, token, CSC and addresses are
// taken as they come. Trimming serves the test alone: the members keep the texts as given.
TNFCe_Controlador400::TNFCe_Controlador400(uint8_t ambiente, const QString& pastaSchemas, const QString& ufEmitente,
                                           const QString& ufSefaz, const QString& numeroSerie, int lojaCertificado,
                                           int idToken, const QString& csc, const QString& urlConsulta,
                                           const QString& urlChave)
    : m_ambiente(ambiente),
      m_numeroSerie(numeroSerie),
      m_pastaSchemas(pastaSchemas),
      m_ufEmitente(ufEmitente),
      m_ufSefaz(ufSefaz),
      m_lojaCertificado(lojaCertificado),
      m_csc(csc),
      m_idToken(idToken),
      m_urlConsulta(urlConsulta),
      m_urlChave(urlChave)
{
    // isDir is false for a missing path as well as for a plain file. The folder is looked at here
    // once; later documents simply receive the path.
    if (pastaSchemas.trimmed().isEmpty() || !QFileInfo(pastaSchemas).isDir())
        throw EnfeCoreError(QStringLiteral("Pasta de Schemas inválida"));
    if (numeroSerie.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("Número de Série do certificado não definido"));
    if (ufEmitente.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("UF do Emitente inválida"));
    if (ufSefaz.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("UF da SEFAZ inválida"));
}

// ---- shared machinery --------------------------------------------------------------------

std::unique_ptr<platform::TArquivoXml> TNFCe_Controlador400::PrepararDocumento(const QString& xml) const
{
    // Each call gives a fresh document owned by the caller, with the schema code and folder
    // already set, so that signing and validating can follow at once. The load comes first, so a
    // text the loader refuses stops the operation before anything is signed or sent.
    auto documento = std::make_unique<platform::TArquivoXml>();
    documento->CarregarXml(xml);
    documento->SetCodigoSchema(kCodigoSchema);
    documento->SetPastaSchemas(m_pastaSchemas);
    return documento;
}

// Returns the path written, or an empty text when recording is off. The callers here ignore the
// result, so turning recording off changes nothing in what is sent.
QString TNFCe_Controlador400::SalvarArquivoXml(const QString& sufixo, const QString& texto) const
{
    if (!m_gravarXml)
        return {};
    QString pasta = m_pastaXml;
    // Both signs are tested because on Windows the native separator is the backslash, while Qt
    // accepts the slash on every platform.
    if (!pasta.endsWith(u'/') && !pasta.endsWith(QDir::separator()))
        pasta += u'/';
    const QString carimbo = Carimbo();
    // The file starts with the UTF-8 byte order mark, which toUtf8 does not write. It goes into
    // the copy on disk alone; the text sent to the service never passes through here.
    QByteArray conteudo = QByteArrayLiteral("\xEF\xBB\xBF");
    conteudo += texto.toUtf8();
    // Taking the name and creating the file are one step, so two writers of the same
    // millisecond never share a file. The documents carry the consumer's data: owner-only.
    for (int n = 1;; ++n) {
        // The stamp is taken once, before the loop, and a name that could not be created is
        // retried with a number: T140709042-sta.xml first, then T140709042-2-sta.xml, then -3.
        const QString nome = pasta + carimbo + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + sufixo;
        if (core::CriarArquivoPrivado(nome, conteudo))
            return nome;
    }
}

// A new service is made for each request, so a change of options counts from the next call on.
// m_ufSefaz names the authorising service, while the issuer's own state goes along as its IBGE
// number; the two may differ when a virtual authoriser serves the state. The transport options
// must be on the factory before it creates the service.
std::unique_ptr<platform::INfeWebService> TNFCe_Controlador400::CriarWebService() const
{
    platform::TNfeWebServiceFactory fabrica(m_pastaServicos);
    fabrica.SetOpcoesTransporte(m_opcoes);
    return fabrica.CriarWebService(kCodigoSchema, m_ambiente, m_ufSefaz, UFParaCodigoIBGE(m_ufEmitente).toInt(),
                                   m_numeroSerie, m_lojaCertificado);
}

// The national service takes neither m_ufSefaz nor the schema code, since no state authoriser is
// chosen. EnviarEPEC uses the default code from the class declaration; DownloadNFe passes its own.
std::unique_ptr<platform::INfeWebServiceNacional> TNFCe_Controlador400::CriarWebServiceNacional(int codigo) const
{
    platform::TNfeWebServiceFactory fabrica(m_pastaServicos);
    fabrica.SetOpcoesTransporte(m_opcoes);
    return fabrica.CriarWebServiceNacional(codigo, m_ambiente, UFParaCodigoIBGE(m_ufEmitente).toInt(), m_numeroSerie,
                                           m_lojaCertificado);
}

// ---- signing and validation --------------------------------------------------------------

void TNFCe_Controlador400::AssinarXml(const QString& xml, QString& xmlAssinado)
{
    AssinarNFe(xml, xmlAssinado);
}

// Signs the infNFe element with the configured certificate. The output is assigned after the
// signing, so a failure there leaves the caller's text as it was. The saved copy is the note
// before its QR code, which EnviarNota adds later.
void TNFCe_Controlador400::AssinarNFe(const QString& xml, QString& xmlAssinado)
{
    auto documento = PrepararDocumento(xml);
    documento->Assinar(QStringLiteral("infNFe"), m_numeroSerie, m_lojaCertificado);
    xmlAssinado = documento->GetXml();
    SalvarArquivoXml(QStringLiteral("-pre-nfe.xml"), xmlAssinado);
}

// Checks against the schemas on a document of its own and changes nothing in the caller's text.
// EnviarNota does not call it, so whoever wants the check must make it before sending.
bool TNFCe_Controlador400::ValidarXml(const QString& xml)
{
    return PrepararDocumento(xml)->Validar();
}

// ---- shared reading and building -------------------------------------------------------------

namespace {

// The envelopes are joined as text and open with this declaration. XML allows one at the very
// start only, which is why SemDeclaracao takes it off the signed event placed inside.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

// The number with at least that many digits, zeros in front ("%.15d", "%5.5d").
QString Digitos(qint64 valor, int largura)
{
    // The width is a minimum and nothing is cut: 7 at width 3 gives 007, but 1234 at width 3 stays
    // 1234. The identifiers built from fixed-width parts therefore need values that fit.
    return QStringLiteral("%1").arg(valor, largura, 10, QLatin1Char('0'));
}

// Acts only when the text begins exactly with the declaration; one that never closes is returned
// whole instead of being cut at a wrong place.
QString SemDeclaracao(const QString& xml)
{
    if (!xml.startsWith(QLatin1String("<?xml")))
        return xml;
    const qsizetype fim = xml.indexOf(QLatin1String("?>"));
    return fim < 0 ? xml : xml.mid(fim + 2);
}

// The root of a query: versao, then the NF-e namespace.
core::TTagNode* RaizConsulta(core::TXmlBuilder& pedido, const QString& versao)
{
    core::TTagNode* raiz = pedido.Root();
    raiz->AddAttribute(QStringLiteral("versao"), versao);
    raiz->AddAttribute(QStringLiteral("xmlns"), kNamespaceNFe);
    return raiz;
}

// Passing true asks for the text to be escaped. Texts that TratarTextoXml has already escaped must
// not come through here, or an ampersand would be escaped twice. Children come out in the order of
// the calls, and the NF-e schemas fix that order, so the calls in the methods below cannot be
// rearranged freely.
void Filho(core::TTagNode* no, const QString& nome, const QString& texto)
{
    no->AddChild(nome)->SetText(texto, true);
}

// CNPJ for 14 characters, CPF otherwise.
void FilhoCnpjCpf(core::TTagNode* no, const QString& cnpjCpf)
{
    // The length alone decides, so the number must come without punctuation: a CNPJ with its dots,
    // bar and dash has 18 characters and would go out as a CPF.
    Filho(no, cnpjCpf.length() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), cnpjCpf);
}

// Gives 0 for an empty text or one that is not a number. No code accepted in this unit is 0, so an
// answer without a readable cStat counts as refused.
int Inteiro(const QString& texto)
{
    return texto.trimmed().toInt();
}

// cStat, xMotivo, nProt, tpAmb and verAplic of an infProt or infEvento, and the element it
// came in as XML.
void LerRetorno(const TnfeElemento& info, const TnfeElemento& grupo, TnfeRetornoEnvio& retorno)
{
    retorno.cStat = info.TextoFilho(QStringLiteral("cStat"));
    retorno.xMotivo = info.TextoFilho(QStringLiteral("xMotivo"));
    retorno.nProt = info.TextoFilho(QStringLiteral("nProt"));
    retorno.tpAmb = Inteiro(info.TextoFilho(QStringLiteral("tpAmb")));
    retorno.verAplic = info.TextoFilho(QStringLiteral("verAplic"));
    retorno.xmlProt = grupo.Xml();
}

// Used when the batch itself was not processed. The root carries no protocol, so nProt and xmlProt
// keep what they held before.
void LerRaiz(const TnfeElemento& raiz, TnfeRetornoEnvio& retorno)
{
    retorno.cStat = raiz.TextoFilho(QStringLiteral("cStat"));
    retorno.xMotivo = raiz.TextoFilho(QStringLiteral("xMotivo"));
    retorno.tpAmb = Inteiro(raiz.TextoFilho(QStringLiteral("tpAmb")));
    retorno.verAplic = raiz.TextoFilho(QStringLiteral("verAplic"));
}

// protNFe of a processed batch (root 104): true for an authorised note (100, 150).
bool LerProtocolo(const TnfeElemento& raiz, TnfeRetornoEnvio& retorno)
{
    // Code 104 says only that the batch was processed; the fate of the note is the cStat in
    // infProt. A rejected note is not an exception here: the result is false and `retorno` holds
    // its code, reason and protocol element. Code 150 is an authorisation given after the time
    // limit and is as good as 100.
    const TnfeElemento protocolo = raiz.Filho(QStringLiteral("protNFe"));
    LerRetorno(protocolo.Filho(QStringLiteral("infProt")), protocolo, retorno);
    const int cStat = Inteiro(retorno.cStat);
    return cStat == 100 || cStat == 150;
}

// SEFAZ refused the request: the message and code of that level, the whole answer with it.
[[noreturn]] void RecusaSefaz(const TnfeElemento& nivel, const QString& resposta)
{
    // `nivel` is the root when the whole request was refused and infEvento when the event inside a
    // processed batch was. It never returns, so the callers' next lines may take the success for
    // granted.
    throw ENfeException(nivel.TextoFilho(QStringLiteral("xMotivo")), resposta,
                        Inteiro(nivel.TextoFilho(QStringLiteral("cStat"))),
                        Inteiro(nivel.TextoFilho(QStringLiteral("tpAmb"))));
}

// Root codes of a refused correction letter or EPEC batch.
bool RecusaDeEvento(const QString& cStat)
{
    // This decides just whether the root's fields are copied into the return record; the callers
    // throw for an unlisted code too. For example, 573 is in the list and 495 is not.
    const int c = Inteiro(cStat);
    return (c >= 489 && c <= 494) || c == 501 || (c >= 572 && c <= 580) || c == 587 || c == 588;
}

// The correction letter must carry this legal text in xCondUso, and the official schema accepts
// only fixed wordings of it. Changing a word, an accent or a space gets the event rejected.
const QString kCondicaoUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

} // namespace

// Blocks the calling thread. Zero or a negative time returns at once, so an interval of 0 means
// asking again without a break.
void TNFCe_Controlador400::Pausar(int milissegundos)
{
    if (milissegundos > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// The event element, its infEvento filled up to tpEvento's siblings; returns detEvento.
core::TTagNode* TNFCe_Controlador400::MontarEvento(core::TXmlBuilder& pedido, const QString& tpEvento,
                                                   const QString& chave, const QString& nSeq, int seqId,
                                                   const QString& cOrgao, const QString& cnpjCpf) const
{
    // The builder must come with evento as its root. The caller still has to fill the returned
    // detEvento, which belongs to the builder's tree, before asking for the XML, because what is
    // added after signing would not be in the signed text.
    core::TTagNode* raiz = pedido.Root();
    raiz->AddAttribute(QStringLiteral("xmlns"), kNamespaceNFe);
    raiz->AddAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    core::TTagNode* info = raiz->AddChild(QStringLiteral("infEvento"));
    // The signature refers to this Id, and SEFAZ checks it against the fields below. With a
    // six-digit type, a key of 44 digits and sequence 1 it has 2 + 6 + 44 + 2 = 54 characters and
    // ends in 01. `nSeq` and `seqId` must therefore state the same sequence number.
    info->AddAttribute(QStringLiteral("Id"), QStringLiteral("ID") + tpEvento + chave + Digitos(seqId, 2));
    Filho(info, QStringLiteral("cOrgao"), cOrgao);
    Filho(info, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    FilhoCnpjCpf(info, cnpjCpf);
    Filho(info, QStringLiteral("chNFe"), chave);
    Filho(info, QStringLiteral("dhEvento"), DataHoraAtualComFuso(m_ufEmitente));
    Filho(info, QStringLiteral("tpEvento"), tpEvento);
    Filho(info, QStringLiteral("nSeqEvento"), nSeq);
    Filho(info, QStringLiteral("verEvento"), QStringLiteral("1.00"));
    core::TTagNode* detalhe = info->AddChild(QStringLiteral("detEvento"));
    detalhe->AddAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    return detalhe;
}

// Signs the event and wraps it in envEvento; `documento` keeps the signed event.
QString TNFCe_Controlador400::MontarEnvEvento(const core::TXmlBuilder& evento, int lote, bool xmlnsPrimeiro,
                                              std::unique_ptr<platform::TArquivoXml>& documento) const
{
    // The event is signed on its own first and then set into the envelope as text, so the signed
    // content is not built again. `documento` goes back to the caller because the cancellation
    // hands out the signed event without its envelope.
    documento = PrepararDocumento(evento.GetXml(true));
    documento->Assinar(QStringLiteral("infEvento"), m_numeroSerie, m_lojaCertificado);
    const QString versao = QStringLiteral("versao=\"1.00\"");
    const QString xmlns = QStringLiteral("xmlns=\"%1\"").arg(kNamespaceNFe);
    // Two forms are produced: the cancellation puts xmlns first and writes batch 7 as 7; the
    // letter and the EPEC put versao first and write it with 15 digits, 000000000000007. The event
    // is added after the arg call, so a percent sign followed by a digit in its text is not taken
    // for a marker.
    return kDeclaracao + QStringLiteral("<envEvento %1 %2><idLote>%3</idLote>")
                             .arg(xmlnsPrimeiro ? xmlns : versao, xmlnsPrimeiro ? versao : xmlns,
                                  xmlnsPrimeiro ? QString::number(lote) : Digitos(lote, 15))
        + SemDeclaracao(documento->GetXml()) + QStringLiteral("</envEvento>");
}

// A request without signature: prepared, saved, sent, its answer saved and parsed.
TnfeDocumentoPtr TNFCe_Controlador400::Consultar(const core::TXmlBuilder& pedido, const QString& sufixoPedido,
                                                 const QString& sufixoResposta,
                                                 const std::function<QString(const QString&)>& servico) const
{
    // The request is saved before the call, so a copy remains when the service throws, and the
    // answer is saved before the parsing, so an unreadable one can still be looked at on disk.
    const QString texto = PrepararDocumento(pedido.GetXml(true))->GetXml();
    SalvarArquivoXml(sufixoPedido, texto);
    const QString resposta = servico(texto);
    SalvarArquivoXml(sufixoResposta, resposta);
    return CriarDocumentoXml(resposta);
}

// ---- queries ------------------------------------------------------------------------------

void TNFCe_Controlador400::ConsultarStatusServico(TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consStatServ"));
    core::TTagNode* raiz = RaizConsulta(pedido, QStringLiteral("4.00"));
    Filho(raiz, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    Filho(raiz, QStringLiteral("cUF"), UFParaCodigoIBGE(m_ufEmitente));
    Filho(raiz, QStringLiteral("xServ"), QStringLiteral("STATUS"));

    core::Logger()->Debug(
        QStringLiteral("NFC-e: consultando o status do serviço (UF da SEFAZ %1, ambiente %2)").arg(m_ufSefaz).arg(m_ambiente));
    // As in the other queries, the parsed answer is handed over without a look at cStat; judging
    // it is up to the caller. The service is created inside the function, after the request has
    // been saved.
    resposta = Consultar(pedido, QStringLiteral("-ped-sta.xml"), QStringLiteral("-sta.xml"), [this](const QString& x) {
        return CriarWebService()->StatusServico(QStringLiteral("4.00"), x);
    });
}

// Needs the access key alone, no batch or receipt number, so it can tell the fate of a note whose
// sending ended without a readable answer.
void TNFCe_Controlador400::ConsultarSituacaoNFe(const QString& chave, TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consSitNFe"));
    core::TTagNode* raiz = RaizConsulta(pedido, QStringLiteral("4.00"));
    Filho(raiz, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    Filho(raiz, QStringLiteral("xServ"), QStringLiteral("CONSULTAR"));
    Filho(raiz, QStringLiteral("chNFe"), chave);

    core::Logger()->Debug(QStringLiteral("NFC-e: consultando a situação da nota %1").arg(chave));
    resposta = Consultar(pedido, QStringLiteral("-%1-ped-sit.xml").arg(chave), QStringLiteral("-%1-sit.xml").arg(chave),
                         [this](const QString& x) { return CriarWebService()->ConsultaProtocolo(QStringLiteral("4.00"), x); });
}

void TNFCe_Controlador400::ConsultarRecibo(const QString& nRec, TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consReciNFe"));
    core::TTagNode* raiz = RaizConsulta(pedido, QStringLiteral("4.00"));
    Filho(raiz, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    // SEFAZ expects 15 digits. A short receipt gets zeros in front, 123 becoming 000000000000123,
    // and of a longer one the last 15 characters are kept. The file names below use the receipt as
    // it was given.
    Filho(raiz, QStringLiteral("nRec"), nRec.rightJustified(15, QLatin1Char('0')).right(15));

    resposta = Consultar(pedido, QStringLiteral("-%1-ped-rec.xml").arg(nRec), QStringLiteral("-%1-rec.xml").arg(nRec),
                         [this](const QString& x) { return CriarWebService()->RetAutorizacao(QStringLiteral("4.00"), x); });
}

void TNFCe_Controlador400::ConsultarCadastro(const QString& cnpjCpf, TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("ConsCad"));
    core::TTagNode* raiz = RaizConsulta(pedido, QStringLiteral("4.00"));
    core::TTagNode* info = raiz->AddChild(QStringLiteral("infCons"));
    Filho(info, QStringLiteral("xServ"), QStringLiteral("CONS-CAD"));
    // The register asked is that of the issuer's own state. The request has no tpAmb; the
    // environment shows only in the service that CriarWebService picks.
    Filho(info, QStringLiteral("UF"), m_ufEmitente);
    FilhoCnpjCpf(info, cnpjCpf);

    resposta = Consultar(pedido, QStringLiteral("-%1-ped-cad.xml").arg(cnpjCpf),
                         QStringLiteral("-%1-cad.xml").arg(cnpjCpf),
                         [this](const QString& x) { return CriarWebService()->ConsultaCadastro(QStringLiteral("4.00"), x); });
}

void TNFCe_Controlador400::DownloadNFe(const QString& cnpj, const QString& chave, TnfeRetornoDownload&,
                                       TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("downloadNFe"));
    core::TTagNode* raiz = RaizConsulta(pedido, QStringLiteral("1.00"));
    Filho(raiz, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    Filho(raiz, QStringLiteral("xServ"), QStringLiteral("DOWNLOAD NFE"));
    Filho(raiz, QStringLiteral("CNPJ"), cnpj);
    Filho(raiz, QStringLiteral("chNFe"), chave);

    // The NFC-e controller hands the answer out and leaves the download record as it was.
    resposta = Consultar(pedido, QStringLiteral("-ped-dl.xml"), QStringLiteral("-dl.xml"), [this](const QString& x) {
        // This goes to the national service, and the version passed here repeats the one on the
        // root; the two have to agree.
        return CriarWebServiceNacional(3)->DownloadNFe(QStringLiteral("1.00"), x);
    });
}

// ---- authorisation --------------------------------------------------------------------------

QString TNFCe_Controlador400::MontarEnviNFe(const platform::TArquivoXml& documento, int lote, int indSinc)
{
    // The note is joined in as text after the arg calls, so signed content is not rebuilt and a
    // percent sign in a product description is not taken for a marker. Batch 42 is written as
    // 000000000000042; indSinc 1 asks for the result in the same answer, 0 for a receipt.
    return kDeclaracao
        + QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>%2</idLote><indSinc>%3</indSinc>")
              .arg(kNamespaceNFe, Digitos(lote, 15))
              .arg(indSinc)
        + core::TXMLUtils::ExtractNFe(documento.GetXml()) + QStringLiteral("</enviNFe>");
}

// The request is on disk before it is sent and the answer before it is judged. `resposta` is also
// set before the refusal below, so the caller keeps what arrived.
void TNFCe_Controlador400::EnviarLote(int lote, const QString& xmlLote, QString& resposta)
{
    SalvarArquivoXml(QStringLiteral("-%1-env-lot.xml").arg(Digitos(lote, 15)), xmlLote);
    core::Logger()->Debug(QStringLiteral("NFC-e: enviando o lote %1").arg(lote));
    resposta = CriarWebService()->Autorizacao(QStringLiteral("4.00"), xmlLote);
    SalvarArquivoXml(QStringLiteral("-%1-lot.xml").arg(Digitos(lote, 15)), resposta);
    // Catches an empty answer or plain text from something between here and SEFAZ. An HTML error
    // page also begins with this sign and passes; EnviarNota stops it if the parser refuses it.
    if (resposta.trimmed().isEmpty() || !resposta.startsWith(u'<'))
        throw ENfeRespostaInvalida(resposta);
}

// Sign, add the QR code, save the note and send it in a batch of its own; the answer parsed.
TnfeDocumentoPtr TNFCe_Controlador400::EnviarNota(const QString& chave, int lote, QString& xml, bool sincrono)
{
    // A document signed before (checked against the schemas first) keeps its signature: a
    // second one would spoil it.
    const qsizetype fimInfNFe = xml.indexOf(QLatin1String("</infNFe>"));
    // The search starts at the end of infNFe because the NF-e layout puts the signature after it.
    // A text without that closing tag is sent to be signed as well.
    if (fimInfNFe < 0 || xml.indexOf(QLatin1String("<Signature"), fimInfNFe) < 0) {
        QString assinado;
        AssinarXml(xml, assinado);
        xml = assinado;
    }
    auto documento = PrepararDocumento(xml);
    QString comQrCode;
    // A note issued off-line keeps the contingency form the consumer's paper carries.
    const bool online = !xml.contains(QLatin1String("<tpEmis>9</tpEmis>"));
    // The QR code has to come after the signing, since its text can carry the digest found in the
    // signature. It does not spoil that signature, because its group lies outside infNFe, the part
    // that is signed. The receipt road uses the first form, which takes neither the key address
    // nor the off-line flag.
    if (sincrono)
        AdicionarQRCodeV2(documento->GetXml(), m_idToken, m_urlConsulta, m_urlChave, m_csc, online, comQrCode);
    else
        AdicionarQRCodeV1(documento->GetXml(), m_idToken, m_urlConsulta, m_csc, comQrCode);
    documento->CarregarXml(comQrCode);
    // `xml` goes back to the caller before anything is sent. If the connection fails halfway, the
    // caller still holds the very note SEFAZ may have received; a newly built one could differ
    // from it.
    xml = documento->GetXml();
    SalvarArquivoXml(QStringLiteral("-%1-nfe.xml").arg(chave), xml);
    // The receipt road asks for the receipt it waits on: asynchronous processing.
    documento->CarregarXml(MontarEnviNFe(*documento, lote, sincrono ? 1 : 0));
    // From here on `documento` holds the batch, no longer the note, which lives on in `xml`.
    QString resposta;
    EnviarLote(lote, documento->GetXml(), resposta);
    // An answer the reader refuses is no answer from SEFAZ: its fate is the situation's to tell.
    try {
        return CriarDocumentoXml(resposta);
    } catch (const EnfeXmlError&) {
        throw ENfeRespostaInvalida(resposta);
    }
}

// There are three ways out. Root 104 with note code 100 returns true; root 104 with note code 204
// returns false, the reason being in `retorno`; any other root code throws with the signed note
// attached.
bool TNFCe_Controlador400::AutorizarNFe(const QString& chave, int lote, QString& xml, TnfeRetornoEnvio& retorno)
{
    const TnfeDocumentoPtr resposta = EnviarNota(chave, lote, xml, true);
    const TnfeElemento raiz = resposta->Raiz();
    const QString cStat = raiz.TextoFilho(QStringLiteral("cStat"));
    if (cStat != QLatin1String("104"))
        throw ENfeException::CreateStatus(Inteiro(cStat), raiz.TextoFilho(QStringLiteral("xMotivo")),
                                          Inteiro(raiz.TextoFilho(QStringLiteral("tpAmb"))), xml);
    return LerProtocolo(raiz, retorno);
}

// Code 103 means only that the batch was received, so success here says nothing about the note.
// The receipt must go to one of the waiting methods to learn the result. The exception is made
// from the code, without the xMotivo of the answer.
void TNFCe_Controlador400::EnviarNFeAssincrono(const QString& chave, int lote, QString& xml, QString& nRec)
{
    const TnfeDocumentoPtr resposta = EnviarNota(chave, lote, xml, false);
    const TnfeElemento raiz = resposta->Raiz();
    const QString cStat = raiz.TextoFilho(QStringLiteral("cStat"));
    if (cStat != QLatin1String("103"))
        throw ENfeException::CreateTabela(Inteiro(cStat), Inteiro(raiz.TextoFilho(QStringLiteral("tpAmb"))), xml);
    nRec = raiz.Filho(QStringLiteral("infRec")).TextoFilho(QStringLiteral("nRec"));
}

bool TNFCe_Controlador400::AguardarProcessamentoRetorno(const QString& nRec, int intervaloMs, int tentativas,
                                                        TnfeRetornoEnvio& retorno)
{
    Pausar(500);
    for (int tentativa = 0;;) {
        TnfeDocumentoPtr resposta;
        ConsultarRecibo(nRec, resposta);
        const TnfeElemento raiz = resposta->Raiz();
        const QString cStat = raiz.TextoFilho(QStringLiteral("cStat"));
        // The codes are compared as text, which agrees with the numbers while they have three
        // digits: 106 (batch not found), 201 to 299 and 401 to 999 end the wait. Code 105, still
        // processing, matches nothing here and leads to another query.
        const bool falhaFinal = cStat == QLatin1String("106")
            || (cStat > QLatin1String("200") && cStat < QLatin1String("300"))
            || (cStat > QLatin1String("400") && cStat <= QLatin1String("999"));
        if (falhaFinal) {
            LerRaiz(raiz, retorno);
            return false;
        }
        if (cStat == QLatin1String("104"))
            return LerProtocolo(raiz, retorno);
        Pausar(intervaloMs);
        if (++tentativa >= tentativas)
            break;
    }
    // With one or more attempts, running out is an exception, so false means that SEFAZ gave a
    // final refusal. With zero or fewer, a single query is made and running out gives false with
    // `retorno` as it came in.
    if (tentativas > 0)
        throw ENfeTimeOutException(QStringLiteral("Estouro do limite de tempo aguardando o resultado do processamento"));
    return false;
}

// The three outputs are written only when the wait ends without an exception. After a refusal of
// the whole batch the protocol outputs come out empty, since the record starts fresh and LerRaiz
// does not fill them.
bool TNFCe_Controlador400::AguardarProcessamento(const QString& nRec, int intervaloMs, int tentativas, QString& cStat,
                                                 QString& nProt, QString& xmlProt)
{
    TnfeRetornoEnvio retorno;
    const bool autorizada = AguardarProcessamentoRetorno(nRec, intervaloMs, tentativas, retorno);
    cStat = retorno.cStat;
    nProt = retorno.nProt;
    xmlProt = retorno.xmlProt;
    return autorizada;
}

// ---- events and voiding -----------------------------------------------------------------------

void TNFCe_Controlador400::CancelarNFe(const QString& chave, const QString& cnpjCpf, const QString& xJust,
                                       const QString& nProt, int lote, QString& nProtCanc, QString& xmlPedido,
                                       QString& xmlRetorno, bool mostrarMensagem, TnfeDocumentoPtr& resposta)
{
    // The request and the answer are both in the caller's hands before any code is judged, so they
    // can be stored after a refusal too. `nProtCanc` is set last, and only for an accepted
    // cancellation.
    core::TXmlBuilder evento(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("evento"));
    // The issuer's own event: received by the state of the key, whichever service
    // authorises it (a virtual authoriser's code is no state).
    const QString cOrgao = chave.length() == 44 ? chave.left(2) : UFParaCodigoIBGE(m_ufEmitente);
    core::TTagNode* detalhe =
        MontarEvento(evento, TTipoEventoNFe::kCancelamento, chave, QStringLiteral("1"), 1, cOrgao, cnpjCpf);
    Filho(detalhe, QStringLiteral("descEvento"), QStringLiteral("Cancelamento"));
    // This is the protocol that authorised the note, not that of the cancellation, which arrives
    // in `nProtCanc`.
    Filho(detalhe, QStringLiteral("nProt"), nProt);
    // Already escaped by the cleaning: written as it comes out.
    detalhe->AddChild(QStringLiteral("xJust"))->SetText(TratarTextoXml(xJust, true), false);

    std::unique_ptr<platform::TArquivoXml> documento;
    const QString envio = MontarEnvEvento(evento, lote, true, documento);
    SalvarArquivoXml(QStringLiteral("-%1%2-env-evt-canc.xml").arg(chave, Digitos(lote, 5)), envio);
    // The signed event alone, without its envelope; EnviarCartaCorrecao, in contrast, hands out
    // the whole envelope.
    xmlPedido = documento->GetXml();

    core::Logger()->Debug(QStringLiteral("NFC-e: pedindo o cancelamento da nota %1").arg(chave));
    xmlRetorno = CriarWebService()->RecepcaoEvento(QStringLiteral("1.00"), envio);
    SalvarArquivoXml(QStringLiteral("-%1%2-ret-evt-canc.xml").arg(chave, Digitos(lote, 5)), xmlRetorno);
    resposta = CriarDocumentoXml(xmlRetorno);

    const TnfeElemento raiz = resposta->Raiz();
    if (raiz.TextoFilho(QStringLiteral("cStat")) != QLatin1String("128"))
        RecusaSefaz(raiz, xmlRetorno);
    const TnfeElemento info = raiz.Filho(QStringLiteral("retEvento")).Filho(QStringLiteral("infEvento"));
    const int cStat = Inteiro(info.TextoFilho(QStringLiteral("cStat")));
    // 135 is an event registered and tied to the note, 136 one registered without that tie, and
    // 155 a cancellation accepted after the deadline. The note counts as cancelled in all three.
    if (cStat != 135 && cStat != 136 && cStat != 155)
        RecusaSefaz(info, xmlRetorno);
    if (mostrarMensagem)
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, info.TextoFilho(QStringLiteral("xMotivo")),
                                          QStringLiteral("NFC-e"));
    nProtCanc = info.TextoFilho(QStringLiteral("nProt"));
}

void TNFCe_Controlador400::EnviarCartaCorrecao(const QString& chave, const QString& cnpjCpf, const QString& nSeqEvento,
                                               const QString& xCorrecao, int lote, TnfeRetornoEvento& retorno,
                                               QString& xmlEnvio, TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder evento(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("evento"));
    // The sequence is passed as text and as a number from the same value: 2 is written as 2 in
    // nSeqEvento and as 02 at the end of the Id. A further letter for the same note needs the next
    // number, as SEFAZ rejects a repeated one.
    core::TTagNode* detalhe = MontarEvento(evento, TTipoEventoNFe::kCartaCorrecao, chave, nSeqEvento,
                                           Inteiro(nSeqEvento), UFParaCodigoIBGE(m_ufEmitente), cnpjCpf);
    Filho(detalhe, QStringLiteral("descEvento"), QStringLiteral("Carta de Correcao"));
    detalhe->AddChild(QStringLiteral("xCorrecao"))->SetText(TratarTextoXml(xCorrecao, true), false);
    Filho(detalhe, QStringLiteral("xCondUso"), kCondicaoUsoCCe);

    std::unique_ptr<platform::TArquivoXml> documento;
    xmlEnvio = MontarEnvEvento(evento, lote, false, documento);
    SalvarArquivoXml(QStringLiteral("-%1%2-env-evt-cc.xml").arg(chave, Digitos(lote, 5)), xmlEnvio);
    const QString texto = CriarWebService()->RecepcaoEvento(QStringLiteral("1.00"), xmlEnvio);
    SalvarArquivoXml(QStringLiteral("-%1%2-ret-evt-cc.xml").arg(chave, Digitos(lote, 5)), texto);
    resposta = CriarDocumentoXml(texto);

    TnfeRetornoEnvio lido;
    const TnfeElemento raiz = resposta->Raiz();
    const QString cStat = raiz.TextoFilho(QStringLiteral("cStat"));
    const bool processado = cStat == QLatin1String("128");
    if (processado) {
        const TnfeElemento grupo = raiz.Filho(QStringLiteral("retEvento"));
        LerRetorno(grupo.Filho(QStringLiteral("infEvento")), grupo, lido);
    } else if (RecusaDeEvento(cStat)) {
        LerRaiz(raiz, lido);
    }
    // Filled before the refusal is thrown, so a caller that catches it still has the code and
    // reason, unless the root code is unlisted; then the details are in the exception alone. The
    // values go in by position and most are texts, so a swap would compile without a warning: keep
    // them in the order of the structure's fields.
    retorno = TnfeRetornoEvento{lido.tpAmb, lido.nProt, lido.xmlProt, lido.cStat, lido.xMotivo, lido.verAplic};
    // Any root code but a processed batch is a refusal, listed or not.
    if (!processado)
        RecusaSefaz(raiz, texto);
    ConcluirEvento(raiz, texto);
}

// A processed event batch: its event must be registered (135, 136); the operator is told.
void TNFCe_Controlador400::ConcluirEvento(const TnfeElemento& raiz, const QString& texto) const
{
    const TnfeElemento info = raiz.Filho(QStringLiteral("retEvento")).Filho(QStringLiteral("infEvento"));
    const int cStat = Inteiro(info.TextoFilho(QStringLiteral("cStat")));
    // Callers must have seen root 128 first. The late code 155 is missing because it belongs to
    // cancellations, which CancelarNFe judges itself.
    if (cStat != 135 && cStat != 136)
        RecusaSefaz(info, texto);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, info.TextoFilho(QStringLiteral("xMotivo")),
                                      QStringLiteral("NFC-e"));
}

void TNFCe_Controlador400::EnviarEPEC(int lote, const core::IBundlePtr& dados, TnfeRetornoEnvio& retorno,
                                     TnfeDocumentoPtr& resposta)
{
    // Presence and value are asked for separately: a recipient key that exists with an empty text
    // still writes its element, so the caller should leave out what it does not have.
    const auto texto = [&dados](const char* chave) { return dados->GetString(QString::fromLatin1(chave)); };
    const auto existe = [&dados](const char* chave) { return dados->Contains(QString::fromLatin1(chave)); };
    const QString chave = texto("chave_acesso");

    core::TXmlBuilder evento(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("evento"));
    // 91 is the code of the national environment, which receives this event through the national
    // service. The issuer's state goes into cOrgaoAutor instead.
    core::TTagNode* detalhe = MontarEvento(evento, TTipoEventoNFe::kEpec, chave, QStringLiteral("1"), 1,
                                           QStringLiteral("91"), texto("cpf_cnpj_emitente"));
    Filho(detalhe, QStringLiteral("descEvento"), QStringLiteral("EPEC"));
    Filho(detalhe, QStringLiteral("cOrgaoAutor"), UFParaCodigoIBGE(m_ufEmitente));
    Filho(detalhe, QStringLiteral("tpAutor"), QStringLiteral("1"));
    Filho(detalhe, QStringLiteral("verAplic"), QStringLiteral("1.0"));
    Filho(detalhe, QStringLiteral("dhEmi"), DataHoraAtualComFuso(m_ufEmitente));
    Filho(detalhe, QStringLiteral("tpNF"), texto("tp_nf"));
    Filho(detalhe, QStringLiteral("IE"), texto("ie"));
    // The group is opened when at least one recipient key exists, so an unidentified consumer gets
    // no empty element. A CNPJ or CPF takes precedence over a foreign identity, and only one of
    // them is written.
    if (existe("dest_uf") || existe("dest_cpf_cnpj") || existe("dest_id_estrangeiro") || existe("dest_ie")) {
        core::TTagNode* dest = detalhe->AddChild(QStringLiteral("dest"));
        if (existe("dest_uf"))
            Filho(dest, QStringLiteral("UF"), texto("dest_uf"));
        if (existe("dest_cpf_cnpj"))
            FilhoCnpjCpf(dest, texto("dest_cpf_cnpj"));
        else if (existe("dest_id_estrangeiro"))
            Filho(dest, QStringLiteral("idEstrangeiro"), texto("dest_id_estrangeiro"));
        if (existe("dest_ie"))
            Filho(dest, QStringLiteral("IE"), texto("dest_ie"));
    }
    // "." whatever the station's locale.
    Filho(detalhe, QStringLiteral("vNF"), QString::number(dados->GetFloat(QStringLiteral("vr_nf")), 'f', 2));
    // Fixed notation with two decimals: 1234.5 becomes 1234.50, with no thousands sign and no
    // exponent for large values.
    Filho(detalhe, QStringLiteral("vICMS"), QString::number(dados->GetFloat(QStringLiteral("vr_icms")), 'f', 2));

    std::unique_ptr<platform::TArquivoXml> documento;
    const QString envio = MontarEnvEvento(evento, lote, false, documento);
    SalvarArquivoXml(QStringLiteral("-%1%2-env-epec.xml").arg(chave, Digitos(lote, 5)), envio);
    const QString resultado = CriarWebServiceNacional()->RecepcaoEvento(QStringLiteral("1.00"), envio);
    SalvarArquivoXml(QStringLiteral("-%1%2-ret-epec.xml").arg(chave, Digitos(lote, 5)), resultado);
    resposta = CriarDocumentoXml(resultado);

    const TnfeElemento raiz = resposta->Raiz();
    const QString cStat = raiz.TextoFilho(QStringLiteral("cStat"));
    // The record is cleared first so that nothing from an earlier call remains, and it receives
    // the raw answer before any refusal can be thrown.
    retorno = TnfeRetornoEnvio{};
    retorno.xmlRetorno = resultado;
    if (cStat != QLatin1String("128")) {
        if (RecusaDeEvento(cStat))
            LerRaiz(raiz, retorno);
        RecusaSefaz(raiz, resultado);
    }
    const TnfeElemento grupo = raiz.Filho(QStringLiteral("retEvento"));
    // Read before ConcluirEvento, which may throw: the code and reason of a refused event are then
    // already in `retorno`.
    LerRetorno(grupo.Filho(QStringLiteral("infEvento")), grupo, retorno);
    ConcluirEvento(raiz, resultado);
}

void TNFCe_Controlador400::InutilizarNumeracao(uint8_t cUF, const QString& cnpj, uint16_t ano, int serie, int nNFIni,
                                               int nNFFin, const QString& xJust, QString& xmlPedido,
                                               QString& xmlRetorno, const QString& modelo)
{
    // The last two digits of the year. Padding to four places first lets both forms work: 2024
    // gives 24, and 24 becomes 0024 and gives 24 too.
    const QString anoCurto = Digitos(ano, 4).mid(2, 2);
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("inutNFe"));
    core::TTagNode* raiz = pedido.Root();
    raiz->AddAttribute(QStringLiteral("xmlns"), kNamespaceNFe);
    raiz->AddAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    core::TTagNode* info = raiz->AddChild(QStringLiteral("infInut"));
    // The signature refers to this Id, made of fixed-width parts: state 35, year 24, a CNPJ of 14
    // digits, model 65, series 001 and numbers 000000010 to 000000012 make 43 characters with the
    // ID prefix. The elements below carry the series and numbers without the zeros.
    info->AddAttribute(QStringLiteral("Id"), QStringLiteral("ID") + Digitos(cUF, 2) + anoCurto + cnpj + modelo
                                                  + Digitos(serie, 3) + Digitos(nNFIni, 9) + Digitos(nNFFin, 9));
    Filho(info, QStringLiteral("tpAmb"), QString::number(m_ambiente));
    Filho(info, QStringLiteral("xServ"), QStringLiteral("INUTILIZAR"));
    Filho(info, QStringLiteral("cUF"), QString::number(cUF));
    Filho(info, QStringLiteral("ano"), anoCurto);
    Filho(info, QStringLiteral("CNPJ"), cnpj);
    Filho(info, QStringLiteral("mod"), modelo);
    Filho(info, QStringLiteral("serie"), QString::number(serie));
    Filho(info, QStringLiteral("nNFIni"), QString::number(nNFIni));
    Filho(info, QStringLiteral("nNFFin"), QString::number(nNFFin));
    // The plain text is expected here, because Filho escapes it; the justification of a
    // cancellation goes another way and is escaped by TratarTextoXml.
    Filho(info, QStringLiteral("xJust"), xJust);

    auto documento = PrepararDocumento(pedido.GetXml(true));
    documento->Assinar(QStringLiteral("infInut"), m_numeroSerie, m_lojaCertificado);
    xmlPedido = documento->GetXml();
    // The file names carry the voided range's own model.
    const QString faixa = m_ufEmitente + Digitos(ano, 4) + cnpj + Digitos(Inteiro(modelo), 2) + Digitos(serie, 3)
        + Digitos(nNFIni, 9) + Digitos(nNFFin, 9);
    SalvarArquivoXml(QStringLiteral("-%1-ped-inu.xml").arg(faixa), xmlPedido);
    core::Logger()->Debug(QStringLiteral("NFC-e: inutilizando os números %1 a %2 da série %3").arg(nNFIni).arg(nNFFin).arg(serie));
    xmlRetorno = CriarWebService()->Inutilizacao(QStringLiteral("4.00"), xmlPedido);
    SalvarArquivoXml(QStringLiteral("-%1-inu.xml").arg(faixa), xmlRetorno);
    const TnfeDocumentoPtr resposta = CriarDocumentoXml(xmlRetorno);
    const TnfeElemento infInut = resposta->Raiz().Filho(QStringLiteral("infInut"));
    const QString cStat = infInut.TextoFilho(QStringLiteral("cStat"));
    // 102 is the only success: the range is voided. The method then simply returns, and the caller
    // finds the protocol in `xmlRetorno`, which like `xmlPedido` is set before this test.
    if (cStat != QLatin1String("102"))
        throw ENfeException::CreateTabela(Inteiro(cStat), Inteiro(infInut.TextoFilho(QStringLiteral("tpAmb"))),
                                          xmlPedido);
}

// ---- creation ---------------------------------------------------------------------------------

INFeControladorPtr CriarControladorNFCe(const data::TNFCeControladorArgs& args,
                                        const platform::TOpcoesTransporte& opcoes, const QString& pastaServicos)
{
    // The constructor may throw for a bad argument, and then nothing is returned. The settings it
    // does not take are applied before the controller is handed out, so no request can go out
    // without them.
    auto controlador = std::make_shared<TNFCe_Controlador400>(
        static_cast<uint8_t>(args.ambiente), args.pastaSchemas, args.ufEmitente, args.ufSefaz, args.numeroSerie,
        args.lojaCertificado, args.idToken, args.csc, args.urlConsulta, args.urlChave);
    controlador->SetOpcoesTransporte(opcoes);
    controlador->SetPastaServicos(pastaServicos);
    controlador->SetGravarXml(args.gravarXml);
    controlador->SetPastaXml(args.pastaXml);
    return controlador;
}

void RegistrarControladorNFCe(const QString& pastaServicos)
{
    // Registers a creator, not a controller, so this must run before the key is looked up. The
    // folder is captured by value because the creator outlives this call.
    core::RegistrarServico(data::kCriadorControladorNFCe,
                           data::TNFCeControladorCreator([pastaServicos](const data::TNFCeControladorArgs& args) {
                               platform::TOpcoesTransporte opcoes;
                               // Read each time a controller is created: a changed certificate
                               // file or time limit applies to the next one, while those already
                               // made keep their options.
                               opcoes.arquivoCa = data::LocalConfig()->GetArquivoCaSefaz().trimmed();
                               opcoes.segundosConexao = data::LocalConfig()->GetTempoLimiteConexaoSefaz();
                               opcoes.segundosTotal = data::LocalConfig()->GetTempoLimiteSefaz();
                               return CriarControladorNFCe(args, opcoes, pastaServicos);
                           }));
}

} // namespace nfe
