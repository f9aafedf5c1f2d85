#include "QtSystemColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <cstddef>

namespace platform {
namespace {

struct PaletteColor
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr PaletteColor active(QPalette::ColorRole role)
{
    return { QPalette::Active, role };
}

constexpr PaletteColor WindowText = active(QPalette::WindowText);

// By system colour index. Captions become the selection colours, as a title bar is the
// selected window; the MDI work space is Dark, as QMdiArea paints it.
constexpr std::array<PaletteColor, 31> Roles{ {
    active(QPalette::Button),                          // ScrollBar
    active(QPalette::Window),                          // Background (the desktop)
    active(QPalette::Highlight),                       // ActiveCaption
    { QPalette::Inactive, QPalette::Highlight },       // InactiveCaption
    active(QPalette::Button),                          // Menu
    active(QPalette::Base),                            // Window
    active(QPalette::Dark),                            // WindowFrame
    active(QPalette::WindowText),                      // MenuText
    active(QPalette::WindowText),                      // WindowText
    active(QPalette::HighlightedText),                 // CaptionText
    active(QPalette::Button),                          // ActiveBorder
    active(QPalette::Button),                          // InactiveBorder
    active(QPalette::Dark),                            // AppWorkSpace
    active(QPalette::Highlight),                       // Highlight
    active(QPalette::HighlightedText),                 // HighlightText
    active(QPalette::Button),                          // BtnFace
    active(QPalette::Dark),                            // BtnShadow
    { QPalette::Disabled, QPalette::Text },            // GrayText
    active(QPalette::ButtonText),                      // BtnText
    { QPalette::Inactive, QPalette::HighlightedText }, // InactiveCaptionText
    active(QPalette::Light),                           // BtnHighlight
    active(QPalette::Shadow),                          // 3DDkShadow
    active(QPalette::Midlight),                        // 3DLight
    active(QPalette::ToolTipText),                     // InfoText
    active(QPalette::ToolTipBase),                     // InfoBk
    WindowText,                                        // 25 is no display element
    active(QPalette::Link),                            // HotLight
    active(QPalette::Highlight),                       // GradientActiveCaption
    { QPalette::Inactive, QPalette::Highlight },       // GradientInactiveCaption
    active(QPalette::Highlight),                       // MenuHighlight
    active(QPalette::Button),                          // MenuBar
} };
static_assert(Roles.size() == static_cast<std::size_t>(engine::SystemColorIndex::MenuBar) + 1);

} // namespace

engine::Color QtSystemColors::color(int index)
{
    const PaletteColor source = index >= 0 && index < static_cast<int>(Roles.size())
                                    ? Roles[static_cast<std::size_t>(index)]
                                    : WindowText;
    const QColor colour = QGuiApplication::palette().color(source.group, source.role);
    return static_cast<engine::Color>(colour.blue()) << 16 |
           static_cast<engine::Color>(colour.green()) << 8 |
           static_cast<engine::Color>(colour.red());
}

} // namespace platform
