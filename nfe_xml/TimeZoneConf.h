#pragma once
// The date-times an NF-e carries ("2024-05-10T14:30:00-03:00"): the true instant, written as the
// wall time and offset the configured mode gives for the issuing state. The program keeps its
// date-times as the computer's wall clock; SEFAZ compares instants, so the wall time written must
// always be the one its offset names, whatever zone the computer is kept in.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "core/DateTime.h"

namespace nfe_xml {

enum class TTimeZoneModoDeteccao : std::uint8_t {
    tzSistema, // the state's zone from the system's time-zone database
    tzPCN,     // the state's legal time by the program's own table, summer time up to 2019
    tzManual,  // the offset typed in TimeZoneStr
};

struct TTimeZoneConf
{
    TTimeZoneModoDeteccao ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString TimeZoneStr;
};

// The state's offset on its own date `data` by the program's table. "90", "91" and an empty
// state count as "DF"; an unknown state as Brasília's time.
QString DeslocamentoUTCPorUF(const QDate& data, const QString& uf);

// The zone the state keeps: the computer's when it is one of that state's (west Amazonas, west
// Pará, Fernando de Noronha), otherwise the capital's. Invalid when the system has no time-zone
// database.
QTimeZone ZonaDoEstado(const QString& uf, const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// `instante` as a note of state `uf` writes it, with a fixed offset:
// - tzSistema: in ZonaDoEstado (the table's offset when there is no time-zone database);
// - tzPCN: in the table's offset;
// - tzManual: in TimeZoneStr, "-03:00"; any other text raises EDfeException.
QDateTime HoraDaNota(const QDateTime& instante, const QString& uf, const TTimeZoneConf& conf,
                     const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// A date-time of the computer's wall clock as the instant it names.
QDateTime InstanteDoRelogio(const core::DateTime& data, const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// "yyyy-mm-ddThh:nn:ss" and the offset (25 characters) of HoraDaNota.
QString DataHoraComFuso(const QDateTime& instante, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());
QString DataHoraComFuso(const core::DateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema = QTimeZone::systemTimeZone());

// Seconds east of UTC of an offset text "-03:00"; false for any other text.
bool SegundosDoDeslocamento(const QString& texto, int& segundos);

// The state's abbreviation of an IBGE state code ("35" -> "SP"); 90, 91 and unknown codes
// give their digits, which the offset reads as the Federal District.
QString SiglaUFDeCodigo(int codigo);

} // namespace nfe_xml
