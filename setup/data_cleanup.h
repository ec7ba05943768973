// Removal clean-up: the game's data files in its installation folder.
#pragma once

// Deletes every ".dat" file directly in the folder the installer recorded. Deletes nothing when the folder
// cannot be read; skips a file whose path does not fit or that cannot be deleted.
void deleteDataFiles();
