// The WMS service's product operations against a recording client: the settings it needs
// and copies, the product found by SKU or created, the update with every text, the id
// stored for the current company only, and the API key kept out of the log.
#include <gtest/gtest.h>

#include <QFile>

#include "RecordsFixture.h"
#include "WmsClientGravador.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/ServiceFactories.h"
#include "platform/Database.h"
#include "records/WmsConferenciaMercadoriasServicos.h"
#include "tests/TestUtil.h"

namespace {

using records::TWmsConferenciaMercadoriasServicos;
using testutil::MessageOf;
using testutil::S;
using testwms::TWmsClientGravador;
using Modo = TWmsClientGravador::Modo;

// The key tests search the log for this exact text, so it must be something no ordinary message
// would contain.
const QString kChave = QStringLiteral("SEGREDO-7f3a9c");

// A null argument leaves its key out of the configuration, while an empty or blank one is stored
// as it is. The refusal test needs both forms: Settings(QString()) has no server.end_point at all,
// and Settings("  ") has one made of spaces.
std::shared_ptr<core::TConfiguration> Settings(const QString& endPoint = QStringLiteral("https://wms.exemplo/"),
                                               const QString& apiKey = kChave)
{
    auto settings = core::TConfiguration::Create();
    if (!endPoint.isNull())
        settings->SetString(QStringLiteral("server.end_point"), endPoint);
    if (!apiKey.isNull())
        settings->SetString(QStringLiteral("server.api_key"), apiKey);
    return settings;
}

// Each test scripts the answers of the recording client, runs one service operation and then reads
// the calls the client kept. The client is reached through a global registration, so the fixture
// has to put it in place and take it away around each test.
class WmsServicosTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // Registered before a test can create a service, since Create raises EServicoIndisponivel
        // when there is no client.
        m_gravador = TWmsClientGravador::Registrar();
    }

    // Undoes SetUp in reverse order. The registration and the logger are global and would
    // otherwise carry over into the next test, and the logger writes to a file in m_dir, which
    // belongs to the base fixture.
    void TearDown() override
    {
        TWmsClientGravador::Remover();
        core::ShutdownLogger();
        RecordsFixture::TearDown();
    }

    // The global logger at DEBUG into a file of the test's folder, one "LEVEL message" a line.
    QString LogEmArquivo()
    {
        const QString arquivo = m_dir.filePath(QStringLiteral("wms-teste.log"));
        QFile conf(m_dir.filePath(QStringLiteral("logger.conf")));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        // arg() replaces only the numbered marker %1, so %p, %m and %n reach the logger's pattern
        // unchanged. A debug message "abc" then becomes the line "DEBUG abc" ended by CR LF, the
        // form the tests compare with.
        conf.write(QStringLiteral("level=debug\r\nappender.FileAppender.FileName=%1\r\n"
                                  "appender.FileAppender.Layout.Pattern=%p %m%n\r\n")
                       .arg(arquivo)
                       .toUtf8());
        conf.close();
        // Ends the logger that may already be running, so that the next message starts it again
        // with the configuration just written. Call this method before the operation whose
        // messages are wanted.
        core::ShutdownLogger();
        return arquivo;
    }

    // A file that can't be opened reads as an empty text. A test that only checks for the absence
    // of something would therefore pass without a log, and needs a positive check beside it.
    static QString Ler(const QString& arquivo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QString texto = QString::fromUtf8(f.readAll());
        // A byte order mark left at the start would spoil comparisons of the whole text, as in
        // ProdutoCriadoQuandoNaoAchadoOuSemId.
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
        return texto;
    }

    // Each call makes a new service with complete settings. With no session given, the service
    // falls back to the global default transaction for its writes, which GravarProductID's test
    // relies on.
    records::IWmsConferenciaMercadoriasServicosPtr Servico(data::IConnectionSessionPtr sessao = nullptr)
    {
        return TWmsConferenciaMercadoriasServicos::Create(std::move(sessao), Settings());
    }

    // Shared with the registration, so answers set here reach services created earlier or later in
    // the same test.
    std::shared_ptr<TWmsClientGravador> m_gravador;
};

// TEST_P cases need parameters to run; this supplies them for the suite.
PDV_DB_BACKENDS(WmsServicosTest);

