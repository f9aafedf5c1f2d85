#include "ScheduleDriver.h"

#include "MainFormLayout.h"
#include "Texts.h"

#include "engine/TextValues.h"

#include <utility>

namespace app {
namespace {

// Restores the countdown label from the schedule however the tick ends.
class CountdownSync
{
public:
    explicit CountdownSync(ScheduleDriver& driver)
        : m_driver(driver)
    {}
    ~CountdownSync() { m_driver.showCountdown(); }
    CountdownSync(const CountdownSync&) = delete;
    CountdownSync& operator=(const CountdownSync&) = delete;

private:
    ScheduleDriver& m_driver;
};

} // namespace

ScheduleDriver::ScheduleDriver(MainView& view,
                               MainServices& services,
                               MainState& state,
                               SettingsBinder& settings,
                               std::function<bool()> outsideHours)
    : m_view(view)
    , m_services(services)
    , m_state(state)
    , m_settings(settings)
    , m_outsideHours(std::move(outsideHours))
{}

void ScheduleDriver::tick(const std::function<void()>& capture)
{
    m_lastTick = std::chrono::steady_clock::now();
    const CountdownSync sync(*this);
    m_schedule.tick(m_services.clock.now(),
                    m_view.text(ControlId::edtInterval),
                    [&](engine::DateTime pictureTime) {
                        m_state.FPicTime = pictureTime;
                        capture();
                    });
}

void ScheduleDriver::toggle()
{
    const std::string interval = m_view.text(ControlId::edtInterval);
    if (m_schedule.running()) {
        m_schedule.stop(interval);
        m_state.FPicTime = engine::NoTimeSentinel;
        m_view.setControlImage(0);
        showCountdown();
        m_services.intervalTimer.stop();
        m_settings.store(SettingKind::Running, boolText(false));
        m_view.setHint(ControlId::btnControl, std::string(StartHint));
    } else {
        m_schedule.start(interval);
        m_view.setControlImage(1);
        m_lastTick = std::chrono::steady_clock::now();
        showCountdown();
        m_services.intervalTimer.start(1000);
        m_settings.store(SettingKind::Running, boolText(true));
        m_view.setHint(ControlId::btnControl, std::string(StopHint));
    }
}

void ScheduleDriver::setRunning(bool running)
{
    const std::string interval = m_view.text(ControlId::edtInterval);
    if (running) {
        m_schedule.start(interval);
        m_lastTick = std::chrono::steady_clock::now();
        m_services.intervalTimer.start(1000);
    } else {
        m_schedule.stop(interval);
        m_services.intervalTimer.stop();
    }
    m_view.setControlImage(running ? 1 : 0);
    m_view.setHint(ControlId::btnControl, std::string(running ? StopHint : StartHint));
    showCountdown();
}

void ScheduleDriver::intervalChanged(const std::string& interval)
{
    m_schedule.intervalChanged(interval);
    showCountdown();
}

void ScheduleDriver::retryNextTick()
{
    m_schedule.retryNextTick();
    showCountdown();
}

std::string ScheduleDriver::shownCountdown() const
{
    const bool paused = m_schedule.running() && m_outsideHours && m_outsideHours();
    return paused ? std::string(OutsideHoursCountdown) : m_schedule.countdownText();
}

std::optional<std::chrono::steady_clock::time_point> ScheduleDriver::nextPictureDue() const
{
    if (!m_schedule.running() || (m_outsideHours && m_outsideHours()))
        return std::nullopt;
    const std::optional<int> count = engine::tryStrToInt(m_schedule.countdownText());
    if (!count || *count < 1)
        return std::nullopt;
    return m_lastTick + std::chrono::seconds(*count);
}

void ScheduleDriver::showCountdown()
{
    m_view.setCountdown(shownCountdown());
    // The grabber may rest its source until shortly before then.
    m_services.grabber.nextPictureDue(nextPictureDue());
}

} // namespace app
