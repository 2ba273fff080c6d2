#pragma once
// GLib reports a failure through a GError out-parameter; the toolkit and its backend turn it into
// an error text here, in one place.
#include <glib.h>

#include <string>
#include <string_view>

namespace pylo::toolkit {

// The message of `error`, which is freed and cleared; `fallback` when GLib gave none.
inline std::string take_gerror(GError*& error, std::string_view fallback = "unknown error") {
  std::string message = error != nullptr && error->message != nullptr ? error->message : std::string(fallback);
  g_clear_error(&error);
  return message;
}

}  // namespace pylo::toolkit
