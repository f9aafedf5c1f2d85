#pragma once

#include "platform/MemoryTrimmer.h"

namespace platform {

// Asks the system to page out what the process does not use right now.
class WorkingSetTrimmer : public MemoryTrimmer
{
public:
    void trim() override;
};

} // namespace platform
