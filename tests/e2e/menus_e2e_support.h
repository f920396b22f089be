// Waiting helpers shared by the menu and desktop end-to-end tests: a frame
// may reach the terminal in pieces, so a check that follows a wait also
// waits for the output to fall quiet.
#pragma once
#include <functional>
#include <string_view>

#include "tests/e2e/harness.h"

namespace e2e {

// A text on the screen, and then the rest of its frame (output quiet for a moment).
inline bool shows(Term& t, std::string_view text) {
    return wait_text(t, text) && wait_quiet(t, 60);
}

// A condition, and then the rest of the frame that brought it.
inline bool until(Term& t, const std::function<bool()>& ready, int deadlineMs,
                  std::string_view what) {
    return wait_for(t, ready, deadlineMs, what) && wait_quiet(t, 60);
}

} // namespace e2e
