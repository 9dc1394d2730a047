#pragma once
// The till's product search (F3). The search dialog itself, with its photos, prices and
// stock, belongs to the remote-services subsystem: that subsystem registers its selection
// routine under kPesquisaProdutoCaixa, and the sale screen calls
// TfrmDlgPesquisaProdutoCaixa::Execute. The till
// look (the title "Pesquisa de Produtos", the window dragged by its body) is given by
// EstilizarPesquisaProdutoCaixa, which the registered dialog applies to itself.
#include <QString>
#include <functional>

#include "core/Bundle.h"
#include "core/Servicos.h"

class QDialog;
class QLabel;

namespace sale {

// (out result bundle, options) → true when a product was chosen; the bundle's "ident" is
// the chosen product's identification text.
using TPesquisaProdutoCaixa = std::function<bool(core::IBundlePtr& resultado, int opcoes)>;

inline constexpr core::TChaveServico<TPesquisaProdutoCaixa> kPesquisaProdutoCaixa{"pesquisa de produtos do caixa"};

// The till look over a product search dialog: its title label (when it has one) reads
// kTitulo and the window is dragged by its body.
void EstilizarPesquisaProdutoCaixa(QDialog* dialogo, QLabel* titulo);

class TfrmDlgPesquisaProdutoCaixa
{
public:
    // Raises core::EOperacaoInvalida (kMsgIndisponivel) when no search is registered.
    static bool Execute(core::IBundlePtr& resultado, int opcoes);

    static inline const QString kTitulo = QStringLiteral("Pesquisa de Produtos");
    static inline const QString kMsgIndisponivel =
        QStringLiteral("A pesquisa de produtos não está disponível neste programa");
};

} // namespace sale
