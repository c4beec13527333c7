/* tarn.map: maps a device patcher to a host parameter by learning. While
 * mapping mode is on the device observes the host's selected parameter;
 * the next one selected becomes the mapping, whose name, id and path go
 * out, and on request its range and default value. Strict mode refuses
 * parameters of the object's own device. Only one tarn.map of the process
 * is in mapping mode at a time. */
#include "externals/tarn/deviceclient.h"

#include <string>

namespace {

// Commands go to the device through request, and its answers come back through
// map_api_sendmessage, which defers them to map_handle; there state decides what a reply means and
// mapping.step which property it carries. Several methods read a field right after a request, so
// they count on the reply being handled before request returns. A selected id passes from
// handle_mapping through the finish qelem to finishmapping, whose path query leads to take_path,
// which reads the properties, ends mapping mode and sends the result out. The objects share s_all,
// by which one that starts mapping stops the others.
enum { kIdle = 0, kMapping = 1, kDevicePath = 2, kStored = 3 };
// kStepMin to kStepName must stay consecutive and in the order of the properties array in
// take_path, which is indexed by step - kStepMin.
enum { kStepNone = 0, kStepView = 1, kStepPrime = 2, kStepMin = 3, kStepMax = 4, kStepDefault = 5, kStepName = 6 };

// Each record owns its path array, so one is assigned to another through copy, not with a plain =.
// path is null whenever pathlength is 0.
struct parameter {
    t_int32 step;
    t_atom_long id;
    symbol *name;
    double minimum, maximum, defaultvalue;
    atom *path;
    long pathlength;
};

struct t_map {
    object ob;
    object *device;
    outlet *out[5];
    t_atom_long persistence;
    // Survives clear, unlike mapping.id, so do_resend can ask for the parameter again.
    t_atom_long lastid;
    char strict;
    // Nonzero means mapping mode is on; the start and stop tests and the mapping attribute go by
    // this, not by state.
    t_atom_long viewid;
    t_int32 state;
    // saved keeps the previous mapping while a new one is being learned; saved.id 0 means there is
    // nothing to restore.
    parameter mapping, saved;
    char loading;
    atombuf *devicepath;
    symbol *boxpath;
    qelem *finish;
    // The id waiting for finishmapping, or -1 for none.
    t_atom_long pending;
    char freeing;
};

vekclass *s_class;
_linklist *s_all;

void clear(parameter &p)
{
    p.step = kStepNone;
    p.id = 0;
    p.name = gensym("");
    p.minimum = 0;
    p.maximum = 1;
    sysmem_freeptr(p.path);
    p.path = nullptr;
    p.pathlength = 0;
}

// Stores its own copy of the atoms. The old array is freed first, so atoms must not point into
// p.path. The length is written last, so a failed allocation leaves an empty path.
void set_path(parameter &p, long count, const atom *atoms)
{
    sysmem_freeptr(p.path);
    p.path = nullptr;
    p.pathlength = 0;
    if (count <= 0 || !(p.path = (atom *)sysmem_newptr(count * (long)sizeof(atom))))
        return;
    for (long i = 0; i < count; i++)
        p.path[i] = atoms[i];
    p.pathlength = count;
}

void copy(parameter &to, const parameter &from)
{
    // The assignment overwrites to.path with from's pointer. Putting the old pointer back lets
    // set_path free it and make a separate copy; otherwise the old array would leak and both
    // records would free the same one.
    atom *path = to.path;
    to = from;
    to.path = path;
    set_path(to, from.pathlength, from.path);
}

void request(t_map *x, const char *command, const char *text);

/* The device and the box path; the first time the box path is taken one
 * more request goes out: a look for a stored mapping (with check, when
 * idle), else the device's path and object are cleared. */
bool verify(t_map *x, bool check)
{
    // This also ends the recursion between verify and request: the requests sent below come back
    // here with both values known.
    if (x->device && known(x->boxpath))
        return true;
    // While the object is being freed it must not look up and attach to a device again.
    if (x->freeing || !find_device((object *)x, &x->device, &x->boxpath))
        return false;
    if (check && x->state == kIdle) {
        // The state changes before the request because map_handle drops replies while the state is
        // kIdle.
        x->state = kStored;
        request(x, "obj_get_id", "");
    } else {
        request(x, "path_set_path", "");
        request(x, "obj_set_id", "0");
    }
    return true;
}

void request(t_map *x, const char *command, const char *text)
{
    if (verify(x, false))
        send_request((object *)x, x->device, x->boxpath, nullptr, command, text);
}

void touch_mapping(t_map *x) { object_attr_touch(x, gensym("mapping")); }

// While the step is kStepPrime, handle_mapping skips nonzero ids, so the parameter already
// selected when observing starts is not taken as the choice. The caller must set the step back to
// kStepNone, or later selections would be skipped too.
void prime(t_map *x)
{
    x->mapping.step = kStepPrime;
    request(x, "obs_set_id", number_text(x->viewid).c_str());
    request(x, "obs_set_prop", "selected_parameter");
}

void stopmapping(t_map *x)
{
    if (!x->viewid)
        return;
    request(x, "path_set_path", "");
    request(x, "obs_set_id", "0");
    // Cleared after the requests, since the state is still kMapping during them and a path_curr_id
    // reply would write viewid again.
    x->viewid = 0;
    x->state = kIdle;
    // saved.id is still set only if no parameter was selected meanwhile. With 12 mapped before,
    // starting and stopping brings 12 back; if 34 was selected in between, handle_mapping has
    // emptied saved and 34 stays.
    if (x->saved.id) {
        copy(x->mapping, x->saved);
        clear(x->saved);
        x->lastid = x->mapping.id;
    }
    outlet_int(x->out[3], 0);
    touch_mapping(x);
}

void stop_other(void *item, void *self)
{
    if (item != self)
        stopmapping((t_map *)item);
}

// Returns 1 when mapping mode came on, else 0, also when it was on already. With quiet the
// selected parameter is not observed and nothing goes out of the mapping outlet.
long startmapping(t_map *x, bool quiet)
{
    if (x->viewid)
        return 0;
    linklist_funall(s_all, stop_other, x);
    if (x->mapping.id)
        copy(x->saved, x->mapping);
    // The device's own path is fetched once and kept. In kDevicePath the reply with the id makes
    // map_handle ask for the path, which should be in devicepath by the test below.
    if (!x->devicepath) {
        x->state = kDevicePath;
        request(x, "path_set_path", "this_device");
        if (!x->devicepath)
            object_error((object *)x, "could not acquire device path, strict mode inactive");
    }
    x->state = kMapping;
    clear(x->mapping);
    x->mapping.step = kStepView;
    request(x, "path_set_path", "tarn_set view");
    long result = 0;
    // viewid is filled by the path_curr_id reply to the request above, which needs state kMapping
    // to reach handle_mapping.
    if (x->viewid) {
        if (!quiet)
            prime(x);
        result = 1;
    }
    x->mapping.step = kStepNone;
    touch_mapping(x);
    if (!quiet)
        outlet_int(x->out[3], result);
    return result;
}

// Sends from right to left, so name and id are out before the path arrives at the leftmost outlet.
// A path that begins with a symbol goes out as a message with that selector, any other as a list.
void output(t_map *x)
{
    outlet_anything(x->out[2], x->mapping.name, 0, nullptr);
    atom id;
    atom_setlong(&id, x->mapping.id);
    outlet_anything(x->out[1], gensym("id"), 1, &id);
    const parameter &m = x->mapping;
    if (m.pathlength > 0 && atom_gettype(m.path) == ATOM_SYM)
        outlet_anything(x->out[0], atom_getsym(m.path), m.pathlength - 1, m.path + 1);
    else if (m.pathlength > 0)
        outlet_list(x->out[0], nullptr, (short)m.pathlength, m.path);
}

/* The selected parameter's id, taken on the main thread. */
void finishmapping(t_map *x)
{
    if (x->pending < 0)
        return;
    // Copied first, because a reply handled during the requests can set pending to -1.
    const t_atom_long id = x->pending;
    request(x, "obj_set_id", number_text(id).c_str());
    // Set before the path is asked for: take_path reads this id, and sets it to 0 when strict mode
    // refuses the parameter. In that case lastid below keeps its former value.
    x->mapping.id = id;
    request(x, "obj_get_path", "");
    x->mapping.step = kStepNone;
    if (x->mapping.id)
        x->lastid = x->mapping.id;
}

// True when the path is the device's own path plus exactly two atoms. With a device path of 5
// atoms, a path of 7 that starts with the same 5 matches; one of 9 does not.
bool own_device(t_map *x, long count, const atom *atoms)
{
    if (!x->strict || !x->devicepath)
        return false;
    const long n = atombuf_count(x->devicepath);
    if (count != n + 2)
        return false;
    const atom *mine = atombuf_firstatom(x->devicepath);
    for (long i = 0; i < n; i++)
        if (!atom_equal(mine + i, atoms + i))
            return false;
    return true;
}

/* The selected parameter's path: refused in strict mode when it is one of
 * the own device's, else stored, its properties read, and the mapping
 * finished. */
void take_path(t_map *x, const reply &r)
{
    if (own_device(x, r.ac, r.av)) {
        x->mapping.id = 0;
        // Refused, so the observer is set up again and mapping mode waits for another selection.
        prime(x);
        x->mapping.step = kStepNone;
        return;
    }
    set_path(x->mapping, r.ac, r.av);
    const char *properties[] = {"min", "max", "default_value", "name"};
    for (t_int32 step = kStepMin; step <= kStepName; step++) {
        // An obj_prop_val reply is sorted by step alone, so the step is set before each request.
        x->mapping.step = step;
        request(x, "obj_get", properties[step - kStepMin]);
    }
    x->mapping.step = kStepNone;
    stopmapping(x);
    output(x);
    request(x, "obj_set_id", number_text(x->mapping.id).c_str());
}

void handle_mapping(t_map *x, const reply &r)
{
    if (r.is("path_curr_id")) {
        x->viewid = atom_getlong(r.av);
    } else if (r.is("obs_id_val")) {
        const t_atom_long n = atom_getlong(r.av);
        if (n == 0) {
            // Nothing is selected any more, so an id still waiting for the queue is withdrawn.
            x->pending = -1;
            qelem_unset(x->finish);
        } else if (x->mapping.step != kStepPrime) {
            // A new selection replaces the old mapping for good, so stopmapping must not restore
            // it.
            if (x->saved.id)
                clear(x->saved);
            x->pending = n;
            qelem_set(x->finish);
        }
    } else if (r.is("obj_prop_val")) {
        parameter &m = x->mapping;
        switch (m.step) {
        case kStepMin: m.minimum = atom_getfloat(r.av); break;
        case kStepMax: m.maximum = atom_getfloat(r.av); break;
        case kStepDefault: m.defaultvalue = atom_getfloat(r.av); break;
        // A name that parses as a number, such as 303, is kept as the symbol made from its text.
        case kStepName: m.name = atom_gettype(r.av) == ATOM_SYM ? atom_getsym(r.av) : gensym(r.value()); break;
        default: break;
        }
    } else if (r.is("obj_path")) {
        take_path(x, r);
    }
}

void map_handle(t_map *x, symbol *, long argc, atom *argv)
{
    // Takes over the two string objects and frees them on every way out. Replies without atoms are
    // dropped here, so the handlers may read r.av[0].
    reply r(argc, argv);
    if (r.ac < 1)
        return;
    switch (x->state) {
    case kMapping: handle_mapping(x, r); break;
    case kDevicePath:
        if (r.is("path_curr_id")) {
            request(x, "obj_set_id", r.value());
            request(x, "obj_get_path", "");
        } else if (r.is("obj_path")) {
            if (x->devicepath)
                atombuf_free(x->devicepath);
            x->devicepath = atombuf_new(r.ac, r.av);
            request(x, "obj_set_id", "0");
        }
        break;
    case kStored:
        if (r.is("obj_id")) {
            const t_atom_long n = atom_getlong(r.av);
            if (n) {
                // kMapping lets the path reply that finishmapping brings about reach
                // handle_mapping, as if the stored parameter had just been selected.
                x->state = kMapping;
                x->mapping.id = x->pending = n;
                finishmapping(x);
            } else {
                x->state = kIdle;
                clear(x->mapping);
            }
        }
        break;
    default: break;
    }
}

long map_api_sendmessage(t_map *x, const char *name, const char *text)
{
    if (!name)
        return -1;
    defer_reply((object *)x, (method)map_handle, name, text);
    return 0;
}

/* ---- messages ---- */

void do_bang(t_map *x)
{
    if (!verify(x, false))
        return;
    if (x->viewid)
        stopmapping(x);
    else
        startmapping(x, false);
}

void do_int(t_map *x, symbol *, long argc, atom *argv)
{
    if (!verify(x, false) || argc < 1)
        return;
    if (atom_getlong(argv))
        startmapping(x, false);
    else
        stopmapping(x);
}

void do_cancel(t_map *x)
{
    if (verify(x, false))
        stopmapping(x);
}

void do_unmap(t_map *x)
{
    if (!verify(x, false))
        return;
    // Read before clear sets the id to 0. clear itself must follow stopmapping, which can bring
    // the saved mapping back.
    const bool mapped = x->mapping.id != 0;
    stopmapping(x);
    request(x, "obj_set_id", "0");
    clear(x->mapping);
    if (mapped) {
        outlet_anything(x->out[2], gensym("<none>"), 0, nullptr);
        atom id;
        atom_setlong(&id, 0);
        outlet_anything(x->out[1], gensym("id"), 1, &id);
        outlet_anything(x->out[0], gensym("<none>"), 0, nullptr);
    }
    x->viewid = 0;
    touch_mapping(x);
}

template <void (*Fn)(t_map *)> void deferred(t_map *x) { on_main_thread_noargs<Fn>(x); }

void map_int(t_map *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    defer(x, (method)do_int, nullptr, 1, &a);
}

void map_getrange(t_map *x)
{
    // verify comes first because it may start the look for a stored mapping, whose reply can fill
    // in mapping.id.
    if (!verify(x, true) || !x->mapping.id)
        return;
    atom a[2];
    atom_setfloat(a, x->mapping.minimum);
    atom_setfloat(a + 1, x->mapping.maximum);
    outlet_anything(x->out[4], gensym("range"), 2, a);
}

void map_getdefault(t_map *x)
{
    if (!verify(x, true) || !x->mapping.id)
        return;
    atom a;
    atom_setfloat(&a, x->mapping.defaultvalue);
    outlet_anything(x->out[4], gensym("default"), 1, &a);
}

// Fetches the last mapping again by its id, only when persistence is 0. The quiet start puts the
// state in kMapping without observing, so the path reply goes through take_path while no selection
// can interfere.
void do_resend(t_map *x)
{
    if (!x->lastid || x->persistence != 0)
        return;
    stopmapping(x);
    startmapping(x, true);
    request(x, "obj_set_id", number_text(x->lastid).c_str());
    x->mapping.id = x->lastid;
    request(x, "obj_get_path", "");
    x->mapping.step = kStepNone;
    if (x->mapping.id) {
        request(x, "path_set_path", "");
        request(x, "obj_set_id", "0");
    }
}

void map_notify(t_map *x, symbol *, symbol *msg, void *sender, void *)
{
    if (!device_notice((object *)x, &x->device, msg, sender))
        return;
    if (msg == gensym("resend_TarnAPI_ids")) {
        on_main_thread_noargs<do_resend>(x);
    } else if (msg == gensym("deviceready") || msg == gensym("deviceready_nobang")) {
        // find_device fails until the device is ready, so the attempt made in map_new is repeated
        // here.
        verify(x, true);
    }
}

t_vek_err get_mapping(t_map *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->viewid != 0); }

