/* jaudiowrapper and jaw_typelist: the platform's audio devices (ALSA and
 * JACK) through JUCE's device layer, for the audio library's driver.
 *
 * The device types are made once, at registration, and deleted last to
 * first at quit. A wrapper owns at most one device; its WrapperCallback
 * passes audio blocks to the owner's I/O callback only while the running
 * flag is set, and that flag is set only by a start that found the rate and
 * block size the engine asked for; a start that finds others tells the
 * engine's "dsp" object ("sr", "iovs") and leaves the flag clear. The flag
 * is atomic: the device's thread sets it, its audio thread reads it. */
#include "audio/audioservices.h"

#include "kernel/vek.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// Has the same parameters as dsp_iocallback in z_dsp.h and runs on the device's audio thread.
typedef void (*iocallback)(object *owner, const float *const *ins, int nins, float *const *outs, int nouts,
                           int frames);
typedef void (*hardwarecallback)(object *owner);

struct t_jaudiowrapper;

// One object serves in two roles: start hands it to the device for audio blocks, and the
// constructor registers it with the device type to hear of changes in the device list. It must
// outlive both uses, which jaudiowrapper_free ensures by its order.
class WrapperCallback : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener {
public:
    explicit WrapperCallback(t_jaudiowrapper *w) : wrapper(w) {}
    void audioDeviceIOCallbackWithContext(const float *const *ins, int nins, float *const *outs, int nouts,
                                          int frames, const juce::AudioIODeviceCallbackContext &) override;
    void audioDeviceAboutToStart(juce::AudioIODevice *device) override;
    void audioDeviceStopped() override;
    void audioDeviceListChanged() override;
    t_jaudiowrapper *wrapper;
    std::atomic<bool> running{false};
};

// The object header comes first, so a pointer to the wrapper is also a pointer to its object;
// jaudiowrapper_abouttostart casts back on that basis. The type is borrowed from s_types, while
// device and callback are owned. The rate and buffer size are those the engine asked for, not
// those the device runs at.
struct t_jaudiowrapper {
    object ob;
    object *owner;
    juce::AudioIODeviceType *type;
    juce::AudioIODevice *device;
    iocallback io;
    hardwarecallback hardware;
    WrapperCallback *callback;
    double samplerate;
    long buffersize;
    symbol *input, *output;
};

struct t_jaw_typelist {
    object ob;
};

vekclass *s_wrapper = nullptr, *s_typelist = nullptr;
juce::AudioDeviceManager *s_manager = nullptr;
juce::OwnedArray<juce::AudioIODeviceType> *s_types = nullptr;
symbol **s_typenames = nullptr;
long s_typecount = 0;

void jaudiowrapper_shutdown()
{
    // Null when the setup never ran or the shutdown already has, so a second call does nothing.
    if (!s_types)
        return;
    while (s_types->size() > 0)
        s_types->remove(s_types->size() - 1);
    delete s_types;
    delete s_manager;
    sysmem_freeptr(s_typenames);
    s_types = nullptr;
    s_manager = nullptr;
    s_typenames = nullptr;
    s_typecount = 0;
}

// Called from registration, from the constructor and from gettypes; the manager pointer makes all
// calls after the first return at once. Entry i of s_typenames names entry i of s_types, and the
// constructor relies on that match.
void jaudiowrapper_setup()
{
    if (s_manager)
        return;
    s_manager = new juce::AudioDeviceManager();
    s_types = new juce::OwnedArray<juce::AudioIODeviceType>();
    s_manager->createAudioDeviceTypes(*s_types);
    s_typecount = s_types->size();
    // At least one slot is allocated, so a system without device types doesn't ask for a block of
    // size zero.
    s_typenames = (symbol **)sysmem_newptr((long)sizeof(symbol *) * std::max(s_typecount, 1L));
    for (long i = 0; i < s_typecount; i++)
        s_typenames[i] = gensym((*s_types)[(int)i]->getTypeName().toRawUTF8());
    quittask_install((method)jaudiowrapper_shutdown, nullptr);
}

/* ---- the callback ---- */

