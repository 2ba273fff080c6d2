#pragma once
// Reads a command's arguments from the call's JSON object, by key and type. A missing required
// key or a value of the wrong type gives the invalid-argument text, which names the argument and
// the command.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "../lib/toolkit/ipc.hpp"

namespace pylo::shell {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const toolkit::Json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> string(std::string_view key) const;
  // Absent or null: none.
  std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const;
  // Any JSON value, null included; only a missing key is refused.
  std::expected<toolkit::Json, std::string> value(std::string_view key) const;

 private:
  std::string invalid(std::string_view key, std::string_view why) const;

  std::string_view command_;
  const toolkit::Json& args_;
};

}  // namespace pylo::shell
