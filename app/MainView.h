#pragma once

#include "MainFormLayout.h"

#include "engine/TextValues.h"
#include "engine/Watermark.h"

#include <optional>
#include <string>

namespace app {

// What the window logic needs from the main window. Setters never run change actions: the
// logic decides when an action runs, so loading and user edits follow one rule.
class MainView
{
public:
    virtual ~MainView() = default;

    virtual std::string text(ControlId id) const = 0;
    virtual void setText(ControlId id, const std::string& text) = 0;
    virtual int itemIndex(ControlId id) const = 0;
    // The selected item's text; empty when nothing is selected.
    virtual std::string itemText(ControlId id) const = 0;
    // An index outside the list leaves it without a selection.
    virtual void setItemIndex(ControlId id, int index) = 0;
    virtual bool checked(ControlId id) const = 0;
    virtual void setChecked(ControlId id, bool checked) = 0;
    virtual void setHint(ControlId id, const std::string& hint) = 0;
    // A disabled control takes no input; its hint still shows.
    virtual void setEnabled(ControlId id, bool enabled) = 0;

    // The countdown label's text; the view re-centres the label under the window.
    virtual void setCountdown(const std::string& text) = 0;
    // 0: the start picture, 1: the stop picture.
    virtual void setControlImage(int index) = 0;

    virtual void setMessage(const std::string& text) = 0;
    virtual void setClock(const std::string& text) = 0;

    // The preview label shows the text in the font; the scroll box's range follows.
    virtual void setMarkPreview(const std::string& text, const engine::MarkFont& font) = 0;
    virtual void setPreviewScrollRange(int range) = 0;

    virtual void showPage(int index) = 0;
    virtual void minimize() = 0;
    // Shown counts minimised too.
    virtual bool isShown() const = 0;
    virtual void hideCompletely() = 0;
    virtual void showAndRaise() = 0;
    virtual void closeWindow() = 0;
    // Shows the browsing window, made on first use, and brings it to the front.
    virtual void showBrowser() = 0;
    virtual void wait(int milliseconds) = 0;
    // A modal dialog of the program is open (its own loop runs until the user answers).
    virtual bool dialogOpen() const = 0;
    virtual void processPendingEvents() = 0;

    // Modal dialogs.
    virtual void showError(const std::string& message) = 0;
    // Closes the error box showError has open, as if the user pressed its button; nothing when
    // none is open.
    virtual void closeError() = 0;
    virtual bool confirm(const std::string& text) = 0;
    virtual std::optional<std::string> chooseFolder() = 0;
    virtual std::optional<engine::MarkFont> chooseFont(const engine::MarkFont& current) = 0;
    virtual std::optional<engine::Color> chooseColor(engine::Color current) = 0;
};

} // namespace app
