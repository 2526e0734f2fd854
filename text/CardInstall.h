#pragma once
// The storage card built with the program (build/card) goes onto a new panel's volume
// root on its first run.
#include <string>

namespace text {

// Copies the card folder's tree (its "Hard Disk" with the language folders) into the
// volume root when no language folders are installed there ("\Hard Disk\Languages" or
// "\Languages"). A card that is there is never touched, and no existing file is ever
// overwritten. Returns true when a card was copied.
bool installCardIfMissing(const std::string& cardDir);

} // namespace text
