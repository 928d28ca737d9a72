#!/usr/bin/env python3
"""The door under a soak: our own board on 127.0.0.1 and its callers.

This program plays both sides. The board listens on 127.0.0.1, accepts each
caller, negotiates telnet, writes a DOOR32.SYS naming the accepted socket and
starts `yexintro door` with that descriptor inherited, keeping its own copy,
as a board does. When the door has ended, the board writes a line of its own
to the caller and the caller, if still there, must get it.

Each caller is a real socket with a plan drawn from its seed: garbage, telnet
IAC floods, a subnegotiation that never ends, bursts of 1 to 100 kB, keys at
random moments, a half-close of its sending side, a hang-up at a random
moment (in the fades too), or never reading at all. Every door must end
within its limits (at once after a hang-up; after a key within the
sequence's own time; at --idle otherwise), with the right exit code, no
signal, no sanitizer report and its peak memory under a bound.

    door_soak.py --binary build/default/yexintro --serial 60 --parallel 20
    door_soak.py --binary ... --replay SEED        # one caller again, by its seed

Python's standard library only: the board and all its callers are one event
loop over non-blocking sockets, the doors are reaped with wait4 for their
CPU and peak memory, and there is nothing to build.
"""

import argparse
import json
import os
import random
import resource
import selectors
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

IAC, SB, SE, WILL, WONT, DO, DONT, NOP = 255, 250, 240, 251, 252, 253, 254, 241
LAST_LINE = b"Also major support for the MSX-Emulator."
BOARD_LINE = b"\r\n[board] back at the board, caller %d\r\n"
# The door reads the caller's bytes at most this fast.
INPUT_RATE = 64 * 1024
# What the door may take to show the information screen once the fade has
# ended, per byte a second of its line.
INFO_BYTES = 3000


def first_key(payload):
    """Where the first byte is that the door must take for a key: printable,
    and not where a UTF-8 sequence begun before it could swallow it."""
    for i, b in enumerate(payload):
        if (0x20 <= b < 0x7F or b in (0x03, 0x0D)) and all(x < 0x80 for x in payload[max(0, i - 3):i]):
            return i
    return len(payload) - 1


class Plan:
    """A caller's behaviour, a function of its seed alone."""

    def __init__(self, seed, idle):
        rng = random.Random(seed)
        self.seed = seed
        self.baud = rng.choice([0, 9600, 38400, 115200, 115200])
        self.palette = rng.choice(["off", "off", "auto"])
        self.charset = rng.choice(["cp437", "cp437", "utf-8"])
        self.effect = rng.choice(["trail", "wave"])
        self.reads = rng.random() >= 0.1  # one in ten never reads
        horizon = idle * 0.8
        self.actions = []  # (seconds after the door's start, kind, bytes)
        sub = False
        for _ in range(rng.randint(0, 4)):
            t = rng.uniform(0.0, horizon)
            kind = rng.choices(["garbage", "iac", "sub", "burst", "key"], [3, 2, 1, 2, 4])[0]
            if kind == "sub":
                if sub:
                    continue
                sub = True
            self.actions.append((t, kind, self.payload(rng, kind)))
        self.actions.sort(key=lambda a: a[0])
        # A subnegotiation that never ends swallows whatever follows it.
        if sub:
            first = next(i for i, a in enumerate(self.actions) if a[1] == "sub")
            self.actions = self.actions[: first + 1]
        self.ending = rng.choices(["stay", "hangup", "fade-hangup", "halfclose"], [4, 3, 2, 2])[0]
        self.ending_at = rng.uniform(0.0, horizon)
        # For a hang-up in a fade: the fade-in, or the fade-out after a key.
        self.fade_offset = rng.uniform(0.0, 1.3)

    @staticmethod
    def data(rng, n):
        # No IAC (a command) and no ESC (a sequence that may not be a key):
        # every printable byte is a key.
        raw = bytearray(rng.randbytes(n))
        for i, b in enumerate(raw):
            if b == IAC:
                raw[i] = 0xFE
            elif b == 0x1B:
                raw[i] = ord("e")
        return bytes(raw) + b"x"

    def payload(self, rng, kind):
        if kind == "garbage":
            return self.data(rng, rng.randint(1, 512))
        if kind == "burst":
            return self.data(rng, rng.randint(1024, 100 * 1024) - 1)
        if kind == "key":
            return rng.choice([b"x", b"\r\n", b" ", b"q"])
        if kind == "iac":
            out = bytearray()
            for _ in range(rng.randint(50, 15000)):
                verb = rng.choice([NOP, WILL, WONT, DO, DONT])
                out += bytes([IAC, verb]) if verb == NOP else bytes([IAC, verb, rng.randrange(256)])
            return bytes(out)
        # An endless subnegotiation: IAC SB, an option, and bytes without IAC.
        body = bytes(b if b != IAC else 0 for b in rng.randbytes(rng.randint(1, 20000)))
        return bytes([IAC, SB, rng.choice([24, 31, 39, 200])]) + body

    def carries_key(self, kind):
        return kind in ("garbage", "burst", "key")

    def describe(self):
        acts = ", ".join("%s %d B at %.2f s" % (k, len(p), t) for t, k, p in self.actions) or "nothing sent"
        end = self.ending if self.ending == "stay" else "%s at %.2f s" % (self.ending, self.ending_at)
        return "%s, %s, %d baud, palette %s, %s%s; %s; %s" % (
            self.effect, self.charset, self.baud, self.palette, "reads" if self.reads else "never reads",
            "", acts, end)


