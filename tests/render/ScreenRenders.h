#pragma once
// Screens rendered offscreen from fixed dryer states: the scenes, a session that holds
// the storage card they read, and the pixel comparison of two rendered sets.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace renders {

struct Scene {
    const char* name;
    std::function<void()> state;   // sets the dryer state on top of a fresh one
    std::function<QImage()> render; // draws the screen as the panel would show it
    // Checked against golden/ by render_tests. The whole-panel scenes are not: they
    // show screens of other folders that are still being written.
    bool golden = true;
};

const std::vector<Scene>& scenes();
const Scene* findScene(const char* name);

// The "panel-live-" scenes show what reached the screen after a run of ticks and
// refreshes; this is the same window painted whole right after the last such render.
const QImage& lastFullRepaint();

// A volume root holding the storage card built with the program (English), the fonts
// registered and every screen's factory installed.
class Session {
public:
    explicit Session(QString* error);
    // Fresh state, the scene's state, then its render.
    QImage render(const Scene& scene);
    // Fresh state and the scene's state only.
    void prepare(const Scene& scene);

private:
    QTemporaryDir root_;
};

struct Comparison {
    int compared = 0;
    int identical = 0;
    QStringList problems; // one line per missing, extra, resized or different image
};
// Compares every PNG of `expected` with the file of the same name in `actual`.
Comparison compareSets(const QString& expected, const QString& actual);
// The first difference of two images, or an empty string when they are the same.
QString imageDifference(const QImage& expected, const QImage& actual);

} // namespace renders
