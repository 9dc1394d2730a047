// Parameter bundle, configuration and subset views.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "core/Bundle.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/VarSerialization.h"
#include "core/ZvStringList.h"
#include "tests/TestUtil.h"

using namespace core;
using testutil::MessageOf;

namespace {

// Goes past the trimming getters to the stored lines, so assertions can see blanks, nameless lines
// and duplicate names exactly as the bundle holds them.
QStringList LinesOf(TBundle& bundle)
{
    return bundle.GetStrings().Lines();
}

// A file that can't be opened yields a marker text rather than empty bytes, so a failed comparison
// shows the difference between a missing file and an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open>");
    return f.readAll();
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure ends
// only this helper; the calling test is marked as failed but carries on. The file is opened
// without text mode, so CR and LF reach the disk unchanged, and it is closed on return, before the
// test reads it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Two lines share the prefix in different case, and the third begins with the same letters but has
// no dot after them. A view on "printer" must therefore take in the first two and leave "printerx"
// alone.
std::shared_ptr<TConfiguration> PrinterConfiguration()
{
    auto c = TConfiguration::Create();
    c->GetStrings().SetLines({"printer.port=COM2", "Printer.speed=9600", "printerx=1"});
    return c;
}

} // namespace

// ---- TzvStringList ------------------------------------------------------------------

TEST(ZvStringListTest, ExtractNameTrimsTextBeforeFirstSeparator)
{
    TzvStringList l;
    EXPECT_EQ(l.ExtractName(" Porta =COM1"), "Porta");
    EXPECT_EQ(l.ExtractName("a=b=c"), "a");
    // A line without a separator and a line with nothing before it both give the empty name, so an
    // empty result means "no usable name" in either case.
    EXPECT_EQ(l.ExtractName("abc"), "");
    EXPECT_EQ(l.ExtractName("=x"), "");
    EXPECT_EQ(l.ExtractName("\t a\x01 =x"), "a");
}

TEST(ZvStringListTest, TrimRemovesBlanksAndControlCharactersOnly)
{
    EXPECT_EQ(TzvStringList::TrimText(" \t\r\n a b \x01\x1f "), "a b");
    EXPECT_EQ(TzvStringList::TrimText(""), "");
    EXPECT_EQ(TzvStringList::TrimText("   "), "");
    // U+00A0 stays because only the plain blank and control characters are cut. QString::trimmed
    // would remove it too, so it can't stand in for TrimText.
    EXPECT_EQ(TzvStringList::TrimText(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");
}

// Only the stored side is trimmed. The line " Porta =1" has the name "Porta" and is found by that,
// while the request " porta" keeps its blank and matches nothing. The first match wins, so index 1
// hides "porta=2" at index 2. The accented request shows that case is ignored beyond ASCII as
// well.
TEST(ZvStringListTest, IndexOfNameComparesTrimmedLineNameWithUntrimmedRequestIgnoringCase)
{
    TzvStringList l;
    l.SetLines({"abc", " Porta =1", "porta=2", "ação=3"});
    EXPECT_EQ(l.IndexOfName("Porta"), 1);
    EXPECT_EQ(l.IndexOfName("PORTA"), 1);
    EXPECT_EQ(l.IndexOfName(" porta"), -1);
    EXPECT_EQ(l.IndexOfName("AÇÃO"), 3);
    EXPECT_EQ(l.IndexOfName("abc"), -1);
    EXPECT_EQ(l.GetValueOf("porta"), "1");
    EXPECT_EQ(l.GetValueOf("nada"), "");
}

TEST(ZvStringListTest, SetValueOfReplacesInPlaceOrAppends)
{
    TzvStringList l;
    l.SetValueOf("a", "1");
    l.SetValueOf("b", " 2 ");
    // Replacing rewrites the whole line, so the entry takes the case of the latest name: "a=1"
    // becomes "A=3" while staying at index 0.
    l.SetValueOf("A", "3");
    EXPECT_EQ(l.Lines(), QStringList({"A=3", "b= 2 "}));
    // An empty value does not delete the entry; the line stays with nothing after the separator.
    l.SetValueOf("c", "");
    EXPECT_EQ(l.Lines(), QStringList({"A=3", "b= 2 ", "c="}));
}

TEST(ZvStringListTest, SpacedSeparatorWritesOneBlankEachSide)
{
    TzvStringList l;
    l.SetSpacedSeparator(true);
    l.SetValueOf("a", "1");
    // The added blanks belong to the stored line, so reading has to drop them again on both sides
    // for the name to be "a" and the value "1".
    EXPECT_EQ(l.Lines(), QStringList({"a = 1"}));
    EXPECT_EQ(l.GetValueOf("a"), "1");
    EXPECT_EQ(l.GetNameAt(0), "a");
}

TEST(ZvStringListTest, ListIndexErrors)
{
    TzvStringList l;
    l.Add("a=1");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Get(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.GetNameAt(5); }), "List index out of bounds (5)");
    // Insert takes an index equal to the count and appends there, although Get refused the same
    // index 1 on the same one-line list.
    l.Insert(1, "b=2");
    l.Insert(0, "c=3");
    EXPECT_EQ(l.Lines(), QStringList({"c=3", "a=1", "b=2"}));
}

TEST(ZvStringListTest, DelimitedTextFollowsTheParsingSteps)
{
    TzvStringList l;
    l.SetDelimiter(u';');
    // Each call replaces the whole list, so the cases below don't build on one another even though
    // they share the same object.
    l.SetDelimitedText("a=1;b=x y;;c");
    EXPECT_EQ(l.Lines(), QStringList({"a=1", "b=x y", "", "c"}));

    l.SetDelimitedText("\"a=1;2\";b=3");
    // Inside quotes the delimiter is ordinary text, and the quotes themselves are not stored.
    EXPECT_EQ(l.Lines(), QStringList({"a=1;2", "b=3"}));

    // Without the C++ escapes the input is "say ""hi""";x. A doubled quote inside a quoted item
    // stands for one quote character, and the single one before the delimiter closes the item.
    l.SetDelimitedText("\"say \"\"hi\"\"\";x");
    EXPECT_EQ(l.Lines(), QStringList({"say \"hi\"", "x"}));

    // A trailing delimiter adds one empty item.
    l.SetDelimitedText("a=1;");
    EXPECT_EQ(l.Lines(), QStringList({"a=1", ""}));

    // Control characters separate items and are skipped around delimiters.
    l.SetDelimitedText("\r\na=1\r\nb=2;\r\n c=3");
    // The leading CR LF is skipped, the CR LF after a=1 ends that item, and the one after the
    // semicolon is skipped without making an empty item. The blank before c is no control
    // character, so it stays as part of the third item.
    EXPECT_EQ(l.Lines(), QStringList({"a=1", "b=2", " c=3"}));

    // An unclosed quote takes the rest of the text.
    l.SetDelimitedText("\"a=1;b");
    EXPECT_EQ(l.Lines(), QStringList({"a=1;b"}));

    // Blanks belong to unquoted items.
    l.SetDelimitedText(" a = 1 ; b");
    EXPECT_EQ(l.Lines(), QStringList({" a = 1 ", " b"}));

    l.SetDelimitedText("");
    EXPECT_TRUE(l.Lines().isEmpty());
}

