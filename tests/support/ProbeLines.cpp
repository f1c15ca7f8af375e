/*
 * Sorts a child process's output by first word: lines read while waiting for another word are kept
 * in lines_ for a later take.
 */
#include "support/ProbeLines.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <algorithm>

namespace zorv::test {

std::optional<std::string> ProbeLines::take(const std::string& word, std::optional<int> withinMs)
{
    // One deadline covers the whole take, so unrelated lines don't extend the wait.
    const QDeadlineTimer deadline(withinMs.value_or(stepWithinMs_));
    for (;;) {
        for (auto line = lines_.begin(); line != lines_.end(); ++line)
            if (*line == word || line->rfind(word + " ", 0) == 0) {
                // For a line that is just "ready", min(5, 6) gives an empty rest, where substr(6)
                // would throw.
                std::string rest = line->substr(std::min(line->size(), word.size() + 1));
                lines_.erase(line);
                return rest;
            }
        std::optional<std::string> line = readLine(deadline);
        if (!line)
            return std::nullopt;
        lines_.push_back(std::move(*line));
    }
}

std::optional<std::string> ProbeLines::ask(const char* command, const std::string& word)
{
    process_.write(QByteArray(command) + '\n');
    return take(word);
}

// The next line the process prints, or nothing once the deadline passed or
// the process ended.
std::optional<std::string> ProbeLines::readLine(const QDeadlineTimer& deadline)
{
    // A complete line already buffered is returned even after the deadline.
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || (process_.state() == QProcess::NotRunning && !process_.waitForReadyRead(0)))
            return std::nullopt;
        // Waits in slices, rechecking deadline and process state between them: 250 ms left waits
        // 100, 0 left waits 1.
        process_.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
    return process_.readLine().trimmed().toStdString();
}

} // namespace zorv::test
