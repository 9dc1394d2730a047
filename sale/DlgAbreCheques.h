#pragma once
// The editor of a sale's cheque and instalment list (F12): the rows the sale holds are
// changed in a grid, never added or removed. Bank-slip rows keep their bank data; a
// document number may not repeat one of the customer's receivables nor another row; F3
// on the bank column searches the banks; OK wants a category on every row.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/DlgGeneric.h"

class QLabel;

namespace platform {
class TDataSet;
class TField;
class TIBQuery;
} // namespace platform

namespace ui {
class TzvDBGrid;
}

namespace sale {

class TfrmDlgAbreCheques : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    // Edits `dataSet` (open, with the list's fields), which must outlive the dialog. While
    // the dialog lives the dataset refuses new rows; its handlers are given back after.
    TfrmDlgAbreCheques(QWidget* owner, platform::TDataSet* dataSet);
    ~TfrmDlgAbreCheques() override;

    // Creates, shows modally and frees the dialog; true on OK.
    static bool Executar(platform::TDataSet* dataSet, QWidget* owner = nullptr);

    // The columns a bank-slip row ("B") keeps as they are.
    static const QStringList& ColunasBoleto();
    // Whether the column is read-only on that row (1-based record number).
    bool CelulaSomenteLeitura(int recNo, const QString& fieldName) const;

    QLabel* lblListagem;
    ui::TzvDBGrid* grdCheques;
    QLabel* lblDica;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void btnOkClick();
    void PesquisarBanco();
    void ProximaColuna();
    void ValidarDocumento(platform::TField& field);
    void EdicaoRecusada();
    void Executar(const std::function<void()>& acao);

    platform::TDataSet* m_dataSet;
    std::function<void()> m_onNewRecordAnterior;
    struct TValidacaoAnterior
    {
        platform::TField* field;
        std::function<void(platform::TField&)> handler;
    };
    std::vector<TValidacaoAnterior> m_validacoesAnteriores;
    std::unique_ptr<platform::TIBQuery> m_qryDocumento;
    bool m_mostrado = false;
};

} // namespace sale