TEST(ZvStringListTest, TextAndSetText)
{
    TzvStringList l;
    // CR LF, a lone LF and a lone CR each end one line, and the ending after the last line adds no
    // empty one. Text writes CR LF after each line, the last included, so mixed endings come out
    // uniform.
    l.SetText("a=1\r\nb=2\nc=3\rd=4\r\n");
    EXPECT_EQ(l.Lines(), QStringList({"a=1", "b=2", "c=3", "d=4"}));
    EXPECT_EQ(l.Text(), "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    l.SetText("a\r\n\r\nb");
    // Two CR LF pairs in a row enclose an empty line, which is kept because only a final ending is
    // absorbed.
    EXPECT_EQ(l.Lines(), QStringList({"a", "", "b"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
}

// ---- Names and plain values ---------------------------------------------------------

TEST(BundleTest, NamesIgnoreCaseValuesReadTrimmedLinesStoredAsWritten)
{
    auto b = TBundle::Create();
    b->SetString("Porta", " COM1 ");
    EXPECT_EQ(b->GetString("PORTA"), "COM1");
    EXPECT_EQ(b->GetString("porta"), "COM1");
    // Trimming belongs to reading: the stored line still has both blanks around COM1.
    EXPECT_EQ(LinesOf(*b), QStringList({"Porta= COM1 "}));
    EXPECT_TRUE(b->Contains("pOrTa"));
    EXPECT_FALSE(b->Contains(" porta"));
    EXPECT_EQ(b->GetString(" porta"), "");
}

TEST(BundleTest, TrimmedStoredNameIsFoundButUntrimmedRequestIsNot)
{
    auto b = TBundle::Create();
    // SetLines puts the line in as it is, without passing through SetString, which is how a name
    // with blanks around it can get into the list.
    b->GetStrings().SetLines({" porta =COM3"});
    EXPECT_EQ(b->GetString("PORTA"), "COM3");
    EXPECT_FALSE(b->Contains(" porta"));
    EXPECT_EQ(b->GetName(0), "porta");
}

TEST(BundleTest, SettingKeepsPositionNewNameGoesToEnd)
{
    auto b = TBundle::Create();
    b->SetString("a", "1");
    b->SetString("b", "2");
    b->SetString("c", "3");
    b->SetString("B", "20");
    b->SetString("d", "4");
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1", "B=20", "c=3", "d=4"}));
    EXPECT_EQ(b->Count(), 4);
    EXPECT_EQ(b->GetName(1), "B");
}

TEST(BundleTest, StringGettersAndDefaults)
{
    auto b = TBundle::Create();
    b->SetString("vazio", "");
    b->SetString("x", " y ");
    EXPECT_EQ(b->GetString("nada"), "");
    EXPECT_EQ(b->GetStringDef("nada", "def"), "def");
    // The default stands in for a missing name only. "vazio" exists with an empty value, so its
    // empty text is returned, not "def".
    EXPECT_EQ(b->GetStringDef("vazio", "def"), "");
    EXPECT_EQ(b->GetStringDef("x", "def"), "y");
    EXPECT_EQ(b->GetStringDef2("nada", "def"), "def");
    EXPECT_EQ(b->GetStringDef2("vazio", "def"), "");
}

TEST(BundleTest, IntegerConversions)
{
    auto b = TBundle::Create();
    b->SetInteger("n", -42);
    EXPECT_EQ(LinesOf(*b).at(0), "n=-42");
    EXPECT_EQ(b->GetInteger("n"), -42);
    b->SetString("m", " 12 ");
    EXPECT_EQ(b->GetInteger("m"), 12);
    b->SetString("p", "+7");
    EXPECT_EQ(b->GetInteger("p"), 7);

    b->SetString("bad", " abc ");
    EXPECT_EQ(b->GetIntegerDef("absent", 7), 7);
    // Unlike the string getters, the integer ones also fall back to the default when the name
    // exists but its text can't be converted.
    EXPECT_EQ(b->GetIntegerDef("bad", 7), 7);
    EXPECT_EQ(b->GetIntegerDef2("bad", 7), 7);
    EXPECT_EQ(b->GetIntegerDef("n", 7), -42);
    EXPECT_EQ(b->GetIntegerDef2("n", 7), -42);
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetInteger("bad"); }), "'abc' is not a valid integer value");
    // A missing name reads as empty text and is then refused by the conversion, so the message
    // quotes '' and there is no separate error for an absent entry.
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetInteger("absent"); }), "'' is not a valid integer value");

    // Out-of-range text is refused, not wrapped (these read as 4 and 1 once).
    for (const char* text : {"18446744073709551620", "18446744073709551617", "2147483648", "-2147483649"}) {
        // The first two texts are 2^64 + 4 and 2^64 + 1, whose low 32 bits are 4 and 1. The other
        // two lie one above 2147483647 and one below -2147483648, so both ends of the 32-bit range
        // are checked at their edge.
        b->SetString("big", text);
        EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetInteger("big"); }),
                  QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
        EXPECT_EQ(b->GetIntegerDef("big", 7), 7) << text;
    }
}

TEST(BundleTest, FloatConversionsUseCommaDecimalSeparator)
{
    auto b = TBundle::Create();
    b->SetFloat("f", 1.5);
    // The comma is part of the stored form, whichever locale the test runs under, so 1.5 must be
    // written as "1,5" and read back from it.
    EXPECT_EQ(LinesOf(*b).at(0), "f=1,5");
    EXPECT_DOUBLE_EQ(b->GetFloat("f"), 1.5);
    b->SetFloat("big", 1e20);
    EXPECT_EQ(b->GetString("big"), "1E20");
    EXPECT_DOUBLE_EQ(b->GetFloat("big"), 1e20);
    b->SetFloat("neg", -0.25);
    EXPECT_EQ(b->GetString("neg"), "-0,25");

    // A point is not taken as a second decimal separator. Text written as "1.5" raises in GetFloat
    // and gives the default in both Def getters.
    b->SetString("dot", "1.5");
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetFloat("dot"); }), "'1.5' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(b->GetFloatDef("dot", 9.5), 9.5);
    EXPECT_DOUBLE_EQ(b->GetFloatDef2("dot", 9.5), 9.5);
    EXPECT_DOUBLE_EQ(b->GetFloatDef("absent", 2.5), 2.5);
    EXPECT_DOUBLE_EQ(b->GetFloatDef("f", 2.5), 1.5);
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetFloat("absent"); }), "'' is not a valid floating point value");

    // Beyond the double's range: refused, not read as infinity (found by fuzzing).
    for (const char* text : {"9e600", "-9e600", "1,8E308"}) {
        b->SetString("huge", text);
        EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetFloat("huge"); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(text)));
        EXPECT_DOUBLE_EQ(b->GetFloatDef("huge", 9.5), 9.5) << text;
    }
    // The largest double is about 1.797E308, so 1,7E308 is still accepted while 1,8E308 above is
    // refused. The pair shows that the limit lies at the range of the type and not at the number
    // of exponent digits.
    b->SetString("max", "1,7E308");
    EXPECT_DOUBLE_EQ(b->GetFloat("max"), 1.7e308);
}

