#pragma once
// Test double of the language texts: string n reads "S<n>" unless a test sets it,
// warning texts come from a table the test fills, help files from a test folder.
#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <utility>

namespace fake {

std::map<int, QString>& texts();
std::map<std::pair<int, int>, QString>& warningTexts();
// Folder of the warning help files (host path); empty gives empty paths.
std::string& helpFolder();
QImage& buttonFace();
void reset();

} // namespace fake
