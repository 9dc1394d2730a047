#pragma once
// The cost-centre search of the expense dialog (F3 on the cost-centre code).
#include "core/Bundle.h"
#include "ui/DlgPesquisaCodDesc.h"

namespace shell {

class TfrmDlgPesquisaCentroCustos : public ui::TfrmDlgPesquisaCodDesc
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaCentroCustos(QWidget* parent = nullptr);

    // Shows the search modally; on OK the bundle holds "codigo" (integer) and "descricao"
    // of the chosen row. False, the bundle untouched, when nothing is chosen.
    static bool Executar(core::IBundlePtr& bundle);

protected:
    QString GetCodeFieldName() const override { return QStringLiteral("codigo"); }
    QString GetDescFieldName() const override { return QStringLiteral("descricao"); }
    QString GetTableName() const override { return QStringLiteral("centro_custos"); }
};

} // namespace shell
