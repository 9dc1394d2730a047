/*
 * Tests the dataset classes in two halves: a TDataSet held in memory, then TIBQuery and
 * TIBUpdateSQL against a real database. The fixtures build on one another, each SetUp running its
 * base's first: the memory half starts on row 1 of three known rows, and cached updates add a
 * handler that records what an apply writes. The database half shares one connection and one
 * transaction, while changes by "another station" go through separate committed transactions.
 * Parameterized suites repeat the database tests for the backends that the test support lists.
 */
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "DbTestSupport.h"
#include "core/Exceptions.h"
#include "platform/ContadoresSql.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"
#include "tests/TestUtil.h"

using core::DataSetState;
using core::Variant;
using namespace platform;

namespace {

// Fixes the expected exception type to core::Exception. Tests compare the result with an exact
// text, or only check that it isn't empty when the wording doesn't matter.
template <typename F>
QString MessageOf(F&& action)
{
    return testutil::MessageOf<core::Exception>(std::forward<F>(action));
}

// ---------------------------------------------------------------------------------------
// In-memory dataset

class MemoryDataSetTest : public ::testing::Test
{
protected:
    // Leaves the rows (1, N1, 1.5), (2, N2, 3) and (3, N3, 4.5) with the cursor on the first.
    // First() is needed because appending leaves the cursor on the last row. Cached updates are
    // still off here, so these rows are the starting point and not pending inserts.
    void SetUp() override
    {
        ds.AddField(QStringLiteral("ID"), FieldType::Integer);
        ds.AddField(QStringLiteral("NOME"), FieldType::VarChar, 40);
        ds.AddField(QStringLiteral("PRECO"), FieldType::Double);
        ds.Open();
        for (int id = 1; id <= 3; ++id)
            AppendRow(id, QStringLiteral("N%1").arg(id), id * 1.5);
        ds.First();
    }

    // Posts through the normal path: stored directly when updates aren't cached, logged as a
    // pending insert when they are. The new row stays current afterwards, which some tests rely
    // on.
    void AppendRow(int id, const QString& nome, double preco)
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(nome);
        ds.FieldByName(QStringLiteral("PRECO")).SetAsFloat(preco);
        ds.Post();
    }

    // RecordValue counts rows from 1 and columns from 0, so column 0 is ID. Reading this way needs
    // no cursor move, and a move would post a pending edit.
    QList<int> Ids()
    {
        QList<int> ids;
        for (int r = 1; r <= ds.RecordCount(); ++r)
            ids << ds.RecordValue(r, 0).toInt();
        return ids;
    }

    TField& Id() { return ds.FieldByName(QStringLiteral("ID")); }
    TField& Nome() { return ds.FieldByName(QStringLiteral("NOME")); }

    TDataSet ds;
};

TEST_F(MemoryDataSetTest, FieldsAreFoundWithoutRegardToCase)
{
    // Addresses are compared to prove that the lookup gives the field itself. For an unknown name
    // FindField returns null while FieldByName raises, and index 3 is the first one past the three
    // fields.
    EXPECT_EQ(&ds.FieldByName(QStringLiteral("nome")), &ds.Fields()[1]);
    EXPECT_EQ(ds.FindField(QStringLiteral("Preco"))->Index(), 2);
    EXPECT_EQ(ds.FindField(QStringLiteral("NADA")), nullptr);
    EXPECT_EQ(MessageOf([&] { ds.FieldByName(QStringLiteral("NADA")); }), QStringLiteral("Field 'NADA' not found"));
    EXPECT_THROW(ds.Fields()[3], core::EListError);
}

TEST(DataSetCampos, FieldsAddedAfterALookupAreFoundAtTheirPlace)
{
    TDataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Integer);
    // The lookup builds the name index; later fields join it.
    ASSERT_NE(ds.FindField(QStringLiteral("id")), nullptr);
    for (const char* nome : {"Nome", "PRECO", "Qtde"})
        ds.AddField(QString::fromLatin1(nome), FieldType::VarChar, 10);
    // ID and the three added later make four. Looking each up in lower case checks the index for
    // the late names and for their case together, and Index() must agree with the position.
    for (int i = 0; i < 4; ++i) {
        const QString nome = ds.Fields()[i].FieldName();
        ASSERT_EQ(ds.FindField(nome.toLower()), &ds.Fields()[i]) << nome.toStdString();
        EXPECT_EQ(ds.Fields()[i].Index(), i);
    }
    EXPECT_EQ(ds.FindField(QStringLiteral("NADA")), nullptr);
}

// A name looked up again from the same text is found without hashing it: text rewritten in
// place to another name must still find its own field, and fields added later theirs.
TEST(DataSetCampos, TextRewrittenInPlaceFindsItsOwnField)
{
    TDataSet ds;
    ds.AddField(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.AddField(QStringLiteral("NOME"), FieldType::VarChar, 10);
    QString nome = QStringLiteral("CODIGO");
    // detach gives the text a buffer of its own, which the following lines can overwrite without a
    // new allocation.
    nome.detach();
    const QChar* texto = nome.constData();
    EXPECT_EQ(ds.FindField(nome)->Index(), 0);
    EXPECT_EQ(ds.FindField(nome)->Index(), 0);
    // "CODIGO" is cut to "CODI" and overwritten letter by letter to "NOME", in the same buffer.
    nome.resize(4);
    for (int i = 0; i < 4; ++i)
        nome[i] = QLatin1Char("NOME"[i]);
    // The precondition of the test: if the text had moved to another address, a lookup that trusts
    // the address alone would go unnoticed.
    ASSERT_EQ(nome.constData(), texto);
    EXPECT_EQ(ds.FindField(nome)->Index(), 1);
    // The text is now "XOME", which no field has yet. The miss must not be remembered, because a
    // field of that name is added below and has to be found at index 2.
    nome[0] = QLatin1Char('X');
    EXPECT_EQ(ds.FindField(nome), nullptr);
    nome = QStringLiteral("nome"); // any case, as before
    EXPECT_EQ(ds.FindField(nome)->Index(), 1);
    ds.AddField(QStringLiteral("XOME"), FieldType::VarChar, 10);
    nome = QStringLiteral("XOME");
    EXPECT_EQ(ds.FindField(nome)->Index(), 2);
}

// In browse state a setter and Clear are both refused with the same message, and the stored value
// stays as it was.
TEST_F(MemoryDataSetTest, ValuesChangeOnlyInEditOrInsert)
{
    EXPECT_EQ(MessageOf([&] { Nome().SetAsString(QStringLiteral("X")); }),
              QStringLiteral("Dataset not in edit or insert mode"));
    EXPECT_EQ(MessageOf([&] { Id().Clear(); }), QStringLiteral("Dataset not in edit or insert mode"));
    EXPECT_EQ(Nome().AsString(), QStringLiteral("N1"));
}

// A value set to what the field holds (once made the field's type) is no change; any other
// value is. After the post the new values are the old ones.
TEST_F(MemoryDataSetTest, EditChangedAndValueChangedTellWhatTheEditAltered)
{
    struct Caso
    {
        const char* nome;
        const char* campo;
        Variant valor;
        bool alterado;
    };
    // The comparison is made after conversion to the field's type: 1.0 given to the integer ID
    // becomes 1 and is no change. It is also exact: a trailing blank in "N1 " or 1.5000001 against
    // 1.5 counts as a change.
    const std::vector<Caso> casos{
        {"same integer", "ID", Variant(1), false},
        {"same integer given as a float", "ID", Variant(1.0), false},
        {"same text", "NOME", Variant(QStringLiteral("N1")), false},
        {"same float", "PRECO", Variant(1.5), false},
        {"another integer", "ID", Variant(7), true},
        {"another text", "NOME", Variant(QStringLiteral("N1 ")), true},
        {"another float", "PRECO", Variant(1.5000001), true},
        {"null", "PRECO", Variant::null(), true},
    };
    EXPECT_FALSE(ds.EditChanged()); // browse
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every case starts from row 1 as stored, since the Cancel at the end of the round drops
        // the value just set.
        ds.First();
        ds.Edit();
        EXPECT_FALSE(ds.EditChanged());
        TField& campo = ds.FieldByName(QString::fromLatin1(caso.campo));
        campo.SetValue(caso.valor);
        EXPECT_EQ(ds.EditChanged(), caso.alterado);
        ds.Cancel();
        EXPECT_FALSE(ds.EditChanged());
    }

    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("outro"));
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("N1"));
    EXPECT_FALSE(ds.EditChanged()); // back to what it was
    ds.Cancel();

    // While a change is applied, each field tells its own change.
    std::vector<std::pair<QString, bool>> vistos;
    // Updates aren't cached here, so this handler runs inside Post, while old and new values can
    // still be told apart.
    ds.OnUpdateRecord = [&](TUpdateKind, TUpdateAction& action) {
        for (const TField* f : ds.Fields())
            vistos.emplace_back(f->FieldName(), f->ValueChanged());
        action = TUpdateAction::Applied;
    };
    ds.Edit();
    ds.FieldByName(QStringLiteral("PRECO")).SetAsFloat(9);
    // ID is set to the 1 it already holds, so it must be reported as unchanged next to PRECO,
    // which goes from 1.5 to 9.
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(vistos, (std::vector<std::pair<QString, bool>>{
                          {QStringLiteral("ID"), false}, {QStringLiteral("NOME"), false}, {QStringLiteral("PRECO"), true}}));
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("PRECO")).ValueChanged());

    ds.Insert();
    EXPECT_TRUE(ds.EditChanged()); // a new record is always a change
    ds.Cancel();
}

