// The admin interface for tests: misbehaviour rules, the clock, accounts and the request log.
//
// Reachable only from 127.0.0.1 and only with "Authorization: Bearer " + the admin token printed
// at start. These routes are never subject to misbehaviour rules themselves.
#include "auth.h"
#include "misbehaviour.h"
#include "store.h"

namespace launcher::service {

namespace {

// Answers the request itself when it returns false, so the caller must then stop and write nothing
// more. The address is tested first: a caller from another computer gets 403 even with the right
// token.
bool isAdmin(Service& service, const httplib::Request& req, httplib::Response& res) {
    if (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1") {
        replyError(res, 403, "forbidden", "The admin interface answers this computer only.");
        return false;
    }
    if (!sameSecret(bearerToken(req), service.adminToken)) {
        replyError(res, 401, "unauthorized", "The admin token is missing or wrong.");
        return false;
    }
    return true;
}

// Takes either {"rules": [...]} or one bare rule as the body, and answers with the whole list, not
// just the new rules.
void addRules(Service& service, const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, malformed JSON gives a discarded value instead of a throw. That is no
    // object, so it goes to add() below as if it were a single rule.
    const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    std::vector<nlohmann::json> rules;
    if (body.is_object() && body.contains("rules") && body["rules"].is_array()) {
        rules.assign(body["rules"].begin(), body["rules"].end());
    } else {
        rules.push_back(body);
    }
    // Rules go in one at a time and the first refusal ends the request: if the second of three is
    // refused, the first has already been added and the third is not tried.
    for (const nlohmann::json& rule : rules) {
        std::string error;
        if (!service.misbehaviour->add(rule, error)) {
            replyError(res, 400, "invalid_rule", error);
            return;
        }
    }
    replyJson(res, 200, {{"rules", service.misbehaviour->list()}});
}

void moveClock(Service& service, const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body;
    // The type is tested before get(), so 1.5 or "60" gets a 400. Zero is accepted. The upper
    // bound is 3,153,600,000 seconds, more than a 32-bit int holds, hence the LL. It limits one
    // request, not the sum of several.
    if (!readJsonObject(req, body) || !body.contains("advance") ||
        !body["advance"].is_number_integer() || body["advance"].get<std::int64_t>() < 0 ||
        body["advance"].get<std::int64_t>() > 100LL * 365 * 86400) {
        replyError(res, 400, "invalid_request", "Send {\"advance\": seconds}.");
        return;
    }
    service.clock.advance(body["advance"].get<std::int64_t>());
    replyJson(res, 200, {{"now", service.clock.now()}, {"offset", service.clock.offset()}});
}

// Makes an account, or changes "banned" and "birth_date" of an existing one.
void putAccount(Service& service, const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body;
    if (!readJsonObject(req, body) || !body.contains("name") || !body["name"].is_string()) {
        replyError(res, 400, "invalid_request", "Send {\"name\": ..., \"password\": ...}.");
        return;
    }
    // A missing or non-string field becomes "", which leaves it to createAccount to accept or
    // refuse it. Testing contains() first also keeps body[key] from inserting a null.
    auto text = [&](const char* key) {
        return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
    };
    const std::string name = text("name");
    // For a name that exists, the email and password in the body are ignored.
    auto account = service.store->accountByName(name);
    if (!account) {
        Account made;
        std::string error;
        if (!service.store->createAccount(name, text("email"), text("password"), text("birth_date"),
                                          made, error)) {
            replyError(res, 400, "invalid_account", error);
            return;
        }
        account = made;
    }
    // Runs for a new account too, because createAccount takes no banned flag: one request can make
    // an account that is already banned. Fields of the wrong type are skipped without an error.
    service.store->updateAccount(account->id, [&](Account& a) {
        if (body.contains("banned") && body["banned"].is_boolean()) a.banned = body["banned"];
        if (body.contains("birth_date") && body["birth_date"].is_string()) {
            a.birthDate = body["birth_date"];
        }
        // Copies the changed account out, so that the reply shows the values after the update.
        account = a;
    });
    replyJson(res, 200,
              {{"id", account->id},
               {"name", account->name},
               {"banned", account->banned},
               {"birth_date", account->birthDate}});
}

using AdminHandler = void (*)(Service&, const httplib::Request&, httplib::Response&);

// The returned handler keeps a reference to the service, which must therefore outlive the server's
// use of it. AdminHandler is a plain function pointer, so lambdas passed here cannot capture and
// get the service as an argument.
httplib::Server::Handler admin(Service& service, AdminHandler handler) {
    return [&service, handler](const httplib::Request& req, httplib::Response& res) {
        if (isAdmin(service, req, res)) handler(service, req, res);
    };
}

}  // namespace

void addAdminRoutes(httplib::Server& server, Service& service) {
    server.Post("/admin/misbehaviour", admin(service, addRules));
    server.Get("/admin/misbehaviour", admin(service, [](Service& s, const auto&, auto& res) {
                   replyJson(res, 200, {{"rules", s.misbehaviour->list()}});
               }));
    server.Delete("/admin/misbehaviour", admin(service, [](Service& s, const auto&, auto& res) {
                      s.misbehaviour->clear();
                      replyJson(res, 200, {{"rules", nlohmann::json::array()}});
                  }));
    server.Post("/admin/clock", admin(service, moveClock));
    server.Post("/admin/accounts", admin(service, putAccount));
    server.Get("/admin/requests", admin(service, [](Service& s, const auto&, auto& res) {
                   replyJson(res, 200, {{"requests", s.misbehaviour->requests()}});
               }));
    server.Get("/admin/files-sent", admin(service, [](Service& s, const auto&, auto& res) {
                   replyJson(res, 200, {{"bytes", s.fileBytesSent->load()}});
               }));
    server.Delete("/admin/requests", admin(service, [](Service& s, const auto&, auto& res) {
                      s.misbehaviour->clearRequests();
                      replyJson(res, 200, nlohmann::json::object());
                  }));
    // The hops of redirect chains; not subject to the rules themselves.
    server.Get(R"(/_hop/([A-Za-z0-9_-]+)/(\d+))", [&service](const auto& req, auto& res) {
        std::string location;
        int status = 302;
        // The pattern guarantees digits, and cutting to four keeps stoi from throwing on a long
        // number: "12345" is read as 1234.
        const int remaining = std::stoi(std::string(req.matches[2]).substr(0, 4));
        if (!service.misbehaviour->nextHop(req.matches[1], remaining, location, status)) {
            replyError(res, 404, "not_found", "There is no such redirect chain.");
            return;
        }
        res.set_redirect(location, status);
    });
}

}  // namespace launcher::service
