// Printing a receipt text on the till printer: copies, the retry question, the location
// the question names, the station's printer end to end, and the opening and closing
// receipts' printing policy.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <set>

#include "../data/StationFixture.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "printing/ComprovantesCaixa.h"
#include "printing/ImpressorComprovante.h"
#include "tests/CapturaLog.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::TTipoMensagem;
using testutil::S;

// What the operator was shown, copied out of the message so a test can check it after the call has
// returned.
struct Pergunta
{
    TTipoMensagem tipo;
    QString texto;
    QString titulo;
};

// A missing file and an empty one both read as an empty array, so a test that needs the file to be
// absent has to ask QFile::exists.
QByteArray Ler(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The operator's answers, in order, and every question asked.
class PerguntasFixture
{
protected:
    // Puts a scripted operator in place of the real one. The responder keeps a pointer to this
    // fixture, so it must not outlive it; Remover drops it during TearDown.
    void Instalar()
    {
        m_mensagens.emplace();
        (*m_mensagens)->responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas.push_back({m.tipo, m.texto, m.titulo});
            // With no answer left the operator says no. A question the test did not expect
            // therefore ends the retries instead of repeating them, and still shows up in
            // m_perguntas.
            if (m_respostas.empty())
                return false;
            const bool r = m_respostas.front();
            m_respostas.pop_front();
            return r;
        };
    }
    void Remover() { m_mensagens.reset(); }

    std::deque<bool> m_respostas;
    std::vector<Pergunta> m_perguntas;

private:
    std::optional<testutil::TMensagensTemporarias> m_mensagens;
};

class ImpressorComprovanteTest : public ::testing::Test, protected PerguntasFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Instalar();
    }
    void TearDown() override { Remover(); }

    QString Arquivo() const { return m_dir.filePath(QStringLiteral("caixa.prn")); }

    // Builds a configuration that prints to a file, with vias as the number of copies. An empty
    // arquivo means the shared path from Arquivo(); tests pass their own path to keep outputs
    // apart or to make opening fail.
    core::IConfigurationPtr Dispositivo(int vias, const QString& arquivo = QString())
    {
        auto c = core::TConfiguration::Create();
        c->SetString(QStringLiteral("device.type"), QStringLiteral("FILE"));
        c->SetString(QStringLiteral("device.file.filename"), arquivo.isEmpty() ? Arquivo() : arquivo);
        c->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("ELGIN"));
        c->SetInteger(QStringLiteral("ImpressoraCaixa.QtdeVias"), vias);
        return c;
    }

    QTemporaryDir m_dir;
};

const QString kRecibo = QStringLiteral("<n>RECIBO</n>\r\nlinha\r\n<gui>\r\n");

TEST_F(ImpressorComprovanteTest, EachCopyPrintsTheWholeTextWithItsCut)
{
    // The single copy goes to its own file and serves as the reference, so the two-copy run below
    // starts with no file at Arquivo() and must produce exactly that output twice.
    const QString umaVia = m_dir.filePath(QStringLiteral("uma.prn"));
    ASSERT_TRUE(printing::TImpressorComprovanteTermico(Dispositivo(1, umaVia)).Imprimir(kRecibo));
    const QByteArray via = Ler(umaVia);
    ASSERT_TRUE(via.contains(QByteArray("\x1D\x56\x31")));

    EXPECT_TRUE(printing::TImpressorComprovanteTermico(Dispositivo(2)).Imprimir(kRecibo));
    // Compared as hex so that a mismatch shows the control bytes legibly.
    EXPECT_EQ(Ler(Arquivo()).toHex(' '), (via + via).toHex(' '));
    EXPECT_TRUE(m_perguntas.empty());
}

// The two cases differ in their result: text with nothing but white space returns false, while
// zero or negative copies return true because no copy failed. Neither creates the file or asks the
// operator.
TEST_F(ImpressorComprovanteTest, BlankTextOrNoCopiesPrintNothing)
{
    EXPECT_FALSE(printing::TImpressorComprovanteTermico(Dispositivo(1)).Imprimir(QStringLiteral(" \r\n\t \r\n")));
    EXPECT_FALSE(printing::TImpressorComprovanteTermico(Dispositivo(1)).Imprimir(QString()));
    EXPECT_TRUE(printing::TImpressorComprovanteTermico(Dispositivo(0)).Imprimir(kRecibo));
    EXPECT_TRUE(printing::TImpressorComprovanteTermico(Dispositivo(-1)).Imprimir(kRecibo));
    EXPECT_FALSE(QFile::exists(Arquivo()));
    EXPECT_TRUE(m_perguntas.empty());
}

