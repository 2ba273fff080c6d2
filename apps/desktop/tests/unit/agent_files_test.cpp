/*
 * Checks the text side of the agent's settings and process id, with strings alone and no files on
 * disk. Parsing gives three optional values, and complete() yields full settings when all three
 * are there and non-empty. Formatting turns such settings back into lines that parse to the same
 * values, and check_agent_settings reports values that would break that line structure. The tables
 * run under SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/agent_files.hpp"

namespace pylo::shell {
namespace {

// An expected std::nullopt means the key was not found, while "" means it was found with nothing
// after the =.
struct EnvCase {
  const char* name;
  std::string text;
  std::optional<std::string> api_url;
  std::optional<std::string> agent_token;
  std::optional<std::string> account;
};

// The first = on a line ends the key, so "a=b==" comes out whole. A carriage return is dropped
// right before the line feed but kept inside a value.
TEST(AgentEnvParse, TakesTheThreeKnownKeysAsWritten) {
  const EnvCase cases[] = {
      {"as written",
       "PYLO_API_URL=http://localhost:3000\nPYLO_AGENT_TOKEN=tok\nPYLO_CONNECTED_ACCOUNT_ID=acc\n"
       "PYLO_WA_AUTH_DIR=/x/auth\nPYLO_WA_WS_PORT=8787\n",
       "http://localhost:3000", "tok", "acc"},
      {"crlf line ends", "PYLO_API_URL=https://api\r\nPYLO_AGENT_TOKEN=tok\r\nPYLO_CONNECTED_ACCOUNT_ID=acc\r\n",
       "https://api", "tok", "acc"},
      {"no final line feed", "PYLO_AGENT_TOKEN=tok", std::nullopt, "tok", std::nullopt},
      {"blank before = is another key", "PYLO_API_URL =http://a\nPYLO_AGENT_TOKEN=t\n", std::nullopt, "t",
       std::nullopt},
      {"value keeps its =", "PYLO_AGENT_TOKEN=a=b==\n", std::nullopt, "a=b==", std::nullopt},
      {"value is not trimmed", "PYLO_AGENT_TOKEN= t \n", std::nullopt, " t ", std::nullopt},
      {"later key wins", "PYLO_AGENT_TOKEN=first\nPYLO_AGENT_TOKEN=second\n", std::nullopt, "second", std::nullopt},
      {"keys are case-sensitive", "pylo_agent_token=t\n", std::nullopt, std::nullopt, std::nullopt},
      {"line without =", "PYLO_AGENT_TOKEN\n", std::nullopt, std::nullopt, std::nullopt},
      {"empty value is present", "PYLO_CONNECTED_ACCOUNT_ID=\n", std::nullopt, std::nullopt, ""},
      {"carriage return inside a line stays", "PYLO_AGENT_TOKEN=a\rb\n", std::nullopt, "a\rb", std::nullopt},
      {"empty file", "", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_agent_env(c.text);
    EXPECT_EQ(parsed.api_url, c.api_url);
    EXPECT_EQ(parsed.agent_token, c.agent_token);
    EXPECT_EQ(parsed.connected_account_id, c.account);
  }
}

// An empty token counts as missing here, although parsing alone reports it as present.
TEST(AgentEnvParse, CompleteOnlyWithAllThreeNonEmpty) {
  EXPECT_TRUE(parse_agent_env("PYLO_API_URL=a\nPYLO_AGENT_TOKEN=b\nPYLO_CONNECTED_ACCOUNT_ID=c\n").complete());
  EXPECT_FALSE(parse_agent_env("PYLO_API_URL=a\nPYLO_AGENT_TOKEN=\nPYLO_CONNECTED_ACCOUNT_ID=c\n").complete());
  EXPECT_FALSE(parse_agent_env("PYLO_API_URL=a\nPYLO_AGENT_TOKEN=b\n").complete());
}

TEST(AgentEnvFormat, FiveLinesThatReadBack) {
  const AgentSettings settings{"http://localhost:3000", "tok=en", "0d4f"};
  EXPECT_EQ(format_agent_env(settings, "/data/whatsapp-agent/auth"),
            "PYLO_API_URL=http://localhost:3000\nPYLO_AGENT_TOKEN=tok=en\nPYLO_CONNECTED_ACCOUNT_ID=0d4f\n"
            "PYLO_WA_AUTH_DIR=/data/whatsapp-agent/auth\nPYLO_WA_WS_PORT=8787\n");
  // The token holds an = of its own, so the round trip fails if reading splits at any = but the
  // first.
  auto back = parse_agent_env(format_agent_env(settings, "/a")).complete();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->agent_token, "tok=en");
}

TEST(AgentEnvFormat, RefusesValuesThatWouldAddLines) {
  // A token with a line feed would otherwise plant its own PYLO_API_URL for the next start.
  EXPECT_TRUE(check_agent_settings({"http://a", "tok\nPYLO_API_URL=http://evil", "acc"}));
  EXPECT_TRUE(check_agent_settings({"http://a\r", "tok", "acc"}));
  // The explicit length 4 keeps the zero byte in the string; built from the bare literal it would
  // end at "ac" and be accepted.
  EXPECT_TRUE(check_agent_settings({"http://a", "tok", std::string("ac\0c", 4)}));
  // A true result means refused. Empty values pass this check, as they add no lines; complete() is
  // what turns them down.
  EXPECT_FALSE(check_agent_settings({"", "", ""}));
  EXPECT_FALSE(check_agent_settings({"http://a?x=1", "t=k", "äöü"}));
}

// Kill gives 0, 1 and negative targets special meaning: as a group target, 1 would become -1,
// which is every process. The upper bound is the largest 32-bit pid_t, 2147483647; one more is
// refused instead of wrapping.
TEST(AgentPidParse, OnlyNumbersAboveOne) {
  const std::pair<std::string, std::optional<pid_t>> cases[] = {
      {"4242", 4242},     {" 4242\n", 4242},
      {"+17", 17},        {"2", 2},
      {"1", {}},          {"0", {}},
      {"-7", {}},         {"abc", {}},
      {"", {}},           {"12ab", {}},
      {"4 2", {}},        {"--5", {}},
      {"+-5", {}},        {"2147483647", 2147483647},
      {"2147483648", {}}, {"99999999999999999999999", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_agent_pid(text), expected);
  }
}

// The last four-byte case decodes to 0x110000, one past the highest code point.
TEST(AgentEnvUtf8, AcceptsOnlyWellFormedText) {
  const std::pair<std::string, bool> cases[] = {
      {"PYLO_API_URL=http://a\n", true},
      {"Grüße €𝄞", true},
      {"\xC3", false},              // cut off
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_utf8(text), ok);
  }
}

}  // namespace
}  // namespace pylo::shell
