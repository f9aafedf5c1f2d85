/*
 * Reads text from an area of a BGRX frame with the Tesseract library. The constructor looks for a
 * data folder holding every requested language, starts the library with it and checks that each
 * language really loaded; on failure it ends the library, keeps a message, and available() then
 * reports false. recognize() clips the area to the frame and turns it grey into a buffer kept
 * across calls, inverted when dark and scaled up. It hands that buffer to the library and maps
 * each word's box back into frame coordinates. stop() sets an atomic flag that is read at the
 * start of each call and by the library's cancel callback between words.
 */
#include "TesseractRecognizer.h"

#include "TessdataReader.h"

#include "engine/Utf8Path.h"
#include "platform/Paths.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

// Splits a '+'-joined list and drops empty parts: "chi_sim+eng" gives chi_sim and eng, "a++b"
// gives a and b, and "" gives no entries. The loop runs up to start == size so that the last part
// is still taken: it has no '+' after it, so find returns npos and end becomes the length.
std::vector<std::string> languageList(const std::string& languages)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= languages.size()) {
        const std::size_t end = std::min(languages.find('+', start), languages.size());
        if (end > start)
            list.push_back(languages.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// True only when every language has its .traineddata file as a regular file in the folder; a
// filesystem error counts as absent rather than throwing.
bool holdsAll(const std::filesystem::path& folder, const std::vector<std::string>& languages)
{
    std::error_code error;
    for (const std::string& language : languages) {
        if (!std::filesystem::is_regular_file(folder / (language + ".traineddata"), error))
            return false;
    }
    return true;
}

// The separator goes only between parts, never before the first.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// Reads the area as grey (the recognizer thresholds grey anyway, and a byte a pixel is a
// quarter of the frame's), scaled up by `scale` with bilinear steps so that edges stay smooth.
void toGrey(const engine::FrameView& frame,
            const RecognizedRect& area,
            int scale,
            bool invertDark,
            std::vector<std::uint8_t>& out)
{
    const int w = area.width;
    const int h = area.height;
    const auto at = [](int row, int rowLength) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowLength);
    };
    // Rows are packed with no padding, w bytes each; at(row, len) multiplies in size_t so a large
    // area's offset does not overflow int.
    std::vector<std::uint8_t> grey(at(h, w));
    std::uint64_t sum = 0;
    for (int y = 0; y < h; ++y) {
        // Each frame pixel is four bytes, so the area's left edge lies x*4 bytes into the row.
        const std::uint8_t* p = frame.row(area.y + y) + static_cast<std::size_t>(area.x) * 4;
        std::uint8_t* g = grey.data() + at(y, w);
        for (int x = 0; x < w; ++x, p += 4) {
            // BGRX: Rec. 601 weights in eighths of 256.
            g[x] = static_cast<std::uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
            sum += g[x];
        }
    }
    // Inverts when the mean grey is below 128, that is, the area is mostly dark; comparing sum
    // with w*h*128 avoids a division.
    if (invertDark && sum < at(h, w) * 128) {
        for (std::uint8_t& g : grey)
            g = static_cast<std::uint8_t>(255 - g);
    }
    // At scale 1 or below the grey buffer is the result as it is, moved into out.
    if (scale <= 1) {
        out = std::move(grey);
        return;
    }
    const int sw = w * scale;
    const int sh = h * scale;
    out.resize(at(sh, sw));
    // Source position of an output pixel's centre, in 1/256ths.
    const auto source = [scale](int i, int size, int& i0, int& i1, int& frac) {
        // Maps output centre i+0.5 back to the source, less half a source pixel, in 1/256ths. At
        // scale 2, outputs 0..3 give 0 (clamped from -64), 64, 192 and 320. That is source 0 with
        // fractions 0, 1/4 and 3/4, then source 1 with 1/4.
        const int pos = std::max(0, ((2 * i + 1) * 256 / scale - 256) / 2);
        i0 = std::min(pos >> 8, size - 1);
        // At the last source pixel both neighbours are the same pixel, so the edge is held rather
        // than read past.
        i1 = std::min(i0 + 1, size - 1);
        frac = pos & 255;
    };
    for (int y = 0; y < sh; ++y) {
        int y0 = 0, y1 = 0, fy = 0;
        source(y, h, y0, y1, fy);
        const std::uint8_t* r0 = grey.data() + at(y0, w);
        const std::uint8_t* r1 = grey.data() + at(y1, w);
        std::uint8_t* o = out.data() + at(y, sw);
        for (int x = 0; x < sw; ++x) {
            int x0 = 0, x1 = 0, fx = 0;
            source(x, w, x0, x1, fx);
            const int top = r0[x0] * (256 - fx) + r0[x1] * fx;
            const int bottom = r1[x0] * (256 - fx) + r1[x1] * fx;
            // Each weight pair sums to 256, so the two blends scale the value by 65536, which the
            // shift removes; the largest sum, 255*65536, fits in an int.
            o[x] = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy) >> 16);
        }
    }
}

} // namespace

