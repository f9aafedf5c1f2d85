#include "SettingsBinder.h"

#include "Texts.h"

#include "engine/TextValues.h"
#include "engine/Watermark.h"
#include "engine/WorkingHours.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace app {
namespace {

const std::string Main(SettingsSection);

// The up-down control whose buddy is the edit; frmMain when it has none.
ControlId upDownOf(ControlId edit)
{
    for (const ControlDef& def : mainFormControls()) {
        if (def.kind == ControlKind::UpDown && def.buddy == edit) {
            return def.id;
        }
    }
    return ControlId::frmMain;
}

} // namespace

std::string boolText(bool value)
{
    return value ? "True" : "False";
}

SettingsBinder::SettingsBinder(MainView& view,
                               support::IniHelper& settings,
                               platform::SystemColors& systemColors,
                               MainState& state,
                               Actions actions)
    : m_view(view)
    , m_settings(settings)
    , m_systemColors(systemColors)
    , m_state(state)
    , m_actions(std::move(actions))
{
    for (const ControlDef& def : mainFormControls()) {
        if (def.kind == ControlKind::UpDown) {
            m_upDownPositions.emplace_back(def.id, engine::strToInt(def.initial));
        }
    }
}

std::string SettingsBinder::read(const SettingDef& setting, const std::string& fallback)
{
    return m_settings.ReadIniString(Main, std::string(setting.key), fallback);
}

// Loading sets each control as a user change would, so a value that differs from the
// control's initial one runs its change action (and writes it back); lists are set silently.
void SettingsBinder::load(const std::string& defaultRoot)
{
    std::optional<bool> running;
    std::string badKeys;
    for (const SettingDef& setting : settingsTable()) {
        if (setting.lenient && !readable(setting)) {
            // The control keeps its first value, which is the key's default.
            badKeys += (badKeys.empty() ? "" : "、") + std::string(setting.key);
            continue;
        }
        load(setting, defaultRoot);
        if (setting.kind == SettingKind::Running) {
            // Parsed in its turn, applied once the interval is in place.
            running = engine::strToBool(read(setting, std::string(setting.defaultValue)));
        } else if (setting.kind == SettingKind::Interval && running) {
            m_actions.setRunning(*running);
        }
    }
    m_loadNotice = badKeys.empty() ? "" : invalidSettingsText(badKeys);
}

bool SettingsBinder::readable(const SettingDef& setting)
{
    const std::string value = read(setting, std::string(setting.defaultValue));
    if (setting.valid && !setting.valid(value)) {
        return false;
    }
    try {
        switch (setting.kind) {
            case SettingKind::Flag:
                engine::strToBool(value);
                return true;
            case SettingKind::Text:
                // An edit with arrows holds a number.
                return upDownOf(setting.control) == ControlId::frmMain ||
                       engine::tryStrToInt(value).has_value();
            default:
                return true;
        }
    } catch (const std::exception&) {
        return false;
    }
}

void SettingsBinder::load(const SettingDef& setting, const std::string& defaultRoot)
{
    const std::string key(setting.key);
    const std::string fallback(setting.defaultValue);
    engine::MarkFont& font = m_state.markFont;
    switch (setting.kind) {
        case SettingKind::RootFolder:
            applyText(setting.control, read(setting, defaultRoot));
            break;
        case SettingKind::Running:
            break;
        case SettingKind::Interval: {
            const std::string interval = read(setting, fallback);
            applyText(setting.control, interval);
            m_actions.intervalChanged(interval);
            syncUpDown(setting.control);
            break;
        }
        case SettingKind::Text:
        case SettingKind::Hotkey:
            applyText(setting.control, read(setting, fallback));
            syncUpDown(setting.control);
            break;
        case SettingKind::Index:
            m_view.setItemIndex(setting.control,
                                m_settings.ReadIniInt(Main, key, engine::strToInt(fallback)));
            break;
        case SettingKind::Checked:
        case SettingKind::Autorun:
            applyChecked(setting.control, read(setting, fallback) == "True");
            break;
        case SettingKind::Flag:
            applyChecked(setting.control, engine::strToBool(read(setting, fallback)));
            break;
        case SettingKind::Weekdays: {
            // Set silently: the digits go back to the file only when a box is clicked.
            const engine::Weekdays days = engine::parseWeekdays(read(setting, fallback))
                                              .value_or(*engine::parseWeekdays(fallback));
            const auto boxes = weekdayBoxes();
            for (std::size_t day = 0; day < boxes.size(); ++day) {
                m_view.setChecked(boxes[day], days[day]);
            }
            if (m_actions.stored) {
                m_actions.stored(setting.control);
            }
            break;
        }
        case SettingKind::FontFace:
            font.face = read(setting, fallback);
            break;
        case SettingKind::FontStyle:
            // Stored styles are only ever added to the font's, never taken away.
            font.styles = engine::addFontStylesFromText(font.styles, read(setting, fallback));
            break;
        case SettingKind::FontSize:
            font.pointSize = m_settings.ReadIniInt(Main, key, engine::strToInt(fallback));
            break;
        case SettingKind::FontColor:
            font.color =
                engine::resolveColor(engine::stringToColor(read(setting, fallback)),
                                     [this](int index) { return m_systemColors.color(index); });
            m_view.setMarkPreview(m_state.FMarkText, font);
            break;
    }
}

