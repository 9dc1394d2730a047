/*
 * Runs SQL text with named parameters on a Firebird server and turns the returned messages into
 * rows of variants. Setting the text replaces its markers by "?" and builds the parameters;
 * Prepare borrows a statement from the database's cache, Execute converts each parameter value to
 * the form of its slot and sends it, and Next fetches a message that ReadRow decodes into the
 * current row. Impl holds the borrowed statement, the cursor and the output buffer these steps
 * share. A connected database and an active transaction are needed before Prepare, and the
 * borrowed statement must go back through LetGo before the text or the database changes.
 */
#include "platform/IBSQL.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/FormatSettings.h"
#include "platform/Database.h"
#include "platform/FbClient.h"
#include "platform/ContadoresSql.h"
#include "platform/StatementCache.h"

namespace platform {

namespace {

using Firebird::IMessageMetadata;

// Counted in bytes after encoding, not in characters. It also keeps a value's size within the
// two-byte length that precedes a VARCHAR in the message.
constexpr int kMaxVarChar = 32765;
constexpr int kDateDelta = 15018; // days from 17/11/1858 (Firebird) to 30/12/1899

[[noreturn]] void Fail(const QString& message)
{
    throw EDatabaseError(message, 0, 0);
}

// What a text with named markers becomes: the text as sent, its markers' names, its
// parameters (no values) and each marker's place among them.
struct ParsedText
{
    QString text;
    QStringList names;
    TParams params;
    std::vector<int> markerParams;
};

// Read once per thread: the same few statements are set again and again, mostly on a new
// object each time.
std::shared_ptr<const ParsedText> ParseText(const QString& sql)
{
    // A full table is emptied whole instead of dropping single entries. Results already handed out
    // stay alive, because the callers share their ownership.
    static constexpr qsizetype kCapacity = 512;
    // One table per thread, so no lock is needed. The key is the text as the caller gave it, with
    // its markers still named.
    thread_local QHash<QString, std::shared_ptr<const ParsedText>> parsed;
    if (auto it = parsed.constFind(sql); it != parsed.cend())
        return it.value();
    auto parsedText = std::make_shared<ParsedText>();
    parsedText->text = ConvertNamedParams(sql, parsedText->names);
    parsedText->params.Rebuild(parsedText->names);
    parsedText->markerParams.reserve(static_cast<size_t>(parsedText->names.size()));
    for (const QString& name : parsedText->names)
        parsedText->markerParams.push_back(parsedText->params.IndexOf(name));
    if (parsed.size() >= kCapacity)
        parsed.clear();
    parsed.insert(sql, parsedText);
    return parsedText;
}

// For values that are malformed or of the wrong kind. Numbers that are merely too large go to
// NumeroNaoCabe instead, because a query can be set to answer that error with an empty result, and
// a typing mistake must not be hidden that way.
[[noreturn]] void BadValue(const QString& param, const QString& what)
{
    throw core::EConvertError(QStringLiteral("Parameter '%1': %2").arg(param, what));
}

[[noreturn]] void NumeroNaoCabe(const QString& param)
{
    throw EValorNaoCabe(QStringLiteral("O valor informado não cabe no campo %1: o número está fora dos limites do "
                                       "campo.")
                            .arg(param));
}

// Characters of an encoded text as the server counts them against a declared length:
// trailing blanks may be cut off without loss, so they do not count.
qsizetype CaracteresSignificativos(const QByteArray& text, bool utf8)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ' ')
        --end;
    // In a single-byte character set the bytes left are the characters.
    if (!utf8)
        return end;
    qsizetype count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so only the first byte of
    // each character counts: "é" is C3 A9 and counts once.
    for (qsizetype i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(text.at(i)) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Refuses, before the statement runs, a text its parameter cannot hold.
void VerificarTamanho(const QString& param, const QByteArray& text, unsigned declaredBytes, unsigned paramCs,
                      unsigned connCs)
{
    // The declared length is in bytes of the parameter's own character set, which can differ from
    // the connection's. With 40 bytes declared and four bytes per character, the limit is 10
    // characters.
    const qsizetype maximo = static_cast<qsizetype>(declaredBytes) / fb::BytesPerChar(paramCs);
    // A character takes at least one byte, so a text with no more bytes than the limit has no more
    // characters either.
    if (text.size() <= maximo)
        return; // the common case: no character counted
    const qsizetype caracteres = CaracteresSignificativos(text, fb::BytesPerChar(connCs) > 1);
    if (caracteres > maximo)
        throw EValorNaoCabe(
            QStringLiteral("O valor informado não cabe no campo %1: são aceitos no máximo %2 caracteres e o valor tem "
                           "%3.")
                .arg(param)
                .arg(maximo)
                .arg(caracteres));
}

// The integer range of a column type with the scale applied.
void VerificarFaixa(const QString& param, int64_t value, unsigned type)
{
    // The value arrives already scaled, so 327.68 for a SMALLINT column with two decimals is
    // tested as 32768 and refused, while 327.67 passes. Types other than these two pass unchecked
    // here, as ScaledValue has already held the value to 64 bits.
    if (type == SQL_SHORT && (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()))
        NumeroNaoCabe(param);
    if (type == SQL_LONG && (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()))
        NumeroNaoCabe(param);
}

// The result fits 64 bits for n up to 18; zero or a negative n gives 1.
int64_t Pow10(int n)
{
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// The two failures are kept apart because ScaledValue raises a different exception for each:
// GrandeDemais ends in NumeroNaoCabe, Invalido in BadValue.
enum class TextoNumero { Valido, Invalido, GrandeDemais };

// Exact decimal text ("-12.345") to an integer with `scale` decimals; further digits
// round half away from zero. Only "." separates decimals: "12,5" is not a number here.
// A well-formed number beyond 64 bits (leading zeros aside) is told apart.
TextoNumero ParseScaled(const QString& text, int scale, int64_t& out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return TextoNumero::Invalido;
    const QString intPart = m.captured(2);
    const QString fracPart = m.captured(3);
    // The pattern lets both digit groups be empty, so "", "-" and "." match it and are turned away
    // here. "5." and ".5" are accepted.
    if (intPart.isEmpty() && fracPart.isEmpty())
        return TextoNumero::Invalido;
    // The decimals are cut or zero-filled to exactly scale digits and joined to the whole part,
    // which makes the scaled integer directly. With scale 2, "12.3" becomes "1230" and "12.345"
    // becomes "1234".
    const QString digits = intPart + fracPart.left(scale).leftJustified(scale, u'0');
    // Only the first digit cut off decides the rounding: for "12.345" with scale 2 it is 5, so
    // 1234 becomes 1235. The sign is applied afterwards, so "-12.345" gives -1235.
    const bool roundUp = fracPart.size() > scale && fracPart.at(scale) >= u'5';
    // The wider type lets the step past the 64-bit limit be seen before it wraps. The test after
    // each digit keeps the value small enough for the next multiplication.
    __int128 value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int64_t>::max())
            return TextoNumero::GrandeDemais;
    }
    if (roundUp)
        ++value;
    // Rounding up can carry a value that just passed the loop over the limit, so it is tested once
    // more.
    if (value > std::numeric_limits<int64_t>::max())
        return TextoNumero::GrandeDemais;
    out = m.captured(1) == u"-" ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return TextoNumero::Valido;
}

// Currency and Boolean are left out because ScaledValue treats each of them in a branch of its
// own.
bool IsIntegerVariant(core::VarType t)
{
    switch (t) {
    case core::VarType::SmallInt:
    case core::VarType::Integer:
    case core::VarType::ShortInt:
    case core::VarType::Byte:
    case core::VarType::Word:
    case core::VarType::LongWord:
    case core::VarType::Int64:
        return true;
    default:
        return false;
    }
}

// Gives the value as an integer counting units of the last decimal, the form in which the message
// carries exact numbers: with scale 2, the integer 5 becomes 500 and the text "12.34" becomes
// 1234. Integers, currency and texts are converted without passing through floating point, so they
// lose nothing but the decimals beyond scale.
int64_t ScaledValue(const QString& param, const core::Variant& v, int scale)
{
    const core::VarType t = v.type();
    if (t == core::VarType::Boolean)
        return v.toBool() ? Pow10(scale) : 0;
    if (IsIntegerVariant(t)) {
        const int64_t i = v.toInt64();
        // A 64-bit value times 10 to the 18th still fits 128 bits, so the product is exact and can
        // be compared with the 64-bit limits.
        const __int128 r = static_cast<__int128>(i) * Pow10(scale);
        if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
            NumeroNaoCabe(param);
        return static_cast<int64_t>(r);
    }
    if (t == core::VarType::Currency) {
        const int64_t raw = v.currencyScaled(); // four decimals
        if (scale >= 4)
            return raw * Pow10(scale - 4);
        const int64_t div = Pow10(4 - scale);
        const int64_t q = raw / div;
        const int64_t rem = raw % div;
        // Division truncates towards zero and the remainder keeps the sign, so half or more moves
        // the result away from zero. For 12.3456 and scale 2, raw is 123456, q is 1234 and rem is
        // 56; 112 reaches 100 and the result is 1235. For -12.3456 it is -1235.
        return q + (2 * std::abs(rem) >= div ? (raw < 0 ? -1 : 1) : 0);
    }
    if (v.isString()) {
        int64_t out = 0;
        const TextoNumero lido = ParseScaled(v.toString(), scale, out);
        if (lido == TextoNumero::GrandeDemais)
            NumeroNaoCabe(param);
        if (lido == TextoNumero::Invalido)
            BadValue(param, QStringLiteral("'%1' is not a valid number").arg(v.toString()));
        return out;
    }
    if (v.isNumeric()) {
        const long double scaled = v.toFloat() * static_cast<long double>(Pow10(scale));
        // Tested before the range, because comparisons with NaN are false and it would get through
        // to llround.
        if (std::isnan(scaled))
            BadValue(param, QStringLiteral("NaN is not a number"));
        // The bound lies just under 2 to the 63rd (about 9.223e18), so llround gets a value it can
        // represent. Infinity is refused here as well.
        if (std::fabs(scaled) >= 9.2e18L)
            NumeroNaoCabe(param);
        return std::llround(scaled);
    }
    BadValue(param, QStringLiteral("a value of type %1 is not a number").arg(v.typeCode()));
}

double DoubleValue(const QString& param, const core::Variant& v)
{
    if (v.type() == core::VarType::Boolean)
        return v.toBool() ? 1 : 0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok); // "." only, never ","
        if (!ok && std::isinf(d))
            NumeroNaoCabe(param);
        if (!ok)
            BadValue(param, QStringLiteral("'%1' is not a valid number").arg(v.toString()));
        return d;
    }
    if (v.isNumeric())
        return v.toDouble();
    BadValue(param, QStringLiteral("a value of type %1 is not a number").arg(v.typeCode()));
}

