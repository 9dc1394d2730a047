/*
 * Answers NF-e web service requests from in-memory state, standing in for SEFAZ. Responder cuts
 * the request out of its envelope and hands it to the handler for the named service, which checks
 * it and builds the reply as XML bytes. Authorization stores accepted and denied notes in m_notas,
 * and later queries, events and number invalidations are judged against that list, so a note must
 * be sent before anything can refer to it. Batches answered asynchronously wait in m_recibos under
 * their receipt number. In each chain of checks the first failure decides the code returned.
 */
#include "tests/platform/SefazSimulada.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"

namespace testutil {

namespace {

// Serves two ways: it is the namespace written on each reply root and the one that
// TemOutroNamespace and Isolado expect on requests.
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kNsAssinatura = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kVerAplic = QStringLiteral("PEER-1.0");

// The return texts of the codes the simulation gives, as SEFAZ writes them.
QString Motivo(int cStat)
{
    switch (cStat) {
    case 100: return QStringLiteral("Autorizado o uso da NF-e");
    case 101: return QStringLiteral("Cancelamento de NF-e homologado");
    case 102: return QStringLiteral("Inutilização de número homologado");
    case 103: return QStringLiteral("Lote recebido com sucesso");
    case 104: return QStringLiteral("Lote processado");
    case 106: return QStringLiteral("Lote não localizado");
    case 128: return QStringLiteral("Lote de Evento Processado");
    case 135: return QStringLiteral("Evento registrado e vinculado a NF-e");
    case 204: return QStringLiteral("Rejeição: Duplicidade de NF-e");
    case 215: return QStringLiteral("Rejeição: Falha no schema XML");
    case 217: return QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    case 222: return QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    case 225: return QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe");
    case 236: return QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
    case 241: return QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
    case 297: return QStringLiteral("Rejeição: Assinatura difere do calculado");
    case 394: return QStringLiteral("Rejeição: Nota Fiscal sem a informação do QR-Code");
    case 455: return QStringLiteral("Rejeição: Órgão Autor do evento diferente da UF da Chave de Acesso");
    case 464: return QStringLiteral("Rejeição: Código de Hash no QR-Code difere do calculado");
    case 502:
        return QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
                              "correspondentes");
    case 539: return QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso");
    case 572:
        return QStringLiteral("Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (“ID” + "
                              "tpEvento + chNFe + nSeqEvento)");
    case 573: return QStringLiteral("Rejeição: Duplicidade de Evento");
    case 574: return QStringLiteral("Rejeição: O autor do evento diverge do emissor da NF-e");
    case 577: return QStringLiteral("Rejeição: A data do evento não pode ser menor que a data de emissão da NF-e");
    case 580: return QStringLiteral("Rejeição: O evento exige uma NF-e autorizada");
    case 587: return QStringLiteral("Rejeição: Usar somente o namespace padrao da NF-e");
    case 588:
        return QStringLiteral("Rejeição: Não é permitida a presença de caracteres de edição no início/fim da mensagem "
                              "ou entre as tags da mensagem");
    case 796: return QStringLiteral("Rejeição: Empresa sem Chave de Segurança para o QR-Code");
    // Code 0, the "nothing wrong" value inside ExaminarNota, lands here and gives an empty text,
    // which that method then replaces.
    default: return {};
    }
}

QByteArray Esc(const QString& texto)
{
    return texto.toHtmlEscaped().toUtf8();
}

// Escapes the value but not the element name, so nome must already be a valid XML name. An empty
// value still yields an opening and closing pair.
QByteArray Tag(const char* nome, const QString& valor)
{
    return QByteArray("<") + nome + ">" + Esc(valor) + "</" + nome + ">";
}

QString Agora()
{
    // Converts the same instant to a fixed offset of -10800 seconds, whatever the zone of the
    // machine: 15:00 UTC is written as 12:00:00-03:00.
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// The text of the first element of that local name; empty when there is none.
QString Campo(const QByteArray& xml, QStringView nome)
{
    // The search goes in document order and ignores nesting, so when a name occurs in several
    // places the earliest one wins. Called on a whole batch, it reads the value from the first
    // note or event that has it.
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == nome)
            return leitor.readElementText(QXmlStreamReader::IncludeChildElements);
    return {};
}

// Looks at the first element of that name and stops there: if that one lacks the attribute the
// result is empty, even if a later element carries it.
QString Atributo(const QByteArray& xml, QStringView elemento, QStringView atributo)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == elemento)
            return leitor.attributes().value(atributo.toString()).toString();
    return {};
}