TEST(BundleTest, BooleanConversions)
{
    auto b = TBundle::Create();
    b->SetBoolean("t", true);
    b->SetBoolean("f", false);
    EXPECT_EQ(LinesOf(*b), QStringList({"t=True", "f=False"}));
    EXPECT_TRUE(b->GetBoolean("t"));
    EXPECT_FALSE(b->GetBoolean("f"));

    // The words are compared without regard to case, and integers count as well: 0 is false, while
    // 1 and -3 are true. "sim" is neither a known word nor a number.
    b->SetString("v1", "TRUE");
    b->SetString("v2", "true");
    b->SetString("v3", "1");
    b->SetString("v4", "0");
    b->SetString("v5", "sim");
    b->SetString("v6", "-3");
    EXPECT_TRUE(b->GetBooleanDef("v1", false));
    EXPECT_TRUE(b->GetBooleanDef("v2", false));
    EXPECT_TRUE(b->GetBooleanDef("v3", false));
    EXPECT_FALSE(b->GetBooleanDef("v4", true));
    // Asked with both defaults, because a single call could not tell a returned default from a
    // fixed answer.
    EXPECT_FALSE(b->GetBooleanDef("v5", false));
    EXPECT_TRUE(b->GetBooleanDef("v5", true));
    EXPECT_TRUE(b->GetBooleanDef("v6", false));
    EXPECT_TRUE(b->GetBooleanDef("absent", true));
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetBoolean("v5"); }), "'sim' is not a valid boolean value");
    EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetBoolean("absent"); }), "'' is not a valid boolean value");
}

TEST(BundleTest, RemoveDeletesFirstLineOfThatName)
{
    auto b = TBundle::Create();
    b->GetStrings().SetLines({"a=1", "b=2", "A=3"});
    // "a" and "A" are the same name to a lookup, so the first line goes and the formerly hidden
    // "A=3" is now the one a lookup reaches. Removing a name that isn't there is silently
    // accepted.
    b->Remove("A");
    EXPECT_EQ(LinesOf(*b), QStringList({"b=2", "A=3"}));
    b->Remove("nada");
    EXPECT_EQ(b->Count(), 2);
    b->Clear();
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(b->GetText(), "");
}

