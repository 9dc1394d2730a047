/*
 * Gives an instant the UTC offset of a Brazilian state and writes it as date, time and offset. A
 * clock reading first becomes an instant in the system's zone; HoraDaNota then picks the offset
 * from the configured mode: a typed text, the time-zone database, or the state table with its
 * computed summer time. The final text takes clock and offset from that one result, so the two
 * agree. The database mode falls back on the table when no zone can be loaded.
 */
#include "nfe_xml/TimeZoneConf.h"

#include <QRegularExpression>

#include "core/Format.h"
#include "core/Validadores.h"
#include "nfe_xml/DfeErros.h"

namespace nfe_xml {

namespace {

// Day of the n-th Sunday of a month.
QDate EnesimoDomingo(int ano, int mes, int n)
{
    // Walks from the 1st to the first Sunday, at most six steps, then adds whole weeks. n counts
    // from 1: October 2017 began on a Sunday, so n = 3 gives the 15th.
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (n - 1));
}

// Gregorian Easter Sunday (the anonymous algorithm).
QDate Pascoa(int ano)
{
    // Integer division and remainders are essential to each step. For 2015: a = 1, h = 13, l = 1,
    // m = 0, so the last sum is 128, giving month 4 and day 128 % 31 + 1 = 5, that is 5 April.
    const int a = ano % 19;
    const int b = ano / 100;
    const int c = ano % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31;
    const int dia = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(ano, mes, dia);
}

bool EmHorarioDeVerao(const QDate& data)
{
    // A summer season spans two years and is named by the year it starts in: January 2018 and July
    // 2018 both belong to the 2017 season, and July is then rejected by its end date.
    const int inicioAno = data.month() >= 10 ? data.year() : data.year() - 1;
    if (inicioAno >= 2019)
        return false; // abolished: the last summer time ended in February 2019
    // The start moved from the third Sunday of October to the first of November for 2018: 15
    // October 2017, then 4 November 2018.
    const QDate inicio = inicioAno <= 2017 ? EnesimoDomingo(inicioAno, 10, 3) : EnesimoDomingo(inicioAno, 11, 1);
    QDate fim = EnesimoDomingo(inicioAno + 1, 2, 3);
    // Carnival Sunday is 49 days before Easter. In 2015 it was 15 February, also the third Sunday,
    // so the end moves to the 22nd.
    if (fim == Pascoa(inicioAno + 1).addDays(-49))
        fim = fim.addDays(7); // never ends on Carnival Sunday
    // The end day is excluded: it already counts as standard time.
    return data >= inicio && data < fim;
}

QString TextoDeslocamento(int segundos)
{
    // The sign is taken before qAbs drops it, and zero counts as positive: -12600 gives 210
    // minutes and "-03:30", 0 gives "+00:00".
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int minutos = qAbs(segundos) / 60;
    return QStringLiteral("%1%2:%3").arg(sinal).arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

// A state's legal time: its offset outside summer time, whether the table gives it summer
// time, and its zones in the time-zone database, the capital's first.
struct TFusoEstado
{
    const char* sigla;
    int horas;
    bool verao;
    // A state with one zone leaves the second pointer null, so loops over this array must test it.
    const char* zonas[2];
};

constexpr TFusoEstado kFusos[] = {
    {"DF", -3, true, {"America/Sao_Paulo"}}, // first: what "90", "91", empty and unknown read as
    {"AC", -5, false, {"America/Rio_Branco"}},
    {"AL", -3, false, {"America/Maceio"}},
    {"AM", -4, false, {"America/Manaus", "America/Eirunepe"}},
    {"AP", -3, false, {"America/Belem"}},
    {"BA", -3, false, {"America/Bahia"}},
    {"CE", -3, false, {"America/Fortaleza"}},
    {"ES", -3, true, {"America/Sao_Paulo"}},
    {"GO", -3, true, {"America/Sao_Paulo"}},
    {"MA", -3, false, {"America/Fortaleza"}},
    {"MG", -3, true, {"America/Sao_Paulo"}},
    {"MS", -4, true, {"America/Campo_Grande"}},
    {"MT", -4, true, {"America/Cuiaba"}},
    {"PA", -3, false, {"America/Belem", "America/Santarem"}},
    {"PB", -3, false, {"America/Fortaleza", "America/Recife"}},
    {"PE", -3, false, {"America/Recife", "America/Noronha"}},
    {"PI", -3, false, {"America/Fortaleza"}},
    {"PR", -3, true, {"America/Sao_Paulo"}},
    {"RJ", -3, true, {"America/Sao_Paulo"}},
    {"RN", -3, false, {"America/Fortaleza"}},
    {"RO", -4, false, {"America/Porto_Velho"}},
    {"RR", -4, false, {"America/Boa_Vista"}},
    {"RS", -3, true, {"America/Sao_Paulo"}},
    {"SC", -3, true, {"America/Sao_Paulo"}},
    {"SE", -3, false, {"America/Maceio"}},
    {"SP", -3, true, {"America/Sao_Paulo"}},
    {"TO", -3, false, {"America/Araguaina"}},
};

const TFusoEstado& FusoEstado(const QString& uf)
{
    // Spaces and letter case are removed first, since the table holds bare capitals: " sp " finds
    // SP.
    const QString sigla = uf.trimmed().toUpper();
    for (const TFusoEstado& f : kFusos)
        if (sigla == QLatin1String(f.sigla))
            return f;
    return kFusos[0];
}

// The table's offset at an instant. Summer time began at 00:00 of standard time and ended at
// 00:00 of summer time, so the instant is in it when both clocks' dates are.
int SegundosPorTabela(const QDateTime& instante, const QString& uf)
{
    const TFusoEstado& f = FusoEstado(uf);
    const int padrao = f.horas * 3600;
    // Testing a single clock would misplace an hour at one of the changes. At 02:30 UTC on 18
    // February 2018 in SP, the standard clock still shows the 17th but the summer clock shows the
    // 18th, the end day, so the offset is already -3 hours.
    const bool verao = f.verao && EmHorarioDeVerao(instante.toOffsetFromUtc(padrao).date())
                       && EmHorarioDeVerao(instante.toOffsetFromUtc(padrao + 3600).date());
    return verao ? padrao + 3600 : padrao;
}

} // namespace

QString DeslocamentoUTCPorUF(const QDate& data, const QString& uf)
{
    // Works from the date alone, so a whole day gets one offset: SP on 10 January 2018 gives -3 +
    // 1 and "-02:00", while BA stays at "-03:00".
    const TFusoEstado& f = FusoEstado(uf);
    return TextoDeslocamento((f.horas + (f.verao && EmHorarioDeVerao(data) ? 1 : 0)) * 3600);
}

QTimeZone ZonaDoEstado(const QString& uf, const QTimeZone& zonaSistema)
{
    const TFusoEstado& f = FusoEstado(uf);
    // The system's zone is kept when it is one of the state's, even if not the capital's: a
    // machine on America/Noronha keeps it for PE instead of getting America/Recife.
    for (const char* zona : f.zonas)
        if (zona && zonaSistema.isValid() && zonaSistema.id() == zona)
            return zonaSistema;
    // Without a time-zone database this can be an invalid zone, so the caller must test it before
    // use.
    return QTimeZone(f.zonas[0]);
}

bool SegundosDoDeslocamento(const QString& texto, int& segundos)
{
    static const QRegularExpression forma(QStringLiteral("^([+-])([01]\\d):([0-5]\\d)$"));
    const QRegularExpressionMatch m = forma.match(texto);
    // The pattern admits hours up to 19; this narrows them to 14. On failure segundos is left
    // unchanged.
    if (!m.hasMatch() || m.captured(2).toInt() > 14)
        return false;
    // The sign multiplies the whole sum, minutes included: "-03:30" gives -(10800 + 1800) =
    // -12600.
    segundos = (m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60) * (m.captured(1) == u"-" ? -1 : 1);
    return true;
}

QDateTime HoraDaNota(const QDateTime& instante, const QString& uf, const TTimeZoneConf& conf,
                     const QTimeZone& zonaSistema)
{
    int segundos = 0;
    switch (conf.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzManual:
        // The typed offset applies to every state and date, so uf is not consulted here. An
        // unreadable text stops the note instead of falling back on another mode.
        if (!SegundosDoDeslocamento(conf.TimeZoneStr.trimmed(), segundos))
            throw EDfeException(core::Format(QStringLiteral("O fuso horário configurado para as notas (\"%s\") não é "
                                                            "válido: informe-o como -03:00."),
                                             conf.TimeZoneStr));
        break;
    case TTimeZoneModoDeteccao::tzSistema:
        if (const QTimeZone zona = ZonaDoEstado(uf, zonaSistema); zona.isValid()) {
            // The offset is asked for this instant, so the database's own summer-time rules apply.
            segundos = zona.offsetFromUtc(instante);
            break;
        }
        [[fallthrough]]; // no time-zone database: the table knows the state's time too
    case TTimeZoneModoDeteccao::tzPCN:
        segundos = SegundosPorTabela(instante, uf);
        break;
    }
    // Only the clock and offset change; the result is still the same instant.
    return instante.toOffsetFromUtc(segundos);
}

QDateTime InstanteDoRelogio(const core::DateTime& data, const QTimeZone& zonaSistema)
{
    // The reading carries no zone of its own. If the given zone is invalid, the two-argument
    // constructor takes it as Qt's local time.
    return zonaSistema.isValid() ? QDateTime(data.date(), data.time(), zonaSistema) : QDateTime(data.date(), data.time());
}

QString DataHoraComFuso(const QDateTime& instante, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema)
{
    const QDateTime hora = HoraDaNota(instante, uf, conf, zonaSistema);
    // The offset is read back from hora rather than computed again. Noon UTC on 10 January 2018
    // for SP, by the table, gives 2018-01-10T10:00:00-02:00.
    return hora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + TextoDeslocamento(hora.offsetFromUtc());
}

QString DataHoraComFuso(const core::DateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema)
{
    // zonaSistema serves twice: to interpret the clock reading, and as a candidate for the state's
    // zone.
    return DataHoraComFuso(InstanteDoRelogio(data, zonaSistema), uf, conf, zonaSistema);
}

QString SiglaUFDeCodigo(int codigo)
{
    // Filled with the number beforehand, so the digits are returned if GetSigla leaves the text
    // alone.
    QString sigla = QString::number(codigo);
    core::TUFs::GetSigla(codigo, sigla);
    return sigla;
}

} // namespace nfe_xml
