// layout-check: renders every child window of the main screen and every registered
// dialog offscreen in every language of a built card and reports each language text
// that does not fit where it is laid out at run time: drawn texts (caption bars
// included) wider than their rectangle or running off their window, labels, buttons,
// group titles and dialog captions whose text is wider (or, wrapped, taller) than the
// widget gives it, warning texts that the warning window cuts or cannot hold, and
// dialogs that do not lie wholly on the 640 x 480 panel.
//
//   layout-check --card build/card --inventory card/inventory.txt [--language CODE]
//                [--states N] [--list] [--png DIR]
//
// The screens are drawn in the state at start, in generic states (every status byte
// the same bit, pseudo-random bytes), in named states that show each screen's longest
// texts (every status bar line with its longest values, every warning of the
// catalogue, every plenum layout with every state line, the auto-start and bracket
// dialogs in each of their modes), and the dialogs once each and again in the named
// states that concern them.
//
// Prints one line per finding (language, string number or warning, screen, what) and
// exits with 1 when there is any.
#include "card/tool/CardInventory.h"

#include "text/CardInstall.h"
#include "shell/ChildWindows.h"
#include "screen/Dialogs.h"
#include "link/DryerState.h"
#include "screen/Draw.h"
#include "shell/Startup.h"
#include "logscreens/LogPreferences.h"
#include "shell/MainWindow.h"
#include "platform/PanelDialog.h"
#include "logs/ShutdownHistory.h"
#include "logscreens/StatusChart.h"
#include "status/StatusScreens.h"
#include "status/WarningHelpDialog.h"
#include "setup/LanguageDialog.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Finding {
    QString language;
    QString text; // the string number, or "warning NN/II" for a warning text
    QString screen;
    QString what;
    bool operator<(const Finding& o) const
    {
        return std::tie(language, text, screen, what) < std::tie(o.language, o.text, o.screen, o.what);
    }
};

std::set<Finding> findings;
QString currentLanguage;
QString currentScreen;
QString currentState;     // the named state the screens are drawn in, if any
QRect currentScreenArea;  // the screen's rectangle on its painted device
bool wholeTexts = false;  // a named state's values are a dryer's: composed texts fit whole

// The warning the warning window shows in a warning state: its lines are its text.
struct ShownWarning {
    int node = 0, id = 0;
    QString text;
    QString name() const
    {
        return QStringLiteral("warning %1/%2").arg(node, 2, 10, QLatin1Char('0')).arg(id, 2, 10, QLatin1Char('0'));
    }
} shownWarning;

// Language texts of the current language, by their text (for widgets, which do not
// carry string numbers).
std::map<QString, std::vector<int>> numbersByText;

void collectNumbers(const std::map<int, card::InventoryEntry>& inventory)
{
    numbersByText.clear();
    for (const auto& [number, entry] : inventory) {
        const QString t = text::fetchText(number).trimmed();
        if (!t.isEmpty())
            numbersByText[t].push_back(number);
    }
}

void report(const QString& text, const QString& what)
{
    const QString in = currentState.isEmpty() ? QString() : QStringLiteral(" (state: %1)").arg(currentState);
    findings.insert({currentLanguage, text, currentScreen, what + in});
}
void report(int number, const QString& what) { report(QString::number(number), what); }

int drawnTexts = 0, widgetTexts = 0, windowsShown = 0;
bool listTexts = false; // --list: every language text checked, where
QString pngDir;         // --png DIR: every screen in the state at start saved for review
bool savePng = false;

void listed(const QString& text, const QString& how, const QRect& r)
{
    if (listTexts)
        std::printf("%s\t%s\t%s\t%s %d,%d %dx%d\n", qPrintable(currentLanguage), qPrintable(text), qPrintable(currentScreen),
                    qPrintable(how), r.x(), r.y(), r.width(), r.height());
}

void checkDrawn(const screen::TextItem& t, const QString& id, const QString& shownText, const screen::DrawnText& d);

// A text the program composed (a language text and a value, say) carries no number:
// the longest language text it starts with stands for it, or else the longest that
// stands in it as a word of its own ("05 MIN 30 SEC").
int composedNumber(const QString& shown, QString* part)
{
    int best = 0;
    qsizetype bestLength = 3;
    for (const auto& [t, numbers] : numbersByText) {
        if (t.size() > bestLength && shown.startsWith(t)) {
            best = numbers.front();
            bestLength = t.size();
            *part = t;
        }
    }
    if (best)
        return best;
    bestLength = 1;
    const QString spaced = QLatin1Char(' ') + shown + QLatin1Char(' ');
    for (const auto& [t, numbers] : numbersByText) {
        if (t.size() > bestLength && spaced.contains(QLatin1Char(' ') + t + QLatin1Char(' '))) {
            best = numbers.front();
            bestLength = t.size();
            *part = t;
        }
    }
    return best;
}

