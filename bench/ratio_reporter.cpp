#include "bench/ratio_reporter.h"

#include "bench/store_benchmarks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>

namespace bench {

namespace {

constexpr const char* kOperations[] = {"open", "refresh", "add"};
constexpr double kFlatTarget = 1.2;  // open and Refresh at the largest size against an empty table
constexpr double kAddTarget = 1.25;  // one add against the engine's own insert, where that is the same statement
// One add against the same statements sent by the engine's client alone,
// where the add sends more than a lone insert: what our code costs on top.
constexpr double kAddStatementsTarget = 1.1;
constexpr const char* kSameStatements = "raw-as-engine";
constexpr const char* kInterleaved = "interleaved";
constexpr const char* kMicrosSuffix = "_us";

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string ratio(double numerator, double denominator)
{
    return denominator > 0 ? format("%.2fx", numerator / denominator) : "-";
}

std::string key(const std::string& engine, const std::string& operation, const std::string& side, long rows)
{
    return engine + "/" + operation + "/" + side + "/" + std::to_string(rows);
}

// 1000000 as "1 000 000", as the documents write it.
std::string grouped(long value)
{
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ' ';
        text += digits[i];
    }
    return text;
}

std::string engineName(const std::string& engine)
{
    if (engine == "sqlite")
        return "SQLite";
    if (engine == "postgres")
        return "PostgreSQL";
    return engine;
}

std::string sizesText()
{
    std::string text;
    for (long rows : kTableSizes)
        text += (text.empty() ? "" : " / ") + grouped(rows);
    return text + " rows";
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Repeated runs are read from their median; a single run as it is.
        bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred || !(median || single))
            continue;
        m_repetitions = static_cast<int>(std::max<int64_t>(run.repetitions, 1));
        const std::string& name = run.run_name.function_name;  // "<engine>/<operation>/<side>"
        const std::string& rows = run.run_name.args;

        // Sides that took turns: each one's median add, as "<side>_us".
        if (endsWith(name, std::string("/") + kInterleaved)) {
            const std::string prefix = name.substr(0, name.size() - std::char_traits<char>::length(kInterleaved));
            for (const auto& [counter, value] : run.counters) {
                if (endsWith(counter, kMicrosSuffix)) {
                    const std::string side = counter.substr(0, counter.size() - std::strlen(kMicrosSuffix));
                    m_interleaved[prefix + side + "/" + rows] = value.value;
                }
            }
            continue;
        }
        auto counter = [&](const char* counterName) {
            auto found = run.counters.find(counterName);
            return found != run.counters.end() ? found->second.value : 0.0;
        };
        double micros = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
        m_figures[name + "/" + rows] = {micros, counter("heap_kB"), counter("rss_peak_kB")};
    }
}

const RatioReporter::Figures* RatioReporter::find(const std::string& engine, const std::string& operation,
                                                  const std::string& side, long rows) const
{
    auto found = m_figures.find(key(engine, operation, side, rows));
    return found != m_figures.end() ? &found->second : nullptr;
}

double RatioReporter::micros(const std::string& engine, const std::string& operation, const std::string& side,
                             long rows) const
{
    auto interleaved = m_interleaved.find(key(engine, operation, side, rows));
    if (interleaved != m_interleaved.end())
        return interleaved->second;
    const Figures* figures = find(engine, operation, side, rows);
    return figures != nullptr ? figures->micros : 0;
}

