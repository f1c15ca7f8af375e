#pragma once

#include <QDeadlineTimer>
#include <QProcess>

#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// What a probe process prints, a line at a time: the lines are taken by
// their first word, in any order, each waited for until the deadline.
class ProbeLines {
public:
    ProbeLines(QProcess& process, const QDeadlineTimer& deadline)
        : process_(process)
        , deadline_(deadline)
    {
    }

    // The rest of the first line not taken yet whose first word is word;
    // nothing once the deadline passed or the process ended without it.
    std::optional<std::string> take(const std::string& word);

    // Writes command as a line to the process and takes its answer, the
    // line whose first word is word.
    std::optional<std::string> ask(const char* command, const std::string& word);

private:
    std::optional<std::string> readLine();

    QProcess& process_;
    const QDeadlineTimer& deadline_;
    std::vector<std::string> lines_;
};

} // namespace zorv::test
