#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/MensagensOperador.h"
#include "core/Servicos.h"

namespace {

struct IContador
{
    virtual ~IContador() = default;
    virtual int Valor() const = 0;
};

struct TContador : IContador
{
    explicit TContador(int v) : v(v) {}
    int Valor() const override { return v; }
    int v;
};

using TRotina = std::function<int(int)>;

constexpr core::TChaveServico<IContador> kContador{"contador de teste"};
constexpr core::TChaveServico<TRotina> kRotina{"rotina de teste"};
// The same name under another type: a fault the registry must refuse.
constexpr core::TChaveServico<TRotina> kContadorComoRotina{"contador de teste"};

class ServicosTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        core::RegistrarServico(kContador, std::shared_ptr<IContador>());
        core::RegistrarServico(kRotina, std::shared_ptr<TRotina>());
    }
};

TEST_F(ServicosTest, AMissingServiceIsOneErrorNamingIt)
{
    EXPECT_FALSE(core::ServicoRegistrado(kContador));
    EXPECT_EQ(core::ServicoOpcional(kContador), nullptr);
    try {
        core::Servico(kContador);
        FAIL() << "no error";
    } catch (const core::EServicoNaoRegistrado& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Serviço não registrado: contador de teste"));
    }
}

// The libraries below the screens reach the operator only through the sink: a program that
// registered none gets the one clear error, not a box or a crash.
TEST_F(ServicosTest, AMissingOperatorMessageSinkIsTheMissingServiceError)
{
    core::TServicoTemporario<core::IMensagensOperador> nenhum(core::kMensagensOperador, nullptr);
    try {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, QStringLiteral("texto"), QStringLiteral("Aviso"));
        FAIL() << "no error";
    } catch (const core::EServicoNaoRegistrado& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Serviço não registrado: mensagens ao operador"));
    }
}

TEST_F(ServicosTest, RegisteringReplacesAndHandsBackThePreviousAndNullRemoves)
{
    EXPECT_EQ(core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(1)), nullptr);
    EXPECT_TRUE(core::ServicoRegistrado(kContador));
    EXPECT_EQ(core::Servico(kContador)->Valor(), 1);

    auto anterior = core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(2));
    ASSERT_NE(anterior, nullptr);
    EXPECT_EQ(anterior->Valor(), 1);
    EXPECT_EQ(core::Servico(kContador)->Valor(), 2);

    EXPECT_EQ(core::RegistrarServico(kContador, std::shared_ptr<IContador>())->Valor(), 2);
    EXPECT_FALSE(core::ServicoRegistrado(kContador));
    EXPECT_THROW(core::Servico(kContador), core::EServicoNaoRegistrado);

    core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(3));
    EXPECT_EQ(core::RemoverServico(kContador)->Valor(), 3);
    EXPECT_FALSE(core::ServicoRegistrado(kContador));
    EXPECT_EQ(core::RemoverServico(kContador), nullptr);
}

TEST_F(ServicosTest, RoutinesAreKeptByValueAndTheTemporaryPutsThePreviousBack)
{
    core::RegistrarServico(kRotina, TRotina([](int x) { return x + 1; }));
    {
        core::TServicoTemporario temporario(kRotina, TRotina([](int x) { return x * 10; }));
        EXPECT_EQ((*core::Servico(kRotina))(3), 30);
    }
    EXPECT_EQ((*core::Servico(kRotina))(3), 4);

    core::RegistrarServico(kRotina, std::shared_ptr<TRotina>());
    {
        core::TServicoTemporario temporario(kRotina, TRotina([](int) { return 0; }));
        EXPECT_TRUE(core::ServicoRegistrado(kRotina));
    }
    EXPECT_FALSE(core::ServicoRegistrado(kRotina));
}

TEST_F(ServicosTest, AServiceInUseOutlivesItsReplacement)
{
    core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(7));
    auto emUso = core::Servico(kContador);
    std::thread outro([] { core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(8)); });
    outro.join();
    EXPECT_EQ(emUso->Valor(), 7);
    EXPECT_EQ(core::Servico(kContador)->Valor(), 8);
}

TEST_F(ServicosTest, OneNameUnderTwoTypesIsRefused)
{
    core::RegistrarServico<IContador>(kContador, std::make_shared<TContador>(1));
    EXPECT_THROW(core::Servico(kContadorComoRotina), core::EAplicacaoLocalError);
    EXPECT_THROW(core::RegistrarServico(kContadorComoRotina, TRotina([](int) { return 0; })),
                 core::EAplicacaoLocalError);
    EXPECT_EQ(core::Servico(kContador)->Valor(), 1);
}

} // namespace
