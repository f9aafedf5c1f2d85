#include "DarkStyle.h"

#include "app/FormCommands.h"
#include "app/Palette.h"

#include <QLatin1StringView>

#include <algorithm>
#include <iterator>
#include <utility>

namespace forms {

QString styleColor(engine::Color color)
{
    const app::RgbColor channels = app::toRgb(color);
    return QStringLiteral("rgb(%1,%2,%3)").arg(channels.red).arg(channels.green).arg(channels.blue);
}

QColor toQColor(engine::Color color)
{
    const app::RgbColor channels = app::toRgb(color);
    return QColor(channels.red, channels.green, channels.blue);
}

QString withPalette(QString sheet)
{
    namespace palette = app::palette;
    std::pair<QLatin1StringView, engine::Color> colours[] = {
        { QLatin1StringView("Form"), palette::Form },
        { QLatin1StringView("Page"), palette::Page },
        { QLatin1StringView("PaneBorder"), palette::PaneBorder },
        { QLatin1StringView("Tab"), palette::Tab },
        { QLatin1StringView("TabSelected"), palette::TabSelected },
        { QLatin1StringView("TabSelectedText"), palette::TabSelectedText },
        { QLatin1StringView("Field"), palette::Field },
        { QLatin1StringView("EditText"), palette::EditText },
        { QLatin1StringView("ListText"), palette::ListText },
        { QLatin1StringView("EditBorder"), palette::EditBorder },
        { QLatin1StringView("FocusBorder"), palette::FocusBorder },
        { QLatin1StringView("ListSelection"), palette::ListSelection },
        { QLatin1StringView("FaceTop"), palette::FaceTop },
        { QLatin1StringView("FaceBottom"), palette::FaceBottom },
        { QLatin1StringView("FaceBorder"), palette::FaceBorder },
        { QLatin1StringView("FaceHover"), palette::FaceHover },
        { QLatin1StringView("FacePressed"), palette::FacePressed },
        { QLatin1StringView("FaceText"), palette::FaceText },
        { QLatin1StringView("ArrowPressed"), palette::ArrowPressed },
        { QLatin1StringView("Trough"), palette::Trough },
    };
    // Longest names first, so that @Tab does not take the start of @TabSelected.
    std::sort(std::begin(colours), std::end(colours), [](const auto& a, const auto& b) {
        return a.first.size() > b.first.size();
    });
    for (const auto& [name, colour] : colours)
        sheet.replace(QLatin1Char('@') + name, styleColor(colour));
    return sheet;
}

QString darkStyleSheet()
{
    return withPalette(QStringLiteral(
        "QWidget#frmMain { background: @Form; }"
        "QTabWidget::pane { border: 1px solid @PaneBorder; background: @Page; top: -1px; }"
        "QTabBar::tab { background: @Tab; color: @EditText; padding: 4px 12px;"
        "  border: 1px solid @PaneBorder; border-bottom: none; margin-right: 2px; }"
        "QTabBar::tab:selected { background: @TabSelected; color: @TabSelectedText; }"
        "QWidget#page { background: @Page; }"
        "QLabel { color: @EditText; background: transparent; }"
        "QLineEdit { background: @Field; color: @EditText; border: 1px solid @EditBorder;"
        "  selection-background-color: @ListSelection; padding: 1px 3px; }"
        "QLineEdit:focus { border: 1px solid @FocusBorder; }"
        "QComboBox { background: @Field; color: @ListText; border: 1px solid @EditBorder;"
        "  padding: 1px 4px; }"
        "QComboBox QAbstractItemView { background: @Field; color: @ListText;"
        "  selection-background-color: @ListSelection; }"
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 @FaceTop, stop:1 @FaceBottom); color: @FaceText; border: 1px solid @FaceBorder;"
        "  border-radius: 3px; }"
        "QPushButton:hover { background: @FaceHover; }"
        "QPushButton:pressed { background: @FacePressed; }"
        "QPushButton#btnControl { background: transparent; border: none; }"
        "QPushButton#btnControl:hover { background: rgba(255,255,255,20);"
        "  border-radius: 69px; }"
        "QToolButton { background: @FaceBottom; border: 1px solid @EditBorder; color: @EditText; }"
        "QToolButton:pressed { background: @ArrowPressed; }"
        "QCheckBox { color: @EditText; background: transparent; spacing: 6px; }"
        "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid @FaceBorder;"
        "  background: @Field; }"
        "QCheckBox::indicator:checked { image: url(:/check.png); }"
        // A control the desktop gives nothing for is disabled: it sinks into the page.
        "QLineEdit:disabled { background: @Page; color: @EditBorder; }"
        "QCheckBox:disabled { color: @EditBorder; }"
        "QCheckBox::indicator:disabled { background: @Page; border-color: @EditBorder; }"
        "QToolButton:disabled { background: @Page; }"
        "QScrollBar:horizontal { background: @Trough; height: 14px; margin: 0; }"
        "QScrollBar::handle:horizontal { background: @FaceTop; min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
        "QGroupBox { color: @EditText; border: 1px solid @PaneBorder; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        "QScrollArea { background: @Field; border: 1px solid @PaneBorder; }"
        "QScrollArea > QWidget > QWidget { background: @Field; }"
        "QStatusBar { background: @Trough; color: @EditText; }"
        "QStatusBar QLabel { color: @EditText; }"
        "forms--StatusLabel { background: @Trough; color: @EditText; }"
        "QToolTip { background: @Form; color: @FaceText; border: 1px solid @FaceBorder; }"
        // Message boxes inherit this sheet as children of the window: without a background of
        // their own the grey label text would sit on a light box.
        "QMessageBox { background: @Form; }"
        "QMessageBox QLabel { color: @FaceText; }"));
}

} // namespace forms
