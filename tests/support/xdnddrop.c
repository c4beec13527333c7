/* Drops files at a point of the screen as another program's drag would
 * (the X drag-and-drop protocol, as the source): finds the window under
 * the point that takes drops, offers the files as "text/uri-list", drops
 * them and waits for the window to report it finished.
 *   xdnddrop X Y FILE...      exit 0 once the drop finished, 1 otherwise */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* Plays the source side of one drag in a single pass. It owns the drag selection through a tiny
   window of its own, finds the target, and sends it enter and position messages. The event loop
   then answers the target: an accepting status brings the drop, a selection request brings the
   file list, and the finished message ends the run. The display, the source window, the atoms and
   the protocol version are shared statics, so main sets them before any helper uses them. */
static Display *dpy;
static Window source;
static Atom aware, selection, enter, position, status, drop, finished, copy, urilist;

static void send(Window to, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    /* The first data word of each message names the source window, which is where the target sends
       its replies. */
    e.xclient.data.l[0] = (long)source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, to, False, NoEventMask, &e);
    /* Without a flush the message could sit in Xlib's output buffer while the program waits. */
    XFlush(dpy);
}

/* The protocol version the window takes (0: none), at most 5. */
static long takes_drops(Window w)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    long version = 0;
    /* Xlib hands back format 32 data as an array of long, even where long has 64 bits, hence the
       cast to long below. */
    if (XGetWindowProperty(dpy, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success && type != None && n > 0 && data)
        version = *(long *)data;
    if (data)
        XFree(data);
    return version > 5 ? 5 : version;
}

/* The outermost window under the root point that takes drops. */
static long version;
static Window target_at(int x, int y)
{
    Window root = DefaultRootWindow(dpy), w = root, child = None;
    int cx, cy;
    /* Each pass goes one level down to the child under the point. A window manager's frame without
       the property is thus passed over for the client window inside it. The version found stays in
       the static for main's enter message. */
    while (XTranslateCoordinates(dpy, root, w, x, y, &cx, &cy, &child) && child != None) {
        w = child;
        if ((version = takes_drops(w)) > 0)
            return w;
    }
    return None;
}

/* The next event for the source within the time left; 0 when none came. */
static int next_event(XEvent *e, struct timespec *deadline)
{
    for (;;) {
        /* Looked at before select, because events Xlib has already read into its queue no longer
           make the socket readable. */
        if (XPending(dpy)) {
            XNextEvent(dpy, e);
            return 1;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long ms = (deadline->tv_sec - now.tv_sec) * 1000 + (deadline->tv_nsec - now.tv_nsec) / 1000000;
        if (ms <= 0)
            return 0;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy), &fds);
        /* Splits the remaining time into seconds and microseconds: 2500 ms gives 2 and 500000. */
        struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
        select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tv);
    }
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xdnddrop X Y FILE...\n");
        return 1;
    }
    dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    char uris[8192] = "";
    for (int i = 3; i < argc; i++) {
        /* Appends after what is already there; each address ends in a carriage return and line
           feed, as the list format requires. */
        size_t used = strlen(uris);
        snprintf(uris + used, sizeof uris - used, "file://%s\r\n", argv[i]);
    }
    aware = XInternAtom(dpy, "XdndAware", False);
    selection = XInternAtom(dpy, "XdndSelection", False);
    enter = XInternAtom(dpy, "XdndEnter", False);
    position = XInternAtom(dpy, "XdndPosition", False);
    status = XInternAtom(dpy, "XdndStatus", False);
    drop = XInternAtom(dpy, "XdndDrop", False);
    finished = XInternAtom(dpy, "XdndFinished", False);
    copy = XInternAtom(dpy, "XdndActionCopy", False);
    urilist = XInternAtom(dpy, "text/uri-list", False);
    source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    /* The target fetches the file list through this selection, so it is owned before the target
       hears of the drag. */
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    Window target = target_at(x, y);
    if (target == None) {
        fprintf(stderr, "xdnddrop: no window takes drops at %d, %d\n", x, y);
        return 1;
    }
    /* The version goes in the top byte (5 gives 0x05000000), and the one offered type follows
       directly in the message. */
    send(target, enter, version << 24, (long)urilist, 0, 0);
    /* Packs the root point into one word, x in the high 16 bits: 100, 50 gives 0x00640032. */
    send(target, position, 0, ((long)x << 16) | (y & 0xFFFF), CurrentTime, (long)copy);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    /* One deadline covers the whole exchange and is not renewed by each event. */
    deadline.tv_sec += 10;
    int dropped = 0, done = 0;
    XEvent e;
    while (!done && next_event(&e, &deadline)) {
        /* Once the drop is sent, further status messages are ignored, so it is not sent twice. */
        if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
            /* Bit 0 of this word says whether the target would accept the drop. */
            if (!(e.xclient.data.l[1] & 1)) {
                fprintf(stderr, "xdnddrop: the window refuses the drop\n");
                break;
            }
            send(target, drop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
            done = 1;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent *r = &e.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r->requestor;
            reply.xselection.selection = r->selection;
            reply.xselection.target = r->target;
            reply.xselection.time = r->time;
            /* A property of None tells the requestor that the conversion was refused; it is
               replaced only when the file list was asked for and written. */
            reply.xselection.property = None;
            if (r->target == urilist && r->property != None) {
                XChangeProperty(dpy, r->requestor, r->property, urilist, 8, PropModeReplace, (unsigned char *)uris,
                                (int)strlen(uris));
                reply.xselection.property = r->property;
            }
            XSendEvent(dpy, r->requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        }
    }
    XCloseDisplay(dpy);
    if (!done)
        fprintf(stderr, "xdnddrop: the drop did not finish\n");
    return done ? 0 : 1;
}
