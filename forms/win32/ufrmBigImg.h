#pragma once

#include "PngImage.h"

#include <windows.h>

namespace forms::win32 {

// The help picture at full size in a borderless window; a click on it hides the window, which
// stays ready to be shown again.
class TfrmBigImg
{
public:
    TfrmBigImg();
    ~TfrmBigImg();
    TfrmBigImg(const TfrmBigImg&) = delete;
    TfrmBigImg& operator=(const TfrmBigImg&) = delete;

    void showPicture();
    HWND handle() const { return m_window; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void img1Click();

    HWND m_window = nullptr;
    PngImage m_picture{ L"HELP_PNG" };
};

} // namespace forms::win32
