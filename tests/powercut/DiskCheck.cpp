// disk_check: reads the panel's small files of a volume root with the terminal's own
// readers, for the power-loss script (scripts/power-loss.py), one line each:
//   pref NAME VALUE|none          the four preferences (platform::registryReadByte)
//   language missing | language INDEX RAW-HEX   the choice file and what it selects
//   token missing | token ok TOKEN | token refused WHY
#include "platform/Registry.h"
#include "text/Text.h"
#include "remote/Token.h"
#include "platform/VolumeRoot.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: disk_check ROOT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    platform::setVolumeRoot(argv[1]);
    for (const char* name :
         {"GRAPH_TRACES_ON_OFF", "GRAPH_HORIZONTAL_SCALE", "TEMP_DATA_LOG_SAMPLE_TIME", "SCREEN_VIEW_SELECTION"}) {
        const auto v = platform::registryReadByte(name);
        if (v)
            std::printf("pref %s %u\n", name, *v);
        else
            std::printf("pref %s none\n", name);
    }
    const std::string lang = platform::storagePath("TervelLangConfig.txt");
    struct stat st {};
    if (::stat(lang.c_str(), &st) != 0) {
        std::printf("language missing\n");
    } else {
        std::ifstream in(lang, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        std::string hex;
        for (unsigned char c : raw) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        text::readLanguageConfiguration();
        std::printf("language %d %s\n", text::currentLanguage(), hex.empty() ? "-" : hex.c_str());
    }
    const std::string token = platform::volumeRoot() + "/" + remote::kTokenFileName;
    if (::lstat(token.c_str(), &st) != 0) {
        std::printf("token missing\n");
    } else {
        const remote::TokenResult t = remote::loadOrCreateToken(token);
        if (t.token.empty())
            std::printf("token refused %s\n", t.error.c_str());
        else
            std::printf("token ok %s\n", t.token.c_str());
    }
    return 0;
}
