/* The engine pipe's messages: the argument tables, the frame writer and the
 * checked stream reader. */
#include "web/protocol/protocol.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vekweb {

namespace {

// One row ties a kind to its log name and to its argument letters, one letter per argument in
// order. message_check compares these rows with the real arguments on both the writing and the
// reading side, so a row must agree with the enum's comments in the header.
struct kindinfo {
    Kind kind;
    const char *name;
    const char *args;
};

const kindinfo s_kinds[] = {
    {Kind::Settings, "Settings", "ssiii"},
    {Kind::CreateView, "CreateView", "idiis"},
    {Kind::LoadUrl, "LoadUrl", "s"},
    {Kind::Navigate, "Navigate", "i"},
    {Kind::ExecuteScript, "ExecuteScript", "is"},
    {Kind::SchemeAnswer, "SchemeAnswer", "ii"},
    {Kind::Find, "Find", "siii"},
    {Kind::StopFind, "StopFind", ""},
    {Kind::Edit, "Edit", "i"},
    {Kind::Mouse, "Mouse", "iddiii"},
    {Kind::Wheel, "Wheel", "ddddi"},
    {Kind::Key, "Key", "iiiis"},
    {Kind::Resize, "Resize", "ii"},
    {Kind::DialogAnswer, "DialogAnswer", "ii"},
    {Kind::Focus, "Focus", "i"},
    {Kind::CloseView, "CloseView", ""},
    {Kind::Quit, "Quit", ""},
    {Kind::OptionMenuAnswer, "OptionMenuAnswer", "ii"},
    {Kind::PageMessage, "PageMessage", "sv"},
    {Kind::ToPage, "ToPage", "sv"},
    {Kind::Ready, "Ready", "i"},
    {Kind::ViewCreated, "ViewCreated", ""},
    {Kind::LoadStart, "LoadStart", ""},
    {Kind::LoadEnd, "LoadEnd", "i"},
    {Kind::LoadingState, "LoadingState", "iii"},
    {Kind::Url, "Url", "s"},
    {Kind::Title, "Title", "s"},
    {Kind::ScriptResult, "ScriptResult", "iivs"},
    {Kind::SchemeRequest, "SchemeRequest", "isss"},
    {Kind::FindResult, "FindResult", "i"},
    {Kind::Snapshot, "Snapshot", "iiiiiiibs"},
    {Kind::Dialog, "Dialog", "iis"},
    {Kind::NewWindow, "NewWindow", "s"},
    {Kind::ProcessEnded, "ProcessEnded", "i"},
    {Kind::ViewClosed, "ViewClosed", ""},
    {Kind::GotFocus, "GotFocus", ""},
    {Kind::Log, "Log", "is"},
    {Kind::OptionMenu, "OptionMenu", "iiiiiv"},
    {Kind::PageRequest, "PageRequest", "sv"},
    {Kind::FromPage, "FromPage", "sv"},
};

const kindinfo *info_of(Kind kind)
{
    // The kind numbers have gaps and the rows are not in numeric order, so a row is found by
    // comparing kinds and not by indexing.
    for (const auto &k : s_kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

bool arg_matches(char letter, const Value &v)
{
    // The match is exact: an integer is refused where the table says d, and a double such as 200.0
    // where it says i. An unknown letter matches nothing.
    switch (letter) {
    case 'i':
        return v.type() == ValueType::Integer;
    case 'd':
        return v.type() == ValueType::Double;
    case 's':
        return v.type() == ValueType::String;
    case 'b':
        return v.type() == ValueType::Binary;
    case 'v':
        return true;
    }
    return false;
}

/* The snapshot's sizes must describe its pixels: a reader may then index
 * them without further checks. */
bool snapshot_consistent(const Message &m)
{
    // The 32-bit arguments are widened first, so w * 4, x + dw and stride * h cannot overflow. The
    // indexes and types hold only because message_check has already compared the arguments with
    // "iiiiiiibs".
    int64_t w = m.i(0), h = m.i(1), stride = m.i(2);
    int64_t x = m.i(3), y = m.i(4), dw = m.i(5), dh = m.i(6);
    if (w < 0 || h < 0 || stride < w * 4 || stride > (int64_t)kMaxFrame)
        return false;
    if (x < 0 || y < 0 || dw < 0 || dh < 0 || x + dw > w || y + dh > h)
        return false;
    const std::string &pixels = m.s(7);
    // Pixels travel either inline or under a shared memory name, never both. Inline, 2 rows with a
    // stride of 8 need exactly 16 bytes; with a name the binary must be empty.
    if (m.s(8).empty())
        return (int64_t)pixels.size() == stride * h;
    return pixels.empty();
}

/* A drop-down's area has no negative size and its items are a bounded list
 * of label and flags pairs. */
bool option_menu_consistent(const Message &m)
{
    if (m.i(3) < 0 || m.i(4) < 0)
        return false;
    const Value &items = m.v(5);
    if (items.type() != ValueType::List || items.size() > kMaxMenuItems)
        return false;
    for (size_t n = 0; n < items.size(); n++) {
        const Value &item = items.at(n);
        if (item.type() != ValueType::List || item.size() != 2 || item.at(0).type() != ValueType::String ||
            item.at(1).type() != ValueType::Integer)
            return false;
    }
    return true;
}

} // namespace

const std::string &Message::s(size_t n) const
{
    // The accessor returns a reference, so the fallback for a missing argument must outlive the
    // call.
    static const std::string empty;
    return n < args.size() ? args[n].getString() : empty;
}

const Value &Message::v(size_t n) const
{
    static const Value none;
    return n < args.size() ? args[n] : none;
}

Message make_message(Kind kind, uint32_t view, std::vector<Value> args)
{
    Message m;
    m.kind = kind;
    m.view = view;
    m.args = std::move(args);
    return m;
}

const char *kind_name(Kind kind)
{
    const kindinfo *k = info_of(kind);
    return k ? k->name : "unknown";
}

const char *kind_arguments(Kind kind)
{
    // Null means the kind does not exist, while StopFind and other kinds without arguments give an
    // empty string. Callers must test the pointer and not the length.
    const kindinfo *k = info_of(kind);
    return k ? k->args : nullptr;
}

bool message_check(const Message &m)
{
    const char *args = kind_arguments(m.kind);
    if (!args || strlen(args) != m.args.size())
        return false;
    for (size_t i = 0; i < m.args.size(); i++)
        if (!arg_matches(args[i], m.args[i]))
            return false;
    // The deeper checks come after the letters, as they read arguments by position and rely on
    // their types.
    if (m.kind == Kind::Snapshot && !snapshot_consistent(m))
        return false;
    if (m.kind == Kind::OptionMenu && !option_menu_consistent(m))
        return false;
    // The letter v accepts any type, so the list is demanded here. args[1] exists because these
    // four kinds have just matched "sv".
    if ((m.kind == Kind::PageMessage || m.kind == Kind::PageRequest || m.kind == Kind::ToPage ||
         m.kind == Kind::FromPage) &&
        m.args[1].type() != ValueType::List)
        return false;
    return true;
}

bool message_encode(const Message &m, std::string &out)
{
    // Refusing here what message_decode would refuse keeps one wrong message from ending the
    // peer's whole stream.
    if (!message_check(m))
        return false;
    std::string payload;
    payload += (char)m.kind;
    bytes_put32(payload, m.view);
    Value list = Value::list();
    for (const auto &a : m.args)
        list.append(a);
    value_write(list, payload);
    // The payload is built apart from out, so a refusal at this point still leaves out as it was.
    if (payload.size() > kMaxFrame)
        return false;
    bytes_put32(out, (uint32_t)payload.size());
    out += payload;
    return true;
}

bool message_decode(const char *payload, size_t size, Message *out, std::string *why)
{
    auto refuse = [why](const char *text) {
        if (why)
            *why = text;
        return false;
    };
    if (size < 5)
        return refuse("frame too short");
    Message m;
    m.kind = (Kind)(unsigned char)payload[0];
    m.view = bytes_get32(payload + 1);
    if (!kind_arguments(m.kind))
        return refuse("unknown message kind");
    size_t pos = 5;
    Value list;
    if (!value_read(payload, size, &pos, &list) || list.type() != ValueType::List)
        return refuse("malformed arguments");
    if (pos != size)
        return refuse("bytes after the arguments");
    for (size_t i = 0; i < list.size(); i++)
        m.args.push_back(list.at(i));
    if (!message_check(m))
        return refuse("arguments do not match the message kind");
    *out = std::move(m);
    return true;
}

void MessageReader::feed(const char *data, size_t size)
{
    if (m_failed || !size)
        return;
    /* drop what was consumed before the buffer grows */
    if (m_pos && m_pos * 2 >= m_buffer.size()) {
        // At least half of the buffer is consumed here, so the erase moves no more bytes than were
        // taken out: with 60 of 100 bytes read, 40 are moved.
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, size);
}

MessageReader::Status MessageReader::fail(const char *why)
{
    // The buffer is freed because feed ignores later bytes and next answers Bad from now on, so
    // nothing reads it again.
    m_failed = true;
    m_error = why;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_pos = 0;
    return Bad;
}

MessageReader::Status MessageReader::next(Message *out)
{
    if (m_failed)
        return Bad;
    size_t have = m_buffer.size() - m_pos;
    if (have < 4)
        return NeedMore;
    uint32_t length = bytes_get32(m_buffer.data() + m_pos);
    if (length == 0 || length > kMaxFrame)
        return fail("frame length out of range");
    // Nothing is consumed until the whole frame is in, so next can be repeated after each feed.
    // have is at least 4 here, so the subtraction cannot wrap.
    if (have - 4 < length)
        return NeedMore;
    std::string why;
    if (!message_decode(m_buffer.data() + m_pos + 4, length, out, &why))
        return fail(why.c_str());
    m_pos += 4 + (size_t)length;
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return Got;
}

bool message_writefd(int fd, const Message &m)
{
    std::string frame;
    return message_encode(m, frame) && frame_writefd(fd, frame);
}

bool frame_writefd(int fd, const std::string &frame)
{
    size_t done = 0;
    // A pipe may take only part of a long frame, so the write goes on from done until the frame is
    // out.
    while (done < frame.size()) {
        ssize_t n = ::write(fd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

long message_readfd(int fd, MessageReader &reader, size_t max)
{
    // A max of 0 becomes 1, since a read of zero bytes returns 0 and would look like the end of
    // the stream.
    std::string buffer(max ? max : 1, '\0');
    for (;;) {
        ssize_t n = ::read(fd, &buffer[0], buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            reader.feed(buffer.data(), (size_t)n);
        return (long)n;
    }
}

} // namespace vekweb
