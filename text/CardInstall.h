#pragma once
// The storage card built with the program (build/card) goes onto a new panel's volume
// root on its first run.
#include <functional>
#include <string>

namespace text {

// Copies the card folder's "Hard Disk" (and a top-level "Languages", if any) into the
// volume root when no language folders are installed there ("\Hard Disk\Languages" or
// "\Languages"); nothing else of the card folder is copied. A card that is there is
// never touched, and no existing file is ever overwritten. Returns true when a card
// was copied.
//
// A power cut during the copy is survived: each file takes its name only when whole,
// and a marker under the root (".card-installing") makes the next start finish the
// copy (then also replacing a file whose size is not the card's). False while it is
// not complete.
bool installCardIfMissing(const std::string& cardDir);

// Tests only: called before each file is copied; returning false stops the install
// there, as a power cut would. Empty: nothing.
void setCardInstallFileHook(std::function<bool()> hook);

} // namespace text
