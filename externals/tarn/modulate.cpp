/* tarn.modulate~: modulates a host parameter from a device patcher. "id"
 * maps the parameter through the device; a signal, numbers, or a value with
 * a ramp time then become modulation records (-1 to 1) that the perform
 * routine writes on the audio thread into the plug-in interface's
 * automation output, with the smoothing as their ramp. What the audio
 * thread shares with the others is atomic: the ramp queue, the input and
 * last values, the pending flags, the countdown and the two change flags. */
#include "externals/tarn/deviceclient.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Maps one parameter and feeds it modulation records. An id goes from the main thread to the
// device, and the index that arrives through "index" opens the path: begin_vector lets nothing be
// written without it and the plug-in interface. Values reach the perform routines in two ways: the
// signal or latest number, compared with the last one recorded, and the ramp queue. A countdown in
// samples, set by both, spaces the records of the first. pending marks an id change in progress,
// and resend makes an unchanged value go out again.
constexpr float kNone = 2147483648.0f;
// Added to the index the box receives: 5 is kept as 3000005. A stored value below the base, such
// as the initial -1, means there is no index.
constexpr t_atom_long kIndexBase = 3000000;
constexpr long kQueueSize = 64;
constexpr int kGather = 32;
// Bits of t_modulate::pending: an id change has begun, its request has gone out, a number came in
// meanwhile.
constexpr long kPendingBegun = 1, kPendingSent = 2, kPendingNumber = 4;

// ramp is in milliseconds and already limited by modulate_list; value is still as received and is
// clipped in drain.
struct ramp_entry {
    double value, ramp;
};

/* The record the host reads, 40 bytes. */
struct modrecord {
    double time;
    int64_t index;
    float value;
    float pad;
    double ramp;
    double reserved;
};
static_assert(sizeof(modrecord) == 40, "a modulation record is 40 bytes");

struct t_modulate {
    object ob;
    object *device;
    symbol *name;
    object *interface;
    // Clipped value of the latest record from the signal or number input. kNone lies outside -1 to
    // 1, so storing it makes the next value count as changed.
    std::atomic<float> last;
    std::atomic<t_atom_long> index;
    char loaded;
    // The latest number, not yet clipped, or kNone when there is none to write.
    std::atomic<float> input;
    t_atom_long id;
    double samplerate;
    symbol *boxpath;
    t_atom_long persistence;
    std::atomic<long> pending;
    double smoothing;
    // Samples left before the signal or number input may write another record.
    std::atomic<long> countdown;
    _lockfreequeue *queue;
    _itm *transport;
    float depth;
    char mapped;
    std::atomic<t_int32> smoothingchanged, resend;
    outlet *out;
    object *hubholder;
};

vekclass *s_class;

float clipped(double v)
{
    // Negated so that NaN, which compares false with everything, also gives -1.
    if (!(v > -1.0))
        return -1.0f;
    return v > 1.0 ? 1.0f : (float)v;
}

// The time 999999 samples last at the transport's rate, about 20833 ms at 48000 Hz.
double ramp_limit(t_modulate *x) { return x->transport ? itm_sampstoms(x->transport, 999999.0) : 22000.0; }

double limited(t_modulate *x, double ms)
{
    const double top = ramp_limit(x);
    return ms < 0 ? 0 : ms > top ? top : ms;
}

object *own_patcher(t_modulate *x)
{
    void *p = nullptr;
    return object_obex_lookup(x, gensym("#P"), &p) == VEK_ERR_NONE ? (object *)p : nullptr;
}

// Looks in the box's own patcher and no further up. Attaching brings the device's notices to
// modulate_notify. A missing box path does not fail the lookup; request then sends the empty
// symbol.
bool verify_device(t_modulate *x)
{
    if (x->device)
        return true;
    object *p = own_patcher(x);
    void *device = nullptr;
    if (!p || object_obex_lookup(p, gensym("##plugdevice##"), &device) != VEK_ERR_NONE || !device)
        return false;
    x->device = (object *)device;
    object_attach_byptr_register(x, device, gensym("nobox"));
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) == VEK_ERR_NONE && box)
        x->boxpath = jbox_get_boxpath(box);
    return true;
}

