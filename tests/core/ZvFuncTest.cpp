/*
 * Pins down the observable results of a library of text, number, port, password and dataset
 * helpers, and of the exception families that go with it. Most tests walk a local table of inputs
 * and expected results, so a new case is usually one more row. The password tests run the two
 * conversions in both orders, the port tests write to a temporary file instead of hardware, and
 * the dataset tests pass a small fake to the helpers. Class relations are settled partly at
 * compile time by static_assert and partly at run time by throwing into a fixed chain of handlers.
 * The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <type_traits>
#include <unistd.h>

#include "core/AppPaths.h"
#include "core/Cp1252.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/VXExceptions.h"
#include "core/ZvFunc.h"

namespace {

namespace zv = core::zvfunc;

// ---- alignment -----------------------------------------------------------------------------

TEST(ZvFuncTest, AlignmentToAColumn)
{
    // The function pointer lets one table drive all three alignments. Text that is too long is
    // cut: AlignRight keeps its end, AlignLeft its beginning, AlignCenter a middle part that
    // starts at (excess - 1) / 2, so an excess of 3 skips one character. When centring needs an
    // odd number of blanks, the extra one goes to the left: "abc" in 6 gets two before and one
    // after.
    struct Case
    {
        QString (*align)(const QString&, int);
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {zv::AlignRight, "123", 6, "   123"},
        {zv::AlignRight, "1234567", 6, "234567"},
        {zv::AlignRight, "123456", 6, "123456"},
        {zv::AlignLeft, "123", 6, "123   "},
        {zv::AlignLeft, "1234567", 6, "123456"},
        {zv::AlignLeft, "abc", 0, ""},
        {zv::AlignCenter, "abc", 6, "  abc "},
        {zv::AlignCenter, "abcd", 6, " abcd "},
        {zv::AlignCenter, "abcdefg", 5, "abcde"},  // difference 2: first five
        {zv::AlignCenter, "abcdef", 5, "abcde"},   // difference 1
        {zv::AlignCenter, "abcdefgh", 5, "bcdef"}, // difference 3: from the second
        {zv::AlignCenter, "abcde", 5, "abcde"},
        {zv::AlignCenter, "", 3, "   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.align(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected))
            << c.text << " width " << c.width;
}

TEST(ZvFuncTest, PaddingWithAFillCharacterCountsCharactersNotBytes)
{
    EXPECT_EQ(zv::PadLeftWith(QStringLiteral("42"), 5, u'0'), QStringLiteral("00042"));
    // "Açaí" has four characters but six bytes in UTF-8. Counting bytes would find the width of 6
    // already reached and add no dots.
    EXPECT_EQ(zv::PadRightWith(QStringLiteral("Açaí"), 6, u'.'), QStringLiteral("Açaí.."));
    // Three fill characters are needed, and the odd one goes to the left, as in AlignCenter.
    EXPECT_EQ(zv::CenterWith(QStringLiteral("ÇÃ"), 5, u'*'), QStringLiteral("**ÇÃ*"));
    // Padding also cuts: of the nine characters the last five remain, so the result has exactly
    // the requested width.
    EXPECT_EQ(zv::PadLeftWith(QStringLiteral("São Paulo"), 5, u' '), QStringLiteral("Paulo"));
}

TEST(ZvFuncTest, RightCharsAndCopyFrom)
{
    // A count beyond the length gives the whole text, not an error and not padding.
    EXPECT_EQ(zv::RightChars(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    EXPECT_EQ(zv::RightChars(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(zv::RightChars(QStringLiteral("abc"), 0), QString());
    // Positions start at 1, so 3 means from "c". One past the end gives an empty text, and 0 is
    // treated like 1.
    EXPECT_EQ(zv::CopyFrom(QStringLiteral("abcdef"), 3), QStringLiteral("cdef"));
    EXPECT_EQ(zv::CopyFrom(QStringLiteral("abcdef"), 6), QStringLiteral("f"));
    EXPECT_EQ(zv::CopyFrom(QStringLiteral("abcdef"), 7), QString());
    EXPECT_EQ(zv::CopyFrom(QStringLiteral("abcdef"), 0), QStringLiteral("abcdef"));
}

// ---- justification -----------------------------------------------------------------------------

TEST(ZvFuncTest, JustifyWrapsAndSpreadsBlanksFromTheRight)
{
    // In the third row the first line breaks after "a b ", four characters short of 8. The four
    // blanks are dealt to the right gap, the left, the right and the left again, so both gaps grow
    // from one blank to three. The last line of a text is not stretched.
    struct Case
    {
        const char* text;
        int width;
        QStringList expected;
    } cases[] = {
        // Fits: one line, left alone.
        {"curto", 52, {QStringLiteral("curto")}},
        // Break at the last blank; three blanks added: after the break blank, then one
        // per gap to the left.
        {"aa bb cc dddd eeee", 12, {QStringLiteral("aa  bb  cc  "), QStringLiteral("dddd eeee")}},
        // More blanks to add than gaps: starts again at the right.
        {"a b ccccc", 8, {QStringLiteral("a   b   "), QStringLiteral("ccccc")}},
        // The character at the width is a blank: the line ends with it.
        {"abc def", 4, {QStringLiteral("abc "), QStringLiteral("def")}},
        // No blank to break at: hard breaks, lines without blanks stay as they are.
        {"abcdefghij", 4, {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
    };
    for (const auto& c : cases) {
        // A new list for each case keeps lines of an earlier case out of the comparison, whether
        // the function appends or replaces.
        QStringList lines;
        zv::JustifyText(QString::fromUtf8(c.text), lines, c.width, false);
        EXPECT_EQ(lines, c.expected) << c.text;
    }
}

TEST(ZvFuncTest, JustifyAParagraphAt52Columns)
{
    // The text mixes runs of blanks, a CR LF pair and trailing blanks, so cleaning and wrapping
    // are exercised together.
    const QString text = QStringLiteral(
        "Entregar   na portaria do condomínio,\r\nbloco B, apartamento 302. Em caso de ausência, "
        "deixar com o zelador e  avisar o cliente pelo telefone informado no cadastro da venda.  ");
    QStringList lines;
    zv::JustifyText(text, lines, 52, true);
    // This stops the test before last() could be called on an empty list, and makes sure the loop
    // below has full lines to measure.
    ASSERT_GE(lines.size(), 3);
    // The last line is left out because it keeps its natural length. The lines before it must fill
    // the 52 columns exactly.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines.at(i).size(), 52) << lines.at(i).toStdString();
    EXPECT_LE(lines.last().size(), 52);
    EXPECT_FALSE(lines.last().endsWith(u' '));
    // Only blanks were added: the words read the same, the line break a word boundary.
    EXPECT_EQ(lines.join(QString()).simplified(),
              QStringLiteral("Entregar na portaria do condomínio, bloco B, apartamento 302. Em caso de "
                             "ausência, deixar com o zelador e avisar o cliente pelo telefone informado "
                             "no cadastro da venda."));
}

TEST(ZvFuncTest, JustifyNormalizesBlanksLineBreaksAndControls)
{
    QStringList lines;
    // The literal is split before "dd" because a hexadecimal escape takes all the hex digits that
    // follow: written together, \x02dd would be one character. Adjacent literals are joined after
    // their escapes are read.
    zv::JustifyText(QStringLiteral("  aa\r\nbb   cc \x01\x02" "dd\t "), lines, 40, true);
    EXPECT_EQ(lines, QStringList{QStringLiteral("aa bb cc dd")});

    // Emptied first, so that an empty result can be credited to the call: a width of 0 gives no
    // lines at all.
    lines.clear();
    zv::JustifyText(QStringLiteral("qualquer texto"), lines, 0, false);
    EXPECT_TRUE(lines.isEmpty());
}

// ---- text -------------------------------------------------------------------------------------------

TEST(ZvFuncTest, ProperCase)
{
    // A hyphen or a full stop starts a new word, as a blank does. The particles "da", "de" and
    // "do" go to lower case when a blank precedes them. The row outside the basic plane needs its
    // surrogate pair converted as one code point, since upper-casing the halves separately would
    // change nothing.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"MARIA DA SILVA SOUZA-LIMA", "Maria da Silva Souza-Lima"},
        {"JOÃO DE ÁVILA DO ESPÍRITO SANTO", "João de Ávila do Espírito Santo"},
        {"dr.josé", "Dr.José"},
        {"DA COSTA", "Da Costa"}, // no blank before the particle: it keeps its capital
        {"ANA_MARIA", "Ana_maria"}, // "_" separates words only for TString::ProperCase
        {"𐐨𐐨 SOUZA", "𐐀𐐨 Souza"},  // a letter outside the basic plane is upper-cased whole
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zv::ProperCase(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ZvFuncTest, RemoveAccents)
{
    EXPECT_EQ(zv::RemoveAccents(QStringLiteral("AÇÃO")), QStringLiteral("ACAO"));
    // "ñ" is not among the folded letters. It becomes a blank, as do "€" and "º" below, so the
    // text keeps its length and the columns after it do not shift.
    EXPECT_EQ(zv::RemoveAccents(QStringLiteral("Espanha: año")), QStringLiteral("Espanha: a o"));
    EXPECT_EQ(zv::RemoveAccents(QStringLiteral("ÁÂÃÀÄáâãàäÉÊÈËéêèëÍÎÌÏíîìïÓÔÕÒÖóôõòöÚÛÙÜúûùüÇçÝý")),
              QStringLiteral("AAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcYy"));
    EXPECT_EQ(zv::RemoveAccents(QStringLiteral("R$ 5 €; 10º")), QStringLiteral("R$ 5  ; 10 "));
}

TEST(ZvFuncTest, DigitsIntegersAndNumbers)
{
    EXPECT_EQ(zv::DigitsOnly(QStringLiteral("CPF 123.456.789-09")), QStringLiteral("12345678909"));
    EXPECT_EQ(zv::DigitsOnly(QStringLiteral("sem números")), QString());

    // The width counts digits without the sign: -42 with width 5 gives six characters. A number
    // with more digits than the width is not cut.
    struct IntCase
    {
        int64_t value;
        int width;
        const char* expected;
    } ints[] = {{5, 3, "005"}, {-42, 5, "-00042"}, {1234, 2, "1234"}, {7, 1, "7"}};
    for (const auto& c : ints)
        EXPECT_EQ(zv::IntToStrZero(c.value, c.width), QString::fromUtf8(c.expected)) << c.value;

    // The separators are the Brazilian ones, a dot for thousands and a comma for decimals. With 0
    // decimals the comma is left out as well.
    struct NumberCase
    {
        core::Extended value;
        int decimals;
        const char* expected;
    } numbers[] = {
        {1234.5L, 2, "1.234,50"},
        {-1234567.891L, 3, "-1.234.567,891"},
        {12, 0, "12"},
        {0.25L, 2, "0,25"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(zv::FormatNumber(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ZvFuncTest, CurrencyTextToFloatReadsMoneyText)
{
    // Parentheses mean a negative amount, like a leading minus. Dots are accepted where they
    // separate groups of three digits, so "1.234" reads as one thousand two hundred and
    // thirty-four. Empty text and a bare symbol count as zero.
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"R$1.234,56", 1234.56},
        {"  R$12,00 ", 12},
        {"(12,00)", -12},
        {"-12,00", -12},
        {"1.234", 1234},
        {"1.234,56", 1234.56},
        {"1.234.567,89", 1234567.89},
        {"(1.234)", -1234},
        {"12,5", 12.5},
        {"", 0},
        {"R$", 0},
    };
    // The result is narrowed to double and compared with a tolerance of a few binary steps, since
    // decimal fractions such as 1234.56 have no exact binary form.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(static_cast<double>(zv::CurrencyTextToFloat(QString::fromUtf8(c.text))), c.expected)
            << c.text;
}

TEST(ZvFuncTest, CurrencyTextToFloatRejectsMalformedText)
{
    struct Case
    {
        const char* text;
        const char* named; // the text the message quotes: the currency symbol removed
    } cases[] = {
        {"R$ 1.234,56", " 1.234,56"}, // blank between symbol and digits
        {"1.23", "1.23"},             // a decimal point is not a thousands separator
        {"1.2345", "1.2345"},
        {"1.2345,67", "1.2345,67"},
        {"1.23,45", "1.23,45"},
        {"1,23,4", "1,23,4"}, // second decimal separator
        {"1,234.567", "1,234.567"},
        {"12a", "12a"},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand rather than with EXPECT_THROW because its message is
        // compared too. Reaching ADD_FAILURE means the text was accepted.
        try {
            zv::CurrencyTextToFloat(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(c.named)));
        }
    }
}

TEST(ZvFuncTest, TruncateDigits)
{
    // The digit is a power of ten: -2 keeps cents, -3 thousandths, 0 whole units. Cutting goes
    // toward zero, so -2.675 gives -2.67. In the second row the scaled value is about
    // 28.9999999999999, and a plain cut would lose a whole cent by giving 0.28.
    struct Case
    {
        core::Extended value;
        int8_t digit;
        double expected;
    } cases[] = {
        {2.675L, -2, 2.67},
        {0.29 - 1e-15, -2, 0.29}, // a representation error below the cent is not a cent
        {static_cast<core::Extended>(2.675), -2, 2.67},
        {1.23456L, -3, 1.234},
        {2.6799L, -2, 2.67},
        {-2.675L, -2, -2.67},
        {1234.0L, 0, 1234},
    };
    // Equality is exact on purpose: a tolerant comparison would hide the binary step that the loop
    // below looks for.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<double>(zv::TruncateDigits(c.value, c.digit)), c.expected)
            << static_cast<double>(c.value);
    // The amount is the double nearest the cents, as the column stores it: 41 * 0.01 or 189 *
    // 0.01 computed with the inexact unit would be a binary step off.
    for (int centavos = 0; centavos <= 200000; ++centavos) {
        const double valor = centavos / 100.0;
        // ASSERT ends the test at the first wrong amount instead of reporting up to 200001 of
        // them. The range runs from 0.00 to 2000.00.
        ASSERT_EQ(static_cast<double>(zv::TruncateDigits(valor, -2)), valor) << centavos;
    }
}

// ---- character classes, folders, port --------------------------------------------------------------

TEST(ZvFuncTest, CharacterClasses)
{
    // The letter class is narrower than Unicode's and also wider: it includes the blank, while
    // "è", "ñ" and "Ü" are outside it. Replacing it with QChar::isLetter would change these rows.
    struct Case
    {
        char16_t c;
        bool letter;
        bool digit;
        bool control;
    } cases[] = {
        {u' ', true, false, false},  {u'A', true, false, false},  {u'z', true, false, false},
        {u'Ç', true, false, false},  {u'õ', true, false, false},  {u'Ú', true, false, false},
        {u'è', false, false, false}, {u'ñ', false, false, false}, {u'Ü', false, false, false},
        {u'5', false, true, false},  {u'-', false, false, false}, {u'\t', false, false, true},
        {u'\x1f', false, false, true}, {u'\0', false, false, true},
    };
    for (const auto& c : cases) {
        const QChar ch(c.c);
        EXPECT_EQ(zv::IsLetter(ch), c.letter) << int(c.c);
        EXPECT_EQ(zv::IsDigit(ch), c.digit) << int(c.c);
        // The expected value comes from the other two columns, so this class must stay the exact
        // union of letters and digits.
        EXPECT_EQ(zv::IsLetterOrDigit(ch), c.letter || c.digit) << int(c.c);
        EXPECT_EQ(zv::IsControlChar(ch), c.control) << int(c.c);
    }
    EXPECT_TRUE(zv::IsCharInSet(u',', u"0123456789,"));
    EXPECT_FALSE(zv::IsCharInSet(u'.', u"0123456789,"));
}

TEST(ZvFuncTest, ProgramFolderAndTrailingDelimiter)
{
    EXPECT_EQ(zv::GetExeFolder(), core::ProgramFolder());
    EXPECT_TRUE(zv::GetExeFolder().endsWith(u'/'));
    EXPECT_EQ(zv::AddTrailingBackslash(QStringLiteral("/opt/pdv")), QStringLiteral("/opt/pdv/"));
    EXPECT_EQ(zv::AddTrailingBackslash(QStringLiteral("/opt/pdv/")), QStringLiteral("/opt/pdv/"));
    // An empty path becomes "/", which is the root folder, not the current one.
    EXPECT_EQ(zv::AddTrailingBackslash(QString()), QStringLiteral("/"));
}

TEST(ZvFuncTest, PortWriteLandsAtThePortOffset)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("port"));
    {
        // The inner block closes the file before the write under test, so the sixteen zero bytes
        // are out of Qt's buffer and on disk by then.
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16, '\0'));
    }
    zv::detail::WriteByteAt(device, 5, 0xAB);
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The size shows that the write neither truncated the file nor appended to it. It also guards
    // the index 5 used next.
    ASSERT_EQ(bytes.size(), 16);
    // Without the cast, a signed char would hold 0xAB as -85 and the comparison would fail.
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(5)), 0xAB);
    // Fifteen remaining zeros mean that no neighbouring byte was touched.
    EXPECT_EQ(bytes.count('\0'), 15);
}

TEST(ZvFuncTest, PortWriteWithoutAccessRaisesOperationError)
{
    try {
        zv::detail::WriteByteAt(QStringLiteral("/nonexistent-dir/port"), 0x378, 1);
        ADD_FAILURE() << "no error";
    } catch (const core::EOperationError& e) {
        // The message gives the port in decimal: 0x378 is 888. Only its beginning is compared, so
        // the rest of the text may vary.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível escrever na porta de E/S 888")))
            << e.what();
    }
    // The real port only where this process cannot reach it: never poke hardware here.
    if (::access("/dev/port", W_OK) == 0)
        GTEST_SKIP() << "/dev/port writable";
    // Reached when the device is missing as well as when it is write-protected, because access()
    // fails in both cases. Either must surface as the same exception type.
    EXPECT_THROW(zv::PortWriteByte(0x378, 1), core::EOperationError);
}

// ---- passwords --------------------------------------------------------------------------------------

TEST(ZvFuncTest, ScrambleTurnsTheStoredFormIntoTheClearPassword)
{
    // The table is shared with the back-office program: its result is pinned.
    const QString clearAsStored = QStringLiteral("Senha#123z");
    // A braced list of characters has no terminating zero, so sizeof gives exactly ten, one byte
    // for each character of the input.
    const char expected[] = {'\x9a', '\xb2', '\xb9', '\x1a', '\xc2', '\x32', '\x4c', '\x91', '\x66', '\xd3'};
    EXPECT_EQ(zv::ScramblePassword(clearAsStored), core::FromCp1252(QByteArray(expected, sizeof expected)));

    // Mind the direction of the names: UnscramblePassword makes the stored form and
    // ScramblePassword turns it back into the clear one. Swapping them would break passwords
    // already stored. The samples include characters beyond ASCII, a text of 19 letters and an
    // empty one, and the length must not change.
    for (const QString& clear : {QStringLiteral("1234"), QStringLiteral("Sênha€çÃ"), QStringLiteral("abcdefghijklmnopqrs"),
                                 QString()}) {
        const QString stored = zv::UnscramblePassword(clear);
        EXPECT_EQ(stored.size(), clear.size());
        EXPECT_EQ(zv::ScramblePassword(stored), clear);
    }
}

TEST(ZvFuncTest, ScrambleKeepsEveryByteAtEveryPosition)
{
    // A stored password may hold any byte, the five Windows-1252 leaves unassigned too.
    for (int position = 0; position < 9; ++position) {
        // The counter is an int because an 8-bit type could never reach 256 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b) {
            // The byte under test comes last, after "x" fillers that move it to the wanted
            // position.
            QByteArray bytes(position + 1, 'x');
            bytes[position] = static_cast<char>(b);
            const QString stored = core::FromCp1252(bytes);
            const QString clear = zv::ScramblePassword(stored);
            ASSERT_EQ(zv::UnscramblePassword(clear), stored) << "byte " << b << " at " << position;
        }
    }
}

// ---- dataset state --------------------------------------------------------------------------------------

struct FakeDataSet
{
    // The dataset helpers need nothing but State(), Bof() and Eof(), so this type has no base
    // class. The tests fill it with braces in declaration order; reordering the fields would
    // change what those rows mean.
    core::DataSetState state = core::DataSetState::Inactive;
    bool bof = true;
    bool eof = true;
    core::DataSetState State() const { return state; }
    bool Bof() const { return bof; }
    bool Eof() const { return eof; }
};

TEST(ZvFuncTest, DataSetIsEditingOnlyInEditInsertAndSetKey)
{
    using S = core::DataSetState;
    for (S state : {S::Inactive, S::Browse, S::Edit, S::Insert, S::SetKey, S::CalcFields, S::Filter, S::NewValue,
                    S::OldValue, S::CurValue}) {
        // Both flags are false so that the answer can come from the state alone.
        const FakeDataSet ds{state, false, false};
        EXPECT_EQ(core::DataSetIsEditing(ds), state == S::Edit || state == S::Insert || state == S::SetKey)
            << static_cast<int>(state);
    }
}

TEST(ZvFuncTest, DataSetIsEmptyWhenAtBeginAndEnd)
{
    using S = core::DataSetState;
    // Both flags must be set for a dataset to count as empty; the state plays no part. A closed
    // dataset can therefore give either answer, and code that needs an open one has to look at the
    // state itself.
    struct Case
    {
        FakeDataSet ds;
        bool empty;
    } cases[] = {
        {{S::Browse, true, true}, true},     // open, no records
        {{S::Browse, true, false}, false},   // open, on the first record
        {{S::Browse, false, true}, false},   // open, past the last record
        {{S::Inactive, true, true}, true},   // closed: whatever the flags hold
        {{S::Inactive, false, false}, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(core::DataSetIsEmpty(c.ds), c.empty);
}

// ---- second exception units -------------------------------------------------------------------------------

static_assert(std::is_base_of_v<core::myapp::EMyApplicationError, core::myapp::EValidationError>);
// A relation that no longer holds stops the build, so handlers written for the base class cannot
// silently lose a derived one.
static_assert(std::is_base_of_v<core::vx::EVXApplicationError, core::vx::EValidationError>);
static_assert(std::is_base_of_v<core::vx::EVXDatabaseError, core::vx::ERecNotFoundError>);
static_assert(std::is_base_of_v<core::vx::EVXApplicationError, core::vx::EVXPrintError>);
// These three families stay outside EAplicacaoLocalError: a handler for that type must not catch
// them.
static_assert(!std::is_base_of_v<core::EAplicacaoLocalError, core::vx::EVXApplicationError>);
static_assert(!std::is_base_of_v<core::EAplicacaoLocalError, core::myapp::EMyApplicationError>);
static_assert(!std::is_base_of_v<core::EAplicacaoLocalError, core::ESecurityPolicyError>);

// Which of the three validation namesakes catches what the thrower raises.
template <typename Thrower>
QString CaughtAs(Thrower thrower)
{
    // Handlers are tried from top to bottom, so core::Exception has to stay last; placed earlier,
    // it would take the errors meant for the handlers after it. An exception outside that
    // hierarchy leaves the function and fails the test.
    try {
        thrower();
    } catch (const core::EValidationError&) {
        return QStringLiteral("core");
    } catch (const core::myapp::EValidationError&) {
        return QStringLiteral("myapp");
    } catch (const core::vx::EValidationError&) {
        return QStringLiteral("vx");
    } catch (const core::ERecNotFoundError&) {
        return QStringLiteral("core-recnotfound");
    } catch (const core::vx::EVXDatabaseError&) {
        return QStringLiteral("vx-database");
    } catch (const core::Exception&) {
        return QStringLiteral("base");
    }
    // Reached when the thrower returns normally. The empty result matches none of the expected
    // names.
    return QString();
}

TEST(ZvFuncTest, NamesakeExceptionsDoNotCatchEachOther)
{
    EXPECT_EQ(CaughtAs([] { throw core::EValidationError(QStringLiteral("x")); }), QStringLiteral("core"));
    EXPECT_EQ(CaughtAs([] { throw core::myapp::EValidationError(QStringLiteral("x")); }), QStringLiteral("myapp"));
    EXPECT_EQ(CaughtAs([] { throw core::vx::EValidationError(QStringLiteral("x")); }), QStringLiteral("vx"));
    // This type has no handler of its own in the chain. It arrives through its base
    // EVXDatabaseError, after passing the core class of the same name.
    EXPECT_EQ(CaughtAs([] { throw core::vx::ERecNotFoundError(QStringLiteral("x")); }), QStringLiteral("vx-database"));
    EXPECT_EQ(CaughtAs([] { throw core::ERecNotFoundError(QStringLiteral("x")); }), QStringLiteral("core-recnotfound"));
    // Derived from EVXApplicationError, which has no handler here, it falls through to the common
    // base.
    EXPECT_EQ(CaughtAs([] { throw core::vx::EVXPrintError(QStringLiteral("x")); }), QStringLiteral("base"));
    EXPECT_EQ(CaughtAs([] { throw core::ESecurityPolicyError(); }), QStringLiteral("base"));
}

TEST(ZvFuncTest, SecurityPolicyErrorCarriesItsMessage)
{
    const core::ESecurityPolicyError e;
    EXPECT_EQ(e.message(),
              QStringLiteral("Você não tem permissão para efetuar esta operação. Contate o Administrador do Sistema"));
    // This constructor takes a format and its argument, and message() returns the text with %s
    // already replaced by "123".
    const core::vx::EVXPrintError print(QStringLiteral("Falha ao imprimir o boleto %s"), QStringLiteral("123"));
    EXPECT_EQ(print.message(), QStringLiteral("Falha ao imprimir o boleto 123"));
}

} // namespace
