/*
 * Builds the boot loader's dialogs at fixed pixel positions and connects two of them to a
 * BootSession. BootDialog gives them their frame, size and buttons, with coordinates counted from
 * the client area below the caption. The scan and upload dialogs lend their list boxes to the
 * session, which must outlive them, and withdraw them in their destructors. The upload dialog also
 * hands over callbacks for the progress and the end, and it cannot be dismissed while the upload
 * runs. The remaining dialogs work without a session.
 */
#include "bootloader/ui/BootDialogs.h"

#include "bootloader/NodeMessages.h"
#include "platform/PanelDialog.h"
#include "bootloader/ProgramFiles.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace bootui {

namespace {

QPixmap splashPicture(int w, int h)
{
    QPixmap pixmap(w, h);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x30, 0x60, 0xB0));
    sky.setColorAt(1, QColor(0xA0, 0xC8, 0xF0));
    p.fillRect(0, 0, w, h, sky);
    // A tower dryer with its burner housing and a grain pile.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    // At the splash's 296 by 216 pixels the tower covers x 118 to 178 and y 36 to 180, and the
    // housing joins its right edge.
    p.drawRect(w / 2 - 30, h / 6, 60, h * 2 / 3);
    p.setBrush(QColor(0xE0, 0x50, 0x20));
    p.drawRect(w / 2 + 30, h / 2, 34, h / 3 - h / 12);
    p.setBrush(QColor(0xE8, 0xC0, 0x40));
    // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse: a
    // mound with a flat base.
    p.drawChord(QRect(20, h * 5 / 6 - 20, w / 3, 60), 0, 180 * 16);
    p.setPen(Qt::white);
    QFont f("Tahoma");
    f.setPixelSize(22);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 4, w, 30), Qt::AlignCenter, "BOOTLOADER");
    return pixmap;
}

} // namespace

ListBox::ListBox(QWidget* parent, const char* name, bool fixedPitch) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (fixedPitch) {
        // The scan table and the upload's columns line up only in a fixed pitch.
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(11);
        setFont(f);
    }
}

void ListBox::addLine(const std::string& line)
{
    // Latin-1 turns each byte into one character, so columns padded by byte count stay aligned.
    addItem(QString::fromLatin1(line.data(), static_cast<int>(line.size())));
    scrollToBottom();
}

// Changes the last row in place, so a line that is updated repeatedly does not lengthen the list.
// On an empty list it adds the line.
void ListBox::replaceLastLine(const std::string& line)
{
    if (count() == 0) {
        addLine(line);
        return;
    }
    item(count() - 1)->setText(QString::fromLatin1(line.data(), static_cast<int>(line.size())));
}

void ListBox::clear()
{
    // The class name is needed: a bare clear() would call this method again without end.
    QListWidget::clear();
}

QStringList ListBox::lines() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

BootDialog::BootDialog(QWidget* parent, const char* templateId, const QString& title, int width, int height)
    : QDialog(parent)
{
    setObjectName(templateId);
    setWindowTitle(title);
    setModal(true);
    platform::makePanelDialog(this);
    // The template's size is the client area's; the bar comes on top of it.
    setFixedSize(platform::withCaption(QSize(width, height)));
}

void BootDialog::place(QWidget* control, int x, int y, int w, int h)
{
    control->setGeometry(platform::belowCaption(QRect(x, y, w, h)));
}

QPushButton* BootDialog::button(const char* id, const QString& label, int x, int y, int w, int h)
{
    auto* b = new QPushButton(label, this);
    b->setObjectName(id);
    place(b, x, y, w, h);
    // Push buttons in a QDialog are auto-default, which lets Enter press one of them; here a
    // button has to be pressed deliberately.
    b->setAutoDefault(false);
    return b;
}

void showMessage(QWidget* parent, const std::string& caption, const std::string& text)
{
    QMessageBox box(parent);
    box.setObjectName("messageBox");
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromLatin1(caption.c_str()));
    box.setText(QString::fromLatin1(text.c_str()));
    box.setStandardButtons(QMessageBox::Ok);
    platform::makePanelDialog(&box);
    // Blocks until the box is closed, so the box can live on the stack.
    box.exec();
}

SplashDialog::SplashDialog(QWidget* parent) : BootDialog(parent, "103", "Bootloader Version 2.01", 320, 240)
{
    // The picture is the icon of a flat button; 296 by 216 in a button of 300 by 220 leaves two
    // pixels on each side.
    auto* picture = button("1017", QString(), 10, 10, 300, 220);
    picture->setFlat(true);
    const QPixmap bitmap = splashPicture(296, 216);
    picture->setIcon(bitmap);
    picture->setIconSize(bitmap.size());
}

ScanDialog::ScanDialog(QWidget* parent, boot::BootSession& session, std::string networkProblem)
    : BootDialog(parent, "105", " SCANNING NETWORK...", 620, 440), session_(session)
{
    list_ = new ListBox(this, "1002", true);
    place(list_, 10, 10, 600, 360);
    auto* exit = button("1003", "EXIT", 10, 380, 200, 50);
    auto* again = button("1004", "SCAN AGAIN", 410, 380, 200, 50);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(again, &QPushButton::clicked, this, [this] { session_.startScan(); });
    // The list is handed over before the scan starts, so that the first lines already land in it.
    session_.setScanList(list_);
    session_.startScan(networkProblem);
}

