#pragma once
// Small helpers of the control tests: an active window to type into, the closing of the
// message boxes a control opens, answering modal windows and the Enter-as-Tab switch.
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"

namespace controls_test {

// Shows the window and makes it the active one, so that focus changes really happen.
inline bool ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Types the text key by key; characters beyond ASCII go as keys with their text, and those
// beyond 16 bits (an emoji) as the text an input method commits.
inline void Type(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 128) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            QInputMethodEvent committed;
            committed.setCommitString(text.mid(i, 2));
            QApplication::sendEvent(widget, &committed);
            ++i;
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        }
    }
}

// Closes every message box that comes up while it lives, remembering the last one.
class MessageBoxCloser
{
public:
    MessageBoxCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++count;
                title = box->windowTitle();
                text = box->text();
                buttons = box->standardButtons();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }

    int count = 0;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;

private:
    QTimer m_timer;
};

// Runs the action on the first modal window of type T to come up (from inside its
// exec()); one the test leaves open is closed after a few seconds so a fault fails the
// test instead of hanging the run.
template <typename T>
class WhenModal
{
public:
    explicit WhenModal(std::function<void(T*)> action) : m_action(std::move(action))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_poll.stop();
                ran = true;
                m_action(w);
            }
        });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(5000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                timedOut = true;
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(-1);
                else
                    w->close();
            }
        });
        m_watchdog.start();
    }

    bool ran = false;
    bool timedOut = false;

private:
    std::function<void(T*)> m_action;
    QTimer m_poll;
    QTimer m_watchdog;
};

// Sets whether Enter moves to the next control for as long as it lives.
class EnterAsTabGuard
{
public:
    explicit EnterAsTabGuard(bool on = true) : m_provider(ui::kEnterComoTab, [on] { return on; }) {}

private:
    core::TServicoTemporario<ui::TEnterComoTab> m_provider;
};

// What the operator message box says while f runs ("" when none came up); the box is closed.
template <typename F>
QString MensagemOperadorDurante(F&& f)
{
    QString erro;
    WhenModal<ui::TfrmDlgMsgOperador> box([&](ui::TfrmDlgMsgOperador* b) {
        erro = b->lblMensagem->text();
        b->done(ui::mrOk);
    });
    f();
    QTest::qWait(20);
    return erro;
}

} // namespace controls_test
