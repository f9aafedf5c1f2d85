#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

bool makeThisThreadIdle()
{
    // SCHED_IDLE takes no priority of its own; threads the thread starts later inherit it.
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
}

} // namespace platform
