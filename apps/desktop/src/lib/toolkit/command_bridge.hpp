#pragma once
// The command bridge: every call a page makes arrives here. It is refused unless the permission
// tables grant the command to the calling window and page; granted facility commands go to the
// toolkit's facilities with the grant's address scope, all other commands to the application's
// handler. Every call is answered exactly once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_handle.hpp"
#include "deep_links.hpp"
#include "event_subscriptions.hpp"
#include "http_facility.hpp"
#include "ipc.hpp"
#include "permissions.hpp"
#include "runtime.hpp"
#include "url_opener.hpp"

namespace pylo::toolkit {

// The application's own commands: answers the call and returns true when the name is one of
// them, returns false (leaving the call unanswered) otherwise. Called on the main thread.
using AppCommandHandler = std::function<bool(const InvokeRequest&, ResponderPtr, Runtime&)>;

struct BridgeParts {
  PermissionTable permissions;
  AppCommandHandler app_commands;
  std::filesystem::path cookie_jar;       // the HTTP facility's cookie file
  std::shared_ptr<DeepLinks> deep_links;  // may be null: no deep links
  UrlOpener::Launcher launcher;           // empty: the system's default handler
  // Where handed-over links go as events; without it the bridge takes none.
  AppHandle* app = nullptr;
};

class CommandBridge final : public InvokeHandler {
 public:
  explicit CommandBridge(BridgeParts parts);
  ~CommandBridge() override;

  void handle(InvokeRequest request, ResponderPtr responder) override;
  bool delivers(const EventTarget& page, const std::string& event) const override;
  // Stops taking handed-over links, cancels the HTTP facility's requests, refuses later calls.
  void close() override;

 private:
  void handle_facility(const InvokeRequest& request, const AddressScope& scope, const ResponderPtr& responder);
  void listen(const InvokeRequest& request, const ResponderPtr& responder);
  void unlisten(const InvokeRequest& request, const ResponderPtr& responder);
  // Main thread: sends handed-over links to the pages that listen for them, or keeps them for the
  // next page that does (one loading after a link moved it on has not subscribed yet).
  void hand_over(std::vector<std::string> links);
  // The command whose grant a page needs to receive `event`.
  static const char* permission_for(const std::string& event);

  // Declared first so that it is destroyed last: the facilities' tasks run on it.
  std::unique_ptr<Runtime> runtime_;
  PermissionTable permissions_;
  AppCommandHandler app_commands_;
  std::unique_ptr<HttpFacility> http_;
  UrlOpener opener_;
  std::shared_ptr<DeepLinks> deep_links_;
  EventSubscriptions subscriptions_;
  AppHandle* app_;
  std::vector<std::vector<std::string>> undelivered_links_;
  mutable bool links_delivered_ = false;  // set by delivers() while hand_over() emits
  bool closed_ = false;
};

}  // namespace pylo::toolkit
