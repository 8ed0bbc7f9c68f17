// The certificate job: everything the game needs from the account before it starts, run on the
// general worker when a signed-in, online player presses Play. It refreshes the login, makes or
// reads the game folder's identity key, asks for a player certificate in the format the game
// build reads (stepping down to older formats the service knows), asks for the friends-and-chat
// login and puts the skin and cape pictures into the game folder's caches. Its findings go to
// the UI thread only as the returned LaunchPrep (applyLaunchPrep decides the start).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "account/account_box.h"
#include "account/account_client.h"
#include "launch/launch_prep.h"
#include "release/manifests.h"

namespace launcher {

struct CertificateJobInput {
    std::filesystem::path accountFile;  // the saved login, rewritten after the refresh
    int format = 1;                     // the certificate format the game build reads, 1 to 3
    std::filesystem::path gameFolder;   // holds identity.key and the game's picture caches
    std::filesystem::path dataFolder;   // holds the skin page's picture caches
    std::string version;                // the version to start
};

// The certificate format a version reads: certificateFormat with the protocol of its installed
// entry (0 when it is not installed).
int certificateFormatFor(const std::string& version,
                         const std::vector<InstalledVersion>& installed);

// Blocks on the network and the files: worker threads only. Touches the box only under its lock.
LaunchPrep runCertificateJob(AccountBox& box, const AccountClient& client,
                             const CertificateJobInput& input);

}  // namespace launcher
