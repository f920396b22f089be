// The internal editor's state: the table of lines, the working copy of the
// cursor's line, the view, the marked block and the session flags. One
// record for the whole program (the editor is modal); the clipboard, the
// auto-indent switch and the search text outlive each session.
#pragma once
#include <cstdint>

#include "terminal/input.h"

constexpr int32_t WORK_LINE_SIZE = 65536;               // bytes of the working line
constexpr int32_t MAX_LINE_LENGTH = WORK_LINE_SIZE - 1; // characters a line may hold
constexpr int32_t MAX_READ_LINE = 65534;                // longest line a file may bring
constexpr int32_t LINE_TABLE_MAX = 1 << 27;             // lines the reserved table range holds
constexpr int32_t LINE_TABLE_STEP = 16384;              // entries committed at a time (64 KB)
// viewCol standing for "the end of the line"; far beyond any line's width
// (65535 TABs are 524280 columns), so that it always means the end.
constexpr int32_t END_OF_LINE = 1 << 30;
constexpr int32_t FILE_NAME_SIZE = 4097;   // a host path (PATH_MAX) and the NUL
constexpr int32_t DISPLAY_NAME_SIZE = 261; // the name as the status line shows it

// The marked block; (startLine, startPos) never after (endLine, endPos).
struct EditBlock {
    int32_t startLine = 0;
    int32_t startPos = 0;
    int32_t endLine = 0;
    int32_t endPos = 0;       // just after the last marked character
    bool cursorAtEnd = false; // the end moves with the cursor (else the start)
    bool marked = false;
};

// Everything one editing session works on.
struct EditorState {
    // The text.
    char** lineTable = nullptr; // line strings (pool), in a reserved range
    int32_t lineCount = 0;      // at least 1 while editing
    int32_t lineCapacity = 0;   // committed entries
    char* workLine = nullptr;   // WORK_LINE_SIZE bytes: the cursor's line being edited
    int32_t workLineIndex = 0;  // the table entry workLine stands for
    // Cursor and view.
    int32_t topLine = 0;
    int32_t viewRow = 0;
    int32_t viewCol = 0;
    int32_t leftColumn = 0;
    int32_t cursorPos = 0;
    int32_t wantedColumn = -1;
    EditBlock block;
    // Session.
    char fileName[FILE_NAME_SIZE] = {};
    char displayName[DISPLAY_NAME_SIZE] = {};
    bool overwrite = false;
    bool modified = false;
    bool quotePending = false;
    bool redrawAll = true;
    bool lineChanged = false;
    int quit = 0; // 0 editing, 1 quit asked, 2 save and quit
    bool pendingBackspace = false;
    KeyCode pressedKey = 0;
    uint16_t shiftState = 0;
    // How the file was written, so that saving keeps it.
    char lineEnd[3] = "\n";  // the first line end found; LF for a new file
    bool droppedNul = false; // the file held NUL bytes, which loading dropped
};

extern EditorState editor;
extern bool autoIndent; // one switch for the whole program

// Text rows on the screen (the screen's rows less the status line and the key bar).
int32_t text_rows();
// Index of the cursor's line.
inline int32_t cursor_line() {
    return editor.topLine + editor.viewRow;
}
