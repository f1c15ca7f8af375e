#include "app/shell/RunEnd.h"

#include "app/saving/PanelModelRelease.h"
#include "app/shell/AppDelegate.h"
#include "app/startup/Launch.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/threads/Dispatch.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace zorv {

RunEnd::RunEnd(Launch::Role& role, AppDelegate& delegate)
    : role_(role)
    , delegate_(delegate)
    , hooks_({
          .endHeld = [this](int status) { endHeld(status); },
          // A lost display ends the run as a signal does where the loop is
          // held.
          .settle =
              [this] {
                  if (!std::exchange(ending_, true))
                      (void)settle();
              },
          .keep = [this] { keep(); },
      })
{
}

void RunEnd::endHeld(int status)
{
    if (std::exchange(ending_, true))
        return; // the main thread is ending the run already
    (void)end();
    UnplannedEnd::endLeavingWorkBehind(status);
}

void RunEnd::afterTheLoop(int status)
{
    ending_ = true;
    // A file panel's listing still held by a disk is work left behind too.
    if (!end() || PanelModelRelease::someStillListing())
        UnplannedEnd::endLeavingWorkBehind(status);
}

bool RunEnd::end()
{
    const bool settled = settle();
    UnplannedEnd::keepAndWrite();
    return settled;
}

// Background work (a file being read, a loop search) is waited for before
// the settings are written, since it must not post its result to an
// application that is going away, but only for a file system's patience: a
// read held by a disk that does not answer may never end, and the process
// must then end without it.
bool RunEnd::settle()
{
    if (role_.channel) {
        // Stopped already where Quit ended the run. Requests taken and not
        // handed over yet stay in the channel, for keep.
        role_.channel->onRequest = nullptr;
        role_.channel->stopServing();
    }
    return platform::waitForBackgroundWork(platform::kFileSystemPatience);
}

// Also run by the end's watch on a thread of its own while the main thread
// is held (in the kernel, by a disk that does not answer; or inside a call
// of the settings' own), so nothing here waits for it: the requests come out
// of the channel's inbox and the files being read out of the delegate, each
// under its own mutex, which the main thread holds only while it changes
// them in memory; Open Recent's changes go to the settings store, which
// guards its values and its writes with mutexes of its own. Where the main
// thread holds the store's write on a disk that does not answer, this waits
// with it, and the watch gives up on both after its patience: the settings
// cannot be written there anyway.
void RunEnd::keep()
{
    std::vector<std::filesystem::path> files;
    if (role_.channel)
        files = role_.channel->takeUndelivered();
    const std::vector<std::filesystem::path> reading = delegate_.filesBeingOpened();
    files.insert(files.end(), reading.begin(), reading.end());
    for (const std::filesystem::path& file : files)
        delegate_.recentDocuments().note(file);
}

} // namespace zorv
