// The fiscal record module on real databases: a record with lines and payments saved and read
// back with every total, the header's ISS, cancelled lines, the discount and freight
// apportionments, the defaults and the id of a new record, the detail modules following the
// cursor, the documents issued in a period, and the seal of a row whose status one station
// changes after another changed the row.
#include <gtest/gtest.h>

#include <map>

#include "RecordsFixture.h"
#include "core/Periodo.h"
#include "platform/ContadoresSql.h"
#include "platform/IBQuery.h"
#include "records/DocumentosFiscais.h"
#include "records/Notas_Cheques.h"
#include "records/Notas_Items.h"
#include "records/Notas_Itens_DI.h"
#include "records/Notas_Itens_DI_Adicoes.h"
#include "records/Notas_Pgtos.h"
#include "records/Notas_Ref.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TDocumentosFiscais;
using records::TNotas_Items;
using testutil::S;

// Runs the fiscal record module against a database and compares what it stored with figures worked
// out by hand. A typical test makes a header with NovaNota, adds lines with Linhas, which also
// locates the header again, then calls a totalling or apportioning method and reads the result
// through a second object. Those methods write their results themselves, so the tests call no Save
// after them. Other tests follow the detail modules as the header's cursor moves, count the
// statements sent, or compare the stored seal with one computed from the row. Confirmar comes
// before checks that read committed data.
constexpr double kCentavo = 1e-9;

// Header column and the line column summed into it.
const std::vector<std::pair<QString, QString>> kSomas{
    {"BASE_OUTRAS", "VR_BASE_OUTRAS_ICMS"}, {"BASE_ISENTAS", "VR_BASE_ISENTAS_ICMS"},
    {"BASE_NAO_TRIB_ICMS", "VR_BASE_NAO_TRIB_ICMS"}, {"VR_BASE_PIS", "VR_BASE_PIS"},
    {"VR_BASE_COFINS", "VR_BASE_COFINS"}, {"BASE_IPI", "VR_BASE_IPI"}, {"VALOR_IPI", "VR_IPI"},
    {"VR_IPI_DEVOLUCAO", "VR_IPI_DEVOLUCAO"}, {"BASE_ICMS_NORMAL", "VR_BASE_ICMS"}, {"VR_ICMS_NORMAL", "VR_ICMS"},
    {"BASE_ICMS_SUBST", "VR_BASE_ICMS_ST"}, {"VR_ICMS_SUBST", "VR_ICMS_ST"}, {"VALOR_FRETE", "VR_FRETE"},
    {"VALOR_SEGURO", "VR_SEGURO"}, {"OUTRAS_DESPESAS", "VR_DESPESAS"}, {"NTOTDESCIT", "NVALORDESC"},
    {"VR_TOT_IMP_FED", "VR_IMP_FED"}, {"VR_TOT_IMP_EST", "VR_IMP_EST"}, {"VR_TOT_IMP_MUN", "VR_IMP_MUN"},
    {"VR_TOT_IMP", "VR_TOT_IMP"}, {"VR_BASE_FCP", "VR_BASE_FCP"}, {"VR_FCP", "VR_FCP"},
    {"VR_BASE_FCP_ST", "VR_BASE_FCP_ST"}, {"VR_FCP_ST", "VR_FCP_ST"}, {"VR_BASE_FCP_ST_RET", "VR_BASE_FCP_ST_RET"},
    {"VR_FCP_ST_RET", "VR_FCP_ST_RET"}, {"VR_BASE_IS", "VR_BASE_IS"}, {"VR_IS", "VR_IS"},
    {"VR_BASE_IBS_CBS", "VR_BASE_IBS_CBS"}, {"VR_IBS_UF", "VR_IBS_UF"}, {"VR_IBS_MUN", "VR_IBS_MUN"},
    {"VR_CBS", "VR_CBS"}};

// Describes one document line for the Linhas helper, filled by position: {"T", 10, "C"} is a
// cancelled line of 10 with no extra columns.
struct Linha
{
    // Decides which base the line feeds when freight is shared out: "T" VR_BASE_ICMS, "S"
    // VR_BASE_ISS, "F" VR_BASE_OUTRAS_ICMS, "I" VR_BASE_ISENTAS_ICMS, "N" VR_BASE_NAO_TRIB_ICMS.
    // "X" feeds none of them.
    QString tributacao;
    double liquido = 0;   // NVALORLIQUIDO, NSUBTOTAL and VR_LIQ
    QString status = "E"; // "C": cancelled
    // Further columns by name, written after the fixed setters, so an entry such as VR_LIQ
    // replaces the value taken from liquido.
    std::vector<std::pair<QString, double>> colunas{};
};

class DocumentosFiscaisTest : public RecordsFixture
{
protected:
    // Commits while keeping the transaction context, so the module can go on working with its open
    // datasets.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A new record with its defaults, saved; its id.
    static int NovaNota(TDocumentosFiscais& doc, double desconto = 0, double frete = 0)
    {
        // Insert fills the defaults, but the id stays null until Save, so the id is read last.
        doc.Insert();
        doc.SetNValorDesc(desconto);
        doc.SetValorFrete(frete);
        doc.Save();
        return doc.GetID();
    }

