#pragma once
// Windows-1252, the single-byte text of the stored files, the row seals and the
// printers. Characters with no code in it become "?".
#include <QByteArray>
#include <QString>

namespace core {

QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);

} // namespace core
