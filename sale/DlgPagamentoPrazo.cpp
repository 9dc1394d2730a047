/*
 * Takes an on-account payment: the operator enters a customer, the account is checked, and OK
 * yields customer, due date and remark. Leaving the code field runs edtCodClienteExit, which finds
 * the customer, fills the screen and calls VerificarSituacaoCliente. The outcome is kept in three
 * places that must agree: whether btnOk is enabled, m_clienteVerificado and m_situacaoAceita.
 * btnOkClick reads them, repeats the lookup if the code has changed, and asks a supervisor when
 * the situation was not accepted. Handlers that may throw run inside Protegido, which shows the
 * error.
 */
#include "sale/DlgPagamentoPrazo.h"

#include <QApplication>
#include <QDateEdit>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "commerce/Clientes.h"
#include "core/DadosPessoais.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "core/Variant.h"
#include "data/Config.h"
#include "payments/CadastroFeriados.h"
#include "payments/ServicosPagamento.h"
#include "records/Contas.h"
#include "ui/CampoParaBanco.h"
#include "ui/DlgMsgOperador.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Fields are read-only unless asked otherwise, and those take no focus, so Tab moves just between
// the fields the operator can fill. The parent widget owns the field.
ui::TzvEdit* Campo(QWidget* pai, const char* nome, int x, int y, int largura, bool somenteLeitura = true)
{
    auto* e = new ui::TzvEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setGeometry(x, y, largura, 22);
    if (somenteLeitura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int largura = 90)
{
    auto* l = new QLabel(texto, pai);
    l->setGeometry(x, y, largura, 22);
    return l;
}

} // namespace

