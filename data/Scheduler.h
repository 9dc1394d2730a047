#pragma once
// The scheduler: a process-wide owned list of scheduled objects. The program puts nothing in
// it yet; it exists so that what is scheduled has one owner that shut-down frees.
//
// An explicit service: Scheduler() creates it on first use (on the user-interface thread),
// FreeScheduler() at program end frees it with everything it holds.
#include <QMutex>
#include <memory>
#include <vector>

namespace data {

// Anything the scheduler keeps; freed with it.
class TScheduledObject
{
public:
    virtual ~TScheduledObject() = default;
};
using TScheduledObjectPtr = std::unique_ptr<TScheduledObject>;

class TScheduler
{
public:
    TScheduler() = default;
    TScheduler(const TScheduler&) = delete;
    TScheduler& operator=(const TScheduler&) = delete;

    void Add(TScheduledObjectPtr item);
    int Count() const;

private:
    mutable QMutex m_lock;
    std::vector<TScheduledObjectPtr> m_items;
};

// The singleton; created on the first call unless noCreate, then nullptr while none exists.
TScheduler* Scheduler(bool noCreate = false);
// Frees the singleton and its objects; nothing when there is none.
void FreeScheduler();

} // namespace data
