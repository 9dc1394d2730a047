// The database version check and the one-off corrections, on real databases (embedded and
// through the server): the version table and its messages, every correction applied once
// and recorded at the first start and none at the second, the corrections' own cases, the
// relinking of notes interrupted in a killed process and run again, stations starting
// together, and the demo database carrying the program's version.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"
#include "DataLayerFixture.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "core/VarConst.h"
#include "core/VersaoPrograma.h"
#include "data/Config.h"
#include "data/DatabaseManager.h"
#include "data/Empresas.h"
#include "platform/DbTypes.h"
#include "platform/SqlScript.h"

// This test program carries the program's version, as the programs do.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

namespace {

using testutil::MessageOf;
using testutil::S;

// Read once when the program loads. The environment can replace the default, and the first start
// test also uses the value to check that it does not appear in the log.
const QString kAdminPassword = qEnvironmentVariable("PDV_FB_SYSDBA_PASSWORD", QStringLiteral("masterkey"));

// The order every start applies the corrections in.
const QList<int> kOrdem{10, 3, 2, 9, 12, 13, 14, 15, 16, 17, 20, 21, 29, 23, 22, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35};

// Gives each test a database, a captured log and the local configuration, with helpers to seed
// rows, to mark corrections as done and to read back what was committed. Most tests call Iniciar
// first, seed what they need, run the manager and compare the log with the table of recorded
// corrections.
class DatabaseManagerTest : public DataLayerFixture
{
protected:
    // The base prepares the station first; the constants and the log capture follow, so that
    // everything the test itself does is captured.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        if (IsServer() && !m_servidorConfigurado) {
            // Recomecar runs SetUp again on the same object. The flag keeps the section from being
            // added to the settings a second time.
            m_servidorConfigurado = true;
            // The ordinary password is added just when the environment gives one; otherwise the
            // setting is left out and not written empty.
            AddSettings("[Database]\r\nAdminPassword=" + kAdminPassword.toUtf8() + "\r\n" +
                        (qEnvironmentVariableIsSet("PDV_DB_PASSWORD") ? "Password=" + qgetenv("PDV_DB_PASSWORD") + "\r\n"
                                                                       : QByteArray()));
        }
    }

    void TearDown() override
    {
        // The configuration and the companies go first, while the log capture and the constants
        // still exist. The base comes last because the others were set up on top of it.
        data::FreeConfig();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The global connection, company "01" with its parameters (the program's version), the
    // companies module open.
    void Iniciar(const QString& colunas = QString(), const QString& valores = QString())
    {
        // The two arguments are comma separated SQL lists that extend the parameters row. With
        // "COD_CLIENTE" and "20" the insert ends in ", COD_CLIENTE" and ", 20"; left empty they
        // add nothing. Both lists need the same number of entries.
        StartGlobal();
        ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
        // The version comes from the program's own constants, so the version check passes unless a
        // test changes the row.
        ExecCommitted(QStringLiteral("insert into TABPARAM (ACODEMPRESA, VER_MAJOR, VER_MINOR, VER_BUILD%1) "
                                     "values ('01', %2, %3, %4%5)")
                          .arg(colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas)
                          .arg(PDV_VERSAO_MAJOR)
                          .arg(PDV_VERSAO_MINOR)
                          .arg(PDV_VERSAO_BUILD)
                          .arg(valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
        // Made after the rows are committed, since it has to find company 01. The assertion ends
        // just this helper when it fails, not the test that called it.
        data::CreateEmpresas();
        ASSERT_EQ(S(data::EmpresaAtual()), "01");
    }

    // The first column of each committed row, as texts ("<null>" for Null).
    QStringList Valores(const QString& select) const
    {
        // Reads through a second connection, so a change the manager made but did not commit does
        // not show.
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        platform::TIBSQL q(session->GetDatabase(), session->GetTransaction());
        q.SetSQL(select);
        QStringList valores;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            valores << (q.Field(0).isNull() ? QStringLiteral("<null>") : q.Field(0).toString());
        // The query is closed before its transaction is committed.
        q.Close();
        session->Commit();
        return valores;
    }
    // For single values. A missing row gives its own text, so it cannot be mistaken for a Null or
    // an empty value.
    QString Valor(const QString& select) const { return Valores(select).value(0, QStringLiteral("<sem linha>")); }

    QList<int> Registradas() const
    {
        // Sorted by code, not by the order of application. To compare with kOrdem a test has to
        // sort that list first; the order itself is read from the log.
        QList<int> codigos;
        for (const QString& v : Valores(QStringLiteral("select cod_correcao from correcoes_db order by 1")))
            codigos << v.toInt();
        return codigos;
    }

    // Marks the other corrections as done, so the next start runs just the listed ones. With {34}
    // a start applies 34 and nothing else; with an empty list it applies none.
    void RegistrarTodasExceto(const QList<int>& pendentes)
    {
        for (int codigo : kOrdem)
            if (!pendentes.contains(codigo))
                ExecCommitted(QStringLiteral("insert into correcoes_db (cod_correcao) values (%1)").arg(codigo));
    }

    // The corrections applied, in the order the log tells.
    QList<int> Aplicadas() const
    {
        // Anchored at both ends, so messages that merely mention a correction are not counted.
        // Static, so it is compiled once.
        static const QRegularExpression re(QStringLiteral("^Inicialização: Correção (\\d+) aplicada$"));
        QList<int> codigos;
        // Walks the captured lines in the order they were logged, which is what lets a test
        // compare with kOrdem directly.
        for (const auto& [nivel, texto] : m_log->Linhas())
            if (const auto m = re.match(texto); m.hasMatch())
                codigos << m.captured(1).toInt();
        return codigos;
    }

    // Writes a small stand-alone file that carries a version marker, so the check can be tried
    // with versions other than this program's own.
    QString ArquivoVersao(const QByteArray& versao)
    {
        // The version is part of the name, so two cases with the same version simply rewrite the
        // same file.
        const QString arquivo = m_dir.filePath(QStringLiteral("programa-") + QString::fromLatin1(versao));
        QFile f(arquivo);
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and the function goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Put together here: the text whole in this program would be its own first marker.
        f.write(QByteArray("\x7f" "ELF...PDV-FILE-") + QByteArray("VERSION:") + versao + QByteArray(1, '\0') + "...");
        return arquivo;
    }

    // A new test on a new database, for the tables of cases.
    void Recomecar()
    {
        // The old database has to be let go before its file is removed, and the file has to be
        // gone before SetUp prepares the next one. Called at the end of each case, so the next
        // Iniciar can insert company 01 again without meeting the old row.
        TearDown();
        QFile::remove(m_path);
        SetUp();
    }

    // Writes a key of the local configuration, given as "section.key".
    void Ini(const QString& caminho, const QString& valor) { data::LocalConfig()->WriteString(caminho, valor); }
    QString Ini(const QString& caminho) const
    {
        // A missing key reads as its own text, which tells a deleted key from an empty one.
        return data::LocalConfig()->ReadString(caminho, QStringLiteral("<ausente>"));
    }

    std::shared_ptr<CapturaLog> m_log;
    // Stays true across Recomecar, unlike the rest of the state, which is made again.
    bool m_servidorConfigurado = false;
};

// ---- versions -----------------------------------------------------------------------------------------------------

struct CasoVersao
{
    QByteArray programa; // file version marker
    QString banco;       // ver_major, ver_minor, ver_build as SQL literals
    // When false, the two versions must be equal. When true, the database may be newer, but still
    // not older than the program.
    bool permite;
    QString erro;        // empty: passes
};

TEST_P(DatabaseManagerTest, VersionTableWithTheExactMessagesDatabaseNumbersFirst)
{
    // One start serves the whole table, because each case just rewrites the three version columns.
    Iniciar();
    // Takes the database's version first and the program's second, as does the other message. The
    // line breaks and the blanks at the line ends are part of the expected text.
    const QString diferentes = QStringLiteral("ATENÇÃO! A versão do seu Banco de Dados é: %1 \r\nA sua versão é: %2.\r\n"
                                              "Para executar o sistema as duas versões precisam ser iguais.");
    const QString minima = QStringLiteral(
        "ATENÇÃO! A versão do seu Banco de Dados é: %1 \r\nA versão mínima requerida para executar esta versão é: %2. ");
    // The numbers are compared from left to right: 11.2.10 is accepted by program 11.1.57 although
    // 10 is less than 57, and 11.9.99 is refused by 12.0.0 although its later numbers are greater.
    const std::vector<CasoVersao> casos{
        {"11.1.0.57", "11, 1, 57", false, {}},
        {"11.1.0.57", "11, 1, 57", true, {}},
        {"11.1.0.57", "11, 1, 58", false, diferentes.arg("11.1.58", "11.1.57")},
        {"11.1.0.57", "11, 1, 56", false, diferentes.arg("11.1.56", "11.1.57")},
        {"11.1.0.57", "11, 1, 56", true, minima.arg("11.1.56", "11.1.57")},
        {"11.1.0.57", "11, 2, 10", true, {}},
        {"11.1.0.57", "12, 0, 0", true, {}},
        {"11.1.0.60", "11, 2, 10", true, {}},
        {"12.0.0.0", "11, 9, 99", true, minima.arg("11.9.99", "12.0.0")},
        // The third number of the file version is not part of the program's version.
        {"11.1.9.57", "11, 1, 57", false, {}},
        // Null reads as 0.
        {"11.1.0.57", "null, null, null", false, diferentes.arg("0.0.0", "11.1.57")},
        {"0.0.0.0", "null, 0, null", false, {}},
    };
    for (const CasoVersao& c : casos) {
        // The column keeps the three numbers as SQL literals, so "null" can go straight into the
        // update.
        const QStringList partes = c.banco.split(QStringLiteral(", "));
        ExecCommitted(QStringLiteral("update tabparam set ver_major = %1, ver_minor = %2, ver_build = %3")
                          .arg(partes[0], partes[1], partes[2]));
        // Without this the warning of an earlier case would satisfy the check of the next one.
        m_log->Limpar();
        data::TVXDatabaseManager manager(data::Connection());
        manager.SetArquivoPrograma(ArquivoVersao(c.programa));
        // Yields the text of the exception, or "<no exception>" when nothing is raised, so passing
        // and failing cases share one comparison.
        const QString erro = MessageOf<data::EDatabaseWrongVersion>([&] { manager.VerificarVersao(c.permite); });
        const std::string caso = c.programa.toStdString() + " / " + S(c.banco) + (c.permite ? " (permite)" : "");
        EXPECT_EQ(S(erro), c.erro.isEmpty() ? "<no exception>" : S(c.erro)) << caso;
        // The warning belongs to each pass with a different version allowed, including the row in
        // which both versions are 11.1.57. A refused start or a strict check must not log it.
        EXPECT_EQ(m_log->Contem(core::LogLevel::Warn, QStringLiteral("Sistema com versão diferente da do banco de dados")),
                  c.permite && c.erro.isEmpty())
            << caso;
    }
    ExecCommitted(QStringLiteral("update tabparam set ver_major = 11, ver_minor = 1, ver_build = 58"));
    m_log->Limpar();
    data::TVXDatabaseManager manager(data::Connection());
    manager.SetArquivoPrograma(ArquivoVersao("11.1.0.57"));
    // The two versions are logged even though the check then fails, so the log explains why the
    // start stopped.
    EXPECT_THROW(manager.VerificarVersao(false), data::EDatabaseWrongVersion);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug,
                              QStringLiteral("Inicialização: Versão do banco de dados: 11.1.58 Versão do sistema: 11.1.57")));
}

TEST_P(DatabaseManagerTest, AWrongVersionStopsTheStartBeforeAnyCorrection)
{
    Iniciar();
    // Makes the database one build newer than the program. That would pass if a different version
    // were allowed, but this start does not allow it.
    ExecCommitted(QStringLiteral("update tabparam set ver_build = ver_build + 1"));
    EXPECT_THROW(data::VerificarBancoNaInicializacao(data::Connection()), data::EDatabaseWrongVersion);
    // The check comes first in the start, so a database of another version is left untouched.
    EXPECT_TRUE(Registradas().isEmpty());
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug,
                              QStringLiteral("Inicialização: Verificando versão do banco de dados. "
                                             "PermiteVersaoDiferente = False")));
}

