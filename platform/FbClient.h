#pragma once
// Internal to the database layer: the Firebird client's master interface, status
// checking that turns a failed call into EDatabaseError, and the text conversions of
// the connection's character set. Not for use outside platform/.
#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include "platform/DbTypes.h"

namespace platform::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// Builds the exception from a status vector holding an error.
EDatabaseError ErrorFromStatus(Firebird::IStatus* status);

// A status for one or more calls, passed as `&status`; Check() raises EDatabaseError
// when the last call failed and leaves the status clean for the next one.
class Status : public Firebird::CheckStatusWrapper
{
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    bool Failed() const { return (getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void Check();
};

// Character sets by their Firebird identifier.
constexpr unsigned CsNone = 0;
constexpr unsigned CsOctets = 1;
constexpr unsigned CsAscii = 2;
constexpr unsigned CsUnicodeFss = 3;
constexpr unsigned CsUtf8 = 4;
constexpr unsigned CsIso8859_1 = 21;
constexpr unsigned CsWin1252 = 53;

// Identifier of a connection character set name; false when this layer cannot convert it.
bool CharsetId(const QString& name, unsigned& id);
int BytesPerChar(unsigned charsetId);
// For statement texts and names: characters the character set cannot hold become "?".
QByteArray Encode(const QString& text, unsigned charsetId);
QString Decode(const char* data, int length, unsigned charsetId);

// A text value written through a parameter (the name given: for the generic writer's
// statements, the field's). On the Latin-1 sets (ISO8859_1, NONE, ASCII) the common
// typographic characters become their plain equivalents (TextoNaConexao, TextoConexao.h);
// any other character the set cannot hold raises EValorNaoCabe naming the
// parameter. A set that holds the text (UTF8, or WIN1252 for quotes and dashes) gets it
// unchanged. Nothing becomes "?".
QByteArray EncodeParam(const QString& text, unsigned charsetId, const QString& name);

} // namespace platform::fb
