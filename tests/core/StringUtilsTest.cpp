#include <gtest/gtest.h>

#include "core/ConjuntoStrings.h"
#include "core/Exceptions.h"
#include "core/Formatador.h"
#include "core/StringUtils.h"

using namespace core;

TEST(StringUtils, WordWrap)
{
    struct Case
    {
        QString text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"O rato roeu a roupa", 8, {"O rato", "roeu a", "roupa"}},
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"abcd efgh", 5, {"abcd", "efgh"}},       // blank right at the width
        {"aaa bbb ccc", 7, {"aaa", "bbb ccc"}},  // last line may be exactly the width
        {"  curto  ", 20, {"curto"}},
        {"", 10, {""}},
        {"abc", 0, {}},
        {"abc", -1, {}},
    };
    for (const auto& c : cases) {
        const TStringArray lines = TString::WordWrap(c.text, c.width);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString() << " / " << c.width;
        for (const QString& line : lines)
            EXPECT_LE(line.size(), c.width);
    }
}

TEST(StringUtils, Padding)
{
    struct Case
    {
        QString actual, expected;
    };
    const Case cases[] = {
        {TString::PadLeft("12345", 3), "345"},
        {TString::PadRight("12345", 3), "123"},
        {TString::PadLeft("12", 4), "  12"},
        {TString::PadRight("12", 4), "12  "},
        {TString::PadRight("abc", 3), "abc"},
        {TString::PadCenter("abc", 6), "  abc "},
        {TString::PadCenter("abcd", 6), " abcd "},
        {TString::PadCenter("abc", 3), "abc"},
        {TString::PadCenter("abcde", 3), "bcd"},
        {TString::PadCenter("abcdef", 3), "cde"},
        {TString::PadLeftWith("7", 3, u'0'), "007"},
        {TString::PadRightWith("7", 3, u'0'), "700"},
        {TString::PadCenterWith("ab", 5, u'*'), "**ab*"},
        {TString::PadCenterWith("", 2, u'-'), "--"},
        {TString::PadRight("abc", 0), ""},
        {TString::PadLeft("abc", -2), ""},
        {TString::PadCenter("abc", 0), ""},
        {TString::PadLeft("ção", 5), "  ção"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(StringUtils, SmallTextRoutines)
{
    EXPECT_EQ(TString::FilterChars("a1-b2.c3", "0123456789", true), "123");
    EXPECT_EQ(TString::FilterChars("a1-b2.c3", "0123456789", false), "a-b.c");
    EXPECT_EQ(TString::FilterChars("", "x", true), "");

    EXPECT_EQ(TString::RightChars("abcdef", 2), "ef");
    EXPECT_EQ(TString::RightChars("ab", 5), "ab");
    EXPECT_EQ(TString::RightChars("ab", 0), "");
    EXPECT_EQ(TString::RightChars("ab", -1), "");

    EXPECT_EQ(TString::Replicate("ab", 3), "ababab");
    EXPECT_EQ(TString::Replicate("ab", 0), "");

    EXPECT_EQ(TString::Stuff("abcdef", "XY", 2, 3), "aXYef");
    EXPECT_EQ(TString::Stuff("abc", "X", 1, 0), "Xabc");
    EXPECT_EQ(TString::Stuff("abc", "X", 4, 0), "abcX");
    EXPECT_EQ(TString::Stuff("abc", "X", 2, 10), "aX");

    EXPECT_EQ(BoolFlagText[false], "F");
    EXPECT_EQ(BoolFlagText[true], "T");
}

TEST(StringUtils, ProperCase)
{
    struct Case
    {
        QString text, expected;
    };
    const Case cases[] = {
        {"JOÃO DA SILVA-SAURO", "João da Silva-Sauro"},
        {"MARIA DOS SANTOS", "Maria Dos Santos"},
        {"josé de ávila do carmo", "José de Ávila do Carmo"},
        {"ANA_MARIA.SOUZA E SILVA", "Ana_Maria.Souza E Silva"},
        {"RUA 7DE SETEMBRO", "Rua 7de Setembro"}, // a digit clears the flag too
        {"DA SILVA", "Da Silva"},                 // no blank before it: stays capitalised
        {"ÉDSON", "Édson"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TString::ProperCase(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(TString::ProperCaseWith("ABC/DEF GHI", "/"), "Abc/Def ghi");
}

TEST(StringUtils, StrToIntMsgCarriesTheCallersMessage)
{
    EXPECT_EQ(TString::StrToIntMsg("42", "x"), 42);
    EXPECT_EQ(TString::StrToIntMsg("-7", "x"), -7);
    for (const char* bad : {"4x", "", "1,5", "99999999999"}) {
        try {
            TString::StrToIntMsg(bad, "Quantidade inválida");
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), "Quantidade inválida") << bad;
        }
    }
}

TEST(StringUtils, SplitByRegularExpressionKeepsEmptyPieces)
{
    EXPECT_EQ(TString::Split(",", "a,,b"), QStringList({"a", "", "b"}));
    EXPECT_EQ(TString::Split(R"(\s*;\s*)", "a ; b;c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(TString::Split(R"(\d+)", "a1b22c3"), QStringList({"a", "b", "c", ""}));
    EXPECT_EQ(TString::Split(R"(\|)", "sem separador"), QStringList({"sem separador"}));
    EXPECT_THROW(TString::Split("(", "a(b"), Exception);
}

TEST(ConjuntoStrings, JoinsWithOptionalQuotes)
{
    auto set = TConjuntoStrings::Create(u',');
    EXPECT_EQ(set->GetText(true), "");
    EXPECT_EQ(set->Add("a"), 0);
    EXPECT_EQ(set->Add("b"), 1);
    EXPECT_EQ(set->GetText(true), "'a','b'");
    EXPECT_EQ(set->GetText(false), "a,b");

    set->Add("a"); // duplicates are kept, quotes inside are not doubled
    set->Add("d'x");
    EXPECT_EQ(set->GetText(true), "'a','b','a','d'x'");
    EXPECT_EQ(set->Count(), 4);
    set->Clear();
    EXPECT_EQ(set->Count(), 0);
    EXPECT_EQ(set->GetText(false), "");
}

TEST(ConjuntoStrings, EmptyFirstItemLeavesNoLeadingSeparator)
{
    auto set = TConjuntoStrings::Create(u';');
    set->AddStrings({"", "", "c", "", "e"});
    EXPECT_EQ(set->GetText(false), "c;;e");
    EXPECT_EQ(set->GetText(true), "'';'';'c';'';'e'");
}

TEST(ConjuntoStrings, ItemsAndIndexErrors)
{
    auto set = TConjuntoStrings::Create(u',');
    set->AddStrings({"x", "y"});
    set->SetItem(1, "z");
    EXPECT_EQ(set->GetItem(0), "x");
    EXPECT_EQ(set->GetItem(1), "z");
    for (int index : {-1, 2}) {
        try {
            set->GetItem(index);
            ADD_FAILURE() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
        EXPECT_THROW(set->SetItem(index, "w"), EListError);
    }
}

TEST(Formatador, FormatarEndereco)
{
    EXPECT_EQ(TFormatador::FormatarEndereco("RUA XV DE NOVEMBRO", "100", "CENTRO", "CURITIBA", "4106902", "PR",
                                            "80010000", "PRÓXIMO À PRAÇA"),
              "Endereço : Rua Xv de Novembro, 100\r\n"
              "Bairro   : Centro\r\n"
              "Cidade   : Curitiba-PR (4106902)\r\n"
              "CEP      : 80010-000\r\n"
              "Ponto Ref: Próximo À Praça\r\n");
    // Missing digits show as blanks in the masked postal code.
    const QString partial = TFormatador::FormatarEndereco("", "", "", "", "", "", "800", "");
    EXPECT_TRUE(partial.contains("CEP      : 800  -   \r\n")) << partial.toStdString();
}
