/*
 * Builds a modal panel with a checkable button per language and keeps the captions and check marks
 * in step with the current language. Construction, showing, painting and choosing share one
 * refresh, so a language switched elsewhere appears at the next paint. A choice switches the
 * language, schedules a repaint of the parent and ends the dialog.
 */
#include "setup/LanguageDialog.h"

#include "platform/PanelDialog.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "platform/WindowMetrics.h"

#include <QPushButton>
#include <QShowEvent>

namespace setup {

LanguageDialog::LanguageDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setModal(true);
    platform::makePanelDialog(this);
    setWindowTitle(QStringLiteral("Select Language to Use"));
    setFixedSize(platform::withCaption(platform::dluSize(257, 166)));
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonPlace& place = kButtons[i];
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(place.controlId));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(platform::belowCaption(platform::dluRect(place.x, place.y, 73, 23)));
        // The check state follows the current language only, never the click itself.
        connect(button, &QPushButton::clicked, this, [this, id = place.controlId] { choose(id); });
        buttons_[i] = button;
    }
    // Needs the loop finished: refreshTexts goes through the pointers in buttons_, which are null
    // until then.
    refreshTexts();
}

void LanguageDialog::refreshTexts()
{
    const int current = text::currentLanguage();
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const text::Language& language = text::kLanguages[kButtons[i].language];
        const QString label = text::fetchText(language.labelNumber) + QStringLiteral("\n(") +
                              QString::fromLatin1(language.name.data(), language.name.size()) +
                              QLatin1Char(')');
        platform::setPlainButtonText(buttons_[i], label);
        const bool checked = kButtons[i].language == current;
        // A click has already toggled the button before choose runs, so pressing the current
        // language again unchecks it and this checks it again.
        if (buttons_[i]->isChecked() != checked)
            buttons_[i]->setChecked(checked);
    }
}

void LanguageDialog::choose(int controlId)
{
    for (const ButtonPlace& place : kButtons) {
        if (place.controlId != controlId)
            continue;
        text::setLanguage(place.language);
        refreshTexts();
        if (parentWidget())
            parentWidget()->update();
        done(controlId);
        return;
    }
}

// QDialog sends Escape and close events here, and without the base call the dialog stays open;
// choose leaves through done instead.
void LanguageDialog::reject()
{
}

void LanguageDialog::showEvent(QShowEvent* event)
{
    refreshTexts();
    QDialog::showEvent(event);
}

void LanguageDialog::paintEvent(QPaintEvent* event)
{
    refreshTexts();
    QDialog::paintEvent(event);
}

} // namespace setup
