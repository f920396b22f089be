// The X11 CLIPBOARD selection as pmbridge keeps it: owning it for a text dk
// copied (answering other programs' requests, large texts in increments), and
// fetching the text another program owns.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A large answer sent to one requestor piece by piece (INCR).
struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::shared_ptr<const std::string> data;
    size_t offset = 0;
    int64_t deadlineMs = 0;
};

// A text being fetched from the selection's owner.
struct Fetch {
    bool active = false;
    bool incremental = false; // arriving piece by piece
    Atom target = 0;          // UTF8_STRING, then STRING
    std::string data;
    int64_t deadlineMs = 0;
};

// How a fetch ended.
struct Fetched {
    bool done = false;
    bool hasText = false;
    std::string text; // UTF-8
};

struct Selection {
    Display* display = nullptr;
    Window window = 0; // never mapped
    Atom clipboard = 0, utf8 = 0, targets = 0, timestamp = 0, text = 0, plain = 0, incr = 0,
         property = 0, clock = 0;
    size_t chunk = 0; // bytes per piece of an increment
    bool owner = false;
    Time ownedAt = 0;
    std::shared_ptr<const std::string> owned; // UTF-8
    std::vector<Transfer> transfers;
    Fetch fetch;
};

// Connects the selection to an open display; false when no window can be made.
bool setup_selection(Selection& sel, Display* display);
// Owns the selection with this text; false when the server gave it to no one.
bool own_selection(Selection& sel, const std::string& utf8);
// Starts fetching the owner's text; the result comes from handle_event or
// check_timeouts. Returns a finished result when there is nothing to wait for.
Fetched start_fetch(Selection& sel);
// Handles one event; a fetch that ended is returned as done.
Fetched handle_event(Selection& sel, XEvent& ev);
// Ends a fetch and drops transfers that waited too long; milliseconds until
// the next deadline (-1 for none).
int check_timeouts(Selection& sel, Fetched& ended);
// Milliseconds of a monotonic clock.
int64_t clock_ms();
