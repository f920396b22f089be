// The last search string, kept for the program's life and shared by the
// viewer and the editor.
#include "editor/search.h"

char searchText[SEARCH_TEXT_SIZE] = {};