// Texts are tried in a fixed order: the application's own date and time format first, then ISO
// date with time, ISO date alone and ISO time alone. The first that fits wins, so an ambiguous
// text is read in the application's format. Numbers are taken as days since 30/12/1899 with the
// time as fraction: 1.5 is noon on 31/12/1899.
core::DateTime DateTimeValue(const QString& param, const core::Variant& v)
{
    if (v.isString()) {
        const QString text = v.toString().trimmed();
        core::DateTime dt;
        if (core::TryStrToDateTime(text, dt))
            return dt;
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (iso.isValid())
            return core::DateTime::fromQDateTime(iso);
        const QDate isoDate = QDate::fromString(text, Qt::ISODate);
        if (isoDate.isValid())
            return core::DateTime::fromQDate(isoDate);
        const QTime isoTime = QTime::fromString(text, Qt::ISODateWithMs);
        if (isoTime.isValid())
            return core::DateTime::fromQTime(isoTime);
        BadValue(param, QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    if (v.type() == core::VarType::Date || v.isNumeric())
        return core::DateTime(v.toDouble());
    BadValue(param, QStringLiteral("a value of type %1 is not a date").arg(v.typeCode()));
}

ISC_DATE EncodeDate(const core::DateTime& dt)
{
    int y = 0, m = 0, d = 0;
    dt.decodeDate(y, m, d);
    return fb::Util()->encodeDate(static_cast<unsigned>(y), static_cast<unsigned>(m), static_cast<unsigned>(d));
}

// Firebird counts fractions of a second in ten-thousandths, so milliseconds are multiplied by 10:
// 250 ms is sent as 2500.
ISC_TIME EncodeTime(const core::DateTime& dt)
{
    int h = 0, mi = 0, s = 0, ms = 0;
    dt.decodeTime(h, mi, s, ms);
    return fb::Util()->encodeTime(static_cast<unsigned>(h), static_cast<unsigned>(mi), static_cast<unsigned>(s),
                                  static_cast<unsigned>(ms) * 10);
}

// Server day 15018 becomes 0, which is 30/12/1899, and earlier days become negative.
core::DateTime DecodeDate(ISC_DATE date)
{
    return core::DateTime(static_cast<double>(date - kDateDelta));
}

// The server's ten-thousandths are cut to whole milliseconds, not rounded: 2509 gives 250 ms.
core::DateTime DecodeTime(ISC_TIME time)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    fb::Util()->decodeTime(time, &h, &mi, &s, &frac);
    return core::DateTime::encodeTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                                      static_cast<int>(frac / 10));
}

