// The receivable titles on real databases: the days late, interest, fine and updated value
// with "today" fixed, the lookups within the company with their values bound, the row
// writer, and the cancellation of a sale's or an order's titles with its log rows and the
// debits of the customer's credit account, all in the caller's transaction.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <functional>
#include <optional>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "records/Contas.h"
#include "records/ContasReceber.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using core::Variant;
using records::TContasReceber;
using testutil::MessageOf;
using testutil::S;

// "Today" of every calculation here: Wednesday 18/06/2025 (made on use: the calendar's
// own constants are not there yet while globals are initialised).
DateTime Hoje()
{
    return DateTime::encodeDate(2025, 6, 18);
}

DateTime Dia(int deslocamento)
{
    // A DateTime's value counts days, so adding an integer moves by whole days: Dia(-10) is
    // 08/06/2025.
    return DateTime(Hoje().value() + deslocamento);
}

// Makes the calculations repeatable: a fixed date takes the place of the registered clock, and the
// rates are written to the parameter table before each test. The helpers write committed rows or
// read committed values, so a test can tell what the code under test has left uncommitted.
class ContasReceberTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // RegistrarServico hands back the earlier registration, which is kept so that TearDown can
        // restore it. The base SetUp runs first because Parametros needs the database connection.
        m_relogioAnterior = core::RegistrarServico(records::kHojeContasReceber, [] { return Hoje(); });
        // Credit control starts switched off; the cancellation tests that expect debits switch it
        // on themselves.
        Parametros(QStringLiteral("F"));
    }

    void TearDown() override
    {
        // The registration is global to the program, so a fixed date left behind would reach later
        // tests. This also puts the clock back after a test that removed the service.
        core::RegistrarServico(records::kHojeContasReceber, m_relogioAnterior);
        RecordsFixture::TearDown();
    }

    // 3 % a month, 2 % fine, credit control as given.
    static void Parametros(const QString& controlarCredito)
    {
        data::TConnection& c = data::Connection();
        c.GetDefaultTransaction()->CommitRetaining();
        ExecGlobal(QStringLiteral("update TABPARAM set NJUROSMORA = 3, NPERCMULTA = 2, CONTROLAR_CREDITO = '%1' "
                                  "where ACODEMPRESA = '01'")
                       .arg(controlarCredito));
        c.GetDefaultTransaction()->CommitRetaining();
        // The configuration is read again after the commit; the calculations would otherwise go on
        // with the values loaded earlier.
        data::Config().Recarregar();
    }

    static void ExecGlobal(const QString& sql)
    {
        data::TConnection& c = data::Connection();
        // Runs on the default transaction and leaves the commit to the caller, unlike
        // ExecCommitted. A transaction is started just when none is active.
        if (!c.GetDefaultTransaction()->InTransaction())
            c.GetDefaultTransaction()->StartTransaction();
        platform::TIBSQL q(c.GetDatabase(), c.GetDefaultTransaction());
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
    }

    // The retaining forms end the unit of work but keep the transaction active, so a module opened
    // on it stays usable after either call.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
    static void Desfazer() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }

    // A committed title: id, company, sale, order, customer, status, face value.
    void Titulo(int id, const QString& empresa, const QString& venda, const QString& pedido, int cliente,
                const QString& status, double valor, const QString& documento = QString())
    {
        // Sale and order are put into the statement unquoted, so the text "null" gives a real
        // NULL. An empty document becomes DOC and the id, as in DOC6. The due date carries a time
        // of day, which shows up later in the log text. The value is written with two decimals and
        // a point, as SQL needs.
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, "
                                     "CLIENTE_ID, STATUS, VALOR_NOMINAL, DATA_EMISSAO, DATA_VENCTO) values "
                                     "(%1, '%2', '%3', %4, %5, %6, '%7', %8, '2025-06-01', '2025-07-01 10:30:00')")
                          .arg(id)
                          .arg(empresa, documento.isEmpty() ? QStringLiteral("DOC%1").arg(id) : documento, venda,
                               pedido)
                          .arg(cliente)
                          .arg(status)
                          .arg(valor, 0, 'f', 2));
    }

    void Cliente(int codigo, const QString& nome)
    {
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (%1, '01', '%2')")
                          .arg(codigo)
                          .arg(nome));
    }

    QString Status(int id) const
    {
        // Reads the committed status, so a cancellation still pending in some transaction is not
        // seen here.
        return ValorGravado(QStringLiteral("select STATUS from CONTASRECEBER where ID = %1").arg(id));
    }

    QString Saldo(int conta) const
    {
        // The cast makes the balance a text with its decimals, so a test compares "649.50" exactly
        // and not a floating-point number.
        return ValorGravado(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = %1").arg(conta));
    }

    // The clock that was registered before the test, held from SetUp to TearDown.
    std::shared_ptr<TContasReceber::TRelogio> m_relogioAnterior;
};

