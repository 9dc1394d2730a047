#pragma once
// The bank search of the sale screen (the cheque editor's F3).
#include "core/Bundle.h"
#include "ui/DlgPesquisaCodDesc.h"

namespace sale {

class TfrmDlgPesquisaBanco : public ui::TfrmDlgPesquisaCodDesc
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaBanco(QWidget* parent = nullptr);

    // Shows the search modally; on OK the bundle holds "codigo" (acodbanco), "nome" and
    // "descricao" (both adescricao) of the chosen bank. False, the bundle untouched, when
    // the search is not confirmed.
    static bool Pesquisar(core::IBundlePtr& bundle);

protected:
    QString GetCodeFieldName() const override { return QStringLiteral("acodbanco"); }
    QString GetDescFieldName() const override { return QStringLiteral("adescricao"); }
    QString GetTableName() const override { return QStringLiteral("bancos"); }
};

} // namespace sale
