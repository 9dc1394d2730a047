// The payments seam hands out only what the payments subsystem registered.
#include <gtest/gtest.h>

#include "data/ServiceFactories.h"
#include "payments/ServicosPagamento.h"

namespace {

// A calendar with fixed answers: 25 December 2026 is its one holiday, the next business day is
// just the following date, and a day of the month falls in December 2026, so 31 gives 2026-12-31
// and 32 an invalid date.
class TFeriadosFixos final : public payments::IFeriados
{
public:
    bool EFeriado(const QDate& data) override { return data == QDate(2026, 12, 25); }
    QDate ProximoDiaUtil(const QDate& data) override { return data.addDays(1); }
    QDate ProximoDiaDoMes(int dia) override { return QDate(2026, 12, dia); }
};

// Takes out the five payment keys, whether or not they are registered.
void RemoverTodos()
{
    core::RemoverServico(payments::kCriadorCreditos);
    core::RemoverServico(payments::kFeriados);
    core::RemoverServico(payments::kCartoes);
    core::RemoverServico(payments::kCriadorPOS);
    core::RemoverServico(payments::kDialogosPagamento);
}

class ServicosPagamentoTest : public ::testing::Test
{
protected:
    // Runs even after a failed assertion, so no registration reaches the next test.
    void TearDown() override { RemoverTodos(); }
};

TEST_F(ServicosPagamentoTest, SemRegistroNenhumServicoEEntregue)
{
    // Services registered by other tests of the same process must not answer here.
    RemoverTodos();
    struct TCaso
    {
        const char* servico;
        std::function<void()> pedir;
    };
    // Each text is the subject of the expected message, which goes on with " não está disponível
    // nesta versão do programa".
    const TCaso casos[] = {
        {"O controle de crédito de clientes", [] { payments::NovosCreditos(); }},
        {"O cadastro de feriados", [] { payments::Feriados(); }},
        {"O cadastro de taxas de cartões", [] { payments::Cartoes(); }},
        {"O cadastro de terminais POS", [] { payments::NovoPOS(); }},
        {"Os diálogos de pagamento", [] { payments::DialogosPagamento(); }},
    };
    for (const TCaso& caso : casos) {
        // Caught by hand because the message is compared too; an exception of another type escapes
        // and fails the test.
        try {
            caso.pedir();
            ADD_FAILURE() << caso.servico;
        } catch (const data::EServicoIndisponivel& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.servico) +
                                       QStringLiteral(" não está disponível nesta versão do programa"));
        }
    }
}

TEST_F(ServicosPagamentoTest, OServicoRegistradoEOEntregueEOsOutrosSeguemIndisponiveis)
{
    auto feriados = std::make_shared<TFeriadosFixos>();
    core::RegistrarServico<payments::IFeriados>(payments::kFeriados, feriados);
    EXPECT_TRUE(payments::Feriados().EFeriado(QDate(2026, 12, 25)));
    // The same address proves that the registered object itself is handed out, not a copy.
    EXPECT_EQ(&payments::Feriados(), feriados.get());
    EXPECT_THROW(payments::Cartoes(), data::EServicoIndisponivel);
}

TEST_F(ServicosPagamentoTest, CriadorQueNadaEntregaEUmErro)
{
    // Both creators exist but return null pointers; the caller must get an exception, not a null
    // to dereference.
    core::RegistrarServico(payments::kCriadorCreditos,
                           [](platform::TIBDatabase*, platform::TIBTransaction*) { return payments::ICreditosPtr(); });
    core::RegistrarServico(payments::kCriadorPOS, [] { return payments::IPOSPtr(); });
    EXPECT_THROW(payments::NovosCreditos(), core::EOperationError);
    EXPECT_THROW(payments::NovoPOS(), core::EOperationError);
}

TEST_F(ServicosPagamentoTest, FeriadosRegistradosSozinhosNaoDerrubamOsOutrosCriadores)
{
    auto feriados = std::make_shared<TFeriadosFixos>();
    // The creator goes in first, so the calendar's registration would show if it displaced it.
    core::RegistrarServico(payments::kCriadorPOS, [] { return payments::IPOSPtr(); });
    core::RegistrarServico<payments::IFeriados>(payments::kFeriados, feriados);
    EXPECT_EQ(&payments::Feriados(), feriados.get());
    EXPECT_THROW(payments::NovoPOS(), core::EOperationError); // still registered, not unavailable
    EXPECT_THROW(payments::Cartoes(), data::EServicoIndisponivel);
}

} // namespace
