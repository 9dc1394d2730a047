/*
 * Draws and runs a push button of its own, together with the rounding division and the banded
 * gradient that its look needs. Mouse, Space, Enter, Esc and accelerator input ends in Click,
 * which hands the modal result to the surrounding dialog, fires the signal and may then close the
 * dialog. Keys arrive by three routes: the button's own key events while it has the focus, a
 * shortcut grabbed from the caption, and an event filter on the top-level window. The pressed and
 * hover flags are shared between the input handlers and paintEvent, so a handler that changes them
 * also asks for a repaint.
 */
#include "ui/zvButton.h"

#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>
#include <cstdlib>

namespace ui {

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Two 32-bit factors cannot overflow a 64-bit product. The sign is taken off here and put back
    // at the end, so that rounding works on magnitudes alone.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t p = static_cast<uint64_t>(product < 0 ? -product : product);
    const uint64_t d = static_cast<uint64_t>(std::llabs(denominator));
    // Adding half the divisor rounds to nearest: 7 * 3 / 2 gives (21 + 1) / 2 = 11, and -7 * 3 / 2
    // gives -11.
    const uint64_t q = (p + d / 2) / d;
    if (q > static_cast<uint64_t>(INT32_MAX))
        return -1;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

void FillGradientRect(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, int direction,
                      uint8_t colors)
{
    if (rect.isEmpty())
        return;
    // A single band takes `from` whatever the direction. Leaving here also keeps count - 1, the
    // divisor below, from being 0.
    if (colors < 2) {
        painter.fillRect(rect, from);
        return;
    }
    const bool reversed = direction == 1 || direction == 3;
    const bool downwards = direction == 0 || direction == 1;
    const QColor start = reversed ? to : from;
    const QColor end = reversed ? from : to;
    const int extent = downwards ? rect.height() : rect.width();
    // There are at least two bands, and otherwise no more than there are pixels. An extent of 17
    // with 8 colours gives 8 bands of 2 pixels and a rest of 1; an extent of 1 gives bands of 0
    // pixels, and the rest alone fills it.
    const int count = std::max(2, std::min(static_cast<int>(colors), extent));
    const int band = extent / count;
    if (band > 0) {
        for (int i = 0; i < count; ++i) {
            // Dividing by count - 1 makes the first band exactly `start` and the last exactly
            // `end`. With red going from 253 to 205 in 8 bands, band 1 gets 253 + MulDiv(1, -48,
            // 7) = 246.
            const QColor color(start.red() + MulDiv(i, end.red() - start.red(), count - 1),
                               start.green() + MulDiv(i, end.green() - start.green(), count - 1),
                               start.blue() + MulDiv(i, end.blue() - start.blue(), count - 1));
            const QRect r = downwards ? QRect(rect.left(), rect.top() + i * band, rect.width(), band)
                                      : QRect(rect.left() + i * band, rect.top(), band, rect.height());
            painter.fillRect(r, color);
        }
    }
    // The pixels left over by the integer division lie at the far edge and take the end colour;
    // without them a strip there would stay unpainted.
    const int rest = extent % count;
    if (rest > 0) {
        const QRect r = downwards ? QRect(rect.left(), rect.top() + extent - rest, rect.width(), rest)
                                  : QRect(rect.left() + extent - rest, rect.top(), rest, rect.height());
        painter.fillRect(r, end);
    }
}

namespace {

// The drawing primitives with the window toolkit's geometry: right and bottom bounds
// and line end points are exclusive.

void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color)
{
    if (x1 == x2 && y1 == y2)
        return;
    // drawLine paints its end point, so the end is pulled back one pixel towards the start on each
    // axis that moves. From x 3 to x 72 the pixels 3 to 71 are painted.
    const int dx = (x2 > x1) - (x2 < x1);
    const int dy = (y2 > y1) - (y2 < y1);
    p.setPen(color);
    p.drawLine(x1, y1, x2 - dx, y2 - dy);
}

void RoundRect(QPainter& p, int x1, int y1, int x2, int y2, int corner, const QColor& pen,
               const QColor& brush = QColor())
{
    p.setPen(pen);
    p.setBrush(brush.isValid() ? QBrush(brush) : QBrush(Qt::NoBrush));
    // The outline lies on the far edges of the rectangle it is given, hence the 1 taken off width
    // and height. `corner` is a diameter, while Qt wants the radius.
    p.drawRoundedRect(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1), corner / 2.0, corner / 2.0);
}

