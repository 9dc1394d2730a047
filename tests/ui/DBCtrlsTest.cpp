/*
 * Checks a data-bound grid and a data-bound combo box in a window that is really shown, and proves
 * that widget and dataset stay in step in both directions. Each fixture builds and fills a
 * dataset, attaches the control to it and then activates the window, because the combo writes its
 * value on losing focus. The tests act through key and mouse events or through dataset calls, then
 * read back both the displayed text and the stored value. Record numbers count from 1 while rows
 * and columns of the model count from 0, so record 3 is row 2. The controls are detached at
 * tear-down, before the window and the dataset are destroyed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "core/Exceptions.h"
#include "ui/zvDBCtrls.h"
#include "platform/DataSet.h"

namespace {

using namespace core;
using namespace ui;
using controls_test::MessageBoxCloser;
using controls_test::ShowActive;
using platform::FieldType;
using platform::TDataSet;

// ---- grid -------------------------------------------------------------------------------

class DBGridTest : public ::testing::Test
{
protected:
    // Fields are declared before Open and the rows posted before the grid is attached, so the grid
    // first meets a complete dataset. A window that never becomes active fails the set-up, and the
    // test body is then not run.
    void SetUp() override
    {
        ds.AddField(QStringLiteral("CODIGO"), FieldType::Integer);
        ds.AddField(QStringLiteral("NOME"), FieldType::VarChar, 40);
        ds.AddField(QStringLiteral("PRECO"), FieldType::Numeric, 15, 2);
        ds.Open();
        Append(1, QStringLiteral("ARROZ"), 12.5);
        Append(2, QStringLiteral("FEIJÃO"), 8);
        Append(3, QStringLiteral("AÇÚCAR"), 4.25);
        // Appending leaves the cursor on the last row; the tests count on starting at record 1.
        ds.First();
        auto* layout = new QVBoxLayout(&window);
        grid = new TzvDBGrid(&window);
        layout->addWidget(grid);
        window.resize(420, 220);
        grid->SetDataSource(&ds);
        ASSERT_TRUE(ShowActive(window));
        grid->setFocus();
    }

    // Detaches the grid while both sides are still whole. The members are destroyed only
    // afterwards, in reverse order: first the window with its child grid, then the dataset.
    void TearDown() override { grid->SetDataSource(nullptr); }

    // Goes through the dataset's own append and post, so rows added during a test reach the grid
    // by the same notifications as any other change. The new record stays current afterwards.
    void Append(int codigo, const QString& nome, double preco)
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(nome);
        ds.FieldByName(QStringLiteral("PRECO")).SetAsFloat(preco);
        ds.Post();
    }

    // Reads the display role, the default of data(), so the result is the formatted text: a stored
    // 12.5 comes back as "12,50".
    QString Cell(int row, int column) const
    {
        return grid->model()->index(row, column).data().toString();
    }

    // The point is in viewport coordinates, so events that use it must be sent to
    // grid->viewport(), not to the grid, whose origin also takes in the titles.
    QPoint CellCenter(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    // Declared before the window so that it is destroyed after it; the window's controls never
    // outlive their data.
    TDataSet ds;
    QWidget window;
    // Owned by the window through the Qt parent, so no test may delete it.
    TzvDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, ShowsRecordsAsRowsAndFieldsAsColumns)
{
    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("FEIJÃO"));
    // Numbers with a scale show all their decimals, in the program's format.
    EXPECT_EQ(Cell(0, 2), QStringLiteral("12,50"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("4,25"));
    // The indicator marks the current record only.
    EXPECT_FALSE(grid->model()->headerData(0, Qt::Vertical).toString().isEmpty());
    EXPECT_TRUE(grid->model()->headerData(1, Qt::Vertical).toString().isEmpty());
    RenderWidgetToPng(&window, QStringLiteral("zvDBGrid"));
}

// Takes the cursor 3, 2, 1, each time from another side: the dataset moves to record 3 and the
// grid to row 2, the Up key brings the dataset to record 2, and a click on row 0 to record 1. The
// click also sets the current column.
TEST_F(DBGridTest, FollowsTheCursorBothWays)
{
    ds.SetRecNo(3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(ds.RecNo(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(0, 1));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().column(), 1);
}

// A fourth record lands in row 3 and takes the cursor along. Deleting the first one then moves
// FEIJÃO up from row 1 to row 0.
TEST_F(DBGridTest, FollowsRowsAddedAndRemoved)
{
    ds.Last();
    Append(4, QStringLiteral("SAL"), 2);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("SAL"));
    EXPECT_EQ(grid->currentIndex().row(), 3);
    ds.First();
    ds.Delete();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("FEIJÃO"));

    // With the controls disabled the grid hears of it once, at the end.
    int resets = 0;
    // The model outlives this body (the fixture resets it on tear-down): the connection
    // ends with the guard, before the counter goes.
    QObject guard;
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, &guard, [&] { ++resets; });
    // Closing, reopening and moving would each concern the grid. Between DisableControls and
    // EnableControls no reset may come through, and the enabling delivers exactly one.
    ds.DisableControls();
    ds.Close();
    ds.Open();
    ds.Last();
    EXPECT_EQ(resets, 0);
    ds.EnableControls();
    EXPECT_EQ(resets, 1);
    // The cursor moved while the grid was not listening, so the single reset must also bring it to
    // the current record.
    EXPECT_EQ(grid->currentIndex().row(), ds.RecNo() - 1);
}

// Follows an edit the way an operator makes it: F2 opens the cell's editor, the text is replaced,
// and Return commits it. The dataset must end in Browse with one post, still on record 2, which
// shows that the model edits and posts by itself.
TEST_F(DBGridTest, EditsAreWrittenBackThroughTheDataSet)
{
    int posts = 0;
    ds.AfterPost = [&] { ++posts; };
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    // F2 must have given the focus to a line edit; this check makes the static_cast below valid.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    static_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, QStringLiteral("FAVA"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the editor's text when it gets back
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("FAVA"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("FAVA"));
}

TEST_F(DBGridTest, ARefusedEditIsReportedAndDropped)
{
    ds.BeforePost = [] { throw EValidationError(QStringLiteral("Preço inválido")); };
    // Must exist before the call: setData does not return while its message box is open, and the
    // closer's timer dismisses the box from inside that nested event loop.
    MessageBoxCloser closer;
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 2), QStringLiteral("9,99")) == false);
    EXPECT_EQ(closer.count, 1);
    EXPECT_EQ(closer.text, QStringLiteral("Preço inválido"));
    // Browse together with the old 12.5 shows that the refused edit was cancelled, not left
    // pending in the record.
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("PRECO")).AsFloat(), 12.5);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("12,50"));

    // A read-only grid opens no editor at all.
    grid->SetReadOnly(true);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(grid->findChildren<QLineEdit*>().isEmpty());
    // The flag is checked besides the F2 key, since the view asks it before opening an editor by
    // whatever trigger.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
}

// The handlers record what they see at the moment they are called, so the test can tell that the
// grid has already done its own work by then.
TEST_F(DBGridTest, MouseEventsFireAfterTheGridsOwnHandling)
{
    struct Seen
    {
        QString what;
        Qt::MouseButton button;
        TShiftState shift;
        QPoint at;
        // Read from the dataset inside the handler. The cursor starts at record 1, so a 3 here
        // means the click on row 2 had moved it before the handler ran.
        int recNo;
    };
    std::vector<Seen> seen;
    grid->OnMouseDown = [&](TzvDBGrid* sender, Qt::MouseButton button, TShiftState shift, int x, int y) {
        EXPECT_EQ(sender, grid);
        seen.push_back({QStringLiteral("down"), button, shift, {x, y}, ds.RecNo()});
    };
    grid->OnMouseUp = [&](TzvDBGrid*, Qt::MouseButton button, TShiftState shift, int x, int y) {
        seen.push_back({QStringLiteral("up"), button, shift, {x, y}, ds.RecNo()});
    };
    int moves = 0;
    QPoint lastMove;
    grid->OnMouseMove = [&](TzvDBGrid*, TShiftState, int x, int y) {
        ++moves;
        lastMove = {x, y};
    };
    int dblClicks = 0;
    grid->OnDblClick = [&](TzvDBGrid*) { ++dblClicks; };

    const QPoint at = CellCenter(2, 0);
    // The click is sent in viewport coordinates but the handlers report grid coordinates; mapTo
    // adds the offset of the viewport within the grid.
    const QPoint inGrid = grid->viewport()->mapTo(grid, at);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // Fatal on purpose, as the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].what, QStringLiteral("down"));
    EXPECT_EQ(seen[0].button, Qt::LeftButton);
    EXPECT_TRUE(seen[0].shift.Keys & Qt::ControlModifier);
    EXPECT_TRUE(seen[0].shift.Buttons & Qt::LeftButton);
    EXPECT_EQ(seen[0].at, inGrid); // relative to the grid, titles included
    EXPECT_EQ(seen[0].recNo, 3);   // the click had already moved the cursor
    EXPECT_EQ(seen[1].what, QStringLiteral("up"));

    // Moves are reported with no button held, too.
    QTest::mouseMove(grid->viewport(), CellCenter(1, 1));
    EXPECT_GE(moves, 1);
    EXPECT_EQ(lastMove, grid->viewport()->mapTo(grid, CellCenter(1, 1)));

    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 1));
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(DBGridTest, TitleClickNamesTheColumn)
{
    std::vector<int> clicked;
    grid->OnTitleClick = [&](TzvDBGrid*, int column) { clicked.push_back(column); };
    QHeaderView* header = grid->horizontalHeader();
    // Aims at the middle of the second title. A section starting at 100 and 60 wide would give x =
    // 130; the position is relative to the header's viewport, which receives the click.
    const QPoint title(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_EQ(ds.RecNo(), 1); // a title click moves no cursor
}

// Takes a declared layout through reopening, saving and loading, then shows that a file that
// cannot be used leaves the columns as they were.
TEST_F(DBGridTest, DeclaredColumnsAndTheirLayoutFile)
{
    // Each entry gives field, title and width, and the list decides the order, so NOME comes
    // before CODIGO. The column of a field that does not exist is kept, and its width of 0 leaves
    // the size to the grid.
    grid->SetColumns({{QStringLiteral("NOME"), QStringLiteral("Descrição"), 180},
                      {QStringLiteral("CODIGO"), QStringLiteral("Cód."), 50},
                      {QStringLiteral("SUMIU"), QStringLiteral("Sem campo"), 0}});
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->ColumnTitle(0), QStringLiteral("Descrição"));
    EXPECT_EQ(grid->ColumnFieldName(1), QStringLiteral("CODIGO"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("ARROZ"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 2), QString()); // a field the dataset lacks shows nothing
    EXPECT_EQ(grid->columnWidth(0), 180);
    // The operator's widths survive the dataset reopening and reach the file.
    grid->horizontalHeader()->resizeSection(1, 77);
    ds.Close();
    ds.Open();
    EXPECT_EQ(grid->columnWidth(1), 77);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Grade.col"));
    grid->SaveColumnsToFile(path);

    TzvDBGrid other;
    other.SetDataSource(&ds);
    ASSERT_TRUE(other.LoadColumnsFromFile(path));
    // The file carries the widths on screen, not the declared ones: 77 after the resize instead of
    // 50, and for the column declared with 0 whatever width the grid gave it.
    const QList<TDBGridColumn> expected{{QStringLiteral("NOME"), QStringLiteral("Descrição"), 180},
                                        {QStringLiteral("CODIGO"), QStringLiteral("Cód."), 77},
                                        {QStringLiteral("SUMIU"), QStringLiteral("Sem campo"), grid->columnWidth(2)}};
    EXPECT_EQ(other.Columns(), expected);
    // The second grid is a local that dies at the end of the body, so it is detached by hand; the
    // fixture's tear-down knows only its own grid.
    other.SetDataSource(nullptr);

    // Missing and damaged files change nothing.
    TzvDBGrid third;
    third.SetDataSource(&ds);
    EXPECT_FALSE(third.LoadColumnsFromFile(dir.filePath(QStringLiteral("nada.col"))));
    QFile damaged(dir.filePath(QStringLiteral("ruim.col")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Well-formed JSON, but its only column names no field. The whole file is refused and the grid
    // keeps one column per field.
    damaged.write("{\"columns\": [{\"title\": \"sem campo\"}]}");
    damaged.close();
    EXPECT_FALSE(third.LoadColumnsFromFile(damaged.fileName()));
    EXPECT_EQ(third.model()->columnCount(), 3);
    EXPECT_EQ(third.ColumnTitle(0), QStringLiteral("CODIGO"));
    third.SetDataSource(nullptr);

    // An empty list goes back to one column per field.
    grid->SetColumns({});
    EXPECT_EQ(grid->ColumnFieldName(2), QStringLiteral("PRECO"));
}

TEST_F(DBGridTest, DisplayFormatsShowTheFieldsValuesAndOutliveALoadedLayout)
{
    TDataSet datas;
    datas.AddField(QStringLiteral("QUANDO"), FieldType::Timestamp);
    datas.Open();
    datas.Append();
    datas.FieldByName(QStringLiteral("QUANDO")).SetAsDateTime(DateTime::encodeDateTime(2026, 3, 2, 10, 30, 0, 0));
    datas.Post();
    // In these formats a lower-case mm after the day is the month: 2 March at 10:30 gives
    // 02/03/2026, not the 30 of the minutes.
    EXPECT_EQ(TDataSetModel::FormattedText(datas.FieldByName(QStringLiteral("QUANDO")), 1, QStringLiteral("dd/mm/yyyy")),
              QStringLiteral("02/03/2026"));
    datas.Close();

    struct Caso
    {
        const char* campo; // column 0 CODIGO (integer), 2 PRECO (numeric, 2 decimals)
        double valor;
        const char* formato;
        const char* texto;
    };
    // The patterns use a comma for thousands and a point for decimals, and the output swaps them.
    // One comma groups the whole number, so 1234567.89 gives 1.234.567,89. A 0 forces a digit and
    // a # before the point does not, hence ",50". Zeros pad but never cut: 123456 keeps its six
    // digits under five zeros, and the sign is not counted, so -7 under "000" gives -007.
    const Caso casos[] = {
        {"PRECO", 1234.5, "###,##0.00", "1.234,50"}, {"PRECO", 1234567.89, "###,##0.00", "1.234.567,89"},
        {"PRECO", 0.5, "###,##0.00", "0,50"},        {"PRECO", -1234.5, "###,##0.00", "-1.234,50"},
        {"PRECO", 0.5, "#.##", ",50"},               {"PRECO", 12.5, "0.0", "12,5"},
        {"CODIGO", 42, "00000", "00042"},            {"CODIGO", 123456, "00000", "123456"},
        {"CODIGO", -7, "000", "-007"},               {"CODIGO", 12, "", "12"},
    };
    // Every case rewrites the first record, so the cell to read is always in row 0.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formato);
        const QString campo = QString::fromLatin1(c.campo);
        ds.First();
        ds.Edit();
        if (campo == QStringLiteral("PRECO"))
            ds.FieldByName(campo).SetAsFloat(c.valor);
        else
            ds.FieldByName(campo).SetAsInteger(static_cast<int>(c.valor));
        ds.Post();
        grid->Model()->SetDisplayFormat(campo, QString::fromLatin1(c.formato));
        EXPECT_EQ(Cell(0, campo == QStringLiteral("PRECO") ? 2 : 0), QString::fromUtf8(c.texto));
        // Cleared so that the next case does not start with this one's format.
        grid->Model()->SetDisplayFormat(campo, QString());
    }

    // The format belongs to the field: a column layout loaded afterwards keeps it.
    grid->Model()->SetDisplayFormat(QStringLiteral("codigo"), QStringLiteral("00000"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Grade.col"));
    grid->SetColumns({{QStringLiteral("CODIGO"), QStringLiteral("Cód."), 50}});
    grid->SaveColumnsToFile(path);
    grid->SetColumns({});
    ASSERT_TRUE(grid->LoadColumnsFromFile(path));
    // Record 2 still shows its padded code after three changes of columns. The format was set
    // under the name "codigo" and applies to the field CODIGO, so the name is matched without
    // regard to case.
    EXPECT_EQ(Cell(1, 0), QStringLiteral("00002"));
}

// ---- value combo box ----------------------------------------------------------------------

class ValueComboTest : public ::testing::Test
{
protected:
    // Three records hold the codes F, J and X, but only F and J are given to the combo, which
    // makes record 3 the unknown code. NIVEL is left unset. The focus starts on the plain line
    // edit, so that entering the combo is a step of each test.
    void SetUp() override
    {
        ds.AddField(QStringLiteral("ATIPO"), FieldType::VarChar, 1);
        ds.AddField(QStringLiteral("NIVEL"), FieldType::Integer);
        ds.Open();
        for (const char* code : {"F", "J", "X"}) {
            ds.Append();
            ds.FieldByName(QStringLiteral("ATIPO")).SetAsString(QString::fromLatin1(code));
            ds.Post();
        }
        ds.First();

        auto* layout = new QVBoxLayout(&window);
        combo = new TzvDbValueCombobox(&window);
        combo->setObjectName(QStringLiteral("cboTipo"));
        other = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        // Texts and codes are paired by position: entry 0 is Física with F, entry 1 is Jurídica
        // with J.
        combo->SetItems({QStringLiteral("Física"), QStringLiteral("Jurídica")});
        combo->SetValues({QStringLiteral("F"), QStringLiteral("J")});
        combo->SetDataSource(&ds);
        combo->SetDataField(QStringLiteral("ATIPO"));
        ASSERT_TRUE(ShowActive(window));
        other->setFocus();
    }

    void TearDown() override { combo->SetDataSource(nullptr); }

    // Reads the field of the current record, pending edits included, so a value the combo has
    // written shows here before Post.
    QString Stored() const { return ds.FieldByName(QStringLiteral("ATIPO")).AsString(); }
    // An ASSERT in a helper ends only the helper: the test is marked as failed but its body goes
    // on.
    void Enter()
    {
        combo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(combo->hasFocus());
    }
    // Moving the focus away is what makes the combo write a pending choice into the field.
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(other->hasFocus());
    }

    TDataSet ds;
    QWidget window;
    TzvDbValueCombobox* combo = nullptr;
    QLineEdit* other = nullptr;
};

// An unknown code must stay visible. The editable style shows it as its text; the list style has
// no text of its own for it, so the text is empty and the code appears as the placeholder.
TEST_F(ValueComboTest, ShowsTheDescriptionOfTheStoredCode)
{
    struct Case
    {
        const char* name;
        TComboBoxStyle style;
        QStringList values;
        int recNo;
        QString shown;
        int index;
        bool unknown;
    };
    const QStringList two{QStringLiteral("F"), QStringLiteral("J")};
    const QStringList three{QStringLiteral("F"), QStringLiteral("J"), QStringLiteral("X")};
    const Case cases[] = {
        {"second code", csDropDown, two, 2, QStringLiteral("Jurídica"), 1, false},
        {"second code, list", csDropDownList, two, 2, QStringLiteral("Jurídica"), 1, false},
        // A code the list does not know shows as itself, not as a blank.
        {"unknown code", csDropDown, two, 3, QStringLiteral("X"), -1, true},
        {"unknown code, list", csDropDownList, two, 3, QString(), -1, true},
        // One code more than texts: the last code has no text to show.
        {"code without text", csDropDown, three, 3, QStringLiteral("X"), -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        combo->SetStyle(c.style);
        combo->SetValues(c.values);
        // Moving to the record makes the combo look up its code with the style and codes just set.
        ds.SetRecNo(c.recNo);
        EXPECT_EQ(combo->Text(), c.shown);
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(combo->ShowsUnknownCode(), c.unknown);
        if (c.unknown && c.style == csDropDownList) {
            EXPECT_EQ(combo->placeholderText(), QStringLiteral("X"));
        }
    }
    combo->SetStyle(csDropDownList);
    combo->SetValues(two);
    ds.SetRecNo(2);
    RenderWidgetToPng(&window, QStringLiteral("zvDbValueCombobox"));
}

// Separates the three moments of a choice: picking the entry only puts the dataset into Edit,
// leaving the control writes the code to the field, and Post stores the record.
TEST_F(ValueComboTest, ChoosingAnEntryStoresItsCodeOnLeaving)
{
    ds.SetRecNo(2); // "J"
    Enter();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->Text(), QStringLiteral("Física"));
    EXPECT_EQ(ds.State(), DataSetState::Edit); // the choice put the dataset into edit mode
    EXPECT_EQ(Stored(), QStringLiteral("J"));  // written when the control is left
    Leave();
    EXPECT_EQ(Stored(), QStringLiteral("F"));
    ds.Post();
    EXPECT_EQ(ds.RecordValue(2, 0).toString(), QStringLiteral("F"));
}

// The line edit is read-only until the first key puts the dataset into edit mode. On leaving,
// "jurídica" is matched to the entry whatever its case, J is stored, and the display takes the
// entry's own spelling.
TEST_F(ValueComboTest, TypedTextIsLookedUpInAnyCase)
{
    ds.SetRecNo(1); // "F"
    Enter();
    ASSERT_TRUE(combo->lineEdit()->isReadOnly()); // not editing yet
    combo->lineEdit()->selectAll();
    controls_test::Type(combo, QStringLiteral("jurídica"));
    EXPECT_FALSE(combo->lineEdit()->isReadOnly());
    Leave();
    EXPECT_EQ(Stored(), QStringLiteral("J"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Jurídica"));
    // A text that is no entry stores no code.
    Enter();
    combo->lineEdit()->selectAll();
    controls_test::Type(combo, QStringLiteral("ninguém"));
    Leave();
    EXPECT_EQ(Stored(), QString());
}

// Runs in both styles, because the code is held as text in one and as a placeholder in the other.
// Posting the record unchanged at the end of each pass gives the next one the same X to start
// from.
TEST_F(ValueComboTest, AnUnknownCodeIsKeptUntilTheOperatorPicksAnEntry)
{
    for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
        SCOPED_TRACE(style);
        combo->SetStyle(style);
        ds.SetRecNo(3); // "X"
        Enter();
        // Editing the record, moving about and even forcing a write keep the code.
        ds.Edit();
        // Asks for a write although nothing was picked; the field must still hold X.
        combo->UpdateRecord();
        Leave();
        Enter();
        if (style == csDropDown) {
            // Typing something that is no entry is no choice either.
            combo->lineEdit()->end(false);
            controls_test::Type(combo, QStringLiteral("Y"));
            // The text goes from X to XY and back to X, so the operator has typed but ends on the
            // code that was there.
            QTest::keyClick(combo, Qt::Key_Backspace);
        }
        Leave();
        EXPECT_EQ(Stored(), QStringLiteral("X"));
        ds.Post();
        EXPECT_EQ(ds.RecordValue(3, 0).toString(), QStringLiteral("X"));
        EXPECT_TRUE(combo->ShowsUnknownCode());
    }
    // Picking an entry replaces it.
    Enter();
    // The loop ended in the list style with no entry selected, so Down picks the first one, which
    // stores F.
    QTest::keyClick(combo, Qt::Key_Down);
    Leave();
    EXPECT_EQ(Stored(), QStringLiteral("F"));
    EXPECT_FALSE(combo->ShowsUnknownCode());
}

// Esc must undo the display and also drop the pending write; otherwise leaving the combo would
// still store J.
TEST_F(ValueComboTest, EscBringsTheStoredValueBack)
{
    ds.SetRecNo(1); // "F"
    Enter();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->Text(), QStringLiteral("Jurídica"));
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->Text(), QStringLiteral("Física"));
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("Física"));
    Leave();
    EXPECT_EQ(Stored(), QStringLiteral("F")); // nothing left to write
}

TEST_F(ValueComboTest, NothingChangesWhileTheDataSetCannotBeEdited)
{
    combo->SetStyle(csDropDownList);
    combo->SetReadOnly(true);
    ds.SetRecNo(2);
    Enter();
    // Each of these keys could select another entry in an ordinary combo box, the letter F by
    // matching Física. The index must stay on Jurídica.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_F})
        QTest::keyClick(combo, key);
    EXPECT_EQ(combo->currentIndex(), 1);
    QTest::mouseClick(combo, Qt::LeftButton);
    EXPECT_FALSE(combo->view()->isVisible()); // the click that would open the list is swallowed
    Leave();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(Stored(), QStringLiteral("J"));

    // A closed dataset: no field, an empty display.
    combo->SetReadOnly(false);
    // Without an open dataset the combo has no field, and both places where a code can show, text
    // and placeholder, must be blank.
    ds.Close();
    EXPECT_EQ(combo->Field(), nullptr);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_TRUE(combo->placeholderText().isEmpty());
    ds.Open();
}

// The field's type filters the keys: a letter is dropped before it can put the dataset into edit
// mode, while a digit is accepted and starts the edit.
TEST_F(ValueComboTest, ANumericFieldRefusesLetters)
{
    combo->SetValues({QStringLiteral("1"), QStringLiteral("2")});
    combo->SetDataField(QStringLiteral("NIVEL"));
    Enter();
    QTest::keyClick(combo, Qt::Key_A);
    EXPECT_EQ(ds.State(), DataSetState::Browse); // discarded before anything happened
    EXPECT_EQ(combo->Text(), QString());
    QTest::keyClick(combo, Qt::Key_2);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(combo->Text(), QStringLiteral("2"));
    Leave();
    // Typed text is compared with the entries' texts, not with their codes. The 2 matches neither
    // Física nor Jurídica, so no code is stored and the field reads as 0.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NIVEL")).AsInteger(), 0); // "2" is no entry's text
    Enter();
    combo->lineEdit()->selectAll();
    controls_test::Type(combo, QStringLiteral("jurídica"));
    EXPECT_EQ(combo->Text(), QString()); // letters never reach a number field
}

// Changing either list must repeat the lookup without the cursor moving. With X as second code the
// record shows the second text, Jurídica, and then Estrangeiro once the texts are replaced.
TEST_F(ValueComboTest, SettingTheListsShowsTheFieldAgain)
{
    ds.SetRecNo(3); // "X"
    EXPECT_TRUE(combo->ShowsUnknownCode());
    combo->SetValues({QStringLiteral("F"), QStringLiteral("X")});
    EXPECT_EQ(combo->Text(), QStringLiteral("Jurídica"));
    combo->SetItems({QStringLiteral("Pessoa física"), QStringLiteral("Estrangeiro")});
    EXPECT_EQ(combo->Text(), QStringLiteral("Estrangeiro"));
    EXPECT_EQ(combo->Items(), (QStringList{QStringLiteral("Pessoa física"), QStringLiteral("Estrangeiro")}));
    // No test sets this count, so 8 is the control's default.
    EXPECT_EQ(combo->DropDownCount(), 8);
}

} // namespace
