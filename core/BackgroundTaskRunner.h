#pragma once
// Background work: each task runs on a thread of its own; completion and failure come
// back on the user-interface thread (the thread of QCoreApplication) through the task's
// callbacks. The program starts threads only through a runner.
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Variant.h"

class QObject;

namespace core {

class TCustomTask;
using TCustomTaskPtr = std::shared_ptr<TCustomTask>;
class TCustomBackgroundTaskRunner;

class TCustomTask
{
public:
    // Values of the state byte.
    static constexpr uint8_t StateNew = 0;
    static constexpr uint8_t StateRunning = 1;
    static constexpr uint8_t StateFinished = 2;
    static constexpr uint8_t StateFailed = 4;

    using TTaskNotifyEvent = std::function<void(TCustomTask& task)>;
    // Exceptions that were not std::exception reach it as a core::Exception.
    using TTaskErrorEvent = std::function<void(TCustomTask& task, const std::exception& error)>;

    TCustomTask() = default;
    virtual ~TCustomTask() = default;
    TCustomTask(const TCustomTask&) = delete;
    TCustomTask& operator=(const TCustomTask&) = delete;

    void SetOnComplete(TTaskNotifyEvent handler) { m_onComplete = std::move(handler); }
    void SetOnError(TTaskErrorEvent handler) { m_onError = std::move(handler); }
    void SetResultValue(const Variant& value) { m_resultValue = value; }
    void SetResultData(const QJsonObject& data) { m_resultData = data; }
    const Variant& GetResultValue() const { return m_resultValue; }
    const QJsonObject& GetResultData() const { return m_resultData; }
    uint8_t GetState() const { return m_state.load(); }
    // The exception of the last failed run; kept until replaced or the task is freed.
    std::exception_ptr GetException() const { return m_exception; }

    // Set when the runner is terminated or shut down; long tasks poll it and return early.
    bool CancellationRequested() const { return m_cancel.load(); }

protected:
    // The work; runs on the worker thread and delivers its results through
    // SetResultValue / SetResultData.
    virtual void Execute() = 0;

private:
    friend class TCustomBackgroundTaskRunner;
    friend class TWorkerThread;

    void DoComplete();
    void DoError();

    TTaskNotifyEvent m_onComplete;
    TTaskErrorEvent m_onError;
    Variant m_resultValue;
    QJsonObject m_resultData;
    std::atomic<uint8_t> m_state{StateNew};
    std::atomic<bool> m_cancel{false};
    std::exception_ptr m_exception;
};

// A failure whose task has no error callback goes to core::PresentException.

class TCustomBackgroundTaskRunner
{
public:
    static constexpr int DefaultShutdownTimeoutMs = 5000;

    // Needs a QCoreApplication: callbacks are delivered on its thread.
    explicit TCustomBackgroundTaskRunner(int shutdownTimeoutMs = DefaultShutdownTimeoutMs);
    // Waits for the listed threads up to the shut-down time-out (delivering their
    // callbacks), then abandons the rest: asked to stop, their callbacks never delivered.
    // ShutdownBackgroundTaskRunner still waits for an abandoned thread to end.
    virtual ~TCustomBackgroundTaskRunner();
    TCustomBackgroundTaskRunner(const TCustomBackgroundTaskRunner&) = delete;
    TCustomBackgroundTaskRunner& operator=(const TCustomBackgroundTaskRunner&) = delete;

    // Starts the task on a new thread; the runner keeps a reference until the thread has
    // ended and the callbacks have run. EOperacaoInvalida when the runner is terminated
    // (or the process's tasks are being stopped, see ShutdownBackgroundTaskRunner) or the
    // task is running or finished (a new or failed task may run).
    void Run(const TCustomTaskPtr& task);
    void RunAll(const std::vector<TCustomTaskPtr>& tasks);
    // Refuses further runs and asks every listed task to stop; a thread that has not
    // begun its task skips it, and no callback fires for it.
    void TerminateAll();
    // Delivers callbacks while it waits for the listed threads; call it on the UI thread.
    // timeoutMs < 0 waits without bound. True when no thread is left.
    bool WaitAll(int timeoutMs = -1);
    // TerminateAll, WaitAll(timeoutMs), then abandons what is still running.
    // True when every thread ended in time.
    bool Shutdown(int timeoutMs);

    bool IsTerminated() const { return m_terminated.load(); }
    int ThreadCount() const;

private:
    struct WorkerRecord;
    using WorkerRecordPtr = std::shared_ptr<WorkerRecord>;
    friend class TWorkerThread;

    void ThreadTerminated(const WorkerRecordPtr& record);
    void AbandonAll();

    mutable QMutex m_listLock;
    QList<WorkerRecordPtr> m_threads;
    std::atomic<bool> m_terminated{false};
    int m_shutdownTimeoutMs;
    QObject* m_receiver; // lives on the UI thread; callbacks are posted to it
};

class TBackgroundTaskRunner : public TCustomBackgroundTaskRunner
{
public:
    using TCustomBackgroundTaskRunner::TCustomBackgroundTaskRunner;
};

// The process-wide runner. Start it at program start (after the QApplication) and shut
// it down before the QApplication ends and before the services tasks use are freed (the
// data layer's FreeConfig and FreeLocalConfig call it first). BackgroundTaskRunner(false)
// creates it when it was not started; BackgroundTaskRunner(true) returns the current one
// or nullptr. The pointer stays valid until ShutdownBackgroundTaskRunner.
void StartBackgroundTaskRunner();
// Stops every task of the process: terminates the process-wide runner and waits up to
// timeoutMs for its threads, delivering the callbacks of those that end in time; then asks
// every other task thread (of private runners, abandoned ones included) to stop and waits
// until none is left, without bound: past timeoutMs it logs a warning and goes on waiting,
// since a task left running would use the services freed next. No runner starts a task
// meanwhile. Frees the process-wide runner. Call it on the user-interface thread; a task
// calling it raises EOperacaoInvalida (it would wait for itself).
void ShutdownBackgroundTaskRunner(int timeoutMs = TCustomBackgroundTaskRunner::DefaultShutdownTimeoutMs);
TBackgroundTaskRunner* BackgroundTaskRunner(bool noCreate = false);

// Registry of named task classes; every entry is kept, repeated names too.
using TTaskFactory = std::function<TCustomTaskPtr()>;
void RegisterTask(const QString& name, TTaskFactory factory);
template <typename T>
void RegisterTask(const QString& name)
{
    RegisterTask(name, [] { return TCustomTaskPtr(std::make_shared<T>()); });
}
std::vector<std::pair<QString, TTaskFactory>> RegisteredTasks();

} // namespace core
