#pragma once
// SIGTERM (a system shut-down, a service manager), SIGINT (Ctrl+C) and SIGHUP (a closed
// terminal) end the program through its own shut-down, the one its exit from the menu takes:
// the sale in progress stays in its recovery file, the main data module goes, "Sistema
// finalizado" is logged and the instance lock released. Nothing is cut short: a dialog waiting
// for the operator is closed as its cancel; a step that runs (a closing, a cancellation, any
// action under way) finishes first, and the program ends once its message loop is idle again.
// The Firebird client's own answer to the signals (every attachment shut down, the process
// left running) is refused meanwhile.
#include <QObject>

class QSocketNotifier;

namespace shell {

class TSinaisEncerramento : public QObject
{
public:
    // Takes the signals over for the life of the object (one object at a time); needs the
    // application object.
    TSinaisEncerramento();
    // Afterwards the signals act as the system's default again.
    ~TSinaisEncerramento() override;
    TSinaisEncerramento(const TSinaisEncerramento&) = delete;
    TSinaisEncerramento& operator=(const TSinaisEncerramento&) = delete;

    // A signal asked the program to end.
    bool Pedido() const { return m_sinal != 0; }
    // The program's message loop starts now: once a signal came, it is left (exit code 0) as
    // soon as nothing else runs.
    void LacoPrincipalIniciado() { m_lacoPrincipal = true; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void LerSinais();
    // At each point where the innermost running loop waits for events.
    void Ocioso();

    int m_leitura = -1;
    QSocketNotifier* m_notificador = nullptr;
    int m_sinal = 0;
    bool m_lacoPrincipal = false;
    bool m_conectado = false;
};

} // namespace shell
