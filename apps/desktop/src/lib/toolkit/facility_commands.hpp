/*
 * Fixed strings that name the commands pages call and one event, shared so that the places using
 * them agree on the spelling.
 */
#pragma once
// Names of the toolkit's facility commands as pages call them.
namespace pylo::toolkit::facility {

// The command names below spell this prefix out in full, so a change here must be repeated in each
// of them.
inline constexpr const char* kPrefix = "plugin:";

inline constexpr const char* kEventListen = "plugin:event|listen";
inline constexpr const char* kEventUnlisten = "plugin:event|unlisten";

inline constexpr const char* kDeepLinkGetCurrent = "plugin:deep-link|get_current";
// An event name and not a command, hence without the prefix.
inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

inline constexpr const char* kHttpFetch = "plugin:http|fetch";
inline constexpr const char* kHttpFetchCancel = "plugin:http|fetch_cancel";
inline constexpr const char* kHttpFetchSend = "plugin:http|fetch_send";
inline constexpr const char* kHttpFetchReadBody = "plugin:http|fetch_read_body";
inline constexpr const char* kHttpFetchCancelBody = "plugin:http|fetch_cancel_body";

inline constexpr const char* kOpenerOpenUrl = "plugin:opener|open_url";

}  // namespace pylo::toolkit::facility
