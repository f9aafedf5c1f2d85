#include "CaptureRules.h"

#include "MainFormLayout.h"
#include "SettingsTable.h"
#include "Texts.h"

#include "engine/TextValues.h"

#include <algorithm>
#include <chrono>

namespace app {
namespace {

std::string foldLatin(std::string_view text)
{
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    });
    return folded;
}

} // namespace

bool matchesExcluded(std::string_view patterns, const platform::ForegroundWindow& window)
{
    const std::string title = foldLatin(window.title);
    const std::string program = foldLatin(window.program);
    while (true) {
        const std::size_t bar = patterns.find('|');
        const std::string pattern = foldLatin(engine::trim(patterns.substr(0, bar)));
        if (!pattern.empty() && (title.find(pattern) != std::string::npos ||
                                 program.find(pattern) != std::string::npos)) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        patterns.remove_prefix(bar + 1);
    }
}

std::string skippedText(SkipReason reason, const std::string& time)
{
    switch (reason) {
        case SkipReason::OutsideHours:
            return outsideHoursSkippedText(time);
        case SkipReason::Locked:
            return lockedSkippedText(time);
        case SkipReason::Idle:
            return idleSkippedText(time);
        case SkipReason::ExcludedWindow:
            return excludedWindowSkippedText(time);
        case SkipReason::None:
            break;
    }
    return {};
}

CaptureRules::CaptureRules(MainView& view, MainServices& services)
    : m_view(view)
    , m_services(services)
{}

engine::WorkingHours CaptureRules::workingHours() const
{
    engine::WorkingHours hours;
    hours.from = engine::parseClockTime(m_view.text(ControlId::edtCaptureFrom));
    hours.to = engine::parseClockTime(m_view.text(ControlId::edtCaptureTo));
    const auto boxes = weekdayBoxes();
    for (std::size_t day = 0; day < boxes.size() && day < hours.days.size(); ++day) {
        hours.days[day] = m_view.checked(boxes[day]);
    }
    return hours;
}

std::vector<engine::PixelRect> CaptureRules::maskedAreas() const
{
    return engine::parseMaskRects(m_view.text(ControlId::edtMaskRects)).rects;
}

RulesVerdict CaptureRules::check(engine::DateTime now)
{
    RulesVerdict verdict;
    if (outsideHours(now)) {
        verdict.skip = SkipReason::OutsideHours;
        return verdict;
    }
    if (m_view.checked(ControlId::chkSkipLocked) && m_services.lock.locked()) {
        verdict.skip = SkipReason::Locked;
        return verdict;
    }
    const auto minutes = engine::tryStrToInt(m_view.text(ControlId::edtIdleMinutes));
    if (minutes && *minutes > 0 && m_services.idle.idle()) {
        verdict.skip = SkipReason::Idle;
        return verdict;
    }
    const std::string patterns = m_view.text(ControlId::edtExcludeWindows);
    if (engine::trim(patterns).empty()) {
        return verdict;
    }
    const auto window = m_services.foreground.foreground();
    if (!window || !matchesExcluded(patterns, *window)) {
        return verdict;
    }
    // A window the desktop gives no frame for can only be left out of the picture altogether.
    if (m_view.checked(ControlId::chkExcludeMaskOnly) && window->frame) {
        verdict.windowMasks.push_back(*window->frame);
    } else {
        verdict.skip = SkipReason::ExcludedWindow;
    }
    return verdict;
}

void CaptureRules::watchIdle()
{
    const auto minutes = engine::tryStrToInt(m_view.text(ControlId::edtIdleMinutes));
    const int watched = minutes && *minutes > 0 ? std::min(*minutes, 24 * 60 * 365) : 0;
    m_services.idle.watch(std::chrono::minutes(watched));
}

void CaptureRules::showAvailability()
{
    const auto disable = [this](std::initializer_list<ControlId> ids, const std::string& why) {
        for (const ControlId id : ids) {
            m_view.setEnabled(id, false);
            m_view.setHint(id, why);
        }
    };
    if (!m_services.idle.available()) {
        disable({ ControlId::edtIdleMinutes, ControlId::udIdleMinutes }, idleUnavailableText());
    }
    if (!m_services.lock.available()) {
        disable({ ControlId::chkSkipLocked }, lockUnavailableText());
    }
    if (!m_services.foreground.available()) {
        disable({ ControlId::edtExcludeWindows, ControlId::chkExcludeMaskOnly },
                foregroundUnavailableText());
    } else if (!m_services.foreground.tellsGeometry()) {
        disable({ ControlId::chkExcludeMaskOnly }, windowFrameUnavailableText());
    }
}

} // namespace app
