// Owning and fetching the CLIPBOARD selection, with the increments (INCR)
// that large texts need.
#include "selection.h"

#include "area.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace {

// Renewed after each piece of an incremental answer, so a long transfer does not time out while
// pieces keep coming.
constexpr int FETCH_WAIT_MS = 3000;     // for the owner's answer, and between pieces
constexpr int TRANSFER_WAIT_MS = 10000; // for a requestor to take the next piece
// setup_selection may lower the piece size below this cap to fit the server's request size.
constexpr size_t MAX_CHUNK = 256 * 1024;

// UTF-8 as Latin-1 (the STRING target): what Latin-1 lacks becomes '?'.
std::string to_latin1(const std::string& utf8) {
    // Only lead bytes C2 and C3 map into Latin-1. Example: "é" is C3 A9, giving (3<<6)|0x29 =
    // 0xE9. A three-byte character such as E2 82 AC becomes a single '?', as does a stray
    // continuation byte.
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += char(b);
            i++;
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += char(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            out += '?';
            // Skip the rest of this character.
            for (i++; i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
                 i++) {
            }
        }
    }
    return out;
}

// Latin-1 text as UTF-8.
std::string from_latin1(const std::string& latin1) {
    // Example: 0xE9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A fresh time stamp from the server: the time of a change to our own window.
Time server_time(Selection& sel) {
    // Appending zero bytes changes nothing but still makes the server send a PropertyNotify
    // carrying its time. XIfEvent blocks until that event comes and leaves other events queued; it
    // relies on the PropertyChangeMask selected in setup_selection.
    XChangeProperty(sel.display, sel.window, sel.clock, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
        const Selection* s = reinterpret_cast<const Selection*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == s->window &&
               e->xproperty.atom == s->clock;
    };
    XIfEvent(sel.display, &ev, match, reinterpret_cast<XPointer>(&sel));
    return ev.xproperty.time;
}

// Reads and deletes our property: false when it is missing or too large.
bool read_property(Selection& sel, Atom& type, int& format, std::string& bytes) {
    unsigned char* data = nullptr;
    unsigned long items = 0, after = 0;
    // MAX_TEXT/4+1 units of 32 bits is just over MAX_TEXT bytes, so a longer property leaves after
    // non-zero and is refused.
    long words = long(MAX_TEXT / 4 + 1);
    if (XGetWindowProperty(sel.display, sel.window, sel.property, 0, words, True, AnyPropertyType,
                           &type, &format, &items, &after, &data) != Success)
        return false;
    // Type None means the property was missing. Formats other than 8 still give true with bytes
    // empty, and the caller checks the format.
    bool ok = type != None && after == 0;
    if (ok && format == 8) bytes.assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    // The server deletes the property only when all of it was read, so a refused oversize one is
    // deleted here.
    if (after != 0) XDeleteProperty(sel.display, sel.window, sel.property);
    return ok;
}

Fetched end_fetch(Selection& sel, bool hasText, std::string text) {
    // The fetch is reset first, so the next signal may start a new one.
    sel.fetch = Fetch{};
    return Fetched{true, hasText, std::move(text)};
}

// Puts one text answer on the requestor's property, in pieces when large.
void answer_text(Selection& sel, Window requestor, Atom property, Atom type,
                 std::shared_ptr<const std::string> data) {
    // Longer than one piece: an INCR property with the total size starts the transfer. Its deletes
    // reach us through the requestor's PropertyChangeMask, and continue_transfer then sends the
    // pieces. Holding the text through shared_ptr lets a new copy replace sel.owned without
    // disturbing transfers under way.
    if (data->size() > sel.chunk) {
        XSelectInput(sel.display, requestor, PropertyChangeMask);
        long size = long(data->size());
        XChangeProperty(sel.display, requestor, property, sel.incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        sel.transfers.push_back(
            Transfer{requestor, property, type, std::move(data), 0, clock_ms() + TRANSFER_WAIT_MS});
        return;
    }
    XChangeProperty(sel.display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
}

void answer_request(Selection& sel, const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = r.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    Atom property = r.property != None ? r.property : r.target; // very old clients
    // Answers only while we own the selection and hold text, and refuses requests stamped before
    // we took it; CurrentTime is accepted.
    bool ours = sel.owner && sel.owned && r.selection == sel.clipboard &&
                (r.time == CurrentTime || r.time >= sel.ownedAt);
    if (ours) {
        reply.xselection.property = property;
        if (r.target == sel.targets) {
            // The six targets offered, TARGETS itself included.
            Atom list[] = {sel.targets, sel.timestamp, sel.utf8, sel.plain, XA_STRING, sel.text};
            XChangeProperty(sel.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), int(std::size(list)));
        } else if (r.target == sel.timestamp) {
            long t = long(sel.ownedAt);
            XChangeProperty(sel.display, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&t), 1);
        } else if (r.target == sel.utf8 || r.target == sel.text) {
            // TEXT is answered as UTF8_STRING, with that type on the property.
            answer_text(sel, r.requestor, property, sel.utf8, sel.owned);
        } else if (r.target == sel.plain) {
            answer_text(sel, r.requestor, property, sel.plain, sel.owned);
        } else if (r.target == XA_STRING) {
            // STRING is converted again for each request into a new shared text.
            answer_text(sel, r.requestor, property, XA_STRING,
                        std::make_shared<const std::string>(to_latin1(*sel.owned)));
        } else {
            reply.xselection.property = None;
        }
    }
    // Sent in every case; property None tells the requestor it was refused.
    XSendEvent(sel.display, r.requestor, False, NoEventMask, &reply);
}

// The requestor took a piece: the next one, or the empty end.
void continue_transfer(Selection& sel, const XPropertyEvent& p) {
    // Only deletes of a property we are transferring count; other deletes on that window are
    // ignored.
    auto it = std::find_if(sel.transfers.begin(), sel.transfers.end(), [&](const Transfer& t) {
        return t.requestor == p.window && t.property == p.atom;
    });
    if (it == sel.transfers.end()) return;
    // Each delete sends the next piece from offset. Example: 600 KB with 256 KB pieces goes out as
    // 256, 256 and 88 KB, then a 0-byte piece, which marks the end and drops the transfer.
    size_t n = std::min(sel.chunk, it->data->size() - it->offset);
    XChangeProperty(sel.display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data->data() + it->offset), int(n));
    it->offset += n;
    it->deadlineMs = clock_ms() + TRANSFER_WAIT_MS;
    if (n == 0) {
        XSelectInput(sel.display, it->requestor, NoEventMask);
        sel.transfers.erase(it);
    }
}