PDV_DB_BACKENDS(ContasReceberTest);

// ---- interest and fine ---------------------------------------------------------------------

struct CasoCalculo
{
    const char* nome;
    // Picks the rule. With A, interest and fine are worked out. With B, the recorded ones are
    // returned and the updated value is 0. With C, interest and value are 0 but the recorded fine
    // stays. With P, the recorded amounts are used and payments are subtracted: 1000 + 7.50 + 3 -
    // 10 - 5 - 200 = 795.50.
    const char* status;
    int vencto;     // days from today
    int venctoReal; // days from today
    // Empty for an unpaid title, whose days run up to today. With a payment the days stop there:
    // due at -10 and paid at -4 gives 6 days.
    std::optional<int> pgto;
    double nominal;
    double juros;
    // The recorded fine. On a late open title 0 means none was recorded and the 2 % applies;
    // another amount, such as 15, takes its place.
    double multa;
    double desconto;
    double abatimento;
    // Partial payments do not lower the updated value of an open title; the row with 400 paid
    // still expects 1030.00.
    double pago;
    int diasEsperados;
    double jurosEsperados;
    double multaEsperada;
    double valorEsperado;
};

// For an open title the base is the face value less the rebate; interest is base x 3 % x days /
// 30, the fine 2 % of the base, and the discount comes off at the end. With 1000, a rebate of 100,
// a discount of 30 and ten days: the base is 900, interest 9.00, the fine 18.00, and the value 900
// + 9 + 18 - 30 = 897.00. A title that is not late gets neither interest nor fine.
const CasoCalculo kCasosCalculo[] = {
    {"aberto dez dias", "A", -10, -10, {}, 1000, 0, 0, 0, 0, 0, 10, 10.00, 20.00, 1030.00},
    {"multa fixa gravada", "A", -10, -10, {}, 1000, 0, 15, 0, 0, 0, 10, 10.00, 15.00, 1025.00},
    {"pagamentos parciais nao contam", "A", -10, -10, {}, 1000, 0, 0, 0, 0, 400, 10, 10.00, 20.00, 1030.00},
    {"abatimento e desconto", "A", -10, -10, {}, 1000, 0, 0, 30, 100, 0, 10, 9.00, 18.00, 897.00},
    // Due Saturday 07/06, really due and paid Monday 09/06.
    {"sabado pago na segunda", "A", -11, -9, -9, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 1000.00},
    // Real due date Tuesday (a holiday Monday), paid Monday: not late, not negative.
    {"pago entre os vencimentos", "A", -11, -8, -9, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 1000.00},
    {"pago com atraso", "A", -10, -10, -4, 1000, 0, 0, 0, 0, 0, 6, 6.00, 20.00, 1026.00},
    {"ainda nao vencido", "A", 5, 5, {}, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 1000.00},
    {"vence hoje", "A", 0, 0, {}, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 1000.00},
    // 1 x 3 % x 5 / 30 = 0,005 and x 25 / 30 = 0,025: halves go to the even cent.
    {"meio centavo para zero", "A", -5, -5, {}, 1, 0, 0, 0, 0, 0, 5, 0.00, 0.02, 1.02},
    {"meio centavo para dois", "A", -25, -25, {}, 1, 0, 0, 0, 0, 0, 25, 0.02, 0.02, 1.04},
    {"baixado", "B", -10, -10, -2, 1000, 7.5, 3, 0, 0, 1010.5, 8, 7.50, 3.00, 0},
    {"baixado sem multa", "B", -10, -10, -2, 1000, 7.5, 0, 0, 0, 1007.5, 8, 7.50, 0.00, 0},
    {"cancelado", "C", -10, -10, {}, 1000, 7.5, 3, 0, 0, 0, 10, 0, 3.00, 0},
    {"outro status", "P", -10, -10, {}, 1000, 7.5, 3, 10, 5, 200, 10, 7.50, 3.00, 795.50},
};

QJsonObject Dados(const CasoCalculo& c)
{
    QJsonObject o;
    // An unpaid title carries 0 as its payment date, the JSON counterpart of a null column.
    o.insert(QStringLiteral("data_pgto"), c.pgto ? Dia(*c.pgto).value() : 0.0);
    o.insert(QStringLiteral("data_vencto"), Dia(c.vencto).value());
    o.insert(QStringLiteral("data_vencto_real"), Dia(c.venctoReal).value());
    o.insert(QStringLiteral("juros"), c.juros);
    o.insert(QStringLiteral("multa"), c.multa);
    o.insert(QStringLiteral("status"), QString::fromLatin1(c.status));
    o.insert(QStringLiteral("valor_nominal"), c.nominal);
    o.insert(QStringLiteral("valor_pago"), c.pago);
    o.insert(QStringLiteral("vr_abatimento"), c.abatimento);
    o.insert(QStringLiteral("desconto"), c.desconto);
    return o;
}

