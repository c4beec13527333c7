/* tarn.routing: shows and changes the host's routing of one of the device's
 * ports. The box observes the port list of its port class through the
 * device; for the chosen entry a port info object observes the available
 * routing types and channels and reads the current ones, each through an
 * observer: a named answer point in the box's extension store that the
 * device addresses as "<box path> <name>". Replies are deferred to the main
 * thread; requests made there are answered before the request returns. */
#include "externals/tarn/deviceclient.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts one port's routing out of the box and changes it on request. routing_setup gets the
// device's id and observes its port list; the reply makes an info object for the entry at index.
// That object observes the available lists, reads the current values and notifies the box, which
// sends them out. In the other direction, "type" and "channel" go through the box to the info
// object, which writes the chosen element and reads the value back. mode is set before a request,
// picks its answer point and tells the handler what a reply is about, so code that borrows it puts
// it back.
enum { kModePlain = 0, kModePath = 1, kModePorts = 2, kModeFreeing = 3 };
// These are also the indexes into t_info::observers, so they must stay within 0 to 2.
enum { kInfoProperty = 0, kInfoTypes = 1, kInfoChannels = 2 };
// Says what the property request under way is about; info_handle takes the property's name from it
// when the reply comes.
enum { kKindNone = 0, kKindId = 1, kKindType = 2, kKindChannel = 3, kKindNoneDefault = 4 };
// Indexed by portclass. The names in port_class_of must stay in the same order.
const char *const kPortProperties[] = {"audio_inputs", "audio_outputs", "midi_inputs", "midi_outputs"};
const char kPortObserver[] = "tarn_routing_obs_port";

// Keeps no reply itself: it passes what it gets to its owner along with mode, by which the owner
// tells its answer points apart.
struct t_observer {
    object ob;
    object *owner;
    symbol *name;
    t_atom_long mode;
};

struct t_routing;

// Serves one port id and is replaced when the port list arrives again or the box rebuilds. types
// and channels are registered dictionaries that this object has to release.
struct t_info {
    object ob;
    t_routing *owner;
    object *device;
    t_int32 mode;
    t_int32 kind;
    t_atom_long id;
    symbol *boxpath;
    _dictionary *types, *channels;
    t_observer *observers[3];
    qelem *refresh;
};

// types and channels are the box's own copies of the lists, separate from the dictionaries in
// info. boxpath is the empty symbol until the device is found.
struct t_routing {
    object ob;
    object *device;
    t_atom_long pathid;
    t_info *info;
    outlet *out[5];
    t_int32 mode;
    t_int32 portclass;
    t_atom_long count;
    t_atom_long index;
    _atomarray *channels, *types;
    symbol *boxpath;
    char freeing;
};

vekclass *s_box, *s_info, *s_observer;

/* ---- observers ---- */

t_observer *observer_new(object *owner, t_atom_long mode)
{
    auto *o = (t_observer *)object_alloc(s_observer);
    if (!o)
        return nullptr;
    o->owner = owner;
    o->mode = mode;
    // The unique part keeps the answer points of different info objects apart, as they go into
    // their box's store by this name.
    o->name = gensym((std::string("tarn_routing_") + symbol_unique()->name).c_str());
    return o;
}

long observer_api_sendmessage(t_observer *o, const char *name, const char *text)
{
    return (long)(t_ptr_int)object_method(o->owner, gensym("sendmessage_fromobserver"), (void *)(t_ptr_int)o->mode,
                                          (void *)name, (void *)text);
}

/* The device drops its observation through this observer. */
void observer_free(t_observer *o)
{
    // These calls return through the owner to its request function, which looks for this observer
    // again. It must therefore still be in the owner's slot or store while it is being freed, or a
    // new one would be made in its place.
    for (const char *command : {"obj_set_id", "obs_set_id"})
        object_method(o->owner, gensym("handlemessage_fromobserver"), (void *)(t_ptr_int)o->mode, (void *)command,
                      (void *)"0");
    object_method(o->owner, gensym("handlemessage_fromobserver"), (void *)(t_ptr_int)o->mode, (void *)"free",
                  (void *)"");
}

t_vek_err observer_getuniqueid(t_observer *o, void *, long *ac, atom **av)
{
    return atom_answer_sym(ac, av, o->name);
}

