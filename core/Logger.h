#pragma once
// The program's logging: a logger holds a level, the call-tracing switch and a list of
// appenders; each call builds an event, which every appender whose threshold lets it
// through turns into text with its layout and writes.
//
// Levels: 0 OFF, 1 FATAL, 2 ERROR, 3 WARN, 4 INFO, 5 DEBUG, 6 DEBUG2, 7 ALL. A lower
// number is more severe; an event passes a level when its number is not greater.
//
// Every part may be used from several threads at once: the level and switches are
// atomic, the Enter/Leave depth is kept per thread, each appender writes one event at
// a time and the appender list guards every access.
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Format.h"

namespace core {

using TLogLevel = uint8_t;

namespace LogLevel {
inline constexpr TLogLevel Off = 0;
inline constexpr TLogLevel Fatal = 1;
inline constexpr TLogLevel Error = 2;
inline constexpr TLogLevel Warn = 3;
inline constexpr TLogLevel Info = 4;
inline constexpr TLogLevel Debug = 5;
inline constexpr TLogLevel Debug2 = 6;
inline constexpr TLogLevel All = 7;
} // namespace LogLevel

class ILogger;
using ILoggerPtr = std::shared_ptr<ILogger>;
class ILoggingEvent;
using ILoggingEventPtr = std::shared_ptr<ILoggingEvent>;
class IAppender;
using IAppenderPtr = std::shared_ptr<IAppender>;
class ILayout;
using ILayoutPtr = std::shared_ptr<ILayout>;

// The class name of an exception without its namespace ("EValidationError").
QString ExceptionClassName(const std::exception& e);
// The exception's own message: message() of a core::Exception, else what().
QString ExceptionMessage(const std::exception& e);

// A thread-safe list of appenders; each access takes the list's lock.
class TAppenderList
{
public:
    void Add(const IAppenderPtr& appender);
    void Remove(const IAppenderPtr& appender);
    void Clear();
    int Count() const;
    // Raises EListError "List index out of bounds (%d)".
    IAppenderPtr Items(int index) const;
    // A copy of the list, to be walked without holding the lock.
    std::vector<IAppenderPtr> ToVector() const;

private:
    mutable std::mutex m_lock;
    std::vector<IAppenderPtr> m_items;
};

class ILogger
{
public:
    virtual ~ILogger() = default;

