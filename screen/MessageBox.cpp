/*
 * Asks the operator a question in one of two ways. ask() builds a Qt message box on the stack and
 * blocks in exec() until it is answered. QuestionLogic instead drives a template dialog, taking
 * its wording and effects from the callbacks in QuestionParts and ending with the id of the
 * pressed control.
 */
#include "screen/MessageBox.h"

#include "screen/Helpers.h"
#include "platform/PanelDialog.h"

namespace screen {

QString standardButtonText(int standardButton)
{
    struct Face {
        QMessageBox::StandardButton button;
        int stringNumber;
    };
    static constexpr Face kFaces[] = {
        {QMessageBox::Yes, 134}, {QMessageBox::No, 135}, {QMessageBox::Cancel, 10}, {QMessageBox::Retry, 524}};
    for (const Face& f : kFaces)
        if (f.button == standardButton)
            return T(f.stringNumber).trimmed();
    return {};
}

QMessageBox::StandardButton ask(QWidget* parent, const Question& q)
{
    QMessageBox box(q.icon, q.caption, q.text, q.buttons, parent);
    // Without a name of its own, the box is found by its trimmed caption.
    box.setObjectName(q.name.isEmpty() ? q.caption.trimmed() : q.name);
    box.setWindowModality(Qt::ApplicationModal);
    platform::makePanelDialog(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    return ask(parent, {caption, text, buttons, icon, QStringLiteral("MessageBox")});
}

QuestionLogic::QuestionLogic(dryer::DryerState& s, DialogHost& host, QuestionParts parts)
    : TemplateLogic(s, host), parts_(std::move(parts))
{
}

DialogView QuestionLogic::paintView()
{
    DialogView v = parts_.view ? parts_.view() : DialogView{};
    v.text(parts_.yes, 134, "Yes");
    v.text(parts_.no, 135, "No");
    v.text(parts_.cancel, 10, "CANCEL");
    return v;
}

void QuestionLogic::refresh()
{
    // A drawn question never calls caption or text, so those may stay unset; without a view both
    // must be set, since calling an empty std::function throws.
    if (parts_.view) {
        TemplateLogic::refresh();
        return;
    }
    setCaption(parts_.caption());
    label(parts_.question, parts_.text());
    label(parts_.yes, textOr(134, "Yes"));
    label(parts_.no, textOr(135, "No"));
    label(parts_.cancel, textOr(10, "CANCEL"));
}

void QuestionLogic::command(int id)
{
    if (id == parts_.yes) {
        // A false from onYes returns before finish(), so the dialog stays open; an unset onYes
        // counts as success.
        if (parts_.onYes && !parts_.onYes())
            return;
    } else if (id == parts_.no) {
        if (parts_.onNo)
            parts_.onNo();
    } else if (id != parts_.cancel) {
        return;
    }
    finish(id);
}

} // namespace screen