// The address is checked before the key: with both missing, the message is the one about the
// address. A null configuration counts as a missing address, and blank text counts as missing for
// either setting.
TEST_P(WmsServicosTest, ConfiguracoesAusentesRecusadas)
{
    const QString semEndereco =
        QStringLiteral("Informe um endereço web válido nas configurações do sistema e tente novamente");
    const QString semChave = QStringLiteral("O token de acesso (api_key), não foi informado. Verifique e tente novamente");
    struct Caso
    {
        const char* nome;
        core::IConfigurationPtr settings;
        QString mensagem;
    };
    const Caso casos[] = {
        {"sem endereço", Settings(QString()), semEndereco},
        {"endereço em branco", Settings(QStringLiteral("  ")), semEndereco},
        {"sem nada", Settings(QString(), QString()), semEndereco},
        {"nenhuma configuração", nullptr, semEndereco},
        {"sem chave", Settings(QStringLiteral("https://wms.exemplo"), QString()), semChave},
        {"chave em branco", Settings(QStringLiteral("https://wms.exemplo"), QStringLiteral("")), semChave},
    };
    // The case name is printed on failure, because all cases share the same assertion.
    for (const Caso& c : casos) {
        EXPECT_EQ(S(MessageOf<core::EValidationError>(
                      [&] { TWmsConferenciaMercadoriasServicos::Create(nullptr, c.settings); })),
                  S(c.mensagem))
            << c.nome;
    }
    // No client was asked for.
    EXPECT_FALSE(m_gravador->settings);
}

TEST_P(WmsServicosTest, SemClienteRegistradoServicoIndisponivel)
{
    // TearDown removes the client again, so Remover has to accept being called with nothing
    // registered.
    TWmsClientGravador::Remover();
    // The settings are complete here, so the error can come only from the absent client and not
    // from validation.
    EXPECT_EQ(S(MessageOf<data::EServicoIndisponivel>([] { TWmsConferenciaMercadoriasServicos::Create(nullptr, Settings()); })),
              "O cliente do servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do programa");
}

TEST_P(WmsServicosTest, ClienteCriadoSobUmaCopiaDasConfiguracoes)
{
    auto settings = Settings();
    auto servico = TWmsConferenciaMercadoriasServicos::Create(nullptr, settings);
    ASSERT_TRUE(m_gravador->settings);
    // The cast brings both sides to the same interface pointer; different addresses mean that the
    // client did not receive the caller's object.
    EXPECT_NE(m_gravador->settings.get(), static_cast<core::IConfiguration*>(settings.get()));
    // Changing the source after creation must not reach the client: its copy still answers with
    // kChave. The address is also kept as typed, with its final slash.
    settings->SetString(QStringLiteral("server.api_key"), QStringLiteral("outra"));
    EXPECT_EQ(S(m_gravador->settings->GetString(QStringLiteral("server.api_key"))), S(kChave));
    EXPECT_EQ(S(m_gravador->settings->GetString(QStringLiteral("server.end_point"))), "https://wms.exemplo/");
}

TEST_P(WmsServicosTest, ProdutoAchadoPeloSkuNaoECriado)
{
    // A scripted answer holds the mode, the value returned and the error message, in that order.
    m_gravador->consulta = {Modo::Responde, QStringLiteral("wms-existente"), QString()};
    // The output starts with junk so that a service that forgets to assign it is noticed.
    QString id = QStringLiteral("lixo");
    Servico()->ObterOuCriarProduto(QStringLiteral("000001"), QStringLiteral("ARROZ"), QStringLiteral("REF1"),
                                   QStringLiteral("7896000000019"), id);
    EXPECT_EQ(S(id), "wms-existente");
    // One call in all means that no creation followed the lookup. The size is asserted, not just
    // expected, because the next lines index the list.
    ASSERT_EQ(m_gravador->chamadas.size(), 1u);
    EXPECT_EQ(S(m_gravador->chamadas[0].operacao), "ObterProdutoPorSku");
    EXPECT_EQ(m_gravador->chamadas[0].argumentos, QStringList{"000001"});
}

