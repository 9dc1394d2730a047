// The amounts typed at the till's supply, withdrawal and expense, by real key events through
// the options menu's operations on both databases: a negative one (a minus sign, "-0" too) or
// one above the ceiling the money columns keep is refused with its message and writes nothing
// (no movement, no balance, no expense number spent); the accepted ones are stored to the cent.
// The supply dialog refusing an amount above the ceiling is pictured.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "../salecore/CaixaSessaoFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "Retrato.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "salecore/Caixa.h"
#include "shell/DlgLanDespesas.h"
#include "shell/DlgMovimentCx.h"
#include "shell/Dm1.h"
#include "shell/LancamentoDespesa.h"
#include "shell/MovimentoCaixa.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using shell::TfrmDlgLanDespesas;
using shell::TfrmDlgMovimentCx;

// Runs the same kind of amount table through supply, withdrawal and expense and compares what each
// case leaves in the database. Before each case Saldos sets the cash and the account to known
// values, so a result never depends on the case before it; then the dialog is driven by keys
// inside its modal loop. An empty refusal text marks an accepted case, and the return value, the
// notices and the rows are all judged by it. The constant is the largest amount with thirteen
// whole digits and two decimals.
const char* const kTeto = "9999999999999.99";

// One amount typed: empty `recusa` when it is accepted, `gravado` the amount then stored.
struct TCaso
{
    // Typed with a decimal comma, whereas gravado has the decimal point of the database text.
    // Refused cases have a null gravado, which must not be read as an amount.
    const char* digitado;
    QString recusa;
    const char* gravado;
};

class LimitesValorCaixaTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        ImpressoraCaixaEmPasta();
        CaixaSessaoFixture::SetUp();
        ExecCommittedAll({
            "insert into CATEGORIA (ACODCATEGORIA, ADESCRICAO) values (2, 'LIMPEZA')",
            "insert into CENTRO_CUSTOS (ID, CODIGO, DESCRICAO) values (30, 10, 'ENTREGAS')",
        });
        salecore::CreateCaixa();
        // Opened with no cash, as Saldos sets the balance again for each case.
        salecore::Caixa().AbrirCaixaEmEstagios(kConta, 0);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
        m_mensagens->observar = [this](const testutil::TMensagemOperador& m) {
            if (!m.pergunta)
                m_avisos << m.texto;
        };
        // An expense booked without a receipt generator raises a notice, which would break the
        // check that accepted amounts raise none.
        core::RegistrarServico(shell::kGeradorComprovanteDespesa,
                               [](const core::JsonValue&) { return QStringLiteral("DESPESA\r\n"); });
    }

    void TearDown() override
    {
        core::RemoverServico(shell::kGeradorComprovanteDespesa);
        CaixaSessaoFixture::TearDown();
    }

    // What the cash form holds in the session and the shop account's balance, before a case.
    void Saldos(const char* dinheiro, const char* conta)
    {
        // The amounts go into the SQL as text, with no conversion through a floating-point number
        // that might change the cents.
        ExecCommittedAll({QStringLiteral("update CAIXA_FP set VALOR_EM_CX = %1 where PAGAMENTO = '00'")
                              .arg(QLatin1String(dinheiro)),
                          QStringLiteral("update CONTAS set SALDO = %1 where ID = %2").arg(QLatin1String(conta)).arg(kConta)});
    }

    static void Digitar(QLineEdit* edit, const QString& texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    // Wraps a column so that it compares as text with two decimals, for example 0.00, whatever
    // type the column has.
    static QString Valor(const QString& coluna) { return QStringLiteral("cast(cast(%1 as numeric(15,2)) as varchar(20))").arg(coluna); }

    // The supply or withdrawal dialog by keys: the amount, the account, the reason, Enter.
    // A refusal is read on the dialog and told again by Enter; Esc then cancels it.
    bool Movimento(bool sangria, const TCaso& c, const QString& retrato = QString())
    {
        // Both operations share this dialog, so one callback serves them; it runs while the call
        // further down waits for the dialog to close.
        WhenModal<TfrmDlgMovimentCx> operador([&](TfrmDlgMovimentCx* f) {
            Digitar(f->edtValorMov, QString::fromLatin1(c.digitado));
            f->dlcbContas->setFocus();
            // The account is chosen by typing its name into the combo, and it is filled in before
            // any check so that the amount alone decides.
            QTest::keyClicks(f->dlcbContas, QStringLiteral("CAIXA"));
            Digitar(f->edtMotivo, QStringLiteral("TROCO"));
            if (c.recusa.isEmpty()) {
                EXPECT_TRUE(f->btnOk->isEnabled()) << f->lblDica->text().toStdString();
                QTest::keyClick(f->edtMotivo, Qt::Key_Return);
                // Enter has accepted the dialog, so nothing below may expect it to be open.
                return;
            }
            EXPECT_EQ(f->lblDica->text(), c.recusa);
            EXPECT_FALSE(f->btnOk->isEnabled());
            QTest::keyClick(f->edtMotivo, Qt::Key_Return);
            // The whole list is compared, so the refusal must be told exactly once, even though OK
            // is disabled.
            EXPECT_EQ(m_avisos, QStringList{c.recusa});
            EXPECT_TRUE(f->isVisible()) << "the dialog stays open";
            if (!retrato.isEmpty()) {
                // Puts the focus back on the amount for the picture, since the reason field had it
                // for the Enter.
                f->edtValorMov->setFocus();
                shelltest::Retratar(*f, retrato);
            }
            // Closes the refused dialog; without it the modal loop would go on and the call that
            // opened it would not return.
            QTest::keyClick(f->edtMotivo, Qt::Key_Escape);
        });
        const bool lancado = sangria ? shell::LancarSangria() : shell::LancarSuprimento();
        EXPECT_TRUE(operador.ran);
        EXPECT_FALSE(operador.timedOut);
        return lancado;
    }

    QStringList m_avisos;
    testutil::TMensagensTemporarias m_mensagens;
};

