// A window that repaints only a part of itself shows the same pixels as a whole
// repaint: the drawings painted cell by cell, the windows refreshed with odd areas.
#include "tests/render/ScreenRenders.h"

#include "status/BatchWindow.h"
#include "shell/ChildWindows.h"
#include "status/DryerPicWindow.h"
#include "status/PlenumView.h"
#include "status/RightStatusBar.h"
#include "screen/ShownDrawing.h"
#include "status/StatusScreens.h"
#include "text/Text.h"
#include "screen/TextTiles.h"
#include "status/WarningWindow.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace {

using dryer::dryerState;

class PartialRepaint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString error;
        session_ = new renders::Session(&error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }
    void prepare(const char* sceneName)
    {
        const renders::Scene* scene = renders::findScene(sceneName);
        ASSERT_NE(scene, nullptr) << sceneName;
        session_->prepare(*scene);
    }
    static renders::Session* session_;
};
renders::Session* PartialRepaint::session_ = nullptr;

bool si() { return dryer::decoderState().siUnits.load() != 0; }

struct Drawing {
    screen::DrawList list;
    QSize size;
    QRect area;
};

// The drawings of the main screen's windows in the scene's state.
std::vector<Drawing> drawingsNow()
{
    std::vector<Drawing> d;
    const status::PictureState& pic = status::pictureState();
    d.push_back({status::dryerPictureDrawing(dryerState(), si(), pic.animation, pic.average), {240, 420}, {0, 0, 240, 420}});
    d.push_back({status::statusBarView(dryerState(), si(), true).drawing, {400, 40}, {0, 0, 400, 40}});
    for (bool lost : {false, true})
        d.push_back({status::warningView(dryerState(), lost, true, 7).drawing, {600, 325}, {0, 20, 600, 305}});
    d.push_back({screens::plenumViewDrawing(dryerState(), si()), {400, 175}, {0, 20, 400, 155}});
    d.push_back({screens::batchViewDrawing(dryerState()), {400, 205}, {0, 20, 400, 185}});
    return d;
}

