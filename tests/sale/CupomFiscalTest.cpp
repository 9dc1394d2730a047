/*
 * Builds a receipt list widget in each test, calls its line-writing methods and compares the text
 * rows it then holds, mostly against exact strings on a 48-column layout. Amounts, quantities, cut
 * or wrapped text and padding are checked through those strings, while running totals, the
 * selected row and the insertion callback are read from the widget itself. Calls append rows in
 * order, so tests that start with an item skip its two rows before comparing. The last test checks
 * the fixed-pitch font that makes the columns line up, then paints a whole receipt and saves the
 * picture.
 */
#include "sale/CupomFiscal.h"

#include "core/ZvFunc.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using sale::TCupomFiscal;

namespace {

QString Brancos(int n)
{
    return QString(n, u' ');
}

// The default of 48 is the full receipt width; totals use 18, the width of the amount column
// alone.
QString Tracos(int n = 48)
{
    return QString(n, u'-');
}

} // namespace

// The first line spends 19 columns on the number and code, which leaves 29 for the description (19
// + 29 = 48). The second has 15 columns for the rest of the description, right-aligned, then
// quantity in 9, unit in 3, price in 10 and subtotal in 11, again 48.
TEST(CupomFiscal, ItemLinesAreTwo48ColumnLinesWithTheDescriptionSplitAt29)
{
    TCupomFiscal cupom;
    cupom.Item(1, QStringLiteral("7891234567890"), 1.0, 2.5, QStringLiteral("UN"), QStringLiteral("ARROZ TIPO 1"));
    // 35 characters: 29 on the first line, 6 on the second, accents gone.
    cupom.Item(12, QStringLiteral("ABC"), 0.5, 10.0, QStringLiteral("KG"),
               QStringLiteral("PÃO FRANCÊS INTEGRAL COM GRÃOS 500G"));
    const QStringList esperado = {
        QStringLiteral("001 7891234567890  ARROZ TIPO 1"),
        Brancos(15) + QStringLiteral("    1,000 UN      2,50       2,50"),
        QStringLiteral("012 ABC            PAO FRANCES INTEGRAL COM GRAO"),
        QStringLiteral("         S 500G    0,500 KG     10,00       5,00"),
    };
    EXPECT_EQ(cupom.Linhas(), esperado);
    // The first row is skipped because a short description is not padded: 19 + 12 gives 31
    // columns. The second receipt line is full width even when no description is left for it.
    for (const QString& linha : esperado.mid(1))
        EXPECT_EQ(linha.size(), 48) << linha.toStdString();
    // The quantities of both items add up, 1.0 + 0.5, whatever their units.
    EXPECT_DOUBLE_EQ(double(cupom.QtdeTotal()), 1.5);
    // Each item leaves the selection on its last line, here the fourth row.
    EXPECT_EQ(cupom.currentRow(), 3);
}

// The two lines hold 29 + 15 = 44 characters of description. The cases sit on both sides of each
// limit: 29 leaves the second part blank, 30 moves one character there, 44 fills it and 48 loses
// the last four. The accented case shows that accents are removed without changing the count, so
// 31 characters still split as 29 and 2.
TEST(CupomFiscal, DescriptionEdgesAroundTheTwoLines)
{
    struct Caso
    {
        QString descricao;
        QString primeira; // description part of the first line
        QString segunda;  // first 15 columns of the second line
    };
    const QString d29 = QString(29, u'A');
    const QString d44 = d29 + QString(15, u'B');
    const std::vector<Caso> casos = {
        {d29, d29, Brancos(15)},
        {d29 + QStringLiteral("B"), d29, Brancos(14) + QStringLiteral("B")},
        {d44, d29, QString(15, u'B')},
        {d44 + QStringLiteral("CCCC"), d29, QString(15, u'B')}, // 48: the rest is not shown
        {QStringLiteral("É") + QString(28, u'A') + QStringLiteral("ÇÃ"), QStringLiteral("E") + QString(28, u'A'),
         Brancos(13) + QStringLiteral("CA")},
    };
    for (const Caso& c : casos) {
        TCupomFiscal cupom;
        cupom.Item(3, QStringLiteral("1"), 1, 1, QStringLiteral("UN"), c.descricao);
        const QStringList linhas = cupom.Linhas();
        // A fatal check, since the lines below index both rows.
        ASSERT_EQ(linhas.size(), 2);
        EXPECT_EQ(linhas[0], QStringLiteral("003 1              ") + c.primeira) << c.descricao.toStdString();
        EXPECT_EQ(linhas[1].left(15), c.segunda) << c.descricao.toStdString();
        EXPECT_EQ(linhas[1].size(), 48);
    }
}

