// Per-iteration times of a benchmark, for the figures a mean hides: the median, the 99th
// percentile and the worst, in microseconds ("p50_us", "p99_us", "max_us", with "mean_us").
// Asked for, the process's CPU time of each iteration too ("cpu_p50_us", "cpu_p99_us",
// "cpu_mean_us"): with the embedded engine that includes the engine's work.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

// The nearest-rank percentile of sorted values: the smallest value with at least `share` of
// them at or below it (of 100 times, the 99th percentile is the 99th, not the worst).
inline double Percentil(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

class Timings
{
public:
    explicit Timings(size_t expected, bool cpu = false) : m_cpu(cpu)
    {
        m_us.reserve(expected);
        m_cpuUs.reserve(cpu ? expected : 0);
    }

    template <typename F>
    void Time(F&& body)
    {
        const double cpuStart = m_cpu ? CpuUs() : 0;
        const auto start = std::chrono::steady_clock::now();
        body();
        m_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (m_cpu)
            m_cpuUs.push_back(CpuUs() - cpuStart);
    }

    void Report(benchmark::State& state)
    {
        Report(state, m_us, "");
        Report(state, m_cpuUs, "cpu_");
    }

private:
    static double CpuUs()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    }

    static void Report(benchmark::State& state, const std::vector<double>& us, const std::string& prefix)
    {
        if (us.empty())
            return;
        double sum = 0;
        for (double v : us)
            sum += v;
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) { return Percentil(sorted, share); };
        state.counters[prefix + "mean_us"] = sum / static_cast<double>(us.size());
        state.counters[prefix + "p50_us"] = at(0.50);
        state.counters[prefix + "p99_us"] = at(0.99);
        if (prefix.empty())
            state.counters["max_us"] = sorted.back();
    }

    bool m_cpu;
    std::vector<double> m_us;
    std::vector<double> m_cpuUs;
};

} // namespace bench
