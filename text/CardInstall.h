#pragma once
// The storage card built with the program (build/card) goes onto a new panel's volume
// root on its first run.
#include <string>

namespace text {

// Copies the card folder's "Hard Disk" (and a top-level "Languages", if any) into the
// volume root when no language folders are installed there ("\Hard Disk\Languages" or
// "\Languages"); nothing else of the card folder is copied. A card that is there is
// never touched, and no existing file is ever overwritten. Returns true when a card
// was copied.
bool installCardIfMissing(const std::string& cardDir);

} // namespace text
