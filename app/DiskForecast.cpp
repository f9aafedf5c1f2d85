#include "DiskForecast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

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

std::string sizeText(std::uintmax_t bytes)
{
    const char* units[] = { "B", "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

} // namespace app
