// The engine pipe's messages: every kind written and read back, frames the
// reader must refuse, a stream arriving a byte at a time, and the
// descriptor helpers over a real pipe.
#include "web/protocol/protocol.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

using namespace vekweb;

namespace {

// These helpers fix each argument's type. It matters because message_check does not convert:
// I(200) fits LoadEnd and Dbl(200) does not.
Value I(int32_t i)
{
    return Value::integer(i);
}
Value Dbl(double d)
{
    return Value::real(d);
}
Value S(const char *s)
{
    return Value::string(s);
}

std::string frame_of(const Message &m)
{
    std::string out;
    EXPECT_TRUE(message_encode(m, out)) << kind_name(m.kind);
    return out;
}

/* A frame around a payload written by hand. */
std::string raw_frame(Kind kind, const std::vector<Value> &args, const std::string &extra = "")
{
    // message_encode would refuse these arguments, so the payload is put together without any
    // check: the kind byte, four zero bytes as the view id, the argument list, then extra bytes if
    // a case wants them.
    std::string payload(1, (char)kind);
    payload.append(4, '\0');
    Value list = Value::list();
    for (const auto &a : args)
        list.append(a);
    value_write(list, payload);
    payload += extra;
    uint32_t n = (uint32_t)payload.size();
    // The length goes lowest byte first: a payload of 300 bytes gives 44, 1, 0, 0. The braces
    // choose the constructor that takes a list of characters.
    std::string out{(char)(n & 0xff), (char)((n >> 8) & 0xff), (char)((n >> 16) & 0xff), (char)(n >> 24)};
    return out + payload;
}

/* A drop-down's items: label and flags pairs. */
Value option_items(std::vector<std::pair<std::string, int>> items)
{
    Value list = Value::list();
    for (const auto &i : items) {
        Value item = Value::list();
        item.append(S(i.first.c_str()));
        item.append(I(i.second));
        list.append(item);
    }
    return list;
}

std::vector<Message> every_kind()
{
    Value dict = Value::dictionary();
    dict.set("a", I(1));
    // The list is kept by hand: a new kind is tested only when a message for it is added.
    // CreateView has to stay second, because the round trip test reads its window id from got[1].
    // Each message must pass message_check: the snapshot, for example, has 2 rows with a stride of
    // 8 and therefore 16 pixel bytes.
    return {
        make_message(Kind::Settings, 0, {S("/tmp/CEF 114"), S("http://127.0.0.1:3128"), I(9222), I(1), I(0)}),
        make_message(Kind::CreateView, 3, {I(1), Dbl(4294967296.0 + 7), I(320), I(240), S("http://x/")}),
        make_message(Kind::LoadUrl, 3, {S("file:///a b.html")}),
        make_message(Kind::Navigate, 3, {I((int)NavigateWhat::Reload)}),
        make_message(Kind::ExecuteScript, 3, {I(17), S("document.title='x'")}),
        make_message(Kind::SchemeAnswer, 3, {I(5), I(1)}),
        make_message(Kind::Find, 3, {S("word"), I(1), I(0), I(1)}),
        make_message(Kind::StopFind, 3),
        make_message(Kind::Edit, 3, {I((int)EditCommand::SelectAll)}),
        make_message(Kind::Mouse, 3, {I((int)MouseAction::Down), Dbl(10.5), Dbl(2), I(1), I(2), I(ModShift)}),
        make_message(Kind::Wheel, 3, {Dbl(1), Dbl(2), Dbl(0), Dbl(-3), I(0)}),
        make_message(Kind::Key, 3, {I(1), I(0xff0d), I(36), I(ModControl), S("\r")}),
        make_message(Kind::Resize, 3, {I(100), I(50)}),
        make_message(Kind::DialogAnswer, 3, {I(2), I(0)}),
        make_message(Kind::Focus, 3, {I(1)}),
        make_message(Kind::CloseView, 3),
        make_message(Kind::Quit, 0),
        make_message(Kind::OptionMenuAnswer, 3, {I(4), I(-1)}),
        make_message(Kind::PageMessage, 3, {S("vek_v8_callback"), [] {
                         // Only the outer type is checked for a page message, so its list can mix
                         // an integer, a boolean and a string.
                         Value entries = Value::list();
                         entries.append(I(0));
                         entries.append(Value::boolean(true));
                         entries.append(S("Version 8"));
                         return entries;
                     }()}),
        make_message(Kind::ToPage, 3, {S("OnAnything"), [] {
            Value args = Value::list();
            args.append(S("foo"));
            args.append(Value::dictionary());
            return args;
        }()}),
        make_message(Kind::FromPage, 3, {S("sendQueryToBrowser"), Value::list(3)}),
        make_message(Kind::Ready, 0, {I(kProtocolVersion)}),
        make_message(Kind::ViewCreated, 3),
        make_message(Kind::LoadStart, 3),
        make_message(Kind::LoadEnd, 3, {I(200)}),
        make_message(Kind::LoadingState, 3, {I(0), I(1), I(0)}),
        make_message(Kind::Url, 3, {S("http://127.0.0.1/")}),
        make_message(Kind::Title, 3, {S("T\xc3\xa9")}),
        make_message(Kind::ScriptResult, 3, {I(17), I(1), dict, S("")}),
        make_message(Kind::SchemeRequest, 3, {I(5), S("vekmessage"), S("foo/1"), S("vekmessage:foo/1")}),
        make_message(Kind::FindResult, 3, {I(2)}),
        make_message(Kind::Snapshot, 3,
            {I(2), I(2), I(8), I(0), I(1), I(2), I(1), Value::binary(std::string(16, '\x7f')), S("")}),
        make_message(Kind::Dialog, 3, {I(2), I(1), S("100% sure?")}),
        make_message(Kind::NewWindow, 3, {S("http://y/")}),
        make_message(Kind::ProcessEnded, 3, {I((int)EndReason::Crashed)}),
        make_message(Kind::ViewClosed, 3),
        make_message(Kind::GotFocus, 3),
        make_message(Kind::Log, 0, {I(3), S("line")}),
        make_message(Kind::OptionMenu, 3,
            {I(4), I(250), I(10), I(60), I(22), option_items({{"one", OptionEnabled | OptionSelected}, {"two", 0}})}),
        make_message(Kind::PageRequest, 3, {S("vek_outlet_call"), Value::list()}),
    };
}

} // namespace

