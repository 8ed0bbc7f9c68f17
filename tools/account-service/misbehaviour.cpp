// Misbehaviour rules, the request log and the admin interface that controls them.
#include "misbehaviour.h"

#include <chrono>

#include "auth.h"
#include "net/url.h"
#include "store.h"

namespace launcher::service {

namespace {

// Lets tests make the service misbehave on request and look at what it received. add() checks a
// JSON rule and stores it, take() picks the rule for a request and spends one use, and apply()
// turns that copy into a reply or leaves limits in the RequestContext for the real one. Longer
// redirect chains are kept under a random id, which nextHop() follows. One mutex guards the rules,
// chains, log and stop flag, so requests on several threads can share the object.
constexpr std::size_t kMaxLoggedRequests = 500;
constexpr std::size_t kMaxLoggedBody = 64 * 1024;
constexpr const char* kHopsDone = "bw_hops_done";

bool readInt(const nlohmann::json& rule, const char* key, long long low, long long high,
             long long& out, std::string& error) {
    const auto it = rule.find(key);
    // A missing key is no error and leaves `out` alone, so the caller's starting value is the
    // default.
    if (it == rule.end()) return true;
    if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > high) {
        error = std::string("\"") + key + "\" must be an integer from " + std::to_string(low) +
                " to " + std::to_string(high);
        return false;
    }
    out = it->get<long long>();
    return true;
}

bool matches(const MisbehaviourRule& rule, const httplib::Request& req) {
    if (!rule.method.empty() && rule.method != req.method) return false;
    if (!rule.path.empty() && rule.path.back() == '*') {
        return req.path.starts_with(std::string_view(rule.path).substr(0, rule.path.size() - 1));
    }
    return req.path == rule.path;
}

// Bodies that carry codes, verifiers, passwords or refresh tokens are not kept in the log.
bool holdsSecrets(const std::string& path) {
    return path == "/v1/oauth/token" || path.starts_with("/v1/auth/") ||
           path == "/oauth/authorize" || path == "/register" || path == "/account";
}

}  // namespace

bool Misbehaviour::add(const nlohmann::json& source, std::string& error) {
    // The order of the tests matters: the key must exist and be a non-empty string before its
    // first character is read.
    if (!source.is_object() || !source.contains("path") || !source["path"].is_string() ||
        source["path"].get<std::string>().empty() || source["path"].get<std::string>()[0] != '/') {
        error = "a rule is an object with a \"path\" beginning with \"/\"";
        return false;
    }
    MisbehaviourRule rule;
    rule.source = source;
    rule.path = source["path"].get<std::string>();
    long long times = 0, delay = 0, status = 0, redirects = 0, redirectStatus = 302;
    // Stops at the first bad key. cutAfter keeps its -1 when the key is missing, which tells "no
    // cut" apart from 0, which sends no body bytes.
    if (!readInt(source, "times", 0, 1000000, times, error) ||
        !readInt(source, "delay_ms", 0, 120000, delay, error) ||
        !readInt(source, "status", 100, 599, status, error) ||
        !readInt(source, "cut_after", 0, 1LL << 40, rule.cutAfter, error) ||
        !readInt(source, "rate_bps", 0, 1LL << 30, rule.rateBps, error) ||
        !readInt(source, "redirects", 0, 50, redirects, error) ||
        !readInt(source, "redirect_status", 301, 308, redirectStatus, error) ||
        !readInt(source, "oversize", 0, 1LL << 34, rule.oversize, error)) {
        return false;
    }
    // The ranges checked above all fit an int, so nothing is lost here.
    rule.times = static_cast<int>(times);
    rule.delayMs = static_cast<int>(delay);
    rule.status = static_cast<int>(status);
    rule.redirects = static_cast<int>(redirects);
    rule.redirectStatus = static_cast<int>(redirectStatus);
    for (const char* key : {"method", "content_type", "redirect_to"}) {
        // Checked first because value() below throws when a key is there with another type.
        if (source.contains(key) && !source[key].is_string()) {
            error = std::string("\"") + key + "\" must be a string";
            return false;
        }
    }
    rule.method = source.value("method", "");
    rule.contentType = source.value("content_type", "application/json");
    rule.redirectTo = source.value("redirect_to", "");
    if (const auto body = source.find("body"); body != source.end()) {
        rule.body = body->is_string() ? body->get<std::string>() : body->dump();
    }
    if (const auto headers = source.find("headers"); headers != source.end()) {
        if (!headers->is_object()) {
            error = "\"headers\" must be an object of strings";
            return false;
        }
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) {
                error = "\"headers\" must be an object of strings";
                return false;
            }
            rule.headers[name] = value.get<std::string>();
        }
    }
    rule.chunked = source.value("chunked", false);
    // Taken only for the insertion, so a refused rule leaves the list unchanged and parsing holds
    // up no requests.
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
    return true;
}