TEST_F(ImpressorComprovanteTest, AFailureAnsweredNoReturnsFalse)
{
    // The parent folders are not created, so the device can't open the file and the first copy
    // fails.
    const QString semPasta = m_dir.filePath(QStringLiteral("nao/existe/caixa.prn"));
    m_respostas = {false};
    EXPECT_FALSE(printing::TImpressorComprovanteTermico(Dispositivo(2, semPasta)).Imprimir(kRecibo));
    // Two copies were requested, but the no to the first failure ends the job, so the second copy
    // raises no question of its own.
    ASSERT_EQ(m_perguntas.size(), 1u);
    EXPECT_EQ(m_perguntas[0].tipo, TTipoMensagem::Erro);
    EXPECT_EQ(m_perguntas[0].titulo, QStringLiteral("Imprimir"));
    const QString& texto = m_perguntas[0].texto;
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Ocorreu um erro imprimindo o comprovante em FILE:") + semPasta + u'\n'))
        << S(texto);
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\n\nDeseja tentar novamente?"))) << S(texto);
    // The device's own message stands between the two.
    EXPECT_GT(texto.size(), QStringLiteral("Ocorreu um erro imprimindo o comprovante em FILE:\n\n\nDeseja tentar novamente?").size()
                                + semPasta.size() + 5);
}

// A printer that fails on the calls the test names.
class ImpressorFalho : public printing::TImpressorComprovanteTermico
{
public:
    // falhas holds call numbers counted from 1, not copy numbers; a retry of the same copy uses up
    // the next number.
    ImpressorFalho(core::IBundlePtr c, std::set<int> falhas)
        : TImpressorComprovanteTermico(std::move(c))
        , m_falhas(std::move(falhas))
    {
    }
    // chamadas counts attempts, including those that throw; impressas counts the copies that got
    // through.
    int chamadas = 0;
    int impressas = 0;

protected:
    void ImprimirVia(const QString&) override
    {
        // The counter goes up before the lookup, so a failing attempt is counted too and the retry
        // is looked up under a new number.
        if (m_falhas.count(++chamadas))
            throw core::EFileError(QStringLiteral("Impressora sem papel"));
        ++impressas;
    }

private:
    std::set<int> m_falhas;
};

TEST_F(ImpressorComprovanteTest, YesResumesAtTheCopyThatFailed)
{
    // Call 2 is the first try of copy 2 and call 3 its retry, so both yes answers are spent on the
    // same copy. Starting over from copy 1 after a yes would push both totals above the expected
    // ones.
    ImpressorFalho impressor(Dispositivo(3), {2, 3});
    m_respostas = {true, true};
    EXPECT_TRUE(impressor.Imprimir(kRecibo));
    // Copy 1 out, copy 2 failed twice, then copies 2 and 3: three copies in all.
    EXPECT_EQ(impressor.chamadas, 5);
    EXPECT_EQ(impressor.impressas, 3);
    ASSERT_EQ(m_perguntas.size(), 2u);
    // The second question carries the exception's text again, on its own line before the blank
    // one.
    EXPECT_TRUE(m_perguntas[1].texto.contains(QStringLiteral("\nImpressora sem papel\n\n")));
}

// All three locations are configured in each case, so the type alone decides which one is named.
// Letter case doesn't matter for that choice, yet the type is shown as it was written: "serial"
// gives "serial:COM9". An empty or unknown type falls back to the file name.
TEST_F(ImpressorComprovanteTest, TheQuestionNamesTheDevicesLocationInAnyCase)
{
    const struct
    {
        const char* tipo;
        const char* local;
    } casos[] = {
        {"SERIAL", "COM9"}, {"serial", "COM9"}, {"Spooler", "Caixa01"}, {"FILE", "/tmp/caixa.prn"},
        {"", "/tmp/caixa.prn"}, {"OUTRO", "/tmp/caixa.prn"},
    };
    for (const auto& caso : casos) {
        auto c = core::TConfiguration::Create();
        c->SetString(QStringLiteral("device.type"), QString::fromLatin1(caso.tipo));
        c->SetString(QStringLiteral("device.serial.port"), QStringLiteral("COM9"));
        c->SetString(QStringLiteral("device.spooler.printer"), QStringLiteral("Caixa01"));
        c->SetString(QStringLiteral("device.file.filename"), QStringLiteral("/tmp/caixa.prn"));
        // The cases share one fixture, so earlier questions must go before the count of one is
        // checked. No answers are queued, which makes the operator say no and ends the attempt
        // after one question.
        m_perguntas.clear();
        ImpressorFalho impressor(c, {1});
        EXPECT_FALSE(impressor.Imprimir(kRecibo));
        ASSERT_EQ(m_perguntas.size(), 1u);
        EXPECT_TRUE(m_perguntas[0].texto.startsWith(QStringLiteral("Ocorreu um erro imprimindo o comprovante em %1:%2\n")
                                                        .arg(QLatin1String(caso.tipo), QLatin1String(caso.local))))
            << S(m_perguntas[0].texto);
    }
}

