/*
 * Gives the fakes their behaviour. FakeView starts from the main form's own control table. The
 * grabber paints a grey frame, the cursor is a fixed 2 × 2 black image, and the hotkeys keep each
 * key with a single holder, answering at once or when the test asks. The painter whitens a box
 * sized by the text. Rig wires every fake into MainServices over a temporary folder, and settle()
 * alternates background waits with dispatcher runs until nothing is left.
 */
#include "Fakes.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"
#include "support/IniHelper.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fakes {

// Edits take their initial text, combo boxes take their initial string as an index along with
// their items, and check boxes are ticked only when the initial value is "1".
FakeView::FakeView()
{
    for (const app::ControlDef& def : app::mainFormControls()) {
        switch (def.kind) {
            case app::ControlKind::Edit:
            case app::ControlKind::NumericEdit:
                texts[def.id] = std::string(def.initial);
                break;
            case app::ControlKind::ComboBox:
                // std::stoi throws when a combo box's initial value is not a number.
                indexes[def.id] = std::stoi(std::string(def.initial));
                for (const std::string_view item : def.items) {
                    items[def.id].emplace_back(item);
                }
                break;
            case app::ControlKind::CheckBox:
                checks[def.id] = def.initial == "1";
                break;
            default:
                break;
        }
    }
}

// Controls that are not combo boxes make at() throw; an index outside the list, such as -1, gives
// an empty string.
std::string FakeView::itemText(app::ControlId id) const
{
    const int index = indexes.at(id);
    const auto& list = items.at(id);
    return index >= 0 && index < static_cast<int>(list.size())
               ? list[static_cast<std::size_t>(index)]
               : std::string();
}

void FakeView::setItemIndex(app::ControlId id, int index)
{
    // Like a real combo box, an out-of-range index clears the selection: 5 on a three-item list
    // stores -1.
    indexes[id] = index >= 0 && index < static_cast<int>(items.at(id).size()) ? index : -1;
}

platform::GrabbedFrame FakeGrabber::grab()
{
    // Counted before the failure check, so failed grabs count too and each error carries its own
    // number.
    ++grabs;
    if (failing) {
        throw engine::Error("无法读取屏幕 #" + std::to_string(grabs));
    }
    // Four bytes per pixel: 64 × 48 gives 12288 bytes, all set to the shade, before paint() draws
    // over them.
    pixels.assign(static_cast<std::size_t>(width * height * 4), shade);
    if (paint) {
        paint(pixels);
    }
    // The frame points into the member buffer with a stride of width × 4, and is paired with the
    // same rectangle primaryRect() reports.
    return { { pixels.data(), width, height, static_cast<std::size_t>(width) * 4 }, primaryRect() };
}

bool FakeCursor::current(engine::CursorImage& out)
{
    ++reads;
    out.width = 2;
    out.height = 2;
    out.xhot = 0;
    out.yhot = 0;
    out.x = 1;
    out.y = 1;
    // One ARGB value for each of the 2 × 2 pixels.
    out.argb.assign(4, 0xFF000000); // opaque black
    return true;
}

int FakeHotkeys::addAtom(const platform::HotkeyName& name)
{
    // The latest name is kept for an atom, but its id stays the first one given: atoms get 0xC000,
    // 0xC001 and so on in the order first seen.
    names.insert_or_assign(name.atom, name);
    const auto it = atoms.find(name.atom);
    if (it != atoms.end()) {
        return it->second;
    }
    const int id = 0xC000 + static_cast<int>(atoms.size());
    atoms.emplace(name.atom, id);
    return id;
}

// Without deferral the answer is called before this returns; with it, the outcome waits until
// answerWaiting().
void FakeHotkeys::registerHotkey(int id, int functionKey, Answer answer)
{
    if (deferAnswers) {
        waiting.push_back({ id, functionKey, std::move(answer) });
        return;
    }
    const Result result = decide(id, functionKey);
    if (answer) {
        answer(result);
    }
}

