#include <QApplication>
#include <gtest/gtest.h>

#include "tests/MensagensOperadorTeste.h"

namespace {

// Every test starts with a fresh operator-message double, so no message waits for a hand
// that never comes; a test that wants the screen's boxes puts them in itself.
class TMensagensPorTeste : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { testutil::RegistrarMensagensTeste(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador, nullptr);
    }
};

} // namespace

// One QApplication for the whole run, so widget and event-loop code can be tested.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TMensagensPorTeste);
    return RUN_ALL_TESTS();
}