QString Raiz(const QByteArray& xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    return {};
}

// The request document inside nfeDadosMsg, byte for byte.
QByteArray Mensagem(const QByteArray& envelope)
{
    // Plain byte search is used instead of a parser because the signature and whitespace checks
    // must see exactly what was sent. The content starts after the first '>' that follows the
    // opening name, so attributes on nfeDadosMsg are skipped.
    const qsizetype abre = envelope.indexOf("<nfeDadosMsg");
    const qsizetype inicio = abre < 0 ? -1 : envelope.indexOf('>', abre);
    const qsizetype fim = envelope.lastIndexOf("</nfeDadosMsg>");
    // A missing opening or closing tag gives an empty message. The handlers still answer it: in
    // Autorizar it passes the first two checks and fails the schema check, giving 225.
    return inicio < 0 || fim < inicio ? QByteArray() : envelope.mid(inicio + 1, fim - inicio - 1);
}

// Each element of that name, as its bytes (they do not nest).
QList<QByteArray> Elementos(const QByteArray& xml, const QByteArray& nome)
{
    QList<QByteArray> lista;
    const QByteArray fecha = "</" + nome + ">";
    for (qsizetype i = xml.indexOf("<" + nome); i >= 0; i = xml.indexOf("<" + nome, i + 1)) {
        // The search also hits longer names with the same beginning, so the character after the
        // name must end it. Looking for "infNFe" would otherwise stop at "infNFeSupl".
        const char depois = xml.at(i + nome.size() + 1);
        if (depois != ' ' && depois != '>')
            continue;
        const qsizetype fim = xml.indexOf(fecha, i);
        if (fim < 0)
            break;
        lista.append(xml.mid(i, fim + fecha.size() - i));
        // Moves to the closing tag so that the next search starts after this element's content.
        i = fim;
    }
    return lista;
}

// The element as a document of its own: the NF-e namespace it inherited declared on it.
QByteArray Isolado(QByteArray elemento)
{
    // Looks for a default declaration inside the opening tag alone, since one on a child would not
    // cover the element itself. An element that already has one is returned unchanged, because a
    // second would make the XML malformed.
    const qsizetype fimTag = elemento.indexOf('>');
    if (!elemento.left(fimTag).contains("xmlns=")) {
        // Walks from just after '<' to the end of the name, where the attribute can go in front of
        // any others. For an opening tag named NFe without attributes the insertion point is index
        // 4.
        qsizetype nome = 1;
        while (nome < fimTag && elemento.at(nome) != ' ' && elemento.at(nome) != '>' && elemento.at(nome) != '/')
            ++nome;
        elemento.insert(nome, " xmlns=\"" + kNs.toUtf8() + "\"");
    }
    return elemento;
}

bool Espaco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whitespace or edit characters at either end or alone between two tags.
bool TemCaracteresEdicao(const QByteArray& m)
{
    if (m.isEmpty())
        return false;
    if (Espaco(m.front()) || Espaco(m.back()))
        return true;
    for (qsizetype i = m.indexOf('>'); i >= 0 && i + 1 < m.size(); i = m.indexOf('>', i + 1)) {
        qsizetype j = i + 1;
        while (j < m.size() && Espaco(m.at(j)))
            ++j;
        // Whitespace counts when it fills the whole gap between '>' and the next '<'. Text that
        // merely begins with a space stops the inner loop at a letter and is accepted.
        if (j > i + 1 && j < m.size() && m.at(j) == '<')
            return true;
    }
    return false;
}

// A prefix, or a namespace other than the NF-e's (and the signature's, on Signature).
bool TemOutroNamespace(const QByteArray& m)
{
    QXmlStreamReader leitor(m);
    while (!leitor.atEnd()) {
        if (leitor.readNext() != QXmlStreamReader::StartElement)
            continue;
        // An element with no namespace at all is caught here too, as its empty URI equals neither
        // constant. A parse error ends the loop, so malformed XML yields false unless an offending
        // element came before the error; Autorizar runs the schema check afterwards.
        if (!leitor.prefix().isEmpty() || (leitor.namespaceUri() != kNs && leitor.namespaceUri() != kNsAssinatura))
            return true;
        for (const auto& declaracao : leitor.namespaceDeclarations())
            if (!declaracao.prefix().isEmpty())
                return true;
    }
    return false;
}

