// Local time on Windows: GetLocalTime, which fills a caller-owned record and so is safe from any
// thread.
#include <windows.h>

#include "platform/clock.h"

namespace launcher::platform {

TimeOfDay localTimeOfDay() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    TimeOfDay result;
    result.hour = now.wHour;
    result.minute = now.wMinute;
    result.second = now.wSecond;
    return result;
}

}  // namespace launcher::platform
