// The main of every benchmark program: runs the registered cases with the
// Google Benchmark command line and then prints one ratio line per figure
// (see Bench.h).
#include "support/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Some code under measurement dispatches through the application's event
    // loop, and some paints the editor's views: a widget application, on the
    // offscreen platform unless another is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // Colour only on a terminal, so that logs and pipes stay plain text.
    zorv::bench::FigureReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                                : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const std::string& line : reporter.figureLines())
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return reporter.anyErrors() ? 1 : 0;
}
