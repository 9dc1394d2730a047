/*
 * Runs the dialog that opens or closes the till session with an amount and an account. One class
 * serves both modes: the constructor builds the fields, and FormCreate then fills and locks them
 * according to m_modo. OK passes through ValorDigitado and ContaEscolhida before the staged
 * opening or closing of salecore::Caixa() starts, and the dialog closes only when that work
 * returns. Handlers refuse by throwing; Executar catches this, shows the message and leaves the
 * dialog open for another try.
 */
#include "shell/DlgAbreFechaCx.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <cmath>
#include <optional>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "records/Contas.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace shell {

using core::Variant;

namespace {

// A padlock drawn once: the button needs no image file.
QIcon IconeCadeado()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle, drawn over the
    // top. Its ends lie at half the height of the rectangle, 1 + 9 / 2 = 5.5, which is where the
    // two straight lines take over.
    p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
    p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(QColor(230, 180, 40));
    // Drawn last, so the body, starting at 7.5, covers the ends of the shackle, which reach down
    // to 8.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    return QIcon(pixmap);
}

// The label belongs to its parent, which deletes it.
QLabel* NovoRotulo(QWidget* parent, const char* nome, const QString& texto, int x, int y)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(x, y, 150, 16);
    return rotulo;
}

// estagio_abert_cx and estagio_fecham_cx of the station, as committed.
std::optional<std::pair<int, int>> EstagiosEstacao(int estacao)
{
    data::TConnection& conexao = data::Connection();
    data::TConsulta consulta(conexao.GetDatabase(), conexao.GetDefaultTransaction());
    consulta.SetSQL({QStringLiteral("select estagio_abert_cx, estagio_fecham_cx from estacoes where id = :id")});
    consulta.ParamByName(QStringLiteral("id")).SetValue(Variant(estacao));
    consulta.Open();
    // A station without a row gives nullopt, which is kept apart from a row whose stages are null;
    // those read as 0.
    if (consulta.IsEmpty())
        return std::nullopt;
    const Variant abertura = consulta.GetFieldValue(QStringLiteral("estagio_abert_cx"));
    const Variant fechamento = consulta.GetFieldValue(QStringLiteral("estagio_fecham_cx"));
    return std::make_pair(abertura.isNull() ? 0 : abertura.toInt(), fechamento.isNull() ? 0 : fechamento.toInt());
}

// A closing that died after its first commit leaves the session closed and the station
// still saying "opened": the staged opening would then do nothing at all. The closing is
// finished first (its first stage is not run again), so the till opens.
void ConcluirFechamentoInterrompido(const Variant& conta)
{
    salecore::TCaixa& caixa = salecore::Caixa();
    // An open session has no interrupted closing to finish.
    if (caixa.GetCaixaAberto())
        return;
    const auto estagios = EstagiosEstacao(caixa.GetNumeroCaixa());
    // Both marks are needed: an opening stage of at least 2 says the station still counts as
    // opened, and a closing stage of at least 1 says a closing had begun. With stages 2 and 0, for
    // example, nothing is done here.
    if (!estagios || estagios->first < 2 || estagios->second < 1)
        return;
    core::Logger()->Warn(core::Format(QStringLiteral("Concluindo o fechamento de caixa interrompido antes da abertura. "
                                                     "(No. Caixa: %d)"),
                                      caixa.GetNumeroCaixa()));
    // The amount typed in the dialog belongs to the opening that follows, so it is not used for
    // this closing and 0 is passed.
    caixa.FecharCaixaEmEstagios(conta, 0);
}

} // namespace

// ---- TfrmDlgAbreFechaCx -----------------------------------------------------------------------

