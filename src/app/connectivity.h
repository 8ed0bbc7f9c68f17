// Whether the account service can be reached, as its last answer said. The one place the
// launcher's online state changes: every answer (or its absence) goes through note().
#pragma once

#include <cstdint>

#include "account/account_client.h"

namespace launcher {

class Connectivity {
public:
    // Online until an answer says otherwise (not known yet counts as online).
    bool online() const { return state_ != 0; }
    // An answer of this kind came back: Unreachable means offline, anything else online.
    void note(ApiErrorKind kind) { state_ = kind == ApiErrorKind::Unreachable ? 0 : 1; }

private:
    std::int8_t state_ = -1;  // -1 not known yet, 0 offline, 1 online
};

}  // namespace launcher
