#include "LogDialogs.h"

#include "GraphScreen.h"
#include "LogPreferences.h"
#include "StatusChart.h"

#include "Dialogs.h"
#include "Draw.h"
#include "Helpers.h"
#include "PanelDialog.h"

#include "DryerState.h"
#include "LogCopy.h"
#include "LogSteps.h"
#include "LongTermLog.h"
#include "ShortTermLog.h"
#include "SystemInfo.h"
#include "UsbStick.h"

#include "Clock.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <type_traits>

namespace logscreens {

namespace {

using screen::textOr;

// Software version 2.05.
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 5;

// The log dialogs sit 20 pixels above the centre of their parent's client area.
constexpr int kRaiseAboveCentre = 20;

QPointer<QDialog>& openDataLogger()
{
    static QPointer<QDialog> d;
    return d;
}

QPointer<QDialog>& openSystemInfo()
{
    static QPointer<QDialog> d;
    return d;
}

// A dialog from a template: its id as object name, its size from dialog units, its
// controls placed in its client area.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(int id, const char* caption, int widthDlu, int heightDlu, QWidget* owner, int raise)
        : QDialog(owner)
    {
        setObjectName(QString::number(id));
        setWindowTitle(QLatin1String(caption));
        setModal(true);
        setFixedSize(platform::withCaption(platform::dluSize(widthDlu, heightDlu)));
        setProperty("raiseAboveCentre", raise);
        setAutoFillBackground(true);
        platform::makePanelDialog(this);
    }

    QPushButton* button(int id, const char* text, QRect client, QWidget* parent = nullptr)
    {
        auto* b = new QPushButton(QLatin1String(text), parent ? parent : this);
        b->setObjectName(screen::controlName(id));
        b->setGeometry(parent ? client : platform::belowCaption(client));
        b->setFont(screen::fontFor(screen::tahoma(14, 700)));
        b->setAutoDefault(false);
        return b;
    }
    // A mark: shows a choice, set by the program only.
    QCheckBox* mark(int id, const char* text, QRect client, QWidget* parent = nullptr)
    {
        auto* c = new QCheckBox(QLatin1String(text), parent ? parent : this);
        c->setObjectName(screen::controlName(id));
        c->setGeometry(parent ? client : platform::belowCaption(client));
        c->setFont(screen::fontFor(screen::tahoma(14, 700)));
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
        return c;
    }
    QLabel* label(int id, const char* text, QRect client, QWidget* parent = nullptr)
    {
        auto* l = new QLabel(QLatin1String(text), parent ? parent : this);
        l->setObjectName(screen::controlName(id));
        l->setGeometry(parent ? client : platform::belowCaption(client));
        l->setFont(screen::fontFor(screen::tahoma(14, 400)));
        return l;
    }
    QGroupBox* frame(int id, const char* text, QRect client)
    {
        auto* g = new QGroupBox(QLatin1String(text), this);
        g->setObjectName(screen::controlName(id));
        g->setGeometry(platform::belowCaption(client));
        g->setFont(screen::fontFor(screen::tahoma(14, 700)));
        return g;
    }
    template <typename W> W* control(int id) const { return findChild<W*>(screen::controlName(id)); }
    // Replaces a control's text with language text n (the template's text stays when
    // the card has none).
    template <typename W> void setText(int id, int n)
    {
        if (W* w = control<W>(id)) {
            const QString t = screen::T(n);
            if constexpr (std::is_same_v<W, QGroupBox>) {
                if (!t.isEmpty() && w->title() != t)
                    w->setTitle(t);
            } else if (!t.isEmpty() && w->text() != t) {
                w->setText(t);
            }
        }
    }
    void setCaption(int n)
    {
        const QString t = screen::T(n);
        if (!t.isEmpty() && windowTitle() != t)
            setWindowTitle(t);
    }
};

void checkOnly(const std::initializer_list<QCheckBox*>& marks, QCheckBox* on)
{
    for (QCheckBox* m : marks)
        if (m)
            m->setChecked(m == on);
}

// ---- data logger (258) -------------------------------------------------------------

class DataLoggerDialog : public TemplateDialog {
public:
    explicit DataLoggerDialog(QWidget* owner)
        : TemplateDialog(dialogId::dataLogger, "DAY DATA LOGGER SETUP - 19", 277, 199, owner, kRaiseAboveCentre)
    {
        connect(button(2, "ON", QRect(20, 20, 160, 42)), &QPushButton::clicked, this, [this] { switchLogger(true); });
        connect(button(3, "OFF", QRect(20, 72, 160, 42)), &QPushButton::clicked, this, [this] { switchLogger(false); });
        on_ = mark(1262, "ON", QRect(195, 28, 90, 26));
        off_ = mark(1046, "OFF", QRect(195, 80, 90, 26));
        label(1428, "Used Space:", QRect(300, 32, 120, 24));
        fill_ = label(1263, "0 %", QRect(420, 32, 70, 24));
        connect(button(4, "DELETE DATA LOG FILE", QRect(20, 140, 459, 45)), &QPushButton::clicked, this,
                [this] { deleteLog(); });
        connect(button(5, "SEND DATA LOG FILES TO USB FLASH CARD", QRect(20, 197, 459, 45)), &QPushButton::clicked,
                this, [this] { send(); });
        connect(button(1219, "EXIT", QRect(165, 270, 170, 50)), &QPushButton::clicked, this, &QDialog::accept);
        // The dialog edits the dryer's switch in the pending image.
        dryer::dryerState().setPending(dryer::off::setting289, dryer::dryerState().u8(dryer::off::setting289));
        refresh();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        refresh();
        QDialog::paintEvent(e);
    }

private:
    void refresh()
    {
        setCaption(376);
        setText<QPushButton>(3, 15);
        setText<QPushButton>(2, 14);
        setText<QCheckBox>(1262, 14);
        setText<QCheckBox>(1046, 15);
        setText<QLabel>(1428, 377);
        setText<QPushButton>(4, 378);
        setText<QPushButton>(5, 379);
        setText<QPushButton>(1219, 145);
        checkOnly({on_, off_}, logs::dataLoggerOn(dryer::dryerState()) ? on_ : off_);
        const QString fill = QStringLiteral("%1 %").arg(logs::logFillPercent());
        if (fill_->text() != fill)
            fill_->setText(fill);
    }

