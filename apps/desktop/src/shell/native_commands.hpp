#pragma once
// The names of the program's native commands, as pages call them. The web client keeps its own
// list of them in its platform bridges; a unit test holds the two lists together.
#include <array>
#include <string_view>

namespace pylo::shell::command {

inline constexpr std::string_view kClearLinkedinSession = "clear_linkedin_session";
inline constexpr std::string_view kClearWhatsappSession = "clear_whatsapp_session";
inline constexpr std::string_view kHideLinkedinWindow = "hide_linkedin_window";
inline constexpr std::string_view kLinkedinDownload = "linkedin_download";
// Called by the LinkedIn page's bridge script only.
inline constexpr std::string_view kLinkedinReportResult = "linkedin_report_result";
inline constexpr std::string_view kLinkedinSessionStatus = "linkedin_session_status";
inline constexpr std::string_view kLinkedinVoyagerCall = "linkedin_voyager_call";
inline constexpr std::string_view kLinkedinVoyagerFetch = "linkedin_voyager_fetch";
inline constexpr std::string_view kLinkedinWindowOpen = "linkedin_window_open";
inline constexpr std::string_view kOpenLinkedinWindow = "open_linkedin_window";
inline constexpr std::string_view kStartWhatsappAgent = "start_whatsapp_agent";
inline constexpr std::string_view kStopWhatsappAgent = "stop_whatsapp_agent";
inline constexpr std::string_view kWhatsappAgentRunning = "whatsapp_agent_running";

// All of them, in the permission manifest's order.
inline constexpr std::array kAll = {
    kClearLinkedinSession,  kClearWhatsappSession, kHideLinkedinWindow,   kLinkedinDownload,   kLinkedinReportResult,
    kLinkedinSessionStatus, kLinkedinVoyagerCall,  kLinkedinVoyagerFetch, kLinkedinWindowOpen, kOpenLinkedinWindow,
    kStartWhatsappAgent,    kStopWhatsappAgent,    kWhatsappAgentRunning,
};

}  // namespace pylo::shell::command
