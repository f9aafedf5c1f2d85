#pragma once

#include "engine/DateTime.h"

namespace platform {

// The machine's local wall-clock time, to the millisecond.
class SystemClock : public engine::Clock
{
public:
    engine::DateTime now() const override;
};

} // namespace platform
