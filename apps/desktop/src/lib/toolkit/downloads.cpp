/*
 * Turns a suggested name into a plain file name and claims a free file for it in a folder.
 * reserve_download_file() runs the name through safe_file_name(), splits it, and numbers the stem
 * until an exclusive create succeeds. fit() applies the length limit each time, so a numbered name
 * stays within it too.
 */
#include "downloads.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace pylo::toolkit {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr int kMaxAttempts = 1000;
constexpr std::size_t kMaxExtensionBytes = 16;  // longer is taken as part of the name

// Cuts `name` to at most `limit` bytes without splitting a UTF-8 character.
std::string cut_to(std::string name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

struct NameParts {
  std::string stem;
  std::string extension;  // with its dot; kept whole when a name is cut or numbered
};

NameParts split(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" splits into "a.tar" and ".gz". A name whose only dot
  // comes first has no extension.
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// The name with `suffix` before its extension, cut in the stem to the longest name allowed.
std::string fit(const NameParts& parts, const std::string& suffix) {
  // The subtraction cannot wrap: the extension has at most 16 bytes and the longest suffix, "
  // (1000)", has 7, which leaves at least 232 for the stem.
  return cut_to(parts.stem, kMaxNameBytes - suffix.size() - parts.extension.size()) + suffix + parts.extension;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  std::string_view last = suggested;
  if (auto slash = last.find_last_of("/\\"); slash != std::string_view::npos) last = last.substr(slash + 1);
  // Returns a new string, freed below. Invalid bytes become replacement characters, which can
  // lengthen the name, so the length limit is applied at the end.
  char* valid = g_utf8_make_valid(last.data(), static_cast<gssize>(last.size()));
  std::string name;
  for (const char* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (g_unichar_iscntrl(c) || c == 0x7F) continue;
    name.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }
  g_free(valid);
  std::size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) return "download";
  return fit(split(name), "");
}

std::expected<std::filesystem::path, std::string> download_folder() {
  std::filesystem::path folder;
  // GLib owns the returned string, so it is not freed here.
  if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); xdg != nullptr && *xdg != '\0') {
    folder = xdg;
  } else {
    folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", folder.string(), ec.message()));
  return folder;
}

std::expected<std::filesystem::path, std::string> reserve_download_file(const std::filesystem::path& folder,
                                                                        std::string_view suggested) {
  NameParts parts = split(safe_file_name(suggested));
  for (int n = 1; n <= kMaxAttempts; ++n) {
    std::string candidate = fit(parts, n == 1 ? "" : fmt::format(" ({})", n));
    std::filesystem::path path = folder / candidate;
    // O_EXCL makes the test for an existing name and the creation one step, and it also fails on a
    // symbolic link, even a dangling one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another number; an error such as a missing permission ends the
    // search at once.
    if (errno != EEXIST) return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(errno)));
  }
  return std::unexpected(fmt::format("no free name for {} in {}", fit(parts, ""), folder.string()));
}

}  // namespace pylo::toolkit