TfrmDlgAbreFechaCx::TfrmDlgAbreFechaCx(int modo, QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent), m_modo(modo)
{
    setObjectName(QStringLiteral("frmDlgAbreFechaCx"));

    lblData = NovoRotulo(this, "lblData", QStringLiteral("Data:"), 20, 66);
    edtData = new ui::TzvEdit(this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->SetEditStyle(ui::esDateTime);
    edtData->SetDateFormat(QStringLiteral("dd/mm/yyyy"));
    edtData->setGeometry(20, 84, 120, 24);
    edtData->setEnabled(false);

    lblValor = NovoRotulo(this, "lblValor", QStringLiteral("Valor:"), 160, 66);
    edtValor = new ui::TzvEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->SetEditStyle(ui::esCurrency);
    edtValor->SetDecimalPlaces(2);
    edtValor->setGeometry(160, 84, 150, 24);
    // The closing keeps this 0 as its starting amount; FormCreate replaces it only for an opening.
    edtValor->SetAsFloat(0);

    lblConta = NovoRotulo(this, "lblConta", QStringLiteral("Conta:"), 20, 118);
    dlcbContas = new QComboBox(this);
    dlcbContas->setObjectName(QStringLiteral("dlcbContas"));
    dlcbContas->setGeometry(20, 136, 356, 24);
    // A choice made by the operator replaces an account that was not in the list.
    connect(dlcbContas, &QComboBox::activated, this, [this] { m_contaForaDaLista = Variant::null(); });

    spdCadeado = new QToolButton(this);
    spdCadeado->setObjectName(QStringLiteral("spdCadeado"));
    spdCadeado->setGeometry(382, 136, 26, 24);
    spdCadeado->setIcon(IconeCadeado());
    spdCadeado->setAutoRaise(true);
    spdCadeado->setFocusPolicy(Qt::NoFocus);
    spdCadeado->setToolTip(
        QStringLiteral("Clique aqui ou pressione CTRL + D para desbloquear a configuração da conta "));

    // The key is taken by the form's key preview (FormKeyDown), so the action carries its
    // shortcut for show and fires only from there and from the button.
    actDesbloquearConta = new QAction(this);
    actDesbloquearConta->setObjectName(QStringLiteral("actDesbloquearConta"));
    actDesbloquearConta->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    actDesbloquearConta->setShortcutContext(Qt::WidgetShortcut);
    connect(actDesbloquearConta, &QAction::triggered, this, [this] { Executar([this] { DesbloquearConta(); }); });
    connect(spdCadeado, &QToolButton::clicked, this, [this] {
        if (actDesbloquearConta->isEnabled())
            actDesbloquearConta->trigger();
    });

    // OK closes the dialog only once the work is done.
    btnOk->SetModalResult(ui::mrNone);
    btnOk->SetDefault(true);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { Executar([this] { btnOkClick(); }); });

    setTabOrder(edtValor, dlcbContas);
    // Has to come last, since it works on the widgets created above.
    FormCreate();
}

TfrmDlgAbreFechaCx::~TfrmDlgAbreFechaCx() = default;

// Prepares the fields for the mode. The configured account is chosen first, and a closing may then
// replace it with the account of the opening, so the order of these steps matters.
void TfrmDlgAbreFechaCx::FormCreate()
{
    edtData->SetAsDateTime(core::DateTime::today());
    CarregarContas();
    // Without a loaded configuration the list simply stays without a choice, and OK refuses until
    // the operator picks an account.
    if (data::ConfigCreated())
        SelecionarConta(data::Config().GetBxContaId());
    // The padlock and its action start switched off and are enabled for a closing only; an opening
    // leaves the account list free and needs no unlocking.
    spdCadeado->hide();
    actDesbloquearConta->setEnabled(false);

    salecore::TCaixa& caixa = salecore::Caixa();
    if (m_modo == mafFechamento) {
        setWindowTitle(kCaptionFechamento);
        // A closing is possible only on an open session, and an opening, below, only on a closed
        // one.
        btnOk->setEnabled(caixa.GetCaixaAberto());
        m_helpContext = kHelpContextFechamento;
        spdCadeado->show();
        actDesbloquearConta->setEnabled(true);
        data::TConnection& conexao = data::Connection();
        const Variant conta = data::ValorEscalar(
            conexao.GetDatabase(), conexao.GetLookupTransaction(),
            QStringLiteral("select conta_id_abertura_cx from estacoes where id = :id"),
            {{QStringLiteral("id"), Variant(caixa.GetNumeroCaixa())}});
        dlcbContas->setEnabled(true);
        // The session closes into the account it was opened from, unless a supervisor says
        // otherwise.
        if (!conta.isNull()) {
            // Disabling the list is the lock itself: DesbloquearConta looks at this state and sets
            // it back. A station with no recorded opening account keeps the list enabled.
            dlcbContas->setEnabled(false);
            SelecionarConta(conta);
        }
    } else {
        setWindowTitle(kCaptionAbertura);
        btnOk->setEnabled(!caixa.GetCaixaAberto());
        m_helpContext = kHelpContextAbertura;
        const QString valor = data::LocalConfig()
                                  ->ReadString(QStringLiteral("Miscelaneas.ValorAberturaCx"), QStringLiteral("0"))
                                  .trimmed();
        long double numero = 0;
        // The configured default is rounded to cents like a typed amount, and the operator can
        // still change it.
        if (core::TryStrToFloat(valor, numero))
            edtValor->SetAsFloat(core::RoundCents(static_cast<double>(numero)));
        else
            // Not a number: shown as it is, and OK says so instead of opening with 0.
            edtValor->setText(valor);
    }
}

