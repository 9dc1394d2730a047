#pragma once
// "Movimento do caixa": the movements of the station's open till session, sorted by a click on
// a column title, in the default order the operator keeps (ascending or descending by time);
// under them the session's non-fiscal totals and its amounts per payment form, and the
// session's balance. "Im&primir" chooses one of the till reports.
#include <QString>
#include <memory>
#include <vector>

#include "core/Variant.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "ui/DlgGeneric.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace salecore {
class TCaixa;
}
namespace ui {
class TzvDBGrid;
class TzvEdit;
} // namespace ui

namespace shell {

// The default order of the list in the user's own settings file (the one the forms keep their
// places in): 0 ascending, 1 descending; 0 when never saved or unreadable.
int LerOrdemListaMovimCx();
void GravarOrdemListaMovimCx(int ordem);

class TfrmDlgListaMovimCx : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // The dialog's own till object on the station's till; the saved order; the lists loaded.
    explicit TfrmDlgListaMovimCx(QWidget* parent = nullptr);
    // Saves the order option.
    ~TfrmDlgListaMovimCx() override;

    // The list of the station's open session, shown modally; without an open session the
    // operator is told so (kMsgSemSessaoAberta) and nothing opens.
    static void Executar(QWidget* parent = nullptr);

    salecore::TCaixa& CaixaLista() { return *m_caixa; }
    // The till object reloads its open session; the movements (in the order of rgOrdem, the
    // title sort dropped), the amounts per form and the balance are read again.
    void Carregar();
    // A click on the title of the column: "idx_<field>" ascending, or "idx_<field>$Desc" when
    // that column was sorted ascending already.
    void OrdenarPorColuna(int coluna);
    // Empty while the rows keep the order they were read in.
    QString IndiceAtual() const { return m_indice; }
    // The rgOrdem item: 0 ascending, 1 descending.
    int Ordem() const;

    QLabel* lblMovimentacoes;
    ui::TzvDBGrid* dbgMovCaixa;
    QGroupBox* rgOrdem;
    QButtonGroup* grpOrdem;
    QRadioButton* rbCrescente;
    QRadioButton* rbDecrescente;
    QLabel* lblTotalizadores;
    ui::TzvDBGrid* dbgSangriaReforco;
    QLabel* lblFormasPgto;
    ui::TzvDBGrid* dbgStatusCaixa;
    QLabel* lblSaldo;
    ui::TzvEdit* edtSaldo;

    data::TClientDataSet cdsMovimentos;
    platform::TDataSet qrySangriaReforco;
    platform::TDataSet qryStatusCaixa;

    static inline const QString kChaveOrdem = QStringLiteral("TipoOrdemListaMovimCx");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Dispor();
    void CarregarLinhas(data::TClientDataSet& cds, bool refresh);

    std::unique_ptr<salecore::TCaixa> m_caixa;
    // The movements as read, in the statement's order.
    platform::TDataSet m_lidos;
    QString m_indice;
};

} // namespace shell