void FrameRect(QPainter& p, int x1, int y1, int x2, int y2, const QColor& pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

// The caption without its accelerator mark; `accel` receives the index of the marked
// character in the result, or -1.
QString StripAccel(const QString& caption, int& accel)
{
    accel = -1;
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += u'&';
                ++i;
                continue;
            }
            // The first mark decides the accelerator; later single marks are dropped from the text
            // without effect, as is one at the very end. "Sa&ve && e&xit" becomes "Save & exit"
            // with accel 2.
            if (accel < 0 && i + 1 < caption.size())
                accel = static_cast<int>(out.size());
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

} // namespace

// ---- TzvButton -------------------------------------------------------------------------

TzvButton::TzvButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
    // The parent's window may already be known here. If the button is moved later, event() calls
    // this again.
    WatchWindow();
}

void TzvButton::SetCaption(const QString& value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    // The shortcut is derived from the caption, so it has to be grabbed anew with each new text.
    UpdateShortcut();
    update();
}

void TzvButton::SetGradientStartColor(const QColor& value)
{
    m_gradientStart = value;
    update();
}

void TzvButton::SetGradientEndColor(const QColor& value)
{
    m_gradientEnd = value;
    update();
}

void TzvButton::SetDefault(bool value)
{
    m_default = value;
    update();
}

void TzvButton::SetTransparent(bool value)
{
    m_transparent = value;
    update();
}

QChar TzvButton::AccelChar() const
{
    int accel = -1;
    const QString text = StripAccel(m_caption, accel);
    // The index is within the stripped text: a mark counts only when another character follows it,
    // and that character is then appended at this position.
    return accel < 0 ? QChar() : text.at(accel);
}

bool TzvButton::CanFocus() const
{
    return isVisible() && isEnabled();
}

void TzvButton::Click()
{
    // Every key that presses a button comes here: a greyed-out button is never pressed.
    if (!isEnabled())
        return;
    // The handler may delete the dialog; the guarded pointer then turns null. The result is set
    // before the signal so that the handler can still replace it.
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(window());
    if (dialog)
        dialog->setResult(m_modalResult);
    emit OnClick(this);
    // The handler may have changed the result (0 keeps the dialog open) or closed it.
    if (dialog && dialog->isVisible() && dialog->isModal() && dialog->result() != 0)
        dialog->done(dialog->result());
}

void TzvButton::WatchWindow()
{
    // Moves the event filter along when the button ends up in another top-level window, so that
    // the old window's Enter and Esc no longer reach it. A button that is itself the window
    // watches nothing.
    QWidget* w = window();
    if (w == this)
        w = nullptr;
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    if (w)
        w->installEventFilter(this);
}

void TzvButton::UpdateShortcut()
{
    // An id of 0 means that no shortcut is held. The old one is released first, otherwise the
    // previous letter would go on pressing the button.
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    // For "&Salvar" the sequence is Alt+S; a caption without a mark gives an empty one and nothing
    // is grabbed.
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!key.isEmpty())
        m_shortcutId = grabShortcut(key);
}

