#pragma once
// The items of an order (table ITEMSPEDIDO, key PEDIDO_ID + ITEM_ID), each read with its
// product's barcode (ACODBARRAS, joined from PRODUTOS of the item's company and never
// written back). The order module owns one and keeps it on the current order; the sale
// screen reads the items when it loads an order and writes QUANT_ATEND when it settles it.
// Every written row is sealed (PRODUTO_ID, ITEM_ID, STATUS, DESCR_SERVICO, QTDE, DESCONTO,
// VR_DESCONTO, VALORUNIT, DATAINCLUSAO). Nothing here commits.
#include <QString>
#include <memory>

#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace commerce {
class TProdutos;
}

namespace records {

class TPedidos_Items : public TRegistroSelado
{
public:
    TPedidos_Items();
    TPedidos_Items(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TPedidos_Items() override;

    // Not offered: items are reached through their order (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    // The current company's items; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override; // false

    // The order's items (ItemID Null), or the one item.
    bool LocalizarPorPedido(int pedidoId, const core::Variant& itemId);
    // Whether the item exists. Leaves this module closed: reposition it before reading
    // its rows again.
    bool ExisteItem(int pedidoId, int itemId);

    // The products module of the current item: made on the first call (owned here, on this
    // module's database and transaction) and kept on the current item's PRODUTO_ID.
    commerce::TProdutos& GetProduto();

    static const QStringList& ColunasSeloItems();
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);
    using TRegistroSelado::CalcularMD5;

    // ---- column accessors of the current row --------------------------------------------
    QString GetProdutoID() const { return LerTexto(QStringLiteral("PRODUTO_ID")); }
    int GetItemID() const { return LerInteiro(QStringLiteral("ITEM_ID")); }
    double GetValorUnit() const { return LerFloat(QStringLiteral("VALORUNIT")); }
    double GetQtde() const { return LerFloat(QStringLiteral("QTDE")); }
    QString GetDescrServico() const { return LerTexto(QStringLiteral("DESCR_SERVICO")); }
    double GetVrDesconto() const { return LerFloat(QStringLiteral("VR_DESCONTO")); }
    core::Variant GetMecanicoID() const { return LerValor(QStringLiteral("MECANICO_ID")); }
    QString GetStatus() const { return LerTexto(QStringLiteral("STATUS")); }
    QString GetACodBarras() const { return LerTexto(QStringLiteral("ACODBARRAS")); }
    void SetQuantAtend(double v) { Gravar(QStringLiteral("QUANT_ATEND"), core::Variant(v)); }
    // STATUS "C"; an item in force ("E") or waiting for its entry check ("F") is not.
    bool IsCancelado() const { return GetStatus() == QLatin1String("C"); }

private:
    void Init();
    void AcompanharProduto();

    std::unique_ptr<commerce::TProdutos> m_produto;
    int m_observador = -1; // the close watch on the items
};

} // namespace records
