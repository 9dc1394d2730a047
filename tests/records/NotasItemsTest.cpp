// The lines of a fiscal record on real databases: the truncating setters, the discount
// pair (zero price included), the lookups with bound values in line order, the defaults of
// a new line, the ID drawn for a line inserted without one, the columns updates never
// write or never compare, and the seal, also when another station changed the row.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "platform/IBQuery.h"
#include "records/Notas_Items.h"
#include "records/Notas_Itens_DI.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TNotas_Items;
using testutil::S;

// Fixture for the lines of a record. Linha puts committed rows in place by plain SQL, as another
// station would, while NovaLinha fills a new row through the module's own setters. What a module
// saves stays in the default transaction until Confirmar commits it, so the tests that read stored
// rows back call Save, then Confirmar, then Gravado or CommittedRows. Tests of the seal read the
// row again through a second module, so that the comparison rests on the database and not on
// values still held in memory.
class NotasItemsTest : public RecordsFixture
{
protected:
    // CommitRetaining commits but keeps the transaction context, so an open dataset can go on
    // being edited afterwards, as the test of the approximate taxes does with its second Edit.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A committed line: ID, record (SQL literal, "null" for none), line number, then
    // further "COLUMN" = SQL literal pairs.
    void Linha(int id, const QString& notaId, int itemId, const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        QString nomes = QStringLiteral("ID, NOTA_ID, ITEM_ID, ACODPRODUTO, NQTDE, NPRECO");
        QString valores = QStringLiteral("%1, %2, %3, 'P%1', 1, 10").arg(id).arg(notaId).arg(itemId);
        // Extra values go in as raw SQL, so a text column has to bring its own quotes, as in
        // "'UN'".
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        // Both texts are passed in one arg call, which replaces them in a single pass; a percent
        // sign inside a value is then not taken for a marker.
        ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (%1) values (%2)").arg(nomes, valores));
    }

    // A new line of record 1 with quantity and price set through the setters.
    static void NovaLinha(TNotas_Items& itens, double qtde, double preco)
    {
        itens.Insert();
        // The keys are fixed, so two such lines cannot both be stored. Callers either save one
        // line or cancel it before asking for the next.
        itens.SetID(1);
        itens.SetNotaID(1);
        itens.SetItemID(1);
        itens.SetNQtde(qtde);
        itens.SetNPreco(preco);
    }

    static QStringList Ids(TNotas_Items& itens)
    {
        // The IDs come in the order of the dataset, which is what the lookups are checked for. The
        // walk leaves the cursor past the last row; an empty dataset gives an empty list.
        QStringList ids;
        for (itens.First(); itens.NotEof(); itens.Next())
            ids << itens.FieldByName(QStringLiteral("ID")).AsString();
        return ids;
    }

    QString Gravado(const QString& coluna, int id) const
    {
        // A column name cannot be a bound parameter, so it is placed in the statement text. The
        // value comes back as text with a decimal comma, such as "1,15".
        return ValorGravado(QStringLiteral("select %1 from NOTAS_ITEMS where ID = %2").arg(coluna).arg(id));
    }
};

PDV_DB_BACKENDS(NotasItemsTest);

