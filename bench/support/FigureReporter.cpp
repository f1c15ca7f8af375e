/*
 * Collects benchmark timings as the library reports them and turns them into ratio lines once the
 * runs are over. Bench files store their targets in a shared table, normally during static
 * initialisation. ReportRuns passes each run to record, which files its time under a figure and
 * side. figureLines then joins those times with the targets, so it has to be called after the
 * benchmarks have run.
 */
#include "support/FigureReporter.h"

#include "support/Bench.h"

#include "platform/text/NumberFormat.h"

namespace zorv::bench {

namespace {

std::map<std::string, double>& targets()
{
    // Built on first use, since other source files add targets from static initialisers whose
    // order across files is not fixed.
    static std::map<std::string, double> table;
    return table;
}

// Four significant digits, without an exponent for long runs ("18120 ms").
std::string formatMs(std::optional<double> ms)
{
    if (!ms)
        return "missing";
    return *ms >= 1000 ? platform::formatC("%.0f ms", *ms) : platform::formatC("%.4g ms", *ms);
}

} // namespace

bool declareFigureTarget(const char* figure, double maxRatio)
{
    // Declaring the same figure again replaces its earlier target.
    targets()[figure] = maxRatio;
    return true;
}

std::optional<double> figureTarget(const std::string& figure)
{
    const auto found = targets().find(figure);
    if (found == targets().end())
        return std::nullopt;
    return found->second;
}

std::optional<double> FigureReporter::Side::milliseconds() const
{
    if (median)
        return median;
    if (mean)
        return mean;
    // Without repetitions there are no aggregates, so the iteration runs are averaged; the check
    // avoids dividing by zero.
    if (iterations > 0)
        return iterationSum / iterations;
    return std::nullopt;
}

void FigureReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports)
        record(run);
}

void FigureReporter::record(const Run& run)
{
    if (run.error_occurred) {
        anyErrors_ = true;
        return;
    }
    // The function name leaves out suffixes such as "/real_time", so the text after the last slash
    // is the side.
    const std::string& name = run.run_name.function_name;
    const auto slash = name.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string figure = name.substr(0, slash);
    const std::string side = name.substr(slash + 1);
    if (side != "zorv" && side != "peer")
        return;
    Side& s = side == "zorv" ? figures_[figure].zorv : figures_[figure].peer;

    // The adjusted time is per iteration in the case's own unit: 3.1 us / 1e6 * 1e3 gives 0.0031
    // ms.
    const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    if (run.run_type == Run::RT_Iteration) {
        s.iterationSum += ms;
        ++s.iterations;
    } else if (run.aggregate_unit == benchmark::kTime && run.aggregate_name == "median") {
        s.median = ms;
    } else if (run.aggregate_unit == benchmark::kTime && run.aggregate_name == "mean") {
        s.mean = ms;
    }
}

std::vector<std::string> FigureReporter::figureLines() const
{
    std::vector<std::string> lines;
    for (const auto& [name, figure] : figures_) {
        const auto zorv = figure.zorv.milliseconds();
        const auto peer = figure.peer.milliseconds();
        std::string line = name + ": zorv " + formatMs(zorv) + ", peer " + formatMs(peer);
        // A figure lacking one side still gets its line, with "missing" and no ratio.
        if (zorv && peer && *peer > 0) {
            const double ratio = *zorv / *peer;
            line += platform::formatC(", ratio %.3f", ratio);
            if (const auto target = figureTarget(name))
                line += platform::formatC(" (target <= %g) %s", *target, ratio <= *target ? "OK" : "OVER");
            else
                line += " (no target declared)";
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace zorv::bench
