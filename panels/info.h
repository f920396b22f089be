// The information view of a panel: memory and the other panel's disk.
#pragma once
#include "panels/panel.h"

// Draws the information view into an "info" panel.
void draw_info_view(Panel& p);
// Redraws the lines about the other panel's current entry (after its cursor moved).
void draw_info_entry(Panel& p);
// Info view of panel i on/off.
void toggle_info_view(Panel* panels, int i);
