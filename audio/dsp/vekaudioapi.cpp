/* The audio library: signal objects, their connections and the chain of
 * perform routines, run a vector at a time by the object bound to "dsp".
 *
 * The library binds the host API by name, as an external does. Signal
 * objects are known from z_dsp_setup on; their connections are the
 * patch cords from their "signal" outlets to their inlets, read from the
 * outlets when the chain is built. The chain is built and replaced on the
 * main thread under s_chainlock; the vector run (tick or a device's
 * callback) takes the same lock, so an object freed while audio runs is
 * never performed after z_dsp_free. */
#include "audio/dsp/z_dsp.h"
#include "kernel/vek.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Node {
    object *o;
    long nin = 0, nout = 0;
    std::vector<std::vector<std::pair<Node *, long>>> sources; /* per inlet: (node, its signal outlet) */
    std::vector<std::vector<double>> outbufs, inbufs;
    std::vector<double *> ins, outs;
    dsp_perform64 fn = nullptr;
    long flags = 0;
    void *user = nullptr;
};

struct Chain {
    std::vector<std::unique_ptr<Node>> nodes; /* in perform order */
    long vs = 64;                             /* the vector size its buffers hold */
};

struct DspObject {
    object ob;
};

std::set<vekclass *> s_classes;
std::map<object *, long> s_signals; /* signal object -> signal inlets */
std::mutex s_chainlock;
std::unique_ptr<Chain> s_chain;
Node *s_compiling = nullptr;
std::atomic<bool> s_running{false}; /* read by a device's callback */
double s_sr = 44100;                 /* these two change on the main thread only */
long s_vs = 64;
vekclass *s_dspclass = nullptr, *s_chainclass = nullptr;
object *s_dsp = nullptr, *s_compile = nullptr;

long signal_outlets(object *o, std::vector<outlet *> &out)
{
    for (long i = 0, n = outlet_count(o); i < n; i++) {
        outlet *x = outlet_nth(o, i);
        if (x && outlet_gettype(x) == gensym("signal"))
            out.push_back(x);
    }
    return (long)out.size();
}

/* The signal object and inlet a cord destination stands for. */
bool destination(void *d, object **owner, long *index)
{
    if (inlet_isinlet(d)) {
        *owner = (object *)inlet_owner((::inlet *)d);
        *index = inlet_getnum((::inlet *)d);
    } else {
        *owner = (object *)d;
        *index = 0;
    }
    return s_signals.count(*owner) != 0;
}

/* The signal objects in an order where every source comes before the
 * objects it feeds; objects in a loop come last, in no particular order. */
std::unique_ptr<Chain> build()
{
    std::map<object *, Node *> byobject;
    std::vector<std::unique_ptr<Node>> all;
    for (auto &[o, nin] : s_signals) {
        std::unique_ptr<Node> n(new Node);
        n->o = o;
        n->nin = nin;
        std::vector<outlet *> outs;
        n->nout = signal_outlets(o, outs);
        n->sources.resize((size_t)nin);
        byobject[o] = n.get();
        all.push_back(std::move(n));
    }
    std::map<Node *, std::vector<Node *>> feeds;
    std::map<Node *, int> indegree;
    for (auto &n : all) {
        std::vector<outlet *> outs;
        signal_outlets(n->o, outs);
        for (size_t k = 0; k < outs.size(); k++) {
            void *dests[256];
            long count = std::min(outlet_connections(outs[k], dests, 256), 256L);
            for (long i = 0; i < count; i++) {
                object *to;
                long in;
                if (!destination(dests[i], &to, &in) || in >= byobject[to]->nin)
                    continue;
                Node *t = byobject[to];
                t->sources[(size_t)in].push_back({n.get(), (long)k});
                feeds[n.get()].push_back(t);
                indegree[t]++;
            }
        }
    }
    std::unique_ptr<Chain> chain(new Chain);
    std::vector<Node *> ready;
    for (auto &n : all)
        if (!indegree[n.get()])
            ready.push_back(n.get());
    std::set<Node *> placed;
    while (!ready.empty()) {
        Node *n = ready.back();
        ready.pop_back();
        placed.insert(n);
        for (Node *t : feeds[n])
            if (--indegree[t] == 0)
                ready.push_back(t);
        for (auto &u : all)
            if (u.get() == n)
                chain->nodes.push_back(std::move(u));
    }
    for (auto &u : all)
        if (u)
            chain->nodes.push_back(std::move(u));
    return chain;
}

