// The viewer and the editor keep the clock off the screen while they run and
// leave the "clock" setting, which a Save Setup stores, as it was.
#include <functional>
#include <string>

#include "config/ini.h"
#include "editor/session.h"
#include "platform/drives.h"
#include "tests/platform_test_util.h"
#include "tests/ui_pty_fixture.h"
#include "ui/clock.h"
#include "viewer/viewer.h"

using namespace ui_pty;

namespace {

bool clockSetting = false;
std::string savedText;

// At each wait for input inside the tool: what a Save Setup would store, and
// the clock's own drawing, before the screen is taken.
void observe(int64_t now, int64_t& idleStart) {
    clockSetting = settings.clock;
    savedText = settings_text();
    draw_clock();
    take_snapshot(now, idleStart);
}

struct ClockHold : PtyScreen {};

} // namespace

TEST_F(ClockHold, ViewerAndEditorKeepTheSettingAndHideTheClock) {
    TempDir dir;
    write_host_file(dir / "notes.txt", "some text\n");
    set_drive_table({{'C', "/", false}});
    std::string name;
    ASSERT_TRUE(to_program_path(dir / "notes.txt", name));
    const std::pair<const char*, std::function<int()>> tools[] = {
        {"viewer", [&] { return view_file(name.c_str()); }},
        {"editor", [&] { return edit_file(name.c_str()); }},
    };
    for (const auto& [what, run] : tools) {
        settings.clock = true;
        open_clock();
        clockSetting = false;
        savedText.clear();
        script({{ESC_KEY}});
        idle_hook = observe;
        EXPECT_EQ(run(), 0) << what;
        idle_hook = take_snapshot;
        EXPECT_TRUE(clockSetting) << what;
        EXPECT_NE(savedText.find("\nclock=on\n"), std::string::npos) << what;
        EXPECT_NE(attr_at(0, columns - 1), settings.colours[COLOUR_CLOCK])
            << what << ": clock drawn";
        EXPECT_TRUE(settings.clock) << what;
        close_clock();
    }
}
