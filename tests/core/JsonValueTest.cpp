// The receipt data document: written by dotted paths, read back with the receipts'
// conversion table, serialised in one fixed form and parsed strictly.
#include <QTimeZone>

#include "../TestUtil.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"

namespace {

using core::JsonValue;
using testutil::MessageOf;

// One document holding every JSON type, parsed as a writer's text would be.
const JsonValue& Documento()
{
    // Parsed once, on the first call, and shared by the tests; being const, it cannot be changed
    // by one test for the next.
    static const JsonValue doc = JsonValue::Parse(QStringLiteral(R"({
        "inteiro": 12, "texto_decimal": "12.5", "meio_par": 2.5, "meio_impar": 3.5, "meio_negativo": -2.5,
        "nulo": null, "verdadeiro": true, "falso": false, "letras": "abc", "vazio": "",
        "texto_inteiro": "-7", "texto_espaco": " 12", "texto_virgula": "1,25", "texto_ponto": "1.25",
        "decimal": 1.25, "enorme": 1e300, "objeto": {"a": 1}, "lista": [1, "dois"],
        "zero": 0, "zero_decimal": 0.0, "simbolos": "\u20ac \u2713 \u00e7",
        "caixa": {"operador": {"nome": "ANA"}}
    })"));
    return doc;
}

TEST(JsonValueTest, ReadsEachTypeAsTheReceiptNeedsIt)
{
    struct Caso
    {
        const char* path;
        const char* texto;
        int64_t inteiro;
        double numero;
        bool booleano;
    };
    // Inteiro rounds halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A
    // text counts only if all of it is an integer, so "12.5" gives 0 rather than 12, although
    // Numero reads it as 12.5. A leading blank or a comma gives 0 in both, and 1e300 gives 0
    // because it does not fit 64 bits. Booleano is false for null, false, zero, empty text and
    // absent paths. Texto tells null from absent: "null" against an empty text.
    const Caso casos[] = {
        {"inteiro", "12", 12, 12, true},
        {"texto_decimal", "12.5", 0, 12.5, true},
        {"meio_par", "2.5", 2, 2.5, true},
        {"meio_impar", "3.5", 4, 3.5, true},
        {"meio_negativo", "-2.5", -2, -2.5, true},
        {"nulo", "null", 0, 0, false},
        {"verdadeiro", "true", 1, 1, true},
        {"falso", "false", 0, 0, false},
        {"letras", "abc", 0, 0, true},
        {"vazio", "", 0, 0, false},
        {"texto_inteiro", "-7", -7, -7, true},
        {"texto_espaco", " 12", 0, 0, true},
        {"texto_virgula", "1,25", 0, 0, true},
        {"texto_ponto", "1.25", 0, 1.25, true},
        {"decimal", "1.25", 1, 1.25, true},
        {"enorme", "1e+300", 0, 1e300, true},
        {"objeto", "{\"a\":1}", 0, 0, true},
        {"lista", "[1,\"dois\"]", 0, 0, true},
        {"zero", "0", 0, 0, false},
        {"zero_decimal", "0.0", 0, 0, false},
        // Absent, through a missing member, through a value that is not an object.
        {"ausente", "", 0, 0, false},
        {"caixa.ausente.nome", "", 0, 0, false},
        {"inteiro.nome", "", 0, 0, false},
        {"caixa.operador.nome", "ANA", 0, 0, true},
    };
    const JsonValue& doc = Documento();
    for (const Caso& c : casos) {
        const QString path = QString::fromLatin1(c.path);
        // Names the path in the output of whichever of the four checks fails.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.Texto(path), QString::fromUtf8(c.texto));
        EXPECT_EQ(doc.Inteiro(path), c.inteiro);
        EXPECT_DOUBLE_EQ(doc.Numero(path), c.numero);
        EXPECT_EQ(doc.Booleano(path), c.booleano);
    }
}

TEST(JsonValueTest, TextsBecomeWindows1252)
{
    // The euro and the cedilla exist in the code page; the check mark does not.
    EXPECT_EQ(Documento().Texto(QStringLiteral("simbolos")), QString::fromUtf8("€ ? ç"));
}

TEST(JsonValueTest, ArraysAndNulls)
{
    const JsonValue& doc = Documento();
    EXPECT_EQ(doc.Lista(QStringLiteral("lista")).Size(), 2);
    // At counts from 0, so this is the second element.
    EXPECT_EQ(doc.Lista(QStringLiteral("lista")).At(1).AsTexto(), QStringLiteral("dois"));
    // An object, a text or nothing where an array is expected lists nothing.
    for (const char* path : {"objeto", "letras", "ausente", "nulo"})
        EXPECT_EQ(doc.Lista(QString::fromLatin1(path)).Size(), 0) << path;

    // Nulo does not distinguish a null member from a missing one, but a zero is a value.
    EXPECT_TRUE(doc.Nulo(QStringLiteral("nulo")));
    EXPECT_TRUE(doc.Nulo(QStringLiteral("ausente")));
    EXPECT_FALSE(doc.Nulo(QStringLiteral("zero")));
}

TEST(JsonValueTest, PathsWriteObjectsInTheWritersOrder)
{
    JsonValue doc = JsonValue::Object();
    doc.Put(QStringLiteral("empresa.nome"), QStringLiteral("LOJA"));
    doc.Put(QStringLiteral("cgo"), 7);
    doc.Put(QStringLiteral("empresa.numero"), 120);
    doc.Put(QStringLiteral("caixa.operador.nome"), QStringLiteral("ANA"));
    doc.Put(QStringLiteral("empresa.nome"), QStringLiteral("LOJA 2")); // keeps its place
    // A value on the way that is not an object is replaced by one.
    doc.Put(QStringLiteral("cgo.sub"), true);
    // Members stay in the order of their first Put: "numero" joins the existing "empresa", and
    // rewriting "empresa.nome" does not move it. Putting "cgo.sub" discards the 7 that "cgo" held.
    EXPECT_EQ(doc.ToJson(),
              QStringLiteral(R"({"empresa":{"nome":"LOJA 2","numero":120},"cgo":{"sub":true},"caixa":{"operador":{"nome":"ANA"}}})"));
    EXPECT_TRUE(doc.Remove(QStringLiteral("cgo")));
    // The return value tells whether there was something to remove; a second attempt is no error.
    EXPECT_FALSE(doc.Remove(QStringLiteral("cgo")));
    // Only the top level is counted: "empresa" and "caixa".
    EXPECT_EQ(doc.MemberCount(), 2);
}

TEST(JsonValueTest, TheFixedSerialisation)
{
    JsonValue doc = JsonValue::Object();
    // Quotes, backslashes and control characters are escaped on writing; "/" and "é" go out as
    // they are.
    doc.Put(QStringLiteral("texto"), QString::fromUtf8("a\"b\\c\r\n\t\x01/é"));
    // This is -(2^53 + 1), which a double cannot represent, so it survives only if integers are
    // kept apart from doubles all the way.
    doc.Put(QStringLiteral("inteiro"), int64_t{-9007199254740993});
    // A whole double is written with ".0"; written as 150 it would read back as an integer.
    doc.Put(QStringLiteral("redondo"), 150.0);
    // The sum is not exactly 0.3, so 17 digits are needed to read the same double back.
    doc.Put(QStringLiteral("decimal"), 0.1 + 0.2);
    doc.Put(QStringLiteral("pequeno"), 1e-7);
    // JSON has no notation for infinity, so null is written, and the number is lost on reading.
    doc.Put(QStringLiteral("infinito"), std::numeric_limits<double>::infinity());
    JsonValue lista = JsonValue::Array();
    lista.Append(JsonValue());
    lista.Append(false);
    lista.Append(JsonValue::Object());
    doc.Put(QStringLiteral("lista"), lista);
    const QString esperado = QString::fromUtf8(
        R"({"texto":"a\"b\\c\r\n\t\u0001/é","inteiro":-9007199254740993,"redondo":150.0,)"
        R"("decimal":0.30000000000000004,"pequeno":1e-07,"infinito":null,"lista":[null,false,{}]})");
    EXPECT_EQ(doc.ToJson(), esperado);

