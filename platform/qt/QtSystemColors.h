#pragma once

#include "platform/SystemColors.h"

namespace platform {

// System colours from the application palette: each display element takes the palette role
// that paints the same thing in a Qt window (button face → Button, grey text → disabled Text,
// tooltip background → ToolTipBase …). Needs a QGuiApplication.
class QtSystemColors final : public SystemColors
{
public:
    engine::Color color(int index) override;
};

} // namespace platform
