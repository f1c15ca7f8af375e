#pragma once

#include <string>
#include <vector>

// What an open folder holds, read and removed through its descriptor, so
// that it is the same folder however it is named meanwhile.
namespace zorv::platform {

// The names in the open folder, "." and ".." left out; none when it cannot
// be listed.
std::vector<std::string> entriesOf(int folder);

// Removes everything in the open folder: a file or a link as itself (a link
// is never followed), a folder with what it holds. What cannot be removed
// stays, silently.
void removeEverythingIn(int folder);

} // namespace zorv::platform
