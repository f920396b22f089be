// Error texts of file operations and the Retry/Skip/Cancel box.
#include "fileops/errors.h"

#include <cstdio>

#include "platform/errors.h"
#include "ui/window.h"

namespace {

// One known error code, with the first line of its box and its button set.
struct ErrorRow {
    int code;
    const char* text;
    int buttons;
};

// CRC and sector errors share one text. Codes not in the table get "Error %d:" and the Retry
// buttons.
const ErrorRow errorTable[] = {
    {ERR_FILE_NOT_FOUND, "File not found", ERROR_BUTTONS_OK_CANCEL},
    {ERR_PATH_NOT_FOUND, "Path not found", ERROR_BUTTONS_OK_CANCEL},
    {ERR_ACCESS_DENIED, "Access Denied", ERROR_BUTTONS_RETRY},
    {ERR_WRITE_PROTECT, "Disk write protected, cannot write", ERROR_BUTTONS_RETRY},
    {ERR_NOT_READY, "Drive not ready", ERROR_BUTTONS_RETRY},
    {ERR_CRC, "Error reading disk", ERROR_BUTTONS_RETRY},
    {ERR_SECTOR_NOT_FOUND, "Error reading disk", ERROR_BUTTONS_RETRY},
    {ERR_SHARING_VIOLATION, "Sharing violation", ERROR_BUTTONS_RETRY},
    {ERR_CANNOT_MAKE, "Cannot create", ERROR_BUTTONS_RETRY},
    {ERR_DISK_FULL, "No room for", ERROR_BUTTONS_RETRY},
    {ERR_INVALID_NAME, "Invalid name", ERROR_BUTTONS_OK_CANCEL},
    {ERR_FILENAME_EXCED_RANGE, "Name too long", ERROR_BUTTONS_OK_CANCEL},
    {ERR_DIRECTORY_IN_CDS, "Directory in use, cannot rename", ERROR_BUTTONS_RETRY},
};

const ErrorRow* find_row(int code) {
    for (const ErrorRow& row : errorTable)
        if (row.code == code) return &row;
    return nullptr;
}

} // namespace

// Returns the table's static text, or the number formatted into buffer, which must stay alive
// while the text is used.
const char* file_error_text(int code, char* buffer, int size) {
    if (const ErrorRow* row = find_row(code)) return row->text;
    snprintf(buffer, size_t(size), "Error %d:", code);
    return buffer;
}

int file_error_buttons(int code) {
    const ErrorRow* row = find_row(code);
    return row ? row->buttons : ERROR_BUTTONS_RETRY;
}

// Esc/Cancel (27) sets result to -1 and done to 1, and 'r' clears done so the caller retries. Any
// other answer, such as Skip or OK, leaves the item with result unchanged.
void apply_error_answer(int answer, int& result, int& done) {
    if (answer == 27) {
        result = -1;
        done = 1;
    } else {
        done = answer == 'r' ? 0 : 1;
    }
}

int report_file_error(int& result, int& done, const char* name) {
    char buffer[32];
    const char* text = file_error_text(result, buffer, sizeof buffer);
    // A null name is shown as an empty second line.
    int answer = message_box(text, name ? name : "", file_error_buttons(result));
    apply_error_answer(answer, result, done);
    return done;
}