/* ---- port info ---- */

void info_request(t_info *x, const char *command, const char *text)
{
    if (!x->device || !known(x->boxpath) || x->mode < 0 || x->mode > 2)
        return;
    t_observer *&o = x->observers[x->mode];
    // Made on first use and kept in the slot, so later requests in this mode go out under the same
    // name.
    if (!o && !(o = observer_new((object *)x, x->mode)))
        return;
    void *stored = nullptr;
    // Stored with the box and not with the info object, because the device addresses it through
    // the box's path. The reference flag leaves the freeing to info_free.
    if (object_obex_lookup(x->owner, o->name, &stored) != VEK_ERR_NONE || stored != o)
        object_obex_storeflags(x->owner, o->name, o, OBEX_STORE_REFERENCE);
    send_request((object *)x->owner, x->device, x->boxpath, o->name->name, command, text);
}

// Null for the kinds whose reply is no dictionary; info_handle then passes the reply on as text.
const char *current_property(t_int32 kind)
{
    return kind == kKindChannel ? "routing_channel" : kind == kKindType ? "routing_type" : nullptr;
}

// Leaves mode and kind changed, so info_refresh and info_choose save and restore them around it.
void info_read_current(t_info *x, t_int32 kind)
{
    x->mode = kInfoProperty;
    x->kind = kind;
    info_request(x, "obj_get", current_property(kind));
}

// Set off by a new list: the place of the current entry can be different in it, so both values are
// read again.
void info_refresh(t_info *x)
{
    const t_int32 mode = x->mode, kind = x->kind;
    info_read_current(x, kKindChannel);
    info_read_current(x, kKindType);
    x->mode = mode;
    x->kind = kind;
}

void info_handle(t_info *x, symbol *, long argc, atom *argv)
{
    reply r(argc, argv);
    if (r.ac < 1)
        return;
    if ((x->mode == kInfoTypes || x->mode == kInfoChannels) && r.is("obs_dict_val")) {
        _dictionary *d = nullptr;
        symbol *name = nullptr;
        if (tarn_api_dictionary_fromstring(r.value(), &d, &name) != 0 || !d)
            return;
        _dictionary *&slot = x->mode == kInfoTypes ? x->types : x->channels;
        // The old dictionary goes only once the new one is in hand, so a reply that cannot be
        // parsed leaves the last list usable.
        if (slot)
            dictobj_release(slot);
        slot = d;
        object_notify(x, gensym(x->mode == kInfoTypes ? "available_routing_types" : "available_routing_channels"), d);
        qelem_set(x->refresh);
    } else if (x->mode == kInfoProperty && r.is("obj_prop_val")) {
        if (const char *property = current_property(x->kind)) {
            _dictionary *d = nullptr;
            symbol *name = nullptr;
            if (tarn_api_dictionary_fromstring(r.value(), &d, &name) == 0 && d) {
                object_notify(x, gensym(property), d);
                // Held just for the notification; the box reads the identifier out of it during
                // the call.
                dictobj_release(d);
                return;
            }
        }
        // Reached for a kind without a property name, or when the reply gives no dictionary. The
        // data is text here, so a receiver has to look at the message name before treating it as a
        // dictionary.
        object_notify(x, gensym(x->kind == kKindNoneDefault ? "default_external_routing_channel_is_none" : "unknown"),
                      r.text);
    }
}

long info_sendmessage_fromobserver(t_info *x, long mode, const char *name, const char *text)
{
    if (!name)
        return -1;
    const t_int32 saved = x->mode;
    // Lends the observer's mode to the handler for this call, then puts back the one that a
    // request in progress may be using.
    x->mode = (t_int32)mode;
    defer_reply((object *)x, (method)info_handle, name, text);
    x->mode = saved;
    return 0;
}

void info_handlemessage_fromobserver(t_info *x, long mode, const char *command, const char *text)
{
    // The way an observer sends its last commands: mode leads to its own slot, whichever mode was
    // current.
    const t_int32 saved = x->mode;
    x->mode = (t_int32)mode;
    info_request(x, command, text);
    x->mode = saved;
}

