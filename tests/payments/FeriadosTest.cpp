// The holidays register on real databases: business days around weekends and the current
// company's holidays (another company's do not count), the next date with a fixed due day
// counted from a given today, the weight of the day refused out of 0..1 or empty, and the
// register's lookups by date.
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "payments/CadastroFeriados.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using payments::TFeriados;
using testutil::S;

class FeriadosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
    }

    void TearDown() override
    {
        core::RemoverServico(payments::kFeriados);
        CommerceFixture::TearDown();
    }

    // Holidays of company "01" (Friday 2026-04-03, Monday 2026-06-08, Monday and Tuesday
    // 2026-06-15/16, Saturday 2026-08-15, Friday 2027-01-01) and of company "02" (Monday
    // 2026-06-22), committed.
    void Feriados()
    {
        int id = 0;
        QStringList sqls;
        const auto feriado = [&](const char* empresa, const char* data) {
            sqls << QStringLiteral("insert into FERIADOS (ID, ACODEMPRESA, ADESCRICAO, DATA, PESO_DIA) "
                                   "values (%1, '%2', 'FERIADO', '%3', 1)")
                        .arg(++id)
                        .arg(QLatin1String(empresa), QLatin1String(data));
        };
        for (const char* data : {"2026-04-03", "2026-06-08", "2026-06-15", "2026-06-16", "2026-08-15", "2027-01-01"})
            feriado("01", data);
        feriado("02", "2026-06-22");
        ExecCommittedAll(sqls);
    }

    static QDate D(const char* iso) { return QDate::fromString(QLatin1String(iso), Qt::ISODate); }

    void Commit() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
};

PDV_DB_BACKENDS(FeriadosTest);

TEST_P(FeriadosTest, ProximoDiaUtilPulaFimDeSemanaEFeriadosDaEmpresaAtual)
{
    Feriados();
    struct TCaso
    {
        const char* data;
        const char* esperado;
    };
    const TCaso casos[] = {
        {"2026-06-26", "2026-06-29"}, // Friday: Monday
        {"2026-06-05", "2026-06-09"}, // Friday before a Monday holiday: Tuesday
        {"2026-04-02", "2026-04-06"}, // Thursday before a Friday holiday: Monday
        {"2026-06-12", "2026-06-17"}, // Friday before Monday and Tuesday holidays: Wednesday
        {"2026-06-19", "2026-06-22"}, // Monday is another company's holiday only
        {"2026-06-20", "2026-06-22"}, // Saturday
        {"2026-06-21", "2026-06-22"}, // Sunday
        {"2026-06-07", "2026-06-09"}, // the day after is a holiday on Monday
        {"2026-06-09", "2026-06-10"}, // a weekday gives the next one
        {"2026-08-14", "2026-08-17"}, // a holiday on Saturday moves nothing further
        {"2026-12-31", "2027-01-04"}, // over the year's end and its holiday
    };
    for (const TCaso& caso : casos)
        EXPECT_EQ(TFeriados::ProximoDiaUtil(D(caso.data)), D(caso.esperado)) << caso.data;
}

TEST_P(FeriadosTest, EFeriadoSoComOsFeriadosDaEmpresaAtual)
{
    Feriados();
    EXPECT_TRUE(TFeriados::EFeriado(D("2026-06-08")));
    EXPECT_TRUE(TFeriados::EFeriado(D("2026-08-15")));
    EXPECT_FALSE(TFeriados::EFeriado(D("2026-06-22"))); // company "02"
    EXPECT_FALSE(TFeriados::EFeriado(D("2026-06-09")));
    EXPECT_FALSE(TFeriados::EFeriado(D("2025-06-08"))); // same day, another year
}

TEST_P(FeriadosTest, OServicoRegistradoSozinhoResponde)
{
    Feriados();
    payments::RegistrarServicosPagamento();
    EXPECT_TRUE(payments::Feriados().EFeriado(D("2026-04-03")));
    EXPECT_EQ(payments::Feriados().ProximoDiaUtil(D("2026-04-02")), D("2026-04-06"));
}

TEST_P(FeriadosTest, ProximoDiaDoMesAPartirDeHoje)
{
    struct TCaso
    {
        int dia;
        const char* hoje;
        const char* esperado;
    };
    const TCaso casos[] = {
        {31, "2026-04-10", "2026-04-30"}, // April is shorter
        {15, "2026-04-30", "2026-05-15"}, // past the day: next month
        {10, "2026-04-10", "2026-04-10"}, // today's own day: today
        {5, "2026-04-06", "2026-05-05"},
        {31, "2026-05-05", "2026-06-01"}, // May 31 is a Sunday: Monday
        {10, "2026-01-05", "2026-01-10"}, // a Saturday stays
        {10, "2026-12-20", "2027-01-11"}, // next year, January 10 a Sunday
        {30, "2026-01-31", "2026-02-28"}, // next month shorter than today's day and than 30
        {31, "2028-02-10", "2028-02-29"}, // leap year
        {29, "2027-02-01", "2027-03-01"}, // February 28 is a Sunday
    };
    for (const TCaso& caso : casos)
        EXPECT_EQ(TFeriados::ProximoDiaDoMes(caso.dia, D(caso.hoje)), D(caso.esperado))
            << caso.dia << " " << caso.hoje;
    EXPECT_THROW(TFeriados::ProximoDiaDoMes(0, D("2026-04-10")), core::EValidationError);
}

