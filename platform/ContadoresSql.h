#pragma once
// What this process asked of its database attachments, counted as it happens: statements
// prepared on the server, statements run (a cursor opened counts as one), rows asked of an
// open cursor (the client library may bring several rows per trip to a server), server
// transactions started, committed (a retaining commit counts) and rolled back. Benchmarks
// read two snapshots and print the difference; counting costs an atomic add.
#include <atomic>
#include <cstdint>

namespace platform {

struct TContagemSql
{
    uint64_t preparos = 0;
    uint64_t execucoes = 0;
    uint64_t leituras = 0; // fetches of a cursor's next row
    uint64_t inicios = 0;  // server transactions started
    uint64_t commits = 0;
    uint64_t rollbacks = 0;

    TContagemSql operator-(const TContagemSql& antes) const
    {
        return {preparos - antes.preparos, execucoes - antes.execucoes, leituras - antes.leituras,
                inicios - antes.inicios,   commits - antes.commits,     rollbacks - antes.rollbacks};
    }
};

class TContadoresSql
{
public:
    void Preparo() { m_preparos.fetch_add(1, std::memory_order_relaxed); }
    void Execucao() { m_execucoes.fetch_add(1, std::memory_order_relaxed); }
    void Leitura() { m_leituras.fetch_add(1, std::memory_order_relaxed); }
    void Inicio() { m_inicios.fetch_add(1, std::memory_order_relaxed); }
    void Commit() { m_commits.fetch_add(1, std::memory_order_relaxed); }
    void Rollback() { m_rollbacks.fetch_add(1, std::memory_order_relaxed); }

    TContagemSql Agora() const
    {
        return {m_preparos.load(std::memory_order_relaxed), m_execucoes.load(std::memory_order_relaxed),
                m_leituras.load(std::memory_order_relaxed),  m_inicios.load(std::memory_order_relaxed),
                m_commits.load(std::memory_order_relaxed),   m_rollbacks.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<uint64_t> m_preparos{0};
    std::atomic<uint64_t> m_execucoes{0};
    std::atomic<uint64_t> m_leituras{0};
    std::atomic<uint64_t> m_inicios{0};
    std::atomic<uint64_t> m_commits{0};
    std::atomic<uint64_t> m_rollbacks{0};
};

// The process's counters.
TContadoresSql& ContadoresSql();

} // namespace platform