// ---- the first start and the next ---------------------------------------------------------------------------------

TEST_P(DatabaseManagerTest, FirstStartAppliesAll24InOrderEachRecordedAndTheSecondNone)
{
    // Seeds the old values that the corrections are to replace: layout 3 becomes 4, '00.07'
    // becomes 0.07, and the piece discount of 'T' with 5 becomes 'F' with -1. The installation
    // code 20 decides the service models and the theme.
    Iniciar(QStringLiteral("LAYOUT_NFE, VERSAO_LAYOUT_MFE_CFE, COD_CLIENTE, DESCONTO_POR_PECAS, QTDE_PECAS_PARA_DESCONTO"),
            QStringLiteral("3, '00.07', 20, 'T', 5"));
    ExecCommitted(QStringLiteral("create table TESTE_MOVCAIXA (ID integer)"));
    // The correction looks for the trigger by name, so it can hang on a small table made for this
    // test.
    ExecCommitted(QStringLiteral("create trigger MOVCAIXA_INSERT for TESTE_MOVCAIXA before insert as begin end"));
    // One cash form and one other, both not allowed at first. With this installation code the cash
    // form alone is to change.
    ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, IS_CASH, PODE_EMITIR_ROMANEIO) values ('00', 'T', 'F')"));
    ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, IS_CASH, PODE_EMITIR_ROMANEIO) values ('01', 'F', 'F')"));
    // Eight programs that the corrections remove and one, VENDER, that must survive them.
    for (const char* programa : {"CANCELAR_DAV", "CANCELAR_PV", "S_CANC_ESTO_OS", "VER_HIST_CV_PRD", "ATLZ_CUSTO_MED",
                                 "SOLIC_CPR_REJEI", "REJEIT_PED_COMP", "LAN_NFENT_S_PED", "VENDER"})
        ExecCommitted(QStringLiteral("insert into CADPROG (ACODPROGRAMA) values ('%1')").arg(programa));
    // The six letters stand for access, insert, save, delete, consult and print, in the order of
    // the columns named in the insert. The query further down joins the columns in the same order,
    // so the flags can be compared as they are written here.
    const auto perm = [this](int usuario, const char* programa, const char* flags) {
        ExecCommitted(QStringLiteral("insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR, LINCLUIR, LGRAVAR, "
                                     "LEXCLUIR, LCONSULTAR, LIMPRIMIR) values (%1, '%2', '%3', '%4', '%5', '%6', '%7', '%8')")
                          .arg(usuario)
                          .arg(programa)
                          .arg(flags[0])
                          .arg(flags[1])
                          .arg(flags[2])
                          .arg(flags[3])
                          .arg(flags[4])
                          .arg(flags[5]));
    };
    // The old program's row has mixed flags and the two that follow it have none, so a copy of the
    // flags shows in both. The next pair does the same for the purchase requests.
    perm(5, "VER_HIST_CV_PRD", "TTFTFT");
    perm(5, "VER_HIST_CP_PRD", "FFFFFF");
    perm(5, "VER_HIST_VD_PRD", "FFFFFF");
    perm(5, "SOLIC_CPR_REJEI", "TFTFTF");
    perm(5, "SOLIC_CPR_RECUS", "FFFFFF");
    // The validity of 400 is above the 365 that it is to be cut to.
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, NUMERO, ACODEMPRESA, TIPO, VALIDADE) values (1, 1, '01', 'V', 400)"));
    // The last number used, 41, has to become the start value of the new purchase order sequence.
    ExecCommitted(QStringLiteral("insert into ULTIMOS_NUMEROS (ACODEMPRESA, ULT_PEDIDO_COMPRA) values ('01', 41)"));
    ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AEMBALAGEM) "
                                 "values (1, '000001', '01', 'PRODUTO', 0)"));
    // Old printer settings: the till printer's type and port are to move to the coupon printer,
    // and the old names to the newer sections.
    Ini(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), QStringLiteral("2"));
    Ini(QStringLiteral("ImpressoraCaixa.Porta"), QStringLiteral("/tmp/cupom.txt"));
    Ini(QStringLiteral("ImpressoraOrcamento.Nome_Imp_Padrao"), QStringLiteral("ORCAMENTOS"));
    Ini(QStringLiteral("Impressoras.Relatorios"), QStringLiteral("LASER"));
    Ini(QStringLiteral("miscelaneas.DescontoPorPecas"), QStringLiteral("1"));
    Ini(QStringLiteral("miscelaneas.QtdePecasParaDesconto"), QStringLiteral("3"));
    for (const char* arquivo : {"DlgFerramentaCalcSugestaoCompra.col", "ConAvanProdutos.col", "ConPagamentos.col"}) {
        // Empty files are enough, since the correction is to delete them. Each is closed when its
        // object goes out of scope at the end of the turn.
        QFile f(m_dir.filePath(arquivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QStringList progresso;
    {
        // Runs the three steps one by one, in the order check, till printers, corrections, because
        // the progress handler has to be set on the manager first.
        data::TVXDatabaseManager manager(data::Connection());
        manager.SetOnProgresso([&](data::TVXDatabaseManager&, const QString& t) { progresso << t; });
        manager.VerificarVersao(false);
        manager.ConfigurarImpressorasCaixa();
        manager.CorrigirProblemas();
    }
    EXPECT_EQ(Aplicadas(), kOrdem);
    // The table is read sorted by code, so the expected list is sorted as well. The line above has
    // already compared the real order.
    QList<int> ordenadas = kOrdem;
    std::sort(ordenadas.begin(), ordenadas.end());
    EXPECT_EQ(Registradas(), ordenadas);
    EXPECT_TRUE(progresso.contains(QStringLiteral("Configurando as impressoras do caixa...")));
    EXPECT_TRUE(progresso.contains(QStringLiteral("Criando sequencia de uso exclusivo do pedido de compra")));
    EXPECT_EQ(progresso.last(), QString()) << "every step ends with the empty text";

    // What each correction did.
    EXPECT_EQ(S(Valor("select count(*) from rdb$triggers where rdb$trigger_name = 'MOVCAIXA_INSERT'")), "0");
    EXPECT_EQ(S(Valor("select layout_nfe from tabparam")), "4");
    // The two columns are joined in one text: 'F' and -1 give "F-1".
    EXPECT_EQ(S(Valor("select desconto_por_pecas || qtde_pecas_para_desconto from tabparam")), "F-1");
    EXPECT_EQ(S(Valor("select modelo_service_os || '/' || modelo_service_orcamento from tabparam")), "1/1");
    EXPECT_EQ(S(Valor("select versao_layout_mfe_cfe from tabparam")), "0.07");
    EXPECT_EQ(S(Valor("select tema_sistema from tabparam")), "1");
    EXPECT_EQ(Valores("select pode_emitir_romaneio from formas_pgto order by codigo"), QStringList({"T", "F"}));
    EXPECT_EQ(Valores("select acodprograma from cadprog"), QStringList({"VENDER"}));
    EXPECT_EQ(Valores("select acodprograma || ':' || lacessar || lincluir || lgravar || lexcluir || lconsultar || limprimir "
                      "from tabperm where acodprograma in ('VER_HIST_CP_PRD', 'VER_HIST_VD_PRD', 'SOLIC_CPR_RECUS') "
                      "order by 1"),
              QStringList({"SOLIC_CPR_RECUS:TFTFTF", "VER_HIST_CP_PRD:TTFTFT", "VER_HIST_VD_PRD:TTFTFT"}));
    EXPECT_EQ(S(Valor("select valor from tbl_sequencias where nome = 'pedidos_compra' and acodempresa = '01'")), "41");
    EXPECT_EQ(S(Valor("select aembalagem from produtos")), "1");
    // Three columns joined again: a validity of 365, then 0, then 1.
    EXPECT_EQ(S(Valor("select validade || ind_intermed || ind_pres from pedidos")), "36501");
    EXPECT_EQ(S(Ini("ImpressoraCupomCaixa.Tipo_Comunicacao")), "2");
    EXPECT_EQ(S(Ini("ImpressoraCupomCaixa.Porta")), "/tmp/cupom.txt");
    EXPECT_EQ(S(Ini("ImpressoraCaixa.Tipo_Comunicacao")), "1");
    EXPECT_EQ(S(Ini("ImpressoraServiceOrcamento.Nome_Imp_Padrao")), "ORCAMENTOS");
    EXPECT_EQ(S(Ini("ImpressoraOrcamentoPdfEmail.Nome_Imp_Padrao")), "ORCAMENTOS");
    EXPECT_EQ(S(Ini("ImpressoraRelatorios.Nome_Imp_Padrao")), "LASER");
    // The old section has to vanish whole, not just the key that was moved.
    EXPECT_FALSE(data::LocalConfig()->SectionExists(QStringLiteral("Impressoras")));
    EXPECT_EQ(S(Ini("miscelaneas.DescontoPorPecas")), "<ausente>");
    for (const char* arquivo : {"DlgFerramentaCalcSugestaoCompra.col", "ConAvanProdutos.col", "ConPagamentos.col"})
        EXPECT_FALSE(QFile::exists(m_dir.filePath(arquivo))) << arquivo;
    // The credentials never reach the log.
    for (const auto& [nivel, texto] : m_log->Linhas())
        for (const QString& segredo : {QStringLiteral("k7rw2Qp#%"), kAdminPassword, QStringLiteral("plumtrove")})
            EXPECT_FALSE(texto.contains(segredo)) << S(texto);

    // The second start applies nothing and changes nothing.
    ExecCommitted(QStringLiteral("update tabparam set layout_nfe = 3"));
    // The layout was set back to 3 just before. If its correction ran a second time the value
    // would return to 4, so the 3 checked below shows that the record is respected.
    m_log->Limpar();
    data::VerificarBancoNaInicializacao(data::Connection());
    EXPECT_TRUE(Aplicadas().isEmpty());
    EXPECT_EQ(Registradas(), ordenadas);
    EXPECT_EQ(S(Valor("select layout_nfe from tabparam")), "3");
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug,
                              QStringLiteral("Inicialização: Correção dos programas realizadas anteriormente \"cadprog\"")));
}