core::DateTime DecodeTimestamp(const ISC_TIMESTAMP& ts)
{
    // Days before 1899 count backwards while the time still counts forwards.
    const double days = static_cast<double>(ts.timestamp_date - kDateDelta);
    const double time = DecodeTime(ts.timestamp_time).value();
    // Two days before the zero day at 06:00 is stored as -2.25, not -1.75, so for negative days
    // the time fraction is subtracted.
    return core::DateTime(days < 0 ? days - time : days + time);
}

// Closes the blob, which releases it; a blob that cannot be closed is let go and the
// error raised.
void CloseBlob(Firebird::IBlob* blob)
{
    fb::Status st;
    blob->close(&st);
    if (st.Failed()) {
        blob->release();
        st.Check();
    }
}

// Reads the whole blob into memory. The id can be opened only through the attachment and a
// transaction that can see it, so this has to run while that transaction is alive.
QByteArray ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id)
{
    fb::Status st;
    Firebird::IBlob* blob = attachment->openBlob(&st, transaction, &id, 0, nullptr);
    st.Check();
    QByteArray data;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof(buffer), buffer, &got);
        // RESULT_SEGMENT means the segment is longer than the buffer. What was read is kept, and
        // the next call brings the rest of the same segment.
        if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT) {
            data.append(buffer, static_cast<int>(got));
            continue;
        }
        if (r == Firebird::IStatus::RESULT_NO_DATA)
            break;
        // The blob is released by hand because the exception skips CloseBlob below.
        EDatabaseError error = fb::ErrorFromStatus(&st);
        blob->release();
        throw error;
    }
    CloseBlob(blob);
    return data;
}

// Creates a blob in the given transaction and returns its id, which is what the parameter then
// carries. Empty data still creates a blob, so the column gets an empty value and not null.
ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const QByteArray& data,
                   bool text, unsigned charsetId)
{
    // Text is stored as text in the connection's character set, so the server converts it
    // for the column as it does for VARCHAR values.
    const unsigned char cs = static_cast<unsigned char>(charsetId);
    // Both source and target are declared as subtype 1, text, in character set cs. Binary data is
    // created without this block, so its bytes are stored as they are.
    const unsigned char textBpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_target_type, 1, 1,
                                     isc_bpb_source_interp, 1, cs, isc_bpb_target_interp, 1, cs};
    fb::Status st;
    ISC_QUAD id{};
    Firebird::IBlob* blob = attachment->createBlob(&st, transaction, &id, text ? sizeof(textBpb) : 0,
                                                   text ? textBpb : nullptr);
    st.Check();
    // Data goes out in pieces because one segment cannot exceed 65535 bytes. 70000 bytes are sent
    // as 32768, 32768 and 4464.
    constexpr qsizetype chunk = 32768;
    for (qsizetype pos = 0; pos < data.size(); pos += chunk) {
        const qsizetype n = qMin(chunk, data.size() - pos);
        blob->putSegment(&st, static_cast<unsigned>(n), data.constData() + pos);
        if (st.Failed()) {
            EDatabaseError error = fb::ErrorFromStatus(&st);
            // The half-written blob is discarded under a status of its own. A successful cancel
            // also releases the interface, so release is called only when the cancel fails.
            fb::Status cancel;
            blob->cancel(&cancel);
            if (cancel.Failed())
                blob->release();
            throw error;
        }
    }
    CloseBlob(blob);
    return id;
}

// Raises the failed call's error. A connection that is gone may first show as a side
// effect (a cursor the server could not close), so the attachment is asked and its
// answer wins when it says the connection was lost; a lost connection marks the database.
void CheckStatement(fb::Status& st, TIBDatabase* database)
{
    if (!st.Failed())
        return;
    // The error is copied before the status is reset, as the copy is what gets thrown when the
    // ping finds nothing worse.
    EDatabaseError error = fb::ErrorFromStatus(&st);
    st.init();
    Firebird::IAttachment* const attachment = database ? database->Attachment() : nullptr;
    // No ping is made when the error already tells of a lost connection or the database is already
    // marked lost, since the answer would add nothing.
    if (!error.IsConnectionLost() && attachment && !database->Lost()) {
        fb::Status ping;
        attachment->ping(&ping);
        if (ping.Failed()) {
            EDatabaseError lost = fb::ErrorFromStatus(&ping);
            if (lost.IsConnectionLost()) {
                database->MarkLost();
                throw lost;
            }
        }
    }
    if (error.IsConnectionLost() && database)
        database->MarkLost();
    throw error;
}

// The server no longer knows the prepared statement (freed, or unprepared by a change).
bool StatementGone(const EDatabaseError& e)
{
    return e.HasGdsCode(isc_unprepared_stmt) || e.HasGdsCode(isc_dsql_stmt_handle) ||
           e.HasGdsCode(isc_bad_stmt_handle) || e.HasGdsCode(isc_bad_req_handle);
}

// Firebird stores exact decimals as integers with a negative scale, so an integer column with
// scale -2 is a Numeric with two decimals. A type not listed becomes Unknown without failing the
// prepare; ReadRow raises an error at the first non-null value of such a column.
FieldType TypeOfColumn(unsigned type, int scale, int subType)
{
    switch (type) {
    case SQL_SHORT: return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG: return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64: return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT: return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Double;
    case SQL_TEXT: return FieldType::Char;
    case SQL_VARYING: return FieldType::VarChar;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::Timestamp;
    case SQL_BOOLEAN: return FieldType::Boolean;
    case SQL_BLOB: return subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
    default: return FieldType::Unknown;
    }
}

// Copies the bytes out, because the message is a plain byte buffer and reading it through a cast
// pointer would break the language's aliasing rules. Store is the counterpart for writing.
template <typename T>
T Load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
void Store(unsigned char* p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
}

} // namespace

// ---------------------------------------------------------------------------------------

struct TIBSQL::Impl : TDatabaseLink
{
    explicit Impl(TIBSQL* owner) : owner(owner) {}

