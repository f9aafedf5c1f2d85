#pragma once

#include <filesystem>

namespace platform {

// Start at log-on for the current user.
class Autostart
{
public:
    virtual ~Autostart() = default;
    // Registers the executable; false when the store cannot be opened; throws engine::Error
    // when the entry cannot be written.
    virtual bool enable(const std::filesystem::path& executable) = 0;
    // Removes the registration; true when it was removed, false when there was nothing to
    // remove or the store cannot be opened.
    virtual bool disable() = 0;
};

} // namespace platform
