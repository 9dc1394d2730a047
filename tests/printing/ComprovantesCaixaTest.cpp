// The till session receipts, line for line from small documents with a fixed clock, and
// the shared blocks the other receipts build on.
#include <QDateTime>
#include <QStringList>

#include "../data/StationFixture.h"
#include "ComprovantesTestUtil.h"
#include "tests/TestUtil.h"
#include "core/Bundle.h"
#include "core/JsonValue.h"
#include "printing/ComprovantesCaixa.h"

namespace {

using core::JsonValue;
using printing::TDadosComprovantePtr;
using testutil::S;

using namespace comprovantes_test;

// Turns a JSON template into the shared read-only document a receipt takes. Dates can't be
// computed inside a raw literal, so the templates carry markers that are swapped here before
// parsing. A marker the template lacks is simply not found, which lets one function serve
// openings, closings and cash movements. The text is taken by value because the replacements edit
// it.
TDadosComprovantePtr Documento(QString json)
{
    json.replace(QStringLiteral("@DT_MOV"), Iso(2026, 12, 14, 0, 0, 0));
    // The opening, closing and movement times all differ from the 08:05:00 of the fixed clock, so
    // a receipt that printed the wrong one of them would fail the comparison.
    json.replace(QStringLiteral("@DH_ABERTURA"), Iso(2026, 12, 14, 8, 1, 2));
    json.replace(QStringLiteral("@DH_FECHAMENTO"), Iso(2026, 12, 14, 22, 3, 4));
    json.replace(QStringLiteral("@DATA_HORA"), Iso(2026, 12, 14, 9, 30, 0));
    return std::make_shared<const JsonValue>(JsonValue::Parse(json));
}

// A bare JSON member, without outer braces or a trailing comma: whoever splices it in adds both.
// The street number 120 becomes "Rua das Flores, 120" in the header, and with no "im" member the
// tax line ends after the IE.
const QString kEmpresa = QStringLiteral(R"("empresa": {"fantasia": "MERCADO BOM PRECO", "nome": "Bom Preco Comercio de Alimentos Ltda",
    "endereco": "Rua das Flores", "numero": 120, "bairro": "Centro", "cidade": "Campinas", "uf": "SP",
    "cnpj": "12345678000195", "ie": "123456789110"})");

// The same company without "numero". The header must then end the street line at the name, with no
// dangling comma and no zero.
const QString kEmpresaSemNumero = QStringLiteral(R"("empresa": {"fantasia": "MERCADO BOM PRECO",
    "nome": "Bom Preco Comercio de Alimentos Ltda", "endereco": "Rua das Flores", "bairro": "Centro",
    "cidade": "Campinas", "uf": "SP", "cnpj": "12345678000195", "ie": "123456789110"})");

// The values are picked to tell the blocks apart: CFe is all zeros, NFCe has numbers wider than
// the six-digit padding, and deliveries use "qtd_finalizadas" and "qtd_canceladas" where the
// fiscal blocks have issued and cancelled. The payments counter runs from 3 to 3, so its block is
// recognisable when it prints and when it is left out.
const QString kContadores = QStringLiteral(R"("contadores": {
    "cfe": {"ini": 0, "fin": 0, "qtd_total": 0, "qtd_emitidos": 0, "qtd_cancelados": 0},
    "nfce": {"ini": 1234567890, "fin": 1234567899, "qtd_total": 10, "qtd_emitidos": 9, "qtd_cancelados": 1},
    "entregas": {"ini": 5, "fin": 8, "qtd_total": 4, "qtd_finalizadas": 3, "qtd_canceladas": 1},
    "recebimentos": {"ini": 1, "fin": 2, "qtd_total": 2},
    "pagamentos": {"ini": 3, "fin": 3, "qtd_total": 1},
    "despesas": {"ini": 0, "fin": 0, "qtd_total": 0},
    "adiantamentos": {"ini": 0, "fin": 0, "qtd_total": 0},
    "ressarcimentos": {"ini": 0, "fin": 0, "qtd_total": 0}})");

