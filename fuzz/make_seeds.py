#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Run by hand after changing a seed; the files it writes are committed.
Emulator seeds are records (see emulator_fuzz.cpp): 0t 00 <bytes> is host
bytes for terminal type t up to the end, 0t nn <nn bytes> a counted run,
8t kk an extended key, C0|m the local/half-duplex modes.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def host(t, data):
    """A counted run of host bytes (split when longer than 255)."""
    out = b""
    while data:
        part, data = data[:255], data[255:]
        out += bytes([t, len(part)]) + part
    return out


def rest(t, data):
    return bytes([t, 0]) + data


ESC, RS = b"\x1b", b"\x1e"

# --- emulator ---------------------------------------------------------------
ansi = (b"Hello, world\r\n" + ESC + b"[2J" + ESC + b"[10;20Hx" + ESC + b"[1;5;7mbold" + ESC + b"[0m"
        + ESC + b"[3A" + ESC + b"[99B" + ESC + b"[5C" + ESC + b"[2D" + ESC + b"[2E" + ESC + b"[F"
        + ESC + b"[1K" + ESC + b"[2K" + ESC + b"[0J" + ESC + b"[1J" + ESC + b"[c" + ESC + b"[0c"
        + ESC + b"[5d" + ESC + b"[;f" + ESC + b"[?25h" + ESC + b"[1;24r" + ESC + b"Z" + ESC + b"[-5;+3H"
        + ESC + b"[" + b";" * 120 + b"m" + ESC + b"[" + b"9" * 300 + b"H\t\t\x08\x07\x7f\x00")
write("emulator", "ansi-sequences", rest(0, ansi))

dg_ground = bytes(range(0x00, 0x20)).replace(b"\x1e", b"").replace(b"\x10", b"") + b"\x99abc\x0c"
dg = (b"Hello\r\n" + b"\x10\x05\x03" + b"\x05" + b"\x0c" + b"\x0e\x14x\x15\x0f\x1c\x1d" + b"\x12\x13\x17\x18\x19\x1a"
      + b"\x10\x7f\x7f" + b"\x01" + dg_ground)
write("emulator", "dg-ground", rest(7, dg))
rs = b"".join(RS + bytes([c]) + b"\x30\x31\x32\x33" for c in range(0x20, 0x80))
write("emulator", "dg-rs-commands", host(7, rs))
rsf = b"".join(RS + b"F" + bytes([c]) + b"\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39" for c in range(0x20, 0x80))
write("emulator", "dg-rs-f-commands", host(4, rsf))
write("emulator", "dg-row25-and-keys",
      rest(7, RS + b"fa status line " + b"x" * 100 + b"\r" + RS + b"\x7c\x3b\x01\x02\x03\x04\x19" + RS + b"Z0"
           + RS + b"GDISCARD" + RS + b"P" + RS + b"A\x33" + RS + b"B\x34"))
# A sequence left open in one type, then the other type.
write("emulator", "type-switch",
      host(0, ESC + b"[?") + host(7, b"x\x05" + RS) + host(0, b"5;5H" + ESC) + host(3, b"\x10") + rest(0, b"[c"))
# Local mode: replies come back into the interpreter.
write("emulator", "local-replies", bytes([0xC1]) + host(7, b"\x05\x01") + host(0, ESC + b"[c") + bytes([0xC2])
      + host(7, b"\x05"))
write("emulator", "keys", bytes([0x87, 59, 0x87, 72, 0x80, 72, 0x80, 120, 0x87, 128, 0xC1, 0x80, 59]))

# --- definition_file --------------------------------------------------------
CRLF = b"\r\n"
write("definition_file", "full", CRLF.join([
    b"1 ATDT5551234^M", b"2 ^[[?1h", b"9 logout^M", b"10 ^^F@", b"59 ^^q", b"-59 ^[OP", b"-72 ^[[A",
    b"255 ^^~", b"-255 x", b"1000 19200", b"1001 E", b"1002 7", b"1003 2", b"1004 4",
    b"2000 1200", b"2001 n", b"4000 115200", b"4003 1", b"999 2", b"900 LPT2", b"800 -------T-------T",
    b"$10 hex entry", b"-$3B hex key", b"; a comment", b"10ATZ", b"   12   leading blanks", b"^^^^A carets",
    b"1 " + b"x" * 300, b"99999999999 huge", b"1000 1e400", b"1002 -3", b""]))
write("definition_file", "ctrl-z", b"1 first^M\r\n\x1a2 never read\r\n")
write("definition_file", "bare-cr-and-lf", b"1 a\r2 b\n3 c\n\r4 d")
write("definition_file", "port-edges", CRLF.join([b"999 4", b"4000 0", b"4001  ", b"4002 300", b"4003 256",
                                                 b"4004 -1", b"3000 .5", b"1099 x", b"1100 19200", b"4009 8"]))

# --- command_line -----------------------------------------------------------
def argv(*args):
    return b"\0".join(args)

write("command_line", "switches", argv(b"/C2", b"-B=19.2", b"+b:115", b"\\M", b"/c:4", b"/B", b"/X", b"-"))
write("command_line", "files", argv(b"KEYS.DEF", b"MISSING.DEF", b"NUL", b"keys.def", b"/C3", b"KEYS.DEF"))
write("command_line", "options", argv(b"--headless", b"--com1=file:cap", b"--lpt2=|lpr", b"--mono",
                                      b"--exit-on-eof", b"--dump=cells", b"--keys=k", b"/C1"))
write("command_line", "bad-options", argv(b"--com1=", b"--dump=pdf", b"--bogus", b"--com5=x"))

# --- key_decoder (first byte: bit 0 UTF-8, bit 1 described sequences) --------
xterm = (b"abc\r\x7f\x08\t\x1b" + b"\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[A\x1b[1;5B\x1b[1;3C\x1b[1;2D\x1b[H\x1b[F"
         + b"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1bx\x1b\x03\x1b\x1a\x1b[I\x1b[O\x1b[200~paste\x1b[201~"
         + b"\x1b[M !!\x1b[<0;10;5M\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\x1bOM\x1b[1;5P\x1b[99;99;99~")
write("key_decoder", "xterm-utf8", b"\x01" + xterm)
write("key_decoder", "described-latin1", b"\x02" + xterm + b"\xe9\x80\xff")
write("key_decoder", "lone-escapes", b"\x03\x1b\x1b\x1b[\x1b[1\x1b[1;\x1bO")

# --- telnet_input (first byte: 0 as it stands, 1 escaped data) ---------------
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
def t(*b):
    return bytes(b)
nego = (t(IAC, DO, 0) + t(IAC, WILL, 0) + t(IAC, WILL, 3) + t(IAC, DO, 3) + t(IAC, WILL, 1) + t(IAC, DO, 24)
        + t(IAC, DO, 31) + t(IAC, SB, 24, 1, IAC, SE) + t(IAC, DONT, 0) + t(IAC, WONT, 0) + b"login: \r\0"
        + t(IAC, IAC) + b"x\r\n" + t(IAC, 241) + t(IAC, 246) + t(IAC, SB, 31, 0, 80, 0, 24, IAC, SE))
write("telnet_input", "negotiation", b"\x00" + nego)
write("telnet_input", "broken-subnegotiation", b"\x00" + t(IAC, SB, 24, 1) + b"never ends" + t(IAC, IAC, IAC))
write("telnet_input", "data", b"\x01" + bytes(range(256)) + b"\r\0\r\0\0\r\r\0" + t(IAC, IAC, 0, 13))
