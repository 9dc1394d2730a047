#include "nfe_xml/TimeZoneConf.h"

#include <QStringList>

#include "core/Validadores.h"

namespace nfe_xml {

namespace {

// Day of the n-th Sunday of a month.
QDate EnesimoDomingo(int ano, int mes, int n)
{
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (n - 1));
}

// Gregorian Easter Sunday (the anonymous algorithm).
QDate Pascoa(int ano)
{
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
    const int inicioAno = data.month() >= 10 ? data.year() : data.year() - 1;
    if (inicioAno >= 2019)
        return false; // abolished: the last summer time ended in February 2019
    const QDate inicio = inicioAno <= 2017 ? EnesimoDomingo(inicioAno, 10, 3) : EnesimoDomingo(inicioAno, 11, 1);
    QDate fim = EnesimoDomingo(inicioAno + 1, 2, 3);
    if (fim == Pascoa(inicioAno + 1).addDays(-49))
        fim = fim.addDays(7); // never ends on Carnival Sunday
    return data >= inicio && data < fim;
}

QString TextoDeslocamento(int segundos)
{
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int minutos = qAbs(segundos) / 60;
    return QStringLiteral("%1%2:%3").arg(sinal).arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString DeslocamentoUTCPorUF(const QDate& data, const QString& uf)
{
    static const QStringList menos4 = {"AM", "RR", "RO", "MT", "MS"};
    static const QStringList comVerao = {"MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"};
    QString sigla = uf.trimmed().toUpper();
    if (sigla.isEmpty() || sigla == u"90" || sigla == u"91")
        sigla = QStringLiteral("DF");
    int horas = -3;
    if (sigla == u"AC")
        horas = -5;
    else if (menos4.contains(sigla))
        horas = -4;
    if (comVerao.contains(sigla) && EmHorarioDeVerao(data))
        horas += 1;
    return TextoDeslocamento(horas * 3600);
}

QString DeslocamentoUTC(const QDateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema)
{
    switch (conf.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzManual:
        return conf.TimeZoneStr;
    case TTimeZoneModoDeteccao::tzPCN:
        return DeslocamentoUTCPorUF(data.date(), uf);
    case TTimeZoneModoDeteccao::tzSistema:
        break;
    }
    // The wall time read in the computer's zone, as the till's clock showed it.
    const QDateTime local(data.date(), data.time(), zonaSistema);
    const int segundos = zonaSistema.isValid() ? zonaSistema.offsetFromUtc(local) : 0;
    if (segundos == 0)
        return DeslocamentoUTCPorUF(data.date(), uf);
    return TextoDeslocamento(segundos);
}

QString DataHoraComFuso(const core::DateTime& data, const QString& uf, const TTimeZoneConf& conf,
                        const QTimeZone& zonaSistema)
{
    const QDateTime dt(data.date(), data.time());
    return dt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + DeslocamentoUTC(dt, uf, conf, zonaSistema);
}

QString SiglaUFDeCodigo(int codigo)
{
    QString sigla = QString::number(codigo);
    core::TUFs::GetSigla(codigo, sigla);
    return sigla;
}

} // namespace nfe_xml
