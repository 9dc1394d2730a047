/*
 * Turns logging calls into lines of text in files. Log drops what the logger's level excludes,
 * builds an event and hands it to LogEvent, which completes it and offers it to a copy of the
 * appender list. An appender applies its own threshold under its lock; the file appender then
 * formats the event with its layout, rolls the file over when it is too large and appends.
 * CreateLogger merges logger.conf into the configuration, from which the TLogger constructor makes
 * its appenders through a registry of names. Registry, presenter and process-wide logger are
 * function-local statics, each with its own mutex.
 */
#include "core/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <typeinfo>
#include <unordered_map>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace core {

namespace {

// ---- Small helpers ------------------------------------------------------------------

QString ExtractFileExt(const QString& path)
{
    // A dot counts only after the last slash: in "/a.b/c" the slash is at 4 and the dot at 2, so
    // there is no extension. With neither present both are -1 and the result is empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot) : QString();
}

QString ChangeFileExt(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The new extension brings its own dot: "/x/app.bin" with ".log" gives "/x/app.log", and a
    // path without an extension just gets it appended.
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString DefaultLogFileName()
{
    return ChangeFileExt(ProgramFilePath(), QStringLiteral(".log"));
}

QString ApplicationTitle()
{
    QString title;
    if (QCoreApplication::instance())
        title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QFileInfo(ProgramFilePath()).completeBaseName();
    return title;
}

QString ExceptionText(const std::exception* e)
{
    // Events without an exception arrive here with null, which makes %e expand to nothing.
    if (!e)
        return QString();
    return ExceptionClassName(*e) + QStringLiteral(": ") + ExceptionMessage(*e);
}

// "appender.<name>.FileName", any case.
bool IsAppenderFileNameKey(const QString& key)
{
    static const QString prefix = QStringLiteral("appender.");
    static const QString suffix = QStringLiteral(".FileName");
    // The length test demands at least one character between prefix and suffix. Without it
    // "appender.FileName", 17 characters against 9 + 9, would match by sharing its single dot.
    return key.size() > prefix.size() + suffix.size() && key.startsWith(prefix, Qt::CaseInsensitive) &&
           key.endsWith(suffix, Qt::CaseInsensitive);
}

// ---- Per-thread Enter/Leave depth ---------------------------------------------------

// One table per thread, keyed by logger id: a worker's Enter never indents the lines
// of another thread. Entries back at zero are dropped so the table stays small.
thread_local std::unordered_map<uint64_t, int> t_depths;
std::atomic<uint64_t> g_nextLoggerId{1};

// ---- Appender registry --------------------------------------------------------------

struct CaseInsensitiveLess
{
    // Makes the map treat "fileappender" and "FileAppender" as one key, for lookups and for the
    // duplicate check alike.
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

struct AppenderRegistry
{
    std::mutex lock;
    std::map<QString, TAppenderClass, CaseInsensitiveLess> classes;

    // Registered in the constructor, so the built-in appender is there before any lookup can run.
    AppenderRegistry() { classes.emplace(QStringLiteral("FileAppender"), &TFileAppender::Create); }
};

AppenderRegistry& Registry()
{
    // Built on first use, and thread-safely by the language, so an appender may be registered even
    // from another file's static initialiser.
    static AppenderRegistry registry;
    return registry;
}

// ---- Exception presenter ------------------------------------------------------------

void WriteToStderr(const QString& caption, const QString& message)
{
    // The toUtf8() temporaries live until the end of the full expression, so both pointers stay
    // valid during the call.
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), message.toUtf8().constData());
    std::fflush(stderr);
}

struct Presenter
{
    std::mutex lock;
    TExceptionPresenter present = WriteToStderr;
};

Presenter& ThePresenter()
{
    static Presenter presenter;
    return presenter;
}

// ---- Process-wide logger ------------------------------------------------------------

struct GlobalLogger
{
    // Recursive so that a presenter or appender that logs while the logger is being
    // built gets a silent logger instead of a deadlock.
    std::recursive_mutex lock;
    ILoggerPtr logger;
    // True only while Logger() is building. Since the lock is held all that time, only the
    // building thread itself can see it set.
    bool creating = false;
};

GlobalLogger& Global()
{
    static GlobalLogger global;
    return global;
}

} // namespace