    TIBSQL* owner;
    // When off, the text is sent exactly as given and has no markers or parameters.
    bool paramCheck = true;
    QString text;            // the SQL text as sent: ":NAME" markers made "?"
    QStringList markerNames; // one per "?" of that text
    std::vector<int> markerParams; // each marker's place in the parameters, as set with the text
    // The statement lent by the database's cache (or this object's own, of a kind the
    // cache does not keep); the raw pointers below are borrowed from it.
    TPreparedStatementPtr prepared;
    TIBDatabase* lender = nullptr; // whose cache lent it
    // Non-null exactly while a statement is borrowed; Prepared and Prepare go by this pointer.
    Firebird::IStatement* statement = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // Set only while a SELECT is open. Next takes a null cursor as the end of the rows.
    Firebird::IResultSet* cursor = nullptr;
    Firebird::IAttachment* rowAttachment = nullptr; // where the current row's blobs live
    Firebird::ITransaction* rowTransaction = nullptr;
    // The server's statement kind (isc_info_sql_stmt_...), which decides in Execute between
    // opening a cursor and a plain execute.
    unsigned type = 0;
    // The output message as the server fills it, one row at a time. Prepare sizes it from the
    // statement's metadata, and ReadRow decodes it before the next fetch overwrites it.
    std::vector<unsigned char> outBuffer;

    // A cursor that cannot be closed is let go; it may have ended with its transaction.
    // With `report` a lost connection is raised, as it shows here first when a
    // statement runs again.
    void FreeCursor(bool report = false)
    {
        if (!cursor)
            return;
        fb::Status st;
        cursor->close(&st); // releases the interface when it succeeds
        if (!st.Failed()) {
            cursor = nullptr;
            return;
        }
        cursor->release();
        cursor = nullptr;
        EDatabaseError error = fb::ErrorFromStatus(&st);
        if (report && error.IsConnectionLost())
            throw error;
    }

    // Gives the statement back to the cache that lent it (its cursor closed first).
    void FreeStatement() { LetGo(false); }
    // The server no longer accepts the statement: it is not lent again.
    void DiscardStatement() { LetGo(true); }

    void LetGo(bool discard)
    {
        linhasPendentes = false; // the count goes with the statement: another may run it next
        // The cursor belongs to the statement, so it is closed before another user can borrow that
        // statement. A close error is swallowed here, which lets the destructor use this path.
        FreeCursor();
        statement = nullptr;
        inMeta = outMeta = nullptr;
        outBuffer.clear();
        // Both members are emptied before the statement is handed over, so a second call finds
        // nothing and cannot give the same statement back twice.
        const TPreparedStatementPtr given = std::exchange(prepared, nullptr);
        TIBDatabase* const from = std::exchange(lender, nullptr);
        if (!given)
            return;
        // Without a lender there is no cache to return to, so the statement is freed directly.
        if (!from)
            given->Free();
        else if (discard)
            from->StatementCache().Discard(given);
        else
            from->StatementCache().Release(given);
    }

    // Prepares the text on the server and reads its metadata once; raises what the server
    // says, with nothing left behind.
    TPreparedStatementPtr PrepareNew(TIBDatabase* database, TIBTransaction* transaction);

    // The server handles end with the attachment, so the statement goes back now. Text and
    // parameters stay, and a later ExecQuery can prepare them again.
    void DatabaseClosing() override
    {
        FreeStatement();
        owner->m_eof = true;
    }

    void DatabaseDestroyed() override
    {
        lender = nullptr; // its cache is going: the statement is freed here
        FreeStatement();
        owner->m_eof = true;
        owner->m_database = nullptr;
    }

    void ReadRow();

    // The rows the last execution touched are asked of the server only when someone wants
    // them: through a server each question is a round trip, and most statements never ask.
    bool linhasPendentes = false;
    void ContarLinhas()
    {
        if (!linhasPendentes)
            return;
        // Cleared before asking, so the server is asked at most once per execution and later calls
        // return the stored number. A failed question counts as 0.
        linhasPendentes = false;
        fb::Status st;
        const ISC_UINT64 affected = statement->getAffectedRecords(&st);
        owner->m_rowsAffected = st.Failed() ? 0 : static_cast<int>(affected);
    }
};

// The count can be fetched only while the statement is still held. If the statement is given back
// first, the result stays at -1 from the start of the execution.
int TIBSQL::RowsAffected() const
{
    m_impl->ContarLinhas();
    return m_rowsAffected;
}

// Decodes the message in outBuffer into the owner's row. The buffer must have just been filled by
// a fetch or an execute, with rowAttachment and rowTransaction set for any blobs.
void TIBSQL::Impl::ReadRow()
{
    fb::Status st;
    const unsigned count = outMeta->getCount(&st);
    st.Check();
    std::vector<core::Variant>& row = owner->m_row;
    // Each column starts as null, so a null column only has to be skipped in the loop.
    row.assign(count, core::Variant::null());
    const unsigned connCs = owner->m_database->CharacterSetId();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned nullOffset = outMeta->getNullOffset(&st, i);
        const unsigned offset = outMeta->getOffset(&st, i);
        st.Check();
        if (Load<short>(&outBuffer[nullOffset]) != 0)
            continue;
        const unsigned char* p = &outBuffer[offset];
        // The lowest bit of a Firebird type code only marks the column as nullable. Masking it off
        // leaves the codes the switch compares: a nullable VARCHAR, 449, becomes 448.
        const unsigned type = outMeta->getType(&st, i) & ~1u;
        const int scale = outMeta->getScale(&st, i);
        const unsigned charset = outMeta->getCharSet(&st, i);
        // With a connection character set the server converts text to it.
        const unsigned textCs = connCs == fb::CsNone ? charset : connCs;
        core::Variant value;
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // Each type is loaded at its own width and then widened, which keeps the sign. A raw
            // 1234 with scale -2 becomes 12.34 below.
            const int64_t raw = type == SQL_SHORT ? Load<int16_t>(p) : type == SQL_LONG ? Load<int32_t>(p) : Load<int64_t>(p);
            if (scale < 0)
                value = core::Variant(static_cast<double>(raw) / static_cast<double>(Pow10(-scale)));
            else if (type == SQL_INT64)
                value = core::Variant(static_cast<int64_t>(raw));
            else
                value = core::Variant(static_cast<int>(raw));
            break;
        }
        case SQL_FLOAT: value = core::Variant(static_cast<double>(Load<float>(p))); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: value = core::Variant(Load<double>(p)); break;
        // The server pads CHAR values with blanks to the full column width. They are cut from text
        // but kept in OCTETS columns, where a byte equal to a blank is data.
        case SQL_TEXT: {
            const unsigned length = outMeta->getLength(&st, i);
            const char* data = reinterpret_cast<const char*>(p);
            if (charset == fb::CsOctets) {
                value = core::Variant::bytes(QByteArray(data, static_cast<int>(length)));
            } else {
                int n = static_cast<int>(length);
                while (n > 0 && data[n - 1] == ' ')
                    --n;
                value = core::Variant(fb::Decode(data, n, textCs));
            }
            break;
        }
        // A VARCHAR starts with its length in two bytes, and the characters follow at p + 2.
        case SQL_VARYING: {
            const int n = Load<uint16_t>(p);
            const char* data = reinterpret_cast<const char*>(p + 2);
            value = charset == fb::CsOctets ? core::Variant::bytes(QByteArray(data, n))
                                            : core::Variant(fb::Decode(data, n, textCs));
            break;
        }
        case SQL_TYPE_DATE: value = core::Variant(DecodeDate(Load<ISC_DATE>(p))); break;
        case SQL_TYPE_TIME: value = core::Variant(DecodeTime(Load<ISC_TIME>(p))); break;
        case SQL_TIMESTAMP: value = core::Variant(DecodeTimestamp(Load<ISC_TIMESTAMP>(p))); break;
        case SQL_BOOLEAN: value = core::Variant(Load<FB_BOOLEAN>(p) != 0); break;
        case SQL_BLOB: {
            // The content is read here with the row, so the value does not depend on the blob id
            // or the transaction later on.
            const QByteArray data = ReadBlob(rowAttachment, rowTransaction, Load<ISC_QUAD>(p));
            if (outMeta->getSubType(&st, i) == 1)
                value = core::Variant(fb::Decode(data.constData(), static_cast<int>(data.size()), textCs));
            else
                value = core::Variant::bytes(data);
            break;
        }
        default:
            Fail(QStringLiteral("Column %1: unsupported type %2").arg(owner->m_columns[i].name).arg(type));
        }
        st.Check();
        row[i] = value;
    }
}