TEST_P(DatabaseManagerTest, AFailingCorrectionKeepsTheEarlierOnesAndTheNextStartResumesThere)
{
    Iniciar();
    // Leaves five corrections pending, with the one that will fail in the middle of them.
    RegistrarTodasExceto({27, 30, 31, 32, 33});
    // A validity that an earlier correction cuts to 365, to show that its work stays after the
    // failure.
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, NUMERO, ACODEMPRESA, TIPO, VALIDADE) values (1, 1, '01', 'V', 999)"));
    // A saved column layout that cannot be deleted: a folder with something in it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ConAvanProdutos.col/dentro")));
    EXPECT_THROW(data::VerificarBancoNaInicializacao(data::Connection()), core::EFileError);
    // Corrections 27 and 30 were finished before 31 failed, and 32 was not reached. Each one is
    // thus recorded with its own work, not all of them together at the end.
    EXPECT_EQ(Aplicadas(), (QList<int>{27, 30}));
    EXPECT_FALSE(Registradas().contains(31));
    EXPECT_FALSE(Registradas().contains(32));
    EXPECT_EQ(S(Valor("select validade from pedidos")), "365");

    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("ConAvanProdutos.col"))).removeRecursively());
    m_log->Limpar();
    // With the obstacle gone the start takes up at 31. The two already recorded do not run again.
    data::VerificarBancoNaInicializacao(data::Connection());
    EXPECT_EQ(Aplicadas(), (QList<int>{31, 32, 33}));
    EXPECT_EQ(Registradas().size(), kOrdem.size());
}