// ---- Exceptions ---------------------------------------------------------------------

QString ExceptionClassName(const std::exception& e)
{
    // Through a reference to a polymorphic class typeid gives the dynamic type, so a derived
    // exception caught as std::exception still shows its own name.
    const char* mangled = typeid(e).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle allocates its result with malloc, so it must go back through free; a null
    // after a failed call is harmless here.
    std::free(demangled);
    // Drop the namespace: the last "::" outside template arguments.
    int nesting = 0;
    qsizetype cut = -1;
    // For "core::Foo<std::string>" cut becomes 6 at the first "::"; the one inside the angle
    // brackets is passed over, which leaves "Foo<std::string>".
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'<')
            ++nesting;
        else if (c == u'>')
            --nesting;
        else if (nesting == 0 && c == u':' && name.at(i + 1) == u':')
            cut = i + 2;
    }
    return cut >= 0 ? name.mid(cut) : name;
}

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// ---- TAppenderList ------------------------------------------------------------------

void TAppenderList::Add(const IAppenderPtr& appender)
{
    std::lock_guard locker(m_lock);
    m_items.push_back(appender);
}

void TAppenderList::Remove(const IAppenderPtr& appender)
{
    std::lock_guard locker(m_lock);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // Compares pointers, not contents, and removes the first match only: an appender added
        // twice needs two calls. An unknown one is ignored.
        if (*it == appender) {
            m_items.erase(it);
            return;
        }
    }
}

void TAppenderList::Clear()
{
    std::lock_guard locker(m_lock);
    m_items.clear();
}

int TAppenderList::Count() const
{
    std::lock_guard locker(m_lock);
    return static_cast<int>(m_items.size());
}

IAppenderPtr TAppenderList::Items(int index) const
{
    std::lock_guard locker(m_lock);
    // Checked under the same lock as the read, so the list cannot shrink in between. The returned
    // shared_ptr keeps the appender alive even if it is removed afterwards.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        ListIndexError(index);
    return m_items[static_cast<size_t>(index)];
}

std::vector<IAppenderPtr> TAppenderList::ToVector() const
{
    std::lock_guard locker(m_lock);
    return m_items;
}

// ---- TLoggingEvent ------------------------------------------------------------------

TLoggingEvent::TLoggingEvent(ILoggerPtr logger, const std::exception* exception, IBundlePtr data, QString message,
                             TLogLevel level)
    : m_logger(std::move(logger)),
      m_level(level),
      m_message(std::move(message)),
      m_exception(exception),
      m_timeStamp(DateTime::now()),
      m_data(std::move(data))
{
}

std::shared_ptr<TLoggingEvent> TLoggingEvent::Create(ILoggerPtr logger, const std::exception* exception,
                                                     IBundlePtr data, QString message, TLogLevel level)
{
    return std::make_shared<TLoggingEvent>(std::move(logger), exception, std::move(data), std::move(message), level);
}

// ---- TLogger ------------------------------------------------------------------------

