// Station and ini files: a write changes the line of its key (or adds the key, and its
// section when missing) and leaves every other byte of the file as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Exceptions.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "platform/IniFile.h"

namespace fuzz {

namespace {

// The file's lines with their ends, split where the reader splits (CR LF, CR or LF).
QList<QByteArray> PhysicalLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        lines.append(bytes.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
          "cannot write the fuzz file");
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Names the harness writes under: plain ones, so that the check is about the bytes
// around them; the fuzzer steers which one is used and what the file holds.
const char* const kSections[] = {"A", "Data Location", "Impressora", "B", "a", "x.y"};
const char* const kKeys[] = {"K", "vendalux", "servername", "Porta", "k", "K2"};

} // namespace

void IniFile(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    Check(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));

    FuzzInput input(data, size);
    const QString section = QString::fromLatin1(kSections[input.Byte() % std::size(kSections)]);
    const QString key = QString::fromLatin1(kKeys[input.Byte() % std::size(kKeys)]);
    // A value of printable characters without quotes at its ends, so it reads back as written.
    QString value;
    const int length = input.Byte() % 12;
    for (int i = 0; i < length; ++i)
        value += QChar(u'a' + input.Byte() % 26);
    const QByteArray before = input.Rest();
    WriteAll(path, before);

    platform::TIniFile ini(path);
    // Reads of anything never raise.
    (void)ini.ReadString(section, key, QStringLiteral("def"));
    (void)ini.ReadInteger(section, key, 7);
    (void)ini.ReadSectionValues(section);
    try {
        ini.WriteString(section, key, value);
    } catch (const core::EFileError& e) {
        Check(false, QStringLiteral("write refused: ") + e.message());
    }
    const QByteArray after = ReadAll(path);
    Check(ini.ReadString(section, key, QStringLiteral("<none>")) == value, "the written value does not read back");

    // Lines equal at the start and at the end; in between at most the one line of the key
    // (a last line without an end may gain CR LF when a line goes after it), and on the
    // new side at most the key line, its section line and that line with its new end.
    // A UTF-8 byte-order mark stays, and is no part of the first line.
    const QByteArray bom("\xEF\xBB\xBF");
    Check(before.startsWith(bom) == after.startsWith(bom),
          QStringLiteral("the byte-order mark came or went (before: ") + Hex(before) + u')');
    const qsizetype skip = before.startsWith(bom) ? bom.size() : 0;
    const QList<QByteArray> old = PhysicalLines(before.mid(skip));
    const QList<QByteArray> now = PhysicalLines(after.mid(skip));
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old.at(head) == now.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
           && old.at(old.size() - 1 - tail) == now.at(now.size() - 1 - tail))
        ++tail;
    const qsizetype oldMiddle = old.size() - head - tail;
    const qsizetype newMiddle = now.size() - head - tail;
    const QString where = QStringLiteral(" (before: ") + Hex(before) + QStringLiteral("; after: ") + Hex(after) + u')';
    Check(oldMiddle <= 1, QStringLiteral("a write changed more than one line") + where);
    Check(newMiddle <= 3, QStringLiteral("a write added more than a section and a key") + where);
    if (oldMiddle == 1 && newMiddle == 1) {
        // The key's own line: the same up to its "=", the new value after it.
        const QByteArray& was = old.at(head);
        QByteArray line = now.at(head);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = was.indexOf('=');
        Check(eq >= 0 && line.startsWith(was.left(eq + 1)) && line.endsWith(value.toLatin1()),
              QStringLiteral("a line other than the key's changed") + where);
    }
    if (oldMiddle == 1 && newMiddle > 1) {
        const QByteArray& line = old.at(head);
        Check(!line.endsWith('\n') && !line.endsWith('\r') && now.at(head) == line + "\r\n",
              QStringLiteral("a line before the new key changed") + where);
    }
}

} // namespace fuzz
