/*
 * Asks for a user and a password and lets the caller judge them. Execute builds the form on the
 * stack, fills the user list and runs it modally; each click on Ok goes to ValidateClick, which
 * passes the typed data to OnValidate and closes the form on success or after too many failures.
 * m_form points at the form only while Execute runs.
 */
#include "ui/PasswordDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/DlgGeneric.h"

namespace ui {

// ---- TfrmSenha --------------------------------------------------------------------------

TfrmSenha::TfrmSenha(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSenha"));
    setWindowTitle(QStringLiteral("Solicitação de Senha"));
    setFixedSize(282, 129);
    setFont(QFont(QStringLiteral("Arial"), 8));
    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, QColor(0, 0, 128));
    setPalette(pal);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(6, 6, 270, 76);

    lblUsuario = new QLabel(QStringLiteral("Usuário/Supervisor:"), this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    lblUsuario->setGeometry(14, 18, 112, 16);
    cboUsuarios = new QComboBox(this);
    cboUsuarios->setObjectName(QStringLiteral("cboUsuarios"));
    cboUsuarios->setEditable(false);
    cboUsuarios->setGeometry(128, 15, 140, 22);

    lblSenha = new QLabel(QStringLiteral("Senha:"), this);
    lblSenha->setObjectName(QStringLiteral("lblSenha"));
    lblSenha->setGeometry(14, 50, 112, 16);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    edtSenha->setMaxLength(MaxPasswordLength);
    edtSenha->setToolTip(QStringLiteral("Informe aqui sua senha de acesso"));
    edtSenha->setGeometry(128, 47, 140, 22);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(118, 94, 75, 25);
    btnCancela = new QPushButton(QStringLiteral("Cancela"), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    btnCancela->setGeometry(199, 94, 75, 25);
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(cboUsuarios, edtSenha);
    setTabOrder(edtSenha, btnOk);
    setTabOrder(btnOk, btnCancela);
    // The first user is already chosen: the operator types the password straight away.
    edtSenha->setFocus();
    CenterOnScreen(this);

    new TKeyPreview(this, [this](QKeyEvent* event) { return PreviewKey(event); });
}

// Splits Enter into press and release: the press is remembered and the release acts. Other keys go
// through untouched.
bool TfrmSenha::PreviewKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->type() == QEvent::KeyPress) {
        m_enterDown = true;
        // A focused button acts on the press; elsewhere Enter waits for its release.
        return !qobject_cast<QPushButton*>(focusWidget());
    }
    // Holding the key down brings repeated events, and a release without a press here belongs to
    // an Enter pressed elsewhere; neither may act.
    if (event->isAutoRepeat() || !m_enterDown)
        return false;
    // Cleared before the click, which may open a message box that handles events of its own.
    m_enterDown = false;
    // The password is the last thing typed: Enter there asks for it to be checked.
    if (focusWidget() == edtSenha)
        btnOk->click();
    else
        FocusNextControl(this);
    return true;
}

bool TfrmSenha::event(QEvent* event)
{
    // The release of an Enter that another window took (a message box the validation
    // showed) is not this form's.
    if (event->type() == QEvent::WindowDeactivate)
        m_enterDown = false;
    return QDialog::event(event);
}

// ---- TzvPasswordDialog ------------------------------------------------------------------

TzvPasswordDialog::TzvPasswordDialog(QObject* parent) : QObject(parent) {}

bool TzvPasswordDialog::Execute(QString& userName)
{
    TfrmSenha form;
    form.cboUsuarios->addItems(m_usuarios);
    if (form.cboUsuarios->count() > 0)
        form.cboUsuarios->setCurrentIndex(0);
    // The connection ends with the form, so repeated Execute calls do not pile up handlers for one
    // click.
    connect(form.btnOk, &QPushButton::clicked, this, &TzvPasswordDialog::ValidateClick);
    m_form = &form;
    // The count starts afresh for each Execute, so failures of an earlier prompt do not shorten
    // this one.
    m_failures = 0;
    m_triesExhausted = false;
    const bool accepted = form.exec() == QDialog::Accepted;
    m_form = nullptr;
    // Read after the form closes but before it leaves scope; with no users set this is an empty
    // string.
    userName = form.cboUsuarios->currentText();
    return accepted;
}

void TzvPasswordDialog::ValidateClick()
{
    if (!m_form || !OnValidate)
        return;
    bool isValid = false;
    QString retornoNomeUsuario;
    OnValidate(this, m_form->cboUsuarios->currentText(), m_form->edtSenha->text(), isValid, retornoNomeUsuario);
    // The callback may have run Execute on this same object, which leaves m_form null, so it is
    // tested again before use.
    if (!m_form)
        return;
    if (isValid) {
        m_form->accept();
        return;
    }
    // With MaxTries 3 the third failure closes the form; with 0 nothing is counted and the prompt
    // stays open for another try.
    if (m_maxTries > 0 && ++m_failures >= m_maxTries) {
        m_triesExhausted = true;
        m_form->reject();
    }
}

} // namespace ui
