#pragma once
// The real sale screen made through the till facade (created by the test), as the program
// makes it after the login: shown, its error boxes dropped so a test looks at the screen.
#include <QApplication>
#include <memory>

#include "sale/FrmVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/SistemaPDV.h"

namespace shelltest {

// Null when the facade made another kind of screen.
inline std::unique_ptr<sale::TfrmVenda> TelaVendaDoCaixa()
{
    shell::RegistrarTelaVendaCaixa();
    QWidget* janela = shell::SistemaPDV().CriarTelaVenda();
    auto* tela = dynamic_cast<sale::TfrmVenda*>(janela);
    if (!tela) {
        delete janela;
        return nullptr;
    }
    std::unique_ptr<sale::TfrmVenda> dono(tela);
    tela->setAttribute(Qt::WA_DeleteOnClose, false);
    tela->SetMostrarErro([](const QString&) {});
    tela->show();
    QApplication::processEvents();
    return dono;
}

} // namespace shelltest
