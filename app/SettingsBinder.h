#pragma once

#include "MainState.h"
#include "MainView.h"
#include "SettingsTable.h"

#include "platform/SystemColors.h"
#include "support/IniHelper.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The settings table bound to the window's controls: loading sets each control as a user
// change would, a change stores the control's key and runs its action, and a key that cannot
// be written is kept and written with the next write that succeeds. Also the up-down arrows
// beside the numeric edits.
class SettingsBinder
{
public:
    // What a change does beyond storing its key.
    struct Actions
    {
        // The interval edit's text changed (also when loaded).
        std::function<void(const std::string& interval)> intervalChanged;
        // The stored start/stop state, applied once the interval is in place.
        std::function<void(bool running)> setRunning;
        std::function<void(const std::string& key, ControlId edit)> hotkeyChanged;
        std::function<void()> autorunChanged;
        // A control the watermark is made of changed.
        std::function<void()> markChanged;
        // Any control's key was stored from it (also when loaded); may be empty.
        std::function<void(ControlId)> stored;
    };

    SettingsBinder(MainView& view,
                   support::IniHelper& settings,
                   platform::SystemColors& systemColors,
                   MainState& state,
                   Actions actions);

    // Loads every key in the table's order; `defaultRoot` stands for an absent root folder.
    void load(const std::string& defaultRoot);
    // What loading found wrong with the stored values; empty when nothing.
    const std::string& loadNotice() const { return m_loadNotice; }

    void controlChanged(ControlId id);
    // Applies a value as loading does: a differing value runs the control's change action,
    // an equal one runs nothing.
    void applyText(ControlId id, const std::string& value);
    void applyChecked(ControlId id, bool value);

    // Writes one key; false, said on the message line, when it cannot be written.
    bool store(const std::string& key, const std::string& value);
    bool store(SettingKind kind, const std::string& value);
    // Why the last write failed, as the settings file said it.
    void writeFailed(const std::string& problem) { m_writeProblem = problem; }
    // Says again which keys are not saved yet, if any.
    void showUnsaved();

    int upDownPosition(ControlId upDown) const;
    void upDownClick(ControlId upDown, int step);

private:
    std::string read(const SettingDef& setting, const std::string& fallback);
    void load(const SettingDef& setting, const std::string& defaultRoot);
    // Whether the stored value of the setting can be read as its control's kind.
    bool readable(const SettingDef& setting);
    void setUpDownPosition(ControlId upDown, int position);
    void syncUpDown(ControlId edit);

    MainView& m_view;
    support::IniHelper& m_settings;
    platform::SystemColors& m_systemColors;
    MainState& m_state;
    Actions m_actions;
    std::string m_loadNotice;
    // Keys whose latest value is not in the settings file yet, and why.
    std::map<std::string, std::string> m_unsaved;
    std::string m_writeProblem;
    std::vector<std::pair<ControlId, int>> m_upDownPositions;
};

// "True" or "False", as the settings file holds a check.
std::string boolText(bool value);

} // namespace app
