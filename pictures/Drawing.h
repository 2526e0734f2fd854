#pragma once
// Drawing routines of the program's pictures (internal to this folder).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace pictures::draw {

namespace colour {
inline const QColor outline{0x26, 0x2A, 0x2F};
inline const QColor steelLight{0xD2, 0xD7, 0xDC};
inline const QColor steel{0xA8, 0xB0, 0xB8};
inline const QColor steelDark{0x6C, 0x74, 0x7C};
inline const QColor face{0xC6, 0xCC, 0xD2};
inline const QColor screen{0x80, 0x88, 0x90};
inline const QColor screenHole{0x3E, 0x44, 0x4A};
inline const QColor drivePlate{0x3A, 0x40, 0x47};
inline const QColor hopperDark{0x2A, 0x2E, 0x33};
inline const QColor grain{0xE0, 0xA9, 0x3E};
inline const QColor grainDark{0xA8, 0x74, 0x22};
inline const QColor warningGrey{0x64, 0x64, 0x64};
} // namespace colour

enum class FanState { off, running, highFire, lowFire };

// A self-contained fan/heater unit filling the whole image.
void fanHeater(QPainter& p, QSize size, FanState state, int frame);
// A drive pulley on its plate.
void augerWheel(QPainter& p, QSize size, int frame);
// A fluted meter roll in its housing.
void meterRoll(QPainter& p, QSize size, int frame);

struct TowerGeometry {
    QSize size;
    double axis;
    double bodyLeft, bodyRight;
    int bodyTop, bodyBottom;
    int modules;
    int seams[2];
    QRect topWheel, bottomWheel, rollLeft, rollRight;
    int sensorY;
    bool ladder;
};
const TowerGeometry& oneModuleGeometry();
const TowerGeometry& twoModuleGeometry();
const TowerGeometry& threeModuleGeometry();
void tower(QPainter& p, const TowerGeometry& g);

// The round bin without its moving parts, and the tiles cut from it.
const QImage& roundBinBackground();
void binFlame(QPainter& p, QSize size, int frame);
void binFanHousing(QPainter& p, QSize size, int frame);
void binFillSpout(QPainter& p, QSize size, int frame);
void binHopper(QPainter& p, QSize size, int frame);
void binUnloadAuger(QPainter& p, QSize size, int frame);
void lamp(QPainter& p, QSize size, bool red);
void arrow(QPainter& p, QSize size, bool red);

void badgeA(QPainter& p, QSize size, bool darkGround);
void badgeB(QPainter& p, QSize size, bool darkGround);
void telephone(QPainter& p, QSize size);

void terminalScreen(QPainter& p, QSize size);
void dryerSmall(QPainter& p, QSize size);
void warningTriangle(QPainter& p, QSize size);
// A light raised button face with its bevel, filling the image.
void raisedFace(QPainter& p, QSize size);
void qsFace(QPainter& p, QSize size);
// A wide raised button face with two lines of lettering.
void labelFace(QPainter& p, QSize size, const char* firstLine, const char* secondLine, const QColor& ink);
// The language button of the extended setup menu: a globe.
void languageButton(QPainter& p, QSize size);
// A radio mark on the dialog grey.
void radioMark(QPainter& p, QSize size, bool on, bool enabled);
void defaultsDipswitch(QPainter& p, QSize size);

// Shared helpers.
void flame(QPainter& p, QRectF box, double scale, int frame);
QLinearGradient cylinderGradient(double left, double right, const QColor& base);

} // namespace pictures::draw
