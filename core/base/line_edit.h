// Editing one line of text in place: the keys every input line shares.
// Positions are byte offsets; a step covers one whole character (text_prev,
// text_next), so UTF-8 sessions never split one.
#pragma once

struct LineEdit {
    char* text = nullptr; // zero-terminated, with room for limit + 1 bytes
    int length = 0;       // strlen(text)
    int cursor = 0;       // insertion point, 0..length
    int limit = 0;        // the most bytes the text may hold
};

// A view of a zero-terminated text with the cursor at cursor.
LineEdit line_edit_of(char* text, int cursor, int limit);

// Inserts n bytes at the cursor and moves the cursor past them; false, with
// nothing changed, when the text would pass the limit.
bool line_insert(LineEdit& e, const char* bytes, int n);
// Backspace: the character before the cursor goes.
void line_delete_before(LineEdit& e);
// Del: the character at the cursor goes.
void line_delete_at(LineEdit& e);
// The cursor one character left or right; to the start or the end.
void line_left(LineEdit& e);
void line_right(LineEdit& e);
void line_home(LineEdit& e);
void line_end(LineEdit& e);

// Letters and digits form words; in UTF-8 sessions every byte beyond ASCII too.
bool is_line_word_char(char c);
// Start of the word before pos (blanks and punctuation before it skipped).
int word_start_before(const char* text, int pos);
// Start of the next word after pos, or length.
int next_word_start(const char* text, int length, int pos);
// The cursor to the start of the previous / next word.
void line_word_left(LineEdit& e);
void line_word_right(LineEdit& e);
// Deletes from the start of the previous word to the cursor.
void line_delete_word_before(LineEdit& e);