// Builds the opening document around one variable part. The argument is a whole JSON member such
// as "meios_pagamentos": [], without commas, since the surrounding text supplies them. The
// operator's code sits under "cod" here and under "codigo" in the closing document, and both
// receipts must print 007-ANA.
QString Abertura(const QString& meios)
{
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 345, "numero": 1,
        "caixa": {"numero": 1, "sessao": 12, "dt_mov": "@DT_MOV", "dh_abertura": "@DH_ABERTURA",
                  "operador": {"nome": "ANA", "cod": 7}}, )")
           + kContadores + QStringLiteral(R"(, "totalizadores": {"vr_venda_bruta": 0, "vr_cancelamentos": 0,
        "vr_venda_liquida": 0, "vr_suprimentos": 150.5, "vr_sangrias": 0, "vr_adiantamentos": 0,
        "vr_ressarcimentos": 0, "vr_recebimentos": 0, "vr_pagamentos": 0}, )")
           + meios + QStringLiteral(R"(, "md5": "0123456789ABCDEF0123456789ABCDEF"})");
}

// Builds the closing document, where "vr_fechamento" is the cash the operator declared. The totals
// agree with each other: 1250.4 gross less 50.4 cancelled gives 1200 net.
QString Fechamento(const QString& meios, double informado)
{
    return QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "cgo": 350, "numero": 1,
        "caixa": {"numero": 1, "sessao": 12, "dt_mov": "@DT_MOV", "dh_fechamento": "@DH_FECHAMENTO",
                  "operador": {"nome": "ANA", "codigo": 7}}, )")
           + kContadores + QStringLiteral(R"(, "totalizadores": {"vr_venda_bruta": 1250.4, "vr_cancelamentos": 50.4,
        "vr_venda_liquida": 1200, "vr_suprimentos": 150, "vr_sangrias": 1000, "vr_adiantamentos": 0,
        "vr_ressarcimentos": 0, "vr_recebimentos": 0, "vr_pagamentos": 0, "vr_fechamento": )")
           + QString::number(informado) + QStringLiteral("}, ") + meios
           + QStringLiteral(R"(, "md5": "FEDCBA9876543210FEDCBA9876543210"})");
}

// The document shared by withdrawal and supply. The value comes in as text, so the JSON holds the
// literal exactly as the test wrote it. Here the operator is a member of its own instead of part
// of "caixa". Two tests below replace the "motivo" and "nome" members by their exact text, so
// changing the spacing in this template would leave those replacements without a match.
QString Movimento(const QString& valor)
{
    return QStringLiteral("{") + kEmpresaSemNumero + QStringLiteral(R"(, "cgo": 346,
        "caixa": {"numero": 1, "sessao": 12}, "data_hora": "@DATA_HORA",
        "operador": {"cod": 7, "nome": "ANA"}, "pgto": {"codigo": "00", "descricao": "DINHEIRO"},
        "valor": )") + valor + QStringLiteral(R"(, "motivo": "SANGRIA"})");
}

class ComprovantesCaixaTest : public ::testing::Test
{
protected:
    // Holds the clock for the whole life of each test. The expected texts contain 14/12/2026
    // 08:05:00 literally, in the line under the header and again beside the seal.
    comprovantes_test::RelogioFixo m_relogio;
};

// The full header as the till receipts print it. The CNPJ appears as bare digits here, while the
// short header checked further down prints it with its mask. Tests copy this list and append their
// own lines.
const QStringList kCabecalho = {
    QStringLiteral("<fa><ac><n>MERCADO BOM PRECO</n>"),
    QStringLiteral("<fb>Bom Preco Comercio de Alimentos Ltda"),
    QStringLiteral("Rua das Flores, 120"),
    QStringLiteral("Centro, Campinas-SP"),
    QStringLiteral("CNPJ: 12345678000195 IE: 123456789110"),
};

