#pragma once
// Texts of the current language from the storage card: strings by number, button
// faces, warning texts and help files. Every service runs the first-use load
// (configuration, string table, warning tables) before it serves.
#include <QImage>
#include <QString>

#include <initializer_list>
#include <string>

namespace text {

// Text number n (1 to 1000) of the string table, at most 100 characters; empty for 0,
// numbers out of range and missing entries.
QString fetchText(int number);

// Host path of a path relative to the storage root ("\Hard Disk\" when it exists,
// otherwise the volume root).
std::string storagePath(const std::string& relativePath);

void readLanguageConfiguration();
void writeLanguageConfiguration(const std::string& name);
int currentLanguage();
// Switches the language and reloads the string and warning tables and the button faces.
void setLanguage(int index);

// Button face k of the current language's "Bitmaps" folder; a null image when it
// cannot be loaded.
QImage loadButtonBitmap(int entry);

// The warning text of a node and warning id, at most 149 characters; empty when none.
// Safe to call from the link thread.
QString fetchWarningText(int node, int warningId);
void splitWarningText(const QString& text, QString* firstLine, QString* secondLine, int limit);
std::string warningPicturePath(int node, int warningId);
std::string warningHelpTextPath(int node, int warningId);

// A screen help file of the current language, at most `limit` characters.
QString readHelpFile(const std::string& fileName, int limit);

// Substitutes integer placeholders (%d, %i, %u with flags, width and zero padding) of a
// language text with the given numbers. Anything else is printed as it stands, so a
// text from a card can never act as a format string.
QString formatNumbers(const QString& pattern, std::initializer_list<long long> values);

} // namespace text
