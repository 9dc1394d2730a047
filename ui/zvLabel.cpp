/*
 * Draws a caption and its drop shadow over a background supplied by the derived label, and fills a
 * separate panel with colour bands. Painting is driven by the base label: it calls
 * PaintBackground, then asks TextRect where the caption goes. Automatic sizing runs through
 * AdjustBounds, which measures the caption, adds AutoSizeExtra and the shadow, resizes the widget
 * and records the hint that sizeHint gives to layouts. The caption, the accelerator setting and
 * the focus target meet in UpdateShortcut, which holds at most one shortcut at a time. The
 * gradient panel shares none of this state.
 */
#include "ui/zvLabel.h"

#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>
#include <cmath>

#include "ui/zvButton.h"

namespace ui {

namespace {

// Side of the measuring rectangle in AdjustBounds, large enough that the rectangle does not limit
// an ordinary caption.
constexpr int kUnbounded = 1 << 20;

// One 3-D frame line around the rectangle, which then shrinks by one pixel: the top and
// left edges in the first colour, the right and bottom edges in the second.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(topLeft);
    // The first two lines stop one pixel short because the right and bottom lines own those
    // corners. For a 10 by 5 rectangle at 0,0 the top line covers x 0 to 8 and the right line
    // takes x 9.
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
}

// Offset of the shadow from the caption; y grows downwards, so up is negative. A direction outside
// the enum gives no shift.
QPoint ShadowShift(TDirection direction, int depth)
{
    switch (direction) {
    case drUp: return {0, -depth};
    case drDown: return {0, depth};
    case drLeft: return {-depth, 0};
    case drRight: return {depth, 0};
    case drUpLeft: return {-depth, -depth};
    case drUpRight: return {depth, -depth};
    case drDownLeft: return {-depth, depth};
    case drDownRight: return {depth, depth};
    }
    return {};
}

} // namespace

// ---- TzvCustomLabel --------------------------------------------------------------------

TzvCustomLabel::TzvCustomLabel(QWidget* parent) : QWidget(parent) {}

void TzvCustomLabel::SetCaption(const QString& value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    UpdateShortcut();
    AdjustBounds();
    update();
}

// Only the horizontal bits are kept, since the vertical place comes from m_layout. The size needs
// no update because AdjustBounds measures without alignment.
void TzvCustomLabel::SetAlignment(Qt::Alignment value)
{
    m_alignment = value & Qt::AlignHorizontal_Mask;
    update();
}

void TzvCustomLabel::SetLayout(TTextLayout value)
{
    m_layout = value;
    update();
}

void TzvCustomLabel::SetAutoSize(bool value)
{
    m_autoSize = value;
    AdjustBounds();
    // AdjustBounds returns early when the automatic size is off, so layouts are told here that
    // sizeHint now falls back to the current size.
    updateGeometry();
}

void TzvCustomLabel::SetWordWrap(bool value)
{
    m_wordWrap = value;
    AdjustBounds();
    update();
}

void TzvCustomLabel::SetShowAccelChar(bool value)
{
    m_showAccelChar = value;
    UpdateShortcut();
    AdjustBounds();
    update();
}

void TzvCustomLabel::SetTransparent(bool value)
{
    m_transparent = value;
    update();
}

QColor TzvCustomLabel::Color() const
{
    return m_color.isValid() ? m_color : palette().color(QPalette::Window);
}

void TzvCustomLabel::SetColor(const QColor& value)
{
    m_color = value;
    update();
}

// Reads the Active group even in an inactive window; DrawCaption picks the disabled colour itself.
QColor TzvCustomLabel::FontColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void TzvCustomLabel::SetFontColor(const QColor& value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, value);
    setPalette(pal);
    update();
}

void TzvCustomLabel::SetFocusControl(QWidget* value)
{
    m_focusControl = value;
    UpdateShortcut();
}

void TzvCustomLabel::SetShadowDirection(int value)
{
    m_shadowDirection = static_cast<TDirection>(value);
    AdjustBounds();
    update();
}

