/*
 * Runs TIBSQL, TIBStoredProc and TIBQuery against a real database and checks how values,
 * parameters, columns, row counts and errors pass through them. The fixture supplies a connection
 * and a transaction, Sql builds a statement on them, and Row reads one TESTE_TIPOS record back by
 * ID. Most tests write with one statement and read with another, so a value has to survive the
 * trip to the server. Refusals are checked twice: by the exception and by the absence of the row.
 */
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "core/Exceptions.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/IBStoredProc.h"

using core::DateTime;
using core::Variant;
using platform::EDatabaseError;
using platform::FieldType;
using platform::TIBSQL;
using platform::TIBStoredProc;
using platform::TIBTransaction;

namespace {

// Parameters carry the names of their columns, so tests can address a column by its name. Those
// left unset go in as Null, which the Null test relies on.
const QString kInsertAll = QStringLiteral(
    "insert into TESTE_TIPOS (ID, N_SMALLINT, N_INTEGER, N_BIGINT, N_NUMERIC, N_DECIMAL, N_NUMERIC_CURTO,\n"
    "  N_DOUBLE, T_CHAR, T_VARCHAR, D_DATE, D_TIME, D_TIMESTAMP, L_BOOLEAN, B_TEXTO, B_BINARIO)\n"
    "values (:ID, :N_SMALLINT, :N_INTEGER, :N_BIGINT, :N_NUMERIC, :N_DECIMAL, :N_NUMERIC_CURTO,\n"
    "  :N_DOUBLE, :T_CHAR, :T_VARCHAR, :D_DATE, :D_TIME, :D_TIMESTAMP, :L_BOOLEAN, :B_TEXTO, :B_BINARIO)");

class IBSQLTest : public dbtest::DbTransactionTest
{
protected:
    // Sets the text and nothing more: the caller fills the parameters and runs it. The statement
    // uses the fixture's connection and transaction, so it sees rows of the same test that are not
    // committed.
    std::unique_ptr<TIBSQL> Sql(const QString& text)
    {
        auto q = std::make_unique<TIBSQL>(m_db.get(), m_t.get());
        q->SetSQL(text);
        return q;
    }

