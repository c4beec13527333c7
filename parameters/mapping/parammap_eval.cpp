/* Mapping mode, the evaluation of source events and MIDI feedback (see
 * parammap.h). */
#include "parameters/mapping/parammap_private.h"
#include "parameters/core/paramapi.h"
#include "parameters/hub/paramhub.h"
#include "kernel/eventcontext.h"
#include "kernel/midi/sysmidi.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vekmap;

namespace {

// Both mapping ends and positions pass through here, so a mapping range that reaches outside the
// parameter's own range is cut to 0..1 before pickup compares anything.
double clamp01(double v) { return v <= 0 ? 0 : (v > 1 ? 1 : v); }

// Returns the first atom of the parameter's value as a float, normalised or in the parameter's own
// units. An error or an empty result gives false and leaves *out untouched.
bool read_value(void *patcher, symbol *name, bool normalised, double *out)
{
    // The getter is offered a one-atom buffer on the stack. If av points elsewhere afterwards, the
    // result lives in an allocated array, which is released here once the number has been read.
    atom a;
    atom *av = &a;
    long ac = 1;
    t_vek_err err = normalised ? parameter_api_getnormalizedvalue(patcher, name, &ac, &av)
                               : parameter_api_getvalue(patcher, name, &ac, &av);
    if (err != VEK_ERR_NONE || ac < 1)
        return false;
    *out = atom_getfloat(av);
    if (av != &a)
        sysmem_freeptr(av);
    return true;
}

/* Pickup: false drops the event for this mapping; *input is what passes. */
bool pickup(t_parameter_mapinfo *r, double h, double resolution, double *input)
{
    double p = 0, pmin = 0, pmax = 0;
    // Without a readable value or a range of non-zero width there is no position to compare with,
    // and the divisions below would fail. The input is still remembered, so the next event has a
    // predecessor.
    if (!read_value(r->patcher, r->dstname, true, &p) || !param_range(r->patcher, r->dstname, &pmin, &pmax) ||
        pmax == pmin) {
        r->lastinput = h;
        r->fresh = 0;
        return false;
    }
    // lo and hi are the mapping's ends as fractions of the parameter's range, and g is the current
    // value as a position between them. For a parameter of 0..100 mapped to 25..75, lo is 0.25 and
    // hi 0.75; a value of 50 gives g = 0.5.
    double lo = clamp01((r->min - pmin) / (pmax - pmin)), hi = clamp01((r->max - pmin) / (pmax - pmin));
    double g = hi != lo ? clamp01((p - lo) / (hi - lo)) : 0;
    // The tolerance is two controller steps scaled by the mapped width: a width of 0.5 at
    // resolution 128 gives about 0.0078. An inverted mapping has hi below lo, hence the fabs.
    double t = 2 * (hi - lo) / resolution;
    t = std::fabs(t);
    double j = r->lastinput;
    // A fresh record has no usable previous input, so only the new one can match. Later the
    // control also takes over when its previous input was close, or when the two inputs lie on
    // opposite sides of g, which catches a fast move that jumps over the value.
    bool takes = r->fresh ? std::fabs(h - g) <= t
                          : (std::fabs(j - g) <= t || std::fabs(h - g) <= t || ((j - g) < 0) != ((h - g) < 0));
    if (takes) {
        *input = h;
        r->lastinput = h;
        r->fresh = 0;
        return true;
    }
    // Mode 1 holds the parameter still until the control reaches it. The input is stored even
    // though it is dropped, because the crossing test needs it next time.
    if (r->pickup == 1) {
        r->lastinput = h;
        r->fresh = 0;
        return false;
    }
    if (r->pickup == 2) {
        // Mode 2 works from the difference between two inputs, so a first or unchanged input only
        // sets the reference.
        if (r->fresh || std::fabs(h - j) <= DBL_EPSILON) {
            r->lastinput = h;
            r->fresh = 0;
            return false;
        }
        // The value moves by the share of the remaining travel that the control used up. With lo
        // 0, hi 1, g = 0.5 and a control going from 0.8 to 0.6, a quarter of the way down is used,
        // so the input becomes 0.5 - 0.125 = 0.375.
        if (j > h)
            *input = g - std::fabs((g - lo) * (j - h) / (j - lo));
        else
            *input = g + std::fabs((hi - g) * (h - j) / (hi - j));
        r->lastinput = h;
        r->fresh = 0;
        return true;
    }
    *input = h;
    return true;
}

/* Relative encoders: false drops the event for this mapping. */
bool relative(t_parameter_mapinfo *r, t_atom_long n, double *input)
{
    long d = 0;
    // Each mode decodes a signed step of at most 6 either way. In mode 1, 127 is -1 and 1 is +1;
    // mode 2 counts from 64 and mode 3 from 16. Raw values outside the listed bands leave d at 0,
    // and the event is dropped. Mode 0 passes the absolute input on unchanged.
    switch (r->relative) {
    case 1:
        if (n >= 122 && n <= 127)
            d = (long)n - 128;
        else if (n >= 1 && n <= 6)
            d = (long)n;
        break;
    case 2:
        if ((n >= 58 && n <= 63) || (n >= 65 && n <= 70))
            d = (long)n - 64;
        break;
    case 3:
        if ((n >= 10 && n <= 15) || (n >= 17 && n <= 22))
            d = (long)n - 16;
        break;
    default:
        return true;
    }
    if (!d)
        return false;
    double v = 0;
    if (!read_value(r->patcher, r->dstname, false, &v))
        return true;
    // Faster turns accelerate: a step of 1 moves by 1, 2 by 4, 3 by 8 and 6 by 20, in the
    // parameter's units.
    double s = (std::labs(d) - 1) * 4.0;
    if (s == 0)
        s = 1;
    if (d < 0)
        s = -s;
    // min may exceed max, and std::clamp needs its bounds in order.
    double lo = std::min(r->min, r->max), hi = std::max(r->min, r->max), span = hi - lo;
    // Small ranges get finer steps. Over 0..10 a decoded step of 3 is 8 * 0.1 = 0.8, so from a
    // value of 5 the input becomes 5.8 / 10 = 0.58.
    if (span <= 20)
        s *= span > 1 ? 0.1 : 0.01;
    if (span <= 0)
        return false;
    *input = clamp01((std::clamp(v, lo, hi) - lo + s) / span);
    return true;
}

/* The first patcher of the hierarchy whose first view has a learning focus. */
struct FocusSearch {
    void *box;
};
// Once a box is found, the patchers visited afterwards change nothing, so the first hit wins.
long focus_of(_jpatcher *p, void *arg)
{
    auto *f = (FocusSearch *)arg;
    if (f->box)
        return 0;
    if (void *v = jpatcher_get_firstview(p))
        f->box = object_method(v, gensym("getlearningfocusbox"));
    return 0;
}

void *learning_focus(t_parameter_map *x)
{
    FocusSearch f = {nullptr};
    long result = 0;
    if (x->patcher)
        jpatcher_traverse((_jpatcher *)x->patcher, focus_of, &f, &result);
    return f.box;
}

/* Returns true when the event was consumed by learning. */
bool learn(t_parameter_map *x, t_parameter_map_sourceevent *e)
{
    // This one key event is let through whatever type is being learned. It deletes the focused
    // parameter's mapping of the type being learned, not necessarily a key mapping.
    bool del = e->srctype == gensym("key") && e->srcname == gensym("0.modifiers.-7.code.key");
    if (!x->mapping || !(e->srctype == x->mappingtype || del))
        return false;
    void *box = learning_focus(x);
    symbol *name = box ? parameter_api_getparamname(box) : nullptr;
    if (!name)
        return false;
    if (del) {
        // The record is copied under the read lock and the lock released before the map is
        // changed, since a change needs the write lock and may invalidate the pointer.
        t_parameter_mapinfo copy;
        {
            systhread_rwlock_rdlock(x->lock);
            t_parameter_mapinfo *m = find(x, x->mappingtype, name);
            if (m)
                copy = *m;
            systhread_rwlock_rdunlock(x->lock);
            if (!m)
                return true;
        }
        // The key's release is consumed but deletes nothing. The handled bit is set only when the
        // deletion succeeds.
        if (e->rawvalue && !parameter_map_delete(x, &copy, 1))
            e->result |= 1;
        return true;
    }
    t_parameter_mapinfo copy;
    bool mapped = false;
    {
        systhread_rwlock_rdlock(x->lock);
        if (t_parameter_mapinfo *m = find(x, e->srctype, name)) {
            copy = *m;
            mapped = true;
        }
        systhread_rwlock_rdunlock(x->lock);
    }
    if (mapped) {
        // A source type may supply its own comparison of stored and incoming names; otherwise the
        // symbols must be identical.
        parameter_map_isequal_fn eq = e->source ? e->source->isequal : nullptr;
        if (eq ? eq(copy.srcname, e->srcname) : copy.srcname == e->srcname)
            return false;   /* the learned source moves the parameter */
        if (!e->rawvalue && e->srctype == gensym("key"))
            return true;   /* a key's release learns nothing */
        // Only the source name and flags are replaced, so range, scale, steps and the other
        // settings carry over to the new source.
        copy.srcname = e->srcname;
        copy.flags = e->flags;
        parameter_map_docreate(x, &copy);
        e->result |= 1;
        return true;
    }
    if (!e->rawvalue && e->srctype == gensym("key"))
        return true;
    // Just source, destination and flags are known here; every other field is zero when the record
    // goes to parameter_map_create.
    t_parameter_mapinfo partial = {};
    partial.patcher = x->patcher;
    partial.srctype = e->srctype;
    partial.srcname = e->srcname;
    partial.flags = e->flags;
    partial.dstname = name;
    parameter_map_create(x, &partial);
    e->result |= 1;
    return true;
}

void outgoing_tick(Outgoing *o);

// One entry exists per destination and is made on first use. Both callers hold cachelock, which
// guards the table. The entry belongs to the map until outgoing_freeall.
Outgoing *outgoing_for(t_parameter_map *x, symbol *dst)
{
    auto it = x->outgoing->find(dst);
    if (it != x->outgoing->end())
        return it->second;
    auto *o = new Outgoing{};
    o->map = x;
    o->clock = clock_new(o, (method)outgoing_tick);
    (*x->outgoing)[dst] = o;
    return o;
}

struct PortSend {
    long count;
    unsigned char bytes[2][3];
    long channel;
};
// The port's offset is taken off the channel and the low four bits go into the status byte:
// channel 18 on a port with offset 16 turns 0xB0 into 0xB2.
void send_to_port(_midiportinfo *port, void *arg)
{
    auto *s = (PortSend *)arg;
    if (!port->p_mapping)
        return;
    for (long i = 0; i < s->count; i++)
        sysmidi_sendbytes(port, 3, s->bytes[i][0] | ((s->channel - port->p_offset) & 0xFF & 0x0F), s->bytes[i][1],
                          s->bytes[i][2]);
}

// Clock callback that turns the parameter's present value into MIDI bytes. It reads the value when
// it fires rather than when it was scheduled, so only the latest one is sent.
void outgoing_tick(Outgoing *o)
{
    const t_parameter_mapinfo &m = o->mapping;
    if (!m.srcname)
        return;
    double v = 0;
    if (!read_value(m.patcher, m.dstname, true, &v))
        return;
    if (std::fabs(v) <= DBL_EPSILON)
        v = 0;
    // Undoes the exponent applied by parameter_map_default_mapping: with scale 2, a value of 0.25
    // goes back to 0.5. A scale of 0 has no inverse and is skipped.
    if (v != 0 && differs(m.scale, 1.0) && m.scale != 0)
        v = std::pow(v, 1.0 / m.scale);
    PortSend s = {0, {}, (long)o->message.channel};
    const char *n = m.srcname->name;
    long number = (long)o->message.data1 & 0x7F;
    if (std::strstr(n, ".ctrl.")) {
        s.count = 1;
        s.bytes[0][0] = 0xB0;
        s.bytes[0][1] = (unsigned char)number;
        s.bytes[0][2] = (unsigned char)std::lround(v * 127);
    } else if (std::strstr(n, ".note.")) {
        s.count = 1;
        s.bytes[0][0] = 0x90;
        s.bytes[0][1] = (unsigned char)number;
        // For notes the kept message supplies the velocity; the parameter's value does not enter
        // the bytes.
        s.bytes[0][2] = (unsigned char)(o->message.data2 & 0x7F);
    } else if (std::strncmp(n, "bend.", 5) && std::strstr(n, ".ctrl14.")) {
        long first = std::atol(n);
        // A 14-bit value goes out as two controllers, the high seven bits on the first and the low
        // seven on the number 32 above it. A value of 0.5 gives 8192, sent as 64 and 0.
        long w = std::lround(v * 16383);
        s.count = 2;
        s.bytes[0][0] = 0xB0;
        s.bytes[0][1] = (unsigned char)(first & 0x7F);
        s.bytes[0][2] = (unsigned char)((w >> 7) & 0x7F);
        s.bytes[1][0] = 0xB0;
        s.bytes[1][1] = (unsigned char)((first + 32) & 0x7F);
        s.bytes[1][2] = (unsigned char)(w & 0x7F);
    } else if (!std::strncmp(n, "bend.", 5)) {
        long w = std::lround(v * 16383);
        s.count = 1;
        s.bytes[0][0] = 0xE0;
        // Pitch bend carries its low seven bits first, the reverse of the controller pair above.
        s.bytes[0][1] = (unsigned char)(w & 0x7F);
        s.bytes[0][2] = (unsigned char)((w >> 7) & 0x7F);
    } else {
        return;
    }
    // The context carries o as its object, which lets parameter_map_valueof_set recognise a change
    // caused by this send and not schedule another.
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, 0, o);
    sysmidi_iterate(send_to_port, &s, 0);
    eventcontext_end(ec);
}