TEST_F(MemoryDataSetTest, SettersStoreTheFieldsOwnType)
{
    TDataSet t;
    t.AddField(QStringLiteral("I"), FieldType::Integer);
    t.AddField(QStringLiteral("D"), FieldType::Double);
    t.AddField(QStringLiteral("S"), FieldType::VarChar, 10);
    t.AddField(QStringLiteral("DT"), FieldType::Date);
    t.AddField(QStringLiteral("B"), FieldType::Boolean);
    t.Open();
    t.Append();
    struct Case
    {
        const char* field;
        Variant input;
        Variant stored;
    };
    // Each input has a type other than the field's, or is null. The date case drops the time of
    // day: 45000.75 is stored as 45000.0. The number 42 becomes the text "42", and 1 becomes true.
    const Case cases[] = {
        {"I", Variant(QStringLiteral("12")), Variant(12)},
        {"I", Variant(QStringLiteral("  ")), Variant::null()}, // empty text on a number is Null
        {"D", Variant(3), Variant(3.0)},
        {"S", Variant(42), Variant(QStringLiteral("42"))},
        {"DT", Variant(core::DateTime(45000.75)), Variant(core::DateTime(45000.0))},
        {"B", Variant(1), Variant(true)},
        {"S", Variant(), Variant::null()},
    };
    for (const Case& c : cases) {
        TField& f = t.FieldByName(QString::fromLatin1(c.field));
        f.SetValue(c.input);
        EXPECT_EQ(f.Value(), c.stored) << c.field << " " << c.input.toString().toStdString();
        // The type is checked apart from the value, so an integer 3 left in the Double field would
        // fail even if it compared equal to 3.0.
        EXPECT_EQ(f.Value().type(), c.stored.type()) << c.field;
    }
    // Blank text turns into Null on a number, but text that isn't a number raises instead of being
    // stored as 0 or Null.
    EXPECT_THROW(t.FieldByName(QStringLiteral("I")).SetAsString(QStringLiteral("abc")), core::EConvertError);

    // Null reads as the type's empty value.
    t.FieldByName(QStringLiteral("I")).Clear();
    EXPECT_TRUE(t.FieldByName(QStringLiteral("I")).IsNull());
    EXPECT_EQ(t.FieldByName(QStringLiteral("I")).AsInteger(), 0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("I")).AsString(), QString());
    EXPECT_EQ(t.FieldByName(QStringLiteral("I")).AsFloat(), 0.0);
    EXPECT_FALSE(t.FieldByName(QStringLiteral("I")).AsBoolean());
}

// A writer fills a value while the change is applied (cached or at once): the dataset keeps
// what was written. Outside an apply it is refused.
TEST_F(MemoryDataSetTest, WriterFillsTheChangeBeingApplied)
{
    // No change is being applied at this point, so the write must be refused; only the fact that
    // an error is raised is checked.
    EXPECT_FALSE(MessageOf([&] { Nome().SetNewValue(Variant(QStringLiteral("X"))); }).isEmpty());
    ds.OnUpdateRecord = [this](TUpdateKind, TUpdateAction& action) {
        Nome().SetNewValue(Variant(Nome().AsString() + QStringLiteral("-GRAVADO")));
        action = TUpdateAction::Applied;
    };
    // Without caching the handler runs inside Post; with it, the handler waits for ApplyUpdates.
    // The second round finds "A-GRAVADO" in the row, sets "A" again, and must end with the same
    // text. OldValue matches too, because an applied value becomes the old one.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        ds.SetCachedUpdates(cached);
        ds.First();
        ds.Edit();
        Nome().SetAsString(QStringLiteral("A"));
        ds.Post();
        if (cached)
            ds.ApplyUpdates();
        EXPECT_EQ(testutil::S(Nome().AsString()), "A-GRAVADO");
        EXPECT_EQ(testutil::S(Nome().OldValue().toString()), "A-GRAVADO");
    }
}

// A row re-read from its source replaces the current record without a change logged.
TEST_F(MemoryDataSetTest, RefreshCurrentRecordReplacesTheValues)
{
    ds.SetCachedUpdates(true);
    ds.SetRecNo(2);
    // Two values are given for three fields: ID and NOME take them, and PRECO, left without one,
    // becomes Null.
    ds.RefreshCurrentRecord({Variant(2), Variant(QStringLiteral("RELIDO"))});
    EXPECT_EQ(testutil::S(Nome().AsString()), "RELIDO");
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("PRECO")).IsNull());
    EXPECT_FALSE(ds.UpdatesPending());
    // A refresh is refused in two situations where it would overwrite the user's work: during an
    // edit, and after the post while the cached change still waits to be applied.
    ds.Edit();
    EXPECT_FALSE(MessageOf([&] { ds.RefreshCurrentRecord({}); }).isEmpty());
    Nome().SetAsString(QStringLiteral("EDITADO"));
    ds.Post();
    EXPECT_FALSE(MessageOf([&] { ds.RefreshCurrentRecord({}); }).isEmpty()); // pending change
}

TEST_F(MemoryDataSetTest, BofAndEofFollowTheMoves)
{
    struct Step
    {
        const char* move;
        int recNo;
        bool bof;
        bool eof;
    };
    // Reaching a border and running into it differ. The second "next" lands on row 3 with Eof
    // still false; the third can't move, stays on row 3 and sets Eof. "prior" on row 1 likewise
    // keeps Bof, while "last" sets Eof at once. Leaving the border clears the flag.
    const Step steps[] = {
        {"first", 1, true, false}, {"prior", 1, true, false}, {"next", 2, false, false},
        {"next", 3, false, false}, {"next", 3, false, true},  {"prior", 2, false, false},
        {"last", 3, false, true},  {"first", 1, true, false},
    };
    for (const Step& s : steps) {
        const QString move = QString::fromLatin1(s.move);
        if (move == u"first")
            ds.First();
        else if (move == u"prior")
            ds.Prior();
        else if (move == u"next")
            ds.Next();
        else
            ds.Last();
        EXPECT_EQ(ds.RecNo(), s.recNo) << s.move;
        EXPECT_EQ(ds.Bof(), s.bof) << s.move;
        EXPECT_EQ(ds.Eof(), s.eof) << s.move;
        EXPECT_EQ(Id().AsInteger(), s.recNo) << s.move;
    }
}

TEST_F(MemoryDataSetTest, EmptyAndClosedDataSets)
{
    TDataSet empty;
    empty.AddField(QStringLiteral("A"), FieldType::Integer);
    // A closed dataset refuses moves, yet its fields can be asked and read as Null.
    EXPECT_EQ(MessageOf([&] { empty.First(); }), QStringLiteral("Cannot perform this operation on a closed dataset"));
    EXPECT_EQ(empty.State(), DataSetState::Inactive);
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("A")).IsNull());
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(core::DataSetIsEmpty(empty));
    // Moving on an open dataset without rows is no error: Bof and Eof are simply both true.
    // Delete, which needs a record, does raise.
    empty.Next();
    EXPECT_TRUE(empty.Bof() && empty.Eof());
    EXPECT_EQ(MessageOf([&] { empty.Delete(); }), QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Edit on an empty dataset inserts.
    empty.Edit();
    EXPECT_EQ(empty.State(), DataSetState::Insert);
    // The field list is fixed while the dataset is open, so the layout can't change under existing
    // rows.
    EXPECT_EQ(MessageOf([&] { empty.AddField(QStringLiteral("B"), FieldType::Integer); }),
              QStringLiteral("Cannot perform this operation on an open dataset"));
}

