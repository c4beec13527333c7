/* The messages between vek and its engine program "Vek Helper" over a pipe
 * pair: "Vek Helper [--in FD] [--out FD]" reads the descriptor given with
 * --in and writes the one given with --out, by default its standard input
 * and output. It writes Ready first; vek's first message is Settings. When
 * its input ends it closes every view and exits 0; after a bad frame it
 * exits 1.
 *
 * A frame is a 4-byte little-endian payload length (1..kMaxFrame), then
 * the payload: one kind byte, the 4-byte little-endian view id (0 for
 * messages of the whole program) and the arguments as one value list in
 * the values' byte form. The reader checks every length before use and
 * every message against its kind's argument table below; a frame that
 * fails is an error for the whole stream (the reader stays failed and the
 * peer is closed), never a partial message.
 *
 * Argument letters: i integer, d double, s string, b binary, v any value.
 * Window ids travel as doubles (exact up to 2^53). Booleans are integers
 * 0 or 1. */
#pragma once

#include "web/values/values.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vekweb {

constexpr uint32_t kMaxFrame = 64u << 20; /* a 4K snapshot fits inline */
constexpr int kProtocolVersion = 1;

enum class Kind : uint8_t {
    /* vek to the engine */
    Settings = 1,      /* view 0; data folder s, proxy url s (empty: none), remote debugging port i (0: off),
                          enable-media-stream i, allow-file-access-from-files i. First message. */
    CreateView = 2,    /* mode i (0 offscreen, 1 on screen, 2 offscreen transparent), X window id d (the
                          socket to embed into; 0 offscreen), width i, height i, url s */
    LoadUrl = 3,       /* url s */
    Navigate = 4,      /* what i (NavigateWhat) */
    ExecuteScript = 5, /* result id i, script s; answered by ScriptResult */
    SchemeAnswer = 6,  /* request id i, handled i (0: the request fails, 1: an empty body) */
    Find = 7,          /* text s, forward i, match case i, find next i */
    StopFind = 8,      /* none */
    Edit = 9,          /* command i (EditCommand) */
    Mouse = 10,        /* offscreen: action i (MouseAction), x d, y d, button i (1 left, 2 middle, 3 right),
                          click count i, modifiers i (Modifier bits) */
    Wheel = 11,        /* offscreen: x d, y d, delta x d, delta y d (lines, positive right/down), modifiers i */
    Key = 12,          /* offscreen: down i, key value i (X keysym), hardware keycode i, modifiers i, text s */
    Resize = 13,       /* width i, height i */
    DialogAnswer = 14, /* dialog id i, accepted i (alert: 1; confirm: 1 OK, 0 Cancel) */
    Focus = 15,        /* focused i */
    CloseView = 16,    /* none; answered by ViewClosed */
    Quit = 17,         /* view 0, none; the engine closes every view and exits 0 */
    OptionMenuAnswer = 18, /* menu id i, chosen item i (its index; -1: none, the menu closes) */
    PageMessage = 24,  /* to the page's vek object: message name s, entries v (a list) */
    ToPage = 19,       /* a message for the page's script bindings: name s, arguments v (a list); every
                          binding of the view sees it */

    /* the engine to vek */
    Ready = 32,          /* view 0; protocol version i. Sent once at start, before Settings is read. */
    ViewCreated = 33,    /* none */
    LoadStart = 34,      /* none */
    LoadEnd = 35,        /* HTTP status i (0 when none, e.g. a file) */
    LoadingState = 36,   /* loading i, can go back i, can go forward i */
    Url = 37,            /* url s */
    Title = 38,          /* title s */
    ScriptResult = 39,   /* result id i, ok i, result v (null when none), error message s */
    SchemeRequest = 40,  /* request id i, scheme s ("vek" or "vekmessage"), rest s (after the first colon,
                            two bytes or more), url s; answer with SchemeAnswer */
    FindResult = 41,     /* match count i (0: not found) */
    Snapshot = 42,       /* offscreen: width i, height i, stride i, dirty x i, y i, w i, h i, pixels b
                            (stride*height bytes, 32-bit premultiplied ARGB in native byte order,
                            transparent where mode 2 shows no page), shared memory name s ("" inline) */
    Dialog = 43,         /* dialog id i, type i (0 alert, 1 confirm), message s; answer with DialogAnswer */
    NewWindow = 44,      /* url s; the engine loads it in the same view */
    ProcessEnded = 45,   /* the page's process ended; reason i (EndReason) */
    ViewClosed = 46,     /* none */
    GotFocus = 47,       /* none */
    Log = 48,            /* view 0 or a view; level i, text s */
    FromPage = 50,       /* a message of the page's script bindings: name s, arguments v (a list) */
    OptionMenu = 49,     /* offscreen: a drop-down of the page to show; menu id i, the element's x i, y i,
                            width i, height i (in the view), items v: a list of at most kMaxMenuItems
                            lists of label s and flags i (OptionFlag bits); answer with OptionMenuAnswer */
    PageRequest = 56,    /* from the page's vek object: message name s, entries v (a list) */
};

