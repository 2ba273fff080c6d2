#pragma once
// A platform's webview backend as the application drives it: it prepares the platform for a
// context (display, the program's own origin serving the embedded files, the page bridge),
// runs the event loop, and is the WebviewHost while that runs.
#include <expected>
#include <functional>
#include <string>

#include "app_handle.hpp"
#include "context.hpp"
#include "ipc.hpp"
#include "webview_host.hpp"

namespace pylo::toolkit {

struct LoopCallbacks {
  std::function<void()> ready;           // once, when the loop has started
  std::function<void()> exit_requested;  // last window closed, or a termination signal
};

class Backend : public WebviewHost {
 public:
  // The context outlives the backend; the handler is used only while run() runs, and may go
  // before the backend does. Work handed to the main thread after the backend is gone is dropped.
  virtual std::expected<void, std::string> initialize(const Context& context, const AppPaths& paths,
                                                      InvokeHandler& handler) = 0;
  // Blocks until stop() is called.
  virtual void run(LoopCallbacks callbacks) = 0;
  // Closes every window and ends run(); main thread.
  virtual void stop() = 0;
};

}  // namespace pylo::toolkit
