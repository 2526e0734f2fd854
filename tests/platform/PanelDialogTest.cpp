// The captioned frameless dialog: a template dialog and message boxes over parents of
// every kind, the bar on top of whatever the dialog paints, the title kept current,
// and a message box grown by the bar instead of squeezed.
#include "platform/PanelDialog.h"
#include "tests/support/PanelDialogCheck.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using paneltest::panelDialogProblems;

// A dialog placed from a template: its own drawing covers its whole client area.
class TemplateDialog : public QDialog {
public:
    explicit TemplateDialog(QWidget* parent) : QDialog(parent)
    {
        setModal(true);
        platform::makePanelDialog(this);
        setWindowTitle(QStringLiteral("Modifying Temperature Setpoint - 22"));
        // The 300 x 200 is the client area alone; withCaption adds the room for the bar. Child
        // positions need the matching shift through belowCaption, or the button at y = 0 would lie
        // under the bar.
        setFixedSize(platform::withCaption(QSize(300, 200)));
        auto* b = new QPushButton(QStringLiteral("ACCEPT"), this);
        b->setObjectName(QStringLiteral("1013"));
        b->setGeometry(platform::belowCaption(QRect(10, 0, 80, 30)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints everywhere, bar included: the bar must still come out on top.
        QPainter p(this);
        p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
        // From here on the drawing uses client coordinates, so the red square starts at the client
        // area's corner and not at the window's.
        p.translate(platform::clientOrigin());
        p.fillRect(QRect(0, 0, 20, 20), Qt::red);
    }
};

std::unique_ptr<QDialog> makeBox(QWidget* parent, const QString& caption)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, caption,
                                             QStringLiteral("The value entered is out of range."),
                                             QMessageBox::Yes | QMessageBox::No, parent);
    // The modality is set before makePanelDialog so that a later test can tell whether that call
    // preserves it.
    box->setWindowModality(Qt::ApplicationModal);
    platform::makePanelDialog(box.get());
    return box;
}

// The clientTop is the height of the parent's own bar, 0 where it has none.
struct ParentCase {
    const char* name;
    bool hasParent;
    QRect geometry;
    int clientTop;
};

const ParentCase kParents[] = {
    {"no parent: the screen", false, {}, 0},
    {"a full window", true, {0, 0, 640, 480}, 0},
    {"a captioned window", true, {0, 0, 640, 475}, platform::kCaptionBarHeight},
    {"a window away from the corner", true, {100, 60, 500, 400}, platform::kCaptionBarHeight},
    {"a small window at the corner: clamped to 0", true, {0, 0, 120, 40}, platform::kCaptionBarHeight},
};

TEST(PanelDialog, DialogsAndBoxesOverEveryParentAreCaptionedFramelessAndCentred)
{
    for (const ParentCase& c : kParents) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> parent;
        if (c.hasParent) {
            parent = std::make_unique<QWidget>();
            parent->setGeometry(c.geometry);
            parent->setProperty("clientTop", c.clientTop);
            parent->show();
        }
        std::unique_ptr<QDialog> dialogs[] = {std::make_unique<TemplateDialog>(parent.get()),
                                              makeBox(parent.get(), QStringLiteral("WARNING!"))};
        for (auto& d : dialogs) {
            d->show();
            QApplication::processEvents();
            EXPECT_EQ(panelDialogProblems(d.get(), d->windowTitle()), "") << d->metaObject()->className();
            if (c.geometry.width() == 120) {
                // The panel's corner (the test platform may put the window a frame's
                // width from the screen's).
                EXPECT_EQ(d->pos(), parent->geometry().topLeft());
            } else if (parent) {
                const QPoint centre = parent->mapToGlobal(QPoint(c.geometry.width() / 2,
                                                                 c.clientTop + (c.geometry.height() - c.clientTop) / 2));
                EXPECT_LE((d->geometry().center() - centre).manhattanLength(), 2);
            }
            d->hide();
        }
    }
}

