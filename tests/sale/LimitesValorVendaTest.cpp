// The amounts typed at the sale screen, by real key events on both databases: a cash payment,
// a discount and a quantity that sizes the item's money are refused with their message when
// negative (a minus sign, "-0" too) or above the ceiling the money columns keep, and nothing
// of them reaches the stored sale; the accepted ones are stored to the cent.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/Format.h"
#include "core/LimiteValor.h"
#include "platform/DataSet.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/SessaoVenda.h"
#include "tests/sale/FechamentoFixture.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using salecore::TfrmVendaState;

QString Negativo(const QString& campo)
{
    return core::Format(core::kMsgNumeroNegativo, campo);
}

class LimitesValorVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento();
        // No company limit gets in the way of the ceiling.
        m_caixa->config.maiorDescUnit = 100;
        m_caixa->config.maiorDescGlobal = 100;
    }

    // F9 on the paid sale, then the next sale's timer as it fires after the success screen;
    // the stored document's id.
    QString Fechar()
    {
        Tecla(Qt::Key_F9);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        m_form->Timer2Timer();
        QApplication::processEvents();
        return Gravado(QStringLiteral("select max(ID) from NOTAS"));
    }

    QStringList Pagamentos(const QString& nota) const
    {
        return CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) from NOTAS_PGTOS "
                                            "where NOTA_ID = %1 order by PGTO_ID")
                                 .arg(nota));
    }
};

PDV_DB_BACKENDS(LimitesValorVendaTest);

// One rice of 42,30 paid in cash with each amount: a refused one leaves the sale unpaid and
// waiting for the amount, so the amount due (Enter on an empty line) then closes it with no
// trace of the refused one; an accepted one is stored with its change to the cent.
TEST_P(LimitesValorVendaTest, CashAmountsAreRefusedWhenNegativeOrAboveTheCeiling)
{
    const QString acima = core::MensagemValorAcimaDoMaximo(salecore::kCampoValorPagamento);
    const struct
    {
        const char* digitado;
        QString recusa;       // empty: accepted
        QStringList gravados; // the sale's payment rows
    } casos[] = {
        {"9999999999999,99", {}, {"00|42.30", "80|9999999999957.69"}},
        {"10000000000000", acima, {"00|42.30"}},
        {"10000000000000,00", acima, {"00|42.30"}},
        {"99999999999,99", {}, {"00|42.30", "80|99999999957.69"}},
        {"-10,00", Negativo(salecore::kCampoValorPagamento), {"00|42.30"}},
        {"-0", Negativo(salecore::kCampoValorPagamento), {"00|42.30"}},
        {"0", QStringLiteral("Valor do pagamento inválido. Não pode ser zero"), {"00|42.30"}},
        {"42,30", {}, {"00|42.30"}},
    };
    sale::TfrmVenda& form = Criar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        Digitar(QStringLiteral("12"));
        Tecla(Qt::Key_F5);
        const int movimentos = CommittedCount(QStringLiteral("MOVCAIXA"));
        Digitar(QString::fromLatin1(c.digitado));
        if (!c.recusa.isEmpty()) {
            EXPECT_EQ(m_erros, QStringList{c.recusa});
            m_erros.clear();
            EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
            EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsEmPagamento);
            EXPECT_TRUE(form.Controlador().Entrada().isEmpty()) << "the refused amount is gone from the line";
            EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA")), movimentos);
            // The sale is as it was: the amount due pays it.
            Tecla(Qt::Key_Return);
        }
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        ASSERT_EQ(form.Controlador().State(), TfrmVendaState::vsPagamentoRealizado);
        const QString nota = Fechar();
        EXPECT_EQ(Pagamentos(nota), c.gravados);
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(NVALORRECEBIDO as numeric(15,2)) || '' from MOVCAIXA "
                                               "where NOTA_ID = %1 and PAGAMENTO = '00' and OPERACAO = 'E'")
                                    .arg(nota)),
                  QStringList{"42.30"});
    }
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS")), static_cast<int>(std::size(casos)));
}

