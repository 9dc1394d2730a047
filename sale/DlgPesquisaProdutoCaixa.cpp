/*
 * Gives a product search dialog the till's title and dragging, and forwards a search request to
 * the routine registered for it, raising an error when there is none.
 */
#include "sale/DlgPesquisaProdutoCaixa.h"

#include <QDialog>
#include <QLabel>

#include "core/Exceptions.h"
#include "ui/DlgGeneric.h"

namespace sale {

void EstilizarPesquisaProdutoCaixa(QDialog* dialogo, QLabel* titulo)
{
    if (titulo)
        titulo->setText(TfrmDlgPesquisaProdutoCaixa::kTitulo);
    new ui::TWindowDragger(dialogo);
}

bool TfrmDlgPesquisaProdutoCaixa::Execute(core::IBundlePtr& resultado, int opcoes)
{
    const auto rotina = core::ServicoOpcional(kPesquisaProdutoCaixa);
    if (!rotina || !*rotina)
        throw core::EOperacaoInvalida(kMsgIndisponivel);
    return (*rotina)(resultado, opcoes);
}

} // namespace sale
