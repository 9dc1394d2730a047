// The payments seam hands out only what the payments subsystem registered.
#include <gtest/gtest.h>

#include "data/ServiceFactories.h"
#include "payments/ServicosPagamento.h"

namespace {

class TFeriadosFixos final : public payments::IFeriados
{
public:
    bool EFeriado(const QDate& data) override { return data == QDate(2026, 12, 25); }
    QDate ProximoDiaUtil(const QDate& data) override { return data.addDays(1); }
    QDate ProximoDiaDoMes(int dia) override { return QDate(2026, 12, dia); }
};

class ServicosPagamentoTest : public ::testing::Test
{
protected:
    void TearDown() override { payments::RegistrarServicosPagamento({}); }
};

TEST_F(ServicosPagamentoTest, SemRegistroNenhumServicoEEntregue)
{
    payments::RegistrarServicosPagamento({});
    struct TCaso
    {
        const char* servico;
        std::function<void()> pedir;
    };
    const TCaso casos[] = {
        {"O controle de crédito de clientes", [] { payments::NovosCreditos(); }},
        {"O cadastro de feriados", [] { payments::Feriados(); }},
        {"O cadastro de taxas de cartões", [] { payments::Cartoes(); }},
        {"O cadastro de terminais POS", [] { payments::NovoPOS(); }},
        {"Os diálogos de pagamento", [] { payments::DialogosPagamento(); }},
    };
    for (const TCaso& caso : casos) {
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
    static TFeriadosFixos feriados;
    payments::RegistrarServicosPagamento({.feriados = [] () -> payments::IFeriados& { return feriados; }});
    EXPECT_TRUE(payments::Feriados().EFeriado(QDate(2026, 12, 25)));
    EXPECT_EQ(&payments::Feriados(), &feriados);
    EXPECT_THROW(payments::Cartoes(), data::EServicoIndisponivel);
}

TEST_F(ServicosPagamentoTest, CriadorQueNadaEntregaEUmErro)
{
    payments::RegistrarServicosPagamento({.creditos = [](platform::TIBDatabase*, platform::TIBTransaction*) {
                                              return payments::ICreditosPtr();
                                          },
                                          .pos = [] { return payments::IPOSPtr(); }});
    EXPECT_THROW(payments::NovosCreditos(), core::EOperationError);
    EXPECT_THROW(payments::NovoPOS(), core::EOperationError);
}

TEST_F(ServicosPagamentoTest, FeriadosRegistradosSozinhosNaoDerrubamOsOutrosCriadores)
{
    static TFeriadosFixos feriados;
    payments::RegistrarServicosPagamento({.pos = [] { return payments::IPOSPtr(); }});
    payments::RegistrarFeriados([]() -> payments::IFeriados& { return feriados; });
    EXPECT_EQ(&payments::Feriados(), &feriados);
    EXPECT_THROW(payments::NovoPOS(), core::EOperationError); // still registered, not unavailable
    EXPECT_THROW(payments::Cartoes(), data::EServicoIndisponivel);
}

} // namespace
