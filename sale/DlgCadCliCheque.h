#pragma once
// The quick registration of a cheque issuer who is not yet a customer: name and phone only.
// The caller registers the customer with what it returns.
#include <QString>

#include "ui/DlgGeneric.h"

namespace ui {
class TzvEdit;
}

namespace sale {

class TfrmDlgCadCliCheque : public ui::TfrmDlgOkCancelHelpApp
{
    Q_OBJECT
public:
    explicit TfrmDlgCadCliCheque(QWidget* parent = nullptr);

    ui::TzvEdit* edtNome;
    ui::TzvEdit* edtFone;

    // True on OK with the trimmed name and phone; the outs stay untouched otherwise.
    static bool Executar(QString& nome, QString& fone);

    static inline const QString kTitulo = QStringLiteral("Cadastro de Clientes de Cheque");
    static inline const QString kMsgDigiteNome = QStringLiteral("Digite o nome, por favor");

private:
    void btnOkClick();
};

} // namespace sale
