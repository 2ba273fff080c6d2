/*
 * Lets a test run bridge commands without a desktop. A command gets its paths, its two managed
 * states and a window host that refuses nearly every request from FakeApp, which also keeps the
 * events it emits. It answers through RecordingResponder, perhaps from another thread, while the
 * test blocks in wait() and can then ask how many answers came and on which thread the first was
 * given. TempDir supplies a root folder for FakeApp and must outlive it, since FakeApp keeps only
 * paths into it.
 */
#pragma once
// Test support for the command bridge: a fake application handle and a responder that records
// its answers.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "lib/toolkit/app_handle.hpp"
#include "lib/toolkit/ipc.hpp"
#include "loopback_server.hpp"
#include "shell/agent_state.hpp"
#include "shell/linkedin_fetch_state.hpp"

namespace pylo::testing {

using toolkit::Json;
using Answer = std::expected<Json, std::string>;
using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pylo-test-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the X's in the string, so the
    // buffer must be writable and path_ is set only afterwards. If it fails, the constructor
    // throws and the destructor has nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // Takes the error code and ignores it, because an exception leaving a destructor would end the
    // test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A host without windows: the LinkedIn window can't be made, so the commands that need one fail
// with this text and the others answer as they do with no window open.
inline constexpr const char* kNoWindowsText = "no windows in these tests";

class NoWindows : public toolkit::WebviewHost {
 public:
  using Result = std::expected<void, std::string>;
  Result create_webview(toolkit::WebviewOptions) override { return fail(); }
  bool has_webview(std::string_view) const override { return false; }
  Result show(std::string_view) override { return fail(); }
  Result hide(std::string_view) override { return fail(); }
  Result focus(std::string_view) override { return fail(); }
  Result close(std::string_view) override { return fail(); }
  Result navigate(std::string_view, const std::string&) override { return fail(); }
  Result evaluate_script(std::string_view, const std::string&) override { return fail(); }
  std::expected<std::string, std::string> current_url(std::string_view) const override {
    return std::unexpected(std::string(kNoWindowsText));
  }
  void cookies_for_url(std::string_view, const std::string&,
                       std::function<void(std::expected<std::vector<toolkit::Cookie>, std::string>)> done) override {
    // The callback runs before this function returns, so a caller must not hold a lock that its
    // callback takes as well.
    done(std::unexpected(std::string(kNoWindowsText)));
  }
  void clear_browsing_data(std::string_view, toolkit::Done done) override { done(fail()); }
  // Succeeds, unlike the calls around it: a data store is named without a window, so clearing one
  // can work when none is open.
  void clear_data_store(const std::string&, toolkit::Done done) override { done({}); }
  void emit(const std::string&, const Json&) override {}
  void run_on_main(std::function<void()> task) override { task(); }

 private:
  static Result fail() { return std::unexpected(std::string(kNoWindowsText)); }
};

class FakeApp : public toolkit::AppHandle {
 public:
  // Only the paths are set, in the order data, cache, resources; the folders themselves are not
  // created.
  explicit FakeApp(const std::filesystem::path& root) : paths_{root / "data", root / "cache", root / "resources"} {
    states_.manage(std::make_shared<shell::AgentState>());
    states_.manage(std::make_shared<shell::LinkedinFetchState>());
  }
  const toolkit::AppPaths& paths() const override { return paths_; }
  const toolkit::ManagedStates& states() const override { return states_; }
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event, payload);
  }
  void run_on_main(std::function<void()> task) override { task(); }
  toolkit::WebviewHost& webviews() override { return windows_; }

  // emit() fills this under a private mutex, so a test should read it only once the command has
  // finished emitting.
  std::vector<std::pair<std::string, Json>> events;

 private:
  std::mutex mutex_;
  toolkit::AppPaths paths_;
  toolkit::ManagedStates states_;
  NoWindows windows_;
};

// Records every answer; the first is the call's answer, any further one is a fault.
class RecordingResponder : public toolkit::Responder {
 public:
  void resolve(Json value) override { record(Answer(std::move(value))); }
  void reject(std::string message) override { record(std::unexpected(std::move(message))); }

  std::optional<Answer> wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so an answer given before this call is not missed.
    // The first answer is copied, not removed, and later calls return the same one; a timeout
    // gives nullopt.
    if (!changed_.wait_for(lock, timeout, [&] { return !answers_.empty(); })) return std::nullopt;
    return answers_.front();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }
  std::thread::id answered_on() {
    std::lock_guard lock(mutex_);
    // While nothing has been answered this is the default id, which belongs to no thread.
    return thread_;
  }

 private:
  void record(Answer answer) {
    {
      std::lock_guard lock(mutex_);
      // Only the first answer sets the thread; a surplus one is counted but does not change it.
      if (answers_.empty()) thread_ = std::this_thread::get_id();
      answers_.push_back(std::move(answer));
    }
    // Notifies after the lock is released, so that a woken waiter can take it at once.
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
  std::thread::id thread_;
};

}  // namespace pylo::testing
