/*
 * Supplies the contents and layout of the shutdown history dialog and the drawing of the DEFAULTS
 * dipswitch dialog, without creating a widget. Texts and rectangles are both keyed by control id,
 * so a caller matches them through the ids of the historyId namespace. Nothing is kept between
 * calls: the texts are looked up afresh each time.
 */
#include "status/ShutdownHistoryView.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "text/TextFiles.h"

namespace status {

// A control keeps its template text while the card has no text for it.
QString historyCaption() { return screen::textOr(kHistoryCaptionString, "Shutdown History -29"); }

std::vector<ControlText> historyControlTexts()
{
    using namespace historyId;
    // Both template arrays follow the positions of kSortButtons, not its sortIndex values, which
    // run 0, 2, 1. Reordering that table without these arrays would put the wrong fallback text on
    // a button.
    const char* const sortTemplates[] = {"SORT BY WARNING", "SORT BY DATE/TIME", "SORT BY    NODE ID"};
    const char* const markTemplates[] = {"Sorted by warning.", "Sorted by date/time.", "Sorted by node id."};
    std::vector<ControlText> texts;
    for (size_t i = 0; i < kSortButtons.size(); ++i) {
        const SortButton& s = kSortButtons[i];
        texts.push_back({s.button, screen::textOr(s.stringNumber, sortTemplates[i]), {s.stringNumber}});
        // A mark shares its button's string number, so the two differ in wording only while the
        // templates are in use.
        texts.push_back({s.mark, screen::textOr(s.stringNumber, markTemplates[i]), {s.stringNumber}});
    }
    // The copy button's text is joined from two strings, and the template replaces it only when
    // both are empty. Both numbers are listed as its sources.
    const QString copyFirst = screen::T(434), copySecond = screen::T(435);
    texts.push_back({copy,
                     copyFirst.isEmpty() && copySecond.isEmpty() ? QStringLiteral("COPY TO USB")
                                                                 : QStringLiteral("%1 %2").arg(copyFirst, copySecond),
                     {434, 435}});
    texts.push_back({showHelp, screen::textOr(3, "Show Help File"), {3}});
    texts.push_back({exitButton, screen::textOr(145, "EXIT"), {145}});
    return texts;
}

QRect historyControlRect(int id)
{
    using namespace historyId;
    switch (id) {
    case list:
        return QRect(8, 8, 621, 262);
    case sortByWarning:
        return QRect(8, 278, 140, 44);
    case sortByDateTime:
        return QRect(156, 278, 140, 44);
    case sortByNode:
        return QRect(304, 278, 140, 44);
    case markWarning:
        return QRect(10, 326, 138, 20);
    case markDateTime:
        return QRect(158, 326, 138, 20);
    case markNode:
        return QRect(306, 326, 138, 20);
    case copy:
        return QRect(470, 278, 159, 44);
    case showHelp:
        return QRect(8, 352, 140, 44);
    case clearHistory:
        return QRect(304, 352, 140, 44);
    case exitButton:
        return QRect(470, 352, 159, 44);
    // An unknown id gets a null rectangle.
    default:
        return {};
    }
}

HelpCode helpCodeOfRow(const QString& firstColumn)
{
    const text::WarningCode code = text::parseWarningCode(firstColumn.left(4));
    return {code.node, code.warningId};
}

screen::DrawList defaultsSwitchView()
{
    screen::DrawList list;
    list.fill = screen::colour::silver;
    const screen::FontSpec font = screen::tahoma(13, 400);
    const QColor ink = screen::colour::black;
    list.text(QStringLiteral("Located on the back of the Control Switch Input/Output Board"), 0, QRect(12, 10, 390, 16), font, ink);
    list.text(QStringLiteral("is a dipswitch labelled \"RESET DEFAULTS\".  This needs to be"), 0, QRect(12, 27, 390, 16), font, ink);
    list.text(QStringLiteral("switched back to the left (red light should be off)."), 0, QRect(12, 44, 390, 16), font, ink);
    list.text(QStringLiteral("Below is a picture of the dipswitch."), 0, QRect(12, 68, 390, 16), font, ink);
    const QSize picture = pictures::bitmapSize(defaultsSwitchId::picture);
    // Centres the picture in a width of 412: one 200 wide would start at x = 106. The EXIT
    // rectangle is centred on the same width, 156 + 100 + 156.
    list.bitmap(defaultsSwitchId::picture, QPoint((412 - picture.width()) / 2, 90));
    return list;
}

QRect defaultsSwitchExitRect() { return QRect(156, 196, 100, 40); }

} // namespace status
