#pragma once
// Small helpers of the control tests: an active window to type into, and the closing of
// the message boxes a control opens.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace controls_test {

// Shows the window and makes it the active one, so that focus changes really happen.
inline bool ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Types the text key by key; characters beyond ASCII go as keys with their text.
inline void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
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

} // namespace controls_test