PDV_DB_BACKENDS(LimitesValorCaixaTest);

QString Negativo()
{
    return TfrmDlgMovimentCx::kMsgValorNegativo;
}

QString AcimaMovimento()
{
    return core::MensagemValorAcimaDoMaximo(salecore::kCampoValorMovimentoCaixa);
}

// A supply from the shop account that holds the ceiling.
TEST_P(LimitesValorCaixaTest, SupplyAmounts)
{
    // 10000000000000,00 is one cent above the ceiling. The minus sign is judged before the value,
    // so -0 gets the negative message and not the one for zero. A plain 0 is refused here, while a
    // withdrawal of 0 is accepted.
    const TCaso casos[] = {
        {"9999999999999,99", {}, kTeto},
        {"10000000000000,00", AcimaMovimento(), nullptr},
        {"99999999999,99", {}, "99999999999.99"},
        {"-10,00", Negativo(), nullptr},
        {"-0", Negativo(), nullptr},
        {"0", TfrmDlgMovimentCx::kMsgSuprimentoZero, nullptr},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.digitado);
        m_avisos.clear();
        // With the cash at 0, what the session holds afterwards is the supplied amount itself, and
        // the account can cover even the ceiling.
        Saldos("0", kTeto);
        // Counted anew for each case, because accepted cases leave their rows behind.
        const int movimentos = CommittedCount(QStringLiteral("MOVCAIXA"));
        const int historicos = CommittedCount(QStringLiteral("HISTORICOCONTAS"));
        // One picture (embedded run): the refusal above the ceiling, the focus on the amount.
        const bool retratar = !IsServer() && c.recusa == AcimaMovimento();
        const bool lancado = Movimento(false, c, retratar ? QStringLiteral("suprimento_acima_do_teto") : QString());
        EXPECT_EQ(lancado, c.recusa.isEmpty());
        if (!lancado) {
            EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA")), movimentos);
            EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), historicos);
            // The account is written as 1 here, while Saldos uses kConta; the two must stay the
            // same account.
            EXPECT_EQ(CommittedRows(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = 1")),
                      QStringList{kTeto});
            continue;
        }
        EXPECT_TRUE(m_avisos.isEmpty()) << m_avisos.join(u'|').toStdString();
        const QString gravado = QString::fromLatin1(c.gravado);
        // The highest ID among the movements with code 49 is the supply just made.
        EXPECT_EQ(CommittedRows(QStringLiteral("select %1 from MOVCAIXA where ID = (select max(ID) from MOVCAIXA "
                                               "where COD_OP = '49')")
                                    .arg(Valor(QStringLiteral("NVALORRECEBIDO")))),
                  QStringList{gravado});
        EXPECT_EQ(CommittedRows(QStringLiteral("select %1 from CAIXA_FP where PAGAMENTO = '00'")
                                    .arg(Valor(QStringLiteral("VALOR_EM_CX")))),
                  QStringList{gravado});
        // The account's history holds the amount with a minus sign, as the money left the account:
        // a supply of 99999999999,99 is stored there as -99999999999.99.
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(VALOR as varchar(20)) from HISTORICOCONTAS where ID = "
                                               "(select max(ID) from HISTORICOCONTAS)")),
                  QStringList{QLatin1Char('-') + gravado});
    }
}