// The expected counter blocks. Each line is a 20-column label followed by a value right-aligned in
// 35 columns, 55 in all. Initial and final numbers are padded to six digits, so 29 blanks go
// before them, and quantities to four, so 31 blanks do. A rule stands before the CFe, NFCe and
// deliveries blocks only; from RECEBIMENTOS on the blocks follow each other directly.
QStringList Contadores(bool comPagamentos)
{
    QStringList l = {
        R55,
        QStringLiteral("<ae><n>CONTADORES - CFe</n>"),
        QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000000"),
        QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000000"),
        QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0000"),
        QStringLiteral("Qtde Emitidos:      ") + Sp(31) + QStringLiteral("0000"),
        QStringLiteral("Qtde Cancelados:    ") + Sp(31) + QStringLiteral("0000"),
        R55,
        QStringLiteral("<ae><n>CONTADORES - NFCe</n>"),
        // Ten digits fill ten of the 35 columns.
        QStringLiteral("Inicial:            ") + Sp(25) + QStringLiteral("1234567890"),
        QStringLiteral("Final:              ") + Sp(25) + QStringLiteral("1234567899"),
        QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0010"),
        QStringLiteral("Qtde Emitidos:      ") + Sp(31) + QStringLiteral("0009"),
        QStringLiteral("Qtde Cancelados:    ") + Sp(31) + QStringLiteral("0001"),
        R55,
        QStringLiteral("<ae><n>CONTADORES - ENTREGAS</n>"),
        QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000005"),
        QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000008"),
        QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0004"),
        QStringLiteral("Qtde Finalizadas:   ") + Sp(31) + QStringLiteral("0003"),
        QStringLiteral("Qtde Canceladas:    ") + Sp(31) + QStringLiteral("0001"),
        QStringLiteral("<ae><n>CONTADORES - RECEBIMENTOS</n>"),
        QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000001"),
        QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000002"),
        QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0002"),
    };
    // Both documents carry the payments counter, yet only the closing receipt prints it. The flag
    // therefore describes the receipt and not the data, and the block has to come between
    // RECEBIMENTOS and DESPESAS.
    if (comPagamentos)
        l << QStringLiteral("<ae><n>CONTADORES - PAGAMENTOS</n>")
          << QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000003")
          << QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000003")
          << QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0001");
    // These three counters are zero in the document and still print in full: an empty counter is
    // shown with zeros, not skipped.
    for (const char* bloco : {"DESPESAS", "ADIANTAMENTOS", "RESSARCIMENTOS"})
        l << QStringLiteral("<ae><n>CONTADORES - %1</n>").arg(QLatin1String(bloco))
          << QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000000")
          << QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000000")
          << QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0000");
    return l;
}

// Column heads of the payment forms: 39 columns for the form, one blank, 15 for the amount. The
// line occurs once per receipt, so the tests below also use it as the anchor from which they count
// to the lines they check.
const QString kMeiosCabeca = QStringLiteral("Forma de Pagamento") + Sp(21) + QStringLiteral("      Valor (R$)");