// A lookup yields no usable id in three ways: the product is unknown, the id is blank, or the call
// fails. Each leads to the creation, so a failed lookup does not reach the caller as an error.
TEST_P(WmsServicosTest, ProdutoCriadoQuandoNaoAchadoOuSemId)
{
    const QString log = LogEmArquivo();
    struct Caso
    {
        const char* nome;
        TWmsClientGravador::TResposta consulta;
    };
    const Caso casos[] = {
        {"não encontrado", {Modo::NaoEncontrado, QString(), QStringLiteral("Produto não encontrado")}},
        {"achado sem id", {Modo::Responde, QStringLiteral("  "), QString()}},
        {"consulta falhou", {Modo::Falha, QString(), QStringLiteral("O servidor WMS respondeu 500")}},
    };
    for (const Caso& c : casos) {
        // The recorder is shared by the cases, so calls of the previous one would otherwise be
        // counted here.
        m_gravador->chamadas.clear();
        m_gravador->consulta = c.consulta;
        QString id = QStringLiteral("lixo");
        Servico()->ObterOuCriarProduto(QStringLiteral("000002"), QStringLiteral("FEIJÃO"), QString(),
                                       QStringLiteral("7896000000026"), id);
        // The creation answer is not scripted in this test; this id is the recorder's own default.
        EXPECT_EQ(S(id), "wms-prod-1") << c.nome;
        EXPECT_EQ(m_gravador->Operacoes(), (QStringList{"ObterProdutoPorSku", "CriarProduto"})) << c.nome;
        // The expectation above does not stop the test when it fails, so the size is checked again
        // before indexing.
        if (m_gravador->chamadas.size() == 2) {
            EXPECT_EQ(m_gravador->chamadas[1].argumentos,
                      (QStringList{"000002", QStringLiteral("FEIJÃO"), "", "7896000000026"}))
                << c.nome;
        }
    }
    // Only the failed lookup is logged; "not found" is silent.
    EXPECT_EQ(S(Ler(log)), "DEBUG Ocorreu um erro consultando produto no servidor WMS: O servidor WMS respondeu 500\r\n");
}

// Unlike a failed lookup, a failed creation is raised, with the server's text as the message.
TEST_P(WmsServicosTest, CriacaoRecusadaViraErroDeValidacao)
{
    const QString log = LogEmArquivo();
    m_gravador->criacao = {Modo::Falha, QString(), QStringLiteral("SKU inválido")};
    QString id = QStringLiteral("lixo");
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] {
                  Servico()->ObterOuCriarProduto(QStringLiteral("000003"), QStringLiteral("ACUCAR"), QString(),
                                                 QString(), id);
              })),
              "SKU inválido");
    // The junk put in beforehand is gone: after a failure the caller is left with an empty id, not
    // a stale one.
    EXPECT_TRUE(id.isEmpty());
    EXPECT_TRUE(Ler(log).contains(QStringLiteral("DEBUG Ocorreu um erro tentando criar produto no servidor WMS: "
                                                 "SKU inválido\r\n")))
        << S(Ler(log));
}

TEST_P(WmsServicosTest, AtualizarEnviaOsQuatroTextos)
{
    const QString log = LogEmArquivo();
    auto servico = Servico();
    servico->AtualizarProduto(QStringLiteral("wms-1"), QStringLiteral("000001"), QStringLiteral("ARROZ 5KG"),
                              QString(), QString());
    ASSERT_EQ(m_gravador->chamadas.size(), 1u);
    EXPECT_EQ(S(m_gravador->chamadas[0].operacao), "AtualizarProduto");
    // Both null strings arrive as empty texts, so the call still has its five arguments.
    EXPECT_EQ(m_gravador->chamadas[0].argumentos, (QStringList{"wms-1", "000001", "ARROZ 5KG", "", ""}));
    // The empty texts are assigned strings, not fields left out.
    EXPECT_TRUE(m_gravador->ultimaAtualizacao.partNumber.isString());
    EXPECT_TRUE(m_gravador->ultimaAtualizacao.gtin14.isString());

    // The same service object is used on purpose: the recorder looks at its answer at the time of
    // the call, so changing it here is enough to make the second update fail.
    m_gravador->atualizacao = {Modo::Falha, QString(), QStringLiteral("Produto bloqueado")};
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] {
                  servico->AtualizarProduto(QStringLiteral("wms-1"), QStringLiteral("000001"), QString(), QString(),
                                            QString());
              })),
              "Produto bloqueado");
    EXPECT_TRUE(Ler(log).contains(QStringLiteral("DEBUG Ocorreu um erro tentando atualizar o produto no servidor WMS: "
                                                 "Produto bloqueado\r\n")))
        << S(Ler(log));
}