    // The lines, written through the record's line module, then the record read again.
    void Linhas(TDocumentosFiscais& doc, const std::vector<Linha>& linhas)
    {
        // Appends lines to the current note. Item numbers restart at 1 on every call, so a second
        // call for the same note would repeat them along with the product codes P1, P2 and so on.
        const int notaId = doc.GetID();
        TNotas_Items& items = doc.Items();
        int itemId = 0;
        for (const Linha& linha : linhas) {
            items.Insert();
            // The line's own id runs on across notes in the same test, while the item number
            // counts within the note.
            items.SetID(m_proximoItem++);
            items.SetNotaID(notaId);
            items.SetItemID(++itemId);
            items.SetACodProduto(QStringLiteral("P%1").arg(itemId));
            items.SetAStatus(linha.status);
            items.SetTributacao(linha.tributacao);
            // With a quantity of 1, price, subtotal and net value are the same number.
            items.SetNQtde(1);
            items.SetNPreco(linha.liquido);
            items.SetNSubTotal(linha.liquido);
            items.SetNValorLiquido(linha.liquido);
            items.SetVrLiq(linha.liquido);
            // Must follow the setters above, or they would overwrite the values a case gives for
            // the same columns.
            for (const auto& [coluna, valor] : linha.colunas)
                items.FieldByName(coluna).SetAsFloat(valor);
            items.Save();
        }
        // Locates the header again so that it and its details reflect the stored rows. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(doc.Localizar(notaId));
    }

    static double Coluna(platform::TDataSet& dataSet, const QString& coluna)
    {
        return dataSet.FieldByName(coluna).AsFloat();
    }

    // Every line's value of the column, in line order, as stored.
    static std::vector<double> DasLinhas(int notaId, const QString& coluna)
    {
        // A separate object reads the rows from the database, not from the buffers of the object
        // under test. Localizar is checked with EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        TDocumentosFiscais lido;
        EXPECT_TRUE(lido.Localizar(notaId));
        std::vector<double> valores;
        for (lido.Items().First(); !lido.Items().GetEof(); lido.Items().Next())
            valores.push_back(lido.Items().FieldByName(coluna).AsFloat());
        return valores;
    }

    // Compares position by position. The sizes are asserted first so the loop cannot run past the
    // shorter vector. The tolerance of 1e-9 absorbs floating-point noise, yet a difference of one
    // cent still fails.
    static void EsperarValores(const std::vector<double>& obtido, const std::vector<double>& esperado)
    {
        ASSERT_EQ(obtido.size(), esperado.size());
        for (size_t i = 0; i < esperado.size(); ++i)
            EXPECT_NEAR(obtido[i], esperado[i], kCentavo) << "linha " << i + 1;
    }

    // Next free line id. GoogleTest builds a new fixture object for each test, so it starts at 1
    // again every time.
    int m_proximoItem = 1;
};

PDV_DB_BACKENDS(DocumentosFiscaisTest);

