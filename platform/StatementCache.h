#pragma once
// The prepared statements of one attachment, kept by their SQL text so that a text runs
// again without being prepared again. A Firebird statement has one open cursor at a time,
// so each statement is lent to one user at a time: a second user of the same text gets
// another statement, which may join the cache. The cache holds a bounded number of
// statements; the least recently used idle ones leave first. Safe from several threads.
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/IBSQL.h"

namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

namespace platform {

// What a run tells the metadata builder about one parameter (type 0: nothing, the
// server's own description stands).
struct InputShape
{
    unsigned type = 0; // SQL_* with the null flag
    unsigned length = 0;
    int charSet = -1; // -1: not told
    int scale = 0;
    bool setScale = false;

    bool operator==(const InputShape&) const = default;
};

// A statement prepared on the server, with what the client read about it once.
struct TPreparedStatement
{
    TPreparedStatement() = default;
    ~TPreparedStatement(); // frees what is left
    TPreparedStatement(const TPreparedStatement&) = delete;
    TPreparedStatement& operator=(const TPreparedStatement&) = delete;

    // Frees the server statement and lets the metadata go. What the server answers is
    // not reported: the statement may have gone with a lost connection.
    void Free();

    QString text; // as sent to the server
    Firebird::IStatement* statement = nullptr;
    Firebird::IMessageMetadata* inMeta = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    unsigned type = 0; // isc_info_sql_stmt_*
    unsigned inCount = 0;
    unsigned outLength = 0;
    std::vector<ColumnInfo> columns;
    std::vector<InputParamInfo> inParams; // inCount of them

    // The input message built for the last run, kept for the next run whose values take
    // the same shape: its layout (null offset, offset per parameter) and length.
    Firebird::IMessageMetadata* builtMeta = nullptr;
    std::vector<InputShape> builtShape;
    std::vector<std::pair<unsigned, unsigned>> builtOffsets;
    unsigned builtLength = 0;
    // Takes `meta` (its reference) in place of the one kept.
    void KeepBuiltInput(Firebird::IMessageMetadata* meta, std::vector<InputShape> shape, unsigned length,
                        std::vector<std::pair<unsigned, unsigned>> offsets);

private:
    friend class TStatementCache;
    bool m_lent = false;
    bool m_cached = false;
    uint64_t m_lastUse = 0;
};
using TPreparedStatementPtr = std::shared_ptr<TPreparedStatement>;

class TStatementCache
{
public:
    static constexpr int kDefaultCapacity = 100;

    explicit TStatementCache(int capacity = kDefaultCapacity);
    ~TStatementCache(); // Clear
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    // Whether statements of the type (isc_info_sql_stmt_*) may be kept: data statements,
    // procedure calls and savepoints; never metadata changes nor transaction statements.
    static bool Cacheable(unsigned type);

    // An idle statement of the text, now lent to the caller; null when there is none.
    TPreparedStatementPtr Acquire(const QString& text);
    // A statement the caller has just prepared joins the cache, lent to the caller. One of
    // a type that is not kept stays out (the caller's until it gives it back).
    void Add(const TPreparedStatementPtr& statement);
    // Gives a lent statement back, its cursor closed: it waits for the next user, or is
    // freed when it is not (or no longer) in the cache.
    void Release(const TPreparedStatementPtr& statement);
    // The server no longer accepts the statement: it leaves the cache and is freed.
    void Discard(const TPreparedStatementPtr& statement);
    // Frees every idle statement; those lent out leave the cache and are freed when given
    // back. Before the attachment closes, and before a change of metadata, which the
    // server refuses while a statement of this attachment uses the object.
    void Clear();

    int Capacity() const;
    void SetCapacity(int capacity); // at least 1; idle statements over it are freed
    int Count() const;              // statements in the cache, idle or lent
    int IdleCount() const;

private:
    void Remove(TPreparedStatement* statement);
    // Frees the least recently used idle statements while over capacity; they are
    // collected under the lock and freed after it.
    void Trim(std::vector<TPreparedStatementPtr>& freed);

    mutable std::mutex m_lock;
    int m_capacity;
    uint64_t m_clock = 0;
    QHash<QString, std::vector<TPreparedStatementPtr>> m_byText;
    int m_count = 0;
};

} // namespace platform