QImage whole(const Drawing& d)
{
    QImage image(d.size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    screen::paint(p, d.list, d.area);
    return image;
}

TEST_F(PartialRepaint, ADrawingRepaintedCellByCellIsTheDrawingPaintedWhole)
{
    int checked = 0;
    for (const char* scene : {"pic-one-module-moisture", "pic-one-module-batch", "pic-two-module-si-temperature",
                              "pic-three-module-dual-temperature", "pic-round-bin-temperature", "warning-grain-alarm",
                              "warning-flame-failure", "plenum-6", "plenum-2", "batch-two-stage", "bar-row09-out-of-grain"}) {
        prepare(scene);
        for (const Drawing& d : drawingsNow()) {
            // Qt's first draw of a large text can come out a shade apart from every
            // later one; the cells are compared with a later one.
            whole(d);
            const QImage expected = whole(d).copy(d.area);
            // Cells of odd sizes, so that their edges cut through texts and pictures.
            for (const QSize cell : {QSize(37, 23), QSize(11, 61)}) {
                QImage image(d.size, QImage::Format_RGB32);
                image.fill(Qt::magenta);
                QImage scratch;
                for (int y = 0; y < d.size.height(); y += cell.height())
                    for (int x = 0; x < d.size.width(); x += cell.width()) {
                        const QRegion r(QRect(QPoint(x, y), cell) & d.area);
                        screen::redrawRegion(image, scratch, r, [&](QPainter& p) { screen::paint(p, d.list, d.area, r); });
                    }
                EXPECT_EQ(renders::imageDifference(expected, image.copy(d.area)).toStdString(), "") << scene << ", cell " << cell.width()
                                                                                       << ", list " << checked % 12;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 11 * 6 * 2);
}

TEST_F(PartialRepaint, ThePictureOverItsKeptStillPartIsThePicturePaintedWhole)
{
    status::StillBackground still;
    for (const char* scene : {"pic-one-module-three-fans", "pic-two-module", "pic-three-module", "pic-round-bin-moisture-si"}) {
        prepare(scene);
        for (int step = 0; step < 4; ++step) {
            status::stepPictureAnimation();
            const Drawing d = drawingsNow().front();
            whole(d);
            const QImage expected = whole(d);
            QImage image(d.size, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            QImage scratch;
            for (int y = 0; y < 420; y += 53) {
                const QRegion r(QRect(0, y, 240, 53));
                screen::redrawRegion(image, scratch, r, [&](QPainter& p) { still.paint(p, d.list, d.size, r); });
            }
            EXPECT_EQ(renders::imageDifference(expected, image).toStdString(), "") << scene << ", step " << step;
        }
    }
    // The still image is drawn once per variant, not per step.
    EXPECT_EQ(still.redraws(), 4);
}

TEST_F(PartialRepaint, WhatChangedIsWhereTheItemsChanged)
{
    screen::DrawList a;
    a.fill = Qt::black;
    a.bitmap(292, QPoint(48, 145));
    a.line(QPoint(10, 10), QPoint(30, 10), 2, Qt::red);
    a.text(QStringLiteral("15.2"), 0, QRect(0, 335, 140, 80), screen::tahoma(75, 900), Qt::green).clip = true;
    const QRect area(0, 0, 240, 420);
    EXPECT_TRUE(screen::changedRegion(a, a, area).isEmpty());

    screen::DrawList b = a;
    b.bitmaps[0].id = 295; // the fan starts: 83 x 85 over 83 x 84
    EXPECT_EQ(screen::changedRegion(a, b, area), QRegion(QRect(48, 145, 83, 85)));
    b.bitmaps[0].pos = QPoint(48, 190); // and moves: both places
    EXPECT_EQ(screen::changedRegion(a, b, area), QRegion(QRect(48, 145, 83, 84)) + QRect(48, 190, 83, 85));

    b = a;
    b.texts[0].text = QStringLiteral("14.9");
    const QRegion text = screen::changedRegion(a, b, area);
    EXPECT_TRUE(text.contains(QRect(0, 335, 140, 80)));
    EXPECT_FALSE(text.intersects(QRect(48, 145, 83, 85)));

    b = a;
    b.fill = Qt::white; // everything
    EXPECT_TRUE(screen::changedRegion(a, b, area).contains(area));

    b = a;
    b.lines.push_back(b.lines[0]); // a new item counts with its extent
    EXPECT_EQ(screen::changedRegion(a, b, area), QRegion(screen::extent(b.lines[1])));
    EXPECT_EQ(screen::changedRegion(b, a, area), QRegion(screen::extent(b.lines[1])));
}

// A child window of the main screen alone on the (offscreen) screen.
std::unique_ptr<QWidget> showWindow(const char* className)
{
    const shell::ChildWindowDef* def = shell::findChildWindowDef(QLatin1String(className));
    std::unique_ptr<QWidget> w(shell::windowFactory(QLatin1String(className))(*def, nullptr));
    w->setObjectName(QLatin1String(className));
    w->setGeometry(def->rect());
    w->show();
    return w;
}

void deliverPaints()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QImage onScreen(QWidget& w) { return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
QImage repaintedWhole(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void change()
{
    status::stepPictureAnimation();
    status::setBlinkPhase(!status::blinkPhase());
    auto& s = dryerState();
    s.status[dryer::off::moistureOut + 1].store(static_cast<uint8_t>(s.u8(dryer::off::moistureOut + 1) + 3));
    s.status[dryer::off::outOfGrainRemaining + 1].store(static_cast<uint8_t>(s.u8(dryer::off::outOfGrainRemaining + 1) + 1));
}

TEST_F(PartialRepaint, RefreshAreasOutsideEmptyOrCoveringTheWindowPaintClippedNothingOrEverything)
{
    for (const char* cls : {shell::cls::dryerPicture, shell::cls::rightStatusBar, shell::cls::warning,
                            shell::cls::customView, shell::cls::batchDrying, shell::cls::averageValues}) {
        prepare("panel-live-warning");
        status::warningState().cablePosition = 3;
        dryerState().status[dryer::off::warningNode].store(2);
        dryerState().status[dryer::off::warningCode].store(1);
        dryerState().status[dryer::off::fanHeaterCount].store(1);
        std::unique_ptr<QWidget> w = showWindow(cls);
        // The expected pixels come from a twin painted whole twice: Qt's first draw of
        // a large text can be a shade apart from every later one.
        std::unique_ptr<QWidget> twin = showWindow(cls);
        auto expected = [&] {
            repaintedWhole(*twin);
            return repaintedWhole(*twin);
        };
        expected();
        deliverPaints();
        const QImage before = onScreen(*w);
        const QRect inside = w->rect();

        change();
        // Empty, and wholly outside: nothing is painted, the screen keeps what it had.
        for (const QRect& r : {QRect(), QRect(10, 10, 0, 5), QRect(-40, -40, 30, 30), QRect(inside.right() + 1, 0, 50, 50),
                               QRect(0, inside.bottom() + 5, 20, 20)}) {
            w->update(r);
            deliverPaints();
            EXPECT_EQ(onScreen(*w), before) << cls << " after an update of " << r.x() << "," << r.y();
        }
        // Partly outside: clipped to the window; what changed elsewhere follows.
        QImage want = expected();
        w->update(QRect(-30, -30, 50, 45));
        deliverPaints();
        EXPECT_EQ(renders::imageDifference(want, onScreen(*w)).toStdString(), "") << cls << " partly outside";

        // Covering it and more: everything.
        change();
        want = expected();
        w->update(inside.adjusted(-100, -100, 100, 100));
        deliverPaints();
        EXPECT_EQ(renders::imageDifference(want, onScreen(*w)).toStdString(), "") << cls << " covering it";

        // A run of refreshes, each naming only what changed.
        for (int step = 0; step < 12; ++step) {
            change();
            want = expected();
            QMetaObject::invokeMethod(w.get(), "refreshChanged");
            deliverPaints();
            EXPECT_EQ(renders::imageDifference(want, onScreen(*w)).toStdString(), "") << cls << " refresh " << step;
        }
    }
}

// The picture, the status bar and the plenum view build their drawings again only
// when what they are made of changes: each change shows on the next refresh, as a
// whole repaint shows it.
TEST_F(PartialRepaint, KeptViewsShowEveryChangeOfTheirValuesTextsUnitsBlinkAndAverage)
{
    auto& s = dryerState();
    status::MoistureAverage& average = status::pictureState().average;
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a value", [&] { s.status[dryer::off::moistureOut + 1].store(static_cast<uint8_t>(s.u8(dryer::off::moistureOut + 1) + 7)); }},
        {"a temperature", [&] { s.status[93].store(static_cast<uint8_t>(s.u8(93) + 5)); }},
        {"a plenum temperature",
         [&] { s.status[dryer::off::fanHeaterEntry(dryer::off::plenumTemp, 1, 2)].store(static_cast<uint8_t>(s.u8(dryer::off::fanHeaterEntry(dryer::off::plenumTemp, 1, 2)) + 9)); }},
        {"the dryer's state", [&] { s.status[dryer::off::dryerStatus188].store(s.u8(dryer::off::dryerStatus188) ^ 0x40); }},
        {"the dryer's status bits", [&] { s.status[dryer::off::dryerStatus171].store(s.u8(dryer::off::dryerStatus171) ^ 0xA0); }},
        {"the units", [] { dryer::decoderState().siUnits.store(dryer::decoderState().siUnits.load() ? 0 : 1); }},
        {"a blinking line", [&] {
             const int at = dryer::off::fanHeaterEntry(dryer::off::fanHeaterInfo113, 1, 1);
             s.status[at].store(s.u8(at) | 0x20);
         }},
        {"the blink phase", [] { status::setBlinkPhase(!status::blinkPhase()); }},
        {"the blink phase back", [] { status::setBlinkPhase(!status::blinkPhase()); }},
        {"the average", [&] { average.moistureAverage += 13.0; }},
        {"the average's warm-up", [&] { average.averageWarmup = average.averageWarmup > 0 ? 0 : 5; }},
        {"the language", [] { text::setLanguage(6); }},
        {"the language back", [] { text::setLanguage(0); }},
    };
    for (const char* cls : {shell::cls::dryerPicture, shell::cls::rightStatusBar, shell::cls::customView}) {
        prepare("panel-live-one-module-running");
        std::unique_ptr<QWidget> w = showWindow(cls);
        deliverPaints();
        int shown = 0;
        for (const auto& c : changes) {
            const QImage before = onScreen(*w);
            c.change();
            // A new window has kept nothing: it builds its drawing from the state now.
            std::unique_ptr<QWidget> fresh = showWindow(cls);
            repaintedWhole(*fresh);
            const QImage want = repaintedWhole(*fresh);
            QMetaObject::invokeMethod(w.get(), "refreshChanged");
            deliverPaints();
            shown += want != before;
            EXPECT_EQ(renders::imageDifference(want, onScreen(*w)).toStdString(), "") << cls << ": " << c.what;
        }
        // Values, the language and its way back show in each window at least.
        EXPECT_GE(shown, 4) << cls;
        text::setLanguage(0);
    }
}

} // namespace

namespace {

// Stripes of colours, so that a blend over anything but black shows.
QImage stripes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    for (int x = 0; x < size.width(); x += 7)
        p.fillRect(x, 0, 3, size.height(), QColor(x % 256, 90, 255 - x % 256));
    return image;
}

screen::TextItem textItem(const QString& s, QRect rect, screen::FontSpec font, screen::Align align = screen::Align::left)
{
    screen::TextItem t;
    t.text = s;
    t.rect = rect;
    t.font = font;
    t.colour = QColor(255, 40, 0);
    t.align = align;
    return t;
}

// Texts of every kind: large faces (drawn through paths) and small ones, aligned,
// clipped, opaque and at a point.
std::vector<screen::TextItem> sampleTexts()
{
    const QString degrees = QStringLiteral("176") + QChar(0xB0) + QStringLiteral("F ");
    std::vector<screen::TextItem> v;
    v.push_back(textItem(degrees, QRect(150, 20, 250, 70), screen::tahoma(80, 700), screen::Align::centre));
    v.push_back(textItem(QStringLiteral("15.2"), QRect(10, 60, 140, 80), screen::tahoma(75, 900)));
    v.back().clip = true;
    v.push_back(textItem(QStringLiteral("W"), QRect(40, 30, 30, 40), screen::tahoma(90, 400), screen::Align::right));
    v.push_back(textItem(QStringLiteral("88"), QRect(200, 90, 1, 1), screen::tahoma(85, 700)));
    v.back().atPoint = true;
    v.push_back(textItem(QStringLiteral("12:05"), QRect(20, 100, 150, 60), screen::tahoma(70, 700), screen::Align::right));
    v.back().opaque = true;
    v.back().background = QColor(0, 0, 128);
    v.push_back(textItem(QStringLiteral("BURNER OFF"), QRect(0, 53, 150, 17), screen::tahoma(14, 700), screen::Align::centre));
    v.push_back(textItem(QStringLiteral("SP:  175 ") + QChar(0xB0) + QLatin1Char('F'), QRect(0, 15, 150, 40), screen::tahoma(30, 700),
                         screen::Align::centre));
    v.push_back(textItem(QStringLiteral("Tq"), QRect(300, 150, 40, 10), screen::tahoma(16, 400)));
    v.back().clip = true;
    return v;
}

TEST_F(PartialRepaint, ALargeTextBlendedFromItsTileIsTheTextDrawnItself)
{
    prepare("plenum-2");
    int large = 0;
    for (const screen::TextItem& t : sampleTexts()) {
        if (!screen::drawnThroughPaths(t))
            continue;
        ++large;
        for (const QPoint at : {QPoint(0, 0), QPoint(3, 17), QPoint(240, 265)}) {
            // Drawn itself first, then its tile: Qt draws a large face a shade apart
            // depending on what it drew last, so nothing comes between the two.
            screen::clearTextTiles();
            QImage expected = stripes(QSize(640, 480));
            {
                QPainter p(&expected);
                p.translate(at);
                screen::drawTextItself(p, t);
            }
            const int drawn = screen::textTilesKept().drawn;
            // Under a clip that cuts through the text, the tile gives the same pixels
            // inside it and leaves the rest alone.
            const QRect clip = QRect(at + t.rect.topLeft() + QPoint(9, 11), QSize(61, 33));
            QImage clipped = stripes(QSize(640, 480));
            QImage image = stripes(QSize(640, 480));
            for (QImage* target : {&image, &clipped}) {
                QPainter p(target);
                if (target == &clipped)
                    p.setClipRect(clip);
                p.translate(at);
                screen::paintText(p, t);
            }
            EXPECT_EQ(screen::textTilesKept().drawn, drawn + 1) << t.text.toStdString() << ": one tile for both paints";
            EXPECT_EQ(renders::imageDifference(expected, image).toStdString(), "") << t.text.toStdString() << " at " << at.x();
            QImage want = stripes(QSize(640, 480));
            {
                QPainter p(&want);
                p.drawImage(clip.topLeft(), expected, clip);
            }
            EXPECT_EQ(renders::imageDifference(want, clipped).toStdString(), "") << t.text.toStdString() << " clipped";
        }
    }
    EXPECT_EQ(large, 5);
}

TEST_F(PartialRepaint, ATextChangesPixelsInsideItsExtentAndItsExtentHugsThem)
{
    prepare("plenum-2");
    // Drawn well inside the image, so that no pixel of the text falls outside it.
    const QPoint at(100, 100);
    for (const screen::TextItem& t : sampleTexts()) {
        const QImage before = stripes(QSize(640, 480));
        QImage after = before;
        {
            QPainter p(&after);
            p.translate(at);
            screen::paintText(p, t);
        }
        QRect changed;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        const QRect extent = screen::extent(t).translated(at);
        EXPECT_TRUE(extent.contains(changed)) << t.text.toStdString();
        // A pixel of room on each side, no more: a neighbour's change does not reach it.
        EXPECT_EQ(extent, changed.adjusted(-1, -1, 1, 1)) << t.text.toStdString();
    }
}

TEST_F(PartialRepaint, AChangedStateLineRepaintsNeitherTemperatureBesideIt)
{
    prepare("plenum-2");
    const screen::DrawList before = screens::plenumViewDrawing(dryerState(), si());
    // Plenum 2's fan/heater reports its fan running: only its state line changes.
    dryerState().status[dryer::off::fanHeaterEntry(dryer::off::fanHeaterInfo143, 2, 1)].store(0x01);
    const screen::DrawList after = screens::plenumViewDrawing(dryerState(), si());
    ASSERT_EQ(before.texts.size(), after.texts.size());
    int changedTexts = 0;
    for (size_t i = 0; i < after.texts.size(); ++i)
        changedTexts += before.texts[i] == after.texts[i] ? 0 : 1;
    ASSERT_EQ(changedTexts, 1);
    const QRect area(0, 20, 400, 155);
    const QRegion region = screen::changedRegion(before, after, area);
    EXPECT_FALSE(region.isEmpty());
    int temperatures = 0;
    for (const screen::TextItem& t : after.texts) {
        if (t.font.height != 80)
            continue;
        ++temperatures;
        EXPECT_FALSE(region.intersects(screen::extent(t).translated(area.topLeft()))) << t.text.toStdString();
    }
    EXPECT_EQ(temperatures, 2);
}

TEST_F(PartialRepaint, KeptTextTilesStayWithinTheirRoom)
{
    prepare("plenum-2");
    screen::clearTextTiles();
    const int drawn = screen::textTilesKept().drawn;
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter p(&image);
    // A temperature running through many values, as over a day of drying.
    for (int v = 0; v < 400; ++v) {
        screen::paintText(p, textItem(QString::number(v) + QStringLiteral(" ") + QChar(0xB0) + QLatin1Char('F'), QRect(150, 0, 250, 70),
                                      screen::tahoma(80, 700), screen::Align::centre));
        ASSERT_LE(screen::textTilesKept().bytes, screen::kTextTileRoom);
    }
    EXPECT_EQ(screen::textTilesKept().drawn - drawn, 400);
    EXPECT_LT(screen::textTilesKept().tiles, 400);
    // The newest value is still kept: drawing it again draws no tile.
    screen::paintText(p, textItem(QStringLiteral("399 ") + QChar(0xB0) + QLatin1Char('F'), QRect(150, 0, 250, 70), screen::tahoma(80, 700),
                                  screen::Align::centre));
    EXPECT_EQ(screen::textTilesKept().drawn - drawn, 400);
}

} // namespace

namespace {

struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(PartialRepaint, ARefreshWithNothingChangedPaintsNothing)
{
    for (const char* cls : {shell::cls::dryerPicture, shell::cls::rightStatusBar, shell::cls::warning, shell::cls::customView,
                            shell::cls::batchDrying, shell::cls::averageValues}) {
        prepare("panel-live-warning");
        std::unique_ptr<QWidget> w = showWindow(cls);
        deliverPaints();
        PaintCount count;
        w->installEventFilter(&count);
        for (int tick = 0; tick < 3; ++tick) {
            QMetaObject::invokeMethod(w.get(), "refreshChanged");
            deliverPaints();
        }
        EXPECT_EQ(count.paints, 0) << cls;
        // The picture's running fans move on the next animation step: that is painted.
        if (std::string_view(cls) == shell::cls::dryerPicture) {
            change();
            QMetaObject::invokeMethod(w.get(), "refreshChanged");
            deliverPaints();
            EXPECT_GT(count.paints, 0) << cls;
        }
    }
}

} // namespace
