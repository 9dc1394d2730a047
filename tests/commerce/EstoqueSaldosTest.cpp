// Stock initialisation, counts and queries on real databases (the embedded engine, and the
// server named by PDV_TEST_DB_SERVER): the initial row of a sector and the twin sectors of
// the fiscal-and-physical strategy, the totals, changes of the initial balance and of the
// current stock, the stock count of one company, and the per-sector and per-day stock.
#include <gtest/gtest.h>
#include <vector>

#include "../data/DataLayerFixture.h"
#include "commerce/EstoqueFactory.h"
#include "commerce/EstrategiaEstoque.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "tests/TestUtil.h"

namespace {

using commerce::IEstoquePtr;
using core::DateTime;
using core::Variant;
using testutil::MessageOf;
using testutil::S;

// Must match the literal 5 in the usuarios insert of SetUp: Login looks this user up, and the
// journal and event checks compare acodusuario with it.
constexpr int kUsuario = 5;

// The year is fixed to 2024, so these dates line up with the literal '2024-..' dates in the SQL of
// the tests. Hour, minute and second default to midnight: Dia(3, 5) is 2024-03-05 00:00:00.
DateTime Dia(int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0)
{
    return DateTime::encodeDateTime(2024, mes, dia, hora, minuto, segundo, 0);
}

// One sector row as the strategy's transaction sees it.
struct TSetor
{
    // LerSetor fills this struct by position, so the members must stay in the column order of its
    // select. The zeros here are what a test gets when the row is missing.
    double atual = 0;
    double reserv = 0;
    double bloq = 0;
    double inicial = 0;
    double contado = 0;
    // Kept as a Variant because null carries meaning here: a discarded or closed count must leave
    // no date behind, and the tests check that with isNull.
    Variant dataCont;
    Variant encerramento;
};

// One journal row.
struct TMov
{
    // Filled by position in Movs, so the member order has to follow the column order of that
    // select.
    int setor = 0;
    QString tipo;
    double qtde = 0;
    QString observacao;
    Variant usuario;
    QString ajuste;
    DateTime data;
};

// Fixture whose helpers and strategies work in one shared transaction, the default one of the
// global connection. What a strategy writes is therefore visible at once to LerSetor, Totais and
// Movs, and what Setor or Mov seeds is visible to the strategy, without a commit in between.
class EstoqueSaldosTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        // Station 7 comes back in the sestacao column of the logged event, which the test of the
        // initial balance checks.
        AddSettings("[Estacao]\r\nID=7\r\n");
        StartGlobal();
        // The companies and the user go in through ExecCommitted, unlike the test data written by
        // Exec, Setor and Mov, which stays uncommitted in the default transaction and disappears
        // when that is rolled back.
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
        ExecCommitted(
            "insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo) values (5, 'OPERADOR', '01', 'U')");
        data::CreateEmpresas();
    }

    // Undoes SetUp roughly in reverse. The strategies were built on the connection's database and
    // transaction, so their references are dropped first and the base class tears down last.
    // FreeUsuarios also runs for the tests that never called Login.
    void TearDown() override
    {
        m_padrao.reset();
        m_fiscal.reset();
        m_exceto.reset();
        data::FreeUsuarios();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Starts the default transaction on first need and reuses it while it is active. The helpers
    // ask for it on each call, so they go on working after a test has ended the transaction, and
    // the check keeps it from being started twice.
    static platform::TIBTransaction* Transacao()
    {
        platform::TIBTransaction* t = data::Connection().GetDefaultTransaction();
        if (!t->InTransaction())
            t->StartTransaction();
        return t;
    }

    // The strategies, on the global connection's default transaction.
    IEstoquePtr Padrao()
    {
        // Built on first use and then kept for the rest of the test. The three strategies differ
        // in the last two flags only: this one has the totals of PRODUTOS maintained and no twin
        // sectors.
        if (!m_padrao)
            m_padrao = commerce::TEstoqueFactory::CriarEstrategia(data::Connection().GetDatabase(), Transacao(), true,
                                                                  true, false);
        return m_padrao;
    }
    IEstoquePtr Fiscal()
    {
        // The last flag turns on the twin sectors: fiscal sector n is paired with physical sector
        // n + 1000, and the product totals then count the physical sectors.
        if (!m_fiscal)
            m_fiscal = commerce::TEstoqueFactory::CriarEstrategia(data::Connection().GetDatabase(), Transacao(), true,
                                                                  true, true);
        return m_fiscal;
    }
    IEstoquePtr ExcetoProdutos()
    {
        // With the middle flag off, this is the strategy that does not maintain the product totals
        // by itself, though an explicit RecalcularTotaisProduto still writes them.
        if (!m_exceto)
            m_exceto = commerce::TEstoqueFactory::CriarEstrategia(data::Connection().GetDatabase(), Transacao(), true,
                                                                  false, false);
        return m_exceto;
    }

    // Needed where an event is logged: AlterarSaldoInicial takes no user argument, so the user
    // recorded in log_sys has to come from the one positioned here. A failed ASSERT_TRUE leaves
    // this function only; the calling test goes on.
    static void Login()
    {
        auto global = data::CreateUsuarios();
        global->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(global->Localizar(Variant(kUsuario)));
    }

    // A statement in the default transaction (test data only: no outside values).
    static void Exec(const QString& sql)
    {
        // Nothing is committed here, so the change lasts only as long as the default transaction.
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(sql);
        q.ExecQuery();
    }

    // Reads the first column of the first row. A query without a where clause, such as the one on
    // nqtdemov, is therefore meaningful only while the table holds a single row. No row and a null
    // field both come back as null.
    static Variant Valor(const QString& sql)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(sql);
        q.ExecQuery();
        return q.Eof() ? Variant::null() : q.Field(0);
    }

    // Null or a missing row becomes -999, so that an expected 0.0 cannot be met by a row that is
    // not there.
    static double Numero(const QString& sql)
    {
        const Variant v = Valor(sql);
        return v.isNull() ? -999 : v.toDouble();
    }

    // Sets just the current and reserved totals. The blocked and initial totals are left out of
    // the insert and read back as 0 through Totais, so a test that needs an initial total sets it
    // with an update of its own. The balanco argument 'T' marks the product as being in a stock
    // count.
    static void Produto(const QString& codigo, const QString& empresa, const QString& tipo = "1",
                        const QString& balanco = "F", double atual = 0, double reserv = 0)
    {
        Exec(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, tipoproduto, lbalanco, "
                            "nestoqatual, nestoqreserv) values (gen_id(produtos_idgen, 1), '%1', '%2', 'PRODUTO %1', "
                            "'%3', '%4', %5, %6)")
                 .arg(codigo, empresa, tipo, balanco)
                 .arg(atual)
                 .arg(reserv));
    }

    // Mind the argument order: the initial stock comes before the reserved one, while Produto
    // takes the reserved stock right after the current one. Setor("P1", "01", 1, 10, 10, 2, 0, 7)
    // means current 10, initial 10, reserved 2, blocked 0, counted 7. A count other than zero also
    // gets a count date; zero leaves the date null.
    static void Setor(const QString& codigo, const QString& empresa, int setor, double atual = 0, double inicial = 0,
                      double reserv = 0, double bloq = 0, double contado = 0)
    {
        // Each chained arg() fills the lowest marker still open, so the calls must stay in the
        // order of the columns.
        Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual, "
                            "nestoqinicial, nestoqreserv, nestoqbloq, quant_cont, data_cont) values ('%1', '%2', %3, "
                            "%4, %5, %6, %7, %8, %9)")
                 .arg(codigo, empresa)
                 .arg(setor)
                 .arg(atual)
                 .arg(inicial)
                 .arg(reserv)
                 .arg(bloq)
                 .arg(contado)
                 .arg(contado != 0 ? QStringLiteral("'2024-03-20 10:00:00'") : QStringLiteral("null")));
    }

    // Writes a journal row and nothing else: the sector row and the product totals do not follow,
    // so a test has to seed figures that agree with each other. Outgoing quantities are given as
    // negative numbers. The date is bound as a parameter, which keeps its time of day without any
    // text format.
    static void Mov(const QString& codigo, const QString& empresa, int setor, const QString& tipo, double qtde,
                    const DateTime& data)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, atipomov, "
                                "setor_id) values (:data, :empresa, :produto, :qtde, :tipo, :setor)"));
        q.ParamByName("data").SetAsDateTime(data);
        q.ParamByName("empresa").SetAsString(empresa);
        q.ParamByName("produto").SetAsString(codigo);
        q.ParamByName("qtde").SetAsFloat(qtde);
        q.ParamByName("tipo").SetAsString(tipo);
        q.ParamByName("setor").SetAsInteger(setor);
        q.ExecQuery();
    }

    // A missing row is reported as a non-fatal failure and zeros are returned, so the test
    // continues and the message names the product, company and sector that were looked for.
    static TSetor LerSetor(const QString& codigo, const QString& empresa, int setor)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(QStringLiteral("select nestoqatual, nestoqreserv, nestoqbloq, nestoqinicial, quant_cont, data_cont, "
                                "dencerramento from produtos_estoque where acodproduto = '%1' and acodempresa = '%2' "
                                "and setor_id = %3")
                     .arg(codigo, empresa)
                     .arg(setor));
        q.ExecQuery();
        if (q.Eof()) {
            ADD_FAILURE() << "no sector row " << S(codigo) << "/" << S(empresa) << "/" << setor;
            return {};
        }
        // Same order as the select and as TSetor; the reserved and blocked stock come before the
        // initial one, unlike the arguments of Setor.
        return {q.Field(0).toDouble(), q.Field(1).toDouble(), q.Field(2).toDouble(), q.Field(3).toDouble(),
                q.Field(4).toDouble(), q.Field(5), q.Field(6)};
    }

    // PRODUTOS totals: atual, reserv, bloq, inicial.
    static std::vector<double> Totais(const QString& codigo, const QString& empresa)
    {
        // A missing product gives an empty vector, which never equals the four expected numbers.
        // Code that indexes the result needs the product to exist.
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(QStringLiteral("select nestoqatual, nestoqreserv, nestoqbloq, nestoqinicial from produtos where "
                                "acodproduto = '%1' and acodempresa = '%2'")
                     .arg(codigo, empresa));
        q.ExecQuery();
        if (q.Eof())
            return {};
        return {q.Field(0).toDouble(), q.Field(1).toDouble(), q.Field(2).toDouble(), q.Field(3).toDouble()};
    }

    // Ordered by icontador, which the inserts here do not set, so that rows come in the order they
    // were written. The tests rely on this: they index the seeded rows first and the rows added by
    // the strategy after them.
    static QList<TMov> Movs(const QString& codigo, const QString& empresa)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), Transacao());
        q.SetSQL(QStringLiteral("select setor_id, atipomov, nqtdemov, aobservacao, acodusuario, ajuste, dimplantacao "
                                "from movestoq where acodproduto = '%1' and acodempresa = '%2' order by icontador")
                     .arg(codigo, empresa));
        QList<TMov> movs;
        // The type is trimmed so that a blank-padded column still compares equal to a single
        // letter. A null date becomes a default DateTime instead of being converted.
        for (q.ExecQuery(); !q.Eof(); q.Next())
            movs.append({q.Field(0).toInt(), q.Field(1).toString().trimmed(), q.Field(2).toDouble(),
                         q.Field(3).toString(), q.Field(4), q.Field(5).toString(),
                         q.Field(6).isNull() ? DateTime() : q.Field(6).toDateTime()});
        return movs;
    }

    // Takes the text that follows "from": a table name alone, or a table with its where clause, as
    // in "produtos where lbalanco = 'T'".
    static int Contar(const QString& fromWhere)
    {
        return Valor(QStringLiteral("select count(*) from ") + fromWhere).toInt();
    }

    // Empty until Padrao, Fiscal or ExcetoProdutos is first called; a test that uses one strategy
    // never builds the others.
    IEstoquePtr m_padrao;
    IEstoquePtr m_fiscal;
    IEstoquePtr m_exceto;
};

