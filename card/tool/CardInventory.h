#pragma once
// card/inventory.txt: for every string number a screen uses, its role, its screen and
// the room it has there. Translators read it; the tool checks every language against it.
//
// Line format: number <TAB> room <TAB> screen <TAB> role. The room is a comma-separated
// list of constraints:
//   Nc             at most N characters
//   W@H/WT         one line no wider than W pixels in Tahoma H pixels high, weight WT;
//   W@H/WT=sample  the same for the sample with %s replaced by the text
//   wrapN/L        wrapped at N characters by the screens' word wrap, at most L lines
// A pixel or wrap constraint may end in "+M" (or "+M+K"): it then holds for the text
// joined with a blank to string M (and K), as the screen prints them together.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace card {

struct InventoryEntry {
    int number = 0;
    QString room, screen, role;
};

std::optional<std::map<int, InventoryEntry>> readInventory(const QString& path, QStringList* errors);

// Checks a text against the room of its entry; returns the broken constraints. Pixel
// constraints are only measured when `measure` is set (Tahoma is installed).
// `stringOf` gives the text of another number of the same language for joined rooms.
QStringList checkRoom(const InventoryEntry& entry, const QString& text, bool measure,
                      const std::function<QString(int)>& stringOf = {});

// The lines the screens' word wrap makes of a text at `width` characters.
QStringList wrappedLines(const QString& text, int width);

} // namespace card
