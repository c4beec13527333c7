#!/usr/bin/env python3
"""Times a key to a popup window mapped, within one X client: presses KEY
through the XTest extension and waits for a window named NAME mapped without
the window manager (override-redirect; its MapNotify on the root), printing
the milliseconds from the key to that mapping and to the popup drawn (a
pixel of its top row no longer the colour it had when mapped). Other popups
mapped in between are passed over. No program is started while timing, so the figure
holds the server's and the application's work only.
    keytomap.py KEY NAME [TIMEOUT_S]"""
import ctypes
import select
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XTextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_char_p), ("encoding", ctypes.c_ulong), ("format", ctypes.c_int),
                ("nitems", ctypes.c_ulong)]


x11.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XTextProperty)]


def name_of(dpy, window):
    """The window's name, waiting a little for it: a toolkit may name a
    window just after mapping it."""
    until = time.monotonic() + 1.0
    while time.monotonic() < until:
        text = XTextProperty()
        if x11.XGetWMName(dpy, window, ctypes.byref(text)) and text.value is not None:
            return text.value
        time.sleep(0.002)
    return None


x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]


def pixel(dpy, window, x, y):
    image = x11.XGetImage(dpy, window, x, y, 1, 1, 0xFFFFFFFF, 2)   # ZPixmap
    if not image:
        return None
    value = x11.XGetPixel(image, 0, 0)
    x11.XDestroyImage(image)
    return value


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def main():
    key, name = sys.argv[1].encode(), sys.argv[2].encode()
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("no display")
    x11.XSelectInput(dpy, x11.XDefaultRootWindow(dpy), SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(dpy, 0)
    code = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(key))
    start = time.monotonic()
    xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
    xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
    x11.XFlush(dpy)
    event = XEvent()
    fd = x11.XConnectionNumber(dpy)
    while time.monotonic() - start < timeout:
        if not x11.XPending(dpy):
            select.select([fd], [], [], 0.05)
            continue
        x11.XNextEvent(dpy, ctypes.byref(event))
        if event.type != MAP_NOTIFY:
            continue
        mapped = time.monotonic()
        window = event.xmap.window
        first = pixel(dpy, window, 40, 10)
        if event.xmap.override_redirect and name_of(dpy, window) == name:
            while pixel(dpy, window, 40, 10) == first and time.monotonic() - start < timeout:
                time.sleep(0.0005)
            drawn = time.monotonic()
            print("%.1f %.1f" % ((mapped - start) * 1000, (drawn - start) * 1000))
            return
    sys.exit("no %s mapped within %g s" % (name.decode(), timeout))


main()