TEST_P(ContasReceberTest, JurosMultaEValorAtualizado)
{
    // Ties the weekend rows of the table to the calendar: if Hoje moved to another weekday, they
    // would no longer test a Saturday due date. dayOfWeek counts Sunday as 1.
    ASSERT_EQ(Dia(-11).dayOfWeek(), 7); // Saturday
    ASSERT_EQ(Dia(-9).dayOfWeek(), 2);  // Monday
    for (const CasoCalculo& c : kCasosCalculo) {
        // Starting values that no row expects, so an output the calculation failed to set shows up
        // as a mismatch.
        int dias = -99;
        double juros = -1, multa = -1, valor = -1;
        TContasReceber::CalcularJurosMultaJson(Dados(c), dias, juros, multa, valor);
        EXPECT_EQ(dias, c.diasEsperados) << c.nome;
        // The amounts come back rounded to cents, which is why they can be compared this closely
        // with the literals of the table.
        EXPECT_DOUBLE_EQ(juros, c.jurosEsperados) << c.nome;
        EXPECT_DOUBLE_EQ(multa, c.multaEsperada) << c.nome;
        EXPECT_DOUBLE_EQ(valor, c.valorEsperado) << c.nome;
    }
}

TEST_P(ContasReceberTest, CalculoSemDadosERelogioRestaurado)
{
    int dias = 0;
    double juros = 0, multa = 0, valor = 0;
    // An empty object is refused with an exception; no result is calculated from missing fields
    // taken as zero.
    EXPECT_EQ(S(MessageOf<core::EValidationError>(
                  [&] { TContasReceber::CalcularJurosMultaJson(QJsonObject(), dias, juros, multa, valor); })),
              "Não foram passados os dados necessário para o cálculo dos juros e multa");

    // With the system date back, a title due ten days before the real today is ten days late.
    core::RemoverServico(records::kHojeContasReceber);
    // The first row of the table is an unpaid open title of 1000. Both of its due dates are
    // replaced, because they were made relative to the fixed date.
    QJsonObject o = Dados(kCasosCalculo[0]);
    const double dezDiasAtras = DateTime::today().value() - 10;
    o.insert(QStringLiteral("data_vencto"), dezDiasAtras);
    o.insert(QStringLiteral("data_vencto_real"), dezDiasAtras);
    TContasReceber::CalcularJurosMultaJson(o, dias, juros, multa, valor);
    EXPECT_EQ(dias, 10);
    // The same 1030.00 as under the fixed clock: the result depends on the distance in days, not
    // on the date itself.
    EXPECT_DOUBLE_EQ(valor, 1030.00);
}

TEST_P(ContasReceberTest, CalculoDaLinhaDoConjuntoDeDados)
{
    // Dates with a time of day count by whole days; a null payment date counts as none.
    ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, STATUS, VALOR_NOMINAL, JUROS, MULTA, "
                                 "DESCONTO, VR_ABATIMENTO, VALOR_PAGO, DATA_VENCTO, DATA_VENCTO_REAL) values "
                                 "(1, '01', 'A', 1000, 0, 0, 0, 0, 0, '2025-06-08 15:00:00', '2025-06-08 15:00:00')"));
    // Title 2 is settled, so its recorded 4.25 and 10 come back unchanged. From 08/06 to 12/06 at
    // 09:00 counts as 4 days.
    ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, STATUS, VALOR_NOMINAL, JUROS, MULTA, "
                                 "DATA_VENCTO, DATA_VENCTO_REAL, DATA_PGTO) values "
                                 "(2, '01', 'B', 500, 4.25, 10, '2025-06-08', '2025-06-08', '2025-06-12 09:00:00')"));
    TContasReceber titulos;
    struct Caso
    {
        int id;
        int dias;
        double juros, multa, valor;
    };
    // Title 1 fell due on 08/06 at 15:00. Up to midnight of 18/06 that is 9 days and 9 hours,
    // which would be cut to 9 if the time counted; by calendar days it is 10.
    for (const Caso& c : {Caso{1, 10, 10.00, 20.00, 1030.00}, Caso{2, 4, 4.25, 10.00, 0}}) {
        ASSERT_TRUE(titulos.Localizar(c.id));
        int dias = 0;
        double juros = 0, multa = 0, valor = 0;
        // This overload takes its figures from the current row of the data set, so the module has
        // to stand on the title first.
        TContasReceber::CalcularJurosMulta(titulos.GetDataSet(), dias, juros, multa, valor);
        EXPECT_EQ(dias, c.dias) << c.id;
        EXPECT_DOUBLE_EQ(juros, c.juros) << c.id;
        EXPECT_DOUBLE_EQ(multa, c.multa) << c.id;
        EXPECT_DOUBLE_EQ(valor, c.valor) << c.id;
    }
}