TEST_F(ComprovantesCaixaTest, OpeningReceiptLineForLine)
{
    printing::TComprovanteAberturaCaixa comprovante(
        Documento(Abertura(QStringLiteral(R"("meios_pagamentos": [{"codigo": "00", "descricao": "DINHEIRO", "valor": 150.5}])"))),
        Ajustes());
    QStringList esperado = kCabecalho;
    // Tags such as <ae> take no printed column. The date and time use 19, the gap 24 and " CGO:
    // 000345" 12, which makes 55.
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(24) + QStringLiteral(" CGO: 000345") << R55
             << QStringLiteral("<fa><ac><n>ABERTURA DO CAIXA<fb></n>") << R55
             << QStringLiteral("Data Movimento       : 14/12/2026")
             << QStringLiteral("Data/Hora Abertura   : 14/12/2026 08:01:02")
             << QStringLiteral("PDV                  : 001")
             << QStringLiteral("Sessao               : 000012")
             << QStringLiteral("Operador(a)          : 007-ANA");
    esperado << Contadores(false);
    // Amounts sit right-aligned in the 35 columns after the label, so "150,50" has 29 blanks
    // before it and "0,00" has 31. The payment rows use the 39 + 1 + 15 layout, and the bold tags
    // around the total add nothing to its width. The last lines are the two-line feed and the cut
    // that the default Ajustes() asks for.
    esperado << R55 << QStringLiteral("<ae><n>TOTALIZADORES</n>")
             << QStringLiteral("Venda Bruta Diaria: ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Cancelamentos:      ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Venda Liquida:      ") + Sp(31) + QStringLiteral("0,00") << R55
             << QStringLiteral("Suprimentos:        ") + Sp(29) + QStringLiteral("150,50")
             << QStringLiteral("Sangrias:           ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Adiantamentos:      ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Ressarcimentos:     ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Recebimentos:       ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Pagamentos/Despesas:") + Sp(31) + QStringLiteral("0,00") << R55
             << QStringLiteral("<n>MEIOS PAGAMENTO</n>") << kMeiosCabeca
             << QStringLiteral("00-DINHEIRO") + Sp(28) + QStringLiteral(" ") + Sp(9) + QStringLiteral("150,50")
             << QStringLiteral("<n>Total") + Sp(34) + QStringLiteral(" ") + Sp(9) + QStringLiteral("150,50</n>") << R55
             << QString() << QString() << QString() << AssOperador << QString() << QString() << QString()
             << AssSupervisor << QString() << R55
             << QStringLiteral("14/12/2026 08:05:00    0123456789ABCDEF0123456789ABCDEF") << QString() << QString()
             << QStringLiteral("<gui>");
    EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
}