class Caller:
    def __init__(self, plan, index):
        self.plan = plan
        self.index = index
        self.sock = None       # the caller's end
        self.board = None      # the board's end, which the door inherits
        self.pid = None
        self.start = None
        self.outbox = bytearray()
        self.sent = 0
        self.queued = 0
        self.next_action = 0
        self.key_offset = None  # where the first key is in the caller's byte stream
        self.key_sent_at = None
        self.sub_open = False
        self.bytes_before_key = 0
        self.hung_up_at = None
        self.half_closed_at = None
        self.pending_end = None  # "hangup" or "halfclose" once its time has come
        self.ending_at = None
        self.tail = b""
        self.saw_info = False
        self.saw_board = False
        self.received = 0
        self.pause_key_sent = False
        self.end_at = None
        self.status = None
        self.usage = None
        self.board_out = bytearray()
        self.board_line_at = None
        self.board_closed = False
        self.caller_done = False
        self.killed = False
        self.registered = False
        self.board_registered = False
        self.break_queued = False
        self.findings = []


class Soak:
    def __init__(self, args):
        self.args = args
        self.sel = selectors.DefaultSelector()
        self.dir = tempfile.mkdtemp(prefix="yex-door-soak-")
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(512)
        self.port = self.listener.getsockname()[1]
        self.pause = None
        help_text = subprocess.run([args.binary, "door", "--help"], capture_output=True, text=True).stdout
        if "--pause" in help_text:
            self.pause = args.pause
        self.own = {effect: self.calibrate(effect) for effect in ("trail", "wave")}
        self.results = []
        self.bytes_thrown = 0
        self.idle = args.idle  # of the phase that runs
        self.live = []

    # --- the sequence's own time --------------------------------------
    def calibrate(self, effect):
        """The run's length on the virtual clock for a key at K: max(K, a) + b."""
        def length(key_at):
            run = subprocess.Popen([self.args.binary, "record", "--format", "raw", "--out", "-", "--seed", "1",
                                    "--effect", effect, "--key-at", str(key_at)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            size = 0
            while chunk := run.stdout.read(1 << 20):
                size += len(chunk)
            run.wait()
            return size / 64769 / (25175000 / 359200)
        late = length(8.0)
        b = late - 8.0  # the fade-out, after a key in the effect
        a = length(0.0) - b  # when a key the effect has not yet begun for is taken
        return (a, b)

    def own_time(self, effect, key_at):
        a, b = self.own[effect]
        return max(key_at, a) + b

    # --- the board ----------------------------------------------------
    def connect(self, caller):
        c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if not caller.plan.reads:
            # A small window, so that a caller who never reads stops the door's output.
            c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        c.connect(("127.0.0.1", self.port))
        b, _ = self.listener.accept()
        # WILL ECHO, WILL SUPPRESS-GO-AHEAD: the client into character mode.
        b.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3]))
        c.setblocking(False)
        b.setblocking(False)
        caller.sock, caller.board = c, b
        node = os.path.join(self.dir, "node%d" % caller.index)
        os.makedirs(node, exist_ok=True)
        drop = os.path.join(node, "door32.sys")
        with open(drop, "w", newline="") as f:
            f.write("2\r\n%d\r\n%d\r\nYEX soak board 1.0\r\n%d\r\nSoak Caller\r\nsoak\r\n100\r\n60\r\n1\r\n%d\r\n" % (
                b.fileno(), caller.plan.baud, caller.index, caller.index))
        argv = [self.args.binary, "door", drop, "--idle", str(self.idle), "--palette", caller.plan.palette,
                "--charset", caller.plan.charset, "--effect", caller.plan.effect, "--seed", "1"]
        if self.pause is not None:
            argv += ["--pause", str(self.pause)]
        err = os.path.join(node, "stderr")
        env = dict(os.environ)
        san = os.path.join(node, "sanitizer")
        env["ASAN_OPTIONS"] = "detect_leaks=1:log_path=%s" % san
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:log_path=%s" % san
        env["LSAN_OPTIONS"] = "suppressions=%s" % os.path.join(self.args.source, "tests", "lsan.supp")
        os.set_inheritable(b.fileno(), True)
        try:
            caller.pid = os.posix_spawn(argv[0], argv, env, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
                (os.POSIX_SPAWN_OPEN, 1, err, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644),
                (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)])
        finally:
            os.set_inheritable(b.fileno(), False)
        caller.start = time.monotonic()
        caller.node = node
        # A caller who never reads is not listened to; the board reads its
        # copy only once the door has ended, never the door's bytes.
        if caller.plan.reads:
            self.sel.register(c, selectors.EVENT_READ, ("caller", caller))
            caller.registered = True

    def reap(self, live):
        while True:
            try:
                pid, status, usage = os.wait4(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            for c in live:
                if c.pid == pid:
                    c.end_at = time.monotonic() - c.start
                    c.status = status
                    c.usage = usage
                    c.board_out += BOARD_LINE % c.index
                    c.board_line_at = c.end_at
                    if c.board is not None:
                        self.sel.register(c.board, selectors.EVENT_READ, ("board", c))
                        c.board_registered = True

    # --- a caller's step ----------------------------------------------
    def step(self, c, now):
        t = now - c.start
        p = c.plan
        while c.hung_up_at is None and c.next_action < len(p.actions) and p.actions[c.next_action][0] <= t:
            _, kind, payload = p.actions[c.next_action]
            c.next_action += 1
            if c.half_closed_at is not None or c.pending_end == "halfclose":
                continue
            if kind == "sub":
                c.sub_open = True
            elif p.carries_key(kind) and not c.sub_open:
                if c.key_offset is None:
                    c.key_offset = c.queued + first_key(payload)
                # Ctrl-C is the break: the intro ends with 255.
                c.break_queued = c.break_queued or 0x03 in payload
            c.outbox += payload
            c.queued += len(payload)
        if c.pending_end is None and p.ending != "stay":
            at = p.ending_at
            if p.ending == "fade-hangup":
                at = (c.key_sent_at if c.key_sent_at is not None else 0.0) + p.fade_offset
                if c.key_offset is not None and c.key_sent_at is None:
                    at = None  # after the key has gone
            if at is not None and t >= at and c.end_at is None:
                c.pending_end = "hangup" if p.ending != "halfclose" else "halfclose"
                c.ending_at = t
        if c.hung_up_at is None and c.half_closed_at is None and c.outbox:
            try:
                n = c.sock.send(c.outbox)
            except (BlockingIOError, InterruptedError):
                n = 0
            except OSError:
                n = 0
            if n > 0:
                if c.key_offset is not None and c.key_sent_at is None and c.sent + n > c.key_offset:
                    c.key_sent_at = t
                c.sent += n
                self.bytes_thrown += n
                del c.outbox[:n]
        if c.pending_end == "hangup" and c.hung_up_at is None:
            c.hung_up_at = t
            self.drop_caller(c)
        elif c.pending_end == "halfclose" and c.half_closed_at is None and not c.outbox:
            c.half_closed_at = t
            try:
                c.sock.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        # With a pause after the information screen, a reader presses a key.
        if (self.pause and c.saw_info and not c.pause_key_sent and c.hung_up_at is None
                and c.half_closed_at is None and c.end_at is None):
            c.pause_key_sent = True
            try:
                c.sock.send(b"x")
            except OSError:
                pass
        # The board: its line once the door has ended, then its half of the socket shut.
        if c.board is not None and c.board_out:
            try:
                n = c.board.send(c.board_out)
                del c.board_out[:n]
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                c.board_out.clear()
            if not c.board_out:
                try:
                    c.board.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
        # A caller who never read reads once the board has its say.
        if c.sock is not None and c.board_line_at is not None and not c.plan.reads:
            self.read_caller(c)
        # A door that does not end is ended.
        if c.end_at is None and t > self.hard_limit():
            os.kill(c.pid, signal.SIGKILL)
            c.killed = True

    def hard_limit(self):
        return self.idle * 2 + 60 * self.args.slow

    def drop_caller(self, c):
        if c.sock is not None:
            if c.registered:
                self.sel.unregister(c.sock)
                c.registered = False
            c.sock.close()
            c.sock = None
        c.caller_done = True

    def read_caller(self, c):
        while c.sock is not None:
            try:
                data = c.sock.recv(65536)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                data = b""
            if not data:
                self.drop_caller(c)
                return
            c.received += len(data)
            window = c.tail + data
            if LAST_LINE in window:
                c.saw_info = True
            if c.board_line_at is not None and (BOARD_LINE % c.index) in window:
                c.saw_board = True
            c.tail = window[-200:]

    def read_board(self, c):
        # What the door left unread, and the caller's end: the board closes
        # once the caller is gone and the door has ended.
        while c.board is not None:
            try:
                data = c.board.recv(65536)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                data = b""
            if not data:
                if c.end_at is not None and not c.board_out:
                    self.close_board(c)
                else:
                    self.sel.unregister(c.board)
                    c.board_registered = False
                return

    def close_board(self, c):
        if c.board is None:
            return
        if c.board_registered:
            self.sel.unregister(c.board)
            c.board_registered = False
        c.board.close()
        c.board = None

    # --- the run ------------------------------------------------------
    def running(self):
        return [c.pid for c in self.live if c.end_at is None and c.pid is not None]

    def run(self, seeds, at_once):
        pending = list(seeds)
        live = self.live = []
        index = len(self.results)
        while pending or live:
            while pending and len(live) < at_once:
                plan = Plan(pending.pop(0), self.idle)
                index += 1
                c = Caller(plan, index)
                self.connect(c)
                live.append(c)
            events = self.sel.select(timeout=0.01)
            for key, _ in events:
                side, c = key.data
                if side == "caller":
                    self.read_caller(c)
                else:
                    self.read_board(c)
            self.reap(live)
            now = time.monotonic()
            for c in list(live):
                self.step(c, now)
                if c.end_at is not None and c.board is not None and not c.board_out and (
                        c.caller_done or now - c.start > c.end_at + 10 * self.args.slow):
                    self.close_board(c)
                if c.end_at is not None and c.board is None:
                    if c.sock is not None and now - c.start > c.end_at + 10 * self.args.slow:
                        self.drop_caller(c)
                    if c.sock is None:
                        live.remove(c)
                        self.judge(c)

    # --- the verdict --------------------------------------------------
    def judge(self, c):
        p = c.plan
        a = self.args
        f = c.findings
        status = c.status
        probe = 1.0 if p.palette == "auto" and p.charset == "cp437" else 0.0
        flush = INFO_BYTES / (p.baud / 10) if p.baud else 0.1
        pause = self.pause or 0.0
        slack = a.slack * a.slow
        code = None
        if c.killed:
            f.append("did not end within %.0f s" % self.hard_limit())
        elif os.WIFSIGNALED(status):
            f.append("killed by signal %d%s" % (os.WTERMSIG(status), " (core dumped)" if os.WCOREDUMP(status) else ""))
        else:
            code = os.WEXITSTATUS(status)
        sanitizer = [n for n in os.listdir(c.node) if n.startswith("sanitizer")]
        if sanitizer:
            with open(os.path.join(c.node, sanitizer[0]), errors="replace") as fh:
                f.append("sanitizer report: " + fh.read(300).replace("\n", " | "))
        err = os.path.join(c.node, "stderr")
        if os.path.getsize(err) > 0:
            with open(err, errors="replace") as fh:
                f.append("standard error: " + fh.read(300).replace("\n", " | "))
        rss_mb = c.usage.ru_maxrss / 1024 if c.usage else 0
        if rss_mb > a.max_rss_mb:
            f.append("peak memory %.1f MB over %d MB" % (rss_mb, a.max_rss_mb))
        end = c.end_at
        hung_up_first = c.hung_up_at is not None and c.hung_up_at < end
        half_first = c.half_closed_at is not None and c.half_closed_at < end
        # When the door should have ended, and with what.
        if c.key_sent_at is not None:
            reach = c.key_sent_at + c.key_offset / INPUT_RATE
            natural = probe + self.own_time(p.effect, reach) + flush
            expect = "key"
        elif half_first:
            # The end of the caller's input stands for a key once the door
            # has read what came before it.
            reach = c.half_closed_at + c.sent / INPUT_RATE
            natural = probe + self.own_time(p.effect, reach) + flush
            expect = "key"
        else:
            natural = self.own_time(p.effect, self.idle) + probe + flush
            expect = "idle"
        limit = natural + pause + slack
        if not p.reads:
            # Its output stops; the door hangs up once it has been stuck for --idle.
            limit = max(limit, self.own_time(p.effect, self.idle) + self.idle + probe + flush + pause + slack)
        if hung_up_first:
            limit = min(limit, c.hung_up_at + a.hangup_limit * a.slow)
        if code is not None and not c.killed:
            if end > limit:
                f.append("ended at %.2f s, after its limit of %.2f s (%s)" % (end, limit, "hang-up" if hung_up_first else expect))
            if expect == "idle" and not hung_up_first and end < self.idle - 0.2:
                f.append("ended at %.2f s, before --idle with no key" % end)
            # A door that had sent everything as the caller hung up may end
            # with 0; one whose caller never reads may be hung up on (1).
            # So may one whose caller hung up about when it had sent it all.
            # On a socket a hang-up reads as the end of input, which ends the
            # pause as a key does: once the door has written the screen (the
            # line's bytes may still be on the way), 0 is its right answer.
            done_by_then = c.saw_info or not p.reads or (
                hung_up_first and c.hung_up_at >= natural - flush - 0.5 * a.slow)
            allowed = ({0, 1} if done_by_then else {1}) if hung_up_first else ({0, 1} if not p.reads else {0})
            if c.break_queued:
                allowed |= {255}
            if code not in allowed:
                f.append("exit code %d, not %s" % (code, " or ".join(map(str, sorted(allowed)))))
            if code == 0 and p.reads and not hung_up_first and not c.saw_info:
                f.append("the information screen never reached the caller")
        if c.hung_up_at is None and not c.saw_board:
            f.append("the board's line after the door did not reach the caller")
        cause = None
        if f:
            data_before_key = c.key_offset if c.key_offset is not None else c.sent
            if half_first and code == 1:
                cause = "half-close taken as a hang-up"
            elif any("after its limit" in x for x in f) and data_before_key >= 3072 and not hung_up_first:
                cause = "a burst of input freezes the door's reading until --idle"
            else:
                cause = "unexplained"
        cpu = (c.usage.ru_utime + c.usage.ru_stime) if c.usage else 0.0
        self.results.append({
            "seed": p.seed, "plan": p.describe(), "end": round(end, 3), "code": code, "rss_mb": round(rss_mb, 1),
            "cpu": round(cpu, 3), "idle": self.idle, "sent": c.sent, "received": c.received, "findings": f, "cause": cause})
        if self.args.json and len(self.results) % 50 == 0:
            with open(self.args.json + ".partial", "w") as fh:
                json.dump({"callers": self.results, "pause": self.pause}, fh)
        if f and self.args.verbose:
            print("seed %d: %s\n  %s\n  cause: %s" % (p.seed, p.describe(), "; ".join(f), cause), flush=True)


def summarise(results, label, wall, idle):
    n = len(results)
    bad = [r for r in results if r["findings"]]
    rss = [r["rss_mb"] for r in results]
    cpu = [r["cpu"] for r in results]
    causes = {}
    for r in bad:
        causes.setdefault(r["cause"], []).append(r["seed"])
    return {
        "label": label, "idle": idle, "callers": n, "wall": round(wall, 1), "bytes": sum(r["sent"] for r in results),
        "received": sum(r["received"] for r in results), "misbehaved": len(bad),
        "rss_mean": round(sum(rss) / n, 1) if n else 0, "rss_max": max(rss) if rss else 0,
        "cpu_mean": round(sum(cpu) / n, 3) if n else 0, "cpu_max": max(cpu) if cpu else 0,
        "causes": {k: v for k, v in causes.items()},
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", required=True, help="the yexintro to run as the door")
    ap.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--serial", type=int, default=0, help="callers one after another")
    ap.add_argument("--parallel", type=int, default=0, help="callers at once")
    ap.add_argument("--seed", type=int, default=1, help="the run's seed; caller i of it has its own")
    ap.add_argument("--replay", type=int, action="append", default=[], help="one caller again, by its seed")
    ap.add_argument("--idle", type=float, default=3.0, help="the doors' --idle")
    ap.add_argument("--crowd-idle", type=float, default=10.0,
                    help="the doors' --idle for the callers at once: long beside the keys' moments, so that a "
                         "door that misses a key is seen")
    ap.add_argument("--pause", type=float, default=2.0, help="the doors' --pause, where the door has it")
    ap.add_argument("--slack", type=float, default=2.0, help="seconds a limit allows for a loaded machine")
    ap.add_argument("--hangup-limit", type=float, default=1.5, help="seconds a door may take to end after a hang-up")
    ap.add_argument("--slow", type=float, default=1.0, help="the limits times this (a sanitized build)")
    ap.add_argument("--max-rss-mb", type=int, default=64, help="the peak memory a door may take")
    ap.add_argument("--json", help="write the summaries and every caller's result here")
    ap.add_argument("--verbose", action="store_true", help="print each caller that misbehaved as it ends")
    args = ap.parse_args()
    if args.serial + args.parallel + len(args.replay) == 0:
        ap.error("give --serial, --parallel or --replay")
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a crash is reported, never dumped
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, 8 * (args.parallel + 64))), hard))
    def stop(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    soak = Soak(args)
    summaries = []
    try:
        if args.replay:
            t = time.monotonic()
            soak.run(args.replay, 1)
            summaries.append(summarise(soak.results, "replay", time.monotonic() - t, args.idle))
        if args.serial:
            t = time.monotonic()
            soak.run([args.seed * 1_000_000 + i for i in range(args.serial)], 1)
            summaries.append(summarise(soak.results, "one after another", time.monotonic() - t, args.idle))
        if args.parallel:
            t = time.monotonic()
            first = len(soak.results)
            soak.idle = args.crowd_idle
            soak.run([args.seed * 1_000_000 + 500_000 + i for i in range(args.parallel)], args.parallel)
            summaries.append(summarise(soak.results[first:], "at once", time.monotonic() - t, args.crowd_idle))
    finally:
        import shutil
        for pid in soak.running():
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        shutil.rmtree(soak.dir, ignore_errors=True)
    bad = 0
    for s in summaries:
        bad += s["misbehaved"]
        print("door soak, %s (--idle %g): %d callers, %.1f s, %d bytes thrown at the doors, %d misbehaved; "
              "peak memory per door %.1f MB on average, %.1f MB at most; CPU per door %.3f s on average, %.3f s at most"
              % (s["label"], s["idle"], s["callers"], s["wall"], s["bytes"], s["misbehaved"], s["rss_mean"], s["rss_max"],
                 s["cpu_mean"], s["cpu_max"]))
        for cause, seeds in s["causes"].items():
            print("  %s: %d callers, seeds %s (--idle %g --replay SEED)" % (cause, len(seeds), " ".join(map(str, seeds)),
                                                                      s["idle"]))
    print("pause after the information screen: %s; the sequence: a key at K ends the trail at max(K, %.2f) + %.2f s, "
          "the wave-lines at max(K, %.2f) + %.2f s"
          % ("--pause %g" % soak.pause if soak.pause is not None else "the door has no --pause",
             *soak.own["trail"], *soak.own["wave"]))
    if args.json:
        with open(args.json, "w") as fh:
            json.dump({"summaries": summaries, "callers": soak.results, "pause": soak.pause}, fh, indent=1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
