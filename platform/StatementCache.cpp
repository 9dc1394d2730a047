/*
 * Keeps prepared statements for reuse and decides when each one is freed on the server. A user
 * asks for a text with Acquire; on null it prepares a statement itself and offers it with Add, and
 * in both cases ends with Release, or Discard if the statement went bad. The lent and cached
 * flags, the use clock and the lists by text change under one mutex. Capacity bounds the cache by
 * evicting idle statements, so lent ones can hold it over the limit for a while.
 */
#include "platform/StatementCache.h"

#include <algorithm>

#include "platform/FbClient.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// TPreparedStatement

TPreparedStatement::~TPreparedStatement()
{
    Free();
}

// The kept metadata is released before the new one is stored, so passing the same pointer again
// needs a reference of its own.
void TPreparedStatement::KeepBuiltInput(Firebird::IMessageMetadata* meta, std::vector<InputShape> shape,
                                        unsigned length, std::vector<std::pair<unsigned, unsigned>> offsets)
{
    if (builtMeta)
        builtMeta->release();
    builtMeta = meta;
    builtShape = std::move(shape);
    builtLength = length;
    builtOffsets = std::move(offsets);
}

// Pointers are nulled as they go, so a second call, such as the destructor's after an explicit
// Free, does nothing.
void TPreparedStatement::Free()
{
    if (builtMeta)
        builtMeta->release();
    builtMeta = nullptr;
    builtShape.clear();
    builtOffsets.clear();
    if (inMeta)
        inMeta->release();
    if (outMeta)
        outMeta->release();
    inMeta = outMeta = nullptr;
    if (statement) {
        fb::Status st;
        statement->free(&st); // releases the interface when it succeeds
        // A failed free leaves the client's reference in place, so it is released here.
        if (st.Failed())
            statement->release();
        statement = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// TStatementCache

TStatementCache::TStatementCache(int capacity) : m_capacity(std::max(1, capacity)) {}

TStatementCache::~TStatementCache()
{
    Clear();
}

// Types not listed, metadata changes and transaction statements among them, are refused by
// default.
bool TStatementCache::Cacheable(unsigned type)
{
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
    case isc_info_sql_stmt_savepoint:
        return true;
    default:
        return false;
    }
}

// The search and the lent mark happen under one lock, so two threads cannot get the same
// statement. Null also comes back when the text is known but all its statements are lent.
TPreparedStatementPtr TStatementCache::Acquire(const QString& text)
{
    std::lock_guard guard(m_lock);
    const auto it = m_byText.constFind(text);
    if (it == m_byText.constEnd())
        return nullptr;
    for (const TPreparedStatementPtr& s : *it) {
        if (!s->m_lent) {
            s->m_lent = true;
            return s;
        }
    }
    return nullptr;
}

// The statements Trim collects are freed when `freed` goes, after the lock.
void TStatementCache::Add(const TPreparedStatementPtr& statement)
{
    if (!statement || !Cacheable(statement->type))
        return;
    std::vector<TPreparedStatementPtr> freed;
    {
        std::lock_guard guard(m_lock);
        if (statement->m_cached)
            return;
        // Marked as lent before Trim runs, so the newcomer cannot be evicted while its caller is
        // using it.
        statement->m_lent = true;
        statement->m_cached = true;
        statement->m_lastUse = ++m_clock;
        m_byText[statement->text].push_back(statement);
        ++m_count;
        Trim(freed);
    }
}

void TStatementCache::Release(const TPreparedStatementPtr& statement)
{
    if (!statement)
        return;
    // Declared outside the locked block, so its statements are let go after the mutex and other
    // threads do not wait for the server.
    std::vector<TPreparedStatementPtr> freed;
    {
        std::lock_guard guard(m_lock);
        statement->m_lent = false;
        if (statement->m_cached) {
            statement->m_lastUse = ++m_clock;
            // The cache may be over capacity because all were lent. With capacity 1 and two lent
            // statements, the first one given back is the only idle one and leaves at once.
            Trim(freed);
            return;
        }
    }
    statement->Free();
}

void TStatementCache::Discard(const TPreparedStatementPtr& statement)
{
    if (!statement)
        return;
    {
        std::lock_guard guard(m_lock);
        statement->m_lent = false;
        if (statement->m_cached)
            Remove(statement.get());
    }
    statement->Free();
}

void TStatementCache::Clear()
{
    std::vector<TPreparedStatementPtr> freed;
    {
        std::lock_guard guard(m_lock);
        for (auto& list : m_byText) {
            for (TPreparedStatementPtr& s : list) {
                // A lent statement only loses its cached mark here; its later Release sees that
                // and frees it.
                s->m_cached = false;
                if (!s->m_lent)
                    freed.push_back(s);
            }
        }
        m_byText.clear();
        m_count = 0;
    }
    for (const TPreparedStatementPtr& s : freed)
        s->Free();
}

int TStatementCache::Capacity() const
{
    std::lock_guard guard(m_lock);
    return m_capacity;
}

void TStatementCache::SetCapacity(int capacity)
{
    std::vector<TPreparedStatementPtr> freed;
    {
        std::lock_guard guard(m_lock);
        m_capacity = std::max(1, capacity);
        Trim(freed);
    }
    for (const TPreparedStatementPtr& s : freed)
        s->Free();
}

int TStatementCache::Count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}

int TStatementCache::IdleCount() const
{
    std::lock_guard guard(m_lock);
    int idle = 0;
    for (const auto& list : m_byText)
        for (const TPreparedStatementPtr& s : list)
            idle += s->m_lent ? 0 : 1;
    return idle;
}

// The caller holds the mutex, which is not recursive, and a shared pointer of its own: erasing the
// list's pointer could otherwise destroy the statement.
void TStatementCache::Remove(TPreparedStatement* statement)
{
    const auto it = m_byText.find(statement->text);
    if (it == m_byText.end())
        return;
    auto& list = *it;
    const auto pos = std::find_if(list.begin(), list.end(),
                                  [statement](const TPreparedStatementPtr& s) { return s.get() == statement; });
    if (pos == list.end())
        return;
    (*pos)->m_cached = false;
    list.erase(pos);
    // Counts statements, not texts, since one text may have several.
    --m_count;
    if (list.empty())
        m_byText.erase(it);
}

void TStatementCache::Trim(std::vector<TPreparedStatementPtr>& freed)
{
    // Each round scans again from the start because Remove may erase a hash entry. Clock values
    // are unique, so the smallest one marks a single oldest statement.
    while (m_count > m_capacity) {
        TPreparedStatementPtr oldest;
        for (const auto& list : m_byText)
            for (const TPreparedStatementPtr& s : list)
                if (!s->m_lent && (!oldest || s->m_lastUse < oldest->m_lastUse))
                    oldest = s;
        if (!oldest)
            return; // every statement is lent: they leave as they come back
        Remove(oldest.get());
        freed.push_back(oldest);
    }
}

} // namespace platform