    void switchLogger(bool on)
    {
        dryer::dryerState().queueItem(dryer::itemSetting289, static_cast<uint8_t>(on ? 1 : 0));
        on_->setChecked(on);
        off_->setChecked(!on);
    }

    void deleteLog()
    {
        if (askBox(this, QLatin1String(msg::deleteQuestion), QLatin1String(msg::deleteCaption),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes) {
            logs::deleteLongTermLog();
            update();
        }
    }

    void send()
    {
        while (!logs::usbStickPresent()) {
            if (askBox(this, QLatin1String(msg::insertStick), QLatin1String(msg::noStickCaption),
                       QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Critical) != QMessageBox::Retry)
                return;
        }
        if (askBox(this, QLatin1String(msg::copyQuestion), QLatin1String(msg::copyCaption),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                   QMessageBox::Information) != QMessageBox::Yes)
            return;
        std::string shown;
        if (logs::copyLongTermToStick(platform::localTime(), &shown) != logs::CopyResult::copied) {
            askBox(this, QLatin1String(msg::copyFailed), QLatin1String(msg::copyFailedCaption), QMessageBox::Ok,
                   QMessageBox::Critical);
            return;
        }
        askBox(this, QString::fromStdString(shown), QLatin1String(msg::copiedCaption), QMessageBox::Ok,
               QMessageBox::NoIcon);
        if (askBox(this, QLatin1String(msg::deleteAfterCopy), QLatin1String(msg::deleteCaption),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes) {
            logs::deleteLongTermLog();
            update();
        }
    }

    QCheckBox* on_;
    QCheckBox* off_;
    QLabel* fill_;
};

// ---- clear question (604) ----------------------------------------------------------

class ClearQuestion : public TemplateDialog {
public:
    explicit ClearQuestion(QWidget* owner)
        : TemplateDialog(dialogId::clearQuestion, "CLEAR TABLE?", 170, 80, owner, kRaiseAboveCentre)
    {
        QLabel* q = label(1413, "Clear the data log table?", QRect(10, 8, 286, 60));
        q->setWordWrap(true);
        q->setAlignment(Qt::AlignCenter);
        connect(button(1414, "YES", QRect(10, 80, 90, 40)), &QPushButton::clicked, this, [this] {
            logs::clearShortTermLog();
            if (StatusChartWindow* chart = statusChart())
                chart->update();
            accept();
        });
        connect(button(1415, "NO", QRect(108, 80, 90, 40)), &QPushButton::clicked, this, &QDialog::reject);
        connect(button(1416, "CANCEL", QRect(206, 80, 90, 40)), &QPushButton::clicked, this, &QDialog::reject);
        refresh();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        refresh();
        QDialog::paintEvent(e);
    }

private:
    void refresh()
    {
        setCaption(374);
        setText<QLabel>(1413, 375);
        setText<QPushButton>(1414, 134);
        setText<QPushButton>(1415, 135);
        setText<QPushButton>(1416, 10);
    }
};

// ---- sample time (245) -------------------------------------------------------------

class SampleTimeDialog : public TemplateDialog {
public:
    explicit SampleTimeDialog(QWidget* owner)
        : TemplateDialog(dialogId::sampleTime, "Select Data Log Sample Time - 35", 158, 218, owner, kRaiseAboveCentre)
    {
        QGroupBox* set = frame(1411, "SET SAMPLE TIME", QRect(8, 6, 268, 232));
        static const struct {
            int button, mark, minutes;
            const char* text;
        } kChoices[] = {{1223, 1222, 1, "1 MINUTE"}, {1225, 1224, 5, "5 MINUTE"}, {1227, 1226, 10, "10 MINUTE"},
                        {1229, 1228, 15, "15 MINUTE"}};
        for (int i = 0; i < 4; ++i) {
            const auto& c = kChoices[i];
            marks_[i] = mark(c.mark, "", QRect(200, 40 + 50 * i, 30, 26), set);
            const int index = i, minutes = c.minutes;
            connect(button(c.button, c.text, QRect(14, 30 + 50 * i, 176, 42), set), &QPushButton::clicked, this,
                    [this, index, minutes] {
                        checkOnly({marks_[0], marks_[1], marks_[2], marks_[3]}, marks_[index]);
                        dataLogSampleTime() = static_cast<uint8_t>(minutes);
                    });
        }
        connect(button(1189, "ACCEPT / EXIT", QRect(8, 246, 268, 44)), &QPushButton::clicked, this,
                [this] { acceptChoice(); });
        QGroupBox* options = frame(1412, "OPTIONS", QRect(8, 296, 268, 82));
        connect(button(1190, "CLEAR TABLE", QRect(14, 28, 240, 44), options), &QPushButton::clicked, this, [this] {
            ClearQuestion q(this);
            q.exec();
            reject();
        });
        refresh();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        refresh();
        QDialog::paintEvent(e);
    }

private:
    void refresh()
    {
        if (StatusChartWindow* chart = statusChart())
            chart->renewButtonText();
        setCaption(366);
        setText<QGroupBox>(1411, 367);
        setText<QPushButton>(1223, 368);
        setText<QPushButton>(1225, 369);
        setText<QPushButton>(1227, 370);
        setText<QPushButton>(1229, 371);
        setText<QPushButton>(1189, 350);
        setText<QGroupBox>(1412, 372);
        setText<QPushButton>(1190, 373);
        static constexpr int kMinutes[4] = {1, 5, 10, 15};
        int index = -1;
        for (int i = 0; i < 4; ++i)
            if (dataLogSampleTime() == kMinutes[i])
                index = i;
        if (index < 0) {
            dataLogSampleTime() = 5;
            savePreference(kSampleTimeValue, 5);
            index = 1;
        }
        checkOnly({marks_[0], marks_[1], marks_[2], marks_[3]}, marks_[index]);
    }

    void acceptChoice()
    {
        static constexpr int kMinutes[4] = {1, 5, 10, 15};
        int minutes = 5;
        for (int i = 0; i < 4; ++i)
            if (marks_[i]->isChecked()) {
                minutes = kMinutes[i];
                break;
            }
        dataLogSampleTime() = static_cast<uint8_t>(minutes);
        logs::restartShortTermSampling();
        savePreference(kSampleTimeValue, static_cast<uint8_t>(minutes));
        accept();
        if (StatusChartWindow* chart = statusChart())
            chart->renewButtonText();
    }

    QCheckBox* marks_[4] = {};
};

// ---- graph setup (196) -------------------------------------------------------------

class GraphSetupDialog : public TemplateDialog {
public:
    explicit GraphSetupDialog(QWidget* owner) : TemplateDialog(dialogId::graphSetup, "GRAPH SETUP - 25", 208, 166, owner, 0)
    {
        static const struct {
            int button, box;
            const char* text;
        } kChoices[] = {{1103, 1049, "1 HOUR"}, {1044, 1050, "2 HOURS"}, {1045, 1051, "4 HOURS"}, {1046, 1052, "8 HOUR"}};
        for (int i = 0; i < 4; ++i) {
            boxes_[i] = mark(kChoices[i].box, "", QRect(250, 30 + 55 * i, 30, 26));
            const int index = i;
            connect(button(kChoices[i].button, kChoices[i].text, QRect(20, 20 + 55 * i, 210, 45)),
                    &QPushButton::clicked, this,
                    [this, index] { checkOnly({boxes_[0], boxes_[1], boxes_[2], boxes_[3]}, boxes_[index]); });
        }
        connect(button(1008, "ACCEPT/EXIT", QRect(20, 240, 334, 44)), &QPushButton::clicked, this, [this] {
            int scale = 0;
            for (int i = 0; i < 4; ++i)
                if (boxes_[i]->isChecked()) {
                    scale = i;
                    break;
                }
            graphHorizontalScale() = static_cast<uint8_t>(scale);
            savePreference(kGraphScaleValue, static_cast<uint8_t>(scale));
            repaintGraph();
            accept();
        });
        refresh(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        refresh(false);
        QDialog::paintEvent(e);
    }

private:
    void refresh(bool marks)
    {
        setCaption(453);
        setText<QPushButton>(1103, 454);
        setText<QPushButton>(1044, 455);
        setText<QPushButton>(1045, 456);
        setText<QPushButton>(1046, 457);
        setText<QPushButton>(1008, 4);
        // The boxes show the stored scale when the dialog opens; a choice then holds
        // until ACCEPT/EXIT.
        if (marks) {
            if (graphHorizontalScale() > 3)
                graphHorizontalScale() = 0;
            checkOnly({boxes_[0], boxes_[1], boxes_[2], boxes_[3]}, boxes_[graphHorizontalScale()]);
        }
    }

    QCheckBox* boxes_[4] = {};
};

// ---- system information (440) ------------------------------------------------------

class SystemInformationDialog : public TemplateDialog {
public:
    explicit SystemInformationDialog(QWidget* owner)
        : TemplateDialog(dialogId::systemInformation, " SYSTEM INFORMATION / SOFTWARE VERSION - 32", 225, 107, owner,
                         kRaiseAboveCentre)
    {
        static const char* const kPlaceholders[] = {"software version", "time", "date", "total ram", "available ram",
                                                    "product"};
        for (int i = 0; i < 6; ++i)
            label(1245 + i, kPlaceholders[i], QRect(15, 6 + 24 * i, 375, 22));
        connect(button(1244, "EXIT", QRect(150, 152, 105, 32)), &QPushButton::clicked, this, &QDialog::accept);
        refresh();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        refresh();
        QDialog::paintEvent(e);
    }

private:
    void refresh()
    {
        setCaption(422);
        setText<QPushButton>(1244, 145);
        const QStringList lines = systemInformationLines();
        for (int i = 0; i < 6; ++i)
            if (QLabel* l = control<QLabel>(1245 + i); l && l->text() != lines[i])
                l->setText(lines[i]);
    }
};

QWidget* mainWindowGuess()
{
    if (StatusChartWindow* chart = statusChart())
        return chart->window();
    return nullptr;
}

} // namespace

QMessageBox::StandardButton askBox(QWidget* parent, const QString& text, const QString& caption,
                                   QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    platform::makePanelDialog(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList systemInformationLines()
{
    const platform::LocalTime t = platform::localTime();
    const QDateTime now(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    const QLocale locale = QLocale::system();
    const logs::MemoryStatus memory = logs::readMemoryStatus();
    const auto bytes = [](int n, int64_t value) {
        return QStringLiteral("%1: %2 Bytes").arg(screen::T(n)).arg(value < 0 ? 0 : value);
    };
    return {
        QStringLiteral("%1: %2.%3").arg(screen::T(423)).arg(kVersionMajor).arg(kVersionMinor, 2, 10, QLatin1Char('0')),
        locale.toString(now.time(), QStringLiteral("h:mm:ss AP")),
        locale.toString(now.date(), QStringLiteral("dddd  MMM dd, yyyy")),
        bytes(424, memory.processTotalBytes),
        bytes(425, memory.availablePhysicalBytes),
        screen::T(426),
    };
}

void openDataLoggerDialog(QWidget* owner)
{
    DataLoggerDialog d(owner ? owner : mainWindowGuess());
    openDataLogger() = &d;
    d.exec();
}

void openSampleTimeDialog(QWidget* owner)
{
    SampleTimeDialog d(owner ? owner : mainWindowGuess());
    d.exec();
}

void openGraphSetupDialog(QWidget* owner)
{
    GraphSetupDialog d(owner ? owner : mainWindowGuess());
    d.exec();
}

void openSystemInformationDialog(QWidget* owner)
{
    SystemInformationDialog d(owner ? owner : mainWindowGuess());
    openSystemInfo() = &d;
    d.exec();
}

QDialog* dataLoggerDialog()
{
    return openDataLogger();
}

QDialog* systemInformationDialog()
{
    return openSystemInfo();
}

void registerLogDialogs()
{
    screen::setDialogOpener(dialogId::dataLogger, [](QWidget* owner, int) { openDataLoggerDialog(owner); });
    screen::setDialogOpener(dialogId::sampleTime, [](QWidget* owner, int) { openSampleTimeDialog(owner); });
    screen::setDialogOpener(dialogId::graphSetup, [](QWidget* owner, int) { openGraphSetupDialog(owner); });
    screen::setDialogOpener(dialogId::systemInformation,
                            [](QWidget* owner, int) { openSystemInformationDialog(owner); });
}

} // namespace logscreens
