// The system event log on a real database: the row and its columns, the description
// rules, the unit of work the row belongs to (the caller's, or a transaction of its own),
// the logged-in user and the station, company deletions, and the two small helpers.
#include <gtest/gtest.h>

#include "DataLayerFixture.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/Database.h"

namespace {

using core::Variant;

// Seeds what the tests count on: company 01, operator 5 and station 7. Nobody is logged in at the
// start, so a test that expects a user code from the session calls Login first.
class SysEventLogTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        // The settings text has to be in place before StartGlobal; its ID=7 is the station number
        // that later tests expect in sestacao.
        core::InitVarConst();
        AddSettings("[Estacao]\r\nID=7\r\n");
        StartGlobal();
        // Both rows are committed, so a RollbackRetaining inside a test discards only what that
        // test wrote. The company goes in first because the operator's row refers to it by code.
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo) values (5, 'OPERADOR', '01', 'U')");
        data::CreateEmpresas();
    }

    // Releases the shared objects before the base class takes down the database layer under them.
    // The deletion service is removed after every test, although just one installs it, so it
    // cannot leak into the next one.
    void TearDown() override
    {
        core::RemoverServico(data::kRegistroExclusaoEmpresa);
        data::FreeUsuarios();
        data::FreeSysEventLogger();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Columns that may be null stay Variant, so a test can tell a null user from user 0. The
    // member order matters: Linhas fills the struct by position.
    struct TLinha
    {
        int id = 0;
        Variant data;
        Variant hora;
        QString observacoes;
        Variant acodusuario;
        QString tipo;
        Variant sestacao;
        Variant arqXml;
    };

    // The rows as the default transaction sees them.
    static QList<TLinha> Linhas()
    {
        auto query = data::ConsultaFactory()->NewConsulta();
        // The select order matches the field indexes 0 to 7 used below, and sorting by id lets
        // tests address rows in the order they were written.
        query->GetSQL().SetText(
            "select id, data, hora, observacoes, acodusuario, tipo, sestacao, arq_xml from log_sys order by id");
        query->Open();
        QList<TLinha> linhas;
        for (query->First(); !query->GetEof(); query->Next()) {
            const auto& f = query->GetFields();
            linhas << TLinha{f[0].AsInteger(), f[1].Value(),    f[2].Value(), f[3].AsString(),
                             f[4].Value(),     f[5].AsString(), f[6].Value(), f[7].Value()};
        }
        return linhas;
    }

    // The retaining forms end the unit of work but leave the default transaction usable, so a test
    // can call Linhas straight afterwards without starting another.
    static void RollbackRetaining() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }
    static void CommitRetaining() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // Positions the shared user object on the given code, with permission loading switched off
    // first. The object outlives this function and is freed in TearDown. A failed ASSERT leaves
    // only this helper, so the calling test still runs on.
    static void Login(int codigo)
    {
        auto global = data::CreateUsuarios();
        global->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(global->Localizar(Variant(codigo)));
    }
};

// ---- the row -------------------------------------------------------------------------------------------------

