#pragma once
// Each text drawn once on its own, over transparent pixels: where it sets pixels, and
// for a large face the pixels themselves.
//
// Where a text lands is unknown until it is drawn, and drawing a large face again is
// the costliest part of a repaint: Qt fills a path of every glyph. The tile keeps
// the rectangle the text's pixels stay in (its exact extent), and for a face drawn
// through paths its pixels with their coverage as alpha: blending them over a window
// gives the very pixels the path fill gives there (a solid pen blends each pixel once
// with its coverage), under any clip and at any whole-pixel offset. Smaller faces come
// from Qt's glyph cache, which blends with other rounding: those are drawn themselves.
// Qt's path of a large face shifts by what the face's glyph loader did last (a shade
// at the edges); a kept tile shows one drawing of it, whatever is drawn between.
#include "screen/Draw.h"

#include <QImage>
#include <QPainter>

namespace screen {

struct TextTile {
    QRect ink;    // every pixel the text sets, in the item's coordinates; empty for none
    QImage image; // a face drawn through paths: its pixels over ink, premultiplied
};

// Whether Qt draws `item` by filling the glyphs' paths (faces above its glyph cache's size).
bool drawnThroughPaths(const TextItem& item);

// What of a painter's state changes how a text comes out.
struct TextPainting {
    QPainter::RenderHints hints;
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    bool operator==(const TextPainting&) const = default;
    static TextPainting of(const QPainter& p) { return {p.renderHints(), p.layoutDirection()}; }
    // A fresh painter's.
    static TextPainting fresh();
};

// The kept tile of `item` drawn as `painting` draws, drawn now if it is not kept.
// Tiles not used for a while go once the kept ones take more than this room (a
// screen's texts with the values they went through lately fit well inside it).
constexpr qsizetype kTextTileRoom = 6 * 1024 * 1024;
const TextTile& textTile(const TextItem& item, const TextPainting& painting);

// The text itself drawn with the painter, and the rectangle its pixels stay in (the
// tile is drawn from these).
void drawTextItself(QPainter& p, const TextItem& item);
QRect textReach(const TextItem& item);

// Tests: the kept tiles and the room they take (pixels and entries), how many were
// drawn so far, and forgetting every kept tile.
struct TextTilesKept {
    int tiles = 0;
    qsizetype bytes = 0;
    int drawn = 0;
};
TextTilesKept textTilesKept();
void clearTextTiles();

} // namespace screen