/* Buffers, then each object's "dsp64", in chain order. */
void compile(Chain &chain)
{
    chain.vs = s_vs;
    for (auto &n : chain.nodes) {
        n->outbufs.assign((size_t)n->nout, std::vector<double>((size_t)s_vs, 0.0));
        n->outs.clear();
        for (auto &b : n->outbufs)
            n->outs.push_back(b.data());
    }
    for (auto &n : chain.nodes) {
        n->inbufs.assign((size_t)n->nin, std::vector<double>((size_t)s_vs, 0.0));
        n->ins.clear();
        std::vector<short> count((size_t)(n->nin + n->nout), 0);
        for (long i = 0; i < n->nin; i++) {
            const auto &src = n->sources[(size_t)i];
            count[(size_t)i] = src.empty() ? 0 : 1;
            n->ins.push_back(src.size() == 1 ? src[0].first->outs[(size_t)src[0].second] : n->inbufs[(size_t)i].data());
        }
        for (long i = 0; i < n->nout; i++)
            count[(size_t)(n->nin + i)] = 1;
        typedef void (*dsp64fn)(object *, object *, short *, double, long, long);
        dsp64fn f = (dsp64fn)zgetfn(n->o, gensym("dsp64"));
        s_compiling = n.get();
        if (f)
            f(n->o, s_compile, count.data(), s_sr, s_vs, 0);
        s_compiling = nullptr;
    }
}

void rebuild()
{
    std::unique_ptr<Chain> next;
    if (s_running) {
        next = build();
        compile(*next);
    }
    std::lock_guard<std::mutex> g(s_chainlock);
    s_chain.swap(next);
}

/* One vector of n frames (n <= the chain's vector size) under the chain lock. */
void run(long n)
{
    if (!s_chain)
        return;
    for (auto &node : s_chain->nodes) {
        for (long i = 0; i < node->nin; i++) {
            const auto &src = node->sources[(size_t)i];
            if (src.size() == 1)
                continue;
            double *in = node->inbufs[(size_t)i].data();
            std::fill(in, in + n, 0.0);
            for (const auto &[from, k] : src) {
                const double *o = from->outs[(size_t)k];
                for (long j = 0; j < n; j++)
                    in[j] += o[j];
            }
        }
        if (node->fn)
            node->fn(node->o, s_compile, node->ins.data(), node->nin, node->outs.data(), node->nout, n, node->flags,
                     node->user);
    }
}

void runframes(long frames)
{
    systhread_markasaudiothread_begin();
    systhread_inaudioperform_begin();
    {
        std::lock_guard<std::mutex> g(s_chainlock);
        long vs = s_chain ? s_chain->vs : 0;
        for (long done = 0; vs > 0 && done < frames; done += vs)
            run(std::min(vs, frames - done));
    }
    systhread_inaudioperform_end();
    systhread_markasaudiothread_end();
}

/* ---- the "dsp" object ---- */

void owners_follow_dsp();

void dsp_start(DspObject *)
{
    s_running = true;
    rebuild();
    owners_follow_dsp();
}

void dsp_stop(DspObject *)
{
    s_running = false;
    rebuild();
    owners_follow_dsp();
}

void dsp_tick(DspObject *, long vectors)
{
    if (s_running)
        runframes(std::max(vectors, 0L) * s_vs);
}

void dsp_sr(DspObject *, long rate)
{
    if (rate > 0 && rate != (long)s_sr) {
        s_sr = (double)rate;
        rebuild();
    }
}

void dsp_iovs(DspObject *, long size)
{
    if (size > 0 && size != s_vs) {
        s_vs = size;
        rebuild();
    }
}

void dsp_notifystopped(DspObject *) {}
long dsp_getsr(DspObject *) { return (long)s_sr; }

void chain_add64(object *, object *x, dsp_perform64 fn, long flags, void *user)
{
    dsp_add64(s_compile, x, fn, flags, user);
}

/* ---- the mixer ----
 * The engine is bound to "##mixerengineinstance##"; the patcher layer then
 * makes one owner for each top patcher, kept in its extension store under
 * "##mixerpatcherowner##". An owner's "started" follows the "dsp" object,
 * and "audiopower" starts or stops it. The library routes no signal to a
 * device's outputs, so the level meter reads silence, -200 dB a channel;
 * a gain control keeps its "gain" (1.0 until set). "mixer_global" and the
 * meter take the "patcher" message naming what they serve. Main thread. */

const double kSilence = -200.0;

struct MixerOwner {
    object ob;
    t_atom_long started;
    t_atom_long exclusivepatcher;
    symbol *uniquename;
    object *top;                /* the patcher keeping it */
};

struct GainControl {
    object ob;
    double gain;
    symbol *name;
};

struct MixerObject {
    object ob;
};

std::set<MixerOwner *> s_owners;
long s_ownercount = 0;
object *s_engine = nullptr;
vekclass *s_engineclass = nullptr, *s_ownerclass = nullptr, *s_globalclass = nullptr, *s_gainclass = nullptr,
         *s_meterclass = nullptr;

