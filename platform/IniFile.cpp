#include "platform/IniFile.h"

#include <QFile>
#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <time.h>

#include "core/ArquivoPrivado.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kCrLf("\r\n");

// One physical line: its bytes as read (an untouched line is written back exactly so,
// whatever it holds, bytes the encoding cannot decode included), its text and its end
// (empty for a last line without one).
struct Line
{
    QString text;
    QByteArray bytes;
    QByteArray eol;
};

struct Document
{
    QList<Line> lines;
    // A file saved by an editor as UTF-8 with a byte-order mark stays that way; any other
    // file is Windows-1252.
    bool utf8Bom = false;

    QString Decode(const QByteArray& bytes) const
    {
        return utf8Bom ? QString::fromUtf8(bytes) : core::FromCp1252(bytes);
    }

    QByteArray Encode(const QString& text) const
    {
        return utf8Bom ? text.toUtf8() : core::ToCp1252(text);
    }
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
    qsizetype start = 0;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.utf8Bom = true;
        start = kUtf8Bom.size();
    }
    // CR and LF are single bytes in both encodings and never part of another character:
    // the file splits into lines before any decoding.
    const qsizetype n = bytes.size();
    const auto append = [&](qsizetype end, QByteArray eol) {
        const QByteArray raw = bytes.mid(start, end - start);
        doc.lines.append(Line{doc.Decode(raw), raw, std::move(eol)});
    };
    for (qsizetype i = start; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype end = i;
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
            ++i;
            append(end, kCrLf);
        } else {
            append(end, QByteArray(1, c));
        }
        start = i + 1;
    }
    if (start < n)
        append(n, QByteArray());
    return doc;
}

QByteArray Serialize(const Document& doc)
{
    QByteArray bytes = doc.utf8Bom ? kUtf8Bom : QByteArray();
    for (const Line& line : doc.lines)
        bytes += line.bytes + line.eol;
    return bytes;
}

// What the file system tells about the file without reading it. Equal stamps mean the
// file was not replaced, nor written, since they were taken, except within the
// resolution of the file system's clock (see Snapshot::racy).
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp Of(const struct stat& st)
    {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }

    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
               && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// How long after a change the stamps are not trusted alone. The file system stamps a
// write with its coarse clock (a few milliseconds; whole seconds on some file systems),
// so a second write in the same tick, of the same size and in place, leaves every stamp
// as it was: within this window the bytes are compared as well.
constexpr int64_t kRacyWindowNs = 2'000'000'000;

