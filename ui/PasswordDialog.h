#pragma once
// A user-and-password prompt: the caller lists the users (the supervisors, say), judges
// the typed password in OnValidate and reads back the chosen user.
#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

// The form of the prompt: a user list, a password edit, Ok and Cancela (Esc). Enter
// pressed and released in it moves to the next control, on the password it clicks Ok; on a
// button the press clicks it.
class TfrmSenha : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSenha(QWidget* parent = nullptr);

    // As long as the users table's password column.
    static constexpr int MaxPasswordLength = 10;

    QFrame* Bevel1;
    QLabel* lblUsuario;
    QComboBox* cboUsuarios;
    QLabel* lblSenha;
    QLineEdit* edtSenha;
    QPushButton* btnOk;
    QPushButton* btnCancela;

protected:
    bool event(QEvent* event) override;

private:
    bool PreviewKey(QKeyEvent* event);
    bool m_enterDown = false; // an Enter pressed here and not yet released
};

class TzvPasswordDialog;
// isValid starts false; the dialog does not read RetornoNomeUsuario.
using TzvPasswordValidateEvent =
    std::function<void(TzvPasswordDialog* Sender, const QString& NomeUsuario, const QString& Senha, bool& isValid,
                       QString& RetornoNomeUsuario)>;

class TzvPasswordDialog : public QObject
{
    Q_OBJECT
public:
    explicit TzvPasswordDialog(QObject* parent = nullptr);

    QStringList Usuarios() const { return m_usuarios; }
    void SetUsuarios(const QStringList& value) { m_usuarios = value; }

    // Failed validations allowed in one Execute; 0 allows any number.
    int MaxTries() const { return m_maxTries; }
    void SetMaxTries(int value) { m_maxTries = value; }

    TzvPasswordValidateEvent OnValidate;

    // Shows the prompt; true when OnValidate accepted a password. userName receives the
    // chosen user whatever the outcome. MaxTries failed validations close the prompt as
    // cancelled.
    bool Execute(QString& userName);
    // True when the last Execute ended because MaxTries validations failed.
    bool TriesExhausted() const { return m_triesExhausted; }

    // The Ok button: asks OnValidate (nothing happens without it) and closes on a valid
    // password.
    void ValidateClick();

private:
    QStringList m_usuarios;
    int m_maxTries = 3;
    TfrmSenha* m_form = nullptr;
    int m_failures = 0;
    bool m_triesExhausted = false;
};

} // namespace ui