ScanDialog::~ScanDialog()
{
    // Child widgets are deleted after this body, so the list still exists here; without this call
    // the session would keep a pointer to a deleted list.
    session_.setScanList(nullptr);
}

ProgramDialog::ProgramDialog(QWidget* parent, const std::vector<std::string>& folders, int selected)
    : BootDialog(parent, "106", " SELECT DRYER PROGRAM...", 420, 320)
{
    list_ = new ListBox(this, "1004", false);
    place(list_, 10, 10, 400, 230);
    for (const auto& f : folders)
        list_->addLine(f);
    // With no folders the upper limit would be -1, below the lower one, which std::clamp does not
    // allow. Otherwise a stale selection is pulled into range: 7 with three folders gives row 2.
    if (!folders.empty())
        list_->setCurrentRow(std::clamp(selected, 0, static_cast<int>(folders.size()) - 1));
    auto* accept = button("1005", "ACCEPT / EXIT", 10, 255, 180, 55);
    auto* up = button("1006", "MOVE UP", 200, 255, 100, 55);
    auto* down = button("1007", "MOVE DOWN", 310, 255, 100, 55);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
}

void ProgramDialog::move(int by)
{
    if (list_->count() == 0)
        return;
    // Stops at the first and last row without wrapping. With no current row, which is -1, either
    // button selects row 0.
    list_->setCurrentRow(std::clamp(list_->currentRow() + by, 0, list_->count() - 1));
}

int ProgramDialog::selection() const
{
    // Without a current row the answer is 0, for an empty list too, so a caller must know that
    // there are folders before using it as an index.
    return std::max(0, list_->currentRow());
}

MissingFilesDialog::MissingFilesDialog(QWidget* parent, const std::vector<std::string>& lines)
    : BootDialog(parent, "108", " Warning / Error Messages", 560, 300)
{
    // Owned by the dialog as its child; no pointer is kept because the lines do not change later.
    auto* list = new ListBox(this, "1009", false);
    place(list, 10, 10, 540, 220);
    for (const auto& l : lines)
        list->addLine(l);
    auto* ok = button("1015", "OK / EXIT", 190, 240, 180, 50);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

UploadDialog::UploadDialog(QWidget* parent, boot::BootSession& session, std::string folderName, boot::UploadJob job)
    : BootDialog(parent, "107", " UPLOAD PROGRESS...", 620, 460), session_(session), folderName_(std::move(folderName)),
      job_(std::move(job))
{
    status_ = new ListBox(this, "1006", true);
    place(status_, 10, 10, 600, 300);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    place(progress_, 10, 318, 600, 18);
    progress_->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a busy animation, so the idle bar gets 0 to 1.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    // How each node ended, for a technician who looks back after the upload.
    results_ = new ListBox(this, "1009", false);
    place(results_, 10, 342, 390, 108);
    exit_ = button("1007", "EXIT", 410, 400, 200, 50);
    start_ = button("1008", "START UPLOAD", 410, 342, 200, 50);
    // Never shown, yet it starts the upload: showEvent() clicks it, and its enabled state tells
    // that no upload has begun.
    start_->hide();
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
    connect(start_, &QPushButton::clicked, this, &UploadDialog::startUpload);
}

UploadDialog::~UploadDialog()
{
    // The callbacks capture this dialog and the list belongs to it, so the session must let go of
    // all three before they are gone.
    session_.setStatusList(nullptr);
    session_.setProgress({});
    session_.setUploadFinished({});
}

void UploadDialog::showEvent(QShowEvent* event)
{
    BootDialog::showEvent(event);
    // The timer lets the dialog finish showing before the upload begins. A further show event
    // starts nothing, since the button is disabled by then and click() on a disabled button does
    // nothing.
    if (start_->isEnabled())
        QTimer::singleShot(0, start_, &QPushButton::click);
}

void UploadDialog::reject()
{
    // Once started the upload cannot be cancelled; Escape does nothing meanwhile.
    if (!running_)
        BootDialog::reject();
}

void UploadDialog::startUpload()
{
    start_->setEnabled(false);
    exit_->setEnabled(false);
    running_ = true;
    status_->clear();
    // The listing is written before the session receives the list, so the session's own lines
    // follow it.
    for (const auto& line : boot::programListingLines(folderName_, boot::folderFiles(job_.folderHostPath)))
        status_->addLine(line);
    session_.setStatusList(status_);
    session_.setProgress([this](int value, int maximum) {
        // The range is set before the value because QProgressBar ignores a value outside its
        // range; the lower limit of 1 avoids the busy animation.
        progress_->setRange(0, std::max(1, maximum));
        progress_->setValue(value);
    });
    session_.setUploadFinished([this] { finished(); });
    // Comes last, so that the list and both callbacks are in place for whatever the session
    // reports from the start.
    session_.startUpload(job_);
}

void UploadDialog::finished()
{
    // Escape works again from here on. The start button stays disabled, so one dialog runs one
    // upload.
    running_ = false;
    exit_->setEnabled(true);
    // A full bar says that the upload has ended, not that it succeeded; the result lines tell that
    // for each node.
    progress_->setValue(progress_->maximum());
    for (const auto& r : session_.results()) {
        std::string line(boot::nodeName(r.node));
        line += r.programmed ? " ..... PROGRAMMED" : " ..... NOT PROGRAMMED";
        results_->addLine(line);
    }
}

} // namespace bootui