// A screen's panel at the right edge of the 640 x 480 panel (the out-of-grain panel of
// the timer screen) opens an editor wider than itself: centred over the panel alone it
// would hang off the screen, so it is kept inside, right edge at 640.
TEST(PanelDialog, ADialogOverAPanelAtTheEdgeStaysOnTheScreen)
{
    QWidget screen;
    screen.setGeometry(0, 0, 640, 480);
    auto* panel = new QWidget(&screen);
    panel->setGeometry(320, 40, 320, 180);
    screen.show();
    TemplateDialog dialog(panel);
    // Centred on the panel, whose middle is at x = 480, a width of 583 would reach to about 771.
    // Keeping the right edge at 640 puts the left edge at 57. Vertically, 372 centred on y = 130
    // would begin above the screen, hence the check of the top as well.
    dialog.setFixedSize(583, 372);
    dialog.show();
    QApplication::processEvents();
    // (The test platform may put the screen window a frame's width from the corner.)
    EXPECT_EQ(dialog.geometry().right(), screen.geometry().right());
    EXPECT_GE(dialog.x(), 0);
    EXPECT_GE(dialog.y(), 0);
    EXPECT_LE(dialog.geometry().bottom(), screen.geometry().bottom());
}

// A dialog opened from a dialog that is smaller than itself (the switch test from the
// diagnostics, a warning's help from the history) is kept on the panel, not inside its
// opener: centred over the opener alone it would hang below the screen.
TEST(PanelDialog, ADialogOverASmallerDialogStaysOnThePanel)
{
    struct Case {
        const char* name;
        QSize opener, dialog;
    };
    const Case cases[] = {
        {"switch test over the diagnostics", {639, 433}, {625, 472}},
        {"light outputs over the diagnostics", {639, 433}, {596, 458}},
        {"a help over the history", {637, 424}, {560, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget screen;
        screen.setGeometry(0, 0, 640, 480);
        screen.show();
        TemplateDialog opener(&screen);
        opener.setFixedSize(c.opener);
        opener.show();
        QApplication::processEvents();
        TemplateDialog dialog(&opener);
        dialog.setFixedSize(c.dialog);
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(screen.geometry().contains(dialog.geometry()))
            << dialog.geometry().x() << "," << dialog.geometry().y() << " " << dialog.width() << "x" << dialog.height();
        EXPECT_EQ(platform::panelArea(&dialog), screen.geometry());
    }
}

// The other tests rely on panelDialogProblems returning an empty string, which proves something
// only if it does report problems when there are some.
TEST(PanelDialog, TheCheckSeesAWrongCaptionAndAMissingBar)
{
    TemplateDialog d(nullptr);
    d.show();
    QApplication::processEvents();
    // The title ends in 22, so a single differing character must be enough to be reported.
    EXPECT_NE(panelDialogProblems(&d, QStringLiteral("Modifying Temperature Setpoint - 21")), "");
    QDialog plain;
    // This dialog is modal and has the expected title, so neither of these can be the reason for
    // the report.
    plain.setModal(true);
    plain.setWindowTitle(QStringLiteral("x"));
    plain.resize(200, 100);
    plain.show();
    QApplication::processEvents();
    EXPECT_NE(panelDialogProblems(&plain, QStringLiteral("x")), "");
}

TEST(PanelDialog, ModalityAndFlagsSurviveAndExecStillReturnsTheAnswer)
{
    QWidget parent;
    parent.setGeometry(0, 0, 640, 480);
    parent.show();
    auto box = makeBox(&parent, QStringLiteral(" ERROR"));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // Qt::Dialog consists of several bits, one of them shared with Qt::Window. Comparing with the
    // full combination is therefore needed; a non-zero result would also come from an ordinary
    // window.
    EXPECT_EQ(box->windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint), Qt::Dialog | Qt::FramelessWindowHint);
    // This start value makes the final comparison fail if the callback never runs.
    std::string problems = "not shown";
    // exec() blocks in its own event loop, so the checks are queued beforehand and run inside that
    // loop while the box is up. The click on No ends the loop; without it exec() would not return.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), box.get());
        problems = panelDialogProblems(box.get(), QStringLiteral(" ERROR"));
        static_cast<QMessageBox*>(box.get())->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(box->exec(), QMessageBox::No);
    EXPECT_EQ(problems, "");
}

TEST(PanelDialog, AMessageBoxGrowsByTheBarAndKeepsItsContentsWhole)
{
    const QString text = QStringLiteral("Make sure TervelDryer.exe file is properly installed in directory \"Hard Disk\".");
    QMessageBox plain(QMessageBox::NoIcon, QStringLiteral(" ERROR"), text, QMessageBox::Ok);
    // The plain box gets the same frameless flags, which leaves the caption bar as the difference
    // being measured.
    plain.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    plain.show();
    QMessageBox panel(QMessageBox::NoIcon, QStringLiteral(" ERROR"), text, QMessageBox::Ok);
    platform::makePanelDialog(&panel);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.size(), plain.size() + QSize(0, platform::kCaptionBarHeight));
    // This is the object name Qt itself gives the text label of a message box, so the lookup
    // depends on Qt keeping it.
    auto* label = panel.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    auto* plainLabel = plain.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // Equal size and a shift by exactly the bar's height show that the label was moved down, not
    // squeezed.
    EXPECT_EQ(label->geometry(), plainLabel->geometry().translated(0, platform::kCaptionBarHeight));
    EXPECT_EQ(panelDialogProblems(&panel, QStringLiteral(" ERROR")), "");
}

