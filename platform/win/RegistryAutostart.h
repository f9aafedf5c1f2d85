#pragma once

#include "platform/Autostart.h"

namespace platform {

// Start at log-on through the current user's Run key.
class RegistryAutostart : public Autostart
{
public:
    // Throws engine::Error when the value cannot be written.
    bool enable(const std::filesystem::path& executable) override;
    bool disable() override;
};

} // namespace platform
