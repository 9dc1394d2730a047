/*
 * Asks the operator for a price table and returns the choice as a list position. Execute builds
 * the dialog on the stack, runs it modally and reads the combo box while the dialog still exists.
 * Each fresh show resets the list and gives it the focus, and that focus in turn makes OK the
 * default button through eventFilter.
 */
#include "sale/DlgSelecionaTabelaPrecos.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QShowEvent>

#include "ui/zvButton.h"

namespace sale {

TfrmDlgSelecionaTabelaPrecos::TfrmDlgSelecionaTabelaPrecos(QWidget* parent) : ui::TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgSelecionaTabelaPrecos"));
    setWindowTitle(QStringLiteral("Tabela de Preços"));
    setFixedSize(428, 170);

    auto* rotulo = new QLabel(QStringLiteral("Tabela de preços:"), this);
    rotulo->setObjectName(QStringLiteral("lblTabelaPrecos"));
    rotulo->setGeometry(16, 56, 396, 18);
    cboTabelaPrecos = new QComboBox(this);
    cboTabelaPrecos->setObjectName(QStringLiteral("cboTabelaPrecos"));
    cboTabelaPrecos->setEditable(false);
    cboTabelaPrecos->addItems(Tabelas());
    cboTabelaPrecos->setGeometry(16, 76, 396, 24);
    rotulo->setBuddy(cboTabelaPrecos);
    cboTabelaPrecos->installEventFilter(this);
}

// The position is the value Execute hands back: "Preço de venda varejo AV" is 0 and "Preço de
// venda atacado AP" is 5, so moving or inserting an entry changes the number callers get.
QStringList TfrmDlgSelecionaTabelaPrecos::Tabelas()
{
    return {QStringLiteral("Preço de venda varejo AV"), QStringLiteral("Preço de venda varejo AP"),
            QStringLiteral("Preço de venda \"A\""),      QStringLiteral("Preço de venda \"B\""),
            QStringLiteral("Preço de venda atacado AV"), QStringLiteral("Preço de venda atacado AP")};
}

void TfrmDlgSelecionaTabelaPrecos::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpApp::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising, and must
    // keep the choice already made.
    if (!event->spontaneous()) {
        cboTabelaPrecos->setCurrentIndex(1);
        cboTabelaPrecos->setFocus(Qt::OtherFocusReason);
    }
}

bool TfrmDlgSelecionaTabelaPrecos::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the list: Enter confirms.
    if (watched == cboTabelaPrecos && event->type() == QEvent::FocusIn)
        btnOk->SetDefault(true);
    return ui::TfrmDlgOkCancelHelpApp::eventFilter(watched, event);
}

bool TfrmDlgSelecionaTabelaPrecos::Execute(quint8& tabela)
{
    TfrmDlgSelecionaTabelaPrecos form;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    tabela = static_cast<quint8>(form.cboTabelaPrecos->currentIndex());
    return true;
}

} // namespace sale
