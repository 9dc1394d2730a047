#include "core/BackgroundTaskRunner.h"

#include "core/Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/Exceptions.h"

namespace core {

namespace {

std::mutex g_runnerLock;
TBackgroundTaskRunner* g_runner = nullptr;
bool g_shuttingDown = false; // a callback that shuts down again during the wait is ignored

// Set while the process's tasks are being stopped: no runner starts another one then.
std::atomic<bool> g_closing{false};

// True on the threads that run tasks.
thread_local bool t_taskThread = false;

const QString& UnknownErrorMessage()
{
    static const QString message = QStringLiteral("Erro desconhecido na tarefa em segundo plano");
    return message;
}

// One display for every exception nobody handled: the shell installs its dialog.
void PresentTaskException(const QString& message)
{
    core::PresentException(QCoreApplication::applicationName(), message);
}

} // namespace

// ---------------------------------------------------------------------------------
// TCustomTask

void TCustomTask::DoComplete()
{
    if (m_onComplete)
        m_onComplete(*this);
}

void TCustomTask::DoError()
{
    if (!m_exception)
        return;
    try {
        std::rethrow_exception(m_exception);
    } catch (const std::exception& error) {
        if (m_onError)
            m_onError(*this, error);
        else
            PresentTaskException(ExceptionMessage(error));
    } catch (...) {
        PresentTaskException(UnknownErrorMessage());
    }
}

// ---------------------------------------------------------------------------------
// Worker thread

// Shared by the runner's list, the worker thread and the notification posted to the UI
// thread, so an abandoned worker never touches a runner that is gone.
struct TCustomBackgroundTaskRunner::WorkerRecord
{
    TCustomTaskPtr task;
    uint8_t previousState = TCustomTask::StateNew;
    TCustomBackgroundTaskRunner* runner = nullptr;
    QObject* receiver = nullptr;
    QMutex mutex;            // guards abandoned against the worker's posting
    bool abandoned = false;
    bool skipped = false;    // written by the worker before posting
    bool delivering = false; // guarded by the runner's list lock
};

class TWorkerThread : public QThread
{
public:
    explicit TWorkerThread(TCustomBackgroundTaskRunner::WorkerRecordPtr record) : m_record(std::move(record)) {}

    // Every task thread of the process, of every runner, from Run until its thread
    // procedure has let go of the task: shut-down asks them to stop and waits for them,
    // also for those a runner abandoned.
    struct Live
    {
        std::mutex lock;
        std::condition_variable ended;
        QList<TCustomBackgroundTaskRunner::WorkerRecordPtr> records;
        int running = 0;
    };

    static Live& LiveThreads()
    {
        static Live live;
        return live;
    }

    static void Register(const TCustomBackgroundTaskRunner::WorkerRecordPtr& record)
    {
        Live& live = LiveThreads();
        std::lock_guard lock(live.lock);
        live.records.append(record);
        ++live.running;
    }

    static void StopAll(int timeoutMs);

protected:
    void run() override
    {
        t_taskThread = true;
        TCustomBackgroundTaskRunner::WorkerRecord* const key = m_record.get();
        Work(std::move(m_record));
        // Last: the task (when nobody else holds it) is freed here, before shut-down hears
        // that this thread is done.
        Live& live = LiveThreads();
        TCustomBackgroundTaskRunner::WorkerRecordPtr listed;
        {
            std::lock_guard lock(live.lock);
            for (qsizetype i = 0; i < live.records.size(); ++i) {
                if (live.records.at(i).get() == key) {
                    listed = live.records.takeAt(i);
                    break;
                }
            }
        }
        listed.reset();
        {
            std::lock_guard lock(live.lock);
            --live.running;
        }
        live.ended.notify_all();
    }

private:
    static void Work(TCustomBackgroundTaskRunner::WorkerRecordPtr record)
    {
        TCustomTask& task = *record->task;
        if (task.m_cancel.load()) {
            // Terminated before the thread began: the task is not run at all.
            task.m_state = record->previousState;
            record->skipped = true;
        } else {
            task.m_state = TCustomTask::StateRunning;
            try {
                task.Execute();
                task.m_state = TCustomTask::StateFinished;
            } catch (const std::exception&) {
                task.m_exception = std::current_exception();
                task.m_state = TCustomTask::StateFailed;
            } catch (...) {
                // Anything else thrown must not end the process either.
                task.m_exception = std::make_exception_ptr(Exception(UnknownErrorMessage()));
                task.m_state = TCustomTask::StateFailed;
            }
        }

        QMutexLocker lock(&record->mutex);
        if (record->abandoned)
            return;
        // A posted call is dropped by Qt if the receiver is deleted first.
        QMetaObject::invokeMethod(
            record->receiver,
            [record] {
                {
                    QMutexLocker guard(&record->mutex);
                    if (record->abandoned)
                        return;
                }
                record->runner->ThreadTerminated(record);
            },
            Qt::QueuedConnection);
    }

