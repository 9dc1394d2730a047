#include "ui/DlgGeneric.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include "core/Exceptions.h"
#include "core/SystemUtils.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

using namespace core;

namespace ui {

// ---- Shared pieces ----------------------------------------------------------------------

namespace {

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

bool EnterAsTab()
{
    const auto provider = core::ServicoOpcional(kEnterComoTab);
    return provider && *provider ? (*provider)() : false;
}

QWidget* NextControl(QWidget* window)
{
    return NextTabStop(window, window->focusWidget() ? window->focusWidget() : window);
}

QWidget* NextTabStop(QWidget* window, QWidget* start)
{
    QWidget* w = start;
    while ((w = w->nextInFocusChain()) != start) {
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled()
            && w->isVisibleTo(window))
            return w;
    }
    return nullptr;
}

void FocusNextControl(QWidget* window)
{
    if (QWidget* w = NextControl(window)) {
        // A move by the keyboard, as Tab's: the style draws the focus on any control.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::TabFocusReason);
    }
}

bool IsMemoOrGrid(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
            || qobject_cast<const QAbstractItemView*>(w))
            return true;
    }
    return false;
}

void CenterOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}

TKeyPreview::TKeyPreview(QWidget* window, THandler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    // An application filter runs before the control's own filters and handlers.
    qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!m_enabled || !m_window || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_window)
        return false;
    // A key the focused control ignores travels up to its parents: see it once, at the
    // first receiver.
    QWidget* first = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
    if (w != first)
        return false;
    return m_handler(static_cast<QKeyEvent*>(event));
}

TWindowDragger::TWindowDragger(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

// Presses that no control took reach the window: they grab it by that point.
bool TWindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        m_grab = mouse->globalPosition().toPoint() - m_window->pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        m_window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_grab);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

TShape::TShape(QWidget* parent, TShapeType shape) : QWidget(parent), m_shape(shape)
{
    AtualizarOpaco();
}

void TShape::SetShape(TShapeType value)
{
    m_shape = value;
    AtualizarOpaco();
    update();
}

void TShape::SetBrush(const QColor& value)
{
    m_brush = value;
    AtualizarOpaco();
    update();
}

void TShape::SetPen(const QColor& value)
{
    m_pen = value;
    AtualizarOpaco();
    update();
}

void TShape::AtualizarOpaco()
{
    // A plain rectangle in solid colours covers every pixel of the widget: what lies under it
    // need not be painted when something over it repaints (a status message over the client
    // area would repaint the title band's rounded edge under it at each message).
    setAttribute(Qt::WA_OpaquePaintEvent, m_shape == stRectangle && m_brush.alpha() == 255 && m_pen.alpha() == 255);
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(m_pen, 1));
    painter.setBrush(m_brush);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (m_shape == stRoundRect) {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min(width(), height()) / 8.0;
        painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, 0.5, 0.5), radius, radius);
    } else {
        painter.drawRect(r);
    }
}

TShape* MakeTitleBand(QWidget* parent)
{
    auto* shape = new TShape(parent, stRoundRect);
    shape->setObjectName(QStringLiteral("shpTop"));
    shape->SetBrush(QColor(45, 108, 172));
    shape->SetPen(QColor(105, 105, 105));
    return shape;
}

TShape* MakeClientArea(QWidget* parent)
{
    auto* shape = new TShape(parent);
    shape->setObjectName(QStringLiteral("shpClient"));
    shape->SetBrush(QColor(207, 228, 239));
    shape->SetPen(QColor(79, 138, 198));
    return shape;
}

