#pragma once
// The search of the current company's couriers (ENTREGADORES) by code, name or nickname.
// The typed text is always bound.
#include "core/Bundle.h"
#include "ui/DlgPesquisa.h"

namespace sale {

class TfrmDlgPesquisaEntregadores : public ui::TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaEntregadores(QWidget* parent = nullptr);

    bool MostrarInativos = false;

    // A new bundle always; on OK it holds "codigo" (integer) and "nome" of the chosen row.
    static bool Execute(core::IBundlePtr& resultado, bool mostrarInativos);

    static inline const QString kMsgCampoNaoImplementado = QStringLiteral("Campo de Pesquisa não implementado");

    // Exposed for the tests: the search of the chosen field and text into Query1's parts.
    void MontarPesquisa() { BuildSearchSQL(); }

protected:
    void BuildSearchSQL() override;
    QString GetOrderFieldName(int column) override;
    void SearchFieldChanged() override;
};

} // namespace sale
