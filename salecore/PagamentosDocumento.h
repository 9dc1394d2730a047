#pragma once
// The payments of a sale being closed: the document's payment rows (NOTAS_PGTOS), the customer
// credit the sale uses, the delivery record, the till movements of the open session and the
// loaded order's payment rows (PEDIDOS_PGTOS). Everything is written on the default
// transaction and nothing is committed here: the closing's stage commits or rolls back.
//
// Sales paid partly on delivery (form kPagamentoEntrega) book the delivery form instead of the payments.
#include <QString>
#include <map>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/MovimentosCaixa.h"

namespace nfe {
class TNotas;
}
namespace platform {
class TDataSet;
}
namespace payments {
class ICreditos;
}
namespace commerce {
class TItemPgto;
}

namespace salecore {

// The document's text the movements and receivables name it by: the model's short name and
// its number ("%s %s"); no model, no short name.
QString TextoDocumentoVenda(const QString& modelo, const QString& documento);

class TPagamentosDocumento
{
public:
    TPagamentosDocumento(TContextoVenda& contexto, nfe::TNotas& documentos, ICaixaMovimentosVenda& caixa);
    ~TPagamentosDocumento();
    TPagamentosDocumento(const TPagamentosDocumento&) = delete;
    TPagamentosDocumento& operator=(const TPagamentosDocumento&) = delete;

    // NOTAS_PGTOS rows, both branches; sets contexto.dados.vrDelivery. A sale that needs a
    // service this build lacks (customer credit, delivery record, ledger) is refused first,
    // before any row is written.
    void GravarPagamentos();
    // The alternate emission mode's rows: every payment but cash as it is (no delivery
    // branch, no customer-credit debit, a customer-credit payment keeps its payment id in NSU_VFPE), then the
    // change and the net cash when there is cash.
    void GravarPagamentosAlternativo();
    // With dados.delivery: the delivery record, dados.entregaId, bit 0x100.
    void RegistrarEntrega();
    // Till registration (both branches) and the order's payment rows; returns the net cash
    // (0 when the sale has none or is paid on delivery).
    double RegistrarPagamentosCaixa();
    // "%s %s": the model's short name and the document number (set by RegistrarPagamentosCaixa).
    QString TextoDocumento() const { return m_textoDocumento; }

    // The sale's credit vouchers (columns Id, Saldo, SaldoNovo): the customer-credit posting of
    // installation code 4 takes the current row's new balance. Optional.
    void SetVales(platform::TDataSet* vales) { m_vales = vales; }
    // The ledger transaction of installation code 4 (null otherwise), for the receivables.
    ITransacaoContabilVendaPtr TransacaoContabil() const { return m_transacao; }

    // The change of the sale from its figures: payments total over the sale total (0 when not over).
    double Troco() const;

private:
    struct TTotais;
    TTotais Totais() const;
    int NotaId() const;
    QString IdPagamento(const commerce::TItemPgto& p) const;
    void VerificarServicos();
    void BaixarCredito(const commerce::TItemPgto& p);
    void GravarPagamentos(bool alternativo);
    void GravarLinha(const commerce::TItemPgto& p, bool dadosCartao, bool creditoComoNsu = false);
    void GravarLinhaSimples(const records::TCodigoPagamento& pgtoId, double valor);
    void GravarPagamentoPedido(const commerce::TItemPgto* p, const records::TCodigoPagamento& pgtoId, double valor);
    void Contabilizar(const commerce::TItemPgto& p);
    void CarregarPedido();

    TContextoVenda& m_ctx;
    nfe::TNotas& m_documentos;
    ICaixaMovimentosVenda& m_caixa;
    std::shared_ptr<payments::ICreditos> m_creditos;
    // The credit entry of each customer-credit payment, "%.10d" (the payment keeps no writable id).
    std::map<const commerce::TItemPgto*, QString> m_idsPagamento;
    QString m_textoDocumento;
    platform::TDataSet* m_vales = nullptr;
    ITransacaoContabilVendaPtr m_transacao;
    QString m_contaReceita;
    // The loaded order's type and number, read once.
    bool m_pedidoLido = false;
    QString m_tipoPedido;
    QString m_siglaPedido;
    int m_numeroPedido = 0;
};

} // namespace salecore
