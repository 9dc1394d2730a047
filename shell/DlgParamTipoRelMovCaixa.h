#pragma once
// The choice of a till report for the station's open session, opened by the movement list's
// "Im&primir"; and what both till report dialogs share: the three report types and the run of
// the chosen one. OK runs the report and leaves the dialog open for another.
#include <QString>
#include <functional>
#include <optional>

#include "ui/DlgGeneric.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace shell {

// The report types, in the order both dialogs offer them.
enum TTipoRelCaixa : int { trcSintetico = 0, trcAnalitico = 1, trcConferencia = 2 };

// A report asked for: its type, the till and the session, and whether the detailed closing
// report keeps the documents' detail lines.
struct TPedidoRelCaixa
{
    int tipo = trcSintetico;
    int numeroCaixa = 0;
    int sessaoId = 0;
    bool exibirDetalhes = false;

    bool operator==(const TPedidoRelCaixa&) const = default;
};

// Sintético: the synthetic closing report; Analítico: the analytic movement report;
// P/ Conferência: the detailed closing report. Another type raises core::EArgumentoInvalido.
void ExecutarRelatorioCaixa(const TPedidoRelCaixa& pedido);

// Runs an action of a till report dialog: an error goes to the application's handler (logged
// and shown to the operator) and the dialog stays as it is.
void AcaoRelatorioCaixa(const std::function<void()>& acao);

inline const QString kTituloMovimentoCaixa = QStringLiteral("Movimento do caixa");
// The station's till has no open session, so there is no movement to show.
inline const QString kMsgSemSessaoAberta =
    QStringLiteral("O caixa não está aberto: não há movimento da sessão para mostrar.");

class TfrmDlgParamTipoRelMovCaixa : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmDlgParamTipoRelMovCaixa(QWidget* parent = nullptr);
    ~TfrmDlgParamTipoRelMovCaixa() override;

    // Creates the dialog, shows it modally and frees it.
    static void Executar(QWidget* parent = nullptr);

    int TipoRel() const;
    // The report OK ran last; none before the first.
    const std::optional<TPedidoRelCaixa>& UltimoPedido() const { return m_ultimo; }

    QGroupBox* rgTipoRel;
    QButtonGroup* grpTipoRel;
    QRadioButton* rbSintetico;
    QRadioButton* rbAnalitico;
    QRadioButton* rbConferencia;
    QCheckBox* chkExibirDetalhes;

private:
    void Confirmar();
    void TipoMudou();

    std::optional<TPedidoRelCaixa> m_ultimo;
};

} // namespace shell
