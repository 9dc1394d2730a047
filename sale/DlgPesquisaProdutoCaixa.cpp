#include "sale/DlgPesquisaProdutoCaixa.h"

#include <QDialog>
#include <QLabel>

#include "core/Exceptions.h"
#include "core/Gancho.h"
#include "ui/DlgGeneric.h"

namespace sale {

namespace {
core::TGancho<TPesquisaProdutoCaixa> g_pesquisa;
}

void RegistrarPesquisaProdutoCaixa(TPesquisaProdutoCaixa rotina)
{
    g_pesquisa.Definir(std::move(rotina));
}

void EstilizarPesquisaProdutoCaixa(QDialog* dialogo, QLabel* titulo)
{
    if (titulo)
        titulo->setText(TfrmDlgPesquisaProdutoCaixa::kTitulo);
    new ui::TWindowDragger(dialogo);
}

bool TfrmDlgPesquisaProdutoCaixa::Execute(core::IBundlePtr& resultado, int opcoes)
{
    const TPesquisaProdutoCaixa rotina = g_pesquisa.Atual();
    if (!rotina)
        throw core::EOperacaoInvalida(kMsgIndisponivel);
    return rotina(resultado, opcoes);
}

} // namespace sale