/* One space for each run of white space. */
std::string squeezed(const char *text)
{
    std::string out;
    bool space = false;
    for (const char *c = text; *c; c++) {
        if (charset_isspace((unsigned char)*c)) {
            space = true;
            continue;
        }
        // A space is written only when another character follows and something came before, so "
        // a  b " becomes "a b".
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += *c;
    }
    return out;
}

/* Selects element n of the available types (kind 2) or channels (kind 3). */
void info_choose(t_info *x, t_int32 kind, long n)
{
    // n counts from 0, like the positions routing_report_current puts out.
    _dictionary *d = kind == kKindType ? x->types : x->channels;
    object *list = nullptr;
    // A choice made before the list has come is ignored, as is a negative n.
    if (!d || n < 0 ||
        dictionary_getatomarray(d, gensym(kind == kKindType ? "available_routing_types" : "available_routing_channels"),
                                &list) != VEK_ERR_NONE ||
        !list)
        return;
    atom element;
    if (atomarray_getindex((_atomarray *)list, n, &element) != VEK_ERR_NONE || atom_gettype(&element) != ATOM_OBJ ||
        !atom_getobj(&element) || object_classname(atom_getobj(&element)) != gensym("dictionary"))
        return;
    // The chosen element is sent back whole as text, so the device gets the entry it offered and
    // not just its number or name.
    t_handle json = nullptr;
    if (object_method(atom_getobj(&element), gensym("serializeblob"), &json) || !json)
        return;
    char *quoted = nullptr;
    const long result = tarn_api_enquote_string(*json, &quoted);
    sysmem_freehandle(json);
    if (result != 0)
        return;
    // Gives the property's name, a space and the quoted element, with runs of white space from the
    // serialized text squeezed to one space.
    const std::string request = std::string(current_property(kind)) + " \"" + squeezed(quoted) + "\"";
    sysmem_freeptr(quoted);
    char *block = (char *)sysmem_newptr((long)request.size() + 1);
    if (!block)
        return;
    std::memcpy(block, request.c_str(), request.size() + 1);
    char *text = tarn_api_restring_totarn(block);
    const t_int32 mode = x->mode, saved = x->kind;
    x->mode = kInfoProperty;
    x->kind = kind;
    info_request(x, "obj_set", text);
    sysmem_freeptr(text);
    // Reads the value back, so that the box reports what the device now holds, whether or not it
    // took the request.
    info_read_current(x, kind);
    x->mode = mode;
    x->kind = saved;
}

void info_type(t_info *x, long n) { info_choose(x, kKindType, n); }
void info_channel(t_info *x, long n) { info_choose(x, kKindChannel, n); }

t_info *info_new(t_routing *owner, t_atom_long id)
{
    auto *x = (t_info *)object_alloc(s_info);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->id = id;
    // Path and device are read from the box's attributes, which must be filled in by now; without
    // them info_request sends nothing.
    x->boxpath = object_attr_getsym(owner, gensym("boxpath"));
    x->device = (object *)object_attr_getobj(owner, gensym("device"));
    x->refresh = qelem_new(x, (method)info_refresh);
    // Must precede the requests below, since their replies already notify the box.
    object_attach_byptr_register(owner, x, gensym("nobox"));
    const std::string text = number_text(id);
    const struct {
        t_int32 mode;
        const char *property;
    } observed[] = {{kInfoChannels, "available_routing_channels"}, {kInfoTypes, "available_routing_types"}};
    // The lists are asked for before the current values, because the box can place a current value
    // only in a list it has. The id comes before the property, as it says which object the
    // property belongs to.
    for (const auto &o : observed) {
        x->mode = o.mode;
        info_request(x, "obs_set_id", text.c_str());
        info_request(x, "obs_set_prop", o.property);
    }
    x->mode = kInfoProperty;
    x->kind = kKindId;
    // The property answer point needs an id of its own before "obj_get" has an object to read
    // from.
    info_request(x, "obj_set_id", text.c_str());
    for (t_int32 kind : {kKindChannel, kKindType}) {
        x->kind = kind;
        info_request(x, "obj_get", current_property(kind));
    }
    x->kind = kKindNoneDefault;
    info_request(x, "obj_get", "default_external_routing_channel_is_none");
    x->mode = kInfoProperty;
    x->kind = kKindNone;
    return x;
}