// googletest runs a TEST_P body only for the parameters its suite is instantiated with, so the
// tests below depend on this line.
PDV_DB_BACKENDS(EstoqueSaldosTest);

// ---- initialisation -----------------------------------------------------------------------------------------

TEST_P(EstoqueSaldosTest, EstoqueInicializadoAsksForAnInitialRowOfTheSectorOrOfAnySector)
{
    // The initial row of sector 2 has quantity 0, so the answer must come from the movement type
    // 'I' and not from the quantity.
    Mov("P1", "01", 2, "I", 0, Dia(3, 1));
    Mov("P1", "01", 1, "E", 5, Dia(3, 2));
    Mov("P1", "02", 1, "I", 5, Dia(3, 1));
    Mov("P2", "01", 1, "I", 5, Dia(3, 1));
    struct Caso
    {
        const char* produto;
        const char* empresa;
        // Null and a Variant with no value both ask about any sector of the product.
        Variant setor;
        bool esperado;
    };
    const Caso casos[] = {
        {"P1", "01", Variant(2), true},
        {"P1", "01", Variant(1), false}, // an entry is no initialisation
        {"P1", "01", Variant::null(), true},
        {"P1", "01", Variant(), true}, // nothing given: any sector
        {"P3", "01", Variant::null(), false},
        {"P1", "03", Variant::null(), false},
        {"P1", "02", Variant(1), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Padrao()->EstoqueInicializado(c.produto, c.empresa, c.setor), c.esperado)
            << c.produto << " " << c.empresa << " " << S(c.setor.toString());
}

// The first call finds no 'I' row for the product and overwrites: the totals go from 99 and 3 to
// 12.5 and 0, and the reserved 2 and blocked 1 of sector 1 are cleared. The second call finds the
// row of sector 1 and sums the sectors instead: 12.5 + 3 = 15.5.
TEST_P(EstoqueSaldosTest, TheFirstInitialisationSetsSectorTotalsAndJournalTheNextOnesRecalculateTheTotals)
{
    Produto("P1", "01", "1", "F", 99, 3);
    Setor("P1", "01", 1, 50, 40, 2, 1);
    Setor("P1", "01", 2, 7, 0, 0, 0);
    Setor("P1", "02", 1, 9, 9);

    Padrao()->_InicializeEstoque("P1", "01", 12.5, Dia(3, 1, 8, 30), 1, kUsuario);
    TSetor s1 = LerSetor("P1", "01", 1);
    EXPECT_EQ(s1.atual, 12.5);
    EXPECT_EQ(s1.inicial, 12.5);
    EXPECT_EQ(s1.reserv, 0.0);
    EXPECT_EQ(s1.bloq, 0.0);
    // The date of the initialisation is also stored in the dencerramento column of the sector,
    // with its time of day.
    EXPECT_EQ(s1.encerramento.toDateTime(), Dia(3, 1, 8, 30));
    // No sector initialised before: the totals are set, not summed (sector 2 holds 7).
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{12.5, 0, 0, 12.5}));
    QList<TMov> movs = Movs("P1", "01");
    ASSERT_EQ(movs.size(), 1);
    EXPECT_EQ(movs[0].setor, 1);
    EXPECT_EQ(movs[0].tipo, "I");
    EXPECT_EQ(movs[0].qtde, 12.5);
    EXPECT_EQ(movs[0].observacao, "Estoque Inicial");
    EXPECT_EQ(movs[0].usuario.toInt(), kUsuario);
    // An initialisation is journalled with 'F' here; the differences posted by EncerrarBalanco
    // carry 'T'.
    EXPECT_EQ(movs[0].ajuste, "F");
    EXPECT_EQ(movs[0].data, Dia(3, 1, 8, 30));

    // Another sector of a product already initialised: the totals become the sectors' sum.
    Padrao()->_InicializeEstoque("P1", "01", 3, Dia(3, 2), 2, kUsuario);
    // The 7 that sector 2 held is replaced by the new quantity, not added to it.
    EXPECT_EQ(LerSetor("P1", "01", 2).atual, 3.0);
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{15.5, 0, 0, 15.5}));
    EXPECT_EQ(Movs("P1", "01").size(), 2);
    // The other company is untouched.
    EXPECT_EQ(LerSetor("P1", "02", 1).atual, 9.0);
    EXPECT_TRUE(Movs("P1", "02").isEmpty());
}

