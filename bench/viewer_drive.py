#!/usr/bin/env python3
"""Drives one full-screen program run in a pseudo-terminal and prints how long
it took, from start to exit, in seconds.

  viewer_drive.py dk-end DK FILE          dk /V FILE, End, wait for the end marker, F10
  viewer_drive.py less-end FILE           less +G FILE, wait for the end marker, q
  viewer_drive.py less-n-end FILE         the same with less -n (no line numbers counted)
  viewer_drive.py dk-search DK FILE TEXT  dk /V FILE, F7, TEXT, Enter, wait for TEXT upper-cased, F10

The end marker is the text "#THE_END_MARKER#" that the benchmark files end with.
Device attribute queries are answered at once, as a terminal would.
"""
import os
import pty
import select
import sys
import time

END_MARKER = b"#THE_END_MARKER#"
F7 = b"\x1b[18~"
F10 = b"\x1b[21~"
END = b"\x1b[F"
DEADLINE = float(os.environ.get("BENCH_DEADLINE", "600"))


def spawn(argv, home):
    pid, fd = pty.fork()
    if pid == 0:
        env = {"TERM": "xterm", "HOME": home, "LANG": "C.UTF-8", "PATH": os.environ["PATH"],
               "XDG_CONFIG_HOME": home, "XDG_CACHE_HOME": home, "LESS": "", "LESSHISTFILE": "-",
               "LINES": "25", "COLUMNS": "80"}
        os.execvpe(argv[0], argv, env)
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


class Session:
    def __init__(self, argv, home):
        self.pid, self.fd = spawn(argv, home)
        self.out = b""
        self.seen = 0

    def pump(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 1 << 16)
        except OSError:
            return None
        if not data:
            return None
        self.out += data
        if b"\x1b[c" in data or b"\x1b[0c" in data:
            os.write(self.fd, b"\x1b[?62;c")
        return True

    def wait_for(self, text):
        start = time.monotonic()
        while text not in self.out[self.seen:]:
            if self.pump(0.5) is None or time.monotonic() - start > DEADLINE:
                os.kill(self.pid, 9)
                raise SystemExit("gave up waiting for %r; the screen had: %r" % (text, self.out[-300:]))
        self.seen = self.out.index(text, self.seen) + len(text)

    def send(self, data):
        os.write(self.fd, data)

    def finish(self):
        while self.pump(0.5) is not None:
            pass
        os.waitpid(self.pid, 0)


def main():
    mode = sys.argv[1]
    home = os.environ.get("BENCH_HOME", "/tmp")
    t0 = time.monotonic()
    if mode == "dk-end":
        s = Session([sys.argv[2], "/V", sys.argv[3]], home)
        s.wait_for(b"Quit")
        s.send(END)
        s.wait_for(END_MARKER)
        s.send(F10)
    elif mode in ("less-end", "less-n-end"):
        s = Session(["less"] + (["-n"] if mode == "less-n-end" else []) + ["+G", sys.argv[2]], home)
        s.wait_for(END_MARKER)
        s.send(b"q")
    elif mode == "dk-search":
        text = sys.argv[4].encode()
        s = Session([sys.argv[2], "/V", sys.argv[3]], home)
        s.wait_for(b"Quit")
        s.send(F7)
        s.wait_for(b"Search for:")
        s.send(text + b"\r")
        s.wait_for(text.upper())
        s.send(F10)
    else:
        raise SystemExit(__doc__)
    s.finish()
    print("%.4f" % (time.monotonic() - t0))


if __name__ == "__main__":
    main()
