#pragma once
// The simulator's journal: one event a line, "EVENTO chave=valor ...", UTF-8, appended and
// synced line by line so a test reads what happened even after the process was killed.
#include <QString>
#include <utility>
#include <vector>

namespace simulador {

class Diario
{
public:
    using Campos = std::vector<std::pair<QString, QString>>;

    explicit Diario(QString arquivo) : arquivo(std::move(arquivo)) {}
    void Registrar(const QString& evento, const Campos& campos = {});

    // A value as it goes on the line: quoted when it has blanks, quotes or is empty.
    static QString Formatar(const QString& valor);

private:
    QString arquivo;
};

} // namespace simulador
