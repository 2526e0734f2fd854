#pragma once
// A screen help text in a message box that fits the 640 x 480 panel whatever its
// length: the text scrolls inside the box, by dragging it as a finger does on the touch
// panel, and the buttons stay on the box below it.
#include <QMessageBox>

class QTextEdit;

namespace screen {

class HelpBox : public QMessageBox {
public:
    // The box's size at most, caption bar included: room around it on the panel.
    static constexpr int kWidth = 600, kMaxHeight = 440;

    HelpBox(const QString& caption, const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent);
    QTextEdit* view() const { return view_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void fit();
    QTextEdit* view_ = nullptr;
    bool fitting_ = false;
};

// Shows `text` (a byte-order mark in front is dropped) and returns the button pressed.
QMessageBox::StandardButton showHelpText(QWidget* owner, const QString& caption, QString text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel,
                                         const QString& name = QStringLiteral("help"));

// Every screen help of the program: the help file's first `limit` bytes (UTF-16, the
// byte-order mark included) in the help box with OK and Cancel, captioned by the text
// of `captionString`.
void showHelpFile(QWidget* owner, const char* fileName, int captionString, int limit = 1999);

} // namespace screen
