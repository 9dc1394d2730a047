/*
 * Runs postal code lookups against a scripted loopback server and checks the request sent, the
 * address read from the reply and the exception for each kind of failure. A test gives the server
 * its replies, points the process-wide base URL at it and then calls ConsultarCEP(). An address, a
 * null result for an unknown code, EValidationError for bad input and EOperationError for a failed
 * exchange are kept apart throughout. Base URL and time-outs are shared by the process, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <sys/resource.h>
#include <string>
#include <thread>

#include "core/ConsultaCEP.h"
#include "core/Exceptions.h"
#include "tests/LoopbackHttp.h"

using namespace core;
using testutil::Http;
using testutil::LoopbackServer;

namespace {

// The adjacent raw literals join into one JSON object. The size-limit test uses its length in
// bytes, where each accented letter counts as two in UTF-8.
const std::string kSe = R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar",)"
                        R"("bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"})";

class ConsultaCEPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before a test can replace it, so TearDown() restores the real default and not a
        // loopback address.
        m_defaultBase = CEPServiceBaseUrl();
        // Short limits keep a test with a silent server down to seconds instead of the 30 s that
        // TearDown() restores.
        SetCEPTimeouts(3000, 1000);
    }
    void TearDown() override
    {
        SetCEPServiceBaseUrl(m_defaultBase);
        SetCEPTimeouts(30000, 30000);
    }
    // Adds a trailing slash on purpose: the tests that check the request line expect "/ws/..." and
    // would fail on "//ws/...".
    void Use(const LoopbackServer& server) { SetCEPServiceBaseUrl(server.baseUrl() + QStringLiteral("/")); }

private:
    QString m_defaultBase;
};

} // namespace

TEST_F(ConsultaCEPTest, DefaultServiceIsPlainHttp)
{
    // Holds only while every other test restores the base URL, which the fixture's TearDown()
    // does.
    EXPECT_EQ(CEPServiceBaseUrl(), QStringLiteral("http://viacep.com.br"));
}

TEST_F(ConsultaCEPTest, KnownCepFillsTheAddressFromTheAnswer)
{
    LoopbackServer server({Http(200, kSe)});
    Use(server);

    const ICepInfoPtr info = ConsultarCEP(QStringLiteral("01001-000"));
    ASSERT_TRUE(info);
    // Both the argument and the reply spell it "01001-000"; the result carries the eight digits
    // alone.
    EXPECT_EQ(info->GetCEP(), QStringLiteral("01001000"));
    EXPECT_EQ(info->GetLogradouro(), QStringLiteral("Praça da Sé"));
    EXPECT_EQ(info->GetComplemento(), QStringLiteral("lado ímpar"));
    EXPECT_EQ(info->GetBairro(), QStringLiteral("Sé"));
    EXPECT_EQ(info->GetCidade(), QStringLiteral("São Paulo"));
    EXPECT_EQ(info->GetUF(), QStringLiteral("SP"));
    EXPECT_EQ(info->GetCodIBGE(), QStringLiteral("3550308"));

    const std::string request = server.request(0);
    // rfind() with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(request.rfind("GET /ws/01001000/json HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Accept: application/vnd.discogs.v2.plaintext+json\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"), std::string::npos) << request;
}

TEST_F(ConsultaCEPTest, AbsentMembersGiveEmptyTexts)
{
    LoopbackServer server({Http(200, R"({"logradouro":"Rua A","localidade":"Curitiba","uf":"PR"})")});
    Use(server);
    const ICepInfoPtr info = ConsultarCEP(QStringLiteral("80000000"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetLogradouro(), QStringLiteral("Rua A"));
    // Comparing with QString() accepts null and empty alike, since Qt treats them as equal.
    EXPECT_EQ(info->GetComplemento(), QString());
    EXPECT_EQ(info->GetBairro(), QString());
    EXPECT_EQ(info->GetCodIBGE(), QString());
}

TEST_F(ConsultaCEPTest, RedirectIsFollowed)
{
    // The target is a path without a host, so it has to be resolved against the server that sent
    // it. The reply also closes the connection, hence the two connections expected below.
    LoopbackServer server({"HTTP/1.1 301 Moved\r\nLocation: /ws/01001000/json/\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n",
                           Http(200, kSe)});
    Use(server);
    const ICepInfoPtr info = ConsultarCEP(QStringLiteral("01001000"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCidade(), QStringLiteral("São Paulo"));
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(ConsultaCEPTest, UnknownCepGivesNothing)
{
    // The marker for an unknown code is accepted both as a JSON boolean and as the text "true".
    for (const char* body : {R"({"erro":true})", R"({"erro":"true"})"}) {
        LoopbackServer server({Http(200, body)});
        Use(server);
        // Declared outside the macro because the assignment runs in a scope of its own. A null
        // pointer without an exception means that the service answered and has no such code.
        ICepInfoPtr info;
        EXPECT_NO_THROW(info = ConsultarCEP(QStringLiteral("99999999"))) << body;
        EXPECT_FALSE(info) << body;
    }
}

TEST_F(ConsultaCEPTest, ServiceFailuresRaiseOperationError)
{
    struct Case
    {
        const char* name;
        std::string answer;
        // Only the beginning is compared, so a row may leave out the tail of the message.
        const char* messageStart;
    };
    // The first row sends the "erro" marker with status 500 and still expects an exception: the
    // status decides before the body is considered. Status 204 is refused too, although it is in
    // the success range.
    const Case cases[] = {
        {"status 500", Http(500, R"({"erro":true})"),
         "O serviço de CEP respondeu com o status HTTP 500 ao consultar o CEP 01001000"},
        {"status 404", Http(404, "not found"), "O serviço de CEP respondeu com o status HTTP 404"},
        {"status 204", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n",
         "O serviço de CEP respondeu com o status HTTP 204"},
        {"html body", Http(200, "<html><body>Bad gateway</body></html>"),
         "Resposta inválida do serviço de CEP ao consultar o CEP 01001000"},
        {"truncated json", Http(200, R"({"logradouro":"Praça)"), "Resposta inválida do serviço de CEP"},
        {"json array", Http(200, "[1,2]"), "Resposta inválida do serviço de CEP"},
        {"empty body", Http(200, ""), "Resposta inválida do serviço de CEP"},
    };
    for (const Case& c : cases) {
        LoopbackServer server({c.answer});
        Use(server);
        try {
            ConsultarCEP(QStringLiteral("01001-000"));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EOperationError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.messageStart)))
                << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST_F(ConsultaCEPTest, ServerThatNeverAnswersTimesOut)
{
    LoopbackServer server({""});
    Use(server);
    QElapsedTimer timer;
    timer.start();
    try {
        ConsultarCEP(QStringLiteral("01001000"));
        ADD_FAILURE() << "no exception";
    } catch (const EOperationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tempo esgotado ao consultar o CEP 01001000"));
    }
    // The bound is far above the 1 s the fixture allows, to tolerate a slow machine, yet below the
    // 30 s default.
    EXPECT_LT(timer.elapsed(), 15000); // did not hang
}

TEST_F(ConsultaCEPTest, CallersTimeOutsLeaveTheProcessWideOnesAlone)
{
    // Raises the process-wide limits first, so an end within 15 s can only come from the options
    // passed with the call.
    SetCEPTimeouts(30000, 30000);
    LoopbackServer silent({""});
    Use(silent);
    QElapsedTimer timer;
    timer.start();
    try {
        ConsultarCEP(QStringLiteral("01001000"), TOpcoesConsultaCEP{.connectMs = 3000, .readMs = 1000});
        ADD_FAILURE() << "no exception";
    } catch (const EOperationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tempo esgotado ao consultar o CEP 01001000"));
    }
    EXPECT_LT(timer.elapsed(), 15000); // the caller's read time-out, not the 30 s default
    // The process-wide ones still serve the next plain lookup.
    LoopbackServer server({Http(200, kSe)});
    Use(server);
    const ICepInfoPtr info = ConsultarCEP(QStringLiteral("01001000"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCidade(), QStringLiteral("São Paulo"));
}

TEST_F(ConsultaCEPTest, RefusedConnectionRaisesOperationError)
{
    // A port on which nothing listens, so the connection is refused at once instead of timing out.
    const int port = testutil::ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    SetCEPServiceBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    try {
        ConsultarCEP(QStringLiteral("01001000"));
        ADD_FAILURE() << "no exception";
    } catch (const EOperationError& e) {
        // What follows the prefix is the reason for the failure, which may vary between systems,
        // so it is left unchecked.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Falha ao consultar o CEP 01001000: ")))
            << e.message().toStdString();
    }
}

TEST_F(ConsultaCEPTest, InvalidCepIsRefusedWithoutAnyRequest)
{
    LoopbackServer server({Http(200, kSe)});
    Use(server);
    // Covers blanks, seven and nine digits, a letter, and path characters that would alter the
    // request URL. The last entry is eight Arabic-Indic digits, which QChar::isDigit() accepts, so
    // only ASCII digits may count.
    const char* ceps[] = {"", "   ", "0100100", "010010000", "01001-00a", "01001/000", "01001000/../x", "٠١٠٠١٠٠٠"};
    for (const char* cep : ceps) {
        const QString text = QString::fromUtf8(cep);
        try {
            ConsultarCEP(text);
            ADD_FAILURE() << cep << ": no exception";
        } catch (const EValidationError& e) {
            // The message repeats the text as it was typed, blanks included.
            EXPECT_EQ(e.message(), QStringLiteral("CEP inválido: ") + text);
        }
    }
    // Shows that the check comes before any network access. It has to stand ahead of the valid
    // lookup below, which does connect.
    EXPECT_EQ(server.connections(), 0);

    // Separators and blanks around the digits are accepted.
    const ICepInfoPtr info = ConsultarCEP(QStringLiteral(" 01.001-000 "));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCEP(), QStringLiteral("01001000"));
    EXPECT_EQ(server.request(0).rfind("GET /ws/01001000/json ", 0), 0u);
}

namespace {

// Peak resident memory of the process, which Linux reports in kilobytes. It never goes down, so a
// difference between two readings shows growth of the peak and not current use.
long PicoDeMemoriaKb()
{
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

} // namespace

// A peer that keeps the exchange alive a byte at a time, or never stops sending: the lookup
// ends within its whole-exchange limit, holding no more than the reply limit.
TEST_F(ConsultaCEPTest, SlowEndlessOrHugeRepliesEndWithinTheLimits)
{
    struct Case
    {
        const char* name;
        testutil::LoopbackServer::Writer peer;
        const char* message;
    };
    const Case cases[] = {
        {"trickle", testutil::Trickle(kSe, 2, 500), "Tempo esgotado ao consultar o CEP 01001000"},
        {"endless", testutil::Endless(), "Resposta grande demais do serviço de CEP ao consultar o CEP 01001000"},
        {"10 MB declared", testutil::Endless(10 * 1024 * 1024),
         "Resposta grande demais do serviço de CEP ao consultar o CEP 01001000"},
    };
    // Taken before the first case, so the 64 MB allowance at the end covers all three together.
    const long antes = PicoDeMemoriaKb();
    for (const Case& c : cases) {
        LoopbackServer server(c.peer);
        Use(server);
        QElapsedTimer timer;
        timer.start();
        try {
            // The read time-out alone never fires for the trickle: 2 bytes a second keep it alive.
            ConsultarCEP(QStringLiteral("01001000"), TOpcoesConsultaCEP{.connectMs = 2000, .readMs = 2000, .totalMs = 3000});
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EOperationError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        EXPECT_LT(timer.elapsed(), 8000) << c.name; // the 3 s limit, with room for a loaded machine
    }
    // Before the limit the endless reply grew the process by gigabytes.
    EXPECT_LT(PicoDeMemoriaKb() - antes, 64 * 1024);

    // The process-wide limit serves the plain lookup the same way.
    SetCEPTimeouts(2000, 2000, 2000);
    LoopbackServer server(testutil::Trickle(kSe, 2, 500));
    Use(server);
    EXPECT_THROW(ConsultarCEP(QStringLiteral("01001000")), EOperationError);
}

TEST_F(ConsultaCEPTest, AReplyUpToTheSizeLimitIsTakenOneByteMoreIsRefused)
{
    // The same reply is tried with a limit equal to its body and with one byte less. The first
    // must pass, so the limit applies to the body without the headers and includes its own value.
    for (const qsizetype limite : {qsizetype(kSe.size()), qsizetype(kSe.size()) - 1}) {
        LoopbackServer server({Http(200, kSe)});
        Use(server);
        TOpcoesConsultaCEP opcoes{.connectMs = 3000, .readMs = 1000};
        opcoes.maxBytes = limite;
        if (limite == qsizetype(kSe.size())) {
            const ICepInfoPtr info = ConsultarCEP(QStringLiteral("01001000"), opcoes);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetUF(), QStringLiteral("SP"));
        } else {
            EXPECT_THROW(ConsultarCEP(QStringLiteral("01001000"), opcoes), EOperationError);
        }
    }
}

TEST_F(ConsultaCEPTest, TheCallerCanStopALookupUnderWay)
{
    // A reply slow enough to be still arriving when the other thread raises the flag.
    LoopbackServer server(testutil::Trickle(kSe, 2, 500));
    Use(server);
    // Handed to the lookup by address and written by another thread, so it is atomic and has to
    // outlive both.
    std::atomic<bool> interromper{false};
    std::thread operador([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        interromper = true;
    });
    QElapsedTimer timer;
    timer.start();
    try {
        ConsultarCEP(QStringLiteral("01001000"),
                     TOpcoesConsultaCEP{.connectMs = 3000, .readMs = 3000, .totalMs = 30000, .interromper = &interromper});
        ADD_FAILURE() << "no exception";
    } catch (const EOperationError& e) {
        // The text differs from the time-out message, which tells a stop by the caller from an
        // expired limit.
        EXPECT_EQ(e.message(), QStringLiteral("Consulta do CEP 01001000 interrompida"));
    }
    // The thread holds a reference to the local flag and must end before the flag goes out of
    // scope.
    operador.join();
    EXPECT_LT(timer.elapsed(), 10000); // well before the 30 s limit
}
