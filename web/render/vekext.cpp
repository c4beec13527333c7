/* The page's vek object: a script put into every frame at document start
 * defines window.vek, whose functions check their arguments and post a
 * request to the script-message handler "vekext" of the view. The request
 * goes to vek as PageRequest "vek_<function>_call". Functions that want an
 * answer get a callback id here, one counter for the whole program from 0;
 * the frame keeps its callback in the promise of its request, and vek's
 * "vek_v8_callback" answers that promise, so every answer reaches the frame
 * that asked. A callback that stays registered (bindInlet, onThemeChange)
 * asks again after each answer; answers that come meanwhile wait here.
 * vek's "vek_v8_message" calls a global function of the main frame once. */
#include "kernel/data/json.h"
#include "web/render/helper.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

namespace vekhelper {

using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;
using vekweb::ValueType;

namespace {

// Used as the handler's registered name, as the detail of the signal and as a property name pasted
// into the page script, so it must stay a plain JavaScript identifier.
constexpr const char *kHandler = "vekext";
/* what a view may keep waiting: callbacks, and answers of one callback */
constexpr size_t kMaxCallbacks = 1 << 16;
// 1024 answers for one callback; answer drops a newer one while that many wait.
constexpr size_t kMaxQueued = 1 << 10;

// One registered callback. The entry owns a reference to context and, while the frame waits, one
// to reply; erase drops both. Answers gather only while reply is null, because flush hands them
// over as soon as there is a request to answer.
struct Callback {
    uint32_t view = 0;
    JSCContext *context = nullptr;
    WebKitScriptMessageReply *reply = nullptr; /* the frame's open request */
    std::deque<std::string> answers;           /* answers waiting for it */
    bool done = false;                         /* no more after the waiting ones */
};

// All views share this map, so each lookup by an id from outside also compares the entry's view.
std::map<int32_t, Callback> s_callbacks;
// Number of entries in s_callbacks for each view. on_request adds to it and erase takes away,
// removing the count at zero, so entries must not be added or dropped by any other way.
std::map<uint32_t, size_t> s_perView;
// The id the next callback gets; after INT32_MAX it goes back to 0.
int32_t s_nextCallback = 0;

/* name, first argument the callback (0) or the name before it (1), and
 * whether it stays registered */
struct function_def {
    const char *name;
    int callbackAt; /* -1: no answer */
    bool stays;
};
// The names must match those in page_script: a function missing here is refused by on_request. A
// callbackAt of 1 means that the page sends one leading name, as in getDict('d', f), which arrives
// as ["d"].
const function_def s_functions[] = {
    {"getDict", 1, false}, {"setDict", -1, false}, {"outlet", -1, false}, {"bindInlet", 1, true},
    {"send", -1, false}, {"getVekVersion", 0, false}, {"getDraggedFiles", 0, false},
    {"getDroppedFiles", 0, false}, {"openFileDialog", 0, false}, {"openFolderDialog", 0, false},
    {"getTheme", 0, false}, {"onThemeChange", 0, true},
};

// Null for a name that is not in the table, which on_request answers with a refusal.
const function_def *function_of(const std::string &name)
{
    for (const auto &f : s_functions)
        if (name == f.name)
            return &f;
    return nullptr;
}

// The script takes postMessage, then, JSON.parse and slice into variables at document start, so a
// page that replaces them later does not change how vek works. In ask, arguments after the
// callback are added behind the answer's values: bindInlet('foo', f, 'x') answered with 1 calls
// f(1, 'x'). The request for the next answer is posted before the callback runs, so a callback
// that throws stays registered.
std::string page_script()
{
    return std::string(R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.)JS") + kHandler + R"JS(;
  if (!channel) return;
  var apply = Reflect.apply, post = channel.postMessage, then = Promise.prototype.then;
  var parse = JSON.parse, slice = Array.prototype.slice, isArray = Array.isArray;
  var plain = )JS" + js_plain_function() + R"JS(;
  function ignore() {}
  function request(message) {
    try { return apply(post, channel, [message]); } catch (e) { return null; }
  }
  function tell(name, entries) {
    var p = request({f: name, a: entries});
    if (p) apply(then, p, [ignore, ignore]);
  }
  function values(args) {
    var out = [];
    for (var i = 0; i < args.length; i++) out[i] = plain(args[i]);
    return out;
  }
  function ask(name, at, args) {
    var callback = args[at], extra = apply(slice, args, [at + 1]);
    function answered(text) {
      var r;
      try { r = parse(text); } catch (e) { return; }
      if (!r || !isArray(r.v)) return;
      if (r.more) {
        var next = request({w: r.id});
        if (next) apply(then, next, [answered, ignore]);
      }
      var list = r.v;
      for (var i = 0; i < extra.length; i++) list[list.length] = extra[i];
      apply(callback, window, list);
    }
    var p = request({f: name, a: at ? [args[0]] : []});
    if (p) apply(then, p, [answered, ignore]);
  }
  function named(x) { return typeof x === 'string' && x !== ''; }
  function callable(x) { return typeof x === 'function'; }
  function object(x) { return x !== null && (typeof x === 'object' || typeof x === 'function'); }
  var defs = {
    getDict: function () {
      if (arguments.length >= 2 && named(arguments[0]) && callable(arguments[1])) ask('getDict', 1, arguments);
    },
    setDict: function () {
      if (arguments.length >= 2 && named(arguments[0]) && object(arguments[1]))
        tell('setDict', [arguments[0], plain(arguments[1])]);
    },
    outlet: function () { if (arguments.length >= 1) tell('outlet', values(arguments)); },
    bindInlet: function () {
      if (arguments.length >= 2 && named(arguments[0]) && callable(arguments[1])) ask('bindInlet', 1, arguments);
    },
    send: function () {
      if (arguments.length >= 1 && typeof arguments[0] === 'string') tell('send', values(arguments));
    }
  };
  ['getVekVersion', 'getDraggedFiles', 'getDroppedFiles', 'openFileDialog', 'openFolderDialog', 'getTheme',
   'onThemeChange'].forEach(function (name) {
    defs[name] = function () { if (arguments.length >= 1 && callable(arguments[0])) ask(name, 0, arguments); };
  });
  var vek = {};
  Object.keys(defs).sort().forEach(function (name) { vek[name] = defs[name]; });
  window.vek = vek;
})();
)JS";
}