// Each line gives every summed column a value of its own (k + 1 on the first line, 100 × (k + 1)
// on the second, 10000 × (k + 1) on the cancelled ones), so a column summed into the wrong
// header column, or a cancelled line counted, shows.
TEST_P(DocumentosFiscaisTest, GravaELeDeVoltaComTodosOsTotais)
{
    // Gives column k the value fator × (k + 1). VR_IPI, at index 6, gets 7 on the first line and
    // 700 on the second, which makes the expected header value 707.
    auto valores = [](double fator) {
        std::vector<std::pair<QString, double>> colunas;
        for (size_t k = 0; k < kSomas.size(); ++k)
            colunas.emplace_back(kSomas[k].second, fator * static_cast<double>(k + 1));
        return colunas;
    };
    TDocumentosFiscais doc;
    const int id = NovaNota(doc, 3);
    doc.Edit();
    doc.SetANomeCliente(QStringLiteral("CONSUMIDOR"));
    doc.Save();

    auto primeira = valores(1);
    primeira.emplace_back("VR_BASE_ISS", 900); // not a service line: its ISS base is left out
    auto servico = std::vector<std::pair<QString, double>>{{"VR_BASE_ISS", 40}};
    auto servicoCancelado = std::vector<std::pair<QString, double>>{{"VR_BASE_ISS", 3000}};
    // NTOTAL must come to 10 + 20 = 30: the two cancelled lines and the live service line of 7000
    // stay out of it. The service line counts through its ISS base of 40 instead.
    Linhas(doc, {{"T", 10, "E", primeira},
                 {"F", 20, "E", valores(100)},
                 {"T", 5000, "C", valores(10000)},
                 {"S", 7000, "E", servico},
                 {"S", 8000, "C", servicoCancelado}});

    // The note's id is not set here; the payment module takes it from the current header, as the
    // count by NOTA_ID at the end confirms. The codes go in as 03, 80, 00 so that the order read
    // back is not the order of insertion.
    doc.Pgtos().Insert();
    doc.Pgtos().SetPgtoID(QStringLiteral("03"));
    doc.Pgtos().SetValor(30);
    doc.Pgtos().Save();
    doc.Pgtos().Insert();
    doc.Pgtos().SetPgtoID(QStringLiteral("80"));
    doc.Pgtos().SetValor(1.5);
    doc.Pgtos().Save();
    doc.Pgtos().Insert();
    doc.Pgtos().SetPgtoID(QStringLiteral("00"));
    doc.Pgtos().SetValor(20);
    doc.Pgtos().Save();

    // Computes the header totals from the stored lines and writes them; the commit that follows
    // needs no Save before it.
    doc.Sumarizar();
    Confirmar();

    TDocumentosFiscais lido;
    ASSERT_TRUE(lido.Localizar(id));
    platform::TDataSet& ds = lido.GetDataSet();
    std::map<QString, double> esperado;
    for (size_t k = 0; k < kSomas.size(); ++k) {
        // 101 is the factor 1 of the first line plus 100 of the second. A cancelled line counted
        // by mistake would add 10000 × (k + 1).
        esperado[kSomas[k].first] = 101.0 * static_cast<double>(k + 1);
        EXPECT_NEAR(Coluna(ds, kSomas[k].first), esperado[kSomas[k].first], kCentavo) << S(kSomas[k].first);
    }
    EXPECT_NEAR(lido.GetNTotal(), 30, kCentavo);
    // Only the live "S" line counts: the 900 on the taxed line and the 3000 on the cancelled
    // service line are left out.
    EXPECT_NEAR(lido.GetBaseISS(), 40, kCentavo);
    // 5 % of the base of 40.
    EXPECT_NEAR(lido.GetVrISS(), 2, kCentavo);
    EXPECT_NEAR(lido.GetNValorDesc(), 3, kCentavo); // the subtotal discount is left alone
    // With an ISS base the line discounts stay in the accounting value.
    const double contabil = 30 - 3 - esperado["NTOTDESCIT"] + esperado["VALOR_IPI"] + esperado["VR_IPI_DEVOLUCAO"] +
                            40 + esperado["VR_ICMS_SUBST"] + esperado["VALOR_FRETE"] + esperado["VALOR_SEGURO"] +
                            esperado["OUTRAS_DESPESAS"] + esperado["VR_FCP_ST"] + esperado["NTOTDESCIT"];
    // Worked out: 30 - 3 + 707 + 808 + 40 + 1212 + 1313 + 1414 + 1515 + 2424 = 9460. The line
    // discounts of 1616 are subtracted and added back, so they cancel out.
    EXPECT_NEAR(lido.GetValorContabil(), contabil, kCentavo);
    EXPECT_NEAR(lido.GetVrNfTot(), contabil, kCentavo);
    // The totals changed the header after its earlier saves, so the seal must have been made again
    // from the final values.
    EXPECT_EQ(S(lido.FieldByName(QStringLiteral("MD5")).AsString()), S(TDocumentosFiscais::CalcularMD5Registro(ds)));

    // Cancelled lines are left out of the sums but stay among the record's lines.
    EXPECT_EQ(lido.Items().RecordCount(), 5);
    QStringList formas;
    for (lido.Pgtos().First(); !lido.Pgtos().GetEof(); lido.Pgtos().Next())
        formas << lido.Pgtos().GetPgtoID() + u'=' + QString::number(lido.Pgtos().GetValor());
    // The detail comes back in order of code and without the payment of code 80, although the
    // count below shows that all three rows are stored.
    EXPECT_EQ(formas, (QStringList{QStringLiteral("00=20"), QStringLiteral("03=30")}));
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_PGTOS where NOTA_ID = %1").arg(id)), 3);
}

TEST_P(DocumentosFiscaisTest, IssDoCabecalhoECincoPorCentoArredondadoAoPar)
{
    struct Caso
    {
        double base;
        // Half cents go to the even cent: 5 % of 0.10 is 0.005 and gives 0.00, 0.30 gives 0.015
        // and 0.02, 0.50 gives 0.025 and 0.02, and 0.70 gives 0.035 and 0.04. Rounding halves up
        // would fail the first and fourth cases.
        double iss;
        // With an ISS base this is 10.00 plus the base. With a base of 0 the item discounts count
        // again: 10 - 2 - 1 = 7.00.
        double contabil;
    };
    // A taxed line of 10.00 with an item discount of 2.00 and a service line with one of 1.00:
    // with an ISS base, the item discounts are not deducted.
    for (const Caso& caso : {Caso{0.10, 0.00, 10.10}, Caso{100.00, 5.00, 110.00}, Caso{0.30, 0.02, 10.30},
                             Caso{0.50, 0.02, 10.50}, Caso{0.70, 0.04, 10.70}, Caso{0, 0, 7.00}}) {
        SCOPED_TRACE(caso.base);
        TDocumentosFiscais doc;
        const int id = NovaNota(doc);
        Linhas(doc, {{"T", 10, "E", {{"NVALORDESC", 2}}}, {"S", 0, "E", {{"VR_BASE_ISS", caso.base}, {"NVALORDESC", 1}}}});
        doc.Sumarizar();
        // Read without a commit: what Sumarizar wrote is already visible to a second object.
        TDocumentosFiscais lido;
        ASSERT_TRUE(lido.Localizar(id));
        EXPECT_NEAR(lido.GetBaseISS(), caso.base, kCentavo);
        EXPECT_NEAR(lido.GetVrISS(), caso.iss, kCentavo);
        EXPECT_NEAR(lido.GetValorContabil(), caso.contabil, kCentavo);
    }
}

