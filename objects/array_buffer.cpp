/* array.tobuffer and array.frombuffer: an array into a named sample
 * buffer of the audio library and back. A flat array is one channel, an
 * array of nested arrays one channel per nested array.
 *
 * The library is reached only through the six functions it publishes on
 * reserved symbols (looked up once, on the first bang) and the messages
 * "sizeinsamps" and "dirty". The samples are locked only while copying,
 * inside the operator's value locks; a resize asked off the main thread
 * moves the whole write to the main thread. */
#include "objects/dataops.h"
#include "objects/audiobuffer.h"
#include "kernel/time/defer.h"

#include <algorithm>

namespace vekobj {

namespace {

// One layout serves both operators. resize is read only when writing, channelcount and
// flatsinglechannel only when reading. buffer_attrs registers the fields by offset, so the
// declared type has to keep matching the field: t_atom_long for "long", char for "char".
struct t_buffer {
    t_dataop d;
    symbol *buffername;
    // In framelength, -1 means the input's own length when writing and the rest of the buffer when
    // reading. In channelcount, -1 means every channel from channelstart on.
    t_atom_long frameoffset, framelength, channelstart, channelcount;
    char flatsinglechannel, resize;
    outlet *plain;
};

// The signatures the looked-up symbols are cast to. Nothing checks them at run time, so a change
// here has to agree with what the library publishes.
struct Library {
    void *(*ref_new)(void *, symbol *);
    void *(*ref_getobject)(void *);
    long (*framecount)(void *);
    long (*channelcount)(void *);
    float *(*lock)(void *);
    void (*unlock)(void *);
};

// Set in array_buffer_init. buffer_new compares against s_tobuffer to tell which operator it is
// building.
vekclass *s_tobuffer, *s_frombuffer;

const Hints h_to{{"array, messages in"}, {"bang on successful buffer write"}};
const Hints h_from{{"messages in"}, {"array out", "channel count out"}};

/* The library's functions, or null (posted) when one is missing. */
const Library *library(void *x)
{
    static Library lib;
    // The initializer runs once, and a failed lookup is kept too: later calls don't search again,
    // they just post the error again.
    static bool found = [] {
        auto fn = [](const char *name) { return (void *)gensym(name)->thing; };
        lib.ref_new = (void *(*)(void *, symbol *))fn("##buffer_ref_new##");
        lib.ref_getobject = (void *(*)(void *))fn("##buffer_ref_getobject##");
        lib.framecount = (long (*)(void *))fn("##buffer_getframecount##");
        lib.channelcount = (long (*)(void *))fn("##buffer_getchannelcount##");
        lib.lock = (float *(*)(void *))fn("##buffer_locksamples##");
        lib.unlock = (void (*)(void *))fn("##buffer_unlocksamples##");
        return lib.ref_new && lib.ref_getobject && lib.framecount && lib.channelcount && lib.lock && lib.unlock;
    }();
    if (!found)
        object_error((object *)x, "can't resolve TVA methods");
    return found ? &lib : nullptr;
}

/* A reference to the named buffer and the buffer; false (reference freed)
 * when there is none. */
bool open_buffer(t_buffer *x, const Library *lib, symbol *name, void **ref, void **buf)
{
    *ref = *buf = nullptr;
    // The name is tested before ref_new runs, so no reference is made for an unset name. This exit
    // leaves nothing to free.
    if (!name || name == vek_sym_empty() || !(*ref = lib->ref_new(x, name)))
        return false;
    // On success the caller owns *ref and must free it with object_free after its last use of
    // *buf. The buffer itself is never freed here.
    if ((*buf = lib->ref_getobject(*ref)))
        return true;
    object_free(*ref);
    *ref = nullptr;
    return false;
}

double sample_of(const atom &a)
{
    // Anything that isn't a number becomes silence instead of being skipped, so later elements
    // keep their frame positions.
    return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT ? atom_getfloat(&a) : 0.;
}

/* ---- writing ---- */

/* Channels and the longest channel of the input; false for a bad shape. */
bool measure(t_buffer *x, _atomarray *a, long *k, long *len)
{
    // The first element alone decides the shape. An empty array counts as one flat channel of
    // length 0, and a nested array further along in a flat one is written as 0.
    bool multi = a->ac > 0 && atomisatomarray(&a->av[0]);
    *k = multi ? a->ac : 1;
    *len = multi ? 0 : a->ac;
    // Runs only for nested input, where every element has to be an array. Lengths may differ:
    // channels of 3 and 5 values give *len = 5.
    for (long i = 0; multi && i < a->ac; i++) {
        if (!atomisatomarray(&a->av[i])) {
            object_error((object *)x, "bad format of input array, only values or arrays are permitted");
            return false;
        }
        *len = std::max(*len, ((_atomarray *)a->av[i].a_w.w_obj)->ac);
    }
    // A set framelength replaces the measured length, so it also determines the size a resize asks
    // for.
    if (x->framelength >= 0)
        *len = (long)x->framelength;
    return true;
}

/* Copies the input into the samples; the result for the outlet. */
long write_samples(t_buffer *x, const Library *lib, void *buf, _atomarray *a, long fb, long cb, long len)
{
    float *s = lib->lock(buf);
    if (!s) {
        object_method(buf, VEK_SYM("dirty"));
        return 0;
    }
    long want = x->framelength >= 0 ? (long)x->framelength : len;
    long offset = (long)x->frameoffset, start = (long)x->channelstart;
    if (want > 0) {
        // Offsets of 0 pass even for a buffer without frames or channels. The limits below then
        // come out as 0 and nothing is copied.
        bool badoffset = offset > 0 && offset >= fb, badstart = start > 0 && start >= cb;
        if (badoffset)
            object_error((object *)x, "bad offset, buffer is too short");
        if (badstart)
            object_error((object *)x, "bad channel start, buffer is too short");
        if (badoffset || badstart) {
            // Every return after a successful lock has to unlock first.
            lib->unlock(buf);
            return 0;
        }
        // Cuts the write at the buffer's end: want 100, offset 30 and 80 frames give w = 50.
        long w = std::min(want, fb - offset);
        bool multi = a->ac > 0 && atomisatomarray(&a->av[0]);
        // Input channels that would land past the buffer's last one are dropped without an error.
        for (long h = 0; h < (multi ? a->ac : 1) && start + h < cb; h++) {
            _atomarray *ch = multi ? (_atomarray *)a->av[h].a_w.w_obj : a;
            // Samples are interleaved by frame. With cb = 2, offset 10, f = 3, start 1 and h = 0
            // the index is 13 * 2 + 1 = 27. Where a channel is shorter than w, the remaining
            // samples aren't touched.
            for (long f = 0; f < std::min(w, ch->ac); f++)
                s[(offset + f) * cb + start + h] = (float)sample_of(ch->av[f]);
        }
    }
    lib->unlock(buf);
    object_method(buf, VEK_SYM("dirty"));
    return 1;
}

void tobuffer_write(t_buffer *x, symbol *name);

void tobuffer_deferred(t_buffer *x, symbol *, long argc, atom *argv)
{
    // The name travels as an argument, so the write still goes to the buffer first asked for if
    // the attribute changes before this runs.
    tobuffer_write(x, argc > 0 ? atom_getsym(argv) : x->buffername);
}

void tobuffer_write(t_buffer *x, symbol *name)
{
    const Library *lib = library(x);
    if (!lib)
        return;
    void *ref, *buf;
    if (!open_buffer(x, lib, name, &ref, &buf))
        return (void)outlet_int(x->plain, 0);
    long fb = lib->framecount(buf), cb = lib->channelcount(buf), result = 0;
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0);
    long k, len;
    if (a && measure(x, a, &k, &len)) {
        // The size that exactly fits the data behind its offsets: frameoffset 100, two channels of
        // 50 and channelstart 1 give nf = 150 and nc = 3.
        long nf = (long)x->frameoffset + len, nc = k + (long)x->channelstart;
        if (x->resize && (nf != fb || nc != cb)) {
            if (!systhread_ismainthread()) {
                // Locks and reference are given up before deferring, because the deferred call
                // starts over: it opens the buffer, reads the input and measures it again. No
                // result is sent here; that call sends it.
                c.release();
                object_free(ref);
                atom arg;
                atom_setsym(&arg, name);
                defer(x, (method)tobuffer_deferred, nullptr, 1, &arg);
                return;
            }
            object_method(buf, VEK_SYM("sizeinsamps"), (void *)(t_ptr_int)nf, (void *)(t_ptr_int)nc);
            fb = nf;
            cb = nc;
        }
        result = write_samples(x, lib, buf, a, fb, cb, len);
    }
    // Released before the outlet call, so whatever the result triggers in the patch doesn't run
    // inside the value locks.
    c.release();
    object_free(ref);
    outlet_int(x->plain, result);
}

void tobuffer_bang(t_buffer *x)
{
    tobuffer_write(x, x->buffername);
}

/* ---- reading ---- */

void frombuffer_bang(t_buffer *x)
{
    const Library *lib = library(x);
    void *ref, *buf;
    // Without a buffer nothing is sent at all, whereas array.tobuffer answers 0.
    if (!lib || !open_buffer(x, lib, x->buffername, &ref, &buf))
        return;
    long fb = lib->framecount(buf), cb = lib->channelcount(buf);
    long offset = (long)x->frameoffset, start = (long)x->channelstart;
    Computing<_atomarray> c(x);
    bool badoffset = offset > 0 && offset >= fb, badstart = start > 0 && start >= cb;
    if (badoffset)
        object_error((object *)x, "bad frame offset");
    if (badstart)
        object_error((object *)x, "bad channel start");
    _atomarray *o = c.out(0);
    if (badoffset || badstart || !o) {
        c.release();
        object_free(ref);
        return;
    }
    // Clips to the frames left after the offset: 1000 frames, offset 200 and framelength -1 give
    // min(1000, 800) = 800.
    long n = std::min(x->framelength < 0 ? fb : (long)x->framelength, fb - offset);
    // The same for channels: channelcount 4 on a stereo buffer with channelstart 1 gives k = 1.
    long k = std::min(x->channelcount < 0 ? cb : (long)x->channelcount, cb - start);
    // Emptied first because the nested channels are appended one by one; otherwise they would pile
    // up behind the previous result.
    atomarray_setatoms_nolock(o, 0, nullptr);
    float *s = lib->lock(buf);
    if (s && k > 0) {
        // One scratch list, refilled for each channel.
        std::vector<atom> frames(n > 0 ? n : 0);
        for (long i = 0; i < k; i++) {
            for (long f = 0; f < n; f++)
                atom_setfloat(&frames[f], s[(offset + f) * cb + start + i]);
            // Depends on the channels read, not on those the buffer has, so one channel taken from
            // a stereo buffer is flattened too.
            if (k == 1 && x->flatsinglechannel) {
                atomarray_setatoms_nolock(o, n, frames.data());
                break;
            }
            atom nested;
            atom_setobj(&nested, atomarray_new(n, frames.data()));
            // Makes the nested array free the objects it holds along with itself.
            atomarray_flags((_atomarray *)nested.a_w.w_obj, ATOMARRAY_FLAG_FREECHILDREN);
            atomarray_appendatoms_nolock(o, 1, &nested);
        }
    }
    if (s)
        lib->unlock(buf);
    c.release();
    // The count goes out before the array, so it has already arrived when the array sets off what
    // follows.
    outlet_int(x->plain, k > 0 ? k : 0);
    arrayobj_outlet_send(x, 0);
    object_free(ref);
}

/* ---- creation ---- */

void *buffer_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    bool write = c == s_tobuffer;
    // Mode 0 is writing and mode 1 reading, each with its own hint table.
    auto *x = (t_buffer *)dataop_alloc(c, s, write ? 0 : 1, write ? &h_to : &h_from);
    if (!x)
        return nullptr;
    // open_buffer refuses this name, so an object without a buffer name touches no buffer.
    x->buffername = vek_sym_empty();
    x->framelength = x->channelcount = -1;
    if (write) {
        arrayobj_setupobject_direct(x, 1, 0);
        x->plain = outlet_new(x, nullptr);
    } else {
        // The outlets are created in the opposite order to the writing branch, which places the
        // count to the right of the array, as h_from lists them.
        x->plain = outlet_new(x, nullptr);
        arrayobj_setupobject_direct(x, 0, 1);
    }
    // A leading symbol counts as the buffer name only when it stands before the attribute
    // arguments. Those are processed afterwards, so a buffername given as an attribute wins.
    if (argc > 0 && argv[0].a_type == ATOM_SYM && attr_args_offset((short)argc, argv) > 0)
        x->buffername = argv[0].a_w.w_sym;
    attr_args_process(x, (short)argc, argv);
    return x;
}