TzvLabel* MakeTitleLabel(QWidget* parent, int pointSize)
{
    auto* label = new TzvLabel(parent);
    label->setObjectName(QStringLiteral("lblTitulo"));
    label->SetAutoSize(false);
    label->SetTransparent(true);
    label->SetFontColor(QColor(244, 244, 244));
    label->SetShadowColor(QColor(65, 65, 65));
    label->SetShadowDepth(1);
    label->SetLayout(tlCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// ---- TfrmDlgGeneric ---------------------------------------------------------------------

TfrmDlgGeneric::TfrmDlgGeneric(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDlgGeneric"));
    setFixedSize(428, 255);
    new TKeyPreview(this, [this](QKeyEvent* event) {
        if (!m_keyPreview || event->type() != QEvent::KeyPress)
            return false;
        int key = event->key();
        FormKeyDown(key, event->modifiers());
        return key == 0;
    });
}

void TfrmDlgGeneric::reject()
{
    done(mrCancel);
}

bool TfrmDlgGeneric::DefaultButtonTakesEnter() const
{
    // A focused button answers for itself.
    if (qobject_cast<const TzvButton*>(focusWidget()))
        return false;
    for (const TzvButton* button : findChildren<TzvButton*>())
        if (button->Default() && button->window() == this && button->isVisible() && button->isEnabled())
            return true;
    return false;
}

void TfrmDlgGeneric::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // Memos and grids use Enter themselves; a default button that can be pressed takes it
    // before it moves the focus, as the field that made it the default means it to.
    if (m_keyPreview && IsEnterKey(key) && EnterAsTab() && !IsMemoOrGrid(focusWidget())
        && !DefaultButtonTakesEnter()) {
        FocusNextControl(this);
        key = 0;
    }
}

void TfrmDlgGeneric::keyPressEvent(QKeyEvent* event)
{
    // Esc that no Cancel button took leaves the form open.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDlgGeneric::showEvent(QShowEvent* event)
{
    if (!m_constructed) {
        m_constructed = true;
        AfterConstruction();
        CenterOnScreen(this);
    }
    QDialog::showEvent(event);
}

// ---- TfrmDlgOkCancelHelp ----------------------------------------------------------------

namespace {

TzvButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* button = new TzvButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(x, y, 75, 25);
    return button;
}

} // namespace

TfrmDlgOkCancelHelp::TfrmDlgOkCancelHelp(QWidget* parent) : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmDlgOkCancelHelp"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    SetKeyPreview(true);

    btnOk = MakeButton(this, "btnOk", QStringLiteral("Ok"), 185, 223);
    btnOk->SetModalResult(mrOk);
    btnCancela = MakeButton(this, "btnCancela", QStringLiteral("Cancela"), 265, 223);
    btnCancela->SetCancel(true);
    btnCancela->SetModalResult(mrCancel);
    btnAjuda = MakeButton(this, "btnAjuda", QStringLiteral("Ajuda"), 345, 223);
    m_lastSize = size();
}

void TfrmDlgOkCancelHelp::AfterConstruction()
{
    TfrmDlgGeneric::AfterConstruction();
    // The descendant's controls come first in the tab order, the buttons last, so the
    // window opens on its first field. The toolkit ignores a tab-order change that names a
    // widget taking no focus: the buttons go after the last control that takes it.
    QWidget* last = previousInFocusChain();
    while (last != this && (IsButtonRow(last) || last->focusPolicy() == Qt::NoFocus))
        last = last->previousInFocusChain();
    if (last != this)
        setTabOrder(last, btnOk);
    setTabOrder(btnOk, btnCancela);
    setTabOrder(btnCancela, btnAjuda);
    // The tab order is a circle through the window, which gives the focus to the first tab
    // stop after itself: the buttons, made first. Unless the descendant chose a control, the
    // first field after the buttons takes it.
    if (!focusWidget()) {
        QWidget* first = NextTabStop(this, btnAjuda);
        if (first && !IsButtonRow(first))
            first->setFocus(Qt::TabFocusReason);
    }
    // Typed into by the keyboard from the start: the focus is drawn on whatever control has it,
    // a check box or a radio item too.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

bool TfrmDlgOkCancelHelp::IsButtonRow(const QWidget* w) const
{
    return w == btnOk || w == btnCancela || w == btnAjuda;
}

bool TfrmDlgOkCancelHelp::IsLastField(const QWidget* control) const
{
    if (!control || control == this || IsButtonRow(control) || qobject_cast<const TzvButton*>(control))
        return false;
    return IsButtonRow(NextTabStop(const_cast<TfrmDlgOkCancelHelp*>(this), const_cast<QWidget*>(control)));
}

void TfrmDlgOkCancelHelp::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (IsEnterKey(key) && (shift & Qt::ControlModifier)) {
        btnOk->Click();
        // One press, one click: the focused control must not act on it again.
        key = 0;
    }
    // Enter walks the fields and, from the last one, stands for Ok instead of landing on it.
    if (IsEnterKey(key) && KeyPreview() && EnterAsTab() && !IsMemoOrGrid(focusWidget()) && !DefaultButtonTakesEnter()
        && IsLastField(focusWidget())) {
        btnOk->Click();
        key = 0;
    }
    TfrmDlgGeneric::FormKeyDown(key, shift);
}