void TzvCustomLabel::SetShadowDepth(int value)
{
    m_shadowDepth = std::clamp(value, 0, 65535);
    AdjustBounds();
    update();
}

QColor TzvCustomLabel::ShadowColor() const
{
    return m_shadowColor.isValid() ? m_shadowColor : palette().color(QPalette::Active, QPalette::Dark);
}

void TzvCustomLabel::SetShadowColor(const QColor& value)
{
    m_shadowColor = value;
    update();
}

void TzvCustomLabel::SetDisabledColor(const QColor& value)
{
    m_disabledColor = value;
    update();
}

// Returns the measured size rather than the current one, so a label stretched by a layout still
// reports what its caption needs.
QSize TzvCustomLabel::sizeHint() const
{
    return m_autoSize && m_autoSizeHint.isValid() ? m_autoSizeHint : size();
}

// Flags shared by measuring and drawing, so both break lines and treat the ampersand alike. The
// text is always top-aligned here; DrawCaption moves it for the other layouts.
int TzvCustomLabel::TextFlags() const
{
    int flags = Qt::TextExpandTabs | Qt::AlignTop | static_cast<int>(m_alignment & Qt::AlignHorizontal_Mask);
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

void TzvCustomLabel::DrawCaption(QPainter& painter, const QRect& textRect)
{
    const int flags = TextFlags();
    QRect r = textRect;
    if (m_layout != tlTop) {
        const QRect measured = fontMetrics().boundingRect(r, flags, m_caption);
        // The space left below the text, counted from the rectangle's top so that an offset is
        // included. With height 40, top 4 and text 16 high, 20 is free: bottom moves the text by
        // 20, centre by 10. A caption too tall gives a negative value and moves up.
        const int free = height() - (r.top() + measured.height());
        r.translate(0, m_layout == tlBottom ? free : free / 2);
    }
    // The shadow is drawn first so that the caption covers it where they overlap. When disabled,
    // both use the same colour.
    const QRect shadow = r.translated(ShadowShift(m_shadowDirection, m_shadowDepth));
    const bool enabled = isEnabled();
    painter.setFont(font());
    painter.setPen(enabled ? ShadowColor() : m_disabledColor);
    painter.drawText(shadow, flags, m_caption);
    painter.setPen(enabled ? FontColor() : m_disabledColor);
    painter.drawText(r, flags, m_caption);
}

// Resizes the label to its caption and must run after a change to anything measured here. It calls
// the virtual AutoSizeExtra, so the derived constructors call it, not the base one, where the
// override would not yet be reached.
void TzvCustomLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    QString text = m_caption;
    // An empty caption, or a lone accelerator mark that shows nothing, is measured as a space to
    // keep the height of one line.
    if (text.isEmpty() || (m_showAccelChar && text == QStringLiteral("&")))
        text = QStringLiteral(" ");
    const int flags = TextFlags() & ~static_cast<int>(Qt::AlignHorizontal_Mask);
    // With word wrap the current width is kept as the limit and the height follows from it;
    // otherwise the text may run as wide as it needs.
    const QRect measured
        = fontMetrics().boundingRect(QRect(0, 0, m_wordWrap ? std::max(1, width()) : kUnbounded, kUnbounded), flags, text);
    const QSize extra = AutoSizeExtra();
    int w = measured.width() + extra.width();
    int h = measured.height() + extra.height();
    // Only a shadow falling down or right enlarges the label. A 50 by 16 caption with depth 2 and
    // drDownRight becomes 52 by 18 before any extra; with drUpLeft it stays 50 by 16.
    if (m_shadowDirection == drDown || m_shadowDirection == drDownLeft || m_shadowDirection == drDownRight)
        h += m_shadowDepth;
    if (m_shadowDirection == drRight || m_shadowDirection == drUpRight || m_shadowDirection == drDownRight)
        w += m_shadowDepth;
    m_autoSizeHint = QSize(w, h);
    // A right-aligned label keeps its right edge and grows to the left. At x 100 and width 50 the
    // right pixel is 149; a new width of 70 gives x 150 - 70 = 80, which ends at 149 again.
    if (m_alignment & Qt::AlignRight)
        setGeometry(geometry().right() + 1 - w, y(), w, h);
    else
        resize(w, h);
    updateGeometry();
}

