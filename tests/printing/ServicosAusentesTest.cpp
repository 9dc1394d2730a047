// The makers later subsystems register: while one is missing, the reader raises the
// registry's one error naming it; a maker that makes nothing keeps the operator's message.
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>

#include "core/Exceptions.h"
#include "core/Servicos.h"
#include "printing/EscPosPdf.h"
#include "printing/ExtratoCFe.h"
#include "printing/ExtratosVenda.h"
#include "sat/CFe.h"
#include "sat/CFeCanc.h"
#include "tests/TestUtil.h"

namespace {

using testutil::MessageOf;
using testutil::S;

// Gives the receipt maker a TCFe to be called with. Its CarregarXml accepts any input without
// reading it, since no test here depends on the document's content.
class CFeVazio : public sat::TCFe
{
public:
    bool CarregarXml(QIODevice&) override { return true; }
};

// Clears every maker these tests touch. It also runs when some or all of them are not registered,
// so removing an absent name has to be harmless.
void RemoverTodos()
{
    core::RemoverServico(sat::kFabricaCFe);
    core::RemoverServico(sat::kFabricaCFeCanc);
    core::RemoverServico(printing::kCriadorExtratoCFeVenda);
    core::RemoverServico(printing::kCriadorEscPosPdfDevice);
    core::RemoverServico(printing::kCriadorComprovanteCancelamentoRomaneio);
}

// Clearing before each test drops makers registered elsewhere in the same program, and clearing
// afterwards keeps the stubs registered here from reaching later tests.
class ServicosAusentesTest : public ::testing::Test
{
protected:
    void SetUp() override { RemoverTodos(); }
    void TearDown() override { RemoverTodos(); }
};

struct TCaso
{
    const char* servico;
    // The request is stored as a function so that it runs inside MessageOf, which needs to catch
    // the exception.
    std::function<void()> pedir;
};

const CFeVazio kCFe;

const TCaso kCasos[] = {
    {"fábrica do CF-e", [] { sat::CriarCFe(QStringLiteral("0.08")); }},
    {"fábrica do cancelamento do CF-e", [] { sat::CriarCFeCanc(QStringLiteral("0.08")); }},
    {"extrato do CF-e", [] { printing::CriarExtratoCFeVenda(kCFe, nullptr); }},
    {"impressão em PDF", [] { printing::CriarEscPosPdfDevice(QStringLiteral("x.pdf"), 226, 842, 9); }},
    {"comprovante de cancelamento do romaneio", [] { printing::CriarComprovanteCancelamentoRomaneio(nullptr); }},
};

TEST_F(ServicosAusentesTest, EachMissingMakerIsOneErrorNamingIt)
{
    // The exception type matters as much as the text: the third case must raise
    // EServicoNaoRegistrado with "Serviço não registrado: extrato do CF-e", even though its
    // configuration is null.
    for (const TCaso& caso : kCasos)
        EXPECT_EQ(S(MessageOf<core::EServicoNaoRegistrado>(caso.pedir)),
                  std::string("Serviço não registrado: ") + caso.servico);
}

TEST_F(ServicosAusentesTest, AMakerThatMakesNothingKeepsTheOperatorsMessage)
{
    // These makers are registered but return empty pointers. The lookup therefore succeeds, and
    // the failure must surface as EOperacaoInvalida with wording for the operator, not as the
    // registry's error.
    core::RegistrarServico(sat::kFabricaCFe, [](const QString&) { return sat::TCFePtr(); });
    core::RegistrarServico(printing::kCriadorExtratoCFeVenda,
                           [](const sat::TCFe&, const core::IConfigurationPtr&) { return printing::IExtratoPtr(); });
    core::RegistrarServico(printing::kCriadorComprovanteCancelamentoRomaneio,
                           [](printing::TDadosComprovantePtr) { return printing::IComprovantePtr(); });
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([] { sat::CriarCFe(QStringLiteral("0.08")); })),
              "O CF-e não está disponível nesta versão.");
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([] { printing::CriarExtratoCFeVenda(kCFe, nullptr); })),
              "O extrato do CF-e não está disponível nesta versão.");
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([] { printing::CriarComprovanteCancelamentoRomaneio(nullptr); })),
              "O comprovante de cancelamento do romaneio ainda não está disponível nesta versão.");
    // Registered makers answer; the others stay missing.
    EXPECT_TRUE(printing::ExtratoCFeVendaDisponivel());
    // Availability follows registration, not what the maker returns: the receipt counts as
    // available though its maker yields null, while the PDF maker was removed in SetUp and not
    // registered again.
    EXPECT_FALSE(printing::EscPosPdfDisponivel());
}

} // namespace
