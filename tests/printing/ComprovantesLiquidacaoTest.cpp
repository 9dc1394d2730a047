// The settlement receipts line for line from small documents under a fixed clock: the
// receipt of a title with its change or advance, the payment of a payable in 48 columns
// with its days late, the expense as the till writes its document, the advance and the
// refund; the tax-number line, absent values and document text that would open a tag.
#include <functional>

#include "ComprovantesTestUtil.h"
#include "tests/TestUtil.h"
#include "core/JsonValue.h"
#include "printing/ComprovantesLiquidacao.h"

namespace {

using core::JsonValue;
using printing::IComprovantePtr;
using printing::TDadosComprovantePtr;
using testutil::S;
using namespace comprovantes_test;

// Used both in the documents and in the expected lines, so the seal a receipt prints is compared
// with the one it was given.
const QString kSelo = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// "%-39.39s %15.15s" of the 55-column payment block, spelled out.
QString Par(const QString& rotulo, const QString& valor)
{
    // Gives 39 + 1 + 15 = 55 columns. It only pads and does not cut as the format does, so labels
    // must stay within 39 characters and amounts within 15. For "Troco" and "8,00" it puts 34
    // blanks after the label and 11 before the amount.
    return rotulo + Sp(39 - rotulo.size()) + u' ' + Sp(15 - valor.size()) + valor;
}

// The payment receipt's "%-26.26s %8.8s %12.12s".
QString Tres(const QString& a, const QString& b, const QString& c)
{
    // Gives 26 + 1 + 8 + 1 + 12 = 48 columns, the width of the payment receipt. The first part is
    // left-aligned and the other two right-aligned, so "(=) R$" gets two blanks in front. Like
    // Par, it pads without cutting.
    return a + Sp(26 - a.size()) + u' ' + Sp(8 - b.size()) + b + u' ' + Sp(12 - c.size()) + c;
}

// A date number (days since 30/12/1899) as the document holds it.
QString Num(int y, int m, int d, int h = 0, int n = 0)
{
    // Seventeen significant digits carry a double through text unchanged. 14/12/2026 10:30 is
    // 46370.4375, and the default six digits would make it 46370.4, which is 09:36.
    return QString::number(core::DateTime::encodeDateTime(y, m, d, h, n, 0, 0).value(), 'g', 17);
}

// No markers to fill in here: these builders put their dates straight into the JSON, as numbers
// through Num or as quoted text through Iso.
TDadosComprovantePtr Documento(const QString& json)
{
    return std::make_shared<const JsonValue>(JsonValue::Parse(json));
}

// This company has an "im" member, and the header's tax line grows an "IM: 9876" at its end
// because of it.
const QString kEmpresa = QStringLiteral(R"("empresa": {"fantasia": "MERCADO BOM PRECO", "nome": "Bom Preco Comercio de Alimentos Ltda",
    "endereco": "Rua das Flores", "numero": 120, "bairro": "Centro", "cidade": "Campinas", "uf": "SP",
    "cnpj": "12345678000195", "ie": "123456789110", "im": "9876"})");

// The expense document has no "im", so its test rewrites the last entry of its own copy of this
// list.
const QStringList kCabecalho = {
    QStringLiteral("<fa><ac><n>MERCADO BOM PRECO</n>"),
    QStringLiteral("<fb>Bom Preco Comercio de Alimentos Ltda"),
    QStringLiteral("Rua das Flores, 120"),
    QStringLiteral("Centro, Campinas-SP"),
    QStringLiteral("CNPJ: 12345678000195 IE: 123456789110 IM: 9876"),
};

// The register and session print padded, as 001 and 000012. The operator has a name and no code
// here, and the settlement receipts print the name alone.
const QString kCaixa = QStringLiteral(R"("caixa": {"numero": 1, "sessao": 12, "operador": {"nome": "ANA"}})");

// The receipt of a title: face value, rebate, interest, fine and discount, the payments and
// the advance flag.
QString Recebimento(const QString& valores, const QString& pagamentos, bool adiantamento = false,
                    const QString& pagador = QStringLiteral(R"({"codigo": 42, "nome": "MARIA DA SILVA", "cpf_cnpj": "12345678909"})"))
{
    // The value and payment arguments are spliced in as raw JSON. "vr_total" is deliberately out
    // of step with the parts: it says 1 while the tests expect 102,00 and the like, so the receipt
    // has to work out its total from the face value and the adjustments. The payment time of 10:30
    // must not show, since the line prints the date only.
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 345, "id": 9, "pagador": )") + pagador
           + QStringLiteral(R"(, "recbto": {"numero": 12, "dt_pgto": )") + Num(2026, 12, 14, 10, 30)
           + QStringLiteral(", ") + valores + QStringLiteral(R"(, "cod_fp": "00", "vr_total": 1},
        "gerado_adiantamento": )") + (adiantamento ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(R"(, "pagamentos": )") + pagamentos + QStringLiteral(", ") + kCaixa
           + QStringLiteral(R"(, "md5": ")") + kSelo + QStringLiteral("\"}");
}