void TfrmDlgAbreFechaCx::CarregarContas()
{
    CarregarContasDoCaixa(dlcbContas);
}

void CarregarContasDoCaixa(QComboBox* dlcbContas)
{
    data::TConnection& conexao = data::Connection();
    data::TConsulta qryContas(conexao.GetDatabase(), conexao.GetLookupTransaction());
    qryContas.SetSQL({QStringLiteral("select id, nome, numero from contas"),
                      QStringLiteral("where cliente_id is null and fornecedor_id is null and tipo = :tipo"),
                      QStringLiteral("order by nome")});
    qryContas.ParamByName(QStringLiteral("tipo")).SetValue(Variant(QStringLiteral("D")));
    qryContas.Open();
    // Emptied first, so the function can be called again on the same list.
    dlcbContas->clear();
    for (qryContas.First(); !qryContas.GetEof(); qryContas.Next())
        dlcbContas->addItem(qryContas.GetFieldValue(QStringLiteral("nome")).toString(),
                            qryContas.GetFieldValue(QStringLiteral("id")).toInt());
    // Qt selects the first item added to an empty combo box. Clearing that choice prevents an
    // account nobody picked from being used.
    dlcbContas->setCurrentIndex(-1);
}

// The account for the work, or null when there is none. One kept outside the list comes first,
// because the list then shows no selection at all.
Variant TfrmDlgAbreFechaCx::ContaEscolhida() const
{
    if (!m_contaForaDaLista.isNull())
        return m_contaForaDaLista;
    if (dlcbContas->currentIndex() < 0)
        return Variant::null();
    return Variant(dlcbContas->currentData().toInt());
}

// Selects an account by its id. One that is not in the list, say 42, leaves the list blank but is
// remembered, so ContaEscolhida still returns 42. Anything that is no integer key, such as null,
// clears both.
void TfrmDlgAbreFechaCx::SelecionarConta(const Variant& id)
{
    m_contaForaDaLista = Variant::null();
    int chave = 0;
    if (!data::ChaveInteira(id, chave)) {
        dlcbContas->setCurrentIndex(-1);
        return;
    }
    const int indice = dlcbContas->findData(chave);
    // Setting the index from code does not emit activated, so the handler that forgets the
    // remembered account runs only on a choice by the operator.
    dlcbContas->setCurrentIndex(indice);
    if (indice < 0)
        m_contaForaDaLista = Variant(chave);
}

// Opens the account list for a closing after a supervisor's approval. The refusal is thrown and
// shown by Executar, and the list stays locked.
void TfrmDlgAbreFechaCx::DesbloquearConta()
{
    if (dlcbContas->isEnabled()) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, kMsgJaDesbloqueada, kTituloConfiguracaoConta,
                                          core::TFormaMensagem::Operador);
        return;
    }
    QString supervisor;
    if (!SolicitarSenhaSupervisor(supervisor))
        throw core::ESecurityError(kMsgDesbloqueioNegado);
    dlcbContas->setEnabled(true);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, kMsgDesbloqueada, kTituloConfiguracaoConta,
                                      core::TFormaMensagem::Operador);
}

