#pragma once
// The card administrators' receivables of a sale's card payments as the till books them: the
// electronic receipt, the administrator's titles and the credit of its account (with
// installation 4 also the ledger postings), in the closing's transaction, never committed;
// and the checks that each administrator can take them.
#include <QString>
#include <vector>

#include "core/DateTime.h"
#include "core/Rounding.h"
#include "core/Variant.h"
#include "salecore/CartoesVenda.h"

namespace salecore {

// One electronic receipt (RECBTO_ELETR) of a card payment.
struct TDadosMestrePgtoEmCartao
{
    core::DateTime dh_lanc;
    core::DateTime dh_transacao;
    QString num_aut;
    int adm_id = 0;
    QString tipo; // "CC" credit, "CD" debit
    QString nsu;
    int bandeira_id = 0;
    double vr_venda = 0;
    double perc_taxa_adm = 0;
    double perc_taxa_antecip = 0;
    double vr_liq = 0;
    int num_parcelas = 0;
    QString tipo_parcelamento; // "A" financed by the administrator, "L" by the shop
    QString status;
    core::Variant nota_id;    // Null: none
    core::Variant pedido_id;  // Null: none
    core::Variant cliente_id; // Null: none
    int caixa_id = 0;
    int sessao_id = 0;
};

// Instalment values, in order.
using TArrayParcelas = std::vector<core::Extended>;

// The card administrators' receivables and their checks.
inline const QString kMsgDadosCartaoInvalidos = QStringLiteral("Dados do cartão (bandeiras) inválidos");
inline const QString kMsgAdmCartaoNaoLocalizada = QStringLiteral("Não foi localizado a administradora de cartão");
inline const QString kMsgContaAdmCartaoNaoConfigurada =
    QStringLiteral("A conta financeira do administrador de cartão %s não está configurado");
inline const QString kMsgContaAgenteNaoConfigurada = QStringLiteral(
    "A conta financeira do agente de cobrança para o administrador de cartão não está configurado");
inline const QString kMsgContaAdmCartaoNaoEncontrada =
    QStringLiteral("Conta da Administradora do cartão não encontrada");
inline const QString kMsgPOSSemAdmCartao =
    QStringLiteral("Não foi informado uma administradora de cartão no cadastro de POS: %s-%s");
inline const QString kMsgAdmCartaoPorCodinome =
    QStringLiteral("Não foi localizado a administradora de cartão pelo codinome: %s");
inline const QString kMsgCadastroAdmCartaoImpossivel =
    QStringLiteral("Cadastro da Adm Cartão não localizado. Impossível continuar");
inline const QString kMsgContaAdmCartaoImpossivel =
    QStringLiteral("Conta da administradora do cartão não encontrada, Impossível continuar");
inline const QString kMsgContaAdmCartaoBloqueada =
    QStringLiteral("A conta da administradora do cartão encontrasse bloqueada, Impossível continuar");
inline const QString kMsgPOSAdmCartaoNaoConfigurada = QStringLiteral(
    "A administradora do cartão não foi configurado corretamente no cadastro do POS: %s-%s. O caixa ficará bloqueado");
inline const QString kMsgCadastroAdmCartaoPOS = QStringLiteral("Cadastro da Adm Cartão não localizado");
inline const QString kMsgPOSAdmCartaoSemConta =
    QStringLiteral("A adminstradora de cartão: %.5d - %s, requer uma CONTA válida para gerar os recebimentos. "
                   "O caixa ficará bloqueado");

class TCRAdmCartaoVendaCaixa final : public ICRAdmCartaoVenda
{
public:
    // For each card payment paid at once: the electronic receipt, the administrator's titles
    // and the credit of its account, all in the default transaction, never committed.
    // `dadosCartao`: rows CodPgto/CodCartao, or null.
    void GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                          const core::Variant& notaId, const core::Variant& clienteId,
                          records::TBasePedidos& pedido, const core::DateTime& dataHora,
                          const platform::TDataSet* dadosCartao) override;
    // The same without an order; `contaContabil` is the ledger account credited (-1 none).
    void GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                   const core::Variant& notaId, const core::Variant& clienteId,
                                   const core::DateTime& dataHora, int contaContabil,
                                   const platform::TDataSet* dadosCartao) override;
    // Before a closing: the administrator of each card payment (from its POS terminal or
    // its TEF acquirer) is a customer with an unblocked money account.
    void ValidarAdmCartaoPagamentos(const commerce::TItemsPgto& pagamentos) override;

    // Writes the row (id from GEN_RECBTO_ELETR_ID) and returns its id.
    static int InserirRecebimentoEletronico(const TDadosMestrePgtoEmCartao& dados);
    // `total` in `quantidade` instalments of `total`/`quantidade` to the cent, half to even
    // (method "A") or cut; the residue goes to the first (or last) one. The total is taken
    // to the cent first. A count below 1 raises core::EArgumentoInvalido.
    static void CalcularParcelas(int quantidade, bool residuoPrimeiraParcela, TArrayParcelas& parcelas,
                                 core::Extended total, const QString& metodoArredondamento);
    // With the card receivables on: every active POS terminal names an administrator that is
    // a customer with a money account (the till stays blocked otherwise).
    static void ValidarAdmCartaoPOS();
};

// Registers TCRAdmCartaoVendaCaixa under kCRAdmCartaoVenda.
void RegistrarCRAdmCartaoVendaCaixa();

} // namespace salecore