/* Mapping mode's message to every view of every patcher of the hierarchy. */
struct ModeMessage {
    atom av[5];
};
long send_mode(_jpatcher *p, void *arg)
{
    auto *m = (ModeMessage *)arg;
    for (void *v = jpatcher_get_firstview(p); v; v = patcherview_get_nextview(v))
        object_method_typed(v, gensym("mappingenabled"), 5, m->av, nullptr);
    return 0;
}

struct FocusSet {
    void *box;
};
long send_focus(_jpatcher *p, void *arg)
{
    for (void *v = jpatcher_get_firstview(p); v; v = patcherview_get_nextview(v))
        object_method(v, gensym("setlearningfocusbox"), ((FocusSet *)arg)->box);
    return 0;
}

} // namespace

namespace vekmap {

// Each clock holds its entry as callback argument, so the clock is freed before the entry.
void outgoing_freeall(t_parameter_map *x)
{
    for (auto &o : *x->outgoing) {
        object_free(o.second->clock);
        delete o.second;
    }
    x->outgoing->clear();
}

} // namespace vekmap

VEK_BEGIN_C

long parameter_map_mappingenabled(void *patcher, symbol *srctype, long on)
{
    t_parameter_map *x = parameter_map_get(patcher, 1);
    return x ? parameter_map_enablemapping(x, srctype, on) : -1;
}