// Face value 100 plus interest of 2 makes the 102 of the name. The zero members are written out so
// that the line-for-line test covers them as present values.
const QString kTitulo102 =
    QStringLiteral(R"("vr_nominal": 100, "vr_abatimento": 0, "vr_juros": 2, "vr_multa": 0, "vr_desconto": 0)");

QString Pagamento(const QString& vencto, const QString& pgto, const QString& cedente =
                      QStringLiteral(R"({"codigo": 15, "nome": "DISTRIBUIDORA NORTE LTDA", "cpf_cnpj": "12345678000195"})"))
{
    // An empty date argument leaves its member out of the title altogether, which is how the tests
    // produce an absent date as opposed to a zero one.
    QString titulo = QStringLiteral(R"({"numero": "NF-889/2", "dt_emissao": )") + Num(2026, 11, 1);
    if (!vencto.isEmpty())
        titulo += QStringLiteral(R"(, "dt_vencto": )") + vencto;
    if (!pgto.isEmpty())
        titulo += QStringLiteral(R"(, "dt_pgto": )") + pgto;
    // The amounts agree: 1500 + 4.5 + 30 - 0 = 1534.5.
    titulo += QStringLiteral(R"(, "vr_nominal": 1500, "vr_juros": 4.5, "vr_multa": 30, "vr_desconto": 0, "vr_total": 1534.5})");
    // The payments add up to 1600, which is 65.50 more than the title. One test swaps this payment
    // array for another by its exact text, so the spacing here and there must stay the same.
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 346, "numero": 7, "id": 3, "cedente": )") + cedente
           + QStringLiteral(R"(, "titulo": )") + titulo
           + QStringLiteral(R"(, "pagamentos": [{"descricao": "DINHEIRO", "valor": 1000}, {"descricao": "PIX", "valor": 600}], )")
           + kCaixa + QStringLiteral(R"(, "md5": "FEDCBA9876543210FEDCBA9876543210"})");
}

// As the till shell writes it: no municipal registration, no seal, the operator twice.
QString Despesa()
{
    // The dates here are quoted ISO text, while the other builders in this group write date
    // numbers, so the expense receipt must be able to read them in this form.
    return QStringLiteral(R"({"empresa": {"fantasia": "MERCADO BOM PRECO", "nome": "Bom Preco Comercio de Alimentos Ltda",
        "endereco": "Rua das Flores", "numero": 120, "bairro": "Centro", "cidade": "Campinas", "uf": "SP",
        "cnpj": "12345678000195", "ie": "123456789110"}, "cgo": 347, "id": 2, "numero": 3, "dh_mov": ")")
           + Iso(2026, 12, 14, 9, 10, 11) + QStringLiteral(R"(", "dt_competencia": ")") + Iso(2026, 12, 14, 9, 10, 11)
           + QStringLiteral(R"(", "dh_lanc": ")") + Iso(2026, 12, 14, 9, 10, 11) + QStringLiteral(R"(", "valor": 5.0,
        "operador": {"cod": 7, "nome": "ANA"}, "descricao": "CAFE DA EQUIPE",
        "caixa": {"numero": 1, "sessao": 12, "operador": {"cod": 7, "nome": "ANA"}},
        "pagamentos": [{"descricao": "DINHEIRO", "valor": 5.0}]})");
}

// The two payments, 50 and 30, add up to exactly the 80 of the advance. The default customer has
// an empty tax number, which leads to the "Nao Informado" line.
QString Adiantamento(const QString& pagador = QStringLiteral(R"({"codigo": 42, "nome": "MARIA DA SILVA", "cpf_cnpj": ""})"))
{
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 348, "numero": 4, "pagador": )") + pagador
           + QStringLiteral(R"(, "adiantamento": {"numero": 4, "dh_lanc": )") + Num(2026, 12, 14, 11, 0)
           + QStringLiteral(R"(, "valor": 80}, "pagamentos": [{"descricao": "DINHEIRO", "valor": 50},
        {"descricao": "CARTAO DE CREDITO", "valor": 30}], )")
           + kCaixa + QStringLiteral(R"(, "md5": ")") + kSelo + QStringLiteral("\"}");
}