    // Returns the statement already run, standing on the row, or at Eof when the ID does not
    // exist. Callers check Eof before reading fields.
    std::unique_ptr<TIBSQL> Row(int id)
    {
        auto q = Sql(QStringLiteral("select * from TESTE_TIPOS where ID = :ID"));
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q->ExecQuery();
        return q;
    }

};

// Starts with a zero byte, so code that treated the blob as a terminated string would lose its
// whole content.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

TEST_P(IBSQLTest, EveryColumnTypeRoundTrips)
{
    // A leap day, which a wrong calendar conversion would move to the next month.
    const DateTime date = DateTime::encodeDate(2024, 2, 29);
    const DateTime time = DateTime::encodeTime(23, 59, 58, 123);
    const DateTime stamp = DateTime::encodeDateTime(1999, 12, 31, 8, 5, 7, 250);
    // 15 characters repeated 5000 times are 75,000, more than the 65,535 bytes that one blob
    // segment can hold.
    const QString longText = QStringLiteral("Pão de açúcar; ").repeated(5000); // several blob segments

    auto ins = Sql(kInsertAll);
    // Taking a Variant lets the calls below pass integers, floating numbers, texts, dates and
    // bytes through the same SetValue path.
    auto set = [&](const char* name, const Variant& v) { ins->ParamByName(QString::fromLatin1(name)).SetValue(v); };
    set("ID", 1);
    set("N_SMALLINT", -32768);
    set("N_INTEGER", 2147483647);
    set("N_BIGINT", int64_t(9007199254740993LL));
    set("N_NUMERIC", 1234567890123.45);
    set("N_DECIMAL", QStringLiteral("-0.0001"));
    set("N_NUMERIC_CURTO", QStringLiteral("12.35")); // rounds to the column's one decimal
    set("N_DOUBLE", 0.1);
    set("T_CHAR", QStringLiteral("ab  "));
    set("T_VARCHAR", QStringLiteral("  çÃo  "));
    set("D_DATE", date);
    set("D_TIME", time);
    set("D_TIMESTAMP", stamp);
    set("L_BOOLEAN", true);
    set("B_TEXTO", longText);
    set("B_BINARIO", Variant::bytes(AllBytes()));
    ins->ExecQuery();
    EXPECT_EQ(ins->RowsAffected(), 1);

    auto q = Row(1);
    ASSERT_FALSE(q->Eof());
    auto f = [&](const char* name) { return q->FieldByName(QString::fromLatin1(name)); };
    EXPECT_EQ(f("N_SMALLINT").type(), core::VarType::Integer);
    EXPECT_EQ(f("N_SMALLINT").toInt(), -32768);
    EXPECT_EQ(f("N_INTEGER").toInt(), 2147483647);
    EXPECT_EQ(f("N_BIGINT").type(), core::VarType::Int64);
    // This is 2 to the 53rd plus 1, which a double cannot hold: a conversion through floating
    // point on the way would give ...992.
    EXPECT_EQ(f("N_BIGINT").toInt64(), 9007199254740993LL);
    EXPECT_EQ(f("N_NUMERIC").type(), core::VarType::Double);
    EXPECT_EQ(f("N_NUMERIC").toDouble(), 1234567890123.45);
    EXPECT_EQ(f("N_DECIMAL").toDouble(), -0.0001);
    // 12.35 goes in as text and comes back as 12.4, so the rounding to one decimal is away from
    // zero at the half.
    EXPECT_EQ(f("N_NUMERIC_CURTO").toDouble(), 12.4);
    EXPECT_EQ(f("N_DOUBLE").toDouble(), 0.1);
    EXPECT_EQ(f("T_CHAR").toString(), QStringLiteral("ab")); // CHAR loses its padding
    // The blanks at both ends are part of a VARCHAR value, unlike the trailing ones of the CHAR
    // above.
    EXPECT_EQ(f("T_VARCHAR").toString(), QStringLiteral("  çÃo  "));
    EXPECT_EQ(f("D_DATE").type(), core::VarType::Date);
    EXPECT_EQ(f("D_DATE").toDateTime(), date);
    // Times are compared with a tolerance, since the time of day is a fraction and need not come
    // back bit for bit; the date above must be exact.
    EXPECT_NEAR(f("D_TIME").toDateTime().value(), time.value(), 1e-9);
    EXPECT_NEAR(f("D_TIMESTAMP").toDateTime().value(), stamp.value(), 1e-9);
    EXPECT_EQ(f("L_BOOLEAN").type(), core::VarType::Boolean);
    EXPECT_TRUE(f("L_BOOLEAN").toBool());
    EXPECT_EQ(f("B_TEXTO").toString(), longText);
    EXPECT_EQ(f("B_BINARIO").type(), core::VarType::Bytes);
    EXPECT_EQ(f("B_BINARIO").toBytes(), AllBytes());
    // The ID picks a single row, so the next step must reach the end.
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_P(IBSQLTest, NullsRoundTripAndUnsetParamsAreNull)
{
    auto ins = Sql(kInsertAll);
    ins->ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    // Sets Null on purpose, while the other columns get theirs from parameters that were not
    // touched; both ways must store the same.
    ins->ParamByName(QStringLiteral("T_VARCHAR")).SetValue(Variant::null());
    ins->ExecQuery();

    auto q = Row(2);
    ASSERT_FALSE(q->Eof());
    // Starts at 1 because column 0 is the ID, the one column given a value.
    for (int i = 1; i < q->FieldCount(); ++i)
        EXPECT_TRUE(q->Field(i).isNull()) << q->Columns()[static_cast<size_t>(i)].name.toStdString();
    EXPECT_EQ(q->Field(0).toInt(), 2);
}

TEST_P(IBSQLTest, ColumnsDescribeTheSchemaTypes)
{
    // No row has this ID in the test. The column descriptions must be there even when the result
    // is empty.
    auto q = Row(0);
    // The size is the declared length for CHAR and VARCHAR and 0 for the other types; the scale is
    // the number of decimals, given as a positive number.
    struct Expected
    {
        const char* name;
        FieldType type;
        int size;
        int scale;
    };
    const Expected expected[] = {
        {"ID", FieldType::Integer, 0, 0},           {"N_SMALLINT", FieldType::SmallInt, 0, 0},
        {"N_INTEGER", FieldType::Integer, 0, 0},    {"N_BIGINT", FieldType::BigInt, 0, 0},
        {"N_NUMERIC", FieldType::Numeric, 0, 2},    {"N_DECIMAL", FieldType::Numeric, 0, 4},
        {"N_NUMERIC_CURTO", FieldType::Numeric, 0, 1}, {"N_DOUBLE", FieldType::Double, 0, 0},
        {"T_CHAR", FieldType::Char, 10, 0},         {"T_VARCHAR", FieldType::VarChar, 60, 0},
        {"D_DATE", FieldType::Date, 0, 0},          {"D_TIME", FieldType::Time, 0, 0},
        {"D_TIMESTAMP", FieldType::Timestamp, 0, 0}, {"L_BOOLEAN", FieldType::Boolean, 0, 0},
        {"B_TEXTO", FieldType::TextBlob, 0, 0},     {"B_BINARIO", FieldType::BinaryBlob, 0, 0},
    };
    // Must hold before the loop, which uses the same index in both lists.
    ASSERT_EQ(q->FieldCount(), static_cast<int>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const platform::ColumnInfo& c = q->Columns()[i];
        EXPECT_EQ(c.name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(c.relation, QStringLiteral("TESTE_TIPOS"));
        EXPECT_EQ(c.type, expected[i].type) << expected[i].name;
        EXPECT_EQ(c.size, expected[i].size) << expected[i].name;
        EXPECT_EQ(c.scale, expected[i].scale) << expected[i].name;
    }
    // The ID is the key and cannot be Null; the column after it can.
    EXPECT_FALSE(q->Columns()[0].nullable);
    EXPECT_TRUE(q->Columns()[1].nullable);
    // Lookup ignores letter case and counts from 0, so T_CHAR, the ninth column, is 8.
    EXPECT_EQ(q->FieldIndex(QStringLiteral("t_char")), 8);
    EXPECT_EQ(q->FieldIndex(QStringLiteral("NAO_EXISTE")), -1);
    // FieldIndex answers an unknown name with -1, while FieldByName throws, so a mistyped name
    // cannot pass for an empty value.
    EXPECT_THROW(q->FieldByName(QStringLiteral("NAO_EXISTE")), EDatabaseError);
}

// Text goes to the server in ISO8859_1: one byte per accented letter, as written.
TEST_P(IBSQLTest, TextUsesTheConnectionCharacterSet)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_VARCHAR, B_TEXTO) values (:ID, :T, :B)"));
    ins->ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    ins->ParamByName(QStringLiteral("T")).SetAsString(QStringLiteral("ação ÀÿÇ«»5"));
    ins->ParamByName(QStringLiteral("B")).SetAsString(QStringLiteral("né ü"));
    ins->ExecQuery();
    auto q = Sql(QStringLiteral("select T_VARCHAR, octet_length(T_VARCHAR), B_TEXTO, 'é' from TESTE_TIPOS where ID = 3"));
    q->ExecQuery();
    EXPECT_EQ(q->Field(0).toString(), QStringLiteral("ação ÀÿÇ«»5"));
    // The text has 11 characters, 7 of them outside ASCII. In UTF-8 those would take two bytes
    // each and the length would be 18.
    EXPECT_EQ(q->Field(1).toInt(), 11);
    EXPECT_EQ(q->Field(2).toString(), QStringLiteral("né ü"));
    EXPECT_EQ(q->Field(3).toString(), QStringLiteral("é")); // literals in the SQL text too
}

// What a Latin-1 connection cannot hold: the common typographic characters are written as
// their plain equivalents; anything else is refused before the statement runs, naming the
// parameter, in a VARCHAR and in a text blob alike. Nothing is written as "?".
TEST_P(IBSQLTest, TextTheConnectionCannotHoldIsMadePlainOrRefused)
{
    // A row has either stored or refused filled in; the other is null, and the checks below use
    // that to know which result to expect.
    struct Case
    {
        const char* text;
        const char* stored;  // nullptr: refused
        const char* refused; // the character named
    };
    const Case cases[] = {
        {"CAFÉ – “bom”", "CAFÉ - \"bom\"", nullptr},
        {"‘a’ — b… c\u00A0d −1 ‐‑‒― „x‟ ‚y‛\u202Fz", "'a' - b... c d -1 ---- \"x\" 'y' z", nullptr},
        {"Pão de açúcar ÀÿÇ °ºª §", "Pão de açúcar ÀÿÇ °ºª §", nullptr},
        {"😀", nullptr, "😀"},
        {"PREÇO €5", nullptr, "€"},
        {"a – b 🍕 c", nullptr, "🍕"},
        {"ação \u0152uvre", nullptr, "\u0152"},
    };
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_VARCHAR, B_TEXTO) values (:ID, :DESCRICAO, :OBS)"));
    auto read = Sql(QStringLiteral("select T_VARCHAR, B_TEXTO from TESTE_TIPOS where ID = :ID"));
    // Each pair of text and parameter takes the next number, so 7 texts and 2 parameters use 101
    // to 114 and no attempt can find another's row.
    int id = 100;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const char* param : {"DESCRICAO", "OBS"}) {
            ++id;
            ins->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            // Both texts are first set to a harmless "x" and then one is replaced, so a refusal
            // can come only from the parameter under test and the name in the message can be
            // checked.
            ins->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("x"));
            ins->ParamByName(QStringLiteral("OBS")).SetAsString(QStringLiteral("x"));
            ins->ParamByName(QString::fromLatin1(param)).SetAsString(text);
            try {
                ins->ExecQuery();
                // Reached when the statement ran, which is right only for a text with a stored
                // form.
                EXPECT_NE(c.stored, nullptr) << c.text << " accepted in " << param;
            } catch (const core::EValidationError& e) {
                EXPECT_EQ(c.stored, nullptr) << c.text << " refused in " << param;
                if (c.refused) {
                    EXPECT_EQ(e.message(), QStringLiteral("O campo %1 contém caractere não aceito pelo banco de dados: \"%2\"")
                                               .arg(QString::fromLatin1(param), QString::fromUtf8(c.refused)));
                }
            }
            read->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            read->ExecQuery();
            // After a refusal the row must not exist at all, not even with the harmless column
            // filled.
            if (!c.stored) {
                EXPECT_TRUE(read->Eof()) << c.text << ": something was written";
                continue;
            }
            ASSERT_FALSE(read->Eof()) << c.text;
            // The std::string makes this a comparison of texts; two char pointers would be
            // compared by address.
            EXPECT_EQ(read->FieldByName(QString::fromLatin1(param == std::string("OBS") ? "B_TEXTO" : "T_VARCHAR"))
                          .toString(),
                      QString::fromUtf8(c.stored))
                << c.text << " in " << param;
            // The cursor still stands on the row, and the same statement runs again with the next
            // ID.
            read->Close();
        }
    }
}

