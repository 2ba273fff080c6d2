// The LinkedIn integration is not part of this version yet: every LinkedIn command answers that
// plainly, so that no caller mistakes it for a result.
#include "linkedin_commands.hpp"

#include <fmt/format.h>

namespace pylo::shell {
namespace {

CommandResult not_available(std::string_view command) {
  return std::unexpected(fmt::format("Die LinkedIn-Anbindung ist in dieser Version noch nicht verfügbar ({}).", command));
}

}  // namespace

void linkedin_voyager_fetch(AppHandle&, toolkit::Runtime&, const std::string&, Reply reply) {
  reply(not_available("linkedin_voyager_fetch"));
}

void linkedin_download(AppHandle&, toolkit::Runtime&, const std::string&, Reply reply) {
  reply(not_available("linkedin_download"));
}

void open_linkedin_window(AppHandle&, toolkit::Runtime&, const std::optional<std::string>&, Reply reply) {
  reply(not_available("open_linkedin_window"));
}

void linkedin_voyager_call(AppHandle&, toolkit::Runtime&, LinkedinFetchState&, const std::string&, const Json&,
                           Reply reply) {
  reply(not_available("linkedin_voyager_call"));
}

CommandResult hide_linkedin_window(AppHandle&) { return not_available("hide_linkedin_window"); }
CommandResult clear_linkedin_session(AppHandle&) { return not_available("clear_linkedin_session"); }
CommandResult linkedin_window_open(AppHandle&) { return not_available("linkedin_window_open"); }
CommandResult linkedin_session_status(AppHandle&) { return not_available("linkedin_session_status"); }

CommandResult linkedin_report_result(AppHandle&, LinkedinFetchState&, const std::string&, const Json&) {
  return not_available("linkedin_report_result");
}

}  // namespace pylo::shell
