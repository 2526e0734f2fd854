/*
 * Paints the boot loader's four bands and runs the action behind each one. The window owns the
 * serial port and lends the session a raw pointer to it, so the session is detached before the
 * port is destroyed. One 50 ms timer drives the session, and it keeps firing while a modal dialog
 * runs its own event loop. Selecting a program enables the upload. Leaving closes the port, starts
 * a program from the storage root and ends the window, whether or not that program started.
 */
#include "bootloader/ui/BootWindow.h"

#include "bootloader/ui/BootDialogs.h"
#include "bootloader/ProgramFiles.h"
#include "platform/SerialPort.h"

#include <QPainter>
#include <cstdio>
#include <QProcess>
#include <QPushButton>

namespace bootui {

namespace {

struct ButtonSpec {
    const char* id;
    const char* label;
    QRect rect;
};

// Four bands of 120 pixels fill the 480-pixel window height exactly.
constexpr int kBandHeight = 120;

// The index ties everything together: entry i is button i, lies in band i, and goes with
// kBandColours[i] and bandLines(i), so reordering one means reordering all. For example, entry 2
// has its top at 275, inside band 2 (240 to 359).
const ButtonSpec kButtons[4] = {
    {"0x8801", "SCAN NETWORK", QRect(15, 25, 200, 50)},
    {"0x8802", "SELECT PROGRAM", QRect(15, 150, 200, 50)},
    {"0x8803", "START UPLOAD", QRect(15, 275, 200, 50)},
    {"0x8804", "EXIT TO DRYER", QRect(15, 400, 200, 50)},
};

const QColor kBandColours[4] = {QColor(0xB8, 0xD8, 0xF8), QColor(0xC0, 0xF0, 0xC0), QColor(0xF8, 0xE8, 0x98),
                                QColor(0xF8, 0xC0, 0xC0)};

// 50 ticks of the 50 ms timer keep the splash up for about 2.5 seconds.
constexpr int kTimerTicksForSplash = 50;

// The panel tells its two storage layouts apart by the caption.
const char* failedStartCaption()
{
    return boot::storageRootIsHardDisk() ? " Could not execute Dryer Program (ICOP)!       "
                                         : " Could not execute Dryer Program (AB)!       ";
}

} // namespace

BootWindow::BootWindow(BootOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName("BOOTLOADER_MAIN_WINDOW");
    setWindowTitle("Bootloader");
    setFixedSize(640, 480);
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(kButtons[i].label, this);
        buttons_[i]->setObjectName(kButtons[i].id);
        buttons_[i]->setGeometry(kButtons[i].rect);
    }
    // Stays disabled until selectProgram() has stored a folder.
    buttons_[2]->setEnabled(false);
    connect(buttons_[0], &QPushButton::clicked, this, &BootWindow::scanNetwork);
    connect(buttons_[1], &QPushButton::clicked, this, &BootWindow::selectProgram);
    connect(buttons_[2], &QPushButton::clicked, this, &BootWindow::startUpload);
    connect(buttons_[3], &QPushButton::clicked, this, &BootWindow::exitToDryer);

    timer_.setObjectName("0x8805");
    timer_.setInterval(50);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &BootWindow::tick);

    session_.setMessageBox([this](const std::string& caption, const std::string& text) { showMessage(this, caption, text); });
}

// Detaches the session while port_ still exists; the members are destroyed only after this body.
BootWindow::~BootWindow()
{
    session_.setPort(nullptr);
}

void BootWindow::start()
{
    std::string error;
    port_ = platform::openSerialPort(options_.port, &error);
    session_.setPort(port_.get());
    // Must run before any of the modal calls below: tick() is what closes the splash, so exec()
    // would otherwise wait for the user.
    timer_.start();
    // A failed open is reported but does not end the start; the session carries on with a null
    // port.
    if (!port_) {
        std::fprintf(stderr, "Bootloader: cannot open %s: %s\n", options_.port.c_str(), error.c_str());
        showMessage(this, " ERROR", "COULD NOT OPEN SERIAL PORT");
    }
    if (options_.splash) {
        SplashDialog splash(this);
        // Points at a dialog on the stack, so it is set only around exec() and cleared before the
        // dialog goes out of scope.
        splash_ = &splash;
        splashTicks_ = 0;
        splash.exec();
        splash_ = nullptr;
    }
    if (!boot::networkProblemText(options_.networkProblem).empty())
        scanNetwork();
}

void BootWindow::tick()
{
    session_.tick();
    if (splash_ && ++splashTicks_ >= kTimerTicksForSplash)
        splash_->accept();
}