TEST_F(MemoryDataSetTest, InsertAppendAndCancel)
{
    int newRecords = 0;
    ds.OnNewRecord = [&] {
        ++newRecords;
        Nome().SetAsString(QStringLiteral("novo"));
    };
    // Insert places the new row before the current one, so from row 2 the order becomes 1, 10, 2,
    // 3. Append adds at the end, and Cancel takes that row away again.
    ds.Next(); // on 2
    ds.Insert();
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    EXPECT_EQ(Nome().AsString(), QStringLiteral("novo"));
    EXPECT_TRUE(Id().OldValue().isNull());
    Id().SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(Ids(), (QList<int>{1, 10, 2, 3}));

    ds.Append();
    Id().SetAsInteger(20);
    ds.Cancel();
    EXPECT_EQ(Ids(), (QList<int>{1, 10, 2, 3}));
    // OnNewRecord ran for the insert and for the append that was cancelled afterwards. The values
    // it sets don't need an Edit, since the dataset is already in insert state.
    EXPECT_EQ(newRecords, 2);

    // Moving posts a pending edit.
    ds.First();
    ds.Edit();
    // Next posts this edit by itself: the first row shows 5 and the dataset is back in browse
    // state without an explicit Post.
    Id().SetAsInteger(5);
    ds.Next();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(Ids(), (QList<int>{5, 10, 2, 3}));
}

TEST_F(MemoryDataSetTest, BeforePostCanStopThePost)
{
    // Raising here stops the post before anything is stored: the state stays Edit so the user can
    // correct the value, AfterPost doesn't run, and Cancel still brings back "N1".
    ds.BeforePost = [&] {
        if (Nome().AsString().isEmpty())
            throw core::EValidationError(QStringLiteral("Nome obrigatório"));
    };
    int posts = 0;
    ds.AfterPost = [&] { ++posts; };
    ds.Edit();
    Nome().Clear();
    EXPECT_THROW(ds.Post(), core::EValidationError);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(posts, 0);
    ds.Cancel();
    EXPECT_EQ(Nome().AsString(), QStringLiteral("N1"));
}

// A refusing validator leaves the field as it was and its error reaches the caller; the
// handler sees the new value while it decides.
TEST_F(MemoryDataSetTest, AValidatorThatRaisesRefusesTheValue)
{
    QString visto;
    // The handler reads the proposed value through the field itself, so the value is in place
    // while it decides and is taken back if it raises.
    Nome().OnValidate = [&](TField& field) {
        visto = field.AsString();
        if (field.AsString().startsWith(u'x'))
            throw core::EValidationError(QStringLiteral("Nome recusado"));
    };
    int avisos = 0;
    const int observador = ds.AddObserver([&](TDataEvent evento, TField*) {
        if (evento == TDataEvent::RecordChanged)
            ++avisos;
    });
    ds.Edit();
    Nome().SetAsString(QStringLiteral("Bom"));
    EXPECT_EQ(visto, QStringLiteral("Bom"));
    EXPECT_EQ(MessageOf([&] { Nome().SetAsString(QStringLiteral("xis")); }), QStringLiteral("Nome recusado"));
    EXPECT_EQ(visto, QStringLiteral("xis"));
    EXPECT_EQ(Nome().AsString(), QStringLiteral("Bom"));
    // "Bom" was announced once. Views therefore don't get to show a value that was then refused.
    EXPECT_EQ(avisos, 1); // the refused value is not announced
    ds.Post();
    EXPECT_EQ(ds.RecordValue(1, 1).toString(), QStringLiteral("Bom"));
    // Refused while inserting too; other fields are not checked by it.
    ds.Append();
    EXPECT_THROW(Nome().SetAsString(QStringLiteral("xx")), core::EValidationError);
    // On a new row the value to return to is Null, not the text of the row that was current
    // before.
    EXPECT_TRUE(Nome().IsNull());
    Id().SetAsInteger(9);
    ds.Cancel();
    // The observer refers to a local counter, while ds belongs to the fixture and outlives this
    // test body.
    ds.RemoveObserver(observador);
}

TEST_F(MemoryDataSetTest, BeforeEditRunsOnlyForAnExistingRecord)
{
    QList<QString> vistos;
    // The handler runs before the state changes, so it sees the stored record. Of the calls below,
    // only the first Edit triggers it: the second finds an edit already running, and Append starts
    // a new record.
    ds.BeforeEdit = [&] {
        EXPECT_EQ(ds.State(), DataSetState::Browse); // still browsing: the values are the stored ones
        vistos << Nome().AsString();
    };
    ds.Next();
    ds.Edit();
    ds.Edit(); // already editing: nothing new starts
    EXPECT_EQ(vistos, (QList<QString>{"N2"}));
    ds.Cancel();
    ds.Append(); // inserting is not an edit
    Id().SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(vistos.size(), 1);

    // A handler that raises keeps the dataset browsing.
    ds.BeforeEdit = [] { throw core::EOperacaoInvalida(QStringLiteral("Somente leitura")); };
    // The exception reaches the caller and no edit is left half started.
    EXPECT_THROW(ds.Edit(), core::EOperacaoInvalida);
    EXPECT_EQ(ds.State(), DataSetState::Browse);

    // On an empty dataset Edit inserts, without the handler.
    TDataSet vazio;
    vazio.AddField(QStringLiteral("ID"), FieldType::Integer);
    vazio.Open();
    int chamadas = 0;
    vazio.BeforeEdit = [&] { ++chamadas; };
    vazio.Edit();
    EXPECT_EQ(vazio.State(), DataSetState::Insert);
    EXPECT_EQ(chamadas, 0);
}

TEST_F(MemoryDataSetTest, DeletingTheLastRecordReachesEof)
{
    // Deleting the last row moves the cursor back to row 2 and sets Eof, so a loop that deletes
    // until Eof ends. Deleting the first row moves on to the next one and leaves Eof false, even
    // though that row is now the only one.
    ds.Last();
    ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(Id().AsInteger(), 2);
    ds.First();
    ds.Delete();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(Id().AsInteger(), 2);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
}

// --- cached updates --------------------------------------------------------------------------

struct Applied
{
    TUpdateKind kind;
    int id;
    // Null for an insert, because a new record has no earlier value.
    Variant oldNome;
    Variant newNome;
};

class CachedUpdatesTest : public MemoryDataSetTest
{
protected:
    // The handler throws before it records, so seen holds only the changes that went through. A
    // failOnId of 0 lets them all pass, as the rows used here have IDs from 1.
    void SetUp() override
    {
        MemoryDataSetTest::SetUp();
        ds.SetCachedUpdates(true);
        ds.OnUpdateRecord = [this](TUpdateKind kind, TUpdateAction& action) {
            if (failOnId == Id().AsInteger())
                throw std::runtime_error("falha no banco");
            seen.push_back({kind, Id().AsInteger(), Nome().OldValue(), Nome().NewValue()});
            action = TUpdateAction::Applied;
        };
    }

    // Modify 1, delete 2, append 4: three pending changes in this order.
    void MakeChanges()
    {
        // The post leaves row 1 current, so Next reaches row 2 for the delete. The append then
        // comes last in the log, whatever row the delete left current.
        ds.First();
        ds.Edit();
        Nome().SetAsString(QStringLiteral("um"));
        ds.Post();
        ds.Next();
        ds.Delete();
        AppendRow(4, QStringLiteral("N4"), 6);
    }

    std::vector<Applied> seen;
    int failOnId = 0;
};

TEST_F(CachedUpdatesTest, ApplyWalksTheLogInOrderWithOldAndNewValues)
{
    MakeChanges();
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_TRUE(seen.empty()); // nothing written before the apply
    ds.ApplyUpdates();
    ASSERT_EQ(seen.size(), 3u);
    // The log is replayed in the order the changes were made, not by kind or by key: modify 1,
    // delete 2, insert 4.
    EXPECT_EQ(seen[0].kind, TUpdateKind::Modify);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[0].oldNome, Variant(QStringLiteral("N1")));
    EXPECT_EQ(seen[0].newNome, Variant(QStringLiteral("um")));
    EXPECT_EQ(seen[1].kind, TUpdateKind::Delete);
    EXPECT_EQ(seen[1].id, 2); // the deleted row is current while it is applied
    EXPECT_EQ(seen[2].kind, TUpdateKind::Insert);
    EXPECT_TRUE(seen[2].oldNome.isNull());
    EXPECT_FALSE(ds.UpdatesPending());

    // The applied values are now the old ones.
    ds.First();
    EXPECT_EQ(Nome().OldValue(), Variant(QStringLiteral("um")));
    // A second edit of the same row must start from "um", the value applied above. Had the old
    // value stayed "N1", a statement that searches by old values would miss the row.
    ds.Edit();
    Nome().SetAsString(QStringLiteral("outro"));
    ds.Post();
    ds.ApplyUpdates();
    EXPECT_EQ(seen.back().oldNome, Variant(QStringLiteral("um")));
}