bool ValidoNoSchema(const QByteArray& m, QStringView raiz)
{
    // The root name is compared as well because a document can be valid against the schemas and
    // still be the wrong kind for the service, such as an event batch sent for authorization.
    return Raiz(m) == raiz && platform::ValidarXmlDfe(QStringLiteral(PDV_SCHEMAS_NFE_FONTE), m);
}

bool AssinaturaConfere(const QByteArray& elemento)
{
    // An element cut out of a batch loses the namespace it inherited from its parent. Canonical
    // XML includes that namespace, so without restoring it the digest would differ from the one
    // that was signed.
    return platform::VerificarAssinaturaXml(Isolado(elemento));
}

// Modulo 11 check digit: from the right, digits are multiplied by 2, 3, up to 9 and then 2 again.
// A sum with remainder 4 gives 11 - 4 = 7; remainders 0 and 1 would give 11 and 10, which become
// 0.
int DigitoChave(const QString& chave43)
{
    int soma = 0, peso = 2;
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int digito = 11 - soma % 11;
    return digito >= 10 ? 0 : digito;
}

// The part of the key that identifies the numbering: CNPJ, model, series and number.
QString Numeracao(const QString& chave)
{
    // In the 44-digit key the state takes positions 0-1 and year and month 2-5. The 28 characters
    // from 6 are CNPJ (14), model (2), series (3) and number (9); emission type, random code and
    // check digit follow and are left out.
    return chave.mid(6, 28);
}

bool Autorizada(const QString& cStat)
{
    return cStat == u"100" || cStat == u"150";
}

bool Denegada(const QString& cStat)
{
    return cStat == u"110" || cStat == u"301" || cStat == u"302" || cStat == u"303";
}

} // namespace

std::vector<SefazSimulada::NotaAutorizada> SefazSimulada::Notas() const
{
    // Returns a separate vector built from the stored notes. Denied and cancelled notes are in it
    // as well, since m_notas keeps them.
    return {m_notas.begin(), m_notas.end()};
}

// Increments before formatting, so each call uses up a number. Callers ask for one only once a
// note, event or range has been accepted or a denial recorded; rejections leave the counter alone.
QString SefazSimulada::NovoProtocolo()
{
    return QString::number(++m_protocolo);
}

std::optional<QByteArray> SefazSimulada::Responder(const QString& servico, const QByteArray& envelope)
{
    const QByteArray mensagem = Mensagem(envelope);
    if (servico == u"NFeAutorizacao4")
        return Autorizar(mensagem);
    if (servico == u"NFeRetAutorizacao4")
        return ConsultarRecibo(mensagem);
    if (servico == u"NFeConsultaProtocolo4")
        return ConsultarSituacao(mensagem);
    if (servico == u"NFeRecepcaoEvento4")
        return RegistrarEventos(mensagem);
    if (servico == u"NFeInutilizacao4")
        return Inutilizar(mensagem);
    // An unknown service name yields no reply at all, which the caller can tell apart from a reply
    // that carries a rejection.
    return std::nullopt;
}