// ---- lookups ---------------------------------------------------------------------------------

TEST_P(ContasReceberTest, LocalizacoesSoNaEmpresaAtual)
{
    // Company 02 is there for title 4, which shares sale 100 and order 50 with company 01's titles
    // and so must be kept out by the company filter alone.
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    Titulo(1, "01", "100", "null", 7, "A", 10, "B");
    Titulo(2, "01", "100", "50", 7, "A", 20, "C");
    Titulo(3, "01", "100", "50", 7, "B", 30, "A");
    Titulo(4, "02", "100", "50", 7, "A", 40, "D");
    Titulo(5, "01", "101", "51", 7, "A", 50, "E");
    TContasReceber titulos;

    // Walks the whole data set and joins the ids, so one comparison checks both which titles were
    // found and their order. It leaves the module past the last row.
    const auto ids = [&] {
        QStringList lista;
        for (titulos.First(); titulos.NotEof(); titulos.Next())
            lista << QString::number(titulos.GetID());
        return lista.join(u',');
    };

    EXPECT_TRUE(titulos.Localizar(2));
    EXPECT_EQ(S(ids()), "2");
    EXPECT_EQ(S(titulos.GetDocumento()), "C");
    EXPECT_FALSE(titulos.Localizar(4)); // another company's
    // A failed lookup empties the data set; the title found before does not remain current.
    EXPECT_TRUE(titulos.IsEmpty());
    // A key given as text is accepted when it holds a number.
    EXPECT_TRUE(titulos.Localizar(QStringLiteral("5")));
    for (const Variant& chave : {Variant::null(), Variant(QStringLiteral("1 or 1=1")), Variant(QString()),
                                 Variant(99)}) {
        // None of these keys raises an error: null, empty and non-numeric texts count as not
        // found, just like an unknown id.
        EXPECT_FALSE(titulos.Localizar(chave)) << S(chave.toString());
        EXPECT_TRUE(titulos.IsEmpty()) << S(chave.toString());
    }

    EXPECT_TRUE(titulos.LocalizarPorVenda(100, QStringLiteral("DOCUMENTO desc")));
    // The documents are B, C and A for titles 1, 2 and 3, so descending order gives 2, 1, 3.
    EXPECT_EQ(S(ids()), "2,1,3");
    // The order of the previous lookup stays.
    EXPECT_TRUE(titulos.LocalizarPorPedido(50));
    EXPECT_EQ(S(ids()), "2,3");
    EXPECT_TRUE(titulos.LocalizarPorVenda(100, QStringLiteral("DOCUMENTO")));
    EXPECT_TRUE(titulos.LocalizarPorPedido(50));
    // Ascending now, A before C. The order comes from the LocalizarPorVenda call just before,
    // since LocalizarPorPedido takes none.
    EXPECT_EQ(S(ids()), "3,2");
    EXPECT_FALSE(titulos.LocalizarPorVenda(999, QString()));
    EXPECT_FALSE(titulos.LocalizarPorPedido(999));

    EXPECT_TRUE(titulos.AbrirTodos(QStringLiteral("VALOR_NOMINAL desc"), 0));
    // Face values 50, 30, 20 and 10. The 40 of title 4 would come second if other companies were
    // included.
    EXPECT_EQ(S(ids()), "5,3,2,1");

    // Values never reach the statement's text; order texts are checked.
    ASSERT_TRUE(titulos.LocalizarPorVenda(101, QString()));
    // The sale number and the company code are bound as parameters, so neither may appear in the
    // text of the statement.
    EXPECT_FALSE(titulos.GetSQL().Text().contains(QStringLiteral("101"))) << S(titulos.GetSQL().Text());
    EXPECT_FALSE(titulos.GetSQL().Text().contains(QStringLiteral("'01'"))) << S(titulos.GetSQL().Text());
    // An order clause cannot be bound as a parameter, so its text is checked before use. A second
    // statement and a subquery are both refused, through AbrirTodos and LocalizarPorVenda alike.
    for (const char* ordem : {"ID; delete from CONTASRECEBER", "(select 1)"}) {
        EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>(
                      [&] { titulos.AbrirTodos(QString::fromLatin1(ordem), 0); })),
                  std::string("Ordenação inválida: ") + ordem);
        EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>(
                      [&] { titulos.LocalizarPorVenda(100, QString::fromLatin1(ordem)); })),
                  std::string("Ordenação inválida: ") + ordem);
    }

    // Existe tests the key alone, without moving the module.
    ASSERT_TRUE(titulos.Localizar(1));
    EXPECT_TRUE(titulos.Existe(5));
    EXPECT_TRUE(titulos.Existe(QStringLiteral("3")));
    EXPECT_FALSE(titulos.Existe(99));
    EXPECT_FALSE(titulos.Existe(Variant::null()));
    EXPECT_FALSE(titulos.Existe(QStringLiteral("1 or 1=1")));
    // The module still stands on title 1 after five calls of Existe, with and without a match.
    EXPECT_EQ(titulos.GetID(), 1);
}

