/*
 * Makes and reads the names of day folders and picture files, and reads times a user types.
 * todayFolder and pictureFileName build the names; parsePictureFileName reads them back, accepting
 * the full-width-colon form pictureFileName writes plus an optional " (n)" number, and
 * isPictureFileName only asks whether that succeeds. parseTypedTime is separate and turns free
 * user text into a second of the day.
 */
#include "PicturePath.h"

#include "DateTimeFormat.h"

#include <cctype>
#include <string>
#include <vector>

namespace engine {

std::string todayFolder(std::string_view root, DateTime today, char separator)
{
    std::string folder(root);
    // With an empty root, this gives the separator, the date and the separator again.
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
    // Appended as given, so the caller supplies the dot.
    name += extension;
    return name;
}

std::optional<PictureName> parsePictureFileName(std::string_view name)
{
    // U+FF1A is three bytes in UTF-8 and is matched as one literal.
    constexpr std::string_view colon = "\uFF1A";
    std::size_t at = 0;
    // Exactly two ASCII digits, anything from 00 to 99; the range is left to validTime. The cursor
    // moves only on success.
    const auto twoDigits = [&](int& value) {
        if (at + 2 > name.size() || !std::isdigit(static_cast<unsigned char>(name[at])) ||
            !std::isdigit(static_cast<unsigned char>(name[at + 1]))) {
            return false;
        }
        value = (name[at] - '0') * 10 + (name[at + 1] - '0');
        at += 2;
        return true;
    };
    // Moves the cursor only on a match, so a failed check for " (" leaves it where the extension
    // check expects it.
    const auto literal = [&](std::string_view text) {
        if (name.substr(at, text.size()) != text) {
            return false;
        }
        at += text.size();
        return true;
    };
    PictureName parsed;
    if (!twoDigits(parsed.hour) || !literal(colon) || !twoDigits(parsed.minute) ||
        !literal(colon) || !twoDigits(parsed.second)) {
        return std::nullopt;
    }
    if (literal(" (")) {
        // A number the writer gives: 2 and up, without leading zeros.
        const std::size_t first = at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
            ++at;
        }
        const std::string_view number = name.substr(first, at - first);
        // Up to 9 digits keeps stoi inside int. "(02)", "(1)" and "()" are rejected; "(12)" gives
        // 12.
        if (number.empty() || number.size() > 9 || number.front() == '0' || number == "1" ||
            !literal(")")) {
            return std::nullopt;
        }
        parsed.number = std::stoi(std::string(number));
    }
    // Exactly a dot and three characters must remain, so "12：00：00.jpeg" fails.
    if (name.size() != at + 4 || name[at] != '.') {
        return std::nullopt;
    }
    for (std::size_t i = at + 1; i < name.size(); ++i) {
        parsed.extension += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    if (parsed.extension != "jpg" && parsed.extension != "png" && parsed.extension != "bmp") {
        return std::nullopt;
    }
    return parsed;
}

bool isPictureFileName(std::string_view name)
{
    return parsePictureFileName(name).has_value();
}

int PictureName::secondOfDay() const
{
    // For example, 14:05:30 gives 50730.
    return hour * 3600 + minute * 60 + second;
}

bool PictureName::validTime() const
{
    return hour < 24 && minute < 60 && second < 60;
}

std::optional<int> parseTypedTime(std::string_view text)
{
    // Digits and separators only: "14:05", "14：05:30", "1405", "140530", "9:05", "9".
    std::vector<int> parts;
    std::string digits;
    std::size_t at = 0;
    bool separated = false;
    // Closes a part of one or two digits; an empty part, as in "14:" or "14::05", fails.
    const auto endPart = [&] {
        if (digits.empty() || digits.size() > 2) {
            return false;
        }
        parts.push_back(std::stoi(digits));
        digits.clear();
        return true;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            ++at;
        } else if (c == ':' || c == '.') {
            if (!endPart()) {
                return std::nullopt;
            }
            separated = true;
            ++at;
        } else if (text.substr(at, 3) == "\uFF1A") {
            if (!endPart()) {
                return std::nullopt;
            }
            separated = true;
            at += 3;
        } else if (c == ' ' && parts.empty() && digits.empty()) {
            ++at;
        } else if (c == ' ' && text.find_first_not_of(' ', at) == std::string_view::npos) {
            break;
        } else {
            return std::nullopt;
        }
    }
    if (separated) {
        if (!endPart()) {
            return std::nullopt;
        }
    } else {
        // Run together: "9", "14", "905", "1405", "140530".
        if (digits.empty() || digits.size() > 6) {
            return std::nullopt;
        }
        if (digits.size() <= 2) {
            parts.push_back(std::stoi(digits));
        } else {
            // An odd length gives the hour one digit: "905" splits into 9 and 05, and "140530"
            // into 14, 05 and 30.
            const std::size_t hourDigits = digits.size() % 2 == 1 ? 1 : 2;
            parts.push_back(std::stoi(digits.substr(0, hourDigits)));
            for (std::size_t i = hourDigits; i < digits.size(); i += 2) {
                parts.push_back(std::stoi(digits.substr(i, 2)));
            }
        }
    }
    if (parts.empty() || parts.size() > 3) {
        return std::nullopt;
    }
    // Missing minutes and seconds become zero: "9" gives 9 × 3600 = 32400.
    parts.resize(3, 0);
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

} // namespace engine