void info_free(t_info *x)
{
    // Goes first, so that no refresh can run on an object whose observers are already gone.
    if (x->refresh)
        qelem_free(x->refresh);
    for (t_observer *&o : x->observers) {
        if (!o)
            continue;
        // Kept because the name is needed after the observer is freed. Slot and store entry are
        // cleared after object_free, since observer_free still sends through them.
        symbol *name = o->name;
        object_free(o);
        o = nullptr;
        object_obex_chuck(x->owner, name);
    }
    for (_dictionary *d : {x->types, x->channels})
        if (d)
            dictobj_release(d);
}

/* ---- the box ---- */

/* The device and the box path, once the device is ready; while freeing
 * only what is already known counts. */
bool routing_verify(t_routing *x)
{
    if (x->device && known(x->boxpath))
        return true;
    return !x->freeing && find_device((object *)x, &x->device, &x->boxpath);
}

void routing_request(t_routing *x, const char *command, const char *text)
{
    if (!routing_verify(x) || !known(x->boxpath))
        return;
    // A null key leaves the box itself as the answer point. The port list has a separate one,
    // whose replies come in with kModePorts through routing_sendmessage_fromobserver.
    const char *key = nullptr;
    if (x->mode == kModePorts) {
        void *o = nullptr;
        // Found under a fixed name, as a box has one port observer; those of the info object go by
        // their unique names.
        if (object_obex_lookup(x, gensym(kPortObserver), &o) != VEK_ERR_NONE || !o) {
            if (!(o = observer_new((object *)x, kModePorts)))
                return;
            object_obex_storeflags(x, gensym(kPortObserver), o, OBEX_STORE_REFERENCE);
        }
        key = kPortObserver;
    } else if (x->mode != kModePlain && x->mode != kModePath && x->mode != kModeFreeing) {
        return;
    }
    send_request((object *)x, x->device, x->boxpath, key, command, text);
}

void routing_setup(t_routing *x)
{
    routing_verify(x);
    // An info object means the box is already set up, so a repeated "deviceready" changes nothing.
    // routing_rebuild frees it first to get past this test.
    if (!x->device || !known(x->boxpath) || x->info)
        return;
    x->mode = kModePlain;
    routing_request(x, "obj_set_id", "0");
    routing_request(x, "obs_set_id", "0");
    routing_request(x, "obs_set_prop", "");
    x->mode = kModePath;
    // The "path_curr_id" reply fills pathid before the next line tests it, which relies on the
    // request being answered before it returns.
    routing_request(x, "path_set_path", "this_device");
    if (x->pathid) {
        x->mode = kModePorts;
        // The port list that comes back leads routing_handle to make the info object.
        routing_request(x, "obs_set_id", number_text(x->pathid).c_str());
        routing_request(x, "obs_set_prop", kPortProperties[x->portclass]);
    }
    x->mode = kModePlain;
}

void routing_free_info(t_routing *x)
{
    if (!x->info)
        return;
    // Detached first, so the box gets no notice from an object that is being freed.
    object_detach_byptr(x, x->info);
    object_free(x->info);
    x->info = nullptr;
}

void routing_rebuild(t_routing *x)
{
    routing_free_info(x);
    routing_setup(x);
}

void routing_handle(t_routing *x, symbol *, long argc, atom *argv)
{
    reply r(argc, argv);
    if (r.ac < 1) {
        if (x->mode == kModePorts && r.is("obs_list_val"))
            for (int o : {3, 2})
                outlet_anything(x->out[o], gensym("<none>"), 0, nullptr);
        return;
    }
    if (r.is("path_curr_id")) {
        x->pathid = atom_getlong(r.av);
    } else if (x->mode == kModePorts && r.is("obs_list_val")) {
        // A port takes two atoms, a word and its id: "id 12 id 15" has 4 atoms and gives a count
        // of 2.
        x->count = r.ac / 2;
        t_atom_long n = 0;
        for (long i = 0; i < r.ac; i++) {
            if (atom_gettype(r.av + i) != ATOM_LONG)
                continue;
            // Counts the integers alone, so the words between them do not shift the position: in
            // "id 12 id 15" index 1 gives 15. With an index past the last port, info stays as it
            // is.
            if (n++ == x->index) {
                // The old object gives up its observers before the new one sets up its own.
                routing_free_info(x);
                x->info = info_new(x, atom_getlong(r.av + i));
                break;
            }
        }
    }
}