// Releases the old shortcut before grabbing another, so a changed caption does not leave its
// former key active. An id of 0 means none is held, as when there is no focus target or no
// accelerator in the caption.
void TzvCustomLabel::UpdateShortcut()
{
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!key.isEmpty())
        m_shortcutId = grabShortcut(key);
}

bool TzvCustomLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut
        && static_cast<QShortcutEvent*>(event)->shortcutId() == m_shortcutId) {
        // The target is held by a QPointer, which turns null if the widget is destroyed. The
        // shortcut counts as handled even when the focus cannot move.
        if (m_focusControl && isEnabled() && m_focusControl->isEnabled() && m_focusControl->isVisible())
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::event(event);
}

// A new font changes the measured size, while enabling or disabling changes only the colours.
void TzvCustomLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        AdjustBounds();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void TzvCustomLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBackground(painter);
    DrawCaption(painter, TextRect());
}

void TzvCustomLabel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TzvCustomLabel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

void TzvCustomLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

// Qt sends a release after the double-click too, so a left double-click emits OnClick, OnDblClick
// and, if released inside, OnClick again.
void TzvCustomLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
}

// ---- TzvLabel --------------------------------------------------------------------------

TzvLabel::TzvLabel(QWidget* parent) : TzvCustomLabel(parent)
{
    AdjustBounds();
}

void TzvLabel::SetOffsetX(int value)
{
    // Stored through 16 bits, so only -32768 to 32767 is kept unchanged.
    m_offsetX = static_cast<int16_t>(value);
    AdjustBounds();
    update();
}

void TzvLabel::SetOffsetY(int value)
{
    m_offsetY = static_cast<int16_t>(value);
    AdjustBounds();
    update();
}

void TzvLabel::SetBorderStyle(int value)
{
    m_borderStyle = static_cast<TLabelBorderStyle>(value);
    update();
}

void TzvLabel::PaintBackground(QPainter& painter)
{
    if (!Transparent())
        painter.fillRect(rect(), Color());
    if (m_borderStyle == bsSingle) {
        // Sunken: button shadow over 3-D light, then dark shadow over highlight.
        const QPalette& pal = palette();
        QRect r = rect();
        // Frame3D shrinks r, so the second call draws just inside the first; together they take
        // two pixels on each side.
        Frame3D(painter, r, pal.color(QPalette::Active, QPalette::Dark), pal.color(QPalette::Active, QPalette::Midlight));
        Frame3D(painter, r, pal.color(QPalette::Active, QPalette::Shadow), pal.color(QPalette::Active, QPalette::Light));
    }
}

QRect TzvLabel::TextRect() const
{
    return rect().translated(m_offsetX, m_offsetY);
}

QSize TzvLabel::AutoSizeExtra() const
{
    // Two frame lines on two opposite sides make 4 pixels. A negative offset reduces the automatic
    // size.
    const int border = m_borderStyle == bsSingle ? 4 : 0;
    return {m_offsetX + border, m_offsetY + border};
}

// ---- TzvRoundedLabel -------------------------------------------------------------------

TzvRoundedLabel::TzvRoundedLabel(QWidget* parent) : TzvCustomLabel(parent)
{
    AdjustBounds();
}

void TzvRoundedLabel::SetBorder(const QPen& value)
{
    m_border = value;
    update();
}

void TzvRoundedLabel::SetLeftMargin(int value)
{
    m_leftMargin = value;
    update();
}

void TzvRoundedLabel::SetTopMargin(int value)
{
    m_topMargin = value;
    update();
}

