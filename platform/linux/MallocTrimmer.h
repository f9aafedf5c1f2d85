#pragma once

#include "platform/MemoryTrimmer.h"

namespace platform {

// Hands the heap's free pages back to the system; after a capture that is several frames' worth.
class MallocTrimmer : public MemoryTrimmer
{
public:
    void trim() override;
};

} // namespace platform