QByteArray SefazSimulada::Autorizar(const QByteArray& mensagem)
{
    // The fallbacks here and for cUF keep these reply fields filled when the request is empty or
    // unreadable, since even a rejected batch gets a complete header.
    QString tpAmb = Campo(mensagem, u"tpAmb");
    if (tpAmb.isEmpty())
        tpAmb = QStringLiteral("2");
    QString cUF = Campo(mensagem, u"cUF");
    if (cUF.isEmpty())
        cUF = QStringLiteral("35");
    auto raiz = [&](const QString& cStat, const QString& xMotivo, const QByteArray& resto = {}) {
        return "<retEnviNFe xmlns=\"" + kNs.toUtf8() + "\" versao=\"4.00\">" + Tag("tpAmb", tpAmb)
               + Tag("verAplic", kVerAplic) + Tag("cStat", cStat) + Tag("xMotivo", xMotivo) + Tag("cUF", cUF)
               + Tag("dhRecbto", Agora()) + resto + "</retEnviNFe>";
    };
    // The order sets the priority: a message with both stray whitespace and a foreign prefix gets
    // 588. The conditional runs just the check that belongs to the current code.
    for (int codigo : {588, 587, 225}) {
        const bool falha = codigo == 588   ? TemCaracteresEdicao(mensagem)
                           : codigo == 587 ? TemOutroNamespace(mensagem)
                                           : !ValidoNoSchema(mensagem, u"enviNFe");
        if (falha)
            return raiz(QString::number(codigo), Motivo(codigo));
    }
    // A preset batch refusal applies only to messages that passed the checks above, and returns
    // before a receipt number is used or a note is examined.
    if (!m_recusaLote.first.isEmpty())
        return raiz(m_recusaLote.first, m_recusaLote.second);

    const QString nRec = QString::number(++m_recibo);
    QByteArray protocolos;
    // Notes are judged one by one and stored at once, so a key repeated within the same batch is
    // reported as a duplicate of its first occurrence.
    for (const QByteArray& nfe : Elementos(mensagem, "NFe"))
        protocolos += ExaminarNota(nfe, tpAmb, nRec);
    if (Campo(mensagem, u"indSinc") == u"1")
        return raiz(QStringLiteral("104"), Motivo(104), protocolos);
    // The notes have already been decided at this point; the asynchronous path just holds back
    // their protocols until ConsultarRecibo asks for this receipt.
    m_recibos[nRec] = Lote{tpAmb, cUF, protocolos};
    return raiz(QStringLiteral("103"), Motivo(103),
                "<infRec>" + Tag("nRec", nRec) + Tag("tMed", QStringLiteral("1")) + "</infRec>");
}

QByteArray SefazSimulada::ExaminarNota(const QByteArray& nfe, const QString& tpAmb, const QString& nRec)
{
    const QString id = Atributo(nfe, u"infNFe", u"Id");
    // Drops the three-letter prefix of the Id, leaving the key.
    const QString chave = id.mid(3);
    // The signature covers infNFe alone; infNFeSupl stands between them in an NFC-e.
    QByteArray semSupl = nfe;
    for (const QByteArray& supl : Elementos(nfe, "infNFeSupl"))
        semSupl.replace(supl, {});

    int codigo = 0;
    QString motivo;
    const QString dhEmi = Campo(nfe, u"dhEmi");
    // Rebuilds the key from the note's own fields, to be compared with the Id. A dhEmi starting
    // 2031-07 contributes 3107, series 1 becomes 001 and number 123 becomes 000000123.
    const QString montada = Campo(nfe, u"cUF") + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) + Campo(nfe, u"CNPJ")
                            + Campo(nfe, u"mod") + Campo(nfe, u"serie").rightJustified(3, u'0')
                            + Campo(nfe, u"nNF").rightJustified(9, u'0') + Campo(nfe, u"tpEmis") + Campo(nfe, u"cNF")
                            + Campo(nfe, u"cDV");
    if (!AssinaturaConfere(semSupl))
        codigo = 297;
    else if (DigitoChave(chave.left(43)) != chave.right(1).toInt())
        codigo = 236;
    else if (montada != chave)
        codigo = 502;
    if (codigo == 0 && Campo(nfe, u"mod") == u"65") {
        const QString qr = Campo(nfe, u"qrCode");
        // The fields after "p=" are separated by '|'. The last is the hash and the one before it
        // the id used to look up m_cscs, which is why both accepted lengths, 5 and 8, are indexed
        // from the end.
        const QStringList p = qr.mid(qr.indexOf(QStringLiteral("p=")) + 2).split(u'|');
        if (qr.isEmpty())
            codigo = 394;
        else if (p.size() != 5 && p.size() != 8)
            codigo = 464;
        else if (const auto csc = m_cscs.find(p.at(p.size() - 2).toInt()); csc == m_cscs.end())
            codigo = 796;
        else if (QCryptographicHash::hash((p.mid(0, p.size() - 1).join(u'|') + csc->second).toUtf8(),
                                          QCryptographicHash::Sha1)
                     .toHex()
                 != p.last().toUtf8())
            codigo = 464;
    }
    if (codigo == 0) {
        // Compares with stored notes whatever their state, so a cancelled or denied note still
        // occupies its number. The same key gives 204; the same issuer, model, series and number
        // under a different key, for instance with another random code, gives 539.
        for (const Nota& n : m_notas) {
            if (n.chave == chave) {
                codigo = 204;
                motivo = Motivo(204) + QStringLiteral(" [nRec:%1]").arg(n.nRec);
                break;
            }
            if (Numeracao(n.chave) == Numeracao(chave)) {
                codigo = 539;
                motivo = Motivo(539) + QStringLiteral(" [chNFe:%1][nRec:%2]").arg(n.chave, n.nRec);
                break;
            }
        }
    }
    QString cStat = QString::number(codigo);
    if (motivo.isEmpty())
        motivo = Motivo(codigo);
    // A preset decision replaces the default 100 only for a note that passed the checks; it does
    // not hide a real rejection.
    if (codigo == 0) {
        cStat = m_decisao.first.isEmpty() ? QStringLiteral("100") : m_decisao.first;
        motivo = m_decisao.first.isEmpty() ? Motivo(100) : m_decisao.second;
    }
    const QString dhRecbto = Agora();
    // Any other preset code is a rejection: the note is not stored and gets no protocol number, so
    // sending the same key again is not a duplicate.
    const bool guardada = codigo == 0 && (Autorizada(cStat) || Denegada(cStat));
    Nota nota;
    if (guardada) {
        nota.chave = chave;
        nota.cStat = cStat;
        nota.nProt = NovoProtocolo();
        nota.digVal = Campo(nfe, u"DigestValue");
        nota.nfe = Isolado(nfe);
        nota.nRec = nRec;
    }
    // The note's fields are filled before this because the protocol quotes its number and digest.
    // The finished bytes are then kept in the note, so that ConsultarSituacao can return the
    // identical protocol.
    const QByteArray protNFe = "<protNFe versao=\"4.00\"><infProt>" + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic)
                               + Tag("chNFe", chave) + Tag("dhRecbto", dhRecbto)
                               + (guardada ? Tag("nProt", nota.nProt) + Tag("digVal", nota.digVal) : QByteArray())
                               + Tag("cStat", cStat) + Tag("xMotivo", motivo) + "</infProt></protNFe>";
    if (guardada) {
        nota.protNFe = protNFe;
        m_notas.push_back(std::move(nota));
    }
    return protNFe;
}

