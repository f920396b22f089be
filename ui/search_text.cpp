/*
 * Defines the shared search buffer, zero-filled so it starts as an empty string.
 */
#include "ui/search_text.h"

char searchText[SEARCH_TEXT_SIZE] = {};