// Appends v as JSON text, which the page reads back with JSON.parse. Nested lists and dictionaries
// are written by recursion, so the depth of the value is the depth of the calls.
void value_json(const Value &v, std::string &out)
{
    switch (v.type()) {
    case ValueType::Boolean:
        out += v.getBool() ? "true" : "false";
        return;
    case ValueType::Integer:
        out += std::to_string(v.getInt());
        return;
    case ValueType::Double: {
        double d = v.getDouble();
        // JSON has no form for NaN or the infinities.
        if (!std::isfinite(d)) {
            out += "null";
            return;
        }
        // 17 significant digits are enough to get the same double back; 0.1 is written as
        // 0.10000000000000001. The longest result has 24 characters, such as a negative number
        // with a three-digit exponent, so 32 bytes hold it.
        char text[32];
        snprintf(text, sizeof text, "%.17g", d);
        out += text;
        return;
    }
    case ValueType::String:
        json_appendtext(out, v.getString().c_str());
        return;
    case ValueType::List:
        out += '[';
        for (size_t i = 0; i < v.size(); i++) {
            if (i)
                out += ',';
            value_json(v.at(i), out);
        }
        out += ']';
        return;
    case ValueType::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto &e : v.entries()) {
            if (!first)
                out += ',';
            first = false;
            json_appendtext(out, e.first.c_str());
            out += ':';
            value_json(e.second, out);
        }
        out += '}';
        return;
    }
    // Null and every type without a JSON form of its own here.
    default:
        out += "null";
        return;
    }
}