QByteArray SefazSimulada::ConsultarRecibo(const QByteArray& mensagem)
{
    const QString nRec = Campo(mensagem, u"nRec");
    // The entry stays in m_recibos after being read, so asking again returns the same protocols.
    // With an unknown receipt the header falls back to the request's tpAmb and a fixed state.
    const auto lote = m_recibos.find(nRec);
    const QString tpAmb = lote == m_recibos.end() ? Campo(mensagem, u"tpAmb") : lote->second.tpAmb;
    const int cStat = lote == m_recibos.end() ? 106 : 104;
    return "<retConsReciNFe xmlns=\"" + kNs.toUtf8() + "\" versao=\"4.00\">" + Tag("tpAmb", tpAmb)
           + Tag("verAplic", kVerAplic) + Tag("nRec", nRec) + Tag("cStat", QString::number(cStat))
           + Tag("xMotivo", Motivo(cStat))
           + Tag("cUF", lote == m_recibos.end() ? QStringLiteral("35") : lote->second.cUF) + Tag("dhRecbto", Agora())
           + (lote == m_recibos.end() ? QByteArray() : lote->second.protocolos) + "</retConsReciNFe>";
}

QByteArray SefazSimulada::ConsultarSituacao(const QByteArray& mensagem)
{
    const QString chave = Campo(mensagem, u"chNFe");
    const auto nota =
        std::find_if(m_notas.begin(), m_notas.end(), [&](const Nota& n) { return n.chave == chave; });
    QByteArray resto;
    QString cStat = QStringLiteral("217");
    QString motivo = Motivo(217);
    if (nota != m_notas.end()) {
        cStat = nota->cancelada ? QStringLiteral("101") : nota->cStat;
        // Read back from the stored protocol rather than from Motivo, because a preset decision
        // may have supplied its own text.
        motivo = Campo(nota->protNFe, u"xMotivo");
        if (nota->cancelada)
            motivo = Motivo(101);
        // The original protocol is returned even for a cancelled note, so the outer status is 101
        // while the protocol inside still shows the authorization; the cancellation event and its
        // reply follow it.
        resto = nota->protNFe;
        if (nota->cancelada)
            resto += "<procEventoNFe versao=\"1.00\">" + nota->eventoCancelamento + nota->retEventoCancelamento
                     + "</procEventoNFe>";
    }
    return "<retConsSitNFe xmlns=\"" + kNs.toUtf8() + "\" versao=\"4.00\">" + Tag("tpAmb", Campo(mensagem, u"tpAmb"))
           + Tag("verAplic", kVerAplic) + Tag("cStat", cStat) + Tag("xMotivo", motivo)
           + Tag("cUF", chave.left(2)) + Tag("dhRecbto", Agora()) + Tag("chNFe", chave) + resto
           + "</retConsSitNFe>";
}