int64_t Nanoseconds(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t WallClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// The keys of a section for lookups: the first line of a repeated name wins.
struct SectionKeys
{
    QList<std::pair<QString, QString>> entries; // name as written, value as read, file order
    QHash<QString, qsizetype> byName;           // case-folded name -> entry
};

// Names compare without case (as SameName does): the index is keyed by folded names.
QString Folded(const QString& name)
{
    return name.toCaseFolded();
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

// A value is one line of the file: a line break inside it would cut the file apart.
QString OneLine(const QString& value)
{
    QString result = value;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

void InsertLine(Document& doc, qsizetype at, const QString& text)
{
    // The line before the new one needs an end of its own.
    if (at > 0 && doc.lines.at(at - 1).eol.isEmpty())
        doc.lines[at - 1].eol = kCrLf;
    doc.lines.insert(at, Line{text, doc.Encode(text), kCrLf});
}

void Save(const QString& fileName, const Document& doc)
{
    // Written beside the target and renamed over it: a crash leaves the old file or the
    // new one, never a half-written one. Owner-only: the station's file holds the database
    // password.
    core::GravarArquivoPrivado(fileName, Serialize(doc));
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

// The file as last read: its lines (for writes) and an index of its first sections (for
// reads), with the stamps and bytes that tell whether the file still holds them.
struct TIniFile::Snapshot
{
    bool valid = false;   // false: nothing kept, read the file
    bool present = false; // the file existed
    bool racy = false;    // changed too recently for the stamps alone
    FileStamp stamp;
    QByteArray bytes;
    Document doc;
    QList<SectionKeys> sections;
    QHash<QString, qsizetype> sectionByName; // case-folded name -> first section of that name

    void Clear()
    {
        valid = true;
        present = false;
        racy = false;
        stamp = FileStamp();
        bytes.clear();
        doc = Document();
        sections.clear();
        sectionByName.clear();
    }

    void Index()
    {
        sections.clear();
        sectionByName.clear();
        qsizetype current = -1; // lines before any section, or in a repeated one, are not read
        for (const Line& line : std::as_const(doc.lines)) {
            if (const auto name = SectionName(line.text)) {
                const QString folded = Folded(*name);
                if (sectionByName.contains(folded)) {
                    current = -1;
                } else {
                    current = sections.size();
                    sections.append(SectionKeys());
                    sectionByName.insert(folded, current);
                }
                continue;
            }
            if (current < 0)
                continue;
            const qsizetype eq = KeySeparator(line.text);
            if (eq < 0)
                continue;
            SectionKeys& keys = sections[current];
            const QString name = KeyName(line.text, eq);
            const QString folded = Folded(name);
            if (keys.byName.contains(folded))
                continue;
            keys.byName.insert(folded, keys.entries.size());
            keys.entries.append({name, KeyValue(line.text, eq)});
        }
    }

    const SectionKeys* Section(const QString& section) const
    {
        const auto it = sectionByName.constFind(Folded(section));
        return it == sectionByName.cend() ? nullptr : &sections.at(*it);
    }

    std::optional<QString> Lookup(const QString& section, const QString& key) const
    {
        const SectionKeys* keys = Section(section);
        if (!keys)
            return std::nullopt;
        const auto it = keys->byName.constFind(Folded(key));
        if (it == keys->byName.cend())
            return std::nullopt;
        return keys->entries.at(*it).second;
    }
};

namespace {

// Reads the whole file and the stamps of what was read. False when there is no file.
bool ReadWithStamp(const QString& fileName, QByteArray& bytes, FileStamp& stamp)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return false;
        throw core::EFileError(QStringLiteral("Não foi possível ler o arquivo %s: %s"), fileName, file.errorString());
    }
    struct stat st{};
    if (fstat(file.handle(), &st) != 0)
        throw core::EFileError(QStringLiteral("Não foi possível ler o arquivo %s: %s"), fileName,
                               QString::fromLocal8Bit(strerror(errno)));
    bytes = file.readAll();
    stamp = FileStamp::Of(st);
    return true;
}

} // namespace

const TIniFile::Snapshot& TIniFile::Current(bool forWrite) const
{
    Snapshot& s = *m_snapshot;
    struct stat st{};
    if (::stat(m_nativeName.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            s.Clear();
            return s;
        }
    } else if (s.valid && s.present && !s.racy && FileStamp::Of(st) == s.stamp) {
        return s;
    }

    // Taken before the read: a change after it must show in the stamps or the bytes.
    const int64_t readAt = WallClockNow();
    QByteArray bytes;
    FileStamp stamp;
    bool present = false;
    try {
        present = ReadWithStamp(m_fileName, bytes, stamp);
    } catch (const core::EFileError&) {
        // An unreadable file reads as an empty one (every read gives its default) and is
        // tried again at the next call; a write reports it.
        s.Clear();
        s.valid = false;
        if (forWrite)
            throw;
        return s;
    }
    if (!present) {
        s.Clear();
        return s;
    }
    if (!(s.valid && s.present && bytes == s.bytes)) {
        s.doc = Parse(bytes);
        s.Index();
        s.bytes = bytes;
    }
    s.valid = true;
    s.present = true;
    s.stamp = stamp;
    s.racy = std::max(Nanoseconds(stamp.modified), Nanoseconds(stamp.changed)) > readAt - kRacyWindowNs;
    return s;
}

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName), m_nativeName(QFile::encodeName(fileName)), m_snapshot(std::make_unique<Snapshot>())
{
}

TIniFile::~TIniFile() = default;

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    QMutexLocker locker(&m_lock);
    return Current(false).Lookup(section, key).value_or(def);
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
    Document doc = Current(true).doc;
    // Whatever happens next, the file is read again at the next call.
    m_snapshot->valid = false;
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
            // Everything up to the old value stays as it was, byte for byte (the name's case
            // included). "=", blanks and tabs are single bytes that no other character holds,
            // so the first "=" byte is the text's first "=".
            qsizetype valueStart = line.bytes.indexOf('=') + 1;
            while (valueStart < line.bytes.size() && (line.bytes.at(valueStart) == ' ' || line.bytes.at(valueStart) == '\t'))
                ++valueStart;
            line.bytes = line.bytes.left(valueStart) + doc.Encode(clean);
            line.text = doc.Decode(line.bytes);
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

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    QMutexLocker locker(&m_lock);
    Document doc = Current(true).doc;
    m_snapshot->valid = false;
    bool changed = false;
    for (qsizetype header = 0; header < doc.lines.size(); ++header) {
        const auto name = SectionName(doc.lines.at(header).text);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = SectionEnd(doc, header);
        for (qsizetype i = header + 1; i < end;) {
            const qsizetype eq = KeySeparator(doc.lines.at(i).text);
            if (eq >= 0 && SameName(KeyName(doc.lines.at(i).text, eq), key)) {
                doc.lines.removeAt(i);
                --end;
                changed = true;
            } else {
                ++i;
            }
        }
    }
    if (changed)
        Save(m_fileName, doc);
}

void TIniFile::EraseSection(const QString& section)
{
    QMutexLocker locker(&m_lock);
    Document doc = Current(true).doc;
    m_snapshot->valid = false;
    bool changed = false;
    for (qsizetype header = FindSection(doc, section); header >= 0; header = FindSection(doc, section)) {
        doc.lines.remove(header, SectionEnd(doc, header) - header);
        changed = true;
    }
    if (changed)
        Save(m_fileName, doc);
}

bool TIniFile::SectionExists(const QString& section) const
{
    QMutexLocker locker(&m_lock);
    return Current(false).Section(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    QMutexLocker locker(&m_lock);
    return Current(false).Lookup(section, key).has_value();
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QMutexLocker locker(&m_lock);
    QStringList result;
    if (const SectionKeys* keys = Current(false).Section(section))
        for (const auto& [name, value] : keys->entries)
            result.append(name + QLatin1Char('=') + value);
    return result;
}

} // namespace platform