// Turning the mode off accepts any type and clears the stored one; turning it on with an unknown
// type fails before anything changes.
long parameter_map_enablemapping(t_parameter_map *x, symbol *srctype, long on)
{
    if (!x || (on && !parameter_map_global_verify_srctype(srctype)))
        return -1;
    x->mapping = on ? 1 : 0;
    x->mappingtype = on ? srctype : nullptr;
    if (on && srctype == gensym("midi"))
        sysmidi_openports(nullptr);
    // Red is what the views receive when mapping is turned off or the type has no registered
    // colour.
    double rgb[3] = {1, 0, 0};
    if (on)
        parameter_map_source_colour(srctype, rgb);
    ModeMessage m;
    atom_setlong(m.av, on ? 1 : 0);
    atom_setsym(m.av + 1, on ? srctype : gensym(""));
    for (int i = 0; i < 3; i++)
        atom_setfloat(m.av + 2 + i, rgb[i]);
    long result = 0;
    if (x->patcher)
        jpatcher_traverse((_jpatcher *)x->patcher, send_mode, &m, &result);
    if (on)
        object_notify(x, gensym("updatefilter"), srctype);
    return 0;
}

// Does nothing unless a map already exists and is in mapping mode. A null name sends a null box to
// every view.
void parameter_map_setlearning_forparameter(void *patcher, symbol *name)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x || !x->mapping)
        return;
    FocusSet f = {name ? parameter_api_box_fromparamname(x->patcher, name) : nullptr};
    long result = 0;
    jpatcher_traverse((_jpatcher *)x->patcher, send_focus, &f, &result);
}

