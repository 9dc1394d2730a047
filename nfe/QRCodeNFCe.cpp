#include "nfe/QRCodeNFCe.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cmath>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/NfeDocumento.h"

namespace nfe {

namespace {

const QString kInfNFeFim = QStringLiteral("</infNFe>");

// What the QR code reads of a note, below its NFe element.
struct TValoresNota
{
    QString id; // infNFe's Id
    QString tpAmb, dhEmi, vNF, vICMS;
    bool temDest = false;
    QString cnpj, cpf, idEstrangeiro;
    bool assinada = false;
    QString digestValue;
};

// The paths read below the NFe element, in the order of the fields they fill.
enum Campo { cInfNFe, cTpAmb, cDhEmi, cVNF, cVICMS, cDest, cCnpj, cCpf, cIdEstrangeiro, cSignature, cDigest, cCampos };
const char* const kCaminhos[cCampos] = {
    "infNFe", "infNFe/ide/tpAmb", "infNFe/ide/dhEmi", "infNFe/total/ICMSTot/vNF", "infNFe/total/ICMSTot/vICMS",
    "infNFe/dest", "infNFe/dest/CNPJ", "infNFe/dest/CPF", "infNFe/dest/idEstrangeiro", "Signature",
    "Signature/SignedInfo/Reference/DigestValue"};

void Atribuir(TValoresNota& v, int campo, const QString& texto)
{
    QString* const textos[cCampos] = {nullptr, &v.tpAmb, &v.dhEmi, &v.vNF, &v.vICMS, nullptr,
                                      &v.cnpj, &v.cpf, &v.idEstrangeiro, nullptr, &v.digestValue};
    if (campo == cDest)
        v.temDest = true;
    else if (campo == cSignature)
        v.assinada = true;
    else if (textos[campo])
        *textos[campo] = texto;
}

// The values through the parsed document: the reference reading, used whenever the scan
// below meets anything it does not take (and raising for a text that is not XML).
TValoresNota LerDocumento(const QString& xml, bool entrarEmLote)
{
    const TnfeDocumentoPtr documento = CriarDocumentoXml(xml);
    TnfeElemento nfe = documento->Raiz();
    if (entrarEmLote && nfe.Nome() == QLatin1String("enviNFe"))
        nfe = nfe.Filho(QStringLiteral("NFe"));
    TValoresNota v;
    for (int campo = 0; campo < cCampos; ++campo) {
        TnfeElemento e = nfe;
        for (const QString& nome : QString::fromLatin1(kCaminhos[campo]).split(QLatin1Char('/')))
            e = e.Filho(nome);
        if (campo == cInfNFe)
            v.id = e.Atributo(QStringLiteral("Id"));
        else if (e.Existe())
            Atribuir(v, campo, e.Texto());
    }
    return v;
}

// The value of the attribute `Id` in a start tag's attribute text; false when it is not
// plain (a reference inside, an open quote).
bool AtributoId(QStringView atributos, QString& valor)
{
    for (qsizetype p = atributos.indexOf(u"Id"); p >= 0; p = atributos.indexOf(u"Id", p + 2)) {
        if (p == 0 || !atributos[p - 1].isSpace())
            continue;
        qsizetype q = p + 2;
        while (q < atributos.size() && atributos[q].isSpace())
            ++q;
        if (q >= atributos.size() || atributos[q] != u'=')
            continue;
        ++q;
        while (q < atributos.size() && atributos[q].isSpace())
            ++q;
        if (q >= atributos.size() || (atributos[q] != u'"' && atributos[q] != u'\''))
            return false;
        const qsizetype fim = atributos.indexOf(atributos[q], q + 1);
        if (fim < 0 || atributos.mid(q + 1, fim - q - 1).contains(u'&'))
            return false;
        valor = atributos.mid(q + 1, fim - q - 1).toString();
        return true;
    }
    return true;
}

// The values by a scan of the text, without building a tree: a signed 100-item note is some
// 100 kB, and parsing it whole costs milliseconds. Only a plain shape is taken: every element
// closed by its own name, the values plain text with no reference or markup inside, no DTD.
// Anything else gives false, and the document is parsed instead. As in the tree, only the
// first child of a name counts. The scan can stop before the first item (det) of infNFe and
// go on later from the end of the last one, with the same open elements.
class TVarredura
{
public:
    TVarredura(QStringView xml, bool entrarEmLote, TValoresNota& v) : m_xml(xml), m_entrarEmLote(entrarEmLote), m_v(v)
    {
    }

