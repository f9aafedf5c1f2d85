#include "Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace forms {

void initResources()
{
    registerAssets();
}

} // namespace forms