// The owner answered our request.
Fetched take_answer(Selection& sel, const XSelectionEvent& s) {
    if (s.property == None) {
        // A refused STRING request ends the fetch without text; UTF-8 is retried once as STRING,
        // still under the deadline start_fetch set.
        if (sel.fetch.target != sel.utf8) return end_fetch(sel, false, "");
        // No UTF-8 from this owner: ask for Latin-1.
        sel.fetch.target = XA_STRING;
        XConvertSelection(sel.display, sel.clipboard, XA_STRING, sel.property, sel.window,
                          CurrentTime);
        return Fetched{};
    }
    Atom type = None;
    int format = 0;
    std::string bytes;
    if (!read_property(sel, type, format, bytes)) return end_fetch(sel, false, "");
    if (type == sel.incr) {
        // Deleting the property asked for the first piece.
        sel.fetch.incremental = true;
        sel.fetch.deadlineMs = clock_ms() + FETCH_WAIT_MS;
        return Fetched{};
    }
    // Text of any format but 8 is not taken.
    if (format != 8) return end_fetch(sel, false, "");
    // STRING answers are converted to UTF-8; any other type is kept as it came.
    return end_fetch(sel, true, type == XA_STRING ? from_latin1(bytes) : std::move(bytes));
}

// One more piece of an incremental answer.
Fetched take_piece(Selection& sel) {
    Atom type = None;
    int format = 0;
    std::string bytes;
    // A property that cannot be read ends nothing; the fetch goes on until its deadline.
    if (!read_property(sel, type, format, bytes)) return Fetched{};
    // An empty piece ends the transfer; all pieces were gathered in the target's encoding and are
    // converted only now.
    if (bytes.empty()) {
        std::string text = std::move(sel.fetch.data);
        bool latin1 = sel.fetch.target == XA_STRING;
        return end_fetch(sel, true, latin1 ? from_latin1(text) : std::move(text));
    }
    if (sel.fetch.data.size() + bytes.size() > MAX_TEXT) {
        // Too long to exchange; the rest is refused by not reading on.
        return end_fetch(sel, false, "");
    }
    sel.fetch.data += bytes;
    // Each piece renews the deadline, and reading it deleted the property, which asks the owner
    // for the next.
    sel.fetch.deadlineMs = clock_ms() + FETCH_WAIT_MS;
    return Fetched{};
}

} // namespace