bool device_ready(t_modulate *x) { return x->device && object_attr_getlong(x->device, gensym("ready")) != 0; }

void request(t_modulate *x, const char *command, const char *text)
{
    if (x->device)
        send_request((object *)x, x->device, x->boxpath ? x->boxpath : gensym(""), nullptr, command, text);
}

// Does nothing until the device is ready. modulate_notify calls it again at that point, so a depth
// set earlier still gets there.
void send_depth(t_modulate *x)
{
    if (!device_ready(x))
        return;
    atom a[2];
    const t_atom_long index = x->index.load();
    atom_setlong(a, index - kIndexBase);
    atom_setfloat(a + 1, x->depth);
    object_method_typed(x->device, gensym("set_modulation_depth"), 2, a, nullptr);
}

void send_mapped(t_modulate *x, long v)
{
    atom a;
    atom_setlong(&a, v);
    outlet_anything(x->out, gensym("mapped"), 1, &a);
}

void send_id(t_modulate *x, t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    outlet_anything(x->out, gensym("id"), 1, &a);
}

/* "id", on the main thread. */
void do_id(t_modulate *x, symbol *, long argc, atom *argv)
{
    if (!device_ready(x)) {
        object_warn((object *)x, "Tarn API is not initialized, use tarn.thisdevice to determine when initialization "
                                 "is complete");
        send_mapped(x, 0);
        return;
    }
    if (argc < 1)
        return;
    const t_atom_long id = atom_getlong(argv);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", (long long)id);
    // Begun is set before the request and Sent after it, so modulate_perform_float64 writes
    // nothing while the request is under way. id and mapped are set before it too, so that a reply
    // arriving during the request has the last word.
    x->pending.fetch_or(kPendingBegun);
    const t_atom_long old = x->id;
    x->id = id;
    x->mapped = 1;
    request(x, "mod_set_id", text);
    x->pending.fetch_or(kPendingSent);
    // The depth goes along only on the step from no id to an id, and not when it is 1, the value a
    // box starts with. Going from id 7 to id 9 sends none.
    if (id != 0 && old == 0 && x->depth != 1.0f)
        send_depth(x);
}

void modulate_id(t_modulate *x, symbol *s, long argc, atom *argv) { defer(x, (method)do_id, s, argc, argv); }

void do_getid(t_modulate *x) { request(x, "mod_get_id", ""); }

// Answers from the stored id while there is a mapping. Otherwise the device is asked on the main
// thread, and its "mod_id" reply puts the id out.
void modulate_getid(t_modulate *x)
{
    if (x->mapped && x->id != 0)
        send_id(x, x->id);
    else
        defer(x, (method)do_getid, nullptr, 0, nullptr);
}

// Takes the device's replies as text. A null argument gives -1; text without atoms is ignored and
// gives 0.
long modulate_api_sendmessage(t_modulate *x, const char *name, const char *text)
{
    if (!name || !text)
        return -1;
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) != VEK_ERR_NONE || ac < 1) {
        sysmem_freeptr(av);
        return 0;
    }
    if (!std::strcmp(name, "register_timeable_error")) {
        // The argument is an error code: "0" means the mapping worked and sets mapped to 1, a
        // nonzero number sets it to 0.
        x->mapped = atom_getlong(av) == 0;
        send_mapped(x, x->mapped);
    } else if (!std::strcmp(name, "mod_id")) {
        x->id = atom_getlong(av);
        x->mapped = x->id != 0;
        send_id(x, x->id);
    }
    sysmem_freeptr(av);
    return 0;
}

void modulate_index(t_modulate *x, long n) { x->index.store(n < 0 ? -1 : n + kIndexBase); }