// ---- the corrections' own cases -----------------------------------------------------------------------------------

TEST_P(DatabaseManagerTest, PaymentFormsMayIssuePickingListsByInstallationCode)
{
    struct Caso
    {
        int instalacao;
        QStringList esperado; // forms 00 (cash) and 01
    };
    // Installation 6 opens the right to all forms, while 7 leaves it with the cash form.
    for (const Caso& c : {Caso{6, {"T", "T"}}, Caso{7, {"T", "F"}}}) {
        Iniciar(QStringLiteral("COD_CLIENTE"), QString::number(c.instalacao));
        ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, IS_CASH) values ('00', 'T')"));
        ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, IS_CASH) values ('01', 'F')"));
        // Applies this one correction directly, without the version check or the others, so the
        // record must hold 15 alone.
        data::TVXDatabaseManager(data::Connection()).AplicarCorrecao(15);
        EXPECT_EQ(Valores("select pode_emitir_romaneio from formas_pgto order by codigo"), c.esperado)
            << c.instalacao;
        EXPECT_EQ(Registradas(), QList<int>{15});
        Recomecar();
    }
}

TEST_P(DatabaseManagerTest, CFeLayoutRewritesOnlyTheTwoOldTextsAndRecordsEitherWay)
{
    // The first text is an SQL literal for the insert, the second is the value read back. '0.09'
    // and Null are the rows that must come through unchanged.
    const std::vector<std::pair<QString, QString>> casos{
        {"'00.07'", "0.07"}, {"'00.08'", "0.08"}, {"'0.09'", "0.09"}, {"null", "<null>"}};
    for (const auto& [antes, depois] : casos) {
        Iniciar(QStringLiteral("VERSAO_LAYOUT_MFE_CFE"), antes);
        data::TVXDatabaseManager(data::Connection()).AplicarCorrecao(13);
        EXPECT_EQ(S(Valor("select versao_layout_mfe_cfe from tabparam")), S(depois)) << S(antes);
        // Recorded also where there was nothing to rewrite; otherwise the correction would be
        // tried at each start.
        EXPECT_EQ(Registradas(), QList<int>{13});
        Recomecar();
    }
}

TEST_P(DatabaseManagerTest, ServiceModelsAndThemeFollowTheInstallationCode)
{
    struct Caso
    {
        int instalacao;
        const char* modelos; // os/orcamento
        const char* tema;
    };
    // Code 20 has models 1/1, codes 31 and 38 have 2/2, and the other two have 0/0. Theme 0 is for
    // code 6, with 1 for the rest of the table.
    for (const Caso& c : {Caso{20, "1/1", "1"}, Caso{31, "2/2", "1"}, Caso{38, "2/2", "1"}, Caso{6, "0/0", "0"},
                          Caso{4, "0/0", "1"}}) {
        // The theme starts at 7 and the service order model at 9. Neither is an expected result,
        // so a column the correction left alone would show.
        Iniciar(QStringLiteral("COD_CLIENTE, TEMA_SISTEMA, MODELO_SERVICE_OS"), QStringLiteral("%1, 7, 9").arg(c.instalacao));
        // One manager may apply several corrections in turn; here the two that depend on the
        // installation code.
        data::TVXDatabaseManager manager(data::Connection());
        manager.AplicarCorrecao(12);
        manager.AplicarCorrecao(14);
        EXPECT_EQ(S(Valor("select modelo_service_os || '/' || modelo_service_orcamento from tabparam")), c.modelos)
            << c.instalacao;
        EXPECT_EQ(S(Valor("select tema_sistema from tabparam")), c.tema) << c.instalacao;
        Recomecar();
    }
}

TEST_P(DatabaseManagerTest, TillPrinterOfTypeFileKeepsTheCouponPrinterAtFileAndBecomesSpooler)
{
    Iniciar();
    // Type 2 is the case in question: the coupon printer must take it over with the model and
    // folder, and the till printer then changes to 1.
    Ini(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), QStringLiteral("2"));
    Ini(QStringLiteral("ImpressoraCaixa.Modelo"), QStringLiteral("3"));
    Ini(QStringLiteral("ImpressoraCaixa.DiretorioImpressaoArquivo"), QStringLiteral("/var/spool/pdv"));
    Ini(QStringLiteral("extrato.imprimir_cabecalho"), QStringLiteral("0"));
    data::TVXDatabaseManager(data::Connection()).ConfigurarImpressorasCaixa();
    EXPECT_EQ(S(Ini("ImpressoraCupomCaixa.Tipo_Comunicacao")), "2");
    EXPECT_EQ(S(Ini("ImpressoraCupomCaixa.Modelo")), "3");
    EXPECT_EQ(S(Ini("ImpressoraCupomCaixa.DiretorioImpressaoArquivo")), "/var/spool/pdv");
    EXPECT_EQ(S(Ini("ImpressoraCaixa.Tipo_Comunicacao")), "1");
    // The header setting moves from its old section to the reports with its value kept. The line
    // spacing was not set before, so 18 is the value the step supplies.
    EXPECT_EQ(S(Ini("relatorios.imprimir_cabecalho")), "0");
    EXPECT_EQ(S(Ini("relatorios.espacamento_entre_linhas")), "18");
    // This step records itself as correction 10, although it is called apart from the others.
    EXPECT_EQ(Registradas(), QList<int>{10});

    // Recorded: a station whose printer is set again keeps it.
    Ini(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), QStringLiteral("2"));
    // A new manager has no memory of the first run, so it must be the recorded 10 that makes it
    // leave the type at 2.
    data::TVXDatabaseManager(data::Connection()).ConfigurarImpressorasCaixa();
    EXPECT_EQ(S(Ini("ImpressoraCaixa.Tipo_Comunicacao")), "2");
}