int64_t clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic time, so changes of the wall clock do not move any deadline.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool setup_selection(Selection& sel, Display* display) {
    sel.display = display;
    int screen = DefaultScreen(display);
    // A 1×1 window that is never mapped; it serves as owner, requestor and clock.
    sel.window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
    if (!sel.window) return false;
    XSelectInput(display, sel.window, PropertyChangeMask);
    sel.clipboard = XInternAtom(display, "CLIPBOARD", False);
    sel.utf8 = XInternAtom(display, "UTF8_STRING", False);
    sel.targets = XInternAtom(display, "TARGETS", False);
    sel.timestamp = XInternAtom(display, "TIMESTAMP", False);
    sel.text = XInternAtom(display, "TEXT", False);
    sel.plain = XInternAtom(display, "text/plain;charset=utf-8", False);
    sel.incr = XInternAtom(display, "INCR", False);
    sel.property = XInternAtom(display, "RO2_CLIP", False);
    sel.clock = XInternAtom(display, "RO2_CLOCK", False);
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    // Request sizes are in 4-byte units; 1024 bytes are left for the request itself, with at least
    // 4096. Example: 65535 units give 262140 - 1024 = 261116 bytes, under the 256 KB cap; with big
    // requests the cap applies. XExtendedMaxRequestSize gives 0 without that extension, hence the
    // fallback.
    sel.chunk = std::min(MAX_CHUNK, size_t(std::max(units * 4 - 1024, 4096L)));
    return true;
}

bool own_selection(Selection& sel, const std::string& utf8) {
    sel.fetch = Fetch{}; // a copy is newer than any fetch under way
    // The text is stored even when the server refuses ownership.
    sel.owned = std::make_shared<const std::string>(utf8);
    sel.ownedAt = server_time(sel);
    XSetSelectionOwner(sel.display, sel.clipboard, sel.window, sel.ownedAt);
    // The server may keep another owner, so ownership is read back rather than assumed.
    sel.owner = XGetSelectionOwner(sel.display, sel.clipboard) == sel.window;
    return sel.owner;
}

Fetched start_fetch(Selection& sel) {
    // While we own the selection the answer is our own text, without a round trip.
    if (sel.owner && sel.owned) return Fetched{true, true, *sel.owned};
    if (XGetSelectionOwner(sel.display, sel.clipboard) == None) return Fetched{true, false, ""};
    // Deleted first so that a value left from an earlier fetch is not taken for the answer.
    XDeleteProperty(sel.display, sel.window, sel.property);
    XConvertSelection(sel.display, sel.clipboard, sel.utf8, sel.property, sel.window, CurrentTime);
    sel.fetch = Fetch{true, false, sel.utf8, "", clock_ms() + FETCH_WAIT_MS};
    return Fetched{};
}

Fetched handle_event(Selection& sel, XEvent& ev) {
    switch (ev.type) {
    case SelectionRequest:
        answer_request(sel, ev.xselectionrequest);
        break;
    case SelectionClear:
        if (ev.xselectionclear.selection == sel.clipboard) {
            sel.owner = false;
            // Another program owns the clipboard now, so our text is no longer offered.
            sel.owned.reset();
        }
        break;
    case SelectionNotify:
        // Answers are matched only to a fetch waiting for its first reply; during an incremental
        // fetch, pieces come as PropertyNotify instead.
        if (sel.fetch.active && !sel.fetch.incremental && ev.xselection.requestor == sel.window &&
            ev.xselection.selection == sel.clipboard)
            return take_answer(sel, ev.xselection);
        break;
    case PropertyNotify:
        // Deletes on other windows drive our outgoing transfers. New values of our own property
        // drive an incremental fetch; changes of the clock property are ignored.
        if (ev.xproperty.state == PropertyDelete && ev.xproperty.window != sel.window) {
            continue_transfer(sel, ev.xproperty);
        } else if (ev.xproperty.state == PropertyNewValue && ev.xproperty.window == sel.window &&
                   ev.xproperty.atom == sel.property && sel.fetch.active && sel.fetch.incremental) {
            return take_piece(sel);
        }
        break;
    default:
        break;
    }
    return Fetched{};
}

int check_timeouts(Selection& sel, Fetched& ended) {
    int64_t now = clock_ms();
    // An expired fetch ends without text through ended. Expired transfers are simply dropped.
    if (sel.fetch.active && now >= sel.fetch.deadlineMs) ended = end_fetch(sel, false, "");
    sel.transfers.erase(std::remove_if(sel.transfers.begin(), sel.transfers.end(),
                                       [&](const Transfer& t) { return now >= t.deadlineMs; }),
                        sel.transfers.end());
    int64_t next = -1;
    if (sel.fetch.active) next = sel.fetch.deadlineMs;
    for (const Transfer& t : sel.transfers)
        if (next < 0 || t.deadlineMs < next) next = t.deadlineMs;
    // Milliseconds until the earliest deadline, 0 when already past, -1 when none, so poll waits
    // without limit. Example: a fetch due in 1200 ms and a transfer due in 800 ms give 800.
    return next < 0 ? -1 : int(std::max<int64_t>(next - now, 0));
}