    TCustomBackgroundTaskRunner::WorkerRecordPtr m_record;
};

// ---------------------------------------------------------------------------------
// TCustomBackgroundTaskRunner

TCustomBackgroundTaskRunner::TCustomBackgroundTaskRunner(int shutdownTimeoutMs)
    : m_shutdownTimeoutMs(shutdownTimeoutMs), m_receiver(nullptr)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        throw EOperacaoInvalida(
            QStringLiteral("Não é possível executar tarefas em segundo plano sem a aplicação iniciada"));
    m_receiver = new QObject;
    if (m_receiver->thread() != app->thread())
        m_receiver->moveToThread(app->thread());
}

TCustomBackgroundTaskRunner::~TCustomBackgroundTaskRunner()
{
    WaitAll(m_shutdownTimeoutMs);
    AbandonAll();
    if (QThread::currentThread() == m_receiver->thread())
        delete m_receiver;
    else
        m_receiver->deleteLater();
}

void TCustomBackgroundTaskRunner::Run(const TCustomTaskPtr& task)
{
    if (m_terminated.load() || g_closing.load())
        throw EOperacaoInvalida(QStringLiteral("Can't run a task while is terminated"));
    if (!task)
        throw EArgumentoInvalido(QStringLiteral("Nenhuma tarefa informada para execução"));
    const uint8_t state = task->m_state.load();
    if (state == TCustomTask::StateRunning || state == TCustomTask::StateFinished)
        throw EOperacaoInvalida(QStringLiteral("Can't execute a started or finished Task"));

    auto record = std::make_shared<WorkerRecord>();
    record->task = task;
    record->previousState = state;
    record->runner = this;
    record->receiver = m_receiver;

    // Marked running here, so a second Run right after this one is refused.
    task->m_cancel = false;
    task->m_state = TCustomTask::StateRunning;

    auto* thread = new TWorkerThread(record);
    thread->setObjectName(QStringLiteral("pdv-task"));
    if (thread->thread() != m_receiver->thread())
        thread->moveToThread(m_receiver->thread());
    // The thread object frees itself, also when its task was abandoned.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    {
        QMutexLocker lock(&m_listLock);
        m_threads.append(record);
    }
    TWorkerThread::Register(record);
    thread->start();
}

void TCustomBackgroundTaskRunner::RunAll(const std::vector<TCustomTaskPtr>& tasks)
{
    for (const TCustomTaskPtr& task : tasks)
        Run(task);
}

void TCustomBackgroundTaskRunner::TerminateAll()
{
    m_terminated = true;
    QMutexLocker lock(&m_listLock);
    for (const WorkerRecordPtr& record : std::as_const(m_threads))
        record->task->m_cancel = true;
}

int TCustomBackgroundTaskRunner::ThreadCount() const
{
    QMutexLocker lock(&m_listLock);
    return static_cast<int>(m_threads.size());
}

bool TCustomBackgroundTaskRunner::WaitAll(int timeoutMs)
{
    // Threads whose callbacks are running right now do not count: a callback that
    // waits would otherwise wait for itself.
    const auto pending = [this] {
        QMutexLocker lock(&m_listLock);
        return std::count_if(m_threads.cbegin(), m_threads.cend(),
                             [](const WorkerRecordPtr& record) { return !record->delivering; });
    };
    QElapsedTimer timer;
    timer.start();
    while (pending() > 0) {
        const qint64 elapsed = timer.elapsed();
        if (timeoutMs >= 0 && elapsed >= timeoutMs)
            return false;
        const qint64 slice = timeoutMs >= 0 ? std::min<qint64>(100, timeoutMs - elapsed) : 100;
        QThread::msleep(static_cast<unsigned long>(slice));
        QCoreApplication::processEvents();
    }
    return true;
}

bool TCustomBackgroundTaskRunner::Shutdown(int timeoutMs)
{
    TerminateAll();
    const bool done = WaitAll(timeoutMs);
    AbandonAll();
    return done;
}

