#include "WorkingSetTrimmer.h"

#include <windows.h>

namespace platform {

void WorkingSetTrimmer::trim()
{
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

} // namespace platform
