// Archives entered as directories: Enter on an archive mounts it and the
// panel goes in; ".." at its root comes back out onto the archive, and a
// mount no panel is inside any more is unmounted.
#pragma once
#include "panels/panel.h"

// Enter on an archive entry of panel i: true when it was entered (or the
// reason it could not be was told).
bool enter_archive(Panel* ps, int i, const FileEntry& e);
// When p stands at the root of an archive, its path becomes the archive's own
// path (its directory and name), so that going up lands on the archive.
void step_out_of_archive(Panel& p);
// Unmounts the archives neither of the two panels is inside.
void release_unused_archives(const Panel* ps);