// Kept as the record has always worked: with every line cancelled nothing is summed and the
// accounting value is minus the subtotal discount.
TEST_P(DocumentosFiscaisTest, TodasAsLinhasCanceladas)
{
    TDocumentosFiscais doc;
    const int id = NovaNota(doc, 7.5);
    // Each cancelled line carries values other than zero, so a single one counted would show in
    // the totals below.
    Linhas(doc, {{"T", 10, "C", {{"VR_FRETE", 1}, {"VR_SEGURO", 2}, {"VR_DESPESAS", 3}, {"VR_ICMS", 4}}},
                 {"S", 20, "C", {{"VR_BASE_ISS", 20}}}});
    doc.Sumarizar();
    TDocumentosFiscais lido;
    ASSERT_TRUE(lido.Localizar(id));
    for (const QString& coluna : QStringList{"NTOTAL", "BASE_ISS", "VR_ISS", "VALOR_FRETE", "VALOR_SEGURO",
                                             "OUTRAS_DESPESAS", "VR_ICMS_NORMAL", "NTOTDESCIT"})
        EXPECT_EQ(Coluna(lido.GetDataSet(), coluna), 0) << S(coluna);
    // A subtotal of 0 less the discount of 7.50; the result is not held at zero.
    EXPECT_NEAR(lido.GetValorContabil(), -7.5, kCentavo);
}