// A module of titles that leaves the lookups to the base.
class TTitulosSemLocalizacao : public records::TBaseTitulos
{
public:
    // Gives just the FROM clause and the key and overrides none of the lookups, so calls on it
    // reach what TBaseTitulos provides.
    TTitulosSemLocalizacao() : TBaseTitulos(data::TTableDef{.fromClause = QStringLiteral("CONTASRECEBER"),
                                                            .keyFields = {QStringLiteral("ID")}})
    {
    }
};

TEST_P(ContasReceberTest, BaseNaoLocaliza)
{
    TTitulosSemLocalizacao titulos;
    const std::function<void()> chamadas[] = {
        [&] { titulos.Localizar(1); },
        [&] { titulos.AbrirTodos(QStringLiteral("ID"), 0); },
        [&] { titulos.Existe(1); },
    };
    for (const auto& chamada : chamadas)
        EXPECT_NE(S(MessageOf<core::EOperacaoInvalida>(chamada)), "<nada>");
}

// ---- the row writer ----------------------------------------------------------------------------

TEST_P(ContasReceberTest, NovoTituloTemOsPadroesEGravaTodasAsColunas)
{
    // The five dates all differ, so a value written to the wrong date column would show in the row
    // read back.
    const DateTime emissao = DateTime::encodeDateTime(2025, 6, 1, 9, 15, 0, 0);
    const DateTime vencto = DateTime::encodeDate(2025, 7, 5);
    const DateTime venctoReal = DateTime::encodeDate(2025, 7, 7);
    const DateTime agora = DateTime::encodeDateTime(2025, 6, 1, 9, 16, 30, 0);
    const DateTime pgto = DateTime::encodeDateTime(2025, 7, 8, 11, 0, 0, 0);

    TContasReceber titulos;
    // Insert fills the defaults itself; they are checked before a setter could hide them.
    titulos.Insert();
    // The defaults of a new title.
    EXPECT_EQ(S(titulos.FieldByName(QStringLiteral("STATUS")).AsString()), "A");
    EXPECT_EQ(S(titulos.FieldByName(QStringLiteral("SITUACAO")).AsString()), "E");
    EXPECT_EQ(S(titulos.FieldByName(QStringLiteral("LENVIARCONTA")).AsString()), "T");
    EXPECT_EQ(S(titulos.FieldByName(QStringLiteral("ACODEMPRESA")).AsString()), "01");
    for (const char* coluna : {"MULTA", "JUROS", "DESCONTO", "VALOR_PAGO", "VALOR_NOMINAL", "VR_ABATIMENTO"}) {
        // The null test stands apart from the value, since a null read as a number could also look
        // like 0.
        EXPECT_FALSE(titulos.FieldByName(QLatin1String(coluna)).IsNull()) << coluna;
        EXPECT_DOUBLE_EQ(titulos.FieldByName(QLatin1String(coluna)).AsFloat(), 0) << coluna;
    }
    // The id is not reserved by Insert; it is there once Save has run.
    EXPECT_TRUE(titulos.FieldByName(QStringLiteral("ID")).IsNull());

    // Neighbouring columns of the same type get different values (accounts 2, 3 and 4, face value
    // 1000.25 against original value 1000.50), so setters that write to each other's column are
    // caught.
    titulos.SetDocumento(QStringLiteral("000123/01"));
    titulos.SetTipoDoc(QStringLiteral("B"));
    titulos.SetClienteID(7);
    titulos.SetVendaID(100);
    titulos.SetPedidoID(50);
    titulos.SetDataEmissao(emissao);
    titulos.SetDataVencto(vencto);
    titulos.SetDataVenctoReal(venctoReal);
    titulos.SetDataHoraAtual(agora);
    // The payment date goes in as a Variant because it can also be null, which the edit further
    // down uses to clear it.
    titulos.SetDataPgto(Variant(pgto));
    titulos.SetStatus(QStringLiteral("B"));
    titulos.SetSituacao(QStringLiteral("P"));
    titulos.SetDesdobramento(QStringLiteral("1/3"));
    titulos.SetLancAutom(QStringLiteral("T"));
    titulos.SetValorNominal(1000.25);
    titulos.SetValorOriginal(1000.5);
    titulos.SetJuros(3.1);
    titulos.SetMulta(20.02);
    titulos.SetDesconto(1.5);
    titulos.SetValorPago(1021.87);
    titulos.SetBanco(QStringLiteral("341"));
    titulos.SetAgencia(QStringLiteral("1234-5"));
    titulos.SetContaNo(QStringLiteral("98765-4"));
    titulos.SetChequeNo(QStringLiteral("000777"));
    titulos.SetChequeC3(QStringLiteral("3"));
    titulos.SetEmitChqID(12);
    titulos.SetObservacao(QStringLiteral("obs"));
    titulos.SetAObsAdicional(QStringLiteral("obs adicional"));
    titulos.SetCategoriaID(8);
    titulos.SetContaID(2);
    titulos.SetContaCredID(3);
    titulos.SetContaDebID(4);
    titulos.SetLEnviarConta(false);
    titulos.SetNossoNumero(42);
    titulos.SetAgenteCobrancaID(5);
    titulos.SetRecbtoEletrID(6);
    titulos.SetCrtNsu(QStringLiteral("NSU1"));
    titulos.SetCrtNomeAdm(QStringLiteral("VISA"));
    titulos.SetCrtRedeAdq(QStringLiteral("REDE"));
    titulos.SetCrtNumAutz(QStringLiteral("AUT9"));
    // These two columns are written through FieldByName, which shows that Save stores fields set
    // that way along with those of the setters.
    titulos.FieldByName(QStringLiteral("STATUS_ANT")).SetAsString(QStringLiteral("A"));
    titulos.FieldByName(QStringLiteral("PARENT_ID")).SetAsInteger(77);
    titulos.Save();

    const int id = titulos.GetID();
    EXPECT_GT(id, 0); // from CR_IDGEN
    // Save writes within the default transaction and does not commit, so from outside the table is
    // still empty until Confirmar.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);
    Confirmar();

    // The casts fix the text of each column: money with two decimals, so 1000.5 reads 1000.50, and
    // dates with their time. VR_ABATIMENTO has no setter call above, so its 0.00 is the default
    // from Insert. The expected text follows the order of this column list.
    const QString valores =
        QStringLiteral("select ACODEMPRESA, DOCUMENTO, TIPO_DOC, CLIENTE_ID, VENDA_ID, PEDIDO_ID, "
                       "cast(DATA_EMISSAO as varchar(30)), cast(DATA_VENCTO as varchar(30)), "
                       "cast(DATA_VENCTO_REAL as varchar(30)), cast(DATA_PGTO as varchar(30)), "
                       "cast(DATA_HORA_ATUAL as varchar(30)), STATUS, STATUS_ANT, SITUACAO, DESDOBRAMENTO, "
                       "LANC_AUTOM, cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)), "
                       "cast(cast(VALOR_ORIGINAL as numeric(15,2)) as varchar(20)), "
                       "cast(cast(JUROS as numeric(15,2)) as varchar(20)), "
                       "cast(cast(MULTA as numeric(15,2)) as varchar(20)), "
                       "cast(cast(DESCONTO as numeric(15,2)) as varchar(20)), "
                       "cast(cast(VR_ABATIMENTO as numeric(15,2)) as varchar(20)), "
                       "cast(cast(VALOR_PAGO as numeric(15,2)) as varchar(20)), BANCO, AGENCIA, CONTA_NO, "
                       "CHEQUE_NO, CHEQUE_C3, EMIT_CHQ_ID, CATEGORIA_ID, CONTA_ID, CONTA_CRED_ID, CONTA_DEB_ID, "
                       "PARENT_ID, OBSERVACAO, AOBS_ADICIONAL, LENVIARCONTA, NOSSO_NUMERO, AGENTE_COBRANCA_ID, "
                       "CRT_REDE_ADQ, CRT_NSU, CRT_NUM_AUTZ, CRT_NOME_ADM, RECBTO_ELETR_ID "
                       "from CONTASRECEBER where ID = %1")
            .arg(id);
    EXPECT_EQ(S(CommittedRows(valores).join(u'\n')),
              "01|000123/01|B|7|100|50|2025-06-01 09:15:00.0000|2025-07-05 00:00:00.0000|"
              "2025-07-07 00:00:00.0000|2025-07-08 11:00:00.0000|2025-06-01 09:16:30.0000|B|A|P|1/3|T|"
              "1000.25|1000.50|3.10|20.02|1.50|0.00|1021.87|341|1234-5|98765-4|000777|3|12|8|2|3|4|77|obs|"
              "obs adicional|F|42|5|REDE|NSU1|AUT9|VISA|6");

    // An edit writes the change; Null clears a column; the row is read back by its id.
    ASSERT_TRUE(titulos.Localizar(id));
    EXPECT_EQ(S(titulos.GetTipoDoc()), "B");
    EXPECT_EQ(titulos.GetDataVencto(), vencto);
    EXPECT_DOUBLE_EQ(titulos.GetValorNominal(), 1000.25);
    EXPECT_EQ(titulos.GetVendaID().toInt(), 100);
    // Edit works on the current row, so the title has to be located first.
    titulos.Edit();
    titulos.SetBanco(Variant::null());
    titulos.SetVendaID(Variant::null());
    titulos.SetDataPgto(Variant::null());
    titulos.SetLEnviarConta(true);
    titulos.Save();
    Confirmar();
    // DOCUMENTO was not touched by the edit; it is read as well to show that Save keeps the other
    // columns.
    EXPECT_EQ(S(CommittedRows(QStringLiteral("select BANCO, VENDA_ID, DATA_PGTO, LENVIARCONTA, DOCUMENTO from "
                                             "CONTASRECEBER where ID = %1")
                                  .arg(id))
                    .join(u'\n')),
              "<null>|<null>|<null>|T|000123/01");
    EXPECT_TRUE(titulos.GetVendaID().isNull());

    titulos.Delete();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);
}