void number(t_modulate *x, double v)
{
    // During an id change the Number flag tells modulate_perform_float64 that this input belongs
    // to the new id and must be kept. Resetting last gets it written even if it equals the value
    // before.
    if (x->pending.load()) {
        x->pending.fetch_or(kPendingNumber);
        x->last.store(kNone);
    }
    t_int32 one = 1;
    // The signal routine takes the same flag, so it is read and cleared in one atomic step.
    if (x->resend.compare_exchange_strong(one, 0))
        x->last.store(kNone);
    x->input.store((float)v);
}

void modulate_int(t_modulate *x, t_atom_long n) { number(x, (double)n); }
void modulate_float(t_modulate *x, double f) { number(x, f); }

// Accepts exactly two numbers and drops other lists silently. The pair waits in the queue until a
// perform routine drains it.
void modulate_list(t_modulate *x, symbol *, long argc, atom *argv)
{
    if (argc != 2)
        return;
    for (long i = 0; i < 2; i++)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return;
    const ramp_entry e = {atom_getfloat(argv), limited(x, atom_getfloat(argv + 1))};
    lockfreequeue_push(x->queue, &e);
}

t_vek_err set_smoothing(t_modulate *x, void *, long argc, atom *argv)
{
    if (argc < 1 || (atom_gettype(argv) != ATOM_LONG && atom_gettype(argv) != ATOM_FLOAT))
        return VEK_ERR_GENERIC;
    x->smoothing = limited(x, atom_getfloat(argv));
    t_int32 zero = 0;
    // Has the next vector cut a running wait down to the new smoothing, so that a short time need
    // not sit out a long one set before.
    x->smoothingchanged.compare_exchange_strong(zero, 1);
    return VEK_ERR_NONE;
}

t_vek_err set_depth(t_modulate *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_GENERIC;
    double d = atom_getfloat(argv);
    d = d < 0 ? 0 : d > 1 ? 1 : d;
    // Compared after clamping and rounding to float: setting 1.5 when the depth is 1 changes
    // nothing and causes no resend.
    if ((float)d != x->depth) {
        x->depth = (float)d;
        send_depth(x);
        t_int32 zero = 0;
        x->resend.compare_exchange_strong(zero, 1);
    }
    return VEK_ERR_NONE;
}

t_vek_err get_lastindex(t_modulate *x, void *, long *ac, atom **av)
{
    const t_atom_long index = x->index.load();
    return atom_answer_long(ac, av, index >= kIndexBase ? index - kIndexBase : -1);
}

// Accepts a value and ignores it, so reading the attribute still gives the index the box received.
t_vek_err set_lastindex(t_modulate *, void *, long, atom *) { return VEK_ERR_NONE; }

/* The records of one vector, written 32 at a time. */
struct gatherer {
    void *output;
    modrecord records[kGather];
    int count = 0;
    void add(double time, t_atom_long index, float value, double ramp)
    {
        records[count++] = modrecord{time, (int64_t)index, value, 0.0f, ramp, 0.0};
        // Flushing at 32 keeps add inside the array: 35 records go out as one write of 32 from
        // here and 3 from the routine's closing flush.
        if (count == kGather)
            flush();
    }
    void flush()
    {
        // Without an output the records are dropped, but count must return to 0 all the same, or
        // add would run past the array.
        if (count > 0 && output)
            parambuffer_write(output, 1, count, records);
        count = 0;
    }
};

struct vector_start {
    double k, smoothing, time;
    long hold;
    t_atom_long index;
    void *output;
    bool go;
};

