// The page bindings in the engine program, driven over its pipe in vek's
// place: window.VekAPI in the main frame and in a sub-frame, queries with
// ids from one counter, answers that reach only the frame that asked, box
// messages into every frame's handlers, a new document's handlers taking
// over from the old, and page values bounded or refused.
#include "web/render/tests/helperdriver.h"
#include "tests/support/tempfolder.h"

using namespace helpertest;

namespace {

constexpr uint32_t kView = 7;

std::string run(Helper &h, const std::string &script)
{
    static int32_t id = 0;
    int32_t mine = ++id;
    h.send(Kind::ExecuteScript, kView, {Value::integer(mine), Value::string(script)});
    Message r = h.wait_for([&](const Message &m) { return m.kind == Kind::ScriptResult && m.i(0) == mine; });
    if (r.kind != Kind::ScriptResult)
        return "no answer";
    return r.i(1) ? vekweb::value_totext(r.v(2)) : "error: " + r.s(3);
}

/* The script's result once it is no longer the empty one, or the last. */
std::string run_until(Helper &h, const std::string &script, const std::string &empty)
{
    std::string r;
    for (int i = 0; i < 100; i++) {
        r = run(h, script);
        if (r != empty)
            break;
        usleep(50000);
    }
    return r;
}

/* The next query the page sends: its id, request and arguments. */
Message query(Helper &h, int ms = 10000)
{
    return h.wait_for([](const Message &m) { return m.kind == Kind::FromPage && m.s(0) == "sendQueryToBrowser"; }, ms);
}

void answer(Helper &h, int32_t id, bool ok, Value value)
{
    Value args = Value::list();
    args.append(Value::integer(id));
    args.append(Value::boolean(ok));
    args.append(std::move(value));
    h.send(Kind::ToPage, kView, {Value::string("sendQueryToRenderer"), std::move(args)});
}

void to_handlers(Helper &h, std::vector<Value> values)
{
    Value args = Value::list();
    for (auto &v : values)
        args.append(std::move(v));
    h.send(Kind::ToPage, kView, {Value::string("OnAnything"), std::move(args)});
}

void load(Helper &h)
{
    h.wait_title(kView, "Sub ready");
    // the frames' first listen messages came before the title
    run(h, "0");
}

} // namespace

TEST(VekHelper, VekAPIInEveryFrame)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    PageServer server;
    vektest::TempFolder tmp;
    Helper h;
    h.send(Kind::Settings, 0, settings(tmp.path("data")));
    h.send(Kind::CreateView, kView, offscreen(0, 320, 240, server.url("bindings.html")));
    load(h);

    // ids from 0 for the whole program, across frames; each answer goes to
    // the frame that asked, whichever order they come in
    run(h, "VekAPI.getDict('a').then(v => got.push(['main', v]), e => got.push(['main!', e])); 0");
    Message first = query(h);
    EXPECT_EQ(first.v(1).at(0).getInt(), 0);
    EXPECT_EQ(first.v(1).at(1).getString(), "getDict");
    EXPECT_EQ(vekweb::value_totext(first.v(1).at(2)), "[\"a\"]");
    run(h, "frames[0].VekAPI.outlet(1, 'x').then(v => got.push(['sub', v])); 0");
    Message second = query(h);
    EXPECT_EQ(second.v(1).at(0).getInt(), 1);
    EXPECT_EQ(vekweb::value_totext(second.v(1).at(2)), "[1, \"x\"]");
    answer(h, 1, true, Value::null());
    EXPECT_EQ(run_until(h, "got", "[]"), "[[\"sub\", null]]");
    answer(h, 1, true, Value::string("again")); // a second answer finds nothing
    answer(h, 0, false, Value::string("unknown dictionary a"));
    EXPECT_EQ(run_until(h, "got.length", "1"), "2");
    EXPECT_EQ(run(h, "got[1]"), "[\"main!\", \"unknown dictionary a\"]");

    // box messages reach every frame's handlers, twice where registered twice
    run(h, "heard = []; 0");
    to_handlers(h, {Value::string("foo"), Value::integer(1), Value::integer(2)});
    to_handlers(h, {Value::string("bar"), Value::integer(3)});
    std::string heard = run_until(h, "heard.length < 3 ? [] : heard", "[]");
    EXPECT_NE(heard.find("[\"main\", 1, 2], [\"main\", 1, 2]"), std::string::npos) << heard;
    EXPECT_NE(heard.find("[\"sub\", 1, 2]"), std::string::npos) << heard;
    EXPECT_EQ(run(h, "heard.length"), "3");

    // page values: a cycle ends in null, a deep value at the bound, a value
    // too large for a message is refused in the page and never sent
    run(h, "var o = {a: 1}; o.self = o; VekAPI.outlet(o); 0");
    Message cyclic = query(h);
    const Value &copy = cyclic.v(1).at(2).at(0);
    EXPECT_EQ(copy.get("a").getInt(), 1);
    EXPECT_TRUE(copy.get("self").isNull());
    run(h, "var deep = []; for (var i = 0; i < 5000; i++) deep = [deep]; VekAPI.outlet(deep); 0");
    Message deep = query(h);
    EXPECT_EQ(deep.kind, Kind::FromPage);
    run(h, "got = []; VekAPI.post('x'.repeat(65 << 20)).catch(e => got.push(e)); 0");
    EXPECT_EQ(run_until(h, "got", "[]"), "[\"query too large\"]");
    EXPECT_EQ(query(h, 1000).kind, Kind::Quit);
    // a message of another shape is refused, never carried out
    run(h, "got = []; webkit.messageHandlers.vekapi.postMessage(5).catch(e => got.push('refused')); 0");
    EXPECT_EQ(run_until(h, "got", "[]"), "[\"refused\"]");

    // a frame cannot take another frame's channel by naming its context
    run(h, "for (var i = 0; i < 8; i++) webkit.messageHandlers.vekapi.postMessage({op: 'listen', context: i});"
           "for (var i = 0; i < 8; i++) webkit.messageHandlers.vekapi.postMessage({op: 'release', context: i}); 0");
    run(h, "heard = []; 0");
    to_handlers(h, {Value::string("foo"), Value::integer(3), Value::integer(4)});
    EXPECT_EQ(run_until(h, "heard.length < 3 ? [] : heard.length", "[]"), "3");

    // a reload makes new contexts for the same frames: their handlers take
    // over, the old ones hear nothing
    h.take();
    h.send(Kind::Navigate, kView, {Value::integer((int)vekweb::NavigateWhat::Reload)});
    load(h);
    run(h, "heard = []; 0");
    to_handlers(h, {Value::string("foo"), Value::integer(5), Value::integer(6)});
    EXPECT_EQ(run_until(h, "heard.length < 3 ? [] : heard.length", "[]"), "3");
    usleep(300000);
    EXPECT_EQ(run(h, "heard.length"), "3");
    run(h, "VekAPI.outletBang(); 0");
    Message bang = query(h);
    EXPECT_GT(bang.v(1).at(0).getInt(), deep.v(1).at(0).getInt());
    EXPECT_EQ(vekweb::value_totext(bang.v(1).at(2)), "[\"bang\"]");

    h.send(Kind::Quit, 0);
    EXPECT_TRUE(h.exited(10000));
}
