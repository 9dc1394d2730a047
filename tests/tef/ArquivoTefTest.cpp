// The exchange files as the payment client reads and writes them: the line format and its
// order, the encodings, and the answer read as a transaction (derived fields, voucher copies,
// the cancellation text).
#include <QDate>
#include <functional>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "tef/Solicitacao.h"
#include "tef/Transacao.h"
#include "tests/TestUtil.h"

using tef::TCustomArquivoTef;
using tef::TTransacao;

namespace {

// Builds the answer as one text and has TTransacao::DeTexto parse it, so each test reads its
// fields through the same parser. Lines are joined by CRLF with none after the last one, so the
// parser also has to accept an unterminated final line.
std::shared_ptr<TTransacao> Resposta(const QStringList& linhas)
{
    return TTransacao::DeTexto(linhas.join(QStringLiteral("\r\n")));
}

TEST(ArquivoTefTest, ReadsKeysAsTheClientWritesThem)
{
    TCustomArquivoTef arquivo;
    // The spacing varies on purpose: no blanks around the sign in the first line, extra ones
    // around the value in the second. Both must read like the usual "key = value".
    arquivo.DefinirTexto(QStringLiteral("003-000=000000001050\r\n009-000 =  0 \r\nlinha sem sinal\r\n999-999 = 0\r\n"));
    // The last two digits are the cents, with no separator in the file: 000000001050 is 1050
    // cents, read as 10.50.
    EXPECT_DOUBLE_EQ(arquivo.LerValor(QStringLiteral("003-000")), 10.50);
    EXPECT_EQ(arquivo.Valor(QStringLiteral("009-000")), QStringLiteral("0"));
    EXPECT_TRUE(arquivo.Contem(QStringLiteral("999-999")));
    // A line without the sign stays but matches no key.
    EXPECT_FALSE(arquivo.Contem(QStringLiteral("linha sem sinal")));
    // Four lines: the one without a sign is counted, and the CRLF that ends the text does not add
    // an empty fifth.
    EXPECT_EQ(arquivo.Linhas().size(), 4);
    // Absent amount: 0.
    EXPECT_DOUBLE_EQ(arquivo.LerValor(QStringLiteral("709-000")), 0.0);
    // Keys ignore case.
    arquivo.Definir(QStringLiteral("CodFormaPgto"), QStringLiteral("03"));
    EXPECT_EQ(arquivo.Valor(QStringLiteral("codformapgto")), QStringLiteral("03"));
}

TEST(ArquivoTefTest, LinesStaySortedAndTheTrailerEndsTheFile)
{
    tef::TSolicitacao s;
    // The keys are set out of order and 003-000 twice. The content must come out sorted by key,
    // with the second amount replacing the first rather than adding a line, and with the 999-999
    // trailer, which the test never sets itself, at the end.
    s.Definir(QStringLiteral("003-000"), QStringLiteral("000000000100"));
    s.Definir(QStringLiteral("000-000"), QStringLiteral("CRT"));
    s.Definir(QStringLiteral("001-000"), QStringLiteral("1712093000"));
    s.Definir(QStringLiteral("003-000"), QStringLiteral("000000000200"));
    EXPECT_EQ(s.Conteudo(), QByteArray("000-000 = CRT\r\n001-000 = 1712093000\r\n003-000 = 000000000200\r\n"
                                       "999-999 = 0\r\n"));
    // An empty value still writes its line.
    s.Definir(QStringLiteral("010-000"), QString());
    // The blank after the sign is part of the expected bytes, so an empty value keeps the "key = "
    // form.
    EXPECT_TRUE(s.Conteudo().contains("010-000 = \r\n"));
}

TEST(ArquivoTefTest, AValueWithALineBreakIsRefused)
{
    tef::TSolicitacao s;
    // CRLF, a lone LF and a lone CR must each be refused. Written as it is, the first value would
    // put a 009-000 line of its own into the file, a field the caller never set.
    for (const QString& valor : {QStringLiteral("REDE\r\n009-000 = 0"), QStringLiteral("A\nB"), QStringLiteral("A\rB")}) {
        EXPECT_THROW(s.SetCampo(QStringLiteral("010-000"), valor), tef::ETefError);
        EXPECT_FALSE(s.Contem(QStringLiteral("010-000")));
    }
    EXPECT_EQ(s.Linhas().size(), 1);
}

TEST(ArquivoTefTest, TheFileIsWindows1252)
{
    tef::TSolicitacao s;
    s.Definir(QStringLiteral("030-000"), QStringLiteral("TRANSAÇÃO"));
    // Ç and Ã take one byte each here, C7 and C3, where UTF-8 would need two. The escapes work
    // because O is no hexadecimal digit; a letter from A to F right after one would be read as
    // part of it.
    EXPECT_TRUE(s.Conteudo().startsWith(QByteArray("030-000 = TRANSA\xC7\xC3O\r\n")));
}

TEST(ArquivoTefTest, AmountsDatesAndTimes)
{
    struct Caso { double valor; const char* texto; };
    // Amounts are rounded to whole cents and padded with zeros to twelve digits: 0.1 + 0.2 is
    // slightly above 0.3 in a double and must still give 30. Twelve is a minimum width, not a
    // limit, so 12345678901.99 gives thirteen digits and loses none.
    for (const Caso& c : {Caso{10.50, "000000001050"}, Caso{12.34, "000000001234"}, Caso{0.1 + 0.2, "000000000030"},
                          Caso{0, "000000000000"}, Caso{12345678901.99, "1234567890199"}})
        EXPECT_EQ(TCustomArquivoTef::FormatarValor(c.valor), QString::fromLatin1(c.texto)) << c.texto;

    TCustomArquivoTef a;
    // Dates are day, month and year in eight digits, times are six digits, and 015-000 joins day,
    // month and time without a year. The 024-000 value has only seven digits, so it cannot be a
    // full date.
    a.DefinirTexto(QStringLiteral("003-000 = 00000000X050\r\n022-000 = 25122026\r\n023-000 = 134501\r\n"
                                  "015-000 = 2512134501\r\n024-000 = 3102202\r\n"));
    // A garbled amount is no free sale.
    EXPECT_THROW(a.LerValor(QStringLiteral("003-000")), core::EConvertError);
    EXPECT_EQ(a.LerData(QStringLiteral("022-000")).date(), QDate(2026, 12, 25));
    EXPECT_EQ(a.LerHora(QStringLiteral("023-000")).time(), QTime(13, 45, 1));
    const core::DateTime dh = a.LerDataHora(QStringLiteral("015-000"));
    // 2512134501 splits into 25/12 and 13:45:01. The field carries no year, so the reader fills in
    // the current one and the expected date has to be computed at run time.
    EXPECT_EQ(dh.date(), QDate(QDate::currentDate().year(), 12, 25));
    EXPECT_EQ(dh.time(), QTime(13, 45, 1));
    EXPECT_THROW(a.LerData(QStringLiteral("024-000")), core::EConvertError);
    // An absent date is an error, unlike an absent amount, which reads as 0.
    EXPECT_THROW(a.LerData(QStringLiteral("026-000")), core::EConvertError);
    // An absent integer throws unless the caller passes a default, as the next check does with 1.
    EXPECT_THROW(a.LerInteiro(QStringLiteral("028-000")), core::EConvertError);
    EXPECT_EQ(a.LerInteiro(QStringLiteral("018-000"), 1), 1);
}

TEST(ArquivoTefTest, DerivedFieldsOfTheTransactionType)
{
    // The strings are the values of 000-000, 011-000 and 017-000, and the numbers are the expected
    // results. A null f017 means the answer has no 017-000 line at all.
    struct Caso { const char* header; const char* tipo; const char* f017; int cartao; int financiamento; int operacao; };
    // The results depend on more than the transaction type. Type 12 gives financing 3 when 017-000
    // is 0 and 2 when it is 1; type 10 gives operation 51 under CNC but 0 under ADM.
    const Caso casos[] = {
        {"CRT", "11", nullptr, 1, 0, 1},  {"CRT", "23", nullptr, 2, 0, 0}, {"CRT", "60", nullptr, 3, 0, 0},
        {"CRT", "30", nullptr, 0, 0, 0},  {"CRT", "20", nullptr, 2, 1, 1}, {"CRT", "12", "0", 1, 3, 1},
        {"CRT", "12", "1", 1, 2, 1},      {"CRT", "21", nullptr, 2, 4, 1}, {"CNC", "10", nullptr, 1, 1, 51},
        {"ADM", "10", nullptr, 1, 1, 0},
        // Whole elements only: "1" and "2" are not among "10,11,12" or "20,...".
        {"CRT", "1", nullptr, 0, 0, 0},   {"CRT", "2", nullptr, 0, 0, 0},  {"CRT", "", nullptr, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        QStringList linhas{QStringLiteral("000-000 = ") + QLatin1String(c.header),
                           QStringLiteral("011-000 = ") + QLatin1String(c.tipo)};
        if (c.f017)
            linhas << QStringLiteral("017-000 = ") + QLatin1String(c.f017);
        const auto t = Resposta(linhas);
        const std::string caso = std::string(c.header) + " " + c.tipo;
        EXPECT_EQ(t->GetTipoCartao(), c.cartao) << caso;
        EXPECT_EQ(t->GetTipoFinanciamento(), c.financiamento) << caso;
        EXPECT_EQ(t->GetOperacao(), c.operacao) << caso;
    }
    // The stored values win; defaults of absent fields.
    const auto t = Resposta({QStringLiteral("000-000 = CRT"), QStringLiteral("011-000 = 11"),
                             QStringLiteral("731-000 = 2"), QStringLiteral("732-000 = 3"), QStringLiteral("730-000 = 1")});
    // Under CRT, type 11 alone derives card type 1 and financing 0, as the first row of the table
    // shows, so the 2 and 3 here can only come from the stored 731-000 and 732-000.
    EXPECT_EQ(t->GetTipoCartao(), 2);
    EXPECT_EQ(t->GetTipoFinanciamento(), 3);
    EXPECT_EQ(t->GetQtdeParcelas(), 1);
    // An absent copy count reads as -1, which a caller can tell from a written 0.
    EXPECT_EQ(t->GetViasComprovante(), -1);
    // No voucher count: no voucher, and no error.
    EXPECT_FALSE(t->TemComprovante());
    EXPECT_EQ(t->GetTextoComprovante(), QString());
}

// A card answer with three first-copy lines, two second-copy lines, two short first-copy
// lines and the full voucher.
QStringList RespostaComVias()
{
    // Each group is a count line followed by lines numbered from 001: 028 with 029, 710 with 711,
    // 712 with 713, 714 with 715. Keep the counts in step when adding lines, because the texts are
    // built from the count. The quotes around LOJA are there to show that they are dropped from
    // the printed copy.
    return {QStringLiteral("000-000 = CRT"),        QStringLiteral("028-000 = 1"),
            QStringLiteral("029-001 = COMPLETO"),   QStringLiteral("710-000 = 2"),
            QStringLiteral("711-001 = CURTA 1"),    QStringLiteral("711-002 = CURTA 2"),
            QStringLiteral("712-000 = 3"),          QStringLiteral("713-001 = \"LOJA\" TESTE"),
            QStringLiteral("713-002 = VIA 1"),      QStringLiteral("713-003 = FIM"),
            QStringLiteral("714-000 = 2"),          QStringLiteral("715-001 = VIA 2"),
            QStringLiteral("715-002 = FIM 2")};
}

TEST(ArquivoTefTest, TheCopiesToPrint)
{
    const QString via1 = QStringLiteral("LOJA TESTE\r\nVIA 1\r\nFIM\r\n");
    const QString via2 = QStringLiteral("VIA 2\r\nFIM 2\r\n");
    struct Caso { QString extra; QString via1; QString via2; };
    // Field 737-000 picks the copies: 1 only the first, 2 only the second, 3 or absent both. Field
    // 706-000 is tested as a bit mask, not by size: 23 is 16+4+2+1 and has the bit, while 207 is
    // 128+64+8+4+2+1 and lacks it.
    const Caso casos[] = {
        {QString(), via1, via2},
        {QStringLiteral("737-000 = 1"), via1, QString()},
        {QStringLiteral("737-000 = 2"), QString(), via2},
        {QStringLiteral("737-000 = 3"), via1, via2},
        // The short first copy only when the answer's capabilities have the bit 16.
        {QStringLiteral("706-000 = 16"), QStringLiteral("CURTA 1\r\nCURTA 2\r\n"), via2},
        {QStringLiteral("706-000 = 23"), QStringLiteral("CURTA 1\r\nCURTA 2\r\n"), via2},
        {QStringLiteral("706-000 = 207"), via1, via2},
    };
    for (const Caso& c : casos) {
        QStringList linhas = RespostaComVias();
        if (!c.extra.isEmpty())
            linhas << c.extra;
        // Declared inside the loop so that a copy left over from the previous case cannot satisfy
        // this one.
        QString v1, v2;
        Resposta(linhas)->ObterVias(v1, v2);
        EXPECT_EQ(v1, c.via1) << c.extra.toStdString();
        EXPECT_EQ(v2, c.via2) << c.extra.toStdString();
    }
    // Only the full voucher and no 737: the same voucher twice.
    QString v1, v2;
    Resposta({QStringLiteral("000-000 = ADM"), QStringLiteral("028-000 = 2"), QStringLiteral("029-001 = A"),
              QStringLiteral("029-003 = C")})
        ->ObterVias(v1, v2);
    EXPECT_EQ(v1, QStringLiteral("A\r\n\r\n"));
    EXPECT_EQ(v2, v1);
}

TEST(ArquivoTefTest, VoucherAndConfirmationType)
{
    struct Caso { QStringList linhas; bool comprovante; int confirmacao; };
    // A first-copy count in 712-000 does not make a voucher by itself; 737-000 = 2 or a positive
    // 028-000 does. That same 712-000 = 5 raises the confirmation type to 2, unless 729-000 states
    // another.
    const Caso casos[] = {
        {{QStringLiteral("712-000 = 0")}, false, 1},
        {{QStringLiteral("712-000 = 5")}, false, 2},
        {{QStringLiteral("712-000 = 5"), QStringLiteral("729-000 = 1")}, false, 1},
        {{QStringLiteral("737-000 = 2")}, true, 1},
        {{QStringLiteral("737-000 = 4"), QStringLiteral("028-000 = 0")}, false, 1},
        {{QStringLiteral("028-000 = 3")}, true, 1},
    };
    for (const Caso& c : casos) {
        const auto t = Resposta(c.linhas);
        EXPECT_EQ(t->TemComprovante(), c.comprovante) << c.linhas.join(u' ').toStdString();
        EXPECT_EQ(t->GetTipoConfirmacao(), c.confirmacao) << c.linhas.join(u' ').toStdString();
    }
}

TEST(ArquivoTefTest, TheCancellationText)
{
    auto t = Resposta({QStringLiteral("010-000 = REDECARD"), QStringLiteral("012-000 = 000123"),
                       QStringLiteral("003-000 = 000000001000")});
    // The NSU is shown as text with its leading zeros, the amount with a decimal comma, and no
    // line end follows the last line.
    EXPECT_EQ(t->GetTextoCancelamento(),
              QStringLiteral("Transação TEF cancelada:\r\n  Rede: REDECARD\r\n  NSU: 000123\r\n  Valor: R$ 10,00"));
    t = Resposta({QStringLiteral("010-000 = REDECARD"), QStringLiteral("012-000 = 000123")});
    // Without 003-000 the amount line is left out rather than shown as zero.
    EXPECT_EQ(t->GetTextoCancelamento(), QStringLiteral("Transação TEF cancelada:\r\n  Rede: REDECARD\r\n  NSU: 000123"));
}

TEST(ArquivoTefTest, ACountBeyondWhatItsLinesCanBeNumberedWithIsRefused)
{
    // The voucher texts refuse a count they would have to build beyond the ceiling.
    struct Caso { const char* linha; bool invalida; bool textosRecusam; };
    // Line keys have three digits after the dash, so 999 is the highest voucher count that can be
    // numbered. Leading zeros and a plus sign do not hide a larger one. Field 018-000 has a lower
    // limit, 99, and no voucher text is built from it, so its excess is reported but refuses no
    // text.
    const Caso casos[] = {
        {"028-000 = 999", false, false},          {"028-000 = 1000", true, true},
        {"710-000 = 200000", true, true},         {"712-000 = 000000001000050", true, true},
        {"714-000 = 999999999", true, true},      {"714-000 = +1000", true, true},
        // Too long to be read is beyond too; the texts read it as no count.
        {"028-000 = 99999999999999999999", true, false},
        {"018-000 = 99", false, false},           {"018-000 = 100", true, false},
        // Counts of zero or less, or no number, name no line.
        {"028-000 = -5", false, false},           {"712-000 = abc", false, false},
    };
    for (const Caso& c : casos) {
        const QString linha = QLatin1String(c.linha);
        // The 706-000 = 16 line makes ObterVias use the short first copy. Without it, an excessive
        // 710-000 would be refused by its own text only, and the expected two refusals would not
        // be reached.
        const auto t = Resposta({QStringLiteral("000-000 = CRT"), QStringLiteral("706-000 = 16"), linha});
        // The offending line is returned whole, as it was written, and an empty string means that
        // every count is acceptable.
        EXPECT_EQ(t->ContagemInvalida(), c.invalida ? linha : QString()) << c.linha;
        const std::function<QString()> textos[] = {
            [&] { return t->GetTextoComprovante(); }, [&] { return t->GetTextoVia1Reduzida(); },
            [&] { return t->GetTextoVia1(); },        [&] { return t->GetTextoVia2(); },
            [&] {
                QString v1, v2;
                t->ObterVias(v1, v2);
                return v1 + v2;
            }};
        int recusas = 0;
        for (const auto& texto : textos) {
            try {
                // The bound is doubled because the last text joins both copies: with only 028-000
                // = 999, each copy is the full voucher, 999 lines twice.
                EXPECT_LE(texto().count(QStringLiteral("\r\n")), 2 * tef::kMaxLinhasComprovante) << c.linha;
            } catch (const tef::ETefError& e) {
                EXPECT_EQ(e.Code(), tef::kTefInconsistencia) << c.linha;
                ++recusas;
            }
        }
        // Its own text and the copies built from it.
        EXPECT_EQ(recusas, c.textosRecusam ? 2 : 0) << c.linha;
    }
}

TEST(ArquivoTefTest, AVoucherOfTheMostLinesKeepsEveryLineInItsPlace)
{
    QStringList linhas{QStringLiteral("000-000 = ADM"), QStringLiteral("028-000 = 999")};
    // Only odd numbers are written, from 999 down to 1, so the right order must come from the keys
    // and every even line is a gap. For i = 7 the line is "029-007 = L7".
    for (int i = 999; i >= 1; i -= 2)
        linhas << QStringLiteral("029-%1 = L%2").arg(i, 3, 10, QChar(u'0')).arg(i);
    // A key written twice reads as a lookup of the key does; a fourth digit names no line.
    linhas << QStringLiteral("029-999 = OUTRA") << QStringLiteral("029-1000 = FORA");
    const auto t = Resposta(linhas);
    const QStringList texto = t->GetTextoComprovante().split(QStringLiteral("\r\n"));
    // The 999 lines each end in CRLF, so the split gives 1000 parts, the last one empty. This has
    // to be an ASSERT, since the checks below index up to 999.
    ASSERT_EQ(texto.size(), 1000);
    EXPECT_EQ(texto[0], QStringLiteral("L1"));
    EXPECT_EQ(texto[1], QString());
    EXPECT_EQ(texto[998], t->GetCampo(QStringLiteral("029-999")));
    // The first of two equal keys wins, so L999 stays and OUTRA is ignored.
    EXPECT_EQ(texto[998], QStringLiteral("L999"));
    EXPECT_EQ(texto[999], QString());
}

TEST(ArquivoTefTest, TheLogMasksTheVouchersAuthorisationDataAndKeepsTheStructure)
{
    struct Caso { const char* linha; const char* log; };
    // A masked value becomes one asterisk per character, quotes and inner blanks included, so its
    // length still shows: "VIA DO CLIENTE" with its quotes gives 16. Key, sign and the blanks
    // around them stay as written. A line without a sign has no key and passes unchanged, even
    // when it contains a masked key's number.
    const Caso casos[] = {
        {"029-001 = \"VIA DO CLIENTE\"", "029-001 = ****************"},
        {"711-002 = CURTA", "711-002 = *****"},
        {"713-010 = LOJA TESTE", "713-010 = **********"},
        {"715-001=4111 **** 1111", "715-001=**************"},
        {"012-000 = 000123", "012-000 = ******"},
        {"013-000 = A00123", "013-000 = ******"},
        {"025-000 = 000122", "025-000 = ******"},
        // Keys as the reader takes them.
        {" 012-000  =  77", " 012-000  =  **"},
        {"029-001 = ", "029-001 = "},
        // Field names, counts, header, identification, amounts, network, messages, return code.
        {"028-000 = 7", "028-000 = 7"},
        {"712-000 = 3", "712-000 = 3"},
        {"000-000 = CRT", "000-000 = CRT"},
        {"001-000 = 1512103000", "001-000 = 1512103000"},
        {"003-000 = 000000001050", "003-000 = 000000001050"},
        {"009-000 = 0", "009-000 = 0"},
        {"010-000 = REDECARD", "010-000 = REDECARD"},
        {"030-000 = TRANSACAO APROVADA", "030-000 = TRANSACAO APROVADA"},
        {"999-999 = 0", "999-999 = 0"},
        {"sem sinal 012-000", "sem sinal 012-000"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(tef::MascararTextoTef(QString::fromUtf8(c.linha)), QString::fromUtf8(c.log)) << c.linha;
    // A whole file keeps its line ends.
    EXPECT_EQ(tef::MascararTextoTef(QStringLiteral("000-000 = CRT\r\n012-000 = 123\r\n029-001 = AB\r\n")),
              QStringLiteral("000-000 = CRT\r\n012-000 = ***\r\n029-001 = **\r\n"));
}

TEST(ArquivoTefTest, ATransactionKeepsItsStatusInTheStateFile)
{
    const auto t = Resposta(RespostaComVias());
    t->SetStatus(tef::stcConfirmada);
    t->SetComprovanteImpresso(true);
    QJsonObject json;
    t->ToJSON(json);
    // The status is stored by its name, not its number, so this string is part of the state file's
    // format: renaming it affects files already written.
    EXPECT_EQ(json.value(QStringLiteral("status_conf")).toString(), QStringLiteral("stcConfirmada"));
    EXPECT_TRUE(json.value(QStringLiteral("comprovante_impresso")).toBool());
    // The copy starts empty and gets everything from the JSON, so the equal texts at the end prove
    // that the answer's own lines are saved along with the status and the printed flag.
    TTransacao lida;
    lida.FromJSON(json);
    EXPECT_EQ(lida.GetStatus(), tef::stcConfirmada);
    EXPECT_TRUE(lida.GetComprovanteImpresso());
    EXPECT_EQ(lida.Texto(), t->Texto());
}

} // namespace
