/*
 * Covers two things: objects that write themselves to a QJsonObject and are created from one, and
 * the conversion of single JSON values to Variant. The conversion has three outcomes for text: the
 * exact shape of an ISO date or timestamp becomes a local DateTime, any other text stays text, and
 * the right shape with impossible numbers raises EConvertError. Offsets depend on the machine's
 * clock, so they are tested both under a forced time zone and against Qt's own conversion.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/JSONSerializable.h"

using namespace core;

namespace {

QJsonObject Parse(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // An EXPECT rather than an ASSERT, because ASSERT macros return void and this function returns
    // a value. After bad JSON the test is marked failed and goes on with an empty object.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

Variant FromText(const QString& text)
{
    return JSONValueToVariant(QJsonValue(text));
}

DateTime Local(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return DateTime::encodeDateTime(y, mo, d, h, mi, s, ms);
}

// Station clock three hours behind UTC all year, so offsets give known local times.
class JSONValueInFixedZone : public ::testing::Test
{
protected:
    // Runs before each test of the fixture and changes the environment of the whole process, which
    // is why TearDown has to undo it.
    void SetUp() override
    {
        // Kept apart from the text because qgetenv gives an empty array both for an unset variable
        // and for one set to nothing.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_oldTz = qgetenv("TZ");
        // In POSIX notation the name stands in angle brackets and the number counts hours west of
        // Greenwich, so 3 means UTC-3. No daylight saving rule follows, hence the same offset all
        // year.
        qputenv("TZ", "<-03>3");
        // The C library keeps the zone it has read; without this call the new TZ might not take
        // effect.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        // Needed again after restoring, or later tests in the same process could still run at
        // UTC-3.
        tzset();
    }

private:
    bool m_hadTz = false;
    QByteArray m_oldTz;
};

class TCriteria : public TJSONSerializable
{
public:
    QString nome;
    qint64 limite = 0;

    void ToJSON(QJsonObject& json) override
    {
        json.insert(QStringLiteral("nome"), nome);
        json.insert(QStringLiteral("limite"), limite);
    }
    void FromJSON(const QJsonObject& json) override
    {
        nome = json.value(QStringLiteral("nome")).toString();
        // toInteger reads a 64-bit whole number, matching the qint64 member.
        limite = json.value(QStringLiteral("limite")).toInteger();
    }
};

} // namespace

TEST(JSONSerializableTest, CreateReadsTheStateThroughTheDescendantsFromJSON)
{
    // Create returns a pointer to the descendant with its state already loaded, so no separate
    // FromJSON call is needed.
    const auto criteria = TJSONSerializable::Create<TCriteria>(Parse(R"({"nome":"Café","limite":25})"));
    EXPECT_EQ(criteria->nome, QStringLiteral("Café"));
    EXPECT_EQ(criteria->limite, 25);

    // Written back through the interface, the state comes out unchanged.
    const IJSONSerializablePtr asInterface = std::dynamic_pointer_cast<IJSONSerializable>(criteria);
    // Must stop the test on failure, since the pointer is dereferenced below.
    ASSERT_TRUE(asInterface);
    QJsonObject written;
    asInterface->ToJSON(written);
    EXPECT_EQ(written, Parse(R"({"nome":"Café","limite":25})"));
}

TEST(JSONSerializableTest, BaseClassWritesAndReadsNothing)
{
    QJsonObject json = Parse(R"({"a":1})");
    // Without a template argument the base class itself is created; its ToJSON must leave members
    // already in the object alone.
    const auto base = TJSONSerializable::Create(json);
    base->ToJSON(json);
    EXPECT_EQ(json, Parse(R"({"a":1})"));
}

TEST(JSONValueToVariantTest, ConvertsEachJsonTypeByItsKind)
{
    // Adjacent raw strings are joined into one document. The members of "objeto" are deliberately
    // out of alphabetical order: QJsonObject keeps its keys sorted, so the expected text has "a"
    // before "b".
    const QJsonObject json = Parse(R"({"nulo":null,"sim":true,"nao":false,"inteiro":7,"grande":4102444800000,)"
                                   R"("negativo":-12,"real":7.5,"texto":"abc","vazio":"",)"
                                   R"("objeto":{"b":[1,2],"a":"x"},"lista":[1,"dois",null]})");
    struct Case
    {
        const char* member;
        VarType type;
        Variant expected;
    };
    const Case cases[] = {
        {"ausente", VarType::Null, Variant::null()},
        {"nulo", VarType::Null, Variant::null()},
        {"sim", VarType::Boolean, Variant(true)},
        {"nao", VarType::Boolean, Variant(false)},
        {"inteiro", VarType::Int64, Variant(int64_t(7))},
        {"grande", VarType::Int64, Variant(int64_t(4102444800000))},
        {"negativo", VarType::Int64, Variant(int64_t(-12))},
        {"real", VarType::Double, Variant(7.5)},
        {"texto", VarType::OleStr, Variant(QStringLiteral("abc"))},
        {"vazio", VarType::OleStr, Variant(QString())},
        {"objeto", VarType::OleStr, Variant(QStringLiteral(R"({"a":"x","b":[1,2]})"))},
        {"lista", VarType::OleStr, Variant(QStringLiteral(R"([1,"dois",null])"))},
    };
    for (const Case& c : cases) {
        // Looking up "ausente" gives an undefined value, which becomes Null just like an explicit
        // null.
        const Variant v = JSONValueToVariant(json.value(QLatin1String(c.member)));
        // The type is checked besides the value, so a 7 that arrived as a Double would fail. Whole
        // numbers are Int64 whatever their size, and objects and arrays become their compact JSON
        // text.
        EXPECT_EQ(v.type(), c.type) << c.member;
        EXPECT_TRUE(v == c.expected) << c.member << ": " << v.toString().toStdString();
    }
}

TEST(JSONValueToVariantTest, DateAndTimestampWithoutOffsetAreLocalTime)
{
    struct Case
    {
        const char* text;
        DateTime expected;
    };
    // With no offset the digits are taken as they stand, whatever the zone of the machine. A date
    // alone means midnight, and dates before the 1899 epoch work too.
    const Case cases[] = {
        {"2024-03-05", Local(2024, 3, 5, 0, 0, 0, 0)},
        {"2024-03-05T14:07:09.120", Local(2024, 3, 5, 14, 7, 9, 120)},
        {"2024-03-05T14:07:09", Local(2024, 3, 5, 14, 7, 9, 0)},
        {"1899-12-29T06:00:00.000", Local(1899, 12, 29, 6, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Variant v = FromText(QString::fromLatin1(c.text));
        EXPECT_EQ(v.type(), VarType::Date) << c.text;
        EXPECT_EQ(v.toDateTime(), c.expected) << c.text;
    }
}

TEST_F(JSONValueInFixedZone, TimestampsWithOffsetBecomeTheStationsLocalTime)
{
    struct Case
    {
        const char* text;
        DateTime expected; // local time at UTC-3
    };
    // Each time goes to UTC first and then three hours back. 14:07:09-05:30 is 19:37:09 in UTC and
    // 16:37:09 at the station; 14:07:09+02:00 is 12:07:09 and then 09:07:09. The last row lands on
    // the 29th because 2024 is a leap year.
    const Case cases[] = {
        {"2024-03-05T14:07:09.120Z", Local(2024, 3, 5, 11, 7, 9, 120)},
        {"2024-03-05T14:07:09Z", Local(2024, 3, 5, 11, 7, 9, 0)},
        {"2024-03-05T14:07:09.120-03:00", Local(2024, 3, 5, 14, 7, 9, 120)},
        {"2024-03-05T14:07:09.120+02:00", Local(2024, 3, 5, 9, 7, 9, 120)},
        {"2024-03-05T14:07:09-05:30", Local(2024, 3, 5, 16, 37, 9, 0)},
        {"2024-03-01T01:30:00.000Z", Local(2024, 2, 29, 22, 30, 0, 0)}, // crosses back into February
    };
    for (const Case& c : cases) {
        const Variant v = FromText(QString::fromLatin1(c.text));
        EXPECT_EQ(v.type(), VarType::Date) << c.text;
        EXPECT_EQ(v.toDateTime(), c.expected)
            << c.text << " gave " << v.toDateTime().toQDateTime().toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(JSONValueToVariantTest, SameInstantInAnyOffsetGivesTheSameLocalTime)
{
    // Independent of the machine's time zone.
    const Variant utc = FromText(QStringLiteral("2024-07-10T20:15:30.250Z"));
    // Qt computes the expected local time from the same instant, so the test holds in whatever
    // zone it runs. 20:15:30 UTC is 17:15:30 at -03:00 and 01:45:30 of the next day at +05:30.
    const QDateTime expected(QDate(2024, 7, 10), QTime(20, 15, 30, 250), QTimeZone::utc());
    EXPECT_EQ(utc.toDateTime(), DateTime::fromQDateTime(expected.toLocalTime()));
    EXPECT_EQ(FromText(QStringLiteral("2024-07-10T17:15:30.250-03:00")).toDateTime(), utc.toDateTime());
    EXPECT_EQ(FromText(QStringLiteral("2024-07-11T01:45:30.250+05:30")).toDateTime(), utc.toDateTime());
}

TEST(JSONValueToVariantTest, TextThatIsNotEntirelyADateStaysText)
{
    // The whole text must have the shape, to the last character: one trailing blank, seven
    // fraction digits, an offset without its colon or one-digit months are enough to leave it
    // alone. No error is raised for these.
    const char* texts[] = {
        "Vencimento 2024-03-05",      // date after other characters
        "x2024-03-05T14:07:09.120Z",
        "2024-03-05 vencido",          // date followed by other characters
        "2024-03-05T14:07:09.120Z ",
        "T14:07:09.120Z",              // time alone
        "2024-03-05T14:07",            // no seconds
        "2024-03-05T14:07:09.1234567Z",
        "2024-03-05T14:07:09+0300",
        "05/03/2024",
        "2024-3-5",
    };
    for (const char* text : texts) {
        const Variant v = FromText(QString::fromLatin1(text));
        EXPECT_EQ(v.type(), VarType::OleStr) << text;
        EXPECT_EQ(v.toString(), QString::fromLatin1(text));
    }
}

TEST(JSONValueToVariantTest, ImpossibleDatesAndTimesRaiseConvertError)
{
    // These have the right shape, so they are not left as text: a caller passing on foreign JSON
    // must be ready for the exception. The offset is checked as well, and +15:00 is already out of
    // range.
    const char* texts[] = {
        "2024-13-05",
        "2023-02-29",
        "2024-02-30T10:00:00Z",
        "2024-03-05T25:00:00.000Z",
        "2024-03-05T10:61:00",
        "2024-03-05T10:00:00+24:00",
        "2024-03-05T10:00:00+15:00",
    };
    for (const char* text : texts)
        EXPECT_THROW(FromText(QString::fromLatin1(text)), EConvertError) << text;
}
