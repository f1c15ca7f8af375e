#pragma once

#include "app/shell/AppDelegate.h"
#include "app/shell/RunEnd.h"

#include <filesystem>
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