void owners_follow_dsp()
{
    for (MixerOwner *o : std::vector<MixerOwner *>(s_owners.begin(), s_owners.end()))
        if (o->started != (s_running ? 1 : 0))
            object_attr_setlong(o, gensym("started"), s_running ? 1 : 0);
}

void *owner_new(void *, void *top)
{
    if (!top)
        return nullptr;
    auto *x = (MixerOwner *)object_alloc(s_ownerclass);
    if (!x)
        return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "mixerpatcher%ld", ++s_ownercount);
    x->uniquename = gensym(name);
    x->started = s_running ? 1 : 0;
    x->exclusivepatcher = 0;
    x->top = (object *)top;
    s_owners.insert(x);
    object_obex_store(top, gensym("##mixerpatcherowner##"), x); /* freed with the patcher */
    return x;
}

void owner_free(MixerOwner *x) { s_owners.erase(x); }

void owner_audiopower(MixerOwner *, long on)
{
    if (on)
        dsp_start(nullptr);
    else
        dsp_stop(nullptr);
}

void *gain_new(symbol *name)
{
    auto *x = (GainControl *)object_alloc(s_gainclass);
    if (x) {
        x->gain = 1.0;
        x->name = name;
    }
    return x;
}

void *mixerobject_new(symbol *s, long, atom *)
{
    return object_alloc(s == gensym("mixer_global") ? s_globalclass : s_meterclass);
}

void mixerobject_patcher(MixerObject *, symbol *, long, atom *) {}

t_vek_err meter_peakvalue(MixerObject *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, kSilence);
    atom_setfloat(*av + 1, kSilence);
    *ac = 2;
    return VEK_ERR_NONE;
}

vekclass *mixer_class(const char *name, method make, method release, long size, short argtype)
{
    return class_new(name, make, release, size, nullptr, argtype, 0);
}

void mixer_init()
{
    s_engineclass = mixer_class("mixerengine", nullptr, nullptr, sizeof(MixerObject), 0);
    class_register(gensym("nobox"), s_engineclass);

    s_ownerclass = mixer_class("mixerpatcherowner", (method)owner_new, (method)owner_free, sizeof(MixerOwner), ATOM_CANT);
    class_addattr(s_ownerclass, attr_offset_new("started", gensym("long"), 0, nullptr, nullptr,
                                                (long)offsetof(MixerOwner, started)));
    class_addattr(s_ownerclass, attr_offset_new("exclusivepatcher", gensym("long"), 0, nullptr, nullptr,
                                                (long)offsetof(MixerOwner, exclusivepatcher)));
    class_addattr(s_ownerclass, attr_offset_new("uniquename", gensym("symbol"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                                (long)offsetof(MixerOwner, uniquename)));
    class_addmethod(s_ownerclass, (method)owner_audiopower, "audiopower", ATOM_LONG, 0);
    class_register(gensym("nobox"), s_ownerclass);

    s_globalclass = mixer_class("mixer_global", (method)mixerobject_new, nullptr, sizeof(MixerObject), ATOM_GIMME);
    class_addmethod(s_globalclass, (method)mixerobject_patcher, "patcher", ATOM_GIMME, 0);
    class_register(gensym("nobox"), s_globalclass);

    s_gainclass = mixer_class("mixer_gaincontrol", (method)gain_new, nullptr, sizeof(GainControl), ATOM_DEFSYM);
    class_addattr(s_gainclass, attr_offset_new("gain", gensym("float64"), 0, nullptr, nullptr,
                                               (long)offsetof(GainControl, gain)));
    class_register(gensym("nobox"), s_gainclass);

    s_meterclass = mixer_class("mixer_audiometer", (method)mixerobject_new, nullptr, sizeof(MixerObject), ATOM_GIMME);
    class_addmethod(s_meterclass, (method)mixerobject_patcher, "patcher", ATOM_GIMME, 0);
    class_addattr(s_meterclass, attribute_new("peakvalue", gensym("atom"), ATTR_SET_OPAQUE_USER,
                                              (method)meter_peakvalue, nullptr));
    class_register(gensym("nobox"), s_meterclass);

    s_engine = (object *)object_alloc(s_engineclass);
    gensym("##mixerengineinstance##")->thing = s_engine;
}

void mixer_exit()
{
    if (gensym("##mixerengineinstance##")->thing == s_engine)
        gensym("##mixerengineinstance##")->thing = nullptr;
    object_free(s_engine);
    s_engine = nullptr;
    /* Owners outliving the library leave their patchers: their class goes with it. */
    for (MixerOwner *o : std::vector<MixerOwner *>(s_owners.begin(), s_owners.end())) {
        object_obex_chuck(o->top, gensym("##mixerpatcherowner##"));
        object_free(o);
    }
    for (vekclass **c : {&s_engineclass, &s_ownerclass, &s_globalclass, &s_gainclass, &s_meterclass}) {
        class_free(*c);
        *c = nullptr;
    }
}

} // namespace