TEST_P(SysEventLogTest, AnEventRowHasEveryColumn)
{
    auto logger = data::SysEventLogger();
    // Taken on both sides of the call, so the stored moment can be checked against a range instead
    // of an exact value.
    const core::DateTime antes = core::DateTime::now();
    logger->RegistrarEvento(4, "Senha alterada", 12, 3);
    const core::DateTime depois = core::DateTime::now();

    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 1);
    const TLinha& l = linhas.first();
    EXPECT_GT(l.id, 0);
    const core::DateTime data = l.data.toDateTime();
    EXPECT_EQ(data.timePart().value(), 0.0) << "the day at time zero";
    // Either day is accepted because the call may straddle midnight.
    EXPECT_TRUE(data == antes.datePart() || data == depois.datePart());
    // The time of day lies between the moments around the call (to the second, as stored).
    const int hora = l.hora.toDateTime().time().msecsSinceStartOfDay() / 1000;
    // Skipped across midnight, where the range would be empty: 86399 seconds before the call and 0
    // after it.
    if (antes.datePart() == depois.datePart()) {
        EXPECT_GE(hora, antes.time().msecsSinceStartOfDay() / 1000);
        // The extra second allows for a stored time that was rounded up: 10:00:00.7 truncates to
        // 36000 here but could come back as 36001.
        EXPECT_LE(hora, depois.time().msecsSinceStartOfDay() / 1000 + 1);
    }
    EXPECT_EQ(l.observacoes, "Senha alterada");
    EXPECT_EQ(l.acodusuario.toInt(), 12);
    EXPECT_EQ(l.tipo, "04");
    EXPECT_EQ(l.sestacao.toInt(), 3);
    EXPECT_TRUE(l.arqXml.isNull());

    // The logger keeps the event it wrote.
    auto& t = dynamic_cast<data::TSysEventLogger&>(*logger);
    EXPECT_EQ(t.GetTipo(), 4);
    EXPECT_EQ(t.GetObservacoes(), "Senha alterada");
    EXPECT_EQ(t.GetUsuario(), 12);
    EXPECT_EQ(t.GetEstacao(), 3);
    EXPECT_EQ(t.GetData(), data);
}

TEST_P(SysEventLogTest, TheDescriptionIsCutAt200AndTheTypeHasTwoDigits)
{
    auto logger = data::SysEventLogger();
    // 250 characters with the Ç as number 200, so it must be the last one kept. It takes two bytes
    // in UTF-8, so a cut counted in bytes would give a different text.
    const QString longa = QString(199, u'a') + u'Ç' + QString(50, u'b');
    logger->RegistrarEvento(3, longa, 1, 1);
    logger->RegistrarEvento(8, "x", 1, 1);
    logger->RegistrarEvento(12, "y", 1, 1);
    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0].observacoes, longa.left(200));
    EXPECT_EQ(linhas[0].tipo, "03");
    EXPECT_EQ(linhas[1].tipo, "08");
    EXPECT_EQ(linhas[2].tipo, "12");
}

TEST_P(SysEventLogTest, ABlankDescriptionIsRefusedAndNothingWritten)
{
    auto logger = data::SysEventLogger();
    for (const char* texto : {"", "   ", " \t\r\n "}) {
        try {
            logger->RegistrarEvento(4, texto, 1, 1);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted [" << texto << "]";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), "Faltando a descrição do Evento");
        }
    }
    EXPECT_TRUE(Linhas().isEmpty());
}

// ---- the unit of work ---------------------------------------------------------------------------------------------

TEST_P(SysEventLogTest, TheGlobalLoggersRowsLiveOrDieWithTheDefaultTransaction)
{
    data::SysEventLogger()->RegistrarEvento(8, "Cupom cancelado", 5, 7);
    // The same row seen from two sides: the default transaction already reads it, while the
    // committed count stays at 0 until CommitRetaining.
    EXPECT_EQ(Linhas().size(), 1);
    EXPECT_EQ(CommittedCount("log_sys"), 0);
    RollbackRetaining();
    EXPECT_TRUE(Linhas().isEmpty());

    data::SysEventLogger()->RegistrarEvento(8, "Pagamento cancelado", 5, 7);
    CommitRetaining();
    EXPECT_EQ(CommittedCount("log_sys where observacoes = 'Pagamento cancelado'"), 1);
}

TEST_P(SysEventLogTest, ALoggerOnASessionWritesInThatSessionsTransaction)
{
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    // Given only a transaction, the logger takes its database from it, as the next check shows.
    // The row then waits for the session's Commit, not for the default transaction.
    data::TSysEventLogger logger(nullptr, sessao->GetTransaction());
    EXPECT_EQ(logger.GetDatabase(), sessao->GetDatabase());
    logger.RegistrarEvento(3, "Taxa excluída", 5, 7);
    EXPECT_EQ(CommittedCount("log_sys"), 0);
    sessao->Commit();
    EXPECT_EQ(Linhas().size(), 1);
    EXPECT_EQ(CommittedCount("log_sys where tipo = '03'"), 1);
}