// ---- the station's till printer ----

class ImpressoraCaixaEstacaoTest : public StationFixture, protected PerguntasFixture
{
protected:
    // RegistrarServico hands back the clock registered before, which is kept so TearDown can
    // restore it. The replacement returns a fixed moment, so receipt text does not depend on when
    // the test runs.
    void SetUp() override
    {
        StationFixture::SetUp();
        Instalar();
        m_relogio = core::RegistrarServico(printing::kRelogioComprovantes, [] { return core::DateTime::encodeDateTime(2026, 12, 14, 8, 5, 0, 0); });
        m_log = InstalarCapturaLog();
        m_saida = m_dir.filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(m_saida));
    }
    // Undoes SetUp in reverse order, with the base fixture last.
    void TearDown() override
    {
        RemoverCapturaLog(m_log);
        core::RegistrarServico(printing::kRelogioComprovantes, m_relogio);
        Remover();
        StationFixture::TearDown();
    }

    // The file has to be written and made the local configuration before CreateLocalConfig runs.
    // extra lands right after the [ImpressoraCaixa] keys, so a bare key joins that section, while
    // text starting with a header opens another one.
    void Estacao(const QByteArray& extra)
    {
        WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" + m_saida.toUtf8()
                 + "/\r\n" + extra);
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }
    // The station is given a folder ending in a slash, and the output is expected under this name
    // inside it.
    QByteArray Impresso() const { return Ler(m_saida + QStringLiteral("/ImpressoraCaixa.prn")); }

    // Builds a new document on each call. The md5 value is what the opening receipt test looks for
    // at the end of the output.
    static printing::TDadosComprovantePtr Sessao()
    {
        auto doc = std::make_shared<core::JsonValue>(core::JsonValue::Object());
        doc->Put(QStringLiteral("empresa.fantasia"), QStringLiteral("MERCADO"));
        doc->Put(QStringLiteral("caixa.numero"), 1);
        doc->Put(QStringLiteral("caixa.sessao"), 12);
        doc->Put(QStringLiteral("md5"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
        return doc;
    }

    std::shared_ptr<CapturaLog> m_log;
    QString m_saida;

private:
    std::shared_ptr<printing::TRelogioComprovantes> m_relogio;
};

TEST_F(ImpressoraCaixaEstacaoTest, AnOpeningReceiptPrintsFromResetToCut)
{
    // With QtdeLinhasAvancar at 0 the ending can be pinned exactly: 32 seal characters, a line
    // break, 3 cut bytes and a line break make 39 bytes, which fit in the 48 shown on failure.
    Estacao("QtdeLinhasAvancar=0\r\n");
    const QString texto = printing::TComprovanteAberturaCaixa(Sessao()).GerarTexto();
    EXPECT_TRUE(printing::TImpressorComprovante::Imprimir(texto));
    const QByteArray bytes = Impresso();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1B\x40"))) << bytes.left(8).toHex(' ').toStdString();
    // The seal line, then the cut closing the receipt.
    EXPECT_TRUE(bytes.endsWith(QByteArray("0123456789ABCDEF0123456789ABCDEF\r\n\x1D\x56\x31\r\n")))
        << bytes.right(48).toHex(' ').toStdString();
    EXPECT_TRUE(bytes.contains(QByteArray("ABERTURA DO CAIXA")));
}

TEST_F(ImpressoraCaixaEstacaoTest, CopiesComeFromTheStation)
{
    Estacao("QtdeVias=2\r\n");
    EXPECT_TRUE(printing::TImpressorComprovante::Imprimir(QStringLiteral("VIA\r\n")));
    // Both copies go to the same file, so the text is counted there.
    EXPECT_EQ(Impresso().count(QByteArray("VIA\r\n")), 2);
}

TEST_F(ImpressoraCaixaEstacaoTest, SessionReceiptPolicy)
{
    using printing::TRelatorioSessaoCaixa;
    const QString perguntou = QStringLiteral("Deseja imprimir?");
    // No setting and "0" both ask the operator, "1" prints without asking, and "2" and "-1"
    // neither ask nor print. A null log means that nothing at all may be logged.
    const struct
    {
        const char* politica;
        TRelatorioSessaoCaixa relatorio;
        std::deque<bool> respostas;
        bool imprime;
        bool pergunta;
        const char* log;
    } casos[] = {
        {"", TRelatorioSessaoCaixa::Abertura, {false}, false, true,
         "Operador decidiu não imprimir o relatório de abertura do caixa. (No. Caixa: 1, No. Sessão: 12)"},
        {"0", TRelatorioSessaoCaixa::Fechamento, {false}, false, true,
         "Operador decidiu não imprimir o relatório de fechamento do caixa. (No. Caixa: 1, No. Sessão: 12)"},
        {"0", TRelatorioSessaoCaixa::Abertura, {true}, true, true,
         "Imprimindo relatório de abertura do caixa. (No. Caixa: 1, No. Sessão: 12)"},
        {"1", TRelatorioSessaoCaixa::Fechamento, {}, true, false,
         "Imprimindo relatório de fechamento do caixa. (No. Caixa: 1, No. Sessão: 12)"},
        {"2", TRelatorioSessaoCaixa::Abertura, {}, false, false, nullptr},
        {"-1", TRelatorioSessaoCaixa::Fechamento, {}, false, false, nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string("politica '") + caso.politica + "'");
        // Output left by an earlier case would otherwise satisfy or spoil the check on the receipt
        // title.
        QFile::remove(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        // An empty politica leaves the whole section out, which tests the default rather than an
        // empty value.
        Estacao(*caso.politica ? "[Miscelaneas]\r\nImprimirRelAbertFechCaixa=" + QByteArray(caso.politica) + "\r\n"
                               : QByteArray());
        // For "1" the queue is empty, so a question asked by mistake would be answered no and the
        // expected result of true would fail.
        m_respostas = caso.respostas;
        m_perguntas.clear();
        m_log->Limpar();
        EXPECT_EQ(printing::ImprimirRelatorioSessaoCaixa(caso.relatorio, 1, 12, Sessao()), caso.imprime);
        // When nothing was printed the file is missing and reads as empty, so the title is not
        // found and this matches an imprime of false.
        EXPECT_EQ(Impresso().contains(caso.relatorio == TRelatorioSessaoCaixa::Abertura ? "ABERTURA DO CAIXA"
                                                                                           : "FECHAMENTO DO CAIXA"),
                  caso.imprime);
        ASSERT_EQ(m_perguntas.size(), caso.pergunta ? 1u : 0u);
        if (caso.pergunta) {
            EXPECT_EQ(m_perguntas[0].tipo, TTipoMensagem::Pergunta);
            EXPECT_EQ(m_perguntas[0].texto, perguntou);
            EXPECT_EQ(m_perguntas[0].titulo, QStringLiteral("Vendalux - Caixa"));
        }
        if (caso.log)
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, QString::fromUtf8(caso.log)));
        else
            EXPECT_TRUE(m_log->Linhas().isEmpty());
    }
}

TEST_F(ImpressoraCaixaEstacaoTest, AReceiptThatDidNotPrintIsLogged)
{
    // The path leads into a folder that doesn't exist, so printing fails. The policy of 1 skips
    // the question about printing, which leaves the retry question as the single one asked;
    // answering no to it gives the false result and the warning.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" + m_saida.toUtf8()
             + "/nao/existe.prn\r\n[Miscelaneas]\r\nImprimirRelAbertFechCaixa=1\r\n");
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    m_respostas = {false};
    EXPECT_FALSE(printing::ImprimirRelatorioSessaoCaixa(printing::TRelatorioSessaoCaixa::Fechamento, 1, 12, Sessao()));
    ASSERT_EQ(m_perguntas.size(), 1u);
    EXPECT_EQ(m_perguntas[0].tipo, TTipoMensagem::Erro);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn,
                              QStringLiteral("O relatório de fechamento do caixa não foi impresso. (No. Caixa: 1, No. Sessão: 12)")));
}

} // namespace
