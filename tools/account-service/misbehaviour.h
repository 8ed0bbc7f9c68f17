// Misbehaviour on demand, for tests: per-path rules that make the service answer with another
// status, late, cut short, through a chain of redirects or with an oversized body; and a log of
// the requests received.
//
// Rules come from the command line (--misbehave JSON) or from the admin interface
// (POST /admin/misbehaviour). A rule is a JSON object:
//     "path"            exact request path, or a prefix ending in "*" (required)
//     "method"          only this method (default: any)
//     "times"           applies to this many requests, then goes away (default 0: until cleared)
//     "delay_ms"        wait this long before answering (0 to 120000)
//     "status"          answer with this status instead of the real reply
//     "body"            with "status": the body (a string as it is, anything else as JSON)
//     "content_type"    with "status": its type (default "application/json")
//     "headers"         with "status": extra headers, an object of strings
//     "cut_after"       send only this many body bytes (of the real or the given reply), then
//                       drop the connection
//     "redirects"       answer with a chain of this many redirects (1 to 50) that ends at the
//                       real reply (the last hop adds "bw_hops_done=1" to the query), or at
//                       "redirect_to" when given
//     "redirect_to"     the address the redirects end at (with "redirects" 0: one redirect)
//     "redirect_status" 301, 302, 303, 307 or 308 (default 302)
//     "oversize"        answer 200 (or "status") with a body of this many bytes of "x"
//     "chunked"         with "oversize": send it chunked, without a Content-Length
// The newest matching rule wins.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service.h"

namespace launcher::service {

struct MisbehaviourRule {
    std::string path;
    std::string method;
    int times = 0;
    int delayMs = 0;
    int status = 0;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
    long long cutAfter = -1;
    long long rateBps = 0;  // build files are sent at most this many bytes a second (0: freely)
    int redirects = 0;
    std::string redirectTo;
    int redirectStatus = 302;
    long long oversize = 0;
    bool chunked = false;
    nlohmann::json source;  // the rule as given, for listing
};

class Misbehaviour {
public:
    bool add(const nlohmann::json& rule, std::string& error);
    void clear();
    nlohmann::json list() const;
    // The newest rule for this request, counting one use of it.
    std::optional<MisbehaviourRule> take(const httplib::Request& req);

    // Answers by the rule when it replaces the real reply (true), or sets what the real reply
    // must respect (the cut) and gives false.
    bool apply(const MisbehaviourRule& rule, const httplib::Request& req, httplib::Response& res,
               RequestContext& context);
    // Where a hop of a redirect chain goes next, and with which status; false when the chain is
    // unknown.
    bool nextHop(const std::string& chain, int remaining, std::string& location, int& status);

    void record(const httplib::Request& req);
    nlohmann::json requests() const;
    void clearRequests();

    // Ends every delay now and skips later ones, so that a stopping service does not wait for
    // slow-reply rules (which may hold a connection for up to two minutes).
    void stopDelays();

private:
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::vector<MisbehaviourRule> rules_;
    struct Chain {
        std::string destination;
        int status = 302;
    };
    std::map<std::string, Chain> chains_;  // by chain id
    std::deque<nlohmann::json> requests_;  // newest last
};

// Sends only the first `bytes` of the reply's body, then drops the connection.
void cutReplyShort(httplib::Response& res, long long bytes);

}  // namespace launcher::service
