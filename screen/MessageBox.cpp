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

QuestionLogic::QuestionLogic(dryer::DryerState& s, DialogHost& host, QuestionSpec spec)
    : TemplateLogic(s, host), spec_(std::move(spec))
{
}

DialogView QuestionLogic::paintView()
{
    DialogView v = spec_.view ? spec_.view() : DialogView{};
    v.text(spec_.yes, 134, "Yes");
    v.text(spec_.no, 135, "No");
    v.text(spec_.cancel, 10, "CANCEL");
    return v;
}

void QuestionLogic::refresh()
{
    if (spec_.view) {
        TemplateLogic::refresh();
        return;
    }
    setCaption(spec_.caption());
    label(spec_.question, spec_.text());
    label(spec_.yes, textOr(134, "Yes"));
    label(spec_.no, textOr(135, "No"));
    label(spec_.cancel, textOr(10, "CANCEL"));
}

void QuestionLogic::command(int id)
{
    if (id == spec_.yes) {
        if (spec_.onYes && !spec_.onYes())
            return;
    } else if (id == spec_.no) {
        if (spec_.onNo)
            spec_.onNo();
    } else if (id != spec_.cancel) {
        return;
    }
    finish(id);
}

} // namespace screen