TEST_P(SysEventLogTest, AHeldGlobalLoggerStaysUsableAfterItIsReleased)
{
    // Passing true only looks the logger up: it yields null while none exists and never creates
    // one. The plain call creates it once and then returns the same object.
    EXPECT_EQ(data::SysEventLogger(true), nullptr);
    auto logger = data::SysEventLogger();
    EXPECT_EQ(data::SysEventLogger(true), logger);
    EXPECT_EQ(data::SysEventLogger(), logger);
    data::FreeSysEventLogger();
    EXPECT_EQ(data::SysEventLogger(true), nullptr);
    // The local handle keeps the object alive after the global one is dropped, so holders need not
    // fetch it again.
    logger->RegistrarEvento(2, "Comissão não gerada", 5, 7);
    EXPECT_EQ(Linhas().size(), 1);
}

// ---- user and station ---------------------------------------------------------------------------------------------------

TEST_P(SysEventLogTest, TheCurrentUserAndThisStationAreFilledIn)
{
    auto logger = data::SysEventLogger();
    // Must come before Login, since this row shows that a missing user is stored as null and not
    // as 0.
    logger->RegistrarEventoUsuarioAtual(8, "sem operador");
    Login(5);
    logger->RegistrarEventoUsuarioAtual(8, "com operador");
    logger->RegistrarEventoEstacao(7, "título baixado", 9);
    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas[0].acodusuario.isNull()) << "nobody logged in";
    EXPECT_EQ(linhas[1].acodusuario.toInt(), 5);
    // The user passed explicitly wins over the logged-in operator 5; only the station is filled
    // in.
    EXPECT_EQ(linhas[2].acodusuario.toInt(), 9);
    for (const TLinha& l : linhas)
        EXPECT_EQ(l.sestacao.toInt(), 7);
}

// ---- rows with an XML document ----------------------------------------------------------------------------------------------

TEST_P(SysEventLogTest, AnXmlEventInItsOwnTransactionSurvivesTheCallersRollback)
{
    Login(5);
    const QString xml = "<titulo><numero>123</numero><valor>10,50</valor></titulo>";
    // The flag true gives this event a transaction of its own, while false in the next call leaves
    // the row in the default one. Both are visible at first, and the rollback then removes only
    // the second.
    data::RegistrarLogSistemaXml("Título cancelado", 6, true, xml);
    data::RegistrarLogSistemaXml("Título baixado", 7, false, xml);
    EXPECT_EQ(Linhas().size(), 2);
    RollbackRetaining();

    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].observacoes, "Título cancelado");
    EXPECT_EQ(linhas[0].tipo, "06");
    EXPECT_EQ(linhas[0].acodusuario.toInt(), 5);
    EXPECT_EQ(linhas[0].sestacao.toInt(), 7);
    EXPECT_EQ(linhas[0].arqXml.toString(), xml);
    EXPECT_EQ(CommittedCount("log_sys"), 1);
}

TEST_P(SysEventLogTest, AFailingXmlEventInItsOwnTransactionIsRolledBackAndReported)
{
    // A type of three digits does not fit the column.
    EXPECT_ANY_THROW(data::RegistrarLogSistemaXml("tipo grande", 100, true, "<x/>"));
    EXPECT_EQ(CommittedCount("log_sys"), 0);
    // A valid event right after the failed one shows that the failure leaves nothing behind that
    // blocks the next transaction.
    data::RegistrarLogSistemaXml("depois", 8, true, "<x/>");
    EXPECT_EQ(CommittedCount("log_sys"), 1);
}