TEST(CupomFiscal, AmountsToCentsFollowTruncar)
{
    struct Caso
    {
        double preco;
        double quantidade;
        bool truncar;
        double esperado;
        QString precoMostrado;
    };
    // Two cases show that the cut is not a bare drop of digits. 2.5596 gives 2,56 even with
    // truncation on, which fits rounding to thousandths (2.560) before cutting. 19.9 x 3 must give
    // 59,70, although the product of doubles can fall just under it and a plain cut would then
    // lose a cent.
    const std::vector<Caso> casos = {
        {2.555, 1, true, 2.55, QStringLiteral("2,55")},   {2.555, 1, false, 2.56, QStringLiteral("2,56")},
        {2.565, 1, false, 2.56, QStringLiteral("2,56")},  {1.999, 3, true, 5.99, QStringLiteral("1,99")},
        {1.999, 3, false, 6.00, QStringLiteral("2,00")},  {0.333, 3, true, 0.99, QStringLiteral("0,33")},
        {0.333, 3, false, 1.00, QStringLiteral("0,33")},  {2.5596, 1, true, 2.56, QStringLiteral("2,56")},
        {19.9, 3, true, 59.70, QStringLiteral("19,90")},  {1234.5, 2, true, 2469.0, QStringLiteral("1.234,50")},
    };
    for (const Caso& c : casos) {
        TCupomFiscal cupom;
        cupom.SetTruncar(c.truncar);
        cupom.Item(1, QStringLiteral("1"), c.quantidade, c.preco, QStringLiteral("UN"), QStringLiteral("X"));
        const QString valor = core::zvfunc::FormatNumber(c.esperado, 2);
        // The subtotal fills the last 10 columns and the unit price the 9 columns from index 28.
        // Comparing padded text checks alignment as well as value.
        EXPECT_EQ(cupom.Linhas().at(1).right(10), valor.rightJustified(10)) << c.preco;
        EXPECT_EQ(cupom.Linhas().at(1).mid(28, 9), c.precoMostrado.rightJustified(9)) << c.preco;
    }
}

// Other tests rely on these defaults: the cancelled item and the value line expect cut amounts
// without setting the option, and item quantities show three decimals because of this picture.
TEST(CupomFiscal, TruncarIsOnAtCreation)
{
    TCupomFiscal cupom;
    EXPECT_TRUE(cupom.Truncar());
    EXPECT_EQ(cupom.Qtd_NumberFormat(), QStringLiteral("##0.000"));
}

// Subtotal rows pad the label to 30 columns and right-align the amount, "R$" included, in the
// other 18. The two rows about a single item are plain sentences with a three-digit item number
// and no padding.
TEST(CupomFiscal, SubtotalDiscountSurchargeAndUnitDiscount)
{
    TCupomFiscal cupom;
    cupom.Item(1, QStringLiteral("1"), 2, 50, QStringLiteral("UN"), QStringLiteral("CAMISA"));
    cupom.DescontoSubtotal(1.5);
    cupom.AcrescimoSubtotal(1234.56);
    cupom.DescontoUnitario(1, 0.25);
    cupom.CancelamentoDesconto(1);
    const QStringList linhas = cupom.Linhas().mid(2);
    const QStringList esperado = {
        QStringLiteral("DESCONTO SUBTOTAL:") + Brancos(12) + Brancos(11) + QStringLiteral("R$ 1,50"),
        QStringLiteral("ACRESCIMO SUBTOTAL:") + Brancos(11) + Brancos(7) + QStringLiteral("R$ 1.234,56"),
        QStringLiteral("DESCONTO UNITARIO 0,25 - ITEM 001"),
        QStringLiteral("CANCELAMENTO DE DESCONTO DO ITEM 001"),
    };
    EXPECT_EQ(linhas, esperado);
    EXPECT_EQ(linhas[0].size(), 48);
    EXPECT_EQ(linhas[1].size(), 48);
}

