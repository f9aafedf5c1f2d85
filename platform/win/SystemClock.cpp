#include "platform/SystemClock.h"

#include <windows.h>

namespace platform {

engine::DateTime SystemClock::now() const
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return engine::encodeDateTime({ local.wYear,
                                    local.wMonth,
                                    local.wDay,
                                    local.wHour,
                                    local.wMinute,
                                    local.wSecond,
                                    local.wMilliseconds });
}

} // namespace platform