// A connection whose character set holds the text gets it as it is: nothing made plain,
// nothing refused that the set can hold.
TEST_P(IBSQLTest, OtherConnectionCharacterSetsTakeWhatTheyHold)
{
    // The texts go beyond Latin-1, so a connection that kept the old character set would change or
    // refuse them and fail the row.
    struct Case
    {
        const char* charset;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"UTF8", "CAFÉ – “bom”… 😀 €", false},
        {"WIN1252", "CAFÉ – “bom”… € ‘a’", false},
        {"WIN1252", "a 😀", true},
    };
    for (const Case& c : cases) {
        QStringList params = Params();
        // Depends on the backend's parameters spelling the setting exactly this way. If they did
        // not, nothing would be replaced and the connection would keep its former character set.
        params.replaceInStrings(QStringLiteral("lc_ctype=ISO8859_1"), QStringLiteral("lc_ctype=") + c.charset);
        // Database, transaction and statement are declared in this order so that they are
        // destroyed in reverse, with the database last.
        platform::TIBDatabase db;
        db.SetDatabaseName(Location());
        db.SetParams(params);
        db.Open();
        TIBTransaction t(&db);
        t.StartTransaction();
        TIBSQL sql(&db, &t);
        // The cast gives the parameter a type and a character set without needing a table column
        // in that set.
        sql.SetSQL(QStringLiteral("select cast(:TEXTO as varchar(60) character set %1) from RDB$DATABASE")
                       .arg(QString::fromLatin1(c.charset)));
        sql.ParamByName(QStringLiteral("TEXTO")).SetAsString(QString::fromUtf8(c.text));
        if (c.refused) {
            EXPECT_THROW(sql.ExecQuery(), core::EValidationError) << c.charset << " " << c.text;
            continue;
        }
        sql.ExecQuery();
        EXPECT_EQ(sql.Field(0).toString(), QString::fromUtf8(c.text)) << c.charset;
    }
}