long routing_api_sendmessage(t_routing *x, const char *name, const char *text)
{
    if (!name)
        return -1;
    defer_reply((object *)x, (method)routing_handle, name, text);
    return 0;
}

long routing_sendmessage_fromobserver(t_routing *x, long mode, const char *name, const char *text)
{
    // The handler tells the port list from other replies by mode, so the observer's mode has to be
    // in place during the call.
    const t_int32 saved = x->mode;
    x->mode = (t_int32)mode;
    const long result = routing_api_sendmessage(x, name, text);
    x->mode = saved;
    return result;
}

void routing_handlemessage_fromobserver(t_routing *x, long mode, const char *command, const char *text)
{
    const t_int32 saved = x->mode;
    x->mode = (t_int32)mode;
    routing_request(x, command, text);
    x->mode = saved;
}

/* The "display_name"s of the list under key, out of the outlet; then a
 * copy of the list replaces the stored one. */
void routing_take_list(_dictionary *d, symbol *key, outlet *out, _atomarray *&stored)
{
    object *list = nullptr;
    if (!d || dictionary_getatomarray(d, key, &list) != VEK_ERR_NONE || !list)
        return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)list, &ac, &av);
    std::vector<atom> names;
    for (long i = 0; i < ac; i++) {
        object *e = atom_gettype(av + i) == ATOM_OBJ ? atom_getobj(av + i) : nullptr;
        symbol *name = nullptr;
        if (e && object_classname(e) == gensym("dictionary") &&
            dictionary_getsym((_dictionary *)e, gensym("display_name"), &name) == VEK_ERR_NONE && name) {
            names.emplace_back();
            atom_setsym(&names.back(), name);
        }
    }
    // The first name becomes the message and the others its arguments. Nothing goes out when no
    // element has a name.
    if (!names.empty())
        outlet_anything(out, atom_getsym(names.data()), (long)names.size() - 1, names.data() + 1);
    if (stored)
        object_free(stored);
    // A copy, because list belongs to d, which the info object releases when the next one arrives.
    stored = (_atomarray *)object_clone(list);
}

/* The position in list of the element whose "identifier" is that of the
 * sub-dictionary of d under key. */
void routing_report_current(_dictionary *d, symbol *key, _atomarray *list, outlet *out)
{
    object *current = nullptr;
    t_atom_long id = 0;
    if (!d || !list || dictionary_getdictionary(d, key, &current) != VEK_ERR_NONE || !current ||
        dictionary_getlong((_dictionary *)current, gensym("identifier"), &id) != VEK_ERR_NONE)
        return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    for (long i = 0; i < ac; i++) {
        object *e = atom_gettype(av + i) == ATOM_OBJ ? atom_getobj(av + i) : nullptr;
        t_atom_long other = 0;
        if (e && object_classname(e) == gensym("dictionary") &&
            dictionary_getlong((_dictionary *)e, gensym("identifier"), &other) == VEK_ERR_NONE && other == id) {
            // With identifiers 17, 4 and 9 in the list and 4 as the current one, 1 goes out.
            // Without a match the outlet stays silent.
            outlet_int(out, i);
            return;
        }
    }
}

void routing_notify(t_routing *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (device_notice((object *)x, &x->device, msg, sender)) {
        // If the device was not ready when the box was made, setup happens here.
        if (msg == gensym("deviceready") || msg == gensym("deviceready_nobang"))
            routing_setup(x);
        return;
    }
    if (!sender || object_classname(sender) != gensym("tarn.routing.deviceio.info"))
        return;
    // A dictionary under the four names tested below. Under another name it may be plain text, so
    // the last branch does not touch it.
    auto *d = (_dictionary *)data;
    if (msg == gensym("available_routing_types"))
        routing_take_list(d, msg, x->out[2], x->types);
    else if (msg == gensym("available_routing_channels"))
        routing_take_list(d, msg, x->out[3], x->channels);
    else if (msg == gensym("routing_type"))
        routing_report_current(d, msg, x->types, x->out[0]);
    else if (msg == gensym("routing_channel"))
        routing_report_current(d, msg, x->channels, x->out[1]);
    else
        cpost("unhandled deviceio message: %s\n", msg->name);
}

