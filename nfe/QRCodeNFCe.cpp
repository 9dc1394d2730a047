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

// The values by one pass over the text, without building a tree: a signed 100-item note
// is some 100 kB, and parsing it whole costs milliseconds. Only a plain shape is taken:
// every element closed by its own name, the values plain text with no reference or markup
// inside, no DTD. Anything else gives false, and the document is parsed instead. As in the
// tree, only the first child of a name counts.
bool Varrer(QStringView xml, bool entrarEmLote, TValoresNota& v)
{
    struct TNivel
    {
        QStringView nome;
        bool primeiro;            // each element of the path is the first of its name
        qsizetype tamanhoCaminho; // of the path before this element
        QList<QStringView> filhos;
    };
    QList<TNivel> pilha;
    QString caminho; // below the document element, each name followed by "/"
    QString prefixo;
    bool temRaiz = false;
    qsizetype i = 0;
    for (qsizetype lt = xml.indexOf(u'<'); lt >= 0; lt = xml.indexOf(u'<', i)) {
        // One character tells most tags apart: the scan stays a few operations per tag.
        const QChar segundo = lt + 1 < xml.size() ? xml[lt + 1] : QChar();
        if (segundo == u'?' || segundo == u'!') {
            const QStringView resto = xml.mid(lt);
            const QStringView fimMarca = segundo == u'?'                ? QStringView(u"?>")
                                         : resto.startsWith(u"<!--")      ? QStringView(u"-->")
                                         : resto.startsWith(u"<![CDATA[") ? QStringView(u"]]>")
                                                                          : QStringView();
            if (fimMarca.isEmpty()) // a DTD
                return false;
            const qsizetype f = xml.indexOf(fimMarca, lt + 2);
            if (f < 0)
                return false;
            i = f + fimMarca.size();
            continue;
        }
        const qsizetype k = xml.indexOf(u'>', lt);
        if (k < 0)
            return false;
        if (segundo == u'/') {
            if (pilha.isEmpty() || xml.mid(lt + 2, k - lt - 2).trimmed() != pilha.last().nome)
                return false;
            caminho.truncate(pilha.last().tamanhoCaminho);
            pilha.removeLast();
            i = k + 1;
            continue;
        }
        qsizetype j = lt + 1;
        while (j < k && !xml[j].isSpace() && xml[j] != u'/')
            ++j;
        const QStringView nome = xml.mid(lt + 1, j - lt - 1);
        const QStringView atributos = xml.mid(j, k - j);
        // A '>' or '<' in an attribute value, or a second document element: the parser decides.
        if (nome.isEmpty() || atributos.contains(u'<') || (pilha.isEmpty() && temRaiz))
            return false;
        if ((atributos.count(u'"') + atributos.count(u'\'')) % 2 != 0)
            return false;
        const bool vazio = xml[k - 1] == u'/';
        const QStringView local = nome.mid(nome.lastIndexOf(u':') + 1);
        bool primeiro = true;
        if (!pilha.isEmpty()) {
            TNivel& pai = pilha.last();
            // Below an element that is not the first of its name nothing is read.
            if (pai.primeiro) {
                primeiro = !pai.filhos.contains(local);
                pai.filhos.append(local);
            } else {
                primeiro = false;
            }
        }
        const qsizetype tamanho = caminho.size();
        if (!temRaiz) {
            temRaiz = true;
            if (entrarEmLote && local == u"enviNFe")
                prefixo = QStringLiteral("NFe/");
        } else if (primeiro) {
            caminho += local;
            caminho += u'/';
            if (caminho.startsWith(prefixo)) {
                const QStringView relativo = QStringView(caminho).mid(prefixo.size()).chopped(1);
                for (int campo = 0; campo < cCampos; ++campo) {
                    if (relativo != QLatin1String(kCaminhos[campo]))
                        continue;
                    QString texto;
                    if (campo == cInfNFe) {
                        if (!AtributoId(atributos, v.id))
                            return false;
                    } else if (!vazio && campo != cDest && campo != cSignature) {
                        const qsizetype fim = xml.indexOf(u'<', k + 1);
                        if (fim < 0 || xml.mid(fim + 1, 1) != u"/" || xml.mid(k + 1, fim - k - 1).contains(u'&'))
                            return false;
                        texto = xml.mid(k + 1, fim - k - 1).toString();
                    }
                    Atribuir(v, campo, texto);
                }
            }
        }
        if (vazio)
            caminho.truncate(tamanho);
        else
            pilha.append({nome, primeiro, tamanho, {}});
        i = k + 1;
    }
    return temRaiz && pilha.isEmpty();
}

TValoresNota LerValores(const QString& xml, bool entrarEmLote)
{
    TValoresNota v;
    if (Varrer(xml, entrarEmLote, v))
        return v;
    return LerDocumento(xml, entrarEmLote);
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

// The text with the group right after the first "</infNFe>"; unchanged when there is none.
QString Inserir(QString xml, const QString& grupo)
{
    const qsizetype fim = xml.indexOf(kInfNFeFim);
    if (fim >= 0)
        xml.insert(fim + kInfNFeFim.size(), grupo);
    return xml;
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
    const TValoresNota v = LerValores(xml, true);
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
    resultado = Inserir(xml, QStringLiteral("<infNFeSupl><qrCode><![CDATA[") + url +
                                 QStringLiteral("]]></qrCode><urlChave>") + urlConsulta +
                                 QStringLiteral("</urlChave></infNFeSupl>"));
}

void AdicionarQRCodeV2(const QString& xml, int idToken, const QString& urlConsulta, const QString& urlChave,
                       const QString& csc, bool online, QString& resultado)
{
    ExigirUrl(urlConsulta, QStringLiteral("Não foi possivel gerar o QR Code. A URL de consulta publica da NFCe "
                                          "não foi informada corretamente"));
    const TValoresNota v = LerValores(xml, false);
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

    QString texto = xml;
    const qsizetype inicio = texto.indexOf(QStringLiteral("<infNFeSupl>"));
    if (inicio >= 0) {
        const QString fimSupl = QStringLiteral("</infNFeSupl>");
        const qsizetype fim = texto.indexOf(fimSupl, inicio);
        if (fim >= 0)
            texto.remove(inicio, fim + fimSupl.size() - inicio);
    }
    resultado = Inserir(texto, QStringLiteral("<infNFeSupl><qrCode>") + url + QStringLiteral("</qrCode><urlChave>") +
                                   urlChave + QStringLiteral("</urlChave></infNFeSupl>"));
}

} // namespace nfe
