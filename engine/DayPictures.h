#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One picture of a day folder, known by its name alone: nothing is opened to list a day.
struct DayPicture
{
    int second = 0; // of the day
    int number = 1; // 2, 3 … for "HH：mm：ss (n).jpg"
    std::string name;
};

// The pictures of one day folder in time order (then by number), as the browsing window walks
// through them. Names that are no picture, or no time of day, are left out.
class DayPictures
{
public:
    DayPictures() = default;
    explicit DayPictures(const std::vector<std::string>& names);

    // A picture written since the day was listed; false when the name is no picture or is
    // already there. Returns where it went through `at`.
    bool add(const std::string& name, std::size_t* at = nullptr);
    // A picture that is gone; false when it was not there.
    bool remove(const std::string& name);

    std::size_t size() const { return m_pictures.size(); }
    bool empty() const { return m_pictures.empty(); }
    const DayPicture& operator[](std::size_t index) const { return m_pictures[index]; }
    const std::vector<DayPicture>& pictures() const { return m_pictures; }

    // The picture closest in time to the second (the earlier one of two as close); nothing on
    // an empty day.
    std::optional<std::size_t> nearest(int second) const;
    // The first picture at or after the second, and the last at or before it.
    std::optional<std::size_t> firstFrom(int second) const;
    std::optional<std::size_t> lastUntil(int second) const;
    // How many pictures lie between the two seconds, both included.
    std::size_t countBetween(int from, int to) const;
    // Pictures per minute of the day (0 … 1439), for the timeline.
    std::array<std::uint16_t, 1440> perMinute() const;

private:
    std::vector<DayPicture> m_pictures;
};

// "14：05：09" and, for a numbered picture, " (2)": a picture's time as shown above it.
std::string pictureTimeText(const DayPicture& picture);

} // namespace engine
