#pragma once
// "Select Language to Use" (dialog 615): thirteen buttons, one per language, each
// showing the language's name in the current language over its English name. A choice
// switches the language and closes the dialog with the button's control id; there is
// no way out without a choice. Opened from the extended setup screen.
#include <QDialog>

#include <array>

class QPushButton;

namespace setup {

class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget* parent = nullptr);

    static constexpr int kDialogId = 615;
    struct ButtonPlace {
        int controlId;
        int x, y; // dialog units
        int language;
    };
    static constexpr std::array<ButtonPlace, 13> kButtons = {{
        {1492, 7, 7, 0},    {1493, 7, 36, 1},   {1494, 7, 67, 2},   {1495, 7, 97, 3},
        {1504, 7, 128, 4},  {1496, 91, 7, 5},   {1497, 91, 36, 6},  {1498, 91, 67, 7},
        {1499, 91, 97, 8},  {1500, 177, 7, 9},  {1501, 177, 36, 10}, {1502, 177, 67, 11},
        {1503, 177, 97, 12},
    }};

    // Presses the button of a control id as a touch would.
    void choose(int controlId);

public Q_SLOTS:
    void reject() override; // Escape and the window manager cannot close it

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTexts();
    std::array<QPushButton*, 13> buttons_{};
};

} // namespace setup