void routing_do_choose(t_routing *x, symbol *s, long argc, atom *argv)
{
    // s doubles as the method's name on the info object, so "type" and "channel" must match the
    // names registered there. Without an info object the choice is dropped.
    if (x->info && argc > 0)
        object_method(x->info, s, (void *)(t_ptr_int)atom_getlong(argv));
}

// Deferred because info_choose makes requests and counts on having their replies before it
// restores its mode.
void routing_choose(t_routing *x, symbol *s, long n)
{
    atom a;
    atom_setlong(&a, n);
    defer(x, (method)routing_do_choose, s, 1, &a);
}

void routing_type(t_routing *x, long n) { routing_choose(x, gensym("type"), n); }
void routing_channel(t_routing *x, long n) { routing_choose(x, gensym("channel"), n); }

void routing_savebang(t_routing *x) { defer_low(x, (method)routing_rebuild, nullptr, 0, nullptr); }

t_int32 port_class_of(const atom *a)
{
    if (atom_gettype(a) == ATOM_LONG) {
        const t_atom_long n = atom_getlong(a);
        // Brings numbers into 0 to 3 so that they can index kPortProperties: 7 gives 3 and -2
        // gives 0.
        return n < 0 ? 0 : n > 3 ? 3 : (t_int32)n;
    }
    if (atom_gettype(a) != ATOM_SYM)
        return 1;
    const char *name = atom_getsym(a)->name;
    const struct {
        const char *names[3];
    } classes[] = {{{"audioin", "audio_in", "audio_inputs"}},
                   {{"audioout", "audio_out", "audio_outputs"}},
                   {{"midiin", "midi_in", "midi_inputs"}},
                   {{"midiout", "midi_out", "midi_outputs"}}};
    for (t_int32 c = 0; c < 4; c++)
        for (const char *n : classes[c].names)
            if (!std::strcmp(name, n))
                return c;
    // An unknown name falls back to the audio outputs, the class a new box starts with.
    return 1;
}

t_vek_err routing_getport(t_routing *x, void *, long *ac, atom **av)
{
    // Answers with the property name whichever form was given: "midiin" and 2 both read back as
    // "midi_inputs".
    return atom_answer_sym(ac, av, gensym(x->portclass >= 0 && x->portclass <= 3 ? kPortProperties[x->portclass] : ""));
}

void routing_defer_rebuild(t_routing *x) { defer(x, (method)routing_rebuild, nullptr, 0, nullptr); }

t_vek_err routing_setport(t_routing *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_GENERIC;
    x->portclass = port_class_of(argv);
    routing_defer_rebuild(x);
    return VEK_ERR_NONE;
}

t_vek_err routing_getindex(t_routing *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->index); }

t_vek_err routing_setindex(t_routing *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_GENERIC;
    // Before any port list has come the value is kept for the first one.
    const t_atom_long n = atom_getlong(argv);
    // With 4 ports, 9 becomes 3 and 2 stays 2; while count is 0, 9 is kept as it is. Negative
    // numbers become 0.
    x->index = n <= 0 ? 0 : x->count == 0 || n < x->count - 1 ? n : x->count - 1;
    routing_defer_rebuild(x);
    return VEK_ERR_NONE;
}

void routing_assist(t_routing *, void *, long io, long index, char *text)
{
    const char *const outlets[] = {"current type", "current channel", "available types (list)",
                                   "available channels (list)", "dumpout"};
    const char *what = io == 1 ? "int, messages in" : index >= 0 && index < 5 ? outlets[index] : "";
    std::snprintf(text, 256, "%s", what);
}

void *routing_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_routing *)object_alloc(s_box);
    if (!x)
        return nullptr;
    for (int o = 4; o >= 0; o--)
        x->out[o] = (outlet *)outlet_new(x, nullptr);
    x->portclass = 1;
    x->index = 0;
    x->mode = kModePlain;
    x->boxpath = gensym("");
    // Counts the arguments before the first attribute: the port, then the index. Attributes are
    // processed after them and so win when both are given, and setup waits until both have been
    // read.
    const long plain = attr_args_offset((short)argc, argv);
    if (plain > 0)
        x->portclass = port_class_of(argv);
    if (plain > 1)
        x->index = atom_getlong(argv + 1);
    attr_args_process(x, (short)argc, argv);
    routing_setup(x);
    return x;
}