TEST_P(FeriadosTest, NovoFeriadoTemEmpresaAtualPesoZeroEChaveDoGerador)
{
    ExecCommitted(QStringLiteral("alter sequence GEN_FERIADOS_ID restart with 40"));
    TFeriados feriados;
    feriados.Insert();
    EXPECT_EQ(S(feriados.FieldByName(QStringLiteral("ACODEMPRESA")).AsString()), "01");
    EXPECT_EQ(feriados.FieldByName(QStringLiteral("PESO_DIA")).AsFloat(), 0.0);
    feriados.SetDescricao(QStringLiteral("TIRADENTES"));
    feriados.FieldByName(QStringLiteral("DATA")).SetValue(Variant(core::DateTime::encodeDate(2026, 4, 21)));
    feriados.Save();
    Commit();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ID || ' ' || ACODEMPRESA || ' ' || ADESCRICAO || ' ' || DATA "
                                            "|| ' ' || PESO_DIA from FERIADOS"))),
              "41 01 TIRADENTES 2026-04-21 0.000000000000000");
    EXPECT_TRUE(TFeriados::EFeriado(D("2026-04-21")));
}

TEST_P(FeriadosTest, PesoDoDiaForaDe0a1OuVazioNaoEGravado)
{
    TFeriados feriados;
    feriados.Insert();
    feriados.FieldByName(QStringLiteral("DATA")).SetValue(Variant(core::DateTime::encodeDate(2026, 9, 7)));
    EXPECT_EQ(S(feriados.FieldDisplay(QStringLiteral("PESO_DIA")).displayLabel), "Peso/Dia");
    platform::TField& peso = feriados.FieldByName(QStringLiteral("PESO_DIA"));
    struct TCaso
    {
        Variant valor;
        const char* mensagem;
    };
    const TCaso recusados[] = {
        {Variant(1.5), "Valor fora da faixa para o campo (Peso/Dia). Faixa de valores válidos: Entre 0 e 1"},
        {Variant(-0.01), "Valor fora da faixa para o campo (Peso/Dia). Faixa de valores válidos: Entre 0 e 1"},
        {Variant::null(), "Campo requerido (Peso/Dia). Faixa de valores válidos: Entre 0 e 1"},
    };
    for (const TCaso& caso : recusados) {
        EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([&] { peso.SetValue(caso.valor); })), caso.mensagem) << S(caso.valor.toString());
        EXPECT_EQ(peso.AsFloat(), 0.0); // the refused value is not kept
    }
    for (double aceito : {1.0, 0.5}) {
        peso.SetValue(Variant(aceito));
        EXPECT_EQ(peso.AsFloat(), aceito);
    }
    feriados.Save();
    Commit();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select PESO_DIA from FERIADOS"))), "0,5");
}

TEST_P(FeriadosTest, LocalizarPorDataEmQualquerEmpresaEExisteSoNaAtual)
{
    Feriados();
    TFeriados feriados;
    // Localizar finds every company's holiday on the day; the key may be a date's text.
    EXPECT_TRUE(feriados.Localizar(Variant(QStringLiteral("22/06/2026"))));
    EXPECT_EQ(S(feriados.FieldByName(QStringLiteral("ACODEMPRESA")).AsString()), "02");
    EXPECT_TRUE(feriados.Localizar(Variant(core::DateTime::encodeDate(2026, 6, 15))));
    EXPECT_EQ(feriados.RecordCount(), 1);
    EXPECT_FALSE(feriados.Localizar(Variant(QStringLiteral("23/06/2026"))));
    EXPECT_FALSE(feriados.Localizar(Variant::null()));
    EXPECT_THROW(feriados.Localizar(Variant(QStringLiteral("31/02/2026"))), core::EValidationError);

    EXPECT_TRUE(feriados.Existe(Variant(QStringLiteral("08/06/2026"))));
    EXPECT_FALSE(feriados.Existe(Variant(QStringLiteral("22/06/2026"))));
    EXPECT_FALSE(feriados.Existe(Variant::null()));

    ASSERT_TRUE(feriados.AbrirTodos(QStringLiteral("DATA desc")));
    EXPECT_EQ(feriados.RecordCount(), 7);
    EXPECT_EQ(S(feriados.FieldByName(QStringLiteral("DATA")).AsDateTime().date().toString(Qt::ISODate)), "2027-01-01");
    EXPECT_THROW(feriados.AbrirTodos(QStringLiteral("DATA; delete from FERIADOS")), core::EArgumentoInvalido);
}

} // namespace