// The supervisor callback may be empty; btnOkClick then looks for the shared one. The window
// starts with OK disabled and without a customer.
TfrmDlgPagamentoPrazo::TfrmDlgPagamentoPrazo(TAprovacaoSupervisor supervisor, QWidget* parent)
    : ui::TfrmDlgOkCancelHelp(parent), m_supervisor(std::move(supervisor)),
      m_clientes(std::make_unique<commerce::TClientes>())
{
    setObjectName(QStringLiteral("frmDlgPagamentoPrazo"));
    setWindowTitle(kTitulo);
    setFixedSize(520, 370);
    SetKeyPreview(true);

    pgcPrazo = new QTabWidget(this);
    pgcPrazo->setObjectName(QStringLiteral("pgcPrazo"));
    pgcPrazo->setGeometry(8, 8, 504, 316);
    tbsPagamento = new QWidget;
    tbsPagamento->setObjectName(QStringLiteral("tbsPagamento"));
    tbsSituacao = new QWidget;
    tbsSituacao->setObjectName(QStringLiteral("tbsSituacao"));
    pgcPrazo->addTab(tbsPagamento, QStringLiteral("Pagamento (F7)"));
    pgcPrazo->addTab(tbsSituacao, QStringLiteral("Situação (F8)"));
    pgcPrazo->setFocusPolicy(Qt::NoFocus);

    QWidget* p = tbsPagamento;
    Rotulo(p, QStringLiteral("Valor:"), 8, 8);
    edtValorPGTO = Campo(p, "edtValorPGTO", 100, 8, 120);
    edtValorPGTO->setAlignment(Qt::AlignRight);
    Rotulo(p, QStringLiteral("Cliente (F6):"), 8, 36);
    edtCodCliente = Campo(p, "edtCodCliente", 100, 36, 80, false);
    edtCodCliente->SetOptions(ui::foNumeric);
    // Nine digits reach at most 999999999, which fits in an int, so a long code cannot overflow
    // the conversions in edtCodClienteExit and btnOkClick.
    edtCodCliente->setMaxLength(9);
    spdFindCliente = new QToolButton(p);
    spdFindCliente->setObjectName(QStringLiteral("spdFindCliente"));
    spdFindCliente->setText(QStringLiteral("..."));
    // The button takes no focus, so a click on it does not leave the code field and set off the
    // customer check before the search.
    spdFindCliente->setFocusPolicy(Qt::NoFocus);
    spdFindCliente->setGeometry(182, 36, 23, 22);
    edtNomeCliente = Campo(p, "edtNomeCliente", 208, 36, 280);
    Rotulo(p, QStringLiteral("Dia Pgto:"), 8, 64);
    edtDataVencto = new QDateEdit(p);
    edtDataVencto->setObjectName(QStringLiteral("edtDataVencto"));
    edtDataVencto->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtDataVencto->setCalendarPopup(true);
    edtDataVencto->setGeometry(100, 64, 120, 22);
    Rotulo(p, QStringLiteral("Observação:"), 8, 92);
    edtObservacao = Campo(p, "edtObservacao", 100, 92, 388, false);
    edtObservacao->setMaxLength(100);
    Rotulo(p, QStringLiteral("Apelido:"), 8, 128);
    edtApelido = Campo(p, "edtApelido", 100, 128, 200);
    Rotulo(p, QStringLiteral("Fone:"), 308, 128, 40);
    edtFone = Campo(p, "edtFone", 348, 128, 140);
    Rotulo(p, QStringLiteral("Endereço:"), 8, 156);
    edtEndereco = Campo(p, "edtEndereco", 100, 156, 388);
    Rotulo(p, QStringLiteral("Cidade:"), 8, 184);
    edtCidade = Campo(p, "edtCidade", 100, 184, 200);
    Rotulo(p, QStringLiteral("UF:"), 308, 184, 40);
    edtUF = Campo(p, "edtUF", 348, 184, 40);
    Rotulo(p, QStringLiteral("Bairro:"), 8, 212);
    edtBairro = Campo(p, "edtBairro", 100, 212, 200);
    lblAviso = new QLabel(p);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setGeometry(8, 244, 480, 30);
    QFont fonteAviso = lblAviso->font();
    fonteAviso.setBold(true);
    fonteAviso.setPointSize(fonteAviso.pointSize() + 3);
    lblAviso->setFont(fonteAviso);
    lblAviso->setAlignment(Qt::AlignCenter);

    QWidget* s = tbsSituacao;
    lblContaBloqueada = new QLabel(s);
    lblContaBloqueada->setObjectName(QStringLiteral("lblContaBloqueada"));
    lblContaBloqueada->setGeometry(8, 8, 480, 60);
    lblContaBloqueada->setWordWrap(true);
    Rotulo(s, QStringLiteral("Limite:"), 8, 76);
    edtLimite = Campo(s, "edtLimite", 100, 76, 120);
    Rotulo(s, QStringLiteral("Débito:"), 8, 104);
    edtDebito = Campo(s, "edtDebito", 100, 104, 120);
    Rotulo(s, QStringLiteral("Disponivel:"), 8, 132);
    edtDisponivel = Campo(s, "edtDisponivel", 100, 132, 120);
    for (ui::TzvEdit* e : {edtLimite, edtDebito, edtDisponivel})
        e->setAlignment(Qt::AlignRight);
    Rotulo(s, QStringLiteral("Detalhes:"), 8, 160);
    MemSituacaoCliente = new QPlainTextEdit(s);
    MemSituacaoCliente->setObjectName(QStringLiteral("MemSituacaoCliente"));
    MemSituacaoCliente->setReadOnly(true);
    // The counts line up in columns.
    MemSituacaoCliente->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemSituacaoCliente->setGeometry(8, 184, 480, 96);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Each tick flips the warning, so a full blink takes one second. While the other tab is in
    // front isVisible is false, and the label is therefore left shown for the return.
    connect(Timer1, &QTimer::timeout, this, [this] { lblAviso->setVisible(!lblAviso->isVisible()); });

    btnAjuda->SetCaption(QStringLiteral("Ajustar Limite"));
    btnAjuda->hide();
    // There is nothing to confirm until a customer code has been taken; edtCodClienteExit is what
    // enables the button.
    btnOk->setEnabled(false);
    // OK decides for itself: the supervisor and the due date come first.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { Protegido([this] { btnOkClick(); }); });
    // Cancel (and Esc) asks first, as closing the window does.
    btnCancela->SetModalResult(ui::mrNone);
    // Calls the overridden reject, so the button goes through the same question as Esc.
    connect(btnCancela, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { reject(); });

    edtCodCliente->OnExit = [this](ui::TzvCustomEdit*) {
        // Leaving for Cancel, or while closing, takes no customer.
        if (QApplication::focusWidget() == btnCancela || !isVisible() || result() != 0)
            return;
        // The check may throw, for instance when the customer has no account, and the exception
        // has to be shown here instead of escaping into Qt's event handling.
        Protegido([this] { edtCodClienteExit(); });
    };
    // textEdited reports typing and not setText, so the \"0\" written on a refusal does not wipe
    // the refusal colour. The first key typed afterwards does.
    connect(edtCodCliente, &QLineEdit::textEdited, this, [this] { PintarCodigo(false); });
    connect(spdFindCliente, &QToolButton::clicked, this, [this] {
        // The focus goes to the code field first, so the code found by the search is checked when
        // the operator leaves the field.
        edtCodCliente->setFocus(Qt::OtherFocusReason);
        Protegido([this] { PesquisarCliente(); });
    });
    pgcPrazo->setCurrentWidget(tbsPagamento);
}

