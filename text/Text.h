#pragma once
// Texts of the current language from the storage card: strings by number, button
// faces, warning texts and help files. Every service runs the first-use load
// (configuration, string table, warning tables) before it serves.
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace text {

// Text number n (1 to 1000) of the string table, at most 100 characters; empty for 0,
// numbers out of range and missing entries.
QString fetchText(int number);

void readLanguageConfiguration();
void writeLanguageConfiguration(const std::string& name);
// Writes again a choice the card refused (nothing when there is none).
void retryLanguageConfiguration();
int currentLanguage();
// Changes whenever another set of texts is loaded (a language switch, a new card):
// what was built from texts before is out of date.
uint64_t textsRevision();
// Switches the language and reloads the string and warning tables and the button faces.
void setLanguage(int index);

// Button face k of the current language's "Bitmaps" folder, or of the English one when
// the language's cannot be loaded; a null image when neither can.
QImage loadButtonBitmap(int entry);
// The face a button shows: the picture of loadButtonBitmap, or a plain face with the
// picture's name when the card has it in no language.
QImage loadButtonFace(int entry);

// The warning text of a node and warning id, at most 149 characters; empty when none.
// Safe to call from the link thread.
QString fetchWarningText(int node, int warningId);
void splitWarningText(const QString& text, QString* firstLine, QString* secondLine, int limit);
std::string warningPicturePath(int node, int warningId);
std::string warningHelpTextPath(int node, int warningId);

// The picture of the warning help dialog for the warning (node, warningId) it shows:
// while the dryer's current warning is Main I/O warning 5, one of the four rear-discharge
// pictures of the English folder by frame (0, 1, 2, 3 and above); else the warning's own.
std::string warningHelpPicturePath(int node, int warningId, int currentNode, int currentWarningId,
                                   int rearDischargeFrame);
std::string rearDischargePicturePath(int rearDischargeFrame);

// The lines of a warning's help text for the help dialog's list (TAB as four blanks);
// the single line "NO TEXT FILE AVAILABLE." when the file cannot be opened.
QStringList readWarningHelpText(int node, int warningId);

// A screen help file of the current language (the English one when it is missing), at
// most `limit` bytes of the file as UTF-16 text.
QString readHelpFile(const std::string& fileName, int limit);

// Substitutes integer placeholders (%d, %i, %u with flags, width and zero padding) of a
// language text with the given numbers. Anything else is printed as it stands, so a
// text from a card can never act as a format string.
QString formatNumbers(const QString& pattern, std::initializer_list<long long> values);

} // namespace text
