#pragma once
// A log appender that keeps every event of a test, to check the lines a routine logs.
#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>

#include "core/Logger.h"

// Keeps every log event of the test.
class CapturaLog : public core::IAppender
{
public:
    void Configure(const core::IConfigurationPtr&) override {}
    void SetThreshold(core::TLogLevel) override {}
    void DoAppend(const core::ILoggingEventPtr& event) override
    {
        std::lock_guard lock(m_lock);
        m_linhas.append({event->GetLevel(), event->GetMessage()});
    }
    QList<std::pair<core::TLogLevel, QString>> Linhas() const
    {
        std::lock_guard lock(m_lock);
        return m_linhas;
    }
    bool Contem(core::TLogLevel nivel, const QString& texto) const
    {
        for (const auto& [n, t] : Linhas())
            if (n == nivel && t == texto)
                return true;
        return false;
    }
    // A line of that level holding `trecho`.
    bool ContemTrecho(core::TLogLevel nivel, const QString& trecho) const
    {
        for (const auto& [n, t] : Linhas())
            if (n == nivel && t.contains(trecho))
                return true;
        return false;
    }
    void Limpar()
    {
        std::lock_guard lock(m_lock);
        m_linhas.clear();
    }

private:
    mutable std::mutex m_lock;
    QList<std::pair<core::TLogLevel, QString>> m_linhas;
};

// A fresh process logger that keeps every event in the returned capture; with all levels
// unless the test checks the level the code under test sets.
inline std::shared_ptr<CapturaLog> InstalarCapturaLog(bool todosOsNiveis = true)
{
    core::ShutdownLogger();
    auto log = std::make_shared<CapturaLog>();
    if (todosOsNiveis)
        core::Logger()->SetLevel(core::LogLevel::All);
    core::Logger()->GetAppenders().Add(log);
    return log;
}

// Takes the capture off and lets the logger go, so the next test starts with a new one.
inline void RemoverCapturaLog(const std::shared_ptr<CapturaLog>& log)
{
    core::Logger()->GetAppenders().Remove(log);
    core::ShutdownLogger();
}
