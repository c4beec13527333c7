// The page's vek object in a real engine program, driven over its pipe as
// vek drives it: requests of every frame and view with callback ids of one
// counter from 0, answers that reach the frame that asked and no other
// view, callbacks that stay until vek forgets them, page functions called
// once per view, and page values that stay bounded.
#include "web/render/tests/helperdriver.h"
#include "tests/support/tempfolder.h"

using namespace helpertest;

namespace {

Value list(std::vector<Value> entries)
{
    Value l = Value::list();
    for (auto &e : entries)
        l.append(std::move(e));
    return l;
}

bool request_named(const Message &m, uint32_t view, const std::string &name)
{
    return m.kind == Kind::PageRequest && m.view == view && m.s(0) == name;
}

void script(Helper &h, uint32_t view, const std::string &code)
{
    static int32_t id = 500;
    h.send(Kind::ExecuteScript, view, {Value::integer(++id), Value::string(code)});
}

void callback(Helper &h, uint32_t view, int32_t id, bool erase, Value answer)
{
    h.send(Kind::PageMessage, view,
        {Value::string("vek_v8_callback"), list({Value::integer(id), Value::boolean(erase), std::move(answer)})});
}

} // namespace

TEST(VekHelper, PageVekObjectAcrossFramesAndViews)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    PageServer server;
    vektest::TempFolder tmp;
    Helper h;
    h.send(Kind::Settings, 0, settings(tmp.path("data")));
    for (uint32_t view : {5u, 6u}) {
        h.send(Kind::CreateView, view, offscreen(0, 200, 100, server.url("vekframes.html")));
        ASSERT_EQ(h.wait_title(view, "frames").kind, Kind::Title);
    }

    // one counter for the program: view 5's main frame, its inner frame, view 6
    script(h, 5, "ask()");
    Message main = h.wait_for([](const Message &m) { return request_named(m, 5, "vek_getVekVersion_call"); });
    script(h, 5, "frames[0].ask()");
    Message inner = h.wait_for([](const Message &m) { return request_named(m, 5, "vek_getVekVersion_call"); });
    script(h, 6, "ask()");
    Message other = h.wait_for([](const Message &m) { return request_named(m, 6, "vek_getVekVersion_call"); });
    ASSERT_EQ(main.kind, Kind::PageRequest);
    ASSERT_EQ(inner.kind, Kind::PageRequest);
    ASSERT_EQ(other.kind, Kind::PageRequest);
    ASSERT_EQ(main.v(1).size(), 1u);
    EXPECT_EQ(main.v(1).at(0).getInt(), 0);
    EXPECT_EQ(inner.v(1).at(0).getInt(), 1);
    EXPECT_EQ(other.v(1).at(0).getInt(), 2);

    // an answer to another view's callback is not taken; each frame gets its own
    callback(h, 6, 0, true, Value::string("wrong"));
    callback(h, 5, 1, true, Value::string("v1"));
    EXPECT_EQ(h.wait_title(5, "inner v1").kind, Kind::Title);
    callback(h, 5, 0, true, Value::string("v0"));
    EXPECT_EQ(h.wait_title(5, "main v0 e").kind, Kind::Title);
    // a one-time callback is gone after its answer
    callback(h, 5, 0, true, Value::string("again"));
    callback(h, 6, 2, true, Value::string("v2"));
    EXPECT_EQ(h.wait_title(6, "main v2 e").kind, Kind::Title);
    for (const Message &m : h.take())
        EXPECT_FALSE(m.kind == Kind::Title && m.s(0).find("again") != std::string::npos) << m.s(0);

    // a bound callback runs on every answer, answers sent before the page
    // asks again included, until vek forgets it
    script(h, 5, "bind()");
    Message bind = h.wait_for([](const Message &m) { return request_named(m, 5, "vek_bindInlet_call"); });
    ASSERT_EQ(bind.kind, Kind::PageRequest);
    ASSERT_EQ(bind.v(1).size(), 2u);
    EXPECT_EQ(bind.v(1).at(1).getString(), "foo");
    int32_t bound = bind.v(1).at(0).getInt();
    EXPECT_EQ(bound, 3);
    for (int i = 0; i < 3; i++)
        h.send(Kind::PageMessage, 5,
            {Value::string("vek_v8_callback"),
                list({Value::integer(bound), Value::boolean(false), Value::integer(i), Value::string("x")})});
    EXPECT_EQ(h.wait_title(5, "bound 3 2x").kind, Kind::Title);
    h.send(Kind::PageMessage, 5, {Value::string("vek_remove_v8_callback"), list({Value::integer(bound)})});
    callback(h, 5, bound, false, Value::integer(9));
    script(h, 5, "document.title = 'after ' + bound");
    EXPECT_EQ(h.wait_title(5, "after 3").kind, Kind::Title);

    // a page function: the main frame's, called once, its value back; a
    // function giving undefined, and names that are no function, send nothing
    auto call = [&](int32_t id, const char *name, std::vector<Value> args) {
        std::vector<Value> entries = {Value::integer(id), Value::string(name)};
        for (auto &a : args)
            entries.push_back(std::move(a));
        h.send(Kind::PageMessage, 5, {Value::string("vek_v8_message"), list(std::move(entries))});
    };
    call(7, "twice", {Value::integer(3)});
    call(8, "nothing", {});
    call(9, "document", {});
    call(10, "nosuch", {});
    call(11, "greet", {Value::string("x")});
    EXPECT_EQ(h.wait_title(5, "nothing ran").kind, Kind::Title);
    script(h, 5, "document.title = 'calls done'");
    EXPECT_EQ(h.wait_title(5, "calls done").kind, Kind::Title);
    std::vector<std::string> returned;
    for (const Message &m : h.take())
        if (request_named(m, 5, "vek_v8_message_return_value"))
            returned.push_back(vekweb::value_totext(m.v(1)));
    EXPECT_EQ(returned, (std::vector<std::string>{"[7, 6]", "[11, {\"hello\" : \"x\"}]"}));

    // page values: a cycle ends, deep nesting stops at the bound, a function
    // is an object of its properties; wrong arguments, and what the page
    // posts to the handler itself past the twelve functions, send nothing
    script(h, 5, "vek.getDict(''); vek.getDict('d'); vek.send(5); vek.outlet(); vek.setDict('d', 5);"
                 "var post = function (m) { window.webkit.messageHandlers.vekext.postMessage(m).catch(function () {}); };"
                 "post('x'); post({f: 'executejavascript', a: []}); post({f: 'getDict', a: [5]}); post({w: 3});"
                 "post({f: 'outlet', a: 5});"
                 "var o = {a: 1}; o.self = o; var deep = []; for (var i = 0; i < 5000; i++) deep = [deep];"
                 "var f = function () {}; f.p = 'q'; vek.outlet(o, f, 2.5); vek.outlet(deep);"
                 "document.title = 'values sent'");
    EXPECT_EQ(h.wait_title(5, "values sent").kind, Kind::Title);
    Message values = h.wait_for([](const Message &m) { return request_named(m, 5, "vek_outlet_call"); });
    ASSERT_EQ(values.kind, Kind::PageRequest);
    const Value &got = values.v(1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at(0).size(), 2u);
    EXPECT_EQ(got.at(0).get("a").getInt(), 1);
    EXPECT_TRUE(got.at(0).get("self").isNull());
    EXPECT_EQ(vekweb::value_totext(got.at(1)), "{\"p\" : \"q\"}");
    EXPECT_EQ(got.at(2).getDouble(), 2.5);
    Message deep = h.wait_for([](const Message &m) { return request_named(m, 5, "vek_outlet_call"); });
    ASSERT_EQ(deep.kind, Kind::PageRequest);
    EXPECT_EQ(deep.v(1).size(), 1u);
    for (const Message &m : h.take())
        EXPECT_NE(m.kind, Kind::PageRequest) << m.s(0);
}