void TCustomBackgroundTaskRunner::AbandonAll()
{
    QList<WorkerRecordPtr> records;
    {
        QMutexLocker lock(&m_listLock);
        records.swap(m_threads);
    }
    for (const WorkerRecordPtr& record : std::as_const(records)) {
        QMutexLocker lock(&record->mutex);
        record->abandoned = true;
        record->task->m_cancel = true;
    }
}

void TCustomBackgroundTaskRunner::ThreadTerminated(const WorkerRecordPtr& record)
{
    {
        QMutexLocker lock(&m_listLock);
        record->delivering = true;
    }
    if (!record->skipped) {
        // Callbacks run inside the event loop: nothing may escape from them.
        try {
            const uint8_t state = record->task->GetState();
            if (state == TCustomTask::StateFailed)
                record->task->DoError();
            else if (state == TCustomTask::StateFinished)
                record->task->DoComplete();
        } catch (const std::exception& error) {
            PresentTaskException(ExceptionMessage(error));
        } catch (...) {
            PresentTaskException(UnknownErrorMessage());
        }
    }
    // A callback may have abandoned the record (runner shut down or destroyed meanwhile);
    // then this runner must not be touched any more.
    {
        QMutexLocker guard(&record->mutex);
        if (record->abandoned)
            return;
    }
    QMutexLocker lock(&m_listLock);
    m_threads.removeOne(record);
}

// ---------------------------------------------------------------------------------
// Process-wide runner

void StartBackgroundTaskRunner()
{
    BackgroundTaskRunner(false);
}

// Asks every task thread of the process to stop and returns when none is left. Past the
// bound it says so in the log and goes on waiting: a task left running would use the
// services freed next. On the user-interface thread its events keep being delivered, for a
// task that waits for it.
void TWorkerThread::StopAll(int timeoutMs)
{
    Live& live = LiveThreads();
    const bool uiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    QElapsedTimer timer;
    timer.start();
    bool warned = false;
    std::unique_lock lock(live.lock);
    for (;;) {
        for (const auto& record : std::as_const(live.records))
            record->task->m_cancel = true;
        if (live.running == 0)
            return;
        if (!warned && timer.elapsed() >= timeoutMs) {
            warned = true;
            const int running = live.running;
            lock.unlock();
            Logger()->Warn(QStringLiteral("Encerramento aguardando %1 tarefa(s) em segundo plano que ainda não terminaram")
                               .arg(running));
            lock.lock();
            continue;
        }
        live.ended.wait_for(lock, std::chrono::milliseconds(100));
        if (uiThread) {
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
        }
    }
}

void ShutdownBackgroundTaskRunner(int timeoutMs)
{
    if (t_taskThread)
        throw EOperacaoInvalida(
            QStringLiteral("O encerramento das tarefas em segundo plano não pode ser pedido por uma delas"));
    TBackgroundTaskRunner* runner = nullptr;
    {
        std::lock_guard lock(g_runnerLock);
        if (g_shuttingDown)
            return;
        runner = g_runner;
        g_shuttingDown = true;
    }
    g_closing = true;
    // The lock is not held while waiting: callbacks may still ask for the runner
    // (and get a terminated one).
    QElapsedTimer timer;
    timer.start();
    if (runner)
        runner->Shutdown(timeoutMs);
    TWorkerThread::StopAll(static_cast<int>(std::max<qint64>(0, timeoutMs - timer.elapsed())));
    {
        std::lock_guard lock(g_runnerLock);
        g_runner = nullptr;
        g_shuttingDown = false;
    }
    g_closing = false;
    delete runner;
}

TBackgroundTaskRunner* BackgroundTaskRunner(bool noCreate)
{
    std::lock_guard lock(g_runnerLock);
    if (!g_runner && !noCreate)
        g_runner = new TBackgroundTaskRunner();
    return g_runner;
}

// ---------------------------------------------------------------------------------
// Registry of named task classes

namespace {
struct TaskRegistry
{
    std::mutex lock;
    std::vector<std::pair<QString, TTaskFactory>> entries;
};

TaskRegistry& Registry()
{
    static TaskRegistry registry;
    return registry;
}
} // namespace

void RegisterTask(const QString& name, TTaskFactory factory)
{
    TaskRegistry& registry = Registry();
    std::lock_guard lock(registry.lock);
    registry.entries.emplace_back(name, std::move(factory));
}

std::vector<std::pair<QString, TTaskFactory>> RegisteredTasks()
{
    TaskRegistry& registry = Registry();
    std::lock_guard lock(registry.lock);
    return registry.entries;
}

} // namespace core