// ---- cancellation ------------------------------------------------------------------------------

TEST_P(ContasReceberTest, CancelarTitulosDaVendaDeixaOsBaixados)
{
    // Both passes expect the same statuses and log rows; credit control decides only whether the
    // customer's account is debited.
    for (const bool controle : {false, true}) {
        SCOPED_TRACE(controle ? "com controle de crédito" : "sem controle de crédito");
        // Clears what the first pass left, so the second can insert the same ids and count log
        // rows from zero. Titles and accounts name a customer, so they go before CLIENTE.
        ExecCommitted(QStringLiteral("delete from LOG_SYS"));
        ExecCommitted(QStringLiteral("delete from HISTORICOCONTAS"));
        ExecCommitted(QStringLiteral("delete from CONTASRECEBER"));
        ExecCommitted(QStringLiteral("delete from CONTAS"));
        ExecCommitted(QStringLiteral("delete from CLIENTE"));
        Parametros(controle ? QStringLiteral("T") : QStringLiteral("F"));
        Cliente(7, QStringLiteral("MARIA"));
        Cliente(8, QStringLiteral("JOSE"));
        Conta(1, "CLIENTE 7", "C", {{"CLIENTE_ID", "7"}, {"SALDO", "1000"}, {"PERMITE_SALDO_NEGAT", "'T'"}});
        // Titles 1, 2 and 6 are open and belong to sale 100, so they are to be cancelled. Title 3
        // is settled, 4 is already cancelled and 5 belongs to another sale; these three must stay
        // as they are.
        Titulo(1, "01", "100", "null", 7, "A", 100, "NF100-1");
        Titulo(2, "01", "100", "null", 7, "A", 250.5, "NF100-2");
        Titulo(3, "01", "100", "null", 7, "B", 300);
        Titulo(4, "01", "100", "null", 7, "C", 400);
        Titulo(5, "01", "101", "null", 7, "A", 500);
        Titulo(6, "01", "100", "null", 8, "A", 60); // a customer without an account

        // Without a transaction argument the work runs on the default transaction, and the caller
        // has to commit it.
        TContasReceber::CancelarTitulosDaVenda(100);
        // Nothing leaves the caller's unit of work before it commits.
        EXPECT_EQ(S(Status(1)), "A");
        EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
        Confirmar();

        EXPECT_EQ(S(Status(1)), "C");
        EXPECT_EQ(S(Status(2)), "C");
        EXPECT_EQ(S(Status(3)), "B");
        EXPECT_EQ(S(Status(4)), "C");
        EXPECT_EQ(S(Status(5)), "A");
        EXPECT_EQ(S(Status(6)), "C");
        // One row of type 06 for each title cancelled now, in id order; title 4 gets none. The
        // customer number is padded to five digits and the amount is aligned to the right, so
        // 60,00 has one more blank than 100,00. An emission date at midnight is shown without a
        // time, while the due date shows its 10:30:00.
        EXPECT_EQ(S(CommittedRows(QStringLiteral("select TIPO, OBSERVACOES from LOG_SYS order by ID")).join(u'\n')),
                  "06|Titulo Cancelado CR.N° Doc: NF100-1 Credor/Devedor: 00007 - MARIA  Emissão: 01/06/2025  "
                  "Vencto: 01/07/2025 10:30:00   Valor: R$   100,00\n"
                  "06|Titulo Cancelado CR.N° Doc: NF100-2 Credor/Devedor: 00007 - MARIA  Emissão: 01/06/2025  "
                  "Vencto: 01/07/2025 10:30:00   Valor: R$   250,50\n"
                  "06|Titulo Cancelado CR.N° Doc: DOC6 Credor/Devedor: 00008 - JOSE  Emissão: 01/06/2025  "
                  "Vencto: 01/07/2025 10:30:00   Valor: R$    60,00");
        if (controle) {
            // 1000 - 100 - 250.50 = 649.50. Title 6 takes no part: its customer has no account,
            // which neither raises an error nor stops the cancellation.
            EXPECT_EQ(S(Saldo(1)), "649.50");
            // Each debit is stored as a negative amount with operation D and names the document it
            // reverses.
            EXPECT_EQ(S(CommittedRows(QStringLiteral("select DESCRICAO, cast(VALOR as varchar(20)), OPERACAO from "
                                                     "HISTORICOCONTAS order by ID"))
                            .join(u'\n')),
                      "CANC DOC NF100-1|-100.00|D\nCANC DOC NF100-2|-250.50|D");
        } else {
            EXPECT_EQ(S(Saldo(1)), "1000.00");
            // With control off, no movement is written at all, not even one of zero.
            EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 0);
        }

        // Again: nothing open is left, so nothing is logged or debited twice.
        TContasReceber::CancelarTitulosDaVenda(100);
        Confirmar();
        // Still the three rows of the first call: the cancelled titles are no longer open and are
        // passed over.
        EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 3);
        EXPECT_EQ(S(Saldo(1)), controle ? "649.50" : "1000.00");
    }
}

