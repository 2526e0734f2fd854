#include "status/WarningHelpDialog.h"

#include "screen/Draw.h"
#include "pictures/Fonts.h"
#include "screen/MessageBox.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "status/StatusScreens.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "status/WarningView.h"
#include "platform/WindowMetrics.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace status {

using platform::kCaptionBarHeight;

namespace {

QPointer<WarningHelpDialog>& theCurrent()
{
    static QPointer<WarningHelpDialog> dialog;
    return dialog;
}

// Client area layout: the picture at (10, 0) up to 500 x 400, the list over its
// lower part and CLOSE at the right.
constexpr QRect kPictureRect(10, 0, 500, 400);
constexpr QRect kListRect(10, 305, 620, 150);
constexpr QRect kCloseRect(520, 10, 110, 50);

} // namespace

WarningHelpDialog::WarningHelpDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("169"));
    setWindowTitle(QStringLiteral("Shutdown Help File - 34"));
    setModal(true);
    // A box opened over the help goes over the area below its bar.
    setProperty("clientTop", kCaptionBarHeight);
    // Qt no longer clears the background, so paintEvent has to fill the whole dialog itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);
    close_ = new QPushButton(this);
    close_->setObjectName(QString::number(kCloseCommand));
    close_->setGeometry(kCloseRect.translated(0, kCaptionBarHeight));
    close_->setFont(pictures::tahomaFont(16, 700));
    close_->setText(QStringLiteral("CLOSE"));
    connect(close_, &QPushButton::clicked, this, &WarningHelpDialog::closeCommand);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kListId));
    list_->setGeometry(kListRect.translated(0, kCaptionBarHeight));
    list_->setFont(pictures::tahomaFont(14, 400));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    theCurrent() = this;
}

WarningHelpDialog::~WarningHelpDialog()
{
    // Cleared before the base classes are torn down, so current() does not return a half-destroyed
    // dialog; the test leaves a newer dialog's registration alone.
    if (theCurrent() == this)
        theCurrent() = nullptr;
}

WarningHelpDialog* WarningHelpDialog::current() { return theCurrent(); }

// The box's exec() runs inside the dialog's exec(), which cannot return until the box has ended.
// Cancel is also the answer that makes askAfterPictureFailure close instead of retrying.
void WarningHelpDialog::closeCommand()
{
    // A question still open over the dialog goes with it.
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->done(QMessageBox::Cancel);
    done(0);
}

void WarningHelpDialog::showEvent(QShowEvent* event)
{
    pictureFailed_ = false;
    textLoaded_ = false;
    // Centred over the opener's client area; a negative offset becomes 0.
    if (QWidget* owner = parentWidget()) {
        QWidget* top = owner->window();
        const bool captioned = owner->objectName() == QLatin1String("WARNING_WINDOW");
        const QRect client = captioned ? QRect(0, kCaptionBarHeight, owner->width(), owner->height() - kCaptionBarHeight) : owner->rect();
        const QPoint inTop = owner->mapTo(top, client.topLeft());
        const int x = std::max(0, inTop.x() + (client.width() - width()) / 2);
        const int y = std::max(0, inTop.y() + (client.height() - height()) / 2);
        // Over the history, which is smaller than the help, it still lies on the panel.
        move(platform::keptOnPanel(owner, top->mapToGlobal(QPoint(x, y)), size()));
    }
    QDialog::showEvent(event);
}

void WarningHelpDialog::paintEvent(QPaintEvent*)
{
    const WarningState& w = warningState();
    const dryer::DryerState& s = dryer::dryerState();
    setWindowTitle(text::fetchText(459));
    platform::setPlainButtonText(close_, text::fetchText(145));

    QPainter p(this);
    screen::paintCaptionBar(p, width(), windowTitle(), screen::CaptionStyle::gradient);
    p.translate(0, kCaptionBarHeight);
    p.fillRect(QRect(0, 0, width(), height() - kCaptionBarHeight), screen::colour::white);
    if (!pictureFailed_) {
        // While the dryer reports Main I/O warning 5 the rear-discharge pictures take turns.
        const QImage picture = text::loadBitmapFile(text::warningHelpPicturePath(
            w.helpNode, w.helpWarning, s.u8(dryer::off::warningNode), s.u8(dryer::off::warningCode), w.rearDischargeFrame));
        if (picture.isNull()) {
            pictureFailed_ = true;
            QTimer::singleShot(0, this, &WarningHelpDialog::askAfterPictureFailure);
        } else {
            // Copied unscaled: what lies beyond 500 x 400 is not shown.
            p.drawImage(kPictureRect.topLeft(), picture, QRect(QPoint(0, 0), kPictureRect.size()));
        }
    }
    if (!textLoaded_) {
        textLoaded_ = true;
        list_->clear();
        list_->addItems(text::readWarningHelpText(w.helpNode, w.helpWarning));
    }
}

void WarningHelpDialog::askAfterPictureFailure()
{
    if (screen::ask(this, {text::fetchText(467), text::fetchText(468), QMessageBox::Retry | QMessageBox::Cancel,
                           QMessageBox::Information, QStringLiteral("HELP_PICTURE_MISSING")}) == QMessageBox::Retry) {
        pictureFailed_ = false;
        update();
    } else {
        closeCommand();
    }
}

} // namespace status