// Prepares what both perform routines need; go stays false without an index or interface. The
// smoothing flag is used up before that test, so a change is taken in even while nothing is
// mapped.
vector_start begin_vector(t_modulate *x, bool whole_ms)
{
    vector_start v = {};
    v.k = x->samplerate * 0.001;
    v.smoothing = whole_ms ? std::trunc(x->smoothing) : x->smoothing;
    // At 48000 Hz k is 48: a smoothing of 2.5 ms holds 120 samples, or 96 when whole_ms has first
    // cut it to 2.
    v.hold = (long)(v.k * v.smoothing);
    t_int32 one = 1;
    if (x->smoothingchanged.compare_exchange_strong(one, 0)) {
        long c = x->countdown.load();
        // The wait can only shrink here: with a new hold of 48, 960 samples left become 48, while
        // 10 left stay 10.
        x->countdown.store(c < v.hold ? c : v.hold);
    }
    v.index = x->index.load();
    if (v.index < kIndexBase || !x->interface)
        return v;
    if (void *buffer = pluginterface_audiobuffer(x->interface))
        audiobuffer_server_getschedtime(buffer, &v.time);
    v.output = pluginterface_automationoutput_audio(x->interface);
    v.go = true;
    return v;
}

// The queued records share the vector's start time. last is not touched, so an input that has not
// changed does not write over the list's value when the ramp is done.
void drain(t_modulate *x, const vector_start &v, gatherer &g)
{
    ramp_entry e;
    while (lockfreequeue_pop(x->queue, &e) == 0) {
        g.add(v.time, v.index, clipped(e.value), e.ramp);
        // Keeps the ordinary input quiet for the length of the ramp, 480 samples for 10 ms at
        // 48000 Hz. With several entries in one vector the last one decides.
        x->countdown.store((long)(e.ramp * v.k));
    }
}

void modulate_perform64(t_modulate *x, object *, double **ins, long, double **, long, long frames, long, void *)
{
    vector_start v = begin_vector(x, true);
    if (!v.go)
        return;
    // Once the id request is out, the signal's present value must be written for the new parameter
    // even if it has not changed.
    if (x->pending.load() & kPendingSent) {
        x->pending.store(0);
        x->last.store(kNone);
    }
    t_int32 one = 1;
    if (x->resend.compare_exchange_strong(one, 0))
        x->last.store(kNone);
    gatherer g;
    g.output = v.output;
    // Has to come before countdown is loaded. The loop works on a local copy and stores it at the
    // end, which would otherwise wipe out the wait the ramp has just set.
    drain(x, v, g);
    const double *in = ins[0];
    long countdown = x->countdown.load();
    float last = x->last.load();
    for (long j = 0; j < frames; j++) {
        const float s = clipped(in[j]);
        // A change during the hold is only delayed, since the signal is compared again once
        // countdown is 0. With a hold of 48 and a signal that moves at each sample, records fall
        // on samples 0, 48 and 96, as the writing sample counts down too.
        if (s != last && countdown <= 0) {
            g.add(v.time + (double)j * 1000.0 / x->samplerate, v.index, s, v.smoothing);
            countdown = v.hold;
            last = s;
        }
        if (countdown > 0)
            countdown--;
    }
    x->countdown.store(countdown);
    x->last.store(last);
    g.flush();
}

void modulate_perform_float64(t_modulate *x, object *, double **, long, double **, long, long frames, long, void *)
{
    vector_start v = begin_vector(x, false);
    if (!v.go)
        return;
    if (const long pending = x->pending.load()) {
        // No number has come since the id change, so the old one is forgotten and does not move
        // the new parameter.
        if (!(pending & kPendingNumber)) {
            x->input.store(kNone);
            x->last.store(kNone);
        }
        // The flags stay set, and the next vector tests them again, until do_id has sent its
        // request.
        if (!(pending & kPendingSent))
            return;
        x->pending.store(0);
    }
    gatherer g;
    g.output = v.output;
    long countdown = x->countdown.load();
    float last = x->last.load();
    const float input = x->input.load();
    for (long j = 0; j < frames; j++) {
        const float s = clipped(input);
        // The raw input is tested because clipped would turn kNone into 1, a valid value.
        if (s != last && countdown <= 0 && input != kNone) {
            g.add(v.time, v.index, s, v.smoothing);
            countdown = v.hold;
            last = s;
        }
        if (countdown > 0)
            countdown--;
    }
    x->countdown.store(countdown);
    x->last.store(last);
    // Runs after the local countdown is stored, so the ramp's wait stands for the next vector. If
    // a number and a list meet in one vector, the list's record goes last.
    drain(x, v, g);
    g.flush();
}