void RatioReporter::addVerdicts(const std::string& engine, std::vector<std::string>& verdicts)
{
    char line[256];
    std::string againstStatements, againstInsert, statementsAgainstInsert;
    bool complete = true;
    bool sameStatements = false;
    for (long rows : kTableSizes) {
        const double ours = micros(engine, "add", "ours", rows);
        const double raw = micros(engine, "add", "raw", rows);
        const double same = micros(engine, "add", kSameStatements, rows);
        const std::string separator = rows == kTableSizes.front() ? "" : " / ";
        if (ours <= 0 || raw <= 0) {
            complete = false;
            continue;
        }
        if (same > 0) {
            // The add sends more than the lone insert: its own statements,
            // sent by the client alone, are what our code is held to; the
            // lone insert is shown beside them.
            sameStatements = true;
            std::snprintf(line, sizeof line,
                          "%s add at %ld rows: %.2fx the same statements sent by the client library alone (target "
                          "<= %.2fx): %s; %.2fx the lone insert (those statements alone: %.2fx)",
                          engine.c_str(), rows, ours / same, kAddStatementsTarget,
                          ours / same <= kAddStatementsTarget ? "met" : "MISSED", ours / raw, same / raw);
            againstStatements +=
                separator + ratio(ours, same) + (ours / same <= kAddStatementsTarget ? "" : " (missed)");
            statementsAgainstInsert += separator + ratio(same, raw);
            m_addSides.push_back("| " + grouped(rows) + " | " + format("%.0f", ours) + " | " + format("%.0f", same) +
                                 " | " + format("%.0f", raw) + " | " + ratio(ours, same) +
                                 (ours / same <= kAddStatementsTarget ? "" : " (missed)") + " | " + ratio(ours, raw) +
                                 " | " + ratio(same, raw) + " |");
        } else {
            std::snprintf(line, sizeof line, "%s add at %ld rows: %.2fx the engine's own insert (target <= %.2fx): %s",
                          engine.c_str(), rows, ours / raw, kAddTarget, ours / raw <= kAddTarget ? "met" : "MISSED");
        }
        againstInsert += separator + ratio(ours, raw) + (same > 0 || ours / raw <= kAddTarget ? "" : " (missed)");
        verdicts.emplace_back(line);
    }
    if (!complete)
        return;
    const std::string name = engineName(engine) + " add";
    if (sameStatements) {
        m_summary.push_back("| " + name + " against the same statements sent by libpq alone (" + sizesText() + ") | " +
                            againstStatements + " | ≤ " + format("%.1fx", kAddStatementsTarget) + " |");
        m_summary.push_back("| " + name + " against libpq's lone prepared INSERT (" + sizesText() + ") | " +
                            againstInsert + " (the statements alone: " + statementsAgainstInsert +
                            ") | none: the price of a sound add |");
    } else {
        m_summary.push_back("| " + name + " against the raw engine's insert (" + sizesText() + ") | " + againstInsert +
                            " | ≤ " + format("%.2fx", kAddTarget) + " |");
    }
}

void RatioReporter::writeTables() const
{
    // Only when asked: scripts/bench puts them into the documents.
    const char* folder = std::getenv("MULTIPLAYER_BENCH_TABLES");
    if (folder == nullptr || *folder == '\0')
        return;
    auto write = [&](const char* name, const std::string& header, const std::vector<std::string>& rows) {
        std::ofstream file(std::string(folder) + "/" + name);
        file << header;
        for (const std::string& row : rows)
            file << row << "\n";
    };
    write("store.md", "", m_summary);
    if (m_addSides.empty())
        return;
    write("add.md",
          "| rows | ours µs | the same statements, libpq alone, µs | lone prepared INSERT µs | ours / the statements "
          "(target ≤ " +
              format("%.1fx", kAddStatementsTarget) +
              ") | ours / lone INSERT | the statements / lone INSERT |\n|---|---|---|---|---|---|---|\n",
          m_addSides);
}

