#pragma once

#include <filesystem>

namespace platform {

// The running executable's full path.
std::filesystem::path executablePath();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config on Linux).
std::filesystem::path userConfigDir();
// The program's own per-user data folder, for what it makes and can make again (the text
// index): $XDG_DATA_HOME/dravin, else ~/.local/share/dravin on Linux; %LOCALAPPDATA%\Dravin on
// Windows. Empty when the user has no home. Not made here.
std::filesystem::path userDataDir();

// True for an installed copy of the program, which keeps no settings beside itself whoever
// runs it: on Linux one under /usr or /opt, one in the folder the build installs programs to
// (<install prefix>/bin), and one in the bin folder of any tree that `cmake --install` or a
// package laid out (the menu entry beside it, in ../share/applications/<application id>
// .desktop). A build folder or a copied executable is portable: false. On Windows one in or
// under a Program Files folder (either of the two on 64-bit Windows, in any letter case or
// short form); elsewhere the settings go beside the executable while its folder can be
// written and to the per-user folder otherwise.
bool installedExecutable(const std::filesystem::path& executable);

} // namespace platform
