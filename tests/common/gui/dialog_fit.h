// Finds texts that do not fit their controls: every label, check box, radio button and
// push button below a window whose text is wider than the control (or, for a wrapping
// label, needs more lines than the control is high), as the style draws it; and every
// one-line label whose text runs up to the control beside it on its right, with less
// than three dialog units (or the style's layout spacing, where less) between them.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace testenv {

// One line per clipped text: the control's class, its text, the width (or height) it
// needs and the one it has, or the neighbour it touches. Empty when everything fits.
// Hidden controls are skipped.
std::vector<std::string> ClippedTexts(const QWidget& window);

} // namespace testenv
