#pragma once
// The application: assembled by a Builder from managed states, a setup step and the handler of
// page calls, built from a context and a backend, then run until it exits.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app_handle.hpp"
#include "backend.hpp"
#include "context.hpp"
#include "run_event.hpp"

namespace pylo::toolkit {

class Application;
using SetupStep = std::function<void(AppHandle&)>;
// Makes the handler of page calls; an error stops the build.
using InvokeHandlerFactory = std::function<std::expected<std::unique_ptr<InvokeHandler>, std::string>(AppHandle&)>;
using RunEventCallback = std::function<void(AppHandle&, RunEvent)>;

// Answers every call with one refusal; the application's handler until one is installed.
class RefusingInvokeHandler final : public InvokeHandler {
 public:
  void handle(InvokeRequest request, ResponderPtr responder) override;
  bool delivers(const EventTarget&, const std::string&) const override { return false; }
};

// Whether a window of the program's own pages hands a navigation to the opener instead of
// following it: a link to another program (mailto:, tel:), or one into a new window.
bool leaves_the_window(const NavigationRequest& request);

class Builder {
 public:
  template <class T>
  Builder& manage(std::shared_ptr<T> state) {
    states_.manage<T>(std::move(state));
    return *this;
  }
  Builder& setup(SetupStep step);
  Builder& invoke_handler(InvokeHandlerFactory factory);

  // Fails when the handler cannot be made or the backend cannot prepare the platform (no display, ...).
  std::expected<std::unique_ptr<Application>, std::string> build(std::unique_ptr<Context> context,
                                                                 std::unique_ptr<Backend> backend);

 private:
  ManagedStates states_;
  SetupStep setup_;
  InvokeHandlerFactory handler_factory_;
};

class Application final : public AppHandle {
 public:
  const AppPaths& paths() const override { return paths_; }
  const ManagedStates& states() const override { return states_; }
  void emit(const std::string& event, const Json& payload) override;
  void run_on_main(std::function<void()> task) override;
  WebviewHost& webviews() override { return *backend_; }

  const Context& context() const { return *context_; }

  // Opens the configured windows, runs the setup step, then reports every run event to
  // `on_event` until the application exits: when every window is closed, a configured one is
  // closed (hidden windows go with it), or the process is asked to end.
  void run(RunEventCallback on_event);

 private:
  friend class Builder;
  Application() = default;
  std::expected<void, std::string> open_configured_windows();
  bool follow_or_hand_out(const std::string& label, const NavigationRequest& request);
  void exit_application();

  std::unique_ptr<Context> context_;
  AppPaths paths_;
  ManagedStates states_;
  SetupStep setup_;
  // The backend outlives the handler: the handler's tasks, answers and deep-link events may still
  // reach the backend while the handler shuts down.
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<InvokeHandler> handler_;
  RunEventCallback on_event_;
  bool exiting_ = false;
};

}  // namespace pylo::toolkit
