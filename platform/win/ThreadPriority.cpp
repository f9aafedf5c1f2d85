#include "platform/ThreadPriority.h"

#include <windows.h>

namespace platform {

bool makeThisThreadIdle()
{
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE) != 0;
}

} // namespace platform
