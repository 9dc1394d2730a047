/*
 * Runs the shared code-and-description search on the cost centres and returns the chosen row as a
 * bundle.
 */
#include "shell/DlgPesquisaCentroCustos.h"

namespace shell {

TfrmDlgPesquisaCentroCustos::TfrmDlgPesquisaCentroCustos(QWidget* parent) : ui::TfrmDlgPesquisaCodDesc(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaCentroCustos"));
    setWindowTitle(QStringLiteral("Pesquisa de centro de custos"));
}

bool TfrmDlgPesquisaCentroCustos::Executar(core::IBundlePtr& bundle)
{
    TfrmDlgPesquisaCentroCustos form;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    // Filled completely before it replaces the caller's bundle, so an exception while reading the
    // fields leaves that bundle as it was.
    auto novo = core::TBundle::Create();
    novo->SetInteger(QStringLiteral("codigo"), form.Query1.FieldByName(QStringLiteral("CODIGO")).AsInteger());
    novo->SetString(QStringLiteral("descricao"), form.Query1.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    bundle = novo;
    return true;
}

} // namespace shell
