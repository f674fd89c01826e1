// Prints benchmark figures as ratios against baselines measured in the same run. A figure is a benchmark's
// "median_ms" counter when it keeps one (the median of its own iterations), else the median of its
// repetitions, else its mean time; a pair may instead compare one counter of both (memory, say).
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Gathers figures while the library reports its runs and prints ratios after the usual console
// output. ReportRuns files the runs by function name, medians apart from plain iterations;
// Finalize looks up both sides of a pair through Figure and divides them. The goal is printed
// beside the ratio and not enforced.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TPair {
        std::string Baseline, Subject;
        double Goal;
        std::string Counter; // empty: the time
    };

    explicit TRatioReporter(std::vector<TPair> pairs) : m_pairs(std::move(pairs)) {}
    TRatioReporter(std::string baseline, std::string subject, double goal)
        : TRatioReporter({{std::move(baseline), std::move(subject), goal, {}}})
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The name without its option suffixes: BM_X/iterations:3/real_time is filed as BM_X.
            // Runs of one function with different arguments share an entry, and the last one
            // reported wins.
            const std::string& name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Drops the other aggregates, such as mean and standard deviation, which would
            // overwrite the figures.
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            TFigures& figures = median ? m_medians[name] : m_iterations[name];
            // Time per iteration in the benchmark's own unit, so both sides of a pair must be
            // registered with the same Unit.
            figures.Time = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters)
                figures.Counters[counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const TPair& pair : m_pairs) {
            const double baseline = Figure(pair.Baseline, pair.Counter),
                         subject = Figure(pair.Subject, pair.Counter);
            // Figure gives 0 for a benchmark that did not run, for example when filtered out; the
            // pair is then left out, which also avoids a division by zero.
            if (baseline <= 0 || subject <= 0)
                continue;
            std::cout << pair.Subject << " / " << pair.Baseline;
            if (!pair.Counter.empty())
                std::cout << " (" << pair.Counter << ")";
            std::cout << " = " << subject << " / " << baseline << " = " << subject / baseline
                      << " (goal <= " << pair.Goal << ")\n";
        }
    }

private:
    struct TFigures {
        double Time = 0;
        std::map<std::string, double> Counters;
    };

    double Figure(const std::string& name, const std::string& counter) const
    {
        // Medians come first. A named counter missing there is still sought among the iterations,
        // while a time is taken from the first entry found.
        for (const auto* source : {&m_medians, &m_iterations}) {
            const auto found = source->find(name);
            if (found == source->end())
                continue;
            const TFigures& figures = found->second;
            const std::string key = counter.empty() ? "median_ms" : counter;
            if (const auto value = figures.Counters.find(key); value != figures.Counters.end())
                return value->second;
            if (counter.empty())
                return figures.Time;
        }
        return 0;
    }

    std::vector<TPair> m_pairs;
    std::map<std::string, TFigures> m_iterations, m_medians;
};