    // What is written reads back as the same value and writes the same text.
    const JsonValue lido = JsonValue::Parse(doc.ToJson());
    EXPECT_EQ(lido.ToJson(), esperado);
    // The ".0" did its work: the kind is still Number after the round trip.
    EXPECT_EQ(lido.Find(QStringLiteral("redondo"))->kind(), JsonValue::Kind::Number);
    EXPECT_EQ(lido.Inteiro(QStringLiteral("inteiro")), int64_t{-9007199254740993});
}

TEST(JsonValueTest, ParsesStrictly)
{
    // Escapes, surrogate pairs, blanks, a member written twice (first place, last value).
    const JsonValue v = JsonValue::Parse(
        QStringLiteral(" {\"a\" : \"\\u00e7\\ud83d\\ude00\\/\", \"b\":[ ], \"a\":-0.5e1 , \"c\":{}}\r\n"));
    // The repeated "a" keeps the first position but takes the later value, -0.5e1.
    EXPECT_EQ(v.MemberName(0), QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(v.Numero(QStringLiteral("a")), -5);
    // A literal with a fraction or an exponent is a double even when whole, hence -5.0.
    EXPECT_EQ(v.ToJson(), QStringLiteral("{\"a\":-5.0,\"b\":[],\"c\":{}}"));
    // The two escapes form one surrogate pair, a single character that is written back unescaped.
    EXPECT_EQ(JsonValue::Parse(QStringLiteral("\"\\ud83d\\ude00\"")).ToJson(), QString::fromUtf8("\"😀\""));
    EXPECT_EQ(JsonValue::Parse(QStringLiteral("9223372036854775807")).AsInteiro(), INT64_MAX);
    // Past the 64-bit range an integer literal is a double.
    EXPECT_EQ(JsonValue::Parse(QStringLiteral("9223372036854775808")).kind(), JsonValue::Kind::Number);

    struct Caso
    {
        const char* texto;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"", "JSON inválido: fim do texto na posição 1"},
        {"{", "JSON inválido: esperado o nome de um membro na posição 2"},
        {"[1,]", "JSON inválido: valor desconhecido na posição 4"},
        {"{\"a\":1,}", "JSON inválido: esperado o nome de um membro na posição 8"},
        {"{'a':1}", "JSON inválido: esperado o nome de um membro na posição 2"},
        {"01", "JSON inválido: texto após o valor na posição 2"},
        {"1.", "JSON inválido: número inválido na posição 3"},
        {"-", "JSON inválido: número inválido na posição 2"},
        {"1e400", "JSON inválido: número fora do intervalo na posição 6"},
        {"\"\\x\"", "JSON inválido: escape inválido na posição 3"},
        {"\"\\u12g4\"", "JSON inválido: escape \\u inválido na posição 6"},
        {"\"a\tb\"", "JSON inválido: caractere de controle dentro de um texto na posição 3"},
        {"\"abc", "JSON inválido: texto sem aspas finais na posição 5"},
        {"nul", "JSON inválido: valor desconhecido na posição 4"},
        {"{} x", "JSON inválido: texto após o valor na posição 4"},
        {"{\"a\" 1}", "JSON inválido: esperado ':' na posição 6"},
        {"[1 2]", "JSON inválido: esperado ']' na posição 4"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { JsonValue::Parse(QString::fromUtf8(c.texto)); }),
                  QString::fromUtf8(c.mensagem))
            << c.texto;
}