TEST_P(DatabaseManagerTest, PieceDiscountKeysAreDeletedAtEveryStartEvenLongAfterTheCorrection)
{
    Iniciar(QStringLiteral("DESCONTO_POR_PECAS"), QStringLiteral("'T'"));
    // An empty list marks the whole set as done, so whatever still changes at this start happens
    // outside the recorded corrections.
    RegistrarTodasExceto({});
    Ini(QStringLiteral("miscelaneas.DescontoPorPecas"), QStringLiteral("1"));
    Ini(QStringLiteral("miscelaneas.QtdePecasParaDesconto"), QStringLiteral("4"));
    // Another key in the same section, to show that the two keys are deleted singly and not with
    // their section.
    Ini(QStringLiteral("miscelaneas.Outra"), QStringLiteral("fica"));
    data::VerificarBancoNaInicializacao(data::Connection());
    EXPECT_EQ(S(Ini("miscelaneas.DescontoPorPecas")), "<ausente>");
    EXPECT_EQ(S(Ini("miscelaneas.QtdePecasParaDesconto")), "<ausente>");
    EXPECT_EQ(S(Ini("miscelaneas.Outra")), "fica");
    EXPECT_EQ(S(Valor("select desconto_por_pecas from tabparam")), "T") << "recorded: the row is not touched";
    EXPECT_TRUE(Aplicadas().isEmpty());
}

TEST_P(DatabaseManagerTest, CancelledStockAndServicePermissionsAreCopiedToTheTwoNewOnesExceptUserZero)
{
    Iniciar();
    RegistrarTodasExceto({17, 29});
    ExecCommitted(QStringLiteral("insert into CADPROG (ACODPROGRAMA) values ('S_CANC_ESTO_OS')"));
    ExecCommitted(QStringLiteral("insert into CADPROG (ACODPROGRAMA) values ('ATLZ_CUSTO_MED')"));
    // User 0 gets the same rows as the others, so the exception for that user is the one reason
    // its targets can stay unchanged.
    for (int usuario : {0, 3, 5}) {
        ExecCommitted(QStringLiteral("insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR, LGRAVAR, LEXCLUIR, "
                                     "LINCLUIR, LCONSULTAR, ACATEGORIA, LIMPRIMIR) values (%1, 'S_CANC_ESTO_OS', 'T', "
                                     "'F', 'T', 'F', 'T', 'A', '%2')")
                          .arg(usuario)
                          .arg(usuario == 5 ? "T" : "F"));
        // The target rows begin with every flag at F and category X. A copied row must then differ
        // in the flags and in the category as well.
        for (const char* programa : {"S_CANC_OS", "S_ESTO_OS"})
            ExecCommitted(QStringLiteral("insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR, LGRAVAR, LEXCLUIR, "
                                         "LINCLUIR, LCONSULTAR, ACATEGORIA, LIMPRIMIR) values (%1, '%2', 'F', 'F', "
                                         "'F', 'F', 'F', 'X', 'F')")
                              .arg(usuario)
                              .arg(programa));
    }
    data::VerificarBancoNaInicializacao(data::Connection());
    EXPECT_EQ(Aplicadas(), (QList<int>{17, 29}));
    // The columns are joined in the order of the inserts above: the source row of user 3 reads
    // TFTFTAF and that of user 5 TFTFTAT. User 0 keeps FFFFFXF.
    EXPECT_EQ(Valores("select acodusuario || acodprograma || ':' || lacessar || lgravar || lexcluir || lincluir || "
                      "lconsultar || acategoria || limprimir from tabperm where acodprograma in ('S_CANC_OS', "
                      "'S_ESTO_OS') order by 1"),
              QStringList({"0S_CANC_OS:FFFFFXF", "0S_ESTO_OS:FFFFFXF", "3S_CANC_OS:TFTFTAF", "3S_ESTO_OS:TFTFTAF",
                           "5S_CANC_OS:TFTFTAT", "5S_ESTO_OS:TFTFTAT"}));
    // Both old programs are gone from the list once their permissions have been handled.
    EXPECT_TRUE(Valores("select acodprograma from cadprog").isEmpty());
}

TEST_P(DatabaseManagerTest, PurchaseOrderSequenceContinuesTheCurrentCompanysCounterOnly)
{
    Iniciar();
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('00', 'OUTRA')"));
    // Company 00 sorts before 01 and has a higher counter, so taking the first row or the maximum
    // would give 900. The sequence must go on from 17 and be made for company 01 alone.
    ExecCommitted(QStringLiteral("insert into ULTIMOS_NUMEROS (ACODEMPRESA, ULT_PEDIDO_COMPRA) values ('00', 900)"));
    ExecCommitted(QStringLiteral("insert into ULTIMOS_NUMEROS (ACODEMPRESA, ULT_PEDIDO_COMPRA) values ('01', 17)"));
    data::TVXDatabaseManager(data::Connection()).AplicarCorrecao(26);
    EXPECT_EQ(Valores("select acodempresa || '=' || valor from tbl_sequencias where nome = 'pedidos_compra'"),
              QStringList({"01=17"}));
}

// ---- relinking notes to their purchase orders -------------------------------------------------------------------

class VinculoNotasTest : public DatabaseManagerTest
{
protected:
    // Purchase orders whose number is the next order's ID (ID i, number i + 1), so a note
    // relinked twice lands on the wrong order; entries pointing at the numbers; a sale
    // order and an exit note the correction must leave alone.
    void Preparar(int notas)
    {
        // Works in a connection of its own that is closed on return, so the database is free for
        // the process that runs the correction.
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        platform::TIBSQL pedido(session->GetDatabase(), session->GetTransaction());
        pedido.SetSQL(QStringLiteral("insert into PEDIDOS (ID, NUMERO, ACODEMPRESA, TIPO) values (:id, :numero, '01', :tipo)"));
        platform::TIBSQL nota(session->GetDatabase(), session->GetTransaction());
        nota.SetSQL(QStringLiteral("insert into NOTAS (ID, TIPO, PEDIDO_ID) values (:id, :tipo, :pedido_id)"));
        // Order i has number i + 1, and note i is entered with that number, so the right result is
        // simply PEDIDO_ID = ID. There is one order more than notes, so that each number a note
        // holds is also the ID of some order: a note relinked twice finds an order again, the one
        // before its own.
        for (int i = 1; i <= notas + 1; ++i) {
            pedido.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            pedido.ParamByName(QStringLiteral("numero")).SetAsInteger(i + 1);
            pedido.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("C"));
            pedido.ExecQuery();
        }
        // The parameters keep their values between runs, so all three are set again for the sale
        // order.
        pedido.ParamByName(QStringLiteral("id")).SetAsInteger(5000);
        pedido.ParamByName(QStringLiteral("numero")).SetAsInteger(5001);
        pedido.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("V"));
        pedido.ExecQuery();
        for (int i = 1; i <= notas; ++i) {
            nota.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            nota.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("E"));
            nota.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(i + 1); // the order's number
            nota.ExecQuery();
        }
        nota.ParamByName(QStringLiteral("id")).SetAsInteger(9001);
        nota.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("S"));
        // The exit note holds 3, which is also the number of purchase order 2. The type of the
        // note alone protects it from being relinked.
        nota.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(3);
        nota.ExecQuery();
        nota.ParamByName(QStringLiteral("id")).SetAsInteger(9002);
        nota.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("E"));
        nota.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(5001); // a sale order's number
        nota.ExecQuery();
        session->Commit();
    }

    // Notes whose order is not the one they were entered against.
    int MalVinculadas(int notas) const
    {
        // Note i should end at order i, so a difference means it is not linked, or was linked
        // twice. Before the correction all the notes count as wrong. The limit on the ID leaves
        // out the two special notes above 9000.
        return Valor(QStringLiteral("select count(*) from notas where id <= %1 and pedido_id <> id").arg(notas)).toInt();
    }
};

