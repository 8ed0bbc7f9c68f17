// Skins, capes, player certificates, the friends-and-chat login, misbehaviour rules and HTTPS of
// the stand-in account service.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <future>

#include "support/service_process.h"
#include "support/temp_dir.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace launcher::testing {
namespace {

std::string png(int width, int height, int level = 8, std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(i * 7);
        rgba[i + 1] = static_cast<std::uint8_t>(i / 64);
        rgba[i + 2] = 90;
        rgba[i + 3] = alpha;
    }
    stbi_write_png_compression_level = level;
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

class AccountServiceAccount : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start({}));
        tokens = signIn(service, "Hana");
        ASSERT_TRUE(tokens.is_object());
        access = tokens["access_token"];
    }

    httplib::Result putSkin(const std::string& bytes, const std::string& model,
                            const std::string& type = "image/png") {
        return service.client().Put(("/v1/account/skin?model=" + model).c_str(), bearer(access),
                                    bytes, type.c_str());
    }
    nlohmann::json getJson(const std::string& path) {
        const auto r = service.client().Get(path.c_str(), bearer(access));
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
    }

    ServiceProcess service;
    nlohmann::json tokens;
    std::string access;
};

TEST_F(AccountServiceAccount, SkinsAreStoredByTheIdOfTheirPixels) {
    const std::string skin = png(64, 64);
    const auto put = putSkin(skin, "slim");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    const auto reply = nlohmann::json::parse(put->body)["skin"];
    const std::string id = reply["id"];
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(reply["model"], "slim");
    EXPECT_EQ(getJson("/v1/account")["skin"], reply);
    EXPECT_EQ(service.client().Get(("/v1/skins/" + id).c_str())->body, skin);

    // The same pixels compressed otherwise have the same id; an old 64x32 skin is taken.
    EXPECT_EQ(nlohmann::json::parse(putSkin(png(64, 64, 1), "classic")->body)["skin"]["id"], id);
    EXPECT_EQ(putSkin(png(64, 32), "classic")->status, 200);

    const auto reset = service.client().Delete("/v1/account/skin", bearer(access));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->status, 200);
    EXPECT_EQ(getJson("/v1/account")["skin"], nullptr);
    EXPECT_EQ(service.client().Get(("/v1/skins/" + std::string(64, 'a')).c_str())->status, 404);
}

