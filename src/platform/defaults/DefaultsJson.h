#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <optional>
#include <string>
#include <string_view>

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
// - a dictionary that would look like one of these tags (exactly one member
//   whose name starts with "$") is wrapped as {"$dict": {...}}, whose inner
//   object is taken as it stands.
// A one-member "$" object that is not a well-formed tag (hand-edited, say)
// reads as the plain dictionary it is.
namespace zorv::platform::DefaultsJson {

// Valid UTF-8 JSON text, indented for a person to read. In text that is not
// valid UTF-8 each byte that starts no valid sequence is written as U+FFFD,
// so the file is always readable again.
std::string encode(const DefaultsValue::Dictionary& dictionary);

// The dictionary of a JSON text whose top level is an object; nothing (and a
// short reason in *error) for anything else: invalid JSON or UTF-8, another
// top-level value, or nesting deeper than 512 levels.
std::optional<DefaultsValue::Dictionary> decode(std::string_view text, std::string* error = nullptr);

} // namespace zorv::platform::DefaultsJson