// The minimum matters to the copy loops: frameoffset and channelstart are used in sample indexes
// without a test for negative values.
void limit(vekclass *c, const char *name, long min, long order)
{
    attr_clip(c, name, min);
    attr_setting(c, name, "order", std::to_string(order).c_str());
}

void buffer_attrs(vekclass *c, bool write)
{
    declare_attr(c, "buffername", "symbol", offsetof(t_buffer, buffername), "Buffer Name", nullptr, nullptr, false);
    attr_setting(c, "buffername", "order", "1");
    declare_attr(c, "frameoffset", "long", offsetof(t_buffer, frameoffset), "Frame Offset into Buffer", nullptr,
                 nullptr, false);
    limit(c, "frameoffset", 0, 2);
    declare_attr(c, "framelength", "long", offsetof(t_buffer, framelength),
                 write ? "Number of Frames to Write To Buffer" : "Number of Frames to Read From Buffer", nullptr,
                 nullptr, false);
    limit(c, "framelength", -1, 3);
    declare_attr(c, "channelstart", "long", offsetof(t_buffer, channelstart),
                 write ? "First Channel in Buffer To Write" : "First Channel To Read From Buffer", nullptr, nullptr,
                 false);
    limit(c, "channelstart", 0, 4);
    if (write) {
        declare_attr(c, "resize", "char", offsetof(t_buffer, resize), "Resize Buffer To Fit Data", "onoff", nullptr,
                     false);
        attr_setting(c, "resize", "order", "5");
        return;
    }
    declare_attr(c, "channelcount", "long", offsetof(t_buffer, channelcount), "Number of Channels to Read From Buffer",
                 nullptr, nullptr, false);
    limit(c, "channelcount", -1, 5);
    declare_attr(c, "flatsinglechannel", "char", offsetof(t_buffer, flatsinglechannel), "Flatten Single Channel Arrays",
                 "onoff", nullptr, false);
    attr_setting(c, "flatsinglechannel", "order", "6");
}

} // namespace

void array_buffer_init()
{
    audiobuffer_init();
    // The class has to be stored before any object is created, since buffer_new identifies the
    // operator by this pointer.
    s_tobuffer = dataop_class(false, "array.tobuffer", (method)buffer_new, nullptr, sizeof(t_buffer), 1, 0, 0,
                              (method)tobuffer_bang);
    buffer_attrs(s_tobuffer, true);
    long none = ARRAYOBJ_MASK_INT | ARRAYOBJ_MASK_FLOAT | ARRAYOBJ_MASK_LIST | ARRAYOBJ_MASK_ANYTHING |
                ARRAYOBJ_MASK_DICTIONARY | ARRAYOBJ_MASK_ARRAY | ARRAYOBJ_MASK_STRING;
    s_frombuffer = dataop_class(false, "array.frombuffer", (method)buffer_new, nullptr, sizeof(t_buffer), 0, 1, none,
                                (method)frombuffer_bang);
    buffer_attrs(s_frombuffer, false);
}

} // namespace vekobj