TEST_F(AccountServiceAccount, SkinUploadsOutsideTheLimitsAreRefused) {
    std::string big = png(64, 64, 0);
    big.resize(32769, '\0');
    struct Case {
        std::string bytes, model, type;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {png(128, 128), "classic", "image/png", 400,
         "A skin is 64x64 pixels (or an old 64x32 one)."},
        {png(64, 48), "classic", "image/png", 400, "A skin is 64x64 pixels (or an old 64x32 one)."},
        {"GIF89a not a png", "classic", "image/png", 400, "Not a PNG image."},
        {big, "classic", "image/png", 413, "A skin is a PNG file of at most 32 KB."},
        {png(64, 64), "wide", "image/png", 400, nullptr},
        {png(64, 64), "classic", "application/octet-stream", 415, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = putSkin(c.bytes, c.model, c.type);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.model << " " << c.bytes.size();
        if (c.message) {
            EXPECT_EQ(nlohmann::json::parse(r->body)["message"], c.message);
        }
    }
    EXPECT_EQ(
        service.client().Put("/v1/account/skin?model=classic", png(64, 64), "image/png")->status,
        401);
    EXPECT_EQ(getJson("/v1/account")["skin"], nullptr);
}

TEST_F(AccountServiceAccount, CapesCanBeWornAndTakenOff) {
    const auto capes = getJson("/v1/account/capes");
    ASSERT_EQ(capes["capes"].size(), 2u);
    EXPECT_EQ(capes["wearing"], nullptr);
    const std::string id = capes["capes"][1]["id"];
    EXPECT_EQ(capes["capes"][1]["frames"], 2);
    const auto picture = service.client().Get(("/v1/capes/" + id).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");

    auto wear = [&](const nlohmann::json& body) {
        return service.client().Put("/v1/account/cape", bearer(access), body.dump(),
                                    "application/json");
    };
    EXPECT_EQ(wear({{"id", id}})->status, 200);
    EXPECT_EQ(getJson("/v1/account/capes")["wearing"], id);
    EXPECT_EQ(wear({{"id", std::string(64, 'b')}})->status, 400);
    EXPECT_EQ(wear({{"cape", id}})->status, 400);
    EXPECT_EQ(getJson("/v1/account/capes")["wearing"], id);
    EXPECT_EQ(wear({{"id", nullptr}})->status, 200);
    EXPECT_EQ(getJson("/v1/account/capes")["wearing"], nullptr);
}

TEST_F(AccountServiceAccount, CertificatesCarryTheAccountInEachFormat) {
    const std::string skinId =
        nlohmann::json::parse(putSkin(png(64, 64), "slim")->body)["skin"]["id"];
    const std::string capeId = getJson("/v1/account/capes")["capes"][0]["id"];
    service.client().Put("/v1/account/cape", bearer(access), nlohmann::json{{"id", capeId}}.dump(),
                         "application/json");
    const auto keyReply = getJson("/v1/session/certificate-key");
    std::vector<std::uint8_t> serviceKey;
    ASSERT_TRUE(fromHex(keyReply["public_key"].get<std::string>(), 32, serviceKey));
    const std::string identity(64, '5');

    for (int format = 1; format <= 3; ++format) {
        nlohmann::json body = {{"identity_key", identity}};
        if (format > 1) body["version"] = format;
        const auto r = service.client().Post("/v1/session/certificate", bearer(access), body.dump(),
                                             "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(
            base64Decode(nlohmann::json::parse(r->body)["certificate"].get<std::string>(), bytes));
        const std::size_t n = 4;  // "Hana"
        const std::size_t sizes[] = {0, 135 + n, 168 + n, 200 + n};
        ASSERT_EQ(bytes.size(), sizes[format]);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BWPC");
        EXPECT_EQ(bytes[4], format);
        EXPECT_EQ(toHex(Bytes(&bytes[38], 32)), identity);
        EXPECT_EQ(bytes[70], n);
        EXPECT_EQ(std::string(bytes.begin() + 71, bytes.begin() + 71 + n), "Hana");
        if (format >= 2) {
            EXPECT_EQ(bytes[71 + n], 1);  // slim
            EXPECT_EQ(toHex(Bytes(&bytes[72 + n], 32)), skinId);
        }
        if (format == 3) {
            EXPECT_EQ(toHex(Bytes(&bytes[104 + n], 32)), capeId);
        }
        const std::size_t signedLength = bytes.size() - 64;
        EXPECT_TRUE(ed25519Verify(Bytes(&bytes[signedLength], 64), Bytes(serviceKey),
                                  Bytes(bytes.data(), signedLength)));
    }
    for (const nlohmann::json& bad : {nlohmann::json{{"identity_key", identity}, {"version", 4}},
                                      nlohmann::json{{"identity_key", "12"}}}) {
        const auto r = service.client().Post("/v1/session/certificate", bearer(access), bad.dump(),
                                             "application/json");
        EXPECT_EQ(r->status, 400) << bad.dump();
    }
    service.admin("POST", "/admin/accounts", {{"name", "Hana"}, {"banned", true}});
    const auto banned = service.client().Post("/v1/session/certificate", bearer(access),
                                              nlohmann::json{{"identity_key", identity}}.dump(),
                                              "application/json");
    EXPECT_EQ(banned->status, 403);
    EXPECT_EQ(nlohmann::json::parse(banned->body)["error"], "banned_from_servers");
}

TEST_F(AccountServiceAccount, SocialLoginNeedsABirthDate) {
    const auto r =
        service.client().Post("/v1/session/social", bearer(access), "{}", "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const auto body = nlohmann::json::parse(r->body);
    const std::string token = body["token"];
    EXPECT_GE(token.size(), 16u);
    EXPECT_EQ(token.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="),
              std::string::npos);
    EXPECT_TRUE(body["expires_at"].is_number_integer());

    const auto young = signIn(service, "Ivo");
    service.admin("POST", "/admin/accounts", {{"name", "Ivo"}, {"birth_date", ""}});
    const auto refused = service.client().Post("/v1/session/social", bearer(young["access_token"]),
                                               "{}", "application/json");
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(nlohmann::json::parse(refused->body)["error"], "birth_date_required");
}

TEST_F(AccountServiceAccount, MisbehaviourRules) {
    EXPECT_EQ(
        service.client()
            .Post("/admin/misbehaviour", R"({"path":"/v1/news","status":500})", "application/json")
            ->status,
        401);
    ASSERT_FALSE(service
                     .admin("POST", "/admin/misbehaviour",
                            {{"path", "/v1/news"},
                             {"status", 429},
                             {"times", 1},
                             {"body", {{"error", "rate_limited"}, {"retry_after", 30}}}})
                     .is_null());
    const auto limited = service.client().Get("/v1/news");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(nlohmann::json::parse(limited->body)["retry_after"], 30);
    EXPECT_EQ(service.client().Get("/v1/news")->status, 200);  // "times" ran out

    service.admin("POST", "/admin/misbehaviour",
                  {{"path", "/v1/news"}, {"delay_ms", 1500}, {"times", 1}});
    auto impatient = service.client();
    impatient.set_read_timeout(0, 300000);
    EXPECT_FALSE(impatient.Get("/v1/news"));

    service.admin("POST", "/admin/misbehaviour",
                  {{"path", "/v1/account"}, {"cut_after", 5}, {"times", 1}});
    EXPECT_FALSE(service.client().Get("/v1/account", bearer(access)));
    EXPECT_EQ(service.client().Get("/v1/account", bearer(access))->status, 200);

    service.admin("POST", "/admin/misbehaviour", {{"path", "/v1/news"}, {"redirects", 3}});
    auto client = service.client();
    std::string path = "/v1/news";
    int hops = 0;
    for (; hops < 10; ++hops) {
        const auto r = client.Get(path.c_str());
        ASSERT_TRUE(r);
        if (r->status != 302) {
            EXPECT_EQ(r->status, 200);
            break;
        }
        path = r->get_header_value("Location");
    }
    EXPECT_EQ(hops, 3);

    service.admin("POST", "/admin/misbehaviour", {{"path", "/v1/skins/*"}, {"oversize", 5 << 20}});
    const auto huge = service.client().Get(("/v1/skins/" + std::string(64, 'c')).c_str());
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->body.size(), 5u << 20);

    service.admin("DELETE", "/admin/misbehaviour");
    EXPECT_EQ(service.client().Get("/v1/news")->status, 200);
    // The log shows what came, without secrets.
    const auto log = service.admin("GET", "/admin/requests")["requests"];
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["path"], "/v1/news");
}

TEST(AccountServiceHttps, ServesWithACertificateTestsCanTrust) {
    TempDir dir;
    ServiceProcess service;
    ASSERT_TRUE(service.start({"--https", "--cert-out", (dir / "cert.pem").string()}));
    ASSERT_TRUE(service.baseUrl().starts_with("https://127.0.0.1:"));
    EXPECT_EQ(service.certificatePath(), (dir / "cert.pem").string());

    httplib::Client trusting(service.baseUrl());
    trusting.set_ca_cert_path((dir / "cert.pem").c_str());
    trusting.enable_server_certificate_verification(true);
    const auto r = trusting.Get("/v1/news");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);

    // Without it, the system's authorities do not vouch for the service.
    httplib::Client distrusting(service.baseUrl());
    distrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(distrusting.Get("/v1/news"));
}

