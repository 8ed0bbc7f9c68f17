/*
 * Requests one channel's "game" manifest and parses the body with the given keys only when the
 * request came back Ok. Otherwise manifest stays null, so callers check for that; channel and
 * background are handed back as given.
 */
#include "account/game_manifest.h"

namespace launcher {

ManifestResult fetchGameManifest(const AccountClient& client, const std::string& platform,
                                 const std::string& channel, const std::string& current,
                                 const std::vector<TrustedKey>& keys, bool background) {
    ManifestResult result;
    result.channel = channel;
    result.background = background;
    std::string body;
    result.outcome = client.getUpdate("game", platform, channel, current, body);
    if (result.outcome.kind == ApiErrorKind::Ok) {
        result.manifest =
            std::make_shared<const Manifest>(parseManifest(body, "game", platform, channel, keys));
    }
    return result;
}

}  // namespace launcher
