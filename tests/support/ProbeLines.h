#pragma once

#include <QDeadlineTimer>
#include <QProcess>

#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// What a probe process prints, a line at a time: the lines are taken by
// their first word, in any order. Each take is a step of its own, waited for
// at most the step's limit from when it is asked for, so a test of more
// steps has more time in all.
class ProbeLines {
public:
    ProbeLines(QProcess& process, int stepWithinMs)
        : process_(process)
        , stepWithinMs_(stepWithinMs)
    {
    }

    // The rest of the first line not taken yet whose first word is word;
    // nothing once withinMs (the step's limit where not given) passed or
    // the process ended without it.
    std::optional<std::string> take(const std::string& word, std::optional<int> withinMs = std::nullopt);

    // Writes command as a line to the process and takes its answer, the
    // line whose first word is word.
    std::optional<std::string> ask(const char* command, const std::string& word);

private:
    std::optional<std::string> readLine(const QDeadlineTimer& deadline);

    QProcess& process_;
    int stepWithinMs_;
    std::vector<std::string> lines_;
};

} // namespace zorv::test