void TfrmDlgOkCancelHelp::resizeEvent(QResizeEvent* event)
{
    const QSize delta = size() - m_lastSize;
    m_lastSize = size();
    if (!delta.isNull()) {
        for (TzvButton* button : {btnOk, btnCancela, btnAjuda})
            button->move(button->pos() + QPoint(delta.width(), delta.height()));
    }
    TfrmDlgGeneric::resizeEvent(event);
}

// ---- TfrmDlgOkCancelHelpApp -------------------------------------------------------------

namespace {

TzvLabel* MakeHeaderLabel(QWidget* parent, const char* name, int pointSize, bool bold)
{
    auto* label = new TzvLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetAutoSize(false);
    label->SetTransparent(true);
    label->SetFontColor(QColor(245, 245, 245));
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

TfrmDlgOkCancelHelpApp::TfrmDlgOkCancelHelpApp(QWidget* parent) : TfrmDlgOkCancelHelp(parent)
{
    setObjectName(QStringLiteral("frmDlgOkCancelHelpApp"));
    shpMain = new TShape(this);
    shpMain->setObjectName(QStringLiteral("shpMain"));
    shpMain->SetBrush(QColor(87, 108, 147));
    shpMain->SetPen(QColor(87, 108, 147));
    imgAppIcon = new QLabel(this);
    imgAppIcon->setObjectName(QStringLiteral("imgAppIcon"));
    imgAppIcon->setGeometry(6, 6, 30, 29);
    imgAppIcon->setScaledContents(true);
    lblProductName = MakeHeaderLabel(this, "lblProductName", 10, true);
    lblAppDescription = MakeHeaderLabel(this, "lblAppDescription", 8, false);
    lblAppDescription->SetCaption(QStringLiteral("Sistema de Controle para empresas comerciais"));
    shpBehind = new TShape(this);
    shpBehind->setObjectName(QStringLiteral("shpBehind"));
    shpBehind->SetBrush(QColor(128, 128, 128));
    shpBehind->SetPen(QColor(128, 128, 128));
    resizeEvent(nullptr);
}

void TfrmDlgOkCancelHelpApp::SetupAppHeader()
{
    QString version;
    try {
        version = GetFileVersionText(QCoreApplication::applicationFilePath());
    } catch (const Exception&) {
        version = QStringLiteral("0.0.0.0"); // the header is no place to fail
    }
    lblProductName->SetCaption(QStringLiteral("Vendalux    ") + version);
    imgAppIcon->setPixmap(QApplication::windowIcon().pixmap(30, 29));
    shpMain->SetBrush(QColor(87, 108, 147));
}

void TfrmDlgOkCancelHelpApp::AfterConstruction()
{
    TfrmDlgOkCancelHelp::AfterConstruction();
    SetupAppHeader();
}

void TfrmDlgOkCancelHelpApp::resizeEvent(QResizeEvent* event)
{
    shpMain->setGeometry(0, 0, width(), 42);
    lblProductName->setGeometry(44, 3, width() - 52, 18);
    lblAppDescription->setGeometry(44, 21, width() - 52, 16);
    shpBehind->setGeometry(0, 42, width(), 1);
    if (event)
        TfrmDlgOkCancelHelp::resizeEvent(event);
}

// ---- TfrmDlgOkCancelHelpCaixa -----------------------------------------------------------

TfrmDlgOkCancelHelpCaixa::TfrmDlgOkCancelHelpCaixa(QWidget* parent) : TfrmDlgOkCancelHelp(parent)
{
    setObjectName(QStringLiteral("frmDlgOkCancelHelpCaixa"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Only the shapes show.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    shpTop = MakeTitleBand(this);
    shpClient = MakeClientArea(this);
    // Under the buttons; the client area hides the band's lower corners.
    shpClient->lower();
    shpTop->lower();

    lblTitulo = MakeTitleLabel(this, 12);

    for (TzvButton* button : {btnOk, btnCancela, btnAjuda})
        button->move(button->x(), 227);
    new TWindowDragger(this);
    resizeEvent(nullptr);
}

void TfrmDlgOkCancelHelpCaixa::AfterConstruction()
{
    TfrmDlgOkCancelHelp::AfterConstruction();
    lblTitulo->SetCaption(windowTitle());
}

void TfrmDlgOkCancelHelpCaixa::resizeEvent(QResizeEvent* event)
{
    shpTop->setGeometry(0, 0, width(), 58);
    shpClient->setGeometry(0, 50, width(), height() - 50);
    lblTitulo->setGeometry(12, 0, width() - 24, 50);
    if (event)
        TfrmDlgOkCancelHelp::resizeEvent(event);
}

} // namespace ui
