/*
 * Tests the Tesseract recognizer on text drawn with Qt into images: the order in which tessdata
 * folders are tried, the error given when language data is missing, and reading mixed Chinese and
 * English inside an area, with boxes in image pixels. The suite starts one QGuiApplication on the
 * offscreen platform, since drawing text with QPainter needs a GUI application.
 */
#include "platform/tesseract/TesseractRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text drawn as a window would draw it: Noto Sans CJK at a UI size, on a light or dark
// background.
QImage drawn(const QString& text, int pixelSize, bool dark, int x, int y)
{
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(dark ? QColor(30, 32, 36) : QColor(250, 250, 250));
    QPainter painter(&image);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(dark ? QColor(220, 220, 220) : QColor(20, 20, 20));
    // y is the baseline handed to drawText, not the top of the text.
    painter.drawText(x, y, text);
    return image;
}

// Points the view at the image's own pixels, with bytesPerLine as the row stride, so the image
// must outlive the view.
engine::FrameView viewOf(QImage& image)
{
    return {
        image.bits(), image.width(), image.height(), static_cast<std::size_t>(image.bytesPerLine())
    };
}

class TesseractRecognizerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Set before the application is built so no display is needed; the static application
        // lives for the rest of the run.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = { name, nullptr };
        static QGuiApplication application(argc, argv);
    }
};

} // namespace

TEST_F(TesseractRecognizerTest, LooksForTheLanguageDataInTheDocumentedOrder)
{
    using Paths = std::vector<std::filesystem::path>;
    // The explicit folder first, then the environment folder itself and its tessdata subfolder,
    // then tessdata beside the executable; empty inputs are skipped, so all-empty inputs give no
    // candidates.
    EXPECT_EQ(platform::tessdataCandidates("/set", "/env", "/exe"),
              (Paths{ "/set", "/env", "/env/tessdata", "/exe/tessdata" }));
    EXPECT_EQ(platform::tessdataCandidates("", "", "/exe"), (Paths{ "/exe/tessdata" }));
    EXPECT_EQ(platform::tessdataCandidates("", "", ""), Paths{});
}

TEST_F(TesseractRecognizerTest, SaysWhichLanguageDataIsMissing)
{
    platform::TesseractRecognizer::Options options;
    options.languages = "chi_sim+zz_none";
    // A folder that does not exist, so zz_none cannot be found; the error must name both the
    // missing file and the folder, and recognizing then returns no words.
    platform::TesseractRecognizer recognizer("/nonexistent", options);
    EXPECT_FALSE(recognizer.available());
    EXPECT_NE(recognizer.error().find("zz_none.traineddata"), std::string::npos)
        << recognizer.error();
    EXPECT_NE(recognizer.error().find("/nonexistent"), std::string::npos) << recognizer.error();
    QImage image = drawn("invoice", 16, false, 10, 50);
    EXPECT_TRUE(recognizer.recognize(viewOf(image), { 0, 0, 800, 400 }).empty());
}

TEST_F(TesseractRecognizerTest, ReadsChineseAndEnglishInAnAreaWithBoxesOnTheScreen)
{
    platform::TesseractRecognizer recognizer;
    ASSERT_TRUE(recognizer.available()) << recognizer.error();
    for (bool dark : { false, true }) {
        // Elsewhere on the screen, outside the area: not read.
        QImage image = drawn("发票编号 4711 invoice", 14, dark, 300, 200);
        {
            QPainter painter(&image);
            painter.setPen(dark ? Qt::white : Qt::black);
            painter.drawText(20, 30, "outside");
        }
        const std::vector<platform::RecognizedWord> words =
            recognizer.recognize(viewOf(image), { 250, 150, 400, 120 });
        std::string text;
        const platform::RecognizedWord* invoice = nullptr;
        for (const auto& w : words) {
            text += w.text;
            if (w.text == "invoice")
                invoice = &w;
        }
        EXPECT_NE(text.find("发票编号"), std::string::npos) << text;
        EXPECT_NE(text.find("4711"), std::string::npos) << text;
        EXPECT_EQ(text.find("outside"), std::string::npos) << text;
        ASSERT_NE(invoice, nullptr) << text;
        // In the screen's pixels: right of the Chinese, on the drawn line (baseline 200).
        EXPECT_GT(invoice->x, 380);
        EXPECT_LT(invoice->x + invoice->width, 520);
        EXPECT_GT(invoice->y, 185);
        EXPECT_LT(invoice->y + invoice->height, 206);
        // The first word read and invoice must carry the same line number.
        EXPECT_EQ(words.front().line, invoice->line) << "one line";
    }
    // Once stopped (the program closes), nothing more is read.
    recognizer.stop();
    QImage image = drawn("invoice", 16, false, 300, 200);
    EXPECT_TRUE(recognizer.recognize(viewOf(image), { 0, 0, 800, 400 }).empty());
}