void Misbehaviour::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    // A client halfway through a chain then gets false from nextHop().
    chains_.clear();
}

nlohmann::json Misbehaviour::list() const {
    std::lock_guard lock(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const MisbehaviourRule& rule : rules_) {
        nlohmann::json item = rule.source;
        // take() counts this down, so the listing differs from the source. A rule without a limit
        // is shown as it was given.
        if (rule.times > 0) item["times"] = rule.times;  // uses left
        out.push_back(item);
    }
    return out;
}

std::optional<MisbehaviourRule> Misbehaviour::take(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    // New rules go to the back, so walking in reverse finds the newest first.
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (!matches(*it, req)) continue;
        // The last hop of a chain reaches the real reply, not the chain again.
        if (it->redirects > 0 && it->redirectTo.empty() && req.has_param(kHopsDone)) continue;
        // Copied before the rule may be erased, and so that apply() can work without the lock.
        MisbehaviourRule rule = *it;
        // A limit of 0 is never counted down, so such a rule stays. A reverse iterator's base() is
        // the element after it: with rules A, B, C and `it` at B, it.base() is C and
        // std::next(it).base() is B, the one to erase.
        if (it->times > 0 && --it->times == 0) rules_.erase(std::next(it).base());
        return rule;
    }
    return std::nullopt;
}

bool Misbehaviour::apply(const MisbehaviourRule& rule, const httplib::Request& req,
                         httplib::Response& res, RequestContext& context) {
    // The delay combines with whatever follows. After it, redirects come before an oversized body,
    // and that before a fixed status.
    if (rule.delayMs > 0) {
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, so other requests carry on. The predicate guards against
        // spurious wake-ups and returns at once when stopDelays() has already run.
        stopping_.wait_for(lock, std::chrono::milliseconds(rule.delayMs),
                           [this] { return stopped_; });
    }
    if (rule.redirects > 0 || !rule.redirectTo.empty()) {
        std::string destination = rule.redirectTo;
        if (destination.empty()) {
            // "/a" becomes "/a?bw_hops_done=1" and "/a?x=1" becomes "/a?x=1&bw_hops_done=1".
            // take() looks for this mark to let the final request through.
            destination = req.target + (req.target.find('?') == std::string::npos ? "?" : "&") +
                          kHopsDone + "=1";
        }
        std::string location = destination;
        if (rule.redirects > 1) {
            const std::string chain = randomToken(9);
            {
                std::lock_guard lock(mutex_);
                chains_[chain] = {destination, rule.redirectStatus};
            }
            // This reply is itself the first redirect, hence the minus one. With 3 redirects it
            // points to hop 2, which points to hop 1, which points to the destination.
            location = "/_hop/" + chain + "/" + std::to_string(rule.redirects - 1);
        }
        res.set_redirect(location, rule.redirectStatus);
        return true;
    }
    if (rule.oversize > 0) {
        res.status = rule.status > 0 ? rule.status : 200;
        const auto size = static_cast<std::size_t>(rule.oversize);
        // The size is captured by value because this runs after apply() has returned, while the
        // reply is being sent. One shared block serves every call, so even the largest body needs
        // no more than 64 KiB here: 100000 bytes go out as 65536 and then 34464.
        auto fill = [size](std::size_t offset, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'x');
            if (offset >= size) {
                sink.done();
                return true;
            }
            return sink.write(block.data(), std::min(block.size(), size - offset));
        };
        if (rule.chunked) {
            res.set_chunked_content_provider(rule.contentType, fill);
        } else {
            res.set_content_provider(
                size, rule.contentType,
                [fill](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return fill(offset, sink);
                });
        }
        return true;
    }
    context.cutAfter = rule.cutAfter;
    context.rateBps = rule.rateBps;
    // Without a status the real reply is made, within the two limits just set; the rule's body and
    // headers are not used.
    if (rule.status == 0) return false;
    res.status = rule.status;
    for (const auto& [name, value] : rule.headers)
        res.set_header(name, value);
    res.set_content(rule.body, rule.contentType);
    // Must follow set_content, as it takes over the body and type set there.
    if (context.cutAfter >= 0) cutReplyShort(res, context.cutAfter);
    return true;
}

