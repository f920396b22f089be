// Any bytes as a user menu file. Checks: no fault, the item limit holds,
// every item has a valid key and no line over the length limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "commands/user_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    int maxItems = in.ConsumeIntegralInRange<int>(0, 40);
    std::string text = in.ConsumeRemainingBytesAsString();
    std::vector<UserMenuItem> items = parse_user_menu(text, maxItems);
    if (int(items.size()) > maxItems) std::abort();
    for (const UserMenuItem& item : items) {
        if (item.keyCode == 0 || menu_key_code(item.keyText) != item.keyCode) std::abort();
        for (const std::string& c : item.commands)
            if (c.size() > size_t(MENU_LINE_MAX)) std::abort();
    }
    return 0;
}