// Each refusal must come without a trace. The reads after it run in the strategy's own transaction
// with no rollback in between, so a journal row or a stock written before the exception would show
// up.
TEST_P(EstoqueSaldosTest, AnInitialisationThatCannotHappenChangesNothing)
{
    Produto("P1", "01", "1", "F", 4);
    Setor("P1", "01", 1, 4, 4);
    struct Caso
    {
        double quantidade;
        int setor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {-1, 1, "Não pode inicializar o estoque com quantidade negativa"},
        // A sector without its row would get an initial row and no stock.
        {5, 3,
         "Não foi possível inicializar o estoque do produto P1 no setor 3: o produto não tem registro de estoque nesse "
         "setor"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(S(MessageOf<core::Exception>(
                      [&] { Padrao()->_InicializeEstoque("P1", "01", c.quantidade, Dia(3, 1), c.setor, kUsuario); })),
                  c.mensagem);
        EXPECT_TRUE(Movs("P1", "01").isEmpty());
        EXPECT_EQ(LerSetor("P1", "01", 1).atual, 4.0);
        EXPECT_EQ(Totais("P1", "01")[0], 4.0);
    }
    // Within the tolerance a quantity is not negative.
    Padrao()->_InicializeEstoque("P1", "01", -0.00005, Dia(3, 1), 1, kUsuario);
    EXPECT_EQ(Movs("P1", "01").size(), 1);
}

// The first call is made at 14:20:05, yet its row is dated midnight of 5 March, so movements of
// that same day come after it.
TEST_P(EstoqueSaldosTest, InicializarSeNecessarioInitialisesOnceAtTheStartOfTheDay)
{
    Produto("P1", "01");
    Setor("P1", "01", 1);
    Padrao()->InicializarSeNecessario("P1", "01", 1, Dia(3, 5, 14, 20, 5), 0, kUsuario);
    // Gives the sector a stock that a second initialisation would destroy. The next call asks for
    // quantity 3; because the 'I' row exists it must do nothing, so the stock stays 8 and the
    // journal keeps one row.
    Exec("update produtos_estoque set nestoqatual = 8 where acodproduto = 'P1' and setor_id = 1");
    Padrao()->InicializarSeNecessario("P1", "01", 1, Dia(3, 6, 9), 3, kUsuario);

    const QList<TMov> movs = Movs("P1", "01");
    ASSERT_EQ(movs.size(), 1);
    EXPECT_EQ(movs[0].tipo, "I");
    EXPECT_EQ(movs[0].qtde, 0.0);
    EXPECT_EQ(movs[0].data, Dia(3, 5));
    EXPECT_EQ(LerSetor("P1", "01", 1).atual, 8.0);
}

// Three products keep the cases apart: P1 starts from a fiscal sector with quantity 0, P2 from a
// physical sector, P3 from a fiscal sector with quantity 5.
TEST_P(EstoqueSaldosTest, FiscalAndPhysicalInitialisesAFiscalSectorAndItsTwinAPhysicalOneAlone)
{
    for (const char* p : {"P1", "P2", "P3"}) {
        Produto(p, "01");
        // The fiscal and the physical sectors both need their rows beforehand, because
        // initialising a sector without a row is refused, and so is one whose twin has no row.
        for (int setor : {1, 2, 1001, 1002})
            Setor(p, "01", setor);
    }

    // Sector 1, as the products module calls it before a first movement.
    Fiscal()->InicializarSeNecessario("P1", "01", 1, Dia(3, 1, 10), 0, kUsuario);
    EXPECT_TRUE(Fiscal()->EstoqueInicializado("P1", "01", Variant(1)));
    EXPECT_TRUE(Fiscal()->EstoqueInicializado("P1", "01", Variant(1001)));
    EXPECT_FALSE(Fiscal()->EstoqueInicializado("P1", "01", Variant(2)));

    // Sector 1001: only 1001.
    Fiscal()->InicializarSeNecessario("P2", "01", 1001, Dia(3, 1, 10), 0, kUsuario);
    EXPECT_FALSE(Fiscal()->EstoqueInicializado("P2", "01", Variant(1)));
    EXPECT_TRUE(Fiscal()->EstoqueInicializado("P2", "01", Variant(1001)));
    ASSERT_EQ(Movs("P2", "01").size(), 1);

    // With a quantity the twin takes it too, journalled with the fiscal sector's note; the
    // totals are the physical sectors'.
    Fiscal()->InicializarSeNecessario("P3", "01", 1, Dia(3, 1, 10), 5, kUsuario);
    EXPECT_EQ(LerSetor("P3", "01", 1).atual, 5.0);
    EXPECT_EQ(LerSetor("P3", "01", 1001).atual, 5.0);
    EXPECT_EQ(LerSetor("P3", "01", 1001).inicial, 5.0);
    const QList<TMov> movs = Movs("P3", "01");
    ASSERT_EQ(movs.size(), 2);
    EXPECT_EQ(movs[0].setor, 1);
    EXPECT_EQ(movs[0].observacao, "Estoque Inicial");
    EXPECT_EQ(movs[1].setor, 1001);
    EXPECT_EQ(movs[1].tipo, "I");
    EXPECT_EQ(movs[1].qtde, 5.0);
    EXPECT_EQ(movs[1].observacao, "Estoque Inicial Ref.: Setor 1");
    EXPECT_EQ(movs[1].usuario.toInt(), kUsuario);
    EXPECT_EQ(movs[1].data, Dia(3, 1));
    // The totals are 5 and not 10: sector 1 and sector 1001 both hold 5, but only the physical one
    // is counted.
    EXPECT_EQ(Totais("P3", "01"), (std::vector<double>{5, 0, 0, 5}));
}

// Covers what happens to the twin when it is not simply empty: already initialised, belonging to a
// sector that is not mirrored, or without a row.
TEST_P(EstoqueSaldosTest, FiscalAndPhysicalTwinRows)
{
    Produto("P1", "01");
    for (int setor : {1, 2, 1001, 1002})
        Setor("P1", "01", setor);

    // The twin already initialised: its row is an entry.
    Mov("P1", "01", 1001, "I", 2, Dia(2, 1));
    Exec("update produtos_estoque set nestoqatual = 2, nestoqinicial = 2 where setor_id = 1001");
    Fiscal()->_InicializeEstoque("P1", "01", 3, Dia(3, 1), 1, kUsuario);
    QList<TMov> movs = Movs("P1", "01");
    ASSERT_EQ(movs.size(), 3);
    EXPECT_EQ(movs[2].setor, 1001);
    EXPECT_EQ(movs[2].tipo, "E");
    EXPECT_EQ(LerSetor("P1", "01", 1001).atual, 5.0);
    EXPECT_EQ(LerSetor("P1", "01", 1001).inicial, 5.0);

    // Sector 2 is not mirrored: its twin's initial stock grows, nothing else.
    Fiscal()->_InicializeEstoque("P1", "01", 4, Dia(3, 1), 2, kUsuario);
    EXPECT_EQ(LerSetor("P1", "01", 1002).inicial, 4.0);
    EXPECT_EQ(LerSetor("P1", "01", 1002).atual, 0.0);
    // Three rows before, four now: sector 2 has its own initial row and the twin 1002 gets none.
    EXPECT_EQ(Movs("P1", "01").size(), 4);
    // Totals: the physical sectors only (1001: 5 and 5; 1002: 0 and 4).
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{5, 0, 0, 9}));

    // A fiscal sector whose twin has no row.
    Setor("P1", "01", 5);
    EXPECT_EQ(
        S(MessageOf<core::Exception>([&] { Fiscal()->_InicializeEstoque("P1", "01", 1, Dia(3, 1), 5, kUsuario); })),
        "Não foi possível inicializar o estoque do produto P1 no setor 1005: o produto não tem registro de "
        "estoque nesse setor");
}

