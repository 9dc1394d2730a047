#pragma once
// The QR code of an NFC-e: the consultation address with the note's key values and a SHA-1
// digest that proves them with the shop's security code (CSC), added to the signed text as
// its infNFeSupl group. Version 2 is the current layout (online, or the contingency form with
// the date, total and digest value); version 1 is the older one the batch send still uses.
//
// Both read the signed text, never change it but for the group inserted after the first
// "</infNFe>", and format numbers with "." whatever the process's locale. The CSC goes into
// the digest only: neither the URL nor the log sees it. On any failure `resultado` is left as
// it was: core::EValidationError for a blank consultation address (checked first) or a text
// without Signature, EnfeXmlError for a text that is not XML, core::EConvertError for a total
// that is not a number.
#include <QString>

namespace nfe {

void AdicionarQRCodeV1(const QString& xml, int idToken, const QString& urlConsulta, const QString& csc,
                       QString& resultado);
void AdicionarQRCodeV2(const QString& xml, int idToken, const QString& urlConsulta, const QString& urlChave,
                       const QString& csc, bool online, QString& resultado);

} // namespace nfe
