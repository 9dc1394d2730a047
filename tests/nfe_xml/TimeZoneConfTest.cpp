// The NF-e's date-times: the true instant in the issuing state's time and offset, by the
// configured mode, whatever zone the computer is kept in.
#include <gtest/gtest.h>

#include "nfe_xml/DfeErros.h"
#include "nfe_xml/TimeZoneConf.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using nfe_xml::TTimeZoneConf;
using nfe_xml::TTimeZoneModoDeteccao;
using testutil::S;

QDateTime Utc(int ano, int mes, int dia, int hora, int minuto, int segundo = 0)
{
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto, segundo), QTimeZone::utc());
}

const TTimeZoneConf kSistema{TTimeZoneModoDeteccao::tzSistema, {}};
const TTimeZoneConf kTabela{TTimeZoneModoDeteccao::tzPCN, {}};

TEST(TimeZoneConfTest, PorEstado)
{
    struct Caso
    {
        const char* uf;
        QDate data;
        const char* deslocamento;
    };
    const Caso casos[] = {
        {"SP", {2024, 5, 10}, "-03:00"},
        {"AM", {2024, 5, 10}, "-04:00"},
        {"AC", {2024, 5, 10}, "-05:00"},
        {"91", {2018, 12, 1}, "-02:00"}, // as DF, in summer time
        {"90", {2024, 5, 10}, "-03:00"},
        {"", {2018, 12, 1}, "-02:00"},
        {"SP", {2018, 12, 1}, "-02:00"},
        {"SP", {2015, 2, 18}, "-02:00"}, // the end moved a week past Carnival Sunday, 15/02
        {"SP", {2015, 2, 22}, "-03:00"},
        {"SP", {2016, 2, 20}, "-02:00"}, // Carnival 2016 was 07/02: ends on the third Sunday, 21/02
        {"SP", {2016, 2, 21}, "-03:00"},
        {"SP", {2019, 12, 1}, "-03:00"}, // no summer time after February 2019
        {"SP", {2019, 2, 16}, "-02:00"},
        {"SP", {2019, 2, 17}, "-03:00"},
        {"SP", {2014, 10, 18}, "-03:00"},
        {"SP", {2014, 10, 19}, "-02:00"}, // third Sunday of October up to 2017
        {"SP", {2018, 10, 21}, "-03:00"}, // 2018 began on the first Sunday of November
        {"SP", {2018, 11, 4}, "-02:00"},
        {"MT", {2018, 12, 1}, "-03:00"},
        {"AM", {2018, 12, 1}, "-04:00"},
        {"BA", {2018, 12, 1}, "-03:00"},
        {"AC", {2018, 12, 1}, "-05:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + S(c.data.toString(Qt::ISODate)));
        EXPECT_EQ(S(nfe_xml::DeslocamentoUTCPorUF(c.data, QString::fromUtf8(c.uf))), c.deslocamento);
    }
}

// A till's clock keeps the computer's wall time; the note names the same instant in the
// state's time whether the computer is kept on UTC, in Brasília or in Manaus. The
// time-zone database and the program's table agree on all of these.
TEST(TimeZoneConfTest, OMesmoInstanteEscritoIgualEmQualquerFusoDoComputador)
{
    struct Caso
    {
        QDateTime instante;
        const char* uf;
        const char* texto;
    };
    const Caso casos[] = {
        {Utc(2024, 5, 10, 17, 30, 5), "SP", "2024-05-10T14:30:05-03:00"},
        {Utc(2024, 5, 10, 17, 30, 5), "RR", "2024-05-10T13:30:05-04:00"},
        {Utc(2024, 5, 10, 17, 30, 5), "PE", "2024-05-10T14:30:05-03:00"},
        {Utc(2018, 12, 1, 12, 0), "SP", "2018-12-01T10:00:00-02:00"}, // summer time
        {Utc(2018, 12, 1, 12, 0), "91", "2018-12-01T10:00:00-02:00"}, // national authoriser: Brasília
        {Utc(2018, 12, 1, 12, 0), "AM", "2018-12-01T08:00:00-04:00"},
        {Utc(2018, 12, 1, 12, 0), "MT", "2018-12-01T09:00:00-03:00"}, // Cuiabá's summer time
        {Utc(2018, 12, 1, 12, 0), "AC", "2018-12-01T07:00:00-05:00"},
        {Utc(2024, 6, 1, 1, 30), "SP", "2024-05-31T22:30:00-03:00"}, // still the day before
    };
    for (const char* zona : testutil::kFusosDoComputador) {
        const testutil::TFusoDoProcesso fuso(zona);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(zona) + " " + c.uf + " " + S(c.instante.toString(Qt::ISODate)));
            const core::DateTime relogio = core::DateTime::fromQDateTime(c.instante.toLocalTime());
            for (const TTimeZoneConf& conf : {kSistema, kTabela}) {
                EXPECT_EQ(S(nfe_xml::DataHoraComFuso(relogio, c.uf, conf)), c.texto);
                EXPECT_EQ(S(nfe_xml::DataHoraComFuso(c.instante, c.uf, conf)), c.texto);
            }
        }
    }
}