// For the default strategy the sums of sectors 1, 2 and 1001 are 1 + 2 + 4 = 7 current, 0.5 + 0 +
// 1 = 1.5 reserved, 2 + 0 + 3 = 5 blocked and 10 + 20 + 40 = 70 initial. The fiscal-and-physical
// strategy takes sector 1001 alone: 4, 1, 3 and 40.
TEST_P(EstoqueSaldosTest, RecalcularTotaisProdutoSumsTheSectorsOrThePhysicalOnes)
{
    Produto("P1", "01", "1", "F", 99, 99);
    Produto("P1", "02", "1", "F", 99, 99);
    Setor("P1", "01", 1, 1, 10, 0.5, 2);
    Setor("P1", "01", 2, 2, 20, 0, 0);
    Setor("P1", "01", 1001, 4, 40, 1, 3);
    Setor("P1", "02", 1, 8, 80);

    Padrao()->RecalcularTotaisProduto("P1", "01");
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{7, 1.5, 5, 70}));
    Fiscal()->RecalcularTotaisProduto("P1", "01");
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{4, 1, 3, 40}));
    // The other company keeps its wrong totals of 99 although its sector holds 8, until it is
    // recalculated itself.
    EXPECT_EQ(Totais("P1", "02"), (std::vector<double>{99, 99, 0, 0}));
    // The strategy without totals still recalculates them.
    ExcetoProdutos()->RecalcularTotaisProduto("P1", "02");
    EXPECT_EQ(Totais("P1", "02"), (std::vector<double>{8, 0, 0, 80}));
}

// ---- the initial balance and the current stock ------------------------------------------------------------

