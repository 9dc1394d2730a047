#pragma once
// The forms every dialog of the program derives from, and the small pieces they share:
// the Enter-as-Tab switch, key preview, painted shapes and dragging a borderless window.
#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "core/Servicos.h"

class QKeyEvent;
class QLabel;

namespace ui {

class TzvButton;
class TzvLabel;

// Dialog results, as the buttons' ModalResult and the dialogs' exec() give them
// (mrOk is QDialog::Accepted).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Whether Enter in a dialog moves to the next control: the company parameter LTab_Enter,
// through the provider RegistrarServicosUi registers; without one the answer is false.
using TEnterComoTab = std::function<bool()>;
inline constexpr core::TChaveServico<TEnterComoTab> kEnterComoTab{"Enter como Tab"};
bool EnterAsTab();

// The next control of the window that takes Tab after the focused one (wrapping); null
// when there is none.
QWidget* NextControl(QWidget* window);
// The same after `start`, a widget of the window.
QWidget* NextTabStop(QWidget* window, QWidget* start);
// Moves the focus there.
void FocusNextControl(QWidget* window);
// True for the controls where Enter has a meaning of its own: multi-line edits and
// grids (and editors open inside a grid).
bool IsMemoOrGrid(const QWidget* control);
void CenterOnScreen(QWidget* window);

// Gives a window its key presses and releases before the focused control sees them
// (the form's key preview). The handler returns true to consume the key.
class TKeyPreview : public QObject
{
    Q_OBJECT
public:
    using THandler = std::function<bool(QKeyEvent* event)>;
    TKeyPreview(QWidget* window, THandler handler);
    ~TKeyPreview() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    THandler m_handler;
    bool m_enabled = true;
};

// Lets a borderless window be dragged by any point that no control takes.
class TWindowDragger : public QObject
{
    Q_OBJECT
public:
    explicit TWindowDragger(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_dragging = false;
    QPoint m_grab; // the grabbed point, relative to the window
};

enum TShapeType { stRectangle, stRoundRect };

// A filled, outlined rectangle or rounded rectangle.
class TShape : public QWidget
{
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr, TShapeType shape = stRectangle);

    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType value);
    QColor Brush() const { return m_brush; }
    void SetBrush(const QColor& value);
    QColor Pen() const { return m_pen; }
    void SetPen(const QColor& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void AtualizarOpaco();

    TShapeType m_shape;
    QColor m_brush{Qt::white};
    QColor m_pen{Qt::black};
};

// The pieces of the borderless till look: the blue title band (58 high, rounded), the
// light client area under it, and the white shadowed title, bold in the given size.
TShape* MakeTitleBand(QWidget* parent);
TShape* MakeClientArea(QWidget* parent);
TzvLabel* MakeTitleLabel(QWidget* parent, int pointSize);

// The root of the dialogs: a fixed 428 by 255 dialog, centred on the screen when first
// shown. With key preview on, Enter moves to the next control when EnterAsTab() says so,
// unless a default button takes it.
// exec() returns a TModalResult; closing the window counts as mrCancel. Esc closes it
// only through a button whose Cancel is set.
class TfrmDlgGeneric : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDlgGeneric(QWidget* parent = nullptr);

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }

    void reject() override;

protected:
    // Runs for every key pressed in the form while key preview is on; setting key to 0
    // consumes it. Descendants that override it call the inherited one.
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    // True when an enabled default button of the form answers Enter where the focus is
    // (not on another button): Enter then presses it instead of moving the focus.
    bool DefaultButtonTakesEnter() const;
    // Runs once, after every constructor, before the form is first shown; overrides
    // call the inherited one first.
    virtual void AfterConstruction() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_keyPreview = false;
    bool m_constructed = false;
};

// Adds the buttons Ok (mrOk), Cancela (Esc, mrCancel) and Ajuda, bottom right; Ctrl+Enter
// clicks Ok. The form opens on its first field; when Enter moves the focus, Enter on the
// last field before the buttons clicks Ok.
class TfrmDlgOkCancelHelp : public TfrmDlgGeneric
{
    Q_OBJECT
public:
    explicit TfrmDlgOkCancelHelp(QWidget* parent = nullptr);

    TzvButton* btnOk;
    TzvButton* btnCancela;
    TzvButton* btnAjuda;

protected:
    // Before the first show the buttons move to the end of the tab order, after the
    // descendant's controls, as Ok, Cancela, Ajuda; the first control takes the focus unless
    // the descendant gave it to another.
    void AfterConstruction() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // The control is a field whose next tab stop is one of the three buttons.
    bool IsLastField(const QWidget* control) const;
    // The buttons keep their distance from the bottom right corner.
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsButtonRow(const QWidget* w) const;

    QSize m_lastSize;
};

// Adds the application header band at the top.
class TfrmDlgOkCancelHelpApp : public TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    explicit TfrmDlgOkCancelHelpApp(QWidget* parent = nullptr);

    TShape* shpMain;
    QLabel* imgAppIcon;
    TzvLabel* lblProductName;
    TzvLabel* lblAppDescription;
    TShape* shpBehind;

protected:
    // Product name and version, application icon and band colour.
    virtual void SetupAppHeader();
    void AfterConstruction() override;
    void resizeEvent(QResizeEvent* event) override;
};

// The borderless look of the till dialogs: a blue title band over a light client area,
// dragged by any free point. The title is the form's caption as it stands when the form
// is first shown, so a descendant sets the caption in its constructor.
class TfrmDlgOkCancelHelpCaixa : public TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    explicit TfrmDlgOkCancelHelpCaixa(QWidget* parent = nullptr);

    TShape* shpTop;
    TShape* shpClient;
    TzvLabel* lblTitulo;

protected:
    void AfterConstruction() override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace ui
