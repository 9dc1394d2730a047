#include "records/Pedidos_Items.h"

#include "commerce/Produtos.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"

namespace records {

using core::Variant;

namespace {

const QString kTabela = QStringLiteral("ITEMSPEDIDO");
const QString kChave = QStringLiteral("PEDIDO_ID,ITEM_ID");
// The key, and the barcode that comes from the product, never reach an update.
const QString kForaDasAtualizacoes = QStringLiteral("PEDIDO_ID,ITEM_ID,ACODBARRAS");
const QString kBarras = QStringLiteral("ACODBARRAS");
// An order's items as they were entered, so a sale loads them in that order.
const QString kOrdem = QStringLiteral("ip.ITEM_ID");

data::TTableDef Tabela()
{
    // A product code repeats across companies: the join takes the item's company, so each
    // item is listed once.
    return {.selectList = QStringLiteral("ip.*, p.acodbarras"),
            .fromClause = QStringLiteral("itemspedido ip inner join produtos p on (ip.produto_id = p.acodproduto "
                                         "and p.acodempresa = ip.acodempresa)"),
            .keyFields = {QStringLiteral("PEDIDO_ID"), QStringLiteral("ITEM_ID")}};
}

} // namespace

TPedidos_Items::TPedidos_Items() : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloItems())
{
    Init();
}

TPedidos_Items::TPedidos_Items(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloItems(), database, transaction)
{
    Init();
}

TPedidos_Items::~TPedidos_Items()
{
    // The query closes after this part is gone: the products module must not follow it then.
    qryDados.AfterScroll = nullptr;
    qryDados.AfterOpen = nullptr;
    if (m_observador >= 0)
        qryDados.RemoveObserver(m_observador);
}

void TPedidos_Items::Init()
{
    // No column of this data set is required (fields carry no such rule here), so rows
    // with empty columns post. The barcode is the product's: never inserted nor updated.
    qryDados.AfterOpen = [this] {
        if (platform::TField* barras = qryDados.FindField(kBarras))
            barras->SetProviderFlags(platform::TProviderFlags{});
    };
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        GravarLinha(kind, action, kForaDasAtualizacoes);
    };
    qryDados.AfterScroll = [this] { AcompanharProduto(); };
    // A close does not scroll: the products module is closed with the items.
    m_observador = qryDados.AddObserver([this](platform::TDataEvent evento, platform::TField*) {
        if (evento == platform::TDataEvent::ActiveChanged && !qryDados.Active() && m_produto)
            m_produto->Close();
    });
    // Open and empty, so the order module can follow its current order at once.
    LocalizarPorPedido(-1, Variant::null());
}

void TPedidos_Items::AcompanharProduto()
{
    if (!m_produto)
        return;
    if (!qryDados.Active())
        m_produto->Close();
    else if (qryDados.IsEmpty())
        m_produto->Localizar(Variant::null());
    else
        m_produto->Localizar(Variant(GetProdutoID()));
}

commerce::TProdutos& TPedidos_Items::GetProduto()
{
    if (!m_produto) {
        m_produto = std::make_unique<commerce::TProdutos>(GetDatabase(), GetTransaction(), false, 0);
        AcompanharProduto();
    }
    return *m_produto;
}

bool TPedidos_Items::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("Os itens são localizados pelo pedido a que pertencem"));
}

bool TPedidos_Items::AbrirTodos(const QString&, int)
{
    return OpenWhere(QStringLiteral("ip.ACODEMPRESA = :ACODEMPRESA"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}});
}

bool TPedidos_Items::Existe(const Variant&)
{
    return false;
}

bool TPedidos_Items::LocalizarPorPedido(int pedidoId, const Variant& itemId)
{
    QString condicao = QStringLiteral("ip.PEDIDO_ID = :PEDIDO_ID");
    data::TParamValues valores{{QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}};
    if (!itemId.isNull()) {
        condicao += QStringLiteral(" and ip.ITEM_ID = :ITEM_ID");
        valores.emplace_back(QStringLiteral("ITEM_ID"), itemId);
    }
    return OpenWhere(condicao, valores, kOrdem);
}

bool TPedidos_Items::ExisteItem(int pedidoId, int itemId)
{
    const bool existe = ContagemPositiva(
        QStringLiteral("SELECT COUNT(*) FROM ITEMSPEDIDO WHERE PEDIDO_ID = :PEDIDO_ID AND ITEM_ID = :ITEM_ID"),
        {{QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}, {QStringLiteral("ITEM_ID"), Variant(itemId)}});
    // Kept as the order module has always seen it: the items are closed afterwards, and
    // whoever reads them again repositions them (LocalizarPorPedido).
    qryDados.Close();
    return existe;
}

const QStringList& TPedidos_Items::ColunasSeloItems()
{
    static const QStringList colunas{
        QStringLiteral("PRODUTO_ID"), QStringLiteral("ITEM_ID"),     QStringLiteral("STATUS"),
        QStringLiteral("DESCR_SERVICO"), QStringLiteral("QTDE"),     QStringLiteral("DESCONTO"),
        QStringLiteral("VR_DESCONTO"), QStringLiteral("VALORUNIT"), QStringLiteral("DATAINCLUSAO")};
    return colunas;
}

QString TPedidos_Items::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloItems());
}

} // namespace records
