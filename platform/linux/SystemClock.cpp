/*
 * Reads the wall clock and encodes it as a local engine::DateTime, keeping the milliseconds.
 */
#include "platform/SystemClock.h"

#include <chrono>
#include <ctime>

namespace platform {

engine::DateTime SystemClock::now() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // Integer division drops the milliseconds, which return through ms % 1000; e.g. 1234567 ms
    // gives 1234 s and 567 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, so both are shifted.
    return engine::encodeDateTime({ local.tm_year + 1900,
                                    local.tm_mon + 1,
                                    local.tm_mday,
                                    local.tm_hour,
                                    local.tm_min,
                                    local.tm_sec,
                                    static_cast<int>(ms % 1000) });
}

} // namespace platform
