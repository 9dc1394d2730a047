/*
 * Lets the operator pick a report on the till's current session and run it, as often as wanted,
 * from one modal dialog. OK goes through AcaoRelatorioCaixa, which catches errors, to Confirmar,
 * which checks for an open session, fills a TPedidoRelCaixa from the controls and passes it to
 * ExecutarRelatorioCaixa. That function maps the report type to the report class. The radio-button
 * ids are the TTipoRelCaixa values, so the checked id is used as the type without conversion.
 */
#include "shell/DlgParamTipoRelMovCaixa.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/MensagensOperador.h"
#include "platform/DataSet.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/RelFechamentoCaixa.h"
#include "shell/RelFechamentoCaixaSintetico.h"
#include "shell/RelMovimCxAnalit.h"
#include "ui/zvButton.h"

namespace shell {

void ExecutarRelatorioCaixa(const TPedidoRelCaixa& pedido)
{
    switch (pedido.tipo) {
    case trcSintetico:
        TqrFechamentoCaixaSintetico::Executar(pedido.numeroCaixa, pedido.sessaoId, nullptr);
        return;
    case trcAnalitico:
        TqrMovimCxAnalit::Executar(pedido.numeroCaixa, pedido.sessaoId);
        return;
    case trcConferencia:
        TqrFechamentoCaixa::Executar(pedido.numeroCaixa, pedido.sessaoId, pedido.exibirDetalhes);
        return;
    default:
        // A group with no checked button gives checkedId() -1, which TipoRel passes on unchanged;
        // such a request ends here instead of running a default report.
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Tipo de relatório inválido: %d"), pedido.tipo));
    }
}

void AcaoRelatorioCaixa(const std::function<void()>& acao)
{
    // No exception may cross the event loop.
    try {
        // EAbort has its own empty handler, so an action that aborts ends without a message; other
        // standard exceptions are logged and shown.
        acao();
    } catch (const platform::EAbort&) {
    } catch (const std::exception& e) {
        Tdm1::ApplicationEvents1Exception(e);
    }
}

// ---- TfrmDlgParamTipoRelMovCaixa ------------------------------------------------------------------

TfrmDlgParamTipoRelMovCaixa::TfrmDlgParamTipoRelMovCaixa(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmDlgParamTipoRelMovCaixa"));
    setWindowTitle(kTituloMovimentoCaixa);
    setFixedSize(428, 190);

    rgTipoRel = new QGroupBox(QStringLiteral("Tipo"), this);
    rgTipoRel->setObjectName(QStringLiteral("rgTipoRel"));
    rgTipoRel->setGeometry(12, 64, 404, 52);
    auto* colunas = new QHBoxLayout(rgTipoRel);
    grpTipoRel = new QButtonGroup(this);
    const auto item = [&](const char* nome, const QString& texto, int id) {
        auto* botao = new QRadioButton(texto, rgTipoRel);
        botao->setObjectName(QString::fromLatin1(nome));
        colunas->addWidget(botao);
        // The explicit id ties the button to its enum value; without it QButtonGroup would hand
        // out negative ids and TipoRel would match no report.
        grpTipoRel->addButton(botao, id);
        return botao;
    };
    rbSintetico = item("rbSintetico", QStringLiteral("Sintético"), trcSintetico);
    rbAnalitico = item("rbAnalitico", QStringLiteral("Analítico"), trcAnalitico);
    rbConferencia = item("rbConferencia", QStringLiteral("P/ Conferência"), trcConferencia);
    // Checked before the toggle signal is connected, so TipoMudou has to be called by hand at the
    // end of the constructor to hide the detail box.
    rbSintetico->setChecked(true);

    chkExibirDetalhes = new QCheckBox(QStringLiteral("Exibir detalhes"), this);
    chkExibirDetalhes->setObjectName(QStringLiteral("chkExibirDetalhes"));
    chkExibirDetalhes->setGeometry(14, 122, 200, 22);

    btnAjuda->hide();
    btnOk->SetModalResult(ui::mrNone); // the dialog stays open for another report
    btnOk->SetDefault(true);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { AcaoRelatorioCaixa([this] { Confirmar(); }); });
    // One change of choice toggles two buttons, the old one off and the new one on; only the
    // second updates the box.
    connect(grpTipoRel, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            TipoMudou();
    });
    TipoMudou();
}

TfrmDlgParamTipoRelMovCaixa::~TfrmDlgParamTipoRelMovCaixa() = default;

void TfrmDlgParamTipoRelMovCaixa::Executar(QWidget* parent)
{
    TfrmDlgParamTipoRelMovCaixa dialogo(parent);
    dialogo.exec();
}

int TfrmDlgParamTipoRelMovCaixa::TipoRel() const
{
    return grpTipoRel->checkedId();
}

void TfrmDlgParamTipoRelMovCaixa::TipoMudou()
{
    chkExibirDetalhes->setVisible(TipoRel() == trcConferencia);
}

void TfrmDlgParamTipoRelMovCaixa::Confirmar()
{
    const salecore::TCaixa& caixa = salecore::Caixa();
    // Without an open session there is nothing to report on (never a session 0).
    if (caixa.GetSessaoId().isNull()) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgSemSessaoAberta, kTituloMovimentoCaixa);
        return;
    }
    TPedidoRelCaixa pedido;
    pedido.tipo = TipoRel();
    pedido.numeroCaixa = caixa.GetNumeroCaixa();
    pedido.sessaoId = caixa.GetSessaoId().toInt();
    // A hidden check box keeps its tick. Ticking it under P/ Conferência and then choosing
    // Sintético must still give false, hence the test of the type.
    pedido.exibirDetalhes = pedido.tipo == trcConferencia && chkExibirDetalhes->isChecked();
    // Stored before the run, so UltimoPedido also returns a request whose report raised an error.
    m_ultimo = pedido;
    ExecutarRelatorioCaixa(pedido);
}

} // namespace shell
