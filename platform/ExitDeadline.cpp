#include "ExitDeadline.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

void endProcessWithin(std::chrono::milliseconds after)
{
    static std::atomic<bool> armed{ false };
    if (armed.exchange(true))
        return;
    // Detached: when the process ends by itself first, the thread goes with it.
    std::thread([after] {
        std::this_thread::sleep_for(after);
        std::fputs("dravin: the disk did not answer; quitting without waiting for it\n", stderr);
        std::fflush(stderr);
        // A picture being written stays a temporary, which the next start completes or removes.
        std::_Exit(0);
    }).detach();
}

} // namespace platform
