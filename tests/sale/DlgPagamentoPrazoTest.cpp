// The term-payment dialog driven by real key events on a real database: the due date from
// the customer's payment day, the overdue customer a supervisor can still let through, the
// customers nobody can (unknown, inactive, without an account, blocked, without the balance),
// the due date in the past and the confirmed cancel.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Bundle.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "payments/CadastroFeriados.h"
#include "payments/ServicosPagamento.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgPagamentoPrazo.h"
#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"
#include "tests/sale/TextoRecusadoTeste.h"
#include "tests/salecore/DialogosSemEscolha.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::MensagemOperadorDurante;
using controls_test::WhenModal;
using sale::TfrmDlgPagamentoPrazo;

// Saves the window as a PNG in PDV_RENDER_DIR. A failed save fails the test without stopping it,
// so the key events that follow still run.
void Render(QWidget* form, const QString& arquivo)
{
    // QPixmap::save does not create directories, so the path has to exist first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
}

// Makes f the active window and waits for it. QApplication::focusWidget() is null while no window
// of the application is active, so this comes before keys sent to the focused widget, above all
// after a message box has taken the activation away.
void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

// Types the customer code and leaves the field, as the operator does.
void TomarCliente(TfrmDlgPagamentoPrazo* f, const QString& codigo)
{
    // The customer is looked up when the code loses the focus, so the Tab is part of the action.
    // Selecting the old text first makes the new code replace it: with "1" in the field, typing 4
    // gives "4" and not "14".
    Ativar(f);
    f->edtCodCliente->setFocus();
    f->edtCodCliente->selectAll();
    QTest::keyClicks(f->edtCodCliente, codigo);
    QTest::keyClick(f->edtCodCliente, Qt::Key_Tab);
}

// Sends the confirm shortcut to whichever widget has the focus, so that it works from both pages.
// A focused widget must exist: call Ativar first when the window may have lost the activation.
void CtrlEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
}

// Ends the dialog when a WhenModal callback returns, also when an ASSERT leaves it early;
// otherwise the modal loop would go on waiting. Declare it first in the callback, so that it runs
// after everything else there. A dialog already closed by OK is left alone and keeps its result.
struct FecharAoSair
{
    QDialog* dialogo;
    ~FecharAoSair()
    {
        if (dialogo->isVisible())
            dialogo->done(QDialog::Rejected);
    }
};

// A supervisor that answers from a list and counts the questions.
struct Supervisor
{
    // Used up from the front, one for each question; once the list is empty the answer is no.
    QList<bool> respostas;
    int perguntas = 0;
    sale::TAprovacaoSupervisor Rotina()
    {
        // The routine keeps a pointer to this object, so the Supervisor must outlive every dialog
        // or service that holds the routine. The name is written only on a yes.
        return [this](QString& nome) {
            ++perguntas;
            // The empty test has to come first, because takeFirst needs a list with at least one
            // item.
            const bool sim = !respostas.isEmpty() && respostas.takeFirst();
            if (sim)
                nome = QStringLiteral("GERENTE");
            return sim;
        };
    }
};

// A modal window nobody in the test answers (an unexpected error box) is closed after a while
// and fails the test with its text, instead of hanging the run.
class GuardaModais
{
public:
    // Polls every 50 ms. Modal windows run their own event loop, which still delivers timer
    // events, so the guard keeps working while the test itself is blocked inside the dialog.
    GuardaModais()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // A change of the active modal window restarts the clock, so the 8 seconds count for
            // one window and not for the whole test. A box opened over the dialog gets its own 8
            // seconds, and so does the dialog when the box closes. m_modal turns null when its
            // window is destroyed, so a new window at the same address is still seen as new.
            if (w != m_modal) {
                m_modal = w;
                m_desde.start();
                return;
            }
            // With no modal window there is nothing to time; testing w first also means the clock
            // is read only after it has been started.
            if (!w || m_desde.elapsed() < 8000)
                return;
            QString texto = w->windowTitle();
            if (auto* b = qobject_cast<QMessageBox*>(w))
                texto += ": " + b->text();
            else if (auto* m = qobject_cast<ui::TfrmDlgMsgOperador*>(w))
                texto += ": " + m->lblMensagem->text();
            ADD_FAILURE() << "modal window left open: " << texto.toStdString();
            // For a dialog, done ends the exec loop that blocks the test and gives it a result;
            // any other widget can only be asked to close.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(-1);
            else
                w->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_desde;
};

