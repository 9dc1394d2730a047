// Cash supply and withdrawal on real databases, the dialog driven by real key events: the OK
// rule as a table (a withdrawal up to the amount held in the form, a supply above zero, a
// reason, an account, the ledger choice of installation 4) with the message that says what
// is missing, the supply booked under the code it was given, the account's 50-character
// history text, the smallest movements that move no account, the unit of work rolled back
// whole (a missing cash ledger account, an account rule), the postings of installation 4,
// the receipt after the commit, and a picture of each dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "printing/ImpressorComprovante.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "records/Servicos.h"
#include "salecore/Caixa.h"
#include "shell/DlgMovimentCx.h"
#include "shell/MovimentoCaixa.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

// Lets googletest print a QString as readable text when a comparison fails. It is found by
// argument-dependent lookup, so it has to stay in the global namespace where QString lives; inside
// the unnamed namespace below it would not be found.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using controls_test::WhenModal;
using core::Variant;
using shell::TfrmDlgMovimentCx;
using testutil::MessageOf;
using testutil::S;

// Each test starts with an open till holding 120,00 in cash and 30,00 in card, and with the shop's
// accounts 1 (1000,00) and 2 (50,00). Most tests let WhenModal play the operator while
// LancarSuprimento or LancarSangria runs, then compare committed rows, balances and the receipt
// file. A supply moves money from the account into the till, a withdrawal from the till into the
// account.
class MovimentoCaixaTest : public CaixaSessaoFixture
{
protected:
    // The accounts exist before the till is opened, and the amounts held are written after it,
    // because CAIXA_FP keeps them per session.
    void SetUp() override
    {
        ImpressoraCaixaEmPasta();
        CaixaSessaoFixture::SetUp();
        // The shop's own accounts; a customer's account is not offered.
        Conta(2, "RESERVA", "D", {{"SALDO", "50"}});
        // Belongs to customer 7, so it must stay out of the dialog's account list.
        Conta(4, "CONTA DO CLIENTE", "D", {{"CLIENTE_ID", "7"}});
        salecore::CreateCaixa();
        // Opened with 0 on account kConta, so that the opening adds nothing to the amounts set
        // just below.
        salecore::Caixa().AbrirCaixaEmEstagios(kConta, 0);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
        // 120,00 held in cash, 30,00 in card.
        ExecCommittedAll({
            "update CAIXA_FP set VALOR_EM_CX = 120 where PAGAMENTO = '00'",
            "update CAIXA_FP set VALOR_EM_CX = 30 where PAGAMENTO = '02'",
        });
        // Questions are kept out of this list, so that an empty m_avisos means the operator was
        // told nothing.
        m_mensagens->observar = [this](const testutil::TMensagemOperador& m) {
            if (!m.pergunta)
                m_avisos << m.texto;
        };
        // Answers No to each question. The offer to try a failed receipt again therefore ends
        // after one round.
        m_mensagens->responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.texto;
            return false;
        };
    }

    void TearDown() override
    {
        CaixaSessaoFixture::TearDown();
    }

    // Changes the client code in the company's parameters and reloads the configuration, which
    // would otherwise go on with the values already read. It must run before a dialog is built,
    // since the layout and the ledger list depend on it. The first CommitRetaining closes off
    // pending work, the second publishes the change.
    static void Instalacao(int codigo)
    {
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                              QStringLiteral("update TABPARAM set COD_CLIENTE = :c where ACODEMPRESA = '01'"),
                              {{QStringLiteral("c"), Variant(codigo)}});
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        data::Config().Recarregar();
    }

    // The chart: CICC "4" (revenue) with an analytic child and a synthetic one holding an
    // analytic grandchild; CICC "3" (expenses) with one analytic child; an analytic account
    // outside both. With `caixa` also the cash account of CICC "1.1.01.01".
    void PlanoDeContas(bool caixa)
    {
        // Row 403 hangs under 402, which hangs under 400, so a search that stops at direct
        // children would miss it. Row 402 is synthetic and must not be offered itself. Row 500 has
        // no parent and no CICC code.
        QStringList sql{
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CODIGO_CICC) values (400, '4', "
            "'RECEITAS', 'S', '4')",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CONTA_MAE_ID) values (401, '4.1', "
            "'TESOURARIA', 'A', 400)",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CONTA_MAE_ID) values (402, '4.2', "
            "'OUTRAS', 'S', 400)",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CONTA_MAE_ID) values (403, '4.2.1', "
            "'APORTE DE SOCIO', 'A', 402)",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CODIGO_CICC) values (300, '3', "
            "'DESPESAS', 'S', '3')",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CONTA_MAE_ID) values (301, '3.1', "
            "'RETIRADA', 'A', 300)",
            "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO) values (500, '5', 'FORA', 'A')",
        };
        if (caixa)
            sql << "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CLASSIFICACAO, CODIGO_CICC) values (110, "
                   "'1.1.01.01', 'CAIXA', 'A', '1.1.01.01')";
        ExecCommittedAll(sql);
        // The accounts were written behind the back of the records class, so its cache is emptied
        // to have the new chart read.
        records::TContasContabeis::LimparCache();
    }

    // Reads the balance as text, so 50 is compared as "50.00" and no rounding of floating-point
    // numbers comes into play.
    static QString Saldo(int conta)
    {
        return Ler(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = %1").arg(conta));
    }

    // The amounts held in cash (00) and card (02), with the running totals of withdrawals (94) and
    // supplies (95). The cast to two decimals and the fixed order let a test compare the whole
    // list at once.
    QStringList EmCaixa() const
    {
        return CommittedRows(QStringLiteral("select PAGAMENTO, cast(cast(VALOR_EM_CX as numeric(15,2)) as "
                                            "varchar(20)) from CAIXA_FP where PAGAMENTO in ('00', '02', '94', '95') "
                                            "order by PAGAMENTO"));
    }

    // A file that is absent or can't be opened gives an empty result, which the tests take as
    // "nothing printed". A test that prints twice has to remove the file in between if it wants to
    // see that.
    QByteArray Impresso() const
    {
        QFile f(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Selects and erases first, so an empty text really empties the field; typing an empty string
    // would send no key and leave the old content.
    static void Digitar(QLineEdit* edit, const QString& texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    // By keys: the amount, the account (typed as the list's search does; empty: none) and
    // the reason.
    static void Preencher(TfrmDlgMovimentCx* f, const QString& valor, const QString& conta, const QString& motivo)
    {
        // Leaves the focus on the reason, from where the callers send Enter or Esc. An empty
        // account skips the list, so the dialog stays without a chosen account.
        Digitar(f->edtValorMov, valor);
        if (!conta.isEmpty()) {
            f->dlcbContas->setFocus();
            // The beginning of a name is enough for the list's search: CAIXA picks CAIXA GERAL.
            QTest::keyClicks(f->dlcbContas, conta);
        }
        Digitar(f->edtMotivo, motivo);
    }

    // Texts of the messages that ask nothing, in the order shown.
    QStringList m_avisos;
    QStringList m_perguntas;
    // Declared last and so destroyed first, before the two lists its lambdas write to.
    testutil::TMensagensTemporarias m_mensagens;
};

PDV_DB_BACKENDS(MovimentoCaixaTest);

// OK follows the input; the label says what is missing, and Enter on a disabled OK shows it.
TEST_P(MovimentoCaixaTest, OkFollowsTheInputAndSaysWhatIsMissing)
{
    // The limits lie one cent apart: 120,00 out of 120,00 is allowed and 120,01 is not. Zero is
    // accepted for a withdrawal but refused for a supply, which takes 0,01 as its smallest amount.
    // A reason made of blanks counts as missing.
    const struct
    {
        // 1 is a withdrawal and 0 a supply, as the constructor of the dialog takes them.
        int modo;
        const char* forma;   // withdrawal: the form picked by keys ("" leaves the first row)
        const char* valor;   // typed; "colar:" pastes the rest
        const char* conta;
        const char* motivo;
        const char* pendencia; // "" when OK is enabled
    } casos[] = {
        {1, "", "120,00", "CAIXA", "TROCO", ""},
        {1, "", "120,01", "CAIXA", "TROCO",
         "O valor da sangria (R$ 120,01) é maior que o valor em caixa da forma de pagamento (R$ 120,00)"},
        {1, "", "0", "CAIXA", "TROCO", ""},
        {1, "02", "30", "CAIXA", "TROCO", ""},
        {1, "02", "30,01", "CAIXA", "TROCO",
         "O valor da sangria (R$ 30,01) é maior que o valor em caixa da forma de pagamento (R$ 30,00)"},
        {1, "", "-1", "CAIXA", "TROCO", "O valor não pode ser negativo"},
        {1, "", "10", "", "TROCO", "Escolha a conta"},
        {1, "", "10", "CAIXA", "   ", "Informe um Motivo para efetuar a operação"},
        {0, "", "0", "CAIXA", "TROCO", "Informe um valor maior que zero para o suprimento"},
        {0, "", "0,01", "CAIXA", "TROCO", ""},
        {0, "", "9999,99", "RESERVA", "TROCO", ""},
        {0, "", "R", "CAIXA", "TROCO", "Valor inválido: 'R'. Informe o valor em reais, por exemplo 100,00"},
        {0, "", "colar:5a", "CAIXA", "TROCO", "Valor inválido: '5a'. Informe o valor em reais, por exemplo 100,00"},
        {0, "", "10", "CAIXA", "", "Informe um Motivo para efetuar a operação"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.valor) + " / " + caso.motivo + " / modo " + std::to_string(caso.modo));
        m_avisos.clear();
        TfrmDlgMovimentCx f(caso.modo);
        // A supply is prepared with the cash code, which fixes its form. A withdrawal gets a null
        // code and starts on the first row of the list.
        f.Preparar(caso.modo == 0 ? QStringLiteral("00") : QString());
        ASSERT_TRUE(controls_test::ShowActive(f));
        if (*caso.forma) {
            f.dlcbFormasPgto->setFocus();
            // One step down leads from 00 to 02. The assertion makes sure of it, because the limit
            // compared next depends on the form.
            QTest::keyClick(f.dlcbFormasPgto, Qt::Key_Down);
            ASSERT_EQ(S(f.CodPagamentoEscolhido()), caso.forma);
        }
        const QString valor = QString::fromUtf8(caso.valor);
        // The other fields are filled in first with the amount left empty, so the inserted text is
        // the last change the dialog sees.
        if (valor.startsWith(QStringLiteral("colar:"))) {
            Preencher(&f, QString(), QString::fromUtf8(caso.conta), QString::fromUtf8(caso.motivo));
            f.edtValorMov->setFocus();
            f.edtValorMov->selectAll();
            // insert() replaces the selection in one go and sends no key events, as a paste would.
            // The 6 skips the marker "colar:".
            f.edtValorMov->insert(valor.mid(6));
        } else {
            Preencher(&f, valor, QString::fromUtf8(caso.conta), QString::fromUtf8(caso.motivo));
        }
        const QString pendencia = QString::fromUtf8(caso.pendencia);
        // The button and its action must agree, since the operator can reach the operation through
        // either.
        EXPECT_EQ(f.btnOk->isEnabled(), pendencia.isEmpty());
        EXPECT_EQ(f.actOk->isEnabled(), pendencia.isEmpty());
        EXPECT_EQ(f.lblDica->text(), pendencia);
        if (!pendencia.isEmpty()) {
            // Sent to whatever has the focus, because the disabled button can't take the key
            // itself.
            QTest::keyClick(f.focusWidget(), Qt::Key_Return);
            EXPECT_EQ(m_avisos, QStringList{pendencia});
            EXPECT_TRUE(f.isVisible()) << "the dialog stays open";
        }
        f.hide();
    }
    // The dialog only gathers and checks input. Without LancarSuprimento or LancarSangria around
    // it, no movement may be booked.
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP in ('49', '50')"), 0);
}

// The lists: the visible, active forms of the session with what each holds, the shop's own
// accounts by name; the supply's form is locked on cash even when another row comes first.
TEST_P(MovimentoCaixaTest, TheListsAndTheLockedCashForm)
{
    // A visible form whose code sorts before "00", added to the open session.
    ExecCommittedAll({
        "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('$1', 'VALE', 1)",
        "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, LINATIVO) values ('05', 'INATIVA', 1, 'T')",
        "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) select ACODEMPRESA, "
        "CAIXA_ID, SESSAO_ID, '$1', 7 from CAIXA_FP where PAGAMENTO = '00'",
        "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) select ACODEMPRESA, "
        "CAIXA_ID, SESSAO_ID, '05', 7 from CAIXA_FP where PAGAMENTO = '00'",
    });
    // Joins the rows of a list in the order the operator sees them, so one comparison covers both
    // content and order.
    const auto itens = [](QComboBox* c) {
        QStringList textos;
        for (int i = 0; i < c->count(); ++i)
            textos << c->itemText(i);
        return J(textos);
    };
    {
        TfrmDlgMovimentCx sangria(1);
        sangria.Preparar(QString());
        EXPECT_EQ(S(sangria.windowTitle()), "Sangria");
        // The inactive form 05 is absent although the session holds 7 in it. The $ sorts before
        // the digits, which puts $1 at the top.
        EXPECT_EQ(itens(sangria.dlcbFormasPgto), "$1 - VALE / 00 - DINHEIRO / 02 - CARTAO DE CREDITO / 97 - CREDITO DO CLIENTE");
        EXPECT_EQ(itens(sangria.dlcbContas), "CAIXA GERAL / RESERVA");
        EXPECT_TRUE(sangria.dlcbFormasPgto->isEnabled());
        EXPECT_EQ(S(sangria.CodPagamentoEscolhido()), "$1");
        EXPECT_EQ(S(sangria.edtValorFormPgto->text()), "R$ 7,00");
        EXPECT_EQ(sangria.size(), QSize(300, 250));
        // The dialog has not been shown, so isVisible() would be false for any control.
        // isVisibleTo() asks whether the list would appear along with the dialog.
        EXPECT_FALSE(sangria.dlcbContasFinanceiras->isVisibleTo(&sangria));
        EXPECT_EQ(S(sangria.toolTip()), "Informe um Motivo para efetuar a operação");
    }
    int movimento = 0;
    // The row $1 now comes before cash, so a supply that simply took the first row would be booked
    // under the wrong form.
    WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
        EXPECT_EQ(S(f->windowTitle()), "Suprimento");
        EXPECT_FALSE(f->dlcbFormasPgto->isEnabled());
        EXPECT_EQ(S(f->dlcbFormasPgto->currentText()), "00 - DINHEIRO");
        EXPECT_EQ(S(f->edtValorFormPgto->text()), "R$ 120,00");
        Preencher(f, QStringLiteral("50"), QStringLiteral("RESERVA"), QStringLiteral("TROCO DO DIA"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    m_log->Limpar();
    EXPECT_TRUE(shell::LancarSuprimento());
    EXPECT_TRUE(operador.ran);
    EXPECT_FALSE(operador.timedOut);
    EXPECT_TRUE(m_avisos.isEmpty()) << S(m_avisos.join(u'|'));
    // Booked under cash, the running amounts of cash and of the supply totaliser.
    EXPECT_EQ(J(CommittedRows("select COD_OP, PAGAMENTO, DESCRICAO, OPERACAO, cast(cast(NVALORRECEBIDO as "
                              "numeric(15,2)) as varchar(20)), ICODUSUARIO from MOVCAIXA where COD_OP = '49'")),
              J({"49|00|TROCO DO DIA|E|50.00|5"}));
    // Cash goes from 120 to 170 and the supply total 95 from 0 to 50. Card and the withdrawal
    // total stay as they were.
    EXPECT_EQ(J(EmCaixa()), J({"00|170.00", "02|30.00", "94|0.00", "95|50.00"}));
    EXPECT_EQ(J(CommittedRows("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from CAIXA_FP where "
                              "PAGAMENTO = '$1'")),
              J({"7.00"}));
    // The 50 came out of RESERVA, which held exactly 50 and may go down to zero.
    EXPECT_EQ(S(Saldo(2)), "0.00");
    // The account's side of the movement: the amount is negative with operation D, and the form of
    // payment is recorded.
    EXPECT_EQ(J(CommittedRows("select CONTA_ID, DESCRICAO, cast(VALOR as varchar(20)), OPERACAO, ACODUSUARIO, "
                              "FORMAPGTO from HISTORICOCONTAS where CONTA_ID = 2")),
              J({"2|Suprimento - Caixa No: 3 - TROCO DO DIA|-50.00|D|5|00"}));
    // The id is given by the database, so it is read back to build the log line expected below.
    movimento = CommittedRows("select ID from MOVCAIXA where COD_OP = '49'").value(0).toInt();
    const QString recibo = QString::fromLatin1(Impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("SUPRIMENTO"))) << S(recibo);
    EXPECT_TRUE(recibo.contains(QStringLiteral("Forma Pagamento : 00-DINHEIRO"))) << S(recibo);
    EXPECT_TRUE(recibo.contains(QStringLiteral("Motivo          : TROCO DO DIA"))) << S(recibo);
    EXPECT_TRUE(recibo.contains(QStringLiteral("Operador(a)     : 005-OPERADOR"))) << S(recibo);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info,
                              QStringLiteral("Lançamento de suprimento registrado. (No. Caixa: 3, Movimento: %1, "
                                             "Valor: 50,00)")
                                  .arg(movimento)));
}

// The withdrawal takes the form the operator picks out of the till into the account.
TEST_P(MovimentoCaixaTest, AWithdrawalOfTheWholeFormGoesIntoTheAccount)
{
    // Picks card instead of the first row and takes out all of its 30,00, the highest amount the
    // OK rule lets through.
    WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
        f->dlcbFormasPgto->setFocus();
        QTest::keyClick(f->dlcbFormasPgto, Qt::Key_Down);
        EXPECT_EQ(S(f->edtValorFormPgto->text()), "R$ 30,00");
        Preencher(f, QStringLiteral("30"), QStringLiteral("RESERVA"), QStringLiteral("CARTOES"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSangria());
    EXPECT_TRUE(operador.ran);
    EXPECT_EQ(J(CommittedRows("select COD_OP, PAGAMENTO, DESCRICAO, OPERACAO, cast(cast(NVALORRECEBIDO as "
                              "numeric(15,2)) as varchar(20)) from MOVCAIXA where COD_OP = '50'")),
              J({"50|02|CARTOES|S|30.00"}));
    // Card drops to 0 while the withdrawal total 94 rises to 30. Cash is untouched, so the
    // movement followed the chosen form.
    EXPECT_EQ(J(EmCaixa()), J({"00|120.00", "02|0.00", "94|30.00", "95|0.00"}));
    EXPECT_EQ(S(Saldo(2)), "80.00");
    // The counterpart of the supply's entry: a positive amount with operation R, and no form of
    // payment on the row.
    EXPECT_EQ(J(CommittedRows("select DESCRICAO, cast(VALOR as varchar(20)), OPERACAO, FORMAPGTO from "
                              "HISTORICOCONTAS where CONTA_ID = 2")),
              J({"Sangria - Caixa No: 3 - CARTOES|30.00|R|<null>"}));
    const QString recibo = QString::fromLatin1(Impresso());
    EXPECT_TRUE(recibo.contains(QStringLiteral("SANGRIA"))) << S(recibo);
    EXPECT_TRUE(recibo.contains(QStringLiteral("Forma Pagamento : 02-CARTAO DE CREDITO"))) << S(recibo);

    // Cancelled: nothing recorded, nothing printed.
    QFile::remove(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
    WhenModal<TfrmDlgMovimentCx> desiste([&](TfrmDlgMovimentCx* f) {
        Preencher(f, QStringLiteral("10"), QStringLiteral("RESERVA"), QStringLiteral("X"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Escape);
    });
    EXPECT_FALSE(shell::LancarSangria());
    EXPECT_TRUE(desiste.ran);
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '50'"), 1);
    EXPECT_TRUE(Impresso().isEmpty());

    // The facade's operations are the same ones.
    WhenModal<TfrmDlgMovimentCx> pelaFachada([&](TfrmDlgMovimentCx* f) {
        EXPECT_EQ(S(f->windowTitle()), "Sangria");
        Preencher(f, QStringLiteral("20"), QStringLiteral("RESERVA"), QStringLiteral("FACHADA"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    shell::CreateSistemaPDV().LancarSangria();
    shell::FreeSistemaPDV();
    EXPECT_TRUE(pelaFachada.ran);
    // Nobody picked a form the second time, so it was booked under 00, the first row of this list.
    EXPECT_EQ(J(CommittedRows("select PAGAMENTO, DESCRICAO from MOVCAIXA where COD_OP = '50' order by ID")),
              J({"02|CARTOES", "00|FACHADA"}));
    EXPECT_TRUE(Impresso().contains("FACHADA"));
}

// The account's history keeps the first 50 characters of prefix, station, " - " and reason;
// the till movement and the receipt keep the whole reason.
TEST_P(MovimentoCaixaTest, OnlyTheAccountHistoryIsCutTo50Characters)
{
    // 60 characters, too long for the account's history behind either prefix.
    const QString longo = QStringLiteral("DEPOSITO PARA TROCO DO TURNO DA TARDE CONFERIDO PELO GERENTE");
    // "Sangria - Caixa No: 3 - " takes 24 characters and leaves 26, three more than a supply has.
    // The cut is made by length alone: the third text ends in TUR and the second keeps its
    // trailing blank.
    const struct
    {
        bool sangria;
        QString motivo;
        QString historico;
    } casos[] = {
        {false, QStringLiteral("A"), QStringLiteral("Suprimento - Caixa No: 3 - A")},
        // 27 characters of prefix and station: 23 of the reason fit.
        {false, longo, QStringLiteral("Suprimento - Caixa No: 3 - DEPOSITO PARA TROCO DO ")},
        {true, longo, QStringLiteral("Sangria - Caixa No: 3 - DEPOSITO PARA TROCO DO TUR")},
        {true, QStringLiteral("12345678901234567890123456"), QStringLiteral("Sangria - Caixa No: 3 - 12345678901234567890123456")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(S(caso.motivo));
        EXPECT_EQ(shell::HistoricoMovimentoCaixa(caso.sangria, 3, caso.motivo), caso.historico);
        EXPECT_LE(caso.historico.size(), 50);
    }
    // Checks the literal itself: 24 plus 26 is exactly 50, so the last row of the table shows that
    // a text of the full length is not shortened.
    EXPECT_EQ(QStringLiteral("Sangria - Caixa No: 3 - 12345678901234567890123456").size(), 50);

    WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
        Preencher(f, QStringLiteral("10"), QStringLiteral("CAIXA"), longo);
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSuprimento());
    EXPECT_EQ(J(CommittedRows("select DESCRICAO from HISTORICOCONTAS where CONTA_ID = 1 and OPERACAO = 'D' and "
                              "DESCRICAO starting with 'Suprimento'")),
              J({"Suprimento - Caixa No: 3 - DEPOSITO PARA TROCO DO "}));
    EXPECT_EQ(J(CommittedRows("select DESCRICAO from MOVCAIXA where COD_OP = '49'")), J({longo}));
    EXPECT_TRUE(QString::fromLatin1(Impresso()).contains(longo.left(40)));

    // Withdrawal flag, form, account, ledger account, reason and amount. The -1 stands for no
    // ledger account, the value the dialog returns when none is chosen.
    const shell::TMovimentoCaixa movimento{false, records::TCodigoPagamento::kDinheiro, Variant(kConta), Variant(-1), longo, 10};
    // Builds the receipt's data without booking anything. The 77 plays the movement's id and must
    // come back as cgo.
    const core::JsonValue doc = shell::DadosComprovanteMovimentoCaixa(movimento, 77, core::DateTime::now());
    EXPECT_EQ(doc.Texto(QStringLiteral("motivo")), longo);
    EXPECT_EQ(doc.Inteiro(QStringLiteral("cgo")), 77);
    EXPECT_EQ(doc.Texto(QStringLiteral("pgto.descricao")), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(doc.Inteiro(QStringLiteral("caixa.numero")), 3);
    EXPECT_EQ(doc.Inteiro(QStringLiteral("caixa.sessao")), salecore::Caixa().GetSessaoId().toInt());
    core::DateTime quando;
    EXPECT_TRUE(doc.DataHoraIso(QStringLiteral("data_hora"), quando));
}

// A movement of 0,01 or less is booked on the till and moves no account.
TEST_P(MovimentoCaixaTest, TheSmallestMovementsMoveNoAccount)
{
    // The cases build on one another: the supply of 0,02 lowers the balance to 999,98, and the
    // withdrawal of 0,02 at the end brings it back to 1000,00. The rows in between must leave it
    // alone, so their order can't be changed without new balances.
    const struct
    {
        bool sangria;
        double valor;
        const char* saldo;
    } casos[] = {
        {false, 0.01, "1000.00"},
        {false, 0.02, "999.98"},
        {true, 0, "999.98"},
        {true, 0.01, "999.98"},
        {true, 0.02, "1000.00"},
    };
    int movimentos = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.valor) + (caso.sangria ? " sangria" : " suprimento"));
        const shell::TMovimentoCaixa m{caso.sangria, records::TCodigoPagamento::kDinheiro, Variant(kConta), Variant(-1),
                                       QStringLiteral("PEQUENO"), caso.valor};
        // Goes past the dialog, whose OK rule has no part in this test.
        shell::RegistrarMovimentoCaixa(m, core::DateTime::now());
        ++movimentos;
        // The till counts each case, including the withdrawal of 0, whether or not the account
        // moved.
        EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP in ('49', '50')"), movimentos);
        EXPECT_EQ(S(CommittedRows("select cast(SALDO as varchar(20)) from CONTAS where ID = 1").value(0)),
                  caso.saldo);
    }
    // Two history rows, one for each 0,02. The other three amounts left no trace on the account.
    EXPECT_EQ(CommittedCount("HISTORICOCONTAS where DESCRICAO containing 'PEQUENO'"), 2);
}

// An account rule or an account gone refuses the whole unit: no movement, no running amount.
TEST_P(MovimentoCaixaTest, AnAccountRefusalRollsTheWholeUnitBack)
{
    // The block is committed before any movement is tried, so the refusal comes from the account
    // as it is stored.
    ExecCommittedAll({
        "update CONTAS set BLOQUEADA = 'T', MOTIVO = 'AUDITORIA' where ID = 2",
    });
    // Two refusals come from the account's own rules and arrive as EContaError. The account that
    // doesn't exist is a validation error with a fixed text.
    const struct
    {
        bool sangria;
        int conta;
        double valor;
    } casos[] = {
        {true, 2, 10},    // blocked: takes no credit
        {false, 1, 1500}, // above the balance, no negative balance allowed
        {false, 999, 10}, // gone
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.conta) + (caso.sangria ? " sangria" : " suprimento"));
        const shell::TMovimentoCaixa m{caso.sangria, records::TCodigoPagamento::kDinheiro, Variant(caso.conta), Variant(-1),
                                       QStringLiteral("RECUSADO"), caso.valor};
        if (caso.conta == 999)
            EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { shell::RegistrarMovimentoCaixa(m, core::DateTime::now()); })),
                      "Conta inválida");
        else
            EXPECT_THROW(shell::RegistrarMovimentoCaixa(m, core::DateTime::now()), records::EContaError);
        // Two views of the same table: this one looks for rows left uncommitted in the default
        // transaction, the next one for rows that were committed. A unit of work only half undone
        // would show in the first.
        EXPECT_EQ(S(Ler("select count(*) from MOVCAIXA where COD_OP in ('49', '50')")), "0")
            << "nothing is left in the default transaction";
        EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP in ('49', '50')"), 0);
        // All four amounts are as SetUp left them, so the running totals were taken back along
        // with the movement.
        EXPECT_EQ(J(EmCaixa()), J({"00|120.00", "02|30.00", "94|0.00", "95|0.00"}));
        EXPECT_EQ(CommittedCount("HISTORICOCONTAS where DESCRICAO containing 'RECUSADO'"), 0);
    }
    // Checked after the loop: the refused 1500 did not lower account 1, and the blocked account 2
    // gained nothing.
    EXPECT_EQ(S(Saldo(1)), "1000.00");
    EXPECT_EQ(S(Saldo(2)), "50.00");
}

// Installation 4: a supply with a ledger account needs the cash account "1.1.01.01"; without
// it nothing at all is kept.
TEST_P(MovimentoCaixaTest, ALedgerSupplyWithoutTheCashLedgerAccountIsRolledBackWhole)
{
    Instalacao(4);
    records::RegistrarServicos();
    PlanoDeContas(false);
    WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
        Preencher(f, QStringLiteral("40"), QStringLiteral("RESERVA"), QStringLiteral("APORTE"));
        f->dlcbContasFinanceiras->setFocus();
        QTest::keyClicks(f->dlcbContasFinanceiras, QStringLiteral("4.2.1"));
        // The typed code must have chosen row 403. Without a ledger account no posting would be
        // tried and the test would miss its point.
        EXPECT_EQ(S(f->ContaFinanceiraEscolhida().toString()), "403");
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    // The exception leaves LancarSuprimento itself, so the callback runs to its end first and the
    // booking fails after the dialog has closed.
    EXPECT_EQ(MessageOf<core::ERecNotFoundError>([] { shell::LancarSuprimento(); }),
              core::Format(records::TContasContabeis::kMsgCICCNaoLocalizado, QStringLiteral("1.1.01.01")));
    EXPECT_TRUE(operador.ran);
    // The movement, the running amounts, the balance, the account history and the ledger are each
    // checked, because the unit of work writes to all of these and one rollback has to cover them.
    EXPECT_EQ(S(Ler("select count(*) from MOVCAIXA where COD_OP = '49'")), "0");
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '49'"), 0);
    EXPECT_EQ(J(EmCaixa()), J({"00|120.00", "02|30.00", "94|0.00", "95|0.00"}));
    EXPECT_EQ(S(Saldo(2)), "50.00");
    EXPECT_EQ(CommittedCount("HISTORICOCONTAS where CONTA_ID = 2"), 0);
    EXPECT_EQ(CommittedCount("CONTAS_CONTABEIS_TRANS"), 0);
    EXPECT_TRUE(Impresso().isEmpty()) << "no receipt for work rolled back";
}

// Installation 4: the ledger list per movement, the transfer box, and the postings.
TEST_P(MovimentoCaixaTest, LedgerAccountsTransferBoxAndPostings)
{
    Instalacao(4);
    records::RegistrarServicos();
    PlanoDeContas(true);
    const auto itens = [](QComboBox* c) {
        QStringList textos;
        for (int i = 0; i < c->count(); ++i)
            textos << c->itemText(i);
        return J(textos);
    };
    {
        TfrmDlgMovimentCx suprimento(0);
        suprimento.Preparar(QStringLiteral("00"));
        EXPECT_EQ(suprimento.size(), QSize(428, 310));
        // Sorted by name, not by code, so 4.2.1 comes before 4.1. The list holds the analytic
        // accounts below CICC 4 at any depth and leaves out the synthetic 4.2 and the unrelated 5.
        EXPECT_EQ(itens(suprimento.dlcbContasFinanceiras), "4.2.1 - APORTE DE SOCIO / 4.1 - TESOURARIA");
        EXPECT_EQ(S(suprimento.lblTransfDinheiro->text()), "Transferência de Dinheiro da Tesouraria para o Caixa?");
        TfrmDlgMovimentCx sangria(1);
        sangria.Preparar(QString());
        // A withdrawal draws from the expenses of CICC 3, so none of the supply's accounts appear
        // here.
        EXPECT_EQ(itens(sangria.dlcbContasFinanceiras), "3.1 - RETIRADA");
        EXPECT_EQ(S(sangria.lblTransfDinheiro->text()), "Transferência de Dinheiro do Caixa para Tesouraria?");
    }

    // Unchecked box and no ledger account: OK stays disabled; checking it enables OK, locks
    // the list and books no posting.
    WhenModal<TfrmDlgMovimentCx> transferencia([&](TfrmDlgMovimentCx* f) {
        // Amount, account and reason are all in place, which leaves the ledger choice as the one
        // thing still missing.
        Preencher(f, QStringLiteral("20"), QStringLiteral("RESERVA"), QStringLiteral("TRANSF"));
        EXPECT_FALSE(f->btnOk->isEnabled());
        EXPECT_EQ(S(f->lblDica->text()), "Escolha a conta financeira ou marque a transferência de dinheiro");
        // A chosen ledger account, then Delete clears it again.
        f->dlcbContasFinanceiras->setFocus();
        QTest::keyClicks(f->dlcbContasFinanceiras, QStringLiteral("4.1"));
        EXPECT_TRUE(f->btnOk->isEnabled());
        // The list has no empty row to go back to, so Delete is the way to undo a choice, and OK
        // must be disabled again with it.
        QTest::keyClick(f->dlcbContasFinanceiras, Qt::Key_Delete);
        EXPECT_EQ(f->dlcbContasFinanceiras->currentIndex(), -1);
        EXPECT_FALSE(f->btnOk->isEnabled());
        f->chkTransfDinheiro->setFocus();
        QTest::keyClick(f->chkTransfDinheiro, Qt::Key_Space);
        EXPECT_TRUE(f->chkTransfDinheiro->isChecked());
        EXPECT_FALSE(f->dlcbContasFinanceiras->isEnabled());
        EXPECT_TRUE(f->btnOk->isEnabled());
        // With the box checked the dialog reports -1, and no posting is made for the movement.
        EXPECT_EQ(S(f->ContaFinanceiraEscolhida().toString()), "-1");
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSuprimento());
    EXPECT_TRUE(transferencia.ran);
    EXPECT_EQ(CommittedCount("CONTAS_CONTABEIS_TRANS"), 0);
    // 50 less the 20 of the transfer: the shop's account still moves, though the ledger does not.
    EXPECT_EQ(S(Saldo(2)), "30.00");

    // With ledger accounts: the supply debits the cash account, the withdrawal credits it.
    WhenModal<TfrmDlgMovimentCx> suprimento([&](TfrmDlgMovimentCx* f) {
        // With 30 left in RESERVA the 15 fits. The balance rule applies to supplies with a ledger
        // account too.
        Preencher(f, QStringLiteral("15"), QStringLiteral("RESERVA"), QStringLiteral("APORTE"));
        f->dlcbContasFinanceiras->setFocus();
        QTest::keyClicks(f->dlcbContasFinanceiras, QStringLiteral("4.2.1"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSuprimento());
    WhenModal<TfrmDlgMovimentCx> sangria([&](TfrmDlgMovimentCx* f) {
        Preencher(f, QStringLiteral("5"), QStringLiteral("RESERVA"), QStringLiteral("RETIRADA DO DONO"));
        f->dlcbContasFinanceiras->setFocus();
        QTest::keyClicks(f->dlcbContasFinanceiras, QStringLiteral("3.1"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSangria());
    EXPECT_TRUE(sangria.ran);
    // The columns are debit, then credit. The supply debits cash 110 against 403; the withdrawal
    // debits expense 301 against cash 110.
    EXPECT_EQ(J(CommittedRows("select t.DESCRICAO, l.CONTA_DEB_ID, l.CONTA_CRED_ID, cast(cast(l.VALOR as "
                              "numeric(15,2)) as varchar(20)), coalesce(l.STATUS, '') from CONTAS_CONTABEIS_LANC l "
                              "join CONTAS_CONTABEIS_TRANS t on t.ROW_ID = l.TRANSACAO_ID order by l.ROW_ID")),
              J({"APORTE|110|403|15.00|M", "RETIRADA DO DONO|301|110|5.00|M"}));
    // Three movements add up: cash is 120 + 20 + 15 - 5 = 150, the supply total is 20 + 15 = 35
    // and the withdrawal total is 5. The transfer counts here although it has no posting.
    EXPECT_EQ(J(EmCaixa()), J({"00|150.00", "02|30.00", "94|5.00", "95|35.00"}));
}

// A receipt that does not print leaves the movement committed.
TEST_P(MovimentoCaixaTest, AReceiptThatFailsKeepsTheMovement)
{
    // Makes a directory with the name of the printer's output file, so opening that file for
    // writing fails. The assertion guards the premise of the test.
    ASSERT_TRUE(QDir().mkpath(m_saida + QStringLiteral("/ImpressoraCaixa.prn")));
    WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
        Preencher(f, QStringLiteral("10"), QStringLiteral("CAIXA"), QStringLiteral("SEM PAPEL"));
        QTest::keyClick(f->edtMotivo, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::LancarSuprimento());
    EXPECT_FALSE(operador.timedOut);
    // Exactly one question: after the No the receipt is given up, and LancarSuprimento has still
    // returned true.
    EXPECT_EQ(m_perguntas.size(), 1) << "the question to try again, answered No";
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '49' and DESCRICAO = 'SEM PAPEL'"), 1);
    const int id = CommittedRows("select ID from MOVCAIXA where COD_OP = '49'").value(0).toInt();
    // A receipt that was not printed is a warning, not an error, and names the movement so that it
    // can be found again.
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn,
                              QStringLiteral("O comprovante de suprimento não foi impresso. (No. Caixa: 3, "
                                             "Movimento: %1)")
                                  .arg(id)));
}

TEST_P(MovimentoCaixaTest, EachDialogIsRenderedToAPicture)
{
    // Both back ends would write the same file at once.
    if (!GetParam().server.isEmpty())
        GTEST_SKIP() << "one picture is enough";
    // An assertion that fails in here leaves only the lambda; the test goes on with the next
    // picture.
    const auto render = [&](TfrmDlgMovimentCx& f, const QString& nome) {
        ASSERT_TRUE(controls_test::ShowActive(f));
        // The three pictures come from the same form, so a suffix is needed to tell their names
        // apart.
        shelltest::Retratar(f, f.objectName() + u'-' + nome);
        f.hide();
    };
    {
        TfrmDlgMovimentCx f(0);
        f.Preparar(QStringLiteral("00"));
        render(f, QStringLiteral("suprimento"));
    }
    {
        TfrmDlgMovimentCx f(1);
        f.Preparar(QString());
        // Shown before it is filled in, because typing needs the focus of an active window.
        // render() then shows it a second time.
        ASSERT_TRUE(controls_test::ShowActive(f));
        Preencher(&f, QStringLiteral("50"), QStringLiteral("CAIXA"), QStringLiteral("RECOLHIMENTO"));
        render(f, QStringLiteral("sangria"));
    }
    // The first two pictures show the small layout, so the change of installation has to come
    // after them.
    Instalacao(4);
    PlanoDeContas(true);
    {
        TfrmDlgMovimentCx f(0);
        f.Preparar(QStringLiteral("00"));
        render(f, QStringLiteral("suprimento-contabil"));
    }
}

} // namespace
