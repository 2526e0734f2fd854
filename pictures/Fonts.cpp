#include "pictures/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace pictures {

namespace {

QString& tahomaFamily()
{
    static QString family;
    return family;
}

bool& registered()
{
    static bool done = false;
    return done;
}

// Cell height over em size of a family, measured once; Tahoma's is about 1.21.
double cellPerEm(const QString& family)
{
    static std::map<QString, double> cache;
    auto it = cache.find(family);
    if (it != cache.end())
        return it->second;
    QFont probe(family);
    probe.setPixelSize(200);
    const double ratio = QFontMetricsF(probe).height() / 200.0;
    const double value = ratio > 0.8 && ratio < 2.0 ? ratio : 1.2;
    cache.emplace(family, value);
    return value;
}

QFont makeFont(const QString& family, int cellHeight, int weight)
{
    QFont font(family);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    const int h = cellHeight > 0 ? cellHeight : 1;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(h / cellPerEm(family)))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
    return font;
}

} // namespace

void registerFonts()
{
    if (registered() || !QGuiApplication::instance())
        return;
    registered() = true;
    // Only the regular face: the bold file of the package draws regular strokes, while
    // emboldening the regular face gives a true bold for weights of 700 and up.
    const char* candidates[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"};
    for (const char* path : candidates) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                tahomaFamily() = families.front();
                return;
            }
        }
    }
    tahomaFamily() = QStringLiteral("DejaVu Sans");
}

QFont tahomaFont(int cellHeight, int weight)
{
    registerFonts();
    const QString family = tahomaFamily().isEmpty() ? QStringLiteral("DejaVu Sans") : tahomaFamily();
    static std::map<std::pair<int, int>, QFont> cache;
    const auto key = std::make_pair(cellHeight, weight);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, makeFont(family, cellHeight, weight)).first;
    return it->second;
}

QFont defaultFaceFont(int cellHeight, int weight)
{
    // The panel's font mapper picks Tahoma for a font without a face name.
    return tahomaFont(cellHeight, weight);
}

QFont systemFont()
{
    return tahomaFont(16, 700);
}

} // namespace pictures
