// Stands in for the text services in these tests, so that the screens can be checked
// against known texts without a storage card.
#include "FakeTexts.h"

#include "Text.h"

#include <cstdio>

namespace fake {

// The function-local static is built on the first call and returned by reference, so the tests
// that fill the table and fetchText() below work on the same object. Entries outlive a test until
// reset() clears them.
std::map<int, QString>& texts()
{
    static std::map<int, QString> t;
    return t;
}

std::map<std::pair<int, int>, QString>& warningTexts()
{
    static std::map<std::pair<int, int>, QString> t;
    return t;
}

std::string& helpFolder()
{
    static std::string folder;
    return folder;
}

QImage& buttonFace()
{
    static QImage face;
    return face;
}

void reset()
{
    texts().clear();
    warningTexts().clear();
    helpFolder().clear();
    buttonFace() = QImage();
}

} // namespace fake

namespace text {

// The range check comes before the table, so an entry set for 0 or 1001 is not found. Inside 1 to
// 1000 a number without an entry gives its own name: 291 reads "S291".
QString fetchText(int number)
{
    if (number < 1 || number > 1000)
        return {};
    auto it = fake::texts().find(number);
    return it != fake::texts().end() ? it->second : QStringLiteral("S%1").arg(number);
}

std::string storagePath(const std::string& relativePath) { return relativePath; }
void readLanguageConfiguration() {}
void writeLanguageConfiguration(const std::string&) {}
int currentLanguage() { return 0; }
void setLanguage(int) {}
QImage loadButtonBitmap(int) { return fake::buttonFace(); }

QString fetchWarningText(int node, int warningId)
{
    auto it = fake::warningTexts().find({node, warningId});
    return it != fake::warningTexts().end() ? it->second.left(149) : QString();
}

// Splits at the last space in the first half of the whole text. "HIGH GRAIN TEMP" has 15
// characters, so only indexes 0 to 6 count and the space at 4 gives "HIGH" and "GRAIN TEMP".
// Without such a space the first line is empty and the second takes the text, cut to limit.
void splitWarningText(const QString& text, QString* firstLine, QString* secondLine, int limit)
{
    const int half = static_cast<int>(text.size()) / 2;
    const QString cut = text.size() > limit ? text.left(limit) : text;
    int split = -1;
    for (int i = 0; i < cut.size() && i < half; ++i)
        if (cut[i] == QLatin1Char(' '))
            split = i;
    *firstLine = split >= 0 ? cut.left(split) : QString();
    *secondLine = split >= 0 ? cut.mid(split + 1) : cut;
}

// The numbers are padded to at least two digits: node 7 and warning 12 with "bmp" end in
// "/NID_07_WARNING_ID_12.bmp".
static std::string helpFile(int node, int warningId, const char* extension)
{
    if (fake::helpFolder().empty())
        return {};
    char name[64];
    std::snprintf(name, sizeof name, "/NID_%02d_WARNING_ID_%02d.%s", node, warningId, extension);
    return fake::helpFolder() + name;
}

std::string warningPicturePath(int node, int warningId) { return helpFile(node, warningId, "bmp"); }
std::string warningHelpTextPath(int node, int warningId) { return helpFile(node, warningId, "txt"); }
QString readHelpFile(const std::string&, int) { return {}; }
QString formatNumbers(const QString& pattern, std::initializer_list<long long>) { return pattern; }

} // namespace text