// Returns the amount in cents precision, or throws after putting the focus back on the field, so
// the operator can correct it at once. The text is checked before it is read as a number.
double TfrmDlgAbreFechaCx::ValorDigitado() const
{
    if (!edtValor->IsValid()) {
        edtValor->setFocus();
        throw core::EValidationError(core::Format(kMsgValorInvalido, edtValor->text()));
    }
    const double valor = core::RoundCents(static_cast<double>(edtValor->GetAsFloat()));
    // A minus sign typed is refused, "-0" too: never read as the amount without it.
    if (valor < 0 || core::TemSinalNegativo(edtValor->text())) {
        edtValor->setFocus();
        throw core::EValidationError(kMsgValorNegativo);
    }
    // Tested on the rounded value, the one that would be booked. The message names the amount by
    // the mode.
    if (core::ValorAcimaDoMaximo(valor)) {
        edtValor->setFocus();
        throw core::EValidationError(core::MensagemValorAcimaDoMaximo(
            m_modo == mafFechamento ? salecore::kCampoValorFechamentoCaixa : salecore::kCampoValorAberturaCaixa));
    }
    return valor;
}

// Validates everything first and does the work last, so a refused amount or account has changed
// nothing. The account record found here also supplies the balance for the opening check.
void TfrmDlgAbreFechaCx::btnOkClick()
{
    const double valor = ValorDigitado();
    const Variant conta = ContaEscolhida();
    // An account that is not there is refused before any work starts.
    data::TConnection& conexao = data::Connection();
    records::TContas contas(conexao.GetDatabase(), conexao.GetLookupTransaction());
    if (conta.isNull() || !contas.Localizar(conta))
        throw core::EValidationError(kMsgContaInvalida);

    if (m_modo == mafFechamento) {
        salecore::Caixa().FecharCaixaEmEstagios(conta, valor);
    } else {
        // The opening amount must be covered by the account. The 0.0001 absorbs floating-point
        // noise: 100.00 against a balance of 100.00 passes, while 100.01 exceeds it by 0.01 and is
        // refused. An opening with 0 skips the test, so it works even on a negative balance.
        if (std::fabs(valor) > 0.0001 && valor - contas.GetSaldo() > 0.0001)
            throw core::EOperacaoInvalida(kMsgSaldoInsuficiente);
        // Must precede the opening, which would otherwise find the station still marked as opened
        // and do nothing.
        ConcluirFechamentoInterrompido(conta);
        salecore::Caixa().AbrirCaixaEmEstagios(conta, valor);
    }
    // Reached only when the stages returned without an error; any exception skips it and the
    // dialog stays open.
    done(ui::mrOk);
}

void TfrmDlgAbreFechaCx::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Other modifier bits, such as the keypad's, are masked out, so only Ctrl alone with D matches
    // and Ctrl+Shift+D goes on to the base class.
    const Qt::KeyboardModifiers acordes = shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key == Qt::Key_D && acordes == Qt::ControlModifier) {
        // Zero marks the key as used. This also happens during an opening, where the action is
        // disabled and the combination does nothing.
        key = 0;
        if (actDesbloquearConta->isEnabled())
            actDesbloquearConta->trigger();
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgAbreFechaCx::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // Placed after the base class's own handling, so the amount has the focus whenever the dialog
    // appears.
    edtValor->setFocus();
}

// Every click handler and the unlock action run through here, which is why the methods above can
// refuse simply by throwing.
void TfrmDlgAbreFechaCx::Executar(const std::function<void()>& acao)
{
    // No exception may cross the event loop: what the handler raises is reported as the
    // program's last-resort handler would, and the dialog stays as it is.
    try {
        acao();
    } catch (const std::exception& e) {
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

// ---- the runner --------------------------------------------------------------------------------

bool AbrirDialogoAberturaFechamento(int modo)
{
    TfrmDlgAbreFechaCx dialogo(modo);
    dialogo.edtData->setEnabled(false);
    if (modo == mafFechamento) {
        dialogo.setWindowTitle(TfrmDlgAbreFechaCx::kCaptionFechamento);
        dialogo.btnOk->SetCaption(QStringLiteral("Fechar Cx."));
        // Replaces today's date, set by FormCreate, with the day of the session: one opened
        // yesterday and closed after midnight shows yesterday. The time of day is cut off.
        dialogo.edtData->SetAsDateTime(salecore::Caixa().GetDataMovimento().datePart());
    }
    dialogo.setWindowModality(Qt::ApplicationModal);
    return dialogo.exec() == ui::mrOk;
}

} // namespace shell
