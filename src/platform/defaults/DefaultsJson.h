#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file form of the user defaults: one JSON object, each member a key
// (but "$change times", which UserDefaults keeps for itself:
// DefaultsContents.h).
//
// Values are natural JSON: bool, number, string, array, object. So that every
// kind reads back as the kind it was written as:
// - an integer is a JSON number without fraction or exponent ("42"), exact
//   over all 64 bits; a double always has a fraction or an exponent ("5.0",
//   "0.1", "1e+20"). A JSON integer beyond 64 bits reads as a double.
// - bytes are the object {"$bytes": "<base64>"};
// - a NaN or infinite double, which JSON cannot hold, is the object
//   {"$double": "nan"}, {"$double": "inf"} or {"$double": "-inf"};
// - a dictionary that would look like one of these tags (exactly one member,
//   named "$bytes", "$double" or "$dict": isTagName) is wrapped as
//   {"$dict": {...}}, whose inner object is taken as it stands.
// A one-member "$" object that is not a well-formed tag (hand-edited, or
// written so because its name is no tag's) reads as the plain dictionary it
// is.
namespace zorv::platform::DefaultsJson {

// Valid UTF-8 JSON text, indented for a person to read. In text that is not
// valid UTF-8 each byte that starts no valid sequence is written as U+FFFD,
// so the file is always readable again.
std::string encode(const DefaultsValue::Dictionary& dictionary);

// The dictionary of a JSON text whose top level is an object; nothing (and a
// short reason in *error) for anything else: invalid JSON or UTF-8, another
// top-level value, or nesting deeper than 1024 levels.
//
// With leftOut given (a settings file), a member of the top-level object
// whose value is nested deeper than DefaultsValue::kMaxNesting is left out
// instead, however deep, and its name added to *leftOut: the rest of the
// file is read as it stands.
std::optional<DefaultsValue::Dictionary> decode(std::string_view text, std::string* error = nullptr,
    std::vector<std::string>* leftOut = nullptr);

// Whether a one-member object whose member has this name reads as a tag.
bool isTagName(std::string_view name);

} // namespace zorv::platform::DefaultsJson
