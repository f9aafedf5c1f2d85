#pragma once

#include "MainServices.h"
#include "MainState.h"
#include "MainView.h"
#include "SettingsBinder.h"

#include "platform/TextPainter.h"

namespace app {

// The watermark line: its text from the mark page's parts and the clock, its place on the
// primary screen, the preview, and the font and colour dialogs that change it.
class MarkDesigner
{
public:
    MarkDesigner(MainView& view,
                 MainServices& services,
                 MainState& state,
                 SettingsBinder& settings);

    // Composes the text, shows it in the preview and measures it (each picture does this).
    platform::TextExtent compose();
    // Composes and places the mark (FMarkText, FMarkLeft, FMarkTop).
    void build();
    void chooseFont();
    void chooseColor();

private:
    MainView& m_view;
    MainServices& m_services;
    MainState& m_state;
    SettingsBinder& m_settings;
};

} // namespace app
