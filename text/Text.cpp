#include "text/Text.h"

#include "text/ButtonFaces.h"
#include "text/TextFiles.h"
#include "platform/SafeFile.h"
#include "platform/StorageTrouble.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QPainter>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace text {

namespace {

// One complete set of tables. A set is never changed once published: a load builds a
// new set from a copy of the old one and swaps the pointer, so a reader on the link
// thread holds either the old or the new set, never a half-written entry.
struct Tables {
    std::array<QString, kStringEntries + 1> strings;                          // by number
    std::array<std::array<QString, kWarningEntries>, kWarningTables> warnings; // by id
};

std::mutex loadMutex;   // serialises the first-use load and language switches
std::mutex tablesMutex; // guards the pointer only, never held while reading files
std::shared_ptr<const Tables> publishedTables = std::make_shared<const Tables>();
std::atomic<bool> textsLoaded{false};
std::atomic<int> languageIndex{0};

std::atomic<uint64_t> tablesRevision{1};

std::shared_ptr<const Tables> tables()
{
    std::lock_guard lock(tablesMutex);
    return publishedTables;
}

void publish(std::shared_ptr<const Tables> next)
{
    std::lock_guard lock(tablesMutex);
    publishedTables = std::move(next);
    tablesRevision.fetch_add(1, std::memory_order_release);
}

// The screens fetch dozens of texts for every drawing: each thread keeps the set it
// last took while no other has been published, instead of locking for every text.
const Tables& currentTables()
{
    thread_local std::shared_ptr<const Tables> held;
    thread_local uint64_t heldRevision = 0;
    const uint64_t now = tablesRevision.load(std::memory_order_acquire);
    if (now != heldRevision || !held) {
        held = tables();
        heldRevision = now;
    }
    return *held;
}

std::string languageFolder(int index)
{
    return "Languages\\" + std::string(languageOf(index).code) + "\\";
}

std::mutex noticeMutex;
std::set<std::string> noticesSaid;
QStringList noticeLog;

// What the card lacks is said once, not at every reload or paint.
void noticeFallback(const std::string& relative, const char* why)
{
    const std::string message = relative + " " + why + ": English is shown instead";
    std::lock_guard lock(noticeMutex);
    if (!noticesSaid.insert(message).second)
        return;
    noticeLog.append(QString::fromStdString(message));
    qWarning("TervelDryer: %s", message.c_str());
}

// The card's texts are UTF-16LE. A file that starts with the UTF-16 mark, or holds NUL
// bytes (UTF-16 without its mark), is read as such; a file without either is in
// another encoding (UTF-8, a code page) and would read as nonsense.
bool isUtf16Text(const QByteArray& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return true;
    return bytes.isEmpty() || bytes.contains('\0');
}

// Reads a text file of the language folder, or the English file of the same name when
// the language's is missing or not UTF-16.
std::optional<QByteArray> readWithEnglishFallback(const std::string& languageRelative,
                                                  const std::string& englishRelative,
                                                  std::size_t limit)
{
    auto bytes = readFilePrefix(platform::storagePath(languageRelative), limit);
    if (languageRelative == englishRelative)
        return bytes;
    if (bytes && isUtf16Text(*bytes))
        return bytes;
    noticeFallback(languageRelative, bytes ? "is not UTF-16 text" : "is missing");
    return readFilePrefix(platform::storagePath(englishRelative), limit);
}

bool fileExists(const std::string& hostPathName)
{
    return ::access(hostPathName.c_str(), R_OK) == 0;
}

// A file of the language folder, or the English one when the language lacks it.
std::string languageFileOrEnglish(const std::string& fileName)
{
    const int index = languageIndex.load();
    const std::string own = languageFolder(index) + fileName;
    const std::string path = platform::storagePath(own);
    if (languageOf(index).code == kLanguages[0].code || fileExists(path))
        return path;
    const std::string english = platform::storagePath(languageFolder(0) + fileName);
    if (!fileExists(english))
        return path;
    noticeFallback(own, "is missing");
    return english;
}

void loadStringTable(Tables& into, int index)
{
    auto bytes = readWithEnglishFallback(std::string(languageOf(index).stringFile),
                                         std::string(kLanguages[0].stringFile),
                                         kStringFileReadLimit);
    if (bytes)
        parseTextLines(*bytes, into.strings.data() + 1, 0, kStringEntries);
}

void loadWarningTables(Tables& into, int index)
{
    for (int t = 0; t < kWarningTables; ++t) {
        const std::string file(kWarningFiles[t]);
        auto bytes = readWithEnglishFallback(languageFolder(index) + file, "Languages\\EN\\" + file,
                                             kWarningFileReadLimit);
        if (bytes)
            parseTextLines(*bytes, into.warnings[t].data(), 0, kWarningLines);
    }
}

// Loads the tables of the current language over a copy of the published ones (a load
// never clears: numbers beyond the new file keep their old texts). Caller holds loadMutex.
void loadTablesLocked()
{
    auto next = std::make_shared<Tables>(*tables());
    const int index = languageIndex.load(std::memory_order_relaxed);
    loadStringTable(*next, index);
    loadWarningTables(*next, index);
    publish(std::move(next));
}

void readLanguageConfigurationLocked()
{
    auto bytes = readFilePrefix(platform::storagePath(kConfigurationFile), kConfigurationReadLimit);
    if (!bytes) {
        writeLanguageConfiguration("English");
        languageIndex.store(0);
        return;
    }
    // The content is taken as a terminated string: it ends at the first NUL.
    const std::string name(bytes->constData(), ::strnlen(bytes->constData(), bytes->size()));
    int index = 0;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (name == kLanguages[i].name) {
            index = i;
            break;
        }
    }
    languageIndex.store(index);
}