// Defaulted here, where Clientes.h is included, because the unique_ptr in m_clientes needs the
// complete type to delete its object.
TfrmDlgPagamentoPrazo::~TfrmDlgPagamentoPrazo() = default;

void TfrmDlgPagamentoPrazo::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    // The cursor goes to the code when the dialog is opened. A spontaneous event, such as
    // restoring the window, leaves the focus where the operator had it.
    if (!event->spontaneous()) {
        edtCodCliente->setFocus(Qt::OtherFocusReason);
        edtCodCliente->selectAll();
    }
}

void TfrmDlgPagamentoPrazo::Protegido(const std::function<void()>& handler)
{
    ui::ExecutarMostrandoErro(handler, QStringLiteral("Erro"));
}

// Rounds to cents and writes in the Brazilian format: 1234.5 becomes \"1.234,50\". The fields are
// for display; calculations use the numeric values and do not read this text back.
void TfrmDlgPagamentoPrazo::SetDinheiro(ui::TzvEdit* campo, double valor)
{
    campo->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(core::RoundCents(valor), 'f', 2));
}

void TfrmDlgPagamentoPrazo::SetValor(double valor)
{
    // The rounded amount is what is kept, so the credit check compares the same value the operator
    // sees.
    m_valor = core::RoundCents(valor);
    SetDinheiro(edtValorPGTO, m_valor);
}

void TfrmDlgPagamentoPrazo::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The base class goes first and may use the key up; a key it has set to zero matches no case
    // below.
    ui::TfrmDlgOkCancelHelp::FormKeyDown(key, shift);
    switch (key) {
    case Qt::Key_F6:
        key = 0;
        pgcPrazo->setCurrentWidget(tbsPagamento);
        edtCodCliente->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F7:
        key = 0;
        pgcPrazo->setCurrentWidget(tbsPagamento);
        break;
    case Qt::Key_F8:
        key = 0;
        pgcPrazo->setCurrentWidget(tbsSituacao);
        break;
    case Qt::Key_F3:
        // F3 searches just from the code field and without modifiers. Otherwise the key is left
        // unchanged for other handlers.
        if (shift == Qt::NoModifier && QApplication::focusWidget() == edtCodCliente) {
            key = 0;
            Protegido([this] { PesquisarCliente(); });
        }
        break;
    default:
        break;
    }
}

void TfrmDlgPagamentoPrazo::PesquisarCliente()
{
    core::IBundlePtr resultado;
    // A confirmed search without a result bundle is treated like a cancelled one, and the code
    // already in the field stays.
    if (!payments::DialogosPagamento().PesquisarCliente(resultado) || !resultado)
        return;
    // Taken when the code field is left, as a typed code is.
    edtCodCliente->setText(QString::number(resultado->GetIntegerDef(QStringLiteral("codigo"), 0)));
    edtNomeCliente->setText(resultado->GetStringDef(QStringLiteral("nome"), QString()));
    PintarCodigo(false);
}

void TfrmDlgPagamentoPrazo::MostrarAviso(const QString& texto, bool piscar, const QColor& cor)
{
    QPalette paleta = lblAviso->palette();
    paleta.setColor(QPalette::WindowText, cor);
    lblAviso->setPalette(paleta);
    // Just the blinking form shows a text. The other one clears the label whatever text it is
    // given, and serves to switch a warning off.
    if (piscar) {
        lblAviso->setText(texto);
        lblAviso->show();
        Timer1->start();
    } else {
        // The timer may stop while the label is in its hidden half, so the label is shown again
        // for the next warning to start visible.
        Timer1->stop();
        lblAviso->clear();
        lblAviso->show();
    }
}

void TfrmDlgPagamentoPrazo::PintarCodigo(bool recusado)
{
    QPalette paleta = edtCodCliente->palette();
    paleta.setColor(QPalette::Base, recusado ? kCorAviso : QColor(Qt::white));
    edtCodCliente->setPalette(paleta);
}

