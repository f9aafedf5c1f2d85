#include "PicturePath.h"

#include "DateTimeFormat.h"

#include <cctype>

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

bool isPictureFileName(std::string_view name)
{
    constexpr std::string_view colon = "\uFF1A";
    std::size_t at = 0;
    const auto twoDigits = [&] {
        if (at + 2 > name.size() || !std::isdigit(static_cast<unsigned char>(name[at])) ||
            !std::isdigit(static_cast<unsigned char>(name[at + 1]))) {
            return false;
        }
        at += 2;
        return true;
    };
    const auto literal = [&](std::string_view text) {
        if (name.substr(at, text.size()) != text) {
            return false;
        }
        at += text.size();
        return true;
    };
    if (!twoDigits() || !literal(colon) || !twoDigits() || !literal(colon) || !twoDigits()) {
        return false;
    }
    if (literal(" (")) {
        // A number the writer gives: 2 and up, without leading zeros.
        const std::size_t first = at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
            ++at;
        }
        const std::string_view number = name.substr(first, at - first);
        if (number.empty() || number.size() > 9 || number.front() == '0' || number == "1" ||
            !literal(")")) {
            return false;
        }
    }
    if (name.size() != at + 4 || name[at] != '.') {
        return false;
    }
    std::string extension;
    for (std::size_t i = at + 1; i < name.size(); ++i) {
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return extension == "jpg" || extension == "png" || extension == "bmp";
}

} // namespace engine
