/*
 * Hands the heap's free memory back to the system through glibc's malloc_trim, keeping no padding.
 */
#include "MallocTrimmer.h"

#include <malloc.h>

namespace platform {

void MallocTrimmer::trim()
{
    malloc_trim(0);
}

} // namespace platform
