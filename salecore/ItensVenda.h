#pragma once
// Item entry and discounts of the sale: the typed code parsed and looked up, the item
// sold (or only shown in consultation mode), the unit and subtotal discounts with their
// company limits, the subtotal surcharges and the wholesale repricing. It writes the labels
// of the sale document's item and total events and the receipt's lines through the context.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "commerce/Produtos.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"

namespace data {
class IConsulta;
}

namespace salecore {

inline const QString kMsgProdutoPesavelComQuantidade = QStringLiteral(
    "Produto vendido por peso: a quantidade é lida da balança. Digite apenas o código do produto.");
// The fields named in the refusals of a negative amount or one above the ceiling: the
// discount prompts, the item's total and the sale's.
inline const QString kCampoValorDesconto = QStringLiteral("Valor do desconto");
inline const QString kCampoPercentualDesconto = QStringLiteral("Percentual de desconto");
inline const QString kCampoValorUnitario = QStringLiteral("Valor unitário do item");
inline const QString kCampoTotalItem = QStringLiteral("Valor total do item");
inline const QString kCampoTotalVenda = QStringLiteral("Total da venda");

// The routine that starts the payment (the payments unit's); the subtotal surcharges call it.
using TIniciarPagamento = std::function<void()>;

// Whether the sale has a service item (product type 1 or 2), cancelled or not.
bool VendaTemServicos(const commerce::TDFItems& itens);

class TItensVenda
{
public:
    explicit TItensVenda(TContextoVenda& contexto);
    ~TItensVenda();
    TItensVenda(const TItensVenda&) = delete;
    TItensVenda& operator=(const TItensVenda&) = delete;

    // The form's executor asks here first: NovoItem (only with a products module),
    // DescontoUnit and DescontoSubtotal; false for any other routine.
    bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada);
    // The four discount keys; false for any other action.
    bool ExecutarAcao(TAcaoVenda acao);

    void SetIniciarPagamento(TIniciarPagamento iniciar) { m_iniciarPagamento = std::move(iniciar); }

    // ---- item entry ----
    void LocalizarProduto(const QString& entrada);
    // Why the last entry sold nothing without raising (a product not found or inactive, the
    // scale unread); empty when it sold.
    const QString& UltimaRecusa() const { return m_recusa; }
    // Plain code, quantity times code or a 13-character scale label; false when the text
    // gives no sale (the quantity then tells why).
    bool InterpretarCodigo(const QString& texto, double& quantidade, QString& codigo);
    // Sells the current product of the module (or only shows it in consultation mode).
    void VenderItem(commerce::IProdutos& produtos, const QString& dadosItem, double precoUnitario, double quantidade);
    // Raises when the stock does not cover the quantity plus what the sale already holds.
    void VerificarEstoqueDisponivel(commerce::IProdutos& produtos, double quantidade);

    // ---- discounts ----
    bool PodeDarDescontoUnit();
    bool PodeDarDescontoSubtotal();
    void DarDescontoUltimoItem(bool porPercentual, double valor);
    void DarDescontoItem(int indice, bool porPercentual, bool atacado, double valor);
    void CancelarDescontoItem(int indice);
    void DarDescontoSubtotalPercentual(double percentual);
    void DarDescontoSubtotalValor(double valor);
    void DarAcrescimoSubtotalPercentual(double percentual);
    void DarAcrescimoSubtotalValor(double valor);
    void AplicarPrecosAtacado();
    // The sale document's part of the totalisation: logs and hands back the discount and the
    // surcharge the closing writes into the document row (NVALORDESC, VALOR_FRETE).
    struct TTotaisCupom
    {
        double desconto = 0;
        double acrescimo = 0;
    };
    TTotaisCupom TotalizarCupom();

    // ---- item helpers of the closing and cancellation ----
    bool CancelarItemPorNumero(int numero);
    bool ExisteItemNaoCancelado() const;
    bool TemServicosNaVenda() const;
    bool ApenasServicosNaVenda() const;

private:
    void LigarEventosVenda();
    bool VendaAberta() const;
    bool Recusar(const QString& texto);
    QStringList RecusasDesconto(bool unitario, bool naTecla) const;
    bool MostrarRecusasDesconto(bool unitario);
    bool TeclaDesconto(bool unitario, bool porPercentual);
    void EnterDescontoUnit(const QString& entrada);
    void EnterDescontoSubtotal(const QString& entrada);
    bool LerValor(const QString& entrada, double& valor) const;
    void AcrescentarComissaoClasse(commerce::IProdutos& produtos, QString& dadosItem);
    void ValidarDadosFiscais(commerce::IProdutos& produtos);
    void EscreverDisplay(const QString& texto);
    void IniciarPagamento();

    TContextoVenda& m_ctx;
    TIniciarPagamento m_iniciarPagamento;
    bool m_venderSemEstoque = false;
    QString m_recusa;
    // Prepared once per screen, on first use.
    std::shared_ptr<data::IConsulta> m_consultaNcm;
    std::shared_ptr<data::IConsulta> m_consultaClasse;
    // The NCMs whose PIS and COFINS codes the open sale found filled in.
    QSet<QString> m_ncmsAceitos;
    // The seller's, broker's and manager's percentages of each product class the open sale
    // looked up; none for a class without a row.
    struct TComissaoClasse
    {
        bool achada = false;
        double vendedor = 0, corretor = 0, gerente = 0;
    };
    QHash<QString, TComissaoClasse> m_comissoesClasses;
};

} // namespace salecore
