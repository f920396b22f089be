// Any bytes as the ini file, read in full. Checks: no fault, and the text
// written for what was read reads back with no bad directive into settings
// that are written the same way again (values lose their outer blanks once).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/ini.h"

namespace {

// A file in memory holding bytes, named through /proc.
std::string put_file(const uint8_t* data, size_t size) {
    static int fd = memfd_create("dk.ini", 0);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = put_file(data, size);
    SettingsLoadResult first = load_settings_from(path, false, 25, 80);
    if (first.messages.size() > size_t(INI_MESSAGES_MAX)) std::abort();
    std::string text = settings_text();
    load_settings_from(path, true); // the associations alone, again
    if (settings_text() != text) std::abort();

    path = put_file(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    SettingsLoadResult second = load_settings_from(path, false, 25, 80);
    if (second.badDirectives != 0) std::abort();
    std::string again = settings_text();
    path = put_file(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    load_settings_from(path, false, 25, 80);
    if (settings_text() != again) std::abort();
    return 0;
}
