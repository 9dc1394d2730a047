// Logging: levels, layouts, the file appender on real files, logger creation from
// "logger.conf", the process-wide logger and logging from several threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/AppPaths.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"

using namespace core;

namespace {

// Turns Qt text into a UTF-8 std::string, so a failed gtest comparison prints readable text and
// accented letters compare byte for byte with the literals.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The length is given because the constant stands for exactly these three bytes, the UTF-8 byte
// order mark expected once at the start of each log file.
const QByteArray kBom("\xEF\xBB\xBF", 3);

// Returns the raw content. A file that cannot be opened and an empty file both give an empty
// array, so tests that need to tell them apart ask QFileInfo::exists instead. The file is opened
// without text mode, which leaves the CR LF pairs visible to the comparisons.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The lines of a log file without its mark and without the last CR LF.
QStringList LogLines(const QString& path)
{
    QByteArray bytes = ReadBytes(path);
    if (bytes.startsWith(kBom))
        bytes.remove(0, 3);
    // A file that ends in CR LF splits into one empty piece too many: "a\r\nb\r\n" gives "a", "b"
    // and "". Just that one piece is dropped below, so a blank line really written at the end
    // still shows up, and an empty file gives an empty list.
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Replaces the whole file with the bytes as given, so callers spell out their own CR LF. The
// ASSERT needs a function returning void, and on failure it leaves this helper but not the test
// that called it.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Builds a configuration in memory from name and value pairs, so a test can create a logger
// without writing a logger.conf.
std::shared_ptr<TConfiguration> Config(std::initializer_list<std::pair<const char*, QString>> entries)
{
    auto c = TConfiguration::Create();
    for (const auto& [name, value] : entries)
        c->SetString(QString::fromUtf8(name), value);
    return c;
}

// A second name for the file appender, so one logger can hold two of them.
const QString kSecond = QStringLiteral("SegundoArquivo");
void RegisterSecondAppender()
{
    // The registry outlives a single test and rejects a name it already holds with EListError, so
    // the second test to call this in the same process must skip the registration.
    if (!FindAppenderClass(kSecond))
        RegisterAppender(kSecond, &TFileAppender::Create);
}

// Runs `f` and returns the message of the expected exception type E. Another standard exception,
// or none, comes back as a marked text, so the caller's comparison fails showing what really
// happened. The handler for E has to stay first, because the std::exception one would also catch
// types derived from it.
template <typename E, typename F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return ExceptionMessage(e);
    } catch (const std::exception& e) {
        return QStringLiteral("<other exception: %1>").arg(ExceptionMessage(e));
    }
    return QStringLiteral("<no exception>");
}

// Every test works in a fresh folder that stands in for the program folder, with the
// process-wide logger released and the exception presenter recording what it shows.
class LoggerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv gives an empty array both for an unset variable and for one set to nothing; the
        // flag keeps the two apart, so TearDown can restore the right one.
        m_hadHome = qEnvironmentVariableIsSet("PDV_HOME");
        m_oldHome = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", m_dir.path().toUtf8());
        // Releases a logger left by earlier code, so the next Logger() call builds a new one under
        // this test's folder.
        ShutdownLogger();
        // The lambda holds `this`, so it must be taken out again in TearDown before the fixture is
        // destroyed.
        SetExceptionPresenter([this](const QString& caption, const QString& message) { m_shown << message; });
    }

    void TearDown() override
    {
        // The logger goes first, while the temporary folder still exists; the folder is removed
        // later, when m_dir is destroyed with the fixture.
        ShutdownLogger();
        SetExceptionPresenter(nullptr);
        if (m_hadHome)
            qputenv("PDV_HOME", m_oldHome);
        else
            qunsetenv("PDV_HOME");
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The program path with ".log" in place of its extension.
    static QString DefaultLog()
    {
        const QString program = ProgramFilePath();
        const QFileInfo info(program);
        const QString name = info.fileName();
        // The dot is searched in the file name alone, so dots in folder names do no harm:
        // "/tmp/a.b/pdv" becomes "/tmp/a.b/pdv.log", and "pdv.exe" becomes "pdv.log".
        const qsizetype dot = name.lastIndexOf(u'.');
        return info.path() + u'/' + (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".log");
    }

    // A logger with one file appender on `file` under the pattern "%m%n".
    std::shared_ptr<TLogger> PlainLogger(const QString& file, const QString& level = QStringLiteral("ALL"))
    {
        // The pattern carries no time or process number, so tests can compare whole files exactly.
        // There is no "appender" entry: the tests count on FileAppender being used when none is
        // named.
        return TLogger::Create(Config({{"level", level},
                                       {"appender.FileAppender.FileName", file},
                                       {"appender.FileAppender.Layout.Pattern", QStringLiteral("%m%n")}}));
    }

    QTemporaryDir m_dir;
    bool m_hadHome = false;
    QByteArray m_oldHome;
    // The messages passed to the exception presenter, in order and without their captions. Tests
    // compare the whole list, so an unexpected message fails them too.
    QStringList m_shown;
};