bool SettingsBinder::store(SettingKind kind, const std::string& value)
{
    return store(std::string(settingOfKind(kind).key), value);
}

bool SettingsBinder::store(const std::string& key, const std::string& value)
{
    if (!m_settings.WriteIniString(Main, key, value)) {
        m_unsaved.insert_or_assign(key, value);
        showUnsaved();
        return false;
    }
    m_unsaved.erase(key);
    // The file takes writes again: what could not be saved before is saved now.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        it = m_settings.WriteIniString(Main, it->first, it->second) ? m_unsaved.erase(it)
                                                                    : std::next(it);
    }
    return true;
}

void SettingsBinder::showUnsaved()
{
    if (m_unsaved.empty()) {
        return;
    }
    std::string keys;
    for (const auto& unsaved : m_unsaved) {
        keys += (keys.empty() ? "" : "、") + unsaved.first;
    }
    m_view.setMessage(settingsNotSavedText(keys, m_writeProblem));
}

void SettingsBinder::controlChanged(ControlId id)
{
    const SettingDef* setting = settingFor(id);
    if (!setting) {
        return;
    }
    const std::string key(setting->key);
    switch (setting->kind) {
        case SettingKind::RootFolder:
            m_state.FRootPath = engine::trim(m_view.text(id));
            store(key, m_state.FRootPath);
            break;
        case SettingKind::Interval: {
            const std::string text = m_view.text(id);
            store(key, engine::trim(text));
            m_actions.intervalChanged(text);
            break;
        }
        case SettingKind::Text:
            store(key, m_view.text(id));
            break;
        case SettingKind::Index:
            store(key, std::to_string(m_view.itemIndex(id)));
            break;
        case SettingKind::Hotkey:
            m_actions.hotkeyChanged(key, id);
            break;
        case SettingKind::Checked:
        case SettingKind::Flag:
            store(key, boolText(m_view.checked(id)));
            break;
        case SettingKind::Autorun:
            m_actions.autorunChanged();
            break;
        case SettingKind::Weekdays: {
            std::string digits;
            for (const ControlId box : weekdayBoxes()) {
                digits += m_view.checked(box) ? '1' : '0';
            }
            store(key, digits);
            break;
        }
        case SettingKind::Running:
        case SettingKind::FontFace:
        case SettingKind::FontStyle:
        case SettingKind::FontSize:
        case SettingKind::FontColor:
            return;
    }
    if (setting->rebuildsMark) {
        m_actions.markChanged();
    }
    if (m_actions.stored) {
        m_actions.stored(id);
    }
}

void SettingsBinder::applyText(ControlId id, const std::string& value)
{
    if (m_view.text(id) == value) {
        return;
    }
    m_view.setText(id, value);
    controlChanged(id);
}

void SettingsBinder::applyChecked(ControlId id, bool value)
{
    if (m_view.checked(id) == value) {
        return;
    }
    m_view.setChecked(id, value);
    controlChanged(id);
}

int SettingsBinder::upDownPosition(ControlId upDown) const
{
    for (const auto& [id, position] : m_upDownPositions) {
        if (id == upDown) {
            return position;
        }
    }
    return 0;
}

void SettingsBinder::setUpDownPosition(ControlId upDown, int position)
{
    const ControlDef& def = controlDef(upDown);
    for (auto& [id, current] : m_upDownPositions) {
        if (id == upDown) {
            current = std::clamp(position, def.minimum, def.maximum);
        }
    }
}

void SettingsBinder::syncUpDown(ControlId edit)
{
    if (const ControlId upDown = upDownOf(edit); upDown != ControlId::frmMain) {
        setUpDownPosition(upDown, engine::strToInt(m_view.text(edit)));
    }
}

void SettingsBinder::upDownClick(ControlId upDown, int step)
{
    // Like the system's up-down control, the arrows start from the edit's number when it
    // holds one, else from their own position.
    const ControlDef& def = controlDef(upDown);
    const int from = engine::tryStrToInt(m_view.text(def.buddy)).value_or(upDownPosition(upDown));
    const long long next = std::clamp(static_cast<long long>(from) + step,
                                      static_cast<long long>(def.minimum),
                                      static_cast<long long>(def.maximum));
    setUpDownPosition(upDown, static_cast<int>(next));
    applyText(def.buddy, std::to_string(next));
}

} // namespace app
