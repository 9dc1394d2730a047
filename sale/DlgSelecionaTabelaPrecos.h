#pragma once
// The choice of the sale's price table (Ctrl+T).
#include "ui/DlgGeneric.h"

class QComboBox;

namespace sale {

class TfrmDlgSelecionaTabelaPrecos : public ui::TfrmDlgOkCancelHelpApp
{
    Q_OBJECT
public:
    explicit TfrmDlgSelecionaTabelaPrecos(QWidget* parent = nullptr);

    QComboBox* cboTabelaPrecos;

    // The six tables in the order of the screen's price-table enumeration.
    static QStringList Tabelas();

    // True on OK with the list's index (0..5); the dialog always opens on index 1, whatever
    // table is in force.
    static bool Execute(quint8& tabela);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace sale