TEST_P(NotasItemsTest, SetterCortaQuantidadeEValoresSemPerderOValorExato)
{
    struct Caso
    {
        const char* nome;
        // Member pointers let one loop drive every pair; a column joins the table if its setter
        // takes a double and its const getter returns one.
        void (TNotas_Items::*setter)(double);
        double (TNotas_Items::*getter)() const;
        double valor;
        double esperado;
    };
    // The first cases tell cutting from rounding: a quantity of 1.23456 keeps three decimals as
    // 1.234, where rounding would give 1.235, and a price of 2.999 becomes 2.99, not 3.00.
    const Caso casos[] = {
        {"NQtde 1.23456", &TNotas_Items::SetNQtde, &TNotas_Items::GetNQtde, 1.23456, 1.234},
        {"NQtde 0.9999", &TNotas_Items::SetNQtde, &TNotas_Items::GetNQtde, 0.9999, 0.999},
        {"NPreco 2.999", &TNotas_Items::SetNPreco, &TNotas_Items::GetNPreco, 2.999, 2.99},
        // Just below 1.15 in binary: the allowance keeps it.
        {"NPreco 1.15", &TNotas_Items::SetNPreco, &TNotas_Items::GetNPreco, 1.15, 1.15},
        {"NPrecoCusto 4.567", &TNotas_Items::SetNPrecoCusto, &TNotas_Items::GetNPrecoCusto, 4.567, 4.56},
        {"VrIcms 0.2899", &TNotas_Items::SetVrIcms, &TNotas_Items::GetVrIcms, 0.2899, 0.28},
        // Other amounts of money are brought to the cent, halves to even, the binary remainder
        // of a sum gone; rates and the approximate taxes keep what they are given.
        {"VrLiq 2.999", &TNotas_Items::SetVrLiq, &TNotas_Items::GetVrLiq, 2.999, 3.00},
        {"VrLiq 28.590000000000003", &TNotas_Items::SetVrLiq, &TNotas_Items::GetVrLiq, 3.69 + 24.90, 28.59},
        {"VrPis 0.125", &TNotas_Items::SetVrPis, &TNotas_Items::GetVrPis, 0.125, 0.12},
        {"NSubTotal 0.1 + 0.2", &TNotas_Items::SetNSubTotal, &TNotas_Items::GetNSubTotal, 0.1 + 0.2, 0.3},
        {"PercPis 1.65", &TNotas_Items::SetPercPis, &TNotas_Items::GetPercPis, 1.65, 1.65},
        {"NPercICMS 17.125", &TNotas_Items::SetNPercICMS, &TNotas_Items::GetNPercICMS, 17.125, 17.125},
        {"VrImpFed 0.15498", &TNotas_Items::SetVrImpFed, &TNotas_Items::GetVrImpFed, 0.15498, 0.15498},
    };
    TNotas_Items itens;
    // No line belongs to record -1, so this opens the dataset with its columns but without rows,
    // ready for Insert.
    itens.LocalizarTodosPorNota(-1);
    NovaLinha(itens, 1, 1);
    for (const Caso& caso : casos) {
        (itens.*caso.setter)(caso.valor);
        // Compared exactly, with no tolerance: the setter has to leave the very double that the
        // literal stands for, without a binary remainder.
        EXPECT_EQ((itens.*caso.getter)(), caso.esperado) << caso.nome;
    }
    itens.Save();
    Confirmar();
    // The cases share one line, so the stored price is that of the last NPreco case, 1.15. A price
    // case added after it changes the text expected here.
    EXPECT_EQ(S(Gravado(QStringLiteral("NPRECO"), 1)), "1,15");
}