// Markers inside strings and comments stay text; ":OLD_" names are ordinary parameters;
// a name used twice gets one value.
TEST_P(IBSQLTest, NamedParametersBindByName)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_VARCHAR, N_INTEGER) values (:ID, :TEXTO, :ID)"));
    // :ID appears twice in the text but counts once, so the parameters are ID and TEXTO.
    EXPECT_EQ(ins->Params().Count(), 2);
    // The name is given in lower case while the SQL has it in capitals; lookup must not depend on
    // case.
    ins->ParamByName(QStringLiteral("texto")).SetAsString(QStringLiteral("x"));
    ins->ParamByName(QStringLiteral("ID")).SetAsInteger(4);
    ins->ExecQuery();

    auto upd = Sql(QStringLiteral("update TESTE_TIPOS set ID = :ID, T_VARCHAR = ':NAO -- :NAO' /* :NAO */\n"
                                  "-- where :NAO\n"
                                  "where ID = :OLD_ID"));
    // ID and OLD_ID. The :NAO markers inside the string, the block comment and the line comment
    // must not be counted.
    EXPECT_EQ(upd->Params().Count(), 2);
    upd->ParamByName(QStringLiteral("ID")).SetAsInteger(5);
    upd->ParamByName(QStringLiteral("OLD_ID")).SetAsInteger(4);
    upd->ExecQuery();
    EXPECT_EQ(upd->RowsAffected(), 1);

    auto q = Row(5);
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("T_VARCHAR")).toString(), QStringLiteral(":NAO -- :NAO"));
    // The insert put the single :ID value in both ID and N_INTEGER. The update changed only ID to
    // 5, so the 4 left here proves that both places were bound.
    EXPECT_EQ(q->FieldByName(QStringLiteral("N_INTEGER")).toInt(), 4);

    // Changing the text keeps the values of the names that remain.
    upd->SetSQL(QStringLiteral("select count(*) from TESTE_TIPOS where ID = :ID"));
    EXPECT_EQ(upd->Params().Count(), 1);
    // Runs without setting ID again: the 5 from the update must have stayed, or the count would be
    // 0.
    upd->ExecQuery();
    EXPECT_EQ(upd->Field(0).toInt(), 1);

    // Parameters rebuilt by hand in another order still bind by name.
    auto dois = Sql(QStringLiteral("select count(*) from TESTE_TIPOS where ID = :ID and T_VARCHAR = :TEXTO"));
    // The list is rebuilt as TEXTO, ID while the SQL uses ID first. Binding by position would
    // compare the ID with the text.
    dois->Params().Clear();
    dois->Params().Add(QStringLiteral("TEXTO")).SetAsString(QStringLiteral(":NAO -- :NAO"));
    dois->Params().Add(QStringLiteral("ID")).SetAsInteger(5);
    dois->ExecQuery();
    EXPECT_EQ(dois->Field(0).toInt(), 1);
}

