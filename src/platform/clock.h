// The local wall-clock time, for the time stamps of the launcher log.
#pragma once

namespace launcher::platform {

struct TimeOfDay {
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-60 (a leap second shows as 60)
};

// The current local time of day. Safe to call from any thread.
TimeOfDay localTimeOfDay();

}  // namespace launcher::platform
