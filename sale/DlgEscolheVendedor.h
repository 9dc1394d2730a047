#pragma once
// The choice of the sale's seller (Alt+V): a code typed or found with the seller search.
#include <memory>

#include "ui/DlgGeneric.h"

class QLabel;
class QToolButton;

namespace commerce {
class TVendedores;
}

namespace ui {
class TzvEdit;
}

namespace sale {

class TfrmDlgEscolheVendedor : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // The sellers module works on the global connection's default transaction.
    explicit TfrmDlgEscolheVendedor(QWidget* parent = nullptr);
    ~TfrmDlgEscolheVendedor() override;

    QLabel* lblVendedor;
    ui::TzvEdit* edtCodigo;
    ui::TzvEdit* edtNome;
    QToolButton* spdFindVendedor;

    // out := -1 first; on OK the code in edtCodigo.
    static bool Execute(int& codigoVendedor);

    static inline const QString kTitulo = QStringLiteral("Escolha o vendedor...");
    static inline const QString kMsgVendedorNaoCadastrado = QStringLiteral("Vendedor não cadastrado");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    void edtCodigoExit();
    void spdFindVendedorClick();
    void btnOkClick();

private:
    // The typed code; nothing for a text no seller code can be.
    std::optional<int> CodigoDigitado() const;
    // Runs a handler; what it raises is logged and shown.
    void Protegido(const std::function<void()>& handler);

    std::unique_ptr<commerce::TVendedores> m_vendedores;
};

} // namespace sale
