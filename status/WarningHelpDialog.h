#pragma once
// Dialog 169 "Shutdown Help File - 34": the picture and help text of one warning,
// with CLOSE (button 1224) and the text list (list box 1225).
#include <QDialog>
#include <QImage>

class QListWidget;
class QPushButton;

namespace status {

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
