#pragma once
// The UTC offset written after the NF-e's date-times ("2024-05-10T14:30:00-03:00"), chosen
// by the configured mode: the computer's zone, the issuing state's legal time, or a text
// typed into the configuration.
#include <QDate>
#include <QString>
#include <QTimeZone>

#include "core/DateTime.h"

namespace nfe_xml {

enum class TTimeZoneModoDeteccao : std::uint8_t {
    tzSistema, // the computer's zone
    tzPCN,     // the state's legal time, summer time included up to its end in 2019
    tzManual,  // TimeZoneStr as typed
};

struct TTimeZoneConf
{
    TTimeZoneModoDeteccao ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString TimeZoneStr;
};

// The state's offset by its legal time. "90", "91" and an empty state count as "DF"; an
// unknown state as Brasília's time.
QString DeslocamentoUTCPorUF(const QDate& data, const QString& uf);

// The offset of `data` by the mode. A computer kept on UTC (offset zero, which no Brazilian
// state has) would stamp every note "+00:00"; such a zone gives the state's offset instead.
QString DeslocamentoUTC(const QDateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// "yyyy-mm-ddThh:nn:ss" and the offset (25 characters).
QString DataHoraComFuso(const core::DateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// The state's abbreviation of an IBGE state code ("35" -> "SP"); 90, 91 and unknown codes
// give their digits, which the offset reads as the Federal District.
QString SiglaUFDeCodigo(int codigo);

} // namespace nfe_xml