// Setting a text again, on the same object after another text or on a new object, gives that
// text's parameters: the values of names that remain are kept, a new object's are Null.
TEST_P(IBSQLTest, SettingATextAgainRebindsItsParameters)
{
    // The two texts share only :ID, and it stands in a different place in each, so both the
    // keeping of values and the order of the list can be checked.
    const QString contar = QStringLiteral("select count(*) from TESTE_TIPOS where ID = :ID and T_VARCHAR = :TEXTO");
    const QString porNumero = QStringLiteral("select count(*) from TESTE_TIPOS where N_INTEGER = :N or ID = :ID");
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_VARCHAR, N_INTEGER) values (:ID, :TEXTO, :N)"));
    ins->ParamByName(QStringLiteral("ID")).SetAsInteger(60);
    ins->ParamByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("sessenta"));
    ins->ParamByName(QStringLiteral("N")).SetAsInteger(600);
    ins->ExecQuery();
    // Runs the statement with whatever its parameters hold at that moment, so the result shows the
    // values really bound.
    auto contagem = [](TIBSQL& q) {
        q.ExecQuery();
        return q.Field(0).toInt();
    };

    auto q = Sql(contar);
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(60);
    q->ParamByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("sessenta"));
    EXPECT_EQ(contagem(*q), 1);

    q->SetSQL(porNumero);
    ASSERT_EQ(q->Params().Count(), 2);
    // The list follows the order of the new text, where N comes first; the kept value of ID has to
    // move to the second place.
    EXPECT_EQ(q->Params()[0].Name(), QStringLiteral("N"));
    EXPECT_TRUE(q->ParamByName(QStringLiteral("N")).IsNull());
    EXPECT_EQ(q->ParamByName(QStringLiteral("ID")).AsInteger(), 60);
    q->ParamByName(QStringLiteral("N")).SetAsInteger(600);
    // No row has ID -1, so the count of 1 can come only from N = 600.
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(-1);
    EXPECT_EQ(contagem(*q), 1); // by N

    q->SetSQL(contar);
    ASSERT_EQ(q->Params().Count(), 2);
    EXPECT_EQ(q->Params()[0].Name(), QStringLiteral("ID"));
    // The value carried over is the latest one, set while the other text was in place, not the 60
    // from the first run.
    EXPECT_EQ(q->ParamByName(QStringLiteral("ID")).AsInteger(), -1);
    EXPECT_TRUE(q->ParamByName(QStringLiteral("TEXTO")).IsNull()); // left with the other text
    // ID is -1 and TEXTO is Null here, and a comparison with Null is not true in SQL, so no row
    // matches.
    EXPECT_EQ(contagem(*q), 0);
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(60);
    q->ParamByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("sessenta"));
    EXPECT_EQ(contagem(*q), 1);
    q->SetSQL(contar); // the same text: the values stay
    EXPECT_EQ(contagem(*q), 1);

    auto outro = Sql(contar);
    EXPECT_TRUE(outro->ParamByName(QStringLiteral("ID")).IsNull());
    EXPECT_TRUE(outro->ParamByName(QStringLiteral("TEXTO")).IsNull());
    EXPECT_EQ(contagem(*outro), 0);
    outro->ParamByName(QStringLiteral("ID")).SetAsInteger(61);
    // The other object holds the same text with ID 61. If parameters were shared by text, this
    // would no longer be 60.
    EXPECT_EQ(q->ParamByName(QStringLiteral("ID")).AsInteger(), 60); // each object its own values
    EXPECT_EQ(contagem(*q), 1);
}

// One statement run again and again, given back to the cache between runs, with values of
// other forms each time (texts of other lengths, Null, numbers as text or as integers, the
// form of an earlier run again, a value refused before running): each row holds its values.
TEST_P(IBSQLTest, RunsWithValuesOfOtherFormsWriteEachAsGiven)
{
    // The first four values are what goes in and the last four what must be read back; they differ
    // where the column's type converts them.
    struct Caso
    {
        int id;
        Variant texto, numerico, duplo, inteiro;
        Variant textoLido, numericoLido, duploLido, inteiroLido;
    };
    const Variant nulo = Variant::null();
    // Row 74 stores the integer 12345 as text and the text "8.10" as a number; row 75 shows that
    // an empty text is not turned into Null; row 76 fills the 60 characters completely and repeats
    // the number forms of row 70.
    const std::vector<Caso> casos{
        {70, Variant("a"), Variant(1.25), Variant(2.5), Variant(1), Variant("a"), Variant(1.25), Variant(2.5),
         Variant(1)},
        {71, Variant("abcdefghij"), Variant(3), Variant("4.75"), Variant("12"), Variant("abcdefghij"), Variant(3.0),
         Variant(4.75), Variant(12)},
        {72, nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo},
        {73, Variant("b"), Variant(-0.5), Variant(7), Variant(-3), Variant("b"), Variant(-0.5), Variant(7.0),
         Variant(-3)},
        {74, Variant(12345), Variant("8.10"), nulo, Variant(0), Variant("12345"), Variant(8.1), nulo, Variant(0)},
        {75, Variant(""), nulo, Variant(1e10), nulo, Variant(""), nulo, Variant(1e10), nulo},
        {76, Variant(QString(60, u'x')), Variant(1.25), Variant(2.5), Variant(1), Variant(QString(60, u'x')),
         Variant(1.25), Variant(2.5), Variant(1)},
    };
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_VARCHAR, N_NUMERIC, N_DOUBLE, N_INTEGER)\n"
                                  "values (:ID, :TEXTO, :NUMERICO, :DUPLO, :INTEIRO)"));
    // Sets the five parameters afresh on each run, so a wrong value in a row can come only from
    // what the statement kept about the previous forms.
    auto rodar = [&](int id, const Variant& texto, const Variant& numerico, const Variant& duplo,
                     const Variant& inteiro) {
        ins->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        ins->ParamByName(QStringLiteral("TEXTO")).SetValue(texto);
        ins->ParamByName(QStringLiteral("NUMERICO")).SetValue(numerico);
        ins->ParamByName(QStringLiteral("DUPLO")).SetValue(duplo);
        ins->ParamByName(QStringLiteral("INTEIRO")).SetValue(inteiro);
        ins->ExecQuery();
        // Gives the statement back, so the next run takes it up again from the cache. A refused
        // run leaves at the exception and skips this, so the run after it starts from a statement
        // that is still prepared.
        ins->Unprepare();
    };
    for (const Caso& c : casos) {
        // Each accepted run is followed by a refused one under ID + 100, so the next row is
        // written right after a failure.
        rodar(c.id, c.texto, c.numerico, c.duplo, c.inteiro);
        // Too long for the column: refused before running, the next run unharmed.
        EXPECT_THROW(rodar(c.id + 100, Variant(QString(61, u'y')), c.numerico, c.duplo, c.inteiro),
                     platform::EValorNaoCabe);
    }
    for (const Caso& c : casos) {
        // Adds the row's ID to the failure messages inside this loop, since the lines are the same
        // for the whole table.
        SCOPED_TRACE(c.id);
        auto q = Sql(QStringLiteral("select T_VARCHAR, N_NUMERIC, N_DOUBLE, N_INTEGER from TESTE_TIPOS where ID = :ID"));
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(c.id);
        q->ExecQuery();
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->Field(0), c.textoLido);
        // Compared as a Variant and not as a double, so the same line also serves the rows that
        // hold Null.
        EXPECT_EQ(q->Field(1), c.numericoLido);
        EXPECT_EQ(q->Field(2), c.duploLido);
        EXPECT_EQ(q->Field(3), c.inteiroLido);
    }
    // The refused runs used IDs 170 to 176; none may have left a row.
    auto recusadas = Sql(QStringLiteral("select count(*) from TESTE_TIPOS where ID >= 170"));
    recusadas->ExecQuery();
    EXPECT_EQ(recusadas->Field(0).toInt(), 0);
}