// The fourth argument is printed as the gross total and the first as the subtotal. 4.5 off 100 is
// also 4.5 percent, so both discount rows show 4,50 and only the value row carries "R$". The short
// rule starts at column 30, over the amounts.
TEST(CupomFiscal, TotalizarWritesTheTotals)
{
    TCupomFiscal cupom;
    cupom.Item(1, QStringLiteral("1"), 1, 10, QStringLiteral("UN"), QStringLiteral("A"));
    cupom.Totalizar(95.5, 4.5, 4.5, 100);
    const QStringList esperado = {
        Brancos(30) + Tracos(18),
        QStringLiteral("VALOR TOTAL BRUTO") + Brancos(13) + Brancos(9) + QStringLiteral("R$ 100,00"),
        QStringLiteral("PERC. DESC. ITENS") + Brancos(13) + Brancos(14) + QStringLiteral("4,50"),
        QStringLiteral("VALOR DESC. ITENS") + Brancos(13) + Brancos(11) + QStringLiteral("R$ 4,50"),
        QStringLiteral("SUB TOTAL") + Brancos(21) + Brancos(10) + QStringLiteral("R$ 95,50"),
    };
    EXPECT_EQ(cupom.Linhas().mid(2), esperado);
    for (const QString& l : esperado)
        EXPECT_EQ(l.size(), 48);
}

// The arguments are item number, discount percentage, quantity and unit price. Gross and discount
// are each cut to cents before the subtraction: 5,99 - 0,74 = 5,25. Subtracting first would give
// 5,24125 and print 5,24.
TEST(CupomFiscal, CancelledItemShowsTheNetValue)
{
    TCupomFiscal cupom;
    // gross 5,99 (cut), discount 12.5% = 0,74875 -> 0,74, net 5,25
    cupom.ItemCancelado(2, 12.5, 3, 1.999);
    // This amount row is 43 columns long, not padded to the full 48.
    EXPECT_EQ(cupom.Linhas(), (QStringList{QStringLiteral("ITEM CANCELADO"),
                                           QStringLiteral("002") + Brancos(28) + QStringLiteral("    =R$ 5,25")}));
    // The cancelled line leaves the running totals alone.
    EXPECT_DOUBLE_EQ(double(cupom.QtdeTotal()), 0);
}

TEST(CupomFiscal, FooterWithAndWithoutQuantity)
{
    TCupomFiscal cupom;
    cupom.Item(1, QStringLiteral("1"), 1.5, 1, QStringLiteral("KG"), QStringLiteral("A"));
    cupom.Item(2, QStringLiteral("2"), 1000, 1, QStringLiteral("UN"), QStringLiteral("B"));
    cupom.Rodape(QStringLiteral("MARIA"), true);
    // The total is 1.5 + 1000, printed without a thousands separator because the default picture
    // has no comma. The first four rows, two for each item, are skipped.
    EXPECT_EQ(cupom.Linhas().mid(4), (QStringList{QString(), QStringLiteral("QTD. TOTAL: 1001,500"), Tracos(),
                                                  QStringLiteral("OPERADOR: MARIA"), QString(), Tracos(), QString()}));
    // Clearing lets the same widget take a second footer from row 0. Without the quantity only
    // that one row disappears; the blank rows and rules keep their order.
    cupom.Limpar();
    cupom.Rodape(QStringLiteral("JOAO"), false);
    EXPECT_EQ(cupom.Linhas(), (QStringList{QString(), Tracos(), QStringLiteral("OPERADOR: JOAO"), QString(), Tracos(),
                                           QString()}));
}

