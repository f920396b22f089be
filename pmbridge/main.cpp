// pmbridge: keeps the desktop's clipboard (the X11 CLIPBOARD selection) and
// dk's shared memory in step. No window, no parameters, no messages.
//
// The main thread owns the X connection and its event loop; the worker
// thread waits on the semaphore dk posts and wakes the main thread, which
// then puts a new copy of dk's on the desktop or fetches the desktop's text
// for dk. One copy runs per user and display; it ends with the X server.
#include "area.h"
#include "selection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr size_t WORKER_STACK = 64 * 1024;

struct Worker {
    sem_t* signal = nullptr;
    int wakeFd = -1;
};

// Waits for dk's signal; posts that came together are served by one wake.
void* worker_main(void* arg) {
    const Worker* w = static_cast<const Worker*>(arg);
    for (;;) {
        if (sem_wait(w->signal) != 0) {
            if (errno != EINTR) usleep(100000);
            continue;
        }
        while (sem_trywait(w->signal) == 0) {
        }
        char b = 1;
        // A full pipe already holds a wake.
        if (write(w->wakeFd, &b, 1) < 0 && errno != EAGAIN) usleep(100000);
    }
    return nullptr;
}

bool start_worker(Worker& w) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max<size_t>(PTHREAD_STACK_MIN, WORKER_STACK));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    bool ok = pthread_create(&id, &attr, worker_main, &w) == 0;
    pthread_attr_destroy(&attr);
    return ok;
}

// The X server went away: the desktop ended us.
int desktop_gone(Display*) {
    _exit(0);
}

// Errors about windows of programs that went away are no concern of ours.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// One signal from dk.
void serve_signal(Area& area, Selection& sel) {
    Copy copy;
    if (take_new_copy(area, copy)) {
        own_selection(sel, copy.text);
        mark_served(area);
    } else if (sel.owner) {
        mark_served(area); // the memory holds our own text already
    } else if (!sel.fetch.active) {
        withdraw_text(area);
        Fetched f = start_fetch(sel);
        if (f.done) publish_for_dk(area, f.hasText, f.text);
    }
    // A fetch under way serves this signal when it ends.
}

void run(Display* display, Area& area, Selection& sel, int wakeFd) {
    for (;;) {
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            Fetched f = handle_event(sel, ev);
            if (f.done) publish_for_dk(area, f.hasText, f.text);
        }
        Fetched ended;
        int timeout = check_timeouts(sel, ended);
        if (ended.done) publish_for_dk(area, false, "");
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wakeFd, buf, sizeof buf) > 0) {
            }
            serve_signal(area, sel);
        }
    }
}

} // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    Area area;
    if (!open_area(area) || !claim_instance(area)) return 0; // another copy runs
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        note_failure(area);
        return 0;
    }
    XSetIOErrorHandler(desktop_gone);
    XSetErrorHandler(ignore_error);
    Selection sel;
    sem_t* signal = open_signal();
    if (!signal || !setup_selection(sel, display)) {
        note_failure(area);
        XCloseDisplay(display);
        return 0;
    }
    // Posts left for a pmbridge that was killed are not ours to serve.
    while (sem_trywait(signal) == 0) {
    }
    int wake[2];
    if (!reset_area(area) || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
    Worker worker{signal, wake[1]};
    if (!start_worker(worker) || !announce_ready(area)) return 0;
    run(display, area, sel, wake[0]);
    return 0;
}
