// The user menu's window: F2 (the current directory's menu file, else the
// program's own) and Shift-F2 (the program's own).
#pragma once
#include "panels/panel.h"

void user_menu(Panel* panels, int& active, bool shift);
