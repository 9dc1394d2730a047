// The error family of the document model and its component: each kind is caught as every one
// of its bases, and both construction forms keep the message exactly as given.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "nfe_xml/DfeErros.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// Which of the family's catch clauses the throw reaches.
struct Capturas
{
    bool dfe = false;
    bool dfeDfe = false;
    bool nfe = false;
    bool noPrivateKey = false;
    bool timeOut = false;
    bool core = false;
    bool std = false;
    // Text of what() decoded as UTF-8, filled by the std::exception probe in Classificar.
    QString mensagem;
};

// Runs the action once and tells whether its throw can be caught as Capturado. False covers both
// an unrelated type and no throw at all. The caller's string is written only on a match and
// otherwise keeps its old content.
template <typename Capturado>
bool Captura(const std::function<void()>& lancar, QString* mensagem = nullptr)
{
    try {
        lancar();
    } catch (const Capturado& e) {
        if (mensagem)
            *mensagem = QString::fromUtf8(e.what());
        return true;
    } catch (...) {
    }
    return false;
}

// One throw ends in a single catch clause, so the action is run seven times, once per type. It
// must therefore throw the same thing on each call.
Capturas Classificar(const std::function<void()>& lancar)
{
    Capturas c;
    c.dfe = Captura<EDfeException>(lancar);
    c.dfeDfe = Captura<EDfeDFeException>(lancar);
    c.nfe = Captura<EDfeNFeException>(lancar);
    c.noPrivateKey = Captura<EDfeDFeExceptionNoPrivateKey>(lancar);
    c.timeOut = Captura<EDfeDFeExceptionTimeOut>(lancar);
    c.core = Captura<core::Exception>(lancar);
    // The widest type also collects the text, so a message is recorded whichever member of the
    // family was thrown.
    c.std = Captura<std::exception>(lancar, &c.mensagem);
    return c;
}

TEST(DfeErrosTest, CadaTipoECapturadoPorSuasBasesESoPorElas)
{
    struct Caso
    {
        const char* tipo;
        std::function<void()> lancar;
        // Expected answers for the types that tell the kinds apart. The three bases shared by all
        // five rows are asserted directly in the loop.
        bool dfeDfe, nfe, noPrivateKey, timeOut;
    };
    // The accented letters make the last comparison also check that what() returns UTF-8, since
    // Captura decodes it that way.
    const QString msg = QStringLiteral("Falha na geração");
    const std::vector<Caso> casos{
        {"EDfeException", [&] { throw EDfeException(msg); }, false, false, false, false},
        {"EDfeDFeException", [&] { throw EDfeDFeException(msg); }, true, false, false, false},
        {"EDfeDFeExceptionNoPrivateKey", [&] { throw EDfeDFeExceptionNoPrivateKey(msg); }, true, false, true,
         false},
        {"EDfeDFeExceptionTimeOut", [&] { throw EDfeDFeExceptionTimeOut(msg); }, true, false, false, true},
        {"EDfeNFeException", [&] { throw EDfeNFeException(msg); }, true, true, false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        const Capturas c = Classificar(caso.lancar);
        EXPECT_TRUE(c.dfe);
        EXPECT_TRUE(c.core);
        EXPECT_TRUE(c.std);
        EXPECT_EQ(c.dfeDfe, caso.dfeDfe);
        EXPECT_EQ(c.nfe, caso.nfe);
        EXPECT_EQ(c.noPrivateKey, caso.noPrivateKey);
        EXPECT_EQ(c.timeOut, caso.timeOut);
        EXPECT_EQ(S(c.mensagem), S(msg));
    }
}

// The second argument is ignored: a message with "%" signs and accents stays as it came,
// through message() and through what() as UTF-8.
TEST(DfeErrosTest, AsDuasFormasGuardamAMensagemComoVeio)
{
    // Any printf-style pass would damage this text: besides %s and %d, the "% c" inside "100%
    // concluído" also reads as a conversion.
    const QString msg = QStringLiteral("Falha %s ao assinar a nota %d: 100% concluído");
    struct Caso
    {
        const char* forma;
        std::function<void()> lancar;
    };
    // The lambdas hold msg by reference, which is sound because they run only inside this test,
    // while msg is alive.
    const std::vector<Caso> casos{
        {"so a mensagem", [&] { throw EDfeNFeException(msg); }},
        {"com texto", [&] { throw EDfeNFeException(msg, QStringLiteral("ignorado")); }},
        {"com numero", [&] { throw EDfeDFeExceptionTimeOut(msg, 42); }},
        {"base com texto", [&] { throw EDfeException(msg, QStringLiteral("x")); }},
        {"intermediaria com numero", [&] { throw EDfeDFeException(msg, 7); }},
        {"chave com texto", [&] { throw EDfeDFeExceptionNoPrivateKey(msg, QStringLiteral("y")); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.forma);
        QString porWhat;
        EXPECT_TRUE(Captura<std::exception>(caso.lancar, &porWhat));
        EXPECT_EQ(S(porWhat), S(msg));
        // A second run of the same action reads the message through the family's root type, so a
        // kind that lost this base would fail here even if what() were right.
        EXPECT_EQ(S(testutil::MessageOf<EDfeException>(caso.lancar)), S(msg));
    }
}

} // namespace
