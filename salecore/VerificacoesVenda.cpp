#include "salecore/VerificacoesVenda.h"

#include <QString>
#include <optional>

#include "commerce/Estoque.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"

namespace salecore {

namespace {

// The item's product found, and the stock of the till's sector holding its quantity; nullopt
// when the product is not found.
std::optional<bool> EstoqueCobreItem(const commerce::TDFItem& item, commerce::IProdutos& produtos)
{
    if (!produtos.Localizar(core::Variant(item.GetCodigo())))
        return std::nullopt;
    const double estoque = produtos.GetEstoqueSetor(core::Variant(kSetorEstoqueCaixa), commerce::teAtual);
    return static_cast<double>(item.GetQuant()) <= estoque + commerce::kToleranciaEstoque;
}

// False only when the item cannot be covered whatever its product's row holds: more than the
// stock kept under its code (a product without stock control holds none). Read by the code
// alone, the sale's rows are read only for the items that may be covered.
bool PodeSerCoberto(const commerce::TDFItem& item, commerce::IProdutos& produtos)
{
    const double quantidade = static_cast<double>(item.GetQuant());
    if (quantidade <= commerce::kToleranciaEstoque)
        return true;
    const double estoque =
        produtos.GetEstoqueSetorDoCodigo(item.GetCodigo(), core::Variant(kSetorEstoqueCaixa), commerce::teAtual);
    return quantidade <= estoque + commerce::kToleranciaEstoque;
}

} // namespace

QStringList CodigosEmVigor(const commerce::TDFItems& itens)
{
    QStringList codigos;
    for (int i = 0; i < itens.Count(); ++i)
        if (!itens.GetItem(i)->GetCancelado())
            codigos << itens.GetItem(i)->GetCodigo();
    return codigos;
}

bool TemPagamentoRomaneio(const commerce::TzvVenda& venda, records::TFormasPgto& formas)
{
    const commerce::TItemsPgto& pagamentos = venda.Pagamentos();
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const QString codigo = records::TCodigoPagamento::TextoDoNumero(pagamentos.GetItem(i)->Codigo());
        if (formas.Localizar(core::Variant(codigo)) && formas.GetPodeEmitirRomaneio())
            return true;
    }
    return false;
}

bool TemItemComEstoqueSetor(const commerce::TzvVenda& venda, commerce::IProdutos& produtos)
{
    const commerce::TDFItems& itens = venda.Itens();
    const commerce::TPreparacaoCodigos<commerce::IProdutos> preparados(produtos, CodigosEmVigor(itens));
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem& item = *itens.GetItem(i);
        if (item.GetCancelado())
            continue;
        if (PodeSerCoberto(item, produtos) && EstoqueCobreItem(item, produtos).value_or(false))
            return true;
    }
    return false;
}

bool TodosItensComEstoqueFiscal(const commerce::TzvVenda& venda, commerce::IProdutos& produtos,
                                const data::TConfig& config)
{
    if (config.GetTabelaPrecoCupom() == 1)
        return false;
    const commerce::TDFItems& itens = venda.Itens();
    const commerce::TPreparacaoCodigos<commerce::IProdutos> preparados(produtos, CodigosEmVigor(itens));
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem& item = *itens.GetItem(i);
        if (item.GetCancelado())
            continue;
        if (!EstoqueCobreItem(item, produtos).value_or(true))
            return false;
    }
    return true;
}

} // namespace salecore
