/* The framed JSON connection to the process manager or a child's control
 * socket, over the local-socket transport "tcpconnection".
 *
 * Threads: connect() starts a connect thread that retries every 500 ms
 * while active, then a reader thread that reads frames and calls the
 * message callback. Writes are serialised so that frames never interleave.
 * disconnect() clears the active flag first, shuts the transport down (the
 * blocked reader wakes) and joins both threads unless called on them. */
#include "externals/veknode/bridge.h"
#include "externals/veknode/frame.h"
#include "kernel/data/json.h"

namespace veknode {

namespace {

symbol *S(const char *s) { return gensym(s); }

std::string write_json(bool dict, void *what)
{
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return {};
    object_attr_setlong(w, S("format"), 0);
    std::string out;
    t_handle h = nullptr;
    if ((dict ? jsonwriter_writedictionary(w, (_dictionary *)what) : jsonwriter_writeatomarray(w, (_atomarray *)what)) == 0 &&
        jsonwriter_getoutput(w, &h) == 0 && h && *h)
        out = *h;
    object_free(w);
    return out;
}

long transport_read(void *arg, char *buffer, long count)
{
    return (long)(t_ptr_int)object_method(arg, S("read"), buffer, (void *)(t_ptr_int)count);
}

}

std::string dict_to_json(_dictionary *d) { return write_json(true, d); }
std::string atomarray_to_json(_atomarray *a) { return write_json(false, a); }

_dictionary *json_to_dict(const std::string &text)
{
    _jsonreader *r = jsonreader_new();
    if (!r)
        return nullptr;
    atom result;
    atom_setobj(&result, nullptr);
    _dictionary *d = nullptr;
    if (jsonreader_parse_len(r, text.c_str(), (long)text.size(), &result) == 0 && atom_gettype(&result) == ATOM_OBJ) {
        object *o = atom_getobj(&result);
        if (o && object_classname(o) == S("dictionary"))
            d = (_dictionary *)o;
        else if (o)
            object_free(o);
    }
    object_free(r);
    return d;
}

symbol *entry_sym(_dictionary *d, const char *key)
{
    atom a;
    if (!d || dictionary_getatom(d, S(key), &a) != 0)
        return nullptr;
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) && object_classname(atom_getobj(&a)) == S("string"))
        return gensym(string_getptr((_string *)atom_getobj(&a)));
    return nullptr;
}

bool entry_long(_dictionary *d, const char *key, t_atom_long *v)
{
    atom a;
    if (!d || dictionary_getatom(d, S(key), &a) != 0)
        return false;
    if (atom_gettype(&a) != ATOM_LONG && atom_gettype(&a) != ATOM_FLOAT)
        return false;
    *v = atom_getlong(&a);
    return true;
}

_dictionary *entry_dict(_dictionary *d, const char *key)
{
    object *o = nullptr;
    if (!d || dictionary_getdictionary(d, S(key), &o) != 0)
        return nullptr;
    return (_dictionary *)o;
}

Connection::Connection(symbol *path, bool reconnect, StatusFn status, MessageFn message)
    : path_(path), reconnect_(reconnect), status_(std::move(status)), message_(std::move(message))
{
    transport_ = (object *)object_new(S("nobox"), S("tcpconnection"));
    if (transport_)
        object_attr_setchar(transport_, S("wantsprefix"), 0);
}

Connection::~Connection()
{
    disconnect();
    while (pending_)
        systhread_sleep(1);
    if (transport_)
        object_free(transport_);
}

bool Connection::transport_connected()
{
    return transport_ && object_method(transport_, S("isconnected")) != nullptr;
}

bool Connection::isconnected() { return connected_ && transport_connected(); }

void Connection::connect()
{
    std::lock_guard<std::mutex> guard(state_);
    if (!transport_)
        return;
    if (connector_.joinable())
        connector_.join();
    if (reader_.joinable())
        reader_.join();
    connected_ = false;
    active_ = true;
    if (!transport_connected())
        connector_ = std::thread([this] { connect_loop(); });
}

