/*
 * Turns the dryer's status image into the JSON object that describes its present state.
 * liveStateJson gathers the inputs: a private copy of the image, the units flag and a LinkView
 * made by linkView from the link's counters. It hands them to stateJson, which reads the dryer's
 * values only through its arguments, so a caller can also pass a snapshot of its own. Wording
 * comes from the same view functions and text tables the screens use.
 */
#include "remote/State.h"

#include "screen/Helpers.h"
#include "logs/ShutdownHistory.h"

#include "link/DryerState.h"
#include "status/PlenumView.h"
#include "status/StatusBarView.h"
#include "text/Text.h"
#include "status/WarningView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace remote {

namespace off = dryer::off;

namespace {

QJsonValue degrees(int fahrenheit, bool si) { return screen::shownDegrees(fahrenheit, si); }
QJsonValue tenthsValue(int tenths) { return tenths / 10.0; }

// The texts of a drawing joined in their order, without the blanks around them.
QString drawnText(const screen::DrawList& d)
{
    // Blank items are dropped before joining, so they leave no double spaces in the result.
    QStringList parts;
    for (const screen::TextItem& t : d.texts)
        if (!t.text.trimmed().isEmpty())
            parts << t.text.trimmed();
    return parts.join(QLatin1Char(' '));
}

QString utcText(int64_t utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

QJsonObject stateJson(const dryer::DryerState& s, const LinkView& link, bool si)
{
    QJsonObject o;
    o[QStringLiteral("units")] = si ? QStringLiteral("C") : QStringLiteral("F");
    o[QStringLiteral("time")] = utcText(link.nowUtcMs);

    // The three readings lie two bytes apart, hence the step of 2 * i.
    QJsonArray grain;
    for (int i = 0; i < 3; ++i)
        grain.append(degrees(s.tempF(off::grainTemp + 2 * i), si));
    o[QStringLiteral("grainTemperatures")] = grain;
    // The raw word is signed tenths of a degree Fahrenheit: 0xFFF6 becomes -10, so -1.0. Without
    // the cast it would read as 6552.6. The Celsius conversion also yields tenths, so both
    // branches divide by 10.
    o[QStringLiteral("dischargeGrainTemperature")] =
        si ? screen::tenthsFahrenheitToCelsius(static_cast<int16_t>(s.be16(off::dischargeGrainTemp))) / 10.0
           : static_cast<int16_t>(s.be16(off::dischargeGrainTemp)) / 10.0;

    // Moisture travels in tenths too: a raw 155 is given as 15.5.
    QJsonObject moisture;
    moisture[QStringLiteral("in")] = tenthsValue(s.be16(off::moistureIn));
    moisture[QStringLiteral("out")] = tenthsValue(s.be16(off::moistureOut));
    moisture[QStringLiteral("setpoint")] = tenthsValue(s.be16(off::moistureSetpoint));
    o[QStringLiteral("moisture")] = moisture;

    // The plenums the plenum view shows (the count byte is a code: 0 one plenum, 1 two,
    // 2 three, 3 four, 4 six; a round bin has one).
    const int count = screens::plenumLayout(s);
    const bool valueForm = count >= 4;
    QJsonArray plenums;
    // Plenums are numbered from 1, both in the answer and in the calls that look up their entries.
    for (int n = 1; n <= count; ++n) {
        QJsonObject p;
        p[QStringLiteral("number")] = n;
        p[QStringLiteral("temperature")] = degrees(s.tempF(off::fanHeaterEntry(off::plenumTemp, n, 2)), si);
        p[QStringLiteral("setpoint")] = degrees(s.tempF(off::fanHeaterEntry(off::plenumSetpoint, n, 2)), si);
        const screens::StateLine line = screens::plenumStateLine(s, n, valueForm);
        p[QStringLiteral("burner")] = screen::T(line.stringNumber).trimmed();
        p[QStringLiteral("burnerMode")] = s.u8(off::fanHeaterEntry(off::burnerMode, n, 1));
        plenums.append(p);
    }
    o[QStringLiteral("plenums")] = plenums;

    o[QStringLiteral("statusBar")] = drawnText(status::statusBarView(s, si, true).drawing);

    const int node = s.u8(off::warningNode);
    const int code = s.u8(off::warningCode);
    QJsonObject warning;
    warning[QStringLiteral("active")] = status::warningPresent(s);
    // The details exist only while a warning is active, so a reader has to test "active" before
    // using them.
    if (status::warningPresent(s)) {
        warning[QStringLiteral("node")] = node;
        warning[QStringLiteral("code")] = code;
        warning[QStringLiteral("nodeName")] = logs::shutdownNodeName(node);
        warning[QStringLiteral("text")] = text::fetchWarningText(node, code).trimmed();
        warning[QStringLiteral("headline")] = screen::T(330).trimmed();
    }
    o[QStringLiteral("warning")] = warning;

    QJsonObject l;
    l[QStringLiteral("state")] = link.lost ? QStringLiteral("lost") : QStringLiteral("ok");
    if (link.lost)
        l[QStringLiteral("text")] = QString::fromLatin1(status::kLostConnectionTitle).trimmed();
    // A negative age means no good frame yet: the time is then null and the seconds key is left
    // out. An age of 1500 gives 1.5 seconds and a time 1500 ms before nowUtcMs.
    if (link.lastGoodFrameAgeMs >= 0) {
        l[QStringLiteral("lastGoodFrame")] = utcText(link.nowUtcMs - link.lastGoodFrameAgeMs);
        l[QStringLiteral("secondsSinceLastGoodFrame")] = link.lastGoodFrameAgeMs / 1000.0;
    } else {
        l[QStringLiteral("lastGoodFrame")] = QJsonValue::Null;
    }
    o[QStringLiteral("link")] = l;
    o[QStringLiteral("alarm")] = link.lost || status::warningPresent(s);
    return o;
}

// The age is measured on the steady clock, so setting the wall clock does not change it; stateJson
// derives the frame's wall time from it. A stored time of 0 means no frame and gives -1, and the
// clamp at 0 keeps a real age from turning negative and being taken for that.
LinkView linkView(const dryer::LinkState& link, int64_t nowUtcMs)
{
    LinkView lv;
    lv.lost = status::linkLost(link);
    const int64_t last = link.lastGoodFrameMs.load(std::memory_order_relaxed);
    lv.lastGoodFrameAgeMs = last > 0 ? std::max<int64_t>(0, dryer::steadyMs() - last) : -1;
    lv.nowUtcMs = nowUtcMs;
    return lv;
}

QJsonObject liveStateJson()
{
    // One copy of the status image, so that one answer never mixes two frames' values
    // half-way.
    dryer::DryerState snapshot;
    const dryer::DryerState& live = dryer::dryerState();
    // Copied element by element through atomic loads and stores. stateJson tests for a warning
    // more than once, and on this copy those tests see the same bytes.
    for (size_t i = 0; i < dryer::kImageSize; ++i)
        snapshot.status[i].store(live.status[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    const bool si = dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    return stateJson(snapshot, linkView(dryer::linkState(), QDateTime::currentMSecsSinceEpoch()), si);
}

} // namespace remote
