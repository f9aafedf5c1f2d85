#pragma once

#include <chrono>

namespace platform {

// Ends the process `after` from now, without waiting for anything, unless it has ended by
// then. A quit waits for the pictures still being written and the files still being deleted;
// a share that stopped answering would hold it (and its hidden window and its name on the
// session bus) for as long as the share is gone. Only the first call counts.
void endProcessWithin(std::chrono::milliseconds after);

} // namespace platform
