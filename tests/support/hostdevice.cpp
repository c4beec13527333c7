// The host stand-ins of hostdevice.h.
#include "tests/support/hostdevice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ptest {

namespace {

// Plays the host's side of the conversation with a device patcher, so tests can script the answers
// and read back the traffic. register_host_classes puts the classes in the "nobox" namespace, and
// the two new_host functions call it themselves before they allocate an object and fill its
// containers. Incoming notices and requests become lines of text in the object's told list. A
// request through api_handlemessage may also be answered from the replies table, with the answer
// delivered to a client object before the call returns.
vekclass *s_interface_class;
bool s_registered;

// A null list turns recording off, so handlers can call this without a check of their own.
void note(std::vector<std::string> *told, std::string text)
{
    if (told)
        told->push_back(std::move(text));
}

// Builds nothing: a usable device comes from new_host_device, which allocates the object directly
// and then makes its containers.
void *device_new() { return nullptr; }
// The device owns its four containers and the proxy it made. The client and the objects listed in
// clients are only pointed at, so they are left alone here.
void device_free(HostDevice *x)
{
    delete x->told;
    delete x->replies;
    delete x->clients;
    delete x->current;
    if (x->miditoolproxy)
        object_free(x->miditoolproxy);
}

// The text form serves both the told lines and the keys looked up in replies, so a test has to
// write its keys the same way.
std::string text_of(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_SYM:
        return atom_getsym(a)->name;
    case ATOM_LONG:
        return std::to_string(atom_getlong(a));
    case ATOM_FLOAT: {
        // %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", while 1.0
        // gives "1", the same text as the long 1.
        char t[64];
        std::snprintf(t, sizeof t, "%g", atom_getfloat(a));
        return t;
    }
    case ATOM_OBJ:
        // Only string objects have a text to show; a null or any other object falls through to the
        // fixed placeholder.
        if (object *o = atom_getobj(a))
            if (object_classname(o) == gensym("string"))
                return string_getptr((_string *)o);
        return "<object>";
    default:
        return "?";
    }
}

// Joins with single spaces: selector "focus" with the atoms 3 and 0.5 gives "focus 3 0.5", and
// with no atoms just "focus".
std::string line_of(const char *selector, long argc, const atom *argv)
{
    std::string line = selector;
    for (long i = 0; i < argc; i++)
        line += " " + text_of(argv + i);
    return line;
}

t_vek_err api_handlemessage(HostDevice *x, symbol *s, long argc, atom *argv, atom *)
{
    // Noted before any early return, so requests that get no answer still show up in told.
    if (x->told)
        x->told->push_back(line_of(s->name, argc, argv));
    if (argc < 2 || !x->replies)
        return VEK_ERR_NONE;
    const std::string address = text_of(argv), command = text_of(argv + 1);
    const std::string text = argc > 2 ? text_of(argv + 2) : "";
    // Without a space, find gives npos and substr takes the whole address as the path. With "p1
    // out" the path is "p1", and "out" is used further down as the extension key.
    const size_t space = address.find(' ');
    const std::string path = address.substr(0, space);
    // Stored before the lookup, so even the reply to this very request is searched under the new
    // id.
    if (command == "obj_set_id")
        (*x->current)[path] = text;
    // The reply for "<current id>:command text", "command text", or the
    // command alone.
    const std::string full = text.empty() ? command : command + " " + text;
    // The most specific key wins. With current id "5", command "get" and text "value", the tries
    // are "5:get value", "get value" and "get". An id of "0" counts as no object, so the first try
    // is skipped.
    auto it = x->replies->end();
    const auto id = x->current->find(path);
    if (id != x->current->end() && id->second != "0")
        it = x->replies->find(id->second + ":" + full);
    // Each try runs only while nothing has been found, which keeps an earlier match from being
    // replaced by a more general one.
    for (const std::string &key : {full, command})
        if (it == x->replies->end())
            it = x->replies->find(key);
    if (it == x->replies->end())
        return VEK_ERR_NONE;
    const auto named = x->clients->find(path);
    object *to = named != x->clients->end() ? named->second : x->client;
    // "<path> <key>" addresses the client's extension entry under key.
    if (to && space != std::string::npos) {
        // A failed lookup leaves a null target, so the reply is dropped and does not go to the
        // client itself.
        void *entry = nullptr;
        if (object_obex_lookup(to, gensym(address.substr(space + 1).c_str()), &entry) != VEK_ERR_NONE)
            entry = nullptr;
        to = (object *)entry;
    }
    if (!to)
        return VEK_ERR_NONE;
    // The call is synchronous, so the receiver may send another request from inside it. The two
    // strings belong to the entry in replies, which therefore has to stay in place until the call
    // returns.
    if (auto reply = (long (*)(object *, const char *, const char *))zgetfn(to, gensym("api_sendmessage")))
        reply(to, it->second.first.c_str(), it->second.second.c_str());
    return VEK_ERR_NONE;
}

