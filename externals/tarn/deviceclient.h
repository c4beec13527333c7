/* What the box objects that talk to the host device share: finding the
 * device of their own patcher, addressed requests, and replies deferred to
 * the main thread as two string objects. */
#ifndef VEK_EXTERNALS_TARN_DEVICECLIENT_H
#define VEK_EXTERNALS_TARN_DEVICECLIENT_H
#include "externals/tarn/hostcalls.h"
#include "externals/tarn/tarnapi.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kAddressSize = 256;

inline bool known(symbol *s) { return s && *s->name; }

/* A request's id text. */
inline std::string number_text(t_atom_long n) { return std::to_string((long long)n); }

/* Finds the device of x's own patcher and attaches to it; once the device
 * is ready, *boxpath becomes x's box path. True when both are known. */
inline bool find_device(object *x, object **device, symbol **boxpath)
{
    if (!*device) {
        void *p = nullptr, *found = nullptr;
        if (object_obex_lookup(x, gensym("#P"), &p) != VEK_ERR_NONE || !p ||
            object_obex_lookup(p, gensym("##plugdevice##"), &found) != VEK_ERR_NONE || !found)
            return false;
        *device = (object *)found;
        object_attach_byptr_register(x, found, gensym("nobox"));
    }
    if (known(*boxpath))
        return true;
    if (!object_attr_getlong(*device, gensym("ready")))
        return false;
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) == VEK_ERR_NONE && box)
        if (symbol *path = jbox_get_boxpath(box))
            *boxpath = path;
    return known(*boxpath);
}

/* A notification from x's device: false when the sender is not the device;
 * "free" detaches x and forgets the device. */
inline bool device_notice(object *x, object **device, symbol *msg, void *sender)
{
    if (!*device || sender != *device)
        return false;
    if (msg == gensym("free")) {
        object_detach_byptr(x, *device);
        *device = nullptr;
    }
    return true;
}

/* "api_handlemessage" to the device at "<box path>" or "<box path> <key>".
 * An address beyond its 256 bytes is refused with an error. */
inline void send_request(object *from, object *device, symbol *boxpath, const char *key, const char *command,
                  const char *text)
{
    char address[kAddressSize];
    const int n = key ? std::snprintf(address, sizeof address, "%s %s", boxpath->name, key)
                      : std::snprintf(address, sizeof address, "%s", boxpath->name);
    if (n < 0 || (size_t)n >= sizeof address) {
        object_error(from, "box path too long for the device (%d bytes, at most %d)", n, (int)kAddressSize - 1);
        return;
    }
    atom a[3];
    atom_setsym(a, gensym(address));
    atom_setsym(a + 1, gensym(command ? command : ""));
    _string *s = string_new(text ? text : "");
    atom_setobj(a + 2, s);
    object_method_typed(device, gensym("api_handlemessage"), 3, a, nullptr);
    object_free(s);
}

/* The reply name and its value turned into message text, as two string
 * objects, to fn on the main thread. */
inline void defer_reply(object *x, method fn, const char *name, const char *text)
{
    char *converted = tarn_api_restring_fromtarn(text ? text : "");
    atom a[2];
    atom_setobj(a, string_new(name));
    atom_setobj(a + 1, string_new(converted ? converted : ""));
    sysmem_freeptr(converted);
    defer(x, fn, nullptr, 2, a);
}

/* A deferred reply: its name, its text and the text's atoms. Frees the
 * string objects of the record. */
struct reply {
    _string *name, *text;
    long ac = 0;
    atom *av = nullptr;
    reply(long argc, atom *argv)
        : name(argc > 0 ? (_string *)atom_getobj(argv) : nullptr),
          text(argc > 1 ? (_string *)atom_getobj(argv + 1) : nullptr)
    {
        if (text && atom_setparse(&ac, &av, string_getptr(text)) != VEK_ERR_NONE)
            ac = 0;
    }
    ~reply()
    {
        sysmem_freeptr(av);
        if (name)
            object_free(name);
        if (text)
            object_free(text);
    }
    reply(const reply &) = delete;
    reply &operator=(const reply &) = delete;
    bool is(const char *s) const { return name && !std::strcmp(string_getptr(name), s); }
    const char *value() const { return text ? string_getptr(text) : ""; }
};

} // namespace
#endif