    enum Fim { Documento, Item, Recusa };

    // From `de` to the end of the text, or, with `pararNoItem`, to the first det of infNFe,
    // whose position goes in `item`.
    Fim Percorrer(qsizetype de, bool pararNoItem, qsizetype& item)
    {
        const QStringView xml = m_xml;
        qsizetype i = de;
        for (qsizetype lt = xml.indexOf(u'<', i); lt >= 0; lt = xml.indexOf(u'<', i)) {
            // One character tells most tags apart: the scan stays a few operations per tag.
            const QChar segundo = lt + 1 < xml.size() ? xml[lt + 1] : QChar();
            if (segundo == u'?' || segundo == u'!') {
                const QStringView resto = xml.mid(lt);
                const QStringView fimMarca = segundo == u'?'                ? QStringView(u"?>")
                                             : resto.startsWith(u"<!--")      ? QStringView(u"-->")
                                             : resto.startsWith(u"<![CDATA[") ? QStringView(u"]]>")
                                                                              : QStringView();
                if (fimMarca.isEmpty()) // a DTD
                    return Recusa;
                const qsizetype f = xml.indexOf(fimMarca, lt + 2);
                if (f < 0)
                    return Recusa;
                i = f + fimMarca.size();
                continue;
            }
            const qsizetype k = xml.indexOf(u'>', lt);
            if (k < 0)
                return Recusa;
            if (segundo == u'/') {
                if (m_pilha.isEmpty() || xml.mid(lt + 2, k - lt - 2).trimmed() != m_pilha.last().nome)
                    return Recusa;
                m_caminho.truncate(m_pilha.last().tamanhoCaminho);
                m_pilha.removeLast();
                i = k + 1;
                continue;
            }
            qsizetype j = lt + 1;
            while (j < k && !xml[j].isSpace() && xml[j] != u'/')
                ++j;
            const QStringView nome = xml.mid(lt + 1, j - lt - 1);
            const QStringView atributos = xml.mid(j, k - j);
            // A '>' or '<' in an attribute value, or a second document element: the parser decides.
            if (nome.isEmpty() || atributos.contains(u'<') || (m_pilha.isEmpty() && m_temRaiz))
                return Recusa;
            if ((atributos.count(u'"') + atributos.count(u'\'')) % 2 != 0)
                return Recusa;
            const bool vazio = xml[k - 1] == u'/';
            const QStringView local = nome.mid(nome.lastIndexOf(u':') + 1);
            // The path names the open element only when that is the first of its name.
            if (pararNoItem && local == u"det" && !m_pilha.isEmpty() && m_pilha.last().primeiro &&
                m_caminho.startsWith(m_prefixo) && QStringView(m_caminho).mid(m_prefixo.size()) == u"infNFe/") {
                item = lt;
                return Item;
            }
            bool primeiro = true;
            if (!m_pilha.isEmpty()) {
                TNivel& pai = m_pilha.last();
                // Below an element that is not the first of its name nothing is read.
                if (pai.primeiro) {
                    primeiro = !pai.filhos.contains(local);
                    pai.filhos.append(local);
                } else {
                    primeiro = false;
                }
            }
            const qsizetype tamanho = m_caminho.size();
            if (!m_temRaiz) {
                m_temRaiz = true;
                if (m_entrarEmLote && local == u"enviNFe")
                    m_prefixo = QStringLiteral("NFe/");
            } else if (primeiro) {
                m_caminho += local;
                m_caminho += u'/';
                if (!Ler(atributos, vazio, k))
                    return Recusa;
            }
            if (vazio)
                m_caminho.truncate(tamanho);
            else
                m_pilha.append({nome, primeiro, tamanho, {}});
            i = k + 1;
        }
        return m_temRaiz && m_pilha.isEmpty() ? Documento : Recusa;
    }

private:
    struct TNivel
    {
        QStringView nome;
        bool primeiro;            // each element of the path is the first of its name
        qsizetype tamanhoCaminho; // of the path before this element
        QList<QStringView> filhos;
    };