// Answers the request but leaves the caller's references to reply and context alone; only the
// string value made here is released.
void reply_text(WebKitScriptMessageReply *reply, JSCContext *context, const std::string &text)
{
    JSCValue *value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// The one way out of s_callbacks. It drops the references and the view's count along with the
// entry, and answers still waiting are lost. The iterator is invalid afterwards.
void erase(std::map<int32_t, Callback>::iterator it)
{
    Callback &c = it->second;
    if (c.reply)
        webkit_script_message_reply_unref(c.reply);
    g_object_unref(c.context);
    if (--s_perView[c.view] == 0)
        s_perView.erase(c.view);
    // Last, because c refers into the entry that goes here.
    s_callbacks.erase(it);
}

/* Hands the oldest waiting answer to the frame when it waits for one. */
void flush(std::map<int32_t, Callback>::iterator it)
{
    Callback &c = it->second;
    // A reply can be used once, so one answer goes out per call. The others wait until the frame
    // sends its next {w: id}.
    if (c.reply && !c.answers.empty()) {
        reply_text(c.reply, c.context, c.answers.front());
        c.answers.pop_front();
        webkit_script_message_reply_unref(c.reply);
        // Null marks the frame as not waiting; on_request refuses a further {w: id} as long as
        // this is set.
        c.reply = nullptr;
    }
    // Nothing more will come and nothing waits. After this neither it nor c may be used, so
    // callers make flush their last step.
    if (c.done && c.answers.empty())
        erase(it);
}

// For getTheme the message is named vek_getTheme_call.
void send_request(View *v, const std::string &function, Value entries)
{
    send(vekweb::make_message(Kind::PageRequest, v->id,
        {Value::string("vek_" + function + "_call"), std::move(entries)}));
}

// Each path either answers the reply or keeps a reference to it for later, and returns TRUE to
// tell the engine that the request is taken care of.
gboolean on_request(WebKitUserContentManager *, JSCValue *message, WebKitScriptMessageReply *reply, gpointer data)
{
    View *v = (View *)data;
    JSCContext *context = jsc_value_get_context(message);
    Value m = js_to_value(message);
    if (v->closing || m.type() != ValueType::Dictionary) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    /* a frame's next request for a callback that stays */
    if (m.get("w").type() == ValueType::Integer) {
        auto it = s_callbacks.find(m.get("w").getInt());
        // Refused when the callback was forgotten, belongs to another view, or already has an open
        // request.
        if (it == s_callbacks.end() || it->second.view != v->id || it->second.reply) {
            webkit_script_message_reply_return_error_message(reply, "refused");
            return TRUE;
        }
        // The signal only lends the reply, so a reference is needed to keep it after the handler
        // returns. An answer that came in the meantime goes out right away through flush.
        it->second.reply = webkit_script_message_reply_ref(reply);
        flush(it);
        return TRUE;
    }
    const function_def *f = function_of(m.get("f").getString());
    const Value &args = m.get("a");
    if (!f || args.type() != ValueType::List) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    // Functions without an answer settle the page's promise at once, and the script ignores the
    // result. The arguments go to vek unchanged.
    if (f->callbackAt < 0) {
        reply_text(reply, context, "null");
        send_request(v, f->name, args);
        return TRUE;
    }
    auto count = s_perView.find(v->id);
    // The page script already checks for a name, but a page can also post to the handler directly,
    // so the type is checked again here.
    if ((count != s_perView.end() && count->second >= kMaxCallbacks) || (f->callbackAt == 1 && args.at(0).type() != ValueType::String)) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    int32_t id = s_nextCallback;
    s_nextCallback = s_nextCallback == INT32_MAX ? 0 : s_nextCallback + 1;
    // After the counter has wrapped, an id may still belong to a bound callback. That request is
    // refused rather than the old entry overwritten; the counter has moved on, so the next request
    // tries the following id.
    if (s_callbacks.count(id)) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    Callback &c = s_callbacks[id];
    c.view = v->id;
    c.context = (JSCContext *)g_object_ref(context);
    c.reply = webkit_script_message_reply_ref(reply);
    // A one-time callback counts as done from the start and goes with its first answer. flush must
    // not be called here: with no answer waiting it would erase the entry immediately.
    c.done = !f->stays;
    s_perView[v->id]++;
    // The list is the id, then the name if the function has one: bindInlet('foo', f) with id 3
    // sends [3, "foo"].
    Value entries = Value::list();
    entries.append(Value::integer(id));
    if (f->callbackAt == 1)
        entries.append(args.at(0));
    send_request(v, f->name, std::move(entries));
    return TRUE;
}

/* vek's answer to a callback: entries id, erase, the values. */
void answer(View *v, const Value &entries)
{
    if (entries.size() < 2 || entries.at(0).type() != ValueType::Integer)
        return;
    auto it = s_callbacks.find(entries.at(0).getInt());
    if (it == s_callbacks.end() || it->second.view != v->id)
        return;
    Callback &c = it->second;
    // When the queue is full the new answer is dropped and those already waiting keep their order.
    if (c.answers.size() >= kMaxQueued) {
        send_log(1, "view " + std::to_string(v->id) + ": answers that the page does not take are dropped");
        return;
    }
    bool last = entries.at(1).getBool();
    // The entries [3, false, 0, "x"] become {"id":3,"more":true,"v":[0,"x"]}. The flag more tells
    // the page script whether to ask again, so it is false for a one-time callback whatever vek
    // sent.
    std::string text = "{\"id\":" + std::to_string(it->first) + ",\"more\":" + (last || c.done ? "false" : "true") +
        ",\"v\":[";
    for (size_t i = 2; i < entries.size(); i++) {
        if (i > 2)
            text += ',';
        value_json(entries.at(i), text);
    }
    text += "]}";
    c.answers.push_back(std::move(text));
    // Set before flush, which then erases the entry as soon as the last waiting answer is handed
    // over.
    if (last)
        c.done = true;
    flush(it);
}

// Takes effect at once, even if answers still wait. A later answer or {w: id} with this id finds
// no entry.
void forget_callback(View *v, const Value &entries)
{
    if (entries.size() < 1 || entries.at(0).type() != ValueType::Integer)
        return;
    auto it = s_callbacks.find(entries.at(0).getInt());
    if (it == s_callbacks.end() || it->second.view != v->id)
        return;
    erase(it);
}

// Holds the view's id and not its pointer, since the view may be deleted before the script ends.
struct page_call {
    uint32_t view;
    int32_t id;
};

// Runs when the call has finished. A script that threw gives no value, and then nothing is sent to
// vek.
void called(GObject *source, GAsyncResult *result, gpointer data)
{
    page_call *call = (page_call *)data;
    JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    /* an object {r: value} when the function returned something */
    if (value && engine().views.count(call->view) && jsc_value_is_object(value)
        && jsc_value_object_has_property(value, "r")) {
        JSCValue *r = jsc_value_object_get_property(value, "r");
        Value entries = Value::list();
        entries.append(Value::integer(call->id));
        entries.append(js_to_value(r));
        g_object_unref(r);
        // The call id comes back with the value: twice(3), called with id 7 and returning 6, sends
        // [7, 6].
        send(vekweb::make_message(Kind::PageRequest, call->view,
            {Value::string("vek_v8_message_return_value"), std::move(entries)}));
    }
    if (value)
        g_object_unref(value);
    // Made by call_function for this one run, so it is freed on every path, also when the view is
    // gone.
    delete call;
}

/* vek's call of a global function of the main frame: entries call id,
 * name, the arguments. */
void call_function(View *v, const Value &entries)
{
    if (entries.size() < 2 || entries.at(0).type() != ValueType::Integer
        || entries.at(1).type() != ValueType::String)
        return;
    std::string name, args;
    // Written as a quoted literal, so that quotes and backslashes in the name stay part of the
    // name.
    json_appendtext(name, entries.at(1).getString().c_str());
    Value rest = Value::list();
    for (size_t i = 2; i < entries.size(); i++)
        rest.append(entries.at(i));
    value_json(rest, args);
    std::string quoted;
    // The arguments are encoded twice, first as JSON and then as a string literal for JSON.parse.
    // The single argument x becomes ["x"] and then "[\"x\"]".
    json_appendtext(quoted, args.c_str());
    // The wrapper {r: ...} tells a returned null, which is sent to vek, from undefined, which is
    // not.
    std::string script = "(function () {\n"
                         "  var f = globalThis[" + name + "];\n"
                         "  if (typeof f !== 'function') return undefined;\n"
                         "  var r = Reflect.apply(f, globalThis, JSON.parse(" + quoted + "));\n"
                         "  return r === undefined ? undefined : {r: (" + js_plain_function() + ")(r)};\n"
                         "})()";
    webkit_web_view_evaluate_javascript(v->web, script.c_str(), (gssize)script.size(), nullptr, nullptr, nullptr,
        called, new page_call{v->id, entries.at(0).getInt()});
}

} // namespace

