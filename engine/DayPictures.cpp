#include "DayPictures.h"

#include "PicturePath.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

bool earlier(const DayPicture& a, const DayPicture& b)
{
    if (a.second != b.second) {
        return a.second < b.second;
    }
    if (a.number != b.number) {
        return a.number < b.number;
    }
    return a.name < b.name;
}

std::optional<DayPicture> dayPicture(const std::string& name)
{
    const auto parsed = parsePictureFileName(name);
    if (!parsed || !parsed->validTime()) {
        return std::nullopt;
    }
    return DayPicture{ parsed->secondOfDay(), parsed->number, name };
}

} // namespace

DayPictures::DayPictures(const std::vector<std::string>& names)
{
    m_pictures.reserve(names.size());
    for (const std::string& name : names) {
        if (auto picture = dayPicture(name)) {
            m_pictures.push_back(std::move(*picture));
        }
    }
    std::sort(m_pictures.begin(), m_pictures.end(), earlier);
    // The same name twice (a listing that saw a file twice) is one picture.
    m_pictures.erase(
        std::unique(m_pictures.begin(),
                    m_pictures.end(),
                    [](const DayPicture& a, const DayPicture& b) { return a.name == b.name; }),
        m_pictures.end());
}

bool DayPictures::add(const std::string& name, std::size_t* at)
{
    auto picture = dayPicture(name);
    if (!picture) {
        return false;
    }
    const auto place = std::lower_bound(m_pictures.begin(), m_pictures.end(), *picture, earlier);
    if (place != m_pictures.end() && place->name == name) {
        return false;
    }
    const auto inserted = m_pictures.insert(place, std::move(*picture));
    if (at != nullptr) {
        *at = static_cast<std::size_t>(inserted - m_pictures.begin());
    }
    return true;
}

bool DayPictures::remove(const std::string& name)
{
    const auto picture = dayPicture(name);
    if (!picture) {
        return false;
    }
    const auto place = std::lower_bound(m_pictures.begin(), m_pictures.end(), *picture, earlier);
    if (place == m_pictures.end() || place->name != name) {
        return false;
    }
    m_pictures.erase(place);
    return true;
}

std::optional<std::size_t> DayPictures::firstFrom(int second) const
{
    const auto place = std::lower_bound(m_pictures.begin(),
                                        m_pictures.end(),
                                        second,
                                        [](const DayPicture& p, int s) { return p.second < s; });
    if (place == m_pictures.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(place - m_pictures.begin());
}

std::optional<std::size_t> DayPictures::lastUntil(int second) const
{
    const auto place = std::upper_bound(m_pictures.begin(),
                                        m_pictures.end(),
                                        second,
                                        [](int s, const DayPicture& p) { return s < p.second; });
    if (place == m_pictures.begin()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(place - m_pictures.begin()) - 1;
}

std::optional<std::size_t> DayPictures::nearest(int second) const
{
    const auto before = lastUntil(second);
    const auto after = firstFrom(second);
    if (!before) {
        return after;
    }
    if (!after) {
        return firstFrom(m_pictures[*before].second);
    }
    // A picture of this very second: the first of its numbers.
    if (m_pictures[*after].second == second) {
        return after;
    }
    const int toBefore = second - m_pictures[*before].second;
    const int toAfter = m_pictures[*after].second - second;
    if (toBefore <= toAfter) {
        // The first picture of that second, not its last number.
        return firstFrom(m_pictures[*before].second);
    }
    return after;
}

std::size_t DayPictures::countBetween(int from, int to) const
{
    if (from > to) {
        std::swap(from, to);
    }
    const auto first = firstFrom(from);
    const auto last = lastUntil(to);
    if (!first || !last || *last < *first) {
        return 0;
    }
    return *last - *first + 1;
}

std::array<std::uint16_t, 1440> DayPictures::perMinute() const
{
    std::array<std::uint16_t, 1440> counts{};
    for (const DayPicture& picture : m_pictures) {
        std::uint16_t& count = counts[static_cast<std::size_t>(picture.second / 60)];
        if (count < UINT16_MAX) {
            ++count;
        }
    }
    return counts;
}

std::string pictureTimeText(const DayPicture& picture)
{
    char text[64];
    std::snprintf(text,
                  sizeof text,
                  "%02d:%02d:%02d",
                  picture.second / 3600,
                  picture.second / 60 % 60,
                  picture.second % 60);
    std::string shown = text;
    if (picture.number > 1) {
        shown += " (" + std::to_string(picture.number) + ")";
    }
    return shown;
}

} // namespace engine