// ---- Levels -------------------------------------------------------------------------

TEST(LoggerLevelTest, NamesAndNumbers)
{
    // The position in the array is the level's number, from 0 for OFF to 7 for ALL. A higher
    // number means more detail, which is what the filtering tests below build on.
    const char* names[] = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "DEBUG2", "ALL"};
    for (int level = 0; level <= 7; ++level)
        EXPECT_EQ(S(LogLevelToStr(static_cast<TLogLevel>(level))), names[level]);
    // Numbers outside the range give an empty name and no exception.
    EXPECT_TRUE(LogLevelToStr(8).isEmpty());
    EXPECT_TRUE(LogLevelToStr(255).isEmpty());

    const struct
    {
        const char* text;
        TLogLevel level;
    } accepted[] = {{"FATAL", 1}, {"error", 2}, {"Warn", 3}, {"INFO", 4},
                    {"debug", 5}, {"debug2", 6}, {"DeBuG2", 6}, {"all", 7}};
    // Parsing ignores case. Together with the loop above it shows that levels 1 to 7 survive the
    // trip from number to text and back.
    for (const auto& c : accepted)
        EXPECT_EQ(StrToLogLevel(QString::fromUtf8(c.text)), c.level) << c.text;

    // OFF has a name but is refused as input, so level 0 cannot be reached through text.
    // Surrounding spaces are not trimmed here and digits are not taken as levels.
    for (const char* text : {"OFF", "off", "", " INFO", "TRACE", "4"})
        EXPECT_EQ(S(MessageOf<EArgumentoInvalido>([&] { StrToLogLevel(QString::fromUtf8(text)); })),
                  "LogLevel inválido")
            << text;
}

TEST(LoggerLevelTest, ExceptionClassNameDropsTheNamespace)
{
    EXPECT_EQ(S(ExceptionClassName(EValidationError(QStringLiteral("x")))), "EValidationError");
    EXPECT_EQ(S(ExceptionClassName(ERecNotFoundError(QStringLiteral("x")))), "ERecNotFoundError");
    EXPECT_EQ(S(ExceptionClassName(std::runtime_error("x"))), "runtime_error");
    // The dynamic class counts, not the static one.
    const Exception& base = EArgumentoInvalido(QStringLiteral("x"));
    EXPECT_EQ(S(ExceptionClassName(base)), "EArgumentoInvalido");
}

// ---- Layouts ------------------------------------------------------------------------

class LoggerLayoutTest : public ::testing::Test
{
protected:
    // 05/03/2024 14:07:09,042 from "caixa01", process 42.
    static ILoggingEventPtr Event(TLogLevel level, const QString& message, const std::exception* e = nullptr,
                                  IBundlePtr data = nullptr)
    {
        // The event belongs to no logger. Time, computer, application and process number are then
        // overwritten with fixed values, so the expected texts do not depend on the machine or the
        // moment of the run.
        auto ev = TLoggingEvent::Create(nullptr, e, std::move(data), message, level);
        ev->SetTimeStamp(DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 42));
        ev->SetComputerName(QStringLiteral("caixa01"));
        ev->SetApplicationName(QStringLiteral("/opt/pdv/pdv"));
        ev->SetProcessId(42);
        return ev;
    }
};