std::vector<std::filesystem::path> tessdataCandidates(const std::filesystem::path& setting,
                                                      const std::string& environment,
                                                      const std::filesystem::path& executableDir)
{
    std::vector<std::filesystem::path> candidates;
    if (!setting.empty())
        candidates.push_back(setting);
    if (!environment.empty()) {
        // An environment value adds two entries, for example /opt/t and /opt/t/tessdata, ahead of
        // the executable's folder.
        const std::filesystem::path prefix = engine::utf8Path(environment);
        candidates.push_back(prefix);
        candidates.push_back(prefix / "tessdata");
    }
    if (!executableDir.empty())
        candidates.push_back(executableDir / "tessdata");
    return candidates;
}

TesseractRecognizer::TesseractRecognizer(const std::filesystem::path& dataFolder)
    : TesseractRecognizer(dataFolder, Options{})
{}

TesseractRecognizer::TesseractRecognizer(const std::filesystem::path& dataFolder, Options options)
    : m_options(std::move(options))
    , m_api(std::make_unique<tesseract::TessBaseAPI>())
{
#ifdef _OPENMP
    // The library splits a line's reading over four threads, which costs more CPU in all
    // than one thread does; the indexer is meant to stay on one core. A level of 0 makes
    // every parallel region of the process run on the thread that meets it.
    omp_set_max_active_levels(0);
#endif
    // The requested languages are checked twice: once for their files in each candidate folder,
    // then against what the library reports as loaded.
    const std::vector<std::string> languages = languageList(m_options.languages);
    const char* environment = std::getenv("TESSDATA_PREFIX");
    const std::filesystem::path executable = executablePath();
    const std::vector<std::filesystem::path> candidates =
        tessdataCandidates(dataFolder,
                           environment ? environment : "",
                           executable.empty() ? std::filesystem::path() : executable.parent_path());
    // Only the first candidate holding every language file is taken; a folder with only some of
    // them is passed over.
    bool found = false;
    for (const std::filesystem::path& candidate : candidates) {
        if (holdsAll(candidate, languages)) {
            m_dataFolder = candidate;
            found = true;
            break;
        }
    }
    // The library's default folder, compiled in, is the last place.
    const std::string folder = found ? engine::utf8Text(m_dataFolder) : std::string();
    // Init succeeds when any one of the languages loads: each is checked.
    bool loaded = m_api->Init(found ? folder.c_str() : nullptr,
                              0,
                              m_options.languages.c_str(),
                              tesseract::OEM_LSTM_ONLY,
                              nullptr,
                              0,
                              nullptr,
                              nullptr,
                              false,
                              tessdataReader()) == 0;
    if (loaded) {
        std::vector<std::string> have;
        m_api->GetLoadedLanguagesAsVector(&have);
        for (const std::string& language : languages)
            loaded = loaded && std::find(have.begin(), have.end(), language) != have.end();
    }
    // On failure the message names each language's file and every folder tried, ending with the
    // library's own data path or a fixed fallback text. The library is then ended and released, so
    // available() is false and later recognize() calls return nothing.
    if (!loaded) {
        std::vector<std::string> looked;
        for (const std::filesystem::path& candidate : candidates)
            looked.push_back(engine::utf8Text(candidate));
        looked.push_back(m_api->GetDatapath() ? m_api->GetDatapath() : "默认位置");
        std::vector<std::string> files;
        for (const std::string& language : languages)
            files.push_back(language + ".traineddata");
        m_error = "文字识别的语言数据缺失或无法读取：" + joined(files, "、") + "（查找了 " +
                  joined(looked, "、") + "）";
        m_api->End();
        m_api.reset();
        return;
    }
    // Reached only with a loaded library; the mode from Options is cast straight to the library's
    // enum, so it must be one of its values.
    m_api->SetPageSegMode(static_cast<tesseract::PageSegMode>(m_options.pageSegMode));
    // Goes with toGrey's own inversion, which recognize() turns on from the same option.
    if (m_options.invertDark)
        m_api->SetVariable("tessedit_do_invert", "0");
}