void ensureLoaded()
{
    if (textsLoaded.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(loadMutex);
    if (textsLoaded.load(std::memory_order_relaxed))
        return;
    readLanguageConfigurationLocked();
    loadTablesLocked();
    textsLoaded.store(true, std::memory_order_release);
}

std::string warningHelpFileName(int node, int warningId, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "WarningBitmaps\\NID_%02d_WARNING_ID_%02d.%s",
                  warningFileNode(node), warningId, extension);
    return name;
}

} // namespace

QString fetchText(int number)
{
    ensureLoaded();
    if (number < 1 || number > kStringEntries)
        return {};
    return currentTables().strings[number].left(kFetchedTextLength);
}

void readLanguageConfiguration()
{
    std::lock_guard lock(loadMutex);
    readLanguageConfigurationLocked();
}

namespace {
// A choice the card refused, written again by retryLanguageConfiguration.
std::mutex unsavedLanguageMutex;
std::string unsavedLanguage;
} // namespace

void writeLanguageConfiguration(const std::string& name)
{
    const std::string path = platform::storagePath(kConfigurationFile);
    // Replaced whole beside itself: a link or pipe planted at the name is replaced, never
    // followed, and no folder is entered through a link. Rewritten in place, a cut would
    // leave it empty or cut short, and the panel in English for good.
    const std::string& root = platform::volumeRoot();
    std::string why;
    const bool ok = path.size() > root.size() + 1 && path.compare(0, root.size() + 1, root + "/") == 0 &&
                    platform::replaceFileUnderRoot(root, path.substr(root.size() + 1), name, &why);
    const int err = errno;
    {
        std::lock_guard lock(unsavedLanguageMutex);
        unsavedLanguage = ok ? std::string() : name;
    }
    platform::reportStoredWrite(platform::StoredFile::language, ok, err);
}

void retryLanguageConfiguration()
{
    std::string name;
    {
        std::lock_guard lock(unsavedLanguageMutex);
        name = unsavedLanguage;
    }
    if (!name.empty())
        writeLanguageConfiguration(name);
}

uint64_t textsRevision()
{
    ensureLoaded();
    return tablesRevision.load(std::memory_order_acquire);
}

int currentLanguage()
{
    ensureLoaded();
    return languageIndex.load();
}

void setLanguage(int index)
{
    {
        std::lock_guard lock(loadMutex);
        languageIndex.store(index);
        loadTablesLocked();
        // Whatever the first use would have loaded is loaded now.
        textsLoaded.store(true, std::memory_order_release);
        writeLanguageConfiguration(index >= 0 && index < kLanguageCount
                                       ? std::string(kLanguages[index].name)
                                       : std::string("English"));
    }
    reloadButtonBitmaps();
}

QImage loadButtonBitmap(int entry)
{
    ensureLoaded();
    if (entry < 1 || entry >= kButtonBitmapCount)
        return {};
    const std::string name = "Bitmaps\\" + std::string(kButtonBitmapNames[entry]);
    const int index = languageIndex.load();
    QImage image = loadBitmapFile(platform::storagePath(languageFolder(index) + name));
    if (image.isNull() && languageOf(index).code != kLanguages[0].code) {
        image = loadBitmapFile(platform::storagePath(languageFolder(0) + name));
        if (!image.isNull())
            noticeFallback(languageFolder(index) + name, "cannot be loaded");
    }
    return image;
}