TEST_F(LoggerLayoutTest, PatternTokens)
{
    // Event receives the address of this object, so it is declared outside the loop and outlives
    // each event built from it.
    const EValidationError error(QStringLiteral("Quantidade inválida"));
    auto data = TBundle::Create();
    data->SetString(QStringLiteral("cupom"), QStringLiteral("123"));
    data->SetString(QStringLiteral("valor"), QStringLiteral("10,50"));

    // A width pads on the left, "[%5p]" giving "[ INFO]", and a negative width pads on the right.
    // "%n" is CR LF, "%D" prints one name=value line for each data entry, and "%e" and "%D" become
    // empty when the event has no exception or data.
    const struct
    {
        const char* pattern;
        TLogLevel level;
        const char* message;
        bool withException;
        bool withData;
        const char* expected;
    } cases[] = {
        {"%d{dd/mm/yyyy hh:nn:ss,zzz} [%5p] [%5P] %m%n%D", 4, "Venda aberta", false, false,
         "05/03/2024 14:07:09,042 [ INFO] [   42] Venda aberta\r\n"},
        {"%d{dd/mm/yyyy hh:nn:ss,zzz} [%5p] [%5P] %m%n%D", 4, "Venda aberta", false, true,
         "05/03/2024 14:07:09,042 [ INFO] [   42] Venda aberta\r\ncupom=123\r\nvalor=10,50\r\n"},
        // A name longer than the width is printed whole.
        {"[%5p]", 6, "x", false, false, "[DEBUG2]"},
        {"[%-8p]", 4, "x", false, false, "[INFO    ]"},
        {"[%8p]", 3, "x", false, false, "[    WARN]"},
        {"%C|%E|%P", 2, "x", false, false, "caixa01|/opt/pdv/pdv|42"},
        {"%m / %e", 2, "falhou", true, false, "falhou / EValidationError: Quantidade inválida"},
        {"%m / [%e]", 2, "falhou", false, false, "falhou / []"},
        // The same token twice; "%n" anywhere.
        {"%m-%m%n", 4, "ab", false, false, "ab-ab\r\n"},
        // Blank patterns print the message and CR LF only.
        {"", 4, "só a mensagem", false, false, "só a mensagem\r\n"},
        {"   ", 4, "só a mensagem", false, false, "só a mensagem\r\n"},
        // Date formats: braces, the platform's default form, and the last token deciding.
        {"%d{yyyy-mm-dd}", 4, "x", false, false, "2024-03-05"},
        {"%d", 4, "x", false, false, "05/03/2024 14:07:09"},
        {"%d{hh:nn} %d{yyyy}", 4, "x", false, false, "2024 2024"},
        {"%d{yyyy} %d", 4, "x", false, false, "05/03/2024 14:07:09 05/03/2024 14:07:09"},
        // The message is an argument, never part of the format.
        {"%m", 4, "100% de 50%s %d %% %0:s", false, false, "100% de 50%s %d %% %0:s"},
    };
    for (const auto& c : cases) {
        // A new layout for each case, because a pattern has a single date format shared by all its
        // "%d" tokens: "%d{hh:nn} %d{yyyy}" prints "2024 2024". A reused object could mix up the
        // cases.
        TPatternLayout layout(QString::fromUtf8(c.pattern));
        const auto ev = Event(c.level, QString::fromUtf8(c.message), c.withException ? &error : nullptr,
                              c.withData ? data : nullptr);
        EXPECT_EQ(S(layout.Format(ev)), c.expected) << "pattern: " << c.pattern;
    }
}

TEST_F(LoggerLayoutTest, SimpleLayout)
{
    TSimpleLayout layout;
    // This layout has a fixed form: the time with milliseconds, the level without padding, the
    // message and CR LF. Percent signs in the message must come through untouched.
    EXPECT_EQ(S(layout.Format(Event(2, QStringLiteral("Falha 100% %s")))),
              "05/03/2024 14:07:09,042 [ERROR] Falha 100% %s\r\n");
    EXPECT_EQ(S(layout.Format(Event(6, QStringLiteral("x")))), "05/03/2024 14:07:09,042 [DEBUG2] x\r\n");
}

// ---- Registry -----------------------------------------------------------------------

TEST(LoggerRegistryTest, RegisterFindCreate)
{
    // Looking up a name ignores case and answers false for an unknown one, whereas creating an
    // appender by an unknown name throws with that name in the message.
    EXPECT_TRUE(FindAppenderClass(QStringLiteral("FileAppender")));
    EXPECT_TRUE(FindAppenderClass(QStringLiteral("fileappender")));
    EXPECT_FALSE(FindAppenderClass(QStringLiteral("Nada")));
    EXPECT_TRUE(std::dynamic_pointer_cast<TFileAppender>(CreateAppender(QStringLiteral("FILEAPPENDER"))));
    EXPECT_EQ(S(MessageOf<EArgumentoInvalido>([] { CreateAppender(QStringLiteral("Nada")); })),
              "Appender \"Nada\" is not registered");
    // A second entry under the same name, in any case, is rejected.
    EXPECT_THROW(RegisterAppender(QStringLiteral("FILEAPPENDER"), &TFileAppender::Create), EListError);
}

// ---- The file appender on real files --------------------------------------------------

