/*
 * Turns one bridge operation into JavaScript that retries every 50 ms until `__pyloLi.run` exists.
 */
#include "linkedin_bridge_call.hpp"

#include <fmt/format.h>

namespace pylo::shell {

std::string linkedin_call_script(const std::string& op, const toolkit::Json& args, const std::string& id) {
  // ASCII-only JSON texts are valid JavaScript literals.
  auto literal = [](const toolkit::Json& value) {
    // Invalid UTF-8 is replaced rather than making `dump` throw.
    return value.dump(-1, ' ', true, toolkit::Json::error_handler_t::replace);
  };
  // Doubled braces are fmt escapes for single ones.
  return fmt::format(
      "(function () {{ var op = {}; var args = {}; var id = {}; "
      "function kick() {{ if (window.__pyloLi && window.__pyloLi.run) {{ window.__pyloLi.run(op, args, id); return; }} "
      "setTimeout(kick, 50); }} kick(); }})();\ntrue",
      literal(op), literal(args), literal(id));
}

}  // namespace pylo::shell
