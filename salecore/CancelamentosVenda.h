#pragma once
// The four cancellations of the sale's keys: an item of the open sale (F4), all its
// payments (Ctrl+F4), the whole sale in progress (F2, inside the savepoint "nf_salva") and the
// last document issued at the station (Alt+F2, through the document cancellation). Each key
// puts the screen in its cancellation state; the state's Enter routine asks for the
// permission or a supervisor's access code, then for the item number or a confirmation.
#include <QString>
#include <functional>

#include "salecore/ControladorVenda.h"
#include "salecore/ContextoVenda.h"

namespace salecore {

class TCancelamentoDocumento;
class TItensVenda;

// What the cancellations paint and read of the screen.
class ITelaCancelamentosVenda
{
public:
    virtual ~ITelaCancelamentosVenda() = default;
    struct TSituacao : TSituacaoCaixa
    {
        int numeroCaixa = 0;
    };
    virtual TSituacao SituacaoCancelamento() = 0;
    virtual void PrepararTela() = 0;
    virtual void ReinicializarVariaveis() = 0;
    virtual void IniciarTimer2() = 0;
    virtual void SetTextoAvisos(const QString& texto) = 0;
    virtual void LimparFormaPgtoPedido() = 0;
    // cdsCartoes emptied.
    virtual void EsvaziarCartoes() = 0;
    // The payment labels zeroed and the product photo shown.
    virtual void ZerarValoresPagamento() = 0;
    // The sale's payment figures after a change of its payments.
    virtual void PagamentosMudaram() = 0;
};

// The cancellation keys' side of a session nobody watches: nothing painted, the till as
// `situacao` tells it (none: unknown, seen closed, so the keys are refused).
class TCancelamentosSemTela final : public ITelaCancelamentosVenda
{
public:
    explicit TCancelamentosSemTela(std::function<TSituacao()> situacao = {})
        : m_situacao(std::move(situacao))
    {
    }
    TSituacao SituacaoCancelamento() override { return m_situacao ? m_situacao() : TSituacao{}; }
    void PrepararTela() override {}
    void ReinicializarVariaveis() override {}
    void IniciarTimer2() override {}
    void SetTextoAvisos(const QString&) override {}
    void LimparFormaPgtoPedido() override {}
    void EsvaziarCartoes() override {}
    void ZerarValoresPagamento() override {}
    void PagamentosMudaram() override {}

private:
    std::function<TSituacao()> m_situacao;
};

inline const QString kMsgCupomNaoEncontrado = QStringLiteral("Cupom Fiscal não encontrado ou já foi cancelado");

class TCancelamentosVenda
{
public:
    TCancelamentosVenda(TContextoVenda& contexto, ITelaCancelamentosVenda& tela, TItensVenda& itens,
                        TCancelamentoDocumento& cancelamento);

    bool ExecutarAcao(TAcaoVenda acao);
    bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada);

    void CancelarPagamento();
    void CancelarVenda();
    // F2 on a closing kept after a failure: its stored document cancelled; false: not one.
    bool CancelarFechamentoMantido();
    void CancelarCupom();
    // How many documents Alt+F2 cancelled since the session began.
    int CuponsCancelados() const { return m_cuponsCancelados; }
    // After a document cancellation: the sale cleared and "*** CUPOM CANCELADO ***".
    void MostrarCupomCancelado();

private:
    void TeclaCancelarItem();
    void TeclaCancelarPagamento();
    void TeclaCancelarVenda();
    void TeclaCancelarCupom();
    void EnterCancelarItem(const QString& entrada);
    // The protected prompt of the sale, payment and document cancellations.
    void EnterProtegido(const QString& permissao, void (TCancelamentosVenda::*cancelar)(), bool prepararTela);
    void Fim();

    TContextoVenda& m_ctx;
    ITelaCancelamentosVenda& m_tela;
    TItensVenda& m_itens;
    TCancelamentoDocumento& m_cancelamento;
    int m_cuponsCancelados = 0;
};

} // namespace salecore
