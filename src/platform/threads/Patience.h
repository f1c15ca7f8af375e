#pragma once

#include <chrono>

// How long the editor waits for what may not answer: a disk, another
// writer's lock, the sound server, the running editor, the end of a run.
// Each is far above what a peer that answers takes, and short enough that
// a person never waits on one that does not.
namespace zorv::platform {

// A file system's silence before it counts as not answering (a stopped
// stick, a network mount whose server went): far above what any disk that
// answers takes between two answers, well below the ~5 s after which a
// desktop offers to end a window that does not answer.
inline constexpr std::chrono::milliseconds kFileSystemPatience {1000};

// A settings write's wait for another writer's lock: a writer that stopped
// while it held the lock must not stop this one, while one that merely
// writes (a few milliseconds) is always waited for.
inline constexpr std::chrono::milliseconds kSettingsLockPatience {1000};

// What the settings' write at the end of a run may spend where its disk
// does not answer (UserDefaults::synchronize, and the end's watch around it):
// a patience for a write under way, then one for its own write, which
// another writer's lock lengthens by its patience.
inline constexpr std::chrono::milliseconds kSettingsFlushLimit = 2 * kFileSystemPatience + kSettingsLockPatience;

// A wait on the sound server (connecting, listing sinks, opening a stream):
// a local server answers in milliseconds; a hung or stopped one is then
// taken as no server, before a press of Play feels lost.
inline constexpr std::chrono::milliseconds kSoundServerPatience {3000};

// A later start's wait for the running editor, and the editor's for a
// sender that sends nothing: the running editor answers from a thread of
// its own however busy its windows are, and a start must not hang for good
// on one that is stopped.
inline constexpr std::chrono::milliseconds kInstanceChannelPatience {5000};

// What the end of a run takes at most once the loop was asked to end: the
// file system's patience for long work a disk holds, a wait for the
// settings lock and closing the windows, with room for a busy machine.
inline constexpr std::chrono::milliseconds kRunEndPatience {5000};

} // namespace zorv::platform