TEST_F(ComprovantesCaixaTest, ClosingReceiptShowsTheCashDifference)
{
    // Cash expected is 150 and cash declared is 140, so the difference prints as -10,00. The
    // customer credit of 20 counts in the total of 170,00 but stays out of the difference, which
    // compares cash with cash. Ajustes(false, 0) switches off the cut and the line feed, so the
    // seal line ends the text.
    printing::TComprovanteFechamentoCaixa comprovante(
        Documento(Fechamento(QStringLiteral(R"("meios_pagamentos": [{"codigo": "00", "descricao": "DINHEIRO", "valor": 150},
            {"codigo": "97", "descricao": "CREDITO DE CLIENTE", "valor": 20}])"), 140)),
        Ajustes(false, 0));
    QStringList esperado = kCabecalho;
    esperado << R55 << QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(24) + QStringLiteral(" CGO: 000350") << R55
             << QStringLiteral("<fa><ac><n>FECHAMENTO DO CAIXA<fb></n>") << R55
             << QStringLiteral("Data Movimento       : 14/12/2026")
             << QStringLiteral("Data/Hora Fechamento : 14/12/2026 22:03:04")
             << QStringLiteral("PDV                  : 001")
             << QStringLiteral("Sessao               : 000012")
             << QStringLiteral("Operador(a)          : 007-ANA");
    esperado << Contadores(true);
    esperado << R55 << QStringLiteral("<ae><n>TOTALIZADORES</n>")
             << QStringLiteral("Venda Bruta Diaria: ") + Sp(27) + QStringLiteral("1.250,40")
             << QStringLiteral("Cancelamentos:      ") + Sp(30) + QStringLiteral("50,40")
             << QStringLiteral("Venda Liquida:      ") + Sp(27) + QStringLiteral("1.200,00") << R55
             << QStringLiteral("Suprimentos:        ") + Sp(29) + QStringLiteral("150,00")
             << QStringLiteral("Sangrias:           ") + Sp(27) + QStringLiteral("1.000,00")
             << QStringLiteral("Adiantamentos:      ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Ressarcimentos:     ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Recebimentos:       ") + Sp(31) + QStringLiteral("0,00")
             << QStringLiteral("Pagamentos/Despesas:") + Sp(31) + QStringLiteral("0,00") << R55
             << QStringLiteral("<n>MEIOS PAGAMENTO</n>") << kMeiosCabeca
             << QStringLiteral("00-DINHEIRO") + Sp(28) + QStringLiteral(" ") + Sp(9) + QStringLiteral("150,00")
             << QStringLiteral("97-CREDITO DE CLIENTE") + Sp(18) + QStringLiteral(" ") + Sp(10) + QStringLiteral("20,00")
             << QStringLiteral("<n>Total") + Sp(34) + QStringLiteral(" ") + Sp(9) + QStringLiteral("170,00</n>") << R55
             << QStringLiteral("Vr Dinh. Informado: ") + Sp(29) + QStringLiteral("140,00")
             << QStringLiteral("Diferenca:          ") + Sp(29) + QStringLiteral("-10,00")
             // No rule before the signatures; neither feed nor cut with these settings.
             << QString() << QString() << QString() << AssOperador << QString() << QString() << QString()
             << AssSupervisor << QString() << R55
             << QStringLiteral("14/12/2026 08:05:00    FEDCBA9876543210FEDCBA9876543210");
    EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
}

TEST_F(ComprovantesCaixaTest, WithoutPaymentFormsTheAsteriskLineAndNoTotal)
{
    // The filler that takes the place of the payment rows, laid out on the same form and amount
    // columns as they are.
    const QString asteriscos =
        QStringLiteral("**-****************************") + Sp(8) + QStringLiteral(" ***************");
    // Three ways of having no payment forms: an empty array, no such member at all, and an object
    // where an array belongs. All three must give the same receipt, without an exception and
    // without a row made from the object's fields.
    for (const QString& meios : {QStringLiteral(R"("meios_pagamentos": [])"), QStringLiteral(R"("sem_meios": 1)"),
                                 QStringLiteral(R"("meios_pagamentos": {"codigo": "00"})")}) {
        SCOPED_TRACE(meios.toStdString());
        const QStringList abertura =
            Linhas(printing::TComprovanteAberturaCaixa(Documento(Abertura(meios)), Ajustes()).GerarTexto());
        const qsizetype i = abertura.indexOf(kMeiosCabeca);
        // indexOf gives -1 when the heads are missing, and i + 1 would then quietly point at the
        // first line of the receipt. The assertion ends the test before that.
        ASSERT_GE(i, 0);
        EXPECT_EQ(abertura.at(i + 1), asteriscos);
        // The rule comes straight after the asterisks, which shows that no total line was printed
        // between them.
        EXPECT_EQ(abertura.at(i + 2), R55);
        EXPECT_FALSE(abertura.join(u'\n').contains(QStringLiteral("<n>Total")));

        // The difference is then the whole declared cash.
        const QStringList fechamento =
            Linhas(printing::TComprovanteFechamentoCaixa(Documento(Fechamento(meios, 140)), Ajustes()).GerarTexto());
        const qsizetype j = fechamento.indexOf(kMeiosCabeca);
        ASSERT_GE(j, 0);
        EXPECT_EQ(fechamento.at(j + 1), asteriscos);
        // Counting from the heads: asterisks, rule, declared cash, difference. With no cash row to
        // set against it, 140 less 0 leaves 140,00.
        EXPECT_EQ(fechamento.at(j + 4), QStringLiteral("Diferenca:          ") + Sp(29) + QStringLiteral("140,00"));
    }
}

TEST_F(ComprovantesCaixaTest, SumsPrintToTheCentAndLongDescriptionsAreCut)
{
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so a plain subtraction from
    // the declared 0.3 gives a tiny negative number that could print as "-0,00". The card row adds
    // 0.7 to bring the total to exactly 1,00.
    const QStringList l = Linhas(printing::TComprovanteFechamentoCaixa(
                                     Documento(Fechamento(QStringLiteral(R"("meios_pagamentos": [
            {"codigo": "00", "descricao": "DINHEIRO", "valor": 0.1}, {"codigo": "00", "descricao": "DINHEIRO", "valor": 0.2},
            {"codigo": "03", "descricao": "CARTAO DE CREDITO PARCELADO LOJA SEM JUROS", "valor": 0.7}])"), 0.3)),
                                     Ajustes())
                                     .GerarTexto());
    const qsizetype i = l.indexOf(kMeiosCabeca);
    ASSERT_GE(i, 0);
    // The two cash rows stay separate at i + 1 and i + 2, so the card is the third row. Code and
    // description share 39 columns: "03-" leaves 36 for the description, which ends after "SEM".
    // The blank that follows is the column separator.
    EXPECT_EQ(S(l.at(i + 3)), S(QStringLiteral("03-CARTAO DE CREDITO PARCELADO LOJA SEM ") + Sp(11) + QStringLiteral("0,70")));
    // After the three rows come the total at i + 4, the rule, the declared cash and then the
    // difference at i + 7. Adding a row to the document moves all of these offsets.
    EXPECT_EQ(S(l.at(i + 4)), S(QStringLiteral("<n>Total") + Sp(34) + QStringLiteral(" ") + Sp(11) + QStringLiteral("1,00</n>")));
    // 0,30 declared against 0,1 + 0,2 in cash: no difference, not "-0,00".
    EXPECT_EQ(S(l.at(i + 7)), S(QStringLiteral("Diferenca:          ") + Sp(31) + QStringLiteral("0,00")));
}

TEST_F(ComprovantesCaixaTest, WithdrawalReceiptLineForLine)
{
    printing::TComprovanteSangria comprovante(Documento(Movimento(QStringLiteral("50"))), Ajustes());
    // Trailing blanks are part of the expected text: one after the date and time, and 22 after
    // "50,00" because the amount is left-aligned in 27 columns. The session prints here as a plain
    // 12, unlike the 000012 of the opening and closing receipts.
    const QStringList corpo = {
        QStringLiteral("<fa><ac><n>MERCADO BOM PRECO</n>"),
        QStringLiteral("<fb>Bom Preco Comercio de Alimentos Ltda"),
        // The document carries no street number and no municipal registration.
        QStringLiteral("Rua das Flores"),
        QStringLiteral("Centro, Campinas-SP"),
        QStringLiteral("CNPJ: 12345678000195 IE: 123456789110"),
        R55,
        QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(24) + QStringLiteral(" CGO: 000346"),
        R55,
        QStringLiteral("<ac><n><fa>SANGRIA<fb></n>"),
        R55,
        QStringLiteral("Data/Hora       : 14/12/2026 09:30:00 "),
        QStringLiteral("PDV             : 001"),
        QStringLiteral("Sessao          : 12"),
        QStringLiteral("Operador(a)     : 007-ANA"),
        QStringLiteral("Forma Pagamento : 00-DINHEIRO"),
        QStringLiteral("Valor           : 50,00") + Sp(22),
        QStringLiteral("Motivo          : SANGRIA"),
        R55,
    };
    // Four blank lines stand before each signature here, against three on the opening and closing
    // receipts, and neither a rule nor a seal follows the supervisor's line.
    QStringList esperado = corpo;
    esperado << QString() << QString() << QString() << QString() << AssOperador << QString() << QString() << QString()
             << QString() << AssSupervisor << QString() << QString() << QStringLiteral("<gui>");
    EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));

    // The supply receipt differs only in its title line.
    esperado[8] = QStringLiteral("<ac><n><fa>SUPRIMENTO</n><fb>");
    // Index 8 is the title, so adding a line above it in the body would break this check. The
    // title comes from the receipt class: the document still says SANGRIA as its reason, and that
    // line stays as it is. The closing tags also come in the other order, and the comparison is
    // exact.
    EXPECT_EQ(printing::TComprovanteSuprimento(Documento(Movimento(QStringLiteral("50"))), Ajustes()).GerarTexto(),
              Texto(esperado));
}

