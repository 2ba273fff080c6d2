/*
 * Gives tests a signed-in demo user by talking to the local API server over HTTP and then handing
 * the session to the page. The constructor waits for the demo password file, signs in and keeps
 * the returned token; later procedure calls send that token as a bearer header, and the page
 * helpers store it in localStorage. That storage belongs to the page's origin, so each helper that
 * writes it first waits until the sign-in page is loaded. Failures of the requests made here
 * surface as std::runtime_error.
 */
#include "demo_account.hpp"

#include <regex>
#include <stdexcept>
#include <vector>

#include <curl/curl.h>
#include <fmt/core.h>

#include "support.hpp"

namespace pylo::e2e {

namespace {

struct Answer {
  long status = 0;
  std::string body;
  std::string auth_token;  // the set-auth-token header, when sent
};

// Blocks for at most 60 seconds. Throws only when the transfer itself fails; an HTTP refusal such
// as 401 comes back in status, so callers must check it.
Answer post(const std::string& url, const std::string& body, const std::vector<std::string>& header_lines) {
  CURL* curl = curl_easy_init();
  Answer answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  for (const auto& line : header_lines) headers = curl_slist_append(headers, line.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        static_cast<Answer*>(out)->body.append(p, size * n);
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(
      curl, CURLOPT_HEADERFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        // curl calls this once per header line, so ^ anchors at the header's name. Names compare
        // without case, and \S+ stops before the line's trailing CR LF.
        static const std::regex token(R"(^set-auth-token:\s*(\S+))", std::regex::icase);
        std::string line(p, size * n);
        std::smatch found;
        if (std::regex_search(line, found, token)) static_cast<Answer*>(out)->auth_token = found[1];
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error(fmt::format("POST {}: {}", url, curl_easy_strerror(rc)));
  return answer;
}

// The server answers while it still fills a new database; it writes the sign-in once the demo
// data is in.
std::string demo_password(const std::filesystem::path& api_dir) {
  static const std::regex password(R"(Password \(both\): (\S+))");
  std::smatch found;
  // The match results point into this string, so it has to outlive the lambda that fills it and
  // the read of the group at the end.
  std::string text;
  eventually(
      [&] {
        text = read_file(api_dir / "demo-login.txt");
        return std::regex_search(text, found, password);
      },
      std::chrono::seconds(120));
  if (found.empty()) throw std::runtime_error("no demo sign-in in " + api_dir.string());
  return found[1];
}

}  // namespace

DemoAccount::DemoAccount(std::string api, const std::filesystem::path& api_dir, const std::string& email)
    : api_(std::move(api)) {
  const Json credentials = {{"email", email}, {"password", demo_password(api_dir)}};
  // The auth server checks the origin of a browser's request; the program's pages have this one.
  auto answer = post(api_ + "/api/auth/sign-in/email", credentials.dump(), {"Origin: pylo-app://localhost"});
  // A 200 without the token header is a failure too, as no later call could be authorised.
  if (answer.status != 200 || answer.auth_token.empty())
    throw std::runtime_error(fmt::format("sign-in of {}: {} {}", email, answer.status, answer.body));
  token_ = answer.auth_token;
}

Json DemoAccount::call(const std::string& procedure, const Json& input) const {
  const Json body = {{"json", input}};
  auto answer = post(api_ + "/api/v1/rpc/" + procedure, body.dump(), {"Authorization: Bearer " + token_});
  // Parsing without exceptions turns a body that is not JSON into a discarded value, which fails
  // the is_object check below and so is reported with its status and text.
  auto parsed = Json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || !parsed.is_object())
    throw std::runtime_error(fmt::format("{}: {} {}", procedure, answer.status, answer.body));
  return parsed["json"];
}

void DemoAccount::open_signed_in(const Session& s, const std::string& path) const {
  wait_until(s, "return location.pathname === '/login';", "the sign-in page");
  // The running page does not pick the token up from this write; the full load that follows starts
  // the client with it already stored.
  s.execute("localStorage.setItem('pylo.session-token', arguments[0]);", Json::array({token_}));
  s.post("/url", {{"url", "pylo-app://localhost" + path}});
}

void sign_up_in_page(const Session& s, int api_port, const std::string& name) {
  wait_until(s, "return document.readyState === 'complete' && location.pathname === '/login'", "the sign-in page");
  // The address is built in the page from the first name and the clock: "Anna Becker" gives
  // anna-<milliseconds>@test.example. Doubled braces are fmt's escapes; only the port is filled
  // in.
  const Json token = s.execute_async(fmt::format(R"js(
      const [name, done] = arguments;
      const email = `${{name.split(' ')[0].toLowerCase()}}-${{Date.now()}}@test.example`;
      fetch('http://localhost:{}/api/auth/sign-up/email', {{
        method: 'POST', headers: {{'content-type': 'application/json'}},
        body: JSON.stringify({{name, email, password: 'richtig-geheim-1'}}),
      }}).then((r) => done(r.headers.get('set-auth-token')), (e) => done(String(e)));
    )js",
                                                 api_port),
                                     Json::array({name}));
  // A response without the token header yields null and ends here.
  if (!token.is_string()) throw std::runtime_error("signing up " + name + ": " + token.dump());
  s.execute("localStorage.setItem('pylo.session-token', arguments[0]);", Json::array({token}));
}

void reload_signed_in(const Session& s, const std::string& path) {
  s.post("/url", {{"url", "pylo-app://localhost/index.html"}});
  wait_until(s,
             "return document.readyState === 'complete' && location.pathname !== '/login' && "
             "!!document.querySelector('main')",
             "the signed-in start page");
  // pushState alone fires no event, so popstate is dispatched by hand to tell the client's router
  // about the new address without another load.
  s.execute("history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));",
            Json::array({path}));
}

}  // namespace pylo::e2e
