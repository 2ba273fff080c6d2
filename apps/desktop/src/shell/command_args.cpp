/*
 * Looks up one key at a time and returns either a copy of the value or an error text ready for the
 * page. The reader itself holds only a view of the command name and a reference to the JSON, so
 * both must outlive it.
 */
#include "command_args.hpp"

#include <fmt/format.h>

namespace pylo::shell {
namespace {

// Each phrase carries its article to fit after "got", as in "expected a string, got a number".
const char* type_name(const toolkit::Json& value) {
  switch (value.type()) {
    case toolkit::Json::value_t::null:
      return "null";
    case toolkit::Json::value_t::boolean:
      return "a boolean";
    case toolkit::Json::value_t::number_integer:
    case toolkit::Json::value_t::number_unsigned:
    case toolkit::Json::value_t::number_float:
      return "a number";
    case toolkit::Json::value_t::string:
      return "a string";
    case toolkit::Json::value_t::array:
      return "an array";
    case toolkit::Json::value_t::object:
      return "an object";
    case toolkit::Json::value_t::binary:
      return "bytes";
    default:
      return "an unknown value";
  }
}

}  // namespace

std::string CommandArgs::invalid(std::string_view key, std::string_view why) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, why);
}

std::expected<std::string, std::string> CommandArgs::string(std::string_view key) const {
  // find also gives end() when the arguments are not a JSON object, so such a call is reported as
  // a missing key.
  auto it = args_.find(key);
  if (it == args_.end()) return std::unexpected(invalid(key, "missing required key"));
  // Null is refused here, with "got null", while optional_string takes it as none.
  if (!it->is_string()) return std::unexpected(invalid(key, fmt::format("expected a string, got {}", type_name(*it))));
  return it->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> CommandArgs::optional_string(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return std::unexpected(invalid(key, fmt::format("expected a string or null, got {}", type_name(*it))));
  return it->get<std::string>();
}

std::expected<toolkit::Json, std::string> CommandArgs::value(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end()) return std::unexpected(invalid(key, "missing required key"));
  return *it;
}

}  // namespace pylo::shell
