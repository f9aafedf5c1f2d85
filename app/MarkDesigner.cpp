#include "MarkDesigner.h"

#include "engine/TextValues.h"
#include "engine/Watermark.h"

#include <string>

namespace app {

MarkDesigner::MarkDesigner(MainView& view,
                           MainServices& services,
                           MainState& state,
                           SettingsBinder& settings)
    : m_view(view)
    , m_services(services)
    , m_state(state)
    , m_settings(settings)
{}

platform::TextExtent MarkDesigner::compose()
{
    engine::MarkParts parts;
    parts.prefix = m_view.text(ControlId::edtMarkPreText);
    parts.dateIndex = m_view.itemIndex(ControlId::cbMarkDate);
    parts.datePattern = m_view.itemText(ControlId::cbMarkDate);
    parts.timeIndex = m_view.itemIndex(ControlId::cbMarkTime);
    parts.timePattern = m_view.itemText(ControlId::cbMarkTime);
    parts.suffix = m_view.text(ControlId::edtMarkSufText);
    m_state.FMarkText = engine::composeMarkText(parts, m_services.clock.now(), m_services.format);

    m_view.setMarkPreview(m_state.FMarkText, m_state.markFont);
    return m_services.painter.measure(m_state.FMarkText, m_state.markFont);
}

void MarkDesigner::build()
{
    const platform::TextExtent extent = compose();
    const platform::ScreenRect screen = m_services.grabber.primaryRect();
    const engine::MarkPoint at =
        engine::placeMark(m_view.itemText(ControlId::cbMarkPosition),
                          screen.width,
                          screen.height,
                          extent.width,
                          extent.height,
                          engine::strToInt(m_view.text(ControlId::edtMarkHorPix)),
                          engine::strToInt(m_view.text(ControlId::edtMarkVerPix)));
    m_state.FMarkLeft = at.left;
    m_state.FMarkTop = at.top;
    m_view.setPreviewScrollRange(extent.width + 1);
}

void MarkDesigner::chooseFont()
{
    if (const auto chosen = m_view.chooseFont(m_state.markFont)) {
        m_settings.store(SettingKind::FontFace, chosen->face);
        m_settings.store(SettingKind::FontSize, std::to_string(chosen->pointSize));
        m_settings.store(SettingKind::FontColor, std::to_string(static_cast<int>(chosen->color)));
        m_state.markFont.color = chosen->color;
        // The whole style set is stored, so bold and italic together survive a restart.
        m_settings.store(SettingKind::FontStyle, engine::fontStylesToText(chosen->styles));
        m_state.markFont.face = chosen->face;
        m_state.markFont.styles = chosen->styles;
        m_state.markFont.pointSize = chosen->pointSize;
    }
    build();
}

void MarkDesigner::chooseColor()
{
    if (const auto chosen = m_view.chooseColor(m_state.markFont.color)) {
        m_state.markFont.color = *chosen;
        m_settings.store(SettingKind::FontColor, engine::colorToString(*chosen));
    }
    build();
}

} // namespace app
