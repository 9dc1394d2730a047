#pragma once
// The keys the sale session leaves to its screen: the mode switches, the till's menu, help,
// the picking-list and delivery keys and the screen's own actions; what the screen does not
// take goes to the shell's executor when one is attached.
#include "salecore/ControladorVenda.h"

namespace sale {

class TfrmVenda;

class TExecutorTelaVenda final : public salecore::IExecutorVenda
{
public:
    explicit TExecutorTelaVenda(TfrmVenda& form);
    bool ExecutarAcao(salecore::TAcaoVenda acao) override;
    bool ExecutarEnter(salecore::TRotinaEnter rotina, const QString& entrada) override;
    void SetExterno(salecore::IExecutorVenda* externo) { m_externo = externo; }

private:
    TfrmVenda& m_form;
    salecore::IExecutorVenda* m_externo = nullptr;
};

} // namespace sale
