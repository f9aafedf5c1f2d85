#pragma once

#include "engine/Error.h"
#include "platform/ScreenGrabber.h"

#include "engine/Retention.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace app {

// The words the user reads for what the lower layers report as kinds and parameters: every
// failure of the engine, the platform and the settings file is worded here, where it is
// shown, and nowhere below.

// The text of a failure, byte for byte as the error box and the message line show it.
std::string errorText(const engine::Error& error);
// An engine::Error's text; for any other exception what it says of itself.
std::string failureText(const std::exception& error);
// Why a picture may have come out black, in a dozen characters for the message line.
std::string blackFrameText(platform::BlackFrame cause);

// What the app says itself. `time` is the long time as the locale writes it.

// A capture's outcome on the message line.
std::string capturedText(const std::string& time);
std::string unchangedText(const std::string& time);
std::string blackCaptureText(platform::BlackFrame cause, const std::string& time);
// The disk still writes the last pictures: a scheduled capture skipped, said once for a run,
// and the answer to a capture that was asked for.
std::string writerBusySkippedText(const std::string& time);
std::string writerBusyAnswer();
// A timed or hotkey capture left out by a rule; never a failure.
std::string idleSkippedText(const std::string& time);
std::string lockedSkippedText(const std::string& time);
std::string outsideHoursSkippedText(const std::string& time);
std::string excludedWindowSkippedText(const std::string& time);
// Why a rule's control is disabled: the desktop does not tell what the rule needs.
std::string idleUnavailableText();
std::string lockUnavailableText();
std::string foregroundUnavailableText();
std::string windowFrameUnavailableText();
// Free space below the limit the user set (both in MB): the capture is skipped.
std::string lowSpaceText(std::uintmax_t freeMB, int limitMB);
// 0 B, 12.3 KB, 45.6 MB, 7.8 GB … (binary units, one decimal above bytes).
std::string sizeText(std::uintmax_t bytes);
// Today's pictures and the disk's free space, each size already written with its unit.
std::string diskTotalsText(std::uintmax_t count,
                           const std::string& size,
                           const std::string& freeSpace);

// A failure the error box cannot show while it is open, with how many followed it.
std::string failedAgainText(const std::string& message, int times);
// A long deletion's progress: what it is doing, and how many files are gone.
std::string removedSoFarText(const std::string& doing, std::size_t removed);

// Settings.
std::string invalidSettingsText(const std::string& keys);
std::string settingsNotSavedText(const std::string& keys, const std::string& problem);

// Retention of old day folders.
std::string finishingClearingText();
// Why no old pictures are deleted while the clock looks wrong; "" for a sane clock.
std::string untrustedClockText(engine::RetentionClock verdict, const std::string& day);
std::string sweepFailuresText(std::size_t failures,
                              const std::string& firstPath,
                              const std::string& reason);
std::string sweptText(std::size_t removedFolders, std::size_t keptFolders);

// The window's own actions.
std::string clockText(const std::string& dateTime);
// The answer to a capture asked for from outside while a dialog is open.
std::string dialogOpenAnswer();
std::string rootMissingText();
std::string todayMissingText();
std::string autorunFailedText();
// What the countdown shows while the schedule waits for its working hours.
inline constexpr std::string_view OutsideHoursCountdown = "--";
// The tray's tooltip line about the schedule; `countdown` in seconds, or OutsideHoursCountdown.
std::string scheduleTipText(bool running, const std::string& countdown);

// Clearing today's folder.
std::string clearTodayQuestion();
std::string stillClearingText();
std::string clearingTodayText();
std::string todayIsALinkText();
std::string folderMissingText();
std::string clearedTodayText(bool othersKept);
std::string deleteFailedText(const std::string& path, const std::string& reason);
std::string andOthersText(std::size_t more);
// The file the whole list of failed deletions goes to, beside the settings.
std::string deleteFailuresFileName();
std::string fullListText(const std::string& path);

// The browsing window.
std::string unreadablePictureText();
std::string noDaysText();
std::string emptyDayText();
std::string dayPicturesText(std::size_t count);
std::string dayGoneText(const std::string& day);
std::string notATimeText(const std::string& typed);
std::string selectionText(const std::string& from, const std::string& to, std::size_t count);
std::string deleteRangeQuestion(const std::string& day,
                                const std::string& from,
                                const std::string& to,
                                std::size_t count);
std::string deletingRangeText();
std::string deletedRangeText(std::size_t removed, std::size_t failed, bool othersKept);
// Searching the pictures' words.
std::string searchOffText();
std::string searchingText();
std::string nothingFoundText(const std::string& words);
// `limited`: more were found than are listed (the newest are).
std::string foundText(std::size_t count, bool limited);

} // namespace app
