// The term-payment dialog driven by real key events on a real database: the due date from
// the customer's payment day, the credit refusals that a supervisor can still let through,
// the customers that nobody can (unknown, inactive, without an account), the due date in the
// past and the confirmed cancel.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "payments/CadastroFeriados.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgPagamentoPrazo.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::MensagemOperadorDurante;
using controls_test::WhenModal;
using sale::TfrmDlgPagamentoPrazo;

void Render(QWidget* form, const QString& arquivo)
{
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
}

void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

// Types the customer code and leaves the field, as the operator does.
void TomarCliente(TfrmDlgPagamentoPrazo* f, const QString& codigo)
{
    Ativar(f);
    f->edtCodCliente->setFocus();
    f->edtCodCliente->selectAll();
    QTest::keyClicks(f->edtCodCliente, codigo);
    QTest::keyClick(f->edtCodCliente, Qt::Key_Tab);
}

void CtrlEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
}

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
    QList<bool> respostas;
    int perguntas = 0;
    sale::TAprovacaoSupervisor Rotina()
    {
        return [this](QString& nome) {
            ++perguntas;
            const bool sim = !respostas.isEmpty() && respostas.takeFirst();
            if (sim)
                nome = QStringLiteral("GERENTE");
            return sim;
        };
    }
};

class DlgPagamentoPrazoTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        data::CreateEmpresas();
        ASSERT_EQ(data::EmpresaAtual(), "01");
    }

    void TearDown() override
    {
        sale::RegistrarDlgPagamentoPrazo({});
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // diaPgto < 0: Null.
    void Cliente(int codigo, const QString& nome, int diaPgto, const char* inativo = "F") const
    {
        ExecCommitted(QStringLiteral("insert into cliente (acodcliente, acodempresa, anome, aapelido, afone, aendereco, "
                                     "acidade, abairro, auf, linativo, dia_pgto) values (%1, '01', '%2', 'APELIDO %1', "
                                     "'8533330000', 'RUA %1', 'FORTALEZA', 'CENTRO', 'CE', '%3', %4)")
                          .arg(codigo)
                          .arg(nome, QString::fromLatin1(inativo),
                               diaPgto < 0 ? QStringLiteral("null") : QString::number(diaPgto)));
    }

    void Conta(int id, int clienteId, double limite, double saldo, const char* bloqueada = "F",
               const char* checkLimite = "T", const char* permiteNegativo = "F", const QString& motivo = QString()) const
    {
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
    };
    int codigo = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("dia %1 hoje %2").arg(c.dia).arg(c.hoje.toString(Qt::ISODate)).toStdString());
        ++codigo;
        Cliente(codigo, QStringLiteral("CLIENTE %1").arg(codigo), c.dia);
        Conta(codigo, codigo, 1000, 0);
        TfrmDlgPagamentoPrazo f({});
        f.SetValor(50);
        f.hoje = c.hoje;
        f.edtDataVencto->setDate(QDate(2000, 1, 1));
        ASSERT_TRUE(controls_test::ShowActive(f));
        TomarCliente(&f, QString::number(codigo));
        EXPECT_EQ(f.edtDataVencto->date(), c.esperado);
        EXPECT_EQ(f.edtNomeCliente->text(), QStringLiteral("CLIENTE %1").arg(codigo));
        EXPECT_TRUE(f.SituacaoAceita());
        EXPECT_TRUE(f.btnOk->isEnabled());
        EXPECT_EQ(f.lblContaBloqueada->text(), TfrmDlgPagamentoPrazo::kContaOk);
        f.done(QDialog::Rejected);
    }
}

