#pragma once

namespace platform {

// Puts the calling thread at the lowest priority the OS has, below every ordinary program, so
// that background work (reading the text of pictures) runs only on time nobody else wants:
// SCHED_IDLE on Linux, THREAD_PRIORITY_IDLE on Windows. False where the OS refused.
bool makeThisThreadIdle();

} // namespace platform