QByteArray SefazSimulada::RegistrarEventos(const QByteArray& mensagem)
{
    const QString tpAmb = Campo(mensagem, u"tpAmb");
    const bool valido = ValidoNoSchema(mensagem, u"envEvento");
    // 128 means that the batch was processed, not that its events were accepted; each event
    // carries its own code. When the schema check fails no event is examined.
    const int cStat = valido ? 128 : 215;
    QByteArray eventos;
    if (valido)
        for (const QByteArray& evento : Elementos(mensagem, "evento"))
            eventos += ExaminarEvento(evento, tpAmb);
    const QString idLote = Campo(mensagem, u"idLote");
    return "<retEnvEvento xmlns=\"" + kNs.toUtf8() + "\" versao=\"1.00\">"
           + Tag("idLote", idLote.isEmpty() ? QStringLiteral("0") : idLote) + Tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb)
           + Tag("verAplic", kVerAplic) + Tag("cOrgao", Campo(mensagem, u"cOrgao").isEmpty() ? QStringLiteral("35") : Campo(mensagem, u"cOrgao"))
           + Tag("cStat", QString::number(cStat)) + Tag("xMotivo", Motivo(cStat)) + eventos + "</retEnvEvento>";
}

QByteArray SefazSimulada::ExaminarEvento(const QByteArray& evento, const QString& tpAmb)
{
    const QString chave = Campo(evento, u"chNFe");
    const QString tpEvento = Campo(evento, u"tpEvento");
    const int nSeq = Campo(evento, u"nSeqEvento").toInt();
    const QString cOrgao = Campo(evento, u"cOrgao");
    QString autor = Campo(evento, u"CNPJ");
    if (autor.isEmpty())
        autor = Campo(evento, u"CPF");
    const auto nota =
        std::find_if(m_notas.begin(), m_notas.end(), [&](const Nota& n) { return n.chave == chave; });
    const QDateTime dhEvento = QDateTime::fromString(Campo(evento, u"dhEvento"), Qt::ISODate);

    // Starts from success and lets the first failing test replace it. The order matters for memory
    // as well: the 577 test guards its own use of nota, and the 580 test rules out a missing note
    // before the later tests dereference it.
    int codigo = 135;
    if (!AssinaturaConfere(evento))
        codigo = 297;
    else if (Atributo(evento, u"infEvento", u"Id")
             != QStringLiteral("ID") + tpEvento + chave + QString::number(nSeq).rightJustified(2, u'0'))
        codigo = 572;
    else if (cOrgao != chave.left(2))
        codigo = 455;
    else if (autor != chave.mid(6, 14))
        codigo = 574;
    else if (nota != m_notas.end() && dhEvento < QDateTime::fromString(Campo(nota->nfe, u"dhEmi"), Qt::ISODate))
        codigo = 577;
    else if (nota == m_notas.end() || !Autorizada(nota->cStat))
        codigo = 580;
    else if (nota->eventos.count({tpEvento, nSeq}))
        codigo = 573;
    else if (tpEvento == u"110111" && Campo(evento, u"nProt") != nota->nProt)
        codigo = 222;

    const QString nProt = codigo == 135 ? NovoProtocolo() : QString();
    const QByteArray retEvento =
        "<retEvento versao=\"1.00\"><infEvento>" + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic)
        + Tag("cOrgao", cOrgao) + Tag("cStat", QString::number(codigo)) + Tag("xMotivo", Motivo(codigo))
        + Tag("chNFe", chave) + Tag("tpEvento", tpEvento)
        + (codigo == 135 ? Tag("xEvento", Campo(evento, u"descEvento")) : QByteArray())
        + Tag("nSeqEvento", QString::number(nSeq)) + Tag("dhRegEvento", Agora())
        + (codigo == 135 ? Tag("nProt", nProt) : QByteArray()) + "</infEvento></retEvento>";
    // Code 135 implies that nota points to a stored note. The type and sequence pair is recorded
    // only here, so a rejected event can be sent again with the same number.
    if (codigo == 135) {
        nota->eventos.insert({tpEvento, nSeq});
        if (tpEvento == u"110111") {
            // The note's cStat keeps its authorization result; this flag and the two saved
            // documents are what ConsultarSituacao uses to report the cancellation.
            nota->cancelada = true;
            nota->eventoCancelamento = Isolado(evento);
            nota->retEventoCancelamento = retEvento;
        }
    }
    return retEvento;
}