void WrapperCallback::audioDeviceIOCallbackWithContext(const float *const *ins, int nins, float *const *outs,
                                                       int nouts, int frames,
                                                       const juce::AudioIODeviceCallbackContext &)
{
    // The I/O callback stays null until setiocallback is sent, so it is tested even while the flag
    // is set.
    if (running.load(std::memory_order_acquire) && wrapper->io)
        wrapper->io(wrapper->owner, ins, nins, outs, nouts, frames);
}

void WrapperCallback::audioDeviceAboutToStart(juce::AudioIODevice *device)
{
    // JUCE calls this before the first block of each start, so the flag is decided anew every
    // time, including after a restart.
    running = jaudiowrapper_abouttostart(&wrapper->ob, device->getCurrentSampleRate(),
                                         device->getCurrentBufferSizeSamples()) != 0;
}

void WrapperCallback::audioDeviceStopped()
{
    // The "dsp" object is found through its symbol at the moment of the call; with nothing bound
    // there, the stop goes unreported.
    if (object *dsp = (object *)gensym("dsp")->thing)
        object_method_typed(dsp, gensym("notifystopped"), 0, nullptr, nullptr);
}

void WrapperCallback::audioDeviceListChanged()
{
    if (wrapper->hardware)
        wrapper->hardware(wrapper->owner);
}

/* ---- names ---- */

/* The names as symbols in a new block; a bare number equal to its 1-based
 * position becomes "prefix position". */
symbol **named(const juce::StringArray &names, const char *prefix, long first, long *count)
{
    // first is 1 for device lists, which keeps slot 0 for "None", and 0 for channel lists. Two
    // devices A and B give None, A, B and a count of 3, so an index of 0 means no device and B has
    // index 2. The block is not kept here and passes to the caller.
    long n = (long)names.size() + first;
    symbol **out = (symbol **)sysmem_newptr((long)sizeof(symbol *) * std::max(n, 1L));
    if (!out) {
        *count = 0;
        return nullptr;
    }
    if (first)
        out[0] = gensym("None");
    for (int i = 0; i < names.size(); i++)
        out[first + i] = jaudiowrapper_channelname(names[i].toRawUTF8(), prefix, i + 1);
    *count = n;
    return out;
}

// Does nothing without a device or when it is already open. All channels are enabled: 2 inputs and
// 8 outputs set bits 0 to 1 and 0 to 7. Callers learn whether it worked by asking isOpen
// afterwards.
void open_device(t_jaudiowrapper *x)
{
    juce::AudioIODevice *d = x->device;
    if (!d || d->isOpen())
        return;
    juce::BigInteger ins, outs;
    ins.setRange(0, d->getInputChannelNames().size(), true);
    outs.setRange(0, d->getOutputChannelNames().size(), true);
    d->open(ins, outs, x->samplerate, (int)x->buffersize);
}

// A new rate or size takes effect only when the device is opened, so an open device is closed and
// opened again. A closed one is left alone, and the stored values are used at its next start.
void restart(t_jaudiowrapper *x)
{
    juce::AudioIODevice *d = x->device;
    if (!d || !d->isOpen())
        return;
    // Read before the stop, which would clear it; a device that was open but idle is reopened
    // without being started.
    bool playing = d->isPlaying();
    if (playing)
        d->stop();
    d->close();
    open_device(x);
    if (playing && d->isOpen())
        d->start(x->callback);
}

/* ---- messages ---- */

void getsamplerates(t_jaudiowrapper *x, double **out, long *count)
{
    *out = nullptr;
    *count = 0;
    if (!x->device)
        return;
    // The list is copied into a block that passes to the caller. Without a device, or when the
    // allocation fails, the caller gets null and a count of 0.
    juce::Array<double> rates = x->device->getAvailableSampleRates();
    *out = (double *)sysmem_newptr((long)sizeof(double) * std::max(rates.size(), 1));
    for (int i = 0; *out && i < rates.size(); i++)
        (*out)[i] = rates[i];
    *count = *out ? rates.size() : 0;
}

