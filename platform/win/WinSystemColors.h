#pragma once

#include "platform/SystemColors.h"

namespace platform {

// The system's own colours (GetSysColor), read at each call so that a changed colour scheme
// shows at the next load.
class WinSystemColors final : public SystemColors
{
public:
    engine::Color color(int index) override;
};

} // namespace platform
