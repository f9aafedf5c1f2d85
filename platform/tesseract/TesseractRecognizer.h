#pragma once

#include "platform/TextRecognizer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace platform {

// The places the language data ("chi_sim.traineddata", "eng.traineddata") is looked for, in
// this order: the folder a setting names; $TESSDATA_PREFIX, which names the data folder
// itself (or, as older releases had it, the folder above "tessdata"); "tessdata" beside the
// executable, where the Windows edition installs it. The first that holds every language is
// taken; where none does, the library's own default (Debian's /usr/share/tesseract-ocr/5/
// tessdata) is tried last. Empty entries are left out.
std::vector<std::filesystem::path> tessdataCandidates(const std::filesystem::path& setting,
                                                      const std::string& environment,
                                                      const std::filesystem::path& executableDir);

// Reads text with Tesseract 5's LSTM engine, Simplified Chinese and English together.
class TesseractRecognizer : public TextRecognizer
{
public:
    struct Options
    {
        std::string languages = "chi_sim+eng";
        // Small UI text is read better enlarged: the area is scaled up by this (1 or 2).
        int scale = 2;
        // Light text on a dark background is turned over before reading; Tesseract's own
        // per-line retry of inverted lines is then left off, which saves its second pass.
        bool invertDark = true;
        // Tesseract's page segmentation mode; 11 (sparse text) finds the scattered words of a
        // screen in no particular order.
        int pageSegMode = 11;
    };

    // `dataFolder`: the folder the settings name, empty for none (see tessdataCandidates).
    explicit TesseractRecognizer(const std::filesystem::path& dataFolder = {});
    TesseractRecognizer(const std::filesystem::path& dataFolder, Options options);
    ~TesseractRecognizer() override;
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    bool available() const override;
    std::string error() const override;
    std::vector<RecognizedWord> recognize(const engine::FrameView& frame,
                                          const RecognizedRect& area) override;
    void stop() override;

    // The folder the data was read from ("" for the library's default).
    const std::filesystem::path& dataFolder() const { return m_dataFolder; }

private:
    Options m_options;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::filesystem::path m_dataFolder;
    std::string m_error;
    std::atomic<bool> m_stopped{ false };
    // The area in grey, scaled; kept from call to call.
    std::vector<std::uint8_t> m_grey;
};

} // namespace platform
