/*
 * Keeps the sync agent's private folder and env file, and parses a stored process id. Settings
 * pass check_agent_settings before write_agent_env formats and stores them; at startup they come
 * back through is_utf8, parse_agent_env, complete() and the same check. The env format has no
 * quoting or escaping, so that check is what keeps a value on one line.
 */
#include "agent_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pylo::shell {

namespace fs = std::filesystem;

// An empty value counts as missing: a line "PYLO_API_URL=" gives nullopt, and the agent is not
// started from the file.
std::optional<AgentSettings> StoredAgentSettings::complete() const {
  auto present = [](const std::optional<std::string>& v) { return v.has_value() && !v->empty(); };
  if (!present(api_url) || !present(agent_token) || !present(connected_account_id)) return std::nullopt;
  return AgentSettings{*api_url, *agent_token, *connected_account_id};
}

std::expected<fs::path, std::string> agent_dir(const toolkit::AppHandle& app) {
  const fs::path& data_dir = app.paths().data_dir;
  if (data_dir.empty()) return std::unexpected(std::string("no application data directory"));
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return std::unexpected(ec.message());
  fs::path dir = data_dir / kAgentDirName;
  // The folder holds the agent token and the WhatsApp link: nobody else may look inside.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(std::string(std::strerror(errno)));
  // EEXIST may also mean a plain file of that name; with no error in ec, that is reported as
  // ENOTDIR.
  if (!fs::is_directory(dir, ec)) return std::unexpected(ec ? ec.message() : std::strerror(ENOTDIR));
  return dir;
}

std::optional<std::string> check_agent_settings(const AgentSettings& settings) {
  const std::pair<const char*, const std::string*> values[] = {
      {"apiUrl", &settings.api_url},
      {"agentToken", &settings.agent_token},
      {"connectedAccountId", &settings.connected_account_id},
  };
  for (const auto& [name, value] : values) {
    // The explicit length 3 keeps the null character in the search set; a plain literal would end
    // before it.
    if (value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return std::string("Ungültiger Wert für ") + name + ": Zeilenumbrüche und Nullzeichen sind nicht erlaubt.";
    }
  }
  return std::nullopt;
}

std::string format_agent_env(const AgentSettings& settings, const fs::path& auth_dir) {
  std::string text;
  text += "PYLO_API_URL=" + settings.api_url + "\n";
  text += "PYLO_AGENT_TOKEN=" + settings.agent_token + "\n";
  text += "PYLO_CONNECTED_ACCOUNT_ID=" + settings.connected_account_id + "\n";
  text += "PYLO_WA_AUTH_DIR=" + auth_dir.string() + "\n";
  text += "PYLO_WA_WS_PORT=" + std::to_string(kAgentPort) + "\n";
  return text;
}

StoredAgentSettings parse_agent_env(std::string_view text) {
  StoredAgentSettings stored;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only a line closed by a newline loses its carriage return. A last line without one keeps it
    // in the value, which check_agent_settings then refuses.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    // Splitting at the first equals sign leaves later ones in the value: "PYLO_AGENT_TOKEN=ab=cd"
    // gives ab=cd. A repeated key overwrites the earlier value.
    std::string value(line.substr(eq + 1));
    if (key == "PYLO_API_URL") {
      stored.api_url = std::move(value);
    } else if (key == "PYLO_AGENT_TOKEN") {
      stored.agent_token = std::move(value);
    } else if (key == "PYLO_CONNECTED_ACCOUNT_ID") {
      stored.connected_account_id = std::move(value);
    }
  }
  return stored;
}

bool is_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    // E0 and F0 raise the lower bound to shut out overlong forms, ED lowers the upper one to shut
    // out surrogates, and F4 lowers it to stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off at the end, such as E2 82, fails here before the reads below could pass
    // the end.
    if (i + length > text.size()) return false;
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::expected<void, std::string> write_agent_env(const fs::path& dir, const AgentSettings& settings) {
  const std::string text = format_agent_env(settings, dir / kAgentAuthDir);
  // mkstemp creates the file 0600 from the first byte; the rename replaces the old file whole.
  std::string temp = (dir / (std::string(kAgentEnvFile) + ".XXXXXX")).string();
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  // Takes the error by value because close and unlink may change errno.
  auto fail = [&](int error) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(name.data());
    return std::unexpected(std::string(std::strerror(error)));
  };
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    written += static_cast<size_t>(n);
  }
  // Flushed before the rename, so that after a crash the final name does not stand for contents
  // that were still unwritten.
  if (::fsync(fd) != 0) return fail(errno);
  // Not through fail: the descriptor must not be closed a second time.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(name.data());
    return std::unexpected(std::string(std::strerror(error)));
  }
  if (::rename(name.data(), (dir / kAgentEnvFile).c_str()) != 0) {
    int error = errno;
    ::unlink(name.data());
    return std::unexpected(std::string(std::strerror(error)));
  }
  return {};
}

std::optional<pid_t> parse_agent_pid(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would accept a minus of its own, so "+-42" has to be refused here.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  // Wider than pid_t, so that 4294967298 is seen as out of range instead of wrapping to 2.
  std::int64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  std::int64_t value = negative ? -magnitude : magnitude;
  // To kill(), 0 and negative numbers mean process groups or every process, and 1 is init, so the
  // smallest id accepted is 2.
  if (value < INT32_MIN || value > INT32_MAX || value <= 1) return std::nullopt;
  return static_cast<pid_t>(value);
}

}  // namespace pylo::shell
