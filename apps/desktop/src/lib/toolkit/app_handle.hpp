#pragma once
// What command bodies, the setup step and run events reach the running application through.
// Implemented by the application (toolkit/application), faked in integration tests.
#include <filesystem>
#include <functional>
#include <string>

#include "ipc.hpp"
#include "managed_state.hpp"
#include "webview_host.hpp"

namespace pylo::toolkit {

struct AppPaths {
  std::filesystem::path data_dir;      // per-user application data directory
  std::filesystem::path cache_dir;     // the application's cache directory
  std::filesystem::path resource_dir;  // where the installed program finds its resources
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual const AppPaths& paths() const = 0;
  virtual const ManagedStates& states() const = 0;

  template <class T>
  T& state() const {
    return states().template get<T>();
  }

  // Sends a named event with a JSON payload to every webview; pages deliver it to the handlers
  // they registered for that name. Callable from any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  // Runs `task` on the main thread (the event loop's), soon; callable from any thread.
  virtual void run_on_main(std::function<void()> task) = 0;

  // The application's windows; main thread only.
  virtual WebviewHost& webviews() = 0;
};

}  // namespace pylo::toolkit
