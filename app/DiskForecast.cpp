#include "DiskForecast.h"

#include "Texts.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double SecondsPerDay = 24.0 * 60 * 60;

std::uintmax_t wholeBytes(double bytes)
{
    return bytes <= 0 ? 0 : static_cast<std::uintmax_t>(std::llround(bytes));
}

} // namespace

Forecast forecastDisk(const ForecastInputs& inputs)
{
    const double interval = std::max(inputs.intervalSeconds, 1);
    const double active = std::clamp(inputs.activeShare, 0.0, 1.0);
    const double written = 1.0 - std::clamp(inputs.skipRate, 0.0, 1.0);
    Forecast forecast;
    forecast.bytesPerDay =
        std::max(inputs.averagePictureBytes, 0.0) * SecondsPerDay / interval * active * written;
    if (inputs.keepDays > 0) {
        forecast.keptBytes = forecast.bytesPerDay * inputs.keepDays;
    } else if (inputs.freeBytes && forecast.bytesPerDay >= 1) {
        forecast.daysLeft = static_cast<std::uintmax_t>(
            std::floor(static_cast<double>(*inputs.freeBytes) / forecast.bytesPerDay));
    }
    return forecast;
}

std::string forecastText(const Forecast& forecast, int keepDays)
{
    std::string text = "按当前设置约 " + sizeText(wholeBytes(forecast.bytesPerDay)) + "/天";
    if (forecast.keptBytes) {
        text += "，保留 " + std::to_string(keepDays) + " 天共约 " +
                sizeText(wholeBytes(*forecast.keptBytes));
    } else if (forecast.daysLeft) {
        text += *forecast.daysLeft == 0
                    ? std::string("，剩余空间不足 1 天")
                    : "，剩余空间约可用 " + std::to_string(*forecast.daysLeft) + " 天";
    }
    return text;
}

} // namespace app
