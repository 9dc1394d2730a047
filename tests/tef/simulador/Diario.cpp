#include "tests/tef/simulador/Diario.h"

#include <QFile>
#include <QFileInfo>

namespace simulador {

QString Diario::Formatar(const QString& valor)
{
    bool simples = !valor.isEmpty();
    for (const QChar c : valor)
        simples = simples && !c.isSpace() && c != u'"' && c != u'\\';
    if (simples)
        return valor;
    QString v = valor;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    v.replace(u'\n', u' ').replace(u'\r', u' ');
    return u'"' + v + u'"';
}

void Diario::Registrar(const QString& evento, const Campos& campos)
{
    QString linha = evento;
    for (const auto& [chave, valor] : campos)
        linha += u' ' + chave + u'=' + Formatar(valor);
    linha += u'\n';
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // With the client's folder gone the simulator is on its way out: nothing to tell.
        if (!QFileInfo(QFileInfo(arquivo).absolutePath()).isDir())
            return;
        qWarning("simulador: não foi possível abrir o diário %s: %s", qPrintable(arquivo),
                 qPrintable(f.errorString()));
        return;
    }
    // Flushed, not synced: a killed process leaves its lines in the page cache.
    f.write(linha.toUtf8());
    f.flush();
}

} // namespace simulador