// The expected list is the output of both calls one after the other. Both signature labels are
// padded to 13 columns so that their 30 underscores start at the same place.
TEST(CupomFiscal, CancelledCouponAndSale)
{
    TCupomFiscal cupom;
    cupom.CupomCancelado();
    cupom.VendaCancelada();
    const QStringList esperado = {
        QStringLiteral("             CUPOM CANCELADO"),
        Tracos(),
        QString(),
        QString(),
        QString(),
        QStringLiteral("Operador:    ") + QString(30, u'_'),
        QString(),
        QString(),
        QStringLiteral("Supervisor:  ") + QString(30, u'_'),
        QString(),
        QString(),
        Tracos(),
        QStringLiteral("VENDA CANCELADA"),
    };
    EXPECT_EQ(cupom.Linhas(), esperado);
}

// The header empties the list first, so the item written before it leaves neither rows nor
// quantity. The name keeps its accent, unlike item descriptions, and the note is cut to 44
// characters: "OBS: " plus 39 of the 50 x.
TEST(CupomFiscal, HeaderClearsAndWritesTheConsumerLines)
{
    TCupomFiscal cupom;
    cupom.Item(1, QStringLiteral("1"), 1, 10, QStringLiteral("UN"), QStringLiteral("A"));
    // The first address row takes 48 characters after "END: ", and the continuation starts at the
    // 44th. The five characters BCDEF therefore appear at the end of one row and again at the
    // start of the next.
    const QString endereco = QString(43, u'A') + QStringLiteral("BCDEF") + QString(12, u'G'); // 60
    cupom.Cabecalho(QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("12345678909"), endereco,
                    core::DateTime::encodeDateTime(2026, 12, 14, 10, 30, 5, 0),
                    QStringLiteral("OBS: ") + QString(50, u'x'));
    const QStringList esperado = {
        Brancos(9) + QStringLiteral("***    L I S T A G E M     ***") + Brancos(9),
        QString(),
        QStringLiteral("CPF/CNPJ: 12345678909"),
        QStringLiteral("NOME: JOSÉ DA SILVA"),
        QStringLiteral("END: ") + QString(43, u'A') + QStringLiteral("BCDEF"),
        QStringLiteral("BCDEF") + QString(12, u'G'),
        QStringLiteral("DATA  : 14/12/2026 10:30:05"),
        QStringLiteral("OBS: ") + QString(39, u'x'),
        Tracos(),
        QStringLiteral("IT. CODIGO         DESCRICAO"),
        QStringLiteral("                UN QTDE      PRECO      SUBTOTAL"),
        Tracos(),
    };
    EXPECT_EQ(cupom.Linhas(), esperado);
    EXPECT_DOUBLE_EQ(double(cupom.QtdeTotal()), 0);
}

// The address is trimmed, and a continuation row appears only past 43 characters: 43 letters plus
// five blanks stay on one row, while 44 letters repeat the last one below. A blank address writes
// no row at all.
TEST(CupomFiscal, HeaderAddressEdges)
{
    struct Caso
    {
        QString endereco;
        QStringList linhas; // the address lines
    };
    const std::vector<Caso> casos = {
        {QString(), {}},
        {Brancos(10), {}},
        {QString(43, u'A'), {QStringLiteral("END: ") + QString(43, u'A')}},
        {QString(43, u'A') + Brancos(5), {QStringLiteral("END: ") + QString(43, u'A')}},
        {QString(44, u'A'), {QStringLiteral("END: ") + QString(44, u'A'), QStringLiteral("A")}},
        {QString(48, u'A'), {QStringLiteral("END: ") + QString(48, u'A'), QString(5, u'A')}},
        {QString(48, u'A') + QStringLiteral("B"),
         {QStringLiteral("END: ") + QString(48, u'A'), QString(5, u'A') + QStringLiteral("B")}},
        {QStringLiteral("  RUA X  "), {QStringLiteral("END: RUA X")}},
    };
    for (const Caso& c : casos) {
        TCupomFiscal cupom;
        // An empty name and a blank document number write no rows, so the count below holds only
        // if both are left out. The empty note still takes its row.
        cupom.Cabecalho(QString(), QStringLiteral(" "), c.endereco, core::DateTime::encodeDate(2026, 1, 2), QString());
        const QStringList linhas = cupom.Linhas();
        // title, blank, the address lines, date, note, rule, two column titles, rule
        ASSERT_EQ(linhas.size(), 2 + c.linhas.size() + 6) << c.endereco.toStdString();
        EXPECT_EQ(linhas.mid(2, c.linhas.size()), c.linhas) << c.endereco.toStdString();
        // Only the start is compared, as the date was built without a time.
        EXPECT_TRUE(linhas[2 + c.linhas.size()].startsWith(QStringLiteral("DATA  : 02/01/2026")));
    }
}

