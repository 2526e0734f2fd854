#pragma once
// A modal setup dialog built from its template: a grey panel dialog named by its
// template id, with controls placed in dialog units and found by their ids. A button
// acts when the finger touches it; its command runs once the press has been
// delivered, so that closing the dialog or opening another one does not happen inside
// the button's own press handling.
#include <QDialog>
#include <QPushButton>

class QLabel;

namespace setup {

// A push-like check box whose check mark only its dialog sets: a touch runs the
// dialog's command, which decides.
class PushLikeBox : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override {}
};

class SetupDialog : public QDialog {
public:
    // What a press of the control does.
    virtual void command(int id) = 0;
    // The control with that id, or null.
    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;

protected:
    // `size` in dialog units, without the caption bar. `cancelId`: the button that
    // Escape stands for (0: the dialog closes only by its buttons).
    SetupDialog(QWidget* parent, int dialogId, const char* caption, QSize size, int cancelId);

    QPushButton* addButton(int id, const char* label, const QRect& dlu);
    PushLikeBox* addBox(int id, const char* label, const QRect& dlu);
    QLabel* addText(int id, const char* text, const QRect& dlu);
    // A button's or text's label, as the paint sets it.
    void setLabel(int id, const QString& text);

    // Texts, marks and visibility from the current values: run on every paint, as
    // the panel replaced every label on each paint.
    virtual void refreshTexts() {}

    void reject() override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Name, rectangle and font of a control; a button also acts on its touch.
    void place(QWidget* w, int id, const QRect& dlu);
    void connectPress(QAbstractButton* b, int id);
    int cancelId_;
};

} // namespace setup
