#include "PicturePath.h"

#include "DateTimeFormat.h"

namespace engine {

std::string todayFolder(std::string_view root, DateTime today, char separator)
{
    std::string folder(root);
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    folder += formatDateTime("yyyy-MM-dd", today);
    folder += separator;
    return folder;
}

std::string pictureFileName(DateTime pictureTime, std::string_view extension)
{
    // Full-width colons: the ASCII one is not allowed in file names on every system.
    std::string name = formatDateTime("HH：mm：ss", pictureTime);
    name += extension;
    return name;
}

} // namespace engine
