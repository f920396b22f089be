// Alt-F7: the file find dialog over the active panel's drive.
#pragma once
#include "panels/panel.h"

void file_find(Panel* panels, int& active);
