#include "NullServices.h"

#include "engine/Error.h"

namespace platform {

GrabbedFrame NullScreenGrabber::grab()
{
    throw grabFailure(engine::Failure::ScreenUnreadable);
}

int NullGlobalHotkeys::addAtom(const HotkeyName& name)
{
    const auto found = m_atoms.find(name.atom);
    if (found != m_atoms.end()) {
        return found->second;
    }
    const int id = static_cast<int>(m_atoms.size()) + 1;
    m_atoms.emplace(name.atom, id);
    return id;
}

} // namespace platform