double parameter_map_default_mapping(const t_parameter_mapinfo *r, double x)
{
    if (std::fabs(x) <= DBL_EPSILON)
        x = 0;
    // steps counts intervals, so 4 steps allow five positions: 0.3 becomes round(1.2) / 4 = 0.25.
    // With one step, any positive input jumps to 1.
    if (r->steps > 1)
        x = std::round(x * (double)r->steps) / (double)r->steps;
    else if (r->steps == 1 && x > 0)
        x = 1;
    // This is x to the power of scale; zero is left out because it has no logarithm. An input of
    // 0.5 with scale 2 over 0..100 gives 25.
    if (x != 0 && differs(r->scale, 1.0))
        x = std::exp(std::log(x) * r->scale);
    return r->min + (r->max - r->min) * x;
}

long parameter_map_default_trigger(const t_parameter_mapinfo *r, double x, double *out)
{
    bool release = std::fabs(x) <= DBL_EPSILON;
    // Trigger 1 follows the key or button, max while down and min on release. The other modes
    // ignore releases.
    if (r->trigger == 1) {
        *out = release ? r->min : r->max;
        return 0;
    }
    if (release || r->trigger > 3)
        return -1;
    double v = 0;
    t_param_api_info info = {};
    if (!read_value(r->patcher, r->dstname, false, &v) ||
        parameter_api_getinfo(r->patcher, r->dstname, &info) != VEK_ERR_NONE)
        return -1;
    // Jumps to the end farther from the current value, and to min on a tie.
    auto toggle = [&] { return std::fabs(v - r->min) < std::fabs(v - r->max) ? r->max : r->min; };
    switch (r->trigger) {
    case 0:
        *out = toggle();
        return 0;
    case 2:
        if (info.type == 1 || info.type == 2) {
            // Moves one unit from min towards max and wraps: over 0..3 a value of 3 goes back to
            // 0, while an inverted 3..0 counts down and wraps from 0 to 3.
            if (!differs(r->min, r->max))
                *out = v;
            else if (r->min < r->max)
                *out = v + 1 > r->max ? r->min : v + 1;
            else
                *out = v - 1 < r->max ? r->min : v - 1;
        } else if (info.type == 0) {
            *out = toggle();
        } else {
            *out = 0;
        }
        return 0;
    default:
        *out = v;
        return 0;
    }
}

