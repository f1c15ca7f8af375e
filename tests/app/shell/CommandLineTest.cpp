// The editor's command line: its options, names that begin with "-", the "--"
// that ends the options, Qt's options among them, names that are not UTF-8,
// and the display Qt takes from argv.
#include "app/shell/CommandLine.h"

#include "support/InFolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// These tests feed word lists to CommandLine and compare the action, files and mistake it reports,
// then check displayTaken, which compares argv before and after Qt has removed its options. Both
// need argv-style pointers, which this helper makes over strings the caller owns. The pointers
// lead into those strings' own buffers, so the strings must stay alive and unchanged while the
// pointers are in use. No terminating null pointer is added, since the length travels with the
// vector.
std::vector<char*> argv(std::vector<std::string>& arguments)
{
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    return pointers;
}

TEST(CommandLine, OptionsFilesAndMistakes)
{
    QTemporaryDir folder;
    // A file really named --help lies here, so the cases show that the option wins over a file of
    // the same name, while -x.wav counts as a file because it exists.
    for (const char* name : {"-x.wav", "a.wav", "--help"})
        std::ofstream(fs::path(folder.path().toStdString()) / name) << "x";
    // The link's target doesn't exist, so a check that follows links would find nothing and turn
    // -link.wav into a mistake; the entry itself has to count.
    fs::create_symlink("missing.wav", fs::path(folder.path().toStdString()) / "-link.wav");
    test::InFolder inFolder(folder.path().toStdString());

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> files;
        // The first word that is refused: for a.wav, --frobnicate, -y it is --frobnicate, and the
        // files stay empty although a.wav came first.
        std::string mistake;
    };
    const Case cases[] = {
        {"nothing", {}, Action::open, {}, ""},
        {"files", {"a.wav", "/b/c.wav", "missing.wav"}, Action::open, {"a.wav", "/b/c.wav", "missing.wav"}, ""},
        {"a name that is not UTF-8", {"caf\xe9.wav"}, Action::open, {"caf\xe9.wav"}, ""},
        {"--help", {"--help"}, Action::usage, {}, ""},
        {"--help among files and mistakes", {"a.wav", "-q", "--help"}, Action::usage, {}, ""},
        {"--version", {"a.wav", "--version"}, Action::version, {}, ""},
        {"--help before --version", {"--version", "--help"}, Action::usage, {}, ""},
        {"an existing file that begins with -", {"-x.wav", "a.wav"}, Action::open, {"-x.wav", "a.wav"}, ""},
        {"a link that begins with - to nothing", {"-link.wav"}, Action::open, {"-link.wav"}, ""},
        {"an unknown option", {"a.wav", "--frobnicate", "-y"}, Action::mistake, {}, "--frobnicate"},
        {"a lone dash", {"-"}, Action::mistake, {}, "-"},
        {"a name of a file elsewhere", {"-a.wav"}, Action::mistake, {}, "-a.wav"},
        // After "--" every name is a file, here or not, whatever it begins with.
        {"-- before a dashed name", {"--", "-a.wav"}, Action::open, {"-a.wav"}, ""},
        {"-- before --help", {"--", "--help"}, Action::open, {"--help"}, ""},
        {"-- between files", {"a.wav", "--", "--version", "--", "-"}, Action::open, {"a.wav", "--version", "--", "-"},
         ""},
        {"--help before --", {"--help", "--", "a.wav"}, Action::usage, {}, ""},
        {"a mistake before --", {"-q", "--", "a.wav"}, Action::mistake, {}, "-q"},
        {"Qt's options after -- are files", {"--", "-display", ":1", "-reverse"}, Action::open,
         {"-display", ":1", "-reverse"}, ""},
        // Qt's options and their values (as Qt 6 takes them out of argv) are
        // neither files nor mistakes, nor is a value that looks like one.
        {"Qt's options", {"-platform", "offscreen", "-reverse", "--style=fusion", "--qwindowtitle", "--help", "a.wav"},
         Action::open, {"a.wav"}, ""},
        {"-- as the value of Qt's option", {"-style", "--", "-q"}, Action::mistake, {}, "-q"},
        {"Qt's option without its value", {"a.wav", "-platform"}, Action::open, {"a.wav"}, ""},
        {"a flag of Qt's takes no value", {"-widgetcount", "-q"}, Action::mistake, {}, "-q"},
    };
    // Copied, since the table is const and argv needs strings it can point into as writable char*.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::readGiven(argv(c.arguments));
        EXPECT_EQ(line.action, c.action);
        std::vector<std::string> files;
        // native() gives a POSIX path's bytes as they stand, so the 0xE9 in the name that is not
        // UTF-8 is compared without conversion.
        for (const fs::path& file : line.files)
            files.push_back(file.native());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(line.mistake, c.mistake);
        if (c.action == Action::mistake) {
            EXPECT_NE(line.mistakeMessage().find("“" + c.mistake + "”"), std::string::npos);
        }
    }
}

TEST(CommandLine, TheDisplayIsTheOneQtTookOutOfArgv)
{
    std::vector<std::string> given = {"zorv-audio-editor", "-display", ":1.0", "a.wav", "--display", ":2"};
    std::vector<char*> before = argv(given);
    struct Case {
        const char* name;
        // Without 1 and 2, Qt took -display and :1.0, so :1.0 is the answer; without only 1, the
        // option went but its value stayed, and there is no display.
        std::vector<std::size_t> left; // indices into `given` that Qt left
        std::optional<std::string> display;
    };
    const Case cases[] = {
        {"taken", {0, 3, 4, 5}, ":1.0"},
        {"not taken (a Qt platform other than xcb)", {0, 1, 2, 3, 4, 5}, std::nullopt},
        {"the second spelling taken", {0, 1, 2, 3}, ":2"},
        {"the option without its value", {0, 2, 3, 4, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char*> after;
        // Reuses the pointers from `before`, as Qt drops entries from argv without copying the
        // words.
        for (std::size_t i : c.left)
            after.push_back(before[i]);
        EXPECT_EQ(CommandLine::displayTaken(before, after), c.display);
    }
}

} // namespace
} // namespace zorv