// ---------------------------------------------------------------------------------------

TIBSQL::TIBSQL(TIBDatabase* database, TIBTransaction* transaction)
    : m_impl(std::make_unique<Impl>(this)), m_transaction(transaction)
{
    // Done through SetDatabase so that the link to the database is made together with the pointer.
    SetDatabase(database);
}

TIBSQL::~TIBSQL()
{
    // The statement goes back to its cache first, while the link that announces the database's end
    // is still in place.
    m_impl->FreeStatement();
    m_impl->Relink(m_database, nullptr);
}

void TIBSQL::SetDatabase(TIBDatabase* database)
{
    if (database == m_database)
        return;
    // The statement belongs to the old attachment and cannot run on another. Text and parameters
    // are kept, so the next run prepares them on the new database.
    m_impl->FreeStatement();
    m_eof = true;
    m_impl->Relink(m_database, database);
    m_database = database;
}

void TIBSQL::SetTransaction(TIBTransaction* transaction)
{
    if (transaction == m_transaction)
        return;
    // Only the cursor belongs to the transaction. The statement belongs to the attachment, so it
    // stays prepared and can run under the new transaction.
    m_impl->FreeCursor();
    m_eof = true;
    m_row.clear();
    m_transaction = transaction;
}

void TIBSQL::SetParamCheck(bool check)
{
    if (check == m_impl->paramCheck)
        return;
    m_impl->paramCheck = check;
    if (!m_sql.isEmpty())
        SetSQL(m_sql); // the markers are read again
}

bool TIBSQL::ParamCheck() const
{
    return m_impl->paramCheck;
}

bool TIBSQL::Prepared() const
{
    return m_impl->statement != nullptr;
}

// Resets all that depends on the old text, giving the statement back first. The caller's text and
// the text actually sent are kept apart, since the cache is searched by the latter. SetParamCheck
// passes m_sql itself through SetSQL, so m_sql must not be cleared before it is assigned.
void TIBSQL::ForgetText(const QString& sql, const QString& sent)
{
    m_impl->FreeStatement();
    m_sql = sql;
    m_eof = true;
    m_rowsAffected = -1;
    m_columns.clear();
    m_row.clear();
    m_impl->text = sent;
}

void TIBSQL::BindMarkers(const QStringList& names)
{
    m_impl->markerNames = names;
    // The parameters are rebuilt first, because the places looked up below refer to the new list.
    m_params.Rebuild(names);
    m_impl->markerParams.clear();
    m_impl->markerParams.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        m_impl->markerParams.push_back(m_params.IndexOf(name));
}

// Replaces the statement's text and drops what was prepared for the old one. Nothing is sent to
// the server, so mistakes in the SQL show up only at Prepare.
void TIBSQL::SetSQL(const QString& sql)
{
    if (!m_impl->paramCheck) {
        ForgetText(sql, sql);
        BindMarkers({});
        return;
    }
    const std::shared_ptr<const ParsedText> parsedText = ParseText(sql);
    ForgetText(sql, parsedText->text);
    if (m_params.Count() == 0) {
        // Nothing to keep: the parameters as read.
        m_impl->markerNames = parsedText->names;
        m_params = parsedText->params;
        m_impl->markerParams = parsedText->markerParams;
        return;
    }
    BindMarkers(parsedText->names);
}

// For a text whose markers are already "?", with their names given in order. A wrong number of
// names is not noticed here but at Prepare, which compares it with the server's count.
void TIBSQL::SetPositionalSQL(const QString& text, const QStringList& markerNames)
{
    ForgetText(text, text);
    BindMarkers(markerNames);
}

// The marker must be below the number of markers; Prepare guarantees that for the server's
// parameters by requiring both counts to be equal. The name is compared as well as the place, so a
// parameter list changed by the caller leads to a search by name and not to another parameter's
// value.
TParam& TIBSQL::MarkerParam(unsigned marker)
{
    const QString& name = m_impl->markerNames[static_cast<int>(marker)];
    // By place, unless the parameters were changed since the text was set.
    const int place = m_impl->markerParams[marker];
    return place >= 0 && place < m_params.Count() && m_params[place].Name() == name ? m_params[place]
                                                                                   : m_params.ParamByName(name);
}

