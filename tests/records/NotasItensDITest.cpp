// The import declarations of the lines of a fiscal record and their additions on real
// databases: the defaults of a new declaration and addition, the ID a new one takes, two
// declarations of one line edited and deleted apart, and the lookups by record, line and ID.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "records/Notas_Itens_DI.h"
#include "records/Notas_Itens_DI_Adicoes.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TNotas_Itens_DI;
using records::TNotas_Itens_DI_Adicoes;
using testutil::S;

// Fixture for the import declarations and their additions. SetUp gives the company a known state
// before a module is created, Declaracao stores committed declarations by plain SQL, and Coluna
// reads one column of whichever module it is given, in dataset order. The tests then look up, edit
// and save through the modules and call Confirmar before comparing stored rows. Additions are
// reached through the declaration module that holds them, not through a module of their own.
class NotasItensDITest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // The company's state is the default place of clearance.
        ExecCommitted(QStringLiteral("update CADEMP set AUF = 'PR' where ACODEMP = '01'"));
        // The company data is freed and created again after the update, so that it is loaded with
        // the new state; an object created earlier could still hold the old one. The base SetUp
        // has to run first.
        data::FreeEmpresas();
        data::CreateEmpresas();
    }

    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    void Declaracao(int id, int notaId, int notaItemId, const QString& documento)
    {
        // The document goes between quotes as it stands, so it must not contain an apostrophe.
        // Columns not named here get no value from the module's Insert defaults, since the module
        // is not involved.
        ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS_DI (ID, NOTA_ID, NOTA_ITEM_ID, DOCUMENTO) "
                                     "values (%1, %2, %3, '%4')")
                          .arg(id)
                          .arg(notaId)
                          .arg(notaItemId)
                          .arg(documento));
    }

    // A template because the declaration and addition modules are separate types; both offer
    // First, NotEof, Next and FieldByName. The cursor is left past the last row, so a caller must
    // move it before editing.
    template <typename M>
    static QStringList Coluna(M& modulo, const QString& coluna)
    {
        QStringList valores;
        for (modulo.First(); modulo.NotEof(); modulo.Next())
            valores << modulo.FieldByName(coluna).AsString();
        return valores;
    }
};

PDV_DB_BACKENDS(NotasItensDITest);

TEST_P(NotasItensDITest, NovaDeclaracaoTemPadroesEUmIdDoGerador)
{
    // Fixes the sequence so that the ID expected after Save is 71, the value after 70.
    ExecCommitted(QStringLiteral("alter sequence GEN_NOTAS_ITEMS_DI_ID restart with 70"));
    TNotas_Itens_DI di;
    EXPECT_TRUE(di.Adicoes().GetDataSet().Active());
    EXPECT_TRUE(di.Adicoes().IsEmpty());

    // Opened empty, as the lines module does.
    EXPECT_FALSE(di.LocalizarPorItemNota(-1, Variant::null(), Variant::null()));
    di.Insert();
    const core::DateTime hoje = core::DateTime::today();
    // The date parts alone are compared, so a time of day in either value does not matter.
    EXPECT_EQ(di.FieldByName(QStringLiteral("DATA_REGISTRO")).AsDateTime().date(), hoje.date());
    EXPECT_EQ(di.FieldByName(QStringLiteral("DATA_DESEMBARACO")).AsDateTime().date(), hoje.date());
    EXPECT_EQ(S(di.FieldByName(QStringLiteral("LOCAL_DESEMBARACO")).AsString()), "PR");
    // The ID is not drawn on Insert but on Save, so a declaration given up before saving has none.
    EXPECT_TRUE(di.FieldByName(QStringLiteral("ID")).IsNull());
    di.FieldByName(QStringLiteral("NOTA_ID")).SetAsInteger(5);
    di.FieldByName(QStringLiteral("NOTA_ITEM_ID")).SetAsInteger(1);
    di.FieldByName(QStringLiteral("DOCUMENTO")).SetAsString(QStringLiteral("DI-1"));
    di.Save();
    EXPECT_EQ(di.FieldByName(QStringLiteral("ID")).AsInteger(), 71);
    Confirmar();
    // The date is compared inside the database, which returns 'S' if the registration date is its
    // current day; no date text has to be formatted here.
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, NOTA_ID, NOTA_ITEM_ID, DOCUMENTO, LOCAL_DESEMBARACO, "
                                           "iif(DATA_REGISTRO = current_date, 'S', 'N') from NOTAS_ITEMS_DI")),
              QStringList({"71|5|1|DI-1|PR|S"}));
}

TEST_P(NotasItensDITest, DuasDeclaracoesDaMesmaLinhaSaoEditadasAParte)
{
    Declaracao(1, 5, 2, QStringLiteral("A"));
    Declaracao(2, 5, 2, QStringLiteral("B"));
    Declaracao(3, 5, 3, QStringLiteral("C"));

    TNotas_Itens_DI di;
    ASSERT_TRUE(di.LocalizarPorItemNota(5, 2, 2));
    di.Edit();
    di.FieldByName(QStringLiteral("DOCUMENTO")).SetAsString(QStringLiteral("B2"));
    di.Save();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, DOCUMENTO from NOTAS_ITEMS_DI order by ID")),
              QStringList({"1|A", "2|B2", "3|C"}));

    ASSERT_TRUE(di.LocalizarPorItemNota(5, 2, Variant::null()));
    EXPECT_EQ(Coluna(di, QStringLiteral("ID")), QStringList({"1", "2"}));
    // Coluna has just walked to the end, so the cursor must go back to the first row, ID 1, before
    // the edit.
    di.First();
    di.Edit();
    di.FieldByName(QStringLiteral("DOCUMENTO")).SetAsString(QStringLiteral("A2"));
    di.Save();
    di.Last();
    di.Delete();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, DOCUMENTO from NOTAS_ITEMS_DI order by ID")),
              QStringList({"1|A2", "3|C"}));
}

