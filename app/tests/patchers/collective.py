# Writes a collective file: python3 collective.py OUT NAME=FILE...
# Each named file becomes an entry loaded when the collective opens, the
# first one the main document.
import struct
import sys


def chunk(tag, body):
    return tag + struct.pack(">I", len(body) + 8) + body


def text(tag, s):
    body = s.encode() + b"\0"
    body += b"\0" * ((4 - len(body) % 4) % 4)
    return chunk(tag, body)


def number(tag, n):
    return chunk(tag, struct.pack(">I", n))


out, entries = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
data, directory = b"", b""
for i, (name, source) in enumerate(entries):
    with open(source, "rb") as f:
        body = f.read()
    flags = 0x01 | (0x10 if i == 0 else 0)
    directory += chunk(b"dire", number(b"type", 0x4A534F4E) + text(b"fnam", name) + number(b"sz32", len(body)) +
                       number(b"of32", 16 + len(data)) + number(b"vers", 0) + number(b"flag", flags) +
                       number(b"mdat", 0))
    data += body
with open(out, "wb") as f:
    f.write(b"vk@c" + struct.pack(">III", 16, 0, 16 + len(data)) + data + chunk(b"dlst", directory))