TEST_P(EstoqueSaldosTest, AlterarSaldoInicialRefusesWhatItCannotChange)
{
    // Sector 2 has a row and stock but no 'I' row, which is what makes it count as not
    // initialised. The boolean argument of AlterarSaldoInicial asks for the check that the product
    // exists; the last argument is the sector.
    Produto("P1", "01");
    Setor("P1", "01", 1, 10, 10);
    Setor("P1", "01", 2, 3, 3);
    Mov("P1", "01", 1, "I", 10, Dia(3, 1));
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { Padrao()->AlterarSaldoInicial("P1", "01", -1.5, true, 1); })),
              "Não é possível alterar o saldo inicial do produto \"P1\". Saldo inicial inválido: -1,50");
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { Padrao()->AlterarSaldoInicial("P9", "01", 1, true, 1); })),
              "Produto não localizado");
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { Padrao()->AlterarSaldoInicial("P1", "02", 1, true, 1); })),
              "Produto não localizado");
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { Padrao()->AlterarSaldoInicial("P1", "01", 1, true, 2); })),
              "O estoque do produto \"P1\" ainda não foi inicializado");
    // Without the product check the missing product is found missing by the journal.
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { Padrao()->AlterarSaldoInicial("P9", "01", 1, false, 1); })),
              "O estoque do produto \"P9\" ainda não foi inicializado");

    // The same balance within the tolerance: nothing happens, no event.
    Padrao()->AlterarSaldoInicial("P1", "01", 10.00005, true, 1);
    // The journal holds just the seeded row, so this reads its quantity: the difference of 0.00005
    // was not written.
    EXPECT_EQ(Numero("select nqtdemov from movestoq"), 10.0);
    EXPECT_EQ(LerSetor("P1", "01", 1).inicial, 10.0);
    EXPECT_EQ(Contar("log_sys"), 0);
}

// The balance of sector 1 goes from 10 to 12, and the change of 2 must reach the journal row of 1
// March, the sector's current and initial stock (12 each), the product totals (13 to 15) and the
// later inventory snapshots. The older 'I' row of January, sector 2 and company 02 stay as they
// are.
TEST_P(EstoqueSaldosTest, AlterarSaldoInicialMovesTheLatestInitialisationLaterSnapshotsAndLogsOneEvent)
{
    Login();
    Produto("P1", "01", "1", "F", 13, 0);
    // Produto does not set the initial total, so it is brought here to the 10 + 3 of the two
    // sectors.
    Exec("update produtos set nestoqinicial = 13 where acodproduto = 'P1' and acodempresa = '01'");
    Produto("P1", "02");
    Setor("P1", "01", 1, 10, 10);
    Setor("P1", "01", 2, 3, 3);
    Mov("P1", "01", 1, "I", 4, Dia(1, 10)); // an older initialisation: no longer the base
    Mov("P1", "01", 1, "I", 10, Dia(3, 1));
    Mov("P1", "01", 2, "I", 3, Dia(3, 1));
    // Snapshots: before, on the day of the initialisation, after, another company's, another product.
    Exec("insert into inventarios (id, data, acodempresa) values (1, '2024-02-15', '01')");
    Exec("insert into inventarios (id, data, acodempresa) values (2, '2024-03-01', '01')");
    Exec("insert into inventarios (id, data, acodempresa) values (3, '2024-03-31', '01')");
    Exec("insert into inventarios (id, data, acodempresa) values (4, '2024-04-30', '01')");
    Exec("insert into inventarios (id, data, acodempresa) values (5, '2024-03-31', '02')");
    for (int id = 1; id <= 5; ++id) {
        Exec(QStringLiteral("insert into inventarios_items (inventario_id, acodproduto, quant) values (%1, 'P1', 10)")
                 .arg(id));
        Exec(QStringLiteral("insert into inventarios_items (inventario_id, acodproduto, quant) values (%1, 'P2', 10)")
                 .arg(id));
    }

    Padrao()->AlterarSaldoInicial("P1", "01", 12, true, 1);

    const QList<TMov> movs = Movs("P1", "01");
    ASSERT_EQ(movs.size(), 3);
    EXPECT_EQ(movs[0].qtde, 4.0);
    EXPECT_EQ(movs[1].qtde, 12.0);
    EXPECT_EQ(movs[2].qtde, 3.0);
    const TSetor s1 = LerSetor("P1", "01", 1);
    EXPECT_EQ(s1.atual, 12.0);
    EXPECT_EQ(s1.inicial, 12.0);
    EXPECT_EQ(LerSetor("P1", "01", 2).atual, 3.0);
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{15, 0, 0, 15}));
    EXPECT_EQ(Totais("P1", "02"), (std::vector<double>{0, 0, 0, 0}));
    // Snapshots 3 and 4 are dated after the initialisation and belong to company 01, so their 10
    // becomes 12. Snapshot 2 has the very day of the initialisation and is left alone, as are 1,
    // which is earlier, and 5, which is the other company's. Product P2 in the same snapshots must
    // not move.
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(
            Numero(QStringLiteral("select quant from inventarios_items where inventario_id = %1 and acodproduto = 'P1'")
                       .arg(id)),
            id == 3 || id == 4 ? 12.0 : 10.0)
            << "snapshot " << id;
        EXPECT_EQ(
            Numero(QStringLiteral("select quant from inventarios_items where inventario_id = %1 and acodproduto = 'P2'")
                       .arg(id)),
            10.0);
    }
    ASSERT_EQ(Contar("log_sys"), 1);
    EXPECT_EQ(S(Valor("select tipo from log_sys").toString()), "04");
    EXPECT_EQ(S(Valor("select observacoes from log_sys").toString()),
              "Saldo inicial do produto P1 alterado de 10 para 12");
    EXPECT_EQ(Valor("select acodusuario from log_sys").toInt(), kUsuario);
    EXPECT_EQ(Valor("select sestacao from log_sys").toInt(), 7);

    // All of it in the caller's transaction.
    data::Connection().GetDefaultTransaction()->RollbackRetaining();
    EXPECT_EQ(Contar("log_sys"), 0);
    EXPECT_EQ(Contar("movestoq"), 0);
}

