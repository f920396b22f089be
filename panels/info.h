// The information view of a panel: memory and the other panel's disk.
#pragma once
#include "panels/panel.h"

// Draws the information view into an "info" panel.
void draw_info_view(Panel& p);