TEST_P(ContasReceberTest, CancelarTitulosDoPedidoNaTransacaoDada)
{
    Parametros(QStringLiteral("T"));
    Cliente(7, QStringLiteral("MARIA"));
    Conta(1, "CLIENTE 7", "C", {{"CLIENTE_ID", "7"}, {"SALDO", "1000"}});
    Titulo(1, "01", "null", "50", 7, "A", 100);
    Titulo(2, "01", "null", "50", 7, "B", 200);
    Titulo(3, "01", "null", "51", 7, "A", 300);

    // The rolled-back pass has to come first: it leaves title 1 open for the second one, whereas
    // after a commit there would be nothing left to cancel.
    for (const bool confirma : {false, true}) {
        SCOPED_TRACE(confirma ? "confirmado" : "desfeito");
        auto sessao = data::Connection().NewSession();
        sessao->StartTransaction();
        // The status change, the log row and the debit all go through the transaction passed in,
        // so the commit or rollback below decides on the three together.
        TContasReceber::CancelarTitulosDoPedido(50, sessao->GetTransaction());
        // The default transaction sees nothing of it.
        EXPECT_EQ(S(Status(1)), "A");
        EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
        if (confirma)
            sessao->Commit();
        else
            sessao->Rollback();
        EXPECT_EQ(S(Status(1)), confirma ? "C" : "A");
        EXPECT_EQ(S(Status(2)), "B");
        EXPECT_EQ(S(Status(3)), "A");
        EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS where TIPO = '06'")), confirma ? 1 : 0);
        // 1000 less title 1's 100. The settled title 2 and title 3 of order 51 are not debited.
        EXPECT_EQ(S(Saldo(1)), confirma ? "900.00" : "1000.00");
    }
}