TEST_F(LoggerFileTest, DefaultLoggerWritesErrorAndInfoOnlyOnceRaised)
{
    // The new folder has no logger.conf, so this logger runs on the defaults. Its level stops at
    // ERROR, which is why "antes" is missing from the file; after the change to INFO, "depois" is
    // written and the Debug line is still dropped.
    ILoggerPtr logger = Logger();
    logger->Info(QStringLiteral("antes"));
    logger->Error(QStringLiteral("erro de leitura"));
    logger->SetLevel(StrToLogLevel(QStringLiteral("INFO")));
    logger->Info(QStringLiteral("depois"));
    logger->Debug(QStringLiteral("detalhe"));

    const QStringList lines = LogLines(DefaultLog());
    ASSERT_EQ(lines.size(), 2) << S(lines.join(u'|'));
    // Padded to five places like "[%5P]"; a longer process number is simply printed whole on both
    // sides of the comparison.
    const QString pid = QStringLiteral("[%1]").arg(QCoreApplication::applicationPid(), 5);
    const QRegularExpression stamp(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d,\d{3} )"));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << S(lines[0]);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" [ERROR] ") + pid + QStringLiteral(" erro de leitura"))) << S(lines[0]);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" [ INFO] ") + pid + QStringLiteral(" depois"))) << S(lines[1]);
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(LoggerFileTest, MarkOnlyAtStartOfNewFileAndTextInUtf8)
{
    const QString file = Path(QStringLiteral("acentos.log"));
    // The logger is a temporary that is released at the end of the statement, so the next one
    // really starts on a file that already has content.
    PlainLogger(file)->Info(QStringLiteral("Operação não concluída: café, pão"));
    // A second logger on the same, now existing, file adds no second mark.
    PlainLogger(file)->Info(QStringLiteral("ÀÉÎÕÜ ç"));

    const QByteArray expected =
        kBom + QStringLiteral("Operação não concluída: café, pão\r\nÀÉÎÕÜ ç\r\n").toUtf8();
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(ReadBytes(file).count(kBom), 1);
}

TEST_F(LoggerFileTest, LevelAndThresholdFilterPerAppender)
{
    RegisterSecondAppender();
    const QString all = Path(QStringLiteral("todos.log"));
    const QString warn = Path(QStringLiteral("avisos.log"));
    // The spaces around the names in the "appender" list must be ignored, or neither appender
    // would be found. The first section names no layout and still uses its pattern; the second
    // spells the layout's name in lower case.
    auto logger = TLogger::Create(Config({{"level", QStringLiteral("DEBUG")},
                                          {"appender", QStringLiteral(" FileAppender , ") + kSecond},
                                          {"appender.FileAppender.FileName", all},
                                          {"appender.FileAppender.Layout.Pattern", QStringLiteral("%p %m%n")},
                                          {"appender.SegundoArquivo.FileName", warn},
                                          {"appender.SegundoArquivo.Layout", QStringLiteral("patternlayout")},
                                          {"appender.SegundoArquivo.Layout.Pattern", QStringLiteral("%p %m%n")},
                                          {"appender.SegundoArquivo.Threshold", QStringLiteral("warn")}}));
    ASSERT_EQ(logger->GetAppenders().Count(), 2);
    EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Debug));
    EXPECT_FALSE(logger->IsEnabledFor(LogLevel::Debug2));
    logger->Debug2(QStringLiteral("abaixo do nível"));
    logger->Debug(QStringLiteral("d"));
    logger->Info(QStringLiteral("i"));
    logger->Warn(QStringLiteral("w"));
    logger->Fatal(QStringLiteral("f"));

    // Two filters apply in turn. The logger's level DEBUG (5) drops the Debug2 line (6) for both
    // files; the second appender's threshold WARN (3) then lets through just Warn (3) and Fatal
    // (1), not Debug (5) or Info (4).
    EXPECT_EQ(LogLines(all), QStringList({"DEBUG d", "INFO i", "WARN w", "FATAL f"}));
    EXPECT_EQ(LogLines(warn), QStringList({"WARN w", "FATAL f"}));
    logger->SetLevel(LogLevel::Info);
    EXPECT_FALSE(logger->IsEnabledFor(LogLevel::Debug));
    EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Info));
    EXPECT_TRUE(logger->IsEnabledFor(LogLevel::Fatal));
}

