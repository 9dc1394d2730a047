#pragma once
// Remembers where a form was: restores its position (and size) on every show and saves
// them whenever it closes, in the user's own settings file.
#include <QObject>
#include <QSettings>
#include <QPointer>
#include <QString>

class QWidget;

namespace ui {

class TFormPosSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool RestoreSize READ RestoreSize WRITE SetRestoreSize)
    Q_PROPERTY(bool RestorePosition READ RestorePosition WRITE SetRestorePosition)
    Q_PROPERTY(QString RegKey READ RegKey WRITE SetRegKey)

public:
    // Owned by the form it serves.
    explicit TFormPosSaver(QWidget* form);

    bool RestoreSize() const { return m_restoreSize; }
    void SetRestoreSize(bool value) { m_restoreSize = value; }
    bool RestorePosition() const { return m_restorePosition; }
    void SetRestorePosition(bool value) { m_restorePosition = value; }

    // The settings group of the form: "Forms/" + the form's objectName unless set.
    QString RegKey() const;
    void SetRegKey(const QString& value) { m_regKey = value; }

    // Values that are missing are skipped; the result is kept on the available screen.
    void LoadPosition();
    // Writes "Top", "Left", "Width" and "Height" of the client area.
    void SavePosition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_form;
    bool m_restoreSize = true;
    bool m_restorePosition = true;
    QString m_regKey;
};

// The user's own settings file of the program, where the forms' places are kept with the
// user's other choices.
QSettings UserSettings();

} // namespace ui
