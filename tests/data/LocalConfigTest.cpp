/*
 * Checks a station's ini settings from raw bytes on disk to typed values and back to bytes. Most
 * tests put chosen content in the file, read or write it through a TLocalConfig, then compare both
 * the returned values and the file text, so an unwanted rewrite fails as surely as a wrong value.
 * The start-up loader comes first, because it fixes the settings path and the database location.
 * The process-wide instance then has its own order: path set, instance created, instance fetched,
 * instance freed. The last tests run worker threads against that instance while it is written to
 * or freed.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "StationFixture.h"
#include "core/BackgroundTaskRunner.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"

using data::TLocalConfig;

namespace {

using LocalConfigTest = StationFixture;

// ---- start-up loader -------------------------------------------------------------------

TEST_F(LocalConfigTest, MissingSettingsFileStopsStartUp)
{
    // A recognisable path is planted first, so the check after the failure can tell that the
    // loader left the stored path alone instead of clearing or replacing it.
    core::SetArquivoConfigLocal(QStringLiteral("antes"));
    try {
        data::CarregarLocalizacaoDados();
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo de configurações (vx_config.ini) não encontrado"));
    }
    EXPECT_EQ(core::ArquivoConfigLocal(), QStringLiteral("antes"));
    // The fixture reports an absent file with this marker, which differs from the empty text of an
    // existing empty file. The loader must not create a settings file when it finds none.
    EXPECT_EQ(ReadIni(), QByteArray("<missing>"));
}

// Compares the file byte for byte after loading. A missing or empty servername becomes localhost
// and a missing vendalux is added empty, while comments, other sections, key order and the
// spelling of names stay as they were.
TEST_F(LocalConfigTest, LoaderKeepsTheDatabaseLocation)
{
    struct Case
    {
        const char* name;
        QByteArray before;
        QByteArray after;
        // Server name with a colon added, ready to stand before the database path: srv01 gives
        // "srv01:".
        const char* prefixo;
        // Value of vendalux as written. It stays empty when the key is blank or was just added,
        // since the loader has no default for it.
        const char* caminho;
    };
    // Where the loader adds text is part of the expectation: missing keys go into an existing
    // section with vendalux ahead of servername, a blank value is filled on its own line, and a
    // missing section is appended after the last one.
    const Case cases[] = {
        {"configured station: file untouched",
         "; base\r\n[Data Location]\r\nservername=srv01\r\nvendalux=C:\\dados\\base.fdb\r\n[Outra]\r\nx=1\r\n",
         "; base\r\n[Data Location]\r\nservername=srv01\r\nvendalux=C:\\dados\\base.fdb\r\n[Outra]\r\nx=1\r\n",
         "srv01:", "C:\\dados\\base.fdb"},
        {"empty section gains both keys", "[Data Location]\r\n",
         "[Data Location]\r\nvendalux=\r\nservername=localhost\r\n", "localhost:", ""},
        {"empty values filled in place, case of names kept",
         "[data location]\r\nVendaLux=\r\nServerName=\r\nModoStandAlone=1\r\n",
         "[data location]\r\nVendaLux=\r\nServerName=localhost\r\nModoStandAlone=1\r\n", "localhost:", ""},
        {"no section at all", "; s\r\n[Estacao]\r\nID=4\r\n",
         "; s\r\n[Estacao]\r\nID=4\r\n[Data Location]\r\nvendalux=\r\nservername=localhost\r\n", "localhost:", ""},
        // The server name is passed on as written, whatever it says.
        {"embedded server name untouched", "[Data Location]\r\nservername=embedded\r\nvendalux=/var/pdv/base.fdb\r\n",
         "[Data Location]\r\nservername=embedded\r\nvendalux=/var/pdv/base.fdb\r\n", "embedded:", "/var/pdv/base.fdb"},
    };
    for (const Case& c : cases) {
        WriteIni(c.before);
        // True is expected even where vendalux ends up empty, so the result does not tell a caller
        // that a database path is configured.
        EXPECT_TRUE(data::CarregarLocalizacaoDados()) << c.name;
        EXPECT_EQ(ReadIni(), c.after) << c.name;
        EXPECT_EQ(core::PrefixoServidor(), QString::fromUtf8(c.prefixo)) << c.name;
        EXPECT_EQ(core::CaminhoBanco(), QString::fromUtf8(c.caminho)) << c.name;
        // A successful load also records which file was used. The later creation of the process's
        // instance depends on this path being set.
        EXPECT_EQ(core::ArquivoConfigLocal(), core::ProgramFolder() + QStringLiteral("vx_config.ini")) << c.name;
    }
}

// ---- paths and generic reads -----------------------------------------------------------

TEST_F(LocalConfigTest, BadPathsFailBeforeTouchingTheFile)
{
    // Opened without content, so no settings file exists yet and the last check can show that the
    // refused writes did not create one.
    auto cfg = Open();
    // Wraps the reads and writes in one signature so that each runs against each bad path. The
    // lambdas hold cfg by reference and must not outlive it.
    const std::vector<std::function<void(const QString&)>> operations = {
        [&](const QString& p) { cfg->ReadBool(p, false); },
        [&](const QString& p) { cfg->ReadRegisteredBool(p); },
        [&](const QString& p) { cfg->WriteBool(p, true); },
        [&](const QString& p) { cfg->ReadInteger(p, 0); },
        [&](const QString& p) { cfg->WriteInteger(p, 1); },
        [&](const QString& p) { cfg->ReadString(p, QString()); },
        [&](const QString& p) { cfg->ReadRegisteredString(p); },
        [&](const QString& p) { cfg->WriteString(p, QStringLiteral("v")); },
    };
    // The paths lack, in turn, the dot, the section, the key, any text at all, and both names
    // around a lone dot. A valid path needs a nonempty name on each side of the dot.
    for (const QString& path : {QStringLiteral("Estacao"), QStringLiteral(".ID"), QStringLiteral("Estacao."),
                                QString(), QStringLiteral(".")}) {
        for (size_t i = 0; i < operations.size(); ++i) {
            // The try block sits inside the inner loop and the failure is non-fatal, so one
            // accepted path is reported with its operation index and the remaining combinations
            // still run.
            try {
                operations[i](path);
                ADD_FAILURE() << "operation " << i << " accepted '" << path.toStdString() << "'";
            } catch (const core::EArgumentoInvalido& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Nome da propriedade inválido"));
            }
        }
    }
    EXPECT_EQ(ReadIni(), QByteArray("<missing>"));
}

// A path is split at its first dot, so section names cannot contain one but keys can: "a.b.c" is
// key b.c in section a. The same split holds for writes.
TEST_F(LocalConfigTest, DottedPathsAndTypedReadRules)
{
    auto cfg = Open("[a]\r\nb.c=abc\r\n[Miscelaneas]\r\nQtdeCopias_DANFE=3\r\nVazio=\r\n[Dispositivos]\r\nDois=2\r\n");
    EXPECT_EQ(cfg->ReadString(QStringLiteral("a.b.c"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(cfg->GetQtdeCopiasDANFE(), 3);
    // Present and empty: the empty text for a text read, the default for a number.
    EXPECT_EQ(cfg->ReadString(QStringLiteral("Miscelaneas.Vazio"), QStringLiteral("def")), QString());
    EXPECT_EQ(cfg->ReadInteger(QStringLiteral("Miscelaneas.Vazio"), 8), 8);
    // A boolean is read as a number, with any nonzero value true; 2 therefore counts as true
    // although the default passed here is false.
    EXPECT_TRUE(cfg->ReadBool(QStringLiteral("Dispositivos.Dois"), false));

    // The new key Booleano joins the end of its existing section and is stored as 1, while the
    // unknown section x is appended at the end of the file with y.z as its key.
    cfg->WriteString(QStringLiteral("x.y.z"), QStringLiteral("1"));
    cfg->WriteBool(QStringLiteral("Dispositivos.Booleano"), true);
    EXPECT_TRUE(ReadIni().endsWith("Dois=2\r\nBooleano=1\r\n[x]\r\ny.z=1\r\n"));
    EXPECT_TRUE(cfg->ReadBool(QStringLiteral("Dispositivos.Booleano"), false));

    // Text that is not a whole number falls back to the default of 1. "3.0" is not cut down to 3,
    // and an empty value counts as no number.
    for (const char* value : {"abc", "", "3.0"}) {
        WriteIni(QByteArray("[Miscelaneas]\r\nQtdeCopias_DANFE=") + value + "\r\n");
        EXPECT_EQ(cfg->GetQtdeCopiasDANFE(), 1) << value;
    }
    WriteIni("");
    EXPECT_EQ(cfg->GetQtdeCopiasDANFE(), 1);
}

// Registered defaults serve the registered reads and the getters built on them; a plain ReadString
// returns the default its caller passed. For a path that was never registered, the text read gives
// empty text but the boolean read throws a conversion error.
TEST_F(LocalConfigTest, RegisteredDefaultsOnlyReachRegisteredReads)
{
    auto cfg = Open("");
    EXPECT_EQ(cfg->GetTransactionParams(), QStringLiteral("read_committed,no_rec_version,wait"));
    EXPECT_EQ(cfg->ReadString(QStringLiteral("Transaction.Params"), QString()), QString());
    EXPECT_EQ(cfg->ReadRegisteredString(QStringLiteral("Nada.Registrado")), QString());
    EXPECT_THROW(cfg->ReadRegisteredBool(QStringLiteral("Nada.Registrado")), core::EConvertError);
    // Never written back, not even after reads.
    EXPECT_EQ(ReadIni(), QByteArray(""));

    // A key that is present but blank wins over the registered default for text, so "Params="
    // yields no transaction parameters at all rather than read_committed and the rest.
    WriteIni("[Transaction]\r\nParams=\r\n");
    EXPECT_EQ(cfg->GetTransactionParams(), QString());
}

// Two readers of one key: the registered integer default and program start's level name.
TEST_F(LocalConfigTest, LogLevelKeepsBothReaders)
{
    // The two readers disagree only while the key is absent: the registered one says "0", the
    // other INFO. Once the file has a value both return it unchanged, even a word such as DEBUG
    // where the registered default is a number.
    auto cfg = Open("");
    EXPECT_EQ(cfg->ReadRegisteredString(QStringLiteral("log.log_level")), QStringLiteral("0"));
    EXPECT_EQ(cfg->ReadString(QStringLiteral("log.log_level"), QStringLiteral("INFO")), QStringLiteral("INFO"));
    WriteIni("[log]\r\nlog_level=DEBUG\r\n");
    EXPECT_EQ(cfg->ReadString(QStringLiteral("log.log_level"), QStringLiteral("INFO")), QStringLiteral("DEBUG"));
    EXPECT_EQ(cfg->ReadRegisteredString(QStringLiteral("log.log_level")), QStringLiteral("DEBUG"));
}

// ---- defaults --------------------------------------------------------------------------

TEST_F(LocalConfigTest, EveryRegisteredDefaultFromAnEmptyFile)
{
    auto cfg = Open("");
    const QString pasta = core::ProgramFolder();
    // The expected folders below are built by plain concatenation, which needs the program folder
    // to end in a slash. A fatal check here avoids a string of misleading failures later.
    ASSERT_EQ(pasta, m_dir.path() + u'/');
    // Defaults are compared as the registered text, before any conversion. Booleans are registered
    // as True and False, although a written boolean is stored as 1 or 0.
    const std::pair<const char*, QString> registered[] = {
        {"Dispositivos.AbrirGaveta", "False"},
        {"Miscelaneas.Imp_Orc_Salvar", "0"},
        {"Miscelaneas.ImprimirRomaneioSaida", "-1"},
        {"Miscelaneas.Imp_Ped_Finalizar", "0"},
        {"Miscelaneas.Imp_Ped_Salvar", "-1"},
        {"Miscelaneas.AgrupaProdAuto", "True"},
        {"Miscelaneas.AtualDescUnitNaCompra", "False"},
        {"Miscelaneas.AvisarReferenciaRepetida", "True"},
        {"Miscelaneas.TemaCaixa", "0"},
        {"Dispositivos.UsarF1PraConsultaProduto", "False"},
        {"Miscelaneas.CategoriaPadrao", "0"},
        {"Balanca.CodigoBarra_InicioPreco", "3"},
        {"Miscelaneas.CodigoBarra_TamPreco", "3"},
        {"Balanca.CodigoBarra_InicioCodProd", "3"},
        {"Dispositivos.DarumaUrmet", "False"},
        {"Transaction.Params", "read_committed,no_rec_version,wait"},
        {"Transaction.LockTimeout", "10"},
        {"Miscelaneas.DescontoPorPecas", "False"},
        {"Miscelaneas.DesdobramentoNumerico", "False"},
        {"Miscelaneas.DiretorioBalanca_Prix5", pasta},
        {"Miscelaneas.DiretorioBalanco", pasta},
        {"Miscelaneas.EntregaDomicilio", "True"},
        {"Miscelaneas.ImprimeBarrasEtiqueta", "True"},
        {"Miscelaneas.ImprimePrecoEtiqueta", "True"},
        {"Miscelaneas.ExigirDadosParaLeiTransp", "True"},
        {"Miscelaneas.PainelFavoritosVisivel", "True"},
        {"Miscelaneas.ObsCpCrParaContas", "True"},
        {"Miscelaneas.ObservacaoPadraoRecibo", "PAGAMENTO"},
        {"Data Location.fazer_bck_aosair", "True"},
        {"Dispositivos.FonteComprimida", "True"},
        {"Miscelaneas.GerarAutenticacaoCaixa", "False"},
        {"Miscelaneas.GerarAutenticacaoVendalux", "False"},
        {"Dispositivos.ImprimirBoletosAuto", "False"},
        {"Dispositivos.ImprimirCdaAuto", "False"},
        {"Dispositivos.ImprimirDuplicatasAuto", "False"},
        {"Miscelaneas.ImprimirDuplicatasNoCx", "False"},
        {"PAF-ECF.DAVsEmitidos", "-1"},
        {"PAF-ECF.IdentPAFECF", "-1"},
        {"PAF-ECF.MeiosPgto", "-1"},
        {"PAF-ECF.IndiceParamConfig", "-1"},
        {"PAF-ECF.RecebContas", "-1"},
        {"log.log_level", "0"},
        {"Miscelaneas.CNF_Qtd_Format", "##0.000"},
        {"Data Location.ModoStandAlone", "False"},
        {"NFe.pasta_schemas", pasta + QStringLiteral("schemas/nfe")},
        {"Compatibilidade.NF", "3"},
        {"NFe.PastaUNIDANFE", "c:\\unidanfe\\"},
        {"Miscelaneas.AvisarItemRepetidoNoPedido", "False"},
        {"Separacao.ImprimirRomaneioAoFinalizar", "-1"},
        {"Separacao.ImprimirRomaneioAoFinalizarOS", "-1"},
        {"Miscelaneas.InformarNumPedAoConcluir", "True"},
        {"Miscelaneas.visualizar_romaneio_separacao", "False"},
        {"Compatibilidade.PermiteVersaoDiferente", "False"},
        {"Miscelaneas.UltimoCampoPesquisadoProduto", "1"},
        {"Miscelaneas.SituacaoPadrao", "0"},
        {"Miscelaneas.TipoAtlzPrecoDefault", "M"},
        {"Dispositivos.CodBarrasBalanca", "PSO"},
        {"Validacoes.ValidarIE", "True"},
        {"Dispositivos.VenderItemCom3DecimaisQtde", "False"},
    };
    // Adding or dropping a row stops the build until this count is changed too, so a default
    // cannot slip out of the table unnoticed.
    static_assert(std::size(registered) == 59);
    for (const auto& [path, expected] : registered) {
        const QString p = QString::fromUtf8(path);
        EXPECT_EQ(cfg->ReadRegisteredString(p), expected) << path;
        // Rows spelled True or False are read a second time as booleans to cover the conversion.
        // Rows holding "0" or "-1" are checked as text only.
        if (expected == QStringLiteral("True") || expected == QStringLiteral("False")) {
            EXPECT_EQ(cfg->ReadRegisteredBool(p), expected == QStringLiteral("True")) << path;
        }
    }
    EXPECT_EQ(ReadIni(), QByteArray(""));
}

// Pins the value each getter hands to its callers, which may differ from the registered default:
// Miscelaneas.TemaCaixa is registered as 0, yet GetTemaCaixa returns 2. GetImprimirCupomCaixa has
// its own test because it throws until a provider is set.
TEST_F(LocalConfigTest, EveryTypedReadFromAnEmptyFile)
{
    auto cfg = Open("");
    const QString pasta = core::ProgramFolder();
    using Get = std::function<QVariant(const TLocalConfig&)>;
    // Each getter is wrapped in a lambda that returns a QVariant, so whole numbers, booleans and
    // texts fit in one table and the name identifies a failing row.
    const std::tuple<const char*, Get, QVariant> cases[] = {
        {"GetEstacaoID", [](const TLocalConfig& c) { return QVariant(c.GetEstacaoID()); }, 1},
        {"GetConfigInicialCXRealizada", [](const TLocalConfig& c) { return QVariant(c.GetConfigInicialCXRealizada()); }, false},
        {"GetModoOperacaoCx", [](const TLocalConfig& c) { return QVariant(c.GetModoOperacaoCx()); }, -1},
        {"GetPosPadrao", [](const TLocalConfig& c) { return QVariant(c.GetPosPadrao()); }, -1},
        {"GetUsarBalanca", [](const TLocalConfig& c) { return QVariant(c.GetUsarBalanca()); }, false},
        {"GetUsarCodBarras", [](const TLocalConfig& c) { return QVariant(c.GetUsarCodBarras()); }, true},
        {"GetUsarMiniTeclado", [](const TLocalConfig& c) { return QVariant(c.GetUsarMiniTeclado()); }, false},
        {"GetCodBarrasBalancaPeso", [](const TLocalConfig& c) { return QVariant(c.GetCodBarrasBalancaPeso()); }, true},
        {"GetUsarF1PraConsultaProduto", [](const TLocalConfig& c) { return QVariant(c.GetUsarF1PraConsultaProduto()); }, false},
        {"GetImprimirBoletosAuto", [](const TLocalConfig& c) { return QVariant(c.GetImprimirBoletosAuto()); }, false},
        {"GetDesdobramentoNumerico", [](const TLocalConfig& c) { return QVariant(c.GetDesdobramentoNumerico()); }, false},
        {"GetObsCpCrParaContas", [](const TLocalConfig& c) { return QVariant(c.GetObsCpCrParaContas()); }, true},
        {"GetQtdeCopiasDANFE", [](const TLocalConfig& c) { return QVariant(c.GetQtdeCopiasDANFE()); }, 1},
        {"GetValorAberturaCx", [](const TLocalConfig& c) { return QVariant(c.GetValorAberturaCx()); }, QStringLiteral("0")},
        {"GetIndiceCampoPesquisaProduto", [](const TLocalConfig& c) { return QVariant(c.GetIndiceCampoPesquisaProduto()); }, 1},
        {"GetProibirMudancaDeFPNoCaixa", [](const TLocalConfig& c) { return QVariant(c.GetProibirMudancaDeFPNoCaixa()); }, true},
        {"GetTempoLimiteParaEmissaoCupomVinculado", [](const TLocalConfig& c) { return QVariant(c.GetTempoLimiteParaEmissaoCupomVinculado()); }, 2},
        {"GetQtdeCopiasReciboPgtoCX", [](const TLocalConfig& c) { return QVariant(c.GetQtdeCopiasReciboPgtoCX()); }, 2},
        {"GetArmazenar2ViaCFEmDisco", [](const TLocalConfig& c) { return QVariant(c.GetArmazenar2ViaCFEmDisco()); }, true},
        {"GetImprimirRelAbertFechCaixa", [](const TLocalConfig& c) { return QVariant(c.GetImprimirRelAbertFechCaixa()); }, 0},
        {"GetTipoPreVisualizacaoImagensProduto", [](const TLocalConfig& c) { return QVariant(c.GetTipoPreVisualizacaoImagensProduto()); }, 0},
        {"GetPastaUNIDANFE", [](const TLocalConfig& c) { return QVariant(c.GetPastaUNIDANFE()); }, QStringLiteral("c:\\unidanfe\\")},
        {"GetProgramaUNIDANFE", [](const TLocalConfig& c) { return QVariant(c.GetProgramaUNIDANFE()); }, QStringLiteral("unidanfe.exe")},
        {"GetPastaSchemas", [](const TLocalConfig& c) { return QVariant(c.GetPastaSchemas()); }, pasta + QStringLiteral("schemas/nfe")},
        {"GetNumSerieCert", [](const TLocalConfig& c) { return QVariant(c.GetNumSerieCert()); }, QString()},
        {"GetOrigemCertificado", [](const TLocalConfig& c) { return QVariant(c.GetOrigemCertificado()); }, 2},
        {"GetTempoLimiteConexaoSefaz", [](const TLocalConfig& c) { return QVariant(c.GetTempoLimiteConexaoSefaz()); }, 15},
        {"GetTempoLimiteSefaz", [](const TLocalConfig& c) { return QVariant(c.GetTempoLimiteSefaz()); }, 60},
        {"GetCFePastaXmlWs", [](const TLocalConfig& c) { return QVariant(c.GetCFePastaXmlWs()); }, QString()},
        {"GetArquivoBoletoFastReport", [](const TLocalConfig& c) { return QVariant(c.GetArquivoBoletoFastReport()); }, pasta + QStringLiteral("BoletoFR.fr3")},
        {"GetSoftwareHouseBoletos", [](const TLocalConfig& c) { return QVariant(c.GetSoftwareHouseBoletos()); }, QStringLiteral("Brivantec Serviços LTDA.")},
        {"GetTransactionParams", [](const TLocalConfig& c) { return QVariant(c.GetTransactionParams()); }, QStringLiteral("read_committed,no_rec_version,wait")},
        {"GetTransactionLockTimeout", [](const TLocalConfig& c) { return QVariant(c.GetTransactionLockTimeout()); }, 10},
        {"GetPermiteVersaoDiferente", [](const TLocalConfig& c) { return QVariant(c.GetPermiteVersaoDiferente()); }, false},
        {"GetModoStandAlone", [](const TLocalConfig& c) { return QVariant(c.GetModoStandAlone()); }, false},
        {"GetTemaCaixa", [](const TLocalConfig& c) { return QVariant(c.GetTemaCaixa()); }, 2},
        {"GetPastaLogosBancos", [](const TLocalConfig& c) { return QVariant(c.GetPastaLogosBancos()); }, pasta + QStringLiteral("logos_bancos")},
    };
    for (const auto& [name, get, expected] : cases)
        EXPECT_EQ(get(*cfg), expected) << name;
    EXPECT_EQ(ReadIni(), QByteArray(""));
}

TEST_F(LocalConfigTest, TypedReadsFollowTheFile)
{
    // These values test the getters' own rules: Pso matches PSO whatever its letter case,
    // CertificadoCurrentUser=1 turns the certificate origin from 2 into 1, a TemaCaixa of 0 still
    // comes back as 2, and 5 counts as true.
    auto cfg = Open("[Dispositivos]\r\nCodBarrasBalanca=Pso\r\nUsarF1PraConsultaProduto=1\r\n"
                    "[NFe]\r\nCertificadoCurrentUser=1\r\n[Miscelaneas]\r\nTemaCaixa=0\r\n"
                    "[Data Location]\r\nModoStandAlone=5\r\n");
    EXPECT_TRUE(cfg->GetCodBarrasBalancaPeso());
    EXPECT_TRUE(cfg->GetUsarF1PraConsultaProduto());
    EXPECT_EQ(cfg->GetOrigemCertificado(), 1);
    EXPECT_EQ(cfg->GetTemaCaixa(), 2);
    EXPECT_TRUE(cfg->GetModoStandAlone());
    // WriteIni replaces the whole file, so the keys from the previous step are gone. The same cfg
    // object stays in use and must pick up the new content.
    WriteIni("[Transaction]\r\nLockTimeout=3\r\n");
    EXPECT_EQ(cfg->GetTransactionLockTimeout(), 3);
    WriteIni("[Dispositivos]\r\nCodBarrasBalanca=PRC\r\n");
    EXPECT_FALSE(cfg->GetCodBarrasBalancaPeso());
    WriteIni("[NFe]\r\nTempoLimiteConexaoSefaz=4\r\nTempoLimiteSefaz=25\r\n");
    EXPECT_EQ(cfg->GetTempoLimiteConexaoSefaz(), 4);
    EXPECT_EQ(cfg->GetTempoLimiteSefaz(), 25);
    WriteIni("[Boletos]\r\nSoftwareHouse=Loja Sistemas\r\n");
    EXPECT_EQ(cfg->GetSoftwareHouseBoletos(), QStringLiteral("Loja Sistemas"));
}

// The default for this setting depends on the client code that a provider supplies. With no
// provider and no key in the file, the getter throws instead of guessing.
TEST_F(LocalConfigTest, ImprimirCupomCaixaDefaultComesFromTheCompany)
{
    auto cfg = Open("");
    EXPECT_THROW(cfg->GetImprimirCupomCaixa(), core::EOperacaoInvalida);
    int codCliente = 6;
    // The lambda refers to the local variable, so changing it from 6 to 7 changes the default from
    // 0 to 1. That works only if the provider is asked again at the later read and its first
    // answer is not kept.
    cfg->SetCodClienteProvider([&codCliente] { return codCliente; });
    EXPECT_EQ(cfg->GetImprimirCupomCaixa(), 0);
    codCliente = 7;
    EXPECT_EQ(cfg->GetImprimirCupomCaixa(), 1);
    // The client code is still 7, whose default is 1, so the 0 returned here can only come from
    // the file: a stored value outranks the company's default.
    WriteIni("[Miscelaneas]\r\nImprimirCupomCaixa=0\r\n");
    EXPECT_EQ(cfg->GetImprimirCupomCaixa(), 0);
}

// A file damaged by hand gives defaults, never a crash.
TEST_F(LocalConfigTest, DamagedFileGivesDefaults)
{
    // The leading zero byte is built separately because it would end a plain string literal. After
    // it come a non-number, a section header without its closing bracket, a line without an equals
    // sign, a line with an empty key and a nameless section.
    auto cfg = Open(QByteArray(1, '\0') + "\xFF garbage\r\n[Estacao]\r\nID=abc\r\n[Dispositivos\r\nUsarBalanca=sim\r\nmodo_operacao_cx=\r\n"
                    "[Miscelaneas]\r\nQtdeCopias_DANFE 3\r\n=4\r\n[]\r\n[NFe]\r\nCertificadoCurrentUser=true\r\n");
    EXPECT_EQ(cfg->GetEstacaoID(), 1);
    EXPECT_FALSE(cfg->GetUsarBalanca());
    EXPECT_EQ(cfg->GetModoOperacaoCx(), -1);
    EXPECT_EQ(cfg->GetQtdeCopiasDANFE(), 1);
    // "true" is not a number, so CertificadoCurrentUser keeps its default and the origin stays 2,
    // unlike the 1 that selects origin 1.
    EXPECT_EQ(cfg->GetOrigemCertificado(), 2);
    cfg->SetQtdeCopiasDANFE(2);
    EXPECT_EQ(cfg->GetQtdeCopiasDANFE(), 2);
    // The line "QtdeCopias_DANFE 3" does not count as the key, so the setter adds a new one
    // directly under the section header. The broken lines are kept as they were instead of being
    // repaired or dropped.
    EXPECT_TRUE(ReadIni().contains("[Miscelaneas]\r\nQtdeCopias_DANFE=2\r\nQtdeCopias_DANFE 3\r\n=4\r\n"));
}

// ---- writes ----------------------------------------------------------------------------

TEST_F(LocalConfigTest, WritesRoundTripAndKeepTheRestOfTheFile)
{
    // The sample mixes what a rewrite could lose: accented comments, a blank line, unknown keys
    // and sections, unsorted keys and a section name in lower case. It is converted to code page
    // 1252, the encoding expected on disk.
    const QByteArray before = "; Estação do caixa 3\r\n"
                              "[Estacao]\r\n"
                              "ID=3\r\n"
                              "; chave que o programa não conhece\r\n"
                              "Extra=mantida\r\n"
                              "\r\n"
                              "[dispositivos]\r\n"
                              "UsarBalanca=0\r\n"
                              "Outra=x\r\n"
                              "[Secao Desconhecida]\r\n"
                              "z=1\r\n"
                              "a=2\r\n";
    auto cfg = Open(core::ToCp1252(QString::fromUtf8(before)));
    // UsarBalanca exists and is changed in place, although its section is written in lower case.
    // The other keys are new: two join the end of that section, and Caixa, Miscelaneas and NFe are
    // appended in the order of their first write.
    cfg->SetUsarBalanca(true);
    cfg->SetModoOperacaoCx(3);
    cfg->SetPosPadrao(2);
    cfg->SetConfigInicialCXRealizada(true);
    cfg->SetQtdeCopiasDANFE(2);
    cfg->SetIndiceCampoPesquisaProduto(4);
    // The trailing backslash must be stored as it is, without escaping and without joining the
    // next line; the reopened settings have to return the same path.
    cfg->SetPastaUNIDANFE(QStringLiteral("D:\\uni\\"));
    cfg->SetNumSerieCert(QStringLiteral("4F2A"));

    const QByteArray after = "; Estação do caixa 3\r\n"
                             "[Estacao]\r\n"
                             "ID=3\r\n"
                             "; chave que o programa não conhece\r\n"
                             "Extra=mantida\r\n"
                             "\r\n"
                             "[dispositivos]\r\n"
                             "UsarBalanca=1\r\n"
                             "Outra=x\r\n"
                             "modo_operacao_cx=3\r\n"
                             "pos_padrao=2\r\n"
                             "[Secao Desconhecida]\r\n"
                             "z=1\r\n"
                             "a=2\r\n"
                             "[Caixa]\r\n"
                             "ConfigInicialCXRealizada=1\r\n"
                             "[Miscelaneas]\r\n"
                             "QtdeCopias_DANFE=2\r\n"
                             "IndiceCampoPesquisaProduto=4\r\n"
                             "[NFe]\r\n"
                             "PastaUNIDANFE=D:\\uni\\\r\n"
                             "num_serie_cert=4F2A\r\n";
    EXPECT_EQ(ReadIni(), core::ToCp1252(QString::fromUtf8(after)));

    // A null byte array leaves the file on disk alone, whereas the empty but non-null text used in
    // other tests replaces it with an empty file. The values below therefore come from what the
    // setters wrote.
    auto reopened = Open(QByteArray());
    EXPECT_EQ(reopened->GetEstacaoID(), 3);
    EXPECT_TRUE(reopened->GetUsarBalanca());
    EXPECT_EQ(reopened->GetModoOperacaoCx(), 3);
    EXPECT_EQ(reopened->GetPosPadrao(), 2);
    EXPECT_TRUE(reopened->GetConfigInicialCXRealizada());
    EXPECT_EQ(reopened->GetQtdeCopiasDANFE(), 2);
    EXPECT_EQ(reopened->GetIndiceCampoPesquisaProduto(), 4);
    EXPECT_EQ(reopened->GetPastaUNIDANFE(), QStringLiteral("D:\\uni\\"));
    EXPECT_EQ(reopened->GetNumSerieCert(), QStringLiteral("4F2A"));
    EXPECT_EQ(reopened->ReadString(QStringLiteral("Estacao.Extra"), QString()), QStringLiteral("mantida"));
}

// The settings are kept parsed, yet an operator's edit or another program's replacement of
// the file is seen by the very next getter, also when it keeps the file's size and comes
// within the same second.
TEST_F(LocalConfigTest, ChangedFileIsSeenByTheNextGetter)
{
    // ReadWrite keeps the existing bytes and overwrites from the start, so the new content must be
    // as long as the old or a tail would remain. Leaving the lambda closes the file, which flushes
    // the data before the next getter runs.
    const auto inPlace = [this](const QByteArray& bytes) {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // same file, same size, no truncation
        f.write(bytes);
    };
    // Writes a neighbour file and renames it over the settings, so the path leads to a different
    // file. The inner block closes the temporary file first, and std::rename is used because
    // QFile::rename does not overwrite an existing target.
    const auto replaced = [this](const QByteArray& bytes) {
        const QString temp = IniPath() + QStringLiteral(".novo");
        {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(IniPath()).constData()), 0);
    };
    struct Case
    {
        const char* name;
        std::function<void(const QByteArray&)> change;
        QByteArray content;
        int estacao;
        bool balanca;
    };
    // The rows build on one another, and both values change from each step to the next (station 3,
    // 4, 5, 6, 7 with the scale flag flipping), so a stale parsed copy shows up in either getter.
    const Case cases[] = {
        {"in place, equal length", inPlace, "[Estacao]\r\nID=4\r\n[Dispositivos]\r\nUsarBalanca=0\r\n", 4, false},
        {"in place again", inPlace, "[Estacao]\r\nID=5\r\n[Dispositivos]\r\nUsarBalanca=1\r\n", 5, true},
        {"atomic replace", replaced, "[Estacao]\r\nID=6\r\n[Dispositivos]\r\nUsarBalanca=0\r\n", 6, false},
        {"atomic replace, equal length", replaced, "[Estacao]\r\nID=7\r\n[Dispositivos]\r\nUsarBalanca=1\r\n", 7,
         true},
    };
    auto cfg = Open("[Estacao]\r\nID=3\r\n[Dispositivos]\r\nUsarBalanca=1\r\n");
    // These first reads also make sure the settings have already been parsed once; without them
    // the first change would not test whether a kept copy is refreshed.
    ASSERT_EQ(cfg->GetEstacaoID(), 3);
    ASSERT_TRUE(cfg->GetUsarBalanca());
    for (const Case& c : cases) {
        c.change(c.content);
        EXPECT_EQ(cfg->GetEstacaoID(), c.estacao) << c.name;
        EXPECT_EQ(cfg->GetUsarBalanca(), c.balanca) << c.name;
    }
    // A write of its own is seen too, and leaves the rest of the file as the last change left it.
    cfg->SetUsarBalanca(false);
    EXPECT_FALSE(cfg->GetUsarBalanca());
    EXPECT_EQ(cfg->GetEstacaoID(), 7);
    // ID=7 came from the last outside replacement, so the setter must have worked on the current
    // file and not on an older parsed copy.
    EXPECT_EQ(ReadIni(), QByteArray("[Estacao]\r\nID=7\r\n[Dispositivos]\r\nUsarBalanca=0\r\n"));
}

// ---- the process's instance ------------------------------------------------------------

TEST_F(LocalConfigTest, GlobalServiceLifecycle)
{
    // Fetching the instance never creates it: before creation, and again after it is freed, the
    // call throws.
    EXPECT_THROW(data::LocalConfig(), core::EOperacaoInvalida);
    WriteIni("[Data Location]\r\nservername=srv\r\nvendalux=base.fdb\r\n[Estacao]\r\nID=7\r\n");
    ASSERT_TRUE(data::CarregarLocalizacaoDados());
    data::CreateLocalConfig();
    // The returned handle shares ownership, so freeing the process's instance drops only the
    // global reference and this object stays usable until held goes away.
    auto held = data::LocalConfig();
    EXPECT_EQ(held->GetEstacaoID(), 7);
    EXPECT_EQ(held.get(), data::LocalConfig().get());
    data::FreeLocalConfig();
    EXPECT_THROW(data::LocalConfig(), core::EOperacaoInvalida);
    // A caller that still holds the object may finish with it.
    EXPECT_EQ(held->GetEstacaoID(), 7);
}

// An empty settings path means the loader has not run. Creation then throws, instead of producing
// an instance with no file behind it.
TEST_F(LocalConfigTest, CreatingWithoutTheLoaderIsRefused)
{
    core::SetArquivoConfigLocal(QString());
    EXPECT_THROW(data::CreateLocalConfig(), core::EOperacaoInvalida);
}

// Three threads make 40 reads each while this thread rewrites the file 20 times. A reader may see
// any of the written IDs, but never a value outside 1 to 10.
TEST_F(LocalConfigTest, WorkerThreadsReadWhileTheInterfaceWrites)
{
    WriteIni("[Estacao]\r\nID=1\r\n");
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    std::atomic<bool> bad{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&bad] {
            for (int i = 0; i < 40; ++i) {
                const int id = data::LocalConfig()->GetEstacaoID();
                if (id < 1 || id > 10)
                    bad = true;
            }
        });
    }
    for (int i = 1; i <= 10; ++i) {
        data::LocalConfig()->WriteInteger(QStringLiteral("Estacao.ID"), i);
        // Each round also adds a new key, so the file grows while it is being read and not just
        // one digit changes. Finding Chave1 at the end shows that the later writes kept the
        // earlier ones.
        data::LocalConfig()->WriteInteger(QStringLiteral("Outra.Chave%1").arg(i), i);
    }
    // The threads refer to the local flag, and destroying a std::thread that was not joined ends
    // the program, so the joins must come before any check that could leave the test.
    for (auto& th : readers)
        th.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(data::LocalConfig()->GetEstacaoID(), 10);
    EXPECT_EQ(data::LocalConfig()->ReadInteger(QStringLiteral("Outra.Chave1"), 0), 1);
}

// Worker threads read the settings: freeing them stops the background tasks first, and
// waits for a task slow to stop, so no task finds them gone.
TEST_F(LocalConfigTest, FreeingTheSettingsStopsTheBackgroundTasksFirst)
{
    // Reads the settings until asked to stop, then pauses and reads once more. That late read
    // would fail if the settings were freed without waiting for the task.
    class Leitora : public core::TCustomTask
    {
    public:
        // The three flags are atomic because the worker sets them while the test thread reads
        // them.
        std::atomic<bool> started{false};
        std::atomic<bool> failed{false};
        std::atomic<bool> ended{false};

    protected:
        void Execute() override
        {
            // Catches everything, since LocalConfig throws once the instance is gone. A wrong
            // station number and an exception both end up in the same flag, and the worker goes on
            // to its end.
            const auto read = [this] {
                try {
                    if (data::LocalConfig()->GetEstacaoID() != 4)
                        failed = true;
                } catch (...) {
                    failed = true;
                }
            };
            started = true;
            while (!CancellationRequested())
                read();
            QThread::msleep(300); // a last step after the request to stop
            read();
            ended = true;
        }
    };
    WriteIni("[Estacao]\r\nID=4\r\n");
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    // The test keeps its own shared pointer, so the flags can still be read after the runner has
    // finished with the task.
    auto task = std::make_shared<Leitora>();
    core::BackgroundTaskRunner()->Run(task);
    QElapsedTimer timer;
    timer.start();
    // Waits until the task is really running, for at most ten seconds. If the settings were freed
    // earlier, the task might never start and the test would prove nothing.
    while (!task->started && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
    ASSERT_TRUE(task->started);

    data::FreeLocalConfig();
    // Checked right after the call with no further wait. Because the task sleeps 300 ms after the
    // stop request, ended can be true here only if FreeLocalConfig waited for it.
    EXPECT_TRUE(task->ended);
    EXPECT_FALSE(task->failed);
    // Called with true, the accessor gives a null pointer at this point, showing that the runner
    // itself is gone and not merely idle.
    EXPECT_EQ(core::BackgroundTaskRunner(true), nullptr);
    EXPECT_THROW(data::LocalConfig(), core::EOperacaoInvalida);
}

} // namespace
