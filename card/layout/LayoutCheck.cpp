// layout-check: renders every child window of the main screen and every registered
// dialog offscreen in every language of a built card and reports each language text
// that does not fit where it is laid out at run time: drawn texts wider than their
// rectangle or running off their window, and labels, buttons and group titles of
// widgets whose text is wider (or, wrapped, taller) than the widget gives it.
//
//   layout-check --card build/card --inventory card/inventory.txt [--language CODE]
//                [--states N] [--known known-findings.txt] [--list] [--png DIR]
//
// Prints one line per finding (language, string number, screen, what) and exits with 1
// when there is any that the known-findings file does not name.
#include "CardInventory.h"

#include "CardInstall.h"
#include "ChildWindows.h"
#include "Dialogs.h"
#include "DryerState.h"
#include "Draw.h"
#include "Startup.h"
#include "MainWindow.h"
#include "LanguageDialog.h"
#include "Text.h"
#include "TextFiles.h"
#include "VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Finding {
    QString language;
    int number = 0;
    QString screen;
    QString what;
    bool operator<(const Finding& o) const
    {
        return std::tie(language, number, screen, what) < std::tie(o.language, o.number, o.screen, o.what);
    }
};

std::set<Finding> findings;
QString currentLanguage;
QString currentScreen;
QRect currentScreenArea; // the screen's rectangle on its painted device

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

void report(int number, const QString& what)
{
    findings.insert({currentLanguage, number, currentScreen, what});
}

int drawnTexts = 0, widgetTexts = 0, windowsShown = 0;
bool listTexts = false; // --list: every language text checked, where
QString pngDir;         // --png DIR: every screen in the state at start saved for review
bool savePng = false;

void listed(int number, const QString& how, const QRect& r)
{
    if (listTexts)
        std::printf("%s\t%d\t%s\t%s %d,%d %dx%d\n", qPrintable(currentLanguage), number, qPrintable(currentScreen),
                    qPrintable(how), r.x(), r.y(), r.width(), r.height());
}

void checkDrawn(const screen::TextItem& t, int number, const QString& shownText, const screen::DrawnText& d);

// A text the program composed (a language text and a value, say) carries no number:
// the longest language text it starts with stands for it.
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
    if (number == 0)
        return; // the program's own texts (values, units made here)
    if (t.stringNumber) {
        const QString own = text::fetchText(number).trimmed();
        if (t.text != own && t.text.startsWith(own) && !own.isEmpty())
            part = own;
    }
    // Of a composed text only the language's part is the language's to fit; the values
    // beside it are the program's (and random states give values no dryer reports).
    screen::DrawnText measured = d;
    if (!part.isEmpty()) {
        measured.advance = QFontMetrics(screen::fontFor(t.font)).horizontalAdvance(part);
        if (t.atPoint)
            measured.deviceRect.setWidth(measured.advance);
    }
    checkDrawn(t, number, part.isEmpty() ? t.text : part, measured);
}

void checkDrawn(const screen::TextItem& t, int number, const QString& shownText, const screen::DrawnText& d)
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
void checkWidgetText(QWidget* w, const QString& shown, const QRect& room, bool wraps)
{
    if (shown.trimmed().isEmpty() || room.isEmpty())
        return;
    const int number = numberOf(shown);
    if (number < 0)
        return; // not a language text
    ++widgetTexts;
    listed(number, QString::fromLatin1(w->metaObject()->className()), room);
    const QFontMetrics fm(w->font());
    QString plain = shown;
    plain.remove(QLatin1Char('&'));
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
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        if (!w->isVisibleTo(top))
            continue;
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
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        pixmap.save(pngDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    currentScreenArea = QRect();
}

// Opens a dialog by id and checks whatever modal window it shows, then closes it
// (and any box it opens while closing).
void checkDialog(int id, QWidget* owner)
{
    currentScreen = QStringLiteral("dialog %1").arg(id);
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer since;
    since.start();
    std::set<QWidget*> seen;
    std::set<QDialog*> refused;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (since.elapsed() > 3000)
                poll.stop();
            return;
        }
        if (!seen.count(modal)) {
            seen.insert(modal);
            ++windowsShown;
            const QString saved = currentScreen;
            if (qobject_cast<QMessageBox*>(modal))
                currentScreen = saved + QStringLiteral(" message box");
            savePng = true;
            render(modal);
            savePng = false;
            checkWidgets(modal);
            currentScreen = saved;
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
    poll.stop();
    QApplication::processEvents();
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString cardDir, inventoryPath, only, knownPath;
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
        else if (args[i] == QLatin1String("--known"))
            knownPath = args[++i];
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

    shell::installScreens();
    shell::MainWindow window;
    window.createScreens();
    window.show();
    screen::setTextObserver(&observeText);

    int screensChecked = 0, dialogsChecked = 0;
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
                QWidget* w = window.child(QLatin1String(def.className));
                if (!w)
                    continue;
                currentScreen = QStringLiteral("window %1").arg(QLatin1String(def.className));
                const bool wasVisible = w->isVisible();
                w->show();
                savePng = state == 0;
                render(w);
                savePng = false;
                if (state == 0) {
                    checkWidgets(w);
                    ++screensChecked;
                }
                if (!wasVisible)
                    w->hide();
            }
        }
        setState(0);
        // The main window itself: its buttons and whatever it draws around the screens.
        currentScreen = QStringLiteral("main window");
        render(&window);
        {
            // The language dialog (615) opens from the extended setup screen, not
            // through the dialog registry.
            currentScreen = QStringLiteral("dialog %1").arg(text::LanguageDialog::kDialogId);
            text::LanguageDialog dialog(&window);
            dialog.show();
            QApplication::processEvents();
            savePng = true;
            render(&dialog);
            savePng = false;
            checkWidgets(&dialog);
            ++dialogsChecked;
        }
        for (int id : screen::dialogIds()) {
            checkDialog(id, &window);
            ++dialogsChecked;
        }
    }
    screen::setTextObserver(nullptr);

    // Known findings: "language<TAB>number<TAB>screen", "*" for every language.
    std::set<std::tuple<QString, int, QString>> known;
    if (!knownPath.isEmpty()) {
        QFile file(knownPath);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "layout-check: cannot read %s\n", qPrintable(knownPath));
            return 2;
        }
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (line.startsWith(QLatin1Char('#')) || f.size() < 3)
                continue;
            known.insert({f[0], f[1].toInt(), f[2].trimmed()});
        }
    }
    int fresh = 0;
    for (const Finding& f : findings) {
        const bool isKnown = known.count({f.language, f.number, f.screen}) || known.count({QStringLiteral("*"), f.number, f.screen});
        fresh += isKnown ? 0 : 1;
        const QString where = f.number > 0 ? screenOf(*inventory, f.number) : QString();
        std::printf("%s%s\t%d\t%s\t%s%s\n", isKnown ? "known " : "", qPrintable(f.language), f.number,
                    qPrintable(f.screen), qPrintable(f.what),
                    where.isEmpty() ? "" : qPrintable(QStringLiteral("\t[") + where + QLatin1Char(']')));
    }
    std::printf("layout-check: %d screens and %d dialogs (%d windows shown) in %s, %d drawn and %d widget "
                "texts, %zu findings, %d of them not known\n",
                screensChecked, dialogsChecked, windowsShown, only.isEmpty() ? "13 languages" : qPrintable(only),
                drawnTexts, widgetTexts, findings.size(), fresh);
    return fresh == 0 ? 0 : 1;
}
