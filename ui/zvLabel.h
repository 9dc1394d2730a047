#pragma once
// The painted labels of the dialogs: a label with a drop shadow and offsets, a label in a
// rounded frame, and a gradient panel.
#include <QColor>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QPainter;

namespace ui {

enum TDirection { drUp, drDown, drLeft, drRight, drUpLeft, drUpRight, drDownLeft, drDownRight };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TLabelBorderStyle { bsNone, bsSingle };

// What both labels share: the caption with its shadow, the usual label settings and
// the automatic size.
class TzvCustomLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int ShadowDirection READ ShadowDirection WRITE SetShadowDirection)
    Q_PROPERTY(int ShadowDepth READ ShadowDepth WRITE SetShadowDepth)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(QColor DisabledColor READ DisabledColor WRITE SetDisabledColor)

public:
    explicit TzvCustomLabel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);

    // Horizontal alignment of the caption (left, right or centre).
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout value);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

    // The background; the parent's colour until set.
    QColor Color() const;
    void SetColor(const QColor& value);
    QColor FontColor() const;
    void SetFontColor(const QColor& value);

    // The control the accelerator character of the caption focuses.
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* value);

    TDirection ShadowDirection() const { return m_shadowDirection; }
    void SetShadowDirection(int value);
    int ShadowDepth() const { return m_shadowDepth; }
    void SetShadowDepth(int value); // 0 to 65535
    // The system button-shadow colour until set.
    QColor ShadowColor() const;
    void SetShadowColor(const QColor& value);
    QColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(const QColor& value);

    QSize sizeHint() const override;

signals:
    void OnClick();
    void OnDblClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The frame or fill under the caption.
    virtual void PaintBackground(QPainter& painter) = 0;
    // Where the caption goes.
    virtual QRect TextRect() const = 0;
    // What the automatic size adds to the measured caption (offsets, border).
    virtual QSize AutoSizeExtra() const { return {}; }

    // The caption and its shadow in the given rectangle.
    void DrawCaption(QPainter& painter, const QRect& textRect);
    void AdjustBounds();

private:
    int TextFlags() const;
    void UpdateShortcut();

    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TTextLayout m_layout = tlTop;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    QColor m_color;
    QPointer<QWidget> m_focusControl;
    int m_shortcutId = 0;
    TDirection m_shadowDirection = drDownRight;
    int m_shadowDepth = 0;
    QColor m_shadowColor;
    QColor m_disabledColor{192, 192, 192};
    QSize m_autoSizeHint;
};

// A label with a drop shadow, where the caption can be moved inside the control.
class TzvLabel : public TzvCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(int OffsetX READ OffsetX WRITE SetOffsetX)
    Q_PROPERTY(int OffsetY READ OffsetY WRITE SetOffsetY)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)

public:
    explicit TzvLabel(QWidget* parent = nullptr);

    int OffsetX() const { return m_offsetX; }
    void SetOffsetX(int value);
    int OffsetY() const { return m_offsetY; }
    void SetOffsetY(int value);
    TLabelBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int value);

protected:
    void PaintBackground(QPainter& painter) override;
    QRect TextRect() const override;
    QSize AutoSizeExtra() const override;

private:
    int m_offsetX = 0;
    int m_offsetY = 0;
    TLabelBorderStyle m_borderStyle = bsNone;
};

// A label inside a rounded frame drawn with the Border pen.
class TzvRoundedLabel : public TzvCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(QPen Border READ Border WRITE SetBorder)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_PROPERTY(int TopMargin READ TopMargin WRITE SetTopMargin)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(int BottomMargin READ BottomMargin WRITE SetBottomMargin)

public:
    explicit TzvRoundedLabel(QWidget* parent = nullptr);

    QPen Border() const { return m_border; }
    void SetBorder(const QPen& value);
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int value);
    int TopMargin() const { return m_topMargin; }
    void SetTopMargin(int value);
    int RightMargin() const { return m_rightMargin; }
    void SetRightMargin(int value);
    int BottomMargin() const { return m_bottomMargin; }
    void SetBottomMargin(int value);

protected:
    void PaintBackground(QPainter& painter) override;
    QRect TextRect() const override;

private:
    QPen m_border{Qt::black, 1};
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_rightMargin = 0;
    int m_bottomMargin = 0;
};

enum TGradientOrientation { goHorizontal, goVertical };

// A panel filled with Steps solid bands from ColorA to ColorB.
class TzvGradient : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorA READ ColorA WRITE SetColorA)
    Q_PROPERTY(QColor ColorB READ ColorB WRITE SetColorB)
    Q_PROPERTY(int Steps READ Steps WRITE SetSteps)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)

public:
    explicit TzvGradient(QWidget* parent = nullptr);

    QColor ColorA() const { return m_colorA; }
    void SetColorA(const QColor& value);
    QColor ColorB() const { return m_colorB; }
    void SetColorB(const QColor& value);
    int Steps() const { return m_steps; }
    void SetSteps(int value);
    TGradientOrientation Orientation() const { return m_orientation; }
    void SetOrientation(int value);

    QSize sizeHint() const override { return {150, 80}; }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_colorA{0, 0, 255};
    QColor m_colorB{0, 0, 0};
    int m_steps = 64;
    TGradientOrientation m_orientation = goVertical;
};

} // namespace ui