TEST_P(SysEventLogTest, AnXmlEventInTheCallersTransactionAcceptsABlankDescription)
{
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    // Two spaces pass here, though RegistrarEvento refuses them. No Login has happened, so the
    // user is null, while the station still comes from the settings.
    data::RegistrarLogSistemaXmlTransacao("  ", 8, sessao->GetTransaction(), "<pedido id=\"9\"/>");
    EXPECT_EQ(CommittedCount("log_sys"), 0);
    sessao->Commit();
    EXPECT_EQ(CommittedCount("log_sys where tipo = '08' and acodusuario is null and sestacao = 7"), 1);

    // This session never calls StartTransaction, so its transaction is inactive when the event is
    // written.
    auto parada = data::Connection().NewSession();
    EXPECT_ANY_THROW(data::RegistrarLogSistemaXmlTransacao("x", 8, parada->GetTransaction(), "<x/>"))
        << "it does not start the transaction";
}

// ---- company deletions -------------------------------------------------------------------------------------------------------

TEST_P(SysEventLogTest, DeletingACompanyWritesOneTypeThreeEventWithItsCode)
{
    ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
    // Has to be installed before the deletion, as it is what turns a deleted company into a log
    // event.
    data::InstalarRegistroExclusaoEmpresa();
    Login(5);
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("02")));
    m.Delete();
    m.Save();

    const auto linhas = Linhas();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].tipo, "03");
    EXPECT_EQ(linhas[0].observacoes, "EMPRESA EXCLUÍDA. CÓDIGO = 02");
    EXPECT_EQ(linhas[0].acodusuario.toInt(), 5);
    EXPECT_EQ(linhas[0].sestacao.toInt(), 7);
    // The event was written in the default transaction, so undoing the deletion takes the event
    // with it.
    RollbackRetaining();
    EXPECT_TRUE(Linhas().isEmpty()) << "with the deletion";
}

// ---- helpers ----------------------------------------------------------------------------------------------------------------------

TEST(SysEventLogTexto, TemConteudoIgnoresBlanksAndControlCharactersAtTheEnds)
{
    struct Caso
    {
        QString texto;
        bool esperado;
    };
    // The no-break space counts as content while \x01 does not, so QString::trimmed() could not
    // stand in here: it strips the first and keeps the second.
    const Caso casos[] = {
        {"", false},  {"   ", false}, {"\t\r\n\x01 ", false}, {"a", true},
        {" a ", true}, {"\ta b\n", true}, {QString(u'\u00A0'), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(data::TemConteudo(c.texto), c.esperado) << c.texto.toStdString();
}

TEST_P(SysEventLogTest, TheRateOfAPrinterPositionIsReadOnlyForTheFlagT)
{
    // Positions are stored as two-digit text, so 3 has to find '03' and 12 finds '12'. Position 4
    // has no row and gives 0.
    ExecCommitted("insert into aliquotas (aliquota, percentual) values ('03', 18.00)");
    ExecCommitted("insert into aliquotas (aliquota, percentual) values ('12', 7.50)");
    EXPECT_DOUBLE_EQ(data::GetPercentualAliquota("T", 3), 18.0);
    EXPECT_DOUBLE_EQ(data::GetPercentualAliquota("T", 12), 7.5);
    EXPECT_DOUBLE_EQ(data::GetPercentualAliquota("T", 4), 0.0);

    // Any other flag answers without the database (here: without a query factory).
    data::FreeConsultaFactory();
    // The flag must match exactly: lower case, a doubled letter or a leading blank all give 0,
    // even though position 3 has a rate of 18.
    for (const char* flag : {"F", "t", "", "TT", " T"})
        EXPECT_DOUBLE_EQ(data::GetPercentualAliquota(flag, 3), 0.0) << flag;
}

// TEST_P bodies run only for the parameters their suite is instantiated with; the plain TEST on
// TemConteudo needs neither this line nor a database.
PDV_DB_BACKENDS(SysEventLogTest);

} // namespace