void getvectorsizes(t_jaudiowrapper *x, long **out, long *count)
{
    *out = nullptr;
    *count = 0;
    if (!x->device)
        return;
    juce::Array<int> sizes = x->device->getAvailableBufferSizes();
    *out = (long *)sysmem_newptr((long)sizeof(long) * std::max(sizes.size(), 1));
    for (int i = 0; *out && i < sizes.size(); i++)
        (*out)[i] = sizes[i];
    *count = *out ? sizes.size() : 0;
}

// An output of 0 asks for the inputs. The scan comes first because JUCE's device types list only
// what their last scan found, and it can shift the indexes given out earlier.
void getdevicenames(t_jaudiowrapper *x, long output, symbol ***out, long *count)
{
    x->type->scanForDevices();
    *out = named(x->type->getDeviceNames(output == 0), "", 1, count);
}

void getnuminputchannels(t_jaudiowrapper *x, long *out) { *out = x->device ? x->device->getInputChannelNames().size() : 0; }
void getnumoutputchannels(t_jaudiowrapper *x, long *out)
{
    *out = x->device ? x->device->getOutputChannelNames().size() : 0;
}

// Without a device this gives a count of 0 with a block that is still allocated, unlike the rate
// and size lists, which give null.
void getinputchannelnames(t_jaudiowrapper *x, symbol ***out, long *count)
{
    *out = named(x->device ? x->device->getInputChannelNames() : juce::StringArray(), "Input", 0, count);
}

void getoutputchannelnames(t_jaudiowrapper *x, symbol ***out, long *count)
{
    *out = named(x->device ? x->device->getOutputChannelNames() : juce::StringArray(), "Output", 0, count);
}

// Answers in the numbering of getdevicenames: 0 is "None", and JUCE's default index 0 becomes 1.
void getdefaultdeviceindex(t_jaudiowrapper *x, long output, long *out)
{
    bool input = output == 0;
    *out = x->type->getDeviceNames(input).isEmpty() ? 0 : x->type->getDefaultDeviceIndex(input) + 1;
}

// The device is looked up by the names given to createdevice, in the current list. The answer is
// 0, the slot of "None", without a device, without a name, or when the name is no longer listed;
// the second name in the list gives 2.
long current_index(t_jaudiowrapper *x, bool input)
{
    if (!x->device)
        return 0;
    symbol *name = input ? x->input : x->output;
    int at = name ? x->type->getDeviceNames(input).indexOf(name->name) : -1;
    return at < 0 ? 0 : at + 1;
}

void getcurrentinputdeviceindex(t_jaudiowrapper *x, long *out) { *out = current_index(x, true); }
void getcurrentoutputdeviceindex(t_jaudiowrapper *x, long *out) { *out = current_index(x, false); }
void getdefaultvectorsize(t_jaudiowrapper *x, long *out) { *out = x->device ? x->device->getDefaultBufferSize() : 512; }

void getdefaultsamplerate(t_jaudiowrapper *x, double *out)
{
    // 44100 is preferred when it is offered and also stands in when no rates are known. Otherwise
    // the first rate counts: a device with 48000 and 96000 gives 48000.
    juce::Array<double> rates = x->device ? x->device->getAvailableSampleRates() : juce::Array<double>();
    *out = rates.isEmpty() || rates.contains(44100.0) ? 44100.0 : rates[0];
}

void setsamplerate(t_jaudiowrapper *x, long rate)
{
    // Without this test, repeating the current rate would close and reopen the device and
    // interrupt the sound.
    if ((double)rate == x->samplerate)
        return;
    x->samplerate = (double)rate;
    restart(x);
}

void setvectorsize(t_jaudiowrapper *x, long size)
{
    if (size == x->buffersize)
        return;
    x->buffersize = size;
    restart(x);
}

// The old device is deleted before the new one is made, so the two never hold the hardware at
// once. The new device is only created; start opens it, with the rate and size already stored.
void createdevice(t_jaudiowrapper *x, symbol *input, symbol *output)
{
    delete x->device;
    x->device = nullptr;
    x->input = input;
    x->output = output;
    // JUCE takes the output name first, the reverse of this message's order; a missing name is
    // passed as an empty one.
    x->device = x->type->createDevice(output ? output->name : "", input ? input->name : "");
}