TEST_F(CachedUpdatesTest, ChangesOfOneRecordMerge)
{
    // Edited twice: one modify from the first old value. Inserted then deleted: nothing.
    // Edited then deleted: one delete that still carries the value read.
    ds.Edit();
    Nome().SetAsString(QStringLiteral("a"));
    ds.Post();
    ds.Edit();
    Nome().SetAsString(QStringLiteral("b"));
    ds.Post();
    // The appended row is current, so the Delete that follows removes row 9 itself, and its insert
    // and delete cancel out.
    AppendRow(9, QStringLiteral("N9"), 0);
    ds.Delete();
    // Row 1 already carries its merged change, so this goes on to row 2, which is edited to "c"
    // and then deleted.
    ds.First();
    ds.Next();
    ds.Edit();
    Nome().SetAsString(QStringLiteral("c"));
    ds.Post();
    ds.Delete();
    ds.ApplyUpdates();
    // Only two writes remain: N1 to "b", with "a" skipped, and the delete of N2. The "c" is not
    // sent, and the delete still carries "N2", the value the source knows.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, TUpdateKind::Modify);
    EXPECT_EQ(seen[0].oldNome, Variant(QStringLiteral("N1")));
    EXPECT_EQ(seen[0].newNome, Variant(QStringLiteral("b")));
    EXPECT_EQ(seen[1].kind, TUpdateKind::Delete);
    EXPECT_EQ(seen[1].oldNome, Variant(QStringLiteral("N2")));
}

// One answer of the error handler and what must follow from it, during the failing apply and
// during the next one.
struct ErrorCase
{
    TUpdateAction action;
    bool raises;
    bool raisesAbort;
    QList<int> appliedIds; // the apply fails on the second change (delete of 2)
    bool stillPending;
    QList<int> retriedIds; // what the next apply writes
};

// Joins the cached-updates fixture to a parameter, so one test body runs for the four answers in
// the table below.
class UpdateErrorTest : public CachedUpdatesTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(UpdateErrorTest, TheErrorHandlersActionDecides)
{
    const ErrorCase& c = GetParam();
    MakeChanges();
    failOnId = 2;
    int errors = 0;
    // The action arrives as Fail, so a handler that does nothing lets the error through. The error
    // count must end at 1: the delete of row 2 is the one change that fails.
    ds.OnUpdateError = [&](const std::exception& e, TUpdateKind kind, TUpdateAction& action) {
        ++errors;
        EXPECT_STREQ(e.what(), "falha no banco");
        EXPECT_EQ(kind, TUpdateKind::Delete);
        EXPECT_EQ(action, TUpdateAction::Fail);
        action = c.action;
    };
    bool raised = false, aborted = false;
    // Two catch clauses keep the endings apart: Fail passes on the error of the write itself,
    // while Abort raises EAbort in its place.
    try {
        ds.ApplyUpdates();
    } catch (const EAbort&) {
        raised = aborted = true;
    } catch (const std::runtime_error&) {
        raised = true;
    }
    QList<int> ids;
    for (const Applied& a : seen)
        ids << a.id;
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(aborted, c.raisesAbort);
    EXPECT_EQ(ids, c.appliedIds);
    EXPECT_EQ(ds.UpdatesPending(), c.stillPending);
    EXPECT_EQ(errors, 1);

    // What stayed pending is tried again by the next apply.
    failOnId = 0;
    // Cleared so that the list holds just the writes of the second apply, which runs with the
    // cause of the failure gone.
    seen.clear();
    ds.ApplyUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    QList<int> retried;
    for (const Applied& a : seen)
        retried << a.id;
    EXPECT_EQ(retried, c.retriedIds);
}

// Change 1 is written before the failure in all four cases. Fail and Abort stop there, leaving 2
// and 4 for the next apply. Skip goes on to 4 and keeps 2 pending. Applied also goes on but counts
// 2 as written, so nothing is left to retry.
INSTANTIATE_TEST_SUITE_P(Actions, UpdateErrorTest,
                         ::testing::Values(ErrorCase{TUpdateAction::Fail, true, false, {1}, true, {2, 4}},
                                           ErrorCase{TUpdateAction::Abort, true, true, {1}, true, {2, 4}},
                                           ErrorCase{TUpdateAction::Skip, false, false, {1, 4}, true, {2}},
                                           ErrorCase{TUpdateAction::Applied, false, false, {1, 4}, false, {}}));

TEST_F(CachedUpdatesTest, RetryRunsTheChangeAgain)
{
    MakeChanges();
    failOnId = 2;
    ds.OnUpdateError = [&](const std::exception&, TUpdateKind, TUpdateAction& action) {
        // The cause has to be removed before asking for a retry, since the same change is run
        // again and would otherwise fail in the same way. The delete of 2 then appears in its
        // usual place, second of three.
        failOnId = 0; // the cause went away
        action = TUpdateAction::Retry;
    };
    ds.ApplyUpdates();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].id, 2);
    EXPECT_FALSE(ds.UpdatesPending());
}

TEST_F(CachedUpdatesTest, AHandlerThatLeavesFailRaises)
{
    // The handler neither throws nor sets the action, which is Fail on entry. Silence is treated
    // as a change not written: the apply raises and the log stays pending.
    ds.OnUpdateRecord = [](TUpdateKind, TUpdateAction&) {};
    MakeChanges();
    EXPECT_EQ(MessageOf([&] { ds.ApplyUpdates(); }), QStringLiteral("Update failed"));
    EXPECT_TRUE(ds.UpdatesPending());
}

TEST_F(CachedUpdatesTest, CancelUpdatesRestoresEveryRow)
{
    MakeChanges();
    // Undoes the three kinds at once: the text of row 1 returns to "N1", deleted row 2 comes back
    // to its old place, and appended row 4 disappears. The log is empty afterwards, so the next
    // apply calls no handler.
    ds.CancelUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3}));
    ds.First();
    EXPECT_EQ(Nome().AsString(), QStringLiteral("N1"));
    ds.ApplyUpdates();
    EXPECT_TRUE(seen.empty());
}

TEST_F(CachedUpdatesTest, AFailedApplyOnPostIsDiscardedByCancel)
{
    // The way the business objects work: apply right after post.
    ds.AfterPost = [&] { ds.ApplyUpdates(); };
    int cancels = 0;
    ds.AfterCancel = [&] {
        ++cancels;
        ds.CancelUpdates();
    };
    failOnId = 1;
    ds.Edit();
    Nome().SetAsString(QStringLiteral("um"));
    // The post itself is complete when AfterPost fails, which is why the dataset is in browse
    // state although Post raised. The change stays in the log until someone discards it.
    EXPECT_THROW(ds.Post(), std::runtime_error);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_TRUE(ds.UpdatesPending());
    // Although nothing is being edited, Cancel still runs AfterCancel because a change is pending,
    // and the handler then empties the log.
    ds.Cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(Nome().AsString(), QStringLiteral("N1"));
    ds.Cancel(); // nothing pending: nothing happens
    EXPECT_EQ(cancels, 1);
}