TEST(BundleTest, GetNameOutsideRangeRaisesListError)
{
    auto b = TBundle::Create();
    b->SetString("a", "1");
    EXPECT_EQ(MessageOf<EListError>([&] { b->GetName(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { b->GetName(-1); }), "List index out of bounds (-1)");
}

TEST(BundleTest, NameContainingSeparatorCanBeWrittenButNotFound)
{
    auto b = TBundle::Create();
    b->SetString("a=b", "1");
    // The name ends at the first separator, so this line reads as name "a" with value "b=1". A
    // request for "a=b" can equal no stored name.
    EXPECT_EQ(LinesOf(*b), QStringList({"a=b=1"}));
    EXPECT_FALSE(b->Contains("a=b"));
    EXPECT_EQ(b->GetString("a=b"), "");
    EXPECT_EQ(b->GetString("a"), "b=1");
    // Setting it again appends another line, as it is never found.
    b->SetString("a=b", "2");
    EXPECT_EQ(b->Count(), 2);
}

TEST(BundleTest, SpacedSeparatorThroughGetStrings)
{
    auto b = TBundle::Create();
    // GetStrings hands out the bundle's own list, so a setting made on it changes how later
    // SetString calls write their lines.
    b->GetStrings().SetSpacedSeparator(true);
    b->SetString("a", "1");
    EXPECT_EQ(LinesOf(*b), QStringList({"a = 1"}));
    EXPECT_EQ(b->GetInteger("a"), 1);
}

// ---- Text form ----------------------------------------------------------------------

TEST(BundleTest, SetTextSetsNamedItemsAndIgnoresOthers)
{
    auto b = TBundle::Create();
    b->SetText("a=1;b=x y;;c");
    // The empty item and "c" have no name and are dropped here, whereas the list's own
    // SetDelimitedText keeps such items as lines.
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1", "b=x y"}));
    EXPECT_EQ(b->GetString("a"), "1");
    EXPECT_EQ(b->GetString("b"), "x y");
    EXPECT_FALSE(b->Contains("c"));

    // SetText on a bundle adds to what is there, so blank or empty text changes nothing. The
    // list's SetText differs: given empty text, it empties the list.
    b->SetText("  ");
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1", "b=x y"}));
    b->SetText("");
    EXPECT_EQ(b->Count(), 2);
}

TEST(BundleTest, SetTextQuotedItemKeepsSemicolon)
{
    auto b = TBundle::Create();
    b->SetText("\"a=1;2\";b=3");
    EXPECT_EQ(b->GetString("a"), "1;2");
    EXPECT_EQ(b->GetString("b"), "3");
}

TEST(BundleTest, SetTextOverwritesInPlaceTrimsNameKeepsValueAndSplitsAtLineBreaks)
{
    auto b = TBundle::Create();
    b->SetString("x", "0");
    b->SetString("b", "old");
    b->SetText("a=1; b=x y");
    // The item " b=x y" has its name trimmed to "b" and so overwrites "b=old" where it stands; "a"
    // is new and goes to the end, although it came first in the text.
    EXPECT_EQ(LinesOf(*b), QStringList({"x=0", "b=x y", "a=1"}));

    // The name loses its blanks while the value keeps them, giving "c= 5 ". The line breaks
    // separate items just as a semicolon would, so d and e become entries of their own.
    b->SetText(" c = 5 \r\nd=6\ne=7");
    EXPECT_EQ(b->GetStrings().Get(3), "c= 5 ");
    EXPECT_EQ(b->GetInteger("c"), 5);
    EXPECT_EQ(b->GetInteger("d"), 6);
    EXPECT_EQ(b->GetInteger("e"), 7);

    // The item without a name is skipped and "f=a=b" is cut at its first separator. That leaves
    // seven entries: x, b, a, c, d, e and f.
    b->SetText("=semnome;f=a=b");
    EXPECT_EQ(b->GetString("f"), "a=b");
    EXPECT_EQ(b->Count(), 7);
}

TEST(BundleTest, GetTextIsWhatSaveToStreamWrites)
{
    auto b = TBundle::Create();
    EXPECT_EQ(b->GetText(), "");
    b->GetStrings().SetLines({"a=1", "", "abc", "b=ação"});
    // Nameless and empty lines are written out as well, so the text mirrors the list and not just
    // its named entries.
    EXPECT_EQ(b->GetText(), "a=1\r\n\r\nabc\r\nb=ação\r\n");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    b->SaveToStream(buffer);
    // The stream holds CP1252 bytes while GetText returns Unicode, so the text is converted before
    // the two are compared.
    EXPECT_EQ(buffer.data(), ToCp1252(b->GetText()));
}

// ---- Copies -------------------------------------------------------------------------

TEST(BundleTest, MergeKeepsValuesWithSemicolonWhole)
{
    // Mended: a merged value containing ";" is no longer cut.
    auto source = TBundle::Create();
    source->SetString("k", "1;2");
    auto target = TBundle::Create();
    target->Merge(source);
    EXPECT_EQ(target->GetString("k"), "1;2");
    EXPECT_EQ(target->Count(), 1);
}

TEST(BundleTest, MergeSetsEveryNamedEntryAndRemovesNothing)
{
    auto source = TBundle::Create();
    source->GetStrings().SetLines({"b=20", "", "semnome", "c= \"x\";y ", "=v"});
    auto target = TBundle::Create();
    target->GetStrings().SetLines({"a=1", "B=2", "z=9"});
    target->Merge(source);
    // "b=20" replaces "B=2" in place and brings its own spelling of the name. The empty line,
    // "semnome" and "=v" have no name and are passed over. The value of c keeps its quotes,
    // semicolon and blanks in the line, and "z=9" is untouched.
    EXPECT_EQ(LinesOf(*target), QStringList({"a=1", "b=20", "z=9", "c= \"x\";y "}));
    EXPECT_EQ(target->GetString("c"), "\"x\";y");
    // The source is unchanged.
    EXPECT_EQ(source->Count(), 5);
    target->Merge(nullptr);
    EXPECT_EQ(target->Count(), 4);
}

TEST(BundleTest, AssignIsAnExactCopyOfTheSourceLines)
{
    auto source = TBundle::Create();
    source->GetStrings().SetLines({"a=1", "A=2", "", "abc", "b= x "});
    auto target = TBundle::Create();
    target->SetString("old", "1");
    target->Assign(source);
    // Unlike Merge, Assign drops the old lines and copies duplicates and nameless lines too.
    EXPECT_EQ(LinesOf(*target), LinesOf(*source));
    // A write to the target afterwards must not show in the source, which proves that the two
    // don't share one list.
    target->SetString("a", "9");
    EXPECT_EQ(source->GetString("a"), "1");

    // Assigning a bundle to itself changes nothing.
    target->Assign(target);
    // An assignment that emptied the target before reading the source would leave nothing here,
    // since both are the same object.
    EXPECT_EQ(LinesOf(*target), QStringList({"a=9", "A=2", "", "abc", "b= x "}));
}

TEST(BundleTest, CloneIsIndependentPlainBundle)
{
    auto c = TConfiguration::Create();
    c->SetString("a", "1");
    c->SetString("b", "2");
    IBundlePtr copy = c->Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetText(), c->GetText());
    // Cloning a configuration gives a bundle without the configuration interface, so the copy
    // offers no Subset views. It is still cloneable itself.
    EXPECT_EQ(std::dynamic_pointer_cast<IConfiguration>(copy), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ICloneable>(copy), nullptr);
    // Independence is checked both ways: changes to the copy must not reach the original, and the
    // later write to the original must not reach the copy.
    copy->SetString("a", "x");
    copy->Remove("b");
    EXPECT_EQ(c->GetString("a"), "1");
    EXPECT_TRUE(c->Contains("b"));
    c->SetString("c", "3");
    EXPECT_FALSE(copy->Contains("c"));

    auto plain = TBundle::Create();
    plain->SetString("x", "1");
    IBundlePtr plainCopy = plain->Clone();
    EXPECT_EQ(plainCopy->GetString("x"), "1");
}

TEST(BundleTest, InterfacesOffered)
{
    std::shared_ptr<TBundle> b = TBundle::Create();
    EXPECT_NE(std::dynamic_pointer_cast<IXMLPersistent>(b), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ICloneable>(b), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<IConfiguration>(b), nullptr);
    // The pointer's declared type is TBundle in both cases, so the cast succeeds here only through
    // the real type of the object.
    std::shared_ptr<TBundle> c = TConfiguration::Create();
    EXPECT_NE(std::dynamic_pointer_cast<IConfiguration>(c), nullptr);
}

// ---- Files and streams --------------------------------------------------------------

TEST(BundleTest, LoadFileWithNamelessLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.txt");
    WriteFile(path, "a=1\r\n\r\nabc\r\nb=2\r\n");
    auto b = TBundle::Create();
    b->SetString("old", "x");
    b->LoadFromFile(path);
    // Loading replaces the earlier lines, so "old" is gone, and the empty and nameless lines count
    // towards the total. GetName returns an empty text for them because their indexes are valid;
    // only an index outside the list raises.
    EXPECT_EQ(b->Count(), 4);
    EXPECT_EQ(b->GetName(0), "a");
    EXPECT_EQ(b->GetName(1), "");
    EXPECT_EQ(b->GetName(2), "");
    EXPECT_EQ(b->GetName(3), "b");
    EXPECT_FALSE(b->Contains("old"));
    EXPECT_FALSE(b->Contains("abc"));
}

TEST(BundleTest, SaveAndLoadFileAsCp1252WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.txt");
    auto b = TBundle::Create();
    b->SetString("nome", "ação €");
    b->SetString("n", "1");
    b->SaveToFile(path);
    // CP1252 uses one byte per character: E7 and E3 for the two accented letters and 80 for the
    // euro sign, which Latin-1 doesn't have. A UTF-8 or Latin-1 writer would fail this comparison.
    EXPECT_EQ(ReadFile(path), QByteArray("nome=a\xE7\xE3o \x80\r\nn=1\r\n"));

    auto back = TBundle::Create();
    back->LoadFromFile(path);
    EXPECT_EQ(back->GetString("NOME"), "ação €");
    EXPECT_EQ(LinesOf(*back), LinesOf(*b));

    // Lone CR and LF also end lines.
    WriteFile(path, "a=1\rb=2\nc=3");
    back->LoadFromFile(path);
    EXPECT_EQ(LinesOf(*back), QStringList({"a=1", "b=2", "c=3"}));
}

TEST(BundleTest, LoadOfMissingFileRaisesAndKeepsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("naoexiste.txt");
    auto b = TBundle::Create();
    b->SetString("a", "1");
    EXPECT_EQ(MessageOf<EFileError>([&] { b->LoadFromFile(path); }),
              QStringLiteral("Não foi possível abrir o arquivo %1").arg(path));
    // The file must be opened before the old lines are dropped; otherwise a failed load would
    // leave the bundle empty.
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1"}));

    // CreateFromFile treats a missing file as an empty bundle, where LoadFromFile raises for the
    // same path. Code that must notice a missing file needs the latter.
    auto fresh = TBundle::CreateFromFile(path);
    EXPECT_EQ(fresh->Count(), 0);

    WriteFile(path, "x=5\r\n");
    auto loaded = TBundle::CreateFromFile(path);
    EXPECT_EQ(loaded->GetInteger("x"), 5);
    auto config = TConfiguration::CreateFromFile(path);
    EXPECT_EQ(config->GetInteger("x"), 5);
    EXPECT_EQ(TConfiguration::CreateFromFile(dir.filePath("nada"))->Count(), 0);
}

TEST(BundleTest, StreamsReadFromPositionAndWriteAtPosition)
{
    QBuffer buffer;
    buffer.setData("IGNORED\r\na=1\r\nb=2");
    buffer.open(QIODevice::ReadOnly);
    // Position 9 is just past the seven letters of IGNORED and its CR LF, so reading starts at
    // "a=1" and must not rewind the device.
    buffer.seek(9);
    auto b = TBundle::Create();
    b->SetString("old", "1");
    b->LoadFromStream(buffer);
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1", "b=2"}));

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    out.write("HEAD:");
    b->SaveToStream(out);
    // Writing goes on from the current position and leaves HEAD: in place. The last line gets a CR
    // LF even though the text it was loaded from ended without one.
    EXPECT_EQ(out.data(), QByteArray("HEAD:a=1\r\nb=2\r\n"));
}

TEST(BundleTest, ValueWithLineBreakSplitsAfterFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.txt");
    auto b = TBundle::Create();
    b->SetString("a", "x\r\ny=2");
    EXPECT_EQ(b->Count(), 1);
    b->SaveToFile(path);
    auto back = TBundle::Create();
    back->LoadFromFile(path);
    // The file form has no escape for line breaks, so the one entry held in memory is written as
    // two lines and comes back as two entries.
    EXPECT_EQ(back->Count(), 2);
    EXPECT_EQ(back->GetString("a"), "x");
    EXPECT_EQ(back->GetString("y"), "2");
}

// ---- Variants -----------------------------------------------------------------------

TEST(BundleTest, VariantNullStoresEmptyValue)
{
    auto b = TBundle::Create();
    b->SetVariant("v", Variant::null());
    EXPECT_EQ(LinesOf(*b), QStringList({"v="}));
    // An empty value and a missing name both read as null, so Contains is needed to tell a stored
    // null from an absent entry.
    EXPECT_TRUE(b->GetVariant("v").isNull());
    EXPECT_TRUE(b->GetVariant("absent").isNull());
}

TEST(BundleTest, VariantUnassignedRaises)
{
    auto b = TBundle::Create();
    EXPECT_EQ(MessageOf<Exception>([&] { b->SetVariant("v", Variant()); }),
              "Variant não atribuída. Impossível serializar");
    // An unassigned variant is not the same as a null one. It is refused before any line is added,
    // so no half-made "v=" entry stays behind.
    EXPECT_EQ(b->Count(), 0);
}

TEST(BundleTest, VariantStoredAsBase64OfSerialisedBytes)
{
    auto b = TBundle::Create();
    b->SetVariant("i", Variant(3));
    EXPECT_EQ(b->GetString("i"), QString::fromLatin1(TVarSerialization::SerializeToString(Variant(3)).toBase64()));
    // The check above follows the serialiser and would still pass if the byte layout changed. This
    // fixed text would not, so it pins the stored form itself.
    EXPECT_EQ(b->GetString("i"), "AwADAAAA");
    const Variant back = b->GetVariant("I");
    EXPECT_EQ(back.type(), VarType::Integer);
    EXPECT_EQ(back.toInt(), 3);

    b->SetVariant("s", Variant(QStringLiteral("ação")));
    const Variant s = b->GetVariant("s");
    EXPECT_EQ(s.type(), VarType::String);
    EXPECT_EQ(s.toString(), "ação");
}

TEST(BundleTest, StoredDateOutsideTheCalendarRaisesInsteadOfInventingADate)
{
    // 1e300 and NaN as stored date variants.
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"D=BwCcdQCIPOQ3fg==", "'1E300' is not a valid date and time"},
        {"D=BwAAAAAAAAD4fw==", "'NAN' is not a valid date and time"},
    };
    for (const auto& c : cases) {
        auto b = TBundle::Create();
        b->GetStrings().SetLines({QString::fromUtf8(c.line)});
        // The lambda covers both the reading and the conversion to text, so the test requires the
        // error from the pair without fixing which of the two raises it.
        EXPECT_EQ(MessageOf<EConvertError>([&] { b->GetVariant("D").toString(); }), c.message) << c.line;
        EXPECT_EQ(LinesOf(*b), QStringList({QString::fromUtf8(c.line)}));
    }
}

