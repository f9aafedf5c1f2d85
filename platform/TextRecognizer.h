#pragma once

#include "engine/Frame.h"

#include <string>
#include <vector>

namespace platform {

// One recognized word (or, for Chinese, one run of characters the recognizer kept together)
// and its box in the picture's pixels.
struct RecognizedWord
{
    std::string text; // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int line = 0;         // words with the same number were read as one line
    float confidence = 0; // 0..100, as the recognizer rates it
};

struct RecognizedRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Reads the text of a picture. Slow (seconds of CPU for a whole screen) and not thread-safe:
// one recognizer per thread, and never on the window's thread.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    // False, with error() in words, where the language data or the library is missing.
    virtual bool available() const = 0;
    virtual std::string error() const = 0;
    // The words inside `area` of `frame`, with boxes in the frame's coordinates.
    virtual std::vector<RecognizedWord> recognize(const engine::FrameView& frame,
                                                  const RecognizedRect& area) = 0;
    // From any thread: a recognize() under way returns soon with what it has read, and every
    // later one at once (the program is closing). A whole screen takes seconds.
    virtual void stop() {}
};

} // namespace platform