    virtual TAppenderList& GetAppenders() = 0;
    virtual void SetLevel(TLogLevel level) = 0;
    // Whether a message of the level would be logged: a caller skips building a text no one reads.
    virtual bool IsEnabledFor(TLogLevel level) = 0;
    virtual bool GetStackTraceEnabled() = 0;
    virtual void SetStackTraceEnabled(bool on) = 0;
    virtual void Enter(const QString& name) = 0;
    virtual void Leave() = 0;
    virtual void LogEvent(const ILoggingEventPtr& event) = 0;
    virtual void Log(TLogLevel level, const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Debug(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Debug2(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Info(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Warn(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Error(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void Fatal(const QString& message, const IBundlePtr& data = nullptr) = 0;
    virtual void DebugFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void Debug2Fmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void InfoFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void WarnFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void ErrorFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void FatalFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) = 0;
    virtual void LogException(const std::exception& e, const IBundlePtr& data = nullptr) = 0;
    // The Enter/Leave depth of the calling thread.
    virtual int GetDepth() = 0;
    virtual bool GetPropagateErrors() = 0;
    virtual void SetPropagateErrors(bool on) = 0;
};

class ILoggingEvent
{
public:
    virtual ~ILoggingEvent() = default;

    virtual QString GetComputerName() = 0;
    virtual void SetComputerName(const QString& value) = 0;
    virtual IBundlePtr GetData() = 0;
    virtual void SetData(const IBundlePtr& value) = 0;
    // Not owned by the event: valid while the logging call runs.
    virtual const std::exception* GetException() = 0;
    virtual void SetException(const std::exception* value) = 0;
    virtual TLogLevel GetLevel() = 0;
    virtual void SetLevel(TLogLevel value) = 0;
    virtual ILoggerPtr GetLogger() = 0;
    virtual QString GetMessage() = 0;
    virtual void SetMessage(const QString& value) = 0;
    virtual DateTime GetTimeStamp() = 0;
    virtual void SetTimeStamp(const DateTime& value) = 0;
    virtual QString GetApplicationName() = 0;
    virtual void SetApplicationName(const QString& value) = 0;
    virtual int32_t GetProcessId() = 0;
    virtual void SetProcessId(int32_t value) = 0;
};

class IAppender
{
public:
    virtual ~IAppender() = default;

    virtual void Configure(const IConfigurationPtr& configuration) = 0;
    virtual void DoAppend(const ILoggingEventPtr& event) = 0;
    virtual void SetThreshold(TLogLevel level) = 0;
};

class ILayout
{
public:
    virtual ~ILayout() = default;

    virtual QString Format(const ILoggingEventPtr& event) = 0;
};

// ---- Events -------------------------------------------------------------------------

class TLoggingEvent : public ILoggingEvent
{
public:
    // Time stamp now; application and computer names empty, process id -1.
    TLoggingEvent(ILoggerPtr logger, const std::exception* exception, IBundlePtr data, QString message,
                  TLogLevel level);
    static std::shared_ptr<TLoggingEvent> Create(ILoggerPtr logger, const std::exception* exception,
                                                 IBundlePtr data, QString message, TLogLevel level);

    QString GetComputerName() override { return m_computerName; }
    void SetComputerName(const QString& value) override { m_computerName = value; }
    IBundlePtr GetData() override { return m_data; }
    void SetData(const IBundlePtr& value) override { m_data = value; }
    const std::exception* GetException() override { return m_exception; }
    void SetException(const std::exception* value) override { m_exception = value; }
    TLogLevel GetLevel() override { return m_level; }
    void SetLevel(TLogLevel value) override { m_level = value; }
    ILoggerPtr GetLogger() override { return m_logger; }
    QString GetMessage() override { return m_message; }
    void SetMessage(const QString& value) override { m_message = value; }
    DateTime GetTimeStamp() override { return m_timeStamp; }
    void SetTimeStamp(const DateTime& value) override { m_timeStamp = value; }
    QString GetApplicationName() override { return m_applicationName; }
    void SetApplicationName(const QString& value) override { m_applicationName = value; }
    int32_t GetProcessId() override { return m_processId; }
    void SetProcessId(int32_t value) override { m_processId = value; }

private:
    ILoggerPtr m_logger;
    TLogLevel m_level;
    QString m_message;
    const std::exception* m_exception;
    DateTime m_timeStamp;
    IBundlePtr m_data;
    QString m_applicationName;
    QString m_computerName;
    int32_t m_processId = -1;
};

// ---- Logger -------------------------------------------------------------------------

// Always held by a shared_ptr (events keep a reference to their logger).
class TLogger : public ILogger, public std::enable_shared_from_this<TLogger>
{
public:
    // Without a configuration: level OFF, no appenders. With one: see the keys "level",
    // "stack_trace_enabled" and "appender". An invalid level raises EArgumentoInvalido
    // "LogLevel inválido"; an appender that cannot be built is reported through the
    // exception presenter and left out.
    explicit TLogger(const IConfigurationPtr& configuration);
    ~TLogger() override;
    static std::shared_ptr<TLogger> Create(const IConfigurationPtr& configuration);

    TAppenderList& GetAppenders() override { return m_appenders; }
    void SetLevel(TLogLevel level) override { m_level.store(level, std::memory_order_relaxed); }
    bool IsEnabledFor(TLogLevel level) override { return level <= m_level.load(std::memory_order_relaxed); }
    bool GetStackTraceEnabled() override { return m_stackTraceEnabled.load(std::memory_order_relaxed); }
    void SetStackTraceEnabled(bool on) override { m_stackTraceEnabled.store(on, std::memory_order_relaxed); }
    void Enter(const QString& name) override;
    void Leave() override;
    void LogEvent(const ILoggingEventPtr& event) override;
    void Log(TLogLevel level, const QString& message, const IBundlePtr& data = nullptr) override;
    void Debug(const QString& message, const IBundlePtr& data = nullptr) override;
    void Debug2(const QString& message, const IBundlePtr& data = nullptr) override;
    void Info(const QString& message, const IBundlePtr& data = nullptr) override;
    void Warn(const QString& message, const IBundlePtr& data = nullptr) override;
    void Error(const QString& message, const IBundlePtr& data = nullptr) override;
    void Fatal(const QString& message, const IBundlePtr& data = nullptr) override;
    void DebugFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void Debug2Fmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void InfoFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void WarnFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void ErrorFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void FatalFmt(const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data = nullptr) override;
    void LogException(const std::exception& e, const IBundlePtr& data = nullptr) override;
    int GetDepth() override;
    bool GetPropagateErrors() override { return m_propagateErrors.load(std::memory_order_relaxed); }
    void SetPropagateErrors(bool on) override { m_propagateErrors.store(on, std::memory_order_relaxed); }

private:
    void LogFmt(TLogLevel level, const QString& format, const std::vector<FmtArg>& args, const IBundlePtr& data);
    void AddDepth(int delta);

    TAppenderList m_appenders;
    std::atomic<TLogLevel> m_level{LogLevel::Off};
    std::atomic<bool> m_stackTraceEnabled{false};
    std::atomic<bool> m_propagateErrors{false};
    // Key of this logger in each thread's depth table (never reused, unlike an address).
    const uint64_t m_id;
    // Filled into every event; read once, they do not change while the program runs.
    QString m_applicationName;
    QString m_computerName;
    int32_t m_processId;
};

// ---- Appenders ----------------------------------------------------------------------

class TCustomAppender : public IAppender
{
public:
    // Serialised per appender: the threshold test and Append run under its lock, which
    // is released also when Append raises.
    void DoAppend(const ILoggingEventPtr& event) override;
    void SetThreshold(TLogLevel level) override { m_threshold.store(level, std::memory_order_relaxed); }

protected:
    // Writes one event.
    virtual void Append(const ILoggingEventPtr& event) = 0;

private:
    std::mutex m_lock;
    std::atomic<TLogLevel> m_threshold{LogLevel::All};
};

class TFileAppender : public TCustomAppender
{
public:
    static IAppenderPtr Create();

    // Keys "FileName", "MaxFileSize" (megabytes), "Layout", "Layout.Pattern",
    // "Threshold"; raises "LogLevel inválido" for an invalid threshold.
    void Configure(const IConfigurationPtr& configuration) override;

protected:
    // Raises EFileError when the file cannot be opened or written.
    void Append(const ILoggingEventPtr& event) override;

private:
    void RollOver();

    QString m_fileName;
    int64_t m_maxFileSize = 0; // bytes; zero or less: no rollover
    ILayoutPtr m_layout;
};

// ---- Layouts ------------------------------------------------------------------------

class TCustomLayout : public ILayout
{
};

// "dd/mm/yyyy hh:nn:ss,zzz [LEVEL] message" and CR LF.
class TSimpleLayout : public TCustomLayout
{
public:
    QString Format(const ILoggingEventPtr& event) override;
};

// Tokens: %m message (indented two spaces per Enter depth), %p level, %e exception,
// %C computer, %E application, %D data lines, %P process id, %d{date format} time
// stamp, %n CR LF; flags and widths as in core::Format ("%-8p", "%5P").
class TPatternLayout : public TCustomLayout
{
public:
    // A blank pattern means "%m%n".
    explicit TPatternLayout(const QString& pattern);

    QString Format(const ILoggingEventPtr& event) override;

private:
    QString m_pattern;    // compiled, with "%d" standing for the time stamp
    QString m_dateFormat; // empty: short date and long time
    QStringList m_pieces; // the compiled pattern split at "%d"
};

// ---- Routines -----------------------------------------------------------------------

inline const QString kDefaultLogPattern = QStringLiteral("%d{dd/mm/yyyy hh:nn:ss,zzz} [%5p] [%5P] %m%n%D");

// The name of a level; empty above 7.
QString LogLevelToStr(TLogLevel level);
// The level of a name, ignoring case; anything else, "OFF" included, raises
// EArgumentoInvalido "LogLevel inválido".
TLogLevel StrToLogLevel(const QString& text);
QString GetLocalComputerName();

// An appender class is the function that makes a new instance of it.
using TAppenderClass = std::function<IAppenderPtr()>;

// Names are compared ignoring case; a second entry under the same name raises EListError.
void RegisterAppender(const QString& name, const TAppenderClass& appenderClass);
// The class, or an empty function when the name is not registered.
TAppenderClass FindAppenderClass(const QString& name);
// Raises EArgumentoInvalido `Appender "%s" is not registered`.
IAppenderPtr CreateAppender(const QString& name);

// A new logger on the configuration (may be null) with "logger.conf" of the program
// folder merged into it; the caller's own "appender.<name>.FileName" keys are kept, so a
// private logger keeps its own file. Raises what the creation raises.
ILoggerPtr CreateLogger(const IConfigurationPtr& configuration = nullptr);

// The process-wide logger, created on the first call. Never raises: when "logger.conf"
// is rejected, the logger is built from the defaults and its first line (ERROR) says why.
ILoggerPtr Logger();

// Logs a method's entry now and its exit when the scope ends, however it ends.
class TEntradaMetodo
{
public:
    explicit TEntradaMetodo(const QString& nome) { Logger()->Enter(nome); }
    ~TEntradaMetodo() { Logger()->Leave(); }
    TEntradaMetodo(const TEntradaMetodo&) = delete;
    TEntradaMetodo& operator=(const TEntradaMetodo&) = delete;
};
// Releases the process-wide logger at program end; a later Logger() builds a new one.
void ShutdownLogger();

// Shows an exception to the operator (the appender that could not be built while a
// logger was being created). The default writes "caption: message" to stderr; the
// shell installs its dialog. An empty function restores the default.
using TExceptionPresenter = std::function<void(const QString& caption, const QString& message)>;
void SetExceptionPresenter(TExceptionPresenter presenter);
void PresentException(const QString& caption, const QString& message);

} // namespace core
