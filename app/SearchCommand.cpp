#include "SearchCommand.h"

#include "engine/DayPictures.h"
#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace app {
namespace {

// The most a script gets: far more than a person reads, bounded for a word found everywhere.
constexpr int Limit = 100000;

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// A line of its own per picture: tabs and line breaks read inside the text become spaces.
std::string oneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

} // namespace

SearchCommandResult runSearchCommand(platform::TextIndexStore* store,
                                     const fs::path& root,
                                     const std::string& words,
                                     bool json)
{
    SearchCommandResult result;
    if (store == nullptr) {
        result.exitCode = 2;
        result.err = "dravin: the pictures under " + engine::utf8Text(root) +
                     " have no text index; turn on 为截图建立文字索引（用于搜索） first\n";
        return result;
    }
    if (!store->ready()) {
        result.exitCode = 2;
        result.err = "dravin: " + store->error() + "\n";
        return result;
    }
    std::vector<std::string> missing;
    std::string listed;
    std::size_t count = 0;
    for (const platform::SearchHit& hit : store->search(words, Limit)) {
        // The index names pictures with '/'; printed, the path takes the system's separators.
        const fs::path file = (root / engine::utf8Path(hit.picture.relativePath)).make_preferred();
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            if (!ec || ec == std::errc::no_such_file_or_directory) {
                missing.push_back(hit.picture.relativePath);
            }
            continue;
        }
        const std::string name = engine::utf8Text(file.filename());
        const auto parsed = engine::parsePictureFileName(name);
        const std::string time =
            engine::pictureTimeText({ hit.picture.secondOfDay, parsed ? parsed->number : 1, name });
        const std::string path = engine::utf8Text(file);
        if (json) {
            listed += std::string(count == 0 ? "\n" : ",\n") + "  {\"path\": " + jsonString(path) +
                      ", \"day\": " + jsonString(hit.picture.day) +
                      ", \"time\": " + jsonString(time) + ", \"line\": " + jsonString(hit.snippet) +
                      "}";
        } else {
            listed +=
                hit.picture.day + " " + time + "\t" + path + "\t" + oneLine(hit.snippet) + "\n";
        }
        ++count;
    }
    if (!missing.empty()) {
        store->remove(missing);
    }
    result.out = json ? "[" + listed + (count == 0 ? "]\n" : "\n]\n") : listed;
    result.exitCode = count == 0 ? 1 : 0;
    return result;
}

} // namespace app