// Summer time began at 00:00 and ended at 00:00 of its own clock, when 23:00 came again.
TEST(TimeZoneConfTest, OHorarioDeVeraoMudaNoInstanteCerto)
{
    const std::pair<QDateTime, const char*> casos[] = {
        {Utc(2018, 11, 4, 2, 59, 59), "2018-11-03T23:59:59-03:00"},
        {Utc(2018, 11, 4, 3, 0), "2018-11-04T01:00:00-02:00"},
        {Utc(2019, 2, 17, 1, 59, 59), "2019-02-16T23:59:59-02:00"},
        {Utc(2019, 2, 17, 2, 0), "2019-02-16T23:00:00-03:00"},
        {Utc(2015, 2, 22, 1, 59, 59), "2015-02-21T23:59:59-02:00"}, // a week past Carnival
        {Utc(2015, 2, 22, 2, 0), "2015-02-21T23:00:00-03:00"},
    };
    for (const auto& [instante, texto] : casos) {
        SCOPED_TRACE(S(instante.toString(Qt::ISODate)));
        for (const TTimeZoneConf& conf : {kSistema, kTabela})
            EXPECT_EQ(S(nfe_xml::DataHoraComFuso(instante, "SP", conf, QTimeZone::utc())), texto);
    }
}

// The database knows what the table does not: Bahia's summer of 2011 and Eirunepé's years on
// Manaus's time.
TEST(TimeZoneConfTest, ABaseDeFusosConheceOsAnosQueATabelaNaoConhece)
{
    const QDateTime instante = Utc(2011, 12, 1, 12, 0);
    EXPECT_EQ(S(nfe_xml::DataHoraComFuso(instante, "BA", kSistema)), "2011-12-01T10:00:00-02:00");
    EXPECT_EQ(S(nfe_xml::DataHoraComFuso(instante, "BA", kTabela)), "2011-12-01T09:00:00-03:00");
    const testutil::TFusoDoProcesso fuso("America/Eirunepe");
    EXPECT_EQ(S(nfe_xml::DataHoraComFuso(instante, "AM", kSistema)), "2011-12-01T08:00:00-04:00");
}

// A computer kept in a zone of the note's own state writes that zone's time; in any other
// zone, the state's capital's.
TEST(TimeZoneConfTest, OComputadorNumaZonaDoProprioEstado)
{
    const QDateTime instante = Utc(2024, 5, 10, 17, 30);
    const struct
    {
        const char* zona;
        const char* uf;
        const char* texto;
    } casos[] = {
        {"America/Eirunepe", "AM", "2024-05-10T12:30:00-05:00"},
        {"America/Eirunepe", "SP", "2024-05-10T14:30:00-03:00"},
        {"America/Noronha", "PE", "2024-05-10T15:30:00-02:00"},
        {"America/Noronha", "CE", "2024-05-10T14:30:00-03:00"},
        {"America/Manaus", "RR", "2024-05-10T13:30:00-04:00"},
        {"Asia/Tokyo", "AM", "2024-05-10T13:30:00-04:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.zona) + " " + c.uf);
        const testutil::TFusoDoProcesso fuso(c.zona);
        const core::DateTime relogio = core::DateTime::fromQDateTime(instante.toLocalTime());
        EXPECT_EQ(S(nfe_xml::DataHoraComFuso(relogio, c.uf, kSistema)), c.texto);
    }
}

// A typed offset moves the wall time with it; a text that is no offset stops the writing.
TEST(TimeZoneConfTest, OFusoDigitado)
{
    const testutil::TFusoDoProcesso fuso("UTC");
    const core::DateTime relogio = core::DateTime::encodeDateTime(2024, 5, 10, 17, 30, 5, 0);
    const std::pair<const char*, const char*> validos[] = {
        {"-05:00", "2024-05-10T12:30:05-05:00"},
        {" -03:00 ", "2024-05-10T14:30:05-03:00"},
        {"+00:00", "2024-05-10T17:30:05+00:00"},
        {"-02:30", "2024-05-10T15:00:05-02:30"},
    };
    for (const auto& [digitado, texto] : validos) {
        SCOPED_TRACE(digitado);
        EXPECT_EQ(S(nfe_xml::DataHoraComFuso(relogio, "SP", {TTimeZoneModoDeteccao::tzManual, digitado})), texto);
    }
    for (const char* invalido : {"", "-3", "03:00", "-03:60", "-15:00", "-0300", "UTC"}) {
        SCOPED_TRACE(invalido);
        try {
            nfe_xml::DataHoraComFuso(relogio, "SP", {TTimeZoneModoDeteccao::tzManual, invalido});
            ADD_FAILURE() << "accepted";
        } catch (const nfe_xml::EDfeException& e) {
            EXPECT_EQ(S(e.message()), "O fuso horário configurado para as notas (\"" + std::string(invalido) +
                                          "\") não é válido: informe-o como -03:00.");
        }
    }
}

TEST(TimeZoneConfTest, SiglaUFDeCodigo)
{
    EXPECT_EQ(S(nfe_xml::SiglaUFDeCodigo(35)), "SP");
    EXPECT_EQ(S(nfe_xml::SiglaUFDeCodigo(13)), "AM");
    EXPECT_EQ(S(nfe_xml::SiglaUFDeCodigo(91)), "91");
}

} // namespace
