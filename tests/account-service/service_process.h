// Runs the stand-in account service as a child process for a test, and small helpers to talk to
// it: the admin interface, PKCE values, and a whole browser sign-in without a browser.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "net/url.h"

namespace launcher::testing {

// Forks and runs the service program, learns its address and tokens from the lines it prints, and
// gives tests an HTTP client for that address. start() has to succeed before client(), admin() or
// the sign-in helpers are of use, since they depend on values read from those lines. The free
// functions are the steps of a sign-in: makePkce makes the verifier and challenge, authorizeFields
// and submitAuthorize post the form, and exchange trades the code from the redirect for tokens.
// signIn runs them in that order.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess() { stop(SIGKILL); }
    // A copy would hold the same pid and pipe, and both destructors would signal and close them.
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the program with these arguments and waits (up to 30 s) for "listening on".
    bool start(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            // Both pipe ends close on exec, but dup2 does not carry that flag over, so the service
            // keeps just this copy as its standard output.
            dup2(out[1], 1);
            std::vector<std::string> all = {BRICKWALD_ACCOUNT_SERVICE};
            all.insert(all.end(), args.begin(), args.end());
            // The pointers lead into the strings of `all`, which must not change between here and
            // execv. execv finds the end of the list by the null pointer.
            std::vector<char*> argv;
            for (auto& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and buffered output
            // the child inherited from the test program; the parent then reads end of file and
            // start() returns false.
            _exit(127);
        }
        // While the parent held a write end open, read() would never report end of file after the
        // child's death.
        close(out[1]);
        output_ = out[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string line;
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits in slices of 200 ms, so the deadline is checked again even when the child
            // prints nothing.
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            // Reading single bytes takes nothing beyond the "listening on" line from the pipe. A
            // result of 0 means the output was closed, as when the child exits, and ends the wait
            // early. The child is then left to stop() or the destructor.
            if (read(output_, &c, 1) != 1) return false;
            if (c != '\n') {
                line += c;
                continue;
            }
            banner_.push_back(line);
            // The numbers are prefix lengths: "admin token ", "certificate " and "release key "
            // have 12 characters, "listening on " has 13. "admin token abc" gives "abc".
            if (line.starts_with("admin token ")) adminToken_ = line.substr(12);
            if (line.starts_with("certificate ")) certificate_ = line.substr(12);
            if (line.starts_with("release key ")) releaseKey_ = line.substr(12);
            // Reading ends here, so the service has to print the other values before this line.
            if (line.starts_with("listening on ")) {
                baseUrl_ = line.substr(13);
                return true;
            }
            line.clear();
        }
        return false;
    }

    // Sends the signal and waits up to 10 s; gives the exit status (-1 when it had to be killed).
    int stop(int signal = SIGTERM) {
        // Holds before start() and after an earlier stop, so the destructor does nothing after an
        // explicit stop(). It also keeps 0 and -1 away from kill(), which would signal a whole
        // group of processes.
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                close(output_);
                // Follows the shell's convention for a death by signal: SIGKILL, number 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // SIGKILL can't be caught or ignored, so the wait without a time limit below does come to
        // an end.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = 0;
        close(output_);
        return -1;
    }

    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& adminToken() const { return adminToken_; }
    const std::string& certificatePath() const { return certificate_; }
    const std::string& releaseKey() const { return releaseKey_; }  // "ID HEX"