t_vek_err noted(HostDevice *x, symbol *s, long argc, atom *argv, atom *)
{
    if (x->told)
        x->told->push_back(line_of(s->name, argc, argv));
    return VEK_ERR_NONE;
}

// Noted, then passed to the MIDI tool proxy as the proxy's own message.
t_vek_err to_miditoolproxy(HostDevice *x, symbol *s, long argc, atom *argv, atom *rv)
{
    noted(x, s, argc, argv, rv);
    const bool registering = std::string(s->name) == "miditool_in_register";
    if (!x->miditoolproxy && registering)
        x->miditoolproxy = (object *)object_new(gensym("nobox"), gensym("tarn.miditool.in.proxy"));
    if (x->miditoolproxy)
        object_method_typed(x->miditoolproxy, gensym(registering ? "register_external" : "deregister_external"), argc,
                            argv, nullptr);
    return VEK_ERR_NONE;
}

t_vek_err answer_long(atom *rv, t_atom_long v)
{
    atom_setlong(rv, v);
    return VEK_ERR_NONE;
}

t_vek_err getdevicestate(HostDevice *x, symbol *, long, atom *, atom *rv) { return answer_long(rv, x->devicestate); }
t_vek_err getparameterstate(HostDevice *x, symbol *, long, atom *, atom *rv)
{
    return answer_long(rv, x->parameterstate);
}
t_vek_err getparamvalue(HostDevice *x, symbol *, long, atom *, atom *rv)
{
    atom_setfloat(rv, x->manualvalue);
    return VEK_ERR_NONE;
}

// Either pointer may be null when the caller wants just the other value.
void getlearningcolor(HostDevice *x, _jrgba *colour, t_int32 *mode)
{
    if (colour)
        *colour = x->learningcolor;
    if (mode)
        *mode = x->learningmode;
}

void begingesture(HostDevice *x) { note(x->told, "begingesture"); }
void blob_changed(HostDevice *x) { note(x->told, "blob_changed"); }
void deviceselected(HostDevice *x) { note(x->told, "deviceselected"); }
void bankschanged(HostDevice *x) { note(x->told, "bankschanged"); }
void focus(HostDevice *x, long index) { note(x->told, "focus " + std::to_string(index)); }
void fileref_changed(HostDevice *x, symbol *name, symbol *path)
{
    note(x->told, std::string("fileref_changed ") + name->name + " " + path->name);
}

/* Two items, the second checked, for any automatable index. */
void contextmenu_items(HostDevice *x, long index, long *count, symbol **items, const char **shortcuts, char *checks)
{
    note(x->told, "contextmenu_items " + std::to_string(index));
    *count = 2;
    // The caller supplies all three arrays, each with room for at least two entries.
    items[0] = gensym("Show Automation");
    items[1] = gensym("---");
    shortcuts[0] = shortcuts[1] = nullptr;
    checks[0] = 0;
    checks[1] = 1;
}

void contextmenu_action(HostDevice *x, long index, long item)
{
    note(x->told, "contextmenu_action " + std::to_string(index) + " " + std::to_string(item));
}

/* "write" 1 count records: each taken while there is room, kept whole and
 * noted as "write <time> <index> <value>" (when the double notes at all);
 * answers how many were taken. */
void *interface_write(HostInterface *x, long, long count, void *records)
{
    // With capacity 16 and a count of 20, 16 records are taken and 16 is returned; the next call
    // returns 0 until a test raises capacity again. Null records use up capacity too and are noted
    // as zeros.
    long taken = 0;
    for (long i = 0; i < count && x->capacity > 0; i++, taken++) {
        x->capacity--;
        const char *record = records ? (const char *)records + i * x->recordsize : nullptr;
        double time = 0;
        int64_t index = 0;
        float value = 0;
        if (record) {
            // A record holds the time at byte 0, the index at byte 8 and the value at byte 16, so
            // recordsize must be at least 20. Copying with memcpy avoids any demand on the
            // alignment of the caller's buffer.
            std::memcpy(&time, record, sizeof time);
            std::memcpy(&index, record + 8, sizeof index);
            std::memcpy(&value, record + 16, sizeof value);
            if (x->records)
                x->records->emplace_back(record, (size_t)x->recordsize);
        }
        if (!x->told)
            continue;
        char text[128];
        std::snprintf(text, sizeof text, "write %g %lld %g", time, (long long)index, (double)value);
        note(x->told, text);
    }
    // The count travels in the pointer-sized return value; it is not an address.
    return (void *)(t_ptr_int)taken;
}
// The interface hands itself out as automation output and as audio buffer, so "write" and
// "server_getschedtime" arrive at the same object that the test holds.
void *interface_automationoutput(HostInterface *x) { return x; }
void *interface_audiobuffer(HostInterface *x) { return x; }
// The time goes out through the pointer; the return value is always null.
void *interface_schedtime(HostInterface *x, double *time)
{
    if (time)
        *time = x->schedtime;
    return nullptr;
}
void interface_free(HostInterface *x)
{
    delete x->told;
    delete x->records;
}