bool TzvButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show is handled as well as ParentChange because a move of some ancestor to another
        // window sends the button itself no ParentChange.
        WatchWindow();
        break;
    case QEvent::Shortcut: {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() != m_shortcutId)
            break;
        if (shortcut->isAmbiguous())
            setFocus(Qt::ShortcutFocusReason); // two buttons share the letter: move between them
        else if (CanFocus())
            Click();
        // The shortcut counts as handled even when the button is disabled and nothing was clicked.
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// Enter and Esc that no control took reach the window: the Default and Cancel buttons
// answer them there.
bool TzvButton::eventFilter(QObject* watched, QEvent* event)
{
    // A key that the focused control ignores travels up the parents to the window, where it is
    // seen here. Returning false leaves the event to the window itself.
    if (watched != m_watchedWindow || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool esc = key->key() == Qt::Key_Escape
                     && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (((enter && m_default) || (esc && m_cancel)) && CanFocus()) {
        key->accept();
        Click();
        // Stops the event here; a QDialog would otherwise go on to apply its own handling of Enter
        // or Esc after the click.
        return true;
    }
    return false;
}

void TzvButton::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button answers Enter itself, Default or not. The event stays accepted, so it
        // does not climb to the window and press the Default button too.
        Click();
        return;
    case Qt::Key_Escape:
        if (m_cancel && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            Click();
            return;
        }
        // Ignoring the key lets it climb to the window, where the filter of a Cancel button can
        // take it.
        event->ignore();
        return;
    case Qt::Key_Space:
        // Space presses on the way down and clicks on release. Repeats of a held key are skipped,
        // and the hover flag is set because paintEvent draws the pressed look only with both
        // flags.
        if (!event->isAutoRepeat()) {
            m_pressed = true;
            m_hover = true;
            update();
        }
        return;
    default:
        break;
    }
    // A plain accelerator character while a button has the focus clicks its button.
    const QString text = event->text();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 && text.at(0).isPrint()) {
        const QChar c = text.at(0).toUpper();
        QWidget* w = window();
        const auto buttons = w->findChildren<TzvButton*>();
        // The search covers the whole window and ends at the first match, since the click may
        // destroy buttons in the list. A button without an accelerator yields a null character,
        // which a printable one cannot equal.
        for (TzvButton* b : buttons) {
            if (b->AccelChar().toUpper() == c && b->CanFocus()) {
                b->Click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void TzvButton::keyReleaseEvent(QKeyEvent* event)
{
    // Without the pressed check, a Space that went down in another control and came up here would
    // click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_pressed) {
        m_pressed = false;
        m_hover = false;
        update();
        Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TzvButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The focus was offered to the button before this press; a control that did not
        // let go (an edit whose exit check failed) drops the click.
        if ((focusPolicy() & Qt::ClickFocus) && !hasFocus())
            return;
        m_pressed = true;
    }
    update();
}

void TzvButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        update();
        return;
    }
    // The flag is cleared before the click, as the handler may open another window or destroy the
    // button.
    m_pressed = false;
    update();
    // Letting go outside the button abandons the click.
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TzvButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void TzvButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void TzvButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TzvButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TzvButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

void TzvButton::DrawCaption(QPainter& painter, const QRect& box, const QColor& textColor)
{
    int accel = -1;
    const QString text = StripAccel(m_caption, accel);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text);
    const int shift = m_pressed ? 1 : 0;
    // A caption wider than the box gets a negative offset and is cut evenly at both sides by the
    // clip below. While pressed, the text moves one pixel right and down.
    const int x = box.left() + (box.width() - textWidth) / 2 + shift;
    const int top = box.top() + (box.height() - fm.height()) / 2 + shift;

    painter.save();
    painter.setClipRect(box);
    painter.setFont(font());
    painter.setPen(textColor);
    // drawText takes the baseline, hence the ascent added to the top.
    painter.drawText(QPoint(x, top + fm.ascent()), text);
    if (accel >= 0) {
        // The accelerator's underline, in the font colour at the bottom of the text.
        const int from = x + fm.horizontalAdvance(text.left(accel));
        const int width = fm.horizontalAdvance(text.mid(accel, 1));
        const int y = top + fm.height() - 1;
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawLine(from, y, from + width - 1, y);
    }
    painter.restore();
}

void TzvButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const QRect box(QPoint(4, 4), QPoint(W - 5, H - 5)); // (4, 4, W - 4, H - 4)

    if (!isEnabled()) {
        RoundRect(p, 1, 1, W - 1, H - 1, 5, QColor(196, 195, 191), QColor(241, 241, 237));
        DrawCaption(p, box, QColor(161, 161, 146));
        return;
    }

    if (!m_transparent)
        RoundRect(p, 0, 0, W, H, 3, QColor(211, 211, 211), QColor(211, 211, 211));
    RoundRect(p, 1, 1, W - 1, H - 1, 5, m_default ? QColor(255, 60, 0) : QColor(0, 60, 116));
    // Both flags are needed, so a held button looks raised again once the hover flag is cleared.
    const bool down = m_pressed && m_hover;
    // For a height of 25 the box is 17 pixels high: raised it gets 25 / 3 = 8 bands of 2 and a
    // rest of 1, pressed 25 / 2 = 12 bands of 1 and a rest of 5, with the colours swapped.
    FillGradientRect(p, box, m_gradientStart, m_gradientEnd, down ? 1 : 0,
                     static_cast<uint8_t>(down ? H / 2 : H / 3));
    Line(p, 3, 2, W - 3, 2, QColor(206, 231, 255));
    Line(p, 3, H - 3, W - 3, H - 3, QColor(105, 130, 238));
    FrameRect(p, 2, 3, W - 2, H - 3, QColor(188, 212, 246));
    const QColor light(247, 247, 247);
    Line(p, 3, 4, 3, H - 4, light);
    Line(p, W - 4, 4, W - 4, H - 4, light);
    Line(p, 3, H - 1, W - 3, H - 1, light);
    Line(p, W - 1, H - 4, W - 1, 2, light);
    if (m_hover)
        RoundRect(p, 3, 3, W - 3, H - 3, 2, QColor(248, 179, 48));
    DrawCaption(p, box, palette().color(QPalette::Active, QPalette::WindowText));
    if (hasFocus()) {
        QPen dots(palette().color(QPalette::Active, QPalette::WindowText));
        dots.setStyle(Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

} // namespace ui