void setiocallback(t_jaudiowrapper *x, iocallback fn) { x->io = fn; }
void sethardwarecallback(t_jaudiowrapper *x, hardwarecallback fn) { x->hardware = fn; }

// When the device can't be opened, nothing is started. Otherwise the device calls
// audioDeviceAboutToStart, which decides whether blocks reach the engine.
void start(t_jaudiowrapper *x)
{
    open_device(x);
    if (x->device && x->device->isOpen())
        x->device->start(x->callback);
}

// Closes as well as stops, so the next start opens the device again with whatever rate and size
// are then stored.
void stop(t_jaudiowrapper *x)
{
    if (x->device && x->device->isOpen()) {
        x->device->stop();
        x->device->close();
    }
}

long audiothreadcount(t_jaudiowrapper *) { return sysparallel_physical_processorcount(); }

/* No audio workgroups here: the calling thread gets real-time scheduling
 * for the device's period where the system grants it, and no token. */
void *audiothreadjoin(t_jaudiowrapper *x)
{
    if (!x || !x->device)
        return nullptr;
    double rate = x->device->getCurrentSampleRate();
    if (rate > 0) {
        // The period in nanoseconds: 512 frames at 48000 Hz last about 10.67 ms, so ns is about
        // 10666667 and the second argument about 5333333. The test for a positive rate keeps the
        // division valid.
        double ns = x->device->getCurrentBufferSizeSamples() * 1000.0 / rate * 1000000.0;
        mach_set_realtime((t_uint32)ns, (t_uint32)(ns / 2), (t_uint32)ns);
    }
    return nullptr;
}

void audiothreadleave(t_jaudiowrapper *, void *) {}
void audiocaptureauth(t_jaudiowrapper *, long) {}

void *jaudiowrapper_new(object *owner, symbol *typename_)
{
    jaudiowrapper_setup();
    juce::AudioIODeviceType *type = nullptr;
    // The || binds tighter than the ?:, so a null name takes entry 0, the first type, and another
    // name must match an entry. Comparing pointers is enough because gensym gives equal names the
    // same symbol.
    for (long i = 0; i < s_typecount; i++)
        if (!typename_ || typename_ == gensym("") ? i == 0 : s_typenames[i] == typename_) {
            type = (*s_types)[(int)i];
            break;
        }
    // Tested before the object is allocated, so jaudiowrapper_free never meets a wrapper without a
    // type.
    if (!type) {
        error("unknown audio device type %s", typename_ ? typename_->name : "");
        return nullptr;
    }
    t_jaudiowrapper *x = (t_jaudiowrapper *)object_alloc(s_wrapper);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->type = type;
    x->io = nullptr;
    x->hardware = nullptr;
    // Zero differs from any real rate or size, so the first setsamplerate and setvectorsize are
    // always stored.
    x->samplerate = 0;
    x->buffersize = 0;
    x->input = x->output = nullptr;
    type->scanForDevices();
    juce::StringArray outs = type->getDeviceNames(false), ins = type->getDeviceNames(true);
    // JUCE's StringArray answers an empty string for an index out of range, so a system without
    // inputs or outputs needs no special case.
    juce::String out = outs[type->getDefaultDeviceIndex(false)], in = ins[type->getDefaultDeviceIndex(true)];
    x->device = type->createDevice(out, in);
    x->callback = new WrapperCallback(x);
    type->addListener(x->callback);
    return x;
}

// The order matters: deleting the device ends its calls into the callback, then the type forgets
// its listener, and only then can the callback go. The type must still exist, so wrappers have to
// be freed before jaudiowrapper_shutdown.
void jaudiowrapper_free(t_jaudiowrapper *x)
{
    delete x->device;
    x->device = nullptr;
    x->type->removeListener(x->callback);
    delete x->callback;
}

// Hands out the shared array itself, unlike the device and channel lists. The caller must not free
// it, and it is valid only until the shutdown.
void jaw_typelist_gettypes(t_jaw_typelist *, symbol ***out, long *count)
{
    jaudiowrapper_setup();
    *out = s_typenames;
    *count = s_typecount;
}

void *jaw_typelist_new() { return object_alloc(s_typelist); }