QImage loadButtonFace(int entry)
{
    QImage face = loadButtonBitmap(entry);
    if (!face.isNull() || entry < 1 || entry >= kButtonBitmapCount)
        return face;
    // Not on the card in any language: a plain face with the words of its picture's
    // name, so that no button stands empty.
    QString label = QString::fromLatin1(kButtonBitmapNames[entry].data(), kButtonBitmapNames[entry].size());
    label.remove(QStringLiteral(".BMP"));
    label.remove(0, label.indexOf(QLatin1Char('_'), 8) + 1); // "GRAPHIC_001_"
    label.remove(QStringLiteral("_BUTTON"));
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    QImage plain(200, 50, QImage::Format_RGB32);
    plain.fill(QColor(192, 192, 192));
    QPainter p(&plain);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(plain.rect().adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(plain.rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, label);
    return plain;
}

QString fetchWarningText(int node, int warningId)
{
    ensureLoaded();
    const int table = warningTableOfNode(node);
    if (table < 0 || warningId < 1 || warningId >= kWarningEntries)
        return {};
    return currentTables().warnings[table][warningId].left(kFetchedWarningLength);
}

void splitWarningText(const QString& textIn, QString* firstLine, QString* secondLine, int limit)
{
    const qsizetype half = textIn.size() / 2;
    const QString cut = (limit >= 0 && textIn.size() > limit) ? textIn.left(limit) : textIn;
    qsizetype split = -1;
    for (qsizetype i = std::min(half, cut.size()) - 1; i >= 0; --i) {
        if (cut.at(i) == QLatin1Char(' ')) {
            split = i;
            break;
        }
    }
    // Without a blank in the first half the first line stays empty and the second
    // carries the whole (cut) text, so nothing of the warning is lost.
    if (firstLine)
        *firstLine = split < 0 ? QString() : cut.left(split);
    if (secondLine)
        *secondLine = split < 0 ? cut : cut.mid(split + 1);
}

std::string warningPicturePath(int node, int warningId)
{
    ensureLoaded();
    return languageFileOrEnglish(warningHelpFileName(node, warningId, "bmp"));
}

std::string warningHelpTextPath(int node, int warningId)
{
    ensureLoaded();
    return languageFileOrEnglish(warningHelpFileName(node, warningId, "txt"));
}

std::string rearDischargePicturePath(int frameCounter)
{
    const int entry = 74 + std::clamp(frameCounter, 0, 3);
    return platform::hostPath("\\Hard Disk\\Languages\\EN\\Bitmaps\\" +
                              std::string(kButtonBitmapNames[entry]));
}

std::string warningHelpPicturePath(int node, int warningId, int currentNode, int currentWarningId,
                                   int rearDischargeFrame)
{
    if (currentNode == 14 && currentWarningId == 5)
        return rearDischargePicturePath(rearDischargeFrame);
    return warningPicturePath(node, warningId);
}

QStringList readWarningHelpText(int node, int warningId)
{
    auto bytes = readFilePrefix(warningHelpTextPath(node, warningId), kWarningHelpReadLimit);
    if (!bytes)
        return {QStringLiteral("NO TEXT FILE AVAILABLE.")};
    return parseWarningHelpLines(*bytes);
}

QString readHelpFile(const std::string& fileName, int limit)
{
    ensureLoaded();
    if (limit <= 0)
        return {};
    auto bytes = readFilePrefix(platform::storagePath(languageFolder(languageIndex.load()) + fileName),
                                static_cast<std::size_t>(limit));
    // A help file not yet translated shows the English one.
    if (!bytes) {
        bytes = readFilePrefix(platform::storagePath("Languages\\EN\\" + fileName), static_cast<std::size_t>(limit));
        if (bytes && languageOf(languageIndex.load()).code != kLanguages[0].code)
            noticeFallback(languageFolder(languageIndex.load()) + fileName, "is missing");
    }
    if (!bytes)
        return {};
    return decodeHelpText(*bytes);
}

namespace internal {

QStringList fallbackNotices()
{
    std::lock_guard lock(noticeMutex);
    return noticeLog;
}

void resetTextServices()
{
    {
        std::lock_guard lock(noticeMutex);
        noticesSaid.clear();
        noticeLog.clear();
    }
    std::lock_guard lock(loadMutex);
    publish(std::make_shared<const Tables>());
    languageIndex.store(0);
    textsLoaded.store(false);
}

bool textsAreLoaded()
{
    return textsLoaded.load();
}

} // namespace internal

} // namespace text
