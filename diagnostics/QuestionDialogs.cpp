/*
 * Builds and runs the Yes/No/CANCEL questions of the diagnostics screens. A dialog id picks a row
 * of one table, which gives the size, the controls and the button ids. A rules function adds the
 * behaviour as callables: one makes the view, the others act on Yes and, where given, on No.
 * QuestionDialog hands both to the shared question logic, and the run functions tie the rules to
 * the live dryer state and execute the dialog. The callables hold references to that state, so it
 * must outlive the dialog.
 */
#include "diagnostics/Diagnostics.h"

#include "link/DryerState.h"
#include "screen/Helpers.h"

#include <memory>

namespace diagnostics {

using dryer::dryerState;

// Shared by the view and Yes callables of airSwitchRules, which sets it back to 0 for each new
// dialog.
uint8_t airSwitchConfirm = 0;

namespace {

// clang-format off
constexpr ControlDef kBatchCounterTemplate[] = {
    {1392, Kind::label,  "Do you wish to clear the batch counter?", 12, 10, 276, 40},
    {1393, Kind::button, "Yes",     25, 60, 70, 22},
    {1394, Kind::button, "No",     115, 60, 70, 22},
    {1395, Kind::button, "CANCEL", 205, 60, 70, 22},
};
constexpr ControlDef kCycledSamplerTemplate[] = {
    {1436, Kind::label,  "Enable the cycled moisture sampler?", 12, 10, 226, 48},
    {1437, Kind::button, "Yes",     12, 70, 70, 22},
    {1438, Kind::button, "No",      90, 70, 70, 22},
    {1439, Kind::button, "CANCEL", 168, 70, 70, 22},
};
// Both labels start blank because their wording depends on the current setting; screenSpeedView
// fills them.
constexpr ControlDef kScreenSpeedTemplate[] = {
    {1456, Kind::label,  "", 12,  8, 226, 30},
    {1457, Kind::label,  "", 12, 40, 226, 30},
    {1453, Kind::button, "Yes",     12, 76, 70, 22},
    {1454, Kind::button, "No",      90, 76, 70, 22},
    {1455, Kind::button, "CANCEL", 168, 76, 70, 22},
};
// Id 1457 is the upper label here but the lower one in the screen speed template, so the two views
// must not swap their ids.
constexpr ControlDef kSensorShutdownTemplate[] = {
    {1457, Kind::label,  "", 12,  8, 226, 30},
    {1461, Kind::label,  "", 12, 40, 226, 30},
    {1458, Kind::button, "Yes",     12, 76, 70, 22},
    {1459, Kind::button, "No",      90, 76, 70, 22},
    {1460, Kind::button, "CANCEL", 168, 76, 70, 22},
};
constexpr ControlDef kAirSwitchTemplate[] = {
    {1465, Kind::label,  "", 12, 10, 226, 48},
    {1462, Kind::button, "Yes",     12, 70, 70, 22},
    {1463, Kind::button, "No",      90, 70, 70, 22},
    {1464, Kind::button, "CANCEL", 168, 70, 70, 22},
};
// clang-format on

struct QuestionTemplate {
    int dialogId;
    QSize size;
    std::span<const ControlDef> defs;
    // Ids in the order yes, no, cancel; they must match the button ids in defs.
    QuestionButtons buttons;
};

const QuestionTemplate kQuestions[] = {
    {dialog::batchCounter, QSize(300, 90), kBatchCounterTemplate, {1393, 1394, 1395}},
    {dialog::cycledSampler, QSize(250, 100), kCycledSamplerTemplate, {1437, 1438, 1439}},
    {dialog::screenSpeed, QSize(250, 106), kScreenSpeedTemplate, {1453, 1454, 1455}},
    {dialog::sensorShutdown, QSize(250, 106), kSensorShutdownTemplate, {1458, 1459, 1460}},
    {dialog::airSwitch, QSize(250, 100), kAirSwitchTemplate, {1462, 1463, 1464}},
};

const QuestionTemplate& questionTemplate(int dialogId)
{
    for (const QuestionTemplate& q : kQuestions)
        if (q.dialogId == dialogId)
            return q;
    // An unknown id gets the batch counter's row, so the returned reference is valid for any id.
    return kQuestions[0];
}

// A line by string number; 0 leaves it empty.
void line(DialogView& v, int id, int stringNumber)
{
    if (stringNumber)
        v.text(id, stringNumber);
    else
        v.plain(id, QString());
}

} // namespace

QuestionButtons questionButtons(int dialogId) { return questionTemplate(dialogId).buttons; }

screen::QuestionParts questionParts(int dialogId, QuestionRules rules)
{
    const QuestionButtons b = questionButtons(dialogId);
    // Filled by position, so the order must follow the fields of QuestionParts. The callables are
    // moved out of this function's own copy of the rules.
    return {b.yes, b.no, b.cancel, 0, {}, {}, std::move(rules.yes), std::move(rules.no), std::move(rules.view)};
}

QuestionDialog::QuestionDialog(QWidget* parent, int dialogId, QuestionRules rules)
    : TemplateDialog(parent, dialogId, questionTemplate(dialogId).size, questionTemplate(dialogId).defs,
                     [dialogId, rules](dryer::DryerState& s, DialogHost& host) {
                         // The lambda owns a copy of the rules and questionParts takes another by
                         // value, so the captured ones stay intact however often this runs.
                         return std::make_unique<screen::QuestionLogic>(s, host, questionParts(dialogId, rules));
                     })
{
    // Leaving counts as CANCEL, not as No, which matters for the cycled sampler, where No writes a
    // value.
    setLeavingCommand(questionButtons(dialogId).cancel);
}

QuestionDialog::QuestionDialog(QWidget* parent, int dialogId, std::function<DialogView()> view, std::function<bool()> yes,
                               std::function<void()> no)
    : QuestionDialog(parent, dialogId, QuestionRules{std::move(view), std::move(yes), std::move(no)})
{
}

// ---- views -------------------------------------------------------------------------

DialogView batchCounterView()
{
    // This view has built-in English for both strings; the cycled sampler's view relies on the
    // string numbers alone.
    DialogView v;
    v.caption = screen::textOr(221, "Clear Batch Counter");
    v.captionString = 221;
    v.text(1392, 220, "Do you wish to clear the batch counter?");
    return v;
}

DialogView cycledSamplerView()
{
    DialogView v;
    v.caption = screen::T(388);
    v.captionString = 388;
    v.text(1436, 389);
    return v;
}

DialogView screenSpeedView(bool meterRollScreenControl)
{
    const QuestionText t = screenSpeedText(meterRollScreenControl);
    DialogView v;
    v.caption = screen::T(t.caption);
    v.captionString = t.caption;
    line(v, 1456, t.line1);
    line(v, 1457, t.line2);
    return v;
}

DialogView sensorShutdownView(const dryer::DryerState& s)
{
    const QuestionText t = sensorShutdownText(s);
    DialogView v;
    v.caption = screen::T(t.caption);
    v.captionString = t.caption;
    line(v, 1457, t.line1);
    line(v, 1461, t.line2);
    return v;
}

DialogView airSwitchView(const dryer::DryerState& s, bool confirm)
{
    DialogView v;
    v.caption = screen::T(417);
    v.captionString = 417;
    v.text(1465, airSwitchQuestion(s, confirm));
    return v;
}

// ---- rules and openers -------------------------------------------------------------

QuestionRules batchCounterRules(dryer::DryerState& s)
{
    // Only Yes has an action here; no callable is supplied for No.
    return {batchCounterView, [&s] {
                clearBatchCounter(s);
                return true;
            }};
}

// Yes and No both store a value, true or false, and then call answered, which may be empty. CANCEL
// has no callable, so the setting stays as it was.
QuestionRules cycledSamplerRules(dryer::DryerState& s, std::function<void()> answered)
{
    // The hardware setup's ACCEPT sends the value; here it only shows.
    auto answer = [&s, answered](bool enabled) {
        setCycledSampler(s, enabled);
        if (answered)
            answered();
    };
    return {cycledSamplerView,
            [answer] {
                answer(true);
                return true;
            },
            [answer] { answer(false); }};
}

QuestionRules screenSpeedRules(std::atomic<uint8_t>& flag)
{
    // The flag is read whenever the view is made, so the text follows its present value.
    return {[&flag] { return screenSpeedView(flag.load() != 0); },
            [&flag] {
                // Yes means switch to the other state: 0 becomes 1, and any other value becomes 0.
                flag.store(flag.load() ? 0 : 1);
                return true;
            }};
}

QuestionRules sensorShutdownRules(dryer::DryerState& s)
{
    return {[&s] { return sensorShutdownView(s); },
            [&s] {
                toggleSensorShutdown(s);
                return true;
            }};
}

QuestionRules airSwitchRules(dryer::DryerState& s)
{
    // Must come before the dialog is built, so that a confirmation left from an earlier run cannot
    // make the first question the confirming one.
    airSwitchConfirm = 0;
    // Yes returns false only for askAgain; the view reads the flag afresh each time, so a repeated
    // question can differ from the first.
    return {[&s] { return airSwitchView(s, airSwitchConfirm != 0); },
            [&s] { return airSwitchYes(s, airSwitchConfirm) != AirSwitchYes::askAgain; }};
}

int runBatchCounter(QWidget* owner)
{
    QuestionDialog d(owner, dialog::batchCounter, batchCounterRules(dryerState()));
    return d.exec();
}

int runCycledSampler(QWidget* owner)
{
    // The owner is repainted after the new value is stored, so it can show the answer; a null
    // owner is skipped.
    QuestionDialog d(owner, dialog::cycledSampler, cycledSamplerRules(dryerState(), [owner] {
                         if (owner)
                             owner->update();
                     }));
    return d.exec();
}

int runScreenSpeed(QWidget* owner)
{
    QuestionDialog d(owner, dialog::screenSpeed, screenSpeedRules(dryer::decoderState().meterRollScreenControl));
    return d.exec();
}

int runSensorShutdown(QWidget* owner)
{
    QuestionDialog d(owner, dialog::sensorShutdown, sensorShutdownRules(dryerState()));
    return d.exec();
}

int runAirSwitch(QWidget* owner)
{
    QuestionDialog d(owner, dialog::airSwitch, airSwitchRules(dryerState()));
    return d.exec();
}

} // namespace diagnostics
