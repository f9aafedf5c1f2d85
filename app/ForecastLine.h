#pragma once

#include "DiskTotals.h"
#include "MainFormLayout.h"
#include "MainView.h"

#include "engine/WorkingHours.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// The root page's line under the root folder: what the current settings will cost on disk a
// day and how long the free space lasts. The picture size comes from the pictures written
// since the user last changed a setting that shapes a picture (at start, today's pictures),
// or until one is written after such a change, from one picture encoded to see; the rest is
// read off the window. Nothing here walks a folder: the totals are the ones DiskTotals keeps.
// Without any picture today the line stays empty until the first one is written.
class ForecastLine
{
public:
    struct Sources
    {
        std::function<double()> skipRate;
        std::function<engine::WorkingHours()> workingHours;
        // Whether the screen may be grabbed for an estimate now: not before the schedule runs
        // or a picture was taken, for on some desktops the first grab asks for permission.
        std::function<bool()> mayGrab;
        // Encodes one picture as the settings would and hands its size back later, or
        // nothing when the screen could not be read.
        std::function<void(std::function<void(std::optional<std::uintmax_t> bytes)>)> estimate;
    };

    ForecastLine(MainView& view, const DiskTotals& totals, Sources sources);

    // A control's value changed: one that shapes the pictures starts a new sample.
    void settingChanged(ControlId id);
    // Says the line again from what is known now.
    void show();

private:
    void estimate();

    MainView& m_view;
    const DiskTotals& m_totals;
    Sources m_sources;
    // Today's totals when the pictures' shape last changed: the pictures after it are the
    // sample.
    std::uintmax_t m_baseCount = 0;
    std::uintmax_t m_baseBytes = 0;
    std::optional<double> m_estimate;
    bool m_estimating = false;
    // Counts the changes, so that an estimate of an earlier shape is not taken for the new.
    unsigned m_shape = 0;
};

} // namespace app
