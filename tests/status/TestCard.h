#pragma once
// A storage card for the status screen tests: a volume root with a "Hard Disk" whose
// English string file reads "S<n>" for every number n unless a test sets a text, and
// warning files holding the warnings a test sets. The real text services read it.
#include <QString>

#include <map>
#include <string>

namespace card {

// Fresh card: every text back to "S<n>", no warnings, no help files.
void install();
void setText(int number, const QString& text);
void setTexts(const std::map<int, QString>& texts);
void setWarningText(int node, int warningId, const QString& text);
// Host path of the English folder's "WarningBitmaps" (help pictures and texts).
std::string helpFolder();
// Host path of the English "Bitmaps" folder of the hard disk.
std::string bitmapFolder();

} // namespace card
