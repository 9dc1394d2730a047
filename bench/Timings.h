// Per-iteration times of a benchmark, for the figures a mean hides: the median, the 99th
// percentile and the worst, in microseconds ("p50_us", "p99_us", "max_us", with "mean_us").
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

class Timings
{
public:
    explicit Timings(size_t expected) { m_us.reserve(expected); }

    template <typename F>
    void Time(F&& body)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        m_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }

    void Report(benchmark::State& state)
    {
        if (m_us.empty())
            return;
        double sum = 0;
        for (double v : m_us)
            sum += v;
        std::vector<double> sorted = m_us;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * share))];
        };
        state.counters["mean_us"] = sum / static_cast<double>(m_us.size());
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = sorted.back();
    }

private:
    std::vector<double> m_us;
};

} // namespace bench
