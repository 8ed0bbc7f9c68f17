// The game manifest requests: one channel's signed manifest from the account service, checked
// with the trusted keys on a worker and handed to the frame loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/account_client.h"
#include "release/manifests.h"

namespace launcher {

// The outcome of one game manifest request, handed from the worker to the frame loop.
struct ManifestResult {
    ApiError outcome;
    std::string channel;                       // "release" or "snapshot"
    std::shared_ptr<const Manifest> manifest;  // set when the outcome is Ok
    bool background = false;
};

// Asks the account service for the game manifest of `channel` on `platform`, telling it the
// newest installed version (`current`, may be empty), and checks an answer with the trusted
// keys. Blocks; runs on a worker.
ManifestResult fetchGameManifest(const AccountClient& client, const std::string& platform,
                                 const std::string& channel, const std::string& current,
                                 const std::vector<TrustedKey>& keys, bool background);

}  // namespace launcher