TEST_F(ComprovantesCaixaTest, DocumentTextCannotOpenATag)
{
    // The replacements must match the text that Movimento writes. If they didn't, the document
    // would stay unchanged and the checks on the escaped texts below would fail.
    QString json = Movimento(QStringLiteral("12.5"));
    json.replace(QStringLiteral("\"motivo\": \"SANGRIA\""), QStringLiteral("\"motivo\": \"troco <gui> do dia\""));
    json.replace(QStringLiteral("\"nome\": \"ANA\""), QStringLiteral("\"nome\": \"<n>ANA\""));
    const QStringList l = Linhas(printing::TComprovanteSangria(Documento(json), Ajustes(false, 0)).GerarTexto());
    // A "<" from the document comes out as "<</bmp>", so the letters after it no longer form a
    // tag, while the rest of the text stays as written.
    EXPECT_TRUE(l.contains(QStringLiteral("Motivo          : troco <</bmp>gui> do dia")));
    EXPECT_TRUE(l.contains(QStringLiteral("Operador(a)     : 007-<</bmp>n>ANA")));
    // With feed and cut switched off the supervisor's signature is the last line, which confirms
    // that nothing in the document's text added a cut at the end.
    EXPECT_EQ(l.last(), AssSupervisor);
}

// ESC p opens the drawer, ESC i cuts: a document text's control bytes print as "?", its tabs stay.
TEST_F(ComprovantesCaixaTest, DocumentTextCarriesNoPrinterCommand)
{
    // The backslashes are doubled for C++, so the JSON text carries the escapes and the parser
    // turns them into the real control characters. The document therefore holds an actual ESC byte
    // by the time the receipt reads it.
    QString json = Movimento(QStringLiteral("12.5"));
    json.replace(QStringLiteral("\"motivo\": \"SANGRIA\""), QStringLiteral("\"motivo\": \"troco\\u001bp\\u0019\\tdo dia\""));
    json.replace(QStringLiteral("\"nome\": \"ANA\""), QStringLiteral("\"nome\": \"ANA\\u001bi\\u007f\""));
    const QStringList l = Linhas(printing::TComprovanteSangria(Documento(json), Ajustes(false, 0)).GerarTexto());
    // Each control character becomes exactly one "?", and the letter after it stays as ordinary
    // text: ESC p turns into "?p". The tab is the exception and passes through.
    EXPECT_TRUE(l.contains(QStringLiteral("Motivo          : troco?p?\tdo dia"))) << S(l.join(u'\n'));
    // DEL, 0x7F, lies above the usual control range below 0x20 and must be replaced as well.
    EXPECT_TRUE(l.contains(QStringLiteral("Operador(a)     : 007-ANA?i?"))) << S(l.join(u'\n'));
}