// A withdrawal of cash the session holds up to the ceiling, into the shop account.
TEST_P(LimitesValorCaixaTest, WithdrawalAmounts)
{
    // Zero is accepted for a withdrawal and still writes a movement, of 0.00.
    const TCaso casos[] = {
        {"9999999999999,99", {}, kTeto},
        {"10000000000000,00", AcimaMovimento(), nullptr},
        {"99999999999,99", {}, "99999999999.99"},
        {"-10,00", Negativo(), nullptr},
        {"-0", Negativo(), nullptr},
        {"0", {}, "0.00"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.digitado);
        m_avisos.clear();
        // The reverse of the supply: the cash starts at the ceiling and the account at 0, so the
        // account ends up with exactly the amount withdrawn.
        Saldos(kTeto, "0");
        const int movimentos = CommittedCount(QStringLiteral("MOVCAIXA"));
        const bool lancado = Movimento(true, c);
        EXPECT_EQ(lancado, c.recusa.isEmpty());
        // A refused case has no stored amount and must leave the account at its starting 0.00, so
        // the same balance check serves both outcomes.
        const QString gravado = QString::fromLatin1(c.gravado ? c.gravado : "0.00");
        EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA")), movimentos + (lancado ? 1 : 0));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = 1")),
                  QStringList{gravado});
        if (!lancado)
            continue;
        EXPECT_TRUE(m_avisos.isEmpty()) << m_avisos.join(u'|').toStdString();
        EXPECT_EQ(CommittedRows(QStringLiteral("select %1 from MOVCAIXA where ID = (select max(ID) from MOVCAIXA "
                                               "where COD_OP = '50')")
                                    .arg(Valor(QStringLiteral("NVALORRECEBIDO")))),
                  QStringList{gravado});
    }
}

// An expense paid from cash the till holds up to the ceiling: the refused ones spend no
// expense number, so the accepted ones are numbered 1 and 2.
TEST_P(LimitesValorCaixaTest, ExpenseAmounts)
{
    // Negative and excessive amounts use the shared messages with the expense field's name in
    // them, while zero has a message of the dialog's own.
    const TCaso casos[] = {
        {"9999999999999,99", {}, kTeto},
        {"10000000000000,00", core::MensagemValorAcimaDoMaximo(shell::kCampoValorDespesa), nullptr},
        {"99999999999,99", {}, "99999999999.99"},
        {"-10,00", core::Format(core::kMsgNumeroNegativo, shell::kCampoValorDespesa), nullptr},
        {"-0", core::Format(core::kMsgNumeroNegativo, shell::kCampoValorDespesa), nullptr},
        {"0", TfrmDlgLanDespesas::kMsgValorDespesaZero, nullptr},
    };
    // Grows with each accepted case and is compared with the whole table after every case, so a
    // refused amount that left a row or used up a number would show.
    QStringList gravados;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.digitado);
        m_avisos.clear();
        Saldos(kTeto, "0");
        const int movimentos = CommittedCount(QStringLiteral("MOVCAIXA"));
        WhenModal<TfrmDlgLanDespesas> operador([&](TfrmDlgLanDespesas* f) {
            Digitar(f->edtDescricao, QStringLiteral("COMPRA DE GELO"));
            Digitar(f->edtNumDoc, QStringLiteral("NF-1"));
            f->dlcbCategoria->setFocus();
            f->dlcbCategoria->setCurrentIndex(f->dlcbCategoria->findText(QStringLiteral("LIMPEZA")));
            Digitar(f->edtCodCentroCustos, QStringLiteral("10"));
            // Typed last, with the other fields already valid, so a refusal can only come from the
            // amount.
            Digitar(f->edtValor, QString::fromLatin1(c.digitado));
            QTest::keyClick(f->edtValor, Qt::Key_Return, Qt::ControlModifier);
            // The accepted expense closes the dialog, so the checks of a refusal are skipped.
            if (c.recusa.isEmpty())
                return;
            EXPECT_EQ(m_avisos, QStringList{c.recusa});
            EXPECT_TRUE(f->isVisible()) << "the dialog stays open";
            EXPECT_EQ(f->focusWidget(), f->edtValor) << "back on the value";
            QTest::keyClick(f->edtValor, Qt::Key_Escape);
        });
        const bool lancado = shell::LancarDespesa();
        EXPECT_TRUE(operador.ran);
        EXPECT_FALSE(operador.timedOut);
        EXPECT_EQ(lancado, c.recusa.isEmpty());
        // An accepted expense adds exactly one till movement, and a refused one adds none.
        EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA")), movimentos + (lancado ? 1 : 0));
        if (lancado) {
            EXPECT_TRUE(m_avisos.isEmpty()) << m_avisos.join(u'|').toStdString();
            // Builds the expected row from the next number and the amount: 1|9999999999999.99
            // first, then 2|99999999999.99, although a refused case lies between them.
            gravados << QString::number(gravados.size() + 1) + u'|' + QString::fromLatin1(c.gravado);
        }
        EXPECT_EQ(CommittedRows(QStringLiteral("select NUMERO || '|' || %1 from DESPESAS order by NUMERO")
                                    .arg(Valor(QStringLiteral("VALOR")))),
                  gravados);
    }
    // The payments and the till movements must hold the same two amounts in the same order as the
    // expenses.
    EXPECT_EQ(CommittedRows(QStringLiteral("select %1 from DESPESAS_PGTOS order by DESPESA_ID").arg(Valor(QStringLiteral("VALOR")))),
              (QStringList{kTeto, "99999999999.99"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select %1 from MOVCAIXA where COD_OP = '82' order by ID")
                                .arg(Valor(QStringLiteral("NVALORRECEBIDO")))),
              (QStringList{kTeto, "99999999999.99"}));
}

} // namespace
