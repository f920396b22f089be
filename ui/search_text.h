// The last search string, kept for the program's life and shared by the
// viewer and the editor.
#pragma once

constexpr int SEARCH_TEXT_SIZE = 81; // 80 characters and the NUL

extern char searchText[SEARCH_TEXT_SIZE];