TLogger::TLogger(const IConfigurationPtr& configuration)
    : m_id(g_nextLoggerId.fetch_add(1)),
      m_applicationName(ProgramFilePath()),
      m_computerName(GetLocalComputerName()),
      m_processId(static_cast<int32_t>(QCoreApplication::applicationPid()))
{
    // The level stays at the OFF of its initialiser and the list stays empty: this is the silent
    // logger that Logger() hands out when it has no other.
    if (!configuration)
        return;
    // Outside the try below on purpose of effect: an invalid level ends the construction, whereas
    // a bad appender is only left out. Without the key, FATAL and ERROR pass.
    m_level.store(StrToLogLevel(configuration->GetStringDef(QStringLiteral("level"), QStringLiteral("ERROR"))));
    m_stackTraceEnabled.store(configuration->GetBooleanDef(QStringLiteral("stack_trace_enabled"), false));
    // In "A, B" each trimmed name serves twice: as the registry key of the class and, after
    // "appender.", as the prefix of that appender's settings.
    const QStringList names =
        configuration->GetStringDef(QStringLiteral("appender"), QStringLiteral("FileAppender")).split(u',');
    for (const QString& item : names) {
        const QString name = item.trimmed();
        try {
            IConfigurationPtr subset = configuration->Subset(QStringLiteral("appender.") + name);
            IAppenderPtr appender = CreateAppender(name);
            appender->Configure(subset);
            // Reached only after Configure succeeded, so a half-configured appender never receives
            // events.
            m_appenders.Add(appender);
        } catch (const std::exception& e) {
            // One bad appender must not cost the others: show it and go on.
            PresentException(ApplicationTitle(), ExceptionMessage(e));
        }
    }
}

TLogger::~TLogger() = default;

std::shared_ptr<TLogger> TLogger::Create(const IConfigurationPtr& configuration)
{
    return std::make_shared<TLogger>(configuration);
}

void TLogger::AddDepth(int delta)
{
    // Starts at zero for a logger this thread has not entered yet. A Leave without an Enter stores
    // -1, which GetDepth returns as it is and the pattern layout treats as no indentation.
    auto it = t_depths.try_emplace(m_id, 0).first;
    it->second += delta;
    if (it->second == 0)
        t_depths.erase(it);
}

int TLogger::GetDepth()
{
    if (t_depths.empty())
        return 0;
    const auto it = t_depths.find(m_id);
    return it == t_depths.end() ? 0 : it->second;
}

void TLogger::Enter(const QString& name)
{
    if (!GetStackTraceEnabled())
        return;
    // Logged before the depth rises, while Leave lowers the depth before logging, so a method's
    // name and its "<-" line up. Entered at depth 1, both get 2 spaces and the lines between them
    // 4.
    Debug(name + QStringLiteral("()"));
    AddDepth(1);
}

void TLogger::Leave()
{
    if (!GetStackTraceEnabled())
        return;
    AddDepth(-1);
    Debug(QStringLiteral("<-"));
}

void TLogger::LogEvent(const ILoggingEventPtr& event)
{
    if (!event)
        return;
    // Only blank fields are filled, so an event that already carries its own names or process id
    // keeps them; -1 marks an unset process id.
    if (event->GetApplicationName().trimmed().isEmpty())
        event->SetApplicationName(m_applicationName);
    if (event->GetComputerName().trimmed().isEmpty())
        event->SetComputerName(m_computerName);
    if (event->GetProcessId() == -1)
        event->SetProcessId(m_processId);
    // Log has tested the level already, but LogException and direct callers of LogEvent come here
    // without that test.
    if (event->GetLevel() > m_level.load(std::memory_order_relaxed))
        return;
    // A copy of the list: a slow appender does not hold the list's lock.
    const std::vector<IAppenderPtr> appenders = m_appenders.ToVector();
    for (const IAppenderPtr& appender : appenders) {
        // With propagation on, the first appender that raises ends the loop, and those after it do
        // not get the event.
        if (GetPropagateErrors()) {
            appender->DoAppend(event);
        } else {
            try {
                appender->DoAppend(event);
            } catch (...) {
                // A log that cannot be written must not stop the caller's work.
            }
        }
    }
}

void TLogger::Log(TLogLevel level, const QString& message, const IBundlePtr& data)
{
    // A filtered call builds no event: the clock reading alone costs a time-zone check.
    if (level > m_level.load(std::memory_order_relaxed))
        return;
    // weak_from_this().lock() yields null where shared_from_this() would throw if no shared_ptr
    // owns the logger; the layout then takes the depth as 0.
    LogEvent(TLoggingEvent::Create(weak_from_this().lock(), nullptr, data, message, level));
}

