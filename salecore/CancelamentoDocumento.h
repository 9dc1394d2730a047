#pragma once
// Cancelling a fiscal document of the till and undoing what its sale posted. The steps run
// from the highest flag down, all on the default transaction. Nothing is committed until the
// outside world is told (the authority cancelled the document, or the card client was told
// not to confirm); from then on each finished step commits at once, and the steps still
// pending go into the station's row in that same commit and, after it, into the cancellation
// recovery file, so that a restart finishes them and never repeats one.
#include <QString>
#include <functional>

#include "core/DateTime.h"
#include "core/Servicos.h"
#include "core/Variant.h"

namespace nfe {
class TNotas;
}

namespace salecore {

// A document SEFAZ had cancelled already whose cancellation protocol its situation does not show.
inline const QString kMsgProtocoloCancelamentoNaoLocalizado =
    QStringLiteral("O cupom já está cancelado na SEFAZ, mas o protocolo do cancelamento não foi encontrado na "
                   "consulta da situação. Tente novamente.");

// A note issued off-line is sent before it is cancelled; SEFAZ did not answer that send.
inline const QString kMsgContingenciaSemResposta =
    QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e emitida em contingência, que precisa ser autorizada antes "
                   "de ser cancelada. O cancelamento fica pendente e será concluído quando a SEFAZ responder: tente "
                   "novamente mais tarde.");

struct TContextoVenda;
class ICaixaMovimentosVenda;

namespace fc {
// Every step that changes the set is committed at once.
constexpr int ConfirmarCadaEtapa = 0x10000;
// Ours: the authority is being asked to cancel while the steps before it are not committed.
// A restart that finds it runs the whole set again; an answer that the document is cancelled
// already counts as done.
constexpr int AutoridadeSolicitada = 0x20000;
// The cancel-receipt command's set, and the same without the till counter-booking.
constexpr int CancelamentoCupom = 0x2D37;
constexpr int CancelamentoCupomEntrega = 0x2937;
} // namespace fc

// The cancel-receipt command's flags for the document: 0x2937 when its delivery is "A", "E"
// or "D" (the delivery's cancellation settles the money), else 0x2D37.
int FlagsCancelamentoCupom(int notaId);

// The document row with the rows that belong to it (no cascade in the schema), on the
// default transaction.
void ExcluirLinhasDocumento(int notaId);

// The seller's and broker's commissions of the document reversed in their current commission
// invoices (with the company's commission switch on; the till must be open).
void EstornarComissoes(int notaId, bool caixaAberto);

// The screen's side of a cancellation.
class ITelaCancelamento
{
public:
    virtual ~ITelaCancelamento() = default;
    // lblAvisos, painted at once.
    virtual void MostrarAvisoCancelamento(const QString& texto) = 0;
    virtual void CursorOcupado(bool ocupado) = 0;
    virtual void PrepararTela() = 0;
    // The till facade's queue of picking lists waiting for their coupon.
    virtual void RemoverRomaneioPendente(int notaId) = 0;
};

class TCancelamentoDocumento
{
public:
    // `caixa` is the open session (null: the till is not open).
    TCancelamentoDocumento(TContextoVenda& contexto, ITelaCancelamento& tela, ICaixaMovimentosVenda* caixa);
    ~TCancelamentoDocumento();

    // Cancels document `notaId` as `flags` says. The pre-checks (with 0x20 in the set) and the
    // operator's "No" to the 24-hour question reach the caller; errors of the steps are shown
    // and do not. True when the sale is done with: cancelled, or its cancellation past the
    // point of no return and recorded for the next start. False when the document is the sale's
    // own and a step failed before that point: everything is rolled back, and the sale keeps
    // its screen, stage and recovery file for another try.
    bool EfetuarCancelamento(int notaId, int flags);
    // A complementary receipt of a document, checked, its stock returned, marked cancelled
    // and cancelled at the authority.
    void CancelarCupomComplementar(int id);

    // The cancellation recovery file ("cancelamento_bck.dat"); empty: none is written.
    void SetArquivo(const QString& caminho) { m_arquivo = caminho; }
    const QString& Arquivo() const { return m_arquivo; }
    // At the screen's creation: reads back an interrupted cancellation (the station's row
    // first, the file after it) and puts the screen in the state it had; true when one is
    // pending, to be continued with ContinuarCancelamento when the screen is first shown.
    bool RecuperarCancelamento(bool caixaAberto, bool fechamentoPendente);
    void ContinuarCancelamento();
    int NotaIdPendente() const { return m_notaIdPendente; }
    // What the operator must be told after RecuperarCancelamento (a pending cancellation
    // dropped); empty: nothing.
    const QString& AvisoRecuperacao() const { return m_aviso; }

    // Tests: the clock of the 24-hour check; a hook told before and after each commit of the
    // committed phase, and right after the authority answered.
    void SetRelogio(std::function<core::DateTime()> relogio) { m_relogio = std::move(relogio); }
    using TAposCommit = std::function<void(int flags, bool depois)>;

private:

    struct Execucao;
    void CancelarNaSefaz(Execucao& e);
    TContextoVenda& m_ctx;
    ITelaCancelamento& m_tela;
    ICaixaMovimentosVenda* m_caixa;
    QString m_arquivo;
    QString m_chaveAcesso;
    int m_notaIdPendente = -1;
    QString m_aviso;
    std::function<core::DateTime()> m_relogio;
};

// Told before and after each commit of the cancellation's committed phase (crash tests only).
inline constexpr core::TChaveServico<TCancelamentoDocumento::TAposCommit> kAposCommitCancelamento{
    "aviso de commit do cancelamento do documento"};

} // namespace salecore
