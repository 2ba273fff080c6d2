#pragma once
// Values crossing the page bridge. WebKit's script messages carry only JSON-like values, so bytes
// travel as base64 strings listed beside the value together with the place they stand in (a list
// of object keys and array indices), and the value holds null there. A call is
// {cmd, args, bytes?: [[place, base64], ...]}, places counted from `args`. An answer is [value],
// or [value, [[place, size], ...], parts...] when it holds bytes, with one list of base64 parts per
// place: WebKit carries many strings of some ten kilobytes each about twice as fast as one long
// one. Nothing inside a value marks bytes, so every JSON value passes unchanged.
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "../toolkit/ipc.hpp"

namespace pylo::webkitgtk {

// The call a page sent, with its bytes as Json binary values in place. Throws std::runtime_error
// with a text for the caller when the message is not a well-formed call.
toolkit::Json call_from_js(JSCValue* message);

// An answer on its way to the page. Prepared on whichever thread answers, so that the encoding
// of large bodies stays off the main thread; made into a JavaScript value on the main thread.
struct PageAnswer {
  std::string head;                             // JSON text of [value] or [value, places]
  std::vector<std::vector<std::string>> bytes;  // base64 parts, one list per place
};
PageAnswer prepare_answer(toolkit::Json value);
// A new reference in `context`, or null when WebKit refuses to build the value.
JSCValue* js_from_answer(JSCContext* context, PageAnswer answer);

}  // namespace pylo::webkitgtk
