#include "PrivateFile.h"

#include <fstream>

namespace platform {

// The folder under %LOCALAPPDATA% is the user's own already.
bool makePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

bool createPrivateFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return true;
    return std::ofstream(file, std::ios::binary).good();
}

} // namespace platform
