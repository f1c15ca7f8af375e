#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorv::bench {

// A console reporter that also keeps the wall time of every "<figure>/zorv"
// and "<figure>/peer" case, and afterwards prints each figure's ratio against
// the target its bench file declared (see Bench.h).
class FigureReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;

    // One line per figure, sorted by name (repetitions may run interleaved in
    // random order, so run order means nothing).
    std::vector<std::string> figureLines() const;

    // True when any case ended with an error (SkipWithError).
    bool anyErrors() const { return anyErrors_; }

private:
    struct Side {
        double iterationSum = 0; // ms, over iteration runs
        int iterations = 0;
        std::optional<double> median; // ms, from repetitions
        std::optional<double> mean;

        std::optional<double> milliseconds() const;
    };
    struct Figure {
        Side zorv;
        Side peer;
    };

    void record(const Run& run);

    std::map<std::string, Figure> figures_;
    bool anyErrors_ = false;
};

// The target declared for a figure, if any.
std::optional<double> figureTarget(const std::string& figure);

} // namespace zorv::bench
