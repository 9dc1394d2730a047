#pragma once
// Closing a paid sale in numbered stages: the document and its payments (1), the issue (2),
// the movements' text (3), the postings (4), the sale closed (5), the document regular (6),
// printing (7, 8), TEF (9) and the delivery platform (10). Each stage writes its number into
// the document row in the stage's own transaction, so a stop between stages resumes at the
// first one not committed; the recovery file follows after each commit.
#include <QString>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/Servicos.h"
#include "salecore/ServicosFechamentoVenda.h"

namespace platform {
class TDataSet;
}

namespace salecore {

// The screen's side of a closing.
class ITelaFechamentoVenda
{
public:
    virtual ~ITelaFechamentoVenda() = default;
    // lblAvisos, painted at once.
    virtual void MostrarAvisoFechamento(const QString& texto) = 0;
    virtual void CursorOcupado(bool ocupado) = 0;
    virtual void LimparEntrada() = 0;
    // The till's queue of picking lists waiting for their fiscal coupon.
    virtual void AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda) = 0;
    // The coupon list's closing lines.
    virtual void RodapeCupom() = 0;
    virtual void Pausa(int milissegundos) = 0;
    // The success screen (the session's operation is already none): display cleared,
    // "Obrigado. Volte Sempre", the order's payment form emptied, "*** VENDA CONCLUIDA ***", the
    // next sale's timer.
    virtual void VendaConcluida() = 0;
    // The end of a failed closing: the display and the order's payment form cleared; with
    // `novaVenda` (the session's sale already cleared) the next sale's timer started.
    virtual void FechamentoFalhou(bool novaVenda) = 0;
};

class TFechamentoVenda
{
public:
    TFechamentoVenda(TContextoVenda& contexto, ITelaFechamentoVenda& tela, ICaixaMovimentosVenda* caixa);
    ~TFechamentoVenda();

    // Runs or resumes the closing of the current sale. A failure of the stages ends in the
    // failure path and raises platform::EAbort; a failure of the success steps reaches the
    // caller as it is.
    void FecharVenda();

    // The operation mode the closing uses (the station's when unset).
    void SetModoOperacaoEstacao(int modo) { m_modoEstacao = modo; }
    // Told before and after each stage's commit (crash tests only).
    using TAposCommit = std::function<void(int estagio, bool depois)>;
    // The sale's cheque and voucher lists (the screen's): the instalment text and the credit
    // postings read them.
    void SetListas(const platform::TDataSet* cheques, platform::TDataSet* vales)
    {
        m_cheques = cheques;
        m_vales = vales;
    }
    // The success steps pause 1000 ms before retiring the recovery file; benchmarks set 0.
    void SetPausaFinal(int milissegundos) { m_pausaFinal = milissegundos; }
    // The document cancellation of the failure path.
    void SetCancelamento(TCancelamentoDocumento* cancelamento) { m_cancelamento = cancelamento; }

private:
    friend class TFechamentoAlternativo;
    void Executar(bool alternativo);
    struct Impl;
    TContextoVenda& m_ctx;
    ITelaFechamentoVenda& m_tela;
    ICaixaMovimentosVenda* m_caixa;
    int m_modoEstacao = -1;
    int m_pausaFinal = 1000;
    const platform::TDataSet* m_cheques = nullptr;
    platform::TDataSet* m_vales = nullptr;
    TCancelamentoDocumento* m_cancelamento = nullptr;
};

// Told before and after each commit of the closing's stages (crash tests only).
inline constexpr core::TChaveServico<TFechamentoVenda::TAposCommit> kAposCommitFechamento{
    "aviso de commit do fechamento da venda"};

} // namespace salecore
