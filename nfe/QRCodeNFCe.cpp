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

// "NFe" followed by the 44 digits of the key.
QString ChaveDe(const TnfeElemento& infNFe)
{
    return infNFe.Atributo(QStringLiteral("Id")).mid(3, 44);
}

// The signature's digest value in hexadecimal; the signature is the child of `dono`.
QString DigValDe(const TnfeElemento& dono)
{
    const TnfeElemento assinatura = dono.Filho(QStringLiteral("Signature"));
    if (!assinatura.Existe())
        throw core::EValidationError(
            QStringLiteral("Não é possível gerar a URL do QR-Code. Xml não assinado digitalmente"));
    const QString digest = assinatura.Filho(QStringLiteral("SignedInfo"))
                               .Filho(QStringLiteral("Reference"))
                               .TextoFilho(QStringLiteral("DigestValue"));
    return TextoParaHexa(digest.toUtf8());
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
    const TnfeDocumentoPtr documento = CriarDocumentoXml(xml);
    TnfeElemento nfe = documento->Raiz();
    if (nfe.Nome() == QLatin1String("enviNFe"))
        nfe = nfe.Filho(QStringLiteral("NFe"));
    const TnfeElemento infNFe = nfe.Filho(QStringLiteral("infNFe"));
    const TnfeElemento ide = infNFe.Filho(QStringLiteral("ide"));
    const TnfeElemento dest = infNFe.Filho(QStringLiteral("dest"));
    const TnfeElemento icmsTot = infNFe.Filho(QStringLiteral("total")).Filho(QStringLiteral("ICMSTot"));

    QString tpAmb = ide.TextoFilho(QStringLiteral("tpAmb"));
    if (dest.Existe()) {
        const QString cDest = dest.TextoFilho(QStringLiteral("CNPJ")) + dest.TextoFilho(QStringLiteral("CPF")) +
                              dest.TextoFilho(QStringLiteral("idEstrangeiro"));
        if (!cDest.isEmpty())
            tpAmb += QStringLiteral("&cDest=") + cDest;
    }
    const QString campos = QStringLiteral("chNFe=") + ChaveDe(infNFe) + QStringLiteral("&nVersao=100&tpAmb=") +
                           tpAmb + QStringLiteral("&dhEmi=") +
                           TextoParaHexa(ide.TextoFilho(QStringLiteral("dhEmi")).toUtf8()) + QStringLiteral("&vNF=") +
                           DuasCasas(icmsTot.TextoFilho(QStringLiteral("vNF"))) + QStringLiteral("&vICMS=") +
                           DuasCasas(icmsTot.TextoFilho(QStringLiteral("vICMS"))) + QStringLiteral("&digVal=") +
                           DigValDe(nfe) + QStringLiteral("&cIdToken=") +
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
    const TnfeDocumentoPtr documento = CriarDocumentoXml(xml);
    const TnfeElemento nfe = documento->Raiz();
    const TnfeElemento infNFe = nfe.Filho(QStringLiteral("infNFe"));
    const TnfeElemento ide = infNFe.Filho(QStringLiteral("ide"));

    QString campos = ChaveDe(infNFe) + QStringLiteral("|2|") + ide.TextoFilho(QStringLiteral("tpAmb"));
    if (!online) {
        int ano = 0, mes = 0, dia = 0;
        IsoParaDataHora(ide.TextoFilho(QStringLiteral("dhEmi"))).decodeDate(ano, mes, dia);
        const QString vNF = infNFe.Filho(QStringLiteral("total")).Filho(QStringLiteral("ICMSTot")).TextoFilho(
            QStringLiteral("vNF"));
        campos += QLatin1Char('|') + QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')) + QLatin1Char('|') +
                  DuasCasas(vNF) + QLatin1Char('|') + DigValDe(nfe);
    } else {
        DigValDe(nfe); // an unsigned text is refused in both forms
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
