#pragma once
#include <QString>

namespace core {

class TCryptService
{
public:
    // MD5 of the text reduced to 7-bit ASCII (every character of code 128 or more
    // counts as "?"), as 32 upper-case hexadecimal characters.
    static QString MD5(const QString& text);

    // Row seal: MD5 of the fixed seal text followed by the row's field text. The seal
    // text is shared with every program that writes or checks the rows, so it is a
    // setting: SetRowSealText is called at start-up from the station settings.
    static QString RowSeal(const QString& fieldsText);
    static void SetRowSealText(const QString& sealText);
    static QString RowSealText();
    // The seal text of every sealed table: five characters that never change, or every
    // row sealed before would fail its check.
    static const QString DefaultRowSealText;
};

} // namespace core