void TLogger::Debug(const QString& message, const IBundlePtr& data) { Log(LogLevel::Debug, message, data); }
void TLogger::Debug2(const QString& message, const IBundlePtr& data) { Log(LogLevel::Debug2, message, data); }
void TLogger::Info(const QString& message, const IBundlePtr& data) { Log(LogLevel::Info, message, data); }
void TLogger::Warn(const QString& message, const IBundlePtr& data) { Log(LogLevel::Warn, message, data); }
void TLogger::Error(const QString& message, const IBundlePtr& data) { Log(LogLevel::Error, message, data); }
void TLogger::Fatal(const QString& message, const IBundlePtr& data) { Log(LogLevel::Fatal, message, data); }

void TLogger::LogFmt(TLogLevel level, const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    // Tested before formatting, so a filtered message does not pay for building its text.
    if (level > m_level.load(std::memory_order_relaxed))
        return;
    QString message;
    try {
        message = FormatArgs(format, args);
    } catch (...) {
        // A bad format at a call site is no reason to stop the caller either.
        if (GetPropagateErrors())
            throw;
        // The whole line is dropped; no appender sees the unformatted text.
        return;
    }
    Log(level, message, data);
}

void TLogger::DebugFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Debug, format, args, data);
}

void TLogger::Debug2Fmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Debug2, format, args, data);
}

void TLogger::InfoFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Info, format, args, data);
}

void TLogger::WarnFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Warn, format, args, data);
}

void TLogger::ErrorFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Error, format, args, data);
}

void TLogger::FatalFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data)
{
    LogFmt(LogLevel::Fatal, format, args, data);
}

void TLogger::LogException(const std::exception& e, const IBundlePtr& data)
{
    // The event only borrows the address of e. That holds because the appenders run inside this
    // call, so an appender must not keep the pointer for later. The text already reads "Class:
    // message", so layouts without %e show it too.
    LogEvent(TLoggingEvent::Create(weak_from_this().lock(), &e, data, ExceptionText(&e), LogLevel::Error));
}

// ---- Appenders ----------------------------------------------------------------------

void TCustomAppender::DoAppend(const ILoggingEventPtr& event)
{
    // Held throughout Append: the file appender's size check, rename, existence test and write
    // depend on no other thread using the same appender in between.
    std::lock_guard locker(m_lock);
    if (event->GetLevel() <= m_threshold.load(std::memory_order_relaxed))
        Append(event);
}

IAppenderPtr TFileAppender::Create()
{
    return std::make_shared<TFileAppender>();
}

void TFileAppender::Configure(const IConfigurationPtr& configuration)
{
    m_fileName = configuration->GetStringDef(QStringLiteral("FileName"), DefaultLogFileName());
    // 64 bits: a large megabyte count must not overflow into a negative limit.
    m_maxFileSize = static_cast<int64_t>(configuration->GetIntegerDef(QStringLiteral("MaxFileSize"), 10)) * 1048576;
    // Any name other than the two below leaves m_layout null, and Append then writes nothing.
    const QString layout = configuration->GetStringDef(QStringLiteral("Layout"), QStringLiteral("PatternLayout"));
    if (layout.compare(QStringLiteral("PatternLayout"), Qt::CaseInsensitive) == 0)
        m_layout = std::make_shared<TPatternLayout>(
            configuration->GetStringDef(QStringLiteral("Layout.Pattern"), kDefaultLogPattern));
    else if (layout.compare(QStringLiteral("SimpleLayout"), Qt::CaseInsensitive) == 0)
        m_layout = std::make_shared<TSimpleLayout>();
    else
        m_layout.reset();
    SetThreshold(StrToLogLevel(configuration->GetStringDef(QStringLiteral("Threshold"), QStringLiteral("ALL"))));
}

