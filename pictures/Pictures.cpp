/*
 * Turns resource numbers into pictures that are painted when first asked for and then kept. A
 * table, built once on first use, gives each number a size, a painting function and, for some, an
 * area of the round bin to use as ground. A request for a picture goes to the cache first, then to
 * the table, and the painted result is stored before it is returned. A request for a size reads
 * the same table and paints nothing.
 */
#include "pictures/Pictures.h"

#include "pictures/Drawing.h"

#include <functional>
#include <unordered_map>

namespace pictures {

namespace {

using Render = std::function<void(QPainter&, QSize)>;

// An empty binTile means the picture starts on black. When it is set, its size must equal the size
// member, because the image is then replaced by the copied area while render still gets size.
struct Entry {
    QSize size;
    Render render;
    QRect binTile; // for round-bin tiles: the area of the bin they are cut from
};

using draw::FanState;

// Fills three consecutive numbers from first, one for each animation frame. State and frame are
// captured by value because the functions run long after this call has returned.
void addFanSet(std::unordered_map<int, Entry>& t, int first, QSize size, FanState state)
{
    for (int f = 0; f < 3; ++f)
        t[first + f] = {size, [state, f](QPainter& p, QSize s) { draw::fanHeater(p, s, state, f); }, {}};
}

// For frames whose numbers need not be consecutive. The parameter is really a pointer, so the
// compiler does not check that three numbers are passed.
void addFrames(std::unordered_map<int, Entry>& t, const int ids[3], QSize size,
               void (*fn)(QPainter&, QSize, int), QRect binArea = {})
{
    for (int f = 0; f < 3; ++f)
        t[ids[f]] = {size, [fn, f](QPainter& p, QSize s) { fn(p, s, f); }, binArea};
}

void addRun(std::unordered_map<int, Entry>& t, int first, QSize size, void (*fn)(QPainter&, QSize, int),
            QRect binArea = {})
{
    // A local array is enough, since addFrames reads the numbers during the call and keeps only
    // the function pointer and the frame.
    const int ids[3] = {first, first + 1, first + 2};
    addFrames(t, ids, size, fn, binArea);
}

// Entries are assigned by number, so a number used twice silently keeps the later entry.
std::unordered_map<int, Entry> buildTable()
{
    std::unordered_map<int, Entry> t;
    // The tower functions ignore the size they are given and paint by their geometry, so the sizes
    // here must be kept equal to those in the geometry tables.
    t[res::oneModuleTower] = {QSize(180, 315), [](QPainter& p, QSize) { draw::tower(p, draw::oneModuleGeometry()); }, {}};
    t[res::twoModuleTower] = {QSize(122, 420), [](QPainter& p, QSize) { draw::tower(p, draw::twoModuleGeometry()); }, {}};
    t[res::threeModuleTower] = {QSize(86, 420), [](QPainter& p, QSize) { draw::tower(p, draw::threeModuleGeometry()); }, {}};
    t[res::roundBin] = {QSize(150, 360), [](QPainter& p, QSize) { p.drawImage(0, 0, draw::roundBinBackground()); }, {}};

    // The off frames of the large fan are 84 pixels high, the other large frames 85, so the size
    // has to be asked for by number and not assumed for the whole set.
    addFanSet(t, res::largeOff, QSize(83, 84), FanState::off);
    addFanSet(t, res::largeRunning, QSize(83, 85), FanState::running);
    addFanSet(t, res::largeHighFire, QSize(83, 85), FanState::highFire);
    addFanSet(t, res::largeLowFire, QSize(83, 85), FanState::lowFire);
    addFanSet(t, res::mediumOff, QSize(56, 57), FanState::off);
    addFanSet(t, res::mediumRunning, QSize(56, 57), FanState::running);
    addFanSet(t, res::mediumHighFire, QSize(56, 57), FanState::highFire);
    addFanSet(t, res::mediumLowFire, QSize(56, 57), FanState::lowFire);
    addFanSet(t, res::smallOff, QSize(44, 45), FanState::off);
    addFanSet(t, res::smallRunning, QSize(44, 45), FanState::running);
    addFanSet(t, res::smallHighFire, QSize(44, 45), FanState::highFire);
    addFanSet(t, res::smallLowFire, QSize(44, 45), FanState::lowFire);

    // The wheel numbers come as an array here, hence addFrames. Wheel and roll sizes equal the
    // matching rectangles in the tower geometries; change both together.
    addFrames(t, res::oneModuleWheel, QSize(29, 29), draw::augerWheel);
    addRun(t, res::oneModuleRoll, QSize(17, 17), draw::meterRoll);
    addRun(t, res::twoModuleWheel, QSize(19, 19), draw::augerWheel);
    addRun(t, res::twoModuleRoll, QSize(12, 12), draw::meterRoll);
    addRun(t, res::threeModuleWheel, QSize(15, 15), draw::augerWheel);
    addRun(t, res::threeModuleRoll, QSize(9, 9), draw::meterRoll);

    addRun(t, res::binFlame, QSize(42, 42), draw::binFlame);
    addRun(t, res::binFanHousing, QSize(46, 28), draw::binFanHousing);
    addRun(t, res::binFillSpout, QSize(43, 40), draw::binFillSpout);
    addRun(t, res::binHopper, QSize(38, 18), draw::binHopper);
    addRun(t, res::binUnloadAuger, QSize(71, 16), draw::binUnloadAuger);
    // Green and red name the same area of the bin, so either picture fits the same place. The
    // arrows do likewise.
    t[res::lampGreen] = {QSize(7, 9), [](QPainter& p, QSize s) { draw::lamp(p, s, false); }, QRect(118, 80, 7, 9)};
    t[res::lampRed] = {QSize(7, 9), [](QPainter& p, QSize s) { draw::lamp(p, s, true); }, QRect(118, 80, 7, 9)};
    t[res::arrowGreen] = {QSize(11, 9), [](QPainter& p, QSize s) { draw::arrow(p, s, false); }, QRect(93, 53, 11, 9)};
    t[res::arrowRed] = {QSize(11, 9), [](QPainter& p, QSize s) { draw::arrow(p, s, true); }, QRect(93, 53, 11, 9)};

    t[res::badgeALight] = {QSize(32, 29), [](QPainter& p, QSize s) { draw::badgeA(p, s, false); }, {}};
    t[res::badgeADark] = {QSize(32, 29), [](QPainter& p, QSize s) { draw::badgeA(p, s, true); }, {}};
    t[res::badgeBLight] = {QSize(32, 18), [](QPainter& p, QSize s) { draw::badgeB(p, s, false); }, {}};
    t[res::badgeBDark] = {QSize(32, 18), [](QPainter& p, QSize s) { draw::badgeB(p, s, true); }, {}};
    t[res::telephone] = {QSize(25, 25), [](QPainter& p, QSize s) { draw::telephone(p, s); }, {}};

    t[res::terminalScreen] = {QSize(75, 56), [](QPainter& p, QSize s) { draw::terminalScreen(p, s); }, {}};
    t[res::dryerSmall] = {QSize(75, 93), [](QPainter& p, QSize s) { draw::dryerSmall(p, s); }, {}};
    t[res::warningTriangle] = {QSize(50, 46), [](QPainter& p, QSize s) { draw::warningTriangle(p, s); }, {}};
    t[res::qsFace] = {QSize(44, 40), [](QPainter& p, QSize s) { draw::qsFace(p, s); }, {}};
    t[res::incomingMoistureFace] = {QSize(200, 60),
                                    [](QPainter& p, QSize s) {
                                        draw::labelFace(p, s, "INCOMING", "MOISTURE", QColor(0x80, 0x60, 0x00));
                                    },
                                    {}};
    t[res::moistureSetpointFace] = {QSize(200, 60),
                                    [](QPainter& p, QSize s) {
                                        draw::labelFace(p, s, "MOISTURE", "SETPOINT", QColor(0x0A, 0x2A, 0x80));
                                    },
                                    {}};
    t[res::languageButton] = {QSize(60, 60), [](QPainter& p, QSize s) { draw::languageButton(p, s); }, {}};
    // Covers the four combinations of the two flags: on = 1 with enabled = 0, for example, fills
    // radioOnDisabled.
    for (int on = 0; on < 2; ++on)
        for (int enabled = 0; enabled < 2; ++enabled)
            t[enabled ? (on ? res::radioOn : res::radioOff) : (on ? res::radioOnDisabled : res::radioOffDisabled)] = {
                QSize(13, 13), [on, enabled](QPainter& p, QSize s) { draw::radioMark(p, s, on, enabled); }, {}};
    t[res::defaultsDipswitch] = {QSize(240, 96), [](QPainter& p, QSize s) { draw::defaultsDipswitch(p, s); }, {}};
    return t;
}

const std::unordered_map<int, Entry>& table()
{
    static const std::unordered_map<int, Entry> t = buildTable();
    return t;
}

} // namespace

// The reference stays valid for the rest of the program: nothing is removed from the cache, and an
// unordered_map does not move its elements when it grows. An unknown number gives a shared null
// image and is not cached. The cache has no lock, so calls must not overlap on several threads.
const QImage& bitmap(int resourceId)
{
    static std::unordered_map<int, QImage> cache;
    static const QImage none;
    auto hit = cache.find(resourceId);
    if (hit != cache.end())
        return hit->second;
    auto it = table().find(resourceId);
    if (it == table().end())
        return none;
    const Entry& e = it->second;
    // A new QImage has undefined pixels, so it needs either the bin area or the black fill before
    // painting.
    QImage img(e.size, QImage::Format_RGB32);
    if (!e.binTile.isEmpty())
        img = draw::roundBinBackground().copy(e.binTile).convertToFormat(QImage::Format_RGB32);
    else
        img.fill(Qt::black);
    {
        // The inner block ends the painter before the image is moved into the cache; a painter
        // must not outlive its use of the image.
        QPainter p(&img);
        e.render(p, e.size);
    }
    return cache.emplace(resourceId, std::move(img)).first->second;
}

// An unknown number gives a default QSize, which is invalid (-1 by -1), so callers can test it
// with isValid.
QSize bitmapSize(int resourceId)
{
    auto it = table().find(resourceId);
    return it == table().end() ? QSize() : it->second.size;
}

} // namespace pictures
