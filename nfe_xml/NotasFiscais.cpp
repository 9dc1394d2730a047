/*
 * Gives each new note its default model values, turns the model into XML text and keeps that text
 * in one normal form. Fresh output and text handed in by a caller both pass through
 * SetXMLOriginal, which also derives the signed copy, so the two stay in step. The list owns the
 * notes, while each note keeps references to the list and to its configuration, so both must
 * outlive the note.
 */
#include "nfe_xml/NotasFiscais.h"

#include "core/Exceptions.h"
#include "nfe_xml/NFeComponente.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

const QString kDeclaracaoUtf8 = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");

// Only the first 50 characters are examined, enough for the 38-character standard declaration.
// Requiring "utf-8" after "encoding" ignores the word when it stands earlier.
bool DeclaraUtf8(const QString& xml)
{
    const QString inicio = xml.left(50).toLower();
    const qsizetype encoding = inicio.indexOf(u"encoding");
    return encoding >= 0 && inicio.indexOf(u"utf-8", encoding) >= 0;
}

} // namespace

NotaFiscal::NotaFiscal(TNotasFiscais& colecao)
    : m_colecao(colecao), m_configuracoes(colecao.Configuracoes()), m_writer(m_nfe)
{
    TIde& ide = m_nfe.ide;
    ide.tpNF = TTipoNF::tnSaida;
    ide.indPag = TpcnIndicadorPagamento::ipVista;
    ide.verProc = QStringLiteral("DfeNFe");
    TenderEmit& enderEmit = m_nfe.Emit.enderEmit;
    enderEmit.xPais = QStringLiteral("BRASIL");
    enderEmit.cPais = 1058;
    enderEmit.nro = QStringLiteral("SEM NUMERO");
    m_nfe.dest.enderDest.xPais = QStringLiteral("BRASIL");
    m_nfe.dest.enderDest.cPais = 1058;

    // These values are copied once, at creation. A later configuration change does not reach them,
    // whereas MontarXml reads its options again at each call.
    const TGeralConfNFe& geral = m_configuracoes.Geral();
    ide.mod = geral.ModeloDFCodigo();
    m_nfe.infNFe.versao = VersaoDFParaNumero(geral.VersaoDF);
    ide.tpAmb = m_configuracoes.WebServices().Ambiente;
    ide.tpEmis = geral.FormaEmissao;
}

const QString& NotaFiscal::MontarXml()
{
    // Copied at every call and handed to this writing only: two components with different
    // settings never see each other's.
    const TGeralConfNFe& geral = m_configuracoes.Geral();
    const TWebServicesConf& webServices = m_configuracoes.WebServices();
    TNFeXmlWriterOptions opcoes;
    opcoes.FormatoAlerta = geral.FormatoAlerta();
    opcoes.RetirarAcentos = geral.RetirarAcentos;
    opcoes.RetirarEspacos = geral.RetirarEspacos;
    opcoes.CamposFatObrigatorios = geral.CamposFatObrigatorios;
    opcoes.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938;
    opcoes.ForcarGerarTagRejeicao906 = geral.ForcarGerarTagRejeicao906;
    opcoes.QuebradeLinha = webServices.QuebradeLinha;
    opcoes.TimeZoneConf = webServices.TimeZoneConf;
    m_writer.IdCSRT = m_configuracoes.RespTec().IdCSRT;
    m_writer.CSRT = m_configuracoes.RespTec().CSRT;

    m_writer.EscreverNFe(opcoes);
    // The tree is saved as UTF-8 and read back once, so the text holds each character once.
    SetXMLOriginal(m_writer.Documento().Xml());

    // Cleared first so that alerts of an earlier writing do not pile up.
    m_alertas.clear();
    for (const QString& alerta : m_writer.Alertas())
        m_alertas += alerta + QStringLiteral("\r\n");
    return m_xmlOriginal;
}

void NotaFiscal::SetXMLOriginal(const QString& xml)
{
    if (DeclaraUtf8(xml)) {
        m_xmlOriginal = xml;
    } else {
        QString corpo = xml;
        const qsizetype inicio = corpo.indexOf(u"<?");
        if (inicio >= 0) {
            // The search starts after the opening mark so that its "?" cannot serve as the end.
            // For <?xml version="1.0"?> at position 0, the end is found at 19 and 21 characters
            // go. An unclosed instruction is left in place.
            const qsizetype fim = corpo.indexOf(u"?>", inicio + 2);
            if (fim >= 0)
                corpo.remove(inicio, fim + 2 - inicio);
        }
        // The text is already Unicode: no code-page step, which would encode it a second
        // time. Blanks left by a removed declaration would sit before the root.
        qsizetype espacos = 0;
        while (espacos < corpo.size() && corpo.at(espacos).isSpace())
            ++espacos;
        m_xmlOriginal = kDeclaracaoUtf8 + corpo.mid(espacos);
    }
    // Recomputed with each new text, so an unsigned one also clears the previous signed copy.
    m_xmlAssinado = XmlContemAssinatura(m_xmlOriginal) ? m_xmlOriginal : QString();
}

TNotasFiscais::TNotasFiscais(TNFeComponente& dfeNFe) : m_dfeNFe(dfeNFe), m_configuracoes(dfeNFe.Configuracoes()) {}

TNotasFiscais::~TNotasFiscais() = default;

NotaFiscal& TNotasFiscais::NovaNota()
{
    // Held by pointer because growth of the vector then moves pointers, not notes, and references
    // already given out stay valid.
    m_notas.push_back(std::make_unique<NotaFiscal>(*this));
    return *m_notas.back();
}

NotaFiscal& TNotasFiscais::GetNota(int indice)
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (indice < 0 || indice >= Count())
        core::ListIndexError(indice);
    return *m_notas[static_cast<size_t>(indice)];
}

void TNotasFiscais::MontarXmlDasNotas()
{
    for (const auto& nota : m_notas)
        nota->MontarXml();
}

} // namespace nfe_xml
