#pragma once
// What the moisture and auto-start dialogs share: a light grey captioned dialog from
// a template, buttons and read-only fields named by their control ids.
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace moisture {

class TemplateDialog : public QDialog {
public:
    // A press of a button: what the dialog does for that control id.
    virtual void command(int id) = 0;
    QPushButton* button(int id) const;
    QLabel* field(int id) const;

protected:
    // `clientDlu`: the template's size in dialog units, below the caption bar.
    TemplateDialog(QWidget* parent, int templateId, const char* title, int widthDlu, int heightDlu);
    // Rectangles are pixels of the client area.
    QPushButton* addButton(int id, const char* label, const QRect& rect);
    QLabel* addField(int id, const QRect& rect);
    QLabel* addLabel(int id, const char* text, const QRect& rect);
    // A word-wrapped red note of the program's own, shown only when `shown`.
    QLabel* addNote(int id, const char* text, const QRect& rect, bool shown);
    // Sets a control's text from the string table, keeping the template's text when
    // the card has none.
    void setControlText(int id, int stringNumber);
    void setCaption(int stringNumber, const char* fallback);
    // Where the dialog goes each time it is shown, in place of centring over the parent.
    void placeWith(std::function<QPoint()> place);
};


} // namespace moisture