TEST_P(NotasItensDITest, LocalizaPorNotaLinhaEId)
{
    Declaracao(1, 5, 2, QStringLiteral("A"));
    Declaracao(2, 5, 1, QStringLiteral("B"));
    Declaracao(3, 5, 2, QStringLiteral("C"));
    Declaracao(4, 6, 2, QStringLiteral("D"));

    struct Caso
    {
        Variant nota;
        Variant linha;
        Variant id;
        QStringList documentos;
    };
    const Caso casos[] = {
        {5, Variant::null(), Variant::null(), {"B", "A", "C"}},
        {5, 2, Variant::null(), {"A", "C"}},
        {5, 2, 3, {"C"}},
        {5, 1, 3, {}},
        {7, Variant::null(), Variant::null(), {}},
    };
    TNotas_Itens_DI di;
    // The last case must stay the one for record 7: the check after the loop looks for that number
    // in the statement of the latest lookup.
    for (const Caso& caso : casos) {
        const QString nome = QStringLiteral("%1/%2/%3").arg(caso.nota.toString(), caso.linha.toString(),
                                                            caso.id.toString());
        EXPECT_EQ(di.LocalizarPorItemNota(caso.nota, caso.linha, caso.id), !caso.documentos.isEmpty()) << S(nome);
        EXPECT_EQ(Coluna(di, QStringLiteral("DOCUMENTO")), caso.documentos) << S(nome);
    }
    // Values are bound, never pasted into the statement.
    EXPECT_FALSE(di.GetSQL().Text().contains(QLatin1String("7")));
    EXPECT_THROW(di.Localizar(1), core::EOperacaoInvalida);
    EXPECT_FALSE(di.AbrirTodos(QString(), 0));
    EXPECT_FALSE(di.Existe(1));
}

TEST_P(NotasItensDITest, AdicoesTemPadraoIdDaIdentidadeELocalizamPorDI)
{
    Declaracao(1, 5, 2, QStringLiteral("A"));
    Declaracao(2, 5, 2, QStringLiteral("B"));
    TNotas_Itens_DI di;
    // A reference to the module held by the declaration, so it must not be used after di is gone.
    // It accepts Insert here without a lookup before it.
    TNotas_Itens_DI_Adicoes& adicoes = di.Adicoes();

    QList<int> ids;
    for (const auto& [diId, numero] : {std::pair{1, 10}, std::pair{1, 11}, std::pair{2, 20}}) {
        adicoes.Insert();
        EXPECT_DOUBLE_EQ(adicoes.FieldByName(QStringLiteral("VR_DESCONTO")).AsFloat(), 0.0);
        EXPECT_FALSE(adicoes.FieldByName(QStringLiteral("VR_DESCONTO")).IsNull());
        adicoes.FieldByName(QStringLiteral("DI_ID")).SetAsInteger(diId);
        adicoes.FieldByName(QStringLiteral("NUM_ADICAO")).SetAsInteger(numero);
        adicoes.Save();
        // The ID was never set here; it is the database's own identity value, read back by Save.
        // The IDs are kept in a list because their actual numbers are not assumed.
        ids << adicoes.FieldByName(QStringLiteral("ID")).AsInteger();
        EXPECT_GT(ids.last(), 0);
    }
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 3);
    Confirmar();

    ASSERT_TRUE(adicoes.LocalizarPorDI(1, Variant::null()));
    EXPECT_EQ(Coluna(adicoes, QStringLiteral("NUM_ADICAO")), QStringList({"10", "11"}));
    ASSERT_TRUE(adicoes.LocalizarPorDI(1, ids[1]));
    EXPECT_EQ(Coluna(adicoes, QStringLiteral("NUM_ADICAO")), QStringList({"11"}));
    // The second addition exists but belongs to declaration 1, so asking for it under declaration
    // 2 must fail: both conditions apply.
    EXPECT_FALSE(adicoes.LocalizarPorDI(2, ids[1]));

    // An addition is written by its own ID.
    ASSERT_TRUE(adicoes.LocalizarPorDI(1, ids[0]));
    adicoes.Edit();
    adicoes.FieldByName(QStringLiteral("VR_DESCONTO")).SetAsFloat(2.5);
    adicoes.Save();
    Confirmar();
    // Additions 10 and 11 share declaration 1, and only 10 has the new discount, so the update was
    // not keyed by the declaration. The others keep the default 0.
    EXPECT_EQ(CommittedRows(QStringLiteral("select NUM_ADICAO, VR_DESCONTO from NOTAS_ITEMS_DI_ADICOES order by ID")),
              QStringList({"10|2,5", "11|0", "20|0"}));
    EXPECT_THROW(adicoes.Localizar(1), core::EOperacaoInvalida);
    EXPECT_FALSE(adicoes.AbrirTodos(QString(), 0));
    EXPECT_FALSE(adicoes.Existe(1));
}

} // namespace