TEST_P(VinculoNotasTest, EntriesPointToTheirOrdersIdsAndEveryRowIsReported)
{
    Iniciar();
    Preparar(25);
    QStringList progresso;
    data::TVXDatabaseManager manager(data::Connection());
    manager.SetOnProgresso([&](data::TVXDatabaseManager&, const QString& t) { progresso << t; });
    manager.AplicarCorrecao(25);
    EXPECT_EQ(MalVinculadas(25), 0);
    // The exit note keeps 3 and the entry that names a sale order keeps 5001, since there is no
    // purchase order to link it to.
    EXPECT_EQ(S(Valor("select pedido_id from notas where id = 9001")), "3");
    EXPECT_EQ(S(Valor("select pedido_id from notas where id = 9002")), "5001");
    // One opening text, one for each of the 25 notes, the text of the commit and a closing one
    // make 28. The total of 25 also shows that the two special notes are not among the rows
    // processed.
    ASSERT_EQ(progresso.size(), 1 + 25 + 1 + 1);
    EXPECT_EQ(S(progresso[1]), "Registros processados: 1/25");
    EXPECT_EQ(S(progresso[25]), "Registros processados: 25/25");
    EXPECT_EQ(S(progresso[26]), "Commitando...");
    EXPECT_EQ(Registradas(), QList<int>{25});
}

TEST_P(VinculoNotasTest, CancelledRunLeavesEveryNoteAsItWasAndRecordsNothing)
{
    Iniciar();
    Preparar(30);
    data::TVXDatabaseManager manager(data::Connection());
    // The cancel comes from inside the progress handler, in the middle of the work, after 12 of 30
    // notes.
    manager.SetOnProgresso([&](data::TVXDatabaseManager& m, const QString& t) {
        if (t == QLatin1String("Registros processados: 12/30"))
            m.Cancelar();
    });
    EXPECT_THROW(manager.AplicarCorrecao(25), data::ECorrecaoCancelada);
    // The 12 notes already handled must return to their old values as well, so the whole relinking
    // has to be one transaction, with the record of the correction in it.
    EXPECT_EQ(MalVinculadas(30), 30);
    EXPECT_TRUE(Registradas().isEmpty());
}

TEST_P(VinculoNotasTest, KilledMidwayInAnotherProcessThenRunAgainLinksEveryNoteToTheRightOrder)
{
    const int notas = 400;
    // Makes the station without connecting this process, which has to stay detached while the
    // child works.
    CreateStation();
    Preparar(notas);
    // The child attaches alone: the embedded engine keeps the file to one process.
    QProcess filho;
    // The child's errors go straight to this test's error output; its standard output is read
    // below for the signal.
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QStringLiteral(PDV_TEST_VINCULO_NOTAS), {IniPath(), Location(), QStringLiteral("150")});
    ASSERT_TRUE(filho.waitForStarted());
    QByteArray saida;
    // Goes on reading while the child runs and has not yet reported its stop. If the child ends
    // early the loop ends too, and the assertion below prints what it wrote.
    while (!saida.contains("PARADO") && filho.state() == QProcess::Running)
        if (filho.waitForReadyRead(60000))
            saida += filho.readAllStandardOutput();
    ASSERT_TRUE(saida.contains("PARADO")) << saida.toStdString();
    filho.kill(); // SIGKILL
    // The child must be really gone before this process attaches to the same database.
    ASSERT_TRUE(filho.waitForFinished());

    data::CreateConnection();
    ASSERT_TRUE(data::OpenConnection());
    // All 400 notes still hold the old numbers. Had part of the work been kept, the second run
    // would move those notes on to the order before.
    EXPECT_EQ(MalVinculadas(notas), notas) << "nothing of the killed run stays";
    EXPECT_TRUE(Registradas().isEmpty());
    data::TVXDatabaseManager(data::Connection()).AplicarCorrecao(25);
    EXPECT_EQ(MalVinculadas(notas), 0);
    EXPECT_EQ(Registradas(), QList<int>{25});
}

// ---- stations starting together -----------------------------------------------------------------------------------

TEST_P(DatabaseManagerTest, StationsStartingTogetherNeverFailAndApplyEachCorrectionOnce)
{
    if (!IsServer())
        GTEST_SKIP() << "stations share the database through the server";
    Iniciar();
    ExecCommitted(QStringLiteral("insert into ULTIMOS_NUMEROS (ACODEMPRESA, ULT_PEDIDO_COMPRA) values ('01', 41)"));
    {
        // The notes are the part that shows a correction applied twice. There are 300 orders and
        // 299 notes, so each number a note holds is also the ID of an existing order.
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        platform::TIBSQL pedido(session->GetDatabase(), session->GetTransaction());
        pedido.SetSQL(QStringLiteral("insert into PEDIDOS (ID, NUMERO, ACODEMPRESA, TIPO) values (:id, :numero, '01', 'C')"));
        for (int i = 1; i <= 300; ++i) {
            pedido.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            pedido.ParamByName(QStringLiteral("numero")).SetAsInteger(i + 1);
            pedido.ExecQuery();
        }
        platform::TIBSQL nota(session->GetDatabase(), session->GetTransaction());
        nota.SetSQL(QStringLiteral("insert into NOTAS (ID, TIPO, PEDIDO_ID) values (:id, 'E', :pedido_id)"));
        for (int i = 1; i < 300; ++i) {
            nota.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            nota.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(i + 1);
            nota.ExecQuery();
        }
        session->Commit();
    }
    const int estacoes = 4;
    // One slot for each station, all made before the threads start. Each thread writes to its own
    // slot, so no lock is needed.
    std::vector<std::string> falhas(estacoes);
    std::vector<std::thread> threads;
    // The station number is captured by value, because the loop goes on changing it while the
    // threads start.
    for (int e = 0; e < estacoes; ++e)
        threads.emplace_back([&, e] {
            try {
                // Each station has its own connection, as separate programs would, and goes
                // through the same three steps as a real start.
                data::TConnection connection;
                connection.SetDatabaseName(Location());
                connection.Open();
                data::TVXDatabaseManager manager(connection);
                // The test program itself carries the version, so the check compares the database
                // with the real program version.
                manager.SetArquivoPrograma(QCoreApplication::applicationFilePath());
                manager.VerificarVersao(false);
                manager.ConfigurarImpressorasCaixa();
                manager.CorrigirProblemas();
            } catch (const std::exception& ex) {
                // An exception that left the thread would end the whole program, so the text is
                // kept and compared after the join.
                falhas[e] = ex.what();
            }
        });
    // All threads have to be finished before their messages and the log are read.
    for (std::thread& t : threads)
        t.join();
    for (int e = 0; e < estacoes; ++e)
        EXPECT_EQ(falhas[e], "") << "station " << e;
    QList<int> ordenadas = kOrdem;
    std::sort(ordenadas.begin(), ordenadas.end());
    EXPECT_EQ(Registradas(), ordenadas);
    // The captured log holds the lines of all four stations. A total equal to the list, together
    // with the full record above, means that no correction ran at two stations.
    EXPECT_EQ(Aplicadas().size(), kOrdem.size()) << "each correction applied by one station";
    // The sequence was made from the counter once and not advanced by the other stations.
    EXPECT_EQ(S(Valor("select valor from tbl_sequencias where nome = 'pedidos_compra' and acodempresa = '01'")), "41");
    EXPECT_EQ(S(Valor("select count(*) from notas where pedido_id <> id")), "0");
}

