#pragma once
// Builds the storage card from its sources: every language folder in the on-card formats.
#include <QString>
#include <QStringList>

namespace card {

struct BuildReport {
    QStringList errors;   // the card is not written when there are any
    QStringList warnings; // written anyway (for example rooms not measured)
    QStringList completeLanguages;
    int files = 0;
};

// sourcesDir holds inventory.txt and languages/<code>/; the card is written below
// outDir/"Hard Disk"/Languages. With checkOnly nothing is written.
BuildReport buildCard(const QString& sourcesDir, const QString& outDir, bool checkOnly = false);

} // namespace card