void RatioReporter::Finalize()
{
    std::set<std::string> found;
    for (const auto& [name, figures] : m_figures)
        found.insert(name.substr(0, name.find('/')));
    // The file engine first, as the documents list them.
    std::vector<std::string> engines(found.begin(), found.end());
    std::stable_partition(engines.begin(), engines.end(), [](const std::string& engine) { return engine == "sqlite"; });

    std::ostream& out = GetOutputStream();
    char line[256];
    out << "\nStore operations: median of " << m_repetitions
        << " repetitions, wall time per operation (add: the median single add, ours and raw adding in turn).\n"
           "heap = heap held while the result is in use, counted from before the connection opened; rss+ = "
           "resident set peak growth over "
        << kMeasuredRepeats << " more operations (ours)\n";
    std::snprintf(line, sizeof line, "%-9s %-8s %8s %10s %10s %9s %9s %9s %9s %9s %8s %8s\n", "engine", "operation",
                  "rows", "ours us", "raw us", "ours/raw", "ours vs 0", "raw vs 0", "heap kB", "heap vs 0", "raw kB",
                  "rss+ kB");
    out << line;
    std::vector<std::string> verdicts;
    for (const std::string& engine : engines) {
        for (const char* operation : kOperations) {
            const Figures* empty = find(engine, operation, "ours", 0);
            const double ours0 = micros(engine, operation, "ours", 0);
            const double raw0 = micros(engine, operation, "raw", 0);
            for (long rows : kTableSizes) {
                const Figures* ours = find(engine, operation, "ours", rows);
                const Figures* raw = find(engine, operation, "raw", rows);
                if (ours == nullptr)
                    continue;
                const double oursMicros = micros(engine, operation, "ours", rows);
                const double rawMicros = micros(engine, operation, "raw", rows);
                std::snprintf(line, sizeof line, "%-9s %-8s %8ld %10.1f %10s %9s %9s %9s %9.1f %9s %8s %8.0f\n",
                              engine.c_str(), operation, rows, oursMicros,
                              raw ? format("%.1f", rawMicros).c_str() : "-",
                              raw ? ratio(oursMicros, rawMicros).c_str() : "-", ratio(oursMicros, ours0).c_str(),
                              raw ? ratio(rawMicros, raw0).c_str() : "-", ours->heapKib,
                              empty ? ratio(ours->heapKib, empty->heapKib).c_str() : "-",
                              raw ? format("%.1f", raw->heapKib).c_str() : "-", ours->peakGrowthKib);
                out << line;
            }

            // The targets, read from the same run.
            const long largest = kTableSizes.back();
            if (std::string(operation) == "add") {
                addVerdicts(engine, verdicts);
                continue;
            }
            const Figures* big = find(engine, operation, "ours", largest);
            if (big == nullptr || empty == nullptr)
                continue;
            double time = big->micros / empty->micros;
            double heap = empty->heapKib > 0 ? big->heapKib / empty->heapKib : 0;
            // The resident set's peak growth is near zero at every size, so
            // it is held to the same mark plus 1 MiB rather than a ratio.
            bool met = time <= kFlatTarget && heap <= kFlatTarget && big->peakGrowthKib <= empty->peakGrowthKib + 1024;
            std::snprintf(line, sizeof line,
                          "%s %s at %ld rows against 0 rows: time %.2fx, heap %.2fx, rss+ %.0f vs %.0f kB "
                          "(target <= %.1fx): %s",
                          engine.c_str(), operation, largest, time, heap, big->peakGrowthKib, empty->peakGrowthKib,
                          kFlatTarget, met ? "met" : "MISSED");
            verdicts.emplace_back(line);
            const Figures* small = find(engine, operation, "ours", kTableSizes[1]);
            m_summary.push_back(
                "| " + engineName(engine) + " " + (operation == std::string("refresh") ? "Refresh" : operation) + ", " +
                grouped(largest) + " rows against 0 rows | time " + format("%.2fx", time) +
                (time <= kFlatTarget ? "" : " (missed)") + ", heap " + format("%.2fx", heap) +
                (heap <= kFlatTarget ? "" : " (missed)") +
                (small != nullptr
                     ? "; against " + grouped(kTableSizes[1]) + " rows " + ratio(big->micros, small->micros)
                     : "") +
                " | ≤ " + format("%.1fx", kFlatTarget) + " |");
            // The same step for the engine's own client, and the step between
            // two tables that both have rows.
            const Figures* rawBig = find(engine, operation, "raw", largest);
            const Figures* rawEmpty = find(engine, operation, "raw", 0);
            if (rawBig != nullptr && rawEmpty != nullptr && small != nullptr) {
                std::snprintf(line, sizeof line,
                              "  raw client, %ld against 0 rows: %.2fx; ours, %ld against %ld rows: %.2fx", largest,
                              rawBig->micros / rawEmpty->micros, largest, kTableSizes[1], big->micros / small->micros);
                verdicts.emplace_back(line);
            }
        }
    }
    out << "\n";
    for (const std::string& verdict : verdicts)
        out << verdict << "\n";
    writeTables();
    ConsoleReporter::Finalize();
}

}  // namespace bench