// The blocks later receipts share: the short header, the payment list and the
// identification line.
class ComprovanteBlocos : public printing::TCustomComprovante
{
public:
    using TCustomComprovante::TCustomComprovante;
    // Runs the inherited blocks in the order a receipt would, all on one builder, so that they can
    // be compared without a complete receipt around them.
    QString GerarTexto() override
    {
        core::TStringBuilder sb;
        // The opening tags are added without a line end and so join whichever line comes next.
        // With the header on that is the company name; with it off, the heads of the payment list.
        sb.Append(QStringLiteral("<fb><c><ae>"));
        CabecalhoCurto(sb);
        ListaPagamentos(sb);
        Rodape(sb);
        return sb.ToString();
    }
};

TEST_F(ComprovantesCaixaTest, SharedBlocksOfTheOtherReceipts)
{
    const auto doc = Documento(QStringLiteral("{") + kEmpresa + QStringLiteral(R"(, "pagamentos": [
        {"descricao": "DINHEIRO", "valor": 1234.5}, {"descricao": "PIX", "valor": 0.05}]})"));
    auto ajustes = Ajustes(false, 1);
    // The short header starts with the legal name, leaves out the trade name and the street number
    // even though the document has both, and masks the CNPJ. The amounts 1234.5 and 0.05 add up to
    // 1.234,55, and the single blank line at the end is the feed of one.
    EXPECT_EQ(ComprovanteBlocos(doc, ajustes).GerarTexto(),
              Texto({QStringLiteral("<fb><c><ae>Bom Preco Comercio de Alimentos Ltda"), QStringLiteral("Rua das Flores"),
                     QStringLiteral("Centro - Campinas - SP"), QStringLiteral("CNPJ: 12.345.678/0001-95"),
                     QStringLiteral("IE: 123456789110"),
                     QStringLiteral("Forma de Pagamento") + Sp(21) + QStringLiteral("           Valor"),
                     QStringLiteral("DINHEIRO") + Sp(31) + QStringLiteral(" ") + Sp(7) + QStringLiteral("1.234,50"),
                     QStringLiteral("PIX") + Sp(36) + QStringLiteral(" ") + Sp(11) + QStringLiteral("0,05"),
                     QStringLiteral("<n>Total R$") + Sp(31) + QStringLiteral(" ") + Sp(7) + QStringLiteral("1.234,55</n>"),
                     QString()}));

    // Header switched off; no payments: the heads and a zero total.
    ajustes->SetBoolean(QStringLiteral("impressao_comprovante.imprimir_cabecalho"), false);
    // A negative feed counts as none, so the text ends with the total. The bundle is the same one
    // used above, which means its cut setting is still off.
    ajustes->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), -3);
    EXPECT_EQ(ComprovanteBlocos(Documento(QStringLiteral("{}")), ajustes).GerarTexto(),
              Texto({QStringLiteral("<fb><c><ae>Forma de Pagamento") + Sp(21) + QStringLiteral("           Valor"),
                     QStringLiteral("<n>Total R$") + Sp(31) + QStringLiteral(" ") + Sp(11) + QStringLiteral("0,00</n>")}));
}

