// The global TEF service accessor: refused until a service is registered, released on null.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "tef/TefService.h"
#include "tests/tef/TefDuplo.h"
#include "tests/TestUtil.h"

namespace {

// Counts its own release, to show the registry lets the service go.
class ServicoMinimo : public TefDuplo
{
public:
    ~ServicoMinimo() override { ++*liberados; }
    int* liberados = nullptr;
};

TEST(TefServiceTest, SemServicoRegistradoOAcessoERecusado)
{
    EXPECT_FALSE(tef::ExisteTefService());
    EXPECT_EQ(testutil::MessageOf<core::EOperacaoInvalida>([] { tef::TefService(); }), QStringLiteral("TEF não inicializado"));
    EXPECT_THROW(tef::TefService(), core::EOperacaoInvalida);

    int liberados = 0;
    auto servico = std::make_shared<ServicoMinimo>();
    servico->liberados = &liberados;
    tef::ITefService* bruto = servico.get();
    core::RegistrarServico<tef::ITefService>(tef::kTefService, std::move(servico));
    EXPECT_TRUE(tef::ExisteTefService());
    EXPECT_EQ(tef::TefService().get(), bruto);

    core::RemoverServico(tef::kTefService);
    EXPECT_EQ(liberados, 1);
    EXPECT_THROW(tef::TefService(), core::EOperacaoInvalida);
}

} // namespace
