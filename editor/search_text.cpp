// The search string when the viewer does not bring its own (the viewer and
// the editor share one).
#include "editor/search.h"

__attribute__((weak)) char searchText[SEARCH_TEXT_SIZE] = {};