TEST_F(MemoryDataSetTest, WithoutCachedUpdatesPostAndDeleteWriteAtOnce)
{
    bool fail = true;
    std::vector<TUpdateKind> kinds;
    ds.OnUpdateRecord = [&](TUpdateKind kind, TUpdateAction& action) {
        if (fail)
            throw std::runtime_error("recusado");
        kinds.push_back(kind);
        EXPECT_EQ(Nome().OldValue(), Variant(QStringLiteral("N1")));
        action = TUpdateAction::Applied;
    };
    ds.Edit();
    Nome().SetAsString(QStringLiteral("um"));
    // The write happens inside Post before the record is accepted, so a refusal leaves the edit
    // open with the typed value.
    EXPECT_THROW(ds.Post(), std::runtime_error);
    EXPECT_EQ(ds.State(), DataSetState::Edit); // the edit is kept for another try
    EXPECT_EQ(Nome().AsString(), QStringLiteral("um"));
    EXPECT_THROW(ds.Delete(), std::runtime_error); // delete drops the edit, then fails
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_FALSE(ds.UpdatesPending());

    fail = false;
    ds.Edit();
    Nome().SetAsString(QStringLiteral("um"));
    ds.Post();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(Nome().OldValue(), Variant(QStringLiteral("um")));
    // The earlier handler expects the old value "N1", but after the successful post the old value
    // is "um", so the delete needs a handler without that check.
    ds.OnUpdateRecord = [&](TUpdateKind kind, TUpdateAction& action) {
        kinds.push_back(kind);
        action = TUpdateAction::Applied;
    };
    ds.Delete();
    EXPECT_EQ(kinds.back(), TUpdateKind::Delete);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(MemoryDataSetTest, ViewsAreToldAndDisableControlsHoldsTheNews)
{
    std::vector<TDataEvent> events;
    const int id = ds.AddObserver([&](TDataEvent e, TField*) { events.push_back(e); });
    ds.Next();
    ds.Edit();
    Nome().SetAsString(QStringLiteral("x"));
    // One event for each call above: Next scrolls, Edit changes the state and the setter changes
    // the record.
    EXPECT_EQ(events, (std::vector<TDataEvent>{TDataEvent::DataSetScrolled, TDataEvent::StateChanged,
                                               TDataEvent::RecordChanged}));
    ds.Cancel();
    events.clear();

    int scrolls = 0;
    ds.AfterScroll = [&] { ++scrolls; };
    // Disabling nests. With two calls the first EnableControls still keeps the news back, and the
    // second sends a single DataSetChanged in place of the moves made meanwhile.
    ds.DisableControls();
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.First();
    ds.Next();
    ds.EnableControls();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(scrolls, 2); // events of the dataset itself still run
    ds.EnableControls();
    EXPECT_EQ(events, (std::vector<TDataEvent>{TDataEvent::DataSetChanged}));
    EXPECT_EQ(ds.DisableCount(), 0);

    // Close would be news to an observer, so an empty list afterwards shows that the removal
    // worked.
    ds.RemoveObserver(id);
    events.clear();
    ds.Close();
    EXPECT_TRUE(events.empty());
}

TEST(SQLStringsTest, ChangesAreReportedOncePerUpdate)
{
    int changes = 0;
    TSQLStrings sql([&] { ++changes; });
    sql.Add(QStringLiteral("select *"));
    // The mixed line ends give three lines, and Text() returns each ended by CR LF. Replacing the
    // whole text counts as one change, the second after Add.
    sql.SetText(QStringLiteral("select a\nfrom t\r\nwhere b = :B\r\n"));
    EXPECT_EQ(sql.Count(), 3);
    EXPECT_EQ(sql.Text(), QStringLiteral("select a\r\nfrom t\r\nwhere b = :B\r\n"));
    EXPECT_EQ(changes, 2);
    // Clear, Add and Put are held back and reported as one change by EndUpdate, taking the count
    // from 2 to 3. A query that reacts to changes thus doesn't see the text half rewritten.
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(QStringLiteral("x"));
    sql.Put(0, QStringLiteral("y"));
    EXPECT_EQ(changes, 2);
    sql.EndUpdate();
    EXPECT_EQ(changes, 3);
    EXPECT_THROW(sql.Delete(5), core::EListError);
}

// ---------------------------------------------------------------------------------------
// Queries on a real database

class QueryTest : public dbtest::DbTest
{
protected:
    // Creates the table with three rows before tr is used. Making tr the default transaction lets
    // a query built from the database alone share it with the test.
    void SetUp() override
    {
        DbTest::SetUp();
        db = Connect();
        RunSqlScript(*db, QStringLiteral("create table TESTE_DS_PRODUTOS (\n"
                                         "  ID integer not null primary key,\n"
                                         "  NOME varchar(40),\n"
                                         "  PRECO numeric(15,2),\n"
                                         "  OBS blob sub_type text);\n"
                                         "insert into TESTE_DS_PRODUTOS values (1, 'Arroz', 10.5, null);\n"
                                         "insert into TESTE_DS_PRODUTOS values (2, 'Feijão', 8.25, 'preto');\n"
                                         "insert into TESTE_DS_PRODUTOS values (3, 'Sal', 2, null);\n"));
        tr.SetDefaultDatabase(db.get());
        tr.SetParams(dbtest::kNoWait);
        db->SetDefaultTransaction(&tr);
    }

    // Opening a query starts tr and several tests leave it running, so it is rolled back before
    // the connection closes. What they wrote through tr without a commit is dropped.
    void TearDown() override
    {
        if (tr.InTransaction())
            tr.Rollback();
        db->Close();
    }

    // A row as another station sees it, through a transaction of its own.
    QString NomeOf(int id)
    {
        TIBTransaction other(db.get());
        other.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        other.StartTransaction();
        TIBSQL sql(db.get(), &other);
        sql.SetSQL(QStringLiteral("select NOME from TESTE_DS_PRODUTOS where ID = :ID"));
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        sql.ExecQuery();
        const QString nome = sql.Eof() ? QStringLiteral("<none>") : sql.Field(0).toString();
        sql.Close();
        other.Commit();
        return nome;
    }

    // Plays the other station: the change is committed apart from tr.
    void RunOther(const QString& statement) { dbtest::RunCommitted(*db, statement); }

    // Declared before tr, so the transaction is destroyed before the database it refers to.
    std::unique_ptr<TIBDatabase> db;
    TIBTransaction tr;
};

TEST_P(QueryTest, OpenFetchesEveryRowWithTheColumnTypes)
{
    TIBQuery q(db.get()); // the database's default transaction, started on open
    q.SQL().SetText(QStringLiteral("select * from TESTE_DS_PRODUTOS where ID >= :MIN order by ID"));
    // The parameter list comes from the text, before the query is opened, and names are found
    // without regard to case: MIN is set as "min".
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName(QStringLiteral("min")).SetAsInteger(2);
    q.Open();
    EXPECT_TRUE(tr.InTransaction());
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Fields().FieldNames(), (QStringList{"ID", "NOME", "PRECO", "OBS"}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).Size(), 40);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO")).DataType(), FieldType::Numeric);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO")).Scale(), 2);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("OBS")).IsBlob());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Feijão"));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("PRECO")).AsFloat(), 8.25);
    EXPECT_EQ(q.FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("preto"));
    // Row 2 has text in the blob and row 3 has none, so moving to the last row checks a filled and
    // a Null blob with the same field.
    q.Last();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("OBS")).IsNull());
}

// Query fields are made anew on every open: AfterOpen runs after each one, with the fields
// there, so handlers set in it hold on the new fields.
TEST_P(QueryTest, AfterOpenRunsAfterEveryOpenOnTheNewFields)
{
    TIBQuery q(db.get(), &tr);
    q.SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS where ID = :ID"));
    int aberturas = 0;
    q.AfterOpen = [&] {
        ++aberturas;
        EXPECT_TRUE(q.Active());
        // Setting the handler once outside AfterOpen would not be enough: it would sit on the
        // fields of one opening and be gone at the next.
        q.FieldByName(QStringLiteral("NOME")).OnValidate = [](TField& field) {
            if (field.AsString().isEmpty())
                throw core::EValidationError(QStringLiteral("Nome obrigatório"));
        };
    };
    for (int id : {1, 2}) {
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q.Open();
        // The loop runs with ID 1 and then 2, so the ID also equals the number of openings so far.
        EXPECT_EQ(aberturas, id);
        q.Edit();
        // The refusal proves that the handler sits on the current fields, and the name that was
        // read must survive it.
        EXPECT_THROW(q.FieldByName(QStringLiteral("NOME")).SetAsString(QString()), core::EValidationError);
        EXPECT_FALSE(q.FieldByName(QStringLiteral("NOME")).AsString().isEmpty());
        q.Cancel();
        q.Close();
    }
    EXPECT_EQ(aberturas, 2);
}