bool Misbehaviour::nextHop(const std::string& chain, int remaining, std::string& location,
                           int& status) {
    std::lock_guard lock(mutex_);
    const auto it = chains_.find(chain);
    if (it == chains_.end()) return false;
    status = it->second.status;
    // A remaining count of 1 or less ends the chain, so the last hop leads to the destination.
    if (remaining > 1) {
        location = "/_hop/" + chain + "/" + std::to_string(remaining - 1);
    } else {
        location = it->second.destination;
        // Status and destination are copied out by now. The id works only once to the end; asking
        // again gives false.
        chains_.erase(it);
    }
    return true;
}

void cutReplyShort(httplib::Response& res, long long bytes) {
    if (res.content_provider_ || bytes < 0) return;  // streamed replies cut themselves
    // Shared ownership keeps the text alive for the provider below, which runs after this function
    // has returned.
    auto body = std::make_shared<std::string>(std::move(res.body));
    if (static_cast<long long>(body->size()) <= bytes) {
        // The body was moved out above and has to be put back when there is nothing to cut.
        res.body = std::move(*body);
        return;
    }
    std::string type = res.get_header_value("Content-Type");
    // The provider call sets the type again, and headers are added rather than replaced, so the
    // old one would be sent twice.
    res.headers.erase("Content-Type");
    res.body.clear();
    const auto limit = static_cast<std::size_t>(bytes);
    // Declares the whole length, sends `limit` bytes, then fails: the connection is dropped.
    res.set_content_provider(
        body->size(), type,
        [body, limit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // For a body of 10 bytes and a limit of 4, the first call sends 4 and the next, at
            // offset 4, fails.
            if (offset >= limit) return false;
            return sink.write(body->data() + offset, std::min(length, limit - offset));
        });
}

void Misbehaviour::stopDelays() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a thread between checking the flag and going to sleep cannot
        // miss the wake-up.
        stopped_ = true;
    }
    stopping_.notify_all();
}

void Misbehaviour::record(const httplib::Request& req) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : req.headers) {
        // Bearer tokens are shown by their kind only.
        headers[name] = name == "Authorization" && value.find(' ') != std::string::npos
                            ? value.substr(0, value.find(' ')) + " [hidden]"
                            : value;
    }
    nlohmann::json item = {{"method", req.method},
                           {"path", req.path},
                           {"target", req.target},
                           {"headers", headers},
                           {"body_size", req.body.size()}};
    // The body is kept only for JSON requests of up to 64 KiB; body_size above still tells the
    // length of the others.
    if (!holdsSecrets(req.path) && req.body.size() <= kMaxLoggedBody &&
        req.get_header_value("Content-Type").find("json") != std::string::npos) {
        item["body"] = req.body;
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(item));
    // One entry is added per call, so dropping one is enough to hold the limit.
    if (requests_.size() > kMaxLoggedRequests) requests_.pop_front();
}

nlohmann::json Misbehaviour::requests() const {
    std::lock_guard lock(mutex_);
    return nlohmann::json(std::vector<nlohmann::json>(requests_.begin(), requests_.end()));
}

void Misbehaviour::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace launcher::service
