#pragma once
// The program's one question dialog and message box. They are modal and run a nested
// event loop, in which the timers keep firing, as on the panel.
#include "screen/Dialog.h"
#include "screen/Question.h"

#include <QMessageBox>
#include <QString>

#include <functional>

namespace screen {

// Every box of the program goes through here; returns the button pressed.
QMessageBox::StandardButton ask(QWidget* parent, const Question& q);

// A box named "MessageBox" (the boxes of the program's fixed captions).
QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

// The card's text for a message box's standard button (Yes 134, No 135, CANCEL 10,
// RETRY 524); empty for the others (OK) and where the card has none. The shell hands
// it to platform::setStandardButtonTexts.
QString standardButtonText(int standardButton);

// The one question dialog of a template: a question above Yes, No and CANCEL (the
// card's texts 134, 135 and 10). Yes does the change; No and CANCEL leave. A drawn
// question (the service dialogs) gives its caption and lines as a view, which the
// drawn dialog draws; the others show the text in the question's label.
struct QuestionParts {
    int yes, no, cancel, question; // control ids
    std::function<QString()> caption;
    std::function<QString()> text;
    // Returns false to keep the dialog open.
    std::function<bool()> onYes;
    std::function<void()> onNo = {};
    // A drawn question: its caption and lines, in place of caption and text.
    std::function<DialogView()> view = {};
};

class QuestionLogic : public TemplateLogic {
public:
    QuestionLogic(dryer::DryerState& s, DialogHost& host, QuestionParts parts);
    void open() override {}
    void command(int id) override;
    void refresh() override;
    DialogView paintView() override;

private:
    QuestionParts parts_;
};

} // namespace screen