TEST_P(NotasItemsTest, ParDeDescontoMantemPercentualEValorEmPasso)
{
    struct Caso
    {
        const char* nome;
        double qtde;
        double preco;
        bool porPercentual;
        double valor;
        double percEsperado;
        double valorEsperado;
    };
    // The gross value is 3 x 3.33 = 9.99. A discount of 1.998 is kept as 2.00, so its percentage
    // is 2.00 / 9.99 x 100, about 20.02. With price or quantity zero there is no gross value to
    // divide by: a typed value of 5 stays and its percentage is 0, while a typed percentage of 10
    // stays and its value is 0.
    const Caso casos[] = {
        // 0.999 cut to the cent with the 0.05-of-a-cent allowance; the percentage stays.
        {"10 % de 3,33 x 3", 3, 3.33, true, 10, 10, 0.99},
        {"100 % de 3,33 x 3", 3, 3.33, true, 100, 100, 9.99},
        // The value is brought to the cent; the percentage follows what is kept, unrounded.
        {"1,998 de 3,33 x 3", 3, 3.33, false, 1.998, 2.0 / 9.99 * 100, 2.00},
        {"1,99 de 3,33 x 3", 3, 3.33, false, 1.99, 1.99 / 9.99 * 100, 1.99},
        {"valor sem preco", 3, 0, false, 5, 0, 5},
        {"valor sem quantidade", 0, 3.33, false, 5, 0, 5},
        {"percentual sem preco", 3, 0, true, 10, 10, 0},
    };
    TNotas_Items itens;
    itens.LocalizarTodosPorNota(-1);
    for (const Caso& caso : casos) {
        NovaLinha(itens, caso.qtde, caso.preco);
        if (caso.porPercentual)
            itens.SetNPercDesc(caso.valor);
        else
            itens.SetNValorDesc(caso.valor);
        // A tolerance is used here because the percentage is an unrounded quotient, unlike the
        // amounts cut to the cent in the setter test.
        EXPECT_NEAR(itens.GetNPercDesc(), caso.percEsperado, 1e-9) << caso.nome;
        EXPECT_NEAR(itens.GetNValorDesc(), caso.valorEsperado, 1e-9) << caso.nome;
        // The flag is down again: the next write recomputes the other column.
        if (caso.preco != 0 && caso.qtde != 0) {
            // Writing either column sets the other, and a flag keeps that second write from coming
            // back to the first. Were it left up, the old value would remain: for 9.99 at 50 % the
            // product 4.995 must be cut to 4.99.
            itens.SetNPercDesc(50);
            EXPECT_NEAR(itens.GetNValorDesc(), static_cast<double>(core::TruncTo(caso.qtde * caso.preco * 0.5L, -2)),
                        1e-9)
                << caso.nome;
        }
        // Drops the unsaved line, so the next case starts from a fresh Insert and can use ID 1
        // again.
        itens.Cancel();
    }
}

TEST_P(NotasItemsTest, NovaLinhaTemOsPadroes)
{
    TNotas_Items itens;
    itens.LocalizarTodosPorNota(-1);
    itens.Insert();
    EXPECT_EQ(S(itens.FieldByName(QStringLiteral("ACODEMPRESA")).AsString()), "01");
    EXPECT_DOUBLE_EQ(itens.FieldByName(QStringLiteral("NUNID_TRANS")).AsFloat(), 1.0);
    const char* zeradas[] = {
        "NSUBTOTAL", "NPRECOCOMPRA", "NPRECOCUSTO", "QTDE_DEV", "NVALORIPI", "VR_BASE_ICMS", "VR_ICMS", "VR_BASE_ISS",
        "NPERCISS", "VR_FRETE", "NPERCFRETE", "VR_SEGURO", "NPERCSEGURO", "VR_DESPESAS", "NPERCDESPESAS",
        "VR_BASE_ICMS_ST", "VR_ICMS_ST", "MVA", "VR_BASE_IPI", "VR_IPI", "VR_BASE_OUTRAS_ICMS", "VR_BASE_ISENTAS_ICMS",
        "VR_BASE_NAO_TRIB_ICMS", "VR_LIQ", "PERC_PIS", "PERC_COFINS", "VR_PIS", "VR_COFINS", "VR_BASE_PIS",
        "VR_BASE_COFINS", "NVR_COMISSAO_VEND", "NPERCCUSTOADIC", "NPERCCUSTOADICFRETE", "VR_CUSTO_ADIC",
        "VR_CUSTO_ADIC_FRETE", "VR_BASE_II", "VR_DESP_ADU", "VR_II", "VR_IOF", "VR_IMP_FED", "VR_IMP_EST", "VR_IMP_MUN",
        "VR_BASE_FCP", "VR_FCP", "PERC_FCP", "VR_BASE_FCP_ST", "VR_FCP_ST", "PERC_ST", "PERC_FCP_ST_RET",
        "VR_BASE_FCP_ST_RET", "VR_FCP_ST_RET", "PERC_FCP_ST", "PERC_ICMS_ST", "PERC_BASE_RED_EFET", "VR_BASE_EFET",
        "PERC_ICMS_EFET", "VR_ICMS_EFET", "VR_IPI_DEVOLUCAO", "PERC_IPI_DEVOLUCAO", "VR_ICMS_SUBSTITUTO",
        "VR_BASE_ICMS_ST_RET", "VR_ICMS_ST_RET", "VR_BASE_ICMS_UF_DEST", "PERC_ICMS_UF_DEST", "PERC_ICMS_INTER",
        "VR_ICMS_UF_DEST", "VR_BASE_FCP_UF_DEST", "PERC_FCP_UF_DEST", "VR_FCP_UF_DEST", "NVR_COMISSAO_CORR"};
    for (const char* coluna : zeradas) {
        const platform::TField& campo = itens.FieldByName(QString::fromLatin1(coluna));
        // Null is checked apart from the amount, so a column left unset cannot pass for one set to
        // zero.
        EXPECT_FALSE(campo.IsNull()) << coluna;
        EXPECT_EQ(campo.AsFloat(), 0.0) << coluna;
    }
    // What the line itself must say stays unset.
    for (const char* coluna : {"ID", "NOTA_ID", "NQTDE", "NPRECO", "NPERCDESC", "NVALORLIQUIDO", "VR_TOT_IMP", "MD5"})
        EXPECT_TRUE(itens.FieldByName(QString::fromLatin1(coluna)).IsNull()) << coluna;
}

