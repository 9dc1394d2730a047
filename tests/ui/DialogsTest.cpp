/*
 * Drives the application's dialogs through key and mouse events and checks what they answer, show
 * and leave behind: the operator message box, the dialog bases, the status window, the splash, the
 * password prompt and the one-line boxes. A modal call blocks its test, so a WhenModal driver is
 * set up first and its callback acts on the box while the call is still running. The callback
 * copies what it sees into locals of the test, and most checks run on those copies once the call
 * has returned. The status window and the splash return at once and are checked in a straight
 * line. The splash helpers share one current splash, which has to be freed before a test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"
#include "ui/ForegroundWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PasswordDialog.h"
#include "ui/Splash.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

namespace {

using namespace ui;
using controls_test::EnterAsTabGuard;
using controls_test::ShowActive;
using controls_test::WhenModal;

// A key typed where the window's focus is.
void Type(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The target is looked up again on each call, so after a Tab the next key goes to the control
    // that has just taken the focus. A window without a focus widget gets the key itself, which
    // still exercises its own key handling.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, mods);
}

// An empty result means either that nothing has the focus or that the focused control has no
// object name. Controls whose focus is checked therefore need setObjectName, as the dialogs below
// do for their fields.
QString FocusName(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget()->objectName() : QString();
}

// ---- Operator message box ---------------------------------------------------------------

struct KeyAnswerCase
{
    // One row: the buttons offered, the keys typed in order, and the modal result Execute must
    // return after the last of them.
    const char* name;
    TMsgDlgButtons buttons;
    std::vector<Qt::Key> keys;
    int expected;
};

TEST(DlgMsgOperador, AnsweredByKey)
{
    const KeyAnswerCase cases[] = {
        {"ok-cancel enter", mbOK | mbCancel, {Qt::Key_Return}, mrOk},
        {"ok-cancel esc", mbOK | mbCancel, {Qt::Key_Escape}, mrCancel},
        {"yes-no enter", mbYesNo, {Qt::Key_Return}, mrYes},
        {"yes-no esc", mbYesNo, {Qt::Key_Escape}, mrNo},
        {"yes-no-cancel esc", mbYesNoCancel, {Qt::Key_Escape}, mrCancel},
        {"ok alone esc", mbOK, {Qt::Key_Escape}, mrOk},
        {"empty set gets ok", TMsgDlgButtons(), {Qt::Key_Return}, mrOk},
        // Retry is the default; nothing answers Esc, so the box waits for Enter.
        {"abort-retry-ignore", mbAbort | mbRetry | mbIgnore, {Qt::Key_Escape, Qt::Key_Enter}, mrRetry},
        // Tab leaves the default button: Enter answers with the focused one.
        {"yes-no tab enter", mbYesNo, {Qt::Key_Tab, Qt::Key_Return}, mrNo},
        // Accelerator letter of "&Não".
        {"yes-no letter", mbYesNo, {Qt::Key_N}, mrNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer turns null when its object is destroyed, so it can be tested after Execute
        // returns, when a plain pointer to the box would dangle.
        QPointer<TfrmDlgMsgOperador> seen;
        bool stillOpenAfterFirstKey = false;
        WhenModal<TfrmDlgMsgOperador> driver([&](TfrmDlgMsgOperador* box) {
            seen = box;
            for (size_t i = 0; i < c.keys.size(); ++i) {
                Type(box, c.keys[i]);
                if (i == 0)
                    stillOpenAfterFirstKey = box->isVisible();
            }
        });
        const int result = TfrmDlgMsgOperador::Execute(QStringLiteral("Confirma?"), QStringLiteral("Teste"),
                                                       mtConfirmation, c.buttons);
        EXPECT_TRUE(driver.ran);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(seen.isNull()) << "closing frees the box";
        // Only the abort-retry-ignore row passes this condition: two keys, the first of them Esc.
        // It proves that Esc was ignored and that the result came from Enter.
        if (c.keys.size() > 1 && c.keys[0] == Qt::Key_Escape) {
            EXPECT_TRUE(stillOpenAfterFirstKey);
        }
    }
}

TEST(DlgMsgOperador, ButtonsStandRightAlignedInTableOrder)
{
    QStringList captions;
    QList<int> rights;
    int formWidth = 0;
    int bottomTop = 0;
    QList<int> tops;
    WhenModal<TfrmDlgMsgOperador> driver([&](TfrmDlgMsgOperador* box) {
        formWidth = box->width();
        bottomTop = box->shpBottom->y();
        QList<TzvButton*> buttons = box->findChildren<TzvButton*>();
        // findChildren does not list the buttons by position, so they are sorted by x to read the
        // captions from left to right as the operator sees them.
        std::sort(buttons.begin(), buttons.end(), [](TzvButton* a, TzvButton* b) { return a->x() < b->x(); });
        for (TzvButton* b : buttons) {
            captions << b->Caption();
            // QRect::right() is x + width - 1, the last column inside the button. Adding 1 gives
            // the edge itself, so the distances below come out as round numbers.
            rights << b->geometry().right() + 1;
            tops << b->y();
        }
        Type(box, Qt::Key_Escape);
    });
    // Given out of order: the table decides the order on the screen.
    TfrmDlgMsgOperador::Execute(QStringLiteral("x"), QStringLiteral("t"), mtInformation,
                                mbHelp | mbCancel | mbOK | mbYesToAll | mbNo | mbYes);
    EXPECT_EQ(captions, (QStringList{"&Sim", "&Não", "&Ok", "&Cancelar", "Sim p/ todos", "Aj&uda"}));
    // Stops the test here if buttons are missing, because the loop below indexes rights and tops,
    // which were filled together, up to 5.
    ASSERT_EQ(rights.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // The last button ends 9 pixels from the form's right edge and each one before it ends 75
        // pixels further left. For i = 5 that is formWidth - 9, for i = 0 it is formWidth - 9 -
        // 375.
        EXPECT_EQ(rights[i], formWidth - 9 - (5 - i) * 75) << i;
        EXPECT_EQ(tops[i], bottomTop + 20);
    }
}

TEST(DlgMsgOperador, TitleIconAndMessageLayout)
{
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    struct Case
    {
        const char* name;
        QString title;
        QString message;
        TMsgDlgType type;
        QString shownTitle;
        bool leftAligned;
        bool capped;
    };
    // Twenty lines joined by CRLF hold 19 breaks. The label must show them as 19 plain line feeds
    // with no carriage return left, which is counted below.
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("Linha %1 da mensagem").arg(i);
    // A title of spaces only counts as blank and is replaced by the caption of the message type,
    // here "Aviso" for mtWarning. The message with several lines is left-aligned and the single
    // lines are centred. The 400 letters without a space would run past the screen, so the width
    // stops at its limit.
    const Case cases[] = {
        {"blank title", QStringLiteral("   "), QStringLiteral("Uma linha"), mtWarning, QStringLiteral("Aviso"), false, false},
        {"crlf lines", QStringLiteral("Erro"), lines.join(QStringLiteral("\r\n")), mtError, QStringLiteral("Erro"), true, false},
        {"very long line", QStringLiteral("Info"), QString(400, u'W'), mtInformation, QStringLiteral("Info"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        Qt::Alignment alignment;
        QSize size;
        QString text;
        bool hasIcon = false;
        WhenModal<TfrmDlgMsgOperador> driver([&](TfrmDlgMsgOperador* box) {
            title = box->lblTitulo->Caption();
            alignment = box->lblMensagem->alignment();
            size = box->size();
            text = box->lblMensagem->text();
            hasIcon = !box->imgIcon->pixmap().isNull();
            Type(box, Qt::Key_Return);
        });
        TfrmDlgMsgOperador::Execute(c.message, c.title, c.type, mbOK);
        EXPECT_EQ(title, c.shownTitle);
        EXPECT_TRUE(hasIcon);
        EXPECT_EQ(bool(alignment & Qt::AlignLeft), c.leftAligned);
        EXPECT_EQ(bool(alignment & Qt::AlignHCenter), !c.leftAligned);
        EXPECT_LE(size.width(), screenWidth - 30);
        // Every row must stay within the screen width less 30 pixels. The long line must also
        // reach that limit exactly, which shows that the cap and not the text decided the width.
        if (c.capped) {
            EXPECT_EQ(size.width(), screenWidth - 30);
        }
        if (c.leftAligned) {
            // Twenty lines do not fit the designed 227 pixels: the box grew to hold them.
            EXPECT_GT(size.height(), 227);
            EXPECT_EQ(text.count(u'\n'), 19);
            EXPECT_FALSE(text.contains(u'\r'));
        }
    }
}

TEST(DlgMsgOperador, DefaultFrameLeavesWithTheFocus)
{
    // Both flags start at the opposite of what is expected, so the test fails if the callback does
    // not run.
    bool before = false;
    bool after = true;
    WhenModal<TfrmDlgMsgOperador> driver([&](TfrmDlgMsgOperador* box) {
        auto* yes = box->findChild<TzvButton*>(QStringLiteral("btnYes"));
        // Focus only leaves a control of the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        before = yes->Default();
        Type(box, Qt::Key_Tab);
        after = yes->Default();
        Type(box, Qt::Key_Escape);
    });
    TfrmDlgMsgOperador::Execute(QStringLiteral("x"), QStringLiteral("t"), mtConfirmation, mbYesNo);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
}

TEST(DlgMsgOperador, CtrlCCopiesTitleMessageAndCaptions)
{
    // Emptied first, so the text compared at the end cannot be left over from an earlier copy.
    QGuiApplication::clipboard()->clear();
    QString rendered;
    WhenModal<TfrmDlgMsgOperador> driver([&](TfrmDlgMsgOperador* box) {
        // Rendered before any key is typed, while the box is still open; the Esc below closes it.
        rendered = RenderWidgetToPng(box, QStringLiteral("DlgMsgOperador"));
        Type(box, Qt::Key_C, Qt::ControlModifier);
        Type(box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone: ignored
        Type(box, Qt::Key_Escape);
    });
    const int result = TfrmDlgMsgOperador::Execute(QStringLiteral("Deseja continuar?"), QStringLiteral("Erro"),
                                                   mtError, mbYesNo);
    EXPECT_EQ(result, mrNo);
    // A rule of 27 dashes stands before the title, between the parts and after the captions. Each
    // caption is followed by three spaces, the last one too, and is copied without its accelerator
    // mark: "&Sim" becomes "Sim".
    const QString s = QString(27, u'-') + u'\n';
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              s + "Erro\n" + s + "Deseja continuar?\n" + s + QStringLiteral("Sim   Não   \n") + s);
    EXPECT_FALSE(rendered.isEmpty()) << "render of the box left in the build folder";
}

// ---- Dialog bases -----------------------------------------------------------------------

class EditDialog : public TfrmDlgOkCancelHelp
{
public:
    // The base constructor has already run and made the three buttons, so these fields are created
    // after them. Qt's default tab order follows creation, yet the fields must come first when
    // tabbing; the tab order test below relies on this arrangement.
    EditDialog()
    {
        edt1 = new QLineEdit(this);
        edt1->setObjectName(QStringLiteral("edt1"));
        edt1->setGeometry(10, 10, 100, 22);
        edt2 = new QLineEdit(this);
        edt2->setObjectName(QStringLiteral("edt2"));
        edt2->setGeometry(10, 40, 100, 22);
        memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("memo"));
        memo->setGeometry(10, 70, 200, 80);
        // Without this a plain text edit takes Tab as a character, and walking the dialog with Tab
        // would stop at the memo.
        memo->setTabChangesFocus(true);
    }
    // The dialog owns the three controls through their Qt parent, so the pointers are for access
    // only and must not be deleted.
    QLineEdit* edt1;
    QLineEdit* edt2;
    QPlainTextEdit* memo;
};

TEST(DlgGeneric, EnterMovesFocusOnlyWhenTheProviderSaysSo)
{
    struct Case
    {
        const char* name;
        bool enterAsTab;
        const char* from;
        const char* expectedFocus;
    };
    // With the switch on, Enter acts as Tab: from edt1 to edt2, from Ok to Cancela without
    // clicking it, and from the last button round to the first field. The memo is the exception
    // and takes the key as a line break. With the switch off, Enter in edt1 moves nothing.
    const Case cases[] = {
        {"edit to edit", true, "edt1", "edt2"},
        {"edit to memo", true, "edt2", "memo"},
        {"memo keeps Enter", true, "memo", "memo"},
        {"button to button", true, "btnOk", "btnCancela"},
        {"wraps to the first", true, "btnAjuda", "edt1"},
        {"switch off", false, "edt1", "edt1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row runs under its own setting. It stands before
        // the dialog, which is therefore destroyed first.
        EnterAsTabGuard guard(c.enterAsTab);
        EditDialog dlg;
        ASSERT_TRUE(ShowActive(dlg));
        dlg.findChild<QWidget*>(QString::fromLatin1(c.from))->setFocus();
        Type(&dlg, Qt::Key_Return);
        EXPECT_EQ(FocusName(&dlg), QString::fromLatin1(c.expectedFocus));
        EXPECT_TRUE(dlg.isVisible());
        if (QString::fromLatin1(c.from) == "memo") {
            EXPECT_EQ(dlg.memo->toPlainText(), QStringLiteral("\n")) << "the memo got its line break";
        }
    }
}

TEST(DlgGeneric, EscWithoutACancelButtonKeepsTheFormAndClosingIsCancel)
{
    // The bare base form has no button to stand for cancel, so Esc finds nothing to press and
    // exec() goes on running. The callback must close the form itself, and closing comes back as
    // mrCancel.
    TfrmDlgGeneric dlg;
    auto* edit = new QLineEdit(&dlg);
    edit->setFocus();
    bool openAfterEsc = false;
    WhenModal<TfrmDlgGeneric> driver([&](TfrmDlgGeneric* d) {
        Type(d, Qt::Key_Escape);
        openAfterEsc = d->isVisible();
        d->close();
    });
    EXPECT_EQ(dlg.exec(), mrCancel);
    EXPECT_TRUE(openAfterEsc);
}

TEST(DlgGeneric, EnterReachesTheDefaultButtonWhenTheSwitchIsOff)
{
    EnterAsTabGuard guard(false);
    EditDialog dlg;
    // Ok is made the default by hand and the focus is put on a field, so an mrOk result can only
    // come from Enter travelling from the field to the default button.
    dlg.btnOk->SetDefault(true);
    dlg.edt1->setFocus();
    WhenModal<TfrmDlgOkCancelHelp> driver([](TfrmDlgOkCancelHelp* d) { Type(d, Qt::Key_Return); });
    EXPECT_EQ(dlg.exec(), mrOk);
}

TEST(DlgGeneric, MemoAndGridControlsKeepEnter)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* memo = new QTextEdit(&window);
    auto* plain = new QPlainTextEdit(&window);
    auto* grid = new QTableWidget(2, 2, &window);
    // A line edit inside the grid's viewport, where a table puts its cell editors. It must count
    // as part of the grid, although the line edit standing directly on the window does not: the
    // answer depends on the parents as well as on the class.
    auto* cellEditor = new QLineEdit(grid->viewport());
    EXPECT_FALSE(IsMemoOrGrid(edit));
    EXPECT_FALSE(IsMemoOrGrid(nullptr));
    EXPECT_TRUE(IsMemoOrGrid(memo));
    EXPECT_TRUE(IsMemoOrGrid(plain));
    EXPECT_TRUE(IsMemoOrGrid(grid));
    EXPECT_TRUE(IsMemoOrGrid(cellEditor));
}

TEST(DlgGeneric, OkCancelHelpAnswersByKey)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    // The switch is on in every row, so a plain Enter would only move the focus; with Ctrl it
    // confirms from any field. The keypad key arrives with KeypadModifier set as well, so testing
    // for Ctrl as the only modifier would miss it.
    const Case cases[] = {
        {"esc cancels", Qt::Key_Escape, Qt::NoModifier, mrCancel},
        {"ctrl+enter clicks ok", Qt::Key_Return, Qt::ControlModifier, mrOk},
        {"ctrl+keypad enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, mrOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterAsTabGuard guard(true);
        EditDialog dlg;
        int okClicks = 0;
        // Counts clicks to show that Ctrl+Enter goes through the Ok button, running its OnClick
        // handlers exactly once, instead of just closing the dialog with mrOk. Esc must give no
        // click.
        QObject::connect(dlg.btnOk, &TzvButton::OnClick, [&] { ++okClicks; });
        dlg.edt2->setFocus();
        WhenModal<TfrmDlgOkCancelHelp> driver([&](TfrmDlgOkCancelHelp* d) { Type(d, c.key, c.mods); });
        EXPECT_EQ(dlg.exec(), c.expected);
        EXPECT_EQ(okClicks, c.expected == mrOk ? 1 : 0);
    }
}

TEST(DlgGeneric, ButtonsComeLastInTheTabOrderAndFollowTheCorner)
{
    EditDialog dlg;
    ASSERT_TRUE(ShowActive(dlg));
    dlg.edt1->setFocus();
    QStringList order;
    // The name is noted before each Tab, so the first entry is the starting field and six rounds
    // list the six stops once.
    for (int i = 0; i < 6; ++i) {
        order << FocusName(&dlg);
        Type(&dlg, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"edt1", "edt2", "memo", "btnOk", "btnCancela", "btnAjuda"}));
    EXPECT_EQ(dlg.size(), QSize(428, 255));
    EXPECT_EQ(dlg.btnAjuda->geometry(), QRect(345, 223, 75, 25));
    EXPECT_EQ(dlg.btnOk->Caption(), QStringLiteral("Ok"));
    EXPECT_EQ(dlg.btnCancela->Caption(), QStringLiteral("Cancela"));
    EXPECT_EQ(dlg.btnAjuda->Caption(), QStringLiteral("Ajuda"));
    dlg.setFixedSize(500, 300);
    QCoreApplication::processEvents();
    // The form grew from 428 to 500 wide and from 255 to 300 high. The button moves by the same 72
    // and 45 pixels, to (417, 268), and keeps its size, so its distance to the bottom right corner
    // stays the same.
    EXPECT_EQ(dlg.btnAjuda->geometry(), QRect(345 + 72, 223 + 45, 75, 25));
}

// A till dialog whose last control created takes no focus (a note under the fields), as the
// till's dialogs end.
class FieldsDialog : public TfrmDlgOkCancelHelpCaixa
{
public:
    FieldsDialog()
    {
        setWindowTitle(QStringLiteral("Campos"));
        edt1 = new QLineEdit(this);
        edt1->setObjectName(QStringLiteral("edt1"));
        edt1->setGeometry(10, 70, 100, 22);
        edt2 = new QLineEdit(this);
        edt2->setObjectName(QStringLiteral("edt2"));
        edt2->setGeometry(10, 100, 100, 22);
        // A QLabel takes no focus by default, so although the note is the last child created it is
        // no stop in the tab order.
        auto* note = new QLabel(QStringLiteral("*Campos obrigatórios"), this);
        note->setGeometry(10, 130, 200, 16);
    }
    QLineEdit* edt1;
    QLineEdit* edt2;
};

TEST(DlgGeneric, OpensOnTheFirstFieldWhenTheLastControlTakesNoFocus)
{
    FieldsDialog dlg;
    ASSERT_TRUE(ShowActive(dlg));
    // The test sets no focus itself, so the first name noted is the field the dialog chose on
    // opening. There are five stops, and the sixth entry shows the walk coming back to edt1.
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        order << FocusName(&dlg);
        Type(&dlg, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"edt1", "edt2", "btnOk", "btnCancela", "btnAjuda", "edt1"}));
}

TEST(DlgGeneric, EnterWalksTheFieldsAndStandsForOkOnTheLast)
{
    struct Case
    {
        const char* name;
        bool okDefault;
        bool okEnabled;
        const char* from;
        const char* expectedFocus; // where the focus is after one Enter, the dialog still open
        int expectedClicks;
    };
    // An enabled default Ok wins from any field. Otherwise Enter goes to the next field, and on
    // the last one it clicks Ok if Ok is enabled. With Ok disabled the focus stays on edt2 and
    // does not pass on to the buttons. A null expectedFocus marks the rows where the dialog closes
    // with mrOk.
    const Case cases[] = {
        {"first field to the next", false, true, "edt1", "edt2", 0},
        {"the last field clicks Ok", false, true, "edt2", nullptr, 1},
        {"a disabled Ok keeps the last field", false, false, "edt2", "edt2", 0},
        {"a default Ok answers from any field", true, true, "edt1", nullptr, 1},
        {"a disabled default lets the walk on", true, false, "edt1", "edt2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterAsTabGuard guard(true);
        FieldsDialog dlg;
        dlg.btnOk->SetDefault(c.okDefault);
        dlg.btnOk->setEnabled(c.okEnabled);
        int clicks = 0;
        QObject::connect(dlg.btnOk, &TzvButton::OnClick, [&] { ++clicks; });
        QString focus;
        bool open = false;
        WhenModal<TfrmDlgOkCancelHelpCaixa> driver([&](TfrmDlgOkCancelHelpCaixa* d) {
            // The focus moves for real only inside the active window, so the dialog is activated
            // before the starting field is chosen.
            QApplication::setActiveWindow(d);
            d->findChild<QWidget*>(QString::fromLatin1(c.from))->setFocus();
            Type(d, Qt::Key_Return);
            open = d->isVisible();
            focus = FocusName(d);
            // Rows in which Enter only moves the focus leave exec() running, so the callback has
            // to end it. The visibility and the focus are read beforehand, since closing would
            // change them.
            if (open)
                d->done(mrCancel);
        });
        const int result = dlg.exec();
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(clicks, c.expectedClicks);
        if (c.expectedFocus) {
            EXPECT_TRUE(open);
            EXPECT_EQ(focus, QString::fromLatin1(c.expectedFocus));
        } else {
            EXPECT_EQ(result, mrOk);
        }
    }
}

class TillDialog : public TfrmDlgOkCancelHelpCaixa
{
public:
    // The title is set after the base constructor has finished, so the base cannot copy it there;
    // the title label has to pick the caption up later, by the time the dialog is shown.
    TillDialog() { setWindowTitle(QStringLiteral("Abertura do Caixa")); }
};

TEST(DlgGeneric, CaixaTakesTheCaptionAsTitleAndIsDraggedByAFreePoint)
{
    TillDialog dlg;
    ASSERT_TRUE(ShowActive(dlg));
    EXPECT_EQ(dlg.lblTitulo->Caption(), QStringLiteral("Abertura do Caixa"));
    EXPECT_EQ(dlg.btnOk->y(), 227);
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    RenderWidgetToPng(&dlg, QStringLiteral("DlgOkCancelHelpCaixa"));

    const QPoint before = dlg.pos();
    // Pressed on the client shape, where no control takes the press: the window follows.
    const QPoint grab(200, 70);
    // The points are relative to the shape, not to the screen. Dragging from (200, 70) to (230,
    // 90) must shift the window by the same (30, 20), and the release must add nothing to that.
    QTest::mousePress(dlg.shpClient, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(dlg.shpClient, grab + QPoint(30, 20));
    QTest::mouseRelease(dlg.shpClient, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 20));
    EXPECT_EQ(dlg.pos(), before + QPoint(30, 20));
}

TEST(DlgGeneric, AppHeaderShowsProductAndVersion)
{
    TfrmDlgOkCancelHelpApp dlg;
    dlg.show();
    // The product name, four spaces and a version of four numbers. The numbers are matched by
    // pattern, so a new version does not break the test.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Vendalux    \\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(dlg.lblProductName->Caption())
                    .hasMatch())
        << dlg.lblProductName->Caption().toStdString();
    EXPECT_EQ(dlg.lblAppDescription->Caption(), QStringLiteral("Sistema de Controle para empresas comerciais"));
    EXPECT_EQ(dlg.shpMain->Brush(), QColor(87, 108, 147));
    EXPECT_EQ(dlg.shpMain->geometry(), QRect(0, 0, 428, 42));
}

// ---- Status window ----------------------------------------------------------------------

TEST(StatusDialog, ButtonOnlyWithACancelEvent)
{
    // The call returns with the window already on screen, so no WhenModal driver is needed. A
    // button caption alone does not bring up the button; that takes the callback, which is left
    // out here.
    TfrmDlgStatus* plain = ShowStatusDialog(QStringLiteral("Aguarde..."), QStringLiteral("Interromper"));
    QPointer<TfrmDlgStatus> guard = plain;
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(plain->btnCancelar->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), plain) << "no input reaches other windows";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Vendalux \\d+\\.\\d+ - Sistema de Automação Comercial$"))
                    .match(plain->lblTitulo->Caption())
                    .hasMatch());
    Type(plain, Qt::Key_Escape);
    EXPECT_TRUE(plain->isVisible()) << "only HideAndFree closes it";
    plain->HideAndFree();
    EXPECT_FALSE(plain->isVisible());
    // HideAndFree hides at once, but the object must still be alive for the visibility check
    // above. Its deletion is posted, and sending the deferred deletes here runs it without going
    // back to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(StatusDialog, MessageUpdatesAndInterruption)
{
    // The callback writes to these locals by reference, so the window must be gone before they
    // are; the last lines of the test see to that.
    int fired = 0;
    TfrmDlgStatus* sender = nullptr;
    TfrmDlgStatus* dlg = ShowStatusDialog(QStringLiteral("Importando produtos"), QStringLiteral("Interromper"),
                                          [&](TfrmDlgStatus* s) {
                                              ++fired;
                                              sender = s;
                                          });
    EXPECT_EQ(dlg->Label1->text(), QStringLiteral("Importando produtos"));
    ASSERT_TRUE(dlg->btnCancelar->isVisible());
    EXPECT_EQ(dlg->btnCancelar->Caption(), QStringLiteral("Interromper"));
    // The label is read straight after each call with no event processing in between, so
    // SetMessage must change the text before it returns.
    for (int i = 1; i <= 3; ++i) {
        const QString text = QStringLiteral("Produto %1 de 3").arg(i);
        dlg->SetMessage(text);
        EXPECT_EQ(dlg->Label1->text(), text);
    }
    RenderWidgetToPng(dlg, QStringLiteral("DlgStatus"));
    // The operator interrupts from the keyboard: the button holds the focus.
    EXPECT_EQ(dlg->focusWidget(), dlg->btnCancelar);
    // Space presses the focused button. The callback must fire once with this very window as its
    // argument, and the window must stay open until HideAndFree.
    Type(dlg, Qt::Key_Space);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sender, dlg);
    EXPECT_TRUE(dlg->isVisible()) << "the caller decides what interrupting means";
    dlg->HideAndFree();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A shape that says it paints every pixel lets what lies under it go unpainted: it must cover
// its whole rectangle, and only then say so.
TEST(Shape, ClaimsToCoverItsRectangleOnlyWhenItPaintsEveryPixel)
{
    struct Caso
    {
        const char* nome;
        TShapeType forma;
        QColor brush, pen;
        bool opaco;
    };
    // Only the rectangle with solid brush and pen covers everything. Rounded corners leave pixels
    // out, a brush with alpha 128 lets the background show through, and a pen with alpha 0 leaves
    // the border unpainted.
    const Caso casos[] = {
        {"rectangle", stRectangle, QColor(207, 228, 239), QColor(79, 138, 198), true},
        {"rounded", stRoundRect, QColor(45, 108, 172), QColor(105, 105, 105), false},
        {"see-through brush", stRectangle, QColor(207, 228, 239, 128), QColor(79, 138, 198), false},
        {"see-through pen", stRectangle, QColor(207, 228, 239), QColor(79, 138, 198, 0), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TShape shape(nullptr, c.forma);
        shape.SetBrush(c.brush);
        shape.SetPen(c.pen);
        shape.resize(37, 21);
        EXPECT_EQ(shape.testAttribute(Qt::WA_OpaquePaintEvent), c.opaco);
        // The image starts fully transparent, so a pixel that is skipped or only partly covered
        // keeps an alpha below 255 and the scan below finds it.
        QImage imagem(shape.size(), QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        // DrawWindowBackground, which is among the default flags, is left out: a background filled
        // in first would hide the gaps the test looks for.
        shape.render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
        bool cobre = true;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                cobre = cobre && qAlpha(imagem.pixel(x, y)) == 255;
        // The check goes one way: a shape that makes the claim must cover every pixel, while the
        // others are held only to not making it.
        if (c.opaco)
            EXPECT_TRUE(cobre);
    }
    // Changing to a round shape takes the claim back.
    TShape shape;
    EXPECT_TRUE(shape.testAttribute(Qt::WA_OpaquePaintEvent));
    // The claim must be worked out again whenever the shape changes, not just on construction, or
    // the corners would keep stale pixels.
    shape.SetShape(stRoundRect);
    EXPECT_FALSE(shape.testAttribute(Qt::WA_OpaquePaintEvent));
}

// Each stage of a sale's closing writes its message: only the message repaints, not the title
// band whose rounded edge lies under the client area.
TEST(StatusDialog, AMessageRepaintsTheMessageAlone)
{
    class Pinturas : public QObject
    {
    public:
        int vezes = 0;
        // Counts paint events only, adding the comparison as 0 or 1, and returns false so that the
        // event still reaches the widget and the painting goes on as usual.
        bool eventFilter(QObject*, QEvent* e) override
        {
            vezes += e->type() == QEvent::Paint;
            return false;
        }
    } faixa, mensagem;
    TfrmDlgStatus* dlg = ShowStatusDialog(QStringLiteral("Fechando venda..."));
    // Lets the first painting of the window finish before the filters go in; otherwise it would be
    // counted against the title band.
    QCoreApplication::processEvents();
    dlg->shpTop->installEventFilter(&faixa);
    dlg->Label1->installEventFilter(&mensagem);
    dlg->SetMessage(QStringLiteral("Fechando venda... (1/9)"));
    dlg->SetMessage(QStringLiteral("Fechando venda... (2/9)"));
    // No events are processed between the two calls, so merely scheduled updates would be merged
    // or still be waiting. Two paints by now mean that SetMessage repaints before it returns,
    // which keeps the text current while the caller is busy.
    EXPECT_GE(mensagem.vezes, 2);
    EXPECT_EQ(faixa.vezes, 0);
    dlg->HideAndFree();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Splash -----------------------------------------------------------------------------

TEST(Splash, StartUpSequence)
{
    // Without a splash the helpers do nothing.
    FreeSplash();
    // FreeSplash has just made sure that no splash exists, so these calls run with no current
    // splash and must neither fail nor create one.
    SetSplashMessage(QStringLiteral("ignorado"));
    ShowSplash();
    HideSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);

    // Kind 0 gives the plain splash. The failed cast to TfrmSplashMotorix below tells it from kind
    // 1, which is that derived form.
    CreateSplash(0);
    TSplashForm* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    QPointer<TSplashForm> guard = splash;
    EXPECT_EQ(qobject_cast<TfrmSplashMotorix*>(splash), nullptr);
    EXPECT_EQ(splash->size(), QSize(554, 353));
    EXPECT_EQ(splash->lblMensagens->text(), QStringLiteral("Carregando"));
    EXPECT_TRUE(splash->lblVersion->text().isEmpty());
    EXPECT_TRUE(splash->lblFooter2->text().endsWith(QString::number(QDate::currentDate().year())));

    SetSplashAppName(QStringLiteral("Caixa"));
    ShowSplash();
    EXPECT_TRUE(splash->isVisible());
    for (const QString& step : {QStringLiteral("Conectando ao banco de dados"), QStringLiteral("Abrindo tabelas")}) {
        SetSplashMessage(step);
        EXPECT_EQ(splash->lblMensagens->text(), step);
    }
    SetSplashVersion(QStringLiteral("Versão 1.2.3.4"));
    EXPECT_EQ(splash->lblApp->text(), QStringLiteral("Caixa"));
    EXPECT_EQ(splash->lblVersion->text(), QStringLiteral("Versão 1.2.3.4"));
    RenderWidgetToPng(splash, QStringLiteral("Splash"));

    // Hiding keeps the form alive, so it can still be asked whether it is visible. FreeSplash then
    // deletes it at once: the guard is null with no deferred deletes sent, unlike with the status
    // window.
    HideSplash();
    EXPECT_FALSE(splash->isVisible());
    FreeSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);
    EXPECT_TRUE(guard.isNull());
}

TEST(Splash, KindOneShowsThePictureOfTheDay)
{
    CreateSplash(1);
    auto* splash = qobject_cast<TfrmSplashMotorix*>(CurrentSplash());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(555, 354));
    EXPECT_TRUE(splash->lblVersion->text().isEmpty());
    // The three labels only store the pictures and stay hidden; the one chosen for the day is
    // copied to Image1.
    EXPECT_FALSE(splash->img1->isVisible() || splash->img2->isVisible() || splash->img3->isVisible());
    // 2024-06-02 is a Sunday.
    const QLabel* expected[] = {splash->img1, splash->img1, splash->img1, splash->img2,
                                splash->img2, splash->img3, splash->img3};
    // Index 0 is Sunday: Sunday to Tuesday show img1, Wednesday and Thursday img2, Friday and
    // Saturday img3. Day 3, for example, is 2024-06-05, a Wednesday, and must show img2.
    for (int day = 0; day < 7; ++day) {
        splash->ShowPictureOfDay(QDate(2024, 6, 2).addDays(day));
        // Compared as images because QImage compares contents, so two labels holding separate
        // copies of one picture are equal.
        EXPECT_EQ(splash->Image1->pixmap().toImage(), expected[day]->pixmap().toImage()) << "day " << day;
    }
    FreeSplash();
}

// ---- Password prompt --------------------------------------------------------------------

TEST(PasswordDialog, EnterWalksThePromptAndOneEnterOnThePasswordChecksIt)
{
    TzvPasswordDialog dialog;
    dialog.SetUsuarios({QStringLiteral("ANA"), QStringLiteral("BRUNO")});
    QStringList seenPasswords;
    QString seenUser;
    // The prompt asks this handler for each check and reads the answer back through valid. Keeping
    // every password in a list shows both the order of the checks and that none ran twice.
    dialog.OnValidate = [&](TzvPasswordDialog* sender, const QString& user, const QString& password, bool& valid,
                            QString&) {
        EXPECT_EQ(sender, &dialog);
        seenUser = user;
        seenPasswords << password;
        valid = password == QStringLiteral("segredo");
    };
    QStringList focusTrail;
    bool openAfterWrong = false;
    WhenModal<TfrmSenha> driver([&](TfrmSenha* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Solicitação de Senha"));
        EXPECT_EQ(form->cboUsuarios->currentText(), QStringLiteral("ANA"));
        // The trail notes the focus at four points: on opening, after going back, after Enter on
        // the list and after the refused password. It is compared as a whole once the prompt has
        // closed.
        focusTrail << FocusName(form);
        Type(form, Qt::Key_Backtab); // back to the user list, first in the tab order
        focusTrail << FocusName(form);
        Type(form, Qt::Key_Down); // second user
        Type(form, Qt::Key_Return); // the list is no place to confirm: on to the password
        focusTrail << FocusName(form);
        EXPECT_TRUE(seenPasswords.isEmpty());
        QTest::keyClicks(form->edtSenha, QStringLiteral("errada"));
        Type(form, Qt::Key_Return); // one Enter checks it; refused, the prompt stays
        openAfterWrong = form->isVisible();
        focusTrail << FocusName(form);
        // Selecting all makes the typing replace whatever the field still holds; a refused
        // password left there would otherwise end up in front of the new one.
        form->edtSenha->selectAll();
        QTest::keyClicks(form->edtSenha, QStringLiteral("segredo"));
        Type(form, Qt::Key_Return);
    });
    QString user;
    EXPECT_TRUE(dialog.Execute(user));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(focusTrail, (QStringList{"edtSenha", "cboUsuarios", "edtSenha", "edtSenha"}));
    EXPECT_TRUE(openAfterWrong);
    EXPECT_EQ(seenPasswords, (QStringList{"errada", "segredo"})) << "each Enter on the password checks it once";
    EXPECT_EQ(seenUser, QStringLiteral("BRUNO"));
    EXPECT_EQ(user, QStringLiteral("BRUNO"));
    EXPECT_FALSE(dialog.TriesExhausted());
}

TEST(PasswordDialog, FailedTriesUpToMaxTriesCloseAsCancelled)
{
    struct Case
    {
        const char* name;
        int maxTries;
        bool withHandler;
        int clicks;
        bool closedByTries;
        int expectedCalls;
    };
    // The limit closes the prompt on exactly the try that reaches it. A limit of 0 means no limit,
    // so six refusals leave it open. Without a handler Ok checks and counts nothing: four clicks
    // against a limit of 2 still leave the prompt open.
    const Case cases[] = {
        {"three tries", 3, true, 3, true, 3},
        {"one try", 1, true, 1, true, 1},
        {"no limit", 0, true, 6, false, 6},
        {"no handler: Ok does nothing", 2, false, 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TzvPasswordDialog dialog;
        dialog.SetUsuarios({QStringLiteral("SUPERVISOR")});
        dialog.SetMaxTries(c.maxTries);
        int calls = 0;
        if (c.withHandler)
            dialog.OnValidate = [&](TzvPasswordDialog*, const QString&, const QString&, bool& valid, QString& ret) {
                ++calls;
                // valid comes in as false and this handler leaves it so, which means a refusal. A
                // handler has to set it to true to let the user in.
                EXPECT_FALSE(valid);
                ret = QStringLiteral("ignored");
            };
        bool openAfterClicks = false;
        WhenModal<TfrmSenha> driver([&](TfrmSenha* form) {
            QTest::keyClicks(form->edtSenha, QStringLiteral("errada"));
            form->btnOk->setFocus();
            // In the rows that close by tries, clicks equals maxTries, so no key is sent to Ok
            // after the prompt has closed.
            for (int i = 0; i < c.clicks; ++i)
                QTest::keyClick(form->btnOk, Qt::Key_Space);
            openAfterClicks = form->isVisible();
            // A prompt that is still open must be cancelled here, or Execute would not return.
            if (openAfterClicks)
                Type(form, Qt::Key_Escape);
        });
        QString user;
        EXPECT_FALSE(dialog.Execute(user));
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(openAfterClicks, !c.closedByTries);
        // Execute returns false both for Esc and for too many tries; TriesExhausted is what lets a
        // caller tell the two apart.
        EXPECT_EQ(dialog.TriesExhausted(), c.closedByTries);
        EXPECT_EQ(user, QStringLiteral("SUPERVISOR")) << "the chosen user comes back whatever the outcome";
    }
}

TEST(PasswordDialog, EmptyUserListAndPasswordLength)
{
    TzvPasswordDialog dialog;
    int maxLength = 0;
    QString typed;
    QString display;
    WhenModal<TfrmSenha> driver([&](TfrmSenha* form) {
        EXPECT_EQ(form->cboUsuarios->count(), 0);
        form->edtSenha->setFocus();
        // Fifteen characters are typed and only the first ten are kept, so the text ends at
        // "1234567890" and the display shows ten asterisks.
        QTest::keyClicks(form->edtSenha, QStringLiteral("123456789012345"));
        maxLength = form->edtSenha->maxLength();
        typed = form->edtSenha->text();
        display = form->edtSenha->displayText();
        form->btnCancela->click();
    });
    // Starts with a value to show that Execute overwrites it even when cancelled: with no users in
    // the list the chosen name is empty.
    QString user = QStringLiteral("old");
    EXPECT_FALSE(dialog.Execute(user));
    EXPECT_TRUE(user.isEmpty());
    EXPECT_EQ(maxLength, TfrmSenha::MaxPasswordLength);
    EXPECT_EQ(typed, QStringLiteral("1234567890"));
    EXPECT_EQ(display, QString(10, u'*'));
}

// ---- One-line message boxes -------------------------------------------------------------

TEST(MessageBoxes, ErrorAndWarning)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, whose type picks the one-argument overload of ShowWarning. The
        // overload with a caption is wrapped in a lambda without captures, which converts to the
        // same type.
        void (*show)(const QString&);
        QString caption;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"error", &ShowError, QStringLiteral("Erro"), QMessageBox::Critical},
        {"warning", &ShowWarning, QStringLiteral("Aviso"), QMessageBox::Warning},
        {"warning with caption", [](const QString& t) { ShowWarning(t, QStringLiteral("Aviso Importante")); },
         QStringLiteral("Aviso Importante"), QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        WhenModal<QMessageBox> driver([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            Type(box, Qt::Key_Return);
        });
        // The message carries markup, and text() must hand back the very same string, with the
        // tags neither removed nor escaped.
        c.show(QStringLiteral("Valor <b>inválido</b>"));
        EXPECT_TRUE(driver.ran);
        EXPECT_EQ(title, c.caption);
        EXPECT_EQ(text, QStringLiteral("Valor <b>inválido</b>"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST(MessageBoxes, QuestionsAnsweredByKeyWithPortugueseButtons)
{
    struct Case
    {
        const char* name;
        bool (*ask)(const QString&, const QString&);
        Qt::Key key;
        bool expected;
        QStringList captions; // sorted
    };
    const Case cases[] = {
        {"yes/no: enter is yes", &AskYesNo, Qt::Key_Return, true, {"&Não", "&Sim"}},
        {"yes/no: esc is no", &AskYesNo, Qt::Key_Escape, false, {"&Não", "&Sim"}},
        {"ok/cancel: enter is ok", &AskOkCancel, Qt::Key_Return, true, {"Cancelar", "OK"}},
        {"ok/cancel: esc is cancel", &AskOkCancel, Qt::Key_Escape, false, {"Cancelar", "OK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList captions;
        WhenModal<QMessageBox> driver([&](QMessageBox* box) {
            title = box->windowTitle();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            Type(box, c.key);
        });
        EXPECT_EQ(c.ask(QStringLiteral("Excluir o item?"), QStringLiteral("Confirmação")), c.expected);
        EXPECT_TRUE(driver.ran);
        EXPECT_EQ(title, QStringLiteral("Confirmação"));
        EXPECT_EQ(icon, QMessageBox::Question);
        // The order of the buttons is not part of the check, so the captions are sorted to match
        // the sorted lists in the cases.
        captions.sort();
        EXPECT_EQ(captions, c.captions);
    }
}

TEST(MessageBoxes, EveryStandardButtonIsNamedInPortuguese)
{
    const std::pair<QMessageBox::StandardButton, QString> cases[] = {
        {QMessageBox::Ok, "OK"},           {QMessageBox::Cancel, "Cancelar"}, {QMessageBox::Yes, "&Sim"},
        {QMessageBox::No, "&Não"},         {QMessageBox::Close, "Fechar"},    {QMessageBox::Abort, "Abortar"},
        {QMessageBox::Retry, "Repetir"},   {QMessageBox::Ignore, "Ignorar"},  {QMessageBox::YesToAll, "Sim para todos"},
        {QMessageBox::NoToAll, "Não para todos"},
    };
    QMessageBox box;
    for (const auto& [button, name] : cases)
        box.addButton(button);
    // Runs after the buttons are added, since it names those the box already holds. The box is not
    // opened: each button is then looked up by its standard value, which stays the same while the
    // text changes.
    NomearBotoes(box);
    for (const auto& [button, name] : cases)
        EXPECT_EQ(box.button(button)->text(), name) << name.toStdString();
}

TEST(MessageBoxes, InputBoxReturnsTheTypedLineOnOkOnly)
{
    struct Case
    {
        const char* name;
        bool accept;
        bool expected;
        // What the caller's variable holds afterwards: the typed line after OK, the untouched
        // starting value after cancelling.
        QString value;
    };
    const Case cases[] = {
        {"ok", true, true, "12A"},
        {"cancel", false, false, "inicial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, prompt, start;
        QStringList captions;
        WhenModal<QInputDialog> driver([&](QInputDialog* box) {
            title = box->windowTitle();
            prompt = box->labelText();
            start = box->textValue();
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                captions << b->text();
            if (!c.accept) {
                Type(box, Qt::Key_Escape);
                return;
            }
            auto* edit = box->findChild<QLineEdit*>();
            // ASSERT returns from the callback only, not from the test; the checks after InputBox
            // still run.
            ASSERT_NE(edit, nullptr);
            // The field opens with the starting value, so it is selected for the typed text to
            // replace it; otherwise the result could mix "inicial" with "12A".
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("12A"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Goes in as the starting text of the field and comes out as the answer, so the same
        // variable is checked on both sides of the call.
        QString value = QStringLiteral("inicial");
        EXPECT_EQ(InputBox(QStringLiteral("Nota manual"), QStringLiteral("Número"), value), c.expected);
        EXPECT_TRUE(driver.ran);
        EXPECT_EQ(title, QStringLiteral("Nota manual"));
        EXPECT_EQ(prompt, QStringLiteral("Número"));
        EXPECT_EQ(start, QStringLiteral("inicial"));
        EXPECT_EQ(value, c.value);
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Cancelar", "OK"}));
    }
}

} // namespace

TEST(SystemUtilsJanela, ForceForegroundWindowShowsTheWindow)
{
    // The widget has not been shown yet, so being visible afterwards is the work of the call
    // itself.
    QWidget window;
    ForceForegroundWindow(&window);
    EXPECT_TRUE(window.isVisible());
    // A null window must be accepted and do no harm; the test passes this step simply by getting
    // through it.
    ForceForegroundWindow(nullptr);
}
