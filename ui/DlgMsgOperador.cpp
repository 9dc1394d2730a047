/*
 * Shows a frameless message box to the operator and returns the modal result of its answer.
 * Execute is the way in: it builds the form, sets font, title, icon, message and buttons in that
 * order, blocks in exec() and deletes the form. The title and the message each size the form to
 * their text, and ArrangeControls then places bands, labels and buttons from that size. Key
 * presses arrive through a TKeyPreview, ahead of the focused button. ExecutarMostrandoErro runs a
 * handler and turns a standard exception from it into a log entry and an error box.
 */
#include "ui/DlgMsgOperador.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "platform/DbTypes.h"
#include "ui/ForegroundWindow.h"
#include "core/SystemUtils.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

using namespace core;

namespace ui {

namespace {

// One row per button the box can offer. An & in the caption marks the access key. A row with
// mrNone gives no answer.
struct TButtonKind
{
    TMsgDlgBtn member;
    const char* name;
    const char16_t* caption;
    int modalResult;
};

// Table order is the order on the screen, left to right.
const TButtonKind kButtonKinds[] = {
    {mbYes, "btnYes", u"&Sim", mrYes},
    {mbNo, "btnNo", u"&Não", mrNo},
    {mbOK, "btnOk", u"&Ok", mrOk},
    {mbCancel, "btnCancel", u"&Cancelar", mrCancel},
    {mbAbort, "btnAbort", u"&Abortar", mrAbort},
    {mbRetry, "btnRetry", u"&Repetir", mrRetry},
    {mbIgnore, "btnIgnore", u"&Ignorar", mrIgnore},
    {mbAll, "btnAll", u"&Todos", mrAll},
    {mbNoToAll, "btnNoToAll", u"Não p/ todos", mrNoToAll},
    {mbYesToAll, "btnYesToAll", u"Sim p/ todos", mrYesToAll},
    {mbHelp, "btnHelp", u"Aj&uda", mrNone},
};

// ArrangeControls lays out with these, and SetMessage adds the band heights to the text's: at the
// starting height of 227 the message gets 227 - 58 - 64 = 105.
constexpr int kButtonWidth = 75;
constexpr int kTopHeight = 58;
constexpr int kBottomHeight = 64;

int ScreenWidth()
{
    // Without a screen a fixed width still gives the size limits below something to work with.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

// The text's extent in the font on a rectangle half the screen wide: lines are broken
// only where the text breaks them, tabs expanded.
QSize MeasureText(const QFont& font, const QString& text)
{
    const QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, ScreenWidth() / 2, 0), Qt::TextExpandTabs, text);
    return r.size();
}

} // namespace

TfrmDlgMsgOperador::TfrmDlgMsgOperador(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDlgMsgOperador"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Only the bands show; what lies around them is see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt holds back the resize event of a hidden widget, so resizeEvent does not reach
    // ArrangeControls here, while the controls do not exist yet.
    resize(416, 227);

    // Siblings made later lie on top. The middle band comes first so that it shows only behind the
    // rounded inner corners of the other two, and the outer corners stay see-through.
    shpMiddle = new TShape(this);
    shpMiddle->setObjectName(QStringLiteral("shpMiddle"));
    shpMiddle->SetBrush(QColor(191, 222, 247));
    shpMiddle->SetPen(QColor(191, 222, 247));
    shpTop = new TShape(this, stRoundRect);
    shpTop->setObjectName(QStringLiteral("shpTop"));
    shpTop->SetBrush(QColor(45, 108, 172));
    shpTop->SetPen(QColor(105, 105, 105));
    shpBottom = new TShape(this, stRoundRect);
    shpBottom->setObjectName(QStringLiteral("shpBottom"));
    shpBottom->SetBrush(QColor(191, 222, 247));
    shpBottom->SetPen(QColor(191, 222, 247));

    // SetIcon takes an index into this list, and Execute passes it as a number: 0 error, 1
    // information, 2 question, 3 warning. Keep the order in step with its switch.
    imglIcons = {style()->standardIcon(QStyle::SP_MessageBoxCritical),
                 style()->standardIcon(QStyle::SP_MessageBoxInformation),
                 style()->standardIcon(QStyle::SP_MessageBoxQuestion),
                 style()->standardIcon(QStyle::SP_MessageBoxWarning)};
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setAlignment(Qt::AlignCenter);
    imgIcon->resize(50, 49);

    lblTitulo = new TzvLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->SetAutoSize(false);
    lblTitulo->SetTransparent(true);
    lblTitulo->SetShowAccelChar(false);
    lblTitulo->SetFontColor(QColor(247, 247, 247));
    lblTitulo->SetShadowColor(QColor(48, 48, 48));
    lblTitulo->SetShadowDepth(1);
    lblTitulo->SetLayout(tlCenter);
    QFont titleFont = lblTitulo->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    lblTitulo->setFont(titleFont);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setTextFormat(Qt::PlainText);
    // MeasureText does not wrap, so a line too long for the capped window width is broken here, by
    // the label.
    lblMensagem->setWordWrap(true);
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setAutoFillBackground(true);
    QPalette pal = lblMensagem->palette();
    pal.setColor(QPalette::Window, QColor(249, 249, 249));
    pal.setColor(QPalette::WindowText, Qt::black);
    lblMensagem->setPalette(pal);

    new TKeyPreview(this, [this](QKeyEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        // FormKeyDown works on a copy and sets it to 0 to consume the key; other keys go on to the
        // focused button.
        int key = event->key();
        FormKeyDown(key, event->modifiers());
        return key == 0;
    });
    new TWindowDragger(this);
    // Gives the bands their heights now, because SetMessage reads them before the form is shown.
    ArrangeControls();
}

