#pragma once

namespace platform {

// Returns memory the process no longer uses to the system.
class MemoryTrimmer
{
public:
    virtual ~MemoryTrimmer() = default;
    virtual void trim() = 0;
};

} // namespace platform
