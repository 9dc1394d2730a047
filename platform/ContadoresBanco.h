#pragma once
// What this process has asked of the database so far: server commits (a retaining one
// included), rollbacks, statement executions and statement prepares (a text taken from the
// statement cache is no prepare). Relaxed atomic counts, never reset: a benchmark reads them
// before and after the work it measures. They change nothing the database layer does.
#include <atomic>
#include <cstdint>

namespace platform {

struct TContadoresBanco
{
    std::atomic<uint64_t> commits{0};
    std::atomic<uint64_t> rollbacks{0};
    std::atomic<uint64_t> execucoes{0};
    std::atomic<uint64_t> preparos{0};
};

inline TContadoresBanco contadoresBanco;

inline void Contar(std::atomic<uint64_t>& contador)
{
    contador.fetch_add(1, std::memory_order_relaxed);
}

} // namespace platform
