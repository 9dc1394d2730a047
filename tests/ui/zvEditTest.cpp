/*
 * Drives the edit control the way a user does: the fixture moves the focus between two edits, keys
 * are sent one by one, and the tests compare the text, validity and typed values that result. A
 * keystroke passes the style's filter and then the OnKeyPress handler before it changes the text.
 * Losing the focus turns the plain text into its display form and runs OnExit, and regaining it
 * brings back the form for typing. The value tests skip focus and keys: they set the text directly
 * and read it through the getters, which raise EConvertError for text they cannot convert. Order
 * matters throughout, because changing the style reformats the text already there and can reset
 * the decimal places.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using namespace core;
using namespace ui;
using controls_test::MessageBoxCloser;
using controls_test::ShowActive;
using controls_test::Type;

// A window with the edit under test and a second edit to move the focus to.
class EditFixture : public ::testing::Test
{
protected:
    // Both edits are children of the window member, so its destructor deletes them and the fixture
    // needs no TearDown. A fatal assertion in here keeps the test body from running, so no test
    // works on a window that never became active.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TzvEdit(&window);
        other = new TzvEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        ASSERT_TRUE(ShowActive(window));
        Leave(); // every test starts outside the edit
    }

    // ASSERT_TRUE returns from this helper only, so after a failure the calling test goes on. The
    // tab reason makes this a real entry; a focus event with the active-window reason is treated
    // differently, as WindowDeactivationIsNoLeaving shows.
    void Enter()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }
    // Moving the focus to the second edit is what triggers the exit work of the first: formatting,
    // the validity check and OnExit. The assertion demands that the focus really arrives, so a
    // test whose exit handler holds the focus back must call setFocus itself.
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(other->hasFocus());
    }

    QWidget window;
    TzvEdit* edit = nullptr;
    TzvEdit* other = nullptr;
};

// ---- key filter ------------------------------------------------------------------------

TEST_F(EditFixture, KeyFilterByStyle)
{
    // start is put in with setText, which leaves the cursor at its end, so typed is appended key
    // by key. In the date row the filter drops the blank and the x from "15/12/24 10:30x", and the
    // remaining characters close up to "15/12/2410:30". The bar code row keeps digits and the
    // minus sign but loses the letter.
    struct Case
    {
        TEditType style;
        int decimals;
        const char* start;
        const char* typed;
        const char* expected;
    } cases[] = {
        {esCurrency, 2, "", "abc12", "12"},              // a money field refuses letters
        {esCurrency, 2, "12,5", "7", "12,57"},           // one more decimal passes
        {esCurrency, 2, "12,57", "8", "12,57"},          // a third is discarded
        {esCurrency, 2, "", "R12", "R12"},               // the symbol's first character
        {esCurrency, 2, "", "12%", "12"},
        {esFloat, 2, "12", ".5", "12,5"},                // the thousands separator types the decimal one
        {esFloat, 2, "", "-(1)", "-(1)"},
        {esFloat, 0, "12", ",5", "12,"},                 // no decimals allowed after the separator
        {esPercentage, 2, "", "15,5%", "15,5%"},
        {esPercentage, 2, "", "R", ""},
        {esInteger, 0, "12", ",.9", "129"},              // no separators at all
        {esBarCode, 0, "", "789a-1", "789-1"},
        {esDateTime, 0, "", "15/12/24 10:30x", "15/12/2410:30"},
        {esGeneral, 0, "", "aB 1-ç", "aB 1-ç"},
    };
    // The focus is taken once and kept for all rows. Leaving between rows would reformat the text
    // and hide what the filter alone did.
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        // The old text is cleared under the general style first, because a switch of style
        // reformats whatever text is present. The decimals come after the style, since choosing
        // the currency style sets them to 2 and would overwrite the row's value. The start text
        // comes last, so it is not reformatted.
        edit->SetEditStyle(esGeneral);
        edit->setText(QString());
        edit->SetEditStyle(c.style);
        edit->SetDecimalPlaces(c.decimals);
        edit->setText(QString::fromUtf8(c.start));
        Type(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected));
    }
}

TEST_F(EditFixture, SecondDecimalSeparatorSelectsTheDecimals)
{
    Enter();
    edit->SetEditStyle(esCurrency);
    edit->SetDecimalPlaces(2);
    edit->setText(QStringLiteral("12,57"));
    // The cursor stands between the 1 and the 2, well before the separator. A second comma is not
    // inserted there: it jumps behind the existing one and selects "57", so the next digit
    // replaces both decimals and gives "12,9".
    edit->setCursorPosition(1);
    QTest::keyClick(edit, ',');
    EXPECT_EQ(edit->selectedText(), QStringLiteral("57"));
    QTest::keyClick(edit, '9');
    EXPECT_EQ(edit->text(), QStringLiteral("12,9"));

    // The thousands separator does the same in a number that has decimals.
    QTest::keyClick(edit, '.');
    EXPECT_EQ(edit->selectedText(), QStringLiteral("9"));
}

TEST_F(EditFixture, BackspaceAlwaysPasses)
{
    Enter();
    edit->SetEditStyle(esCurrency);
    edit->SetDecimalPlaces(2);
    // With two decimals present a further digit would be refused, yet Backspace has to work in
    // just this state. setText leaves the cursor at the end, so it removes the 7.
    edit->setText(QStringLiteral("12,57"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
}

TEST_F(EditFixture, GeneralStyleOptionsAndAcceptChars)
{
    // These rows run in the general style, where the options choose the classes of characters that
    // pass and accept adds single characters to them. With "2" accepted, "a1b-2" still loses its 1
    // but keeps the 2.
    struct Case
    {
        TFilterEditOptions options;
        const char* accept;
        const char* typed;
        const char* expected;
    } cases[] = {
        {foAlpha | foChar, "", "a1b-2", "ab-"},      // no foNumeric: digits refused
        {foAlpha | foChar, "2", "a1b-2", "ab-2"},    // unless listed
        {foNumeric | foChar, "", "a1 b-", "1-"},     // the blank is a letter
        {foAlpha | foNumeric, "", "a1 b-#", "a1 b"}, // no foChar: other printables refused
        {foAlpha, "", "ÀÉíõüñ", "ÀÉíõ"},             // only the Portuguese accented letters
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Options and accepted characters are both set again for each row, so nothing from the
        // previous row widens or narrows the filter.
        edit->setText(QString());
        edit->SetOptions(c.options);
        edit->SetAcceptChars(QString::fromUtf8(c.accept));
        Type(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected));
    }
}

TEST_F(EditFixture, CopyAndPasteKeysAreDiscardedInNumberStyles)
{
    Enter();
    edit->SetEditStyle(esCurrency);
    edit->setText(QStringLiteral("12"));
    // With everything selected, a cut that got through would empty the text, so the unchanged "12"
    // proves that the key was dropped.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier); // would cut
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(EditFixture, OnKeyPressSeesTheFilteredKeyAndMayChangeOrDropIt)
{
    QString seen;
    // The key arrives by reference: a null QChar drops it and another character replaces it. From
    // "a1xc" the filter removes the 1, the handler turns a into b and drops x, and c passes, which
    // leaves "bc". The replacement is not offered to the handler again, or seen would hold a b as
    // well.
    edit->OnKeyPress = [&](TzvCustomEdit*, QChar& key) {
        seen += key;
        if (key == u'x')
            key = QChar();
        else if (key == u'a')
            key = u'b';
    };
    Enter();
    edit->SetOptions(foAlpha);
    Type(edit, QStringLiteral("a1xc"));
    EXPECT_EQ(seen, QStringLiteral("axc")); // the digit never reached the handler
    EXPECT_EQ(edit->text(), QStringLiteral("bc"));
}

TEST_F(EditFixture, EnterAndEscKeepTheirDialogMeaningAndCtrlEnterIsSwallowed)
{
    Enter();
    // The default button stands in for the dialog: a Return that the edit passes on shows up as
    // one OnClick.
    auto* ok = new TzvButton(&window);
    ok->SetDefault(true);
    ok->show();
    QSignalSpy clicks(ok, &TzvButton::OnClick);
    QChar seen;
    edit->OnKeyPress = [&](TzvCustomEdit*, QChar& key) { seen = key; };

    for (TEditType style : {esGeneral, esBarCode}) {
        edit->SetEditStyle(style);
        edit->setText(QStringLiteral("123"));
        // The count starts from zero in each round, so the expected 1 belongs to this style's
        // plain Return. The Ctrl+Return that follows must leave it at 1.
        clicks.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        // Return reaches the handler as the control character 13, and Esc further down as 27,
        // although neither ends up in the text.
        EXPECT_EQ(seen, QChar(13));
        EXPECT_EQ(edit->text(), QStringLiteral("123"));
        EXPECT_EQ(clicks.count(), 1); // the dialog still sees it

        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(clicks.count(), 1);
    }

    // Esc goes on to the Cancel button in every style.
    auto* cancel = new TzvButton(&window);
    cancel->SetCancel(true);
    cancel->show();
    QSignalSpy cancels(cancel, &TzvButton::OnClick);
    // A number style refuses ordinary characters outside its own set, so this checks that Esc is
    // not lost to that filter.
    edit->SetEditStyle(esCurrency);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(seen, QChar(27));
    EXPECT_EQ(cancels.count(), 1);

    // A handler that takes the Enter keeps it from the dialog.
    edit->OnKeyPress = [](TzvCustomEdit*, QChar& key) { key = QChar(); };
    QTest::keyClick(edit, Qt::Key_Return);
    // The 1 is left over from the last round of the loop; a second click would mean that the
    // dialog had seen the Return after all.
    EXPECT_EQ(clicks.count(), 1);
}

// ---- display forms ---------------------------------------------------------------------

TEST_F(EditFixture, PlainFormWhileFocusedFormattedFormWhenLeft)
{
    // Currency and percentage pad to the set decimals, and the padding survives re-entry while
    // symbol and thousands separators go: "1234,5" becomes "R$ 1.234,50" and then "1234,50". The
    // float style does not pad and only drops a dangling separator. For integers the decimals give
    // the least number of digits, sign not counted, so -42 with 4 shows as "-0042". Parentheses
    // come back as a minus sign.
    struct Case
    {
        TEditType style;
        int decimals;
        bool symbol;
        const char* typed;
        const char* shown;    // after leaving
        const char* reentered;
    } cases[] = {
        {esCurrency, 2, true, "1234,5", "R$ 1.234,50", "1234,50"},
        {esCurrency, 2, false, "1234,5", "1.234,50", "1234,50"},
        {esCurrency, 2, true, "-12,5", "-R$ 12,50", "-12,50"},
        {esCurrency, 2, true, "(12,5)", "-R$ 12,50", "-12,50"},
        // A zero typed with a minus sign keeps it: the amount is refused, never read as zero.
        {esCurrency, 2, true, "-0", "-R$ 0,00", "-0,00"},
        {esFloat, 2, true, "-0", "-0", "-0"},
        {esFloat, 2, true, "1234,5", "1234,5", "1234,5"},
        {esFloat, 3, true, "0,125", "0,125", "0,125"},
        {esFloat, 2, true, "1234,", "1234", "1234"},
        {esPercentage, 2, true, "15", "15,00%", "15,00"},
        {esPercentage, 1, false, "7,2", "7,2", "7,2"},
        {esInteger, 4, true, "42", "0042", "42"},
        {esInteger, 4, true, "-42", "-0042", "-42"},
        {esGeneral, 0, true, "1234,5", "1234,5", "1234,5"},
        {esBarCode, 0, true, "0789", "0789", "0789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied before the style changes, or the previous row's text would be reformatted under
        // the new style.
        edit->setText(QString());
        edit->SetEditStyle(c.style);
        edit->SetDecimalPlaces(c.decimals);
        edit->SetDisplaySymbol(c.symbol);
        Enter();
        // Typing over a full selection replaces the text, so the row does not depend on where the
        // cursor stands.
        edit->selectAll();
        Type(edit, QString::fromUtf8(c.typed));
        Leave();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(edit->IsValid());
        Enter();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.reentered));
        EXPECT_EQ(edit->selectedText(), edit->text()); // AutoSelect
        // The next row must begin outside the edit, because calling Enter on an edit that already
        // has the focus would not bring a new focus-in.
        Leave();
        edit->SetDisplaySymbol(true);
    }
}

TEST_F(EditFixture, PercentageReadsAHundredthAndIntegerShowsLeadingZeros)
{
    edit->SetEditStyle(esPercentage);
    edit->SetDecimalPlaces(2);
    // A percentage text counts in hundredths with or without its sign: "15" reads as 0.15, is
    // shown as "15,00%" and still reads as 0.15. Refreshing the display must not divide a second
    // time.
    edit->setText(QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(static_cast<double>(edit->GetAsFloat()), 0.15);
    edit->RefreshDisplay();
    EXPECT_EQ(edit->text(), QStringLiteral("15,00%"));
    EXPECT_DOUBLE_EQ(static_cast<double>(edit->GetAsFloat()), 0.15);

    edit->SetEditStyle(esInteger);
    // Decimal places act as a minimum width here, so 42 is stored as "0042" and the getter ignores
    // the leading zeros.
    edit->SetDecimalPlaces(4);
    edit->SetAsInteger(42);
    EXPECT_EQ(edit->text(), QStringLiteral("0042"));
    EXPECT_EQ(edit->GetAsInteger(), 42);
}

TEST_F(EditFixture, WithoutActiveFocusTheFormattedFormStays)
{
    edit->SetEditStyle(esCurrency);
    // Turning this off removes the switch to the plain form on entry, so symbol and thousands
    // separator stay while the edit has the focus.
    edit->SetActiveFocus(false);
    edit->SetAsFloat(1234.5);
    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("R$ 1.234,50"));
}

TEST_F(EditFixture, LeavingWithCapitalizeFirstWritesProperCase)
{
    edit->SetOptions(foAlpha | foNumeric | foChar | foCaptalizeFirst);
    Enter();
    // Typed in lower case throughout. The capitals appear on leaving, and the particle "da" stays
    // small.
    Type(edit, QStringLiteral("joão da silva"));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("João da Silva"));
}

TEST_F(EditFixture, LeavingADateCompletesAndFormatsIt)
{
    // The expected texts are built from the current date, because missing parts are filled in from
    // it. In May, "7" gains month 05 and the current year. "3112" is taken as a day and gains "/5"
    // without a leading zero, and since that is no date it is not formatted further.
    const QDate today = QDate::currentDate();
    struct Case
    {
        const char* typed;
        QString shown;
        bool valid;
    } cases[] = {
        {"7", QStringLiteral("07/%1/%2").arg(today.month(), 2, 10, QChar(u'0')).arg(today.year()), true},
        {"7/3", QStringLiteral("07/03/%1").arg(today.year()), true},
        {"15/12/24", QStringLiteral("15/12/2024"), true},
        {"15/12/2024 10:30", QStringLiteral("15/12/2024"), true},
        {"3112", QStringLiteral("3112/%1").arg(today.month()), false}, // no date: stays, reported
    };
    edit->SetEditStyle(esDateTime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter();
        // setText goes around the key filter, which would drop the blank in "15/12/2024 10:30" and
        // join the date to the time.
        edit->setText(QString::fromUtf8(c.typed));
        Leave();
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(edit->IsValid(), c.valid);
    }
}

// ---- values ----------------------------------------------------------------------------

TEST(EditValues, ParseRules)
{
    // An empty text, blanks and a lone minus sign count as zero and as valid. "1,2,3" is read up
    // to the second separator, giving 1.2, and the integer style cuts "12,9" to 12. The 13-digit
    // bar code is far below 2^53, so a double holds it exactly.
    struct Case
    {
        TEditType style;
        const char* text;
        double value;
    } cases[] = {
        {esFloat, "(12,50)", -12.5},
        {esFloat, "-12,50", -12.5},
        {esFloat, "", 0},
        {esFloat, "  ", 0},
        {esFloat, "-", 0},
        {esFloat, "1,2,3", 1.2},
        {esFloat, ",5", 0.5},
        {esInteger, "12,9", 12},
        {esCurrency, "R$ 1.234,50", 1234.5},
        {esCurrency, "-R$ 0,01", -0.01},
        {esPercentage, "15,00%", 0.15},
        {esBarCode, "7891234567895", 7891234567895.0},
    };
    TzvEdit edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetEditStyle(c.style);
        edit.setText(QString::fromUtf8(c.text));
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which covers values such as 0.15
        // that binary floating point cannot hold exactly.
        EXPECT_DOUBLE_EQ(static_cast<double>(edit.GetAsFloat()), c.value);
        EXPECT_TRUE(edit.IsValid());
    }
}

TEST(EditValues, MalformedNumberRaisesInsteadOfReadingZero)
{
    TzvEdit edit;
    // These texts have no digits, or hold something besides a number. "12abc" must not pass as 12,
    // and ",,5" fails although ",5" is accepted as 0.5. A symbol alone is malformed, whereas a
    // truly empty text reads as zero.
    for (const char* text : {"abc", "12abc", ",", "R$", "%", "1/2", ",,5"}) {
        SCOPED_TRACE(text);
        edit.SetEditStyle(esCurrency);
        edit.setText(QString::fromUtf8(text));
        EXPECT_FALSE(edit.IsValid());
        // A plain try block is used because the message has to be compared too. The ADD_FAILURE
        // line is reached only if the getter returns without raising.
        try {
            (void)edit.GetAsFloat();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Valor inválido: '%1'").arg(QString::fromUtf8(text)));
        }
        EXPECT_THROW((void)edit.GetAsInteger(), EConvertError);
        // The display leaves such a text alone.
        edit.RefreshDisplay();
        EXPECT_EQ(edit.text(), QString::fromUtf8(text));
    }
}

TEST(EditValues, IntegerGetterTruncatesTowardZeroAndRefusesOverflow)
{
    TzvEdit edit;
    edit.SetEditStyle(esFloat);
    // Rounding down would give -13; cutting off the fraction gives -12.
    edit.setText(QStringLiteral("-12,9"));
    EXPECT_EQ(edit.GetAsInteger(), -12);
    edit.setText(QStringLiteral("12,9"));
    EXPECT_EQ(edit.GetAsInteger(), 12);
    // Twenty nines are about 1e20, beyond even a 64-bit integer, so the getter raises instead of
    // returning a wrapped number.
    edit.setText(QStringLiteral("99999999999999999999"));
    EXPECT_THROW((void)edit.GetAsInteger(), EConvertError);
}

TEST(EditValues, TypedSetters)
{
    TzvEdit edit;
    edit.SetEditStyle(esFloat);
    edit.SetDecimalPlaces(2);
    // The float style rounds to two decimals but does not pad, so 1234.567 gives "1234,57" and 10
    // stays "10". -0.001 rounds to zero and loses its sign, unlike a "-0" typed by the user, which
    // keeps it.
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {{1234.5, "1234,5"}, {1234.567, "1234,57"}, {10, "10"}, {-0.001, "0"}, {-3.1, "-3,1"}};
    for (const Case& c : cases) {
        edit.SetAsFloat(c.value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
    }

    edit.SetEditStyle(esCurrency);
    edit.SetAsFloat(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("R$ 1.234,50"));
    EXPECT_DOUBLE_EQ(static_cast<double>(edit.GetAsFloat()), 1234.5);

    edit.SetEditStyle(esDateTime);
    edit.SetAsDateTime(DateTime::encodeDate(2024, 12, 15));
    EXPECT_EQ(edit.text(), QStringLiteral("15/12/2024"));
    EXPECT_EQ(edit.GetAsDateTime(), DateTime::encodeDate(2024, 12, 15));
    // The format governs how the setter writes the value: with yy the year 2024 shrinks to "24".
    edit.SetDateFormat(QStringLiteral("dd/mm/yy"));
    edit.SetAsDateTime(DateTime::encodeDate(2024, 3, 7));
    EXPECT_EQ(edit.text(), QStringLiteral("07/03/24"));
}

TEST(EditValues, DateGetterRaisesOnANonDate)
{
    TzvEdit edit;
    edit.SetEditStyle(esDateTime);
    // Unlike the number getters, the date getter has no default for an empty text: it raises just
    // as for an impossible day, and the message quotes the text as entered.
    for (const char* text : {"31/02/2024", "", "abc"}) {
        edit.setText(QString::fromUtf8(text));
        try {
            (void)edit.GetAsDateTime();
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Data inválida: '%1'").arg(QString::fromUtf8(text)));
        }
    }
    // The getter keeps the time of day, although leaving the edit shows the date alone. The
    // comparison has a tolerance because a value with a time is a computed floating-point number.
    edit.setText(QStringLiteral("15/12/2024 10:30"));
    EXPECT_NEAR(edit.GetAsDateTime().value(), DateTime::encodeDateTime(2024, 12, 15, 10, 30, 0, 0).value(), 1e-9);
}

TEST(EditValues, IsEmptyTrimsBlanks)
{
    TzvEdit edit;
    edit.setText(QStringLiteral("   "));
    EXPECT_TRUE(edit.IsEmpty());
    // Only the surrounding blanks are ignored. A zero is content, even though an empty number also
    // reads as zero.
    edit.setText(QStringLiteral(" 0 "));
    EXPECT_FALSE(edit.IsEmpty());
}

// ---- styles and construction ------------------------------------------------------------

TEST(EditStyles, ConstructionAndStyleChanges)
{
    TzvEdit edit;
    EXPECT_EQ(edit.EditStyle(), esGeneral);
    EXPECT_EQ(edit.DecimalPlaces(), 0);
    EXPECT_TRUE(edit.DisplaySymbol());
    EXPECT_TRUE(edit.ActiveFocus());
    EXPECT_EQ(edit.Options(), foAlpha | foNumeric | foChar);
    EXPECT_EQ(edit.DateFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(edit.GroupIndex(), 0);
    EXPECT_EQ(edit.LabelPosition(), lpAbove);
    EXPECT_TRUE(edit.Alignment() & Qt::AlignLeft);

    // The style change alone completes the year and rewrites the text, without any focus change or
    // refresh.
    edit.setText(QStringLiteral("15/12/24"));
    edit.SetEditStyle(esDateTime);
    EXPECT_EQ(edit.text(), QStringLiteral("15/12/2024"));

    // The date is removed first, because text with slashes is malformed as an amount.
    edit.setText(QString());
    edit.SetEditStyle(esCurrency);
    EXPECT_EQ(edit.DecimalPlaces(), 2);
    EXPECT_TRUE(edit.Alignment() & Qt::AlignRight);

    // Values above the limit are clamped to 18 rather than refused.
    edit.SetDecimalPlaces(25);
    EXPECT_EQ(edit.DecimalPlaces(), 18);

    TNumEdit num;
    EXPECT_EQ(num.EditStyle(), esFloat);
    EXPECT_EQ(num.Decimals(), 2);
    EXPECT_TRUE(num.Alignment() & Qt::AlignRight);
    EXPECT_TRUE(num.text().isEmpty());
}

TEST(EditStyles, GroupSharesFontColourAndFrame)
{
    QWidget parent;
    auto* a = new TzvEdit(&parent);
    auto* b = new TzvEdit(&parent);
    auto* c = new TzvEdit(&parent);
    // c keeps the default index 0, which means no group, so it serves as the control. The font is
    // changed after the grouping, so the test covers passing on a later change, not copying on
    // joining.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    QFont big = a->font();
    big.setPointSize(big.pointSize() + 6);
    a->setFont(big);
    EXPECT_EQ(b->font().pointSize(), big.pointSize());
    EXPECT_NE(c->font().pointSize(), big.pointSize()); // not in the group
    a->SetCtl3D(false);
    EXPECT_FALSE(b->Ctl3D());
    EXPECT_TRUE(c->Ctl3D());
}

// ---- malformed values and errors on leaving --------------------------------------------

TEST_F(EditFixture, LeavingWithAMalformedNumberKeepsItAndReportsIt)
{
    edit->SetEditStyle(esCurrency);
    // The spy is attached before the edit is entered, so it catches each change of validity from
    // here on.
    QSignalSpy validity(edit, &TzvCustomEdit::validityChanged);
    Enter();
    edit->insert(QStringLiteral("12abc")); // as a paste would
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("12abc"));
    EXPECT_FALSE(edit->IsValid());
    // Fatal on purpose: last() on an empty list is not allowed.
    ASSERT_GE(validity.count(), 1);
    EXPECT_FALSE(validity.last().at(0).toBool());
    EXPECT_THROW((void)edit->GetAsFloat(), EConvertError);

    Enter();
    EXPECT_EQ(edit->text(), QStringLiteral("12abc"));
    edit->selectAll();
    // Validity follows the typing, so replacing the bad text clears the report at once, without
    // leaving the edit.
    Type(edit, QStringLiteral("5"));
    EXPECT_TRUE(edit->IsValid());
    EXPECT_TRUE(validity.last().at(0).toBool());
}

TEST_F(EditFixture, RaisingOnExitWithAnInvalidDateShowsDataInvalidaAndKeepsTheFocus)
{
    edit->SetEditStyle(esDateTime);
    int exits = 0;
    // For the text typed below the getter raises EConvertError inside the handler. The edit
    // catches it, shows a general message without the offending text and takes the focus back.
    edit->OnExit = [&](TzvCustomEdit* sender) {
        ++exits;
        (void)sender->GetAsDateTime();
    };
    Enter();
    Type(edit, QStringLiteral("31/02/2024"));
    // This has to exist before the focus moves, because the message box opens and closes within
    // the setFocus call.
    MessageBoxCloser closer;
    // Called directly instead of through Leave, whose assertion would fail as the focus does not
    // stay on the other edit.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(closer.count, 1);
    EXPECT_EQ(closer.title, QStringLiteral("Erro"));
    EXPECT_EQ(closer.text, QStringLiteral("Data inválida"));
    EXPECT_EQ(closer.buttons, QMessageBox::Ok);
    ASSERT_TRUE(ShowActive(window)); // no window manager hands the activation back
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("31/02/2024"));

    // Fixed, the edit lets go.
    edit->selectAll();
    Type(edit, QStringLiteral("28/02/2024"));
    Leave();
    EXPECT_EQ(exits, 2);
    // The second exit ran the handler again without an error, so no further box was counted.
    EXPECT_EQ(closer.count, 1);
}

TEST_F(EditFixture, OtherErrorsOnExitShowTheirMessageAndDropTheButtonClick)
{
    auto* button = new TzvButton(&window);
    button->SetCaption(QStringLiteral("OK"));
    button->show();
    QSignalSpy clicks(button, &TzvButton::OnClick);
    edit->OnExit = [](TzvCustomEdit* sender) {
        if (sender->IsEmpty())
            throw EValidationError(QStringLiteral("Informe o código"));
    };
    Enter();
    MessageBoxCloser closer;
    // The click first pulls the focus out of the edit, the exit handler raises, and the focus goes
    // back. The button must then forget the press, or it would act on data that was just rejected.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(closer.count, 1);
    EXPECT_EQ(closer.text, QStringLiteral("Informe o código"));
    ASSERT_TRUE(ShowActive(window));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(clicks.count(), 0);

    // With content the handler stays quiet, so the same click now moves the focus and counts once.
    Type(edit, QStringLiteral("12"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(EditFixture, WindowDeactivationIsNoLeaving)
{
    edit->SetEditStyle(esCurrency);
    int exits = 0;
    int enters = 0;
    edit->OnExit = [&](TzvCustomEdit*) { ++exits; };
    QObject::connect(edit, &TzvCustomEdit::OnEnter, [&] { ++enters; });
    Enter();
    Type(edit, QStringLiteral("5"));
    // Sent by hand with the reason Qt uses when the whole window loses or regains activation.
    // OnExit must not run, OnEnter must not fire a second time, and the text stays "5" instead of
    // turning into a formatted amount.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &in);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
}

TEST_F(EditFixture, RendersAFormattedNumberEdit)
{
    // It is not added to the layout, so the size set below holds. The picture is only checked for
    // being produced; its pixels are not compared.
    auto* num = new TNumEdit(&window);
    num->SetEditStyle(esCurrency);
    num->SetAsFloat(1234.5);
    num->resize(140, 24);
    num->show();
    EXPECT_EQ(num->text(), QStringLiteral("R$ 1.234,50"));
    EXPECT_FALSE(RenderWidgetToPng(num, QStringLiteral("TNumEdit_currency")).isEmpty());
}

} // namespace
