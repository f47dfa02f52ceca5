// The usual console report, then one table of the figures the targets are
// read from: each operation's median time and memory per table size, ours
// beside the engine's own client, and the ratios between them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        double micros = 0;
        double heapKib = 0;
        double peakGrowthKib = 0;
    };
    // By "<engine>/<operation>/<side>/<rows>".
    std::map<std::string, Figures> m_figures;
    // The median single add of each side that took turns, by the same key.
    std::map<std::string, double> m_interleaved;
    int m_repetitions = 1;

    const Figures* find(const std::string& engine, const std::string& operation, const std::string& side,
                        long rows) const;
    // The time of one operation: taken in turns where it was, else on its own.
    double micros(const std::string& engine, const std::string& operation, const std::string& side, long rows) const;
};

}  // namespace bench