TEST(BundleTest, GetVariantIgnoresCharactersOutsideTheAlphabet)
{
    auto b = TBundle::Create();
    b->SetString("i", " AwA\r\nDA AA*A ");
    // Dropping the blanks, the line break and the asterisk leaves AwADAAAA, the same text that
    // stands for the integer 3 in the test above.
    EXPECT_EQ(b->GetVariant("i").toInt(), 3);
    b->SetString("e", "!!");
    // Nothing is left of "!!" once foreign characters are dropped, so the entry is treated like an
    // empty value and reads as null.
    EXPECT_TRUE(b->GetVariant("e").isNull());
}

TEST(BundleTest, LongVariantIsOneLineAndSurvivesFileRoundTrip)
{
    // Mended: the Base64 text is stored without line breaks.
    const QString text = QString(300, u'x') + QStringLiteral("ação");
    auto b = TBundle::Create();
    b->SetString("antes", "1");
    b->SetVariant("v", Variant::ansiString(text));
    b->SetString("depois", "2");
    // 76 is the line length at which MIME-style Base64 breaks. The source text has 304 characters
    // and Base64 turns every three bytes into four characters, so the stored value is well past
    // that limit.
    EXPECT_GT(b->GetString("v").size(), 76);
    EXPECT_FALSE(b->GetString("v").contains(u'\n'));
    EXPECT_FALSE(b->GetString("v").contains(u'\r'));

    QTemporaryDir dir;
    const QString path = dir.filePath("v.txt");
    b->SaveToFile(path);
    auto back = TBundle::Create();
    back->LoadFromFile(path);
    // A break inside the value would have produced extra lines in the file. Three entries, with
    // "depois" intact after the long one, show that it stayed whole.
    EXPECT_EQ(back->Count(), 3);
    EXPECT_EQ(back->GetVariant("v").toString(), text);
    EXPECT_EQ(back->GetString("depois"), "2");

    // Through a stream copy (Assign) as well.
    auto copy = TBundle::Create();
    copy->Assign(b);
    EXPECT_EQ(copy->GetVariant("v").toString(), text);
}

TEST(BundleTest, VariantArrayBoundsComeBackZeroBased)
{
    Variant a = Variant::array(VarType::Integer, 5, 7);
    a.setElement(5, Variant(10));
    a.setElement(6, Variant(20));
    a.setElement(7, Variant(30));
    auto b = TBundle::Create();
    b->SetVariant("a", a);
    const Variant back = b->GetVariant("a");
    ASSERT_TRUE(back.isArray());
    // The lower bound is not kept in the stored form. The array ran from 5 to 7, so its three
    // elements come back at 0 to 2: the former element 5 is now element 0 and the former 7 is
    // element 2.
    EXPECT_EQ(back.lowBound(), 0);
    EXPECT_EQ(back.highBound(), 2);
    EXPECT_EQ(back.elementType(), VarType::Integer);
    EXPECT_EQ(back.element(0).toInt(), 10);
    EXPECT_EQ(back.element(2).toInt(), 30);
}

// ---- XML ----------------------------------------------------------------------------

TEST(BundleTest, SaveToXmlSingleLineRootNamedAfterClass)
{
    auto b = TBundle::Create();
    b->SetString("a", "1");
    // The old content shows that SaveToXML replaces the string instead of appending to it.
    QString xml = "lixo";
    b->SaveToXML(xml);
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TBundle><a>1</a></TBundle>");

    auto c = TConfiguration::Create();
    c->SetString("a", "1");
    c->SaveToXML(xml);
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TConfiguration><a>1</a></TConfiguration>");

    auto empty = TBundle::Create();
    empty->SaveToXML(xml);
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TBundle/>");
}