TEST(PanelDialog, CardTextsShowAsTheyStand)
{
    // A translation may hold what Qt would take for markup or a shortcut marker.
    const QString text = QStringLiteral("<b>TEMP</b> < 100 F & RISING");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral(" WARNING"), text, QMessageBox::Ok);
    platform::makePanelDialog(&box);
    box.show();
    QApplication::processEvents();
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // Left to detect the format, Qt would render the <b> as bold. The label's text() returns the
    // source string in either case, so only the format tells whether the tags are shown.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);

    QPushButton button;
    // In a button text a single '&' marks the next character as a shortcut and is not drawn, while
    // a doubled one is drawn as one '&'.
    platform::setPlainButtonText(&button, QStringLiteral("SAVE & EXIT"));
    EXPECT_EQ(button.text(), QStringLiteral("SAVE && EXIT"));
    EXPECT_TRUE(button.shortcut().isEmpty()) << "the '&' made a shortcut and vanished from the face";
    platform::setPlainButtonText(&button, QStringLiteral("R&D"));
    EXPECT_EQ(button.text(), QStringLiteral("R&&D"));
}

TEST(PanelDialog, ANewTitleRepaintsTheBar)
{
    TemplateDialog d(nullptr);
    d.show();
    QApplication::processEvents();
    QRegion painted;
    struct Spy : QObject {
        QRegion* region;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *region += static_cast<QPaintEvent*>(e)->region();
            // Returning false lets the event go on to the dialog, which still has to paint itself.
            return false;
        }
    } spy;
    spy.region = &painted;
    // The filter goes in after the first paint has been processed, so what it collects comes from
    // the title change. Its region pointer must be set by then, because each paint event writes
    // through it.
    d.installEventFilter(&spy);
    d.setWindowTitle(QStringLiteral("MODIFYING TIMER SETPOINT - 21"));
    // The repaint arrives through the event loop, possibly not in the first round. The limit of
    // five rounds ends the wait if none comes.
    for (int i = 0; i < 5 && painted.isEmpty(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(painted.contains(QRect(0, 0, d.width(), platform::kCaptionBarHeight)));
    EXPECT_EQ(panelDialogProblems(&d, QStringLiteral("MODIFYING TIMER SETPOINT - 21")), "");
}

} // namespace

int main(int argc, char** argv)
{
    // Without a setting from outside, the tests run with no display. This has to happen before the
    // QApplication is built, since its constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application object must exist for as long as any widget does, so all tests run within
    // its lifetime. Its event loop is never started here, which is why the tests process events
    // themselves.
    return RUN_ALL_TESTS();
}