TEST(JsonValueTest, NestingIsBounded)
{
    // Builds the given number of opening brackets followed by as many closing ones.
    const auto aninhado = [](int niveis) {
        return QString(niveis, u'[') + QString(niveis, u']');
    };
    EXPECT_NO_THROW(JsonValue::Parse(aninhado(512)));
    EXPECT_EQ(MessageOf<core::EConvertError>([&] { JsonValue::Parse(aninhado(513)); }),
              QStringLiteral("JSON inválido: aninhamento profundo demais na posição 513"));
    // Fails at the same bracket as 513 levels did, so the depth is checked on the way in. A parser
    // that nested deeper before checking could exhaust the stack on such input.
    EXPECT_EQ(MessageOf<core::EConvertError>([&] { JsonValue::Parse(aninhado(100000)); }),
              QStringLiteral("JSON inválido: aninhamento profundo demais na posição 513"));
}

TEST(JsonValueTest, DatesInTheirThreeForms)
{
    const JsonValue doc = JsonValue::Parse(QStringLiteral(R"({
        "iso": "2026-12-14T10:20:30.456-03:00", "utc": "2026-12-14T13:20:30.456Z",
        "sem_ms": "2026-12-14T10:20:30-03:00", "local": "2026-12-14T10:20:30.000",
        "mes_13": "2026-13-14T10:20:30.000Z", "texto": "14/12/2026", "numero": 46370.5, "pronta": "12/2026"})"));
    // 10:20:30.456 at -03:00 and 13:20:30.456 in UTC are the same instant. Turning it into local
    // time here keeps the test independent of the machine's zone.
    const QDateTime instante(QDate(2026, 12, 14), QTime(13, 20, 30, 456), QTimeZone::utc());
    const core::DateTime esperado = core::DateTime::fromQDateTime(instante.toLocalTime());

    core::DateTime lido;
    ASSERT_TRUE(doc.DataHoraIso(QStringLiteral("iso"), lido));
    EXPECT_EQ(lido.toQDateTime(), esperado.toQDateTime());
    ASSERT_TRUE(doc.DataHoraIso(QStringLiteral("utc"), lido));
    EXPECT_EQ(lido.toQDateTime(), esperado.toQDateTime());
    ASSERT_TRUE(doc.DataHoraIso(QStringLiteral("sem_ms"), lido));
    // Without a fraction the milliseconds are zero, 456 less than in the other two forms.
    EXPECT_EQ(lido.toQDateTime(), esperado.toQDateTime().addMSecs(-456));
    ASSERT_TRUE(doc.DataHoraIso(QStringLiteral("local"), lido));
    // No offset, so the digits are local time already and nothing is shifted.
    EXPECT_EQ(lido.toQDateTime(), QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)));
    // An impossible month gives false here, with no exception, as do a text in another form, a
    // number and a missing member.
    for (const char* path : {"mes_13", "texto", "numero", "ausente"})
        EXPECT_FALSE(doc.DataHoraIso(QString::fromLatin1(path), lido)) << path;

    // 46370 days after 30/12/1899 is 14/12/2026, and the .5 is noon.
    EXPECT_EQ(doc.DataHoraNumero(QStringLiteral("numero")).toQDateTime(),
              QDateTime(QDate(2026, 12, 14), QTime(12, 0)));
    // A text that is not a number gives day count 0 instead of an error. The text itself can still
    // be read with Texto, as the next check shows.
    EXPECT_EQ(doc.DataHoraNumero(QStringLiteral("pronta")).value(), 0);
    EXPECT_EQ(doc.Texto(QStringLiteral("pronta")), QStringLiteral("12/2026"));
}

} // namespace
