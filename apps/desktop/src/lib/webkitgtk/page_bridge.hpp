#pragma once
// The page bridge's native half: its scripts in a window's content manager, the calls pages post
// through it, and their answers.
#include <webkit/webkit.h>

#include <expected>
#include <optional>
#include <string>

#include "../toolkit/ipc.hpp"
#include "main_thread.hpp"

namespace pylo::webkitgtk {

// The bridge's scripts, then the window's own document-start script.
void add_bridge_scripts(WebKitUserContentManager* content, const std::optional<std::string>& document_start_script);

// The command and arguments of a call a page posted; an error text when it is no call.
std::expected<toolkit::InvokeRequest, std::string> request_from_message(JSCValue* message);

// Answers `reply` once, from whichever thread, on the main thread while `alive` holds.
toolkit::ResponderPtr reply_responder(Lifetime alive, WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace pylo::webkitgtk
