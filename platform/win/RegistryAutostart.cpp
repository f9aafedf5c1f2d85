#include "RegistryAutostart.h"

#include "CURegHelper.h"
#include "engine/Error.h"
#include "engine/Utf8Path.h"

namespace platform {

bool RegistryAutostart::enable(const std::filesystem::path& executable)
{
    if (!WriteRegString(RunKeyPath, RunValueName, runCommandFor(engine::utf8Text(executable))))
        throw engine::Error("写入注册表失败:" + std::string(RunKeyPath) + "\\" + RunValueName);
    return true;
}

bool RegistryAutostart::disable()
{
    return DeleteRegValue(RunKeyPath, RunValueName);
}

} // namespace platform