// Clients that connect and then trickle or say nothing, and a slow-reply rule, each hold their
// connection: the others are still served at once. A fixed pool of 16 threads made every
// other request wait for them.
TEST(AccountServiceSlowClients, OtherRequestsAreServedAtOnce) {
    using namespace std::chrono_literals;
    ServiceProcess service;
    ASSERT_TRUE(service.start({"--misbehave", R"({"path":"/slow","delay_ms":4000})"}));
    const int port = std::stoi(service.baseUrl().substr(service.baseUrl().rfind(':') + 1));
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Half of them start a request and never finish it.
        if (i % 2 == 0) ::send(fd, "GET /v1/news HTTP/1.1\r\nHost: x\r\n", 32, MSG_NOSIGNAL);
        idle.push_back(fd);
    }
    std::vector<std::future<void>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::async(std::launch::async, [&service] {
            httplib::Client c(service.baseUrl());
            c.set_read_timeout(1, 0);
            (void)c.Get("/slow");
        }));
    }
    std::this_thread::sleep_for(300ms);

    httplib::Client client(service.baseUrl());
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(3, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto r = client.Get("/v1/news");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    for (int fd : idle)
        ::close(fd);
    for (auto& s : slow)
        s.wait();
}

// The port is the service's alone: a second service asked for the same port fails at once and
// says why, and the first one keeps answering. With SO_REUSEPORT both listened, and the system
// shared the connections between them.
TEST(AccountServicePorts, ASecondServiceOnABusyPortFailsAndSaysSo) {
    ServiceProcess first;
    ASSERT_TRUE(first.start({}));
    const std::string port = first.baseUrl().substr(first.baseUrl().rfind(':') + 1);
    TempDir dir;
    // `timeout` ends a second service that did start listening.
    const ProgramRun second =
        runProgramIn(dir.path(), {"timeout", "20", BRICKWALD_ACCOUNT_SERVICE, "--port", port});
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("could not listen on 127.0.0.1:" + port), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out.find("listening on"), std::string::npos) << second.out;
    const auto r = first.client().Get("/v1/news");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// SIGTERM ends the service while a slow-reply rule holds a connection: the delay is cut short
// rather than waited for (ServiceChild::stop kills what is still there after 10 s).
TEST(AccountServiceStop, SigtermCutsSlowRepliesShort) {
    ServiceProcess service;
    ASSERT_TRUE(service.start({"--misbehave", R"({"path":"/slow","delay_ms":60000})"}));
    auto slow = std::async(std::launch::async, [&service] {
        httplib::Client c(service.baseUrl());
        c.set_read_timeout(90, 0);
        return static_cast<bool>(c.Get("/slow"));
    });
    // The request is being held once the service has logged it.
    for (int i = 0; i < 100; ++i) {
        const nlohmann::json log = service.admin("GET", "/admin/requests");
        bool seen = false;
        for (const auto& item : log["requests"])
            seen = seen || item["path"] == "/slow";
        if (seen) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(service.stop(SIGTERM), 0);
    slow.wait();
}

}  // namespace
}  // namespace launcher::testing
