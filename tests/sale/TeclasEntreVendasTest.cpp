// What is typed while a closing runs and ends (its final pause, then the second before the next
// sale) goes to the next sale once its screen is ready, in order; the closed sale gets none of
// it, an action key pressed then is refused with a beep, and a closing that keeps its sale says
// what it set aside (embedded and through the server).
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/platform/DbTestSupport.h"
#include "tests/sale/FechamentoFixture.h"

namespace {

class TeclasEntreVendasTest : public FechamentoFixture
{
protected:
    void SetUp() override { SetUpFechamento(); }

    // Types `texto` at the first moment the closing started by F9 is under way.
    void F9DigitandoDurante(const QString& texto)
    {
        bool digitou = false;
        QTimer durante;
        QObject::connect(&durante, &QTimer::timeout, [&] {
            if (digitou || m_form->Controlador().Operacao() != salecore::TOperacao::opFechandoCupom)
                return;
            digitou = true;
            QTest::keyClicks(m_form.get(), texto);
        });
        durante.start(1);
        Tecla(Qt::Key_F9);
        durante.stop();
        ASSERT_TRUE(digitou) << "the closing never let the event loop run";
    }
};

PDV_DB_BACKENDS(TeclasEntreVendasTest);

TEST_P(TeclasEntreVendasTest, ScansDuringThePauseAndTheWaitGoToTheNextSale)
{
    sale::TfrmVenda& form = Criar();
    form.Fechamento().SetPausaFinal(300);
    VendaPaga();
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);

    // The scanner reads the next customer's first product during the closing's pause (the
    // stages are over, the busy cursor gone, the sale not yet let go); the F5 pressed with it
    // belongs to a screen that is gone.
    bool naPausa = false;
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        if (naPausa || form.Controlador().Operacao() != salecore::TOperacao::opFechandoCupom ||
            QApplication::overrideCursor())
            return;
        naPausa = true;
        QTest::keyClicks(&form, QStringLiteral("13"));
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_F5);
    });
    espera.start(5);
    Tecla(Qt::Key_F9);
    espera.stop();
    ASSERT_TRUE(naPausa) << "no pause seen";
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Texto("lblMainPanel"), QStringLiteral("Obrigado. Volte Sempre"));
    ASSERT_TRUE(form.Timer2Ativo());
    // The second item is scanned while the thanks are on the screen.
    QTest::keyClicks(&form, QStringLiteral("12"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(form.TeclasRetidas(), 6);
    EXPECT_EQ(Codigos(), QStringList()) << "the closed sale was cleared";

    // The next sale's screen when its timer fires, as the event loop runs it.
    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Timer2Ativo() && form.TeclasRetidas() == 0; }));
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Codigos(), (QStringList{"13", "12"}));
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem)
        << "F5 was not carried over";
    EXPECT_EQ(form.Controlador().Entrada(), QString());
    EXPECT_EQ(CommittedRows(QStringLiteral("select n.DOCUMENTO || '|' || i.ACODPRODUTO from NOTAS_ITEMS i "
                                           "join NOTAS n on n.ID = i.NOTA_ID order by i.ID")),
              QStringList{"000000001|12"});

    // Keys typed once the screen is ready go straight to it.
    QTest::keyClicks(&form, QStringLiteral("13"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Codigos(), (QStringList{"13", "12", "13"}));
}

// A code typed while the closing runs and corrected after it: its characters stay in order.
TEST_P(TeclasEntreVendasTest, ALineTypedAcrossTheClosingKeepsItsOrderAndBackspace)
{
    sale::TfrmVenda& form = Criar();
    form.Fechamento().SetPausaFinal(200);
    VendaPaga();
    F9DigitandoDurante(QStringLiteral("19"));
    Tecla(Qt::Key_Backspace);
    QTest::keyClicks(&form, QStringLiteral("3"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Timer2Ativo() && form.TeclasRetidas() == 0; }));
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Codigos(), QStringList{"13"});
}

// A closing that fails and keeps its sale gives it none of what was typed meanwhile: the
// cashier is told what was set aside, and the next keys reach the kept sale at once.
TEST_P(TeclasEntreVendasTest, AClosingThatKeepsItsSaleSetsTheTypedLinesAsideAndSaysSo)
{
    m_servicos->semCancelamento = true;
    m_servicos->falharEm = QStringLiteral("ContasReceber");
    sale::TfrmVenda& form = Criar();
    form.Fechamento().SetCancelamento(nullptr);
    VendaPaga();
    F9DigitandoDurante(QStringLiteral("13\r12"));
    EXPECT_EQ(form.Controlador().Operacao(), salecore::TOperacao::opFechandoCupom);
    EXPECT_FALSE(form.Timer2Ativo());
    EXPECT_TRUE(m_erros.contains(sale::kMsgTeclasFechamentoDescartadas.arg(QStringLiteral("13, 12"))))
        << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.TeclasRetidas(), 0);
    EXPECT_EQ(Codigos(), QStringList{"12"});
    EXPECT_EQ(form.Controlador().Entrada(), QString());
}

} // namespace