TEST_F(LoggerFileTest, LayoutChoice)
{
    const struct
    {
        const char* layout;
        bool writes;
        const char* tail;
    } cases[] = {{"SimpleLayout", true, " [ERROR] aviso"},
                 {"simplelayout", true, " [ERROR] aviso"},
                 {"PatternLayout", true, "aviso"},
                 // Any other name: the appender has no layout and writes nothing.
                 {"XmlLayout", false, ""}};
    int n = 0;
    for (const auto& c : cases) {
        // One file per case, so the existence check below cannot be satisfied by an earlier case.
        const QString file = Path(QStringLiteral("layout%1.log").arg(++n));
        // The pattern is set even for SimpleLayout, whose expected tail " [ERROR] aviso" shows
        // that it takes no notice of it.
        auto logger = TLogger::Create(Config({{"appender.FileAppender.FileName", file},
                                              {"appender.FileAppender.Layout", QString::fromUtf8(c.layout)},
                                              {"appender.FileAppender.Layout.Pattern", QStringLiteral("%m%n")}}));
        logger->Error(QStringLiteral("aviso"));
        // Without a layout the file must not even be created, so a leftover empty file or a lone
        // mark would fail here.
        EXPECT_EQ(QFileInfo::exists(file), c.writes) << c.layout;
        if (c.writes) {
            const QStringList lines = LogLines(file);
            ASSERT_EQ(lines.size(), 1) << c.layout;
            EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(c.tail))) << S(lines[0]);
        }
    }
}

TEST_F(LoggerFileTest, RolloverPastOneMegabyte)
{
    const QString file = Path(QStringLiteral("caixa.log"));
    auto logger = TLogger::Create(Config({{"appender.FileAppender.FileName", file},
                                          {"appender.FileAppender.MaxFileSize", QStringLiteral("1")},
                                          {"appender.FileAppender.Layout.Pattern", QStringLiteral("%m%n")}}));
    const QString line(1000, u'x');
    // Each line takes 1002 bytes with its CR LF, after a 3-byte mark. After 1046 lines the file
    // has 1,048,095 bytes, still within 1,048,576, so one more is written and the loop ends at
    // 1047 lines and 1,049,097 bytes. The loop needs each line to be on disk when Error returns,
    // since it reads the size from the file system.
    int written = 0;
    // The size is tested before each write: the line that carries the file past the
    // limit still lands in it.
    while (QFileInfo(file).size() <= 1048576) {
        logger->Error(line);
        ++written;
    }
    const qint64 fullSize = QFileInfo(file).size();
    // Still one file although the limit has been passed: the rollover waits for the next write.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);

    logger->Error(QStringLiteral("primeira do novo arquivo"));

    // "caixa.*.log" needs a part between two dots, so it matches the renamed file and not the
    // current "caixa.log".
    const QStringList rolled =
        QDir(m_dir.path()).entryList({QStringLiteral("caixa.*.log")}, QDir::Files);
    ASSERT_EQ(rolled.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^caixa\.\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.log$)"))
                    .match(rolled[0])
                    .hasMatch())
        << S(rolled[0]);
    const QString old = Path(rolled[0]);
    // The old file must keep its full size and line count, which shows that it was renamed whole
    // and that the line causing the rollover went to the new file.
    EXPECT_EQ(QFileInfo(old).size(), fullSize);
    EXPECT_EQ(LogLines(old).size(), written);
    EXPECT_EQ(ReadBytes(file), kBom + QByteArray("primeira do novo arquivo\r\n"));
}

TEST_F(LoggerFileTest, NoRolloverWithZero)
{
    const QString file = Path(QStringLiteral("caixa.log"));
    auto logger = TLogger::Create(Config({{"appender.FileAppender.FileName", file},
                                          {"appender.FileAppender.MaxFileSize", QStringLiteral("0")},
                                          {"appender.FileAppender.Layout.Pattern", QStringLiteral("%m%n")}}));
    const QString line(1000, u'y');
    // Goes about twenty lines past the point where a limit of 1 would have rolled over, so zero is
    // shown to switch the limit off.
    while (QFileInfo(file).size() <= 1048576 + 20000)
        logger->Error(line);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"caixa.log"}));
}