TEST_P(ContasReceberTest, DebitoRecusadoDesfazTudo)
{
    Parametros(QStringLiteral("T"));
    Cliente(7, QStringLiteral("MARIA"));
    // Balance 150: the first title's debit passes, the second would make it negative.
    Conta(1, "CLIENTE 7", "C", {{"CLIENTE_ID", "7"}, {"SALDO", "150"}, {"PERMITE_SALDO_NEGAT", "'F'"}});
    // The titles are debited one after the other: 150 - 100 leaves 50, and 50 - 200 would give
    // -150, which the account does not allow.
    Titulo(1, "01", "100", "null", 7, "A", 100);
    Titulo(2, "01", "100", "null", 7, "A", 200);

    // The refusal reaches the caller as EContaError, after title 1 has already been debited within
    // the transaction.
    EXPECT_EQ(S(MessageOf<records::EContaError>([] { TContasReceber::CancelarTitulosDaVenda(100); })),
              "A conta CLIENTE 7 não permite um saldo negativo");
    // The caller has to roll back. The checks that follow then find both titles open, no log or
    // history row, and the full balance of 150.00, with the first debit undone as well.
    Desfazer();
    EXPECT_EQ(S(Status(1)), "A");
    EXPECT_EQ(S(Status(2)), "A");
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 0);
    EXPECT_EQ(S(Saldo(1)), "150.00");

    // The module still works on the default transaction after the rollback.
    TContasReceber titulos;
    EXPECT_TRUE(titulos.LocalizarPorVenda(100, QStringLiteral("ID")));
    // Both titles are still there, read through a module opened after the failure.
    EXPECT_EQ(titulos.RecordCount(), 2);
}

} // namespace
