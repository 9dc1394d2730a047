/*
 * Asks for a name and a phone and returns them trimmed, storing nothing itself. Executar runs the
 * dialog modally, and btnOkClick is the gate that lets it end with OK only when both texts pass
 * the checks.
 */
#include "sale/DlgCadCliCheque.h"

#include <QLabel>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "ui/CampoParaBanco.h"
#include "ui/Maiusculas.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

TfrmDlgCadCliCheque::TfrmDlgCadCliCheque(QWidget* parent) : ui::TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgCadCliCheque"));
    setWindowTitle(kTitulo);
    setFixedSize(430, 190);
    SetKeyPreview(true);

    auto* rotuloNome = new QLabel(QStringLiteral("Nome:"), this);
    rotuloNome->setGeometry(16, 58, 100, 16);
    edtNome = new ui::TzvEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(45);
    edtNome->setGeometry(16, 75, 398, 23);
    rotuloNome->setBuddy(edtNome);
    ui::ManterMaiusculas(edtNome);
    auto* rotuloFone = new QLabel(QStringLiteral("Fone:"), this);
    rotuloFone->setGeometry(16, 103, 100, 16);
    edtFone = new ui::TzvEdit(this);
    edtFone->setObjectName(QStringLiteral("edtFone"));
    edtFone->setMaxLength(20);
    edtFone->setGeometry(16, 120, 180, 23);
    rotuloFone->setBuddy(edtFone);
    edtNome->clear();
    edtFone->clear();

    // OK closes only with a name; the button has no result of its own.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
}

void TfrmDlgCadCliCheque::btnOkClick()
{
    // Trimmed before the test, so a name made of spaces is refused like an empty one. The focus
    // goes back to the field to be filled.
    if (edtNome->text().trimmed().isEmpty()) {
        ui::ShowWarning(kMsgDigiteNome, QStringLiteral("Aviso"));
        edtNome->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The customer register keeps both: what it could not store is refused here.
    try {
        // The first refusal throws and skips the second check, so one warning appears at a time.
        // The return keeps the dialog open with both texts intact.
        ui::VerificarCampoParaBanco(edtNome, QStringLiteral("O nome"));
        ui::VerificarCampoParaBanco(edtFone, QStringLiteral("O telefone"));
    } catch (const core::EValidationError& e) {
        ui::ShowWarning(e.message(), QStringLiteral("Aviso"));
        return;
    }
    done(ui::mrOk);
}

bool TfrmDlgCadCliCheque::Executar(QString& nome, QString& fone)
{
    auto log = core::Logger();
    TfrmDlgCadCliCheque form;
    form.setWindowModality(Qt::ApplicationModal);
    log->Debug(QStringLiteral("Cadastro de Cliente de Cheque: Abrindo..."));
    // Any result other than OK leaves before the outs are written.
    if (form.exec() != ui::mrOk) {
        log->Info(QStringLiteral("Cadastro de Cliente de Cheque: Cancel"));
        return false;
    }
    log->Info(QStringLiteral("Cadastro de Cliente de Cheque: Ok"));
    // The dialog is on the stack and only hidden after exec, so its edits can still be read here.
    nome = form.edtNome->text().trimmed();
    fone = form.edtFone->text().trimmed();
    return true;
}

} // namespace sale
