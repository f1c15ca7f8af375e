#pragma once

#include "app/shell/AppDelegate.h"
#include "app/shell/RunEnd.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

namespace Launch {
struct Role;
} // namespace Launch

// The editor's run once this start is the session's editor (or runs on its
// own), as main makes it: the delegate, later starts' requests opening in
// it, Quit stopping and resuming their taking, and every end of the run
// (RunEnd, UnplannedEnd) set up. Main thread, once the application object
// exists.
class EditorRun final {
public:
    // How a start goes on once the application object exists, main's and the
    // tests' stand-in runs' alike: it ends where a signal that ends the run
    // came while the object was made; the application is given its identity
    // and its ways; this start takes its role in the session (`display`: Qt's
    // -display option, when given), and where another editor takes `files`
    // it ends. As the session's editor it makes the run, with the options
    // `options` makes then (they may read the settings), and answers what
    // `go` answers given it: the status main returns.
    static int start(const std::vector<std::filesystem::path>& files, const std::optional<std::string>& display,
        const std::function<AppDelegate::Options()>& options, const std::function<int(EditorRun&)>& go);

    // `role` lives longer.
    EditorRun(Launch::Role& role, AppDelegate::Options options);
    EditorRun(const EditorRun&) = delete;
    EditorRun& operator=(const EditorRun&) = delete;

    AppDelegate& delegate() { return delegate_; }
    // Launches on `files`, runs the event loop and ends the run: the status
    // main returns, where the end did not end the process already.
    int exec(const std::vector<std::filesystem::path>& files);

private:
    AppDelegate delegate_;
    RunEnd end_;
};

} // namespace zorv