    // The field of the element just opened (its tag ends at `k`), if it is one.
    bool Ler(QStringView atributos, bool vazio, qsizetype k)
    {
        if (!m_caminho.startsWith(m_prefixo))
            return true;
        const QStringView relativo = QStringView(m_caminho).mid(m_prefixo.size()).chopped(1);
        for (int campo = 0; campo < cCampos; ++campo) {
            if (relativo != QLatin1String(kCaminhos[campo]))
                continue;
            QString texto;
            if (campo == cInfNFe) {
                if (!AtributoId(atributos, m_v.id))
                    return false;
            } else if (!vazio && campo != cDest && campo != cSignature) {
                const qsizetype fim = m_xml.indexOf(u'<', k + 1);
                if (fim < 0 || m_xml.mid(fim + 1, 1) != u"/" || m_xml.mid(k + 1, fim - k - 1).contains(u'&'))
                    return false;
                texto = m_xml.mid(k + 1, fim - k - 1).toString();
            }
            Atribuir(m_v, campo, texto);
        }
        return true;
    }

    const QStringView m_xml;
    const bool m_entrarEmLote;
    TValoresNota& m_v;
    QList<TNivel> m_pilha;
    QString m_caminho; // below the document element, each name followed by "/"
    QString m_prefixo;
    bool m_temRaiz = false;
};

// Where the first "</infNFe>" ends and, if asked, where the first "<infNFeSupl>" starts (-1
// without them), by one pass over the text: both hold "infNFe", a word the items lack.
struct TMarcas
{
    qsizetype fimInfNFe = -1;
    qsizetype supl = -1;
};

// The next "infNFe" from `de`, -1 without one: Horspool's skips over the UTF-16 units, a few
// times faster than the generic search on a 100 kB note.
qsizetype ProximoInfNFe(QStringView xml, qsizetype de)
{
    const QStringView palavra(u"infNFe");
    const char16_t* const t = xml.utf16();
    for (qsizetype p = de; p + palavra.size() <= xml.size();) {
        const char16_t ultimo = t[p + palavra.size() - 1];
        if (ultimo == u'e' && xml.sliced(p, palavra.size()) == palavra)
            return p;
        // How far the last unit of the window is from its last place in the word ('e' only at its end).
        switch (ultimo) {
        case u'i': p += 5; break;
        case u'n': p += 4; break;
        case u'f': p += 3; break;
        case u'N': p += 2; break;
        case u'F': p += 1; break;
        default: p += palavra.size();
        }
    }
    return -1;
}

TMarcas Marcas(QStringView xml, bool comSupl)
{
    TMarcas m;
    for (qsizetype p = ProximoInfNFe(xml, 0); p >= 0 && (m.fimInfNFe < 0 || (comSupl && m.supl < 0));
         p = ProximoInfNFe(xml, p + 1)) {
        if (m.fimInfNFe < 0 && p >= 2 && xml.sliced(p - 2).startsWith(kInfNFeFim))
            m.fimInfNFe = p - 2 + kInfNFeFim.size();
        else if (comSupl && m.supl < 0 && p >= 1 && xml.sliced(p - 1).startsWith(u"<infNFeSupl>"))
            m.supl = p - 1;
    }
    return m;
}

// The values and the marks.
struct TLeitura
{
    TValoresNota v;
    TMarcas marcas;
};

// The items, nearly all of a note, are not read: the scan takes the text up to the first det,
// then from the last "</det>" before "</infNFe>" on, where the totals and the signature lie
// (the layout puts ide, emit and dest before the items and total after them). A comment,
// CDATA or instruction in that end part could hide where the items end: the parser then.
bool VarrerSemItens(QStringView xml, bool entrarEmLote, TLeitura& leitura)
{
    TVarredura varredura(xml, entrarEmLote, leitura.v);
    qsizetype item = -1;
    TVarredura::Fim fim = varredura.Percorrer(0, true, item);
    const qsizetype fimInfNFe = leitura.marcas.fimInfNFe;
    if (fim == TVarredura::Item) {
        const qsizetype fimItens = fimInfNFe > item ? xml.lastIndexOf(u"</det>", fimInfNFe) : -1;
        if (fimItens < item)
            return false;
        const QStringView resto = xml.mid(fimItens);
        if (resto.contains(u"-->") || resto.contains(u"]]>") || resto.contains(u"?>"))
            return false;
        fim = varredura.Percorrer(fimItens + 6, false, item);
        // No total after the items: it may be among them, where only the parser looks.
        if (leitura.v.vNF.isEmpty())
            return false;
    }
    return fim == TVarredura::Documento;
}

TLeitura LerValores(const QString& xml, bool entrarEmLote, bool comSupl)
{
    TLeitura leitura;
    leitura.marcas = Marcas(xml, comSupl);
    if (VarrerSemItens(xml, entrarEmLote, leitura))
        return leitura;
    leitura.v = LerDocumento(xml, entrarEmLote);
    return leitura;
}

// "NFe" followed by the 44 digits of the key.
QString ChaveDe(const TValoresNota& v)
{
    return v.id.mid(3, 44);
}

// The signature's digest value in hexadecimal.
QString DigValDe(const TValoresNota& v)
{
    if (!v.assinada)
        throw core::EValidationError(
            QStringLiteral("Não é possível gerar a URL do QR-Code. Xml não assinado digitalmente"));
    return TextoParaHexa(v.digestValue.toUtf8());
}

// The decimal text as "0.00", read and written with "." whatever the C locale (Qt's own
// conversions never follow it; the C library's do).
QString DuasCasas(const QString& texto)
{
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        throw core::EConvertError(QStringLiteral("'%s' is not a valid floating point value"), texto);
    return QString::number(valor, 'f', 2);
}

void ExigirUrl(const QString& urlConsulta, const QString& mensagem)
{
    if (urlConsulta.trimmed().isEmpty())
        throw core::EValidationError(mensagem);
}

// Lower-case hexadecimal SHA-1 of the parameters followed by the CSC. The parameters alone
// are logged: the CSC is the shop's secret.
QString Hash(const QString& parametros, const QString& csc)
{
    core::Logger()->DebugFmt(QStringLiteral("Lista de parametros QR-Code: %s"), {parametros});
    QByteArray bytes = (parametros + csc).toUtf8();
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()), digest);
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toHex());
}