TEST_P(WmsServicosTest, ChaveDaApiNuncaNoLog)
{
    const QString log = LogEmArquivo();
    // The server's message repeats the key, which is how the key could get into both the log and
    // the exception text.
    const QString eco = QStringLiteral("Chave %1 recusada").arg(kChave);
    m_gravador->consulta = {Modo::Falha, QString(), eco};
    m_gravador->criacao = {Modo::Falha, QString(), eco};
    m_gravador->atualizacao = {Modo::Falha, QString(), eco};
    auto servico = Servico();
    QString id;
    const QString criacao = MessageOf<core::EValidationError>(
        [&] { servico->ObterOuCriarProduto(QStringLiteral("1"), QStringLiteral("X"), QString(), QString(), id); });
    const QString atualizacao = MessageOf<core::EValidationError>(
        [&] { servico->AtualizarProduto(QStringLiteral("w"), QStringLiteral("1"), QString(), QString(), QString()); });
    // The key is replaced inside the message and the rest of the text is kept.
    EXPECT_EQ(S(criacao), "Chave *** recusada");
    EXPECT_EQ(S(atualizacao), "Chave *** recusada");

    const QString texto = Ler(log);
    // One line each for the failed lookup, the failed creation and the failed update. This count
    // also proves that the log was read, without which the absence of the key would show nothing.
    EXPECT_EQ(texto.count(QStringLiteral("DEBUG ")), 3) << S(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("Chave *** recusada"))) << S(texto);
    EXPECT_FALSE(texto.contains(kChave)) << S(texto);
}

// Covers the three places where the write can land: the default transaction, a transaction passed
// in, and the service's session. In each of them the commit is left to the caller.
TEST_P(WmsServicosTest, GravarProductIDSoNaEmpresaAtualESemConfirmar)
{
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    // The same product code exists in both companies, so an update that filtered by code alone
    // would also overwrite the branch's id.
    ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) "
                                 "values (1, '000001', '01', 'ARROZ')"));
    ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, PRODUCT_ID) "
                                 "values (2, '000001', '02', 'ARROZ', 'wms-da-filial')"));
    // Reads the committed value, so a write still pending in some transaction does not show. A
    // database null comes back as "<null>".
    const auto productId = [&](const char* empresa) {
        return S(ValorGravado(
            QStringLiteral("select PRODUCT_ID from PRODUTOS where ACODPRODUTO = '000001' and ACODEMPRESA = '%1'")
                .arg(QString::fromUtf8(empresa))));
    };

    // No transaction, no session: the global default transaction, left open.
    Servico()->GravarProductID(QStringLiteral("000001"), QStringLiteral("wms-9"), nullptr);
    EXPECT_EQ(productId("01"), "<null>");
    // CommitRetaining makes the write permanent and keeps the transaction usable.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(productId("01"), "wms-9");
    EXPECT_EQ(productId("02"), "wms-da-filial");

    // A given transaction.
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    Servico()->GravarProductID(QStringLiteral("000001"), QStringLiteral("wms-10"), sessao->GetTransaction());
    // The rollback takes wms-10 away, which works only if the service did not commit the
    // transaction it was given.
    sessao->Rollback();
    EXPECT_EQ(productId("01"), "wms-9");

    // The service's session when none is given.
    auto outra = data::Connection().NewSession();
    outra->StartTransaction();
    Servico(outra)->GravarProductID(QStringLiteral("000001"), QStringLiteral("wms-11"), nullptr);
    // Before the session's commit the stored id is still the earlier one; after it, wms-11
    // appears.
    EXPECT_EQ(productId("01"), "wms-9");
    outra->Commit();
    EXPECT_EQ(productId("01"), "wms-11");
    EXPECT_EQ(productId("02"), "wms-da-filial");
}

} // namespace
