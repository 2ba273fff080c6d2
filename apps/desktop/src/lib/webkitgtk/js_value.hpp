#pragma once
// JSON <-> JavaScriptCore values for the page bridge. ArrayBuffer and typed arrays become JSON
// binary values and JSON binary values become ArrayBuffers.
#include <jsc/jsc.h>

#include "../toolkit/ipc.hpp"

namespace pylo::webkitgtk {

toolkit::Json json_from_js(JSCValue* value);
// A new reference, in `context`.
JSCValue* js_from_json(JSCContext* context, const toolkit::Json& value);

}  // namespace pylo::webkitgtk