void Connection::connect_loop()
{
    if (status_)
        status_(this, S("connecting"));
    while (active_) {
        if (object_method(transport_, S("connect"), path_) == nullptr)
            break;
        for (int i = 0; i < 50 && active_; i++)
            systhread_sleep(10);
    }
    if (active_ && transport_connected()) {
        connected_ = true;
        reader_ = std::thread([this] { read_loop(); });
        if (status_)
            status_(this, S("connected"));
    } else if (status_) {
        status_(this, S("disconnected"));
    }
}

void Connection::read_loop()
{
    int retries = 0;
    std::string text;
    while (active_) {
        int got = frame_read(transport_read, transport_, text);
        if (got < 0) {
            object_error(nullptr, "veknode: a peer sent a frame of more than %u bytes: connection closed", kMaxFrame);
            break;
        }
        if (got == 0) {
            if (retries < 4 && active_ && transport_connected()) {
                retries++;
                systhread_sleep(10);
                continue;
            }
            break;
        }
        retries = 0;
        _dictionary *d = json_to_dict(text);
        symbol *type = entry_sym(d, "type"), *uid = entry_sym(d, "uid");
        if (!type)
            object_warn(nullptr, "Received badly formatted response from node process manager (missing type)");
        else if (!uid)
            object_warn(nullptr, "Received badly formatted response from node process manager (missing uid)");
        else if (message_) {
            t_atom_long status = 0;
            entry_long(d, "status", &status);
            _dictionary *payload = entry_dict(d, "payload");
            _dictionary *empty = payload ? nullptr : dictionary_new();
            message_(this, type, uid, (long)status, payload ? payload : empty);
            if (empty)
                object_free(empty);
        }
        if (d)
            object_free(d);
    }
    connected_ = false;
    if (stopping_)
        return;
    if (status_)
        status_(this, S("disconnected"));
    if (active_ && reconnect_) {
        /* a new connect thread; this one ends */
        pending_++;
        std::thread([this] {
            std::lock_guard<std::mutex> guard(state_);
            struct done {
                std::atomic<int> &n;
                ~done() { n--; }
            } leave{pending_};
            if (!active_ || stopping_)
                return;
            if (reader_.joinable())
                reader_.join();
            if (connector_.joinable())
                connector_.join();
            object_method(transport_, S("disconnect"));
            connector_ = std::thread([this] { connect_loop(); });
        }).detach();
    }
}

void Connection::disconnect()
{
    std::lock_guard<std::mutex> guard(state_);
    stopping_ = true;
    active_ = false;
    if (transport_)
        object_method(transport_, S("disconnect"));
    const auto self = std::this_thread::get_id();
    if (connector_.joinable()) {
        if (connector_.get_id() == self)
            connector_.detach();
        else
            connector_.join();
    }
    if (transport_)
        object_method(transport_, S("disconnect"));
    if (reader_.joinable()) {
        if (reader_.get_id() == self)
            reader_.detach();
        else
            reader_.join();
    }
    connected_ = false;
    stopping_ = false;
}

long Connection::write_dict(_dictionary *d)
{
    std::string text = dict_to_json(d);
    if (text.empty() || !transport_)
        return -1;
    std::string block = frame_encode(text);
    if (block.empty())
        return -1;
    std::lock_guard<std::mutex> guard(write_);
    long n = (long)(t_ptr_int)object_method(transport_, S("write"), block.data(), (void *)(t_ptr_int)block.size());
    return n == (long)block.size() ? 0 : -1;
}

long Connection::send_message(symbol *type, _dictionary *payload)
{
    _dictionary *env = dictionary_new();
    dictionary_appendstring(env, S("type"), type->name);
    dictionary_appendstring(env, S("uid"), symbol_unique()->name);
    dictionary_appenddictionary(env, S("payload"), (object *)payload);
    long r = write_dict(env);
    object_free(env);
    return r;
}

long Connection::send_response(symbol *type, symbol *uid, long status, _dictionary *payload)
{
    _dictionary *env = dictionary_new();
    dictionary_appendstring(env, S("type"), type->name);
    dictionary_appendstring(env, S("uid"), uid->name);
    dictionary_appendlong(env, S("status"), status);
    dictionary_appenddictionary(env, S("payload"), (object *)payload);
    long r = write_dict(env);
    object_free(env);
    return r;
}

}
