// The account's skin and capes, and the pictures by id.
#include "auth.h"
#include "skins.h"
#include "store.h"

namespace launcher::service {

namespace {

// Answers the requests that read or change an account's skin and cape, and serves the pictures
// themselves by id. The account handlers first call requireAccount and stop if it yields nothing;
// changes then go through the store's updateAccount, and replies use the same JSON shapes as the
// read requests. An uploaded skin is checked and given its id before it is stored, while a cape
// can only be chosen from the service's catalogue. The two picture handlers look an id up without
// asking for an account.
nlohmann::json skinJson(const Account& account) {
    if (account.skinId.empty()) return nullptr;
    return {{"id", account.skinId}, {"model", account.slim ? "slim" : "classic"}};
}

// An empty capeId means no cape is worn and becomes JSON null, so the key is still present in
// replies.
nlohmann::json wearingJson(const Account& account) {
    if (account.capeId.empty()) return nullptr;
    return account.capeId;
}

// Turns a bare reason into a reply sentence: "too wide" becomes "Too wide.". Only a first ASCII
// lower-case letter is raised (32 is the distance between the cases); an empty text gives just
// ".".
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text + ".";
}

void getAccount(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    // Nothing is written here, so requireAccount must already have filled in the refusal. The
    // other account handlers rely on this too.
    if (!account) return;
    replyJson(res, 200,
              {{"id", account->id},
               {"name", account->name},
               {"skin", skinJson(*account)},
               {"cape", wearingJson(*account)}});
}

void getCapes(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    nlohmann::json capes = nlohmann::json::array();
    for (const Cape& cape : service.skins->capes()) {
        capes.push_back(
            {{"id", cape.id}, {"name", cape.name}, {"scale", cape.scale}, {"frames", cape.frames}});
    }
    replyJson(res, 200, {{"capes", capes}, {"wearing", wearingJson(*account)}});
}

void uploadSkin(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    const std::string model = req.get_param_value("model");
    if (model != "classic" && model != "slim") {
        replyError(res, 400, "invalid_request", "The model is \"classic\" or \"slim\".");
        return;
    }
    const std::string type = req.get_header_value("Content-Type");
    // The whole header value is compared, so "image/png; charset=binary" is answered with 415 as
    // well.
    if (type != "image/png") {
        replyError(res, 415, "unsupported_media_type", "A skin is sent as image/png.");
        return;
    }
    // Checked before skinId, so an oversized body is refused without being decoded.
    if (req.body.size() > kMaxSkinBytes) {
        replyError(res, 413, "skin_too_large", "A skin is a PNG file of at most 32 KB.");
        return;
    }
    std::string id, reason;
    if (!skinId(req.body, id, reason)) {
        replyError(res, 400, "invalid_skin", sentence(reason));
        return;
    }
    // The picture is stored before the account names it, so a reader who sees the new id can
    // already fetch the picture.
    service.store->putSkinPicture(id, req.body);
    Account updated = *account;
    // The change is made to the record the store hands over, not to the earlier copy, so fields
    // other than these two keep their current values. The copy taken inside the callback is what
    // the reply shows, which needs the callback to finish before updateAccount returns.
    service.store->updateAccount(account->id, [&](Account& a) {
        a.skinId = id;
        a.slim = model == "slim";
        updated = a;
    });
    replyJson(res, 200, {{"skin", skinJson(updated)}});
}

void resetSkin(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    service.store->updateAccount(account->id, [](Account& a) {
        a.skinId.clear();
        // Without a skin the model goes back to classic, the value an upload sets for anything but
        // "slim".
        a.slim = false;
    });
    replyJson(res, 200, {{"skin", nullptr}});
}

void wearCape(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    nlohmann::json body;
    const bool isObject = readJsonObject(req, body);
    // When the body is not an object, end() only gives id a value; the test below checks isObject
    // first and never dereferences it. A missing "id" or a number such as {"id": 5} gets 400,
    // while null passes.
    const auto id = isObject ? body.find("id") : body.end();
    if (!isObject || id == body.end() || !(id->is_null() || id->is_string())) {
        replyError(res, 400, "invalid_request", "Send {\"id\": a cape id} or {\"id\": null}.");
        return;
    }
    // Null and "" both become an empty id, which skips the catalogue check and takes the cape off.
    const std::string capeId = id->is_string() ? id->get<std::string>() : std::string();
    if (!capeId.empty() && !service.skins->cape(capeId)) {
        replyError(res, 400, "unknown_cape", "You don't have that cape.");
        return;
    }
    Account updated = *account;
    service.store->updateAccount(account->id, [&](Account& a) {
        a.capeId = capeId;
        updated = a;
    });
    replyJson(res, 200, {{"wearing", wearingJson(updated)}});
}

// Pictures are named by the digest of their pixels, so a reply never changes.
void replyPicture(httplib::Response& res, const std::string& png) {
    // 31536000 seconds is 365 days; a changed picture gets another id and so another address,
    // which is why caches may keep this one.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(png, "image/png");
}

void skinPicture(Service& service, const httplib::Request& req, httplib::Response& res) {
    // matches[1] is the id captured by the route's pattern, already known to be 64 lower-case hex
    // digits.
    const auto png = service.store->skinPicture(req.matches[1]);
    if (!png) {
        replyError(res, 404, "not_found", "There is no such skin.");
        return;
    }
    replyPicture(res, *png);
}

void capePicture(Service& service, const httplib::Request& req, httplib::Response& res) {
    const Cape* cape = service.skins->cape(req.matches[1]);
    if (!cape) {
        replyError(res, 404, "not_found", "There is no such cape.");
        return;
    }
    replyPicture(res, cape->png);
}

}  // namespace

void addSkinRoutes(httplib::Server& server, Service& service) {
    // The handlers keep this pointer, so the service must outlive the server that calls them.
    Service* s = &service;
    addRoute(server, service, "GET", "/v1/account",
             [s](const auto& req, auto& res, auto&) { getAccount(*s, req, res); });
    addRoute(server, service, "GET", "/v1/account/capes",
             [s](const auto& req, auto& res, auto&) { getCapes(*s, req, res); });
    addRoute(server, service, "PUT", "/v1/account/skin",
             [s](const auto& req, auto& res, auto&) { uploadSkin(*s, req, res); });
    addRoute(server, service, "DELETE", "/v1/account/skin",
             [s](const auto& req, auto& res, auto&) { resetSkin(*s, req, res); });
    addRoute(server, service, "PUT", "/v1/account/cape",
             [s](const auto& req, auto& res, auto&) { wearCape(*s, req, res); });
    // An id of another length or with upper-case digits does not match and falls through to the
    // server's catch-all 404, which is registered after these routes.
    addRoute(server, service, "GET", "/v1/skins/([0-9a-f]{64})",
             [s](const auto& req, auto& res, auto&) { skinPicture(*s, req, res); });
    addRoute(server, service, "GET", "/v1/capes/([0-9a-f]{64})",
             [s](const auto& req, auto& res, auto&) { capePicture(*s, req, res); });
}

}  // namespace launcher::service