TEST_P(NotasItemsTest, LocalizaPorNotaEmOrdemDeLinha)
{
    Linha(1, QStringLiteral("7"), 3);
    Linha(2, QStringLiteral("7"), 1);
    Linha(3, QStringLiteral("7"), 2);
    Linha(4, QStringLiteral("8"), 1);
    Linha(5, QStringLiteral("null"), 2);
    Linha(6, QStringLiteral("null"), 1);

    TNotas_Items itens;
    EXPECT_TRUE(itens.LocalizarTodosPorNota(7));
    EXPECT_EQ(Ids(itens), QStringList({"2", "3", "1"}));
    // The value is bound, never pasted into the statement.
    EXPECT_FALSE(itens.GetSQL().Text().contains(QLatin1String("7")));

    // A null record means the lines that have no record. In SQL "NOTA_ID = null" matches nothing,
    // so this lookup needs a condition of its own; it still sorts by line, hence ID 6 before 5.
    EXPECT_TRUE(itens.LocalizarTodosPorNota(Variant::null()));
    EXPECT_EQ(Ids(itens), QStringList({"6", "5"}));

    // For the line number, null means no filter, unlike a null record, which is itself a
    // condition.
    EXPECT_TRUE(itens.LocalizarPorNota(7, Variant::null()));
    EXPECT_EQ(Ids(itens), QStringList({"2", "3", "1"}));
    EXPECT_TRUE(itens.LocalizarPorNota(7, 2));
    EXPECT_EQ(Ids(itens), QStringList({"3"}));
    EXPECT_FALSE(itens.LocalizarPorNota(8, 2));
    EXPECT_FALSE(itens.LocalizarTodosPorNota(9));
    // A lookup that finds nothing leaves the dataset empty and does not keep the rows of the one
    // before.
    EXPECT_TRUE(itens.IsEmpty());
}

TEST_P(NotasItemsTest, SoAbrePelaNota)
{
    Linha(1, QStringLiteral("7"), 1);
    TNotas_Items itens;
    EXPECT_THROW(itens.Localizar(1), core::EOperacaoInvalida);
    EXPECT_FALSE(itens.AbrirTodos(QString(), 0));
    EXPECT_FALSE(itens.Existe(1));
    // The declarations come open and empty with the lines.
    EXPECT_TRUE(itens.ItensDI().GetDataSet().Active());
    EXPECT_TRUE(itens.ItensDI().IsEmpty());
}

