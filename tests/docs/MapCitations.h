#pragma once

#include "docs/RepositoryIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorv::test {

// A file, folder, test or name of the code that a page about the code cites.
// What counts as one:
// - a path: a run of letters, digits and "_.+-/" that starts with a top
//   folder of the repository (src/, tests/, scripts/, …) or a layer of src/
//   (platform/, ui/, …) and a "/", in backticks or not. A "." or "/" that ends
//   it is not part of it; "{a,b}" right after it cites several
//   ("audio/{codec,flac}"), and an item with "…" in it none. It exists as a
//   file or folder from the root or from src/, as named or with ".h" or
//   ".cpp" added ("platform/files/LockFile" is the type's pair).
// - a file name: in backticks, a name without "/" ending in .h, .cpp, .cmake
//   or .sh ("LockedTemporary.cpp"): a file of that name is in some folder.
// - a test: in backticks, Suite.Name with Suite in CamelCase (an upper-case
//   letter first, a lower-case one in it) and Name a word or "*" (any test of
//   the suite); "Layering.Layers.*" as CTest names it. "…Name" in backticks is
//   Name in the suite of the test cited last. Where the page says which
//   file holds a test, it must be in that file: a path of a file under
//   tests/ followed by " — " gives the file of the tests cited after it, up
//   to the next ";" or the end of the sentence ("tests/x/LockFileTest.cpp —
//   `LockFile.Holds`, `…Frees`"); such a path right after "(" gives the file
//   of the tests cited before it since the last such end, the ones without
//   a file yet ("`LockFile.Holds` (tests/x/LockFileTest.cpp)").
// - a name: any other C++ name in backticks, qualified or not, "()" after
//   it allowed ("onMain", "AppDelegate::quit", "synchronize()"); found as
//   RepositoryIndex::hasName says.
// Anything else in backticks (example paths such as "sub/../x.wav",
// commands, values, "NAME.lock") cites nothing.
struct Citation {
    enum class Kind { path, fileName, test, name };
    int line; // from 1
    Kind kind;
    std::string text; // a path, a file name, "Suite.Name" or a name
    std::string file; // a test's: the test file the page says holds it, or none
};

// The page's citations, line by line.
std::vector<Citation> citationsIn(std::string_view page);

bool resolves(const Citation& citation, const RepositoryIndex& repository);

// What the repository lacks when the citation does not resolve.
std::string whatIsMissing(const Citation& citation);

} // namespace zorv::test
