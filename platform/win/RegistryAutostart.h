#pragma once

#include "CURegHelper.h"
#include "platform/Autostart.h"

#include <string>

namespace platform {

// Start at log-on through the current user's Run key (another key and value in tests).
class RegistryAutostart : public Autostart
{
public:
    explicit RegistryAutostart(std::string keyPath = RunKeyPath,
                               std::string valueName = RunValueName);
    // False when the key cannot be opened; throws engine::Error when the value cannot be
    // written.
    bool enable(const std::filesystem::path& executable) override;
    bool disable() override;

private:
    std::string m_keyPath;
    std::string m_valueName;
};

} // namespace platform
