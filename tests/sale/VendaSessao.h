#pragma once
// A sale rung up on a session's own document as the screen does it: items of the session's
// products at a price of their own, and a cash payment.
#include <QString>
#include <memory>

#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "core/Bundle.h"
#include "salecore/SessaoVenda.h"

// One unit of the product `codigo` at `valor`; false when the products do not know it. The
// sale is opened by the first item.
inline bool AdicionarItemSessao(salecore::TSessaoVenda& sessao, const QString& codigo, double valor)
{
    commerce::IProdutos& produtos = *sessao.Produtos();
    if (!produtos.LocalizarPorCodigo(codigo))
        return false;
    if (sessao.Venda().Itens().Count() == 0)
        sessao.Venda().Abrir();
    auto item = std::make_unique<commerce::TDFItem>();
    item->SetCodigo(produtos.GetCodProduto());
    item->SetDisplayText(produtos.GetCodProduto());
    item->SetDescricao(produtos.GetDescricao());
    item->SetValorUnit(valor);
    item->SetTaxa(produtos.GetPosicaoAliquota());
    item->SetUnidade(produtos.GetUnidade());
    item->SetQuant(1);
    item->SetLegenda(produtos.GetLegendaAliquota());
    item->SetIsento(false);
    item->SetDesconto(0);
    item->SetTipoProduto(0);
    sessao.Venda().Itens().Adicionar(std::move(item));
    return true;
}

// `valor` in cash: the sale paid, waiting for F9, its recovery file on disk.
inline void PagarDinheiroSessao(salecore::TSessaoVenda& sessao, double valor)
{
    const core::IBundlePtr pgto = core::TBundle::Create();
    pgto->SetInteger(QStringLiteral("Codigo"), 0);
    pgto->SetString(QStringLiteral("Descricao"), QStringLiteral("DINHEIRO"));
    pgto->SetFloat(QStringLiteral("Valor"), valor);
    pgto->SetInteger(QStringLiteral("QtdeParcelas"), 1);
    pgto->SetString(QStringLiteral("IdPagamento"), QString());
    pgto->SetInteger(QStringLiteral("CodAdmCartao"), 0);
    pgto->SetString(QStringLiteral("CodBandeiraCartao"), QStringLiteral("-1"));
    pgto->SetInteger(QStringLiteral("TipoCartao"), 1);
    pgto->SetFloat(QStringLiteral("PercTaxaADMCartao"), 0);
    pgto->SetString(QStringLiteral("DadosPgto"), QString());
    pgto->SetInteger(QStringLiteral("TransacaoId"), -1);
    pgto->SetInteger(QStringLiteral("PosId"), -1);
    pgto->SetInteger(QStringLiteral("TipoFinanciamento"), 0);
    sessao.Venda().AdicionarPagamento(pgto);
    sessao.Controlador().SetState(salecore::TfrmVendaState::vsPagamentoRealizado);
    sessao.SalvarVendaAgora();
}
