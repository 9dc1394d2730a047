#pragma once
// The window shown during long operations: a message the work keeps up to date and,
// when the caller can stop the work, an "Interromper" button.
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>

#include "core/MensagensOperador.h"
#include "ui/DlgGeneric.h"

namespace ui {

class TfrmDlgStatus;
using TStatusCancelEvent = std::function<void(TfrmDlgStatus* sender)>;

class TfrmDlgStatus : public TfrmDlgGeneric
{
    Q_OBJECT
public:
    explicit TfrmDlgStatus(QWidget* parent = nullptr);

    // Sets the message and paints it at once.
    void SetMessage(const QString& text);
    // Hides the window and frees it (once control is back in the event loop).
    void HideAndFree();

    // Fires the cancel event when there is one; the caller decides what stopping means.
    void CancelarClick();

    TStatusCancelEvent OnCancel;

    QLabel* Label1;
    TzvLabel* lblTitulo;
    TzvButton* btnCancelar;
    TShape* shpTop;
    TShape* shpClient;

    // Only HideAndFree closes it.
    void reject() override {}

protected:
    // Esc stops the work as the button does, when there is a button.
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows a status window without blocking and returns it; the button shows only with a
// cancel event. The window takes all input until it is freed, so the operator cannot
// start other work meanwhile; callers that poll process pending events so that it
// repaints and its button can be clicked.
TfrmDlgStatus* ShowStatusDialog(const QString& message, const QString& buttonCaption = QStringLiteral("Interromper"),
                                TStatusCancelEvent cancelEvent = {});

// A status window for the length of a scope, freed however the scope ends; none without an
// application object (a program's background work).
class TStatusScope
{
public:
    explicit TStatusScope(const QString& message, const QString& buttonCaption = QStringLiteral("Interromper"),
                          TStatusCancelEvent cancelEvent = {});
    ~TStatusScope();
    TStatusScope(const TStatusScope&) = delete;
    TStatusScope& operator=(const TStatusScope&) = delete;

private:
    QPointer<TfrmDlgStatus> m_window;
};

// Runs `trabalho` on a thread of its own while a status window with the message and an
// "Interromper" button shows, and the screen's events go on being handled meanwhile (the
// window takes the operator's input). The button or Esc sets the flag the work checks. The
// work's error reaches the caller; an interrupted work ends in platform::EAbort whatever
// it returned. The work must not touch widgets. Without a widget application the work runs
// on the calling thread.
void ExecutarComStatus(const QString& mensagem,
                       const std::function<void(const std::atomic<bool>& interromper)>& trabalho);
// The same, with the window's message kept up to date by the work; without `interrompivel`
// the window has no button and Esc does nothing.
void ExecutarComStatus(const QString& mensagem, const std::function<void(core::IProgressoOperador&)>& trabalho,
                       bool interrompivel);

} // namespace ui
