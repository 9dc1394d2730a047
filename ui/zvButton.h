#pragma once
// The owner-drawn push button of every dialog, and its gradient fill.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class QPainter;

namespace ui {

// number * numerator / denominator through a 64-bit product, to the nearest integer
// (halves away from zero); -1 when the denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);

// Fills the rectangle with `colors` solid bands from `from` to `to`. Directions 0 and 1
// lay the bands top to bottom, 2 and 3 left to right; 1 and 3 start with `to`.
void FillGradientRect(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, int direction,
                      uint8_t colors);

class TzvButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor GradientStartColor READ GradientStartColor WRITE SetGradientStartColor)
    Q_PROPERTY(QColor GradientEndColor READ GradientEndColor WRITE SetGradientEndColor)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TzvButton(QWidget* parent = nullptr);

    // "&" marks the accelerator character ("&&" is a literal "&").
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);

    QColor GradientStartColor() const { return m_gradientStart; }
    void SetGradientStartColor(const QColor& value);
    QColor GradientEndColor() const { return m_gradientEnd; }
    void SetGradientEndColor(const QColor& value);

    // Clicked by Esc (without Shift, Ctrl or Alt) anywhere in its window.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    // Clicked by Enter anywhere in its window unless another button has the focus.
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    // Set as the result of its dialog on a click; a non-zero result closes a modal dialog.
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value) { m_modalResult = value; }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

    // The accelerator character, or a null QChar.
    QChar AccelChar() const;

    // Nothing while the button is disabled. Otherwise sets the dialog's result to ModalResult,
    // fires OnClick, then closes a modal dialog
    // whose result is not 0.
    void Click();

    QSize sizeHint() const override { return {75, 25}; }

signals:
    void OnClick(ui::TzvButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool CanFocus() const;
    void WatchWindow();
    void UpdateShortcut();
    void DrawCaption(QPainter& painter, const QRect& box, const QColor& textColor);

    QString m_caption;
    QColor m_gradientStart{253, 253, 253};
    QColor m_gradientEnd{205, 204, 223};
    bool m_cancel = false;
    bool m_default = false;
    int m_modalResult = 0;
    bool m_transparent = false;
    bool m_hover = false;
    bool m_pressed = false;
    int m_shortcutId = 0;
    QPointer<QWidget> m_watchedWindow; // where Enter and Esc reach the dialog
};

} // namespace ui