QString Ressarcimento(const QString& recebedor =
                          QStringLiteral(R"({"codigo": 42, "nome": "MARIA DA SILVA", "cpf_cnpj": "12345678000195"})"))
{
    // The payment list says PIX 99 although the refund is worth 35.5. A receipt that took its
    // lines from the list would show the wrong form and the wrong amount.
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 349, "numero": 5, "recebedor": )") + recebedor
           + QStringLiteral(R"(, "ressarcimento": {"numero": 5, "dh_lanc": )") + Num(2026, 12, 14, 11, 0)
           + QStringLiteral(R"(, "valor": 35.5}, "pagamentos": [{"descricao": "PIX", "valor": 99}], )") + kCaixa
           + QStringLiteral(R"(, "md5": ")") + kSelo + QStringLiteral("\"}");
}

// Builds the document, prints it with the receipt class T and returns the text. The default
// settings end a receipt with two feed lines and the cut; tests that look for stray tags pass
// others.
template <typename T>
QString Gerar(const QString& json, const core::IBundlePtr& ajustes = Ajustes())
{
    return T(Documento(json), ajustes).GerarTexto();
}

class ComprovantesLiquidacaoTest : public ::testing::Test
{
protected:
    // Fixes the time that the receipts print under the header and near the end, 14/12/2026
    // 08:05:00 in every expected text.
    comprovantes_test::RelogioFixo m_relogio;
};

// The end of a receipt under the default settings: two blank lines of feed, then the cut.
const QStringList kRodape = {QString(), QString(), QStringLiteral("<gui>")};

TEST_F(ComprovantesLiquidacaoTest, TitleReceiptLineForLine)
{
    QStringList esperado = kCabecalho;
    // The second line holds 19 columns of date and time, 12 blanks and two numbers of 12 columns
    // each, 55 in all. "REC" is the receipt's "numero" 12 and not its "id" 9. The payment of 110
    // against the 102 due leaves 8,00 of change, shown below the total.
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(12) + QStringLiteral(" CGO: 000345 REC: 000012")
             << R55 << QStringLiteral("<fa><ac><n>COMPROVANTE DE RECEBIMENTO</n><fb>") << R55
             << QStringLiteral("<n>IDENTIFICACAO DO PAGADOR</n>") << QStringLiteral("Nome: 00042 - MARIA DA SILVA")
             << QStringLiteral("CPF/CNPJ: 123.456.789-09") << R55 << QStringLiteral("<n>DETALHAMENTO DO RECEBIMENTO</n>")
             << QStringLiteral("Nº Documento       : 000012") << QStringLiteral("Data Pagamento     : 14/12/2026")
             << QString() << QStringLiteral("Valor Nominal   (+):       100,00")
             << QStringLiteral("Valor Abatim.   (-):         0,00")
             << QStringLiteral("Valor Juros     (+):         2,00")
             << QStringLiteral("Valor Multa     (+):         0,00")
             << QStringLiteral("Valor Desconto  (-):         0,00")
             << QStringLiteral("Valor Total     (=):       102,00") << R55
             << QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>")
             << Par(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"))
             << QStringLiteral("DINHEIRO") + Sp(31) + QStringLiteral(" ") + Sp(9) + QStringLiteral("110,00")
             << QStringLiteral("<n>Total R$") + Sp(31) + QStringLiteral(" ") + Sp(9) + QStringLiteral("110,00</n>")
             << QStringLiteral("Troco") + Sp(34) + QStringLiteral(" ") + Sp(11) + QStringLiteral("8,00") << R55
             << QStringLiteral("<n>IDENTIFICACAO DO CAIXA</n>") << QStringLiteral("PDV: 001 Sessao: 000012")
             << QStringLiteral("Operador(a): ANA") << QStringLiteral("14/12/2026 08:05:00    ") + kSelo << kRodape;
    EXPECT_EQ(S(Gerar<printing::TComprovanteRecebimento>(
                  Recebimento(kTitulo102, QStringLiteral(R"([{"descricao": "DINHEIRO", "valor": 110}])")))),
              S(Texto(esperado)));
}

TEST_F(ComprovantesLiquidacaoTest, TitleReceiptAmountDueAndChange)
{
    // Each case gives the total due and the line printed under the payments. With a rebate of 10,
    // a fine of 2 and a discount of 1.5, 100 becomes 90,50, and paying 100 leaves 9,50. An excess
    // of 0.00005 counts as nothing, and a short payment gives 0,00 instead of a negative amount.
    // The advance flag changes only the label, not the sum. Members left out of a case count as
    // zero.
    const struct
    {
        const char* caso;
        const char* valores;
        const char* pagamentos;
        bool adiantamento;
        const char* total;  // "Valor Total (=)" amount
        const char* rotulo; // change line
        const char* troco;
    } casos[] = {
        {"change", R"("vr_nominal": 100, "vr_juros": 2)", R"([{"valor": 110}])", false, "102,00", "Troco", "8,00"},
        {"kept as credit", R"("vr_nominal": 100, "vr_juros": 2)", R"([{"valor": 110}])", true, "102,00", "Adiantamento", "8,00"},
        {"within the tolerance", R"("vr_nominal": 100, "vr_juros": 2)", R"([{"valor": 102.00005}])", false, "102,00",
         "Troco", "0,00"},
        {"paid short", R"("vr_nominal": 100, "vr_juros": 2)", R"([{"valor": 50}])", false, "102,00", "Troco", "0,00"},
        // The rebate is taken off what is due, as the discount is.
        {"rebate and discount", R"("vr_nominal": 100, "vr_abatimento": 10, "vr_multa": 2, "vr_desconto": 1.5)",
         R"([{"valor": 100}])", false, "90,50", "Troco", "9,50"},
        {"binary sums", R"("vr_nominal": 0.3)", R"([{"valor": 0.1}, {"valor": 0.2}])", false, "0,30", "Troco", "0,00"},
        {"no payments", R"("vr_nominal": 10)", R"([])", false, "10,00", "Troco", "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QStringList l = Linhas(Gerar<printing::TComprovanteRecebimento>(
            Recebimento(QString::fromUtf8(c.valores), QString::fromUtf8(c.pagamentos), c.adiantamento)));
        const QString total = QString::fromUtf8(c.total);
        // The amount is right-aligned in 12 columns, so "102,00" has six blanks before it.
        EXPECT_TRUE(l.contains(QStringLiteral("Valor Total     (=): ") + Sp(12 - total.size()) + total));
        const qsizetype i = l.indexOf(QStringLiteral("<n>IDENTIFICACAO DO CAIXA</n>"));
        // The change line stands two lines above this heading, with a rule between them. Requiring
        // at least 2 keeps i - 2 inside the list and also catches a missing heading, for which
        // indexOf gives -1.
        ASSERT_GE(i, 2);
        EXPECT_EQ(S(l.at(i - 2)), S(Par(QString::fromUtf8(c.rotulo), QString::fromUtf8(c.troco))));
    }
}