void parameter_map_event(t_parameter_map *x, t_parameter_map_sourceevent *e)
{
    if (!x || !e || !e->srcname)
        return;
    if ((vek_target_flags_get() & 8) || (x->patcher && jpatcher_is_in_vektilde((_jpatcher *)x->patcher)))
        return;
    // Learning comes before the read lock is taken, because it takes that lock itself and may
    // change the map, which needs the write lock.
    if (x->mapping && learn(x, e))
        return;
    systhread_rwlock_rdlock(x->lock);
    std::vector<t_parameter_mapinfo *> *dict = nullptr;
    {
        // Several event threads can hold the read lock together, so the cache needs its own mutex.
        // A source without mappings is never cached and is looked up each time.
        std::lock_guard<std::mutex> g(x->cachelock);
        if (x->cache.type == e->srctype && x->cache.name == e->srcname)
            dict = x->cache.dict;
    }
    if (!dict) {
        if (TypeStore *t = type_of(x, e->srctype)) {
            auto it = t->bysrc.find(e->srcname);
            if (it != t->bysrc.end()) {
                dict = &it->second;
                std::lock_guard<std::mutex> g(x->cachelock);
                x->cache = {e->srctype, e->srcname, dict};
            }
        }
    }
    bool midi = e->srctype == gensym("midi");
    if (dict) {
        /* a value change may reach code that reads this list: walk a copy of its few pointers */
        t_parameter_mapinfo *few[8];
        size_t n = std::min<size_t>(dict->size(), 8);
        std::copy(dict->begin(), dict->begin() + (long)n, few);
        std::vector<t_parameter_mapinfo *> more;
        t_parameter_mapinfo **records = few;
        if (dict->size() > 8) {
            more = *dict;
            records = more.data();
            n = more.size();
        }
        for (size_t i = 0; i < n; i++) {
            t_parameter_mapinfo *r = records[i];
            if (!r->active)
                continue;
            // Used only for the pickup tolerance: 14-bit controllers and bends are compared more
            // finely than 7-bit ones.
            double resolution =
                midi && (std::strstr(e->srcname->name, "ctrl14") || std::strstr(e->srcname->name, "bend")) ? 16384
                                                                                                            : 128;
            double input = e->value;
            if (r->pickup) {
                if (!pickup(r, e->value, resolution, &input))
                    continue;
            } else {
                r->lastinput = e->value;
                r->fresh = 0;
            }
            // A relative encoder's result replaces the input left by the pickup step, as it is
            // computed from the raw value.
            if ((r->flags & PARAMETER_MAP_MIDI) && r->relative && !relative(r, e->rawvalue, &input))
                continue;
            eventcontext *ec = eventcontext_begin(16, midi ? 2817 : 2818, 0, e);
            double value = 0;
            if (e->source && e->source->custommap) {
                // A non-zero return means there is no value to set, yet the event still counts as
                // handled. Every exit from here on must end the event context.
                if (e->source->custommap(r, input, &value)) {
                    e->result |= 1;
                    eventcontext_end(ec);
                    continue;
                }
            } else {
                value = parameter_map_default_mapping(r, input);
            }
            atom a;
            atom_setfloat(&a, value);
            // cachelock must not be held across this call: a value change leads to
            // parameter_map_valueof_set, which locks the same non-recursive mutex.
            if (parameter_api_setvalue(r->patcher, r->dstname, 1, &a) != VEK_ERR_NONE) {
                e->result |= 1;
                eventcontext_end(ec);
                continue;
            }
            if (midi && e->midievent && sysmidi_has_outgoing_mapping()) {
                std::lock_guard<std::mutex> g(x->cachelock);
                Outgoing *o = outgoing_for(x, r->dstname);
                // The real message is kept with the record, so feedback answers on the channel and
                // number that actually arrived.
                o->mapping = *r;
                o->message = *e->midievent;
                clock_fdelay(o->clock, 200);
            }
            e->result |= 1;
            eventcontext_end(ec);
        }
    }
    systhread_rwlock_rdunlock(x->lock);
}