TEST_P(NotasItemsTest, LinhaSemIdTomaUmDoGeradorEGravaOSelo)
{
    // Sets the sequence to a known point, so that the ID drawn on Save can be foretold: 41, the
    // value after 40.
    ExecCommitted(QStringLiteral("alter sequence GEN_NOTAS_ITEMS_ID restart with 40"));
    TNotas_Items itens;
    itens.LocalizarTodosPorNota(3);
    itens.Insert();
    itens.SetNotaID(3);
    itens.SetItemID(1);
    itens.SetACodProduto(QStringLiteral("P1"));
    itens.SetNQtde(2);
    itens.SetNPreco(5);
    // The net value is accepted here because the line is still new; on a stored line the same
    // setter throws.
    itens.SetNValorLiquido(10);
    itens.Save();
    EXPECT_EQ(itens.FieldByName(QStringLiteral("ID")).AsInteger(), 41);
    // A given ID is kept.
    itens.Insert();
    itens.SetID(7);
    itens.SetNotaID(3);
    itens.SetItemID(2);
    itens.Save();
    Confirmar();

    // Sorted by ID, the line given ID 7 comes before the drawn 41. Its net value is null because
    // Insert gives that column no default.
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, ITEM_ID, NVALORLIQUIDO from NOTAS_ITEMS order by ID")),
              QStringList({"7|2|<null>", "41|1|10"}));
    TNotas_Items lidos;
    ASSERT_TRUE(lidos.LocalizarPorNota(3, 1));
    EXPECT_EQ(S(lidos.GetFieldValue(QStringLiteral("MD5")).toString()),
              S(TNotas_Items::CalcularMD5Registro(lidos.GetDataSet())));
}

TEST_P(NotasItemsTest, ValorLiquidoDeLinhaGravadaNaoMuda)
{
    Linha(1, QStringLiteral("7"), 1, {{"NVALORLIQUIDO", "10"}, {"NVALORICMS", "1.8"}});
    TNotas_Items itens;
    ASSERT_TRUE(itens.LocalizarPorNota(7, 1));
    itens.Edit();
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { itens.SetNValorLiquido(99); })),
              "O valor líquido de um item já gravado não pode ser alterado");
    EXPECT_DOUBLE_EQ(itens.GetNValorLiquido(), 10);

    // A change made through the dataset is still never written by updates.
    itens.FieldByName(QStringLiteral("NVALORLIQUIDO")).SetAsFloat(99);
    itens.FieldByName(QStringLiteral("NVALORICMS")).SetAsFloat(9);
    // The status is a column that updates do write. Its "C" in the stored row proves that the
    // update ran while the two amounts kept 10 and 1.8.
    itens.SetAStatus(QStringLiteral("C"));
    itens.Save();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select NVALORLIQUIDO, NVALORICMS, ASTATUS from NOTAS_ITEMS")),
              QStringList({"10|1,8|C"}));
}

TEST_P(NotasItemsTest, CargaAproximadaDeImpostosNaoEComparada)
{
    Linha(1, QStringLiteral("7"), 1, {{"VR_IMP_FED", "1"}, {"VR_TOT_IMP", "2"}, {"VR_LIQ", "10"}});
    TNotas_Items itens;
    ASSERT_TRUE(itens.LocalizarPorNota(7, 1));
    ExecCommitted(QStringLiteral("update NOTAS_ITEMS set VR_IMP_FED = 5, VR_TOT_IMP = 6, VR_LIQ = 20"));

    // Recomputed by this station over what another wrote: written anyway.
    itens.Edit();
    // The module still holds 1 and 2 as old values while the database has 5 and 6. The save passes
    // because these two columns take no part in the comparison. VR_LIQ differs as well, 10 against
    // 20, but this edit does not touch it.
    itens.SetVrImpFed(1.5);
    itens.SetVrTotImp(2.5);
    itens.Save();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select VR_IMP_FED, VR_TOT_IMP from NOTAS_ITEMS")),
              QStringList({"1,5|2,5"}));

    // Any other column changed meanwhile stops the write.
    itens.Edit();
    // Now VR_LIQ is written, so its old value counts: the module holds 10, the database has 20, no
    // row matches and Save throws.
    itens.SetVrLiq(30);
    EXPECT_THROW(itens.Save(), platform::ERecordChangedError);
    itens.Cancel();
}

