#include "RegistryAutostart.h"

#include "engine/Utf8Path.h"

#include <utility>

namespace platform {

RegistryAutostart::RegistryAutostart(std::string keyPath, std::string valueName)
    : m_keyPath(std::move(keyPath))
    , m_valueName(std::move(valueName))
{}

bool RegistryAutostart::enable(const std::filesystem::path& executable)
{
    return WriteRegString(m_keyPath, m_valueName, runCommandFor(engine::utf8Text(executable)));
}

bool RegistryAutostart::disable()
{
    return DeleteRegValue(m_keyPath, m_valueName);
}

} // namespace platform
