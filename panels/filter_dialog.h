// The filter dialog of a panel side.
#pragma once

void filter_dialog(int side);