void TFileAppender::RollOver()
{
    const QFileInfo info(m_fileName);
    const int64_t size = info.exists() ? info.size() : -1;
    // A missing file counts as -1 and never rolls over. The default of 10 megabytes is 10485760
    // bytes; a file of exactly that size is still kept. As the check precedes the write, the last
    // event may carry the file past the limit.
    if (size <= m_maxFileSize)
        return;
    // The stamp goes between name and extension: "app.log" becomes "app", the stamp, then ".log".
    // ChangeFileExt cuts the old extension off, which is why it is added again after the stamp.
    const QString stamp = FormatDateTime(QStringLiteral(".yyyy-mm-dd'T'hh-nn-ss"), DateTime::now());
    // A failed rename (say, a second rollover within the same second) keeps the old file.
    QFile::rename(m_fileName, ChangeFileExt(m_fileName, stamp + ExtractFileExt(m_fileName)));
}

void TFileAppender::Append(const ILoggingEventPtr& event)
{
    if (!m_layout)
        return;
    // Formatted before the file is touched, so a layout that raises causes neither a rollover nor
    // an empty file.
    QByteArray bytes = m_layout->Format(event).toUtf8();
    if (m_maxFileSize > 0)
        RollOver();
    QFile file(m_fileName);
    // Must be read after RollOver, which may have just moved the file away, and before open, which
    // creates it.
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw EFileError(QStringLiteral("Não foi possível abrir o arquivo %1").arg(m_fileName));
    // The UTF-8 byte order mark belongs only at the very start, so each new file, including one
    // begun by a rollover, gets it once.
    if (isNew)
        bytes.prepend("\xEF\xBB\xBF", 3);
    // Catches a short write as well as the -1 of a failed one. The file is opened unbuffered, so
    // the failure shows here and not at close.
    if (file.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(m_fileName));
    file.close();
}

// ---- Layouts ------------------------------------------------------------------------

QString TSimpleLayout::Format(const ILoggingEventPtr& event)
{
    // The qualification is needed: inside the class, the plain name Format finds this method
    // instead of the function.
    return core::Format(QStringLiteral("%s [%5s] %s"),
                        FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz"), event->GetTimeStamp()),
                        LogLevelToStr(event->GetLevel()), event->GetMessage()) +
           QStringLiteral("\r\n");
}

TPatternLayout::TPatternLayout(const QString& pattern)
{
    QString text = pattern.trimmed().isEmpty() ? QStringLiteral("%m%n") : pattern;
    // Done before the scan, because the switch below does not know %n and would leave it in the
    // pattern.
    text.replace(QStringLiteral("%n"), QStringLiteral("\r\n"));

    // One pass from left to right; each token is translated where it stands, which
    // gives every occurrence of the same token the same translation.
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // Skips flags and width up to the next ASCII letter, which names the token.
        while (j < n && !(text.at(j).unicode() < 128 && text.at(j).isLetter()))
            ++j;
        if (j >= n) { // no letter follows: the rest stays as written
            out += text.mid(i);
            break;
        }
        const QString flags = text.mid(i + 1, j - i - 1);
        const char letter = static_cast<char>(text.at(j).unicode());
        QString specifier;
        // The numbers are positions in the argument list that Format passes to FormatArgs, so both
        // must change together. For "%-8p" the flags are "-8" and the result is "%1:-8s". The
        // process id is the one number, hence its 'd'.
        switch (letter) {
        case 'm': specifier = QStringLiteral("%0:") + flags + u's'; break;
        case 'p': specifier = QStringLiteral("%1:") + flags + u's'; break;
        case 'e': specifier = QStringLiteral("%2:") + flags + u's'; break;
        case 'C': specifier = QStringLiteral("%3:") + flags + u's'; break;
        case 'E': specifier = QStringLiteral("%4:") + flags + u's'; break;
        case 'D': specifier = QStringLiteral("%5:") + flags + u's'; break;
        case 'P': specifier = QStringLiteral("%6:") + flags + u'd'; break;
        // A bare %d leaves the switch without a specifier and is copied as written, so it marks a
        // time stamp too, with an empty date format. There is one format for the whole pattern:
        // the last %d decides it.
        case 'd': {
            m_dateFormat.clear();
            if (j + 1 < n && text.at(j + 1) == u'{') {
                // In "%d{hh:nn}" j is 1 and close is 8, so the format is the 5 characters from
                // position 3. Without a closing brace, the brace stays as ordinary text.
                const qsizetype close = text.indexOf(u'}', j + 2);
                if (close >= 0) {
                    m_dateFormat = text.mid(j + 2, close - j - 2);
                    out += QStringLiteral("%d");
                    i = close + 1;
                    continue;
                }
            }
            break;
        }
        default: break;
        }
        if (specifier.isEmpty()) { // not ours: left for Format as written
            out += c;
            ++i;
            continue;
        }
        out += specifier;
        i = j + 1;
    }
    m_pattern = out;
    // One piece means no time stamp. The process id's "%6:d" does not contain "%d", so it causes
    // no split.
    m_pieces = m_pattern.split(QStringLiteral("%d"));
}