TEST_P(DocumentosFiscaisTest, RatearDesconto)
{
    struct Caso
    {
        const char* nome;
        std::vector<Linha> linhas;
        double desconto;
        // Expected VR_RATEIO_DESC of each line, in line order.
        std::vector<double> rateio;
        // Expected VR_LIQ: the net value less the line's share, and 0 on every line when the live
        // lines sum to zero.
        std::vector<double> liquido;
    };
    // A share is the discount times the line's value over the sum of the live lines, rounded to
    // cents. Values of 5, 20 and 20 with a discount of 1 give 0.11, 0.44 and 0.44, which is 0.99;
    // the missing 0.01 goes to the first of the largest, making it 0.45. The last case differs
    // from the third: when the live lines sum to zero, the cancelled line loses its share and its
    // VR_LIQ too.
    const std::vector<Caso> casos{
        {"tres iguais: o resto vai a primeira", {{"T", 10}, {"T", 10}, {"T", 10}}, 10, {3.34, 3.33, 3.33},
         {6.66, 6.67, 6.67}},
        {"o resto vai a primeira das maiores", {{"T", 5}, {"T", 20}, {"T", 20}}, 1, {0.11, 0.45, 0.44},
         {4.89, 19.55, 19.56}},
        {"a cancelada fica como estava", {{"T", 10, "C"}, {"T", 10}, {"T", 20}}, 3, {0, 1, 2}, {10, 9, 18}},
        {"soma zero limpa todas", {{"T", 0}, {"T", 10, "C", {{"VR_RATEIO_DESC", 4}}}}, 5, {0, 0}, {0, 0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDocumentosFiscais doc;
        const int id = NovaNota(doc, caso.desconto);
        Linhas(doc, caso.linhas);
        doc.RatearDesconto();
        EsperarValores(DasLinhas(id, QStringLiteral("VR_RATEIO_DESC")), caso.rateio);
        EsperarValores(DasLinhas(id, QStringLiteral("VR_LIQ")), caso.liquido);
    }
}

// 61.00 over six lines of 100.00: 10.17 each, and the remainder of -0.02 to the first.
TEST_P(DocumentosFiscaisTest, RatearFreteRecalculaAsBasesPorTributacao)
{
    TDocumentosFiscais doc;
    const int id = NovaNota(doc, 0, 61);
    // Six live lines, one for each kind of taxation the method tells apart plus "X", then a
    // cancelled line whose freight of 7 must neither change nor take part in the division.
    Linhas(doc, {{"T", 100, "E", {{"NPERCICMS", 18}}},
                 {"S", 100, "E", {{"NPERCISS", 0.05}}},
                 {"F", 100},
                 {"I", 100},
                 {"N", 100},
                 {"X", 100},
                 {"T", 100, "C", {{"VR_FRETE", 7}}}});
    doc.RatearFrete();

    EsperarValores(DasLinhas(id, "VR_FRETE"), {10.15, 10.17, 10.17, 10.17, 10.17, 10.17, 7});
    const QStringList bases{"VR_BASE_ICMS", "VR_BASE_ISS", "VR_BASE_OUTRAS_ICMS", "VR_BASE_ISENTAS_ICMS",
                            "VR_BASE_NAO_TRIB_ICMS"};
    // Line i (0..4) has its base in column i; "X" and the cancelled line keep theirs.
    for (int coluna = 0; coluna < bases.size(); ++coluna) {
        SCOPED_TRACE(S(bases[coluna]));
        // Seven lines, each expected at zero unless its kind feeds this column.
        std::vector<double> esperado(7, 0.0);
        if (coluna < 5)
            esperado[static_cast<size_t>(coluna)] = coluna == 0 ? 110.15 : 110.17;
        // The base is the line's 100 plus its freight share. The first line has 110.15, not
        // 110.17, because it took the remainder of -0.02.
        EsperarValores(DasLinhas(id, bases[coluna]), esperado);
    }
    // 18 % of 110.15 = 19.827, cut; the ISS rate is a factor: 0.05 × 110.17 = 5.5085, rounded.
    EsperarValores(DasLinhas(id, "VR_ICMS"), {19.82, 0, 0, 0, 0, 0, 0});
    EsperarValores(DasLinhas(id, "VR_ISS"), {0, 5.51, 0, 0, 0, 0, 0});
}

TEST_P(DocumentosFiscaisTest, RatearFreteComSomaZeroLimpaTodas)
{
    TDocumentosFiscais doc;
    const int id = NovaNota(doc, 0, 10);
    // The live lines sum to zero, so there is nothing to divide the freight of 10 by. The old
    // shares of 2 and 3 are both cleared, on the cancelled line as well.
    Linhas(doc, {{"T", 0, "E", {{"VR_FRETE", 2}}}, {"T", 10, "C", {{"VR_FRETE", 3}}}});
    doc.RatearFrete();
    EsperarValores(DasLinhas(id, "VR_FRETE"), {0, 0});
}

// A line that already holds its share (and the values made from it) is not written again; one
// that does not gets them as ever. Cancelled lines keep theirs.
TEST_P(DocumentosFiscaisTest, RatearNaoGravaALinhaQueJaTemSuaParte)
{
    struct Caso
    {
        const char* nome;
        double desconto;
        double frete;
        std::vector<Linha> linhas;
        // Whether the two calls must send at least one statement; false means none at all.
        bool grava;
        std::vector<double> baseIcms;
        std::vector<double> icms;
        std::vector<double> freteLinhas;
    };
    // Rates of 10 %: every tax here is a whole number, so no rounding hides a difference.
    const std::vector<std::pair<QString, double>> tributada{
        {"NPERCICMS", 10}, {"VR_RATEIO_DESC", 0}, {"VR_BASE_ICMS", 100}, {"VR_ICMS", 10}};
    // Its freight of 3 and discount share of 2 do not match a header without either, so the cases
    // that expect no statement also show that a cancelled line is not brought into step.
    const Linha cancelada{"T", 30, "C", {{"VR_FRETE", 3}, {"VR_RATEIO_DESC", 2}}};
    // Its base goes to VR_BASE_OUTRAS_ICMS, so VR_BASE_ICMS and VR_ICMS are expected to stay at 0
    // for it.
    const Linha outras{"F", 50, "E", {{"VR_RATEIO_DESC", 0}, {"VR_BASE_OUTRAS_ICMS", 50}}};
    // With a freight of 10 the base is 100 + 10 = 110 and the tax 11; with a discount of 10 they
    // are 90 and 9. An unset discount share is not the same as a share of 0: the third case has
    // the right base and tax and is still written. In the last case the cancelled line starts with
    // VR_LIQ and its share at 0, because a zero sum clears cancelled lines too.
    const std::vector<Caso> casos{
        {"sem desconto nem frete, linhas com suas partes", 0, 0, {{"T", 100, "E", tributada}, outras, cancelada},
         false, {100, 0, 0}, {10, 0, 0}, {0, 0, 3}},
        {"sem desconto nem frete, linha sem a base", 0, 0,
         {{"T", 100, "E", {{"NPERCICMS", 10}, {"VR_RATEIO_DESC", 0}}}, outras, cancelada}, true, {100, 0, 0},
         {10, 0, 0}, {0, 0, 3}},
        {"sem desconto nem frete, linha sem o rateio do desconto", 0, 0,
         {{"T", 100, "E", {{"NPERCICMS", 10}, {"VR_BASE_ICMS", 100}, {"VR_ICMS", 10}}}, cancelada}, true, {100, 0},
         {10, 0}, {0, 3}},
        {"frete que a linha ja tem", 0, 10,
         {{"T", 100, "E",
           {{"NPERCICMS", 10}, {"VR_RATEIO_DESC", 0}, {"VR_FRETE", 10}, {"VR_BASE_ICMS", 110}, {"VR_ICMS", 11}}},
          cancelada},
         false, {110, 0}, {11, 0}, {10, 3}},
        {"frete novo", 0, 10, {{"T", 100, "E", tributada}, cancelada}, true, {110, 0}, {11, 0}, {10, 3}},
        {"desconto que a linha ja tem", 10, 0,
         {{"T", 100, "E",
           {{"NPERCICMS", 10}, {"VR_LIQ", 90}, {"VR_RATEIO_DESC", 10}, {"VR_BASE_ICMS", 90}, {"VR_ICMS", 9}}}},
         false, {90}, {9}, {0}},
        {"desconto novo", 10, 0, {{"T", 100, "E", tributada}}, true, {90}, {9}, {0}},
        {"soma zero, linhas ja zeradas", 0, 0,
         {{"T", 0, "E", {{"VR_RATEIO_DESC", 0}}}, {"T", 30, "C", {{"VR_LIQ", 0}, {"VR_RATEIO_DESC", 0}}}}, false,
         {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDocumentosFiscais doc;
        const int id = NovaNota(doc, caso.desconto, caso.frete);
        Linhas(doc, caso.linhas);
        // Taken after the lines are stored, so the statements that prepare the case are not
        // counted.
        const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
        doc.RatearDesconto();
        doc.RatearFrete();
        // Taken before the checks, because DasLinhas runs queries of its own.
        const uint64_t execucoes = platform::ContadoresSql().Agora().execucoes - antes;
        if (caso.grava)
            EXPECT_GT(execucoes, 0U);
        else
            EXPECT_EQ(execucoes, 0U);
        EsperarValores(DasLinhas(id, "VR_BASE_ICMS"), caso.baseIcms);
        EsperarValores(DasLinhas(id, "VR_ICMS"), caso.icms);
        EsperarValores(DasLinhas(id, "VR_FRETE"), caso.freteLinhas);
    }
}

// "C" and "M" count as cancelled; other values, the empty one included, do not.
TEST_P(DocumentosFiscaisTest, IsCanceladoECancelar)
{
    TDocumentosFiscais doc;
    const int id = NovaNota(doc);
    for (const auto& [status, cancelado] : std::vector<std::pair<QString, bool>>{
             {"C", true}, {"M", true}, {"E", false}, {"X", false}, {"", false}}) {
        doc.Edit();
        doc.SetAStatus(status);
        EXPECT_EQ(doc.IsCancelado(), cancelado) << S(status);
        // Drops the edit, so each status is tried on the same saved record and the loop leaves it
        // at its stored "E".
        doc.Cancel();
    }
    EXPECT_FALSE(doc.IsCancelado());
    // Stores the status itself: after the commit the row holds "C" although no Save was called.
    doc.Cancelar();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ASTATUS from NOTAS where ID = %1").arg(id)), "C");
}

TEST_P(DocumentosFiscaisTest, PadroesDeUmNovoRegistroEIdDoGerador)
{
    // Sets up the station's row, whether or not it already exists, with sector 7 for the new
    // record to pick up. It also places the id generator so that the first generated id is 501.
    ExecCommittedAll({QStringLiteral("update or insert into ESTACOES (ID, SETOR_ID) values (%1, 7) matching (ID)")
                          .arg(data::LocalConfig()->GetEstacaoID()),
                      QStringLiteral("alter sequence NOTAS_IDGEN restart with 500")});
    TDocumentosFiscais doc;
    doc.Insert();
    EXPECT_EQ(S(doc.GetAStatus()), "E");
    EXPECT_EQ(S(doc.GetModelo()), "01");
    EXPECT_EQ(S(doc.GetSerie()), "1");
    EXPECT_EQ(S(doc.GetTipo()), "E");
    EXPECT_EQ(S(doc.GetEspecie()), "N");
    EXPECT_EQ(doc.GetSetorID().toInt(), 7);
    EXPECT_EQ(doc.GetSEstacao().toInt(), data::LocalConfig()->GetEstacaoID());
    EXPECT_FALSE(doc.GetEmitida());
    EXPECT_TRUE(doc.FieldByName(QStringLiteral("VR_SERVICOS")).IsNull());
    // The id is drawn when the record is saved, not when it is inserted.
    EXPECT_TRUE(doc.FieldByName(QStringLiteral("ID")).IsNull());
    doc.Save();
    EXPECT_EQ(doc.GetID(), 501);

    doc.Insert();
    // An id set by the caller is kept, and the generator does not replace it.
    doc.SetID(9000);
    doc.Save();
    EXPECT_EQ(doc.GetID(), 9000);
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, ACODEMPRESA, CAN_CANCEL, SETOR_ID from NOTAS order by ID")),
              (QStringList{QStringLiteral("501|01|T|7"), QStringLiteral("9000|01|T|7")}));
    EXPECT_TRUE(doc.Existe(501));
    EXPECT_FALSE(doc.Existe(502));
}

TEST_P(DocumentosFiscaisTest, DetalhesAcompanhamOCursor)
{
    TDocumentosFiscais doc;
    const int a = NovaNota(doc);
    doc.Edit();
    doc.SetPedidoID(77);
    doc.Save();
    Linhas(doc, {{"T", 1}});
    doc.Pgtos().Insert();
    doc.Pgtos().SetPgtoID(QStringLiteral("00"));
    doc.Pgtos().SetValor(1);
    doc.Pgtos().Save();
    doc.Ref().Insert();
    // Unlike the payment above, this row is given its note's id by hand.
    doc.Ref().FieldByName(QStringLiteral("NOTA_ID")).SetAsInteger(a);
    doc.Ref().FieldByName(QStringLiteral("REF_ID")).SetAsInteger(1);
    doc.Ref().Save();
    const int b = NovaNota(doc);
    Linhas(doc, {{"T", 1}, {"T", 2}});
    ExecCommitted(QStringLiteral("insert into NOTAS_CHEQUES (NOTA_ID, VALORNOMINAL) values (%1, 5)").arg(b));

    // Row counts in a fixed order: lines, payments, cheques, references. The expected vectors
    // follow the same order.
    auto contagens = [&doc] {
        return std::vector<int>{doc.Items().RecordCount(), doc.Pgtos().RecordCount(), doc.Cheques().RecordCount(),
                                doc.Ref().RecordCount()};
    };
    // Keyed by note id, so the check does not depend on the order in which AbrirTodos returns the
    // notes.
    const std::map<int, std::vector<int>> esperado{{a, {1, 1, 0, 1}}, {b, {2, 0, 1, 0}}};
    ASSERT_TRUE(doc.AbrirTodos(QString(), 0));
    for (doc.First(); !doc.GetEof(); doc.Next())
        EXPECT_EQ(contagens(), esperado.at(doc.GetID())) << doc.GetID();
    // Moving backwards must reload the details just as Next does.
    doc.Prior();
    EXPECT_EQ(contagens(), esperado.at(doc.GetID()));

    // A lookup that finds nothing: by order it leaves the details, by id it empties them.
    ASSERT_TRUE(doc.LocalizarPorPedido(77));
    EXPECT_EQ(doc.GetID(), a);
    EXPECT_FALSE(doc.LocalizarPorPedido(78));
    EXPECT_EQ(contagens(), esperado.at(a));
    EXPECT_FALSE(doc.Localizar(999));
    EXPECT_EQ(contagens(), (std::vector<int>{0, 0, 0, 0}));
    // Emptied is not closed: the lines' dataset stays active with no rows.
    EXPECT_TRUE(doc.Items().GetDataSet().Active());
    ASSERT_TRUE(doc.LocalizarPorID(b));
    EXPECT_EQ(contagens(), esperado.at(b));
    // A null key finds nothing and empties the details, as a failed search by id does.
    EXPECT_FALSE(doc.LocalizarPorCupom(Variant::null()));
    EXPECT_EQ(contagens(), (std::vector<int>{0, 0, 0, 0}));

    // Closing the header closes its four details as well.
    doc.Close();
    EXPECT_FALSE(doc.Items().GetDataSet().Active());
    EXPECT_FALSE(doc.Pgtos().GetDataSet().Active());
    EXPECT_FALSE(doc.Cheques().GetDataSet().Active());
    EXPECT_FALSE(doc.Ref().GetDataSet().Active());

    // The last row deleted: the details are open and empty.
    ASSERT_TRUE(doc.LocalizarPorID(b));
    doc.Delete();
    EXPECT_TRUE(doc.Items().GetDataSet().Active());
    EXPECT_EQ(contagens(), (std::vector<int>{0, 0, 0, 0}));
}

// A new module holds no document: its details (and the items' import declarations with their
// additions) open with their columns and no rows without a statement to the server, and take
// rows as before.
TEST_P(DocumentosFiscaisTest, DetalhesSemDocumentoAbremSemIrAoBanco)
{
    // Read before the object is built, so that statements sent by the constructor would be
    // counted.
    const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
    TDocumentosFiscais doc;
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, 0u);
    for (data::TDataSetBizObj* detalhe : std::initializer_list<data::TDataSetBizObj*>{
             &doc.Items(), &doc.Pgtos(), &doc.Cheques(), &doc.Ref(), &doc.Items().ItensDI(),
             &doc.Items().ItensDI().Adicoes()}) {
        EXPECT_TRUE(detalhe->GetDataSet().Active());
        EXPECT_TRUE(detalhe->GetDataSet().IsEmpty());
        // An empty dataset must still know its columns, or the inserts below could not fill them.
        EXPECT_GT(detalhe->GetDataSet().FieldCount(), 1);
    }
    const int id = NovaNota(doc);
    doc.Pgtos().Insert();
    doc.Pgtos().SetPgtoID(QStringLiteral("00"));
    doc.Pgtos().SetValor(3);
    doc.Pgtos().Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_PGTOS where NOTA_ID = %1").arg(id)), 1);
}

// No key: the module empties, header and details, without a statement, and takes a new record.
TEST_P(DocumentosFiscaisTest, LocalizarSemChaveEsvaziaSemIrAoBanco)
{
    TDocumentosFiscais doc;
    const int primeira = NovaNota(doc);
    doc.Items().Insert();
    doc.Items().SetNotaID(primeira);
    doc.Items().SetItemID(1);
    doc.Items().SetACodProduto(QStringLiteral("A"));
    doc.Items().Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    ASSERT_TRUE(doc.Localizar(Variant(primeira)));
    // Makes sure there is a line to lose; without it the check for emptiness below would prove
    // nothing.
    ASSERT_FALSE(doc.Items().GetDataSet().IsEmpty());

    const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
    EXPECT_FALSE(doc.Localizar(Variant::null()));
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, 0u);
    EXPECT_TRUE(doc.GetDataSet().Active());
    EXPECT_TRUE(doc.GetDataSet().IsEmpty());
    EXPECT_TRUE(doc.Items().GetDataSet().IsEmpty());

    const int segunda = NovaNota(doc);
    EXPECT_NE(segunda, primeira);
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS where ID = %1").arg(segunda)), 1);
}

TEST_P(DocumentosFiscaisTest, EmitidosNoPeriodo)
{
    // Taken once, so the rows and the period agree even if midnight passes during the test.
    const core::DateTime hoje = core::DateTime::today();
    const QString dia = hoje.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString ontem = hoje.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString amanha = hoje.date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    auto nota = [](int id, const QString& modelo, const QString& status, const QString& quando, const QString& emitida,
                   const QString& cfop) {
        return QStringLiteral("insert into NOTAS (ID, MODELO, ASTATUS, DVENDA, EMITIDA, CFOP) "
                              "values (%1, '%2', '%3', '%4', '%5', '%6')")
            .arg(id)
            .arg(modelo, status, quando, emitida, cfop);
    };
    // Notes 1 and 2 sit on the edges of the period, the last millisecond of today and the first
    // moment of yesterday, and both belong to it. Notes 5 to 8 each miss on one point: status "X",
    // model 65, not issued, and dated tomorrow at midnight.
    ExecCommittedAll({nota(1, "55", "E", dia + " 23:59:59.999", "T", "5102"),
                      nota(2, "55", "C", ontem + " 00:00:00", "T", "5405"),
                      nota(3, "55", "M", dia + " 10:00:00", "T", "5102"),
                      nota(4, "55", "T", dia + " 09:00:00", "T", "6102"),
                      nota(5, "55", "X", dia + " 10:00:00", "T", "5102"),
                      nota(6, "65", "E", dia + " 10:00:00", "T", "5102"),
                      nota(7, "55", "E", dia + " 10:00:00", "F", "5102"),
                      nota(8, "55", "E", amanha + " 00:00:00", "T", "5102")});
    struct Caso
    {
        QString cfop;
        // In order of date, not of id: note 2 is from yesterday, and 4, 3 and 1 follow at 09:00,
        // 10:00 and 23:59.
        QList<int> ids;
    };
    // A blank or empty CFOP does not filter. The one with a quote must simply match nothing, so
    // the quote may not break the statement.
    for (const Caso& caso : {Caso{"   ", {2, 4, 3, 1}}, Caso{"", {2, 4, 3, 1}}, Caso{"5102", {3, 1}},
                             Caso{"5'02", {}}}) {
        SCOPED_TRACE(S(caso.cfop));
        TDocumentosFiscais doc;
        const auto periodo = core::TPeriodo::Create(Variant(core::DateTime::fromQDate(hoje.date().addDays(-1))),
                                                    Variant(hoje));
        // Starts at -1 so that a count left unset fails even in the case that expects 0.
        int quantidade = -1;
        EXPECT_EQ(doc.AbrirEmitidosNoPeriodo(*periodo, quantidade, caso.cfop), !caso.ids.isEmpty());
        EXPECT_EQ(quantidade, caso.ids.size());
        QList<int> ids;
        for (doc.First(); !doc.GetEof(); doc.Next())
            ids << doc.GetID();
        EXPECT_EQ(ids, caso.ids);
    }
}

// This station holds the row; another one changes a sealed column and re-seals it; this one
// then changes only the status. The stored seal must match the stored row.
TEST_P(DocumentosFiscaisTest, SeloDeUmaLinhaMudadaPorOutraEstacao)
{
    TDocumentosFiscais doc;
    const int id = NovaNota(doc);
    doc.Edit();
    doc.SetANomeCliente(QStringLiteral("PRIMEIRO"));
    doc.Save();
    // Committed first, so the other station's update does not meet a pending change on the row.
    Confirmar();

    // The object still holds "PRIMEIRO" in memory. The placeholder seal matches no row content, so
    // leaving it in place would show.
    ExecCommitted(QStringLiteral("update NOTAS set ANOMECLIENTE = 'OUTRA ESTACAO', MD5 = 'x' where ID = %1").arg(id));
    doc.Edit();
    doc.SetAStatus(QStringLiteral("C"));
    doc.Save();
    Confirmar();

    TDocumentosFiscais lido;
    ASSERT_TRUE(lido.Localizar(id));
    // Saving the status must not write the old name back. The seal then has to cover the other
    // station's name, which this object had not read before its edit.
    EXPECT_EQ(S(lido.GetANomeCliente()), "OUTRA ESTACAO");
    EXPECT_EQ(S(lido.GetAStatus()), "C");
    EXPECT_EQ(S(lido.FieldByName(QStringLiteral("MD5")).AsString()),
              S(TDocumentosFiscais::CalcularMD5Registro(lido.GetDataSet())));
}

// A dataset with the coupon's columns seals those in place of MODELO and ASTATUS.
TEST_P(DocumentosFiscaisTest, SeloUsaModeloEStatusDoCupomQuandoPresentes)
{
    TDocumentosFiscais doc;
    NovaNota(doc);
    const QStringList colunas = TDocumentosFiscais::ColunasSeloNotas(doc.GetDataSet());
    EXPECT_EQ(colunas.size(), 16);
    EXPECT_EQ(colunas.indexOf("MODELO"), 2);
    EXPECT_EQ(colunas.indexOf("ASTATUS"), 6);
    EXPECT_EQ(colunas.last(), "VALOR_CONTABIL");

    platform::TIBQuery cupom(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    // n.* keeps MODELO and ASTATUS in the dataset, so this checks that the coupon's columns win
    // when both pairs are present.
    cupom.SQL().SetText(QStringLiteral("select n.*, '59' as MODELO_CF, 'T' as ASTATUS_CF from notas n"));
    cupom.Open();
    const QStringList doCupom = TDocumentosFiscais::ColunasSeloNotas(cupom);
    // The coupon's columns take the same places, 2 and 6, as the ones they stand in for, since a
    // seal depends on the order of its values.
    EXPECT_EQ(doCupom.indexOf("MODELO_CF"), 2);
    EXPECT_EQ(doCupom.indexOf("ASTATUS_CF"), 6);
    // The values differ as well: '59' and 'T' here against the new record's defaults "01" and "E".
    EXPECT_NE(TDocumentosFiscais::CalcularMD5Registro(cupom), doc.CalcularMD5());
}

} // namespace