TEST_P(IBSQLTest, RowsAffectedCountsTheRowsOfTheStatement)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, N_INTEGER) values (:ID, :N)"));
    // -1 means that nothing has run yet, which differs from a run that touched 0 rows.
    EXPECT_EQ(ins->RowsAffected(), -1);
    for (int id = 10; id < 15; ++id) {
        ins->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        // IDs 10 to 14 give 0, 1, 0, 1, 0, so the update for 0 finds 3 rows.
        ins->ParamByName(QStringLiteral("N")).SetAsInteger(id % 2);
        ins->ExecQuery();
    }
    auto upd = Sql(QStringLiteral("update TESTE_TIPOS set N_SMALLINT = 1 where N_INTEGER = :N"));
    upd->ParamByName(QStringLiteral("N")).SetAsInteger(0);
    upd->ExecQuery();
    EXPECT_EQ(upd->RowsAffected(), 3);
    auto del = Sql(QStringLiteral("delete from TESTE_TIPOS where ID >= 10"));
    del->ExecQuery();
    EXPECT_EQ(del->RowsAffected(), 5);
    // The second run finds nothing left. Its 0 must replace the 5 of the first.
    del->ExecQuery();
    EXPECT_EQ(del->RowsAffected(), 0);
}

// The count is asked of the server when read: read late, after other statements ran and its
// cursor-less statement was closed, it is still this statement's last execution's.
TEST_P(IBSQLTest, RowsAffectedReadLateIsTheStatementsOwn)
{
    // Copies the rows from :DE to :ATE with 100 added to the ID, so one execution inserts several
    // rows and its count differs from that of a plain insert.
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, N_INTEGER) select ID + 100, 7 from TESTE_TIPOS "
                                  "where ID between :DE and :ATE"));
    auto base = Sql(QStringLiteral("insert into TESTE_TIPOS (ID) values (:ID)"));
    // Creates IDs 40 to 43, while the copy below stops at 42. Its count of 3 therefore cannot be
    // confused with the 4 rows made here.
    for (int id = 40; id < 44; ++id) {
        base->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        base->ExecQuery();
    }
    ins->ParamByName(QStringLiteral("DE")).SetAsInteger(40);
    ins->ParamByName(QStringLiteral("ATE")).SetAsInteger(42);
    ins->ExecQuery();
    // Closed before its count has been read; the update and the select then run in between.
    ins->Close();
    auto upd = Sql(QStringLiteral("update TESTE_TIPOS set N_SMALLINT = 2 where N_INTEGER = 7"));
    upd->ExecQuery();
    auto contagem = Sql(QStringLiteral("select count(*) from TESTE_TIPOS where N_INTEGER = 7"));
    contagem->ExecQuery();
    EXPECT_EQ(contagem->Field(0).toInt(), 3);
    EXPECT_EQ(ins->RowsAffected(), 3);
    EXPECT_EQ(upd->RowsAffected(), 3);
    // Four runs of one row each: the count belongs to the last run and is not a total.
    EXPECT_EQ(base->RowsAffected(), 1);
    // Read twice, the same answer.
    EXPECT_EQ(ins->RowsAffected(), 3);
    // A new text forgets it.
    ins->SetSQL(QStringLiteral("delete from TESTE_TIPOS where N_INTEGER = 7"));
    EXPECT_EQ(ins->RowsAffected(), -1);
    ins->ExecQuery();
    // The three copied rows, now counted for the new text of the same object.
    EXPECT_EQ(ins->RowsAffected(), 3);
}

TEST_P(IBSQLTest, CursorReadsEveryRowInOrder)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID) values (:ID)"));
    for (int id : {30, 31, 32}) {
        ins->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        ins->ExecQuery();
    }
    auto q = Sql(QStringLiteral("select ID from TESTE_TIPOS where ID between 30 and 39 order by ID desc"));
    QList<int> ids;
    // ExecQuery already stands on the first row, so the body reads before Next is called; calling
    // Next first would lose ID 32.
    for (q->ExecQuery(); !q->Eof(); q->Next())
        ids << q->Field(0).toInt();
    EXPECT_EQ(ids, (QList<int>{32, 31, 30}));
    q->Close();
    // Starting again must give the first row anew, not go on from the end reached by the loop.
    q->ExecQuery(); // runs again after Close
    EXPECT_EQ(q->Field(0).toInt(), 32);
}

