/*
 * Shows the bank search as an application-modal dialog and, once confirmed, turns the current row
 * into a bundle of strings for the caller.
 */
#include "sale/DlgPesquisaBanco.h"

namespace sale {

TfrmDlgPesquisaBanco::TfrmDlgPesquisaBanco(QWidget* parent) : ui::TfrmDlgPesquisaCodDesc(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaBanco"));
    setWindowTitle(QStringLiteral("Pesquisa Banco"));
}

bool TfrmDlgPesquisaBanco::Pesquisar(core::IBundlePtr& bundle)
{
    TfrmDlgPesquisaBanco form;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    const QString descricao = form.Query1.FieldByName(QStringLiteral("ADESCRICAO")).AsString();
    auto novo = core::TBundle::Create();
    novo->SetString(QStringLiteral("codigo"), form.Query1.FieldByName(QStringLiteral("ACODBANCO")).AsString());
    novo->SetString(QStringLiteral("nome"), descricao);
    novo->SetString(QStringLiteral("descricao"), descricao);
    // The caller's pointer changes only here, after both fields were read, so an exception while
    // reading leaves it as it was.
    bundle = novo;
    return true;
}

} // namespace sale