// The columns, keys and indexes of the receipt's title and payment tables, the title index by
// document and the till movement's link to the run that wrote it: each line a column (name, position, type, length, scale, not null, default,
// identity) or an index (name, table, unique, its columns in order).
QStringList EstruturaRecebimentos(const std::function<QStringList(const QString&)>& valores)
{
    // Takes the reader as a function, because this helper is outside the fixture. The coalesce
    // calls matter: joining a Null into a text makes the whole line Null, and the column would
    // drop out of the comparison.
    QStringList linhas = valores(QStringLiteral(
        "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || rf.rdb$field_position || ' ' || "
        "f.rdb$field_type || ' ' || coalesce(f.rdb$field_length, 0) || ' ' || coalesce(f.rdb$field_scale, 0) || ' ' || "
        "coalesce(rf.rdb$null_flag, 0) || ' ' || coalesce(cast(rf.rdb$default_source as varchar(100)), '-') || ' ' || "
        "coalesce(rf.rdb$identity_type, -1) "
        "from rdb$relation_fields rf join rdb$fields f on (f.rdb$field_name = rf.rdb$field_source) "
        "where rf.rdb$relation_name in ('CAIXA_SESSAO_REC_TITULOS', 'CAIXA_SESSAO_REC_PGTOS') "
        "or (rf.rdb$relation_name = 'MOVCAIXA' and rf.rdb$field_name = 'ATTACHMENT_ID') order by 1"));
    linhas << valores(QStringLiteral(
        "select trim(rdb$trigger_name) || ' ' || rdb$trigger_type || ' ' || coalesce(rdb$trigger_inactive, 0) "
        "from rdb$triggers where rdb$trigger_name = 'MOVCAIXA_BI_ATTACHMENT'"));
    // The columns of an index are listed by their position. An index on an expression has no
    // columns of its own, so its expression stands in their place.
    linhas << valores(QStringLiteral(
        "select trim(i.rdb$relation_name) || ' ' || trim(i.rdb$index_name) || ' ' || coalesce(i.rdb$unique_flag, 0) || ' ' || "
        "coalesce((select list(trim(s.rdb$field_name), ',') from (select rdb$field_name from rdb$index_segments s2 "
        "where s2.rdb$index_name = i.rdb$index_name order by s2.rdb$field_position) s), "
        "cast(i.rdb$expression_source as varchar(200))) "
        "from rdb$indices i where i.rdb$relation_name in ('CAIXA_SESSAO_REC_TITULOS', 'CAIXA_SESSAO_REC_PGTOS') "
        "or i.rdb$index_name in ('IDX_CONTASRECEBER_DOCUMENTO', 'IDX_CONTASRECEBER_DOC_INVERTIDO')"));
    // The index lines hold a blob (the column list): sorted here.
    linhas.sort();
    // The same structure gives the same list whatever order the server returned the index lines
    // in, so two lists can be compared directly.
    return linhas;
}

