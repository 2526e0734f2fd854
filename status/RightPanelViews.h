#pragma once
// The plenum view (CUSTOM_VIEW_WINDOW) and the batch drying view (BATCH_DRYING_WINDOW)
// of the main screen's right-hand panel, and the small drawing vocabulary that they
// and the setpoint screens share.
//
// Every screen here keeps "what to show" (a function from DryerState to a DrawList)
// apart from "how to draw it" (paintDrawList), so the rules are tested as tables.
#include "DryerState.h"
#include "Fonts.h"
#include "WindowMetrics.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPushButton;

namespace screens {

// ---------------------------------------------------------------------------------
// Drawing vocabulary

// Face (Tahoma or the default), cell height in pixels and weight (100 to 900).
struct FontSpec {
    bool tahomaFace = false; // a flag, not a name: specs compare by value
    int pixelHeight = 13;
    int weight = 400;
    bool operator==(const FontSpec&) const = default;
};
constexpr FontSpec tahoma(int height, int weight) { return FontSpec{true, height, weight}; }
constexpr FontSpec defaultFace(int height, int weight) { return FontSpec{false, height, weight}; }

// Heights are cell heights, as the panel gives them (the screens' shared fonts).
inline QFont makeFont(const FontSpec& font)
{
    return font.tahomaFace ? pictures::tahomaFont(font.pixelHeight, font.weight)
                     : pictures::defaultFaceFont(font.pixelHeight, font.weight);
}

inline QColor rgb(unsigned value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

// A rectangle written as left, top, right, bottom.
constexpr QRect ltrb(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

enum class Align : uint8_t { left, centre, right };

struct TextItem {
    QString text;
    int stringNumber = 0; // the language text it came from, 0 for a text of the program
    QRect rect;           // for atPoint, only the top-left corner counts
    FontSpec font;
    QColor colour;
    Align align = Align::left;
    bool atPoint = false; // drawn from a point, like a text cell at (x, y)
    bool opaque = false;  // the text cell is filled with `background` first
    QColor background;
};

struct LineItem {
    QPoint from, to;
    int width = 1;
    QColor colour;
};

struct BoxItem {
    QRect rect;
    QColor colour;
};

struct DrawList {
    QColor fill;  // invalid: nothing is filled
    std::vector<BoxItem> boxes; // filled rectangles, drawn before the texts
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;

    TextItem& text(const QString& s, int stringNumber, const QRect& rect, const FontSpec& font,
                   const QColor& colour, Align align = Align::left)
    {
        texts.push_back(TextItem{s, stringNumber, rect, font, colour, align, false, false, QColor()});
        return texts.back();
    }
    TextItem& textAt(const QString& s, int stringNumber, QPoint at, const FontSpec& font,
                     const QColor& colour)
    {
        texts.push_back(
            TextItem{s, stringNumber, QRect(at, QSize(1, 1)), font, colour, Align::left, true, false, QColor()});
        return texts.back();
    }
    void box(const QRect& rect, const QColor& colour) { boxes.push_back(BoxItem{rect, colour}); }
    void line(QPoint from, QPoint to, int width, const QColor& colour)
    {
        lines.push_back(LineItem{from, to, width, colour});
    }

    // The items drawn from a given language text (tests).
    std::vector<const TextItem*> withString(int number) const
    {
        std::vector<const TextItem*> found;
        for (const TextItem& t : texts)
            if (t.stringNumber == number)
                found.push_back(&t);
        return found;
    }
    const TextItem* findText(const QString& s) const
    {
        for (const TextItem& t : texts)
            if (t.text == s)
                return &t;
        return nullptr;
    }
};

// Draws a list into `area` (the window's client area): fill, boxes, texts in order,
// then lines.
// Texts are not clipped to their rectangles: a value in a large font stays readable
// even where it is wider than the box the layout gave it.
inline void paintDrawList(QPainter& p, const DrawList& list, const QRect& area)
{
    p.save();
    p.translate(area.topLeft());
    if (list.fill.isValid())
        p.fillRect(QRect(QPoint(0, 0), area.size()), list.fill);
    for (const BoxItem& b : list.boxes)
        p.fillRect(b.rect, b.colour);
    for (const TextItem& t : list.texts) {
        if (t.text.isEmpty())
            continue;
        const QFont font = makeFont(t.font);
        p.setFont(font);
        const QFontMetrics fm(font);
        QRect box = t.rect;
        int flags = Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
        if (t.atPoint) {
            box = QRect(t.rect.topLeft(), QSize(fm.horizontalAdvance(t.text), fm.height()));
            flags |= Qt::AlignLeft;
        } else {
            flags |= t.align == Align::left ? Qt::AlignLeft : t.align == Align::right ? Qt::AlignRight : Qt::AlignHCenter;
        }
        if (t.opaque)
            p.fillRect(p.boundingRect(box, flags, t.text), t.background);
        p.setPen(t.colour);
        p.drawText(box, flags, t.text);
    }
    for (const LineItem& l : list.lines) {
        p.setPen(QPen(l.colour, l.width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(l.from, l.to);
    }
    p.restore();
}

// The caption bar that a captioned child window draws along its top edge.
inline void drawCaptionBar(QPainter& p, int width, const QString& caption)
{
    const QRect bar(0, 0, width, platform::kCaptionBarHeight);
    p.fillRect(bar, QColor(0x00, 0x00, 0x80));
    p.setPen(Qt::white);
    p.setFont(makeFont(tahoma(13, 700)));
    p.drawText(bar.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}

// A language text, or the program's own wording when the card has none for it.
QString textOr(int number, const char* fallback);
// The degree sign, code 176.
inline QChar degreeSign() { return QChar(0xB0); }
// "%d%cF", "%d %cF " and the like: a whole-degree value and its unit letter.
inline QChar unitLetter(bool si) { return si ? QLatin1Char('C') : QLatin1Char('F'); }
// The value shown for a temperature in whole degrees F: converted when si is set.
inline int shownDegrees(int fahrenheit, bool si) { return si ? dryer::fahrenheitToCelsius(fahrenheit) : fahrenheit; }
// The object name of a control: its id in decimal.
inline QString controlName(int id) { return QString::number(id); }

// ---------------------------------------------------------------------------------
// Plenum view (CUSTOM_VIEW_WINDOW)

// 0 draws nothing but the background; otherwise 1, 2, 3, 4 or 6 plenums.
int plenumLayout(const dryer::DryerState& s);

struct StateLine {
    int stringNumber;
    QColor colour;
};
// The one-line state of fan/heater n (1 to 6). The bit form serves the layouts for one
// to three plenums; the value form (four and six) tests the temperature instead of the
// two sensor bits.
StateLine plenumStateLine(const dryer::DryerState& s, int n, bool valueForm);

// Everything the plenum view draws in its client area (400 x 155), texts resolved.
DrawList plenumViewDrawing(const dryer::DryerState& s, bool siUnits);

class PlenumView : public QWidget {
public:
    explicit PlenumView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// ---------------------------------------------------------------------------------
// Batch drying view (BATCH_DRYING_WINDOW)

enum class BatchButton : uint8_t { hiHeat, loHeat, dry, cool, unload };
constexpr int kBatchButtonIds[5] = {0x905F, 0x9060, 0x905E, 0x9061, 0x9062};

struct BatchButtonVisibility {
    bool hiHeat, loHeat, dry, cool, unload;
    bool operator==(const BatchButtonVisibility&) const = default;
};
BatchButtonVisibility batchButtonVisibility(uint8_t dryingMode, uint8_t modeBits257);

// True when timer 1 shows the averaging text instead of its remaining time.
bool batchAveraging(const dryer::DryerState& s);
// Everything the batch view draws in its client area (400 x 185), texts resolved.
DrawList batchViewDrawing(const dryer::DryerState& s);

// One batch timer: the button(s) that edit it, its bytes and the editor's limits.
struct BatchTimer {
    int remaining; // offset of the running value (minutes, seconds)
    int setpoint;  // offset of the setpoint
    dryer::Item setpointItem;
    dryer::Item remainingItem;
    uint8_t maxMinutes, defaultMinutes;
};
// Timers 1, 4, 2 and 3 in the order of the stage buttons (dry/high heat, low heat,
// cool, unload).
extern const std::array<BatchTimer, 4> kBatchTimers;

// The stage-hold rule of the 1 s tick: one counter per stage button, starting at 1.
// A button held through two consecutive ticks asks once, and again every second tick
// while it stays held.
struct StageHoldCounters {
    std::array<int, 4> counter{1, 1, 1, 1};
    // One tick for stage button `row` (0 dry/high heat, 1 low heat, 2 cool, 3 unload):
    // returns true when its question is due now.
    bool step(size_t row, bool held);
};

class BatchWindow : public QWidget {
public:
    explicit BatchWindow(QWidget* parent = nullptr);
    ~BatchWindow() override;

    // The stage-button update: shows and hides the five buttons by the drying mode.
    // Called by the right-panel refresh and when the decoder sees the mode change.
    void updateStageButtons();
    // The batch stage prompts (runStagePrompts below) with this window's own counters.
    void runStagePrompts();
    // The timer button command: opens the timer editor for the button's timer (through
    // the editor installed with setBatchTimerEditor).
    void editTimer(BatchButton button);

    QPushButton* button(BatchButton b) const { return buttons_[static_cast<int>(b)]; }
    const StageHoldCounters& holdCounters() const { return hold_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QPushButton*, 5> buttons_{};
    QPointer<QObject> watchedWindow_;
    StageHoldCounters hold_;
};

// The timer editor lives with the setpoint screens, above this folder; they install
// it here: called with the batch window as parent and the timer to edit.
using BatchTimerEditor = std::function<void(QWidget* parent, const BatchTimer& timer)>;
void setBatchTimerEditor(BatchTimerEditor editor);

// The window created by the main window, or null.
BatchWindow* batchWindow();
// The decoder's and the right-panel refresh's entry: updates the stage buttons of the
// batch window if it exists.
void updateBatchStageButtons();
// The batch stage prompts of the 1 s tick, over the window that holds the stage
// buttons (found by their ids) and with the tick's hold counters: asks to restart a
// stage whose button is held and queues the restart on Yes. Nothing while the window
// is hidden or while one of these questions is open.
void runStagePrompts(QWidget* batchWindow, StageHoldCounters& counters);
// The same over the batch window, with its own counters.
void runBatchStagePrompts();

// Factories for the main window: created hidden, with their class names as object
// names and their rectangles on the panel.
PlenumView* createPlenumView(QWidget* mainWindow);
BatchWindow* createBatchWindow(QWidget* mainWindow);

} // namespace screens