TEST(BundleTest, XmlEscapesValuesAndRoundTrips)
{
    auto b = TBundle::Create();
    b->SetString("a", " <1> & \"2\" ");
    b->SetString("ação.x-y_z", "çã");
    b->SetString("vazio", "");
    b->SetString("quebra", "l1\r\nl2");
    QString xml;
    b->SaveToXML(xml);
    // XML readers turn a raw CR LF in text into a single LF, so breaks must be written in escaped
    // form for "quebra" to come back with both characters.
    EXPECT_FALSE(xml.contains(u'\r'));
    EXPECT_FALSE(xml.contains(u'\n'));
    EXPECT_TRUE(xml.contains("&lt;1&gt; &amp;"));

    auto back = TBundle::Create();
    back->SetString("old", "1");
    back->LoadFromXML(xml);
    // Loading clears the earlier lines, so only the four saved entries remain.
    EXPECT_EQ(back->Count(), 4);
    EXPECT_FALSE(back->Contains("old"));
    // The outer blanks are missing because GetString trims; this check alone says nothing about
    // the stored line.
    EXPECT_EQ(back->GetString("a"), "<1> & \"2\"");
    EXPECT_EQ(back->GetString("AÇÃO.X-Y_Z"), "çã");
    EXPECT_TRUE(back->Contains("vazio"));
    EXPECT_EQ(back->GetString("vazio"), "");
    EXPECT_EQ(back->GetString("quebra"), "l1\r\nl2");
}

TEST(BundleTest, LoadFromXmlAppendsLinesFromAnyRoot)
{
    auto b = TBundle::Create();
    b->LoadFromXML("<?xml version=\"1.0\"?>\n<Qualquer>\n  <a>1</a>\n  <a>2</a>\n  <b/>\n  <c></c>\n</Qualquer>");
    // Each child element becomes a line of its own, so the repeated "a" gives two lines instead of
    // the second overwriting the first. Both ways of writing an empty element give an empty value,
    // and the white space between elements gives no line.
    EXPECT_EQ(LinesOf(*b), QStringList({"a=1", "a=2", "b=", "c="}));
    EXPECT_EQ(b->GetString("a"), "1");
}

TEST(BundleTest, XmlErrors)
{
    auto b = TBundle::Create();
    b->SetString("1abc", "x");
    QString xml = "antes";
    const QString message = MessageOf<EConvertError>([&] { b->SaveToXML(xml); });
    EXPECT_TRUE(message.contains("1abc")) << message.toStdString();
    EXPECT_TRUE(message.contains("XML")) << message.toStdString();
    // An XML element name can't begin with a digit, so saving fails. The caller's string is
    // assigned only on success and therefore still has its old content.
    EXPECT_EQ(xml, "antes");

    // A name is saved only when the reader reads it back: "A" + U+0132 fits the newer
    // XML 1.0 name ranges but not the reader's tables, so it is refused on saving.
    const struct
    {
        QString name;
        bool saves;
    } names[] = {
        {QStringLiteral("A") + QChar(0x0132), false},
        {QString(QChar(0x0132)), false},
        {QStringLiteral("A") + QChar(0x0131), true},
        {QStringLiteral("ação.x-y_z"), true},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("a") + QString::fromUcs4(U"\U00010000", 1), false},
    };
    for (const auto& c : names) {
        auto one = TBundle::Create();
        one->SetString(c.name, "v");
        // Reset for every case, so that a refused save can be seen to leave the string alone.
        QString saved = "antes";
        const QString error = MessageOf<EConvertError>([&] { one->SaveToXML(saved); });
        if (!c.saves) {
            EXPECT_TRUE(error.contains(c.name)) << error.toStdString();
            EXPECT_EQ(saved, "antes");
            continue;
        }
        // MessageOf gives this marker when nothing was thrown, so equality here means success, and
        // the EXPECT_NE checks further down mean that some error was raised.
        EXPECT_EQ(error, "<no exception>") << c.name.toStdString();
        auto back = TBundle::Create();
        EXPECT_EQ(MessageOf<EConvertError>([&] { back->LoadFromXML(saved); }), "<no exception>");
        EXPECT_EQ(LinesOf(*back), QStringList({c.name + "=v"}));
    }

    auto spaced = TBundle::Create();
    spaced->SetString("a b", "x");
    EXPECT_NE(MessageOf<EConvertError>([&] { spaced->SaveToXML(xml); }), "<no exception>");

    auto nameless = TBundle::Create();
    nameless->GetStrings().SetLines({"a=1", ""});
    // The empty line has no name to serve as an element, so the whole save is refused instead of
    // the line being left out.
    EXPECT_NE(MessageOf<EConvertError>([&] { nameless->SaveToXML(xml); }), "<no exception>");

    auto control = TBundle::Create();
    // U+0001 is not allowed in XML 1.0, not even as a character reference, so no escaping could
    // make this value storable.
    control->SetString("a", QString("x") + QChar(1) + QString("y"));
    EXPECT_NE(MessageOf<EConvertError>([&] { control->SaveToXML(xml); }), "<no exception>");

    auto target = TBundle::Create();
    target->SetString("k", "v");
    EXPECT_NE(MessageOf<EConvertError>([&] { target->LoadFromXML("<a><b>1</a>"); }), "<no exception>");
    EXPECT_NE(MessageOf<EConvertError>([&] { target->LoadFromXML(""); }), "<no exception>");
    // The first text fails only after its opening tags have been read. The lines survive because
    // nothing is cleared until the whole document has proved readable.
    EXPECT_EQ(LinesOf(*target), QStringList({"k=v"}));
}

// ---- Subset views -------------------------------------------------------------------

TEST(SubsetConfigurationTest, ReadsThroughPrefixIgnoringCase)
{
    auto c = PrinterConfiguration();
    IConfigurationPtr view = c->Subset("printer");
    // The view puts its prefix and a dot before the name and asks the parent for "printer.port".
    EXPECT_EQ(view->GetString("port"), "COM2");
    EXPECT_EQ(view->GetString("speed"), "9600");
    EXPECT_EQ(view->GetInteger("SPEED"), 9600);
    EXPECT_TRUE(view->Contains("port"));
    EXPECT_FALSE(view->Contains("x"));
}

TEST(SubsetConfigurationTest, CountGetNameAndClearIgnoreCaseConsistently)
{
    // Mended: Count and Clear agree with GetName and the parent's lookup.
    auto c = PrinterConfiguration();
    IConfigurationPtr view = c->Subset("printer");
    // Only names that begin with the prefix and its dot are counted, so "printerx" is left out,
    // while "Printer.speed" counts despite its capital letter.
    EXPECT_EQ(view->Count(), 2);
    EXPECT_EQ(view->GetName(0), "port");
    EXPECT_EQ(view->GetName(1), "speed");
    // Outside its range a view returns an empty name, where TBundle raises a list error for the
    // same call.
    EXPECT_EQ(view->GetName(2), "");
    EXPECT_EQ(view->GetName(-1), "");
    view->Clear();
    EXPECT_EQ(LinesOf(*c), QStringList({"printerx=1"}));
    EXPECT_EQ(view->Count(), 0);
}

