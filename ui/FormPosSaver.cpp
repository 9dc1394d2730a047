/*
 * Keeps a form's client rectangle in an INI file between runs. The saver is a child of the form
 * and filters its events: a show made by the program leads to LoadPosition and a hide to
 * SavePosition, and both work in the settings group named by RegKey. Two forms with the same key
 * share one entry, so the keys must differ.
 */
#include "ui/FormPosSaver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace ui {

// QSettings cannot be copied, so returning it by value relies on the object being built directly
// in the caller's variable.
QSettings UserSettings()
{
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("NewApplication");
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pdv"), application);
}

namespace {

// Leaves value as it was unless the entry exists and converts to an int, so the caller must test
// the result before using it.
bool ReadInt(const QSettings& settings, const QString& key, int& value)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        value = n;
    return ok;
}

} // namespace

TFormPosSaver::TFormPosSaver(QWidget* form) : QObject(form), m_form(form)
{
    if (!form)
        return;
    form->installEventFilter(this);
}

QString TFormPosSaver::RegKey() const
{
    // A key set by hand wins. With neither a key nor a form the result is empty.
    if (!m_regKey.isEmpty() || !m_form)
        return m_regKey;
    // Taken when used: a form often receives its objectName after its children.
    return QStringLiteral("Forms/") + m_form->objectName();
}

void TFormPosSaver::LoadPosition()
{
    if (!m_form)
        return;
    QSettings settings = UserSettings();
    settings.beginGroup(RegKey());
    // The client area is stored and restored: a frame that is not known before the
    // first show would otherwise shift the form on every round.
    QRect client = m_form->geometry();
    bool found = false;
    int value = 0;
    // Each entry stands alone: the move calls keep the size and the size calls keep the top left
    // corner, so a missing entry leaves the form's current value.
    if (m_restorePosition) {
        if (ReadInt(settings, QStringLiteral("Top"), value)) {
            client.moveTop(value);
            found = true;
        }
        if (ReadInt(settings, QStringLiteral("Left"), value)) {
            client.moveLeft(value);
            found = true;
        }
    }
    if (m_restoreSize) {
        // A size must be above zero, while a negative Top or Left is accepted, since a monitor
        // left of or above the primary one has negative coordinates.
        if (ReadInt(settings, QStringLiteral("Width"), value) && value > 0) {
            client.setWidth(value);
            found = true;
        }
        if (ReadInt(settings, QStringLiteral("Height"), value) && value > 0) {
            client.setHeight(value);
            found = true;
        }
    }
    if (!found)
        return;

    // Keep the whole window on the screen it lands on (a monitor may have gone since).
    const QRect frameNow = m_form->frameGeometry();
    const QRect clientNow = m_form->geometry();
    // The frame's thickness on each side: a client area at left 108 in a frame at left 100 gives a
    // left margin of 8.
    const QMargins frame(clientNow.left() - frameNow.left(), clientNow.top() - frameNow.top(),
                         frameNow.right() - clientNow.right(), frameNow.bottom() - clientNow.bottom());
    QRect outer = client.marginsAdded(frame);
    // Null when the centre lies on no screen; the form's own screen and then the primary one take
    // over.
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = m_form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        outer.setWidth(std::min(outer.width(), avail.width()));
        outer.setHeight(std::min(outer.height(), avail.height()));
        // The size is limited first, so the window fits. QRect::right() is left + width - 1, hence
        // the + 1: on a screen from 0 to 1919, a window 800 wide saved at left 1500 moves to 1120.
        outer.moveLeft(std::max(avail.left(), std::min(outer.left(), avail.right() + 1 - outer.width())));
        outer.moveTop(std::max(avail.top(), std::min(outer.top(), avail.bottom() + 1 - outer.height())));
    }
    m_form->setGeometry(outer.marginsRemoved(frame));
}

void TFormPosSaver::SavePosition()
{
    if (!m_form)
        return;
    QSettings settings = UserSettings();
    settings.beginGroup(RegKey());
    const QRect client = m_form->geometry();
    settings.setValue(QStringLiteral("Top"), client.y());
    settings.setValue(QStringLiteral("Left"), client.x());
    settings.setValue(QStringLiteral("Width"), client.width());
    settings.setValue(QStringLiteral("Height"), client.height());
}

bool TFormPosSaver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        // Spontaneous events come from the window system, as when a window is minimised and
        // restored; they neither load nor save.
        if (event->type() == QEvent::Show && !event->spontaneous())
            LoadPosition();
        // Hiding is what every accepted close and every finished dialog comes to.
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            SavePosition();
    }
    // False lets the form go on to handle the event itself.
    return false;
}

} // namespace ui