bool rendering = false; // only the paints of render() count: a pending repaint of
                        // another window would be put down to the wrong screen

void observeText(const screen::DrawnText& d)
{
    if (!rendering)
        return;
    const screen::TextItem& t = *d.item;
    QString part;
    const int number = t.stringNumber ? t.stringNumber : composedNumber(t.text, &part);
    if (number == 0) {
        if (shownWarning.node && !t.text.trimmed().isEmpty() && shownWarning.text.contains(t.text))
            checkDrawn(t, shownWarning.name(), t.text, d);
        return; // otherwise the program's own texts (values, units made here)
    }
    if (t.stringNumber) {
        const QString own = text::fetchText(number).trimmed();
        if (t.text != own && t.text.startsWith(own) && !own.isEmpty())
            part = own;
    }
    // Of a composed text only the language's part is the language's to fit where the
    // values beside it are random ones no dryer reports; a named state's values are
    // real, and its texts must fit whole.
    if (wholeTexts)
        part.clear();
    screen::DrawnText measured = d;
    if (!part.isEmpty()) {
        measured.advance = QFontMetrics(screen::fontFor(t.font)).horizontalAdvance(part);
        if (t.atPoint)
            measured.deviceRect.setWidth(measured.advance);
    }
    checkDrawn(t, QString::number(number), part.isEmpty() ? t.text : part, measured);
}

void checkDrawn(const screen::TextItem& t, const QString& number, const QString& shownText, const screen::DrawnText& d)
{
    ++drawnTexts;
    listed(number, QStringLiteral("drawn"), d.deviceRect);
    const QString quoted = QStringLiteral("\"%1\"").arg(shownText);
    if (!t.atPoint && !t.rect.isEmpty() && d.advance > t.rect.width()) {
        report(number, QStringLiteral("%1 is %2 px wide in a %3 px place%4")
                                   .arg(quoted)
                                   .arg(d.advance)
                                   .arg(t.rect.width())
                                   .arg(t.clip ? QStringLiteral(" (clipped)") : QString()));
    }
    // Where the text really lands: the cell its alignment gives it.
    QRect cell = d.deviceRect;
    if (!t.atPoint) {
        const int left = t.align == screen::Align::left    ? cell.left()
                         : t.align == screen::Align::right ? cell.right() + 1 - d.advance
                                                           : cell.left() + (cell.width() - d.advance) / 2;
        cell = QRect(left, cell.top(), d.advance, d.fontHeight);
        if (t.clip)
            cell = cell.intersected(d.deviceRect);
    }
    const QRect bounds = currentScreenArea.isValid() ? currentScreenArea : QRect(QPoint(0, 0), d.deviceSize);
    if (!bounds.contains(QRect(cell.left(), cell.top(), cell.width(), 1)))
        report(number, QStringLiteral("%1 runs off the screen (x %2 to %3 of %4 to %5)")
                                   .arg(quoted)
                                   .arg(cell.left())
                                   .arg(cell.right() + 1)
                                   .arg(bounds.left())
                                   .arg(bounds.right() + 1));
}

int numberOf(const QString& shown)
{
    QString plain = shown;
    plain.remove(QLatin1Char('&'));
    auto it = numbersByText.find(plain.trimmed());
    if (it == numbersByText.end()) // a face of two lines: the language's text over another
        it = numbersByText.find(plain.section(QLatin1Char('\n'), 0, 0).trimmed());
    return it == numbersByText.end() ? -1 : it->second.front();
}

// A widget text wider or taller than the room the widget gives it.
void checkWidgetText(QWidget* w, const QString& shown, const QRect& room, bool wraps, const QFont& font);
void checkWidgetText(QWidget* w, const QString& shown, const QRect& room, bool wraps)
{
    checkWidgetText(w, shown, room, wraps, w->font());
}
void checkWidgetText(QWidget* w, const QString& shown, const QRect& room, bool wraps, const QFont& font)
{
    if (shown.trimmed().isEmpty() || room.isEmpty())
        return;
    QString plain = shown;
    plain.remove(QLatin1Char('&'));
    int number = numberOf(shown);
    QString part;
    if (number < 0)
        number = composedNumber(plain, &part); // a language text with a value the program adds
    if (number <= 0)
        return; // not a language text
    ++widgetTexts;
    listed(QString::number(number), QString::fromLatin1(w->metaObject()->className()), room);
    const QFontMetrics fm(font);
    const QString what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), plain);
    if (wraps) {
        const QRect need = fm.boundingRect(room, Qt::TextWordWrap, plain);
        if (need.height() > room.height() || need.width() > room.width())
            report(number, QStringLiteral("%1 needs %2 x %3 px wrapped, has %4 x %5")
                               .arg(what)
                               .arg(need.width())
                               .arg(need.height())
                               .arg(room.width())
                               .arg(room.height()));
        return;
    }
    int widest = 0;
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    if (widest > room.width())
        report(number, QStringLiteral("%1 is %2 px wide, has %3").arg(what).arg(widest).arg(room.width()));
    if (fm.lineSpacing() * lines.size() > room.height() + fm.leading() + 2)
        report(number, QStringLiteral("%1 needs %2 lines, has %3 px").arg(what).arg(lines.size()).arg(room.height()));
}