// Blocks until the box is answered. A blank title becomes "Aviso", and a dialog type without a
// case of its own gets the information icon.
int TfrmDlgMsgOperador::Execute(const QString& message, const QString& title, TMsgDlgType dialogType,
                                TMsgDlgButtons buttons, bool largeFont)
{
    auto* form = new TfrmDlgMsgOperador();
    // The font goes in before SetMessage, which measures the text with it.
    QFont font = form->lblMensagem->font();
    font.setPointSize(largeFont ? 16 : 8);
    form->lblMensagem->setFont(font);

    form->SetTitle(title.trimmed().isEmpty() ? QStringLiteral("Aviso") : title);
    switch (dialogType) {
    case mtWarning:
        form->SetIcon(3);
        break;
    case mtError:
        form->SetIcon(0);
        break;
    case mtConfirmation:
        form->SetIcon(2);
        break;
    default:
        form->SetIcon(1);
        break;
    }
    form->SetMessage(message);
    // A box without buttons could not be answered.
    form->AddButtons(buttons ? buttons : TMsgDlgButtons(mbOK));

    form->setWindowModality(Qt::ApplicationModal);
    // Centring uses the form's width and height, so it waits until title and message have set
    // them.
    CenterOnScreen(form);
    ForceForegroundWindow(form);
    const int result = form->exec();
    delete form;
    return result;
}

