// The cross-built text-index libraries as the Windows edition carries them: Tesseract reading
// the language data in tessdata\ beside the program, and SQLite's full-text search.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <tesseract/baseapi.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring fromUtf8(const std::string& text)
{
    // The first call passes no buffer and so returns the number of UTF-16 units the text needs;
    // the second fills a string of exactly that size, so an empty input gives an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string toUtf8(const std::wstring& wide)
{
    // The same two-call pattern as fromUtf8: measure the UTF-8 byte count first, then convert into
    // a string of that size.
    const int n = WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(n), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// Tesseract opens its files with narrow names, in the ANSI code page: a folder whose name that
// code page cannot spell would not be found. Given this reader, it passes UTF-8 names here.
bool readUtf8Named(const char* name, std::vector<char>* data)
{
    // The UTF-8 name is widened so _wfopen can open any Unicode folder, and the fclose deleter
    // closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(fromUtf8(name).c_str(), L"rb"), &fclose);
    if (!file)
        return false;
    char buffer[1 << 16];
    data->clear();
    // Reads 64 KiB chunks until fread yields nothing; ferror then tells end of file apart from a
    // failed read, so only a read error returns false.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        data->insert(data->end(), buffer, buffer + n);
    return !ferror(file.get());
}

std::string tessdataBesideProgram()
{
    wchar_t path[MAX_PATH];
    // The running program's own path, e.g. C:\app\test.exe; cutting after the last backslash
    // leaves C:\app\, giving C:\app\tessdata\.
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder.resize(folder.find_last_of(L'\\') + 1);
    // Returned as UTF-8 because Tesseract hands this name to readUtf8Named, which widens it again.
    return toUtf8(folder + L"tessdata\\");
}

// Four bytes per pixel in blue, green, red, unused order, rows stored top to bottom with a stride
// of width * 4.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;
};

// Black lines of text on white, drawn by GDI the way text appears on screen (ClearType off,
// so that Wine and Windows give similar glyphs).
Bitmap drawLines(const std::vector<std::wstring>& lines)
{
    Bitmap bitmap;
    bitmap.width = 480;
    const int lineHeight = 64;
    // 64 pixels per line plus a 32-pixel margin, so two lines give a 480 x 160 image.
    bitmap.height = lineHeight * int(lines.size()) + 32;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.width;
    // A negative height makes the DIB top-down, so the first row in memory is the top of the
    // picture, the order SetImage expects.
    info.bmiHeader.biHeight = -bitmap.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // An empty bgra is the failure signal that the test asserts against.
    if (!dc || !dib)
        return bitmap;
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    RECT all{ 0, 0, bitmap.width, bitmap.height };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A height of -36 asks for 36-pixel characters; the GB2312 character set and the font name
    // request simplified Chinese glyphs so both lines can be drawn.
    HFONT font = CreateFontW(-36,
                             0,
                             0,
                             0,
                             FW_NORMAL,
                             FALSE,
                             FALSE,
                             FALSE,
                             GB2312_CHARSET,
                             OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE,
                             L"宋体");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    // Transparent mode keeps each glyph from painting its own background box over the white fill.
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < lines.size(); ++i)
        TextOutW(dc, 24, 16 + lineHeight * int(i), lines[i].c_str(), int(lines[i].size()));
    // Pushes any queued GDI drawing into the DIB before its bits are copied; without it the copy
    // could miss text.
    GdiFlush();
    const auto* first = static_cast<const unsigned char*>(bits);
    // Copied before DeleteObject frees the memory that bits points to.
    bitmap.bgra.assign(first, first + std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    DeleteDC(dc);
    return bitmap;
}

// Drops only spaces and newlines, e.g. "Invoice 4711\n请 查 收 发 票\n" becomes "Invoice4711请查收发票".
std::string withoutSpaces(std::string text)
{
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
        text.end());
    return text;
}

} // namespace

TEST(WinTextLibraries, TesseractReadsEnglishAndChineseWithTheDataBesideTheProgram)
{
    const Bitmap bitmap = drawLines({ L"Invoice 4711", L"请查收发票" });
    ASSERT_FALSE(bitmap.bgra.empty());

    tesseract::TessBaseAPI api;
    const std::string tessdata = tessdataBesideProgram();
    // Init returns 0 on success; "chi_sim+eng" loads both models, and the last argument routes
    // every data-file read through readUtf8Named.
    ASSERT_EQ(api.Init(tessdata.c_str(),
                       0,
                       "chi_sim+eng",
                       tesseract::OEM_LSTM_ONLY,
                       nullptr,
                       0,
                       nullptr,
                       nullptr,
                       false,
                       &readUtf8Named),
              0)
        << "no language data in " << tessdata;
    api.SetImage(bitmap.bgra.data(), bitmap.width, bitmap.height, 4, bitmap.width * 4);
    // The image is screen text, so 96 dpi is given rather than left for Tesseract to estimate.
    api.SetSourceResolution(96);
    // GetUTF8Text returns an array allocated with new[], so unique_ptr<char[]> releases it with
    // delete[].
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    ASSERT_TRUE(text);
    // Chinese comes out with or without spaces between the characters.
    const std::string found = withoutSpaces(text.get());
    EXPECT_NE(found.find("Invoice4711"), std::string::npos) << text.get();
    EXPECT_NE(found.find("发票"), std::string::npos) << text.get();
    api.End();
}

TEST(WinTextLibraries, SqliteFindsPartsOfWordsThroughTrigrams)
{
    EXPECT_EQ(sqlite3_threadsafe(), 1);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Closes the database on every exit, including a failing ASSERT that returns early.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close);
    char* error = nullptr;
    // The trigram tokenizer indexes every run of three characters, so any fragment of three or
    // more characters matches inside a word, without regard to case.
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "CREATE VIRTUAL TABLE words USING fts5(text, tokenize='trigram');"
                           "INSERT INTO words(rowid, text) VALUES (1, 'Weekly meeting notes'),"
                           " (2, '请查收发票 Invoice 4711'), (3, '发送邮件');",
                           nullptr,
                           nullptr,
                           &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);

    // Expected rowids are listed in ascending order to match the ORDER BY; an empty list means no
    // row may match.
    const struct
    {
        const char* query;
        std::vector<sqlite3_int64> rows;
    } cases[] = {
        { "invoi", { 2 } },    // part of a word, either case
        { "4711", { 2 } },     // digits
        { "查收发票", { 2 } }, // Chinese, no spaces
        { "meeting", { 1 } },  { "receipt", {} },
    };
    for (const auto& c : cases) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(),
                                     "SELECT rowid FROM words WHERE words MATCH ? ORDER BY rowid",
                                     -1,
                                     &statement,
                                     nullptr),
                  SQLITE_OK);
        // Quoting turns the query into an FTS5 phrase, so its characters are matched as text and
        // never parsed as query syntax, e.g. invoi becomes "invoi".
        const std::string phrase = std::string("\"") + c.query + "\"";
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bound text.
        sqlite3_bind_text(statement, 1, phrase.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<sqlite3_int64> rows;
        // Any result other than SQLITE_ROW ends the loop, so an error shows up as a mismatch in
        // the expected rows.
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        EXPECT_EQ(rows, c.rows) << c.query;
    }
}