enum class NavigateWhat : int32_t { Back = 0, Forward = 1, Reload = 2, Stop = 3 };
enum class EditCommand : int32_t { Cut = 0, Copy = 1, Paste = 2, Delete = 3, Undo = 4, Redo = 5, SelectAll = 6 };
enum class MouseAction : int32_t { Down = 0, Up = 1, Move = 2, Leave = 3 };
enum Modifier : int32_t { ModShift = 1, ModControl = 2, ModAlt = 4, ModMeta = 8 };
enum OptionFlag : int32_t { OptionEnabled = 1, OptionSelected = 2, OptionGroupLabel = 4, OptionGroupChild = 8 };
constexpr size_t kMaxMenuItems = 4096;
/* 0 terminated abnormally, 1 was killed, 2 crashed, 3 ran out of memory; other values unknown */
enum class EndReason : int32_t { Abnormal = 0, Killed = 1, Crashed = 2, OutOfMemory = 3 };

struct Message {
    Kind kind = Kind::Quit;
    uint32_t view = 0;
    std::vector<Value> args;

    /* Argument accessors; a message that passed message_check has the
     * types its table gives, so these never go out of range there. */
    int32_t i(size_t n) const { return n < args.size() ? args[n].getInt() : 0; }
    double d(size_t n) const { return n < args.size() ? args[n].getDouble() : 0; }
    const std::string &s(size_t n) const;
    const Value &v(size_t n) const;
};

Message make_message(Kind kind, uint32_t view, std::vector<Value> args = {});

/* The kind's name for logs ("LoadUrl"), or "unknown". */
const char *kind_name(Kind kind);
/* The kind's argument letters, or null for a kind that does not exist. */
const char *kind_arguments(Kind kind);
/* True when the kind exists and the arguments match its table. */
bool message_check(const Message &m);

/* Appends the frame of a message to out; false (nothing appended) when the
 * message fails its check or would exceed kMaxFrame. */
bool message_encode(const Message &m, std::string &out);

/* A stream reader: feed it bytes as they come, take messages out. */
class MessageReader {
public:
    enum Status { NeedMore, Got, Bad };
    void feed(const char *data, size_t size);
    /* Got with the next message, NeedMore until a whole frame is in, Bad
     * (from then on always) for a frame that fails. */
    Status next(Message *out);
    bool failed() const { return m_failed; }
    /* why the stream failed, for the log */
    const std::string &error() const { return m_error; }

private:
    Status fail(const char *why);
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_failed = false;
    std::string m_error;
};

/* Parses one frame's payload (after the length). */
bool message_decode(const char *payload, size_t size, Message *out, std::string *why = nullptr);

/* Blocking whole writes and reads on descriptors, restarted after EINTR.
 * message_writefd: false when the message fails or the peer has gone
 * (both programs ignore SIGPIPE). */
bool message_writefd(int fd, const Message &m);
/* Writes an encoded frame whole; false when the peer has gone. */
bool frame_writefd(int fd, const std::string &frame);
/* Reads what is there (at most max bytes) into the reader: the count, 0 at
 * end of stream, -1 on error. */
long message_readfd(int fd, MessageReader &reader, size_t max = 65536);

} // namespace vekweb
