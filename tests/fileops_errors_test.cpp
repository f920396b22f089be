// The error box of the file operations: texts, buttons and answers.
#include <gtest/gtest.h>

#include <string>

#include "fileops/errors.h"
#include "platform/errors.h"
#include "ui/window.h"

namespace {

// Each row gives a code, the text its error box shows and the kind of button set it gets. Codes 23
// and 27 share one text. The last two rows (87 and 282) have no text of their own and come back as
// "Error N:". The 32-byte buffer is passed with its size on every call.
TEST(FileErrors, TextsAndButtons) {
    struct Case {
        int code;
        const char* text;
        int buttons;
    };
    const Case cases[] = {
        {2, "File not found", 1},
        {3, "Path not found", 1},
        {5, "Access Denied", 3},
        {19, "Disk write protected, cannot write", 3},
        {21, "Drive not ready", 3},
        {23, "Error reading disk", 3},
        {27, "Error reading disk", 3},
        {32, "Sharing violation", 3},
        {82, "Cannot create", 3},
        {112, "No room for", 3},
        {123, "Invalid name", 1},
        {206, "Name too long", 1},
        {251, "Directory in use, cannot rename", 3},
        {87, "Error 87:", 3},
        {282, "Error 282:", 3},
    };
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_STREQ(file_error_text(c.code, buffer, sizeof buffer), c.text) << c.code;
        EXPECT_EQ(file_error_buttons(c.code), c.buttons) << c.code;
    }
}

struct BoxSeen {
    std::string line1, line2;
    int kind = -1;
    int answer = 0;
} seen;

// The hook lambda captures nothing, so it reaches the test's state only through the
// namespace-scope `seen`. It records both lines and the kind, then returns the scripted answer.
TEST(FileErrors, AnswersOfTheBox) {
    message_box_hook = [](const char* l1, const char* l2, int kind) {
        seen.line1 = l1;
        seen.line2 = l2;
        seen.kind = kind;
        return seen.answer;
    };
    struct Case {
        // `result` is the expected in/out code after the call and `done` the expected return and
        // out value. Answer 'r' gives done 0, 's' gives 1, and 27 turns the code into -1 with done
        // 1.
        int code, answer, result, done;
    };
    const Case cases[] = {
        {ERR_SHARING_VIOLATION, 'r', ERR_SHARING_VIOLATION, 0},
        {ERR_SHARING_VIOLATION, 's', ERR_SHARING_VIOLATION, 1},
        {ERR_SHARING_VIOLATION, 27, -1, 1},
        {ERR_FILE_NOT_FOUND, 'y', ERR_FILE_NOT_FOUND, 1},
        {ERR_FILE_NOT_FOUND, 27, -1, 1},
    };
    for (const Case& c : cases) {
        seen.answer = c.answer;
        // `done` starts at 5, so a call that leaves it unwritten fails the check on `done` below.
        int result = c.code, done = 5;
        EXPECT_EQ(report_file_error(result, done, "C:\\held.txt"), c.done);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(seen.line2, "C:\\held.txt");
        // The box kind must match `file_error_buttons` for the same code.
        EXPECT_EQ(seen.kind, file_error_buttons(c.code));
    }
    // Reset so that later tests never reach this lambda or `seen`.
    message_box_hook = nullptr;
}

} // namespace
