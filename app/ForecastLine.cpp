#include "ForecastLine.h"

#include "DiskForecast.h"

#include "engine/TextValues.h"

#include <utility>

namespace app {

ForecastLine::ForecastLine(MainView& view, const DiskTotals& totals, Sources sources)
    : m_view(view)
    , m_totals(totals)
    , m_sources(std::move(sources))
{}

void ForecastLine::settingChanged(ControlId id)
{
    switch (id) {
        case ControlId::cbbPicType:
        case ControlId::edtPicQuality:
        case ControlId::cbbCaptureScreens:
        case ControlId::edtCaptureMonitor:
        case ControlId::edtMaskRects:
            m_baseCount = m_totals.todayCount();
            m_baseBytes = m_totals.todayBytes();
            m_estimate.reset();
            ++m_shape;
            // Loading stores every key before today's folder is counted: only a change the
            // user makes afterwards needs a picture encoded to see.
            if (m_totals.counted() && !m_estimating && m_sources.mayGrab()) {
                estimate();
            }
            break;
        default:
            break;
    }
    show();
}

void ForecastLine::estimate()
{
    m_estimating = true;
    m_sources.estimate([this, shape = m_shape](std::optional<std::uintmax_t> bytes) {
        m_estimating = false;
        if (shape != m_shape) {
            // Changed again meanwhile (a quality being typed): one more for the latest.
            estimate();
        } else if (bytes) {
            m_estimate = static_cast<double>(*bytes);
            show();
        }
    });
}

void ForecastLine::show()
{
    // A new day or a cleared folder starts again from nothing.
    if (m_totals.todayCount() < m_baseCount || m_totals.todayBytes() < m_baseBytes) {
        m_baseCount = 0;
        m_baseBytes = 0;
    }
    const std::uintmax_t sampled = m_totals.todayCount() - m_baseCount;
    std::optional<double> average = m_estimate;
    if (sampled > 0) {
        average =
            static_cast<double>(m_totals.todayBytes() - m_baseBytes) / static_cast<double>(sampled);
    }
    if (!average) {
        m_view.setText(ControlId::lblDiskForecast, {});
        return;
    }
    // A value being typed keeps the line as it was until it is a number again.
    const auto interval = engine::tryStrToInt(m_view.text(ControlId::edtInterval));
    const auto keepDays = engine::tryStrToInt(m_view.text(ControlId::edtKeepDays));
    if (!interval || !keepDays) {
        return;
    }
    ForecastInputs inputs;
    inputs.averagePictureBytes = *average;
    inputs.intervalSeconds = *interval;
    inputs.activeShare = m_sources.workingHours().weekShare();
    inputs.skipRate = m_view.checked(ControlId::chkSkipUnchanged) ? m_sources.skipRate() : 0;
    inputs.keepDays = *keepDays;
    inputs.freeBytes = m_totals.freeSpace();
    m_view.setText(ControlId::lblDiskForecast, forecastText(forecastDisk(inputs), *keepDays));
}

} // namespace app