// One text row and one two-line item must raise three events, indexed 0 to 2 in order.
TEST(CupomFiscal, InsertionEventGetsEveryNewLineIndex)
{
    TCupomFiscal cupom;
    std::vector<std::pair<int, QString>> vistas;
    cupom.SetOnInsertion([&](TCupomFiscal* sender, int indice) {
        EXPECT_EQ(sender, &cupom);
        // The callback reads the row back from the list, so the row must already be inserted, with
        // its text, when the event fires.
        vistas.emplace_back(indice, sender->item(indice)->text());
    });
    cupom.Texto(QStringLiteral("PRIMEIRA"));
    cupom.Item(1, QStringLiteral("1"), 1, 1, QStringLiteral("UN"), QStringLiteral("A"));
    ASSERT_EQ(vistas.size(), 3u);
    const QStringList linhas = cupom.Linhas();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vistas[i].first, i);
        EXPECT_EQ(vistas[i].second, linhas[i]);
    }
}

// Value lines feed a free total of their own and leave the item quantity alone. They are also
// appended without moving the selection, which stays on row 1 until it is asked to move.
TEST(CupomFiscal, FreeTotalAndSelection)
{
    TCupomFiscal cupom;
    cupom.Texto(QStringLiteral("A"));
    cupom.Texto(QStringLiteral("B"));
    EXPECT_EQ(cupom.currentRow(), 1);
    cupom.LinhaValor(QStringLiteral("TROCO"), 3.339);
    cupom.LinhaValor(QStringLiteral("RECEBIDO"), 10);
    // A value line does not move the selection; SelecionarUltima does.
    EXPECT_EQ(cupom.currentRow(), 1);
    EXPECT_EQ(cupom.Linhas().at(2), QStringLiteral("TROCO") + Brancos(25) + Brancos(11) + QStringLiteral("R$ 3,33"));
    // The cut amount is what gets added: 3,33 + 10 = 13.33, where the uncut 3.339 would give
    // 13.339.
    EXPECT_NEAR(double(cupom.TotalLivre()), 13.33, 1e-9);
    EXPECT_DOUBLE_EQ(double(cupom.QtdeTotal()), 0);
    cupom.SelecionarUltima();
    EXPECT_EQ(cupom.currentRow(), 3);
    cupom.Limpar();
    EXPECT_EQ(cupom.count(), 0);
    EXPECT_DOUBLE_EQ(double(cupom.TotalLivre()), 0);
    cupom.SelecionarUltima(); // empty list: nothing to select, no failure
    EXPECT_EQ(cupom.currentRow(), -1);
}