// The casts drop the argument types, so a sender must pass exactly the arguments that each
// function declares.
const struct {
    const char *name;
    method fn;
} kMessages[] = {
    {"getsamplerates", (method)getsamplerates},
    {"getvectorsizes", (method)getvectorsizes},
    {"getdevicenames", (method)getdevicenames},
    {"getnuminputchannels", (method)getnuminputchannels},
    {"getnumoutputchannels", (method)getnumoutputchannels},
    {"getinputchannelnames", (method)getinputchannelnames},
    {"getoutputchannelnames", (method)getoutputchannelnames},
    {"getdefaultdeviceindex", (method)getdefaultdeviceindex},
    {"getcurrentinputdeviceindex", (method)getcurrentinputdeviceindex},
    {"getcurrentoutputdeviceindex", (method)getcurrentoutputdeviceindex},
    {"getdefaultvectorsize", (method)getdefaultvectorsize},
    {"getdefaultsamplerate", (method)getdefaultsamplerate},
    {"setsamplerate", (method)setsamplerate},
    {"setvectorsize", (method)setvectorsize},
    {"createdevice", (method)createdevice},
    {"setiocallback", (method)setiocallback},
    {"sethardwarecallback", (method)sethardwarecallback},
    {"start", (method)start},
    {"stop", (method)stop},
    {"audiothreadcount", (method)audiothreadcount},
    {"audiothreadjoin", (method)audiothreadjoin},
    {"audiothreadleave", (method)audiothreadleave},
    {"audiocaptureauth", (method)audiocaptureauth},
};

} // namespace

// Only a name that is a number as a whole and equals its position is replaced. With the prefix
// "Input", "3" at position 3 becomes "Input 3", while "3" at position 4, "3 L" and an empty name
// stay as they are.
symbol *jaudiowrapper_channelname(const char *name, const char *prefix, long position)
{
    char *end = nullptr;
    long value = std::strtol(name, &end, 10);
    if (*name && end && !*end && value == position) {
        char text[256];
        std::snprintf(text, sizeof text, "%s %ld", prefix, position);
        return gensym(text);
    }
    return gensym(name);
}

// Answers 1 when the device runs as asked and 0 when it doesn't. A rate less than 2 Hz off counts
// as equal, while the size must match exactly. Asked for 44100 and 512, a device at 44101 and 512
// gives 1; one at 48000 and 256 sends "sr" 48000 and "iovs" 256 and gives 0. Without a "dsp"
// object the answer is the same, but nobody is told.
long jaudiowrapper_abouttostart(object *o, double rate, long size)
{
    t_jaudiowrapper *x = (t_jaudiowrapper *)o;
    bool ratechanged = std::fabs(rate - x->samplerate) >= 2.0, sizechanged = size != x->buffersize;
    if (!ratechanged && !sizechanged)
        return 1;
    object *dsp = (object *)gensym("dsp")->thing;
    atom a;
    if (dsp && ratechanged) {
        atom_setlong(&a, (t_atom_long)rate);
        object_method_typed(dsp, gensym("sr"), 1, &a, nullptr);
    }
    if (dsp && sizechanged) {
        atom_setlong(&a, size);
        object_method_typed(dsp, gensym("iovs"), 1, &a, nullptr);
    }
    return 0;
}

// Registers both classes once. The setup runs first, so the device types already exist when the
// first wrapper is made.
void jaudiowrapper_initclass(void)
{
    if (s_wrapper)
        return;
    jaudiowrapper_setup();
    vekclass *c = class_new("jaudiowrapper", (method)jaudiowrapper_new, (method)jaudiowrapper_free,
                            sizeof(t_jaudiowrapper), nullptr, ATOM_CANT, 0);
    for (const auto &m : kMessages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_wrapper = c;
    vekclass *t = class_new("jaw_typelist", (method)jaw_typelist_new, nullptr, sizeof(t_jaw_typelist), nullptr, 0, 0);
    class_addmethod(t, (method)jaw_typelist_gettypes, "gettypes", ATOM_CANT, 0);
    class_register(gensym("nobox"), t);
    s_typelist = t;
}