void checkWidgets(QWidget* top)
{
    const QRect screenRect(QPoint(0, 0), QSize(640, 480));
    if (top->isWindow() && (top->width() > screenRect.width() || top->height() > screenRect.height()))
        report(0, QStringLiteral("window %1 x %2 is larger than the 640 x 480 panel").arg(top->width()).arg(top->height()));
    // A dialog's caption is its window title, drawn in the bar across its top.
    if (top->isWindow() && qobject_cast<QDialog*>(top))
        checkWidgetText(top, top->windowTitle(), QRect(3, 0, top->width() - 6, platform::kCaptionBarHeight), false,
                        platform::dialogCaptionFont());
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        if (!w->isVisibleTo(top))
            continue;
        // A list's lines: a warning's help text, or language texts in a list.
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
            const int room = list->viewport()->width() - 2 * margin;
            const QFontMetrics fm(list->font());
            for (int i = 0; i < list->count(); ++i) {
                const QString line = list->item(i)->text();
                QString part;
                const int number = numberOf(line) > 0 ? numberOf(line) : composedNumber(line, &part);
                const QString id = shownWarning.node ? shownWarning.name() : number > 0 ? QString::number(number) : QString();
                if (id.isEmpty() || line.trimmed().isEmpty())
                    continue;
                ++widgetTexts;
                const int wide = fm.horizontalAdvance(line);
                if (wide > room)
                    report(id, QStringLiteral("list line \"%1\" is %2 px wide, the list shows %3").arg(line).arg(wide).arg(room));
            }
            continue;
        }
        // The shutdown history's node column: the node names are the program's own,
        // the same in every language, and must each be read whole.
        if (auto* tree = qobject_cast<QTreeView*>(w); tree && tree->objectName() == QLatin1String("1105")) {
            const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
            const QFontMetrics fm(tree->font());
            for (int node = 1; node <= 15; ++node) {
                const QString name = logs::shutdownNodeName(node);
                ++widgetTexts;
                const int wide = fm.horizontalAdvance(name) + 2 * margin;
                if (wide > tree->columnWidth(1))
                    report(QStringLiteral("node %1").arg(node), QStringLiteral("node name \"%1\" is %2 px wide, its column %3")
                                                                   .arg(name)
                                                                   .arg(wide)
                                                                   .arg(tree->columnWidth(1)));
            }
            continue;
        }
        // Draws its own text, wrapped at word ends, 2 pixels in from the sides.
        if (auto* wrapped = dynamic_cast<logscreens::MultiLineButton*>(w)) {
            checkWidgetText(wrapped, wrapped->text(), wrapped->rect().adjusted(2, 1, -2, -1), true);
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty() && label->textFormat() != Qt::RichText)
                checkWidgetText(label, label->text(), label->contentsRect(), label->wordWrap());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            checkWidgetText(box, box->title(), box->rect().adjusted(8, 0, -8, 0), false);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QRadioButton*>(button))
                contents = QStyle::SE_RadioButtonContents;
            else if (qobject_cast<QCheckBox*>(button))
                contents = QStyle::SE_CheckBoxContents;
            const QRect room = button->style()->subElementRect(contents, &option, button);
            checkWidgetText(button, button->text(), room, false);
        }
    }
}

QString screenOf(const std::map<int, card::InventoryEntry>& inventory, int number)
{
    const auto it = inventory.find(number);
    return it == inventory.end() ? QString() : it->second.screen;
}