t_vek_err set_mapping(t_map *x, void *, long argc, atom *argv)
{
    // loading is set while map_new processes the attribute arguments, before the object is in
    // s_all or has asked for its device.
    if (x->loading) {
        object_warn((object *)x, "cannot start mapping during object load");
        return VEK_ERR_NONE;
    }
    if (argc > 0)
        map_int(x, atom_getlong(argv));
    return VEK_ERR_NONE;
}

void map_assist(t_map *, void *, long io, long index, char *text)
{
    const char *const outlets[] = {"path", "id", "name", "mapping 1/0", "dumpout"};
    const char *what = io == 1 ? "bang, int, messages in" : index >= 0 && index < 5 ? outlets[index] : "";
    std::snprintf(text, 256, "%s", what);
}

void *map_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_map *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->loading = 1;
    // Outlets are created from right to left, so out[4], the dumpout, comes first.
    x->out[4] = (outlet *)outlet_new(x, nullptr);
    x->out[3] = (outlet *)intout(x);
    for (int o = 2; o >= 0; o--)
        x->out[o] = (outlet *)outlet_new(x, nullptr);
    x->finish = qelem_new(x, (method)finishmapping);
    x->pending = -1;
    long available = 1;
    // The answer is only the starting value: a _persistence argument handled by attr_args_process
    // below replaces it.
    set_persistent_mapping_availability((object *)x, &available);
    x->persistence = available;
    x->lastid = 0;
    x->state = kIdle;
    clear(x->mapping);
    clear(x->saved);
    x->boxpath = gensym("");
    attr_args_process(x, (short)argc, argv);
    x->loading = 0;
    if (!s_all) {
        s_all = linklist_new();
        linklist_flags(s_all, LINKLIST_FLAG_REFERENCE);
    }
    linklist_append(s_all, x);
    object_obex_storeflags(x, gensym("dumpout"), x->out[4], OBEX_STORE_REFERENCE);
    // Last, because replies may run the handlers at once and these need the outlets, the qelem and
    // the cleared records.
    verify(x, true);
    return x;
}

