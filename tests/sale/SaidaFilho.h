#pragma once
// What a test's child program prints for its parent: one line at a time, flushed at once so
// nothing is lost when the child is killed; messages on one line.
#include <QString>
#include <cstdio>

inline void Linha(const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

inline void Mensagem(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    t.replace(u'\n', QStringLiteral(" / "));
    Linha(QStringLiteral("mensagem ") + t);
}
