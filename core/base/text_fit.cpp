/*
 * Cuts a text's middle to fit n: for n = 10, keep 7 splits as head 4, tail 3 around "...".
 */
#include "core/base/text_fit.h"

std::string shorten_middle(const std::string& text, int n) {
    if (n < 0) n = 0;
    if (text.size() <= size_t(n)) return text;
    if (n < 5) return text.substr(0, size_t(n));
    size_t keep = size_t(n) - 3, head = (keep + 1) / 2, tail = keep - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}
