// The stored note's XML read back. First byte 0: the rest is an authorisation answer the note
// store reads (its environment): read only when libxml accepts the whole document. First byte
// 1: the rest is the stored nfeProc printed as its extract, as the reprint feeds it: the
// printer gets exactly one QR code, whose content is the stored qrCode text (control characters as "?"), so outside text
// never becomes tags. Any other value is no case.
#include <QBuffer>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "core/Exceptions.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "nfe/Notas.h"
#include "printing/ExtratoNFCe.h"
#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"

namespace fuzz {

namespace {

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// libxml on its own, as the stored text is read (UTF-8, never the network).
Documento LerComLibxml(const QString& texto)
{
    const QByteArray utf8 = texto.toUtf8();
    return Documento(xmlReadMemory(utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     xmlFreeDoc);
}

const xmlNode* Filho(const xmlNode* pai, const char* nome, bool primeiro = false)
{
    for (const xmlNode* no = pai ? pai->children : nullptr; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(no->name, BAD_CAST nome))
            return no;
        if (primeiro)
            return nullptr;
    }
    return nullptr;
}

// The qrCode text of the stored nfeProc, as the extract finds it (NFe the root's first
// element); empty when there is none.
QString QrCodeGuardado(const QString& texto)
{
    const Documento doc = LerComLibxml(texto);
    const xmlNode* nfe = doc ? Filho(xmlDocGetRootElement(doc.get()), "NFe", true) : nullptr;
    const xmlNode* qrCode = Filho(Filho(nfe, "infNFeSupl"), "qrCode");
    if (!qrCode)
        return QString();
    xmlChar* conteudo = xmlNodeGetContent(qrCode);
    const QString valor = QString::fromUtf8(reinterpret_cast<const char*>(conteudo));
    xmlFree(conteudo);
    return valor;
}

// The data of every QR code the printer's bytes store (GS ( k with cn 49, fn 80).
QList<QByteArray> QrCodesImpressos(const QByteArray& bytes)
{
    QList<QByteArray> dados;
    qsizetype i = 0;
    while (i + 5 <= bytes.size()) {
        if (bytes.at(i) != '\x1D' || bytes.at(i + 1) != '(' || bytes.at(i + 2) != 'k') {
            ++i;
            continue;
        }
        const int tamanho = static_cast<uint8_t>(bytes.at(i + 3)) + 256 * static_cast<uint8_t>(bytes.at(i + 4));
        const QByteArray parametros = bytes.mid(i + 5, tamanho);
        if (parametros.startsWith("\x31\x50\x30"))
            dados.append(parametros.mid(3));
        i += 5 + tamanho;
    }
    return dados;
}

void LerAutorizacao(const QString& texto)
{
    try {
        nfe::TNotas::LerTpAmb(texto);
    } catch (const core::Exception&) {
        return; // refused with its own message
    }
    Check(LerComLibxml(texto) != nullptr, QStringLiteral("an authorisation read that libxml refuses as a whole"));
}

void ImprimirExtrato(const QString& texto)
{
    QString tags;
    try {
        printing::TExtratoNFCeVenda extrato(texto);
        extrato.GerarTexto(tags);
    } catch (const core::Exception&) {
        return; // a note the extract refuses prints nothing
    }
    QBuffer saida;
    auto dispositivo = std::make_shared<printing::TStreamPrintingDevice>(saida);
    dispositivo->Open();
    const printing::IPosPrinterPtr impressora = printing::CreatePosPrinter(printing::TPosPrinterModel::ELGIN, dispositivo);
    QByteArray bytes;
    try {
        bytes = dynamic_cast<printing::TCustomPosPrinter&>(*impressora).InterpretTags(tags);
    } catch (const core::Exception&) {
        return; // the tag language's own refusals (a QR code over its capacity)
    }
    const QList<QByteArray> qrCodes = QrCodesImpressos(bytes);
    Check(qrCodes.size() == 1, QStringLiteral("the extract printed %1 QR codes").arg(qrCodes.size()));
    // Printed data carries no printer command: a control character (DEL is the one XML allows
    // besides line ends and tabs) is "?" in the QR code too.
    QString qr = QrCodeGuardado(texto);
    for (QChar& c : qr)
        if (printing::ControleDeImpressora(c))
            c = u'?';
    const QByteArray guardado = qr.toUtf8();
    Check(qrCodes.front() == guardado, QStringLiteral("the QR code printed (%1) is not the stored qrCode text (%2)")
                                           .arg(QString::fromLatin1(qrCodes.front().toHex()),
                                                QString::fromLatin1(guardado.toHex())));
}

} // namespace

void NotaXml(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t modo = input.Byte();
    const QString texto = input.RestText();
    if (modo == 0)
        LerAutorizacao(texto);
    else if (modo == 1)
        ImprimirExtrato(texto);
}

} // namespace fuzz