TEST_F(ComprovantesLiquidacaoTest, PayableReceiptInFortyEightColumns)
{
    QStringList esperado = kCabecalho;
    // In 48 columns the gap shrinks to 5: 19 + 5 + 12 + 12. The date and time that other receipts
    // put beside the seal move to the PDV line here, which they fill to exactly 48, and the seal
    // gets the "AUT:" line to itself. The overpayment 1600 - 1534.5 shows as 65,50 with the sign
    // (-).
    esperado << R48 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(5) + QStringLiteral(" CGO: 000346 PAG: 000007")
             << R48 << QStringLiteral("<fa><ac><n>COMPROVANTE DE PAGAMENTO</n><fb>") << R48
             << QStringLiteral("<n>IDENTIFICACAO DO CEDENTE</n>") << QStringLiteral("Nome: 00015 - DISTRIBUIDORA NORTE LTDA")
             << QStringLiteral("CPF/CNPJ: 12.345.678/0001-95") << R48 << QStringLiteral("<n>DETALHAMENTO DO TITULO</n>")
             << R48 << QStringLiteral("Nº Documento       : NF-889/2") << QStringLiteral("Data Emissao       : 01/11/2026")
             << QStringLiteral("Data Vencimento    : 11/12/2026") << QStringLiteral("Data Pagamento     : 14/12/2026")
             << QStringLiteral("Dias de Atraso     : 3") << QString()
             << QStringLiteral("<ae>Valor Nominal                (+) R$     1.500,00")
             << QStringLiteral("<ae>Valor Juros                  (+) R$         4,50")
             << QStringLiteral("<ae>Valor Multa                  (+) R$        30,00")
             << QStringLiteral("<ae>Valor Desconto               (-) R$         0,00")
             << QStringLiteral("<ae>Valor Total                  (=) R$     1.534,50") << R48
             << QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>") << R48
             << QStringLiteral("Descrição") + Sp(17) + QStringLiteral(" ") + Sp(8) + QStringLiteral(" ") + Sp(7)
                    + QStringLiteral("Valor")
             << QStringLiteral("DINHEIRO                     (+) R$     1.000,00")
             << QStringLiteral("PIX                          (+) R$       600,00")
             << QStringLiteral("<n>") + Sp(26) + QStringLiteral(" ") + Sp(8) + QStringLiteral(" ------------</n>")
             << QStringLiteral("<n>Total                        (=) R$     1.600,00</n>")
             << QStringLiteral("Troco                        (-) R$        65,50") << R48
             << QStringLiteral("<n>IDENTIFICACAO DO CAIXA</n>") << R48
             << QStringLiteral("PDV: 001 Sessao: 000012 D/H: 14/12/2026 08:05:00") << QStringLiteral("Operador(a): ANA")
             << QStringLiteral("AUT: FEDCBA9876543210FEDCBA9876543210") << kRodape;
    // Due on the 11th at midnight and paid on the 14th at 10:30 is 3.4375 days, which the receipt
    // prints as 3 days late.
    EXPECT_EQ(S(Gerar<printing::TComprovantePagamento>(Pagamento(Num(2026, 12, 11), Num(2026, 12, 14, 10, 30)))),
              S(Texto(esperado)));
}