TEST_P(EstoqueSaldosTest, AlterarEstoqueAtualRefusesNegativeStockMissingProductsAndBlockedStock)
{
    Produto("P1", "01");
    // The last argument is 2 units of blocked stock, which makes the otherwise valid change to 2
    // fail below.
    Setor("P1", "01", 1, 10, 10, 0, 2);
    Mov("P1", "01", 1, "I", 10, Dia(3, 1));
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { Padrao()->AlterarEstoqueAtual("P1", "01", -2, 1); })),
              "Não é possível alterar o saldo inicial do produto \"P1\". Estoque atual inválido: -2,00");
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { Padrao()->AlterarEstoqueAtual("P9", "01", 2, 1); })),
              "Produto não localizado");
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { Padrao()->AlterarEstoqueAtual("P1", "01", 2, 1); })),
              "Erro: Não é possível realizar operação quando há estoque bloqueado para o produto. Verifique e tente "
              "novamente");
    EXPECT_EQ(LerSetor("P1", "01", 1).atual, 10.0);
    EXPECT_EQ(Numero("select nqtdemov from movestoq"), 10.0);

    // A sector that was never initialised.
    Setor("P1", "01", 2, 1);
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { Padrao()->AlterarEstoqueAtual("P1", "01", 2, 2); })),
              "O estoque do produto \"P1\" ainda não foi inicializado");
}

// The wanted stock is 5. The movements of sector 1 after the initialisation of 1 March add up to 8
// - 3 + 0 = 5, so the initial balance must become 5 - 5 = 0. Counting the entry of 100 from
// February or the 50 of sector 2 would give a negative balance.
TEST_P(EstoqueSaldosTest, AlterarEstoqueAtualMovesTheInitialBalanceByTheMovementsSinceTheLatestInitialisation)
{
    Produto("P1", "01", "1", "F", 15);
    Exec("update produtos set nestoqinicial = 10 where acodproduto = 'P1'");
    Setor("P1", "01", 1, 15, 10);
    Mov("P1", "01", 1, "E", 100, Dia(2, 1)); // before the latest initialisation
    Mov("P1", "01", 1, "I", 10, Dia(3, 1));
    Mov("P1", "01", 1, "E", 8, Dia(3, 2));
    Mov("P1", "01", 1, "S", -3, Dia(3, 3));
    Mov("P1", "01", 1, "S", 0, Dia(3, 3));
    Mov("P1", "01", 2, "E", 50, Dia(3, 3)); // another sector

    Padrao()->AlterarEstoqueAtual("P1", "01", 5, 1);

    EXPECT_EQ(Numero("select nqtdemov from movestoq where atipomov = 'I'"), 0.0);
    const TSetor s = LerSetor("P1", "01", 1);
    EXPECT_EQ(s.atual, 5.0);
    EXPECT_EQ(s.inicial, 0.0);
    // The initial total follows the sector, from 10 down to 0, while the current total goes from
    // 15 to 5.
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{5, 0, 0, 0}));
}

// ---- the stock count --------------------------------------------------------------------------------------

TEST_P(EstoqueSaldosTest, SetQuantContadaRecordsTheCountOfOneSector)
{
    // The three rows differ in sector or company only, so an update that missed one of the two
    // conditions would leave a count in a row that must stay at 0.
    Setor("P1", "01", 1, 10);
    Setor("P1", "01", 2, 10);
    Setor("P1", "02", 1, 10);
    Padrao()->SetQuantContada("P1", "01", 1, Dia(3, 20, 15, 30), 7.5);
    EXPECT_EQ(LerSetor("P1", "01", 1).contado, 7.5);
    EXPECT_EQ(LerSetor("P1", "01", 1).dataCont.toDateTime(), Dia(3, 20, 15, 30));
    EXPECT_EQ(LerSetor("P1", "01", 2).contado, 0.0);
    EXPECT_EQ(LerSetor("P1", "02", 1).contado, 0.0);
    // No row for sector 3: the call must raise an error, since otherwise the count typed in would
    // be lost unnoticed.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { Padrao()->SetQuantContada("P1", "01", 3, Dia(3, 20), 1); })),
              "Não foi possível atualizar a quantidade contada do produto P1 no setor 3");
}

TEST_P(EstoqueSaldosTest, CancelarBalancoDiscardsTheCompanysCount)
{
    // No product exists yet, so there is nothing marked with lbalanco 'T' and the call is refused.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { Padrao()->CancelarBalanco("01"); })),
              "Operação não pode ser realizada: Não há produtos em balanço");
    Produto("P1", "01", "1", "T");
    Produto("P2", "01", "1", "F");
    Produto("P1", "02", "1", "T");
    Setor("P1", "01", 1, 10, 0, 0, 0, 7);
    Setor("P2", "01", 1, 10, 0, 0, 0, 6);
    Setor("P1", "02", 1, 10, 0, 0, 0, 5);

    Padrao()->CancelarBalanco("01");
    EXPECT_EQ(LerSetor("P1", "01", 1).contado, 0.0);
    EXPECT_TRUE(LerSetor("P1", "01", 1).dataCont.isNull());
    // The counted 7 is thrown away and the current stock of 10 stays; only EncerrarBalanco turns a
    // count into stock.
    EXPECT_EQ(LerSetor("P1", "01", 1).atual, 10.0);
    EXPECT_EQ(LerSetor("P2", "01", 1).contado, 6.0); // not in the count
    EXPECT_EQ(LerSetor("P1", "02", 1).contado, 5.0); // another company's count
    EXPECT_FALSE(LerSetor("P1", "02", 1).dataCont.isNull());
    EXPECT_EQ(Contar("produtos where lbalanco = 'T'"), 1);
    EXPECT_EQ(S(Valor("select acodempresa from produtos where lbalanco = 'T'").toString()), "02");
}