// The text with the group at `posicao`, the end of the first "</infNFe>"; unchanged without one.
QString Inserir(const QString& xml, qsizetype posicao, const QString& grupo)
{
    if (posicao < 0)
        return xml;
    QString texto;
    texto.reserve(xml.size() + grupo.size());
    texto.append(QStringView(xml).left(posicao)).append(grupo).append(QStringView(xml).mid(posicao));
    return texto;
}

void LogarUrl(const QString& url)
{
    core::Logger()->DebugFmt(QStringLiteral("URL QR-Code: %s"), {url});
}

} // namespace

void AdicionarQRCodeV1(const QString& xml, int idToken, const QString& urlConsulta, const QString& csc,
                       QString& resultado)
{
    ExigirUrl(urlConsulta, QStringLiteral("Erro: Não foi possivel gerar o QR Code. A URL de consulta publica da "
                                          "NFCe não foi informada corretamente"));
    const TLeitura leitura = LerValores(xml, true, false);
    const TValoresNota& v = leitura.v;
    QString tpAmb = v.tpAmb;
    if (v.temDest) {
        const QString cDest = v.cnpj + v.cpf + v.idEstrangeiro;
        if (!cDest.isEmpty())
            tpAmb += QStringLiteral("&cDest=") + cDest;
    }
    const QString campos = QStringLiteral("chNFe=") + ChaveDe(v) + QStringLiteral("&nVersao=100&tpAmb=") +
                           tpAmb + QStringLiteral("&dhEmi=") +
                           TextoParaHexa(v.dhEmi.toUtf8()) + QStringLiteral("&vNF=") +
                           DuasCasas(v.vNF) + QStringLiteral("&vICMS=") +
                           DuasCasas(v.vICMS) + QStringLiteral("&digVal=") +
                           DigValDe(v) + QStringLiteral("&cIdToken=") +
                           QStringLiteral("%1").arg(idToken, 6, 10, QLatin1Char('0'));
    const QString url = urlConsulta + QLatin1Char('?') + campos + QStringLiteral("&cHashQRCode=") + Hash(campos, csc);
    LogarUrl(url);
    resultado = Inserir(xml, leitura.marcas.fimInfNFe, QStringLiteral("<infNFeSupl><qrCode><![CDATA[") + url +
                                 QStringLiteral("]]></qrCode><urlChave>") + urlConsulta +
                                 QStringLiteral("</urlChave></infNFeSupl>"));
}