TEST_P(DlgPagamentoPrazoTest, BlockedAccountIsRefusedAndASupervisorCanLetItThrough)
{
    Cliente(2, QStringLiteral("BRUNO BLOQUEADO"), 5);
    Conta(20, 2, 800, 350, "T", "T", "F", QStringLiteral("CHEQUE DEVOLVIDO"));
    Supervisor supervisor;
    supervisor.respostas = {false, true};
    sale::RegistrarDlgPagamentoPrazoPadrao(supervisor.Rotina());

    QString aviso, conta, limite, debito, disponivel;
    bool okHabilitado = false;
    bool aceitaAntes = true;
    bool abertoAposRecusa = false;
    int perguntasAposRecusa = 0;
    WhenModal<TfrmDlgPagamentoPrazo> acao([&](TfrmDlgPagamentoPrazo* f) {
        FecharAoSair fechar{f};
        TomarCliente(f, QStringLiteral("2"));
        aviso = f->lblAviso->text();
        conta = f->lblContaBloqueada->text();
        limite = f->edtLimite->text();
        debito = f->edtDebito->text();
        disponivel = f->edtDisponivel->text();
        okHabilitado = f->btnOk->isEnabled();
        aceitaAntes = f->SituacaoAceita();
        QTest::keyClick(f, Qt::Key_F8);
        Render(f, QStringLiteral("dlg_pagamento_prazo_bloqueada.png"));
        QTest::keyClick(f, Qt::Key_F7);
        Ativar(f);
        f->edtObservacao->setFocus();
        QTest::keyClicks(f->edtObservacao, "ENTREGA SEXTA");
        // The supervisor says no: the dialog stays open on the payment page.
        CtrlEnter();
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
    EXPECT_EQ(aviso, TfrmDlgPagamentoPrazo::kAvisoContaBloqueada);
    EXPECT_EQ(conta, "Conta Bloqueada: Este cliente esta em débito com a empresa!\nMotivo: CHEQUE DEVOLVIDO\n"
                     "Avise a Gerência!");
    EXPECT_EQ(limite, "800,00");
    EXPECT_EQ(debito, "350,00");
    EXPECT_EQ(disponivel, "450,00");
    // OK stays reachable on a credit refusal: it is the way to the supervisor.
    EXPECT_TRUE(okHabilitado);
    EXPECT_FALSE(aceitaAntes);
    EXPECT_EQ(perguntasAposRecusa, 1);
    EXPECT_TRUE(abertoAposRecusa);
    EXPECT_EQ(supervisor.perguntas, 2);
    EXPECT_EQ(resultado.clienteId, 2);
    EXPECT_EQ(resultado.vencimento, payments::TFeriados::ProximoDiaDoMes(5, QDate::currentDate()));
    EXPECT_EQ(resultado.observacao, "ENTREGA SEXTA");
}

TEST_P(DlgPagamentoPrazoTest, CustomersNobodyCanAuthoriseKeepOkDisabled)
{
    Cliente(1, QStringLiteral("ANA EM DIA"), 10);
    Conta(10, 1, 1000, 0);
    Cliente(3, QStringLiteral("CARLA INATIVA"), 10, "T");
    Conta(30, 3, 1000, 0);
    Cliente(4, QStringLiteral("DIEGO SEM CONTA"), 10);
    struct Caso
    {
        const char* codigo;
        QString nome;
        QString codigoApos;
        QString mensagem;
    };
    const Caso casos[] = {
        {"999", TfrmDlgPagamentoPrazo::kClienteNaoCadastrado, "0", QString()},
        {"0", TfrmDlgPagamentoPrazo::kClienteNaoCadastrado, "0", QString()},
        {"3", TfrmDlgPagamentoPrazo::kClienteInativo, "3", QString()},
        {"4", QStringLiteral("DIEGO SEM CONTA"), "4", TfrmDlgPagamentoPrazo::kMsgFaltaAprovarCredito},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        Supervisor supervisor;
        supervisor.respostas = {true};
        TfrmDlgPagamentoPrazo f(supervisor.Rotina());
        f.SetValor(10);
        ASSERT_TRUE(controls_test::ShowActive(f));
        // A good customer first, so that stale details would show.
        TomarCliente(&f, QStringLiteral("1"));
        ASSERT_TRUE(f.btnOk->isEnabled());
        ASSERT_EQ(f.edtApelido->text(), "APELIDO 1");
        const QString mensagem = MensagemOperadorDurante([&] { TomarCliente(&f, QString::fromLatin1(c.codigo)); });
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_EQ(f.edtNomeCliente->text(), c.nome);
        EXPECT_EQ(f.edtCodCliente->text(), c.codigoApos);
        EXPECT_FALSE(f.btnOk->isEnabled());
        EXPECT_FALSE(f.SituacaoAceita());
        if (c.mensagem.isEmpty()) {
            EXPECT_EQ(f.edtApelido->text(), "");
            EXPECT_EQ(f.edtEndereco->text(), "");
            EXPECT_EQ(f.edtCodCliente->palette().color(QPalette::Base), TfrmDlgPagamentoPrazo::kCorAviso);
        } else {
            EXPECT_EQ(f.lblAviso->text(), TfrmDlgPagamentoPrazo::kAvisoFaltaAprovarCredito);
            EXPECT_EQ(f.edtLimite->text(), "0,00");
        }
        // Ctrl+Enter reaches neither the supervisor nor the end of the dialog.
        Ativar(&f);
        CtrlEnter();
        EXPECT_EQ(supervisor.perguntas, 0);
        EXPECT_TRUE(f.isVisible());
        f.done(QDialog::Rejected);
    }
}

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
        // Either way OK leads on: straight through, or to the supervisor.
        EXPECT_TRUE(f.btnOk->isEnabled());
        f.done(QDialog::Rejected);
    }
}

TEST_P(DlgPagamentoPrazoTest, PastDueDateAndCancelAskBeforeClosing)
{
    Cliente(1, QStringLiteral("ANA EM DIA"), 10);
    Conta(10, 1, 1000, 0);
    sale::RegistrarDlgPagamentoPrazoPadrao({});
    QString erroData, tituloData, pergunta;
    bool abertoAposData = false, abertoAposNao = false, padraoNao = false;
    WhenModal<TfrmDlgPagamentoPrazo> acao([&](TfrmDlgPagamentoPrazo* f) {
        FecharAoSair fechar{f};
        TomarCliente(f, QStringLiteral("1"));
        f->edtDataVencto->setDate(QDate::currentDate().addDays(-1));
        {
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
    EXPECT_EQ(resultado.clienteId, 0);
}

} // namespace