TEST_F(ComprovantesLiquidacaoTest, PayableDaysLateAndDates)
{
    // Delay counts in whole calendar days and does not go below zero. Paying at 23:59 on the due
    // date is not late although almost a day has passed since its midnight, and paying three days
    // early gives 0, not a negative number.
    const struct
    {
        const char* caso;
        // An empty string here means that the document gets no such member, because Pagamento
        // leaves it out.
        QString vencto;
        QString pgto;
        const char* dias;
        const char* linhaVencto;
        const char* linhaPgto;
    } casos[] = {
        {"three days late", Num(2026, 12, 11), Num(2026, 12, 14, 10, 30), "3", "11/12/2026", "14/12/2026"},
        {"before the due date", Num(2026, 12, 14), Num(2026, 12, 11, 10, 30), "0", "14/12/2026", "11/12/2026"},
        {"late the same day", Num(2026, 12, 14), Num(2026, 12, 14, 23, 59), "0", "14/12/2026", "14/12/2026"},
        // An absent date prints empty rather than the zero date, and counts no delay.
        {"no due date", QString(), Num(2026, 12, 14, 10, 30), "0", "", "14/12/2026"},
        {"no payment date", Num(2026, 12, 11), QString(), "0", "11/12/2026", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QStringList l = Linhas(Gerar<printing::TComprovantePagamento>(Pagamento(c.vencto, c.pgto)));
        EXPECT_TRUE(l.contains(QStringLiteral("Dias de Atraso     : ") + QString::fromUtf8(c.dias)));
        // The match covers the whole line, so for an absent date the label must end with its colon
        // and blank and nothing else.
        EXPECT_TRUE(l.contains(QStringLiteral("Data Vencimento    : ") + QString::fromUtf8(c.linhaVencto)));
        EXPECT_TRUE(l.contains(QStringLiteral("Data Pagamento     : ") + QString::fromUtf8(c.linhaPgto)));
    }
}

TEST_F(ComprovantesLiquidacaoTest, PayablePaidExactlyOrWithinTheToleranceHasNoChange)
{
    // Paid exactly, paid 0.00005 too much and paid 534.50 too little: none of them gives change,
    // and the amount is 0,00 in each.
    for (const char* pagamentos : {R"([{"descricao": "DINHEIRO", "valor": 1534.5}])",
                                   R"([{"descricao": "DINHEIRO", "valor": 1534.50005}])",
                                   R"([{"descricao": "DINHEIRO", "valor": 1000}])"}) {
        SCOPED_TRACE(pagamentos);
        QString json = Pagamento(Num(2026, 12, 11), Num(2026, 12, 14));
        // If this text did not match what Pagamento writes, the payments would still total 1600
        // and the change of 65,50 would fail the check.
        json.replace(QStringLiteral(R"([{"descricao": "DINHEIRO", "valor": 1000}, {"descricao": "PIX", "valor": 600}])"),
                     QString::fromUtf8(pagamentos));
        const QStringList l = Linhas(Gerar<printing::TComprovantePagamento>(json));
        // The sign changes with the amount: (=) when there is no change, against the (-) that the
        // 65,50 carries in the line-for-line test.
        EXPECT_TRUE(l.contains(Tres(QStringLiteral("Troco"), QStringLiteral("(=) R$"), QStringLiteral("0,00"))));
    }
}

TEST_F(ComprovantesLiquidacaoTest, ExpenseReceiptFromTheTillsDocument)
{
    QStringList esperado = kCabecalho;
    // Has to run before anything is appended, while the tax line is still the last entry.
    esperado.last() = QStringLiteral("CNPJ: 12345678000195 IE: 123456789110");
    // "DSP" takes the expense's "numero" 3, not its "id" 2. The same moment is printed three ways:
    // month and year for the competence, date and time for the movement, the date alone for the
    // entry. The blanks that end these lines count, as do the 23 that fill the amount's 27
    // columns.
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(12) + QStringLiteral(" CGO: 000347 DSP: 000003")
             << R55 << QStringLiteral("<ac><fa><n>COMPROVANTE DE DESPESA</n><ae><fb>") << R55
             << QStringLiteral("No. Controle    : 000003") << QStringLiteral("Competência     : 12/2026 ")
             << QStringLiteral("Data Movimento  : 14/12/2026 09:10:11 ") << QStringLiteral("Data Lancamento : 14/12/2026 ")
             << QStringLiteral("Valor           : 5,00") + Sp(23) << QStringLiteral("Descricao       : CAFE DA EQUIPE")
             << R55 << QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>")
             << Par(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"))
             << Par(QStringLiteral("DINHEIRO"), QStringLiteral("5,00"))
             << QStringLiteral("<n>") + Par(QStringLiteral("Total R$"), QStringLiteral("5,00")) + QStringLiteral("</n>")
             << QString() << QString() << QString() << QString()
             << AssOperador << QString() << QString() << QString() << QString() << AssSupervisor
             << QString() << QString() << R55 << QStringLiteral("PDV: 001 Sessao: 000012")
             << QStringLiteral("Operador(a): ANA")
             // The expense row has no seal: the date and time alone.
             << QStringLiteral("14/12/2026 08:05:00    ") << kRodape;
    EXPECT_EQ(S(Gerar<printing::TComprovanteDespesa>(Despesa())), S(Texto(esperado)));
}

TEST_F(ComprovantesLiquidacaoTest, AdvancePaidInCashAndByCard)
{
    QStringList esperado = kCabecalho;
    // The payments match the advance exactly, yet the change line still prints, with 0,00. Between
    // the heads and the total each payment has its own row.
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(12) + QStringLiteral(" CGO: 000348 ADI: 000004")
             << R55 << QStringLiteral("<fa><ac><n>COMPROVANTE DE ADIANTAMENTO</n><fb>") << R55
             << QStringLiteral("<n>IDENTIFICACAO DO CLIENTE</n>") << QStringLiteral("Nome: 00042 - MARIA DA SILVA")
             << QStringLiteral("CPF/CNPJ: Nao Informado") << R55 << QStringLiteral("<n>DETALHAMENTO DO ADIANTAMENTO</n>")
             << QStringLiteral("No. Controle       : 000004") << QStringLiteral("Data Lancamento    : 14/12/2026")
             << QString() << QStringLiteral("Valor Total     (=):        80,00") << R55
             << QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>")
             << Par(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"))
             << Par(QStringLiteral("DINHEIRO"), QStringLiteral("50,00"))
             << Par(QStringLiteral("CARTAO DE CREDITO"), QStringLiteral("30,00"))
             << QStringLiteral("<n>") + Par(QStringLiteral("Total R$"), QStringLiteral("80,00")) + QStringLiteral("</n>")
             << Par(QStringLiteral("Troco"), QStringLiteral("0,00")) << R55 << QStringLiteral("PDV: 001 Sessao: 000012")
             << QStringLiteral("Operador(a): ANA") << QStringLiteral("14/12/2026 08:05:00    ") + kSelo << kRodape;
    EXPECT_EQ(S(Gerar<printing::TComprovanteAdiantamento>(Adiantamento())), S(Texto(esperado)));

    // Paid beyond the advance: the rest is change.
    QString json = Adiantamento();
    // The closing brace in the pattern ties it to the card payment. The card now pays 40, so 50 +
    // 40 - 80 leaves 10,00.
    json.replace(QStringLiteral(R"("valor": 30})"), QStringLiteral(R"("valor": 40})"));
    EXPECT_TRUE(Linhas(Gerar<printing::TComprovanteAdiantamento>(json))
                    .contains(Par(QStringLiteral("Troco"), QStringLiteral("10,00"))));
}

TEST_F(ComprovantesLiquidacaoTest, RefundIsOneCashLineAndTheWholeSeal)
{
    QStringList esperado = kCabecalho;
    // The refund differs from the advance in its tail: there is no change line, the receiver signs
    // instead of the operator and the supervisor, and only two blanks separate the time from the
    // seal, where the other 55-column receipts have four.
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(12) + QStringLiteral(" CGO: 000349 RES: 000005")
             << R55 << QStringLiteral("<fa><ac><n>COMPROVANTE DE RESSARCIMENTO</n><fb>") << R55
             << QStringLiteral("<n>IDENTIFICACAO DO CLIENTE</n>") << QStringLiteral("Nome: 00042 - MARIA DA SILVA")
             << QStringLiteral("CPF/CNPJ: 12.345.678/0001-95") << R55
             << QStringLiteral("<n>DETALHAMENTO DO RESSARCIMENTO</n>") << QStringLiteral("No. Controle       : 000005")
             << QStringLiteral("Data Lancamento    : 14/12/2026") << QString()
             << QStringLiteral("Valor Total     (=):        35,50") << R55
             << QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>")
             << Par(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"))
             // The document's own payments are not the refund's: it is paid in cash.
             << Par(QStringLiteral("Dinheiro"), QStringLiteral("35,50"))
             << QStringLiteral("<n>") + Par(QStringLiteral("Total R$"), QStringLiteral("35,50")) + QStringLiteral("</n>")
             << R55 << QString() << QString() << QString() << QString()
             << QStringLiteral("Ass Recebedor : ____________________________________") << QString() << R55
             << QStringLiteral("PDV: 001 Sessao: 000012") << QStringLiteral("Operador(a): ANA")
             << QStringLiteral("14/12/2026 08:05:00  ") + kSelo << kRodape;
    EXPECT_EQ(S(Gerar<printing::TComprovanteRessarcimento>(Ressarcimento())), S(Texto(esperado)));
}

// The four receipts that name a party, each with its own path.
struct TComParte
{
    // Names the receipt in a failure message.
    const char* nome;
    // Puts a party object into the member that this receipt reads: "pagador", "cedente" or
    // "recebedor".
    std::function<QString(const QString& parte)> documento;
    // Prints the finished JSON with the matching class. Keeping this apart from building the
    // document lets a test edit the JSON in between.
    std::function<QString(const QString& json)> gerar;
};

std::vector<TComParte> ComParte()
{
    // The expense is not in the list because its document has no party. The settings turn the cut
    // off, so a <gui> found in one of these texts could come only from the document.
    return {
        {"title", [](const QString& p) { return Recebimento(kTitulo102, QStringLiteral("[]"), false, p); },
         [](const QString& j) { return Gerar<printing::TComprovanteRecebimento>(j, Ajustes(false, 0)); }},
        {"payable", [](const QString& p) { return Pagamento(Num(2026, 12, 11), Num(2026, 12, 14), p); },
         [](const QString& j) { return Gerar<printing::TComprovantePagamento>(j, Ajustes(false, 0)); }},
        {"advance", [](const QString& p) { return Adiantamento(p); },
         [](const QString& j) { return Gerar<printing::TComprovanteAdiantamento>(j, Ajustes(false, 0)); }},
        {"refund", [](const QString& p) { return Ressarcimento(p); },
         [](const QString& j) { return Gerar<printing::TComprovanteRessarcimento>(j, Ajustes(false, 0)); }},
    };
}

TEST_F(ComprovantesLiquidacaoTest, TaxNumberLineOfEachParty)
{
    // Each entry is a JSON member spliced into the party. The last one puts an unrelated member in
    // place of the tax number, so that an absent number is covered as well as an empty one and one
    // of a wrong length.
    const std::pair<const char*, const char*> casos[] = {
        {R"("cpf_cnpj": "12345678909")", "CPF/CNPJ: 123.456.789-09"},
        {R"("cpf_cnpj": "12345678000195")", "CPF/CNPJ: 12.345.678/0001-95"},
        {R"("cpf_cnpj": "")", "CPF/CNPJ: Nao Informado"},
        {R"("cpf_cnpj": "123456789012")", "CPF/CNPJ: Nao Informado"},
        {R"("sem_documento": 1)", "CPF/CNPJ: Nao Informado"},
    };
    for (const TComParte& r : ComParte())
        for (const auto& [documento, linha] : casos) {
            SCOPED_TRACE(std::string(r.nome) + " " + documento);
            // Closes the party object around the member under test. The code 7 must print as
            // 00007, which gives the name line searched for next.
            const QString parte = QStringLiteral(R"({"codigo": 7, "nome": "JOSE", )") + QString::fromUtf8(documento)
                                  + QStringLiteral("}");
            const QStringList l = Linhas(r.gerar(r.documento(parte)));
            const qsizetype i = l.indexOf(QStringLiteral("Nome: 00007 - JOSE"));
            ASSERT_GE(i, 0);
            // The tax number belongs directly under the name on all four receipts, so the position
            // is checked along with the text.
            EXPECT_EQ(S(l.at(i + 1)), linha);
        }
}

TEST_F(ComprovantesLiquidacaoTest, DocumentTextCannotOpenATag)
{
    // The tag starts the name, where it would act at once if it reached the printer unescaped.
    const QString parte = QStringLiteral(R"({"codigo": 7, "nome": "<gui>JOSE", "cpf_cnpj": ""})");
    for (const TComParte& r : ComParte()) {
        SCOPED_TRACE(r.nome);
        QString json = r.documento(parte);
        // The operator's name travels by a different path from the party's, so it gets a tag of
        // its own to check both in one run.
        json.replace(QStringLiteral(R"("nome": "ANA")"), QStringLiteral(R"("nome": "<n>ANA")"));
        const QString texto = r.gerar(json);
        // Printed as text: the printer sees no cut and no bold from the document.
        EXPECT_FALSE(texto.contains(QStringLiteral("<gui>"))) << S(texto);
        const QStringList l = Linhas(texto);
        EXPECT_TRUE(l.contains(QStringLiteral("Nome: 00007 - <</bmp>gui>JOSE"))) << S(texto);
        // The receipts use bold in their own headings, so looking for a plain <n> would prove
        // nothing. The escaped form in the operator's line is checked instead.
        EXPECT_TRUE(l.contains(QStringLiteral("Operador(a): <</bmp>n>ANA"))) << S(texto);
    }
    // A payment description as wide as its column keeps its width: the escape counts once.
    QString json = Recebimento(kTitulo102, QStringLiteral(R"([{"descricao": "<gui>23456789012345678901234567890123456789XYZ", "valor": 1}])"));
    const QStringList l = Linhas(Gerar<printing::TComprovanteRecebimento>(json, Ajustes(false, 0)));
    // The column is measured on the document's text: "<gui>" takes 5 places and 34 digits fill it
    // up to 39, so the remaining digits and "XYZ" are cut off. Escaping lengthens the string only
    // afterwards; cutting after it would have lost six more digits.
    EXPECT_TRUE(l.contains(QStringLiteral("<</bmp>gui>2345678901234567890123456789012345 ") + Sp(11)
                           + QStringLiteral("1,00")))
        << S(l.join(u'\n'));
}

TEST_F(ComprovantesLiquidacaoTest, EmptyDocumentsPrintEmptiesAndZeros)
{
    // Each entry is a function, so the receipt is generated inside the loop, under the trace that
    // names it.
    const std::pair<const char*, std::function<QString()>> receitas[] = {
        {"title", [] { return Gerar<printing::TComprovanteRecebimento>(QStringLiteral("{}")); }},
        {"payable", [] { return Gerar<printing::TComprovantePagamento>(QStringLiteral("{}")); }},
        {"expense", [] { return Gerar<printing::TComprovanteDespesa>(QStringLiteral("{}")); }},
        {"advance", [] { return Gerar<printing::TComprovanteAdiantamento>(QStringLiteral("{}")); }},
        {"refund", [] { return Gerar<printing::TComprovanteRessarcimento>(QStringLiteral("{}")); }},
    };
    for (const auto& [nome, gerar] : receitas) {
        SCOPED_TRACE(nome);
        const QString texto = gerar();
        // Date number zero is 30/12/1899, so that year in the text would mean a missing date had
        // been printed as a real one.
        EXPECT_FALSE(texto.contains(QStringLiteral("1899"))) << S(texto);
        // The first line break ends the last printed line, the next two are the feed, and the cut
        // follows on its own line. An empty document still gets the complete ending.
        EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\n\r\n\r\n<gui>\r\n")));
        // The blank after the zeros shows that the second number of the line is still printed
        // behind the CGO.
        EXPECT_TRUE(texto.contains(QStringLiteral(" CGO: 000000 ")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Total")));
    }
    const QStringList recebimento = Linhas(Gerar<printing::TComprovanteRecebimento>(QStringLiteral("{}")));
    EXPECT_TRUE(recebimento.contains(QStringLiteral("Data Pagamento     : ")));
    // No payments still give a total of 0,00, and the change line checked next is printed as well.
    EXPECT_TRUE(recebimento.contains(QStringLiteral("<n>") + Par(QStringLiteral("Total R$"), QStringLiteral("0,00"))
                                     + QStringLiteral("</n>")));
    EXPECT_TRUE(recebimento.contains(Par(QStringLiteral("Troco"), QStringLiteral("0,00"))));
    const QStringList pagamento = Linhas(Gerar<printing::TComprovantePagamento>(QStringLiteral("{}")));
    EXPECT_TRUE(pagamento.contains(QStringLiteral("Data Emissao       : ")));
    EXPECT_TRUE(pagamento.contains(QStringLiteral("Dias de Atraso     : 0")));
    // Without a seal the label remains alone on its line, blank included.
    EXPECT_TRUE(pagamento.contains(QStringLiteral("AUT: ")));
    const QStringList despesa = Linhas(Gerar<printing::TComprovanteDespesa>(QStringLiteral("{}")));
    // Two blanks follow the colon: the one belonging to the label and the one that the format puts
    // after the month and year, here with nothing between them.
    EXPECT_TRUE(despesa.contains(QStringLiteral("Competência     :  ")));
}

} // namespace