TEST(WebProtocol, EveryKindReadsBackByteByByte)
{
    std::vector<Message> all = every_kind();
    std::string stream;
    for (const auto &m : all)
        stream += frame_of(m);
    MessageReader reader;
    std::vector<Message> got;
    Message m;
    // One byte at a time puts a feed boundary at every position, inside the length, the header and
    // the values as well as between frames.
    for (char c : stream) {
        reader.feed(&c, 1);
        MessageReader::Status s;
        // The loop ends with NeedMore once the complete messages are out. Bad ends it too and is
        // caught by the assertion below, which prints the reader's reason.
        while ((s = reader.next(&m)) == MessageReader::Got)
            got.push_back(m);
        ASSERT_EQ(s, MessageReader::NeedMore) << reader.error();
    }
    ASSERT_EQ(got.size(), all.size());
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_EQ(got[i].kind, all[i].kind) << i;
        EXPECT_EQ(got[i].view, all[i].view) << i;
        EXPECT_EQ(got[i].args, all[i].args) << kind_name(all[i].kind);
    }
    // 4294967296 is 2^32, so this id, 2^32 + 7, would come back as 7 if it had been cut to 32 bits
    // on the way.
    EXPECT_EQ(got[1].d(1), 4294967303.0);
}

TEST(WebProtocol, BadFramesFailTheStream)
{
    std::string good = frame_of(make_message(Kind::Title, 1, {S("t")}));
    std::string pixels(16, '\0');
    // Several cases break just one rule, so that another check cannot hide it: the snapshot with
    // stride 8 for width 4 carries 8 bytes, which is right for its single row, and fails only
    // because 4 pixels need 16. The length beyond the limit is 67108865, one more than kMaxFrame.
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"zero length", std::string(4, '\0')},
        {"length beyond the limit", std::string("\x01\x00\x00\x04", 4) + "x"},
        {"unknown kind", raw_frame((Kind)99, {})},
        {"too few arguments", raw_frame(Kind::Title, {})},
        {"too many arguments", raw_frame(Kind::Title, {S("a"), S("b")})},
        {"wrong argument type", raw_frame(Kind::LoadEnd, {S("200")})},
        {"double for an integer", raw_frame(Kind::LoadEnd, {Dbl(200)})},
        {"bytes after the arguments", raw_frame(Kind::Title, {S("t")}, "z")},
        {"arguments not a list", std::string("\x06\x00\x00\x00\x26\x00\x00\x00\x00\x01", 10)},
        {"frame shorter than its header", std::string("\x02\x00\x00\x00\x26\x00", 6)},
        {"snapshot pixels short", raw_frame(Kind::Snapshot,
            {I(2), I(2), I(8), I(0), I(0), I(2), I(2), Value::binary(pixels.substr(1)), S("")})},
        {"snapshot stride below the width", raw_frame(Kind::Snapshot,
            {I(4), I(1), I(8), I(0), I(0), I(1), I(1), Value::binary(pixels.substr(0, 8)), S("")})},
        {"snapshot dirty area outside", raw_frame(Kind::Snapshot,
            {I(2), I(2), I(8), I(1), I(0), I(2), I(1), Value::binary(pixels), S("")})},
        {"snapshot negative size", raw_frame(Kind::Snapshot,
            {I(-2), I(-2), I(8), I(0), I(0), I(0), I(0), Value::binary(""), S("")})},
        {"page message arguments not a list", raw_frame(Kind::FromPage, {S("sendQueryToBrowser"), I(1)})},
        {"drop-down items not a list", raw_frame(Kind::OptionMenu, {I(1), I(0), I(0), I(9), I(9), S("one")})},
        {"drop-down item without flags", raw_frame(Kind::OptionMenu,
            {I(1), I(0), I(0), I(9), I(9), option_items({{"one", 1}}).at(0)})},
        {"drop-down item flags not an integer", raw_frame(Kind::OptionMenu,
            {I(1), I(0), I(0), I(9), I(9), [] {
                Value item = Value::list(), list = Value::list();
                item.append(S("one"));
                item.append(S("1"));
                list.append(item);
                return list;
            }()})},
        {"drop-down negative size", raw_frame(Kind::OptionMenu,
            {I(1), I(0), I(0), I(-9), I(9), option_items({})})},
        {"page request entries not a list", raw_frame(Kind::PageRequest, {S("vek_outlet_call"), I(3)})},
        {"page message entries not a list", raw_frame(Kind::PageMessage, {S("vek_v8_callback"), Value::dictionary()})},
        {"drop-down items beyond the limit", raw_frame(Kind::OptionMenu,
            {I(1), I(0), I(0), I(9), I(9), option_items(std::vector<std::pair<std::string, int>>(kMaxMenuItems + 1, {"x", 1}))})},
    };
    for (const auto &c : cases) {
        MessageReader reader;
        // All three frames are in the buffer before the first next. The good one in front shows
        // that a message before the damage is still delivered, and the one behind it is there to
        // be refused.
        reader.feed(good.data(), good.size());
        reader.feed(c.bytes.data(), c.bytes.size());
        reader.feed(good.data(), good.size());
        Message m;
        EXPECT_EQ(reader.next(&m), MessageReader::Got) << c.what;
        EXPECT_EQ(reader.next(&m), MessageReader::Bad) << c.what;
        EXPECT_FALSE(reader.error().empty()) << c.what;
        // the good frame after it is never taken: the stream stays failed
        EXPECT_EQ(reader.next(&m), MessageReader::Bad) << c.what;
        // feed drops bytes after a failure, so even a whole good frame that arrives later changes
        // nothing.
        reader.feed(good.data(), good.size());
        EXPECT_EQ(reader.next(&m), MessageReader::Bad) << c.what;
    }
}