// Keeps the previous customer's details from standing beside a code that was refused.
void TfrmDlgPagamentoPrazo::LimparDetalhes()
{
    for (ui::TzvEdit* e : {edtApelido, edtFone, edtEndereco, edtCidade, edtBairro, edtUF})
        e->clear();
}

// Puts the dialog back to having no customer. The name field carries the reason for the refusal
// instead of a name, and a verified code of 0 makes btnOkClick repeat the lookup.
void TfrmDlgPagamentoPrazo::RecusarCodigo(const QString& nome)
{
    btnOk->setEnabled(false);
    m_situacaoAceita = false;
    m_clienteVerificado = 0;
    edtNomeCliente->setText(nome);
    LimparDetalhes();
    PintarCodigo(true);
    QApplication::beep();
}

void TfrmDlgPagamentoPrazo::edtCodClienteExit()
{
    // Enabled up front, and disabled again by whichever check below refuses the customer. The
    // state of the button is thus the answer that btnOkClick reads after calling this method.
    btnOk->setEnabled(true);
    bool ok = false;
    const int codigo = edtCodCliente->text().trimmed().toInt(&ok);
    // Empty text fails the conversion and 0 is never looked up, so both end as not registered.
    // Localizar also places m_clientes on the customer, and the readings that follow depend on it.
    if (!ok || codigo == 0 || !m_clientes->Localizar(core::Variant(codigo))) {
        edtCodCliente->setText(QStringLiteral("0"));
        core::Logger()->Debug(QStringLiteral("Cliente pesquisado não cadastrado."));
        RecusarCodigo(kClienteNaoCadastrado);
        return;
    }
    // An inactive customer keeps the code in the field, unlike an unknown one, whose code is
    // replaced by 0.
    if (m_clientes->GetInativo()) {
        RecusarCodigo(kClienteInativo);
        return;
    }
    // The null is tested on the field itself, so a customer without a payment day gets day 10. The
    // due date set from it replaces the one proposed to Execute.
    const bool semDia = m_clientes->FieldByName(QStringLiteral("dia_pgto")).IsNull();
    const int dia = semDia ? 10 : m_clientes->GetDiaPgto();
    edtDataVencto->setDate(payments::TFeriados::ProximoDiaDoMes(dia, hoje));
    PintarCodigo(false);
    // The customer's fields are filled even when the account check refuses it, so the
    // operator sees whom the refusal is about.
    const QString nome = m_clientes->GetNome();
    edtNomeCliente->setText(nome);
    edtApelido->setText(m_clientes->GetAApelido());
    edtFone->setText(m_clientes->GetAFone());
    edtEndereco->setText(m_clientes->GetAEndereco());
    edtCidade->setText(m_clientes->GetACidade());
    edtBairro->setText(m_clientes->GetABairro());
    edtUF->setText(m_clientes->GetAUF());
    // The customer's personal data reach the log masked.
    const auto m = [](const QString& texto) { return core::MascararDadoPessoal(texto); };
    core::Logger()->Debug(QStringLiteral("Dados do cliente para pagamento a prazo\n  Nome    : %1\n  Apelido : %2\n"
                                         "  Fone    : %3\n  Endereço: %4\n  Cidade  : %5\n  Bairro  : %6\n  UF       %7")
                              .arg(m(nome), m(edtApelido->text()), m(edtFone->text()), m(edtEndereco->text()),
                                   edtCidade->text(), m(edtBairro->text()), edtUF->text()));
    // Comes last because it may throw, and by then the customer's data are already on the screen.
    VerificarSituacaoCliente(codigo);
}