// Collects a write's text, marker names, parameter types and current values without running it.
// False means the statement does not qualify: it is not an insert, update or delete, it returns
// columns, it has a blob or untyped parameter, or marker reading is off. On false the argument may
// be partly filled and must not be used. The statement stays prepared either way, and the errors
// of Prepare pass through.
bool TIBSQL::CapturarEscrita(TExecucaoEscrita& execucao)
{
    if (!m_impl->paramCheck)
        return false;
    Prepare();
    const unsigned type = m_impl->type;
    if ((type != isc_info_sql_stmt_insert && type != isc_info_sql_stmt_update && type != isc_info_sql_stmt_delete) ||
        !m_columns.empty())
        return false;
    const TPreparedStatement& prepared = *m_impl->prepared;
    execucao.texto = m_sql;
    execucao.nomes = m_impl->markerNames;
    execucao.tipos = prepared.inParams;
    execucao.valores.clear();
    execucao.valores.reserve(prepared.inCount);
    for (unsigned i = 0; i < prepared.inCount; ++i) {
        if (prepared.inParams[i].type == SQL_BLOB || prepared.inParams[i].type == SQL_NULL)
            return false;
        const TParam& param = MarkerParam(i);
        execucao.valores.push_back(param.IsNull() ? core::Variant::null() : param.Value());
    }
    return true;
}