TEST_F(LoggerFileTest, EnterAndLeaveIndent)
{
    const QString file = Path(QStringLiteral("trace.log"));
    auto logger = PlainLogger(file, QStringLiteral("DEBUG"));
    logger->Info(QStringLiteral("tracing off"));
    // With tracing off, Enter and Leave write nothing and leave the depth alone, so the calls need
    // no condition around them.
    logger->Enter(QStringLiteral("Ignorado"));
    EXPECT_EQ(logger->GetDepth(), 0);
    logger->Leave();
    EXPECT_EQ(logger->GetDepth(), 0);

    logger->SetStackTraceEnabled(true);
    // Enter writes its line at the current depth and then goes one deeper; Leave comes back first
    // and then writes "<-". So "TVenda.Pagar()" and its "<-" both stand at two spaces, and
    // "pagamento" between them at four.
    logger->Enter(QStringLiteral("TVenda.Fechar"));
    logger->Info(QStringLiteral("item"));
    logger->Enter(QStringLiteral("TVenda.Pagar"));
    logger->Info(QStringLiteral("pagamento"));
    // Another thread's lines are not indented by this thread's Enter.
    std::thread([&] { logger->Info(QStringLiteral("outra thread")); }).join();
    logger->Leave();
    logger->Leave();
    EXPECT_EQ(logger->GetDepth(), 0);
    // A Leave without its Enter: negative depth, no indentation, no failure.
    logger->Leave();
    EXPECT_EQ(logger->GetDepth(), -1);
    logger->Info(QStringLiteral("sem recuo"));

    EXPECT_EQ(LogLines(file), QStringList({"tracing off", "TVenda.Fechar()", "  item", "  TVenda.Pagar()",
                                           "    pagamento", "outra thread", "  <-", "<-", "<-", "sem recuo"}));
}

TEST_F(LoggerFileTest, FormattedVariants)
{
    const QString file = Path(QStringLiteral("fmt.log"));
    auto logger = PlainLogger(file);
    logger->InfoFmt(QStringLiteral("Total %.2f em %d itens (%s)"), {12.5, 3, QStringLiteral("50%")});
    logger->ErrorFmt(QStringLiteral("[%5s]"), {"ab"});
    // A format that does not match its arguments is no reason to stop the caller.
    EXPECT_NO_THROW(logger->WarnFmt(QStringLiteral("%d"), {QStringLiteral("texto")}));
    logger->SetPropagateErrors(true);
    EXPECT_THROW(logger->WarnFmt(QStringLiteral("%d"), {QStringLiteral("texto")}), EConvertError);
    // Decimals are printed with a comma, and the "%" inside an argument is not read as a format.
    // Neither mismatched call adds a line, whether its error was swallowed or thrown.
    EXPECT_EQ(LogLines(file), QStringList({"Total 12,50 em 3 itens (50%)", "[   ab]"}));
}

TEST_F(LoggerFileTest, LogExceptionWritesClassAndMessageAtError)
{
    const QString file = Path(QStringLiteral("exc.log"));
    auto logger = TLogger::Create(Config({{"level", QStringLiteral("ERROR")},
                                          {"appender.FileAppender.FileName", file},
                                          {"appender.FileAppender.Layout.Pattern", QStringLiteral("%p %m|%e%n")}}));
    // The message that LogException builds is already class and text, and "%e" prints the same
    // from the exception itself, so the pair appears on both sides of the bar. The second call
    // shows that exceptions from the standard library work as well.
    logger->LogException(EValidationError(QStringLiteral("CPF inválido")));
    logger->LogException(std::runtime_error("falha"));
    EXPECT_EQ(LogLines(file), QStringList({"ERROR EValidationError: CPF inválido|EValidationError: CPF inválido",
                                           "ERROR runtime_error: falha|runtime_error: falha"}));
}

TEST_F(LoggerFileTest, UnwritableFileIsSwallowedUnlessPropagating)
{
    RegisterSecondAppender();
    const QString good = Path(QStringLiteral("bom.log"));
    // The failing appender is listed first on purpose: its folder does not exist and is not
    // created. With the order reversed, the good file would be written in both modes and the test
    // would show nothing.
    auto logger = TLogger::Create(
        Config({{"appender", QStringLiteral("FileAppender,") + kSecond},
                {"appender.FileAppender.FileName", Path(QStringLiteral("pasta-que-nao-existe/caixa.log"))},
                {"appender.SegundoArquivo.FileName", good},
                {"appender.SegundoArquivo.Layout.Pattern", QStringLiteral("%m%n")}}));
    ASSERT_EQ(logger->GetAppenders().Count(), 2);

    EXPECT_FALSE(logger->GetPropagateErrors());
    EXPECT_NO_THROW(logger->Error(QStringLiteral("um")));
    EXPECT_EQ(LogLines(good), QStringList({"um"}));

    // Propagating: the failure leaves at once and the appender after it is not served.
    logger->SetPropagateErrors(true);
    EXPECT_THROW(logger->Error(QStringLiteral("dois")), EFileError);
    EXPECT_EQ(LogLines(good), QStringList({"um"}));
}