void z_sysinit(long)
{
    if (s_dsp)
        return;
    s_dspclass = class_new("dsp", nullptr, nullptr, sizeof(DspObject), nullptr, 0, 0);
    class_addmethod(s_dspclass, (method)dsp_start, "start", 0);
    class_addmethod(s_dspclass, (method)dsp_stop, "stop", 0);
    class_addmethod(s_dspclass, (method)dsp_tick, "tick", ATOM_LONG, 0);
    class_addmethod(s_dspclass, (method)dsp_sr, "sr", ATOM_LONG, 0);
    class_addmethod(s_dspclass, (method)dsp_iovs, "iovs", ATOM_LONG, 0);
    class_addmethod(s_dspclass, (method)dsp_notifystopped, "notifystopped", 0);
    class_addmethod(s_dspclass, (method)dsp_getsr, "getsr", ATOM_CANT, 0);
    s_chainclass = class_new("dspchain", nullptr, nullptr, sizeof(DspObject), nullptr, 0, 0);
    class_addmethod(s_chainclass, (method)chain_add64, "dsp_add64", ATOM_CANT, 0);
    s_dsp = (object *)object_alloc(s_dspclass);
    s_compile = (object *)object_alloc(s_chainclass);
    gensym("dsp")->thing = s_dsp;
    mixer_init();
}

void z_sysexit(void)
{
    if (!s_dsp)
        return;
    s_running = false;
    rebuild();
    mixer_exit();
    if (gensym("dsp")->thing == s_dsp)
        gensym("dsp")->thing = nullptr;
    object_free(s_dsp);
    object_free(s_compile);
    class_free(s_dspclass);
    class_free(s_chainclass);
    s_dsp = s_compile = nullptr;
    s_dspclass = s_chainclass = nullptr;
    s_signals.clear();
    s_classes.clear();
}

/* Signal outlets connect only to inlets that take "signal". */
static void signal_taken(object *) {}

void class_dspinit(vekclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)signal_taken, "signal", ATOM_CANT, 0);
    s_classes.insert(c);
}

void z_dsp_setup(object *x, long nsignals)
{
    if (!x)
        return;
    for (long i = 1; i < nsignals; i++)
        inlet_new(x, nullptr);
    s_signals[x] = std::max(nsignals, 0L);
}

/* The object leaves the running chain at once; what it fed hears silence
 * until the chain is built again. */
void z_dsp_free(object *x)
{
    if (!s_signals.erase(x))
        return;
    std::lock_guard<std::mutex> g(s_chainlock);
    if (!s_chain)
        return;
    for (auto &n : s_chain->nodes)
        if (n->o == x) {
            n->fn = nullptr;
            n->o = nullptr;
            for (auto &b : n->outbufs)
                std::fill(b.begin(), b.end(), 0.0);
        }
}

void dsp_add64(object *, object *x, dsp_perform64 fn, long flags, void *userparam)
{
    if (!s_compiling || s_compiling->o != x)
        return;
    s_compiling->fn = fn;
    s_compiling->flags = flags;
    s_compiling->user = userparam;
}

void dsp_iocallback(object *owner, const float *const *, int, float *const *outs, int nouts, int frames)
{
    for (int c = 0; c < nouts; c++)
        if (outs[c])
            std::memset(outs[c], 0, sizeof(float) * (size_t)frames);
    if (owner == s_dsp && s_running)
        runframes(frames);
}

/* The plug-in interface's services, over the messages its object answers:
 * its audio buffer, the buffer's scheduler time of the current vector, the
 * automation output, and records written to a parameter buffer. */
void *pluginterface_audiobuffer(object *interface)
{
    return interface ? object_method(interface, gensym("audiobuffer")) : nullptr;
}

void *pluginterface_automationoutput_audio(object *interface)
{
    return interface ? object_method(interface, gensym("automationoutput")) : nullptr;
}

long audiobuffer_server_getschedtime(void *buffer, double *time)
{
    if (!buffer || !time)
        return -1;
    object_method(buffer, gensym("server_getschedtime"), time);
    return 0;
}

long parambuffer_write(void *buffer, long kind, long count, void *records)
{
    if (!buffer || count <= 0 || !records)
        return 0;
    return (long)(t_ptr_int)object_method(buffer, gensym("write"), (void *)(t_ptr_int)kind,
                                           (void *)(t_ptr_int)count, records);
}
