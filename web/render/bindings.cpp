/* The page bindings' frame registry and their channel to vek. */
#include "web/render/bindings.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <unistd.h>

namespace vekhelper {

using vekweb::Value;
using vekweb::ValueType;

namespace {

/* the most frame contexts a view keeps; the oldest goes first */
constexpr size_t kMaxContexts = 256;
/* the most bytes (as JSON text) waiting for one context; the oldest go */
constexpr size_t kMaxQueuedBytes = 64u << 20;

// A page frame that listens on a binding's channel. listen and js are set and cleared together and
// each holds a reference of its own; they are null while no listen waits for an answer, and
// messages then gather in queue.
struct Context {
    uint32_t view = 0;
    const Binding *binding = nullptr;
    WebKitScriptMessageReply *listen = nullptr;
    JSCContext *js = nullptr;
    std::string key; /* random: a frame cannot take another frame's context */
    std::deque<std::shared_ptr<const std::string>> queue; /* each message's JSON, shared by the contexts */
    size_t queued = 0;
};

/* by context id, process-wide and rising, so older contexts come first */
std::map<int64_t, Context> &contexts()
{
    static std::map<int64_t, Context> c;
    return c;
}
// Starts at 1 because the page script uses id 0 for no context.
int64_t nextContext = 1;

void json_string(const std::string &s, std::string &out)
{
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char b[8];
                snprintf(b, sizeof b, "\\u%04x", c);
                out += b;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

void json_value(const Value &v, std::string &out)
{
    switch (v.type()) {
    case ValueType::Boolean: out += v.getBool() ? "true" : "false"; break;
    case ValueType::Integer: out += std::to_string(v.getInt()); break;
    case ValueType::Double: {
        double d = v.getDouble();
        if (!std::isfinite(d)) {
            out += "null";
        } else {
            char b[32];
            snprintf(b, sizeof b, "%.17g", d);
            out += b;
        }
        break;
    }
    case ValueType::String: json_string(v.getString(), out); break;
    case ValueType::List:
        out += '[';
        for (size_t i = 0; i < v.size(); i++) {
            if (i)
                out += ',';
            json_value(v.at(i), out);
        }
        out += ']';
        break;
    case ValueType::Dictionary: {
        out += '{';
        bool first = true;
        for (auto &e : v.entries()) {
            if (!first)
                out += ',';
            first = false;
            json_string(e.first, out);
            out += ':';
            json_value(e.second, out);
        }
        out += '}';
        break;
    }
    // Binary has no case above, so it is written as null as well.
    default: out += "null"; break;
    }
}

void drop_listen(Context &c)
{
    // The error rejects the promise the page's listen loop waits on, and its empty handler then
    // ends that loop.
    if (c.listen) {
        webkit_script_message_reply_return_error_message(c.listen, "gone");
        webkit_script_message_reply_unref(c.listen);
        c.listen = nullptr;
    }
    if (c.js)
        g_object_unref(c.js);
    c.js = nullptr;
}

/* Hands the waiting messages to the context's listen reply. */
void flush(int64_t id, Context &c)
{
    if (!c.listen || c.queue.empty())
        return;
    std::string text = "{\"context\":" + std::to_string(id) + ",\"key\":\"" + c.key + "\",\"messages\":[";
    // Room for the messages, the commas and the closing "]}": three messages of 10 bytes add 30 +
    // 3 + 2 to the head.
    text.reserve(text.size() + c.queued + c.queue.size() + 2);
    for (size_t i = 0; i < c.queue.size(); i++) {
        if (i)
            text += ',';
        text += *c.queue[i];
    }
    text += "]}";
    c.queue.clear();
    c.queued = 0;
    JSCValue *s = jsc_value_new_string(c.js, text.c_str());
    webkit_script_message_reply_return_value(c.listen, s);
    g_object_unref(s);
    webkit_script_message_reply_unref(c.listen);
    g_object_unref(c.js);
    // A reply can be answered once. The page follows it with a new listen, and until that arrives
    // later messages wait in queue.
    c.listen = nullptr;
    c.js = nullptr;
}

/* The context a message names with its id and key, or none. */
std::map<int64_t, Context>::iterator find(View *v, const Binding *b, const Value &message)
{
    auto &all = contexts();
    const Value &given = message.get("context");
    if (given.type() != ValueType::Double && given.type() != ValueType::Integer)
        return all.end();
    auto it = all.find((int64_t)given.getDouble());
    // Ids rise one by one, so the id alone does not prove whose context it is; the view and the
    // key must match too, and the binding unless b is null, as in release.
    if (it == all.end() || it->second.view != v->id || (b && it->second.binding != b)
        || it->second.key != message.get("key").getString())
        return all.end();
    return it;
}

std::string random_key()
{
    char b[33];
    snprintf(b, sizeof b, "%08x%08x%08x%08x", g_random_int(), g_random_int(), g_random_int(), g_random_int());
    return b;
}

/* A frame's listen: an unknown (or no) context is a new context; a second
 * listen for a context replaces the first, which is told to stop. */
void listen(View *v, const Binding *b, const Value &message, WebKitScriptMessageReply *reply, JSCContext *js)
{
    auto &all = contexts();
    auto it = find(v, b, message);
    int64_t id = it == all.end() ? 0 : it->first;
    if (it == all.end()) {
        size_t mine = 0;
        for (auto &c : all)
            mine += c.second.view == v->id;
        // The map is ordered by id, so the walk drops this view's oldest contexts first and stops
        // when there is room for one more: with 256 present, one goes and the new one brings the
        // count back to 256. A dropped frame's open listen is rejected with "gone".
        for (auto c = all.begin(); mine >= kMaxContexts && c != all.end();) {
            if (c->second.view == v->id) {
                drop_listen(c->second);
                c = all.erase(c);
                mine--;
            } else {
                ++c;
            }
        }
        id = nextContext++;
        it = all.emplace(id, Context{}).first;
        it->second.view = v->id;
        it->second.binding = b;
        it->second.key = random_key();
        /* the first answer tells the frame its id and key */
        Value answer = Value::dictionary();
        answer.set("context", Value::real((double)id));
        answer.set("key", Value::string(it->second.key));
        answer.set("messages", Value::list());
        // bindings_reply gives back one reference of each, and on_message only lends reply and js,
        // so both are taken here. The answer uses up this listen, so the context starts without
        // one and the frame listens again with its new id.
        bindings_reply(webkit_script_message_reply_ref(reply), (JSCContext *)g_object_ref(js), answer);
        return;
    }
    drop_listen(it->second);
    it->second.listen = webkit_script_message_reply_ref(reply);
    it->second.js = (JSCContext *)g_object_ref(js);
    flush(id, it->second);
}

void release(View *v, const Value &message)
{
    auto &all = contexts();
    // Null for the binding lets any channel of the view release the context; an unknown id or a
    // wrong key does nothing.
    auto it = find(v, nullptr, message);
    if (it != all.end()) {
        drop_listen(it->second);
        all.erase(it);
    }
}

// The signal's user data carries the id instead of a View pointer, so on_message can find out that
// the view is gone.
struct channel_data {
    uint32_t view;
    const Binding *binding;
};

gboolean on_message(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply, gpointer data)
{
    channel_data *ch = (channel_data *)data;
    auto it = engine().views.find(ch->view);
    if (it == engine().views.end() || it->second->closing) {
        webkit_script_message_reply_return_error_message(reply, "no view");
        return TRUE;
    }
    View *v = it->second;
    Value message = js_to_value(value);
    const std::string &op = message.get("op").getString();
    JSCContext *js = jsc_value_get_context(value);
    if (message.type() != ValueType::Dictionary) {
        webkit_script_message_reply_return_error_message(reply, "bad message");
    } else if (op == "listen") {
        listen(v, ch->binding, message, reply, js);
    } else if (op == "release") {
        release(v, message);
        JSCValue *nothing = jsc_value_new_undefined(js);
        webkit_script_message_reply_return_value(reply, nothing);
        g_object_unref(nothing);
    } else {
        // Both get references of their own, for a binding may answer after this signal handler has
        // returned. bindings_reply releases them.
        ch->binding->page(v, message, webkit_script_message_reply_ref(reply), (JSCContext *)g_object_ref(js));
    }
    return TRUE;
}

void free_channel(gpointer data, GClosure *) { delete (channel_data *)data; }

/* The page-side frame of a binding: its channel, the listen loop and the
 * copier, taken at document start before any page script runs. */
std::string page_script(const Binding &b)
{
    // channel.listen keeps one listen open per frame. Each answer brings id, key and messages as
    // JSON text; the messages go to f as name and arguments, an exception in f does not stop the
    // next one, and then wait posts the next listen. Hiding the page releases the context and sets
    // id to 0, so a page back from the cache asks for a new one. b.channel is written in as a
    // property name and must be a valid one. b.script() runs in the same function, where it can
    // use plain and channel.
    return "(function () {\n"
           "'use strict';\n"
           "if (!window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers." + std::string(b.channel) + ") return;\n"
           "var handler = window.webkit.messageHandlers." + b.channel + ";\n"
           "var postMessage = handler.postMessage.bind(handler), parse = JSON.parse;\n"
           + plain_copier(1 << 20) +
           "var channel = {\n"
           "  post: function (m) { return postMessage(m).then(function (r) { return parse(r); }); },\n"
           "  listen: function (f) {\n"
           "    var id = 0, key = '';\n"
           "    function wait() {\n"
           "      postMessage({op: 'listen', context: id, key: key}).then(function (r) {\n"
           "        r = parse(r);\n"
           "        id = r.context;\n"
           "        key = r.key;\n"
           "        r.messages.forEach(function (m) { try { f(m[0], m[1]); } catch (e) {} });\n"
           "        wait();\n"
           "      }, function () {});\n"
           "    }\n"
           "    wait();\n"
           "    window.addEventListener('pagehide', function () { if (id) postMessage({op: 'release', context: id, key: key}); id = 0; });\n"
           "    window.addEventListener('pageshow', function (e) { if (e.persisted) wait(); });\n"
           "  }\n"
           "};\n"
           + b.script() +
           "})();\n";
}

} // namespace

std::string value_json(const Value &v)
{
    std::string out;
    json_value(v, out);
    return out;
}

void bindings_reply(WebKitScriptMessageReply *reply, JSCContext *context, const Value &value)
{
    if (!reply)
        return;
    // post and listen on the page parse the answer, so the value goes as JSON text in a string.
    // Without a context no string can be made, and the promise gets an error instead.
    if (context) {
        std::string text = value_json(value);
        JSCValue *s = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, s);
        g_object_unref(s);
        g_object_unref(context);
    } else {
        webkit_script_message_reply_return_error_message(reply, "no context");
    }
    webkit_script_message_reply_unref(reply);
}

std::string plain_copier(long budget)
{
    // plain turns a page value into plain arrays and objects. Each copy is entered in copies
    // before its members are read, so an object that contains itself ends as a copy that contains
    // itself and not in endless recursion. Values too deep, dates, array buffers and members whose
    // getter throws become null. The budget counts visited values: with 3, [1, 2, 3] spends one on
    // the array and one each on 1 and 2, and the result is [1, 2].
    return "function plain(v) {\n"
           "  var copies = new Map(), budget = " + std::to_string(budget) + ";\n"
           "  function copy(x, depth) {\n"
           "    if (--budget < 0) return null;\n"
           "    if (x === null || (typeof x !== 'object' && typeof x !== 'function')) return x;\n"
           "    if (depth > " + std::to_string(vekweb::kWebValueMaxDepth) + " || x instanceof Date\n"
           "        || x instanceof ArrayBuffer) return null;\n"
           "    if (copies.has(x)) return copies.get(x);\n"
           "    var out = Array.isArray(x) ? [] : {};\n"
           "    copies.set(x, out);\n"
           "    var keys = Array.isArray(x) ? null : Object.keys(x);\n"
           "    var n = keys ? keys.length : x.length;\n"
           "    for (var i = 0; i < n && budget > 0; i++) {\n"
           "      var k = keys ? keys[i] : i, e;\n"
           "      try { e = x[k]; } catch (err) { e = null; }\n"
           "      out[k] = copy(e, depth + 1);\n"
           "    }\n"
           "    return out;\n"
           "  }\n"
           "  return copy(v, 0);\n"
           "}\n";
}

const std::vector<const Binding *> &bindings()
{
    static const std::vector<const Binding *> all = {&vekapi_binding()};
    return all;
}

void bindings_install(View *v)
{
    WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(v->web);
    for (const Binding *b : bindings()) {
        std::string signal = std::string("script-message-with-reply-received::") + b->channel;
        // Connected before the handler is registered, so no message can arrive without a receiver.
        // The signal's detail is the channel name, and each connection owns its channel_data.
        g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), new channel_data{v->id, b},
            free_channel, (GConnectFlags)0);
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, b->channel, nullptr);
        std::string source = page_script(*b);
        WebKitUserScript *script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
}

