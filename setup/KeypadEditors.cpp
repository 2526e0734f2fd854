#include "setup/KeypadEditors.h"

#include "screen/MessageBox.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>

namespace setup {

using screen::Align;
using screen::DrawList;
using screen::textOr;
using screen::colour::silver;
using screen::colour::violetBlue;

// ---------------------------------------------------------------------------------
// Drawings

DrawList timerEditorDrawing(const TimerEditRequest& r)
{
    DrawList d;
    d.box(kValueRect, screen::colour::black);
    d.text(QString::asprintf(" %03d : %02d ", r.leftValue, r.rightValue), 0, kValueRect,
           screen::defaultFace(60, 900), violetBlue, Align::right);
    // Each limit line is 21 characters wide; the trailing blanks wipe a longer text.
    auto limit = [&](int y, int stringNumber, const char* fallback, const char* tail, int left, int right) {
        QString line = textOr(stringNumber, fallback) + QString::asprintf(" = %02d:%02d", left, right) +
                       QString::fromLatin1(tail);
        screen::TextItem& t =
            d.textAt(line.left(21), stringNumber, QPoint(410, y), screen::defaultFace(15, 400), screen::colour::black);
        t.opaque = true;
        t.background = silver;
    };
    limit(50, 55, "DEFAULT", "            ", r.leftDefault, r.rightDefault);
    limit(65, 356, "MAXIMUM", "           ", r.leftMax, r.rightMax);
    limit(80, 357, "MINIMUM", "            ", r.leftMin, r.rightMin);
    return d;
}

DrawList temperatureEditorDrawing(const TemperatureEditRequest& r, bool siUnits)
{
    DrawList d;
    d.box(kValueRect, screen::colour::black);
    // The working value is shown as it is: in SI units it already is degrees C.
    d.text(QString::asprintf(" %03d ", r.value) + screen::degreeSign() + screen::unitLetter(siUnits) +
               QLatin1Char(' '),
           0, kValueRect, screen::defaultFace(60, 900), violetBlue, Align::right);
    return d;
}

QPoint dialogPosition(const QWidget* parent, const QSize& size)
{
    return platform::dialogPositionOver(parent, size);
}

// ---------------------------------------------------------------------------------
// Common dialog

KeypadDialog::KeypadDialog(QWidget* parent, int dialogId) : QDialog(parent)
{
    setObjectName(QString::number(dialogId));
    setModal(true);
    platform::makePanelDialog(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, silver);
    pal.setColor(QPalette::Button, silver);
    setPalette(pal);
    setAutoFillBackground(true);
}

QPushButton* KeypadDialog::key(int id) const
{
    return findChild<QPushButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

void KeypadDialog::createKeys(const KeyDef* defs, int count)
{
    for (int i = 0; i < count; ++i) {
        const KeyDef& def = defs[i];
        auto* b = new QPushButton(QString::fromLatin1(def.label), this);
        b->setObjectName(screen::controlName(def.id));
        b->setGeometry(platform::belowCaption(platform::dluRect(def.x, def.y, def.w, def.h)));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFont(screen::fontFor(screen::defaultFace(14, 700)));
        const int id = def.id;
        // A key acts when the finger touches it. The command runs after the press has
        // been delivered, so that a box or the closing of the dialog does not happen
        // inside the button's own press handling.
        connect(b, &QPushButton::pressed, this, [this, id] {
            QTimer::singleShot(0, this, [this, id] {
                if (QPushButton* k = key(id); k && (id == timerKey::accept || id == temperatureKey::accept))
                    k->setDown(false);
                command(id);
            });
        });
    }
}

void KeypadDialog::warnOutOfRange()
{
    screen::ask(this, {QStringLiteral("WARNING!"), QStringLiteral("The value entered is out of range."), QMessageBox::Ok,
                       QMessageBox::NoIcon, QStringLiteral("WARNING!")});
}

void KeypadDialog::valueChanged()
{
    // The value is drawn unclipped in a large font and may reach left of its box.
    update(platform::belowCaption(kValueRect.adjusted(-kValueRect.left(), 0, 0, 0)));
}

void KeypadDialog::setLabels(std::initializer_list<std::pair<int, int>> idAndString)
{
    for (const auto& [id, number] : idAndString) {
        if (QPushButton* b = key(id)) {
            const QString t = text::fetchText(number);
            if (!t.isEmpty())
                platform::setPlainButtonText(b, t);
        }
    }
}

// ---------------------------------------------------------------------------------
// Timer editor, dialog 165

namespace {

constexpr KeypadDialog::KeyDef kTimerKeys[] = {
    {1070, "7", 7, 82, 31, 24},    {1075, "8", 44, 82, 31, 24},   {1077, "9", 82, 82, 31, 24},
    {1069, "4", 7, 111, 31, 24},   {1074, "5", 44, 111, 31, 24},  {1076, "6", 82, 111, 31, 24},
    {1068, "1", 7, 140, 31, 24},   {1071, "2", 44, 140, 31, 24},  {1072, "3", 81, 140, 31, 24},
    {1046, "0", 7, 170, 31, 24},   {1073, "DELETE", 44, 170, 69, 24},
    {1081, "7", 211, 82, 31, 24},  {1086, "8", 248, 82, 31, 24},  {1088, "9", 286, 81, 31, 24},
    {1080, "4", 211, 111, 31, 24}, {1085, "5", 248, 111, 31, 24}, {1087, "6", 286, 111, 31, 24},
    {1079, "1", 211, 140, 31, 24}, {1082, "2", 248, 140, 31, 24}, {1083, "3", 285, 140, 31, 24},
    {1078, "0", 211, 170, 31, 24}, {1084, "DELETE", 248, 170, 69, 24},
    {1066, "DEFAULT", 125, 82, 72, 32}, {1090, "ACCEPT", 125, 122, 72, 32}, {1089, "CANCEL", 126, 162, 72, 32},
};

constexpr KeypadDialog::KeyDef kTemperatureKeys[] = {
    {1005, "7", 7, 73, 50, 29},   {1010, "8", 66, 73, 50, 29},  {1012, "9", 125, 73, 50, 29},
    {1004, "4", 7, 111, 50, 29},  {1009, "5", 66, 111, 50, 29}, {1011, "6", 125, 110, 50, 29},
    {1003, "1", 7, 148, 50, 29},  {1007, "2", 65, 148, 50, 29}, {1008, "3", 125, 147, 50, 29},
    {1002, "0", 7, 184, 50, 29},  {1006, "DELETE", 66, 184, 110, 29},
    {1015, "CLEAR", 206, 73, 64, 29},   {1014, "DEFAULT", 206, 109, 64, 29},
    {1013, "ACCEPT", 206, 146, 64, 29}, {1001, "CANCEL", 206, 184, 64, 29},
};

int digitOf(const int (&ids)[10], int id)
{
    for (int d = 0; d < 10; ++d)
        if (ids[d] == id)
            return d;
    return -1;
}

} // namespace

TimerEditor::TimerEditor(QWidget* parent, const TimerEditRequest& request) : KeypadDialog(parent, 165), r_(request)
{
    setWindowTitle(QStringLiteral("MODIFYING TIMER SETPOINT - 21"));
    setFixedSize(platform::withCaption(platform::dluSize(324, 201)));
    createKeys(kTimerKeys, static_cast<int>(std::size(kTimerKeys)));
}

void TimerEditor::command(int id)
{
    if (int d = digitOf(timerKey::leftDigit, id); d >= 0) {
        timerDigit(r_, TimerField::left, d);
    } else if (int d = digitOf(timerKey::rightDigit, id); d >= 0) {
        timerDigit(r_, TimerField::right, d);
    } else if (id == timerKey::leftDelete) {
        timerDelete(r_, TimerField::left);
    } else if (id == timerKey::rightDelete) {
        timerDelete(r_, TimerField::right);
    } else if (id == timerKey::defaults) {
        timerDefault(r_);
    } else if (id == timerKey::accept) {
        if (!acceptTimer(r_, dryer::dryerState()))
            warnOutOfRange();
        done(timerKey::accept);
        return;
    } else if (id == timerKey::cancel) {
        done(timerKey::cancel);
        return;
    } else {
        return;
    }
    valueChanged();
}

void TimerEditor::paintEvent(QPaintEvent*)
{
    setWindowTitle(textOr(355, "MODIFYING TIMER SETPOINT - 21"));
    setLabels({{timerKey::defaults, 55}, {timerKey::accept, 4}, {timerKey::cancel, 10}, {timerKey::leftDelete, 141},
               {timerKey::rightDelete, 141}});
    QPainter p(this);
    screen::paint(p, timerEditorDrawing(r_), platform::clientRect(this));
}

// ---------------------------------------------------------------------------------
// Temperature editor, dialog 101

TemperatureEditor::TemperatureEditor(QWidget* parent, const TemperatureEditRequest& request)
    : KeypadDialog(parent, 101), r_(request), si_(dryer::decoderState().siUnits.load() != 0)
{
    r_.value = temperatureOpeningValue(request.value, si_);
    setWindowTitle(QStringLiteral("Modifying Temperature Setpoint - 22"));
    setFixedSize(platform::withCaption(platform::dluSize(277, 220)));
    createKeys(kTemperatureKeys, static_cast<int>(std::size(kTemperatureKeys)));
}

void TemperatureEditor::command(int id)
{
    if (int d = digitOf(temperatureKey::digit, id); d >= 0) {
        temperatureDigit(r_, d);
    } else if (id == temperatureKey::del) {
        temperatureDelete(r_);
    } else if (id == temperatureKey::clear) {
        temperatureClear(r_);
    } else if (id == temperatureKey::defaults) {
        temperatureDefault(r_, si_);
    } else if (id == temperatureKey::accept) {
        if (!acceptTemperature(r_, si_, dryer::dryerState()))
            warnOutOfRange();
        done(temperatureKey::accept);
        return;
    } else if (id == temperatureKey::cancel) {
        done(temperatureKey::cancel);
        return;
    } else {
        return;
    }
    valueChanged();
}

void TemperatureEditor::paintEvent(QPaintEvent*)
{
    setWindowTitle(textOr(142, "Modifying Temperature Setpoint - 22"));
    setLabels({{temperatureKey::defaults, 55}, {temperatureKey::accept, 4}, {temperatureKey::cancel, 10},
               {temperatureKey::del, 141}, {temperatureKey::clear, 99}});
    QPainter p(this);
    screen::paint(p, temperatureEditorDrawing(r_, si_), platform::clientRect(this));
}

int openTimerEditor(QWidget* parent, const TimerEditRequest& request)
{
    TimerEditor editor(parent, request);
    return editor.exec() == timerKey::accept ? timerKey::accept : timerKey::cancel;
}

int openTemperatureEditor(QWidget* parent, const TemperatureEditRequest& request)
{
    TemperatureEditor editor(parent, request);
    return editor.exec() == temperatureKey::accept ? temperatureKey::accept : temperatureKey::cancel;
}

} // namespace setup
