/*
 * Deals with the system around the program: the version of a file, file sizes, the temporary
 * folder and running another program. A version is read by scanning the file for a text marker and
 * parsing what follows, through a cache shared by all threads behind a mutex. A missing marker
 * gives zeros or false, while a malformed one raises an exception. Running a program holds the
 * caller until it ends or its time is up, yet keeps Qt events flowing when an application object
 * exists.
 */
#include "core/SystemUtils.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "core/Exceptions.h"
#include "core/Format.h"

namespace core {

namespace {

// Built at run time: a literal here would itself be found as the first marker of
// every program linking this code.
QByteArray markerTag()
{
    QByteArray tag("PDV-FILE-");
    tag += "VERSION:";
    return tag;
}

// Also catches a marker with no closing NUL, whose value would run on to the end of the file.
constexpr qsizetype MaxMarkerValue = 64;

struct FileVersion
{
    uint16_t part[4] = {0, 0, 0, 0};
    uint32_t flags = 0;
};

[[noreturn]] void unreadableVersion()
{
    throw Exception(QStringLiteral("Can't read fixed file information"));
}

uint16_t parseVersionPart(const QByteArray& text)
{
    // At most 5 digits can't overflow toUInt, and the digit test keeps out signs and blanks that
    // toUInt would accept. "65535" passes; "65536" is refused by the range test.
    if (text.isEmpty() || text.size() > 5)
        unreadableVersion();
    for (char c : text) {
        if (c < '0' || c > '9')
            unreadableVersion();
    }
    const uint value = text.toUInt();
    if (value > 0xFFFF)
        unreadableVersion();
    return static_cast<uint16_t>(value);
}

FileVersion parseMarkerValue(const QByteArray& value)
{
    FileVersion version;
    const QList<QByteArray> sections = value.split(';');
    if (sections.size() > 2)
        unreadableVersion();
    const QList<QByteArray> parts = sections.at(0).split('.');
    if (parts.size() != 4)
        unreadableVersion();
    for (int i = 0; i < 4; ++i)
        version.part[i] = parseVersionPart(parts.at(i));
    if (sections.size() == 2) {
        static const QByteArray flagsKey("flags=");
        const QByteArray& flags = sections.at(1);
        if (!flags.startsWith(flagsKey))
            unreadableVersion();
        bool ok = false;
        // Base 0 follows the C prefixes: "0x21" is 33, while "021" is octal and gives 17.
        version.flags = flags.mid(flagsKey.size()).toUInt(&ok, 0);
        if (!ok)
            unreadableVersion();
    }
    return version;
}

// False when the file cannot be read or holds no marker.
bool readFileVersionUncached(const QString& fileName, FileVersion& version);

// The program reads its own file's version whenever a status window opens; scanning a large
// executable each time cost milliseconds. A file is read again only when it changed.
bool readFileVersion(const QString& fileName, FileVersion& version)
{
    struct Entry
    {
        qint64 size = -1;
        QDateTime modified;
        bool found = false;
        FileVersion version;
    };
    // Guards cache only. It is free during the scan, so a slow file doesn't hold up other threads;
    // two of them may scan the same file at once, and the later insert stands.
    static QMutex mutex;
    static QHash<QString, Entry> cache;
    const QFileInfo info(fileName);
    const qint64 size = info.exists() ? info.size() : -1;
    // Size and time are taken before the scan; if the file changes during it, the stored pair no
    // longer matches and the next call reads it again.
    const QDateTime modified = info.lastModified();
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(fileName);
        if (it != cache.cend() && size >= 0 && it->size == size && it->modified == modified) {
            // A cached entry can also say that no marker was found, which spares files without one
            // a new scan.
            version = it->version;
            return it->found;
        }
    }
    Entry entry;
    // An exception here leaves the cache untouched, so a malformed marker is raised again on the
    // next call.
    entry.found = readFileVersionUncached(fileName, entry.version);
    if (size >= 0) {
        entry.size = size;
        entry.modified = modified;
        QMutexLocker lock(&mutex);
        // Bounds the table without tracking use: at 65 entries everything is dropped, and files
        // are scanned anew when asked for.
        if (cache.size() > 64)
            cache.clear();
        cache.insert(fileName, entry);
    }
    version = entry.version;
    return entry.found;
}

bool readFileVersionUncached(const QString& fileName, FileVersion& version)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray contents;
    QByteArrayView data;
    const qint64 size = file.size();
    // Mapping avoids copying the whole file. An empty file or a failed mapping falls back to
    // readAll; contents is declared outside the branches because data only points into it.
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        data = QByteArrayView(mapped, size);
    } else {
        contents = file.readAll();
        data = contents;
    }
    const QByteArray tag = markerTag();
    const qsizetype at = data.indexOf(tag);
    if (at < 0)
        return false;
    QByteArrayView value = data.sliced(at + tag.size());
    const qsizetype end = value.indexOf('\0');
    if (end >= 0)
        value = value.first(end);
    if (value.size() > MaxMarkerValue)
        unreadableVersion();
    version = parseMarkerValue(value.toByteArray());
    return true;
}