vekclass *device_class(const char *name)
{
    vekclass *c = class_new(name, (method)device_new, (method)device_free, sizeof(HostDevice), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(HostDevice, name)));
    class_addmethod(c, (method)getdevicestate, "getdevicestate", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)getparameterstate, "getparameterstate", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)getparamvalue, "getparamvalue_typemanual", ATOM_GIMMEBACK, 0);
    // These handlers take C pointers or several plain values, so their argument lists must match
    // what callers pass; the casts to method hide any mismatch from the compiler.
    for (auto [fn, sel] : {std::pair<method, const char *>{(method)getlearningcolor, "getlearningcolor"},
                           {(method)contextmenu_items, "contextmenu_items"},
                           {(method)contextmenu_action, "contextmenu_action"},
                           {(method)fileref_changed, "fileref_changed"}})
        class_addmethod(c, fn, sel, ATOM_CANT, 0);
    for (auto [fn, sel] : {std::pair<method, const char *>{(method)begingesture, "begingesture"},
                           {(method)blob_changed, "blob_changed"},
                           {(method)deviceselected, "deviceselected"},
                           {(method)bankschanged, "bankschanged"}})
        class_addmethod(c, fn, sel, 0);
    class_addmethod(c, (method)focus, "focus", ATOM_LONG, 0);
    class_addattr(c, attr_offset_new("ready", gensym("long"), 0, nullptr, nullptr, (long)offsetof(HostDevice, ready)));
    class_addmethod(c, (method)api_handlemessage, "api_handlemessage", ATOM_GIMMEBACK, 0);
    for (const char *sel : {"set_modulation_depth", "miditool_out", "miditool_patchstate_changed"})
        class_addmethod(c, (method)noted, sel, ATOM_GIMMEBACK, 0);
    for (const char *sel : {"miditool_in_register", "miditool_in_deregister"})
        class_addmethod(c, (method)to_miditoolproxy, sel, ATOM_GIMMEBACK, 0);
    class_register(gensym("nobox"), c);
    return c;
}

} // namespace

void register_host_classes()
{
    if (s_registered)
        return;
    s_registered = true;
    // The three device classes differ only in name and share one layout and one set of handlers.
    for (const char *name : {"tarnowner", "vft_device", "vektilde_plugdevice"})
        device_class(name);
    vekclass *c = class_new("pluginterface", nullptr, (method)interface_free, sizeof(HostInterface), nullptr,
                            ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(HostInterface, plugcontext)));
    class_addmethod(c, (method)interface_write, "write", ATOM_CANT, 0);
    class_addmethod(c, (method)interface_automationoutput, "automationoutput", ATOM_CANT, 0);
    class_addmethod(c, (method)interface_audiobuffer, "audiobuffer", ATOM_CANT, 0);
    class_addmethod(c, (method)interface_schedtime, "server_getschedtime", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_interface_class = c;
}

// Returns null when no class of that name is found. The name must be one of the three device
// classes, since the result is treated as a HostDevice.
HostDevice *new_host_device(const char *classname)
{
    register_host_classes();
    vekclass *c = class_findbyname(gensym("nobox"), gensym(classname));
    auto *x = c ? (HostDevice *)object_alloc(c) : nullptr;
    if (x) {
        x->name = gensym("Device");
        // The four containers belong together: api_handlemessage checks only replies before it
        // also uses current and clients.
        x->told = new std::vector<std::string>();
        x->replies = new std::map<std::string, std::pair<std::string, std::string>>();
        x->clients = new std::map<std::string, object *>();
        x->current = new std::map<std::string, std::string>();
    }
    return x;
}

HostInterface *new_host_interface(long plugcontext)
{
    register_host_classes();
    auto *x = (HostInterface *)object_alloc(s_interface_class);
    x->plugcontext = plugcontext;
    // Sixteen records fit by default; a test can set a smaller capacity to see a write that is
    // only partly taken.
    x->capacity = 16;
    x->told = new std::vector<std::string>();
    x->records = new std::vector<std::string>();
    x->recordsize = 40;
    return x;
}

void host_device_notify(HostDevice *x, const char *message) { object_notify(x, gensym(message), nullptr); }

} // namespace ptest
