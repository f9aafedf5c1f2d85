#pragma once

#include "app/TextIndexKeeper.h"

namespace program {

// The text index as both programs keep it: a SQLite file per root in the user's data folder,
// Tesseract reading the words with the language data it finds (tessdata beside the Windows
// program). A search opens only an index that exists: a root never indexed gets none made.
app::TextIndexServices textIndexServices();

} // namespace program