// The customer search answers with the customer it was given (0: the operator gave up).
struct PesquisaClienteDupla : DialogosSemEscolha
{
    int codigo = 0;
    QString nome;
    int chamadas = 0;
    // Writes to resultado only when a customer was chosen, so a caller's bundle is untouched after
    // giving up. Both outcomes count in chamadas.
    bool PesquisarCliente(core::IBundlePtr& resultado) override
    {
        ++chamadas;
        if (codigo == 0)
            return false;
        auto b = core::TBundle::Create();
        b->SetInteger(QStringLiteral("codigo"), codigo);
        b->SetString(QStringLiteral("nome"), nome);
        resultado = b;
        return true;
    }
};

// Gives each test a database with company 01, its delay settings and a stored procedure that
// reports titles overdue for customer 5 alone. Tests add their own customers and accounts through
// Cliente and Conta, and change the delay rule through Tolerancia.
class DlgPagamentoPrazoTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        // The company and its parameters are inserted before CreateEmpresas and CreateConfig run,
        // and the assertion on EmpresaAtual checks that company 01 was picked up.
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into tabparam (acodempresa, dias_atraso_contas, bloquearcontaautondiasatraso) "
                      "values ('01', 5, 'T')");
        // Customer 5 has titles overdue for 15 days, two of them, one in protest, three returned.
        ExecCommitted("create or alter procedure situacao_cliente_cr (cliente_id integer) returns (dias_atraso "
                      "integer, em_atraso integer, em_protesto integer, em_advogado integer, devolvidos integer, "
                      "slot1 integer, slot2 integer, slot3 integer, slot4 integer, slot5 integer) as begin "
                      "dias_atraso = 0; em_atraso = 0; em_protesto = 0; em_advogado = 0; devolvidos = 0; slot1 = 0; "
                      "slot2 = 0; slot3 = 0; slot4 = 0; slot5 = 0; if (cliente_id = 5) then begin dias_atraso = 15; "
                      "em_atraso = 2; em_protesto = 1; devolvidos = 3; end suspend; end");
        data::CreateEmpresas();
        ASSERT_EQ(data::EmpresaAtual(), "01");
        data::CreateConfig();
        // Started last, when the rest of the fixture is ready, and stopped first in TearDown, so
        // it never watches a half-built one.
        m_guarda = std::make_unique<GuardaModais>();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the base class last because it was set up first.
        m_guarda.reset();
        core::RemoverServico(sale::kDlgPagamentoPrazo);
        // GoogleTest calls TearDown even when an ASSERT ended SetUp early. If the company check
        // failed, CreateConfig never ran and there is nothing to free.
        if (data::ConfigCreated())
            data::FreeConfig();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The company's tolerated days of delay and the automatic block after them.
    void Tolerancia(int dias, bool bloquear) const
    {
        ExecCommitted(QStringLiteral("update tabparam set dias_atraso_contas = %1, bloquearcontaautondiasatraso = '%2'")
                          .arg(dias)
                          .arg(bloquear ? QStringLiteral("T") : QStringLiteral("F")));
        // Config was created in SetUp, before this update, so it has to be reloaded for the new
        // values to count. Call this before the dialog takes the customer.
        data::Config().Recarregar();
    }

    // Held by pointer so that SetUp and TearDown decide when it starts and stops, instead of the
    // fixture's constructor and destructor.
    std::unique_ptr<GuardaModais> m_guarda;

    // diaPgto < 0: Null.
    void Cliente(int codigo, const QString& nome, int diaPgto, const char* inativo = "F") const
    {
        // The first arg replaces every %1, so customer 7 gets the nickname "APELIDO 7" and the
        // street "RUA 7", which other tests expect. The values go into the SQL unescaped: a name
        // with an apostrophe would break the statement.
        ExecCommitted(QStringLiteral("insert into cliente (acodcliente, acodempresa, anome, aapelido, afone, aendereco, "
                                     "acidade, abairro, auf, linativo, dia_pgto) values (%1, '01', '%2', 'APELIDO %1', "
                                     "'8533330000', 'RUA %1', 'FORTALEZA', 'CENTRO', 'CE', '%3', %4)")
                          .arg(codigo)
                          .arg(nome, QString::fromLatin1(inativo),
                               diaPgto < 0 ? QStringLiteral("null") : QString::number(diaPgto)));
    }

    // saldo is what the customer already owes: limit 800 and saldo 350 leave 450 available. The
    // defaults describe an open account whose limit is checked and may not go negative. A null
    // motivo is stored as SQL null, an empty one as an empty text.
    void Conta(int id, int clienteId, double limite, double saldo, const char* bloqueada = "F",
               const char* checkLimite = "T", const char* permiteNegativo = "F", const QString& motivo = QString()) const
    {
        // The limit is written with four decimals because one case needs 100.0005; with two, the
        // fraction would be lost before reaching the database.
        ExecCommitted(QStringLiteral("insert into contas (id, nome, cliente_id, acodempresa, limite, saldo, bloqueada, "
                                     "check_limite, permite_saldo_negat, motivo) values (%1, 'CONTA %1', %2, '01', %3, "
                                     "%4, '%5', '%6', '%7', %8)")
                          .arg(id)
                          .arg(clienteId)
                          .arg(limite, 0, 'f', 4)
                          .arg(saldo, 0, 'f', 2)
                          .arg(QString::fromLatin1(bloqueada), QString::fromLatin1(checkLimite),
                               QString::fromLatin1(permiteNegativo),
                               motivo.isNull() ? QStringLiteral("null") : "'" + motivo + "'"));
    }
};

