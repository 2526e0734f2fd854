#pragma once
// Fonts of the screens. Sizes are given as the panel gives them: the cell height in
// pixels (ascent plus descent, as a positive font height on the panel) and a weight
// of 100 to 900. Tahoma comes from the system's metric-compatible copy; DejaVu Sans
// stands in when it is missing.
#include <QFont>

namespace pictures {

// Registers the regular Tahoma face once (needs a QGuiApplication). Safe to call often.
void registerFonts();

// Tahoma with the given cell height and weight.
QFont tahomaFont(int cellHeight, int weight);
// The face the panel uses when a font names no face.
QFont defaultFaceFont(int cellHeight, int weight);
// The font a fresh device context starts with.
QFont systemFont();

} // namespace pictures