// Values that do not fit the parameter's type are refused with a clear message instead
// of being stored as something else; the server's own refusals keep its codes.
TEST_P(IBSQLTest, BadValuesAreErrors)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, N_NUMERIC) values (:ID, :V)"));
    ins->ParamByName(QStringLiteral("ID")).SetAsInteger(40);
    // A decimal comma is not accepted in a text bound to a numeric column. The error must quote
    // the value and name the parameter, so that the user can find the field.
    ins->ParamByName(QStringLiteral("V")).SetAsString(QStringLiteral("12,5"));
    try {
        ins->ExecQuery();
        FAIL() << "no error";
    } catch (const core::EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'12,5'"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("V"))) << e.what();
    }
    auto count = Sql(QStringLiteral("select count(*) from TESTE_TIPOS where ID = 40"));
    count->ExecQuery();
    EXPECT_EQ(count->Field(0).toInt(), 0);

    auto small = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, N_SMALLINT) values (41, :V)"));
    // A SMALLINT ends at 32767, so the value would not survive being stored in 16 bits.
    small->ParamByName(QStringLiteral("V")).SetAsInteger(40000);
    EXPECT_THROW(small->ExecQuery(), platform::EValorNaoCabe);

    auto longText = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_CHAR) values (42, :V)"));
    // Eleven characters for a CHAR of ten.
    longText->ParamByName(QStringLiteral("V")).SetAsString(QStringLiteral("12345678901"));
    EXPECT_THROW(longText->ExecQuery(), platform::EValorNaoCabe);

    auto dup = Sql(QStringLiteral("insert into TESTE_TIPOS (ID) values (43)"));
    // The first run has to succeed, so that the second one breaks the primary key.
    dup->ExecQuery();
    try {
        dup->ExecQuery();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
        // -803 is the server's SQL code for a duplicate key. The error must also keep the name of
        // the constraint, which tells callers which key was broken.
        EXPECT_EQ(e.SqlCode(), -803);
        EXPECT_TRUE(e.message().contains(QStringLiteral("PK_TESTE_TIPOS"))) << e.what();
    }

    auto syntax = Sql(QStringLiteral("selec 1 from rdb$database"));
    try {
        syntax->ExecQuery();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // -104 is the server's code for a statement it cannot parse; the offending word must
        // remain in the message.
        EXPECT_EQ(e.SqlCode(), -104);
        EXPECT_TRUE(e.message().contains(QStringLiteral("selec"))) << e.what();
    }
}

// A value its parameter cannot hold is refused before the statement runs, naming the
// parameter, in Portuguese; blanks past the length are not counted, as the server drops
// them; characters count, not bytes.
TEST_P(IBSQLTest, ValuesTheParameterCannotHoldAreRefusedBeforeRunning)
{
    struct Case
    {
        const char* column;
        core::Variant value;
        const char* refusal; // nullptr: stored
    };
    // Templates for the limit and the actual length. Filled with 10 and 11, the text says that at
    // most 10 characters are accepted and that the value has 11.
    const QString tooLong = QStringLiteral("O valor informado não cabe no campo V: são aceitos no máximo %1 caracteres "
                                           "e o valor tem %2.");
    const QString number = QStringLiteral("O valor informado não cabe no campo V: o número está fora dos limites do "
                                          "campo.");
    // The table below keeps pointers into these strings, so they must stay alive and unchanged for
    // as long as the table is used.
    const std::string t11 = tooLong.arg(10).arg(11).toStdString();
    const std::string t61 = tooLong.arg(60).arg(61).toStdString();
    const std::string t400 = tooLong.arg(10).arg(400).toStdString();
    const std::string n = number.toStdString();
    // Rows come in pairs around the limits. 3276.8 with one decimal is held as 32768, one past 16
    // bits; 400 zeros before a 7 are still the number 7; a double takes 300 nines but not 400, as
    // it ends near 1.8e308.
    const Case cases[] = {
        {"T_CHAR", Variant(QStringLiteral("12345678901")), t11.c_str()},
        {"T_CHAR", Variant(QString(400, u'9')), t400.c_str()},
        {"T_CHAR", Variant(QStringLiteral("1234567890") + QString(400, u' ')), nullptr},
        {"T_VARCHAR", Variant(QString(60, QChar(0xE9))), nullptr},
        {"T_VARCHAR", Variant(QString(61, QChar(0xE9))), t61.c_str()},
        {"N_SMALLINT", Variant(40000), n.c_str()},
        {"N_SMALLINT", Variant(-32768), nullptr},
        {"N_INTEGER", Variant(QStringLiteral("2147483648")), n.c_str()},
        {"N_INTEGER", Variant(QString(400, u'9')), n.c_str()},
        {"N_INTEGER", Variant(QString(400, u'0') + u'7'), nullptr},
        {"N_BIGINT", Variant(QStringLiteral("-99999999999999999999")), n.c_str()},
        {"N_NUMERIC_CURTO", Variant(3276.8), n.c_str()},
        {"N_DOUBLE", Variant(QString(400, u'9')), n.c_str()},
        {"N_DOUBLE", Variant(QString(300, u'9')), nullptr},
    };
    int id = 500;
    for (const Case& c : cases) {
        // Cuts the value to 20 characters, since some of them have 400.
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().left(20).toStdString());
        ++id;
        auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, %1) values (:ID, :V)").arg(QLatin1String(c.column)));
        ins->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        ins->ParamByName(QStringLiteral("V")).SetValue(c.value);
        if (c.refusal) {
            try {
                ins->ExecQuery();
                // Unlike FAIL, this does not leave the test, so the remaining rows are still
                // tried.
                ADD_FAILURE() << "stored";
            } catch (const platform::EValorNaoCabe& e) {
                EXPECT_EQ(e.message().toStdString(), c.refusal);
            }
        } else {
            EXPECT_NO_THROW(ins->ExecQuery());
        }
        auto count = Sql(QStringLiteral("select count(*) from TESTE_TIPOS where ID = :ID"));
        count->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        count->ExecQuery();
        // An exception alone is not enough: a refused value must leave no row, and an accepted one
        // exactly one.
        EXPECT_EQ(count->Field(0).toInt(), c.refusal ? 0 : 1);
    }
}