int FakeHotkeys::answerWaiting()
{
    int answered = 0;
    // Each entry is popped before its answer runs, so an answer that registers again adds to the
    // queue, and that entry is answered in this same loop.
    while (!waiting.empty()) {
        Waiting next = std::move(waiting.front());
        waiting.pop_front();
        const Result result = decide(next.id, next.functionKey);
        ++answered;
        if (next.answer) {
            next.answer(result);
        }
    }
    return answered;
}

// Checks run in this order: failAll, then unsupported, then keys held by other programs, then keys
// held by another id. Registering an id again moves it to the new key.
platform::GlobalHotkeys::Result FakeHotkeys::decide(int id, int functionKey)
{
    if (failAll) {
        return Result::Failed;
    }
    if (unsupported) {
        return Result::Unsupported;
    }
    if (std::find(takenByOthers.begin(), takenByOthers.end(), functionKey) != takenByOthers.end()) {
        return Result::Taken;
    }
    // Like RegisterHotKey: one key, one holder, even within one program.
    for (const auto& [otherId, key] : held) {
        if (otherId != id && key == functionKey) {
            return Result::Taken;
        }
    }
    held[id] = functionKey;
    return Result::Registered;
}

platform::TextExtent FakePainter::measure(const std::string& text, const engine::MarkFont&)
{
    // Counts bytes, not characters, so each byte of a UTF-8 sequence adds 8 pixels; "ab" measures
    // 16 × 16.
    return { static_cast<int>(text.size()) * 8, 16 };
}

void FakePainter::draw(const engine::FrameView& frame,
                       const std::string& text,
                       const engine::MarkFont& font,
                       int left,
                       int top)
{
    drawnAt.emplace_back(left, top);
    const platform::TextExtent extent = measure(text, font);
    // The box is clipped to the frame, so text partly off-screen paints only its visible part. The
    // first three bytes of each pixel become 0xFF and the fourth is left as it is.
    for (int y = std::max(0, top); y < std::min(frame.height, top + extent.height); ++y) {
        for (int x = std::max(0, left); x < std::min(frame.width, left + extent.width); ++x) {
            std::fill_n(frame.row(y) + x * 4, 3, std::uint8_t{ 0xFF });
        }
    }
}

// The settings helper is given two lambdas, one for the executable under bin and one for the
// config folder inside the rig's folder.
Rig::Rig(const std::filesystem::path& dir)
    : folder(dir)
    , settings([exe = dir / "bin" / "dravin"] { return exe; },
               [config = dir / "config"] { return config; })
{
    // bin must exist for Config.ini to be written next to the executable, where configText() reads
    // it.
    std::filesystem::create_directories(folder / "bin");
    // A fixed starting moment, so times shown or formatted are the same on every run.
    clock.value = engine::encodeDateTime({ 2015, 12, 21, 14, 5, 9, 0 });
}

app::MainServices Rig::services()
{
    return services(grabber, cursor, painter);
}

app::MainServices Rig::services(platform::ScreenGrabber& screen,
                                platform::CursorSource& pointer,
                                platform::TextPainter& text,
                                char separator)
{
    // The pictures folder is given with a trailing separator; the dispatcher is useDispatcher when
    // set and the queue otherwise.
    return { screen,
             pointer,
             hotkeys,
             autostart,
             trimmer,
             opener,
             text,
             clock,
             intervalTimer,
             timeTimer,
             clearMemoryTimer,
             settings,
             systemColors,
             useDispatcher ? *useDispatcher : dispatcher,
             idle,
             lock,
             foreground,
             engine::FormatSettings{},
             folder / "bin" / "dravin",
             engine::utf8Text(folder / "Pictures") + separator,
             separator };
}

void Rig::settle(app::MainLogic& logic)
{
    // Tasks run from the queue may start more background work, so the loop ends only when a wait
    // is followed by an empty queue.
    do {
        logic.waitForBackground();
    } while (dispatcher.runPending() > 0);
}

std::string Rig::configText() const
{
    // Read in binary so line endings come back exactly as written.
    std::ifstream in(folder / "bin" / "Config.ini", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace fakes
