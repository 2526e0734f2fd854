// The Bootloader's windows driven as a technician would, against dryer-sim running
// as its own process on a pseudo-terminal.
#include "tests/bootloader/BootTestSupport.h"
#include "bootloader/ui/BootWindow.h"
#include "tests/bootloader/GuiSupport.h"
#include "platform/VolumeRoot.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace guitest;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary directory holding a storage root with a "Hard Disk" folder, so
// the window under test works on throwaway files. Programs placed there are shell scripts that
// leave a trace when run, which lets a test tell what the window started by reading a file back.
// The usual order in a test is to fill the disk, start the simulator if a line is needed, show the
// window, and then drive it with a Script.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal. The unique name keeps tests that run at the same
        // time apart.
        char pattern[] = "/tmp/boot-gui-XXXXXX";
        dir = ::mkdtemp(pattern);
        root = dir + "/root";
        disk = root + "/Hard Disk";
        fs::create_directories(disk);
        // The volume root is process-wide state. It is pointed at this test's directory before a
        // window is constructed, so folder scans, copies and program starts resolve inside the
        // temporary tree.
        platform::setVolumeRoot(root);
    }
    void TearDown() override
    {
        // Dialogs left open by a script that stopped half-way are closed before the files under
        // them are deleted.
        closeModals();
        fs::remove_all(dir);
    }

    // A program folder with firmware and the three program files (shell scripts that
    // note that they ran and with how many arguments).
    std::string programFolder(const std::string& name, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& hex)
    {
        const std::string folder = disk + "/" + name;
        fs::create_directories(folder);
        // hexFile runs with its defaults here, so the image starts at flash address 0x10000 and is
        // cut into 16-byte records. An empty list gives a folder with programs but no firmware.
        for (const auto& [file, image] : hex)
            boottest::writeFile(folder + "/" + file, boottest::hexFile(image));
        // The folder name goes into the scripts as their tag, so the same program differs in
        // content from folder to folder. A copy on the Hard Disk can therefore be traced to the
        // folder it came from.
        for (const char* program : {"Dryer.exe", "StartDryer.exe", "TervelDryer.exe"})
            program_(folder, program, name);
        return folder;
    }

    void program_(const std::string& where, const std::string& file, const std::string& tag)
    {
        const std::string path = where + "/" + file;
        // $# is expanded when the script runs, not when it is written, so it records the arguments
        // really passed. With tag "root" and file "StartDryer.exe", a start without arguments
        // appends "root StartDryer.exe 0". Appending means a second start would show up as a
        // second line. The mode set next is what makes the file executable.
        boottest::writeFile(path, "#!/bin/sh\necho \"" + tag + " " + file + " $#\" >> \"" + dir + "/started\"\n");
        ::chmod(path.c_str(), 0755);
    }

    // Tests rely on this being empty as long as no script has run, since the file comes into being
    // with the first script's echo.
    std::string started() const { return readText(dir + "/started"); }

    // dir is the outermost level and holds the serial link, simulator logs, rebuilt images and the
    // "started" file. root and disk lie below it, so these test files stay out of the folders the
    // window searches.
    std::string dir, root, disk;
};

// Matches whole lines, not parts of them: a line with one extra space or dot does not count.
bool contains(const QStringList& lines, const char* text)
{
    return lines.contains(QString::fromLatin1(text));
}

} // namespace

