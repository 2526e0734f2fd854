/*
 * Keeps texts that have been drawn once, so that a repaint can use their pixels or exact extent
 * again. A request is looked up by the text item together with the painter state; on a miss the
 * text is drawn on a transparent canvas as large as its reach, measured for ink, kept, and older
 * tiles are dropped if the room is exceeded. Lookups, counters and clearing all work on one shared
 * Tiles object that has no lock, so calls must not overlap between threads.
 */
#include "screen/TextTiles.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace screen {

namespace {

// What a kept tile costs besides its pixels: the key with its text and the entry.
constexpr qsizetype kEntryBytes = 256;

struct Key {
    TextItem item;
    TextPainting painting;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        // 64 bits wide on 32-bit panels too: a size_t shifted by 32 there is undefined
        // and would drop the position and the width from the hash.
        uint64_t h = qHash(k.item.text);
        const auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        const TextItem& t = k.item;
        // The step through uint32_t stops sign extension: y = -1 becomes 0xFFFFFFFF in the low
        // half, where a direct widening would also set the high half and wipe out x.
        mix(static_cast<uint64_t>(static_cast<uint32_t>(t.rect.x())) << 32 | static_cast<uint32_t>(t.rect.y()));
        mix(static_cast<uint64_t>(static_cast<uint32_t>(t.rect.width())) << 32 | static_cast<uint32_t>(t.rect.height()));
        mix(static_cast<size_t>(t.font.height) << 24 | static_cast<size_t>(t.font.weight) << 8 | static_cast<size_t>(t.font.face));
        mix(t.colour.rgba());
        mix(t.background.rgba());
        // Fields may overlap here without giving a wrong tile: a collision costs one more
        // comparison, as Key's operator== decides.
        mix(static_cast<size_t>(t.align) | t.atPoint << 4 | t.opaque << 5 | t.clip << 6 | static_cast<size_t>(k.painting.hints.toInt()) << 8 |
            static_cast<size_t>(k.painting.direction) << 24);
        if constexpr (sizeof(size_t) < sizeof(uint64_t))
            h ^= h >> 32;
        return static_cast<size_t>(h);
    }
};

struct Kept {
    TextTile tile;
    uint64_t used = 0;
};

struct Tiles {
    std::unordered_map<Key, Kept, KeyHash> kept;
    qsizetype bytes = 0;
    uint64_t clock = 0;
    int drawn = 0;
};

Tiles& tiles()
{
    static Tiles t;
    return t;
}

// The smallest rectangle that holds every pixel with some coverage.
QRect inkOf(const QImage& image)
{
    const int width = image.width(), height = image.height();
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        // Needs a format of 32 bits per pixel; in premultiplied ARGB a fully transparent pixel is
        // the value 0.
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        // Needs no lower bound: the pixel at first is set, so the loop stops there at the latest.
        while (row[last] == 0)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TextTile drawTile(const TextItem& t, const TextPainting& painting)
{
    const QRect reach = textReach(t);
    TextTile tile;
    if (reach.isEmpty())
        return tile;
    QImage canvas(reach.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        // A new painter starts with hints of its own, which are taken off so that only those of
        // the key apply.
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(painting.hints, true);
        p.setLayoutDirection(painting.direction);
        p.translate(-reach.topLeft());
        drawTextItself(p, t);
    }
    const QRect ink = inkOf(canvas);
    if (ink.isEmpty())
        return tile;
    // Back to the item's coordinates: ink at (2, 3) with the reach at (40, 10) becomes (42, 13).
    // The copy below still needs the canvas's own coordinates.
    tile.ink = ink.translated(reach.topLeft());
    if (drawnThroughPaths(t))
        tile.image = canvas.copy(ink);
    return tile;
}

// Drops the tiles used longest ago until a quarter of the room is free again; the
// newest (just drawn) stays.
void trim(Tiles& t)
{
    if (t.bytes <= kTextTileRoom)
        return;
    // Pointers to the keys stay good during the loop, since erasing from an unordered_map leaves
    // its other elements in place.
    std::vector<std::pair<uint64_t, const Key*>> byAge;
    byAge.reserve(t.kept.size());
    for (const auto& [key, kept] : t.kept)
        if (kept.used != t.clock)
            byAge.emplace_back(kept.used, &key);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : byAge) {
        // Trimming starts above 6 MiB and stops at 4.5 MiB, so the next few tiles do not each
        // cause another sort.
        if (t.bytes <= kTextTileRoom * 3 / 4)
            break;
        auto it = t.kept.find(*entry.second);
        t.bytes -= kEntryBytes + it->second.tile.image.sizeInBytes();
        t.kept.erase(it);
    }
}

} // namespace

bool drawnThroughPaths(const TextItem& item)
{
    // Qt's own limit (QT_MAX_CACHED_GLYPH_SIZE, 64 pixels unless set).
    static const int largest = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? set : 64;
    }();
    return fontFor(item.font).pixelSize() > largest;
}

// The reference holds until the tile is dropped, which a later call that misses or
// clearTextTiles() can do; callers should not store it.
const TextTile& textTile(const TextItem& item, const TextPainting& painting)
{
    Tiles& t = tiles();
    Key key{item, painting};
    auto it = t.kept.find(key);
    if (it != t.kept.end()) {
        it->second.used = ++t.clock;
        return it->second.tile;
    }
    Kept kept{drawTile(item, painting), ++t.clock};
    // Counted before the move below, which would leave kept.tile without its image. trim() takes
    // off the same sum.
    t.bytes += kEntryBytes + kept.tile.image.sizeInBytes();
    ++t.drawn;
    // Erasing others leaves a reference to this one valid.
    const TextTile& tile = t.kept.emplace(std::move(key), std::move(kept)).first->second.tile;
    trim(t);
    return tile;
}

TextPainting TextPainting::fresh()
{
    static const TextPainting painting = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter p(&image);
        return of(p);
    }();
    return painting;
}

TextTilesKept textTilesKept()
{
    const Tiles& t = tiles();
    return {static_cast<int>(t.kept.size()), t.bytes, t.drawn};
}

void clearTextTiles()
{
    tiles().kept.clear();
    tiles().bytes = 0;
}

} // namespace screen
