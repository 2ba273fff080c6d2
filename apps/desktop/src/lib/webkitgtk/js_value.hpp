#pragma once
// JSON <-> JavaScriptCore values for the page bridge. WebKit's script messages carry only
// JSON-like values, so bytes travel as {"__pyloBytes": "<base64>"}: the relay script turns
// ArrayBuffer and typed arrays into that form and back into ArrayBuffers, and this side turns it
// into JSON binary values and back.
#include <jsc/jsc.h>

#include "../toolkit/ipc.hpp"

namespace pylo::webkitgtk {

inline constexpr const char* kBytesKey = "__pyloBytes";

toolkit::Json json_from_js(JSCValue* value);
// A new reference, in `context`.
JSCValue* js_from_json(JSCContext* context, const toolkit::Json& value);

}  // namespace pylo::webkitgtk
