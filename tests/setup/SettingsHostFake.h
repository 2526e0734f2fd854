#pragma once
// A host for the settings dialogs' logic without widgets: it records what the logic
// asked of the world and answers questions from a script (NO when the script is empty).
#include "setup/SettingsDialog.h"

#include <deque>
#include <string>
#include <vector>

namespace setuptest {

class FakeHost : public setup::SettingsHost {
public:
    QMessageBox::StandardButton ask(const setup::Question& q) override
    {
        questions.push_back(q);
        if (answers.empty())
            return QMessageBox::No;
        const QMessageBox::StandardButton a = answers.front();
        answers.pop_front();
        return a;
    }
    void showHelp(const char* fileName, int characters, int captionString) override
    {
        helps.push_back({fileName, characters, captionString});
    }
    int openChild(int dialogId) override
    {
        children.push_back(dialogId);
        return childResult;
    }
    void editTimer(const setup::TimerEditRequest& r) override { timers.push_back(r); }
    void editTemperature(const setup::TemperatureEditRequest& r) override { temperatures.push_back(r); }

    struct Help {
        std::string file;
        int characters;
        int caption;
    };
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<setup::Question> questions;
    std::vector<Help> helps;
    std::vector<int> children;
    int childResult = setup::settingsClosed;
    std::vector<setup::TimerEditRequest> timers;
    std::vector<setup::TemperatureEditRequest> temperatures;
};

// The items whose flags are raised.
inline std::vector<dryer::Item> raisedItems(const dryer::DryerState& s)
{
    std::vector<dryer::Item> items;
    for (int i = 0; i < dryer::kItemCount; ++i)
        if (s.flag(static_cast<dryer::Item>(i)))
            items.push_back(static_cast<dryer::Item>(i));
    return items;
}

} // namespace setuptest