void map_free(t_map *x)
{
    // Set first: the requests below still reach a device already known, but verify no longer
    // attaches to one.
    x->freeing = 1;
    linklist_chuckobject(s_all, x);
    if (s_all && linklist_getsize(s_all) == 0) {
        object_free(s_all);
        s_all = nullptr;
    }
    stopmapping(x);
    if (x->devicepath)
        atombuf_free(x->devicepath);
    request(x, "path_set_path", "");
    request(x, "obj_set_id", "0");
    request(x, "free", "");
    // Detached only after the last requests, which still need the device.
    if (x->device)
        object_detach_byptr(x, x->device);
    if (x->finish)
        qelem_free(x->finish);
    clear(x->mapping);
    clear(x->saved);
}

void add_onoff(vekclass *c, const char *name, const char *label)
{
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym_tr(label));
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *c =
        class_new("tarn.map", (method)map_new, (method)map_free, sizeof(t_map), nullptr, ATOM_GIMME, 0);
    // bang, cancel and unmap are moved to the main thread by deferred, and int defers itself;
    // getrange and getdefault run in the thread that calls them.
    class_addmethod(c, (method)deferred<do_bang>, "bang", 0);
    class_addmethod(c, (method)map_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)deferred<do_cancel>, "cancel", 0);
    class_addmethod(c, (method)deferred<do_unmap>, "unmap", 0);
    class_addmethod(c, (method)map_getrange, "getrange", 0);
    class_addmethod(c, (method)map_getdefault, "getdefault", 0);
    class_addmethod(c, (method)map_api_sendmessage, "api_sendmessage", ATOM_CANT, 0);
    class_addmethod(c, (method)map_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)map_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)object_obex_dumpout, "dumpout", ATOM_CANT, 0);

    // No field backs this attribute: get_mapping derives it from viewid, and set_mapping starts or
    // stops mapping through map_int.
    class_addattr(c, attr_offset_new("mapping", gensym("char"), 0, (method)get_mapping, (method)set_mapping, 0));
    add_onoff(c, "mapping", "Mapping Mode Enabled (listening)");
    class_addattr(c, attr_offset_new("strict", gensym("char"), 0, nullptr, nullptr, (long)offsetof(t_map, strict)));
    add_onoff(c, "strict", "Disallow Mapping to This Device");
    class_addattr(c, attr_offset_new("_persistence", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_map, persistence)));
    add_onoff(c, "_persistence", "Use Persistent Mapping");
    for (const char *mark : {"hidefromquickref", "undocumented", "nofreeze", "dragdisabled", "save"})
        class_attr_addattr_parse(c, "_persistence", mark, gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_class = c;
}