TEST_P(EstoqueSaldosTest, EncerrarBalancoMakesTheCountTheStockOfOneCompanyOnly)
{
    // The text is the same as in CancelarBalanco, but the exception type is EOperacaoInvalida here
    // and EValidationError there, which matters to callers that catch by type.
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { Padrao()->EncerrarBalanco("01", kUsuario); })),
              "Operação não pode ser realizada: Não há produtos em balanço");

    // Company 01: P1 in count (sector 1 counted 7 on 10, sector 2 not counted with 4, sector 3
    // never initialised counted 6, sector 4 counted as it stands), a service in count, P3 not
    // in count.
    Produto("P1", "01", "1", "T", 20, 2);
    Setor("P1", "01", 1, 10, 10, 2, 0, 7);
    Setor("P1", "01", 2, 4, 4);
    Setor("P1", "01", 3, 0, 0, 0, 0, 6);
    Setor("P1", "01", 4, 2, 2, 0, 1, 2);
    // Sector 3 is left out on purpose: without an 'I' row its count has to become an
    // initialisation instead of an adjustment. The quantity 0 of these rows differs from the
    // sectors' stock, so the differences expected below come from the sector rows.
    for (int setor : {1, 2, 4})
        Mov("P1", "01", setor, "I", 0, Dia(3, 1));
    // Orders 1 and 2 are what the reservations below refer to through pedido_id, one for each
    // company.
    Exec("insert into pedidos (id, numero, acodempresa, estacao_id, status) values (1, 1, '01', 1, 'A')");
    Exec("insert into pedidos (id, numero, acodempresa, estacao_id, status) values (2, 2, '02', 1, 'A')");
    Exec(
        "insert into estoq_reserv (acodempresa, acodproduto, sestacao, quant, pedido_id) values ('01', 'P1', 1, 2, 1)");
    // Type '2' is the service. It is marked as in count and even has a counted 3, yet no journal
    // row may result; its mark is cleared all the same.
    Produto("S1", "01", "2", "T");
    Setor("S1", "01", 1, 0, 0, 0, 0, 3);
    Produto("P3", "01", "1", "F", 5, 1);
    Setor("P3", "01", 1, 5, 5, 1, 0, 9);
    Exec(
        "insert into estoq_reserv (acodempresa, acodproduto, sestacao, quant, pedido_id) values ('01', 'P3', 1, 1, 1)");
    // Company 02: the same product in its own count.
    Produto("P1", "02", "1", "T", 10, 2);
    Setor("P1", "02", 1, 10, 10, 2, 0, 7);
    Mov("P1", "02", 1, "I", 10, Dia(3, 1));
    Exec(
        "insert into estoq_reserv (acodempresa, acodproduto, sestacao, quant, pedido_id) values ('02', 'P1', 1, 2, 2)");

    const DateTime antes = DateTime::now();
    Padrao()->EncerrarBalanco("01", kUsuario);

    QList<TMov> movs = Movs("P1", "01");
    // Three seeded rows plus three new ones. Sector 1 gives 7 - 10 = -3, sector 2 was not counted
    // and so counts as zero, 0 - 4 = -4, and sector 3 gets an initial row of 6. Sector 4 gives 2 -
    // 2 = 0 and gets no row.
    ASSERT_EQ(movs.size(), 6);
    struct Esperado
    {
        int setor;
        const char* tipo;
        double qtde;
        const char* observacao;
        const char* ajuste;
    };
    const Esperado esperados[] = {
        {1, "S", -3, "AJUSTE DE ESTOQUE (BALANÇO)", "T"},
        {2, "S", -4, "AJUSTE DE ESTOQUE (BALANÇO)", "T"},
        {3, "I", 6, "Estoque Inicial", "F"},
    };
    for (int i = 0; i < 3; ++i) {
        // The first three rows are the seeded ones, so the new rows start at index 3, in sector
        // order.
        const TMov& m = movs[3 + i];
        const Esperado& e = esperados[i];
        EXPECT_EQ(m.setor, e.setor);
        EXPECT_EQ(m.tipo, e.tipo);
        EXPECT_EQ(m.qtde, e.qtde);
        EXPECT_EQ(S(m.observacao), e.observacao);
        EXPECT_EQ(S(m.ajuste), e.ajuste);
        EXPECT_EQ(m.usuario.toInt(), kUsuario);
        // A DateTime value counts in days, so 1.0 / 86400 is one second. That leeway allows for a
        // stored time that is coarser than the clock read before the call.
        EXPECT_GE(m.data.value(), antes.value() - 1.0 / 86400);
    }
    const double esperadoAtual[] = {7, 0, 6, 2};
    for (int setor = 1; setor <= 4; ++setor) {
        const TSetor s = LerSetor("P1", "01", setor);
        EXPECT_EQ(s.atual, esperadoAtual[setor - 1]) << setor;
        EXPECT_EQ(s.reserv, 0.0);
        EXPECT_EQ(s.contado, 0.0);
        EXPECT_TRUE(s.dataCont.isNull());
    }
    // The initial total is the sectors' sum of when sector 3 was initialised (10 + 4 + 6 + 2).
    EXPECT_EQ(Totais("P1", "01"), (std::vector<double>{15, 0, 1, 22}));
    // Numero returns -999 for a missing row, so this expects the reservation to remain in the
    // table with its quantity set to 0.
    EXPECT_EQ(Numero("select quant from estoq_reserv where acodproduto = 'P1' and acodempresa = '01'"), 0.0);
    EXPECT_TRUE(Movs("S1", "01").isEmpty());
    EXPECT_EQ(Contar("produtos where acodempresa = '01' and lbalanco = 'T'"), 0);

    // Not in the count: untouched.
    EXPECT_EQ(LerSetor("P3", "01", 1).atual, 5.0);
    EXPECT_EQ(LerSetor("P3", "01", 1).contado, 9.0);
    EXPECT_EQ(Numero("select quant from estoq_reserv where acodproduto = 'P3'"), 1.0);
    // The last two zeros are simply how Produto left the blocked and initial totals; a
    // recalculation would have put the sector's 5 into the initial one.
    EXPECT_EQ(Totais("P3", "01"), (std::vector<double>{5, 1, 0, 0}));

    // Company 02: untouched.
    const TSetor outra = LerSetor("P1", "02", 1);
    EXPECT_EQ(outra.atual, 10.0);
    EXPECT_EQ(outra.reserv, 2.0);
    EXPECT_EQ(outra.contado, 7.0);
    EXPECT_FALSE(outra.dataCont.isNull());
    EXPECT_EQ(Totais("P1", "02"), (std::vector<double>{10, 2, 0, 0}));
    EXPECT_EQ(Numero("select quant from estoq_reserv where acodempresa = '02'"), 2.0);
    EXPECT_EQ(Movs("P1", "02").size(), 1);
    EXPECT_EQ(Contar("produtos where acodempresa = '02' and lbalanco = 'T'"), 1);
}

// ---- queries ------------------------------------------------------------------------------------------------

