#pragma once
// The choice of the bank (a collection agent with an account) for a deposit in account.
#include "data/Consulta.h"
#include "ui/DlgGeneric.h"

class QLabel;

namespace ui {
class TzvDBGrid;
}

namespace sale {

class TfrmDlgAgenteCobranca : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    // The query comes from the global query factory (on the default transaction).
    explicit TfrmDlgAgenteCobranca(QWidget* parent = nullptr);
    ~TfrmDlgAgenteCobranca() override;

    QLabel* lblAgenteCobranca;
    ui::TzvDBGrid* dbgAgenteCobranca;
    data::IConsulta& Consulta() { return *m_consulta; }

    // The agents that have an account, read again (closed, kSQL, opened).
    void AbrirLista();

    // True on OK; the agent's account id goes out only when the list has a row.
    static bool Execute(int& contaAgenteId);

    static inline const QString kSQL = QStringLiteral(
        "select * from agentes_cobranca where conta_agente_cob_id is not null order by codigo");

protected:
    void showEvent(QShowEvent* event) override;

private:
    data::IConsultaPtr m_consulta;
};

} // namespace sale