void TzvRoundedLabel::SetRightMargin(int value)
{
    m_rightMargin = value;
    update();
}

void TzvRoundedLabel::SetBottomMargin(int value)
{
    m_bottomMargin = value;
    update();
}

// A transparent label draws neither fill nor outline.
void TzvRoundedLabel::PaintBackground(QPainter& painter)
{
    if (Transparent())
        return;
    const int w = m_border.width();
    // A pen of width 0 still draws one pixel, so it gets the same box as width 1. For a label 100
    // wide, widths 0 and 1 both give boxWidth 100, and width 3 gives 98.
    const int shrink = w == 0 ? 1 : 0;
    const int boxWidth = width() - w + 1 - shrink;
    const int boxHeight = height() - w + 1 - shrink;
    // Integer division, giving the corner's diameter; halving it below gives the radius. A 100 by
    // 30 box gives 7, so a radius of 3.5.
    const qreal corner = std::min(boxWidth, boxHeight) / 4;
    painter.setPen(m_border);
    painter.setBrush(Color());
    // The outline covers boxWidth by boxHeight pixels from (w div 2, w div 2).
    painter.drawRoundedRect(QRectF(w / 2, w / 2, boxWidth - 1, boxHeight - 1), corner / 2, corner / 2);
}

QRect TzvRoundedLabel::TextRect() const
{
    // The left and top margins move the rectangle, while the right and bottom ones shrink it.
    // Width 100 with left 8 and right 3 gives 97 pixels starting at 8.
    return QRect(QPoint(m_leftMargin, m_topMargin),
                 QPoint(width() - 1 + m_leftMargin - m_rightMargin, height() - 1 + m_topMargin - m_bottomMargin));
}

// ---- TzvGradient -----------------------------------------------------------------------

TzvGradient::TzvGradient(QWidget* parent) : QWidget(parent)
{
    resize(150, 80);
}

void TzvGradient::SetColorA(const QColor& value)
{
    if (value == m_colorA)
        return;
    m_colorA = value;
    update();
}

void TzvGradient::SetColorB(const QColor& value)
{
    if (value == m_colorB)
        return;
    m_colorB = value;
    update();
}

void TzvGradient::SetSteps(int value)
{
    if (value == m_steps)
        return;
    m_steps = value;
    update();
}

void TzvGradient::SetOrientation(int value)
{
    if (value == m_orientation)
        return;
    m_orientation = static_cast<TGradientOrientation>(value);
    update();
}

void TzvGradient::paintEvent(QPaintEvent*)
{
    // Also keeps the division by m_steps below from meeting zero.
    if (m_steps < 1)
        return;
    QPainter painter(this);
    const bool vertical = m_orientation == goVertical;
    const double band = static_cast<double>(vertical ? height() : width()) / m_steps;
    // Blends one colour channel. Since i ends at m_steps - 1, the first band is exactly ColorA and
    // the last exactly ColorB.
    const auto channel = [this](int i, int a, int b) {
        // One band has nothing to blend towards.
        return m_steps == 1 ? a : a + MulDiv(i, b - a, m_steps - 1);
    };
    for (int i = 0; i < m_steps; ++i) {
        // Each band ends where the next begins, because both edges round the same product, so no
        // gaps appear. Height 80 in 64 steps gives bands of 1.25 and edges 0, 1, 2, 4. With more
        // steps than pixels some bands are empty.
        const int from = static_cast<int>(std::nearbyint(i * band));
        const int to = static_cast<int>(std::nearbyint((i + 1) * band));
        const QColor color(channel(i, m_colorA.red(), m_colorB.red()), channel(i, m_colorA.green(), m_colorB.green()),
                           channel(i, m_colorA.blue(), m_colorB.blue()));
        painter.fillRect(vertical ? QRect(0, from, width(), to - from) : QRect(from, 0, to - from, height()), color);
    }
}

void TzvGradient::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

} // namespace ui
