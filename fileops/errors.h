// The one error box of the file operations: a system error code turned into
// a message naming the file, answered with Retry, Skip or Cancel (or OK and
// Cancel for the codes where a retry cannot help).
#pragma once

// Button sets of the error box (message_box kinds).
enum : int { ERROR_BUTTONS_OK_CANCEL = 1, ERROR_BUTTONS_RETRY = 3 };

// The box's first line for a code ("Error %d:" for a code not in the table).
const char* file_error_text(int code, char* buffer, int size);
// The button set shown for a code.
int file_error_buttons(int code);
// Applies an answer of the box: Cancel/Esc sets result -1, Retry clears done.
void apply_error_answer(int answer, int& result, int& done);
// Shows the box for result with name as second line; returns done (0 = retry).
int report_file_error(int& result, int& done, const char* name);
