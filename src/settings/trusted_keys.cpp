/*
 * Builds the list of trusted keys anew from the built-in rows on each call.
 */
#include "settings/build_settings.h"

namespace launcher {

std::vector<TrustedKey> loadTrustedKeys() {
    return trustedKeysFromTable(builtInTrustedKeyTable());
}

}  // namespace launcher