QString TPatternLayout::Format(const ILoggingEventPtr& event)
{
    const QString exceptionText = ExceptionText(event->GetException());

    QString format;
    if (m_pieces.size() == 1) {
        format = m_pattern;
    } else {
        const QString stamp = FormatDateTime(m_dateFormat, event->GetTimeStamp());
        format = m_pieces.join(stamp);
    }

    const IBundlePtr data = event->GetData();
    const QString dataText = data ? data->GetText() : QString();

    const ILoggerPtr logger = event->GetLogger();
    // The depth is that of the current thread, which is the logging one because appenders run
    // inside the logging call. An appender that formatted on another thread would get the wrong
    // indentation.
    const int depth = logger ? logger->GetDepth() : 0;
    // A Leave without its Enter leaves the depth negative: no indentation then.
    QString message = depth > 0 ? QString(2 * depth, u' ') : QString();
    message += event->GetMessage();

    // The message goes in as an argument, not as part of the format, so a percent sign in it is
    // not read as a specifier.
    return FormatArgs(format, {message, LogLevelToStr(event->GetLevel()), exceptionText, event->GetComputerName(),
                               event->GetApplicationName(), dataText, FmtArg(event->GetProcessId())});
}

// ---- Routines -----------------------------------------------------------------------

namespace {
// Indexed by level number, so the order must follow the LogLevel constants.
const char* const kLevelNames[] = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "DEBUG2", "ALL"};
}

QString LogLevelToStr(TLogLevel level)
{
    // A TLogLevel can hold up to 255 while the table ends at 7; without this test a larger value
    // would read past it.
    if (level > LogLevel::All)
        return QString();
    return QString::fromLatin1(kLevelNames[level]);
}

