#pragma once
// Dialog 169 "Shutdown Help File - 34": the picture and help text of one warning,
// with CLOSE (button 1224) and the text list (list box 1225).
#include <QDialog>
#include <QImage>

#include <string>

class QListWidget;
class QPushButton;

namespace status {

// Host path of the help picture the dialog shows now: the rear-discharge picture of
// the animation frame while the dryer reports Main I/O warning 5, else the picture
// of the warning the dialog was opened for.
std::string warningHelpPicturePath(int dryerNode, int dryerWarning, int rearDischargeFrame, int helpNode, int helpWarning);

class WarningHelpDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kCloseCommand = 1224;
    static constexpr int kListId = 1225;

    // Shows the warning of warningState().helpNode / helpWarning.
    explicit WarningHelpDialog(QWidget* parent);
    ~WarningHelpDialog() override;

    // The open help dialog, the target of the warning window's tick; null when none.
    static WarningHelpDialog* current();

    // Command 1224.
    void closeCommand();

    QListWidget* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void askAfterPictureFailure();

    QPushButton* close_;
    QListWidget* list_;
    bool pictureFailed_ = false;
    bool textLoaded_ = false;
};

} // namespace status
