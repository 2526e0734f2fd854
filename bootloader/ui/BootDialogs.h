#pragma once
// The boot loader's dialogs. Object names are the template and control numbers, so a
// test or a technician's script finds "1004" in "105" as the panel's tools would.
#include "bootloader/BootSession.h"

#include <QDialog>
#include <QListWidget>

#include <string>
#include <vector>

class QPushButton;
class QProgressBar;

namespace bootui {

// A list box the session writes into (LB_ADDSTRING on the panel).
class ListBox : public QListWidget, public boot::MessageList {
public:
    explicit ListBox(QWidget* parent, const char* name, bool fixedPitch);
    void addLine(const std::string& line) override;
    void replaceLastLine(const std::string& line) override;
    void clear() override;
    QStringList lines() const;
};

// Frameless with its caption drawn in a bar above the template's client area; centred
// over the parent's client area, never left or above the screen's origin.
class BootDialog : public QDialog {
public:
    BootDialog(QWidget* parent, const char* templateId, const QString& title, int width, int height);

protected:
    // Places a control at a position of the template (client coordinates).
    void place(QWidget* control, int x, int y, int w, int h);
    QPushButton* button(const char* id, const QString& label, int x, int y, int w, int h);
};

// Modal message box with a fixed caption, centred as the dialogs are.
void showMessage(QWidget* parent, const std::string& caption, const std::string& text);

// 103: the version and the picture; the main window's timer closes it.
class SplashDialog : public BootDialog {
public:
    explicit SplashDialog(QWidget* parent);
};

// 105: the scan list; opening it scans.
class ScanDialog : public BootDialog {
public:
    ScanDialog(QWidget* parent, boot::BootSession& session, std::string networkProblem);
    ~ScanDialog() override;

private:
    boot::BootSession& session_;
    ListBox* list_;
};

// 106: the program folders, with the remembered one selected.
class ProgramDialog : public BootDialog {
public:
    ProgramDialog(QWidget* parent, const std::vector<std::string>& folders, int selected);
    int selection() const;

private:
    void move(int by);
    ListBox* list_;
};

// 108: the nodes that will not be programmed.
class MissingFilesDialog : public BootDialog {
public:
    MissingFilesDialog(QWidget* parent, const std::vector<std::string>& lines);
};

// 107: the upload's status list; opening it starts the upload.
class UploadDialog : public BootDialog {
public:
    UploadDialog(QWidget* parent, boot::BootSession& session, std::string folderName, boot::UploadJob job);
    ~UploadDialog() override;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void startUpload();
    void finished();

    boot::BootSession& session_;
    std::string folderName_;
    boot::UploadJob job_;
    ListBox* status_;
    ListBox* results_;
    QPushButton* exit_;
    QPushButton* start_;
    QProgressBar* progress_;
    bool running_ = false;
};

} // namespace bootui