// Has to run before the view loads its first page, because the script is put in at document start.
// view_create calls it ahead of the load.
void vekext_install(View *v)
{
    WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(v->web);
    std::string source = page_script();
    WebKitUserScript *script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference to the script.
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so no request can arrive without a receiver.
    g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
        G_CALLBACK(on_request), v);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandler, nullptr);
}

// Routes vek's page messages by name; an unknown name is ignored.
void vekext_message(View *v, const Message &m)
{
    const std::string &name = m.s(0);
    const Value &entries = m.v(1);
    if (name == "vek_v8_callback")
        answer(v, entries);
    else if (name == "vek_remove_v8_callback")
        forget_callback(v, entries);
    else if (name == "vek_v8_message")
        call_function(v, entries);
}

// Must run while v->web still exists. The first step removes every handler of the manager that has
// this view as its data, so no request reaches a view about to be deleted.
void vekext_forget(View *v)
{
    WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(v->web);
    g_signal_handlers_disconnect_by_data(manager, v);
    webkit_user_content_manager_unregister_script_message_handler(manager, kHandler);
    for (auto it = s_callbacks.begin(); it != s_callbacks.end();) {
        // The loop steps on first, because erase invalidates the iterator it is given.
        auto here = it++;
        if (here->second.view == v->id)
            erase(here);
    }
}

} // namespace vekhelper