TEST(ComprovanteTest, TaxNumberPatterns)
{
    // Eleven digits take the CPF pattern and fourteen the CNPJ pattern. Every other length listed
    // gives "Nao Informado", including the near misses of ten and twelve digits, so a number of
    // the wrong length is not forced into a mask.
    const std::pair<const char*, const char*> casos[] = {
        {"12345678901", "123.456.789-01"},
        {"12345678000195", "12.345.678/0001-95"},
        {"", "Nao Informado"},
        {"1234567890", "Nao Informado"},
        {"123456789012", "Nao Informado"},
    };
    for (const auto& [documento, texto] : casos)
        EXPECT_EQ(printing::TextoCpfCnpj(QString::fromLatin1(documento)), QString::fromLatin1(texto)) << documento;
    // Missing digits leave their places blank.
    EXPECT_EQ(printing::MascaraCNPJ(QStringLiteral("1234")), QStringLiteral("12.34 .   /    -  "));
}

// Without settings of its own a receipt takes the station's till printer: cut and five
// feed lines by default, both as the station sets them.
using ComprovanteEstacaoTest = StationFixture;

TEST_F(ComprovanteEstacaoTest, SettingsComeFromTheStationsTillPrinter)
{
    // Takes the last few lines of a text. Only the tail depends on the printer settings, and the
    // body is already covered by the withdrawal test.
    const auto fim = [](const QString& texto, int linhas) {
        return Linhas(texto).mid(Linhas(texto).size() - linhas);
    };
    const auto doc = Documento(Movimento(QStringLiteral("1")));

    // The order matters: the file is written first, the configuration is pointed at it, and the
    // local configuration is created last. The file names neither feed nor cut, so the seven lines
    // are the signature, the five default feeds and the cut.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n");
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    EXPECT_EQ(fim(printing::TComprovanteSangria(doc).GerarTexto(), 7),
              (QStringList{AssSupervisor, QString(), QString(), QString(), QString(), QString(), QStringLiteral("<gui>")}));

    // The file is rewritten without creating the configuration again, and the next receipt must
    // already follow it: one feed line and no cut leave just two lines to compare.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nAtivarGuilhotina=0\r\nQtdeLinhasAvancar=1\r\n");
    EXPECT_EQ(fim(printing::TComprovanteSangria(doc).GerarTexto(), 2), (QStringList{AssSupervisor, QString()}));
}

} // namespace