void AdicionarQRCodeV2(const QString& xml, int idToken, const QString& urlConsulta, const QString& urlChave,
                       const QString& csc, bool online, QString& resultado)
{
    ExigirUrl(urlConsulta, QStringLiteral("Não foi possivel gerar o QR Code. A URL de consulta publica da NFCe "
                                          "não foi informada corretamente"));
    const TLeitura leitura = LerValores(xml, false, true);
    const TValoresNota& v = leitura.v;
    QString campos = ChaveDe(v) + QStringLiteral("|2|") + v.tpAmb;
    if (!online) {
        int ano = 0, mes = 0, dia = 0;
        IsoParaDataHora(v.dhEmi).decodeDate(ano, mes, dia);
        campos += QLatin1Char('|') + QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')) + QLatin1Char('|') +
                  DuasCasas(v.vNF) + QLatin1Char('|') + DigValDe(v);
    } else {
        DigValDe(v); // an unsigned text is refused in both forms
    }
    campos += QLatin1Char('|') + QString::number(idToken);
    const QString url = urlConsulta + QStringLiteral("?p=") + campos + QLatin1Char('|') + Hash(campos, csc);
    LogarUrl(url);

    const QString grupo = QStringLiteral("<infNFeSupl><qrCode>") + url + QStringLiteral("</qrCode><urlChave>") +
                          urlChave + QStringLiteral("</urlChave></infNFeSupl>");
    // The old group goes: the first "<infNFeSupl>" through its "</infNFeSupl>".
    const QString fimSupl = QStringLiteral("</infNFeSupl>");
    const qsizetype inicio = leitura.marcas.supl;
    const qsizetype fim = inicio < 0 ? -1 : xml.indexOf(fimSupl, inicio);
    const qsizetype fimInfNFe = leitura.marcas.fimInfNFe;
    if (fim < 0) {
        resultado = Inserir(xml, fimInfNFe, grupo);
    } else if (fimInfNFe >= 0 && inicio >= fimInfNFe) { // where the note keeps it
        const QStringView texto(xml);
        QString r;
        r.reserve(xml.size() + grupo.size());
        r.append(texto.left(fimInfNFe)).append(grupo);
        r.append(texto.mid(fimInfNFe, inicio - fimInfNFe)).append(texto.mid(fim + fimSupl.size()));
        resultado = r;
    } else {
        const QString texto = QString(xml).remove(inicio, fim + fimSupl.size() - inicio);
        resultado = Inserir(texto, Marcas(texto, false).fimInfNFe, grupo);
    }
}

} // namespace nfe