PDV_DB_BACKENDS(DlgPagamentoPrazoTest);

// The payment day is first clamped to the month's length, then moved to the next month if it is
// before today, and only then is a Sunday moved to Monday, even across the month's end. Day 31
// taken on 10 April 2023 becomes 30 April, a Sunday, and so 1 May.
TEST_P(DlgPagamentoPrazoTest, DueDateComesFromThePaymentDay)
{
    struct Caso
    {
        int dia; // -1: Null (the 10th)
        QDate hoje;
        QDate esperado;
    };
    const Caso casos[] = {
        {31, QDate(2026, 4, 10), QDate(2026, 4, 30)}, // clamped to the month's end
        {5, QDate(2026, 4, 10), QDate(2026, 5, 5)}, // already past: next month
        {10, QDate(2026, 4, 10), QDate(2026, 4, 10)}, // today's day: today
        {-1, QDate(2026, 4, 10), QDate(2026, 4, 10)}, // no payment day: the 10th
        {31, QDate(2026, 5, 10), QDate(2026, 6, 1)}, // May 31 is a Sunday
        {1, QDate(2026, 2, 20), QDate(2026, 3, 2)}, // March 1 is a Sunday
        {30, QDate(2026, 2, 10), QDate(2026, 2, 28)}, // a Saturday stays
        {31, QDate(2023, 4, 10), QDate(2023, 5, 1)}, // April 30 is a Sunday
        {10, QDate(2026, 5, 10), QDate(2026, 5, 11)}, // today's day, and today is a Sunday
        {31, QDate(2026, 12, 31), QDate(2026, 12, 31)}, // the last day of the year is today
        {1, QDate(2026, 12, 31), QDate(2027, 1, 1)}, // into the next year
    };
    // Each case inserts its own customer, 101 onwards, so codes do not collide within the test;
    // the account reuses the same number as its id.
    int codigo = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("dia %1 hoje %2").arg(c.dia).arg(c.hoje.toString(Qt::ISODate)).toStdString());
        ++codigo;
        Cliente(codigo, QStringLiteral("CLIENTE %1").arg(codigo), c.dia);
        Conta(codigo, codigo, 1000, 0);
        TfrmDlgPagamentoPrazo f({});
        f.SetValor(50);
        // Fixes today's date for the dialog, so the cases do not depend on the clock. It must be
        // set before the customer is taken, since the due date is computed then.
        f.hoje = c.hoje;
        // A date no case expects, so a match proves that taking the customer wrote the field.
        f.edtDataVencto->setDate(QDate(2000, 1, 1));
        ASSERT_TRUE(controls_test::ShowActive(f));
        TomarCliente(&f, QString::number(codigo));
        EXPECT_EQ(f.edtDataVencto->date(), c.esperado);
        EXPECT_EQ(f.edtNomeCliente->text(), QStringLiteral("CLIENTE %1").arg(codigo));
        EXPECT_TRUE(f.SituacaoAceita());
        EXPECT_TRUE(f.btnOk->isEnabled());
        EXPECT_EQ(f.lblContaBloqueada->text(), TfrmDlgPagamentoPrazo::kContaOk);
        // Closes directly. Escape would open the question about cancelling, which nobody here
        // answers.
        f.done(QDialog::Rejected);
    }
}

