// The UTC offset after the NF-e's date-times, by the configured mode.
#include <gtest/gtest.h>

#include "nfe_xml/TimeZoneConf.h"
#include "tests/TestUtil.h"

namespace {

using nfe_xml::TTimeZoneConf;
using nfe_xml::TTimeZoneModoDeteccao;
using testutil::S;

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

TEST(TimeZoneConfTest, PorModo)
{
    const core::DateTime quando = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 5, 0);
    struct Caso
    {
        const char* nome;
        TTimeZoneModoDeteccao modo;
        const char* manual;
        QTimeZone sistema;
        const char* texto;
    };
    const Caso casos[] = {
        {"state", TTimeZoneModoDeteccao::tzPCN, "", QTimeZone("Asia/Tokyo"), "2024-05-10T14:30:05-04:00"},
        {"typed", TTimeZoneModoDeteccao::tzManual, "-01:00", QTimeZone("Asia/Tokyo"), "2024-05-10T14:30:05-01:00"},
        {"computer", TTimeZoneModoDeteccao::tzSistema, "", QTimeZone("Asia/Tokyo"), "2024-05-10T14:30:05+09:00"},
        {"computer in Brasília", TTimeZoneModoDeteccao::tzSistema, "", QTimeZone("America/Sao_Paulo"),
         "2024-05-10T14:30:05-03:00"},
        {"half hours", TTimeZoneModoDeteccao::tzSistema, "", QTimeZone("America/St_Johns"), "2024-05-10T14:30:05-02:30"},
        // A till kept on UTC would claim "+00:00", which no state has: the state's offset instead.
        {"computer on UTC", TTimeZoneModoDeteccao::tzSistema, "", QTimeZone::utc(), "2024-05-10T14:30:05-04:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.sistema.isValid());
        TTimeZoneConf conf;
        conf.ModoDeteccao = c.modo;
        conf.TimeZoneStr = QString::fromUtf8(c.manual);
        EXPECT_EQ(S(nfe_xml::DataHoraComFuso(quando, "AM", conf, c.sistema)), c.texto);
    }
    EXPECT_EQ(S(nfe_xml::SiglaUFDeCodigo(35)), "SP");
    EXPECT_EQ(S(nfe_xml::SiglaUFDeCodigo(91)), "91");
}

} // namespace
