#pragma once
// Where a page's downloads go: the user's download folder, under a name that the page suggests
// but cannot turn into a path elsewhere, never over a file that is already there.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pylo::toolkit {

// The last path part of `suggested` as a plain file name: no folder parts, no control characters,
// no leading dots (nothing hidden, no ".."), at most 255 bytes and whole UTF-8 characters;
// "download" when nothing is left.
std::string safe_file_name(std::string_view suggested);

// The user's download folder (XDG_DOWNLOAD_DIR, else ~/Downloads), created when missing.
std::expected<std::filesystem::path, std::string> download_folder();

// Creates an empty file for the download in `folder` and gives its path: the safe name, or
// "name (2).ext", "name (3).ext"... when that is taken. Created exclusively, so that two
// downloads at once never get the same file.
std::expected<std::filesystem::path, std::string> reserve_download_file(const std::filesystem::path& folder,
                                                                        std::string_view suggested);

}  // namespace pylo::toolkit
