// The skin page's account work, run as jobs on the general worker: reading the account's skin
// and capes, uploading a skin, going back to the default skin and choosing the worn cape. Each
// gets a usable access token first (freshAccessToken) and keeps the pictures in the data
// folder's caches. They touch nothing but the account box, the account file and the caches; the
// application applies the returned records on the UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "account/account_box.h"
#include "account/account_client.h"

namespace launcher {

struct SkinJobContext {
    std::filesystem::path accountFile;  // rewritten when the login is refreshed
    std::filesystem::path dataFolder;   // holds the skin page's picture caches
};

// What reading the account gave.
struct SkinReading {
    ApiError account;         // the token or getAccount outcome
    SkinInfo skin;            // with account Ok
    std::string png;          // the worn skin's picture; empty when none or not available
    std::string storeReason;  // why a downloaded skin could not be kept, or empty
    // The refreshed login could not be saved (unsavedLoginText), or empty.
    std::string loginProblem;
    bool capesRead = false;  // the capes below are the account's
    ApiError capesError;     // the getCapes outcome (when the account part was Ok)
    std::vector<CapeInfo> capes;
    std::string wornCapeId;
    std::string wornCapePng;  // empty when no cape is worn or it is not available
};

// The outcome of an upload, a reset or a cape change.
struct SkinChange {
    ApiError error;
    SkinInfo skin;            // the upload: the skin the account wears now
    std::string png;          // the upload: its cached or downloaded picture; the cape's picture
    std::string storeReason;  // why a downloaded picture could not be kept, or empty
    // The refreshed login could not be saved (unsavedLoginText), or empty.
    std::string loginProblem;
};

// Blocking: worker threads only.
SkinReading readAccountSkin(AccountBox& box, const AccountClient& client,
                            const SkinJobContext& context);
SkinChange uploadSkinPicture(AccountBox& box, const AccountClient& client,
                             const SkinJobContext& context, std::string png, bool slim);
SkinChange resetAccountSkin(AccountBox& box, const AccountClient& client,
                            const SkinJobContext& context);
// An empty id takes the cape off.
SkinChange wearAccountCape(AccountBox& box, const AccountClient& client,
                           const SkinJobContext& context, const std::string& capeId);

}  // namespace launcher