// Ends in one of three states: accepted; overdue, with OK enabled but m_situacaoAceita false, so a
// supervisor is needed; or refused, with OK disabled. The order matters: a missing account, a
// block and a lack of balance are tested before overdue titles, so they do not reach the
// supervisor.
void TfrmDlgPagamentoPrazo::VerificarSituacaoCliente(int clienteId)
{
    // Reset before any test, so an approval given for the customer taken earlier does not carry
    // over to this one.
    m_situacaoAceita = false;
    m_clienteVerificado = clienteId;
    btnAjuda->hide();
    MostrarAviso(QString(), false, kCorAvisoApagado);
    btnOk->setEnabled(true);
    lblContaBloqueada->clear();
    MemSituacaoCliente->clear();

    records::TContas contas;
    if (!contas.LocalizarPorCliente(core::Variant(clienteId))) {
        // Without an account the amounts are set to zero, so those of the customer checked before
        // do not remain.
        for (ui::TzvEdit* e : {edtLimite, edtDebito, edtDisponivel})
            SetDinheiro(e, 0);
        btnOk->setEnabled(false);
        MostrarAviso(kAvisoFaltaAprovarCredito, true, kCorAviso);
        core::Logger()->Debug(QStringLiteral("falta aprovar o credito do cliente"));
        // Thrown once OK is disabled and the warning is on, so the state is complete when the
        // message appears. From btnOkClick it also ends the confirmation.
        throw core::Exception(kMsgFaltaAprovarCredito);
    }
    const double limite = contas.GetLimite();
    const double saldo = contas.GetSaldo();
    // The balance counts as debt: a limit of 500.00 with 120.00 owed leaves 380.00. A debt above
    // the limit gives a negative amount.
    const double disponivel = limite - saldo;
    SetDinheiro(edtLimite, limite);
    SetDinheiro(edtDebito, saldo);
    SetDinheiro(edtDisponivel, disponivel);

    // A blocked account or one without the balance has nothing a supervisor could let
    // through here: OK stays disabled.
    if (contas.GetBloqueada()) {
        btnOk->setEnabled(false);
        MostrarAviso(kAvisoContaBloqueada, true, kCorAviso);
        core::Logger()->Debug(QStringLiteral("Conta do cliente bloqueada"));
        lblContaBloqueada->setText(QStringLiteral("Conta Bloqueada: Este cliente esta em débito com a empresa!\nMotivo: ") +
                                   contas.GetMotivo() + QStringLiteral("\nAvise a Gerência!"));
        return;
    }
    // Tested just for accounts that check the limit and may not go over it. With 50.00 available,
    // a sale of 50.00 passes and one of 50.01 is refused. The 0.001 margin keeps floating-point
    // residue from refusing an exact match.
    if (!contas.GetPermiteSaldoNegat() && contas.GetCheckLimite() && m_valor - disponivel > 0.001) {
        pgcPrazo->setCurrentWidget(tbsPagamento);
        btnOk->setEnabled(false);
        MostrarAviso(kAvisoSaldoInsuficiente, true, kCorAviso);
        core::Logger()->Debug(QStringLiteral("Saldo insuficiente"));
        return;
    }

    commerce::TSituacaoCliente situacao;
    // The customer is not passed here, so the call relies on m_clientes still standing where
    // edtCodClienteExit placed it.
    const bool emDia = m_clientes->SituacaoCliente(0, situacao);
    // A delay is accepted up to the configured days, or whatever its length when automatic
    // blocking is off. With 5 days configured, 5 days late passes; 6 days late needs the
    // supervisor if blocking is on.
    const bool aceito = emDia || data::Config().GetDiasAtrasoContas() >= situacao.diasAtraso ||
                        !data::Config().GetBloquearContaAutoNDiasAtraso();
    if (aceito) {
        MostrarAviso(QString(), false, kCorAvisoApagado);
        lblContaBloqueada->setText(kContaOk);
        MemSituacaoCliente->clear();
        m_situacaoAceita = true;
        return;
    }
    // Titles overdue: OK stays enabled, and pressing it asks for the supervisor.
    pgcPrazo->setCurrentWidget(tbsPagamento);
    MostrarAviso(kAvisoVerifiqueConta, true, kCorAviso);
    lblContaBloqueada->setText(kClienteEmAtraso);
    MemSituacaoCliente->setPlainText(QStringLiteral("Qtde. dias atrasado :    %1\nTitulos atrasados   :    %2\n"
                                                    "Titulos Em protesto :    %3\nTitulos Em advogado :    %4\n"
                                                    "Titulos Devolvidos  :    %5")
                                         .arg(situacao.diasAtraso)
                                         .arg(situacao.emAtraso)
                                         .arg(situacao.emProtesto)
                                         .arg(situacao.emAdvogado)
                                         .arg(situacao.devolvidos));
}