// The customer's data reach the DEBUG log masked; the city and the state as they are.
TEST_P(DlgPagamentoPrazoTest, TheCustomersDataReachTheDebugLogMasked)
{
    Cliente(7, QStringLiteral("MARIA DA SILVA"), 10);
    Conta(70, 7, 1000, 0);
    // Installed after the inserts, so that nothing logged while they run, with the plain name and
    // phone in the SQL, can end up among the captured lines.
    auto log = InstalarCapturaLog();
    TfrmDlgPagamentoPrazo f({});
    f.SetValor(50);
    ASSERT_TRUE(controls_test::ShowActive(f));
    TomarCliente(&f, QStringLiteral("7"));
    EXPECT_EQ(f.edtNomeCliente->text(), QStringLiteral("MARIA DA SILVA"));
    f.done(QDialog::Rejected);
    // Each word keeps its first character and the rest become asterisks, so the length still
    // shows: "MARIA DA SILVA" gives "M**** D* S****". A word of one character, such as the 7 in
    // the nickname and the street, stays readable.
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug,
                            QStringLiteral("Dados do cliente para pagamento a prazo\n  Nome    : M**** D* S****\n"
                                           "  Apelido : A****** 7\n  Fone    : 8*********\n  Endereço: R** 7\n"
                                           "  Cidade  : FORTALEZA\n  Bairro  : C*****\n  UF       CE")));
    // Looks at the captured lines of every level, not just the expected one, so the name or the
    // phone leaking through another message also fails.
    for (const auto& [nivel, texto] : log->Linhas())
        EXPECT_FALSE(texto.contains(QStringLiteral("MARIA")) || texto.contains(QStringLiteral("8533330000")))
            << texto.toStdString();
    RemoverCapturaLog(log);
}