void routing_free(t_routing *x)
{
    x->freeing = 1;
    // Goes while the box's store and device are still intact, because the info object's observers
    // send their last commands through both.
    routing_free_info(x);
    routing_request(x, "path_set_path", "");
    routing_request(x, "obj_set_id", "0");
    routing_request(x, "obs_set_id", "0");
    x->mode = kModeFreeing;
    routing_request(x, "free", "");
    x->mode = kModePlain;
    void *o = nullptr;
    if (object_obex_lookup(x, gensym(kPortObserver), &o) == VEK_ERR_NONE && o) {
        // Freed while still in the store: observer_free sends through routing_request, which would
        // make another observer if it found none.
        object_free(o);
        object_obex_chuck(x, gensym(kPortObserver));
    }
    // Follows the requests and the observer's end, as both still need the device.
    if (x->device)
        object_detach_byptr(x, x->device);
    for (_atomarray *list : {x->types, x->channels})
        if (list)
            object_free(list);
}

void register_box_class()
{
    vekclass *c = class_new("tarn.routing", (method)routing_new, (method)routing_free, sizeof(t_routing), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)routing_type, "type", ATOM_LONG, 0);
    class_addmethod(c, (method)routing_channel, "channel", ATOM_LONG, 0);
    class_addmethod(c, (method)routing_api_sendmessage, "api_sendmessage", ATOM_CANT, 0);
    class_addmethod(c, (method)routing_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)routing_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)routing_savebang, "savebang", ATOM_CANT, 0);
    class_addmethod(c, (method)routing_sendmessage_fromobserver, "sendmessage_fromobserver", ATOM_CANT, 0);
    class_addmethod(c, (method)routing_handlemessage_fromobserver, "handlemessage_fromobserver", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("port", gensym("symbol"), 0, (method)routing_getport, (method)routing_setport,
                                     (long)offsetof(t_routing, portclass)));
    class_addattr(c, attr_offset_new("index", gensym("long"), 0, (method)routing_getindex, (method)routing_setindex,
                                     (long)offsetof(t_routing, index)));
    // info_new reads this attribute and "device" by name, so the names here and there must agree.
    class_addattr(
        c, attr_offset_new("boxpath", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(t_routing, boxpath)));
    class_addattr(
        c, attr_offset_new("device", gensym("object"), 0, nullptr, nullptr, (long)offsetof(t_routing, device)));
    for (const char *name : {"boxpath", "device"})
        class_attr_addattr_parse(c, name, "invisible", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_box = c;
}

void register_nobox_classes()
{
    // No constructor is given: info_new and observer_new allocate their objects directly and fill
    // them in.
    vekclass *c = class_new("tarn.routing.deviceio.info", nullptr, (method)info_free, sizeof(t_info), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)info_type, "type", ATOM_CANT, 0);
    class_addmethod(c, (method)info_channel, "channel", ATOM_CANT, 0);
    class_addmethod(c, (method)info_sendmessage_fromobserver, "sendmessage_fromobserver", ATOM_CANT, 0);
    class_addmethod(c, (method)info_handlemessage_fromobserver, "handlemessage_fromobserver", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_info = c;

    c = class_new("tarn.routing.observer", nullptr, (method)observer_free, sizeof(t_observer), nullptr, ATOM_NOTHING,
                  0);
    class_addmethod(c, (method)observer_api_sendmessage, "api_sendmessage", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("uniqueid", gensym("symbol"), 0, (method)observer_getuniqueid, nullptr,
                                     (long)offsetof(t_observer, name)));
    class_attr_addattr_parse(c, "uniqueid", "invisible", gensym("long"), 0, "1");
    class_register(gensym("nobox"), c);
    s_observer = c;
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    // Done before the box class, so s_info and s_observer are set by the time a box can be
    // created.
    register_nobox_classes();
    register_box_class();
}
