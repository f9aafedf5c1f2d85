#pragma once

#include "engine/TextValues.h"

#include <QColor>
#include <QString>

namespace forms {

// A colour of the palette as a style sheet writes it, and as a painter takes it.
QString styleColor(engine::Color color);
QColor toQColor(engine::Color color);
// The sheet with each @name replaced by the palette's colour of that name (@Form, @FaceText …).
QString withPalette(QString sheet);
// A dark, wine-red look: black edits and lists, grey texts; the windows' common style sheet.
QString darkStyleSheet();

} // namespace forms