QByteArray SefazSimulada::Inutilizar(const QByteArray& mensagem)
{
    const QString tpAmb = Campo(mensagem, u"tpAmb");
    const QString cUF = Campo(mensagem, u"cUF");
    const Faixa faixa{Campo(mensagem, u"CNPJ"), Campo(mensagem, u"mod"), Campo(mensagem, u"serie").toInt(),
                      Campo(mensagem, u"nNFIni").toInt(), Campo(mensagem, u"nNFFin").toInt()};
    const QString ano = Campo(mensagem, u"ano");
    // The expected Id is built from the parsed numbers with fixed widths: series 1 and range 5 to
    // 12 end it in 001000000005000000012.
    const QString id = QStringLiteral("ID") + cUF + ano + faixa.cnpj + faixa.modelo
                       + QString::number(faixa.serie).rightJustified(3, u'0')
                       + QString::number(faixa.inicio).rightJustified(9, u'0')
                       + QString::number(faixa.fim).rightJustified(9, u'0');
    auto usado = [&] {
        for (const Nota& n : m_notas) {
            // The number sits at positions 25-33 of the key, after CNPJ (6-19), model (20-21) and
            // series (22-24).
            const int numero = n.chave.mid(25, 9).toInt();
            if (n.chave.mid(6, 14) == faixa.cnpj && n.chave.mid(20, 2) == faixa.modelo
                && n.chave.mid(22, 3).toInt() == faixa.serie && numero >= faixa.inicio && numero <= faixa.fim)
                return true;
        }
        for (const Faixa& f : m_inutilizadas)
            if (f.cnpj == faixa.cnpj && f.modelo == faixa.modelo && f.serie == faixa.serie && f.inicio <= faixa.fim
                && faixa.inicio <= f.fim)
                return true;
        return false;
    };
    int codigo = 102;
    // The usage test comes last, so it compares ranges from requests that already passed the
    // schema, signature and Id checks.
    if (!ValidoNoSchema(mensagem, u"inutNFe"))
        codigo = 215;
    else if (!AssinaturaConfere(Elementos(mensagem, "inutNFe").value(0)))
        codigo = 297;
    else if (Atributo(mensagem, u"infInut", u"Id") != id)
        codigo = 502;
    else if (usado())
        codigo = 241;
    QByteArray dados;
    if (codigo == 102) {
        // Recorded on success alone, so a refused range does not block a later request for the
        // same numbers.
        m_inutilizadas.push_back(faixa);
        dados = Tag("ano", ano) + Tag("CNPJ", faixa.cnpj) + Tag("mod", faixa.modelo)
                + Tag("serie", QString::number(faixa.serie)) + Tag("nNFIni", QString::number(faixa.inicio))
                + Tag("nNFFin", QString::number(faixa.fim));
    }
    return "<retInutNFe xmlns=\"" + kNs.toUtf8() + "\" versao=\"4.00\"><infInut>"
           + Tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb) + Tag("verAplic", kVerAplic)
           + Tag("cStat", QString::number(codigo)) + Tag("xMotivo", Motivo(codigo))
           + Tag("cUF", cUF.isEmpty() ? QStringLiteral("35") : cUF) + dados + Tag("dhRecbto", Agora())
           + (codigo == 102 ? Tag("nProt", NovoProtocolo()) : QByteArray()) + "</infInut></retInutNFe>";
}

} // namespace testutil