TLogLevel StrToLogLevel(const QString& text)
{
    for (TLogLevel level = LogLevel::Fatal; level <= LogLevel::All; ++level)
        if (text.compare(QLatin1String(kLevelNames[level]), Qt::CaseInsensitive) == 0)
            return level;
    throw EArgumentoInvalido(QStringLiteral("LogLevel inválido"));
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

void RegisterAppender(const QString& name, const TAppenderClass& appenderClass)
{
    AppenderRegistry& registry = Registry();
    std::lock_guard locker(registry.lock);
    // emplace does not overwrite: on a duplicate name the class registered first stays in place.
    if (!registry.classes.emplace(name, appenderClass).second)
        throw EListError(QStringLiteral("String list does not allow duplicates"));
}

TAppenderClass FindAppenderClass(const QString& name)
{
    AppenderRegistry& registry = Registry();
    std::lock_guard locker(registry.lock);
    const auto it = registry.classes.find(name);
    // Returns a copy, so CreateAppender runs the maker after the lock is released. The mutex is
    // not recursive, and a maker that used the registry under it would deadlock.
    return it == registry.classes.end() ? TAppenderClass() : it->second;
}

IAppenderPtr CreateAppender(const QString& name)
{
    const TAppenderClass appenderClass = FindAppenderClass(name);
    if (!appenderClass)
        throw EArgumentoInvalido(QStringLiteral("Appender \"%s\" is not registered"), name);
    return appenderClass();
}

ILoggerPtr CreateLogger(const IConfigurationPtr& configuration)
{
    auto fileConfiguration = TConfiguration::Create();
    const QString confFile = ProgramFile(QStringLiteral("logger.conf"));
    // Without the file the configuration stays empty and the defaults in the TLogger constructor
    // and Configure apply.
    if (QFileInfo::exists(confFile))
        fileConfiguration->LoadFromFile(confFile);
    if (!configuration)
        return TLogger::Create(fileConfiguration);

    // The file's keys win, except the caller's own log files: a private logger must
    // not end up writing into the program's log.
    QList<QPair<QString, QString>> ownFiles;
    // Collected before Merge, which would overwrite them. If the caller has FileName "a.log" and
    // level INFO and the file has "b.log" and DEBUG, the logger writes to "a.log" at DEBUG.
    for (int i = 0, count = configuration->Count(); i < count; ++i) {
        const QString name = configuration->GetName(i);
        if (IsAppenderFileNameKey(name))
            ownFiles.append({name, configuration->GetString(name)});
    }
    // Works on the caller's own object, which therefore keeps the merged keys after the call.
    configuration->Merge(fileConfiguration);
    for (const auto& [name, value] : ownFiles)
        configuration->SetString(name, value);
    return TLogger::Create(configuration);
}

ILoggerPtr Logger()
{
    GlobalLogger& global = Global();
    // Held during the whole creation, so threads that arrive meanwhile wait and then share the one
    // logger.
    std::lock_guard locker(global.lock);
    if (global.logger)
        return global.logger;
    if (global.creating) // re-entered from the creation itself
        return TLogger::Create(nullptr);

    global.creating = true;
    QString reason;
    try {
        global.logger = CreateLogger(nullptr);
    } catch (const std::exception& e) {
        reason = ExceptionMessage(e);
    } catch (...) {
        reason = QStringLiteral("erro desconhecido");
    }
    if (!global.logger) {
        // A rejected logger.conf must not take logging away: fall back to the defaults
        // and say why on the first line.
        try {
            auto fallback = TLogger::Create(TConfiguration::Create());
            // Stored before the first line is logged, so a failure of that line does not lose the
            // logger. The default level ERROR lets the line through.
            global.logger = fallback;
            fallback->Error(QStringLiteral("Configuração de log rejeitada (logger.conf): ") + reason);
        } catch (...) {
        }
    }
    // Reached on every path, as both try blocks catch everything. Left true, it would make later
    // calls return silent loggers for as long as none is stored.
    global.creating = false;
    // Nothing could be built: a silent logger now, and another try on the next call.
    return global.logger ? global.logger : TLogger::Create(nullptr);
}

void ShutdownLogger()
{
    // Declared outside the inner block so that the last reference is dropped after the lock is
    // released, and no destructor runs under it. A caller still holding the pointer keeps the
    // logger alive.
    ILoggerPtr released;
    {
        GlobalLogger& global = Global();
        std::lock_guard locker(global.lock);
        released.swap(global.logger);
    }
}

void SetExceptionPresenter(TExceptionPresenter presenter)
{
    Presenter& p = ThePresenter();
    std::lock_guard locker(p.lock);
    // Keeps present from ever being empty, so PresentException can call it without a test.
    p.present = presenter ? std::move(presenter) : TExceptionPresenter(WriteToStderr);
}

void PresentException(const QString& caption, const QString& message)
{
    TExceptionPresenter present;
    {
        Presenter& p = ThePresenter();
        std::lock_guard locker(p.lock);
        // Copied under the lock and called outside it: a presenter may stay open for long, raise
        // another error or replace itself without deadlocking on this mutex.
        present = p.present;
    }
    try {
        present(caption, message);
    } catch (...) {
        // Showing an error must not become a second one.
    }
}

} // namespace core