void bindings_to_page(View *v, const vekweb::Message &m)
{
    const std::string &name = m.s(0);
    const Value &args = m.v(1);
    // The first binding whose process takes the message ends it here; only what none of them takes
    // goes to the contexts.
    for (const Binding *b : bindings())
        if (b->process && b->process(v, name, args))
            return;
    Value entry = Value::list();
    entry.append(Value::string(name));
    entry.append(args);
    // The JSON is made once and shared, so a message for many frames is kept in memory once.
    auto text = std::make_shared<const std::string>(value_json(entry));
    for (auto &c : contexts()) {
        Context &x = c.second;
        if (x.view != v->id)
            continue;
        while (!x.queue.empty() && x.queued + text->size() > kMaxQueuedBytes) {
            x.queued -= x.queue.front()->size();
            x.queue.pop_front();
        }
        x.queue.push_back(text);
        x.queued += text->size();
        flush(c.first, x);
    }
}

void bindings_reset(View *v)
{
    auto &all = contexts();
    for (auto it = all.begin(); it != all.end();) {
        if (it->second.view == v->id) {
            drop_listen(it->second);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

void bindings_forget_view(View *v)
{
    bindings_reset(v);
    for (const Binding *b : bindings())
        if (b->forget)
            b->forget(v);
}

bool bindings_send(View *v, const std::string &name, Value args)
{
    std::string frame;
    // Encoding checks the message, so args that are not a list give false here and nothing is
    // written.
    if (!vekweb::message_encode(vekweb::make_message(vekweb::Kind::FromPage, v->id, {Value::string(name), std::move(args)}), frame))
        return false;
    // A failed write means vek can no longer be reached, so the program ends at once, without
    // destructors or exit handlers.
    if (!vekweb::frame_writefd(engine().out, frame))
        _exit(0);
    return true;
}

} // namespace vekhelper
