// Quitting while a blocking step waits for the main thread, with the real WebKitGTK backend: the
// stopped loop drops the step's work, and the step learns of it at once instead of after its
// full wait (the runtime joins that thread on the way out).
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "lib/toolkit/application.hpp"
#include "lib/webkitgtk/backend.hpp"
#include "shell/app_context.hpp"
#include "shell/linkedin_main_thread.hpp"

namespace pylo::generated {
extern const toolkit::AssetTable web_client_assets;
}

namespace pylo {
namespace {

using toolkit::Json;

// Passes everything on to the application and tells when work has been handed to its main thread.
class PostSignallingHandle final : public toolkit::AppHandle {
 public:
  PostSignallingHandle(toolkit::AppHandle& app, std::promise<void>& posted) : app_(app), posted_(posted) {}
  const toolkit::AppPaths& paths() const override { return app_.paths(); }
  const toolkit::ManagedStates& states() const override { return app_.states(); }
  void emit(const std::string& event, const Json& payload) override { app_.emit(event, payload); }
  void run_on_main(std::function<void()> task) override {
    app_.run_on_main(std::move(task));
    posted_.set_value();
  }
  toolkit::WebviewHost& webviews() override { return app_.webviews(); }

 private:
  toolkit::AppHandle& app_;
  std::promise<void>& posted_;
};

TEST(MainThreadWork, AWaitForTheMainThreadEndsAtOnceWhenTheProgramQuits) {
  auto context = shell::build_context(generated::web_client_assets);
  ASSERT_TRUE(context) << context.error();
  std::atomic<bool> task_ran{false};
  std::promise<void> posted;
  std::unique_ptr<PostSignallingHandle> handle;
  std::future<std::expected<int, std::string>> waited;

  toolkit::Builder builder;
  builder.setup([&](toolkit::AppHandle& app) {
    app.run_on_main([&] {
      // On the main thread: the step's work is queued behind this task when the program quits.
      handle = std::make_unique<PostSignallingHandle>(app, posted);
      waited = std::async(std::launch::async, [&] {
        return shell::call_on_main<int>(*handle, [&](toolkit::AppHandle&) {
          task_ran = true;
          return 1;
        });
      });
      posted.get_future().wait();
      (void)app.webviews().close("main");  // the last window: the program quits
    });
  });
  auto app = builder.build(std::move(*context), webkitgtk::make_backend());
  ASSERT_TRUE(app) << app.error();
  (*app)->run([](toolkit::AppHandle&, toolkit::RunEvent) {});

  ASSERT_TRUE(waited.valid());
  // Far below the wait's own limit; a wait that only times out fails here.
  ASSERT_EQ(waited.wait_for(shell::kMainThreadWait / 2), std::future_status::ready);
  auto result = waited.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), shell::kMainThreadGone);
  EXPECT_FALSE(task_ran);
}

}  // namespace
}  // namespace pylo
