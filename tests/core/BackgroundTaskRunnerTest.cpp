/*
 * Drives the background task runner from the UI thread: each task works on a thread of its own and
 * its outcome comes back through callbacks on this one. FnTask turns a lambda into a task, Gate
 * holds a worker at a chosen point, and WaitAll or PumpUntil lets the callbacks through. The
 * fixture gathers the messages that reach the exception presenter. Many callbacks write to a
 * test's locals by reference, so a test waits for them before it checks or leaves; state that an
 * abandoned task may still touch is held by shared_ptr instead.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/BackgroundTaskRunner.h"
#include "core/Logger.h"
#include "core/Exceptions.h"

using namespace core;

namespace {

// The work gets the task itself, so a lambda can set the result or poll for cancellation. Only a
// raw pointer to the destroyed flag is kept: the flag must outlive the task.
class FnTask : public TCustomTask
{
public:
    explicit FnTask(std::function<void(FnTask&)> work, std::atomic<bool>* destroyed = nullptr)
        : m_work(std::move(work)), m_destroyed(destroyed)
    {
    }
    ~FnTask() override
    {
        // Set by whichever thread drops the last reference, hence the atomic.
        if (m_destroyed)
            *m_destroyed = true;
    }
    QThread* ranOn = nullptr;

protected:
    void Execute() override
    {
        // Recorded before the work, so it is set even when the work throws. It is a plain pointer:
        // tests read it only after WaitAll has returned.
        ranOn = QThread::currentThread();
        m_work(*this);
    }

private:
    std::function<void(FnTask&)> m_work;
    std::atomic<bool>* m_destroyed;
};

// Processes UI events until the condition holds; false after the bound.
bool PumpUntil(const std::function<bool()>& done, int boundMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested first: if it already holds, no event is processed. With a condition
    // that stays false the call simply pumps events for the whole bound.
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

bool OnUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A gate a task waits at (bounded, so a failing test cannot hang the run).
struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and never set back, so a Wait that comes after Open returns at once.
    bool open = false;
    void Open()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    bool Wait(int ms = 20000)
    {
        std::unique_lock lock(m);
        // The predicate covers both spurious wake-ups and a gate opened earlier. The result is
        // false when the time runs out, and a task that ignores it just goes on.
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open; });
    }
};

class BackgroundTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core::SetExceptionPresenter([this](const QString&, const QString& message) { presented.append(message); });
    }
    // The presenter captures the fixture, so it is replaced before the fixture goes away.
    void TearDown() override { core::SetExceptionPresenter({}); }

    QStringList presented;
};

} // namespace

// The task is still counted while its callback runs (1) and is gone once WaitAll returns (0).
// Nothing else pumps events here, so WaitAll itself must let the callback through.
TEST_F(BackgroundTaskTest, CompletedTaskCallsOnCompleteOnceOnTheUiThreadBeforeLeavingTheList)
{
    TBackgroundTaskRunner runner;
    auto task = std::make_shared<FnTask>([](FnTask& t) { t.SetResultValue(Variant(42)); });
    int completions = 0;
    bool onUi = false;
    int listedDuringCallback = -1;
    task->SetOnComplete([&](TCustomTask& t) {
        ++completions;
        onUi = OnUiThread();
        listedDuringCallback = runner.ThreadCount();
        EXPECT_EQ(t.GetResultValue().toInt(), 42);
    });
    task->SetOnError([&](TCustomTask&, const std::exception&) { ADD_FAILURE() << "OnError called"; });

    runner.Run(task);
    ASSERT_TRUE(runner.WaitAll(10000));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(onUi);
    EXPECT_EQ(listedDuringCallback, 1);
    EXPECT_EQ(runner.ThreadCount(), 0);
    EXPECT_EQ(task->GetState(), TCustomTask::StateFinished);
    EXPECT_NE(task->ranOn, QCoreApplication::instance()->thread());
}

TEST_F(BackgroundTaskTest, AnyExceptionInATaskReachesOnErrorOnTheUiThread)
{
    struct Case
    {
        const char* name;
        std::function<void(FnTask&)> work;
        QString message;
    };
    // Three sorts of throw: a standard exception with UTF-8 text, a core one whose %d becomes 3,
    // and a plain int, which is no std::exception and so arrives under a fixed message.
    const Case cases[] = {
        {"std", [](FnTask&) { throw std::runtime_error("falha no cálculo"); }, QStringLiteral("falha no cálculo")},
        {"core", [](FnTask&) { throw EValidationError(QStringLiteral("Estoque inválido: %d"), 3); },
         QStringLiteral("Estoque inválido: 3")},
        {"foreign", [](FnTask&) { throw 42; }, QStringLiteral("Erro desconhecido na tarefa em segundo plano")},
    };
    for (const Case& c : cases) {
        TBackgroundTaskRunner runner;
        auto task = std::make_shared<FnTask>(c.work);
        QString received;
        bool onUi = false;
        bool completed = false;
        task->SetOnError([&](TCustomTask& t, const std::exception& error) {
            onUi = OnUiThread();
            // A core exception holds its text as a QString; for others what() is read as UTF-8.
            const auto* own = dynamic_cast<const Exception*>(&error);
            received = own ? own->message() : QString::fromUtf8(error.what());
            EXPECT_EQ(t.GetState(), TCustomTask::StateFailed);
        });
        task->SetOnComplete([&](TCustomTask&) { completed = true; });
        runner.Run(task);
        // A task leaves the list only after its callback, so a count of 0 means the error has been
        // delivered.
        ASSERT_TRUE(PumpUntil([&] { return runner.ThreadCount() == 0; })) << c.name;
        EXPECT_EQ(received, c.message) << c.name;
        EXPECT_TRUE(onUi) << c.name;
        EXPECT_FALSE(completed) << c.name;
        EXPECT_TRUE(task->GetException()) << c.name;
    }
    // A failure that OnError has handled is not shown to the user as well.
    EXPECT_TRUE(presented.isEmpty());
}

// Two ways to the presenter: a failed task with no OnError, and a task that succeeds but whose
// OnComplete throws.
TEST_F(BackgroundTaskTest, FailureWithoutOnErrorAndThrowingCallbacksAreShown)
{
    TBackgroundTaskRunner runner;
    auto failing = std::make_shared<FnTask>([](FnTask&) { throw EOperationError(QStringLiteral("Servidor fora do ar")); });
    auto throwingCallback = std::make_shared<FnTask>([](FnTask&) {});
    throwingCallback->SetOnComplete([](TCustomTask&) { throw std::runtime_error("erro no aviso"); });
    runner.RunAll({failing, throwingCallback});
    ASSERT_TRUE(runner.WaitAll(10000));
    // The tasks may end in either order. Sorting is case-sensitive, so the capital S comes before
    // the small e.
    presented.sort();
    EXPECT_EQ(presented, QStringList({QStringLiteral("Servidor fora do ar"), QStringLiteral("erro no aviso")}));
}

TEST_F(BackgroundTaskTest, StartedOrFinishedTaskCannotRunAgainButFailedOneCan)
{
    TBackgroundTaskRunner runner;
    Gate gate;
    std::atomic<int> runs{0};
    // The first run throws and the second waits at the gate, which gives the test a failed, a
    // running and a finished task from one object.
    auto task = std::make_shared<FnTask>([&](FnTask&) {
        if (++runs == 1)
            throw std::runtime_error("primeira falha");
        gate.Wait();
    });
    task->SetOnError([](TCustomTask&, const std::exception&) {});

    runner.Run(task);
    ASSERT_TRUE(runner.WaitAll(10000));
    ASSERT_EQ(task->GetState(), TCustomTask::StateFailed);

    int completions = 0;
    task->SetOnComplete([&](TCustomTask&) { ++completions; });
    runner.Run(task); // failed: may run again
    // Attempt 0 meets the task held at the gate. The gate is then opened and the task waited for,
    // so attempt 1 meets it finished; both must be refused with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            runner.Run(task); // still running
            ADD_FAILURE() << "second run accepted";
        } catch (const EOperacaoInvalida& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can't execute a started or finished Task"));
        }
        if (attempt == 0) {
            gate.Open();
            ASSERT_TRUE(runner.WaitAll(10000));
            EXPECT_EQ(task->GetState(), TCustomTask::StateFinished);
        }
    }
    EXPECT_EQ(completions, 1);
    // Two accepted runs, the failed and the repeated one: the refused calls never reached the
    // work.
    EXPECT_EQ(runs, 2);
}

TEST_F(BackgroundTaskTest, TerminatedRunnerRefusesRunsAndAsksTasksToStop)
{
    TBackgroundTaskRunner runner;
    std::atomic<bool> started{false};
    auto polling = std::make_shared<FnTask>([&](FnTask& t) {
        started = true;
        // Gives up after 2000 steps of 10 ms, about 20 s, so a lost request to stop fails the test
        // instead of hanging it.
        for (int i = 0; i < 2000 && !t.CancellationRequested(); ++i)
            QThread::msleep(10);
        t.SetResultValue(Variant(t.CancellationRequested()));
    });
    bool sawCancellation = false;
    polling->SetOnComplete([&](TCustomTask& t) { sawCancellation = t.GetResultValue().toBool(); });
    runner.Run(polling);
    // The task must be inside Execute before TerminateAll, or it could be skipped and never report
    // what it saw.
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));

    runner.TerminateAll();
    EXPECT_TRUE(runner.IsTerminated());
    try {
        runner.Run(std::make_shared<FnTask>([](FnTask&) {}));
        ADD_FAILURE() << "run accepted";
    } catch (const EOperacaoInvalida& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't run a task while is terminated"));
    }
    // Termination stops new runs only: a task already running still gets its OnComplete, which is
    // what sets sawCancellation.
    ASSERT_TRUE(runner.WaitAll(10000));
    EXPECT_TRUE(sawCancellation);
}

TEST_F(BackgroundTaskTest, WaitAllWithoutThreadsReturnsAtOnce)
{
    TBackgroundTaskRunner runner;
    // Even a bound of zero gives true, as there is nothing to wait for.
    EXPECT_TRUE(runner.WaitAll(0));
    EXPECT_TRUE(runner.WaitAll());
}

TEST_F(BackgroundTaskTest, SeveralTasksRunAtOnceEachOnItsOwnThread)
{
    // Each task waits until all three are inside Execute at the same time.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    // The first two arrivals sleep, and the third makes the count 3 and wakes them. Were the tasks
    // run one after another, the first would wait its 10 s with a count of 1 and report false.
    const auto rendezvous = [&](FnTask& t) {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        t.SetResultValue(Variant(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 3; })));
    };
    std::vector<std::shared_ptr<FnTask>> tasks;
    std::vector<TCustomTaskPtr> asTasks;
    int together = 0;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(std::make_shared<FnTask>(rendezvous));
        // A plain int is enough, since the callbacks all run on the UI thread.
        tasks.back()->SetOnComplete([&](TCustomTask& t) { together += t.GetResultValue().toBool() ? 1 : 0; });
        asTasks.push_back(tasks.back());
    }
    // Declared last and so destroyed first, before the mutex, the condition and the counters its
    // tasks use.
    TBackgroundTaskRunner runner;
    runner.RunAll(asTasks);
    ASSERT_TRUE(runner.WaitAll(20000));
    EXPECT_EQ(together, 3);
    // All three threads were alive at the same time, so equal pointers could not come from a
    // reused address.
    EXPECT_NE(tasks[0]->ranOn, tasks[1]->ranOn);
    EXPECT_NE(tasks[0]->ranOn, tasks[2]->ranOn);
    EXPECT_NE(tasks[1]->ranOn, tasks[2]->ranOn);
}

TEST_F(BackgroundTaskTest, CallbacksArriveInTheOrderTheTasksEnd)
{
    Gate gates[3];
    std::vector<TCustomTaskPtr> tasks;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        auto task = std::make_shared<FnTask>([&gates, i](FnTask&) { gates[i].Wait(); });
        task->SetOnComplete([&order, i](TCustomTask&) { order.push_back(i); });
        tasks.push_back(task);
    }
    TBackgroundTaskRunner runner;
    runner.RunAll(tasks);
    // All gates are shut, so no task can have ended yet.
    EXPECT_EQ(runner.ThreadCount(), 3);
    // The tasks are let go in an order other than the one they were started in. Each callback is
    // awaited before the next gate opens, with before being 0, 1 and 2 in turn, so the order
    // cannot depend on thread timing.
    for (int i : {2, 0, 1}) {
        const size_t before = order.size();
        gates[i].Open();
        ASSERT_TRUE(PumpUntil([&] { return order.size() > before; }));
    }
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    EXPECT_TRUE(runner.WaitAll(10000));
}

// Shut-down comes before the services the tasks use are freed: when it returns no task
// may still be running. A task that ignores the request to stop is waited for past the
// bound (without its callbacks); one that stops in time gets its callback.
TEST_F(BackgroundTaskTest, ShutdownWaitsForAStuckTaskPastItsBoundWithoutItsCallbacks)
{
    StartBackgroundTaskRunner();
    TBackgroundTaskRunner* runner = BackgroundTaskRunner(true);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(BackgroundTaskRunner(), runner);

    // The lambdas hold copies of these pointers, so what the worker touches does not depend on
    // this test's stack frame.
    auto release = std::make_shared<Gate>();
    auto stuckDestroyed = std::make_shared<std::atomic<bool>>(false);
    auto stuckEnded = std::make_shared<std::atomic<bool>>(false);
    auto stuckCallbacks = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::atomic<int>>(0);
    auto stuck = std::make_shared<FnTask>(
        [release, started, stuckEnded](FnTask&) {
            ++*started;
            release->Wait();
            QThread::msleep(50); // still working a moment after it is let go
            *stuckEnded = true;
        },
        stuckDestroyed.get());
    stuck->SetOnComplete([stuckCallbacks](TCustomTask&) { ++*stuckCallbacks; });
    stuck->SetOnError([stuckCallbacks](TCustomTask&, const std::exception&) { ++*stuckCallbacks; });

    bool cooperativeCompleted = false;
    auto cooperative = std::make_shared<FnTask>([started](FnTask& t) {
        ++*started;
        for (int i = 0; i < 2000 && !t.CancellationRequested(); ++i)
            QThread::msleep(10);
    });
    cooperative->SetOnComplete([&](TCustomTask&) { cooperativeCompleted = true; });

    runner->RunAll({stuck, cooperative});
    stuck.reset(); // only the runner and its thread hold it now
    // Both inside Execute: a thread not yet begun would skip its task instead.
    ASSERT_TRUE(PumpUntil([&] { return started->load() == 2; }));

    // Let go well after the bound.
    std::thread releaser([release] {
        // Five times the shut-down's bound of 300 ms, so the bound has surely passed while the
        // stuck task is still held.
        QThread::msleep(1500);
        release->Open();
    });
    QElapsedTimer timer;
    timer.start();
    ShutdownBackgroundTaskRunner(300);
    const qint64 took = timer.elapsed();
    releaser.join();
    // The releaser may start its 1500 ms a little before the timer does; 1400 leaves 100 ms for
    // that.
    EXPECT_GE(took, 1400);
    EXPECT_TRUE(stuckEnded->load());
    EXPECT_TRUE(stuckDestroyed->load()); // freed by its own thread before shut-down returned
    EXPECT_EQ(BackgroundTaskRunner(true), nullptr);
    EXPECT_TRUE(cooperativeCompleted); // asked to stop, it ended within the bound
    // Pumps for 200 ms so that a callback still queued would run and be counted below.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(*stuckCallbacks, 0);
}

// A private runner gone before shut-down leaves its stuck task behind; shut-down asks it
// to stop and waits for it as well, and refuses new tasks while it waits.
TEST_F(BackgroundTaskTest, ShutdownAlsoStopsTheTasksOfOtherRunners)
{
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto sawCancellation = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto refusedDuringShutdown = std::make_shared<std::atomic<bool>>(false);
    // Declared outside the block, because the second thread and the end of the test still use it.
    TBackgroundTaskRunner open(100); // still alive during shut-down
    {
        TBackgroundTaskRunner gone(100);
        gone.Run(std::make_shared<FnTask>([=](FnTask& t) {
            *started = true;
            // Slow to notice: it first finishes a step of 500 ms.
            QThread::msleep(500);
            while (!t.CancellationRequested())
                QThread::msleep(10);
            *sawCancellation = true;
            // Keeps the shut-down waiting for 300 ms after the request was seen: the window in
            // which the other thread must be refused.
            QThread::msleep(300);
            *ended = true;
        }));
        ASSERT_TRUE(PumpUntil([&] { return started->load(); }));
    } // abandoned here: the task goes on
    // The runner's bound of 100 ms ends well inside the task's first step of 500 ms.
    EXPECT_FALSE(ended->load());

    std::thread other([&] {
        // Tries only once the request to stop has been seen, then about every 5 ms until a run is
        // refused or the task ends.
        while (!ended->load() && !refusedDuringShutdown->load()) {
            QThread::msleep(5);
            if (!sawCancellation->load())
                continue;
            try {
                open.Run(std::make_shared<FnTask>([](FnTask&) {}));
            } catch (const EOperacaoInvalida&) {
                *refusedDuringShutdown = true;
            }
        }
    });
    ShutdownBackgroundTaskRunner(100);
    EXPECT_TRUE(ended->load());
    EXPECT_TRUE(sawCancellation->load());
    other.join();
    EXPECT_TRUE(refusedDuringShutdown->load());

    // Afterwards runners take tasks again.
    auto after = std::make_shared<FnTask>([](FnTask&) {});
    open.Run(after);
    EXPECT_TRUE(open.WaitAll(10000));
    EXPECT_EQ(after->GetState(), TCustomTask::StateFinished);
}

// A task cannot ask for the shut-down: it would wait for itself.
TEST_F(BackgroundTaskTest, ShutdownFromATaskIsRefused)
{
    TBackgroundTaskRunner runner;
    // The refusal is thrown inside Execute, so it comes back like any other failure, through
    // OnError.
    auto task = std::make_shared<FnTask>([](FnTask&) { ShutdownBackgroundTaskRunner(100); });
    QString error;
    task->SetOnError([&](TCustomTask&, const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        error = own ? own->message() : QString();
    });
    runner.Run(task);
    ASSERT_TRUE(runner.WaitAll(10000));
    EXPECT_EQ(error, QStringLiteral("O encerramento das tarefas em segundo plano não pode ser pedido por uma delas"));
}

TEST_F(BackgroundTaskTest, DestroyingAPrivateRunnerDeliversFinishedTasksAndAbandonsStuckOnes)
{
    auto release = std::make_shared<Gate>();
    auto stuckDestroyed = std::make_shared<std::atomic<bool>>(false);
    auto stuckCallbacks = std::make_shared<std::atomic<int>>(0);
    bool quickCompleted = false;
    {
        // Leaving the block waits up to 1500 ms: long enough to deliver the quick task, while the
        // stuck one, its gate shut, is left behind.
        TBackgroundTaskRunner runner(1500);
        auto stuck = std::make_shared<FnTask>([release](FnTask&) { release->Wait(); }, stuckDestroyed.get());
        stuck->SetOnComplete([stuckCallbacks](TCustomTask&) { ++*stuckCallbacks; });
        auto quick = std::make_shared<FnTask>([](FnTask&) {});
        quick->SetOnComplete([&](TCustomTask&) { quickCompleted = true; });
        runner.RunAll({stuck, quick});
    }
    EXPECT_TRUE(quickCompleted);
    // With the runner gone, the abandoned task must still end by itself and be freed, but its
    // callback must not run.
    release->Open();
    ASSERT_TRUE(PumpUntil([&] { return stuckDestroyed->load(); }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(*stuckCallbacks, 0);
}

TEST_F(BackgroundTaskTest, CallbackMayDestroyItsOwnRunner)
{
    // A dialog closed from a task's callback takes its runner with it.
    auto* runner = new TBackgroundTaskRunner(1500);
    auto other = std::make_shared<FnTask>([](FnTask&) {});
    auto task = std::make_shared<FnTask>([](FnTask&) {});
    bool destroyed = false;
    // The flag is set after the delete, so the wait below ends only if the destructor returned
    // from within the callback.
    task->SetOnComplete([&](TCustomTask&) {
        delete runner;
        destroyed = true;
    });
    runner->RunAll({other, task});
    ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
    // Events still queued for the deleted runner would be handled here.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(task->GetState(), TCustomTask::StateFinished);
}

TEST_F(BackgroundTaskTest, RegistryKeepsEveryEntryAlsoRepeatedNames)
{
    const auto countNamed = [](const QString& name) {
        int n = 0;
        for (const auto& entry : RegisteredTasks())
            n += entry.first == name ? 1 : 0;
        return n;
    };
    const QString name = QStringLiteral("VerificaNotificacoesTeste");
    // The registry outlives the test, so the count is compared with its earlier value: run again
    // in the same process, it would go from 2 to 4.
    const int before = countNamed(name);
    RegisterTask(name, [] { return TCustomTaskPtr(std::make_shared<FnTask>([](FnTask&) {})); });
    RegisterTask(name, [] { return TCustomTaskPtr(std::make_shared<FnTask>([](FnTask&) {})); });
    EXPECT_EQ(countNamed(name), before + 2);
    // The newest entry is last, and its factory must give a task, not null.
    EXPECT_TRUE(RegisteredTasks().back().second());
}