TEST_F(Panel, ScanSelectAndUploadToDisplayIoAndTwoFanHeaters)
{
    // Neither length is a multiple of 256, so the last block of both images needs padding. The
    // 2065 bytes of di become 9 blocks (2304 bytes), and the 700 bytes of fh become 3 blocks (768
    // bytes).
    const auto di = boottest::randomBytes(2048 + 17, 21);
    const auto fh = boottest::randomBytes(700, 22);
    // The first folder holds a different, shorter DI.HEX. If the upload took the wrong folder,
    // node 1 would end up with other bytes and the image checks below would fail.
    programFolder("CAN_DRYER_P001", {{"DI.HEX", boottest::randomBytes(100, 1)}});
    const std::string folder = programFolder("CAN_DRYER_P002", {{"DI.HEX", di}, {"FH.HEX", fh}});
    const std::string link = dir + "/line", images = dir + "/images", log = dir + "/sim.log";
    fs::create_directories(images);
    // The images the nodes must end up with, from the bytes put into the HEX files: the
    // simulator checks the boot loader's reader against them, not against itself.
    const std::string diImage = dir + "/di-image.bin", fhImage = dir + "/fh-image.bin";
    boottest::writeFile(diImage, std::string(di.begin(), di.end()));
    boottest::writeFile(fhImage, std::string(fh.begin(), fh.end()));
    // Nodes are numbered in the order of the --nodes list, so 1 is the Display I/O and 2 and 3 are
    // the two fan/heaters. Both fan/heaters are expected to hold the same image, because one
    // FH.HEX serves them both.
    SimProcess sim(link, {"--nodes", "di,fh,fh", "--image-dir", images, "--log", log, "--expect", "1=" + diImage,
                          "--expect", "2=" + fhImage, "--expect", "3=" + fhImage});
    ASSERT_TRUE(sim.waitReady());

    // The first value is the line to open, the second the start argument (empty here), and the
    // third turns the splash on, which the first two script steps wait for.
    bootui::BootWindow w({link, "", true});
    w.show();
    EXPECT_EQ(w.size(), QSize(640, 480));
    const struct {
        const char* id;
        QRect rect;
    } buttons[] = {{"0x8801", {15, 25, 200, 50}}, {"0x8802", {15, 150, 200, 50}}, {"0x8803", {15, 275, 200, 50}}, {"0x8804", {15, 400, 200, 50}}};
    for (const auto& b : buttons) {
        auto* button = w.findChild<QPushButton*>(b.id);
        ASSERT_TRUE(button) << b.id;
        EXPECT_EQ(button->geometry(), b.rect) << b.id;
    }
    // Upload stays disabled until a program has been selected. The script presses it only after
    // programSelected() has become true.
    EXPECT_FALSE(w.findChild<QPushButton*>("0x8803")->isEnabled());
    EXPECT_EQ(w.bandLines(1), (QStringList{"Select program to upload.", "(Must select PROGRAM prior to upload.)"}));
    // The zero timer defers start() until the event loop runs, which happens inside Script::run.
    // The steps are thus already in place when the first dialog appears.
    QTimer::singleShot(0, &w, &bootui::BootWindow::start);

    QStringList scanLines, statusLines, results;
    QStringList folders;
    // A step waits until its condition holds and then runs its action, if it has one. The
    // condition of one step therefore confirms the effect of the action before it. run gives back
    // an empty string on success, and its argument limits the wait in milliseconds.
    std::string failed = Script()
        .step("splash shows", [] { return window("103") != nullptr; })
        .step("splash closes by itself", [] { return window("103") == nullptr; }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8801"); })
        .step("scan table", [] { return contains(lines("105", "1002"), "Scan Complete... Results Listed Below."); },
              [&] {
                  // The lines are copied before the button is pressed, because they can no longer
                  // be read once the dialog has closed.
                  scanLines = lines("105", "1002");
                  press("105", "1003");
              })
        .step("scan dialog closed", [] { return window("105") == nullptr; }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8802"); })
        .step("program list", [] { return window("106") != nullptr; },
              [&] {
                  // The list opens on row 0. Button 1007 moves down, 1006 moves up and 1005
                  // accepts the current row, so going down, up and down again ends on row 1,
                  // CAN_DRYER_P002.
                  folders = lines("106", "1004");
                  press("106", "1007");
              })
        .step("moved down", [] { return control<QListWidget>("106", "1004")->currentRow() == 1; }, [] { press("106", "1006"); })
        .step("moved up", [] { return control<QListWidget>("106", "1004")->currentRow() == 0; }, [] { press("106", "1007"); })
        .step("moved down again", [] { return control<QListWidget>("106", "1004")->currentRow() == 1; }, [] { press("106", "1005"); })
        .step("program selected", [&] { return w.programSelected(); }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8803"); })
        .step("upload dialog", [] { return window("107") || window("108"); })
        .step("upload complete", [] { return contains(lines("107", "1006"), "PROGRAM UPLOAD TO DRYER COMPLETE."); },
              [&] {
                  statusLines = lines("107", "1006");
                  results = lines("107", "1009");
                  press("107", "1007");
              })
        .step("upload dialog closed", [] { return window("107") == nullptr; })
        .run(120000);
    ASSERT_EQ(failed, "");

    EXPECT_EQ(folders, (QStringList{"CAN_DRYER_P001", "CAN_DRYER_P002"}));
    EXPECT_EQ(w.selectedFolder(), "CAN_DRYER_P002");
    EXPECT_EQ(w.bandLines(1), (QStringList{"Select program to upload.", "PROGRAM TO UPLOAD -->  CAN_DRYER_P002"}));
    EXPECT_TRUE(contains(scanLines, "1.05 .... 2.10 ........ 01 ....... FAN/HEATER (GEN1) .......... NOTHING TO REPORT"));
    EXPECT_TRUE(contains(scanLines, "1.05 .... 2.10 ........ NA ....... DISPLAY IO (GEN1) .......... NOTHING TO REPORT"));

    // The dialog's opening lines list the folder.
    ASSERT_GE(statusLines.size(), 12);
    EXPECT_EQ(statusLines.mid(0, 5), (QStringList{"Starting Program Upload...  Please Wait.", "   ",
                                                  "Program Selection is CAN_DRYER_P002", "   ", "  This Program File Contains:"}));
    // The listed size is that of the HEX text, not of the image it encodes. For 2065 bytes there
    // are 129 full records of 45 characters, one of 15, an address record of 17 and an end record
    // of 13, which makes 5850 and is shown as 005850.
    const auto diSize = fs::file_size(folder + "/DI.HEX");
    EXPECT_EQ(statusLines[5], QString("         DI.HEX..................................%1").arg(diSize, 6, 10, QChar('0')));
    // The first 49 characters are the name and its dots. Cutting there leaves the size that
    // follows out of the comparison.
    EXPECT_EQ(statusLines[6].left(49), "         Dryer.exe...............................");
    // A retry would still end in a correct image, so the absence of retries on a fault-free line
    // has to be checked separately.
    EXPECT_EQ(statusLines.count("No Response... Trying Again."), 0);
    EXPECT_EQ(results, (QStringList{"Display I/O ..... PROGRAMMED", "Fan/Heater #1 ..... PROGRAMMED",
                                    "Fan/Heater #2 ..... PROGRAMMED"}));

    // What the simulated nodes rebuilt is the files, block for block.
    EXPECT_EQ(boottest::readBytes(images + "/node-1.bin"), boottest::padToBlocks(di));
    EXPECT_EQ(boottest::readBytes(images + "/node-2.bin"), boottest::padToBlocks(fh));
    EXPECT_EQ(boottest::readBytes(images + "/node-3.bin"), boottest::padToBlocks(fh));
    // This is the simulator's own verdict from the --expect files, given in addition to the
    // comparison of the image files above. "DIFFERS" must not occur for any node.
    const std::string simLog = readText(log);
    EXPECT_NE(simLog.find("image node=1 matches"), std::string::npos) << simLog;
    EXPECT_NE(simLog.find("image node=2 matches"), std::string::npos);
    EXPECT_NE(simLog.find("image node=3 matches"), std::string::npos);
    EXPECT_EQ(simLog.find("DIFFERS"), std::string::npos);

    // The program files of the folder are now the storage root's.
    for (const char* program : {"Dryer.exe", "StartDryer.exe", "TervelDryer.exe"}) {
        EXPECT_EQ(readText(disk + "/" + program), readText(folder + "/" + program)) << program;
        EXPECT_TRUE(contains(statusLines, (std::string(program) + " successfully copied to Hard Disk.").c_str()));
    }
}

TEST_F(Panel, MissingFirmwareIsListedAndASilentNodeIsAbandoned)
{
    // The lengths matter to the progress check further down: di is exactly one block, while fh
    // takes three, the last one partly padded.
    const auto di = boottest::randomBytes(256, 31);
    const auto fh = boottest::randomBytes(600, 32);
    const std::string folder = programFolder("CAN_DRYER_P010", {{"DI.HEX", di}, {"FH.HEX", fh}});
    const std::string link = dir + "/line", images = dir + "/images", log = dir + "/sim.log";
    fs::create_directories(images);
    // The fault makes node 2 stop answering during the write, after it has been opened normally.
    // Node 4 in the list, mi, is a Main I/O for which the folder has no HEX file.
    SimProcess sim(link, {"--nodes", "di,fh,fh,mi", "--fault", "2:silent-write=1", "--image-dir", images, "--log", log});
    ASSERT_TRUE(sim.waitReady());

    bootui::BootWindow w({link, "", false});
    w.show();
    QTimer::singleShot(0, &w, &bootui::BootWindow::start);
    QStringList missing, statusLines, results;
    std::string failed = Script()
        .step("window up", [&] { return w.isVisible(); }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8801"); })
        .step("scanned", [] { return contains(lines("105", "1002"), "Scan Complete... Results Listed Below."); },
              [] { press("105", "1003"); })
        .step("scan closed", [] { return window("105") == nullptr; }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8802"); })
        .step("program list", [] { return window("106") != nullptr; }, [] { press("106", "1005"); })
        .step("selected", [&] { return w.programSelected(); }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8803"); })
        .step("missing files listed first", [] { return window("108") != nullptr; },
              [&] {
                  // The missing-file dialog comes before the upload dialog and holds it back until
                  // button 1015 is pressed.
                  missing = lines("108", "1009");
                  press("108", "1015");
              })
        .step("upload follows", [] { return window("107") != nullptr; })
        .step("upload complete", [] { return contains(lines("107", "1006"), "PROGRAM UPLOAD TO DRYER COMPLETE."); },
              [&] {
                  statusLines = lines("107", "1006");
                  results = lines("107", "1009");
                  press("107", "1007");
              })
        .step("closed", [] { return window("107") == nullptr; })
        .run(120000);
    ASSERT_EQ(failed, "");

    EXPECT_EQ(missing, (QStringList{"Main IO Program File Not present... Main IO will not be programmed!"}));
    const int abandoned = statusLines.indexOf("PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE.");
    // indexOf gives -1 when the line is absent, which fails here too. A value of at least 6 also
    // keeps the index abandoned - 6 used below from going negative.
    ASSERT_GT(abandoned, 5);
    for (int i = abandoned - 5; i < abandoned; ++i)
        EXPECT_EQ(statusLines[i], "No Response... Trying Again.");
    // One block of 256 bytes out of 600 had been accepted when the node went silent: 256 / 600 =
    // 42.67 %, shown as 42.7. The percentage refers to the unpadded length; against the padded 768
    // bytes it would be 33.3.
    EXPECT_EQ(statusLines[abandoned - 6], " >> File Upload Progress:  42.7 %");
    // Giving up on one node must not end the upload. The next fan/heater follows at once, and the
    // link and result checks show it being finished while the silent one is reported as not
    // programmed.
    EXPECT_EQ(statusLines[abandoned + 1], "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****");
    EXPECT_TRUE(contains(statusLines, " >> Link with Fan/Heater #2 Closed."));
    EXPECT_FALSE(contains(statusLines, " >> Link with Fan/Heater #1 Closed."));
    EXPECT_EQ(results, (QStringList{"Display I/O ..... PROGRAMMED", "Fan/Heater #1 ..... NOT PROGRAMMED",
                                    "Fan/Heater #2 ..... PROGRAMMED"}));

    EXPECT_EQ(boottest::readBytes(images + "/node-1.bin"), boottest::padToBlocks(di));
    EXPECT_EQ(boottest::readBytes(images + "/node-3.bin"), boottest::padToBlocks(fh));
    // A node abandoned part-way leaves no image file, so a partial image cannot be taken for a
    // finished one.
    EXPECT_FALSE(fs::exists(images + "/node-2.bin"));
    EXPECT_EQ(readText(log).find(" open node=14 "), std::string::npos) << "Main I/O has no file and is not opened";
}

TEST_F(Panel, NetworkProblemArgumentScansByItselfAfterTheSplash)
{
    const std::string link = dir + "/line", log = dir + "/sim.log";
    SimProcess sim(link, {"--nodes", "di,fh", "--log", log});
    ASSERT_TRUE(sim.waitReady());
    // A start argument naming a network problem takes the place of pressing the scan button: no
    // step of this script presses 0x8801.
    bootui::BootWindow w({link, "MAIN_IO_MISSING", true});
    w.show();
    QTimer::singleShot(0, &w, &bootui::BootWindow::start);
    QStringList scanLines;
    bool splashSeen = false;
    std::string failed = Script()
        .step("splash", [&] { return splashSeen = window("103") != nullptr; })
        .step("scan dialog after the splash", [] { return window("105") != nullptr && window("103") == nullptr; })
        .step("answer", [] { return contains(lines("105", "1002"), "Scan Complete... Results Listed Below."); },
              [&] {
                  scanLines = lines("105", "1002");
                  press("105", "1003");
              })
        .step("closed", [] { return window("105") == nullptr; })
        .run(20000);
    ASSERT_EQ(failed, "");
    EXPECT_TRUE(splashSeen);
    // Only the opening six lines are compared. The node table that follows them depends on which
    // nodes the simulator runs.
    EXPECT_EQ(scanLines.mid(0, 6), (QStringList{"Scan of Network in Progress...", "Could not locate Main I/O.", "",
                                                "    Searching for it now...", "", "Scan Complete... Results Listed Below."}));
    EXPECT_NE(readText(log).find(" scan hex=050002E0"), std::string::npos);
}

TEST_F(Panel, ScanWithoutDisplayIoReportsNoResponse)
{
    const std::string link = dir + "/line";
    // Fan/heaters alone are not enough for a scan result: without a Display I/O the dialog reports
    // no response, even though two nodes are on the line.
    SimProcess sim(link, {"--nodes", "fh,fh"});
    ASSERT_TRUE(sim.waitReady());
    bootui::BootWindow w({link, "", false});
    w.show();
    QTimer::singleShot(0, &w, &bootui::BootWindow::start);
    std::string failed = Script()
        .step("up", [&] { return w.isVisible(); }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8801"); })
        .step("no response", [] { return contains(lines("105", "1002"), "No Response From Display I/O."); },
              [] { press("105", "1003"); })
        .step("closed", [] { return window("105") == nullptr; })
        .run(15000);
    EXPECT_EQ(failed, "");
}

TEST_F(Panel, ExitToDryerStartsTheRightProgram)
{
    // One storage layout and what must come of it. The three flags decide what is created on disk;
    // boxes and started are the expected messages and the expected content of the "started" file,
    // where an empty string means that nothing may run.
    struct Case {
        const char* name;
        bool hardDisk;
        bool languages;
        bool startDryer;
        std::vector<std::string> boxes; // caption|text of each message, in order
        std::string started;
    };
    const std::string icop = " Could not execute Dryer Program (ICOP)!       ";
    const std::string ab = " Could not execute Dryer Program (AB)!       ";
    const std::string language = " MUST INSTALL LANGUAGE FIRST...|A language must be installed first... Restarting system.  Select and install a language.";
    // The storage is the Hard Disk folder if there is one, otherwise the root itself, and this
    // also decides between the ICOP and AB captions. A missing language leads to TervelDryer.exe
    // after a message. A missing StartDryer.exe starts nothing, although TervelDryer.exe is
    // present in every case.
    const std::vector<Case> cases = {
        {"language installed", true, true, true, {}, "root StartDryer.exe 0\n"},
        {"no language", true, false, true, {language}, "root TervelDryer.exe 0\n"},
        {"start program missing on Hard Disk", true, true, false,
         {icop + "|Make sure StartDryer.exe file is properly installed in directory \"Hard Disk\"."}, ""},
        {"start program missing at the root", false, true, false,
         {ab + "|Make sure StartDryer.exe file is properly installed in directory \"Hard Disk\"."}, ""},
        {"root without Hard Disk", false, true, true, {}, "root StartDryer.exe 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from an empty root, since a Hard Disk or Languages folder left by the
        // case before would change the outcome. The "started" file goes as well, because the
        // scripts append to it.
        fs::remove_all(root);
        fs::remove(dir + "/started");
        const std::string storage = c.hardDisk ? disk : root;
        fs::create_directories(storage);
        if (c.languages)
            fs::create_directories(storage + "/Languages/EN");
        if (c.startDryer)
            program_(storage, "StartDryer.exe", "root");
        program_(storage, "TervelDryer.exe", "root");

        // The line does not exist, so every case first meets the serial port message. The script
        // dismisses it separately, and it is not counted among the case's boxes.
        bootui::BootWindow w({dir + "/no-such-line", "", false});
        bool finished = false;
        QObject::connect(&w, &bootui::BootWindow::finished, [&] { finished = true; });
        w.show();
        QTimer::singleShot(0, &w, &bootui::BootWindow::start);
        std::vector<std::string> boxes;
        auto takeBox = [&] {
            QMessageBox* box = messageBox();
            boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
            // The click is queued so that the box is not closed while this action is still
            // running. Passing the box as context drops the click if the box is destroyed first.
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        };
        std::chrono::steady_clock::time_point pressed;
        Script script;
        script.step("port failure shown", [] { return messageBox() != nullptr; },
                    [&] {
                        EXPECT_EQ(messageBox()->text(), "COULD NOT OPEN SERIAL PORT");
                        QTimer::singleShot(0, messageBox(), [] { messageBox()->button(QMessageBox::Ok)->click(); });
                    })
            .step("dismissed", [] { return messageBox() == nullptr; },
                  [&] {
                      pressed = std::chrono::steady_clock::now();
                      press("BOOTLOADER_MAIN_WINDOW", "0x8804");
                  });
        // Each expected message adds two steps. Waiting for the box to disappear keeps the same
        // box from being recorded twice when a case expects more than one. A case without messages
        // goes straight to "finished".
        for (size_t i = 0; i < c.boxes.size(); ++i)
            script.step("message " + std::to_string(i), [] { return messageBox() != nullptr; }, takeBox)
                .step("message closed " + std::to_string(i), [] { return messageBox() == nullptr; });
        script.step("finished", [&] { return finished; });
        ASSERT_EQ(script.run(10000), "");
        // The clock starts just before the exit button is pressed, so this requires at least 2.5
        // seconds between the press and finished. Time spent on message boxes counts towards it.
        EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(2500));
        EXPECT_EQ(boxes, c.boxes);
        // The program runs as a separate process and may write its line after the window has
        // finished, so the file is polled for about 2 seconds at most. Where nothing is expected,
        // the loop ends at once.
        for (int i = 0; i < 100 && started() != c.started; ++i)
            spin(20);
        EXPECT_EQ(started(), c.started);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(Panel, SelectProgramWithoutFoldersStartsTheTerminal)
{
    // This is the one program on the disk, and the expected line at the end shows that it is
    // started from there, without arguments.
    program_(disk, "TervelDryer.exe", "root");
    fs::create_directories(disk + "/CAN_DRYER_X001"); // not a program folder
    bootui::BootWindow w({dir + "/no-such-line", "", false});
    bool finished = false;
    QObject::connect(&w, &bootui::BootWindow::finished, [&] { finished = true; });
    w.show();
    QTimer::singleShot(0, &w, &bootui::BootWindow::start);
    std::string caption, text;
    std::string failed = Script()
        .step("port failure", [] { return messageBox() != nullptr; },
              [] { QTimer::singleShot(0, messageBox(), [] { messageBox()->button(QMessageBox::Ok)->click(); }); })
        .step("dismissed", [] { return messageBox() == nullptr; }, [] { press("BOOTLOADER_MAIN_WINDOW", "0x8802"); })
        .step("no folders", [] { return messageBox() != nullptr; },
              [&] {
                  // Caption and text are read before the click is queued, while the box still
                  // exists. Confirming it leads to the finished signal without another button
                  // being pressed.
                  caption = messageBox()->windowTitle().toStdString();
                  text = messageBox()->text().toStdString();
                  QTimer::singleShot(0, messageBox(), [] { messageBox()->button(QMessageBox::Ok)->click(); });
              })
        .step("finished", [&] { return finished; })
        .run(10000);
    ASSERT_EQ(failed, "");
    EXPECT_EQ(caption, "NO DRYER FILES FOUND");
    EXPECT_EQ(text, "No Dryer Installations found... Starting Bootloader.");
    // Any content ends the wait here, and the comparison after it decides whether the right
    // program ran.
    for (int i = 0; i < 100 && started().empty(); ++i)
        spin(20);
    EXPECT_EQ(started(), "root TervelDryer.exe 0\n");
}
