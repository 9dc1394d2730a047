// The test main of the programs that run the sale with no screen: a core application only,
// so any widget made in the process fails at once, and the program's shared variables.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/VarConst.h"
#include "tests/MensagensOperadorTeste.h"

namespace {

class TMensagensPorTeste : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { testutil::RegistrarMensagensTeste(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador, nullptr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    core::InitVarConst();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TMensagensPorTeste);
    const int resultado = RUN_ALL_TESTS();
    core::FinalizeVarConst();
    return resultado;
}