// Paints a widget (and its children) into a pixmap, which runs every paint of it.
void render(QWidget* w)
{
    QPixmap pixmap(w->size());
    currentScreenArea = QRect(QPoint(0, 0), w->size());
    rendering = true;
    w->render(&pixmap);
    rendering = false;
    if (savePng && !pngDir.isEmpty()) {
        QString name = currentLanguage + QLatin1Char('_') + currentScreen;
        if (!currentState.isEmpty())
            name += QLatin1Char('_') + currentState;
        name.replace(QLatin1Char(':'), QLatin1Char('_'));
        name.replace(QLatin1Char(','), QLatin1Char('_'));
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        pixmap.save(pngDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    currentScreenArea = QRect();
}

// A dialog must lie wholly on the panel, wherever its opener sits.
void checkPlacement(QWidget* window)
{
    const QRect panel = platform::panelArea(window);
    const QRect at = window->frameGeometry();
    if (!panel.contains(at))
        report(0, QStringLiteral("window at %1,%2 (%3 x %4) is not wholly on the panel (%5 x %6 at %7,%8)")
                      .arg(at.x() - panel.x())
                      .arg(at.y() - panel.y())
                      .arg(at.width())
                      .arg(at.height())
                      .arg(panel.width())
                      .arg(panel.height())
                      .arg(panel.x())
                      .arg(panel.y()));
}

// Opens a dialog by id and checks whatever modal window it shows, then closes it
// (and any box it opens while closing). With `walk`, every button of the dialog and of
// what it opens is pressed in turn before it closes, so the dialogs and boxes reached
// only from other dialogs are checked too; a press that closes the dialog opens it
// again for the buttons after it.
void checkDialog(int id, QWidget* owner, bool walk = false)
{
    constexpr int kDeepest = 3; // the dialog, what it opens, and what that opens
    int start = 0;
    for (int opening = 0; opening < 40; ++opening) {
        currentScreen = QStringLiteral("dialog %1").arg(id);
        QTimer poll;
        poll.setInterval(walk ? 1 : 10);
        QElapsedTimer since;
        since.start();
        std::set<QWidget*> seen;
        std::set<QDialog*> refused;
        // The modal windows open now, outermost first, with the buttons still to press.
        struct Open {
            QPointer<QWidget> window;
            QString screen;
            std::vector<QPointer<QAbstractButton>> buttons;
            size_t next = 0;
        };
        std::vector<Open> open;
        int closedByButton = -1; // the dialog's own button whose press closed it
        int pressedAt = -1;
        int quiet = 0; // ticks to let a press run its command before the next step
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (quiet > 0) {
                --quiet;
                return;
            }
            while (!open.empty() && (open.back().window.isNull() || !open.back().window->isVisible()))
                open.pop_back();
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (pressedAt >= 0 && closedByButton < 0)
                    closedByButton = pressedAt;
                if (since.elapsed() > 3000)
                    poll.stop();
                return;
            }
            if (!seen.count(modal)) {
                seen.insert(modal);
                ++windowsShown;
                QString name = open.empty() ? QStringLiteral("dialog %1").arg(id) : open.back().screen;
                if (qobject_cast<QMessageBox*>(modal))
                    name += QStringLiteral(" message box");
                else if (!open.empty())
                    name += QStringLiteral(" > dialog %1").arg(modal->objectName());
                const QString saved = currentScreen;
                currentScreen = name;
                savePng = true;
                render(modal);
                savePng = false;
                checkWidgets(modal);
                checkPlacement(modal);
                currentScreen = saved;
                Open o{modal, name, {}, 0};
                if (walk && static_cast<int>(open.size()) < kDeepest) {
                    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                        if (b->isVisibleTo(modal) && b->isEnabled())
                            o.buttons.emplace_back(b);
                    if (open.empty())
                        o.next = static_cast<size_t>(start);
                }
                open.push_back(std::move(o));
            }
            if (!open.empty() && open.back().window == modal) {
                Open& o = open.back();
                while (o.next < o.buttons.size()) {
                    QPointer<QAbstractButton> b = o.buttons[o.next++];
                    if (b.isNull() || !b->isVisible() || !b->isEnabled())
                        continue;
                    if (open.size() == 1)
                        pressedAt = static_cast<int>(o.next) - 1;
                    // Outside this tick: a press may run a modal window of its own.
                    QTimer::singleShot(0, b, [b] {
                        if (!b.isNull())
                            b->click();
                    });
                    quiet = 5;
                    return;
                }
            }
            // Closed as Escape would; a dialog that refuses (it has no way out without a
            // choice) is ended as its own code would end it.
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog && !refused.count(dialog)) {
                refused.insert(dialog);
                dialog->reject();
            } else if (dialog) {
                dialog->done(QDialog::Rejected);
            } else {
                modal->close();
            }
        });
        poll.start();
        screen::openDialog(id, owner, 0);
        // A press of the dialog's own button may have ended its run before the poll saw
        // the end (the opener returns then).
        if (pressedAt >= 0 && closedByButton < 0 && !QApplication::activeModalWidget())
            closedByButton = pressedAt;
        poll.stop();
        QApplication::processEvents();
        if (!walk || closedByButton < 0)
            return;
        start = closedByButton + 1;
    }
}