TPreparedStatementPtr TIBSQL::Impl::PrepareNew(TIBDatabase* database, TIBTransaction* transaction)
{
    const unsigned cs = database->CharacterSetId();
    const QByteArray bytes = fb::Encode(text, cs);

    fb::Status st;
    ContadoresSql().Preparo();
    // The prefetch flag brings the metadata along with the prepare, so the reads below need no
    // further round trips.
    Firebird::IStatement* handle =
        database->Attachment()->prepare(&st, transaction->Handle(), static_cast<unsigned>(bytes.size()),
                                        bytes.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    CheckStatement(st, database);
    auto p = std::make_shared<TPreparedStatement>();
    p->text = text;
    p->statement = handle;
    p->type = handle->getType(&st);
    st.Check();
    p->inMeta = handle->getInputMetadata(&st);
    st.Check();
    p->outMeta = handle->getOutputMetadata(&st);
    st.Check();
    p->inCount = p->inMeta->getCount(&st);
    st.Check();
    p->inParams.resize(p->inCount);
    for (unsigned i = 0; i < p->inCount; ++i) {
        InputParamInfo& param = p->inParams[i];
        // The nullable bit is masked off here, so Execute can compare the plain type codes.
        param.type = p->inMeta->getType(&st, i) & ~1u;
        param.scale = p->inMeta->getScale(&st, i);
        param.subType = p->inMeta->getSubType(&st, i);
        param.length = p->inMeta->getLength(&st, i);
        param.charSet = p->inMeta->getCharSet(&st, i);
        st.Check();
    }

    IMessageMetadata* out = p->outMeta;
    const unsigned count = out->getCount(&st);
    st.Check();
    for (unsigned i = 0; i < count; ++i) {
        ColumnInfo c;
        const char* alias = out->getAlias(&st, i);
        const char* relation = out->getRelation(&st, i);
        const unsigned type = out->getType(&st, i) & ~1u;
        const int scale = out->getScale(&st, i);
        const int subType = out->getSubType(&st, i);
        const unsigned length = out->getLength(&st, i);
        const unsigned charset = out->getCharSet(&st, i);
        c.nullable = out->isNullable(&st, i);
        st.Check();
        c.name = fb::Decode(alias, static_cast<int>(strlen(alias)), cs == fb::CsNone ? fb::CsUtf8 : cs);
        c.relation = fb::Decode(relation, static_cast<int>(strlen(relation)), cs == fb::CsNone ? fb::CsUtf8 : cs);
        c.type = TypeOfColumn(type, scale, subType);
        // The server's negative scale is turned into a number of decimals: -2 becomes 2.
        c.scale = scale < 0 ? -scale : 0;
        if (type == SQL_TEXT || type == SQL_VARYING) {
            const unsigned textCs = cs == fb::CsNone ? charset : cs;
            // The server gives the length in bytes, the column size is in characters: 40 bytes at
            // four bytes per character give 10. OCTETS columns count bytes.
            c.size = static_cast<int>(length) / (charset == fb::CsOctets ? 1 : fb::BytesPerChar(textCs));
        }
        p->columns.push_back(c);
    }
    p->outLength = out->getMessageLength(&st);
    st.Check();
    return p;
}

// Does nothing when a statement is already held, so it does not then look at the transaction.
// Otherwise it needs a connected database, an active transaction and a text that is not blank, and
// leaves the columns known and the output buffer sized.
void TIBSQL::Prepare()
{
    if (m_impl->statement)
        return;
    if (!m_database)
        Fail(QStringLiteral("Statement has no database"));
    if (!m_database->Connected())
        Fail(QStringLiteral("Database is not connected"));
    if (!m_transaction || !m_transaction->InTransaction())
        Fail(QStringLiteral("Transaction is not active"));
    if (m_sql.trimmed().isEmpty())
        Fail(QStringLiteral("Empty SQL statement"));

    // A text prepared before on this attachment and now idle is taken as it is; a failed
    // prepare leaves nothing in the cache.
    TStatementCache& cache = m_database->StatementCache();
    TPreparedStatementPtr p = cache.Acquire(m_impl->text);
    if (!p) {
        p = m_impl->PrepareNew(m_database, m_transaction);
        cache.Add(p);
    }
    // Keeps the statement alive as long as the raw pointers set below are used. These fields are
    // set together here and cleared together in LetGo.
    m_impl->prepared = p;
    m_impl->lender = m_database;
    m_impl->statement = p->statement;
    m_impl->inMeta = p->inMeta;
    m_impl->outMeta = p->outMeta;
    m_impl->type = p->type;
    // Values are matched to the server's parameters by position, so the counts must agree before
    // Execute indexes the markers. The statement goes back to the cache first, and its count is
    // copied before that for the message.
    if (p->inCount != static_cast<unsigned>(m_impl->markerNames.size())) {
        const unsigned inCount = p->inCount;
        m_impl->FreeStatement();
        Fail(QStringLiteral("The statement has %1 parameters but %2 named markers")
                 .arg(inCount)
                 .arg(m_impl->markerNames.size()));
    }
    m_columns = p->columns;
    m_impl->outBuffer.assign(p->outLength, 0);
}

// Runs the text with the current parameter values, preparing it when needed. After a SELECT the
// first row is already read, or the end is reached when there is none. The errors of Prepare and
// Execute pass to the caller, except that a statement the server has dropped is tried one more
// time.
void TIBSQL::ExecQuery()
{
    // Writes a batch holds on the transaction go first: this statement may read them.
    if (m_transaction)
        m_transaction->EnviarEscritasAdiadas();
    Prepare();
    // The server refuses to change an object that a prepared statement of this attachment
    // uses, and a statement prepared before the change would run on the old definition.
    if (m_impl->type == isc_info_sql_stmt_ddl)
        m_database->StatementCache().Clear();
    try {
        Execute();
    } catch (const EDatabaseError& e) {
        if (!StatementGone(e))
            throw;
        // The server dropped the prepared statement: prepared again, run once more.
        m_impl->DiscardStatement();
        Prepare();
        // The whole message is built again, including any blobs, which are written anew. A second
        // failure goes to the caller.
        Execute();
    }
}

void TIBSQL::Execute()
{
    // Ends the previous run first, as a statement can have only one cursor open. A lost connection
    // may already be raised here.
    Close();
    // Tested here as well, because Prepare returns before its own test when the statement is
    // already held, and the transaction may have ended since.
    if (!m_transaction || !m_transaction->InTransaction())
        Fail(QStringLiteral("Transaction is not active"));

    Firebird::IAttachment* attachment = m_database->Attachment();
    Firebird::ITransaction* transaction = m_transaction->Handle();
    const unsigned connCs = m_database->CharacterSetId();
    fb::Status st;

    // The input message is built for the values at hand: texts as VARCHAR of their own
    // length, numbers as BIGINT or DOUBLE PRECISION with the column's scale; the server
    // converts to the column type and reports what does not fit.
    struct Slot
    {
        // A slot stays null unless a value is converted into it; the second pass then writes only
        // the null indicator.
        bool null = true;
        // Starts as the server's type and is changed to the type actually sent, which the second
        // pass uses to choose the field to store.
        unsigned type = 0;
        QByteArray text;
        int64_t integer = 0;
        double real = 0;
        ISC_DATE date = 0;
        ISC_TIME time = 0;
        bool boolean = false;
        ISC_QUAD blob{};
    };
    TPreparedStatement& prepared = *m_impl->prepared;
    const unsigned inCount = prepared.inCount;
    std::vector<Slot> values(inCount);
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuffer;
    if (inCount > 0) {
        // What each parameter's slot is told, in the builder's terms.
        std::vector<InputShape> shape(inCount);
        for (unsigned i = 0; i < inCount; ++i) {
            const QString& name = m_impl->markerNames[static_cast<int>(i)];
            const TParam& param = MarkerParam(i);
            const InputParamInfo& server = prepared.inParams[i];
            Slot& s = values[i];
            InputShape& f = shape[i];
            s.type = server.type;
            // A null leaves its shape empty, so the server's own description of the parameter is
            // kept. A change between null and a value therefore changes the shape, and the message
            // is built again.
            if (param.IsNull())
                continue;
            s.null = false;
            const core::Variant& v = param.Value();
            switch (s.type) {
            case SQL_TEXT:
            case SQL_VARYING:
            case SQL_NULL: {
                const bool bytes = v.type() == core::VarType::Bytes;
                s.text = bytes ? v.toBytes() : fb::EncodeParam(v.toString(), connCs, name);
                // Raw bytes and untyped parameters have no declared number of characters to be
                // measured against.
                if (!bytes && s.type != SQL_NULL)
                    VerificarTamanho(name, s.text, server.length, server.charSet, connCs);
                if (s.text.size() > kMaxVarChar)
                    BadValue(name, QStringLiteral("text longer than %1 bytes").arg(kMaxVarChar));
                s.type = SQL_VARYING;
                // The added 1 marks the slot as nullable in Firebird's type codes.
                f.type = SQL_VARYING + 1;
                // The length is part of the shape, so "ABC" followed by "ABCD" needs a new
                // message. An empty text is declared with length 1 and sent with an actual length
                // of 0.
                f.length = static_cast<unsigned>(qMax<qsizetype>(1, s.text.size()));
                // OCTETS keeps the server from converting raw bytes between character sets.
                if (bytes)
                    f.charSet = static_cast<int>(fb::CsOctets);
                else if (connCs != fb::CsNone)
                    f.charSet = static_cast<int>(connCs);
                break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                // The server's scale is negative, so -2 asks for two decimals. "12.34" becomes
                // 1234 and is sent as a BIGINT with scale -2.
                s.integer = ScaledValue(name, v, -server.scale);
                // Must come before s.type is replaced, because the limits are those of the
                // column's own type and not of the BIGINT sent.
                VerificarFaixa(name, s.integer, s.type);
                s.type = SQL_INT64;
                f.type = SQL_INT64 + 1;
                f.length = sizeof(int64_t);
                f.scale = server.scale;
                f.setScale = true;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                s.real = DoubleValue(name, v);
                s.type = SQL_DOUBLE;
                f.type = SQL_DOUBLE + 1;
                f.length = sizeof(double);
                break;
            // Dates, times, timestamps, booleans and blobs leave the shape untouched and are sent
            // in the server's own type.
            case SQL_TYPE_DATE:
                s.date = EncodeDate(DateTimeValue(name, v));
                break;
            case SQL_TYPE_TIME:
                s.time = EncodeTime(DateTimeValue(name, v));
                break;
            case SQL_TIMESTAMP: {
                const core::DateTime dt = DateTimeValue(name, v);
                s.date = EncodeDate(dt);
                s.time = EncodeTime(dt);
                break;
            }
            case SQL_BOOLEAN:
                s.boolean = v.toBool();
                break;
            case SQL_BLOB: {
                const bool text = server.subType == 1;
                const QByteArray data = v.type() == core::VarType::Bytes ? v.toBytes()
                                        : text ? fb::EncodeParam(v.toString(), connCs, name)
                                               : v.toBytes();
                // The content is sent now, in the same transaction that runs the statement; the
                // message itself carries only the id.
                s.blob = WriteBlob(attachment, transaction, data, text && connCs != fb::CsNone, connCs);
                break;
            }
            default:
                BadValue(name, QStringLiteral("unsupported parameter type %1").arg(s.type));
            }
        }

        // The message of the last run is taken again when its values take the same form.
        if (!prepared.builtMeta || prepared.builtShape != shape) {
            // The builder starts from the server's description, so only the slots with a shape
            // need changing.
            Firebird::IMetadataBuilder* builder = prepared.inMeta->getBuilder(&st);
            st.Check();
            IMessageMetadata* built = nullptr;
            try {
                for (unsigned i = 0; i < inCount; ++i) {
                    const InputShape& f = shape[i];
                    if (f.type == 0)
                        continue;
                    builder->setType(&st, i, f.type);
                    builder->setLength(&st, i, f.length);
                    if (f.charSet >= 0)
                        builder->setCharSet(&st, i, static_cast<unsigned>(f.charSet));
                    if (f.setScale)
                        builder->setScale(&st, i, f.scale);
                    st.Check();
                }
                built = builder->getMetadata(&st);
                st.Check();
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            // All offsets are read before the message is kept, so a failure here leaves the one
            // from the last run in place.
            std::vector<std::pair<unsigned, unsigned>> offsets(inCount);
            unsigned length = 0;
            try {
                length = built->getMessageLength(&st);
                st.Check();
                for (unsigned i = 0; i < inCount; ++i) {
                    offsets[i] = {built->getNullOffset(&st, i), built->getOffset(&st, i)};
                    st.Check();
                }
            } catch (...) {
                built->release();
                throw;
            }
            // The prepared statement takes over built here, so unlike in the failure path above it
            // is not released afterwards.
            prepared.KeepBuiltInput(built, std::move(shape), length, std::move(offsets));
        }
        inMeta = prepared.builtMeta;
        // A reference of this run's own, given back by the guard below.
        inMeta->addRef();
        inBuffer.assign(prepared.builtLength, 0);
        for (unsigned i = 0; i < inCount; ++i) {
            const Slot& s = values[i];
            const auto [nullOffset, offset] = prepared.builtOffsets[i];
            // In a Firebird message -1 in the indicator means null and 0 means a value is present.
            Store<short>(&inBuffer[nullOffset], s.null ? -1 : 0);
            if (s.null)
                continue;
            unsigned char* p = &inBuffer[offset];
            switch (s.type) {
            case SQL_VARYING:
                // The cast loses nothing, since longer texts were refused in the first pass.
                Store<uint16_t>(p, static_cast<uint16_t>(s.text.size()));
                std::memcpy(p + 2, s.text.constData(), static_cast<size_t>(s.text.size()));
                break;
            case SQL_INT64: Store<int64_t>(p, s.integer); break;
            case SQL_DOUBLE: Store<double>(p, s.real); break;
            case SQL_TYPE_DATE: Store<ISC_DATE>(p, s.date); break;
            case SQL_TYPE_TIME: Store<ISC_TIME>(p, s.time); break;
            case SQL_TIMESTAMP: Store<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{s.date, s.time}); break;
            case SQL_BOOLEAN: Store<FB_BOOLEAN>(p, s.boolean ? FB_TRUE : FB_FALSE); break;
            case SQL_BLOB: Store<ISC_QUAD>(p, s.blob); break;
            default: break;
            }
        }
    }

    // Gives the reference back on each way out, including the exceptions raised by CheckStatement
    // and ReadRow.
    struct MetaGuard
    {
        IMessageMetadata* meta;
        ~MetaGuard()
        {
            if (meta)
                meta->release();
        }
    } guard{inMeta};

    unsigned char* inData = inBuffer.empty() ? nullptr : inBuffer.data();
    Firebird::IStatement* statement = m_impl->statement;
    // Kept for the rows that follow, because Next reads their blobs long after this call has
    // returned.
    m_impl->rowAttachment = attachment;
    m_impl->rowTransaction = transaction;
    const unsigned outCount = m_impl->outMeta->getCount(&st);
    st.Check();
    // An unread count of the previous run is dropped, as the statement is about to hold a new one.
    m_impl->linhasPendentes = false;
    m_rowsAffected = -1;
    ContadoresSql().Execucao();
    if (m_impl->type == isc_info_sql_stmt_select || m_impl->type == isc_info_sql_stmt_select_for_upd) {
        m_impl->cursor = statement->openCursor(&st, transaction, inMeta, inData, m_impl->outMeta, 0);
        CheckStatement(st, m_database);
        m_rowsAffected = 0;
        // The first row is fetched at once, so the end-of-rows flag is already right when the
        // caller looks at it.
        Next();
        return;
    }
    // A statement with columns but no cursor, such as INSERT with RETURNING, delivers its row with
    // the execute itself. Next then finds no cursor and reports the end.
    if (outCount > 0) {
        statement->execute(&st, transaction, inMeta, inData, m_impl->outMeta, m_impl->outBuffer.data());
        CheckStatement(st, m_database);
        m_impl->ReadRow();
        m_eof = false;
    } else {
        statement->execute(&st, transaction, inMeta, inData, nullptr, nullptr);
        CheckStatement(st, m_database);
    }
    // Set only after a successful run; the number itself is fetched when RowsAffected is called.
    m_impl->linhasPendentes = true;
}

// Moves to the next row, or to the end when there is no cursor or the server has no more rows. The
// previous row's values are replaced, so references obtained from Field must not be kept across
// this call.
void TIBSQL::Next()
{
    if (!m_impl->cursor) {
        m_eof = true;
        return;
    }
    fb::Status st;
    ContadoresSql().Leitura();
    const int r = m_impl->cursor->fetchNext(&st, m_impl->outBuffer.data());
    CheckStatement(st, m_database);
    if (r == Firebird::IStatus::RESULT_OK) {
        m_impl->ReadRow();
        m_eof = false;
    } else {
        m_eof = true;
        // After the last row the columns remain and read as null, so Field still accepts their
        // indexes. After Close the row is empty and Field raises an error.
        m_row.assign(m_columns.size(), core::Variant::null());
    }
}

void TIBSQL::Close()
{
    // The state is reset before the cursor is closed, because that call can raise a lost
    // connection and the object must already read as closed by then.
    m_eof = true;
    m_row.clear();
    m_impl->FreeCursor(true);
}

void TIBSQL::Unprepare()
{
    // Close comes first because it reports a lost connection, which FreeStatement would swallow.
    Close();
    m_impl->FreeStatement();
    m_columns.clear();
}

// Ignores case and returns the first match, so of two columns with the same name only the first is
// reached by name. The result is -1 when there is none.
int TIBSQL::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// The index is checked against the row and not the columns, so a prepared statement without a row
// raises the error too. The reference is valid only until the row changes.
const core::Variant& TIBSQL::Field(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_row.size()))
        core::ListIndexError(index);
    return m_row[static_cast<size_t>(index)];
}

// An unknown name raises a database error. A known name without a current row raises the index
// error of Field.
const core::Variant& TIBSQL::FieldByName(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        Fail(QStringLiteral("Field '%1' not found").arg(name));
    return Field(index);
}

} // namespace platform