TEST_F(LoggerFileTest, ConcurrentThreadsLoseAndInterleaveNoLine)
{
    // Enough text to pass the 1 MiB limit once while the threads are writing.
    const QString file = Path(QStringLiteral("threads.log"));
    auto logger = TLogger::Create(Config({{"level", QStringLiteral("INFO")},
                                          {"appender.FileAppender.FileName", file},
                                          {"appender.FileAppender.MaxFileSize", QStringLiteral("1")},
                                          {"appender.FileAppender.Layout.Pattern", QStringLiteral("%m%n")}}));
    constexpr int kThreads = 8;
    // A line takes 312 to 314 bytes, depending on the digits of `i`. The 4000 lines add up to
    // 1,255,120 bytes, which is past the limit of 1,048,576 once but far from twice, hence the two
    // files expected below. Changing these counts or the padding can change the number of files.
    constexpr int kLines = 500;
    const QString padding(300, u'.');
    // Thread and index make each text unique, and the closing "fim" exposes a line that was cut
    // short.
    auto text = [&](int t, int i) { return QStringLiteral("t%1 n%2 %3 fim").arg(t).arg(i).arg(padding); };
    std::vector<std::thread> threads;
    // `t` is copied because the loop goes on changing it while the threads run; the rest is
    // captured by reference and stays alive until the joins below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                logger->Info(text(t, i));
        });
    for (auto& th : threads)
        th.join();

    const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("threads*.log")}, QDir::Files);
    EXPECT_EQ(files.size(), 2);
    // A multiset keeps repeats, so a line written twice is noticed where a plain set would hide
    // it.
    std::multiset<QString> seen;
    for (const QString& name : files) {
        const QByteArray bytes = ReadBytes(Path(name));
        EXPECT_TRUE(bytes.startsWith(kBom)) << S(name);
        EXPECT_EQ(bytes.count(kBom), 1) << S(name);
        for (const QString& line : LogLines(Path(name)))
            seen.insert(line);
    }
    // The total and the count of each text work together: 4000 entries with each expected text
    // present exactly once leave no room for a fragment or two lines run into one.
    ASSERT_EQ(seen.size(), size_t(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(seen.count(text(t, i)), 1u) << t << " " << i;
}

// ---- Logger creation and logger.conf ------------------------------------------------------

TEST_F(LoggerFileTest, WithoutConfigurationNothingIsWritten)
{
    // A null configuration is accepted and gives a logger without appenders, so even a Fatal
    // message goes nowhere and raises nothing.
    auto logger = TLogger::Create(nullptr);
    EXPECT_EQ(logger->GetAppenders().Count(), 0);
    EXPECT_FALSE(logger->GetStackTraceEnabled());
    logger->Fatal(QStringLiteral("nada"));
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LoggerFileTest, LevelFromLoggerConf)
{
    // No FileName is given, so the output goes to the default log beside the program name.
    WriteText(Path(QStringLiteral("logger.conf")),
              "level=debug2\r\nstack_trace_enabled=true\r\nappender.FileAppender.Layout.Pattern=%p %m%n\r\n");
    ILoggerPtr logger = CreateLogger();
    EXPECT_TRUE(logger->GetStackTraceEnabled());
    logger->Debug2(QStringLiteral("d2"));
    // All is level 7, above the configured DEBUG2 (6), so used as a message's level it is filtered
    // out like any finer detail.
    logger->Log(LogLevel::All, QStringLiteral("acima"));
    EXPECT_EQ(LogLines(DefaultLog()), QStringList({"DEBUG2 d2"}));
}

TEST_F(LoggerFileTest, OffInLoggerConfIsRejected)
{
    WriteText(Path(QStringLiteral("logger.conf")), "level=OFF\r\n");
    EXPECT_EQ(S(MessageOf<EArgumentoInvalido>([] { CreateLogger(); })), "LogLevel inválido");
    EXPECT_EQ(S(MessageOf<EArgumentoInvalido>([] { TLogger::Create(Config({{"level", QStringLiteral("OFF")}})); })),
              "LogLevel inválido");
    // The level is refused before anything is written, so no log file is left behind.
    EXPECT_FALSE(QFileInfo::exists(DefaultLog()));
}

TEST_F(LoggerFileTest, GlobalLoggerFallsBackToDefaultsWhenConfRejected)
{
    const struct
    {
        const char* name;
        bool asFolder;
        const char* reason;
    } cases[] = {{"invalid level", false, "LogLevel inválido"},
                 // A logger.conf that cannot be read at all.
                 {"unreadable", true, "Não foi possível abrir o arquivo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so each starts by dropping the global logger, the log and
        // the previous logger.conf. That last may be a file or a folder, and each removal simply
        // fails on the other kind.
        ShutdownLogger();
        QFile::remove(DefaultLog());
        const QString conf = Path(QStringLiteral("logger.conf"));
        QFile::remove(conf);
        QDir(m_dir.path()).rmdir(QStringLiteral("logger.conf"));
        if (c.asFolder)
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("logger.conf")));
        else
            WriteText(conf, "level=OFF\r\nappender.FileAppender.FileName=outro.log\r\n");

        ILoggerPtr logger;
        ASSERT_NO_THROW(logger = Logger());
        ASSERT_TRUE(logger);
        EXPECT_EQ(Logger(), logger); // built once, one line about it
        logger->Error(QStringLiteral("seguinte"));
        logger->Info(QStringLiteral("abaixo do nível"));

        // The first line reports why the configuration was refused and the second is the Error
        // call; the Info line is dropped at the default level. Both being in the default log shows
        // that the "outro.log" setting of the refused file is discarded with the rest.
        const QStringList lines = LogLines(DefaultLog());
        ASSERT_EQ(lines.size(), 2) << S(lines.join(u'|'));
        EXPECT_TRUE(lines[0].contains(QStringLiteral("[ERROR]"))) << S(lines[0]);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("logger.conf"))) << S(lines[0]);
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.reason))) << S(lines[0]);
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" seguinte"))) << S(lines[1]);
    }
}