void modulate_dsp64(t_modulate *x, object *dsp64, short *count, double samplerate, long, long)
{
    // Limited again because the bound follows the transport's rate, which may differ from when the
    // value was set.
    x->smoothing = limited(x, x->smoothing);
    verify_device(x);
    if (x->interface && object_attr_getlong(x->interface, gensym("plugcontext")) == 1) {
        x->samplerate = samplerate;
        // A connection at the first inlet selects the signal routine; without one the stored
        // number is used.
        dsp_add64(dsp64, (object *)x,
                  (dsp_perform64)(count && count[0] ? (method)modulate_perform64 : (method)modulate_perform_float64),
                  0, nullptr);
    }
    x->countdown.store(0);
}

// Runs once, through the loadbang message or the call modulate_new defers, whichever comes first.
void modulate_loadbang(t_modulate *x)
{
    if (x->loaded)
        return;
    if (object *p = own_patcher(x))
        if ((x->hubholder = (object *)jpatcher_get_hubholder(p))) {
            object_method(x->hubholder, gensym("gethub"), (void *)1);
            void *interface = nullptr;
            if (object_obex_lookup(x->hubholder, gensym("##pluginterface##"), &interface) == VEK_ERR_NONE)
                x->interface = (object *)interface;
            void *table = nullptr;
            if (object_obex_lookup(x->hubholder, gensym("_modulate_hash"), &table) != VEK_ERR_NONE || !table) {
                // The table hangs on the hub holder and is made by the first box that finds none.
                // modulate_free takes out its own name and leaves the table for the others.
                table = hashtab_new(0);
                object_obex_store(x->hubholder, gensym("_modulate_hash"), (object *)table);
            }
            hashtab_storeflags((_hashtab *)table, x->name, x, 1);
        }
    x->loaded = 1;
}

void do_resend(t_modulate *x)
{
    // Nothing is resent with persistence on or without an id. do_id finds old equal to the new id
    // here, so it does not send the depth.
    if (x->id != 0 && x->persistence == 0) {
        atom a;
        atom_setlong(&a, x->id);
        do_id(x, nullptr, 1, &a);
    }
}

void modulate_notify(t_modulate *x, symbol *, symbol *msg, void *sender, void *)
{
    if (!device_notice((object *)x, &x->device, msg, sender))
        return;
    if (msg == gensym("resend_TarnAPI_ids")) {
        defer(x, (method)do_resend, nullptr, 0, nullptr);
    } else if (msg == gensym("deviceready") || msg == gensym("deviceready_nobang")) {
        send_depth(x);
    }
}

void modulate_assist(t_modulate *, void *, long io, long index, char *text)
{
    const char *what = io == 2 ? "status" : index == 0 ? "value (signal/float) clipped to [-1, 1]" : "id in";
    std::snprintf(text, 256, "%s", what);
}

