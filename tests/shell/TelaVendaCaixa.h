#pragma once
// The real sale screen made through the till facade (created by the test), as the program
// makes it after the login: shown, its error boxes dropped so a test looks at the screen.
#include <QApplication>
#include <memory>

#include "sale/FrmVenda.h"
#include "sale/ServicosVenda.h"
#include "payments/ServicosPagamento.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "salecore/EntregasVendaPadrao.h"
#include "shell/AdaptadorTelaVenda.h"
#include "salecore/Caixa.h"
#include "shell/ServicosPrograma.h"
#include "shell/SistemaPDV.h"

namespace shelltest {

// The sale screen's services as the program's start-up registers them.
inline void RegistrarTelaVendaCaixa()
{
    payments::RegistrarServicosPagamento();
    sale::RegistrarServicosVenda();
    salecore::RegistrarContabilidadeVendaPadrao();
    salecore::RegistrarEntregasVendaPadrao([] { return salecore::Caixa().GetNumeroCaixa(); });
    shell::RegistrarServicosShell();
}

// Null when the facade made another kind of screen.
inline std::unique_ptr<sale::TfrmVenda> TelaVendaDoCaixa()
{
    shelltest::RegistrarTelaVendaCaixa();
    QWidget* janela = shell::SistemaPDV().CriarTelaVenda();
    auto* tela = dynamic_cast<sale::TfrmVenda*>(janela);
    if (!tela) {
        delete janela;
        return nullptr;
    }
    std::unique_ptr<sale::TfrmVenda> dono(tela);
    tela->setAttribute(Qt::WA_DeleteOnClose, false);
    tela->show();
    QApplication::processEvents();
    return dono;
}

} // namespace shelltest
