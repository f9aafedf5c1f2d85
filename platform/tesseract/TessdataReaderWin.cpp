/*
 * Gives the recognizer's library a reader that opens a language file by its UTF-8 name, widened
 * for _wfopen, and reads it whole in 64 KiB chunks.
 */
#include "TessdataReader.h"

#include "platform/win/WideText.h"

#include <cstdio>
#include <memory>

namespace platform {
namespace {

bool readUtf8Named(const char* name, std::vector<char>* data)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(toWide(name).c_str(), L"rb"), &fclose);
    if (!file)
        return false;
    char buffer[1 << 16];
    data->clear();
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        data->insert(data->end(), buffer, buffer + n);
    // A read error part way through returns false even though data already holds the chunks read
    // before it.
    return !std::ferror(file.get());
}

} // namespace

TessdataReader tessdataReader()
{
    return &readUtf8Named;
}

} // namespace platform