// In a picture, 0 forces a digit and # shows one only if needed, so "0.##" turns 2 into "2" with
// no separator left over. A comma in the picture switches on thousands grouping, and output uses a
// comma for decimals and a dot for groups. Extra decimals are rounded, not cut (1234.5678 gives
// 1234,568), and integer digits beyond the picture are kept.
TEST(CupomFiscal, QuantityPictures)
{
    struct Caso
    {
        QString formato;
        double valor;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        {QStringLiteral("##0.000"), 1, QStringLiteral("1,000")},
        {QStringLiteral("##0.000"), 0.5, QStringLiteral("0,500")},
        {QStringLiteral("##0.000"), 1234.5678, QStringLiteral("1234,568")},
        {QStringLiteral("#,##0.000"), 1234.5, QStringLiteral("1.234,500")},
        {QStringLiteral("#,##0.###"), 1234567.5, QStringLiteral("1.234.567,5")},
        {QStringLiteral("0.##"), 2, QStringLiteral("2")},
        {QStringLiteral("##0"), 2.6, QStringLiteral("3")},
        {QStringLiteral("##0.000"), -1.25, QStringLiteral("-1,250")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TCupomFiscal::FormatarQuantidade(c.formato, c.valor), c.esperado) << c.formato.toStdString();

    TCupomFiscal cupom;
    cupom.SetQtd_NumberFormat(QStringLiteral("0.00"));
    cupom.Item(1, QStringLiteral("1"), 3, 1, QStringLiteral("UN"), QStringLiteral("A"));
    // A picture with fewer decimals still fills the same quantity column, right-aligned in the 8
    // columns from index 16.
    EXPECT_EQ(cupom.Linhas().at(1).mid(16, 8), QStringLiteral("    3,00"));
}

TEST(CupomFiscal, FixedPitchFontAndRender)
{
    TCupomFiscal cupom;
    // The face asked for by name, whatever else the station has: Courier New or the metric
    // twin the project installs.
    const QFontInfo fonte(cupom.font());
    EXPECT_TRUE(fonte.family() == QStringLiteral("Courier New") || fonte.family() == QStringLiteral("Liberation Mono"))
        << fonte.family().toStdString();
    EXPECT_TRUE(fonte.fixedPitch()) << fonte.family().toStdString();
    const QFontMetrics fm(cupom.font());
    // The rows are aligned with blanks alone, so 48 wide letters must measure the same as 48
    // narrow ones.
    EXPECT_EQ(fm.horizontalAdvance(QString(48, u'W')), fm.horizontalAdvance(QString(48, u'i')));

    cupom.Cabecalho(QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("12345678909"), QStringLiteral("RUA DAS FLORES, 100"),
                    core::DateTime::encodeDateTime(2026, 12, 14, 10, 30, 0, 0), QString());
    cupom.Item(1, QStringLiteral("7891234567890"), 1, 2.5, QStringLiteral("UN"), QStringLiteral("ARROZ TIPO 1"));
    cupom.Item(2, QStringLiteral("123"), 0.75, 32.9, QStringLiteral("KG"),
               QStringLiteral("QUEIJO MUÇARELA FATIADO ESPECIAL DA CASA"));
    cupom.ItemCancelado(1, 0, 1, 2.5);
    cupom.Totalizar(24.67, 0, 0, 24.67);
    cupom.Rodape(QStringLiteral("MARIA"), true);
    // The size follows the font: 48 columns plus 40 pixels to spare, and two rows more than the
    // list holds, so the full receipt fits in the picture.
    cupom.resize(fm.horizontalAdvance(QString(48, u'W')) + 40, fm.lineSpacing() * (cupom.count() + 2));
    const QImage imagem = cupom.grab().toImage();
    ASSERT_FALSE(imagem.isNull());
    // Something was drawn besides the background.
    const QRgb fundo = imagem.pixel(imagem.width() - 2, imagem.height() - 2);
    // The scan takes a pixel near the bottom right corner as background and stops at the first one
    // that differs. It proves that something was painted, not that the text is right.
    bool desenhado = false;
    for (int y = 0; y < imagem.height() && !desenhado; ++y)
        for (int x = 0; x < imagem.width() && !desenhado; ++x)
            desenhado = imagem.pixel(x, y) != fundo;
    EXPECT_TRUE(desenhado);
    // The folder is created first because saving an image does not create missing folders.
    // PDV_RENDER_DIR must be a string literal here, as it is joined to the file name at compile
    // time.
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(imagem.save(QStringLiteral(PDV_RENDER_DIR "/cupom_fiscal.png")));
}
