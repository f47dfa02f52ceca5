// The usual console report, then one table of the figures the targets are
// read from: each operation's median time and memory per table size, ours
// beside the engine's own client, and the ratios between them; and, when
// asked, the same figures as Markdown rows for the documents.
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
    // Rows of the documents' tables, in Markdown: the targets, and one add
    // beside the same statements sent alone and beside a lone insert.
    std::vector<std::string> m_summary;
    std::vector<std::string> m_addSides;

    const Figures* find(const std::string& engine, const std::string& operation, const std::string& side,
                        long rows) const;
    // The time of one operation: taken in turns where it was, else on its own.
    double micros(const std::string& engine, const std::string& operation, const std::string& side, long rows) const;
    void addVerdicts(const std::string& engine, std::vector<std::string>& verdicts);
    // Into the folder MULTIPLAYER_BENCH_TABLES names, when it does:
    // store.md (rows of the targets table) and add.md (the add's sides).
    void writeTables() const;
};

}  // namespace bench