TEST(SubsetConfigurationTest, WritesLandInParentUnderFullKey)
{
    auto c = TConfiguration::Create();
    c->SetString("outro", "0");
    IConfigurationPtr view = c->Subset("tef");
    view->SetString("arquivo", "C:\\tef");
    view->SetInteger("timeout", 30);
    view->SetFloat("taxa", 2.5);
    view->SetBoolean("ativo", true);
    EXPECT_EQ(LinesOf(*c),
              QStringList({"outro=0", "tef.arquivo=C:\\tef", "tef.timeout=30", "tef.taxa=2,5", "tef.ativo=True"}));
    EXPECT_EQ(view->GetIntegerDef("timeout", 1), 30);
    EXPECT_EQ(view->GetIntegerDef2("nada", 1), 1);
    EXPECT_DOUBLE_EQ(view->GetFloat("taxa"), 2.5);
    EXPECT_DOUBLE_EQ(view->GetFloatDef("nada", 1.5), 1.5);
    EXPECT_DOUBLE_EQ(view->GetFloatDef2("taxa", 1.5), 2.5);
    EXPECT_TRUE(view->GetBoolean("ativo"));
    EXPECT_FALSE(view->GetBooleanDef("nada", false));
    EXPECT_EQ(view->GetStringDef("nada", "d"), "d");
    EXPECT_EQ(view->GetStringDef2("arquivo", "d"), "C:\\tef");
    // The message quotes the value and not the key, just as it does on a plain bundle.
    EXPECT_EQ(MessageOf<EConvertError>([&] { view->GetInteger("arquivo"); }),
              "'C:\\tef' is not a valid integer value");

    view->Remove("TIMEOUT");
    EXPECT_FALSE(c->Contains("tef.timeout"));

    // The full key of the empty name is the prefix itself.
    view->SetString("", "raiz");
    // With an empty name no dot is added either: the entry is stored as "tef" and not as "tef.".
    EXPECT_EQ(c->GetString("tef"), "raiz");
    EXPECT_EQ(view->GetString(""), "raiz");
}

TEST(SubsetConfigurationTest, ViewSeesLaterChangesAndKeepsParentAlive)
{
    auto c = TConfiguration::Create();
    IConfigurationPtr view = c->Subset("a");
    EXPECT_EQ(view->Count(), 0);
    c->SetString("a.x", "1");
    // The view holds no copy of the entries. It was made while nothing matched its prefix, yet it
    // sees the line added to the parent afterwards.
    EXPECT_EQ(view->GetString("x"), "1");
    EXPECT_EQ(view->Count(), 1);
    std::weak_ptr<TConfiguration> weak = c;
    c.reset();
    // The weak pointer doesn't count as an owner, so after the reset above only the view can be
    // keeping the parent alive.
    ASSERT_FALSE(weak.expired());
    view->SetString("y", "2");
    EXPECT_EQ(view->Count(), 2);
    view.reset();
    // Dropping the view frees the parent, which shows that the two don't hold each other in a
    // cycle.
    EXPECT_TRUE(weak.expired());
}

TEST(SubsetConfigurationTest, NestedView)
{
    auto c = TConfiguration::Create();
    c->GetStrings().SetLines({"a.b.x=1", "a.c=2", "A.B.y=3", "b.x=4"});
    IConfigurationPtr a = c->Subset("a");
    IConfigurationPtr ab = a->Subset("b");
    EXPECT_EQ(ab->GetString("x"), "1");
    EXPECT_EQ(ab->GetString("y"), "3");
    // The prefixes add up to "a.b", matched without regard to case, so "a.b.x" and "A.B.y" belong
    // to the inner view. "b.x" doesn't, because the inner prefix is relative to the outer view and
    // not to the root.
    EXPECT_EQ(ab->Count(), 2);
    EXPECT_EQ(ab->GetName(0), "x");
    EXPECT_EQ(ab->GetName(1), "y");
    ab->SetString("z", "5");
    EXPECT_EQ(c->GetString("a.b.z"), "5");
    // The outer view counts the inner entries as well: x and y, "a.c", and the z just written
    // through the inner view.
    EXPECT_EQ(a->Count(), 4);
    ab->Clear();
    EXPECT_EQ(LinesOf(*c), QStringList({"a.c=2", "b.x=4"}));
}

TEST(SubsetConfigurationTest, TextFileAndStreamHoldShortNames)
{
    auto c = PrinterConfiguration();
    IConfigurationPtr view = c->Subset("printer");
    EXPECT_EQ(view->GetText(), "port=COM2\r\nspeed=9600\r\n");

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    view->SaveToStream(buffer);
    EXPECT_EQ(buffer.data(), QByteArray("port=COM2\r\nspeed=9600\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("v.txt");
    view->SaveToFile(path);
    EXPECT_EQ(ReadFile(path), QByteArray("port=COM2\r\nspeed=9600\r\n"));

    auto other = TConfiguration::Create();
    other->SetString("keep", "1");
    IConfigurationPtr target = other->Subset("dev");
    target->LoadFromFile(path);
    // Loading through a view puts the prefix back on each short name, here a different one from
    // the view that saved the file, and leaves the parent's other lines alone.
    EXPECT_EQ(LinesOf(*other), QStringList({"keep=1", "dev.port=COM2", "dev.speed=9600"}));

    EXPECT_NE(MessageOf<EFileError>([&] { target->LoadFromFile(dir.filePath("nada")); }), "<no exception>");
    EXPECT_EQ(other->Count(), 3);
}

TEST(SubsetConfigurationTest, StreamLoadSetsNamedLinesClearsNothingIgnoresNameless)
{
    auto c = TConfiguration::Create();
    c->GetStrings().SetLines({"x.a=old", "x.keep=1", "y=2"});
    IConfigurationPtr view = c->Subset("x");
    QBuffer buffer;
    buffer.setData("a= new \r\n\r\nsemnome\r\n=v\r\nb=2\r\n");
    buffer.open(QIODevice::ReadOnly);
    view->LoadFromStream(buffer);
    // "x.a" is overwritten in place with its blanks kept, and "x.b" goes to the end of the parent,
    // after "y". "x.keep" survives because loading a stream into a view only sets entries, whereas
    // the same call on a TBundle replaces all lines.
    EXPECT_EQ(LinesOf(*c), QStringList({"x.a= new ", "x.keep=1", "y=2", "x.b=2"}));
}

TEST(SubsetConfigurationTest, SetTextAssignAndMergeLandInParent)
{
    auto c = TConfiguration::Create();
    c->GetStrings().SetLines({"p.a=1", "p.keep=k", "q=0"});
    IConfigurationPtr view = c->Subset("p");

    view->SetText("a=2;b=3");
    EXPECT_EQ(LinesOf(*c), QStringList({"p.a=2", "p.keep=k", "q=0", "p.b=3"}));

    auto source = TBundle::Create();
    source->GetStrings().SetLines({"b=30", "c=40", ""});
    view->Assign(source);
    // Assign on a view works as a merge: "p.a" and "p.keep" stay although the source lacks them,
    // and the nameless line is skipped. On a plain bundle, Assign would have dropped both.
    EXPECT_EQ(LinesOf(*c), QStringList({"p.a=2", "p.keep=k", "q=0", "p.b=30", "p.c=40"}));

    auto more = TBundle::Create();
    more->SetString("d", "1;2");
    view->Merge(more);
    EXPECT_EQ(c->GetString("p.d"), "1;2");

    // A view as the source gives its short names.
    auto plain = TBundle::Create();
    plain->Assign(view);
    EXPECT_EQ(LinesOf(*plain), QStringList({"a=2", "keep=k", "b=30", "c=40", "d=1;2"}));
    auto merged = TBundle::Create();
    merged->Merge(view);
    EXPECT_EQ(LinesOf(*merged), LinesOf(*plain));
}

TEST(SubsetConfigurationTest, CloneOfViewIsPlainBundleWithShortNames)
{
    auto c = PrinterConfiguration();
    IConfigurationPtr view = c->Subset("printer");
    IBundlePtr copy = view->Clone();
    EXPECT_EQ(std::dynamic_pointer_cast<IConfiguration>(copy), nullptr);
    EXPECT_EQ(copy->GetText(), "port=COM2\r\nspeed=9600\r\n");
    copy->SetString("port", "COM9");
    // The clone holds its own short-named lines, so a write to it doesn't go through to the parent
    // as a write to the view would.
    EXPECT_EQ(c->GetString("printer.port"), "COM2");
}

TEST(SubsetConfigurationTest, VariantsAndXmlOnView)
{
    auto c = TConfiguration::Create();
    c->SetString("other", "1");
    IConfigurationPtr view = c->Subset("v");
    view->SetVariant("n", Variant(7));
    EXPECT_TRUE(c->Contains("v.n"));
    EXPECT_EQ(view->GetVariant("n").toInt(), 7);

    auto persistent = std::dynamic_pointer_cast<IXMLPersistent>(view);
    ASSERT_TRUE(persistent);
    view->SetString("s", "x");
    QString xml;
    persistent->SaveToXML(xml);
    // The root is named after the view's class and the children have their short names. The text
    // of n is taken from the parent, since the view stores the variant there.
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TSubsetConfiguration><n>%1</n>"
                                  "<s>x</s></TSubsetConfiguration>")
                       .arg(c->GetString("v.n")));
    persistent->LoadFromXML("<r><z>9</z></r>");
    // Loading XML into a view first clears the entries under its prefix, so "v.n" and "v.s" are
    // gone, unlike a stream load. "other" lies outside the prefix and stays.
    EXPECT_EQ(LinesOf(*c), QStringList({"other=1", "v.z=9"}));
}

