#pragma once

#include "engine/TextValues.h"

namespace platform {

// The running system's colours by their system colour index (window text, button face,
// highlight …), as 0x00BBGGRR.
class SystemColors
{
public:
    virtual ~SystemColors() = default;
    // Any index may be asked; one the system does not know gives the window text colour.
    virtual engine::Color color(int index) = 0;
};

} // namespace platform
