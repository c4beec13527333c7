/* window.VekAPI in every frame: handlers for the patcher's messages and
 * queries answered by vek through Promises. Query ids are taken from one
 * counter for the whole program, from 0. */
#include "web/render/bindings.h"

#include <map>

namespace vekhelper {

using vekweb::Value;

namespace {

// A query that vek has not answered yet. The entry owns a reference to reply and to context: page
// stores both without taking more, forget drops one of each, and process hands them on to
// bindings_reply.
struct Pending {
    uint32_t view;
    WebKitScriptMessageReply *reply;
    JSCContext *context;
};

// Open queries by id. Ids are shared by all views, so the owning view is kept in the entry and
// compared on every answer.
std::map<int32_t, Pending> &pending()
{
    static std::map<int32_t, Pending> p;
    return p;
}
int32_t nextQuery = 0;

// Builds the object that the script's sendQuery reads: ok chooses between onSuccess and onFailure,
// and value is what that function is given.
Value answer(bool ok, Value value)
{
    Value a = Value::dictionary();
    a.set("ok", Value::boolean(ok));
    a.set("value", std::move(value));
    return a;
}

/* {op: "query", request, args}: sent on as sendQueryToBrowser. A query
 * that cannot be sent (its value too large) fails at once. */
void page(View *v, const Value &message, WebKitScriptMessageReply *reply, JSCContext *context)
{
    // Any other op is answered with a failure at once, so that its Promise does not stay open.
    if (message.get("op").getString() != "query") {
        bindings_reply(reply, context, answer(false, Value::null()));
        return;
    }
    // The id is used up even when the send below fails: if query 1 is too large, the next one is
    // 2.
    int32_t id = nextQuery++;
    Value args = Value::list();
    args.append(Value::integer(id));
    args.append(Value::string(message.get("request").getString()));
    const Value &given = message.get("args");
    // A missing args has the type Invalid and goes out as null, which keeps the list at three
    // entries. A first call of getDict('d') sends [0, "getDict", ["d"]].
    args.append(given.type() == vekweb::ValueType::Invalid ? Value::null() : given);
    if (!bindings_send(v, "sendQueryToBrowser", std::move(args))) {
        bindings_reply(reply, context, answer(false, Value::string("query too large")));
        return;
    }
    // Stored only once the message went out, so a refused query leaves no entry behind.
    pending()[id] = {v->id, reply, context};
}

/* sendQueryToRenderer: id, success, value. */
bool process(View *v, const std::string &name, const Value &args)
{
    // False means the message has another name and was not handled here. With the right name the
    // result is true even if no open query matches.
    if (name != "sendQueryToRenderer")
        return false;
    auto it = pending().find(args.at(0).getInt());
    // An answer that comes through another view leaves the query open for its own view.
    if (args.size() >= 3 && it != pending().end() && it->second.view == v->id) {
        Pending p = it->second;
        // Copied and erased before the reply, so a second answer with the same id finds nothing.
        pending().erase(it);
        // Success may come as a boolean or as an integer: true and 1 both give ok, false and 0 do
        // not.
        bindings_reply(p.reply, p.context, answer(args.at(1).getBool() || args.at(1).getInt(), args.at(2)));
    }
    return true;
}

// Ends the view's open queries with an error. The script's sendQuery ignores a rejected post, so
// neither onSuccess nor onFailure runs for them.
void forget(View *v)
{
    for (auto it = pending().begin(); it != pending().end();) {
        if (it->second.view == v->id) {
            webkit_script_message_reply_return_error_message(it->second.reply, "gone");
            webkit_script_message_reply_unref(it->second.reply);
            g_object_unref(it->second.context);
            // erase gives the next entry, so the loop steps forward itself only in the other
            // branch.
            it = pending().erase(it);
        } else {
            ++it;
        }
    }
}

// The text uses plain and channel without defining them, so whatever wraps it must have them in
// scope. Handlers are filtered into a new array before they run, so one that removes handlers does
// not disturb the current round, and one that throws does not stop the rest. OnAnything with
// ['foo', 1, 2] calls each handler named foo with (1, 2).
std::string script()
{
    return R"JS(//# sourceURL=VekAPI/javascript
var handlers = [];
function bad(text) { throw new Error(text); }
function isObject(o) { return (typeof o === 'object' && o !== null) || typeof o === 'function'; }
function table(pairs) {
  var o = {};
  pairs.forEach(function (p) { Object.defineProperty(o, p[0], {value: p[1], enumerable: true}); });
  return o;
}
var api = {};
Object.defineProperty(window, 'VekAPI', {value: api, enumerable: true});
Object.defineProperty(api, 'MESSAGE_TYPES', {value: table([['ALL', 'all'], ['BANG', 'bang'], ['DICT', 'dict'],
  ['NUMBER', 'number'], ['LIST', 'list']]), enumerable: true});
Object.defineProperty(api, 'POST_LEVELS', {value: table([['ERROR', 'error'], ['INFO', 'info'], ['WARN', 'warn']]),
  enumerable: true});
api.addHandler = function (name, f) {
  if (arguments.length < 2 || typeof name !== 'string' || typeof f !== 'function')
    bad('bad arguments for addHandler call');
  handlers.push({name: name, f: f});
};
api.addHandlers = function (o) {
  if (arguments.length < 1 || !isObject(o)) bad('bad argument for addHandlers call');
  Object.keys(o).forEach(function (k) { if (typeof o[k] === 'function') handlers.push({name: k, f: o[k]}); });
};
function remove(name, f) {
  handlers = handlers.filter(function (h) { return h.name !== name || (f !== undefined && h.f !== f); });
}
api.removeHandler = function (name, f) {
  if (arguments.length < 2 || typeof name !== 'string' || typeof f !== 'function')
    bad('bad arguments for removeHandler call');
  remove(name, f);
};
api.removeHandlers = function (name) {
  if (arguments.length === 0) handlers = [];
  else if (typeof name === 'string') remove(name);
  else bad('bad argument for removeHandlers call');
};
api.sendQuery = function (q) {
  if (arguments.length < 1 || !isObject(q)) bad('sendQuery: unexpected argument');
  var request = typeof q.request === 'string' ? q.request : '', args;
  try { args = plain(q.args); } catch (e) { args = null; }
  channel.post({op: 'query', request: request, args: args === undefined ? null : args}).then(function (r) {
    var f = r.ok ? q.onSuccess : q.onFailure;
    if (typeof f === 'function') try { f.call(undefined, r.value); } catch (e) {}
  }, function () {});
};
channel.listen(function (name, args) {
  if (name !== 'OnAnything' || !Array.isArray(args) || !args.length) return;
  var matching = handlers.filter(function (h) { return h.name === args[0]; });
  matching.forEach(function (h) { try { h.f.apply(undefined, args.slice(1)); } catch (e) {} });
});
window.sendQuery = function (request, persistent, args) {
  if (!Array.isArray(args)) args = [args];
  return new Promise(function (resolve, reject) {
    window.VekAPI.sendQuery({request: request, persistent: persistent, args: args, onSuccess: resolve, onFailure: reject});
  });
};
function query(request) {
  return function () { return sendQuery(request, false, Array.prototype.slice.call(arguments)); };
}
api.outlet = query('outlet');
api.outletBang = function () { return sendQuery('outlet', false, [api.MESSAGE_TYPES.BANG]); };
api.post = query('post');
api.error = query('error');
api.warn = query('warn');
api.getDict = function (name) { return sendQuery('getDict', false, name); };
api.setDict = function (name, content) { return sendQuery('setDict', false, [name, content]); };
api.updateDict = function () { return Promise.reject('updateDict not supported yet!'); };
)JS";
}

const Binding binding = {"vekapi", script, page, process, forget};

} // namespace

// The object is static, so the reference stays valid for the whole run.
const Binding &vekapi_binding() { return binding; }

} // namespace vekhelper
