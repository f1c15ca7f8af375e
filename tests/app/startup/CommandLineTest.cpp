// The editor's command line: its options, names that begin with "-", the "--"
// that ends the options, Qt's options among them (and one missing its value),
// names that are not UTF-8, and what goes to Qt: its options and the display.
#include "app/startup/CommandLine.h"

#include "support/InFolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// Points into the caller's strings without copying them, so they must outlive the result and stay
// unchanged. Neither a program name nor a closing null pointer is added: CommandLine::read gets
// just the arguments.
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
    // Names that look like options exist as files here, to show which reading wins: -x.wav is
    // opened, while --help and -platform are still read as options.
    for (const char* name : {"-x.wav", "a.wav", "--help", "-platform", "-display"})
        std::ofstream(fs::path(folder.path().toStdString()) / name) << "x";
    // The link's target does not exist, so a check that follows links would miss it; the link
    // itself must be enough for -link.wav to count as a file.
    fs::create_symlink("missing.wav", fs::path(folder.path().toStdString()) / "-link.wav");
    // A dashed name counts as a file only where it exists, so the relative names need this folder.
    // Declared after the folder, this object is destroyed before it.
    test::InFolder inFolder(folder.path().toStdString());

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> files;
        // The first offending argument as it was typed: for a.wav, --frobnicate, -y it is
        // --frobnicate. Empty when the action is open, usage or version.
        std::string mistake;
    };
    // An option of Qt's that takes a value takes the next argument whatever it is: in -style, --,
    // -q the -- is the value of -style, so it does not end the options and -q is a mistake. --help
    // wins over an earlier -q or --version, but not once it is itself a value or comes after --.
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
        {"a flag of Qt's takes no value", {"-widgetcount", "-q"}, Action::mistake, {}, "-q"},
        // Qt's option that takes a value, without one: said, whatever files
        // there are; such a file is named after "--" or with its folder.
        {"Qt's option without its value", {"a.wav", "-platform"}, Action::missingValue, {}, "-platform"},
        {"-display without its value", {"-display"}, Action::missingValue, {}, "-display"},
        {"--style without its value", {"a.wav", "--style"}, Action::missingValue, {}, "--style"},
        {"a file named as Qt's option after --", {"--", "-platform"}, Action::open, {"-platform"}, ""},
        {"a file named as Qt's option with its folder", {"./-platform"}, Action::open, {"./-platform"}, ""},
        {"a mistake before the option without its value", {"-q", "-style"}, Action::mistake, {}, "-q"},
        {"--help before the option without its value", {"--help", "-display"}, Action::usage, {}, ""},
    };
    // A copy, since argv needs strings it can point into as writable characters; it lives until
    // the end of the pass, as long as the line read from it.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::read(argv(c.arguments));
        EXPECT_EQ(line.action, c.action);
        std::vector<std::string> files;
        for (const fs::path& file : line.files)
            files.push_back(file.native());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(line.mistake, c.mistake);
        if (c.action == Action::mistake || c.action == Action::missingValue) {
            EXPECT_NE(line.mistakeMessage().find("“" + c.mistake + "”"), std::string::npos);
            // Checked both ways: the phrase must be there for a missing value and must be absent
            // for an unknown option.
            EXPECT_EQ(line.mistakeMessage().find("needs a value") != std::string::npos,
                      c.action == Action::missingValue);
        }
    }
}

TEST(CommandLine, QtIsGivenItsOptionsAndTheDisplayIsTheLastOneNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Qt's options with their values, in the order and spelling given. The -- that ends the
        // options is left out, but one taken as a value stays.
        std::vector<std::string> qtOptions;
        // Unset when no display is named before the options end: -display :3 after -- is two file
        // names. With :1.0 and then :2 it is :2.
        std::optional<std::string> display;
        std::vector<std::string> files;
    };
    // The X11 platform connects to the display of the last -display it takes.
    const Case cases[] = {
        {"none", {"a.wav"}, {}, std::nullopt, {"a.wav"}},
        {"both spellings", {"-display", ":1.0", "a.wav", "--display", ":2"}, {"-display", ":1.0", "--display", ":2"},
         ":2", {"a.wav"}},
        {"Qt's options among files, and after --",
         {"a.wav", "-platform", "xcb", "-reverse", "--style=fusion", "b.wav", "--", "-display", ":3"},
         {"-platform", "xcb", "-reverse", "--style=fusion"}, std::nullopt, {"a.wav", "b.wav", "-display", ":3"}},
        {"-- as the display", {"-display", "--", "b.wav"}, {"-display", "--"}, "--", {"b.wav"}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::read(argv(c.arguments));
        ASSERT_EQ(line.action, Action::open);
        // Copied into strings so that the text is compared, whatever the list's element type.
        EXPECT_EQ(std::vector<std::string>(line.qtOptions.begin(), line.qtOptions.end()), c.qtOptions);
        EXPECT_EQ(line.display, c.display);
        std::vector<std::string> files;
        for (const fs::path& file : line.files)
            files.push_back(file.native());
        EXPECT_EQ(files, c.files);
    }
}

} // namespace
} // namespace zorv