// A lookup reopens for every scan and takes its column fields back when the columns are the
// same: each open must still look as if its fields were made afresh.
TEST_P(QueryTest, ReopeningGivesFieldsAsFreshAsNewOnes)
{
    TIBQuery q(db.get(), &tr);
    q.SQL().SetText(QStringLiteral("select ID, NOME, ID from TESTE_DS_PRODUTOS where ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q.Open();
    // ID is selected twice; the second column gets the name ID_1 so both can be found.
    ASSERT_EQ(q.Fields().FieldNames(), (QStringList{"ID", "NOME", "ID_1"}));
    // This handler and the flags set below are the leftovers to look for: after the reopen the
    // setter must not throw and the flags must be the default pair again, without pfInKey.
    q.FieldByName(QStringLiteral("NOME")).OnValidate = [](TField&) {
        throw core::EValidationError(QStringLiteral("recusado"));
    };
    q.FieldByName(QStringLiteral("ID")).SetProviderFlags(pfInKey);
    q.Close();
    // Closing takes the fields away from the caller's view, whether or not the query keeps them
    // for reuse.
    EXPECT_EQ(q.FieldCount(), 0);
    EXPECT_EQ(q.FindField(QStringLiteral("NOME")), nullptr);

    q.ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    q.Open();
    EXPECT_EQ(q.Fields().FieldNames(), (QStringList{"ID", "NOME", "ID_1"}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("id_1")).Index(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Feijão"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).ProviderFlags(), pfInUpdate | pfInWhere);
    q.Edit();
    EXPECT_NO_THROW(q.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outro")));
    q.Cancel();
    q.Close();

    // Other columns: other fields, with their own types.
    q.SQL().SetText(QStringLiteral("select PRECO, NOME from TESTE_DS_PRODUTOS where ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    q.Open();
    EXPECT_EQ(q.Fields().FieldNames(), (QStringList{"PRECO", "NOME"}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO")).DataType(), FieldType::Numeric);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("PRECO")).AsFloat(), 2.0);
    EXPECT_EQ(q.FindField(QStringLiteral("ID")), nullptr);
    q.Close();

    // The same names, another type: made anew.
    q.SQL().SetText(QStringLiteral("select cast(ID as varchar(5)) as PRECO, NOME from TESTE_DS_PRODUTOS where ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO")).DataType(), FieldType::VarChar);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO")).AsString(), QStringLiteral("3"));
}

TEST_P(QueryTest, ChangingTheTextClosesTheQueryAndKeepsParameterValues)
{
    TIBQuery q(db.get(), &tr);
    q.SQL().Add(QStringLiteral("select ID from TESTE_DS_PRODUTOS where ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    q.Open();
    ASSERT_TRUE(q.Active());
    // One more line of text closes the query and reads the parameters anew. ID keeps its 3 by
    // name, and NOME, which is new, starts as Null and must be set before the next open.
    q.SQL().Add(QStringLiteral("and NOME = :NOME"));
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.ParamByName(QStringLiteral("ID")).AsInteger(), 3);
    EXPECT_TRUE(q.ParamByName(QStringLiteral("NOME")).IsNull());
    EXPECT_THROW(q.ParamByName(QStringLiteral("X")), core::Exception);
    q.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Sal"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields().Count(), 1);
}

TEST_P(QueryTest, ExecSQLGivesTheRowsAffected)
{
    TIBQuery q(db.get(), &tr);
    // -1 means that the current text hasn't been executed, as distinct from 0, which means it ran
    // and met no row.
    EXPECT_EQ(q.RowsAffected(), -1);
    q.SQL().SetText(QStringLiteral("update TESTE_DS_PRODUTOS set PRECO = PRECO + 1 where ID <> :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    q.Prepare();
    EXPECT_TRUE(q.Prepared());
    q.ExecSQL();
    // Of rows 1, 2 and 3, the condition leaves out row 2, so two are updated.
    EXPECT_EQ(q.RowsAffected(), 2);
    // Run again unread, then read: the last execution's count.
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(99);
    // No row has ID 99, so this run touches three rows and its count is deliberately not read. The
    // next run touches two, and a count left over from here would show as 3.
    q.ExecSQL();
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(99);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 3);
    q.SQL().SetText(QStringLiteral("delete from TESTE_DS_PRODUTOS where ID = 99"));
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 0);
    q.SQL().SetText(QStringLiteral("select * from NADA"));
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
}

TEST_P(QueryTest, DeclaredFieldsDecideTheLayout)
{
    TIBQuery q(db.get(), &tr);
    q.AddField(QStringLiteral("NOME"), FieldType::VarChar, 40);
    q.AddField(QStringLiteral("TOTAL"), FieldType::Double, 0, 0, TFieldKind::Calculated);
    q.SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS order by ID"));
    // A declared data field takes over the layout: the ID column is selected but gets no field,
    // and the fields keep the order of declaration.
    q.Open();
    EXPECT_EQ(q.Fields().FieldNames(), (QStringList{"NOME", "TOTAL"}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Arroz"));
    q.Close();
    EXPECT_EQ(q.FieldCount(), 2); // declared fields stay

    // When only calculated fields are declared, the columns of the statement still get theirs,
    // placed before the calculated one. Closing removes them and keeps TOTAL.
    TIBQuery calc(db.get(), &tr);
    calc.AddField(QStringLiteral("TOTAL"), FieldType::Double, 0, 0, TFieldKind::Calculated);
    calc.SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS"));
    calc.Open();
    EXPECT_EQ(calc.Fields().FieldNames(), (QStringList{"ID", "NOME", "TOTAL"}));
    calc.Close();
    EXPECT_EQ(calc.Fields().FieldNames(), (QStringList{"TOTAL"}));

    // A declared field without a matching column makes the open fail, and the query is left
    // closed.
    TIBQuery missing(db.get(), &tr);
    missing.AddField(QStringLiteral("CODIGO"), FieldType::Integer);
    missing.SQL().SetText(QStringLiteral("select ID from TESTE_DS_PRODUTOS"));
    EXPECT_EQ(MessageOf([&] { missing.Open(); }), QStringLiteral("Field 'CODIGO' not found"));
    EXPECT_FALSE(missing.Active());
}

TEST_P(QueryTest, RefreshRereadsAndKeepsTheRecord)
{
    TIBQuery q(db.get(), &tr);
    q.SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS order by ID"));
    q.Open();
    q.Next();
    // Marks ID as the key by which Refresh finds the record again. The position wouldn't do: the
    // inserted row 0 sorts first and moves ID 2 from the second place to the third.
    q.FieldByName(QStringLiteral("ID")).SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    RunOther(QStringLiteral("update TESTE_DS_PRODUTOS set NOME = 'Feijão carioca' where ID = 2"));
    RunOther(QStringLiteral("insert into TESTE_DS_PRODUTOS (ID, NOME) values (0, 'Açúcar')"));
    q.Refresh();
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Feijão carioca"));

    RunOther(QStringLiteral("delete from TESTE_DS_PRODUTOS where ID = 2"));
    q.Refresh();
    // With its key gone, the record can't be found again, and the cursor falls back to the first
    // row, now ID 0.
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 0);
}

class UpdateSQLTest : public QueryTest
{
protected:
    // Parameters named after a field take its new value, and those with the OLD_ prefix the value
    // last read or applied. Caching is turned on before the open, so a test's Post writes nothing
    // until ApplyUpdates.
    void SetUp() override
    {
        QueryTest::SetUp();
        q = std::make_unique<TIBQuery>(db.get(), &tr);
        upd.SetModifySQL(QStringLiteral("update TESTE_DS_PRODUTOS set ID = :ID, NOME = :NOME where ID = :OLD_ID"));
        upd.SetInsertSQL(QStringLiteral("insert into TESTE_DS_PRODUTOS (ID, NOME) values (:ID, :NOME)"));
        upd.SetDeleteSQL(QStringLiteral("delete from TESTE_DS_PRODUTOS where ID = :OLD_ID"));
        q->SetUpdateObject(&upd);
        q->SetCachedUpdates(true);
        q->SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS order by ID"));
        q->Open();
    }

    TField& Field(const char* name) { return q->FieldByName(QString::fromLatin1(name)); }

    // Declared before q and so destroyed after it; the query still refers to this object while it
    // lives.
    TIBUpdateSQL upd;
    std::unique_ptr<TIBQuery> q;
};

TEST_P(UpdateSQLTest, AppliesEachKindWithNewAndOldValues)
{
    EXPECT_EQ(upd.DataSet(), q.get());
    q->Edit();
    Field("ID").SetAsInteger(11); // the key itself changes: found by its old value
    Field("NOME").SetAsString(QStringLiteral("Arroz integral"));
    q->Post();
    // Rows are now 11, 2 and 3, so Last and Delete remove ID 3. With the append this gives one
    // change of each kind for a single apply.
    q->Last();
    q->Delete();
    q->Append();
    Field("ID").SetAsInteger(4);
    Field("NOME").SetAsString(QStringLiteral("Óleo"));
    q->Post();
    EXPECT_EQ(NomeOf(1), QStringLiteral("Arroz")); // nothing written yet
    q->ApplyUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    // NomeOf sees only committed data, so the checks below need this commit. The retaining form
    // keeps the transaction, and with it the open query, alive.
    tr.CommitRetaining();
    EXPECT_EQ(NomeOf(1), QStringLiteral("<none>"));
    EXPECT_EQ(NomeOf(11), QStringLiteral("Arroz integral"));
    EXPECT_EQ(NomeOf(3), QStringLiteral("<none>"));
    EXPECT_EQ(NomeOf(4), QStringLiteral("Óleo"));
}

TEST_P(UpdateSQLTest, ARowChangedElsewhereIsAConflict)
{
    struct Case
    {
        const char* other;
        bool deleteIt;
    };
    // In both cases no row with ID 1 is left when the statement runs: one station moved it to 21,
    // the other deleted it. The update or delete by OLD_ID then meets zero rows, which has to be
    // reported as a conflict and not pass as success.
    const Case cases[] = {
        {"update TESTE_DS_PRODUTOS set ID = 21 where ID = 1", false},
        {"delete from TESTE_DS_PRODUTOS where ID = 1", true},
    };
    for (const Case& c : cases) {
        q->First();
        RunOther(QString::fromLatin1(c.other));
        if (c.deleteIt) {
            q->Delete();
        } else {
            q->Edit();
            Field("NOME").SetAsString(QStringLiteral("x"));
            q->Post();
        }
        try {
            q->ApplyUpdates();
            ADD_FAILURE() << c.other;
        } catch (const ERecordChangedError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("O registro foi alterado ou excluído por outra estação. "
                                                  "Atualize os dados e tente novamente."));
        }
        EXPECT_TRUE(q->UpdatesPending()) << c.other;
        // Clears the way for the next case: the failed change is dropped, row 21 removed if
        // present, row 1 put back, and the query reread so that it starts from the same data.
        q->CancelUpdates();
        RunOther(QStringLiteral("delete from TESTE_DS_PRODUTOS where ID = 21"));
        RunOther(QStringLiteral("update or insert into TESTE_DS_PRODUTOS (ID, NOME) values (1, 'Arroz') matching (ID)"));
        q->Refresh();
    }
}

TEST_P(UpdateSQLTest, DatabaseErrorsReachThePost)
{
    // The insert now goes out inside Post, so the database's error comes straight to the caller
    // and the new row stays open for correction.
    q->SetCachedUpdates(false); // written at once
    q->Append();
    Field("ID").SetAsInteger(2); // duplicate key
    Field("NOME").SetAsString(QStringLiteral("dup"));
    try {
        q->Post();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation());
    }
    EXPECT_EQ(q->State(), DataSetState::Insert);
    q->Cancel();

    // Without an update object or a handler there is nothing that could write the change, so the
    // post must raise rather than accept it silently.
    TIBQuery noUpdate(db.get(), &tr);
    noUpdate.SQL().SetText(QStringLiteral("select ID from TESTE_DS_PRODUTOS"));
    noUpdate.Open();
    noUpdate.Edit();
    noUpdate.FieldByName(QStringLiteral("ID")).SetAsInteger(50);
    EXPECT_THROW(noUpdate.Post(), core::Exception);
}

// Opened without rows (a condition no row meets): the columns and no rows, nothing run on the
// server; a row inserted there is written; the same query opened again reads it.
TEST_P(UpdateSQLTest, OpenedWithoutRowsRunsNothingAndTakesInserts)
{
    q->Close();
    q->SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_PRODUTOS where ID = :ID"));
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(-1);
    // The counter covers executions in general, so the difference across OpenWithoutRows is
    // checked and not its absolute value.
    const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
    q->OpenWithoutRows();
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes, antes);
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(q->FieldCount(), 2);

    q->Append();
    Field("ID").SetAsInteger(7);
    Field("NOME").SetAsString(QStringLiteral("Açúcar"));
    q->Post();
    q->ApplyUpdates();
    EXPECT_EQ(q->RecordCount(), 1);
    q->Close();
    // The insert went through tr and isn't committed; the query reads it back because it works in
    // the same transaction.
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(7);
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(Field("NOME").AsString(), QStringLiteral("Açúcar"));
    // A query that had a row, opened again without rows.
    q->Close();
    q->OpenWithoutRows();
    EXPECT_TRUE(q->IsEmpty());
}

TEST_P(UpdateSQLTest, UpdateObjectAndQueryForgetEachOther)
{
    {
        TIBUpdateSQL other;
        // Taking another update object releases the first, so upd no longer names the query. When
        // the inner object ends at the close of the block, the query's pointer must turn null
        // instead of dangling; below, the same is checked the other way round.
        q->SetUpdateObject(&other);
        EXPECT_EQ(upd.DataSet(), nullptr);
        EXPECT_EQ(other.DataSet(), q.get());
    }
    EXPECT_EQ(q->UpdateObject(), nullptr);
    q->SetUpdateObject(&upd);
    q.reset();
    EXPECT_EQ(upd.DataSet(), nullptr);
}

// --- rows read as the cursor needs them -------------------------------------------------------

constexpr int kManyRows = 20000;

// Adds a table far larger than the chunks used, 20000 rows against 10 to 333, so that a query
// still reading on demand can be told from one read to its end.
class LazyQueryTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        RunSqlScript(*db, QStringLiteral("create table TESTE_DS_MUITOS (ID integer not null primary key, NOME varchar(30));"));
        Fill(1, kManyRows);
    }

    // Rows from..to, committed.
    void Fill(int from, int to)
    {
        // The loop runs on the server as a single statement, with both ends included. Its own
        // transaction is committed here, so the rows are visible to later ones and don't depend on
        // tr.
        TIBTransaction fill(db.get());
        fill.StartTransaction();
        TIBSQL sql(db.get(), &fill);
        sql.SetParamCheck(false); // ":I" is a variable of the block
        sql.SetSQL(QStringLiteral("execute block as declare I integer = %1; begin"
                                  " while (I <= %2) do begin"
                                  " insert into TESTE_DS_MUITOS values (:I, 'nome ' || :I); I = I + 1; end end")
                       .arg(from)
                       .arg(to));
        sql.ExecQuery();
        fill.Commit();
    }

    // Ordered by ID: row n has ID n.
    std::unique_ptr<TIBQuery> Many(int chunk, TIBTransaction* transaction = nullptr)
    {
        // Returned closed, so a test can still change its text or make it unidirectional before
        // opening. Without a transaction given it shares tr, which the commit tests count on.
        auto q = std::make_unique<TIBQuery>(db.get(), transaction ? transaction : &tr);
        q->SetBufferChunks(chunk);
        q->SQL().SetText(QStringLiteral("select ID, NOME from TESTE_DS_MUITOS order by ID"));
        return q;
    }

    static int Id(const TIBQuery& q) { return q.FieldByName(QStringLiteral("ID")).AsInteger(); }
};

TEST_P(LazyQueryTest, RowsAreReadAsTheCursorNeedsThem)
{
    auto q = Many(50);
    q->Open();
    // The open reads one chunk of 50. Sixty moves lead to row 61, which needs a second chunk,
    // hence 100 further down.
    EXPECT_EQ(q->FetchedCount(), 50);
    EXPECT_FALSE(q->FetchedAll());
    EXPECT_FALSE(q->IsEmpty());
    EXPECT_EQ(Id(*q), 1);
    for (int i = 0; i < 60; ++i)
        q->Next();
    EXPECT_EQ(q->RecNo(), 61);
    EXPECT_EQ(Id(*q), 61);
    EXPECT_EQ(q->FetchedCount(), 100);
    EXPECT_TRUE(q->RecordValue(101, 0).isNull()) << "views never make it read";
    EXPECT_EQ(q->FetchedCount(), 100);

    // Jumping ahead reads whole chunks up to the target: 25 chunks give 1250 rows, under the limit
    // of 1300 and far from the whole table.
    q->SetRecNo(1234);
    EXPECT_EQ(Id(*q), 1234);
    EXPECT_LT(q->FetchedCount(), 1300);

    EXPECT_EQ(q->RecordCount(), kManyRows); // reads the rest to be right
    EXPECT_TRUE(q->FetchedAll());
    EXPECT_EQ(q->RecNo(), 1234);
    q->Last();
    EXPECT_EQ(Id(*q), kManyRows);
    EXPECT_TRUE(q->Eof());

    // Reading on with Next alone meets every row once, in order.
    auto walk = Many(333);
    walk->Open();
    int expected = 1;
    for (; !walk->Eof(); walk->Next())
        ASSERT_EQ(Id(*walk), expected++);
    EXPECT_EQ(expected - 1, kManyRows);
    EXPECT_TRUE(walk->FetchedAll());

    auto all = Many(10);
    all->Open();
    all->FetchAll();
    EXPECT_EQ(all->FetchedCount(), kManyRows);
    EXPECT_EQ(all->RecNo(), 1);
    EXPECT_EQ(all->RecordValue(kManyRows, 0).toInt(), kManyRows);

    // A result that fits in its first chunk is read to its end on open.
    auto few = Many(50);
    // Exactly 50 rows for a chunk of 50: the end must already be known at the open, although the
    // chunk came back full.
    few->SQL().SetText(QStringLiteral("select ID from TESTE_DS_MUITOS where ID <= 50"));
    few->Open();
    EXPECT_TRUE(few->FetchedAll());
    EXPECT_EQ(few->RecordCount(), 50);
}

TEST_P(LazyQueryTest, AUniDirectionalQueryKeepsNoRowBehindTheCurrentOne)
{
    auto q = Many(10);
    q->SetUniDirectional(true);
    q->Open();
    int expected = 1;
    int mostHeld = 0;
    for (; !q->Eof(); q->Next()) {
        ASSERT_EQ(Id(*q), expected++);
        mostHeld = std::max(mostHeld, q->BufferedCount());
        // The counter is one ahead, so row 25 is current here, in the middle of the third chunk of
        // ten. Row 24 is already released, and each way of going back must raise without
        // disturbing row 25.
        if (expected == 26) {
            EXPECT_EQ(q->RecNo(), 25);
            EXPECT_TRUE(q->RecordValue(24, 0).isNull()) << "let go";
            EXPECT_EQ(MessageOf([&] { q->Prior(); }), QStringLiteral("Operation not allowed on a unidirectional dataset"));
            EXPECT_THROW(q->First(), core::Exception);
            EXPECT_THROW(q->SetRecNo(3), core::Exception);
            EXPECT_EQ(Id(*q), 25);
        }
    }
    EXPECT_EQ(expected - 1, kManyRows);
    // At most one chunk is ever held, and at the end just the last row, however long the result
    // is.
    EXPECT_LE(mostHeld, 10);
    EXPECT_EQ(q->BufferedCount(), 1);
    EXPECT_EQ(q->RecNo(), kManyRows);

    auto last = Many(10);
    last->SetUniDirectional(true);
    last->Open();
    last->Last();
    EXPECT_EQ(Id(*last), kManyRows);
    EXPECT_EQ(last->BufferedCount(), 1);
}

TEST_P(LazyQueryTest, AHardEndOfTheTransactionLeavesTheRowsReadable)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
        bool keepsCursor; // retaining: the cursor lives on, nothing more is read
    };
    // A hard commit or rollback ends the cursor, so the rest must be read before it happens. The
    // retaining forms keep the cursor, and reading everything there would be wasted work.
    const Case cases[] = {
        {"commit", [&] { tr.Commit(); }, false},
        {"rollback", [&] { tr.Rollback(); }, false},
        {"commit retaining", [&] { tr.CommitRetaining(); }, true},
        {"rollback retaining", [&] { tr.RollbackRetaining(); }, true},
    };
    for (const Case& c : cases) {
        auto q = Many(50);
        // A second query on the same transaction, with another chunk size, shows that the end is
        // announced to every open query and not just to one.
        auto other = Many(20);
        q->Open();
        other->Open();
        for (int i = 0; i < 10; ++i)
            q->Next();
        c.end();
        EXPECT_EQ(q->FetchedAll(), !c.keepsCursor) << c.name;
        EXPECT_EQ(other->FetchedAll(), !c.keepsCursor) << c.name;
        // Another station removes rows: what was read before the end stays as it was.
        RunOther(QStringLiteral("delete from TESTE_DS_MUITOS where ID > 19000"));
        EXPECT_EQ(q->RecNo(), 11) << c.name;
        EXPECT_EQ(Id(*q), 11) << c.name;
        // Row 5000 was not yet read at the end of the transaction. After a hard end it comes from
        // memory; after a retaining one, from the cursor that lives on. It lies below the deleted
        // range, so both give the same row.
        q->SetRecNo(5000);
        EXPECT_EQ(Id(*q), 5000) << c.name;
        if (!c.keepsCursor) {
            EXPECT_EQ(q->RecordCount(), kManyRows) << c.name;
            q->Last();
            EXPECT_EQ(Id(*q), kManyRows) << c.name;
            EXPECT_EQ(other->RecordCount(), kManyRows) << c.name;
        }
        // Closed before the rollback, so that ending the transaction doesn't read their remaining
        // rows. The refill then restores IDs 19001 to 20000 for the next case.
        q->Close();
        other->Close();
        if (tr.InTransaction())
            tr.Rollback();
        Fill(19001, kManyRows);
    }
}

TEST_P(LazyQueryTest, ClosingTheDatabaseReadsTheRestFirst)
{
    auto q = Many(50);
    q->Open();
    q->Next();
    // The query isn't closed with the connection: its remaining rows are fetched first, and it can
    // be walked without a database.
    db->Close();
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), kManyRows);
    q->Last();
    EXPECT_EQ(Id(*q), kManyRows);
    q->Close();
    // Opened again so that TearDown finds the database in the state it expects.
    db->Open();
}

TEST_P(LazyQueryTest, RefreshAndReopenTakeANewCursor)
{
    auto q = Many(50);
    q->Open();
    q->SetRecNo(120);
    q->FieldByName(QStringLiteral("ID")).SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    // With chunks of 50, row 120 means 150 rows were read. The refresh searches the new cursor for
    // key 120 within about that many, so it doesn't have to read the whole table.
    q->Refresh();
    EXPECT_EQ(Id(*q), 120) << "found among as many rows as were read";
    EXPECT_LT(q->FetchedCount(), 200);
    EXPECT_FALSE(q->FetchedAll());
    tr.CommitRetaining();
    q->Next();
    EXPECT_EQ(Id(*q), 121);
    tr.Commit(); // the new cursor is read to its end before the commit
    EXPECT_TRUE(q->FetchedAll());
    EXPECT_EQ(q->RecordCount(), kManyRows);

    // Closed and opened again on a new transaction: a new cursor, read on demand again.
    q->Close();
    q->Open();
    EXPECT_TRUE(tr.InTransaction());
    EXPECT_EQ(q->FetchedCount(), 50);
    q->Close();
    tr.Commit(); // nothing of the closed query is read
    EXPECT_FALSE(q->Active());

    // The statement of an open query runs a command only after its rows are read.
    q->Open();
    // The statement still feeds the open cursor, so executing it again would cut the reading
    // short; the remaining rows are read first.
    q->ExecSQL();
    EXPECT_TRUE(q->FetchedAll());
    EXPECT_EQ(q->RecordCount(), kManyRows);
}

TEST_P(LazyQueryTest, RowsReadDuringAHandlerOrAnObserverLeaveTheRecordWhole)
{
    // Each handler or observer reads every remaining row while the dataset is in the
    // middle of an operation: the row storage moves under it.
    auto q = Many(10);
    q->Open();
    q->SetRecNo(5);
    int writes = 0;
    q->OnUpdateRecord = [&](TUpdateKind, TUpdateAction& action) {
        ++writes;
        // RecordCount is called for its effect: it reads the remaining rows and makes the row
        // storage grow while Post is still working on row 5.
        q->RecordCount();
        action = TUpdateAction::Applied;
    };
    q->Edit();
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("cinco"));
    q->Post();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(q->FetchedAll());
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("cinco"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).OldValue(), Variant(QStringLiteral("cinco")));
    EXPECT_EQ(q->RecordValue(5, 1), Variant(QStringLiteral("cinco")));

    auto d = Many(10);
    d->Open();
    d->SetRecNo(10); // the last row read: the one after it is still to come
    d->OnUpdateRecord = [&](TUpdateKind, TUpdateAction& action) {
        d->FetchMore(5000);
        action = TUpdateAction::Applied;
    };
    d->Delete();
    // With row 10 gone, its place is taken by ID 11, which was read only during the delete, and
    // the total drops by one.
    EXPECT_EQ(Id(*d), 11);
    EXPECT_EQ(d->RecNo(), 10);
    EXPECT_EQ(d->RecordCount(), kManyRows - 1);

    // Observers told of an insert, an edit and a cancel read on meanwhile.
    auto o = Many(10);
    // Cached, so the post below leaves the change pending: the old value must still be "nome 3",
    // and CancelUpdates can bring it back.
    o->SetCachedUpdates(true);
    o->Open();
    o->SetRecNo(3);
    int reads = 0;
    o->AddObserver([&](TDataEvent event, TField*) {
        if (event == TDataEvent::StateChanged || event == TDataEvent::RecordChanged)
            reads += o->FetchMore(100);
    });
    o->Insert();
    o->FieldByName(QStringLiteral("ID")).SetAsInteger(-1);
    // The insert opened a row before row 3 while the observer kept reading. Cancelling must remove
    // that row and return to ID 3, with no row shifted.
    o->Cancel();
    EXPECT_EQ(Id(*o), 3);
    EXPECT_EQ(o->RecordValue(3, 0).toInt(), 3);
    o->Edit();
    o->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("três"));
    o->Post();
    // Guards the test itself: if the observer had read nothing, the checks around it would prove
    // nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(o->RecordValue(3, 1), Variant(QStringLiteral("três")));
    EXPECT_EQ(o->FieldByName(QStringLiteral("NOME")).OldValue(), Variant(QStringLiteral("nome 3")));
    o->CancelUpdates();
    EXPECT_EQ(o->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("nome 3"));
    EXPECT_EQ(o->RecordValue(4, 0).toInt(), 4);
}

// GoogleTest instantiates each parameterized suite by its own name. The derived fixtures aren't
// covered by the line for QueryTest, and a new one needs a line here to run.
INSTANTIATE_TEST_SUITE_P(Db, QueryTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Db, UpdateSQLTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Db, LazyQueryTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
