// Prints one benchmark's time as a ratio against a baseline measured in the same run; with repetitions
// the medians stand for both.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <utility>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter(std::string baseline, std::string subject, double goal)
        : m_baseline(std::move(baseline)), m_subject(std::move(subject)), m_goal(goal)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double baseline = Time(m_baseline), subject = Time(m_subject);
        if (baseline > 0 && subject > 0)
            std::cout << m_subject << " / " << m_baseline << " = " << subject / baseline
                      << " (goal <= " << m_goal << ")\n";
    }

private:
    double Time(const std::string& name) const
    {
        if (const auto median = m_medians.find(name); median != m_medians.end())
            return median->second;
        const auto time = m_times.find(name);
        return time == m_times.end() ? 0 : time->second;
    }

    std::string m_baseline, m_subject;
    double m_goal;
    std::map<std::string, double> m_times, m_medians;
};