TesseractRecognizer::~TesseractRecognizer()
{
    // A failed constructor has already ended and released the library, so End runs only for a live
    // one.
    if (m_api)
        m_api->End();
}

bool TesseractRecognizer::available() const
{
    return m_api != nullptr;
}

std::string TesseractRecognizer::error() const
{
    return m_error;
}

void TesseractRecognizer::stop()
{
    // m_stopped is only ever set true here. After stop(), every later recognize() returns no
    // words, and a reading in progress is cancelled at the library's next check between words.
    m_stopped = true;
}

std::vector<RecognizedWord> TesseractRecognizer::recognize(const engine::FrameView& frame,
                                                           const RecognizedRect& area)
{
    std::vector<RecognizedWord> words;
    RecognizedRect rect = area;
    // Clips the area to the frame, clamping each edge on its own: x=-10 with width 30 on a
    // 100-wide frame gives x=0 and width 20. An area lying wholly outside the frame comes out with
    // zero or less size and is rejected below.
    rect.x = std::clamp(rect.x, 0, frame.width);
    rect.y = std::clamp(rect.y, 0, frame.height);
    rect.width = std::clamp(area.x + area.width, 0, frame.width) - rect.x;
    rect.height = std::clamp(area.y + area.height, 0, frame.height) - rect.y;
    // Tesseract cannot find a line in a sliver.
    if (!m_api || frame.empty() || rect.width < 8 || rect.height < 8 || m_stopped)
        return words;

    // Scale is held to 1..4 whatever Options says, which bounds the grey buffer at 16 times the
    // area.
    const int scale = std::clamp(m_options.scale, 1, 4);
    toGrey(frame, rect, scale, m_options.invertDark, m_grey);
    const int width = rect.width * scale;
    const int height = rect.height * scale;
    // One byte per pixel, with rows exactly width bytes long, matching the packing toGrey uses.
    m_api->SetImage(m_grey.data(), width, height, 1, width);
    // A screen's pixels are about 96 to the inch; saying so keeps the library from guessing.
    m_api->SetSourceResolution(96 * scale);
    // The library asks this between words; the layout analysis before them runs to its end.
    tesseract::ETEXT_DESC monitor;
    // A lambda with no captures converts to the plain function pointer the library takes; the
    // object reaches it through cancel_this.
    monitor.cancel = [](void* self, int) {
        return static_cast<TesseractRecognizer*>(self)->m_stopped.load();
    };
    monitor.cancel_this = this;
    // A failed recognition still clears the library's image and results before returning no words.
    if (m_api->Recognize(&monitor) != 0) {
        m_api->Clear();
        return words;
    }
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    int line = -1;
    if (it) {
        do {
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || line < 0)
                ++line;
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            std::string word(text.get());
            // The library's word text can end in spaces or a newline; a word made of nothing else
            // is dropped.
            while (!word.empty() && (word.back() == ' ' || word.back() == '\n'))
                word.pop_back();
            if (word.empty())
                continue;
            RecognizedWord recognized;
            recognized.text = std::move(word);
            // Boxes come in scaled pixels, so the start is floored and the size rounded up: at
            // scale 2, a box from 5 to 16 maps to offset 2 and width 6 from the area's corner,
            // never less than 1.
            recognized.x = rect.x + left / scale;
            recognized.y = rect.y + top / scale;
            recognized.width = std::max(1, (right - left + scale - 1) / scale);
            recognized.height = std::max(1, (bottom - top + scale - 1) / scale);
            recognized.line = line;
            recognized.confidence = it->Confidence(tesseract::RIL_WORD);
            words.push_back(std::move(recognized));
        } while (it->Next(tesseract::RIL_WORD));
    }
    // Drops this image and its results before the next call sets another.
    m_api->Clear();
    return words;
}

} // namespace platform
