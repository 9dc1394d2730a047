/*
 * Shows the collection agents that have an account and gives the caller the account id of the
 * chosen one. Execute opens the query, runs the dialog and, after OK, reads the current row of the
 * same dataset the grid is bound to, so no separate selection is kept.
 */
#include "sale/DlgAgenteCobranca.h"

#include <QLabel>
#include <QShowEvent>

#include "platform/IBQuery.h"
#include "ui/zvDBCtrls.h"

namespace sale {

TfrmDlgAgenteCobranca::TfrmDlgAgenteCobranca(QWidget* parent)
    : ui::TfrmDlgOkCancelHelp(parent), m_consulta(data::ConsultaFactory()->NewConsulta())
{
    setObjectName(QStringLiteral("frmDlgAgenteCobranca"));
    setWindowTitle(QStringLiteral("Escolha o banco para o Depósito em Conta"));
    setFixedSize(520, 300);

    lblAgenteCobranca = new QLabel(QStringLiteral("Escolha o Banco para o depósito em conta:"), this);
    lblAgenteCobranca->setObjectName(QStringLiteral("lblAgenteCobranca"));
    lblAgenteCobranca->setGeometry(12, 10, 496, 18);

    dbgAgenteCobranca = new ui::TzvDBGrid(this);
    dbgAgenteCobranca->setObjectName(QStringLiteral("dbgAgenteCobranca"));
    dbgAgenteCobranca->SetReadOnly(true);
    dbgAgenteCobranca->setGeometry(12, 32, 496, 210);
    dbgAgenteCobranca->SetColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código"), 60},
                                   {QStringLiteral("NOME"), QStringLiteral("Nome"), 260},
                                   {QStringLiteral("ACODBANCO"), QStringLiteral("Banco"), 60},
                                   {QStringLiteral("AGENCIA"), QStringLiteral("Agência"), 70},
                                   {QStringLiteral("CONTA"), QStringLiteral("Conta"), 90}});
    dbgAgenteCobranca->SetDataSource(&m_consulta->GetDataSet());
    lblAgenteCobranca->setBuddy(dbgAgenteCobranca);
}

TfrmDlgAgenteCobranca::~TfrmDlgAgenteCobranca()
{
    // The grid is a child widget, deleted by the base destructor after m_consulta is already gone,
    // so it must release the dataset here.
    dbgAgenteCobranca->SetDataSource(nullptr);
}

void TfrmDlgAgenteCobranca::AbrirLista()
{
    // Closing first lets the list be read again on a query that is already open.
    m_consulta->Close();
    m_consulta->SetSQL({kSQL});
    m_consulta->Open();
}

void TfrmDlgAgenteCobranca::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising; the
    // focus then stays where the user left it.
    if (!event->spontaneous())
        dbgAgenteCobranca->setFocus(Qt::OtherFocusReason);
}

bool TfrmDlgAgenteCobranca::Execute(int& contaAgenteId)
{
    TfrmDlgAgenteCobranca form;
    // Read before the window shows: a failing query reaches the caller, never an empty list.
    form.AbrirLista();
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    // On an empty list OK still returns true and contaAgenteId keeps the value the caller gave it.
    if (!form.m_consulta->IsEmpty())
        contaAgenteId = form.m_consulta->FieldByName(QStringLiteral("CONTA_AGENTE_COB_ID")).AsInteger();
    return true;
}

} // namespace sale
