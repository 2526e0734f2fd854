#pragma once
// A dialog host for driving a dialog's rules without widgets: it answers the questions
// from a script and keeps what the rules asked for.
#include "screen/Dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace testhost {

class ScriptedHost : public screen::DialogHost {
public:
    // The answers, in order; a question beyond them is refused (Cancel, or No without it).
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<screen::Question> asked;
    std::vector<std::string> help; // "file caption"
    std::vector<int> children;

    QMessageBox::StandardButton ask(const screen::Question& q) override
    {
        asked.push_back(q);
        if (!answers.empty()) {
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        }
        return q.buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::No;
    }
    void showHelp(const char* fileName, int, int captionString) override
    {
        help.push_back(std::string(fileName) + ' ' + std::to_string(captionString));
    }
    int openChild(int dialogId) override
    {
        children.push_back(dialogId);
        return 0;
    }
    // The service and log dialogs edit nothing with the keypads.
    void editTimer(const screen::TimerEditRequest&) override { ADD_FAILURE() << "a timer editor opened"; }
    void editTemperature(const screen::TemperatureEditRequest&) override
    {
        ADD_FAILURE() << "a temperature editor opened";
    }
};

} // namespace testhost
