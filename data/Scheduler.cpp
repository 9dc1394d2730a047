/*
 * Keeps one TScheduler for the process behind a mutex, apart from the mutex that guards its list.
 */
#include "data/Scheduler.h"

#include <QMutexLocker>
#include <mutex>

namespace data {

namespace {

std::mutex g_schedulerLock;
std::unique_ptr<TScheduler> g_scheduler;

} // namespace

void TScheduler::Add(TScheduledObjectPtr item)
{
    QMutexLocker guard(&m_lock);
    m_items.push_back(std::move(item));
}

int TScheduler::Count() const
{
    QMutexLocker guard(&m_lock);
    return static_cast<int>(m_items.size());
}

TScheduler* Scheduler(bool noCreate)
{
    std::lock_guard guard(g_schedulerLock);
    if (!g_scheduler && !noCreate)
        g_scheduler = std::make_unique<TScheduler>();
    return g_scheduler.get();
}

void FreeScheduler()
{
    // Declared outside the locked block, so the held objects are destroyed after the unlock and
    // their destructors may call Scheduler without a deadlock.
    std::unique_ptr<TScheduler> freed;
    {
        std::lock_guard guard(g_schedulerLock);
        freed = std::move(g_scheduler);
    }
}

} // namespace data