void TfrmDlgPagamentoPrazo::btnOkClick()
{
    // A code typed and confirmed with Ctrl+Enter without leaving the field is taken first,
    // so OK never returns a customer other than the one checked.
    bool ok = false;
    const int digitado = edtCodCliente->text().trimmed().toInt(&ok);
    // The zero test matters after a refusal: the field and m_clienteVerificado may both be 0, and
    // equality alone would let OK go on without a customer.
    if (!ok || digitado != m_clienteVerificado || m_clienteVerificado == 0) {
        edtCodClienteExit();
        // edtCodClienteExit returns nothing, so a refusal is recognised by the disabled button.
        if (!btnOk->isEnabled())
            return;
    }
    // The remark goes with the sale's on-account title: refused here when it could not be stored.
    pgcPrazo->setCurrentWidget(tbsPagamento);
    ui::VerificarCampoParaBanco(edtObservacao, QStringLiteral("A observação"));
    if (!m_situacaoAceita) {
        // The callback given to the constructor comes first, then the one shared by the sale. With
        // neither, the payment is refused by the exception and not let through.
        const TAprovacaoSupervisor aprovacao = m_supervisor ? m_supervisor : SenhaSupervisorVenda();
        if (!aprovacao)
            throw core::EOperacaoInvalida(kMsgSupervisorIndisponivel);
        QString supervisor;
        // Without approval the dialog stays open with m_situacaoAceita still false, so the next OK
        // asks again.
        if (!aprovacao(supervisor)) {
            edtCodCliente->setEnabled(true);
            pgcPrazo->setCurrentWidget(tbsPagamento);
            QApplication::processEvents();
            return;
        }
        core::Logger()->Info(core::Format(QStringLiteral("Pagamento a prazo do cliente %d autorizado por %s"),
                                          m_clienteVerificado, supervisor));
        // The approval holds for this customer until another one is taken.
        m_situacaoAceita = true;
    }
    const QDate vencimento = edtDataVencto->date();
    // Today is accepted, an earlier day is not. The supervisor has been dealt with by then, so
    // correcting the date and pressing OK again does not ask for a second approval.
    if (vencimento < QDate::currentDate()) {
        QApplication::beep();
        ui::ShowError(core::Format(kMsgDataAnterior, edtDataVencto->text()), kTituloMensagens);
        if (edtDataVencto->isEnabled() && edtDataVencto->isVisible())
            edtDataVencto->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The single place where the dialog ends with OK, reached after the customer, the remark, the
    // situation and the date have passed.
    done(ui::mrOk);
}

void TfrmDlgPagamentoPrazo::reject()
{
    // A second Esc or close request while the question is open would come back here; the flag
    // keeps it from stacking another question.
    if (m_confirmandoSaida)
        return;
    m_confirmandoSaida = true;
    QMessageBox caixa(QMessageBox::Question, kTituloMensagens, kMsgConfirmaCancelamento,
                      QMessageBox::Yes | QMessageBox::No, this);
    caixa.setObjectName(QStringLiteral("MessageBox"));
    caixa.setTextFormat(Qt::PlainText);
    caixa.setWindowModality(Qt::ApplicationModal);
    caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    caixa.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    // No is the default, so an Enter pressed by habit does not discard the payment.
    caixa.setDefaultButton(QMessageBox::No);
    const bool sair = caixa.exec() == QMessageBox::Yes;
    m_confirmandoSaida = false;
    // Returning without calling the base reject is what keeps the dialog open.
    if (!sair)
        return;
    core::Logger()->Debug(QStringLiteral("Operação de pagamento a prazo cancelado por desistencia."));
    ui::TfrmDlgOkCancelHelp::reject();
}

bool TfrmDlgPagamentoPrazo::Execute(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado)
{
    // An empty callback is passed, which makes btnOkClick use the one from SenhaSupervisorVenda.
    TfrmDlgPagamentoPrazo form({});
    form.setWindowModality(Qt::ApplicationModal);
    form.SetValor(valor);
    // An invalid proposal becomes today, the earliest date that btnOkClick accepts.
    form.edtDataVencto->setDate(vencimentoProposto.isValid() ? vencimentoProposto : QDate::currentDate());
    if (form.exec() != ui::mrOk)
        return false;
    // The customer comes from the verified code and not from the text of the field. resultado is
    // written after OK alone, so a cancelled dialog leaves it untouched.
    resultado.clienteId = form.ClienteVerificado();
    resultado.vencimento = form.edtDataVencto->date();
    resultado.observacao = form.edtObservacao->text();
    return true;
}

} // namespace sale