TEST_P(DatabaseManagerTest, ReceiptTablesAnOlderDatabaseLacksAreMadeAsTheSchemaMakesThemOnce)
{
    struct Caso
    {
        const char* nome;
        // Statements that take a new database back to the older state; an empty list is the
        // database that lacks nothing.
        QStringList apagar; // what the older database lacks
    };
    // The cases run from everything missing to a single index missing, since the correction has to
    // supply each part by itself. The last case drops nothing: the correction must find all in
    // place, change nothing and still be recorded.
    const Caso casos[] = {
        {"sem as duas tabelas e o indice",
         {"drop table CAIXA_SESSAO_REC_TITULOS", "drop table CAIXA_SESSAO_REC_PGTOS",
          "drop index IDX_CONTASRECEBER_DOCUMENTO"}},
        {"sem a tabela de pagamentos", {"drop table CAIXA_SESSAO_REC_PGTOS"}},
        {"sem um indice da tabela de titulos", {"drop index IX_CAIXA_SESSAO_REC_TIT_CR"}},
        {"sem o indice por documento", {"drop index IDX_CONTASRECEBER_DOCUMENTO"}},
        {"sem o indice pelo documento invertido", {"drop index IDX_CONTASRECEBER_DOC_INVERTIDO"}},
        {"sem o vinculo do movimento com a conexao",
         {"drop trigger MOVCAIXA_BI_ATTACHMENT", "alter table MOVCAIXA drop ATTACHMENT_ID"}},
        {"banco novo", {}},
    };
    const auto valores = [this](const QString& select) { return Valores(select); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Iniciar();
        // Leaves 34 as the one pending correction, so the other ones cannot make or change
        // anything here.
        RegistrarTodasExceto({34});
        // Taken before anything is dropped, so the reference is what the schema itself makes.
        const QStringList nova = EstruturaRecebimentos(valores);
        // Guards the comparison itself: if the structure query found nothing, two empty lists
        // would count as equal.
        ASSERT_EQ(nova.filter(QStringLiteral(" PK_CAIXA_SESSAO_REC_")).size(), 2) << S(nova.join(u'\n'));
        // A row already there stays: what exists is never made again.
        ExecCommitted(QStringLiteral("insert into CAIXA_SESSAO_REC_TITULOS (RECEBIMENTO_ID, CONTAS_RECEBER_ID) values (7, 8)"));
        for (const QString& sql : c.apagar)
            ExecCommitted(sql);
        // Makes sure that the drops really took something away that the structure query can see;
        // otherwise the case would prove nothing.
        if (!c.apagar.isEmpty())
            ASSERT_NE(EstruturaRecebimentos(valores), nova);

        data::VerificarBancoNaInicializacao(data::Connection());
        EXPECT_EQ(Aplicadas(), QList<int>{34});
        EXPECT_TRUE(Registradas().contains(34));
        // Compared as one text each, so a failure shows the differing lines.
        EXPECT_EQ(S(EstruturaRecebimentos(valores).join(u'\n')), S(nova.join(u'\n')));
        // The identity columns number the rows as on a new database.
        ExecCommitted(QStringLiteral("insert into CAIXA_SESSAO_REC_PGTOS (RECEBIMENTO_ID, COD_FP, VALOR) values (1, '00', 5)"));
        // The first row gets ID 1 by itself, since the insert does not name the column.
        EXPECT_EQ(Valores(QStringLiteral("select ID || ':' || RECEBIMENTO_ID from CAIXA_SESSAO_REC_PGTOS")),
                  QStringList{"1:1"});
        // The row 7 survives in each case but the one that dropped its table. There the table
        // comes back empty.
        const bool titulosApagados = c.apagar.contains(QStringLiteral("drop table CAIXA_SESSAO_REC_TITULOS"));
        EXPECT_EQ(Valores(QStringLiteral("select RECEBIMENTO_ID from CAIXA_SESSAO_REC_TITULOS")),
                  titulosApagados ? QStringList() : QStringList{"7"});

        // Once: the next start applies nothing, though the index is gone again.
        ExecCommitted(QStringLiteral("drop index IDX_CONTASRECEBER_DOCUMENTO"));
        m_log->Limpar();
        // The index is missing again, but 34 is recorded, so the start does not look for it and
        // the count stays 0.
        data::VerificarBancoNaInicializacao(data::Connection());
        EXPECT_TRUE(Aplicadas().isEmpty());
        EXPECT_EQ(Valor(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IDX_CONTASRECEBER_DOCUMENTO'")),
                  "0");
        Recomecar();
    }
}

// The advance payments table with its index, and the payable's supplier and document columns, as structure lines.
QStringList EstruturaAdiantamentosContas(const std::function<QStringList(const QString&)>& valores)
{
    // The same kind of structure lines as for the receipts. The order of the columns in the table
    // is part of each line, so a column put back at another position is found.
    QStringList linhas = valores(QStringLiteral(
        "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || rf.rdb$field_position || ' ' || "
        "f.rdb$field_type || ' ' || coalesce(f.rdb$field_length, 0) || ' ' || coalesce(rf.rdb$null_flag, 0) || ' ' || "
        "coalesce(cast(rf.rdb$default_source as varchar(100)), '-') || ' ' || coalesce(rf.rdb$identity_type, -1) "
        "from rdb$relation_fields rf join rdb$fields f on (f.rdb$field_name = rf.rdb$field_source) "
        "where rf.rdb$relation_name = 'ADIANTAMENTOS_PGTOS' "
        "or (rf.rdb$relation_name = 'CONTASPAGAR' and rf.rdb$field_name in ('FORNECEDOR_ID', 'DOCUMENTO')) order by 1"));
    // One line for each column of an index, so an index on several columns would give several
    // lines.
    linhas << valores(QStringLiteral(
        "select trim(i.rdb$index_name) || ' ' || coalesce(i.rdb$unique_flag, 0) || ' ' || trim(s.rdb$field_name) "
        "from rdb$indices i join rdb$index_segments s on (s.rdb$index_name = i.rdb$index_name) "
        "where i.rdb$relation_name = 'ADIANTAMENTOS_PGTOS' order by 1"));
    return linhas;
}

TEST_P(DatabaseManagerTest, AdvancePaymentsAndPayableColumnsAnOlderDatabaseLacksAreMadeOnce)
{
    struct Caso
    {
        const char* nome;
        QStringList apagar; // what the older database lacks
    };
    // The table and the two payable columns may be missing together or singly. The last case has
    // everything and must just be recorded.
    const Caso casos[] = {
        {"sem a tabela e as colunas",
         {"drop table ADIANTAMENTOS_PGTOS", "alter table CONTASPAGAR drop FORNECEDOR_ID",
          "alter table CONTASPAGAR drop DOCUMENTO"}},
        {"sem o indice", {"drop index IX_ADIANTAMENTOS_PGTOS_ADI"}},
        {"sem o documento", {"alter table CONTASPAGAR drop DOCUMENTO"}},
        {"banco novo", {}},
    };
    const auto valores = [this](const QString& select) { return Valores(select); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Iniciar();
        // Only 35 stays pending, so what the start adds is the work of that correction.
        RegistrarTodasExceto({35});
        const QStringList nova = EstruturaAdiantamentosContas(valores);
        // The table must be seen with all its 18 columns before it serves as the reference.
        ASSERT_EQ(nova.filter(QStringLiteral("ADIANTAMENTOS_PGTOS.")).size(), 18) << S(nova.join(u'\n'));
        // This row is there before the columns are dropped and put back, so it shows that the
        // payables table is altered and not made anew.
        ExecCommitted(QStringLiteral("insert into CONTASPAGAR (ID, ACODEMPRESA) values (5, '01')"));
        for (const QString& sql : c.apagar)
            ExecCommitted(sql);
        if (!c.apagar.isEmpty())
            ASSERT_NE(EstruturaAdiantamentosContas(valores), nova);

        data::VerificarBancoNaInicializacao(data::Connection());
        EXPECT_EQ(Aplicadas(), QList<int>{35});
        // The columns put back must match the reference in type, length, default and position.
        EXPECT_EQ(S(EstruturaAdiantamentosContas(valores).join(u'\n')), S(nova.join(u'\n')));
        ExecCommitted(QStringLiteral("insert into ADIANTAMENTOS_PGTOS (ADIANTAMENTO_ID, PGTO_ID, VALOR) values (3, '00', 5)"));
        // ID 1 is given by the identity column; the 3 is the value from the insert.
        EXPECT_EQ(Valores(QStringLiteral("select ID || ':' || ADIANTAMENTO_ID from ADIANTAMENTOS_PGTOS")),
                  QStringList{"1:3"});
        // The payable already there keeps its row.
        ExecCommitted(QStringLiteral("update CONTASPAGAR set FORNECEDOR_ID = 9, DOCUMENTO = 'NF-77' where ID = 5"));
        // The restored columns can be written on the old row, and it is still the one row of the
        // table.
        EXPECT_EQ(Valor(QStringLiteral("select FORNECEDOR_ID || ' ' || DOCUMENTO from CONTASPAGAR")), "9 NF-77");

        // Once: the next start applies nothing.
        m_log->Limpar();
        data::VerificarBancoNaInicializacao(data::Connection());
        EXPECT_TRUE(Aplicadas().isEmpty());
        Recomecar();
    }
}

// ---- the demo database ------------------------------------------------------------------------------------------

TEST_P(DatabaseManagerTest, DemoDatabaseCarriesTheProgramsVersionAndEveryCorrection)
{
    CreateStation(false);
    // Builds the database from the schema folder together with the demo folder, with the
    // parameters that suit the server or the embedded engine.
    platform::CreateDatabaseFromSchema(Location(), {QStringLiteral(PDV_DB_SCHEMA_DIR), QStringLiteral(PDV_DB_DEMO_DIR)},
                                       dbtest::ConnectionParams(IsServer()));
    // The connection comes after the database has been made, and the companies after the
    // connection, since they are read through it.
    data::CreateConnection();
    ASSERT_TRUE(data::OpenConnection());
    data::CreateEmpresas();
    // Compared with the program's constants: a new program version needs the demo data brought
    // along, or this test fails.
    EXPECT_EQ(S(Valor("select ver_major || '.' || ver_minor || '.' || ver_build from tabparam")),
              S(QStringLiteral("%1.%2.%3").arg(PDV_VERSAO_MAJOR).arg(PDV_VERSAO_MINOR).arg(PDV_VERSAO_BUILD)));
    // The demo issues its NFC-e normally (tpEmis 1, ordinal 0), not in contingency.
    EXPECT_EQ(S(Valor("select modo_emissao_nfe from tabparam where acodempresa = '01'")), "0");
    data::VerificarBancoNaInicializacao(data::Connection());
    // The demo data has to record each correction itself. One added to the list without its record
    // there would be applied here and fail the test.
    EXPECT_TRUE(Aplicadas().isEmpty());
    EXPECT_EQ(Registradas().size(), kOrdem.size());
}

// The derived fixture is a suite of its own, so it needs its own line; the tests of the base are
// not run again under it.
PDV_DB_BACKENDS(DatabaseManagerTest);
PDV_DB_BACKENDS(VinculoNotasTest);

} // namespace