TEST(WebProtocol, WriterRefusesWhatTheReaderWould)
{
    // One string goes through all the refused calls, so the empty checks below prove that none of
    // them left bytes behind.
    std::string out;
    EXPECT_FALSE(message_encode(make_message(Kind::Title, 1, {I(3)}), out));
    EXPECT_FALSE(message_encode(make_message((Kind)200, 1), out));
    // 1000 rows with a stride of 4000 need 4000000 bytes, and here there are neither pixels nor a
    // shared memory name.
    EXPECT_FALSE(message_encode(make_message(Kind::Snapshot, 1,
        {I(1000), I(1000), I(4000), I(0), I(0), I(1), I(1), Value::binary(""), S("")}), out));
    EXPECT_TRUE(out.empty());
    // a frame over the limit is refused before it is written
    Message big = make_message(Kind::Title, 1, {Value::string(std::string(kMaxFrame, 'x'))});
    // The message itself passes message_check, as Title takes any string. Its text alone fills
    // kMaxFrame, so the kind byte and the view id already put the payload over it.
    EXPECT_FALSE(message_encode(big, out));
    EXPECT_TRUE(out.empty());
}

TEST(WebProtocol, OverAPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Message big = make_message(Kind::Snapshot, 2,
        {I(300), I(200), I(1200), I(0), I(0), I(300), I(200), Value::binary(std::string(1200 * 200, '\x01')), S("")});
    // The snapshot has 240000 pixel bytes, more than a pipe usually holds, so writing it from the
    // reading thread would block forever.
    std::thread writer([&] {
        EXPECT_TRUE(message_writefd(fds[1], big));
        EXPECT_TRUE(message_writefd(fds[1], make_message(Kind::Quit, 0)));
        // Closing the write end is what makes the read loop below end with 0.
        close(fds[1]);
    });
    MessageReader reader;
    std::vector<Message> got;
    Message m;
    long n;
    // Reads of 4096 bytes split the snapshot into many pieces, and next answers NeedMore until the
    // last one is in.
    while ((n = message_readfd(fds[0], reader, 4096)) > 0)
        while (reader.next(&m) == MessageReader::Got)
            got.push_back(m);
    // The join comes before the assertions that can leave the test early, since destroying a
    // thread that was not joined ends the program.
    writer.join();
    EXPECT_EQ(n, 0);
    close(fds[0]);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].args, big.args);
    EXPECT_EQ(got[1].kind, Kind::Quit);
    // the peer gone (SIGPIPE ignored, as both programs do): the write fails
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // By default SIGPIPE would end the test program at the write; when it is ignored, write fails
    // with EPIPE and frame_writefd returns false.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(message_writefd(fds[1], make_message(Kind::Quit, 0)));
    close(fds[1]);
}