// Discounts by value and by percentage, on the subtotal (Ctrl+Alt+V, Ctrl+Alt+D) and on the
// item (Ctrl+V): a refused one keeps the prompt and Esc leaves it with no discount; the sale
// then closes and its stored discount is the accepted one alone.
TEST_P(LimitesValorVendaTest, DiscountsAreRefusedWhenNegativeOrAboveTheCeiling)
{
    const QString global = QStringLiteral("Desconto Global maior do que o desconto máximo permitido!");
    const QString acima = core::MensagemValorAcimaDoMaximo(salecore::kCampoValorDesconto);
    const struct
    {
        const char* nome;
        Qt::KeyboardModifiers modificadores;
        Qt::Key tecla;
        const char* digitado;
        QString recusa;      // empty: accepted
        const char* gravado; // NOTAS.NVALORDESC, the item's NVALORDESC
    } casos[] = {
        {"teto", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "9999999999999,99", global, "0.00|0.00"},
        {"teto mais um centavo", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "10000000000000,00", acima,
         "0.00|0.00"},
        {"onze digitos", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "99999999999,99", global, "0.00|0.00"},
        {"negativo", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "-10,00", Negativo(salecore::kCampoValorDesconto),
         "0.00|0.00"},
        {"menos zero", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "-0", Negativo(salecore::kCampoValorDesconto),
         "0.00|0.00"},
        {"zero", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "0", {}, "0.00|0.00"},
        {"valor", Qt::ControlModifier | Qt::AltModifier, Qt::Key_V, "2,30", {}, "2.30|0.00"},
        {"percentual negativo", Qt::ControlModifier | Qt::AltModifier, Qt::Key_D, "-5",
         Negativo(salecore::kCampoPercentualDesconto), "0.00|0.00"},
        {"percentual", Qt::ControlModifier | Qt::AltModifier, Qt::Key_D, "10", {}, "4.23|0.00"},
        {"item negativo", Qt::ControlModifier, Qt::Key_V, "-1,00", Negativo(salecore::kCampoValorDesconto), "0.00|0.00"},
        {"item acima do teto", Qt::ControlModifier, Qt::Key_V, "10000000000000", acima, "0.00|0.00"},
        {"item", Qt::ControlModifier, Qt::Key_V, "1,00", {}, "0.00|1.00"},
    };
    sale::TfrmVenda& form = Criar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Digitar(QStringLiteral("12"));
        QTest::keyClick(&form, c.tecla, c.modificadores);
        Digitar(QString::fromLatin1(c.digitado));
        if (!c.recusa.isEmpty()) {
            EXPECT_EQ(m_erros, QStringList{c.recusa});
            m_erros.clear();
            EXPECT_TRUE(form.Controlador().Entrada().isEmpty()) << "the refused amount is gone from the line";
            EXPECT_EQ(static_cast<double>(form.Venda().GetValorDesconto()), 0);
            EXPECT_EQ(static_cast<double>(form.Venda().Itens().Last()->GetValorDesconto()), 0);
            Tecla(Qt::Key_Escape);
        }
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        Tecla(Qt::Key_F5);
        Tecla(Qt::Key_Return);
        ASSERT_EQ(form.Controlador().State(), TfrmVendaState::vsPagamentoRealizado)
            << m_erros.join(u'\n').toStdString();
        const QString nota = Fechar();
        EXPECT_EQ(Gravado(QStringLiteral("select cast(n.NVALORDESC as numeric(15,2)) || '|' || "
                                         "cast(i.NVALORDESC as numeric(15,2)) from NOTAS n join NOTAS_ITEMS i on "
                                         "i.NOTA_ID = n.ID where n.ID = %1")
                              .arg(nota)),
                  QString::fromLatin1(c.gravado));
    }
}

// A quantity typed before "*" sizes the item's money: an item or a sale above the ceiling is
// refused and the sale keeps what it had; a sale up to it is sold, paid and stored exactly.
TEST_P(LimitesValorVendaTest, AQuantityIsRefusedWhenTheItemOrTheSaleWouldPassTheCeiling)
{
    sale::TfrmVenda& form = Criar();
    Digitar(QStringLiteral("99999999999999999999*13"));
    EXPECT_EQ(m_erros, QStringList{core::MensagemValorAcimaDoMaximo(salecore::kCampoTotalItem)});
    m_erros.clear();
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    Digitar(QStringLiteral("1000000000000*13"));
    EXPECT_EQ(m_erros, QStringList{core::MensagemValorAcimaDoMaximo(salecore::kCampoTotalItem)});
    m_erros.clear();
    EXPECT_EQ(form.Venda().Itens().Count(), 0);

    // 999.999.999.998 litres of 10,00, then one more: 9.999.999.999.990,00; two more would pass.
    Digitar(QStringLiteral("999999999998*13"));
    Digitar(QStringLiteral("13"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(form.Venda().Itens().Count(), 2);
    Digitar(QStringLiteral("2*13"));
    EXPECT_EQ(m_erros, QStringList{core::MensagemValorAcimaDoMaximo(salecore::kCampoTotalVenda)});
    m_erros.clear();
    EXPECT_EQ(form.Venda().Itens().Count(), 2);

    Tecla(Qt::Key_F5);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(form.Controlador().State(), TfrmVendaState::vsPagamentoRealizado) << m_erros.join(u'\n').toStdString();
    const QString nota = Fechar();
    EXPECT_EQ(Gravado(QStringLiteral("select cast(NTOTAL as numeric(15,2)) || '' from NOTAS where ID = %1").arg(nota)),
              "9999999999990.00");
    EXPECT_EQ(Pagamentos(nota), QStringList{"00|9999999999990.00"});
}

// A cheque's amount changed in the sale's cheque list (the cheque editor's grid writes there)
// is kept within the same limits; a refused one leaves the amount the cheque had.
TEST_P(LimitesValorVendaTest, AChequesAmountInTheChequeListIsKeptWithinTheLimits)
{
    sale::TfrmVenda& form = Criar();
    platform::TDataSet& cheques = form.Sessao().Cheques();
    cheques.Append();
    platform::TField& valor = cheques.FieldByName(QStringLiteral("Valor"));
    valor.SetAsFloat(42.30);
    const struct
    {
        const char* digitado;
        QString recusa; // empty: accepted
        double guardado;
    } casos[] = {
        {"9999999999999,99", {}, 9999999999999.99},
        {"10000000000000,00", core::MensagemValorAcimaDoMaximo(salecore::kCampoValorCheque), 9999999999999.99},
        {"99999999999,99", {}, 99999999999.99},
        {"-10,00", Negativo(salecore::kCampoValorCheque), 99999999999.99},
        {"0", {}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        QString recusa;
        try {
            valor.SetAsString(QString::fromLatin1(c.digitado));
        } catch (const core::EValidationError& e) {
            recusa = e.message();
        }
        EXPECT_EQ(recusa, c.recusa);
        EXPECT_EQ(valor.AsFloat(), c.guardado);
    }
    cheques.Cancel();
}

} // namespace