    httplib::Client client() const {
        httplib::Client c(baseUrl_);
        c.set_read_timeout(20, 0);
        return c;
    }
    // An admin request; the reply's JSON (null when it failed).
    nlohmann::json admin(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const {
        auto c = client();
        httplib::Headers headers = {{"Authorization", "Bearer " + adminToken_}};
        // Any method other than GET and DELETE is sent as a POST. Without a body argument its
        // content is the text "null".
        httplib::Result r = method == "GET" ? c.Get(path.c_str(), headers)
                            : method == "DELETE"
                                ? c.Delete(path.c_str(), headers)
                                : c.Post(path.c_str(), headers, body.dump(), "application/json");
        if (!r || r->status != 200) return nullptr;
        // With exceptions turned off, text that is not JSON gives a discarded value instead of a
        // throw; is_discarded() tells it from null.
        return nlohmann::json::parse(r->body, nullptr, false);
    }

private:
    pid_t pid_ = 0;
    int output_ = -1;
    std::vector<std::string> banner_;
    std::string baseUrl_, adminToken_, certificate_, releaseKey_;
};

struct Pkce {
    std::string verifier;
    std::string challenge;
};

inline Pkce makePkce() {
    std::uint8_t bytes[32];
    secureRandom(bytes, sizeof bytes);
    Pkce pkce;
    pkce.verifier = base64UrlEncode(Bytes(bytes, sizeof bytes));
    // S256 hashes the verifier's text, not the 32 random bytes behind it.
    const Sha256Digest digest = sha256(pkce.verifier);
    pkce.challenge = base64UrlEncode(Bytes(digest.data(), digest.size()));
    return pkce;
}

// One query parameter of a URL, percent-decoded ("" when absent).
inline std::string queryParam(const std::string& url, const std::string& name) {
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return {};
    httplib::Params params;
    // Does the percent-decoding: "code=a%20b" gives "a b". It belongs to httplib's internal
    // namespace, so an httplib update may change it.
    httplib::detail::parse_query_text(url.substr(q + 1), params);
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Nothing has to listen on this port: httplib follows no redirect unless told to, and the code is
// read from the Location header.
inline const char* kRedirectUri = "http://127.0.0.1:5555/callback";

// The authorization form's fields for a sign-in.
inline httplib::Params authorizeFields(const Pkce& pkce,
                                       const std::string& redirectUri = kRedirectUri) {
    return {{"response_type", "code"},         {"client_id", "brickwald-launcher"},
            {"redirect_uri", redirectUri},     {"code_challenge", pkce.challenge},
            {"code_challenge_method", "S256"}, {"state", "st4te"}};
}

// Posts the form as a browser would after "Allow" or "Deny"; the reply (a redirect on success).
inline httplib::Result submitAuthorize(const ServiceProcess& service, httplib::Params fields,
                                       const std::string& name, const std::string& password,
                                       const std::string& decision = "allow") {
    // `fields` is the function's own copy, so the caller can post the same set again with another
    // password or decision.
    fields.emplace("name", name);
    fields.emplace("password", password);
    fields.emplace("decision", decision);
    return service.client().Post("/oauth/authorize", fields);
}

// OAuth wants the redirect URI given to the authorization form repeated here, so a test that
// changes one has to pass the same value to both.
inline httplib::Result exchange(const ServiceProcess& service, const std::string& code,
                                const std::string& verifier,
                                const std::string& redirectUri = kRedirectUri) {
    const nlohmann::json body = {
        {"client_id", "brickwald-launcher"},  {"code", code},
        {"code_verifier", verifier},          {"device", "brickwald-launcher on test"},
        {"grant_type", "authorization_code"}, {"redirect_uri", redirectUri}};
    return service.client().Post("/v1/oauth/token", body.dump(), "application/json");
}

// A whole sign-in for an account made through the admin interface; the token reply.
inline nlohmann::json signIn(const ServiceProcess& service, const std::string& name,
                             const std::string& password = "correct horse") {
    // The reply is not looked at, so an account that could not be made shows only in the steps
    // after it.
    service.admin("POST", "/admin/accounts",
                  {{"name", name}, {"password", password}, {"birth_date", "2001-02-03"}});
    const Pkce pkce = makePkce();
    const auto form = submitAuthorize(service, authorizeFields(pkce), name, password);
    if (!form || form->status != 303) return nullptr;
    const auto reply =
        exchange(service, queryParam(form->get_header_value("Location"), "code"), pkce.verifier);
    if (!reply || reply->status != 200) return nullptr;
    return nlohmann::json::parse(reply->body, nullptr, false);
}

inline httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace launcher::testing
