#pragma once
// Typed values out of stored XML text, the NFe element of an NF-e document, and writing
// XML files.
#include <QString>

#include "core/Exceptions.h"
#include "core/Variant.h"

namespace core {

// An XML text that does not parse or lacks the element asked for.
PDV_DECLARE_EXCEPTION(EXmlDocumentError, Exception)

class TXMLUtils
{
public:
    TXMLUtils() = delete;

    // The value's text read by value code:
    //  0 entities decoded; 1 its digits as an integer (0 when none); 2 "yyyy-mm-dd" date;
    //  3 "yyyy-mm-ddThh:nn:ss" as a floating-point date-time; 4 the text unchanged;
    //  5..8 and 10 a number with "." as decimal separator (0 when empty); 9 "hh:nn:ss";
    //  11 "yyyymmdd"; 12 "hhnnss"; 13 "dd/mm/yyyy".
    // A malformed number, date or time raises EConvertError; tag names the element the
    // value came from in the message. Other codes raise "Conteúdo inválido: %s".
    static Variant TextToValue(int code, const Variant& value, const QString& tag = QString());

    // The NFe element of an NF-e (root "NFe") or of a batch sent to SEFAZ (root
    // "enviNFe"), as XML text. EValidationError on an empty text, EXmlDocumentError on a
    // text that does not parse or has no such element.
    static QString ExtractNFe(const QString& xml);

    // Creates or overwrites the file with the text in UTF-8, no byte-order mark.
    static void SaveToFile(const QString& text, const QString& fileName);

    // The five named entities and "&#x..;" references decoded in one pass, so decoded
    // text is never decoded again; the result is trimmed. Null gives "".
    static QString DecodeEntities(const Variant& value);
};

// The hex digits as a number; EConvertError when they are not hex digits.
int HexToInt(const QString& hex);
// Each pair of hex digits (a last single one on its own) as one Windows-1252 character.
QString HexToChars(const QString& hex);

} // namespace core