// A band outside 0 to 3 yields an empty list, which paintEvent() reads through value() as empty
// strings.
QStringList BootWindow::bandLines(int band) const
{
    switch (band) {
    case 0:
        return {"Scan the network for all nodes present.", "(This will also report address conflicts for Fan/Heaters.)"};
    case 1:
        if (programSelected_)
            return {"Select program to upload.", "PROGRAM TO UPLOAD -->  " + QString::fromStdString(selectedFolder_)};
        return {"Select program to upload.", "(Must select PROGRAM prior to upload.)"};
    case 2:
        return {"Start uploading new program to dryer.", "(Once started this cannot be cancelled!)"};
    case 3:
        return {"Exit Bootloader and Start Dryer.", ""};
    default:
        return {};
    }
}

void BootWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont big("Tahoma");
    big.setPixelSize(16);
    big.setWeight(QFont::Bold);
    QFont small("Tahoma");
    small.setPixelSize(13);
    for (int band = 0; band < 4; ++band) {
        const QRect area(0, band * kBandHeight, width(), kBandHeight);
        p.fillRect(area, kBandColours[band]);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        const QStringList lines = bandLines(band);
        // The buttons end at x = 215, so the text starts 20 pixels to their right and has 640 -
        // 235 - 10 = 395 pixels of width.
        const int x = 235;
        const int top = kButtons[band].rect.top();
        p.setPen(Qt::black);
        p.setFont(big);
        p.drawText(QRect(x, top, width() - x - 10, 24), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
        p.setFont(small);
        if (band == 1 && programSelected_)
            p.setPen(QColor(0x00, 0x40, 0xA0));
        p.drawText(QRect(x, top + 26, width() - x - 10, 24), Qt::AlignLeft | Qt::AlignVCenter, lines.value(1));
    }
}

void BootWindow::scanNetwork()
{
    ScanDialog dialog(this, session_, options_.networkProblem);
    dialog.exec();
}

void BootWindow::selectProgram()
{
    const std::vector<std::string> folders = boot::programFolders();
    if (folders.empty()) {
        showMessage(this, "NO DRYER FILES FOUND", "No Dryer Installations found... Starting Bootloader.");
        closePort();
        if (!startStorageProgram("TervelDryer.exe"))
            showMessage(this, failedStartCaption(),
                        "Make sure TervelDryer.exe file is properly installed in directory \"Hard Disk\".");
        // Ends the boot loader even when the program could not be started, since without folders
        // there is nothing to upload.
        end();
        return;
    }
    ProgramDialog dialog(this, folders, selectedIndex_);
    // Cancelling keeps the earlier selection, and with it the enabled upload button.
    if (dialog.exec() != QDialog::Accepted)
        return;
    selectedIndex_ = dialog.selection();
    selectedFolder_ = folders[static_cast<size_t>(selectedIndex_)];
    programSelected_ = true;
    buttons_[2]->setEnabled(true);
    update();
}

void BootWindow::startUpload()
{
    if (!programSelected_)
        return;
    const boot::UploadJob job{boot::programFolderHostPath(selectedFolder_), boot::storageRootHostPath()};
    const auto missing = session_.missingFileLines(job.folderHostPath);
    // The list only informs: the upload dialog opens next however this one is closed.
    if (!missing.empty()) {
        MissingFilesDialog dialog(this, missing);
        dialog.exec();
    }
    UploadDialog dialog(this, session_, selectedFolder_, job);
    dialog.exec();
}

// Also called by end() after an exit has already closed the port; reset() on an empty port_ does
// nothing.
void BootWindow::closePort()
{
    session_.setPort(nullptr);
    port_.reset();
}

void BootWindow::exitToDryer()
{
    // Blocks a second exit or a new action during the 2.5 second wait, while the event loop keeps
    // running.
    for (auto* b : buttons_)
        b->setEnabled(false);
    closePort();
    // The terminal opens the same line; give the driver time to let it go.
    QTimer::singleShot(2500, Qt::PreciseTimer, this, &BootWindow::finishExit);
}

void BootWindow::finishExit()
{
    const char* caption = failedStartCaption();
    if (boot::languageInstalled()) {
        if (!startStorageProgram("StartDryer.exe"))
            showMessage(this, caption, "Make sure StartDryer.exe file is properly installed in directory \"Hard Disk\".");
    } else {
        showMessage(this, " MUST INSTALL LANGUAGE FIRST...",
                    "A language must be installed first... Restarting system.  Select and install a language.");
        if (!startStorageProgram("TervelDryer.exe"))
            showMessage(this, caption, "Make sure TervelDryer.exe file is properly installed in directory \"Hard Disk\".");
    }
    end();
}

bool BootWindow::startStorageProgram(const char* name)
{
    // Only the fixed program files of the storage root are ever started.
    const std::string path = boot::storageProgramPath(name);
    if (path.empty())
        return false;
    // Detached, so the program outlives this process; its working directory is the storage root.
    return QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(boot::storageRootHostPath()));
}

void BootWindow::end()
{
    // No tick may reach the session once the shutdown has begun.
    timer_.stop();
    closePort();
    Q_EMIT finished();
    close();
}

} // namespace bootui