void *modulate_new(symbol *, long argc, atom *argv)
{
    t_modulate *x = (t_modulate *)object_alloc(s_class);
    if (!x)
        return nullptr;
    inlet_new(x, "id");
    z_dsp_setup((object *)x, 1);
    x->name = symbol_unique();
    object_register(gensym("box"), x->name, x);
    // object_alloc runs no C++ constructors, so the atomics are built in place before anything
    // uses them.
    new (&x->last) std::atomic<float>(kNone);
    new (&x->index) std::atomic<t_atom_long>(-1);
    new (&x->input) std::atomic<float>(kNone);
    new (&x->pending) std::atomic<long>(0);
    new (&x->countdown) std::atomic<long>(0);
    new (&x->smoothingchanged) std::atomic<t_int32>(0);
    new (&x->resend) std::atomic<t_int32>(0);
    long available = 1;
    set_persistent_mapping_availability((object *)x, &available);
    x->persistence = 0;
    x->smoothing = 1.0;
    x->depth = 1.0f;
    // Has to be there before the attributes are processed, because set_smoothing asks the
    // transport for its limit. The defaults above also come first, so that typed attributes
    // replace them.
    if ((x->transport = itm_getfromarg(x, gensym(""))))
        itm_reference(x->transport);
    x->out = (outlet *)outlet_new(x, nullptr);
    x->queue = lockfreequeue_new(kQueueSize, (long)sizeof(ramp_entry));
    attr_args_process(x, (short)argc, argv);
    defer_low(x, (method)modulate_loadbang, nullptr, 0, nullptr);
    return x;
}

void modulate_free(t_modulate *x)
{
    // Takes the box out of signal processing before the queue and transport that its perform
    // routine uses are released.
    z_dsp_free((object *)x);
    if (x->loaded && x->hubholder) {
        void *table = nullptr;
        if (object_obex_lookup(x->hubholder, gensym("_modulate_hash"), &table) == VEK_ERR_NONE && table)
            hashtab_chuckkey((_hashtab *)table, x->name);
    }
    if (x->device)
        object_detach_byptr(x, x->device);
    if (x->transport)
        itm_dereference(x->transport);
    if (x->queue)
        lockfreequeue_free(x->queue);
    object_unregister(x);
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *c = class_new("tarn.modulate~", (method)modulate_new, (method)modulate_free, sizeof(t_modulate),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)modulate_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)modulate_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)modulate_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)modulate_id, "id", ATOM_GIMME, 0);
    class_addmethod(c, (method)modulate_getid, "getid", 0);
    class_addmethod(c, (method)modulate_dsp64, "dsp64", ATOM_CANT, 0);
    class_addmethod(c, (method)modulate_index, "index", ATOM_CANT, 0);
    class_addmethod(c, (method)modulate_loadbang, "loadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)modulate_api_sendmessage, "api_sendmessage", ATOM_CANT, 0);
    class_addmethod(c, (method)modulate_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)modulate_notify, "notify", ATOM_CANT, 0);

    class_addattr(c, attr_offset_new("lastindex", gensym("atom_long"), 512, (method)get_lastindex,
                                     (method)set_lastindex, 0));
    class_attr_addattr_parse(c, "lastindex", "invisible", gensym("long"), 0, "1");
    class_addattr(c, attr_offset_new("smoothing", gensym("float64"), 0, nullptr, (method)set_smoothing,
                                     (long)offsetof(t_modulate, smoothing)));
    class_attr_addattr_format(c, "smoothing", "label", gensym("symbol"), 0, "s", gensym_tr("Smoothing (ms)"));
    class_attr_addattr_parse(c, "smoothing", "save", gensym("long"), 0, "1");
    class_addattr(c, attr_offset_new("_persistence", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_modulate, persistence)));
    class_attr_addattr_parse(c, "_persistence", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, "_persistence", "label", gensym("symbol"), 0, "s",
                              gensym_tr("Use Persistent Mapping"));
    for (const char *mark : {"hidefromquickref", "undocumented", "nofreeze", "dragdisabled", "save"})
        class_attr_addattr_parse(c, "_persistence", mark, gensym("long"), 0, "1");
    class_addattr(c, attr_offset_new("depth", gensym("float32"), 0, nullptr, (method)set_depth,
                                     (long)offsetof(t_modulate, depth)));
    class_attr_addattr_format(c, "depth", "label", gensym("symbol"), 0, "s", gensym_tr("Depth [0., 1.]"));
    class_attr_addattr_parse(c, "depth", "save", gensym("long"), 0, "1");
    class_dspinit(c);
    class_register(gensym("box"), c);
    s_class = c;
}
