/*
 * Turns a Win32 error code into the system's message text as UTF-8.
 */
#include "FileErrorText.h"

#include "WideText.h"

#include <string_view>

namespace platform {

std::string fileErrorText(DWORD code)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr,
                                        code,
                                        0,
                                        text,
                                        static_cast<DWORD>(std::size(text)),
                                        nullptr);
    std::wstring_view message(text, length);
    // Trailing line breaks, spaces and full stops, the ideographic one included, are cut: "Access
    // is denied." plus a line break becomes "Access is denied".
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\u3002'))
        message.remove_suffix(1);
    // FormatMessageW returns 0 when it has no text for the code, which gives for example "error
    // 1234".
    if (message.empty())
        return "error " + std::to_string(code);
    return toUtf8(message);
}

} // namespace platform