// A query told so opens with its columns and no rows when a value cannot fit (equality,
// STARTING WITH, LIKE); otherwise the refusal reaches the caller.
TEST_P(IBSQLTest, QueriesForLookupsFindNothingForValuesThatCannotFit)
{
    auto ins = Sql(QStringLiteral("insert into TESTE_TIPOS (ID, T_CHAR) values (1, 'ABC')"));
    ins->ExecQuery();
    for (const char* condition : {"T_CHAR = :V", "T_CHAR starting with :V", "T_CHAR like :V"}) {
        SCOPED_TRACE(condition);
        platform::TIBQuery q(m_db.get(), m_t.get());
        q.SQL().SetText(QStringLiteral("select ID, T_CHAR from TESTE_TIPOS where ") + QLatin1String(condition));
        // 404 characters for a column of 10. In the LIKE condition it would be a valid pattern
        // that simply cannot match.
        q.ParamByName(QStringLiteral("V")).SetAsString(QStringLiteral("ABC%") + QString(400, u'X'));
        EXPECT_THROW(q.Open(), platform::EValorNaoCabe);
        // A refused Open must leave the query closed, so that it can be opened again after the
        // setting changes.
        EXPECT_FALSE(q.Active());
        q.SetNoRowsWhenValueDoesNotFit(true);
        q.Open();
        EXPECT_TRUE(q.Active());
        EXPECT_TRUE(q.IsEmpty());
        // The columns must be known although no row was fetched, since callers may rely on the
        // fields of an open query.
        EXPECT_EQ(q.FieldCount(), 2);
        q.Close();
        // Set aside blanks: an ordinary lookup.
        q.ParamByName(QStringLiteral("V")).SetAsString(QStringLiteral("ABC") + QString(400, u' '));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        q.Close();
    }
}

// The connection is open and the transaction exists but was not started. ExecQuery must refuse
// instead of starting it on its own.
TEST_P(IBSQLTest, StatementNeedsAnActiveTransaction)
{
    TIBTransaction idle(m_db.get());
    TIBSQL q(m_db.get(), &idle);
    q.SetSQL(QStringLiteral("select 1 from rdb$database"));
    EXPECT_THROW(q.ExecQuery(), EDatabaseError);
}

TEST_P(IBSQLTest, StoredProcedureOutputsByName)
{
    TIBStoredProc proc(m_db.get(), m_t.get());
    proc.SetStoredProcName(QStringLiteral("teste_soma"));
    proc.ParamByName(QStringLiteral("A")).SetAsInteger(6);
    proc.ParamByName(QStringLiteral("B")).SetAsInteger(7);
    // Counts the inputs only; the results are kept apart and read through OutputByName.
    EXPECT_EQ(proc.Params().Count(), 2);
    proc.ExecProc();
    ASSERT_EQ(proc.OutputCount(), 2);
    EXPECT_EQ(proc.OutputByName(QStringLiteral("SOMA")).toInt(), 13);
    EXPECT_EQ(proc.OutputByName(QStringLiteral("produto")).toInt(), 42);
    EXPECT_THROW(proc.OutputByName(QStringLiteral("NAO_EXISTE")), EDatabaseError);

    // Makes B Null while A keeps its 6. A sum with Null is Null, so this also shows that the 13 of
    // the first run is not left over.
    proc.ParamByName(QStringLiteral("B")).Clear();
    proc.ExecProc();
    EXPECT_TRUE(proc.OutputByName(QStringLiteral("SOMA")).isNull());

    TIBStoredProc missing(m_db.get(), m_t.get());
    // Setting an unknown name must pass without error; the failure belongs to ExecProc, where the
    // server is asked.
    missing.SetStoredProcName(QStringLiteral("NAO_EXISTE"));
    EXPECT_THROW(missing.ExecProc(), EDatabaseError);
}

// EXECUTE PROCEDURE through a plain statement gives its one row the same way.
TEST_P(IBSQLTest, ExecuteProcedureGivesOneRow)
{
    auto q = Sql(QStringLiteral("execute procedure TESTE_SOMA(:A, :B)"));
    // The arguments come as a text and as a floating number, and must be converted to what the
    // procedure takes: 2 + 3 gives 5.
    q->ParamByName(QStringLiteral("A")).SetAsString(QStringLiteral("2"));
    q->ParamByName(QStringLiteral("B")).SetAsFloat(3);
    q->ExecQuery();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("SOMA")).toInt(), 5);
    // The procedure gives a single row, so a loop written for a select also ends properly after
    // it.
    q->Next();
    EXPECT_TRUE(q->Eof());
}

// Repeats the whole suite for each database backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Db, IBSQLTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
