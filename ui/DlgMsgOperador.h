#pragma once
// The program's operator message box: a title band with an icon, the message, and one
// button per requested answer. Ctrl+C copies its text.
#include <QDialog>
#include <QFlags>
#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "ui/DlgGeneric.h"

class QLabel;

namespace ui {

class TzvButton;
class TzvLabel;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)

class TfrmDlgMsgOperador : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDlgMsgOperador(QWidget* parent = nullptr);

    // Shows the box modally and returns the TModalResult of the button pressed. A blank
    // title shows "Aviso"; an empty set of buttons gets an Ok button. Enter presses the
    // focused button (at first the default one: Ok, else Sim, else Repetir); Esc presses
    // Cancelar, else Não, else Ok, and does nothing when none of them is there.
    static int Execute(const QString& message, const QString& title, TMsgDlgType dialogType,
                       TMsgDlgButtons buttons, bool largeFont = false);

    // Both grow the box to fit the text, never wider than the screen less 30 pixels.
    void SetTitle(const QString& text);
    // A text with line breaks is left-aligned, any other centred.
    void SetMessage(const QString& text);
    // Separator lines around the title, the message and the button captions.
    QString GetClipboardText() const;
    // Raises Exception "Cannot open clipboard" when there is no clipboard.
    void CopyToClipboard() const;

    // Index into imglIcons: 0 error, 1 information, 2 question, 3 warning.
    void SetIcon(int index);

    void reject() override;

    TShape* shpTop;
    TShape* shpBottom;
    TShape* shpMiddle;
    TzvLabel* lblTitulo;
    QLabel* imgIcon;
    std::array<QIcon, 4> imglIcons;
    QLabel* lblMensagem;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddButtons(TMsgDlgButtons buttons);
    void ArrangeControls();

    struct TPlacedButton
    {
        TzvButton* button;
        int k; // places from the right edge
    };
    std::vector<TPlacedButton> m_buttons;
    TzvButton* m_cancelButton = nullptr;
};

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::TMsgDlgButtons)

namespace ui {
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
} // namespace ui

namespace ui {
// Runs a dialog's event handler: an error is logged and shown in the operator box with that
// title (a database error as a sentence: platform::MensagemParaOperador), and the dialog
// stays as it was.
void ExecutarMostrandoErro(const std::function<void()>& handler, const QString& titulo);
} // namespace ui
