#pragma once

namespace forms {

// Registers the pictures compiled into the forms library; a static library's resources are
// not registered on their own. Call once after the application object exists.
void initResources();

} // namespace forms
