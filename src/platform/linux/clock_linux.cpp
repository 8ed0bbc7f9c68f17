// Local time on Linux: localtime_r, which unlike localtime keeps its result per caller, so threads
// outside the log may read the clock at the same time.
#include <ctime>

#include "platform/clock.h"

namespace launcher::platform {

TimeOfDay localTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    TimeOfDay result;
    if (::localtime_r(&now, &parts) == nullptr) return result;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    return result;
}

}  // namespace launcher::platform
