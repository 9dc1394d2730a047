#pragma once
// The orders whose settling at a till did not finish (status "X"), to be opened again in a
// sale (Alt+F10). The general order list of the remote-services subsystem is not in this
// program yet: this dialog stands on the dialog base with the parts of that list the
// screen needs (the title, the number box, the grid over qryPedidos and the overridable
// query step Pesquisar).
#include <QString>

#include "data/BizObj.h"
#include "ui/DlgGeneric.h"

class QLabel;

namespace ui {
class TzvButton;
class TzvDBGrid;
class TzvEdit;
class TzvLabel;
} // namespace ui

namespace sale {

class TfrmDlgListaPedidosComErro : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // The list reads on the global connection's lookup transaction.
    explicit TfrmDlgListaPedidosComErro(QWidget* parent = nullptr);
    ~TfrmDlgListaPedidosComErro() override;

    // Order-type flags.
    static constexpr quint8 kTipoV = 0x01;
    static constexpr quint8 kTipoP = 0x02;
    static constexpr quint8 kTipoS = 0x08;
    static constexpr quint8 kTipoR = 0x40;
    static constexpr quint8 kTodosTipos = 0x4B; // what the sale screen passes

    QLabel* lblNumero;
    ui::TzvEdit* edtCodigo; // order number; 0 or empty: every number
    ui::TzvButton* btnPesquisar;
    ui::TzvDBGrid* dbgPedidos;
    // The list; it also stands for the base's client dataset cdsPedidos.
    data::TzvIBQuery qryPedidos;

    quint8 Flags = 0;

    static inline const QString kTitulo = QStringLiteral("Listagem de pedidos pendentes de finalização");
    static inline const QString kOrdemPadrao = QStringLiteral("p.dataemissao desc, p.numero desc");

    // The query step: rebuilds and reopens the list for the number (0: any) in the order.
    virtual void Pesquisar(int numero, const QString& ordem);
    // The number typed in the box (0 when empty).
    int NumeroDigitado() const;

    // True on OK with the id of the selected order; false leaves it untouched.
    static bool Execute(int& pedidoId, quint8 flags);

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    void btnOkClick();
    void btnPesquisarClick();

private:
    bool TemLinhas() const;
};

} // namespace sale
