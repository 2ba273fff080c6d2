#include <gtest/gtest.h>

#include "lib/toolkit/application.hpp"

namespace pylo::toolkit {
namespace {

NavigationRequest asked(const char* url, bool new_window = false) {
  NavigationRequest request;
  request.url = url;
  request.new_window = new_window;
  return request;
}

TEST(Navigation, OnlyLinksToOtherProgramsAndNewWindowsLeaveTheProgramsWindow) {
  struct Case {
    const char* reason;
    NavigationRequest request;
    bool leaves;
  };
  const Case cases[] = {
      {"the program's own pages stay", asked("pylo-app://localhost/index.html"), false},
      {"the development server's pages stay", asked("http://localhost:5173/netzwerk"), false},
      {"a web address in the window stays, as before", asked("https://example.com/"), false},
      {"an e-mail address goes to the mail program", asked("mailto:ada@example.com"), true},
      {"the scheme is compared in any case", asked("MAILTO:ada@example.com"), true},
      {"a phone number goes to the phone program", asked("tel:+4930123456"), true},
      {"a scheme the opener refuses stays with WebKit", asked("ftp://example.com/"), false},
      {"a new window is never the program's", asked("https://example.com/", true), true},
      {"nor an empty one", asked("about:blank", true), true},
  };
  for (const auto& c : cases) EXPECT_EQ(leaves_the_window(c.request), c.leaves) << c.reason;
}

}  // namespace
}  // namespace pylo::toolkit