TEST_P(NotasItemsTest, SeloMudaSoComAsColunasSeladas)
{
    struct Caso
    {
        const char* coluna;
        Variant valor;
        bool muda;
    };
    // A value marked true must differ from what Linha stores, such as quantity 2 against 1 or
    // price 11 against 10; an equal value would leave the seal unchanged and fail the case.
    const Caso casos[] = {
        {"NOTA_ID", 8, true},          {"ITEM_ID", 2, true},          {"ACODPRODUTO", "P9", true},
        {"NQTDE", 2.0, true},          {"NPRECO", 11.0, true},        {"NPERCDESC", 5.0, true},
        {"NVALORDESC", 0.5, true},     {"CST", "060", true},          {"ASTATUS", "C", true},
        {"DESCR_SERVICO", "X", true},  {"NPERCICMS", 18.0, true},     {"AUNIDADE", "KG", true},
        {"VR_LIQ", 9.0, false},        {"CFOP", "5102", false},       {"NVALORLIQUIDO", 3.0, false},
        {"VR_IMP_FED", 1.0, false},
    };
    Linha(1, QStringLiteral("7"), 1, {{"AUNIDADE", "'UN'"}, {"CST", "'000'"}});
    TNotas_Items itens;
    ASSERT_TRUE(itens.LocalizarPorNota(7, 1));
    const QString original = itens.CalcularMD5();
    EXPECT_EQ(original.size(), 32);
    for (const Caso& caso : casos) {
        itens.Edit();
        // The field is set directly because the setter for NVALORLIQUIDO refuses a stored line.
        // The seal is worked out from the row being edited, without a save.
        itens.FieldByName(QString::fromLatin1(caso.coluna)).SetValue(caso.valor);
        EXPECT_EQ(itens.CalcularMD5() != original, caso.muda) << caso.coluna;
        // Restores the stored values, so that the next case differs from the original in one
        // column alone.
        itens.Cancel();
    }
}

TEST_P(NotasItemsTest, SeloConfereComALinhaGravadaMesmoAposOutraEstacao)
{
    Linha(1, QStringLiteral("7"), 1, {{"ASTATUS", "'A'"}});
    TNotas_Items itens;
    ASSERT_TRUE(itens.LocalizarPorNota(7, 1));
    // Another station changes the quantity (and re-seals it in its own way).
    ExecCommitted(QStringLiteral("update NOTAS_ITEMS set NQTDE = 4, MD5 = 'x' where ID = 1"));

    itens.Edit();
    // The status is a sealed column, so this save has to write a new seal, although the module
    // still holds the old quantity of 1.
    itens.SetAStatus(QStringLiteral("C"));
    itens.Save();
    Confirmar();

    TNotas_Items lidos;
    ASSERT_TRUE(lidos.LocalizarPorNota(7, 1));
    // The quantity 4 survives beside the new status. The seal must therefore cover the row as
    // stored, 4 and "C"; one made from the values held here, 1 and "C", would not match.
    EXPECT_DOUBLE_EQ(lidos.GetNQtde(), 4);
    EXPECT_EQ(S(lidos.GetAStatus()), "C");
    EXPECT_EQ(S(lidos.GetFieldValue(QStringLiteral("MD5")).toString()),
              S(TNotas_Items::CalcularMD5Registro(lidos.GetDataSet())));
}

} // namespace