void parameter_map_valueof_set(void *patcher, symbol *name)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x || !name || !sysmidi_has_outgoing_mapping())
        return;
    t_parameter_mapinfo m;
    {
        systhread_rwlock_rdlock(x->lock);
        t_parameter_mapinfo *r = find(x, gensym("midi"), name);
        if (r)
            m = *r;
        systhread_rwlock_rdunlock(x->lock);
        if (!r)
            return;
    }
    std::lock_guard<std::mutex> g(x->cachelock);
    // An existing entry keeps the message stored by the last event. Only a new one has to build
    // its message from the source name.
    bool made = x->outgoing->find(name) == x->outgoing->end();
    Outgoing *o = outgoing_for(x, name);
    if (made) {
        long number = 0, channel = 0;
        char kind[16] = {0};
        _midi_eventnotification msg = {};
        // "7.ctrl.2.chan" yields number 7 and channel 2. A note gets 64 because outgoing_tick
        // sends data2 as its velocity.
        if (std::sscanf(m.srcname->name, "%ld.%15[^.].%ld.chan", &number, kind, &channel) == 3) {
            msg.data1 = number & 0x7F;
            msg.data2 = !std::strcmp(kind, "note") ? 64 : 0;
        } else if (std::sscanf(m.srcname->name, "bend.%ld.chan", &channel) == 1) {
            msg.data2 = 64;
        }
        msg.channel = channel;
        o->message = msg;
    }
    o->mapping = m;
    // The whole chain of contexts is searched, since other contexts may have been opened inside
    // the feedback's own. Without this check, feedback could keep rescheduling itself.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_SCHEDULER && ec->obj == (object *)o)
            return;   /* the feedback's own change */
    clock_fdelay(o->clock, 0);
}

VEK_END_C