TEST_P(EstoqueSaldosTest, GetEstoqueSetorReadsOneSectorSomeOrAll)
{
    // The quarters and halves are exact in binary, so the sums can be compared with EXPECT_EQ
    // without a tolerance.
    Setor("P1", "01", 1, 1, 10, 0.5, 0.25);
    Setor("P1", "01", 2, 2, 20, 1.5, 0);
    Setor("P1", "01", 3, 4, 40, 0, 0);
    Setor("P1", "02", 1, 8, 80);

    Variant doisSetores = Variant::array(core::VarType::Variant, 0, 1);
    doisSetores.setElement(0, Variant(1));
    doisSetores.setElement(1, Variant(3));
    // Bounds 1 to 2 instead of 0 to 1: the elements have to be read by the array's own bounds.
    // Sector 9 has no row and adds nothing, so the result is the 2 of sector 2.
    Variant inteiros = Variant::array(core::VarType::Integer, 1, 2);
    inteiros.setElement(1, Variant(2));
    inteiros.setElement(2, Variant(9));
    // An upper bound below the lower one makes an array with no elements. It selects no sector and
    // gives 0, whereas null selects all of them and gives 1 + 2 + 4 = 7.
    Variant vazio = Variant::array(core::VarType::Variant, 0, -1);
    Variant fracao = Variant::array(core::VarType::Variant, 0, 0);
    fracao.setElement(0, Variant(1.6)); // compared as a fraction, never rounded to sector 2
    Variant texto = Variant::array(core::VarType::Variant, 0, 0);
    texto.setElement(0, Variant("3"));

    struct Caso
    {
        const char* nome;
        Variant setores;
        // Chooses the column: 0 current, 1 reserved, 2 blocked, 3 initial. An unknown kind such as
        // 9 falls back to the current stock, so sector 3 answers 4.
        int tipo;
        double esperado;
    };
    const Caso casos[] = {
        {"null, available", Variant::null(), 0, 7},
        {"null, reserved", Variant::null(), 1, 2},
        {"null, initial", Variant::null(), 3, 70},
        {"array", doisSetores, 0, 5},
        {"array, blocked", doisSetores, 2, 0.25},
        {"integer array, one sector without a row", inteiros, 0, 2},
        {"empty array", vazio, 0, 0},
        {"fraction", fracao, 0, 0},
        {"text", texto, 0, 4},
        {"one sector", Variant(2), 1, 1.5},
        {"one sector, unknown kind", Variant(3), 9, 4},
        {"a sector without a row", Variant(5), 0, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Padrao()->GetEstoqueSetor("P1", "01", c.setores, c.tipo), c.esperado) << c.nome;
    // A product without sector rows gives 0, not an error.
    EXPECT_EQ(Padrao()->GetEstoqueSetor("P9", "01", Variant::null(), 0), 0.0);
}

TEST_P(EstoqueSaldosTest, GetEstoqueSetorNeverTakesATextIntoTheStatement)
{
    // With two rows, text joined into the condition could match both and return 1 + 2 = 3. The
    // test expects an exception and no number at all.
    Setor("P1", "01", 1, 1);
    Setor("P1", "01", 2, 2);
    Variant ataque = Variant::array(core::VarType::Variant, 0, 0);
    ataque.setElement(0, Variant("1) or (1 = 1"));
    // Bound as a value: the database cannot read it as a sector number.
    EXPECT_THROW(Padrao()->GetEstoqueSetor("P1", "01", ataque, 0), platform::EDatabaseError);
}

// The result is the latest 'I' row up to the end of the day plus the later movements up to that
// same end. For 5 March that is 10 + 5 - 2 = 13; for 13 March the base is the 20 of 10 March, so
// 20 + 1 - 4 = 17, and nothing older counts.
TEST_P(EstoqueSaldosTest, GetEstoqueDoDiaNoSetorStartsFromTheLatestInitialisationTheDayHadSeen)
{
    Mov("P1", "01", 1, "I", 10, Dia(3, 1));
    Mov("P1", "01", 1, "E", 5, Dia(3, 3, 23, 59, 59));
    Mov("P1", "01", 1, "S", -2, Dia(3, 5, 12));
    Mov("P1", "01", 1, "I", 20, Dia(3, 10));
    Mov("P1", "01", 1, "E", 1, Dia(3, 12, 8));
    Mov("P1", "01", 1, "S", -4, Dia(3, 13, 8));
    // Other sectors and companies.
    Mov("P1", "01", 2, "E", 100, Dia(3, 4));
    Mov("P1", "02", 1, "E", 100, Dia(3, 4));
    // An initial row of another product in the middle of the period: if it were taken for P1, the
    // balance would restart from 0 on 4 March.
    Mov("P2", "01", 1, "I", 0, Dia(3, 4));

    struct Caso
    {
        DateTime dia;
        double esperado;
    };
    const Caso casos[] = {
        {Dia(2, 28), 0}, // before every initialisation
        {Dia(3, 1), 10},
        {Dia(3, 2), 10},
        {Dia(3, 3), 15},    // the last moment of the day counts
        {Dia(3, 5, 6), 13}, // the time of the date given does not
        {Dia(3, 9), 13},    // before the latest initialisation: the one before it
        {Dia(3, 10), 20},
        {Dia(3, 12), 21},
        {Dia(3, 13), 17},
        {Dia(12, 31), 17},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Padrao()->GetEstoqueDoDiaNoSetor("P1", "01", Variant(1), c.dia), c.esperado)
            << S(core::DateToStr(c.dia));
    // Sector 2 has an entry of 100, but without an 'I' row there is no base to start from and the
    // result is 0.
    EXPECT_EQ(Padrao()->GetEstoqueDoDiaNoSetor("P1", "01", Variant(2), Dia(3, 31)), 0.0); // never initialised
    EXPECT_EQ(Padrao()->GetEstoqueDoDiaNoSetor("P1", "02", Variant(1), Dia(3, 31)), 0.0);
    // Null does not mean all sectors here, as it does for EstoqueInicializado and GetEstoqueSetor;
    // one sector has to be given.
    EXPECT_THROW(Padrao()->GetEstoqueDoDiaNoSetor("P1", "01", Variant::null(), Dia(3, 31)), core::EConvertError);
}

TEST_P(EstoqueSaldosTest, AvailableAndReservedStockAreTheDefaultSectors)
{
    // Sector 1 answers for the strategies without twins and sector 1001 for the
    // fiscal-and-physical one. Each row has figures of its own, so a wrong sector or a sum (15
    // current, 7 reserved) would be noticed.
    Setor("P1", "01", 1, 3, 0, 1);
    Setor("P1", "01", 1001, 5, 0, 2);
    Setor("P1", "01", 2, 7, 0, 4);
    EXPECT_EQ(Padrao()->GetEstoqueDisponivel("P1", "01"), 3.0);
    EXPECT_EQ(Padrao()->GetEstoqueReservado("P1", "01"), 1.0);
    EXPECT_EQ(Fiscal()->GetEstoqueDisponivel("P1", "01"), 5.0);
    EXPECT_EQ(Fiscal()->GetEstoqueReservado("P1", "01"), 2.0);
    EXPECT_EQ(ExcetoProdutos()->GetEstoqueDisponivel("P1", "01"), 3.0);
}

} // namespace