// Only "*" and "?" are wildcards; everything else matches itself.
QRegularExpression wildcardPattern(const QString& pattern)
{
    QString expression;
    for (QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption);
}

// Words as a POSIX shell splits them, without expansions: blanks separate, single
// quotes keep everything, double quotes keep all but \" \\ \$ \` escapes, and a
// backslash outside quotes keeps the next character. An unclosed quote runs to the end.
QStringList splitCommandLine(const QString& line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line.at(i++);
        if (c == u'\'') {
            // Set before any character is read, so a pair of quotes with nothing between them
            // gives an empty argument.
            inWord = true;
            while (i < n && line.at(i) != u'\'')
                word += line.at(i++);
            ++i;
        } else if (c == u'"') {
            inWord = true;
            while (i < n && line.at(i) != u'"') {
                // A backslash before any other character stays in the word, so C:\X in double
                // quotes is unchanged.
                if (line.at(i) == u'\\' && i + 1 < n
                    && QStringView(u"\"\\$`").contains(line.at(i + 1)))
                    ++i;
                word += line.at(i++);
            }
            ++i;
        } else if (c == u'\\' && i < n) {
            inWord = true;
            word += line.at(i++);
        } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

int64_t entrySize(const QFileInfo& info)
{
    return info.isDir() ? 0 : info.size();
}

} // namespace

void GetFileVersion(const QString& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                    uint16_t& build)
{
    FileVersion version;
    // The result is ignored: without a marker, version keeps its zeros.
    readFileVersion(fileName, version);
    major = version.part[0];
    minor = version.part[1];
    release = version.part[2];
    build = version.part[3];
}

QString GetFileVersionText(const QString& fileName)
{
    return FormatFileVersion(fileName, QStringLiteral("%d.%d.%d.%d"));
}

QString FormatFileVersion(const QString& fileName, const QString& format)
{
    uint16_t major, minor, release, build;
    GetFileVersion(fileName, major, minor, release, build);
    return Format(format, int(major), int(minor), int(release), int(build));
}

bool GetFileVersionFlags(const QString& fileName, bool& specialBuild, bool& privateBuild, bool& debug,
                         bool& prerelease)
{
    // Cleared before reading, so the outputs are defined even when the call returns false or
    // raises.
    specialBuild = privateBuild = debug = prerelease = false;
    FileVersion version;
    if (!readFileVersion(fileName, version))
        return false;
    specialBuild = (version.flags & 0x20) != 0;
    privateBuild = (version.flags & 0x08) != 0;
    debug = (version.flags & 0x01) != 0;
    prerelease = (version.flags & 0x02) != 0;
    return true;
}

int64_t FileSizeByName(const QString& fileName)
{
    if (fileName.isEmpty())
        return -1;
    const QFileInfo info(fileName);
    const QString namePart = info.fileName();
    if (!namePart.contains(u'*') && !namePart.contains(u'?'))
        return info.exists() ? entrySize(info) : -1;
    const QRegularExpression pattern = wildcardPattern(namePart);
    // Sorted by name, because the first match alone gives the size. A folder can be that match and
    // counts as 0.
    const QFileInfoList entries = QDir(info.path()).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (pattern.match(entry.fileName()).hasMatch())
            return entrySize(entry);
    }
    return -1;
}

QString GetTempDir()
{
    QString dir = QDir::tempPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

int ExecuteAndWait(const QString& commandLine, int showMode, int timeoutMs)
{
    Q_UNUSED(showMode);
    const QStringList arguments = splitCommandLine(commandLine.left(260));
    if (arguments.isEmpty())
        return ExecuteStartFailed;

    QProcess process;
    // The program's output goes where ours goes; it reads an empty input instead of
    // waiting on a pipe nobody writes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Started directly, with no shell, so pipes, redirections and variables in the line reach the
    // program as plain text.
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForStarted(-1))
        return ExecuteStartFailed;

    bool timedOut = false;
    if (QCoreApplication::instance()) {
        // Waiting in a local loop keeps the windows painted; user input stays queued so
        // the operator cannot start another action meanwhile.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        // A negative time sets no limit.
        if (timeoutMs >= 0)
            timer.start(timeoutMs);
        // The program may have ended inside waitForStarted, before the loop ran; its quit would be
        // lost and exec could wait forever. Timers and other events still run in here, so the
        // caller's code can be entered again.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // waitForFinished also returns false when the program had already ended, which is why the
        // state is tested again below.
        timedOut = !process.waitForFinished(timeoutMs);
    }

    if (timedOut && process.state() != QProcess::NotRunning) {
        process.kill();
        // Lets the killed program end before process is destroyed.
        process.waitForFinished(-1);
        return ExecuteTimedOut;
    }
    // Moves a crash into the range a POSIX shell uses for programs ended by a signal: a code of 11
    // gives 139.
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

} // namespace core