TEST_F(LoggerFileTest, UnregisteredAppenderIsShownAndFileAppenderStillWorks)
{
    WriteText(Path(QStringLiteral("logger.conf")), "appender=FileAppender, Nada\r\n");
    ILoggerPtr logger = Logger();
    // An unknown name costs just that appender: its error goes to the presenter, and the remaining
    // ones are still created and serve the logger.
    EXPECT_EQ(logger->GetAppenders().Count(), 1);
    EXPECT_EQ(m_shown, QStringList({QStringLiteral("Appender \"Nada\" is not registered")}));
    logger->Error(QStringLiteral("ainda grava"));
    const QStringList lines = LogLines(DefaultLog());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ainda grava")));
}

TEST_F(LoggerFileTest, InvalidThresholdLeavesTheAppenderOut)
{
    // A threshold follows the same rule as a level, so OFF is refused, but here the refusal is
    // shown and the appender left out, while a bad "level" makes the creation itself throw.
    auto logger = TLogger::Create(Config({{"appender.FileAppender.Threshold", QStringLiteral("OFF")}}));
    EXPECT_EQ(logger->GetAppenders().Count(), 0);
    EXPECT_EQ(m_shown, QStringList({QStringLiteral("LogLevel inválido")}));
}

TEST_F(LoggerFileTest, PrivateLoggerKeepsItsOwnFile)
{
    WriteText(Path(QStringLiteral("logger.conf")),
              "level=INFO\r\nappender.FileAppender.FileName=" + Path(QStringLiteral("global.log")).toUtf8() +
                  "\r\nappender.FileAppender.Layout.Pattern=%m%n\r\n");
    const QString tefFile = Path(QStringLiteral("tef.log"));
    // This configuration asks for ALL and names its own file but gives no pattern. The bare "tef"
    // expected below shows that the pattern comes from logger.conf, while the private file name
    // wins over the global one.
    auto tefConfig = Config({{"level", QStringLiteral("ALL")}, {"appender.FileAppender.FileName", tefFile}});
    ILoggerPtr tef = CreateLogger(tefConfig);
    tef->Info(QStringLiteral("tef"));
    tef->Debug(QStringLiteral("tef debug")); // the file's level governs private loggers
    Logger()->Info(QStringLiteral("global"));

    EXPECT_EQ(LogLines(tefFile), QStringList({"tef"}));
    EXPECT_EQ(LogLines(Path(QStringLiteral("global.log"))), QStringList({"global"}));
}

TEST_F(LoggerFileTest, GlobalLoggerIsOneInstanceUntilShutdown)
{
    // Sized in advance, so each thread stores into its own element and the vector itself needs no
    // lock.
    std::vector<ILoggerPtr> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = Logger(); });
    for (auto& t : threads)
        t.join();
    for (const auto& l : seen)
        EXPECT_EQ(l, seen[0]);

    ShutdownLogger();
    ILoggerPtr next = Logger();
    // `seen` still holds the first logger, so its address cannot be reused and different pointers
    // really mean a new instance.
    EXPECT_NE(next, seen[0]);
    EXPECT_EQ(Logger(), next);
}

} // namespace