// The block needs more days than the tolerated ones: with 15 days overdue, a tolerance of 5 blocks
// and a tolerance of 15 still accepts. With the automatic block off, the delay does not count.
TEST_P(DlgPagamentoPrazoTest, OverdueCustomerDependsOnTheToleratedDelay)
{
    // The code has to be 5, the only one for which the fixture's procedure reports a delay. The
    // limit of 1000 against a sale of 10 keeps the balance out of the result.
    Cliente(5, QStringLiteral("EDUARDO ATRASADO"), 10);
    Conta(50, 5, 1000, 0);
    struct Caso
    {
        const char* nome;
        int dias;
        bool bloquear;
        bool aceito;
    };
    const Caso casos[] = {
        {"15 days overdue, 5 tolerated, blocked after them", 5, true, false},
        {"15 days overdue, 15 tolerated", 15, true, true},
        {"automatic block off", 5, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Tolerancia(c.dias, c.bloquear);
        TfrmDlgPagamentoPrazo f({});
        f.SetValor(10);
        ASSERT_TRUE(controls_test::ShowActive(f));
        TomarCliente(&f, QStringLiteral("5"));
        EXPECT_EQ(f.SituacaoAceita(), c.aceito);
        // OK leads on either way: straight through, or to the supervisor.
        EXPECT_TRUE(f.btnOk->isEnabled());
        if (c.aceito) {
            EXPECT_EQ(f.lblAviso->text(), "");
            EXPECT_EQ(f.lblContaBloqueada->text(), TfrmDlgPagamentoPrazo::kContaOk);
            EXPECT_EQ(f.MemSituacaoCliente->toPlainText(), "");
        } else {
            EXPECT_EQ(f.lblAviso->text(), TfrmDlgPagamentoPrazo::kAvisoVerifiqueConta);
            EXPECT_TRUE(f.Timer1->isActive());
            EXPECT_EQ(f.lblContaBloqueada->text(), TfrmDlgPagamentoPrazo::kClienteEmAtraso);
            // The figures are the ones the fixture's procedure returns for customer 5: 15 days, 2
            // overdue, 1 in protest, 0 with a lawyer and 3 returned.
            EXPECT_EQ(f.MemSituacaoCliente->toPlainText(),
                      "Qtde. dias atrasado :    15\nTitulos atrasados   :    2\nTitulos Em protesto :    1\n"
                      "Titulos Em advogado :    0\nTitulos Devolvidos  :    3");
            // The details are filled in on the other page, but the operator is not taken there; F8
            // does that.
            EXPECT_EQ(f.pgcPrazo->currentWidget(), f.tbsPagamento);
        }
        f.done(QDialog::Rejected);
    }
}

// Takes the dialog through its service, as a sale would, with one refusal and one approval in the
// same opening. The values seen on the way are copied out of the callback, because the dialog has
// already closed when they are checked.
TEST_P(DlgPagamentoPrazoTest, OverdueCustomerGoesThroughOnlyWithTheSupervisor)
{
    Cliente(5, QStringLiteral("EDUARDO ATRASADO"), 5);
    // 800 less 350 leaves 450, enough for the 120.50 of the sale, so the delay is the only thing
    // that needs a supervisor.
    Conta(50, 5, 800, 350);
    Supervisor supervisor;
    supervisor.respostas = {false, true};
    // Declared after supervisor and so destroyed before it: the registered routine points into
    // that object.
    core::TServicoTemporario aprovacao(sale::kSenhaSupervisorVenda, supervisor.Rotina());
    core::TServicoTemporario dialogo(sale::kDlgPagamentoPrazo, &TfrmDlgPagamentoPrazo::Execute);

    QString aviso, limite, debito, disponivel;
    bool okHabilitado = false;
    // Starts as the opposite of what is expected, like the other flags, so a callback that never
    // ran cannot pass.
    bool aceitaAntes = true;
    bool abertoAposRecusa = false;
    bool paginaF8 = false;
    int perguntasAposRecusa = 0;
    // Has to be in place before ExecutarDlgPagamentoPrazo, which blocks in the dialog's modal loop
    // until the callback has closed it.
    WhenModal<TfrmDlgPagamentoPrazo> acao([&](TfrmDlgPagamentoPrazo* f) {
        FecharAoSair fechar{f};
        TomarCliente(f, QStringLiteral("5"));
        aviso = f->lblAviso->text();
        limite = f->edtLimite->text();
        debito = f->edtDebito->text();
        disponivel = f->edtDisponivel->text();
        okHabilitado = f->btnOk->isEnabled();
        aceitaAntes = f->SituacaoAceita();
        Ativar(f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        paginaF8 = f->pgcPrazo->currentWidget() == f->tbsSituacao;
        Render(f, QStringLiteral("dlg_pagamento_prazo_situacao.png"));
        // Back to the payment page, where the remark is typed; the later F8 makes the return to
        // this page after the refusal a real change.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        f->edtObservacao->setFocus();
        QTest::keyClicks(f->edtObservacao, "ENTREGA SEXTA");
        // The supervisor says no: the dialog stays open, back on the payment page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        ASSERT_EQ(f->pgcPrazo->currentWidget(), f->tbsSituacao);
        CtrlEnter();
        // Read between the two confirmations, to show that one Ctrl+Enter asks exactly once.
        perguntasAposRecusa = supervisor.perguntas;
        abertoAposRecusa = f->isVisible() && f->pgcPrazo->currentWidget() == f->tbsPagamento;
        Render(f, QStringLiteral("dlg_pagamento_prazo.png"));
        // The supervisor says yes: OK.
        Ativar(f);
        CtrlEnter();
    });
    sale::TPagamentoPrazo resultado;
    ASSERT_TRUE(sale::ExecutarDlgPagamentoPrazo(120.5, QDate::currentDate(), resultado));
    EXPECT_TRUE(acao.ran);
    EXPECT_FALSE(acao.timedOut);
    EXPECT_EQ(aviso, TfrmDlgPagamentoPrazo::kAvisoVerifiqueConta);
    EXPECT_TRUE(paginaF8);
    EXPECT_EQ(limite, "800,00");
    EXPECT_EQ(debito, "350,00");
    EXPECT_EQ(disponivel, "450,00");
    EXPECT_TRUE(okHabilitado);
    EXPECT_FALSE(aceitaAntes);
    EXPECT_EQ(perguntasAposRecusa, 1);
    EXPECT_TRUE(abertoAposRecusa);
    EXPECT_EQ(supervisor.perguntas, 2);
    EXPECT_EQ(resultado.clienteId, 5);
    // Computed from today's date, because here the dialog runs on the real one; the fixed dates
    // are covered by the due date test.
    EXPECT_EQ(resultado.vencimento, payments::TFeriados::ProximoDiaDoMes(5, QDate::currentDate()));
    EXPECT_EQ(resultado.observacao, "ENTREGA SEXTA");
}

// A remark the database cannot store is refused by OK before the supervisor is asked, with
// the dialog open on the payment page and the customer kept; corrected, it is taken.
TEST_P(DlgPagamentoPrazoTest, ARemarkTheDatabaseCannotStoreIsRefusedBeforeTheSupervisorIsAsked)
{
    Cliente(5, QStringLiteral("EDUARDO ATRASADO"), 5);
    Conta(50, 5, 800, 350);
    Supervisor supervisor;
    supervisor.respostas = {true};
    core::TServicoTemporario aprovacao(sale::kSenhaSupervisorVenda, supervisor.Rotina());
    core::TServicoTemporario dialogo(sale::kDlgPagamentoPrazo, &TfrmDlgPagamentoPrazo::Execute);

    QString recusa;
    // Starts at -1, so that zero questions can be told apart from a callback that never got this
    // far.
    int perguntasNaRecusa = -1;
    bool mantido = false;
    WhenModal<TfrmDlgPagamentoPrazo> acao([&](TfrmDlgPagamentoPrazo* f) {
        FecharAoSair fechar{f};
        TomarCliente(f, QStringLiteral("5"));
        f->edtObservacao->setFocus();
        // Entered as text, because the ☕ is not a character that simulated key presses can be
        // relied on to produce.
        controls_test::Type(f->edtObservacao, QStringLiteral("ENTREGA SEXTA ☕"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        recusa = MensagemOperadorDurante([] { CtrlEnter(); });
        perguntasNaRecusa = supervisor.perguntas;
        // Asks the window for its own focus widget, which it remembers even while inactive.
        // QApplication::focusWidget() could be null here, as the message box has only just closed.
        mantido = f->isVisible() && f->pgcPrazo->currentWidget() == f->tbsPagamento &&
                  f->focusWidget() == f->edtObservacao && f->edtNomeCliente->text() == "EDUARDO ATRASADO";
        Ativar(f);
        f->edtObservacao->setFocus();
        f->edtObservacao->selectAll();
        controls_test::Type(f->edtObservacao, QStringLiteral("ENTREGA SEXTA"));
        CtrlEnter();
    });
    sale::TPagamentoPrazo resultado;
    ASSERT_TRUE(sale::ExecutarDlgPagamentoPrazo(120.5, QDate::currentDate(), resultado));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(recusa, RecusaDoCaractere("A observação", "☕"));
    EXPECT_EQ(perguntasNaRecusa, 0);
    EXPECT_TRUE(mantido);
    // The single question belongs to the corrected remark; the refused attempt used up no answer.
    EXPECT_EQ(supervisor.perguntas, 1);
    EXPECT_EQ(resultado.clienteId, 5);
    EXPECT_EQ(resultado.observacao, "ENTREGA SEXTA");
}

// Each customer fails for one reason. Number 2 is blocked although 450 is available, 3 is inactive
// with a good account, 4 has no account, and 6 has 5 left (100 less 95) for a sale of 10. Customer
// 1 is the good one that is taken before each of them.
TEST_P(DlgPagamentoPrazoTest, CustomersNobodyCanAuthoriseKeepOkDisabled)
{
    Cliente(1, QStringLiteral("ANA EM DIA"), 10);
    Conta(10, 1, 1000, 0);
    Cliente(2, QStringLiteral("BRUNO BLOQUEADO"), 10);
    Conta(20, 2, 800, 350, "T", "T", "F", QStringLiteral("CHEQUE DEVOLVIDO"));
    Cliente(3, QStringLiteral("CARLA INATIVA"), 10, "T");
    Conta(30, 3, 1000, 0);
    Cliente(4, QStringLiteral("DIEGO SEM CONTA"), 10);
    Cliente(6, QStringLiteral("FABIO SEM SALDO"), 10);
    Conta(60, 6, 100, 95);
    struct Caso
    {
        const char* codigo;
        QString nome;
        QString codigoApos;
        QString mensagem; // the operator's message box
        QString aviso;
        QString conta; // lblContaBloqueada
        QString limite; // "": the details were cleared
    };
    const QString bloqueada = QStringLiteral("Conta Bloqueada: Este cliente esta em débito com a empresa!\n"
                                             "Motivo: CHEQUE DEVOLVIDO\nAvise a Gerência!");
    // An unknown or inactive customer is reported in the name field and the details are cleared.
    // The others keep their name and details, and the reason appears in the notice. An unknown
    // code also goes back to "0".
    const Caso casos[] = {
        {"999", TfrmDlgPagamentoPrazo::kClienteNaoCadastrado, "0", "", "", "", ""},
        {"0", TfrmDlgPagamentoPrazo::kClienteNaoCadastrado, "0", "", "", "", ""},
        {"3", TfrmDlgPagamentoPrazo::kClienteInativo, "3", "", "", "", ""},
        {"4", "DIEGO SEM CONTA", "4", TfrmDlgPagamentoPrazo::kMsgFaltaAprovarCredito,
         TfrmDlgPagamentoPrazo::kAvisoFaltaAprovarCredito, "", "0,00"},
        {"2", "BRUNO BLOQUEADO", "2", "", TfrmDlgPagamentoPrazo::kAvisoContaBloqueada, bloqueada, "800,00"},
        {"6", "FABIO SEM SALDO", "6", "", TfrmDlgPagamentoPrazo::kAvisoSaldoInsuficiente, "", "100,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        Supervisor supervisor;
        // A yes is ready, so if the supervisor were asked by mistake the sale would go through and
        // the checks below would fail.
        supervisor.respostas = {true};
        TfrmDlgPagamentoPrazo f(supervisor.Rotina());
        f.SetValor(10);
        ASSERT_TRUE(controls_test::ShowActive(f));
        // A good customer first, so that stale details would show.
        TomarCliente(&f, QStringLiteral("1"));
        ASSERT_TRUE(f.btnOk->isEnabled());
        ASSERT_EQ(f.edtApelido->text(), "APELIDO 1");
        // Returns the text of the operator's message shown while the customer is taken, and an
        // empty text when there is none, so the cases without a message are checked too.
        const QString mensagem = MensagemOperadorDurante([&] { TomarCliente(&f, QString::fromLatin1(c.codigo)); });
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_EQ(f.edtNomeCliente->text(), c.nome);
        EXPECT_EQ(f.edtCodCliente->text(), c.codigoApos);
        EXPECT_FALSE(f.btnOk->isEnabled());
        EXPECT_FALSE(f.SituacaoAceita());
        if (c.limite.isEmpty()) {
            EXPECT_EQ(f.edtApelido->text(), "");
            EXPECT_EQ(f.edtEndereco->text(), "");
            EXPECT_EQ(f.edtCodCliente->palette().color(QPalette::Base), TfrmDlgPagamentoPrazo::kCorAviso);
        } else {
            EXPECT_EQ(f.lblAviso->text(), c.aviso);
            EXPECT_EQ(f.lblContaBloqueada->text(), c.conta);
            EXPECT_EQ(f.edtLimite->text(), c.limite);
            EXPECT_EQ(f.edtApelido->text(), "APELIDO " + c.codigoApos);
        }
        // Ctrl+Enter reaches neither the supervisor nor the end of the dialog.
        Ativar(&f);
        CtrlEnter();
        EXPECT_EQ(supervisor.perguntas, 0);
        EXPECT_TRUE(f.isVisible());
        f.done(QDialog::Rejected);
    }
}

// The account owes nothing, so the available value equals the limit. A refusal needs the limit
// checked, a negative balance not allowed and a value above the available one: 100.01 against
// 100.00 is refused, while 500.00 passes as soon as either flag lifts the rule.
TEST_P(DlgPagamentoPrazoTest, AvailableBalanceDecidesWhenTheLimitIsChecked)
{
    struct Caso
    {
        const char* nome;
        double valor;
        double limite;
        const char* checkLimite;
        const char* permiteNegativo;
        bool aceito;
    };
    const Caso casos[] = {
        {"within a tenth of a cent", 100.00, 100.0005, "T", "F", true},
        {"exactly the available value", 100.00, 100.00, "T", "F", true},
        {"one cent over", 100.01, 100.00, "T", "F", false},
        {"negative balance allowed", 500.00, 100.00, "T", "T", true},
        {"limit not checked", 500.00, 100.00, "F", "F", true},
    };
    int codigo = 200;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codigo;
        Cliente(codigo, QStringLiteral("CLIENTE %1").arg(codigo), 10);
        Conta(codigo, codigo, c.limite, 0, "F", c.checkLimite, c.permiteNegativo);
        TfrmDlgPagamentoPrazo f({});
        f.SetValor(c.valor);
        ASSERT_TRUE(controls_test::ShowActive(f));
        TomarCliente(&f, QString::number(codigo));
        EXPECT_EQ(f.SituacaoAceita(), c.aceito);
        EXPECT_EQ(f.lblAviso->text(), c.aceito ? QString() : TfrmDlgPagamentoPrazo::kAvisoSaldoInsuficiente);
        EXPECT_EQ(f.btnOk->isEnabled(), c.aceito);
        f.done(QDialog::Rejected);
    }
}

TEST_P(DlgPagamentoPrazoTest, F3InTheCodeSearchesTheCustomer)
{
    Cliente(1, QStringLiteral("ANA EM DIA"), 10);
    Conta(10, 1, 1000, 0);
    // Declared before the service that refers to it, so that it is destroyed after it; the test
    // keeps the ownership of the double.
    PesquisaClienteDupla pesquisa;
    core::TServicoTemporario dialogos(payments::kDialogosPagamento,
                                      testutil::SemPosse<payments::IDialogosPagamento>(pesquisa));

    TfrmDlgPagamentoPrazo f({});
    f.SetValor(10);
    ASSERT_TRUE(controls_test::ShowActive(f));
    f.edtCodCliente->setFocus();
    // Given up: nothing changes.
    QTest::keyClick(f.edtCodCliente, Qt::Key_F3);
    EXPECT_EQ(pesquisa.chamadas, 1);
    EXPECT_EQ(f.edtCodCliente->text(), "");
    // F3 elsewhere searches nothing.
    f.edtObservacao->setFocus();
    QTest::keyClick(f.edtObservacao, Qt::Key_F3);
    EXPECT_EQ(pesquisa.chamadas, 1);

    pesquisa.codigo = 1;
    pesquisa.nome = QStringLiteral("ANA EM DIA");
    f.edtCodCliente->setFocus();
    QTest::keyClick(f.edtCodCliente, Qt::Key_F3);
    // The second search follows the one given up; F3 in the remark added none.
    EXPECT_EQ(pesquisa.chamadas, 2);
    // The search fills in just the code and the name. The account and the other details wait until
    // the code loses the focus.
    EXPECT_EQ(f.edtCodCliente->text(), "1");
    EXPECT_EQ(f.edtNomeCliente->text(), "ANA EM DIA");
    // Leaving the code takes the customer found.
    QTest::keyClick(f.edtCodCliente, Qt::Key_Tab);
    EXPECT_TRUE(f.SituacaoAceita());
    EXPECT_EQ(f.edtApelido->text(), "APELIDO 1");
    f.done(QDialog::Rejected);
}

// Customer 1 is in order, so only the date can stop OK. Then Escape is answered first with No,
// which keeps the dialog, and then with Yes, which ends it without a result.
TEST_P(DlgPagamentoPrazoTest, PastDueDateAndCancelAskBeforeClosing)
{
    Cliente(1, QStringLiteral("ANA EM DIA"), 10);
    Conta(10, 1, 1000, 0);
    core::TServicoTemporario dialogo(sale::kDlgPagamentoPrazo, &TfrmDlgPagamentoPrazo::Execute);
    QString erroData, tituloData, pergunta;
    bool abertoAposData = false, abertoAposNao = false, padraoNao = false;
    WhenModal<TfrmDlgPagamentoPrazo> acao([&](TfrmDlgPagamentoPrazo* f) {
        FecharAoSair fechar{f};
        TomarCliente(f, QStringLiteral("1"));
        // Set after the customer is taken, because taking the customer writes the due date and
        // would replace this one.
        f->edtDataVencto->setDate(QDate::currentDate().addDays(-1));
        {
            // Prepared before the key is pressed, since the box blocks inside that key event. The
            // inner scope ends this handler before the next box, which needs different treatment.
            WhenModal<QMessageBox> caixa([&](QMessageBox* b) {
                erroData = b->text();
                tituloData = b->windowTitle();
                b->done(QMessageBox::Ok);
            });
            Ativar(f);
            CtrlEnter();
            QTest::qWait(20);
        }
        abertoAposData = f->isVisible();
        {
            WhenModal<QMessageBox> caixa([&](QMessageBox* b) {
                pergunta = b->text();
                // No must be the default button, so that a stray Enter does not throw the payment
                // away.
                padraoNao = b->defaultButton() == b->button(QMessageBox::No);
                b->done(QMessageBox::No);
            });
            Ativar(f);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::qWait(20);
        }
        abertoAposNao = f->isVisible();
        WhenModal<QMessageBox> sim([](QMessageBox* b) { b->done(QMessageBox::Yes); });
        Ativar(f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::qWait(20);
    });
    sale::TPagamentoPrazo resultado;
    EXPECT_FALSE(sale::ExecutarDlgPagamentoPrazo(10, QDate::currentDate(), resultado));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(erroData, QStringLiteral("Atenção, a data do pagamento (%1) deve ser igual ou posterior a data atual!")
                            .arg(QDate::currentDate().addDays(-1).toString("dd/MM/yyyy")));
    EXPECT_EQ(tituloData, "Pagamento à prazo");
    EXPECT_TRUE(abertoAposData);
    EXPECT_EQ(pergunta, TfrmDlgPagamentoPrazo::kMsgConfirmaCancelamento);
    EXPECT_TRUE(padraoNao);
    EXPECT_TRUE(abertoAposNao);
    // Cancelling leaves the caller's result as it was created, without the customer who had been
    // taken.
    EXPECT_EQ(resultado.clienteId, 0);
}

} // namespace
