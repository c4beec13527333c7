/* The stand-in sample buffers (see audiobuffer.h). A reference holds only
 * a name and finds its buffer when asked, so a buffer made or freed after
 * the reference is seen as the library would see it. */
#include "objects/audiobuffer.h"
#include "kernel/vek.h"
#include "kernel/once.h"

#include <mutex>

namespace {

// Keeps named sample buffers and hands their storage to callers that know only a symbol. A caller
// makes a reference with ref_new, turns it into a buffer with ref_getobject and brackets its
// access with locksamples and unlocksamples. The sample pointer is good only between those two
// calls, because buffer_size frees and replaces the block under the same mutex. audiobuffer_init
// has to run before the class pointers or the published slots are used; audiobuffer_new calls it
// itself.
struct t_audiobuffer {
    object ob;
    float *samples;
    long frames, channels;
    long dirty;
    systhread_mutex lock;
};

struct t_bufferref {
    object ob;
    symbol *name;
};

vekclass *s_buffer, *s_ref;

symbol *buffer_namespace()
{
    return VEK_SYM("audiobuffer");
}

void buffer_free(t_audiobuffer *x)
{
    if (x->samples)
        sysmem_freeptr(x->samples);
    if (x->lock)
        systhread_mutex_free(x->lock);
}

void buffer_size(t_audiobuffer *x, t_atom_long frames, t_atom_long channels)
{
    // A negative size is ignored and leaves the old samples in place.
    if (frames < 0 || channels < 0)
        return;
    systhread_mutex_lock(x->lock);
    if (x->samples)
        sysmem_freeptr(x->samples);
    long n = (long)(frames * channels);
    // At least one float is requested, so a buffer of 0 frames still asks for a block of nonzero
    // size.
    x->samples = (float *)sysmem_newptrclear((n > 0 ? n : 1) * (long)sizeof(float));
    x->frames = (long)frames;
    x->channels = (long)channels;
    systhread_mutex_unlock(x->lock);
}

void buffer_dirty(t_audiobuffer *x)
{
    x->dirty++;
}

void *ref_new(void *, symbol *name)
{
    auto *r = (t_bufferref *)object_alloc(s_ref);
    if (r)
        r->name = name;
    return r;
}

void *ref_getobject(t_bufferref *r)
{
    void *b = r && r->name ? object_findregistered(buffer_namespace(), r->name) : nullptr;
    // The name may be registered to an object of another class; that gives null, just as an
    // unknown name does.
    return b && object_class(b) == s_buffer ? b : nullptr;
}

long getframecount(t_audiobuffer *x)
{
    return x ? x->frames : 0;
}

long getchannelcount(t_audiobuffer *x)
{
    return x ? x->channels : 0;
}

float *locksamples(t_audiobuffer *x)
{
    if (!x)
        return nullptr;
    // Returns with the mutex held, so each call with a buffer needs its unlocksamples. A null
    // buffer takes no lock, and unlocksamples ignores null to match.
    systhread_mutex_lock(x->lock);
    return x->samples;
}

void unlocksamples(t_audiobuffer *x)
{
    if (x)
        systhread_mutex_unlock(x->lock);
}

} // namespace

VEK_BEGIN_C

void audiobuffer_init(void)
{
    vek_once([] {
        s_buffer = class_new("audiobuffer", nullptr, (method)buffer_free, sizeof(t_audiobuffer), nullptr, 0);
        class_addmethod(s_buffer, (method)buffer_size, "sizeinsamps", ATOM_LONG, ATOM_LONG, 0);
        class_addmethod(s_buffer, (method)buffer_dirty, "dirty", 0);
        class_register(VEK_SYM("nobox"), s_buffer);
        s_ref = class_new("audiobuffer_ref", nullptr, nullptr, sizeof(t_bufferref), nullptr, 0);
        class_register(VEK_SYM("nobox"), s_ref);
        struct {
            const char *name;
            void *fn;
        } published[] = {
            {"##buffer_ref_new##", (void *)ref_new},
            {"##buffer_ref_getobject##", (void *)ref_getobject},
            {"##buffer_getframecount##", (void *)getframecount},
            {"##buffer_getchannelcount##", (void *)getchannelcount},
            {"##buffer_locksamples##", (void *)locksamples},
            {"##buffer_unlocksamples##", (void *)unlocksamples},
        };
        // The slot holds a function address cast to an object pointer, so a caller has to cast it
        // back to the function's type before use.
        for (auto &p : published)
            gensym(p.name)->thing = (object *)p.fn;
    });
}

void *audiobuffer_new(symbol *name, long frames, long channels)
{
    audiobuffer_init();
    auto *x = (t_audiobuffer *)object_alloc(s_buffer);
    if (!x)
        return nullptr;
    // The mutex must exist before buffer_size locks it, and registering comes last so that a
    // lookup by name finds a buffer that already has its size.
    systhread_mutex_new(&x->lock, 0);
    buffer_size(x, frames, channels);
    object_register(buffer_namespace(), name, x);
    return x;
}

const float *audiobuffer_peek(void *buffer, long *frames, long *channels)
{
    auto *x = (t_audiobuffer *)buffer;
    *frames = x ? x->frames : 0;
    *channels = x ? x->channels : 0;
    return x ? x->samples : nullptr;
}

long audiobuffer_dirtycount(void *buffer)
{
    return buffer ? ((t_audiobuffer *)buffer)->dirty : 0;
}

VEK_END_C