TEST(SubsetConfigurationTest, ViewWithoutParentIsRefused)
{
    EXPECT_THROW(TSubsetConfiguration::Create(nullptr, "x"), EArgumentoInvalido);
}

// ---- Concurrency --------------------------------------------------------------------

TEST(BundleConcurrencyTest, ConcurrentWritersAndReadersLoseNothing)
{
    auto c = TConfiguration::Create();
    IConfigurationPtr view = c->Subset("shared");
    constexpr int kThreads = 8;
    constexpr int kKeys = 150;
    constexpr int kShared = 40;
    // The worker threads report through this flag instead of asserting themselves, and it is
    // atomic because several of them may set it at once.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. All else is
        // captured by reference, which holds because every thread is joined before these locals
        // end.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                const QString own = QStringLiteral("t%1.k%2").arg(t).arg(k);
                c->SetInteger(own, t * 1000 + k);
                // Only this thread writes the key, so the value must read back at once, whatever
                // the others do. The numbers don't collide since k stays below 1000: thread 3 with
                // k = 12 writes 3012.
                if (c->GetInteger(own) != t * 1000 + k)
                    failed = true;
                // All threads write the same 40 keys here; k = 45, for example, goes to key "5".
                // Two threads adding one key at the same moment must still produce a single line.
                view->SetInteger(QString::number(k % kShared), t);
                // Readers of the whole bundle meanwhile.
                if (k % 10 == 0) {
                    const QString text = c->GetText();
                    // The thread has already written a key that nobody removes, so neither the
                    // text nor the clone below can rightly be empty.
                    if (text.isEmpty())
                        failed = true;
                    c->Count();
                    view->Count();
                    view->GetText();
                    auto copy = c->Clone();
                    if (copy->Count() == 0)
                        failed = true;
                }
                // A key that is added and removed again.
                c->SetString(QStringLiteral("tmp%1").arg(t), "x");
                // Each thread has its own temporary name, so it removes only its own line. The
                // removal shifts the lines behind it while other threads search and write, and
                // nothing temporary is left for the final count.
                c->Remove(QStringLiteral("tmp%1").arg(t));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(failed);
    // 8 × 150 own keys plus 40 shared ones make 1240. A lost write would lower the count, and a
    // shared key added twice would raise it.
    EXPECT_EQ(c->Count(), kThreads * kKeys + kShared);
    EXPECT_EQ(view->Count(), kShared);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(c->GetInteger(QStringLiteral("t%1.k%2").arg(t).arg(k)), t * 1000 + k);
    for (int s = 0; s < kShared; ++s) {
        // Which thread wrote a shared key last depends on timing, so only the range 0 to 7 is
        // checked. The default -1 makes a missing key fail the first check.
        const int owner = view->GetIntegerDef(QString::number(s), -1);
        EXPECT_GE(owner, 0);
        EXPECT_LT(owner, kThreads);
    }
}

TEST(BundleConcurrencyTest, TwoBundlesCopyingFromEachOtherFinish)
{
    auto a = TBundle::Create();
    auto b = TConfiguration::Create();
    for (int i = 0; i < 30; ++i) {
        a->SetInteger(QStringLiteral("a%1").arg(i), i);
        b->SetInteger(QStringLiteral("b%1").arg(i), i);
    }
    // Alternates Assign and Merge so that both ways of copying meet each other. The pointers are
    // passed by value, which keeps both bundles alive for as long as the thread runs.
    auto run = [](IBundlePtr target, IBundlePtr source) {
        for (int i = 0; i < 300; ++i) {
            if (i % 2 == 0)
                target->Assign(source);
            else
                target->Merge(source);
        }
    };
    auto f1 = std::async(std::launch::async, run, a, b);
    // The second task copies in the opposite direction. If copying held the target's lock while
    // waiting for the source's, each thread could end up waiting for the other. The async policy
    // is needed because a deferred task would not run until get is called.
    auto f2 = std::async(std::launch::async, run, b, a);
    const auto deadline = std::chrono::seconds(60);
    if (f1.wait_for(deadline) != std::future_status::ready || f2.wait_for(deadline) != std::future_status::ready) {
        ADD_FAILURE() << "bundles copying from each other did not finish (deadlock)";
        // A future from std::async waits for its thread in its destructor, so returning from a
        // stuck test would hang as well. Ending the process at once skips those destructors.
        std::_Exit(1);
    }
    // Also rethrows anything the task threw, which would otherwise go unnoticed.
    f1.get();
    f2.get();
    // The final lines depend on how the two threads interleaved, so only their presence is
    // checked. Both bundles began with 30 entries, and copying between them must not leave either
    // one empty.
    EXPECT_GT(a->Count(), 0);
    EXPECT_GT(b->Count(), 0);
}