void TfrmDlgMsgOperador::AddButtons(TMsgDlgButtons buttons)
{
    // The first of these present wins. Yes and No give Yes as default and No as cancel; a lone Ok
    // is both. Abort, Retry and Ignore give Retry as default and no cancel button, so reject()
    // does nothing.
    const TMsgDlgBtn defaultMember = buttons.testFlag(mbOK) ? mbOK : buttons.testFlag(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancelMember = buttons.testFlag(mbCancel) ? mbCancel : buttons.testFlag(mbNo) ? mbNo : mbOK;
    // Counts the buttons first, because k is a button's place from the right edge: of three, the
    // leftmost gets 3 and the last 1.
    int k = 0;
    for (const TButtonKind& kind : kButtonKinds)
        k += buttons.testFlag(kind.member) ? 1 : 0;

    TzvButton* defaultButton = nullptr;
    for (const TButtonKind& kind : kButtonKinds) {
        if (!buttons.testFlag(kind.member))
            continue;
        auto* button = new TzvButton(this);
        button->setObjectName(QString::fromLatin1(kind.name));
        button->SetCaption(QString::fromUtf16(kind.caption));
        button->SetModalResult(kind.modalResult);
        button->SetTransparent(true);
        button->SetDefault(kind.member == defaultMember);
        button->SetCancel(kind.member == cancelMember);
        if (kind.member == defaultMember)
            defaultButton = button;
        if (kind.member == cancelMember)
            m_cancelButton = button;
        // No help system exists to open: the help button answers nothing and keeps the box.
        button->installEventFilter(this);
        button->show();
        m_buttons.push_back({button, k--});
    }
    // Needed although the size is unchanged: the new buttons have no position yet.
    ArrangeControls();
    // The default button starts with the focus, so Enter gives its answer.
    (defaultButton ? defaultButton : m_buttons.front().button)->setFocus();
}

void TfrmDlgMsgOperador::SetIcon(int index)
{
    if (index < 0 || index >= static_cast<int>(imglIcons.size()))
        return;
    imgIcon->setPixmap(imglIcons[index].pixmap(48, 48));
}

void TfrmDlgMsgOperador::SetTitle(const QString& text)
{
    const QSize extent = MeasureText(lblTitulo->font(), text);
    // Room for icon, text and margins, not below the current width, but the screen limit has the
    // last word. A 400 wide title needs 50 + 400 + 30 = 480, so a 416 wide form grows to 480.
    const int w = std::min(std::max(width(), imgIcon->width() + extent.width() + 30), ScreenWidth() - 30);
    resize(w, height());
    lblTitulo->SetCaption(text);
}

void TfrmDlgMsgOperador::SetMessage(const QString& text)
{
    QString shown = text;
    // The pair goes first; replacing a lone \r before it would turn each \r\n into two line
    // breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QSize extent = MeasureText(lblMensagem->font(), shown);
    // Text 200 high needs 58 + 64 + 200 = 322, more than the starting 227; text up to 105 high
    // leaves the height alone.
    const int h = std::max(height(), shpTop->height() + shpBottom->height() + extent.height());
    const int w = std::min(std::max(width(), extent.width() + 30), ScreenWidth() - 30);
    resize(w, h);
    const bool multiLine = text.contains(u'\r') || text.contains(u'\n');
    lblMensagem->setAlignment(multiLine ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    lblMensagem->setText(shown);
    // Paints at once, without waiting for the event loop, when the text changes in a box already
    // on screen.
    if (isVisible())
        lblMensagem->repaint();
}

// Title, message and captions, set apart by lines of 27 dashes. The captions lose their &, so Yes
// and No read "Sim   Não   ".
QString TfrmDlgMsgOperador::GetClipboardText() const
{
    const QString lineBreak = QStringLiteral("\n");
    const QString s = QString(27, u'-') + lineBreak;
    QString captions;
    for (const TzvButton* button : findChildren<TzvButton*>())
        captions += QString(button->Caption()).remove(u'&') + QStringLiteral("   ");
    return s + lblTitulo->Caption() + lineBreak + s + lblMensagem->text() + lineBreak + s + captions + lineBreak + s;
}

void TfrmDlgMsgOperador::CopyToClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Exception(QStringLiteral("Cannot open clipboard"));
    clipboard->setText(GetClipboardText());
}

void TfrmDlgMsgOperador::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The keypad flag is masked out, and other modifiers must be absent: Ctrl+Shift+C does not
    // copy.
    if (key == Qt::Key_C && (shift & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QApplication::beep();
        try {
            CopyToClipboard();
        } catch (const Exception& e) {
            PresentException(QCoreApplication::applicationName(), e.message());
        }
        // Consumed even when the copy failed.
        key = 0;
    }
}

void TfrmDlgMsgOperador::reject()
{
    // Esc and closing answer as the cancel button; without one the box stays.
    if (m_cancelButton)
        m_cancelButton->Click();
}

void TfrmDlgMsgOperador::resizeEvent(QResizeEvent* event)
{
    ArrangeControls();
    QDialog::resizeEvent(event);
}

// The default frame must not stay on a button the focus has left.
bool TfrmDlgMsgOperador::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the window is no leaving of the button.
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // The mark is not given back here when the focus returns to the button.
        if (auto* button = qobject_cast<TzvButton*>(watched))
            button->SetDefault(false);
    }
    return QDialog::eventFilter(watched, event);
}

// Runs from the constructor, AddButtons and resizeEvent, so it must also work while m_buttons is
// empty. The order counts: the title reads the icon's place, and the buttons read the bottom
// band's.
void TfrmDlgMsgOperador::ArrangeControls()
{
    const int w = width();
    const int h = height();
    shpTop->setGeometry(0, 0, w, kTopHeight);
    shpBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    // Reaches half a band under each neighbour: at height 227 it runs from 29 to 195, while the
    // bottom band starts at 163.
    shpMiddle->setGeometry(0, kTopHeight / 2, w, h - kTopHeight / 2 - kBottomHeight / 2);
    imgIcon->move(4, 4);
    // The icon's right edge is 4 + 50 - 1 = 53, so the title starts at 61. A very narrow form
    // gives it width 0, not a negative one.
    lblTitulo->setGeometry(imgIcon->geometry().right() + 8, 0, std::max(0, w - imgIcon->width() - 20), kTopHeight - 4);
    lblMensagem->setGeometry(8, kTopHeight, w - 16, h - kTopHeight - kBottomHeight);
    // At width 416 with two buttons, the left one starts at 416 - 150 - 9 = 257 and the right one
    // at 332, which leaves 9 free at the edge.
    for (const TPlacedButton& placed : m_buttons)
        placed.button->setGeometry(w - placed.k * kButtonWidth - 9, shpBottom->y() + 20, kButtonWidth, 25);
}

// An empty handler also ends in the error box, since calling it throws std::bad_function_call.
// What does not derive from std::exception passes through to the caller.
void ExecutarMostrandoErro(const std::function<void()>& handler, const QString& titulo)
{
    try {
        handler();
    } catch (const std::exception& e) {
        // Logged first, because Execute returns only once the operator has answered. The log and
        // the box take their texts from different functions.
        core::Logger()->Error(core::ExceptionMessage(e));
        TfrmDlgMsgOperador::Execute(platform::MensagemParaOperador(e), titulo, mtError, mbOK);
    }
}

} // namespace ui
