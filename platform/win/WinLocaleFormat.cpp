#include "WinLocaleFormat.h"

#include "WideText.h"
#include "engine/LocaleFormats.h"

#include <string>

namespace platform {
namespace {

std::string localeText(LPCWSTR localeName, LCTYPE type)
{
    const int size = GetLocaleInfoEx(localeName, type, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int written = GetLocaleInfoEx(localeName, type, text.data(), size);
    if (written <= 1)
        return {};
    text.resize(static_cast<std::size_t>(written) - 1); // without the terminating zero
    return toUtf8(text);
}

void setText(std::string& target, std::string text)
{
    if (!text.empty())
        target = std::move(text);
}

} // namespace

engine::FormatSettings localeFormatSettings(LPCWSTR localeName)
{
    engine::FormatSettings settings;
    setText(settings.dateSeparator,
            engine::textFromLocaleFormat(localeText(localeName, LOCALE_SDATE)));
    setText(settings.timeSeparator,
            engine::textFromLocaleFormat(localeText(localeName, LOCALE_STIME)));
    setText(settings.shortDateFormat,
            engine::patternFromLocaleFormat(localeText(localeName, LOCALE_SSHORTDATE)));
    setText(settings.longTimeFormat,
            engine::patternFromLocaleFormat(localeText(localeName, LOCALE_STIMEFORMAT)));
    return settings;
}

} // namespace platform
