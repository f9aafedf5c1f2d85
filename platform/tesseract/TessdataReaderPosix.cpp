/*
 * Returns no reader, so the recognizer's library opens its language files itself.
 */
#include "TessdataReader.h"

namespace platform {

TessdataReader tessdataReader()
{
    return nullptr;
}

} // namespace platform
