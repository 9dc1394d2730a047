#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <optional>

#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QString kCrLf = QStringLiteral("\r\n");

// One physical line and the line end it had in the file (empty for a last line
// without one), so that untouched lines are written back byte for byte.
struct Line
{
    QString text;
    QString eol;
};

struct Document
{
    QList<Line> lines;
    // A file saved by an editor as UTF-8 with a byte-order mark stays that way; any other
    // file is Windows-1252.
    bool utf8Bom = false;
};

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<QString> SectionName(const QString& line)
{
    const QString t = core::Trim(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    qsizetype close = t.indexOf(u']', 1);
    if (close < 0)
        close = t.size();
    return core::Trim(t.mid(1, close - 1));
}

// Position of the "=" of a key line, or -1 for comments, blank and broken lines.
qsizetype KeySeparator(const QString& line)
{
    const QString t = core::Trim(line);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return -1;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || core::Trim(line.left(eq)).isEmpty())
        return -1;
    return eq;
}

QString KeyName(const QString& line, qsizetype eq)
{
    return core::Trim(line.left(eq));
}

QString KeyValue(const QString& line, qsizetype eq)
{
    QString value = core::Trim(line.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

Document Parse(const QByteArray& bytes)
{
    Document doc;
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.utf8Bom = true;
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else {
        text = core::FromCp1252(bytes);
    }
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        Line line{text.mid(start, i - start), QString()};
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            line.eol = kCrLf;
            ++i;
        } else {
            line.eol = QString(c);
        }
        doc.lines.append(line);
        start = i + 1;
    }
    if (start < n)
        doc.lines.append(Line{text.mid(start), QString()});
    return doc;
}

QByteArray Serialize(const Document& doc)
{
    QString text;
    for (const Line& line : doc.lines)
        text += line.text + line.eol;
    if (doc.utf8Bom)
        return kUtf8Bom + text.toUtf8();
    return core::ToCp1252(text);
}

Document Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw core::EFileError(QStringLiteral("Não foi possível ler o arquivo %s: %s"), fileName, file.errorString());
    return Parse(file.readAll());
}

// A missing or unreadable file reads as an empty one: every read then gives its default.
Document LoadForRead(const QString& fileName)
{
    try {
        return Load(fileName);
    } catch (const core::EFileError&) {
        return {};
    }
}

// Index of the first "[section]" line, or -1.
qsizetype FindSection(const Document& doc, const QString& section)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const auto name = SectionName(doc.lines.at(i).text);
        if (name && SameName(*name, section))
            return i;
    }
    return -1;
}

// The lines of the section that starts at the header index, header excluded.
qsizetype SectionEnd(const Document& doc, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < doc.lines.size() && !SectionName(doc.lines.at(i).text))
        ++i;
    return i;
}

std::optional<QString> Lookup(const Document& doc, const QString& section, const QString& key)
{
    const qsizetype header = FindSection(doc, section);
    if (header < 0)
        return std::nullopt;
    const qsizetype end = SectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString& text = doc.lines.at(i).text;
        const qsizetype eq = KeySeparator(text);
        if (eq >= 0 && SameName(KeyName(text, eq), key))
            return KeyValue(text, eq);
    }
    return std::nullopt;
}

// A value is one line of the file: a line break inside it would cut the file apart.
QString OneLine(const QString& value)
{
    QString result = value;
    result.replace(kCrLf, QStringLiteral(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

void InsertLine(Document& doc, qsizetype at, const QString& text)
{
    // The line before the new one needs an end of its own.
    if (at > 0 && doc.lines.at(at - 1).eol.isEmpty())
        doc.lines[at - 1].eol = kCrLf;
    doc.lines.insert(at, Line{text, kCrLf});
}

void Save(const QString& fileName, const Document& doc)
{
    // Written beside the target and renamed over it: a crash leaves the old file or the
    // new one, never a half-written one.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw core::EFileError(QStringLiteral("Não foi possível gravar o arquivo %s: %s"), fileName, file.errorString());
    const QByteArray bytes = Serialize(doc);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw core::EFileError(QStringLiteral("Não foi possível gravar o arquivo %s: %s"), fileName, file.errorString());
}

bool ParseInteger(const QString& text, int& value)
{
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qulonglong v = text.mid(2).toULongLong(&ok, 16);
        if (!ok || text.size() == 2 || v > 0xFFFFFFFFULL)
            return false;
        value = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    return core::TryStrToInt(text, value);
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName)
{
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    QMutexLocker locker(&m_lock);
    return Lookup(LoadForRead(m_fileName), section, key).value_or(def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const QString text = ReadString(section, key, QString());
    int value = 0;
    return ParseInteger(text, value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker locker(&m_lock);
    Document doc = Load(m_fileName);
    const QString clean = OneLine(value);

    const qsizetype header = FindSection(doc, section);
    if (header < 0) {
        InsertLine(doc, doc.lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        InsertLine(doc, doc.lines.size(), key + QLatin1Char('=') + clean);
        Save(m_fileName, doc);
        return;
    }

    const qsizetype end = SectionEnd(doc, header);
    qsizetype lastKey = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        Line& line = doc.lines[i];
        const qsizetype eq = KeySeparator(line.text);
        if (eq < 0)
            continue;
        if (SameName(KeyName(line.text, eq), key)) {
            // Everything up to the old value stays as it was, the name's case included.
            qsizetype valueStart = eq + 1;
            while (valueStart < line.text.size() && (line.text.at(valueStart) == u' ' || line.text.at(valueStart) == u'\t'))
                ++valueStart;
            line.text = line.text.left(valueStart) + clean;
            Save(m_fileName, doc);
            return;
        }
        lastKey = i;
    }
    // A new key goes right after the section's last key, before the blank lines and
    // comments that lead into the next section.
    InsertLine(doc, lastKey + 1, key + QLatin1Char('=') + clean);
    Save(m_fileName, doc);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    QMutexLocker locker(&m_lock);
    return FindSection(LoadForRead(m_fileName), section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    QMutexLocker locker(&m_lock);
    return Lookup(LoadForRead(m_fileName), section, key).has_value();
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QMutexLocker locker(&m_lock);
    const Document doc = LoadForRead(m_fileName);
    QStringList result;
    const qsizetype header = FindSection(doc, section);
    if (header < 0)
        return result;
    QStringList seen;
    const qsizetype end = SectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString& text = doc.lines.at(i).text;
        const qsizetype eq = KeySeparator(text);
        if (eq < 0)
            continue;
        const QString name = KeyName(text, eq);
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen.append(name);
        result.append(name + QLatin1Char('=') + KeyValue(text, eq));
    }
    return result;
}

} // namespace platform
