// The hooks through which lower modules reach higher ones (the panels the
// tree, the editor the desktop clipboard), set once at start-up.
#pragma once

void install_hooks();
