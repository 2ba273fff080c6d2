#include "application.hpp"

#include <cstdio>

#include "app_paths.hpp"
#include "facility_commands.hpp"
#include "log.hpp"
#include "url_opener.hpp"

namespace pylo::toolkit {
namespace {

// The answer to a call that no page waits for.
class LoggingResponder final : public Responder {
 public:
  explicit LoggingResponder(std::string what) : what_(std::move(what)) {}
  void resolve(Json) override {}
  void reject(std::string message) override { log_failure(what_, message); }

 private:
  std::string what_;
};

}  // namespace

bool leaves_the_window(const NavigationRequest& request) {
  if (request.new_window) return true;
  auto parsed = parse_url(request.url);
  return parsed && parsed->scheme != "http" && parsed->scheme != "https" && UrlOpener::scope().admits(*parsed);
}

void RefusingInvokeHandler::handle(InvokeRequest request, ResponderPtr responder) {
  responder->reject("command " + request.command + " not found");
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandlerFactory factory) {
  handler_factory_ = std::move(factory);
  return *this;
}

std::expected<std::unique_ptr<Application>, std::string> Builder::build(std::unique_ptr<Context> context,
                                                                        std::unique_ptr<Backend> backend) {
  std::unique_ptr<Application> app(new Application());
  app->paths_ = app_paths_for_process(context->config.identifier, context->package.package_name);
  app->states_ = std::move(states_);
  app->setup_ = std::move(setup_);
  app->backend_ = std::move(backend);
  app->context_ = std::move(context);
  if (handler_factory_) {
    auto handler = handler_factory_(*app);
    if (!handler) return std::unexpected(handler.error());
    app->handler_ = std::move(*handler);
  } else {
    app->handler_ = std::make_unique<RefusingInvokeHandler>();
  }
  if (auto ready = app->backend_->initialize(*app->context_, app->paths_, *app->handler_); !ready)
    return std::unexpected(ready.error());
  return app;
}

void Application::emit(const std::string& event, const Json& payload) { backend_->emit(event, payload); }

void Application::run_on_main(std::function<void()> task) { backend_->run_on_main(std::move(task)); }

std::expected<void, std::string> Application::open_configured_windows() {
  for (const auto& w : context_->config.windows) {
    WebviewOptions options;
    options.label = w.label;
    options.title = w.title;
    options.url = context_->page_url(w.page);
    options.size = w.size;
    options.min_size = w.min_size;
    options.resizable = w.resizable;
    options.visible = w.visible;
    options.focus = w.focus;
    options.downloads = true;  // the program's own pages
    options.on_navigation = [this, label = w.label](const NavigationRequest& request) {
      return follow_or_hand_out(label, request);
    };
    // A configured window is the program: once it is closed, a window it left hidden (the
    // LinkedIn window at work) would keep an invisible program taking links meant for a new start.
    options.on_destroyed = [this] { exit_application(); };
    if (auto created = backend_->create_webview(std::move(options)); !created)
      return std::unexpected("window " + w.label + ": " + created.error());
  }
  return {};
}

// For a mail or phone link WebKit would replace the page, and the unsaved work in it, with an
// empty one; it opens no new windows. The user's click on such a link goes to the opener as the
// page's own call would, under the same grants; without the user's click nothing opens.
bool Application::follow_or_hand_out(const std::string& label, const NavigationRequest& request) {
  if (!leaves_the_window(request)) return true;
  if (request.user_gesture)
    handler_->handle(InvokeRequest{facility::kOpenerOpenUrl, Json{{"url", request.url}}, label, request.page_url},
                     std::make_shared<LoggingResponder>("opening a link"));
  return false;
}

void Application::exit_application() {
  if (exiting_) return;
  exiting_ = true;
  // First, so that a start meanwhile does not hand its links to a program that is going away.
  handler_->close();
  on_event_(*this, RunEvent::ExitRequested);
  on_event_(*this, RunEvent::Exit);
  backend_->stop();
}

void Application::run(RunEventCallback on_event) {
  on_event_ = std::move(on_event);
  LoopCallbacks callbacks;
  callbacks.ready = [this] {
    if (auto opened = open_configured_windows(); !opened) {
      // A configured window that cannot open leaves nothing to run.
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      exit_application();
      return;
    }
    if (setup_) setup_(*this);
    on_event_(*this, RunEvent::Ready);
  };
  callbacks.exit_requested = [this] { exit_application(); };
  backend_->run(std::move(callbacks));
}

}  // namespace pylo::toolkit
