// pmbridge's end of the exchange with dk: the signal semaphore and the
// shared memory holding the clipboard text, both named per user and X display.
//
// Shared memory "/Ro2_ClipText-<uid>-<display>": a 64-byte header, then the
// text (UTF-8, length in the header). Locks on single bytes of it: byte 0
// held by the one running pmbridge, byte 1 while it serves signals (dk looks
// at this one), byte 2 by whoever uses the header and text. The semaphore
// "/Ro2_Clipboard-<uid>-<display>" is posted by dk.
#pragma once
#include <cstdint>
#include <string>

#include <semaphore.h>

struct AreaHeader {
    uint32_t version;     // AREA_VERSION once set up here
    uint32_t copySerial;  // dk bumps it with each copy written
    uint32_t takenSerial; // the copy last put on the desktop
    uint32_t served;      // bumped after each signal served
    uint32_t failures;    // bumped when the desktop cannot be reached
    uint32_t hasText;     // 1: the text is the desktop clipboard's
    uint64_t length;      // bytes of text after the header
    int32_t bridgePid;
    uint8_t reserved[28];
};
static_assert(sizeof(AreaHeader) == 64);

constexpr uint32_t AREA_VERSION = 1;
constexpr uint64_t MAX_TEXT = 32ull << 20; // longest text exchanged

// The shared memory as mapped here.
struct Area {
    int fd = -1;
    uint8_t* base = nullptr;
    uint64_t size = 0;
};

// A copy dk asked to put on the desktop.
struct Copy {
    bool present = false;
    std::string text;
};

// Opens (creating) the shared memory; false when it cannot.
bool open_area(Area& area);
// Takes the one-running-copy lock; false when another pmbridge holds it.
bool claim_instance(Area& area);
// Tells dk that this pmbridge serves signals (held until the process ends).
bool announce_ready(Area& area);
// Counts a start that could not reach the desktop.
void note_failure(Area& area);
// Marks the memory as set up by this process; older copies count as taken.
bool reset_area(Area& area);
// Takes a copy dk wrote since the last one taken.
bool take_new_copy(Area& area, Copy& copy);
// Puts the desktop's text there for dk, unless dk wrote a copy meanwhile;
// counts the signal as served either way.
void publish_for_dk(Area& area, bool hasText, const std::string& text);
// Takes back the text offered to dk while a fresh one is fetched, so that dk
// never pastes an older desktop text (unless dk wrote a copy meanwhile).
void withdraw_text(Area& area);
// Counts a signal as served.
void mark_served(Area& area);

// Opens (creating) the signal semaphore; nullptr when it cannot.
sem_t* open_signal();