// Every screen help file of every language of the volume root, as long as the
// longest help text any box shows: each help box opened is checked with it.
void writeLongestHelpTexts(const QString& root)
{
    QString body;
    while (body.size() < 2998)
        body += QStringLiteral("The longest help text a box may hold, to see that it stays on the panel. ");
    body.truncate(2998);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    const QDir languages(root + QStringLiteral("/Hard Disk/Languages"));
    for (const QString& folder : languages.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (std::string_view file : text::kScreenHelpFiles) {
            QFile f(languages.filePath(folder) + QLatin1Char('/') + QString::fromLatin1(file.data(), file.size()));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(bytes);
        }
}

// The screens show different texts in different dryer states. Beside the state at
// start (nothing reported yet) they are drawn in states of every status byte set to
// the same value and in pseudo-random states, which between them reach the texts of
// most branches (stopped, running, auto-start stages, warnings, modes).
void setState(int k)
{
    // A live link and the screens' layout on, as after the first status frames.
    auto& d = dryer::decoderState();
    d.layoutEnabled = 1;
    d.siUnits = (k % 3 == 2) ? 1 : 0;
    auto& l = dryer::linkState();
    l.linkAliveCounter = 10;
    l.resyncRequest = 0;
    l.resyncHold = 0;
    dryer::DryerState& st = dryer::dryerState();
    if (k == 0) {
        st.reset();
        return;
    }
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(k);
    for (std::size_t i = 0; i < dryer::kStatusFrameSize; ++i) {
        uint8_t v;
        if (k <= 8) {
            v = static_cast<uint8_t>(1u << (k - 1)); // every byte the same single bit
        } else {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<uint8_t>(seed >> 24);
        }
        st.status[i].store(v, std::memory_order_relaxed);
    }
}

// Named states: the dryer in the states that show each screen's longest texts, with
// the longest values a dryer reports beside them. Each starts from the state at start
// with a live link and the blink phase that shows the texts.
namespace named {

namespace off = dryer::off;

void set(int offset, uint8_t v) { dryer::dryerState().status[offset].store(v, std::memory_order_relaxed); }
void setLe16(int offset, uint16_t v)
{
    set(offset, v & 0xFF);
    set(offset + 1, v >> 8);
}
void setBe16(int offset, uint16_t v)
{
    set(offset, v >> 8);
    set(offset + 1, v & 0xFF);
}
void everyFanHeater(int first, uint8_t v)
{
    for (int n = 1; n <= 6; ++n)
        set(off::fanHeaterEntry(first, n, 1), v);
}

struct State {
    QString name;
    std::function<void()> set;
    std::vector<int> dialogs; // the dialogs whose texts the state changes
};

std::vector<State> states()
{
    std::vector<State> list = {
        // The status bar, every line (fan/heater alarm first, stopped last).
        {"status bar: fan/heater alarm", [] { set(off::fanHeaterEntry(off::fanHeaterInfo113, 1, 1), 0x20); }, {}},
        {"status bar: auto-start, out of grain", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0x80); }, {}},
        {"status bar: auto-start stage", [] {
             set(off::autoStartBits, 1);
             set(off::dryerStatus171, 0xA0);
             set(off::autoStartStatus, 0x06);
         }, {}},
        {"status bar: auto-start countdown 59:59", [] {
             set(off::autoStartBits, 1);
             set(off::dryerStatus171, 0xA0);
             set(off::autoStartStatus, 0x02);
             setLe16(off::graphValues318 + 2, 3599);
         }, {}},
        {"status bar: auto-start", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0xA0); }, {}},
        {"status bar: moisture control hour ends [02:59]", [] {
             setLe16(off::value290, 3421);
             set(off::dryerStatus188, 0x40);
             set(off::setting224, 0x80);
             set(off::moistureControlMode, 0x04);
         }, {}},
        {"status bar: meter roll learning 99 minutes", [] {
             set(off::meterRollStatus, 99);
             set(off::dryerStatus179, 0x04);
             set(off::dryerStatus171, 0xA8);
             set(off::moistureControlMode, 0x03);
         }, {}},
        {"status bar: grain 160 degrees below setpoint", [] {
             set(off::setting224, 0x08);
             set(off::dryerStatus188, 0x40);
             setLe16(off::grainTempSetpoint, 200);
             setLe16(93, 40);
         }, {}},
        {"status bar: out of grain 98:59", [] {
             set(off::outOfGrainSetpoint, 99);
             set(off::outOfGrainRemaining + 1, 1);
             set(off::outOfGrainState, 1);
         }, {}},
        {"status bar: unload delay 99:59", [] {
             set(off::dryerStatus171, 0xA0);
             set(off::dryerStatus172, 0x01);
             set(off::unloadDelayState, 1);
             set(off::unloadDelayRemaining, 99);
             set(off::unloadDelayRemaining + 1, 59);
         }, {}},
        {"status bar: batch running", [] {
             set(off::dryerStatus171, 0xA0);
             set(off::dryerStatus188, 0x40);
             set(off::modeBits257, 1);
             set(off::dryingMode, 1);
         }, {}},
        {"status bar: running", [] { set(off::dryerStatus171, 0xA0); set(off::dryerStatus188, 0x40); }, {}},
        {"status bar: ready", [] { set(off::dryerStatus171, 0xA0); set(off::value271, 0xFD); }, {}},
        {"status bar: stopped", [] { set(off::dryerStatus171, 0xA0); set(off::value271, 2); }, {}},
        // The warning window beyond the warning texts (those are swept one by one).
        {"warning: flame failure of fan/heater #1", [] { set(off::warningNode, 2); set(off::warningCode, 5); }, {}},
        {"warning: flame failure in a grain alarm", [] {
             set(off::warningNode, 2);
             set(off::warningCode, 5);
             set(off::dryerStatus188, 0x10);
             setLe16(93, 250);
         }, {}},
        {"warning: shutdown countdown 99:59", [] {
             set(off::warningNode, 14);
             set(off::warningCode, 1);
             set(off::dryerStatus188, 0x02);
             set(off::value267, 99);
             set(off::value267 + 1, 59);
         }, {}},
        {"warning: connection lost", [] { dryer::linkState().linkAliveCounter = 0; }, {}},
        // The auto-start status dialog in each of its lines, six fan/heaters on its
        // timeline, and the bracket setup in moisture and in temperature mode.
        {"auto-start finished, six fan/heaters running", [] {
             set(off::autoStartBits, 1);
             set(off::autoStartStatus, 0x80);
             set(off::fanHeaterCount, 4);
             everyFanHeater(off::fanHeaterInfo131, 0x02);
             set(off::dryerStatus172, 0x01);
         }, {612}},
        {"auto-start stage, six fan/heaters off", [] {
             set(off::autoStartBits, 1);
             set(off::autoStartStatus, 0x04);
             set(off::fanHeaterCount, 4);
         }, {612}},
        {"auto-start countdown", [] {
             set(off::autoStartBits, 1);
             set(off::autoStartStatus, 0x02);
             set(off::fanHeaterCount, 4);
         }, {612}},
        {"moisture control by moisture", [] { set(off::moistureControlMode, 4); setBe16(off::moistureSetpoint, 255); }, {435}},
        {"moisture control by temperature", [] { set(off::moistureControlMode, 5); setLe16(off::grainTempSetpoint, 250); }, {435}},
        {"sample time 15 minutes", [] { logscreens::dataLogSampleTime() = 15; }, {}},
        {"batch timers of two stages at 99:59", [] {
             set(off::dryingMode, 1);
             set(off::modeBits257, 0x02);
             for (int at : {off::batchTimer1Setpoint, off::batchTimer2Setpoint, off::batchTimer3Setpoint, off::batchTimer4Setpoint,
                            off::batchTimer1Remaining, off::batchTimer2Remaining, off::batchTimer3Remaining,
                            off::batchTimer4Remaining}) {
                 set(at, 99);
                 set(at + 1, 59);
             }
         }, {}},
    };
    // The plenum view in every layout, each with every state line in all its plenums.
    struct Line {
        const char* name;
        uint8_t info143, info131, status, type;
    };
    const Line lines[] = {
        {"fan on", 0x01, 0, 0, 0},          {"fan off", 0x02, 0, 0, 0},       {"sensor high", 0, 0x20, 0, 0},
        {"sensor low", 0, 0x10, 0, 0},      {"burner off", 0, 0, 0, 0},       {"round bin heat off", 0, 0, 0x02, 0x22},
        {"burner on", 0, 0, 0x02, 0},       {"flame", 0, 0, 0x06, 0},
    };
    const std::pair<const char*, int> layouts[] = {{"one plenum", 0}, {"two plenums", 1}, {"three plenums", 2},
                                                   {"four plenums", 3}, {"six plenums", 4}};
    for (const auto& layout : layouts)
        for (const Line& l : lines)
            list.push_back({QStringLiteral("plenums: %1, %2").arg(QLatin1String(layout.first), QLatin1String(l.name)),
                            [count = layout.second, l] {
                                set(off::fanHeaterCount, static_cast<uint8_t>(count));
                                set(off::dryerType225, l.type);
                                everyFanHeater(off::fanHeaterInfo143, l.info143);
                                everyFanHeater(off::fanHeaterInfo131, l.info131);
                                everyFanHeater(off::fanHeaterStatus, l.status);
                                set(off::dryerStatus188, 0x40);
                            },
                            {}});
    // The dryer picture of every model in every drying mode and state line: the
    // combinations of exact byte values that random states hardly ever meet.
    struct Model {
        const char* name;
        uint8_t modules, type;
    };
    const Model models[] = {{"one module", 0, 0x80}, {"two modules", 1, 0}, {"three modules", 2, 0}, {"round bin", 0, 0x20}};
    struct Mode {
        const char* name;
        uint8_t dryingMode, modeBits, controlMode, setting224, value201;
    };
    const Mode modes[] = {
        {"batch, both stages", 1, 0x30, 0, 0, 0},          {"batch, first stage", 1, 0x20, 0, 0, 0},
        {"batch, second stage", 1, 0x10, 0, 0, 0},         {"batch, cooling", 1, 0x40, 0, 0, 0},
        {"batch, filling", 1, 0, 0, 0, 0},                 {"continuous, temperature on", 0, 0, 0x81, 0, 0},
        {"continuous, temperature on, one speed", 0, 0, 0xC1, 0, 0},
        {"continuous, temperature off", 0, 0, 0x01, 0, 0}, {"continuous, moisture learning", 0, 0, 0x84, 0x80, 0},
        {"continuous, moisture brackets", 0, 0, 0x85, 0, 0}, {"continuous, moisture off", 0, 0, 0x04, 0, 0},
        {"continuous, 3 speed", 0, 0, 0x02, 0, 5},         {"continuous, manual", 0, 0, 0x03, 0, 3},
        {"other drying mode", 2, 0, 0, 0, 0},
    };
    for (const Model& m : models)
        for (const Mode& mode : modes)
            list.push_back({QStringLiteral("picture: %1, %2").arg(QLatin1String(m.name), QLatin1String(mode.name)),
                            [m, mode] {
                                set(off::setupByte4, m.modules);
                                set(off::dryerType225, m.type);
                                set(off::dryingMode, mode.dryingMode);
                                set(off::modeBits257, mode.modeBits);
                                set(off::moistureControlMode, mode.controlMode);
                                set(off::setting224, mode.setting224);
                                set(off::value201, mode.value201);
                                set(off::dryerStatus188, 0x40);
                            },
                            {}});
    list.push_back({"plenums: one plenum, dual batch", [] {
                        set(off::dryingMode, 1);
                        set(off::modeBits257, 0x02);
                        setLe16(off::plenumSetpointExtra2, 250);
                    }, {}});
    return list;
}

} // namespace named

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString cardDir, inventoryPath, only;
    const QStringList args = app.arguments();
    listTexts = args.contains(QStringLiteral("--list"));
    int states = 40;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--card"))
            cardDir = args[++i];
        else if (args[i] == QLatin1String("--inventory"))
            inventoryPath = args[++i];
        else if (args[i] == QLatin1String("--language"))
            only = args[++i];
        else if (args[i] == QLatin1String("--png"))
            pngDir = args[++i];
        else if (args[i] == QLatin1String("--states"))
            states = args[++i].toInt();
    }
    if (cardDir.isEmpty() || inventoryPath.isEmpty()) {
        std::fprintf(stderr, "usage: layout-check --card <built card> --inventory <inventory.txt> [--language CODE]\n");
        return 2;
    }
    QStringList errors;
    const auto inventory = card::readInventory(inventoryPath, &errors);
    if (!inventory) {
        std::fprintf(stderr, "layout-check: %s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        return 2;
    }
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    if (!text::installCardIfMissing(cardDir.toStdString())) {
        std::fprintf(stderr, "layout-check: no card in %s\n", qPrintable(cardDir));
        return 2;
    }

    writeLongestHelpTexts(root.path());

    shell::installScreens();
    shell::MainWindow window;
    window.createScreens();
    window.show();
    screen::setTextObserver(&observeText);

    const std::vector<named::State> namedStates = named::states();
    const uint8_t sampleTime = logscreens::dataLogSampleTime();
    const auto drawWindow = [&window](const shell::ChildWindowDef& def, bool widgets) {
        QWidget* w = window.child(QLatin1String(def.className));
        if (!w)
            return false;
        currentScreen = QStringLiteral("window %1").arg(QLatin1String(def.className));
        const bool wasVisible = w->isVisible();
        w->show();
        render(w);
        if (widgets)
            checkWidgets(w);
        if (!wasVisible)
            w->hide();
        return true;
    };

    int screensChecked = 0, dialogsChecked = 0, statesChecked = 0, warningsChecked = 0;
    for (int language = 0; language < text::kLanguageCount; ++language) {
        const text::Language& l = text::kLanguages[language];
        currentLanguage = QString::fromLatin1(l.code.data(), l.code.size());
        if (!only.isEmpty() && only != currentLanguage)
            continue;
        text::setLanguage(language);
        collectNumbers(*inventory);
        QApplication::processEvents();
        for (int state = 0; state <= states; ++state) {
            setState(state);
            for (const shell::ChildWindowDef& def : shell::kChildWindows) {
                savePng = state == 0;
                if (drawWindow(def, state == 0) && state == 0)
                    ++screensChecked;
                savePng = false;
            }
        }

        wholeTexts = true;
        for (const named::State& ns : namedStates) {
            setState(0);
            status::setBlinkPhase(true);
            ns.set();
            currentState = ns.name;
            ++statesChecked;
            savePng = !only.isEmpty(); // the named states of one language, for review
            for (const shell::ChildWindowDef& def : shell::kChildWindows)
                drawWindow(def, true);
            savePng = false;
            for (int id : ns.dialogs)
                checkDialog(id, &window);
            logscreens::dataLogSampleTime() = sampleTime;
        }
        currentState.clear();

        // Every warning of the catalogue in the warning window, headline showing.
        for (int node : {1, 2, 3, 4, 5, 6, 7, 14, 15}) {
            for (int id = 1; id < 256; ++id) {
                const QString warning = text::fetchWarningText(node, id);
                if (warning.trimmed().isEmpty())
                    continue;
                setState(0);
                status::setBlinkPhase(true);
                named::set(dryer::off::warningNode, static_cast<uint8_t>(node));
                named::set(dryer::off::warningCode, static_cast<uint8_t>(id));
                shownWarning = {node, id, warning};
                ++warningsChecked;
                for (const shell::ChildWindowDef& def : shell::kChildWindows)
                    if (QLatin1String(def.className) == QLatin1String(shell::cls::warning))
                        drawWindow(def, false);
                // Its help: the picture and the lines of its help text.
                {
                    currentScreen = QStringLiteral("warning help (dialog 169)");
                    status::warningState().helpNode = node;
                    status::warningState().helpWarning = id;
                    status::WarningHelpDialog help(&window);
                    render(&help);
                    checkWidgets(&help);
                    currentScreen = QStringLiteral("window %1").arg(QLatin1String(shell::cls::warning));
                }
                // The window shows at most 99 characters, on two lines from 61 on.
                if (warning.size() > 99)
                    report(shownWarning.name(),
                           QStringLiteral("\"%1\" has %2 characters, the warning window shows 99")
                               .arg(warning)
                               .arg(warning.size()));
            }
        }
        shownWarning = {};
        wholeTexts = false;

        setState(0);
        // The main window itself: its buttons and whatever it draws around the screens.
        currentScreen = QStringLiteral("main window");
        render(&window);
        {
            // The language dialog (615) opens from the extended setup screen, not
            // through the dialog registry.
            currentScreen = QStringLiteral("dialog %1").arg(setup::LanguageDialog::kDialogId);
            setup::LanguageDialog dialog(&window);
            dialog.show();
            QApplication::processEvents();
            savePng = true;
            render(&dialog);
            savePng = false;
            checkWidgets(&dialog);
            checkPlacement(&dialog);
            ++dialogsChecked;
        }
        for (int id : screen::dialogIds()) {
            checkDialog(id, &window, true);
            ++dialogsChecked;
        }
    }
    screen::setTextObserver(nullptr);

    for (const Finding& f : findings) {
        bool numeric = false;
        const int number = f.text.toInt(&numeric);
        const QString where = numeric && number > 0 ? screenOf(*inventory, number) : QString();
        std::printf("%s\t%s\t%s\t%s%s\n", qPrintable(f.language), qPrintable(f.text), qPrintable(f.screen),
                    qPrintable(f.what), where.isEmpty() ? "" : qPrintable(QStringLiteral("\t[") + where + QLatin1Char(']')));
    }
    std::printf("layout-check: %d screens and %d dialogs (%d windows shown) in %s, %d named states, %d warnings, "
                "%d drawn and %d widget texts, %zu findings\n",
                screensChecked, dialogsChecked, windowsShown, only.isEmpty() ? "13 languages" : qPrintable(only),
                statesChecked, warningsChecked, drawnTexts, widgetTexts, findings.size());
    return findings.empty() ? 0 : 1;
}
