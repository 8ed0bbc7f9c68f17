// The web site's own pages: the front page, registration and the account page.
//
// The pages keep no browser session: the account page asks for the name and password with each
// form it sends, which is enough for a stand-in and leaves nothing to steal from a cookie jar.
#include "auth.h"
#include "skins.h"
#include "store.h"

namespace launcher::service {

namespace {

// Accepts only the ten-character form YYYY-MM-DD. The size is tested first, so the fixed positions
// read after it exist.
bool isDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // Each position except the two dashes must be a digit. This has to come before std::stoi,
    // which throws on text that does not start with a number.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    // With a fixed width and leading zeros, text order is date order: "1899-12-31" is refused
    // because its second character, 8, sorts before 9.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && text >= "1900-01-01";
}

// Builds one labelled input line. Only `value` is escaped, so label, name, type and autocomplete
// must be fixed text from the code, never something a visitor typed.
std::string field(const char* label, const char* name, const std::string& value,
                  const char* type = "text", const char* autocomplete = "off") {
    return "<p><label>" + std::string(label) + "<br><input name=\"" + name + "\" type=\"" + type +
           "\" autocomplete=\"" + autocomplete + "\" value=\"" + htmlEscape(value) +
           "\"></label></p>\n";
}

void frontPage(httplib::Response& res) {
    replyPage(res, 200, "Brickwald",
              "<p>A voxel sandbox game. This is the local stand-in of its web site.</p>\n<ul>"
              "<li><a href=\"/register\">Make an account</a></li>"
              "<li><a href=\"/account\">Your account</a></li>"
              "<li><a href=\"/download\">Download the launcher</a></li></ul>");
}

// Serves both the first visit, with empty values, and a refused post, with the typed values filled
// in again. The password is not a parameter, so it is never sent back and must be typed anew.
void registerForm(httplib::Response& res, int status, const std::string& problem,
                  const std::string& name, const std::string& email, const std::string& birth) {
    std::string html;
    // The problem may be the store's own error text, so it is escaped like any other value.
    if (!problem.empty()) html += "<p class=\"error\">" + htmlEscape(problem) + "</p>\n";
    html += "<form method=\"post\" action=\"/register\">\n" +
            field("Name (3 to 16 letters, digits or _)", "name", name, "text", "username") +
            field("Email", "email", email, "email", "email") +
            field("Password (at least 8 characters)", "password", "", "password", "new-password") +
            field("Date of birth (YYYY-MM-DD, optional)", "birth_date", birth) +
            "<p><button>Make the account</button></p>\n</form>";
    replyPage(res, status, "Make a Brickwald account", html);
}

// Checks run from cheap to costly, and nothing is stored before createAccount. Each refusal
// answers 400 with the form and what was typed.
void registerPost(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto form = readForm(req.body);
    const std::string name = formValue(form, "name"), email = formValue(form, "email");
    const std::string password = formValue(form, "password");
    const std::string birth = formValue(form, "birth_date");
    if (password.empty()) {
        registerForm(res, 400, "Choose a password.", name, email, birth);
        return;
    }
    // An empty date means "not given" and goes on to the store as an empty string; only a date
    // that was filled in must have the right form.
    if (!birth.empty() && !isDate(birth)) {
        registerForm(res, 400, "Write the date of birth as YYYY-MM-DD.", name, email, birth);
        return;
    }
    Account account;
    std::string error;
    // Whatever the store itself refuses comes back in `error` and is shown above the form. On
    // success `account` supplies the name for the welcome page.
    if (!service.store->createAccount(name, email, password, birth, account, error)) {
        registerForm(res, 400, error, name, email, birth);
        return;
    }
    // Mail is not sent by the stand-in: every address counts as verified.
    replyPage(res, 200, "Welcome, " + account.name,
              "<p>Your account is ready. Go back to the launcher and sign in.</p>");
}

void accountForm(httplib::Response& res, int status, const std::string& problem,
                 const std::string& name) {
    std::string html;
    if (!problem.empty()) html += "<p class=\"error\">" + htmlEscape(problem) + "</p>\n";
    html += "<form method=\"post\" action=\"/account\">\n" +
            field("Name", "name", name, "text", "username") +
            field("Password", "password", "", "password", "current-password") +
            "<p><button>Show my account</button></p>\n</form>";
    replyPage(res, status, "Your account", html);
}

// Handles two forms that post to the same address: the sign-in form and the date of birth form.
// Both carry name and password, so the password is checked before anything is shown or saved.
void accountPost(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto form = readForm(req.body);
    const std::string name = formValue(form, "name");
    int retryAfter = 0;
    auto account = service.store->checkPassword(name, formValue(form, "password"), retryAfter);
    // The wait is tested before `account`, so a visitor who must wait gets 429 and the number of
    // seconds, not the message about a wrong password.
    if (retryAfter > 0) {
        res.set_header("Retry-After", std::to_string(retryAfter));
        accountForm(res, 429,
                    "Too many attempts. Try again in " + std::to_string(retryAfter) + " s.", name);
        return;
    }
    // One message covers an unknown name and a wrong password, so the answer does not tell which
    // it was.
    if (!account) {
        accountForm(res, 401, "Wrong name or password.", name);
        return;
    }
    std::string notice;
    const std::string birth = formValue(form, "birth_date");
    if (!birth.empty()) {
        // A malformed date does not end the request: the account page is still shown with status
        // 200, with the error as its first line.
        if (!isDate(birth)) {
            notice = "<p class=\"error\">Write the date of birth as YYYY-MM-DD.</p>\n";
        } else {
            service.store->updateAccount(account->id, [&](Account& a) { a.birthDate = birth; });
            // This object was fetched before the update, so it is changed too. Otherwise the page
            // below could still say "not given" and offer the form again.
            account->birthDate = birth;
            notice =
                "<p>Saved your date of birth: friends and chat come on the next time you "
                "press Play.</p>\n";
        }
    }
    std::string capeName = "none";
    // A null result leaves the word "none" in place.
    if (const Cape* cape = service.skins->cape(account->capeId)) capeName = cape->name;
    std::string html =
        notice + "<ul><li>Name: " + htmlEscape(account->name) + "</li><li>Skin: " +
        (account->skinId.empty() ? std::string("the default one")
                                 : (account->slim ? "slim, " : "classic, ") + account->skinId) +
        "</li><li>Cape: " + htmlEscape(capeName) + "</li><li>Date of birth: " +
        (account->birthDate.empty() ? std::string("not given") : htmlEscape(account->birthDate)) +
        "</li></ul>\n";
    // The form is offered only while the date is missing. The name travels in a hidden field, but
    // the password is asked for again, as the next post is checked from the start.
    if (account->birthDate.empty()) {
        html +=
            "<form method=\"post\" action=\"/account\">\n<input type=\"hidden\" "
            "name=\"name\" value=\"" +
            htmlEscape(account->name) + "\">\n" +
            field("Password", "password", "", "password", "current-password") +
            field("Date of birth (YYYY-MM-DD)", "birth_date", "") +
            "<p><button>Add it</button></p>\n</form>";
    }
    replyPage(res, 200, "Your account", html);
}

}  // namespace

void addWebRoutes(httplib::Server& server, Service& service) {
    // The handlers below copy this pointer, not the service, so the service must live as long as
    // the server can call them.
    Service* s = &service;
    addRoute(server, service, "GET", "/", [](const auto&, auto& res, auto&) { frontPage(res); });
    addRoute(server, service, "GET", "/register",
             [](const auto&, auto& res, auto&) { registerForm(res, 200, "", "", "", ""); });
    addRoute(server, service, "POST", "/register",
             [s](const auto& req, auto& res, auto&) { registerPost(*s, req, res); });
    addRoute(server, service, "GET", "/account",
             [](const auto&, auto& res, auto&) { accountForm(res, 200, "", ""); });
    addRoute(server, service, "POST", "/account",
             [s](const auto& req, auto& res, auto&) { accountPost(*s, req, res); });
}

}  // namespace launcher::service
