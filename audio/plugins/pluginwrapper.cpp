/* jpluginwrapper: one hosted plug-in instance for an owner outside this
 * system. Creation finds the description in the format's scan cache or
 * scans the file in a child process, then loads the instance through the
 * format manager; the listener and play head pass parameter changes and
 * the owner's transport between them. */
#include "audio/plugins/pluginhost_internal.h"

#include "kernel/files/atomicfile.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// Set near the end of jpluginwrapper_initclass, which tests it to run only once;
// jpluginwrapper_new allocates from it.
vekclass *s_class = nullptr;
// Interned once at class setup, so that the callbacks below, some of which a plug-in makes from
// its audio thread, look up no names.
symbol *s_parameterchanged, *s_processorchanged, *s_timeupdate, *s_sr, *s_legacytransport;

/* This build's instances are never AudioUnits, which alone hold user
 * presets: the user-preset operations answer as for any other instance. */
int userpresets_count(juce::AudioPluginInstance *) { return 0; }
juce::String userpreset_name(juce::AudioPluginInstance *, int) { return {}; }
void userpreset_load(juce::AudioPluginInstance *, const juce::String &) {}
void userpreset_save(juce::AudioPluginInstance *, const juce::String &, bool) {}
// False sends savepresetfile and loadpresetfile on to their file code and makes presetcount answer
// 0.
bool userpresets_cansave(juce::AudioPluginInstance *) { return false; }

// One object serves the instance as listener and as play head. It lives inside Host while the
// instance keeps plain pointers to it, so it must be detached before Host goes.
class WrapperInterface final : public juce::AudioProcessorListener, public juce::AudioPlayHead {
public:
    explicit WrapperInterface(object *o) : owner(o) {}
    void audioProcessorParameterChanged(juce::AudioProcessor *, int index, float value) override
    {
        if (!owner)
            return;
        // The owner's method is called directly through a cast, so it must have exactly the
        // signature (object, long, float). An owner without such a method is passed over.
        method m = object_method_direct_getmethod(owner, s_parameterchanged);
        void *o = object_method_direct_getobject(owner, s_parameterchanged);
        if (m && o)
            ((void (*)(void *, long, float))m)(o, index, value);
    }
    // What changed is not passed on: the owner learns only that something did, and has to read
    // again what it cares about.
    void audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) override
    {
        if (owner)
            object_method(owner, s_processorchanged);
    }
    juce::Optional<PositionInfo> getPosition() const override;

    object *owner;
};

// The owner answers timeupdate by setting t to its transport; with no owner, or t left null, the
// plug-in gets no position at all. Tempo and time signature fall back to 120 and 4/4 when their
// flag is missing, while the position fields stay unset without theirs.
juce::Optional<juce::AudioPlayHead::PositionInfo> WrapperInterface::getPosition() const
{
    if (!owner)
        return {};
    t_plugintransport *t = nullptr;
    object_method(owner, s_timeupdate, (void *)&t);
    if (!t)
        return {};
    PositionInfo info;
    bool timesig = t->flags & PLUGINTRANSPORT_TIMESIG;
    info.setTimeSignature(timesig ? juce::AudioPlayHead::TimeSignature{t->numerator, t->denominator}
                                  : juce::AudioPlayHead::TimeSignature{4, 4});
    double tempo = t->flags & PLUGINTRANSPORT_TEMPO ? t->tempo : 120.0;
    info.setBpm(tempo);
    info.setEditOriginTime(0.0);
    if (t->flags & PLUGINTRANSPORT_POSITION) {
        info.setPpqPosition(t->ppq);
        // Beats count from 1. In 4/4 at ppq 10.5, with beat 3 and beatfraction 0.5, the bar began
        // at 10.5 - (3 - 1 + 0.5) = 8.
        info.setPpqPositionOfLastBarStart(t->ppq - ((double)t->beat - 1.0 + t->beatfraction));
        // At 120 beats a minute, ppq 8 is 8 / 120 * 60 = 4 s, or 192000 samples at a rate of
        // 48000. A tempo of 0 gives time 0 instead of a division by zero.
        double seconds = tempo != 0 ? t->ppq / tempo * 60.0 : 0.0;
        info.setTimeInSeconds(seconds);
        info.setTimeInSamples((int64_t)(seconds * (double)object_attr_getlong(owner, s_sr)));
    }
    // A nonzero legacytransport on the owner shows the plug-in a running transport even while
    // playing is 0.
    if (t->flags & PLUGINTRANSPORT_PLAYING)
        info.setIsPlaying(object_attr_getchar(owner, s_legacytransport) != 0 || t->playing != 0);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}

} // namespace

void jpluginwrapper_midiin(_lockfreequeue *in, juce::MidiBuffer &midi)
{
    midi.clear();
    t_pluginmidi record;
    // A zero result means a record was taken, so the loop drains the queue and everything waiting
    // lands in the coming block, each event at its own sample offset.
    while (in && lockfreequeue_pop(in, &record) == 0) {
        unsigned char status = record.bytes[0];
        int length = status >= 0xF8 && status <= 0xFC ? 1 : status >= 0xC0 && status <= 0xDF ? 2 : 3;
        midi.addEvent(record.bytes, length, (int)record.offset);
    }
}

void jpluginwrapper_midiout(const juce::MidiBuffer &midi, _lockfreequeue *out)
{
    if (!out)
        return;
    for (const auto meta : midi) {
        // Zeroed first, so the unused bytes of a shorter event go out as 0: a program change C0 05
        // becomes C0 05 00. A record has room for three bytes, and a longer event passes only its
        // first three.
        t_pluginmidi r{};
        for (int i = 0; i < 3 && i < meta.numBytes; i++)
            r.bytes[i] = meta.data[i];
        r.offset = meta.samplePosition;
        lockfreequeue_push(out, &r);
    }
}

/* The C++ side of a wrapper: the listener, the texts it hands out (each
 * valid until the next call of the same message), the call's MIDI buffer. */
struct Host {
    // The event storage is reserved here, so that perform_ can add the events of an ordinary block
    // without allocating on the audio thread.
    explicit Host(object *owner) : listener(owner) { midi.ensureSize(4096); }
    WrapperInterface listener;
    // One slot for each kind of text, so a parameter's name, value and label can be held side by
    // side; TEXTS is only the number of slots.
    enum { NAME, TEXT, LABEL, PROGRAM, PRESET, PLUGIN, TEXTS };
    juce::String texts[TEXTS];
    juce::MidiBuffer midi;
};

namespace {

// The pointer belongs to the string in the slot: the receiver must not free it, and must copy the
// text to keep it past the next handout with the same which or past the wrapper's end.
char *handout(t_jpluginwrapper *x, int which, const juce::String &text)
{
    x->host->texts[which] = text;
    return (char *)x->host->texts[which].toRawUTF8();
}

// Case is ignored because formatname keeps the caller's spelling, and the format lookup ignores
// case as well.
bool isvst3(t_jpluginwrapper *x) { return juce::String(x->formatname->name).equalsIgnoreCase("VST3"); }

// Indexes are checked here against the instance's current list, not against the stored
// parametercount. A negative or too large index, like a missing instance, gives null, which the
// callers turn into their own default.
juce::AudioProcessorParameter *parameter(t_jpluginwrapper *x, long index)
{
    if (!x->instance)
        return nullptr;
    const auto &ps = x->instance->getParameters();
    return index >= 0 && index < ps.size() ? ps[(int)index] : nullptr;
}

/* ---- creation ---- */

void clear(juce::OwnedArray<juce::PluginDescription> &d) { d.clear(); }

// The description is sought in the cache by identifier, then by scanning a file; one is chosen,
// its binary opened and the instance made. The object is allocated last, so a failure on the way
// returns null with nothing to undo. path is the folder name is looked up in, and a nonzero uid
// picks one plug-in of a file that holds several.
void *jpluginwrapper_new(symbol *formatname, const char *name, long path, object *owner, const char *identifier,
                         long uid)
{
    jpluginwrapper_setup();
    t_presetformatinfo *record = nullptr;
    juce::AudioPluginFormat *format = jpluginwrapper_getnamedformat(formatname, &record);
    const char *fname = formatname ? formatname->name : "";
    name = name ? name : "";
    juce::String ident = juce::String::fromUTF8(identifier ? identifier : "");
    if (!format) {
        object_error(owner, "%s: not a valid plug-in format", fname);
        return nullptr;
    }
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::PluginDescription> cached;
    if (ident.isNotEmpty()) {
        // A hit is copied into found as well, so the code further down can read found whether or
        // not a scan took place.
        cached = jpluginwrapper_getdescriptionfromxmlfile(*format, ident, juce::String::fromUTF8(name), (int)uid);
        if (cached)
            found.add(new juce::PluginDescription(*cached));
    }
    juce::String file;
    if (found.isEmpty() && ident.isNotEmpty()) {
        // An AudioUnit identifier names a component and no file, so the format itself is asked, in
        // this process. Other identifiers count only as absolute paths that exist.
        if (ident.startsWith("AudioUnit:"))
            format->findAllTypesForFile(found, ident);
        else if (juce::File::isAbsolutePath(ident) && juce::File(ident).exists())
            file = ident;
    }
    if (found.isEmpty()) {
        if (file.isEmpty()) {
            // With no usable identifier, name is resolved against the folder path and put in slash
            // form; the result counts only if it exists on disk.
            char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
            if (path_topathname((short)path, name, full) == 0
                && path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0 && *native
                && juce::File(juce::String::fromUTF8(native)).exists())
                file = juce::String::fromUTF8(native);
        }
        if (file.isEmpty()) {
            error("%s: plugin file not found", name);
            return nullptr;
        }
        // This comes before the scan because scanning already loads the plug-in's code, though in
        // a child.
        if (!jpluginwrapper_checkfile(file))
            return nullptr;
        jpluginwrapper_scan(*format, file, found);
    }
    // A failed scan also ends here, since it leaves found empty.
    if (found.isEmpty()) {
        error("%s: no format %s exists", name, fname);
        return nullptr;
    }
    const juce::PluginDescription *chosen = cached ? cached.get() : nullptr;
    // A cached description wins over this search. Otherwise, with uids 10, 20 and 30 found, a uid
    // of 20 takes the second, while 0 or an unknown 99 falls back to the first.
    if (!chosen && uid != 0)
        for (auto *d : found)
            if (d->deprecatedUid == (int)uid) {
                chosen = d;
                break;
            }
    if (!chosen)
        chosen = found[0];
    // Stored under its format, so that a later creation with the same identifier can be answered
    // from the cache without a child process.
    if (!cached)
        jpluginwrapper_adddescriptiontoxmlfile(*format, *chosen);
    // A cache hit skips the scan branch and the check made there, so the file is checked here,
    // before its binary is opened.
    if (cached && !jpluginwrapper_checkfile(chosen->fileOrIdentifier))
        return nullptr;
    juce::String why;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // Opening the binary first gives a library that cannot be loaded its own reason in why. Null
    // with an empty why means the identifier is no file, and the format manager is then left to
    // try. The handle is held over the creation, and as dlopen counts references, dlclose gives
    // back only the one taken here.
    void *binary = jpluginwrapper_openbinary(chosen->fileOrIdentifier, why);
    if (binary || why.isEmpty())
        instance = jpluginwrapper_formatmanager()->createPluginInstance(*chosen, 44100.0, 256, why);
    if (binary)
        dlclose(binary);
    if (!instance) {
        error("%s (format %s): failed to instantiate, error: %s", name, fname, why.toRawUTF8());
        return nullptr;
    }
    // The unique_ptr still owns the instance at this point, so a failed allocation deletes it on
    // return; release comes only once x exists.
    auto *x = (t_jpluginwrapper *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->formatname = formatname;
    x->owner = owner;
    x->format = format;
    x->presetinfo = record;
    x->title = ident.isNotEmpty() ? gensym(ident.toRawUTF8()) : gensym(name);
    x->listwindow = 1;
    // The table maps plug-in names to uids. It is made when several plug-ins were found, or when
    // the only one says it shares a container; for other wrappers idtab stays null.
    if (found.size() >= 2 || (found.size() == 1 && (chosen->hasSharedContainer
                                                     || instance->getPluginDescription().hasSharedContainer))) {
        x->idtab = hashtab_new(0);
        hashtab_flags(x->idtab, 2);
        // A lone freshly scanned description may stand for a whole container, so its file is
        // scanned again and each plug-in found goes into both cache and table. If that scan fails,
        // the table stays empty and creation goes on.
        if (found.size() == 1 && !cached) {
            juce::OwnedArray<juce::PluginDescription> shell;
            jpluginwrapper_scan(*format, chosen->fileOrIdentifier, shell);
            for (auto *d : shell) {
                jpluginwrapper_adddescriptiontoxmlfile(*format, *d);
                hashtab_storelong(x->idtab, gensym(d->name.toRawUTF8()), d->deprecatedUid);
            }
        } else {
            for (auto *d : found)
                hashtab_storelong(x->idtab, gensym(d->name.toRawUTF8()), d->deprecatedUid);
        }
    }
    // Host must exist before the next calls, which hand the instance pointers into it.
    x->host = new Host(owner);
    x->instance = instance.release();
    x->instance->addListener(&x->host->listener);
    x->instance->setPlayHead(&x->host->listener);
    x->producesmidi = x->instance->producesMidi();
    x->acceptsmidi = x->instance->acceptsMidi();
    // The counts stored here are snapshots behind attributes without a getter; prepare_ renews
    // both, refreshparameters only the first.
    x->parametercount = x->instance->getParameters().size();
    x->programcount = x->instance->getNumPrograms();
    x->haseditor = x->instance->hasEditor();
    x->issynth = found[0]->isInstrument;
    x->initialdelay = x->instance->getLatencySamples();
    x->uniqueid = (long long)x->instance->getPluginDescription().deprecatedUid;
    x->instance->enableAllBuses();
    x->savesuserpresets = userpresets_cansave(x->instance);
    // chosen may point into found, so it must not be used after this.
    clear(found);
    object_register(gensym("nobox"), symbol_unique(), x);
    return x;
}

// The order matters: the editor closes while its instance lives, the instance is detached from
// listener and play head and deleted, and only then does Host go, which holds both of them.
void jpluginwrapper_free(t_jpluginwrapper *x)
{
    jpluginwrapper_closeeditor(x);
    jpluginwrapper_forgetactive(x); // the vek object keeps no freed wrapper
    if (x->instance) {
        // Pairs with prepareToPlay: prepared is set by prepare_ alone, so an instance that was
        // never prepared is not told to release anything.
        if (x->prepared)
            x->instance->releaseResources();
        x->prepared = 0;
        x->instance->removeListener(&x->host->listener);
        x->instance->setPlayHead(nullptr);
        delete x->instance;
        x->instance = nullptr;
    }
    delete x->host;
    x->host = nullptr;
    // Whoever got this table through getidtab must not use it after this.
    if (x->idtab)
        object_free(x->idtab);
    x->idtab = nullptr;
}

/* ---- attributes ---- */

t_vek_err longs_get(long *ac, atom **av, std::initializer_list<t_atom_long> values)
{
    char alloc = 0;
    if (atom_alloc_array((long)values.size(), ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    long i = 0;
    for (t_atom_long v : values)
        atom_setlong(*av + i++, v);
    *ac = (long)values.size();
    return VEK_ERR_NONE;
}

t_vek_err windowrect_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    juce::Rectangle<int> r = jpluginwrapper_windowrect(x);
    // Doubles, because the attribute is declared as an array of four float64.
    double v[4] = {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()};
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, v[i]);
    *ac = 4;
    return VEK_ERR_NONE;
}

t_vek_err windowrect_set(t_jpluginwrapper *, void *, long ac, atom *) { return ac < 4 ? -1 : VEK_ERR_NONE; }

// Asks the instance on every read, so the answer follows a change made after creation; the number
// getters below do the same. Without an instance they answer 0.
t_vek_err acceptsmidi_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    return longs_get(ac, av, {x->instance ? (t_atom_long)x->instance->acceptsMidi() : 0});
}
t_vek_err presetcount_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    return longs_get(ac, av, {x->instance && userpresets_cansave(x->instance) ? userpresets_count(x->instance) : 0});
}
t_vek_err initialdelay_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    return longs_get(ac, av, {x->instance ? x->instance->getLatencySamples() : 0});
}
t_vek_err numinputs_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    return longs_get(ac, av, {x->instance ? x->instance->getTotalNumInputChannels() : 0});
}
t_vek_err numoutputs_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    return longs_get(ac, av, {x->instance ? x->instance->getTotalNumOutputChannels() : 0});
}
// Bus 0 alone, whereas numinputs adds up the buses: a stereo main input with an enabled stereo
// sidechain gives 2 here and 4 there.
t_vek_err nummaininputs_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    auto *bus = x->instance ? x->instance->getBus(true, 0) : nullptr;
    return longs_get(ac, av, {bus ? bus->getNumberOfChannels() : 0});
}
t_vek_err nummainoutputs_get(t_jpluginwrapper *x, void *, long *ac, atom **av)
{
    auto *bus = x->instance ? x->instance->getBus(false, 0) : nullptr;
    return longs_get(ac, av, {bus ? bus->getNumberOfChannels() : 0});
}

// Gives the main bus n channels or, failing that, the largest smaller number it accepts. Success
// therefore does not mean n was reached, and a caller that needs the number must read it back.
t_vek_err setchannels(t_jpluginwrapper *x, bool input, long ac, atom *av)
{
    if (ac < 1 || !av)
        return -1;
    long n = (long)atom_getlong(av);
    auto *bus = x->instance ? x->instance->getBus(input, 0) : nullptr;
    // A bus that can have no channels, such as the input of many instruments, is no error: the
    // request is dropped and reported as done. The same goes for an instance whose present layout
    // is not supported.
    if (!bus || bus->getMaxSupportedChannels(64) == 0)
        return VEK_ERR_NONE;
    if (!x->instance->checkBusesLayoutSupported(x->instance->getBusesLayout()))
        return VEK_ERR_NONE;
    if (n > 0) {
        juce::AudioChannelSet set = bus->supportedLayoutWithChannels((int)n);
        if (set.size() > 0 && bus->setCurrentLayout(set))
            return VEK_ERR_NONE;
        // Asked for 6, a bus that takes only 1 or 2 is passed over at 6, 5, 4 and 3 and set to 2.
        // A request of 0 or less never gets here and ends in the message below.
        for (long k = n; k >= 1; k--)
            if (bus->isNumberOfChannelsSupported((int)k) && bus->setCurrentLayout(bus->supportedLayoutWithChannels((int)k)))
                return VEK_ERR_NONE;
    }
    cpost("could not set %ld %s\n", n, input ? "inputs" : "outputs");
    return -1;
}

t_vek_err numinputs_set(t_jpluginwrapper *x, void *, long ac, atom *av) { return setchannels(x, true, ac, av); }
t_vek_err numoutputs_set(t_jpluginwrapper *x, void *, long ac, atom *av) { return setchannels(x, false, ac, av); }

/* ---- processing ---- */

void prepare_(t_jpluginwrapper *x, long rate, long size, int precision)
{
    if (!x->instance)
        return;
    // precision has three cases: 1 for double, 0 for single, and -1 to keep the present one. It is
    // set before prepareToPlay so the plug-in can allocate for the sample type it will run with.
    if (precision >= 0)
        x->instance->setProcessingPrecision(precision ? juce::AudioProcessor::doublePrecision
                                                      : juce::AudioProcessor::singlePrecision);
    x->instance->prepareToPlay((double)rate, (int)size);
    // Read again because a plug-in may change its parameters or programs while it prepares.
    x->parametercount = x->instance->getParameters().size();
    x->programcount = x->instance->getNumPrograms();
    x->prepared = 1;
}

// The comparison yields 0 or 1, so a caller cannot hit the -1 that setsamplerateandvectorsize uses
// to leave the precision alone.
void prepare(t_jpluginwrapper *x, long rate, long size, long use64) { prepare_(x, rate, size, use64 != 0); }
void setsamplerateandvectorsize(t_jpluginwrapper *x, long rate, long size) { prepare_(x, rate, size, -1); }
long canperform64(t_jpluginwrapper *x) { return x->instance && x->instance->supportsDoublePrecisionProcessing(); }
long usingperform64(t_jpluginwrapper *x)
{
    return x->instance && x->instance->getProcessingPrecision() == juce::AudioProcessor::doublePrecision;
}

template <typename T>
void perform_(t_jpluginwrapper *x, T **channels, long count, long frames, _lockfreequeue *in, _lockfreequeue *out)
{
    // The buffer wraps the caller's channels without copying, so they carry the input before
    // processBlock and the output after it. One MidiBuffer serves both directions too: whatever
    // the plug-in leaves in it goes to out, including input events it did not remove. inperform is
    // 1 for just this span.
    x->inperform = 1;
    juce::AudioBuffer<T> buffer(channels, (int)count, (int)frames);
    juce::MidiBuffer &midi = x->host->midi;
    jpluginwrapper_midiin(in, midi);
    x->instance->processBlock(buffer, midi);
    jpluginwrapper_midiout(midi, out);
    x->inperform = 0;
}

// Without an instance, or before prepare, nothing is touched: the channels keep their input and
// the MIDI records wait in their queue.
void perform(t_jpluginwrapper *x, float **channels, long count, long frames, _lockfreequeue *in, _lockfreequeue *out)
{
    if (x->instance && x->prepared)
        perform_(x, channels, count, frames, in, out);
}

// Support is tested as well, since a plug-in without it has no double version of processBlock to
// run.
void perform64(t_jpluginwrapper *x, double **channels, long count, long frames, _lockfreequeue *in,
               _lockfreequeue *out)
{
    if (x->instance && x->prepared && x->instance->supportsDoublePrecisionProcessing())
        perform_(x, channels, count, frames, in, out);
}

/* ---- parameters and programs ---- */

void refreshparameters(t_jpluginwrapper *x)
{
    if (!x->instance)
        return;
    x->instance->refreshParameterList();
    x->parametercount = x->instance->getParameters().size();
}

// The value is JUCE's normalised 0 to 1. The host is notified, so the change comes back through
// the listener and the owner gets parameterchanged for its own call.
void setparameter(t_jpluginwrapper *x, long index, double value)
{
    if (auto *p = parameter(x, index))
        p->setValueNotifyingHost((float)value);
}

void getparameter(t_jpluginwrapper *x, long index, double *out)
{
    // An index without a parameter reads as 0.0, which the caller cannot tell from a parameter
    // standing at 0.
    auto *p = parameter(x, index);
    *out = p ? p->getValue() : 0.0;
}

void getparameterdefault(t_jpluginwrapper *x, long index, double *out)
{
    auto *p = parameter(x, index);
    *out = p ? p->getDefaultValue() : 0.0;
}

// which picks both the text to ask for and the slot that holds it. A missing instance gives null,
// but an index without a parameter gives an empty text, so null says nothing about the index.
void parametertext(t_jpluginwrapper *x, long index, char **out, int which)
{
    if (!x->instance) {
        *out = nullptr;
        return;
    }
    auto *p = parameter(x, index);
    juce::String text;
    if (p)
        text = which == Host::NAME ? p->getName(1024) : which == Host::TEXT ? p->getCurrentValueAsText() : p->getLabel();
    *out = handout(x, which, text);
}

void getparametername(t_jpluginwrapper *x, long index, char **out) { parametertext(x, index, out, Host::NAME); }
void getparametertext(t_jpluginwrapper *x, long index, char **out) { parametertext(x, index, out, Host::TEXT); }
void getparameterlabel(t_jpluginwrapper *x, long index, char **out) { parametertext(x, index, out, Host::LABEL); }

// Compares whole names, case included. Among equal names the lowest index wins, so a later
// duplicate can be reached by index only; no match gives -1.
long getparameterindex(t_jpluginwrapper *x, symbol *name)
{
    if (!x->instance || !name)
        return -1;
    const auto &ps = x->instance->getParameters();
    for (int i = 0; i < ps.size(); i++)
        if (ps[i] && ps[i]->getName(1024) == juce::String::fromUTF8(name->name))
            return i;
    return -1;
}

long getparameterautomatable(t_jpluginwrapper *x, long index)
{
    if (!x->instance)
        return 0;
    auto *p = parameter(x, index);
    // An index without a parameter answers 1; 0 means a parameter that cannot be automated or a
    // missing instance.
    return p ? p->isAutomatable() : 1;
}

// Converts only and leaves the parameter as it was; setparameter has to follow to apply the
// result. On -1, out is not written.
long getparametervalue_fromtext(t_jpluginwrapper *x, long index, const char *text, double *out)
{
    auto *p = parameter(x, index);
    if (!p)
        return -1;
    *out = p->getValueForText(juce::String::fromUTF8(text ? text : ""));
    return 0;
}

void setprogram(t_jpluginwrapper *x, long index)
{
    if (x->instance)
        x->instance->setCurrentProgram((int)index);
}

void getprogramname(t_jpluginwrapper *x, long index, char **out)
{
    *out = x->instance ? handout(x, Host::PROGRAM, x->instance->getProgramName((int)index)) : nullptr;
}

// There is no index: the name goes to whichever program is current, so setprogram must come first
// to rename another.
void setprogramname(t_jpluginwrapper *x, symbol *name)
{
    if (x->instance && name)
        x->instance->changeProgramName(x->instance->getCurrentProgram(), juce::String::fromUTF8(name->name));
}

void getpresetname(t_jpluginwrapper *x, long index, char **out)
{
    *out = x->instance && index >= 0 && index < userpresets_count(x->instance)
               ? handout(x, Host::PRESET, userpreset_name(x->instance, (int)index))
               : nullptr;
}

void getpluginname(t_jpluginwrapper *x, char **out)
{
    *out = x->instance ? handout(x, Host::PLUGIN, x->instance->getName()) : nullptr;
}

// The initialdelay attribute shows the new value at once, since its getter asks the instance and
// not the stored field.
void setlatency(t_jpluginwrapper *x, long samples)
{
    if (x->instance)
        x->instance->setLatencySamples((int)samples);
}

/* ---- presets ---- */

bool wholestate(t_jpluginwrapper *x, long bank) { return bank || isvst3(x); }

void getstate(t_jpluginwrapper *x, long bank, juce::MemoryBlock &block)
{
    if (wholestate(x, bank))
        x->instance->getStateInformation(block);
    else
        x->instance->getCurrentProgramStateInformation(block);
}

void setstate(t_jpluginwrapper *x, long bank, const juce::MemoryBlock &block)
{
    if (wholestate(x, bank))
        x->instance->setStateInformation(block.getData(), (int)block.getSize());
    else
        x->instance->setCurrentProgramStateInformation(block.getData(), (int)block.getSize());
}

// types and exts need room for two entries: the preset kind comes first, the bank kind second and
// only when the format has one. With no record the count is 0 and neither array is written.
void presetfiletypes(t_jpluginwrapper *x, t_fourcc *types, symbol **exts, short *count)
{
    t_presetformatinfo *r = x->presetinfo;
    if (!r) {
        *count = 0;
        return;
    }
    types[0] = r->presettype;
    exts[0] = r->presetext;
    *count = 1;
    if (r->hasbank) {
        types[1] = r->banktype;
        exts[1] = r->bankext;
        *count = 2;
    }
}

/* The preset's file name with the kind's extension appended unless the
 * name already ends with it (its first occurrence being its end). */
std::string presetname(const char *name, symbol *ext)
{
    std::string n(name, strnlen(name, 2047));
    std::string e = std::string(".") + ext->name;
    size_t at = n.find(e);
    // With the extension fxp, "lead" and "lead.." both become "lead.fxp", "lead.fxp" stays as it
    // is, and "a.fxp.b" becomes "a.fxp.b.fxp".
    if (at == std::string::npos || at + e.size() != n.size()) {
        while (!n.empty() && n.back() == '.')
            n.pop_back();
        n += e;
    }
    return n;
}

// -1 stands for a failure that was also reported. 0 covers a written file as well as having
// nothing to write: no instance, no name, no preset kinds or an empty state.
long savepresetfile(t_jpluginwrapper *x, const char *name, long path, long bank)
{
    if (!x->instance || !name || !*name)
        return 0;
    if (userpresets_cansave(x->instance)) {
        userpreset_save(x->instance, juce::String::fromUTF8(name), true);
        return 0;
    }
    if (!x->presetinfo)
        return 0;
    juce::MemoryBlock block;
    getstate(x, bank, block);
    if (block.isEmpty())
        return 0;
    std::string file = presetname(name, bank ? x->presetinfo->bankext : x->presetinfo->presetext);
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    // Only the folder is converted, with an empty name, and the file name is joined afterwards.
    if (path_topathname((short)path, "", full) != 0
        || path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !*native) {
        object_error(&x->ob, "%s: could not save the preset: no such folder", file.c_str());
        return -1;
    }
    // The test for an empty native above keeps strlen - 1 a valid index. A slash is added only
    // where the folder lacks one.
    std::string target = std::string(native) + (native[std::strlen(native) - 1] == '/' ? "" : "/") + file;
    if (int e = atomicfile_write(target.c_str(), block.getData(), block.getSize())) {
        object_error(&x->ob, "%s: could not save the preset: %s", target.c_str(), std::strerror(e));
        return -1;
    }
    return 0;
}

// Tested before any memory is taken for the file. It also keeps the size far below the limit of
// the int that setstate casts it to.
constexpr long kPresetMax = 64L * 1024 * 1024;

void loadpresetfile(t_jpluginwrapper *x, const char *name, long path, long bank)
{
    if (!x->instance || !name)
        return;
    if (userpresets_cansave(x->instance)) {
        userpreset_load(x->instance, juce::String::fromUTF8(name));
        return;
    }
    _filestruct *f = nullptr;
    // A file that cannot be opened is passed over without a message; one that is too large gets an
    // error.
    if (path_opensysfile(name, (short)path, &f, PATH_READ_PERM) != 0 || !f)
        return;
    long size = 0;
    if (sysfile_geteof(f, &size) != 0 || size < 0 || size > kPresetMax) {
        sysfile_close(f);
        object_error(&x->ob, "%s: not a preset file", name);
        return;
    }
    juce::MemoryBlock block((size_t)size);
    // count goes in as the bytes wanted and comes back as the bytes read. The state is set only
    // when both agree, so a short read never reaches the plug-in; an empty file skips the read and
    // passes on an empty block.
    long count = size;
    t_vek_err e = VEK_ERR_NONE;
    if (size)
        e = sysfile_read(f, &count, block.getData());
    sysfile_close(f);
    if (e != VEK_ERR_NONE || count != size)
        return;
    setstate(x, bank, block);
}

// The text is allocated with sysmem_newptr and becomes the caller's to free. length includes the
// ending zero: 10 characters give 11. Without an instance or memory neither output is written, so
// the caller should set both beforehand.
void getpresetblobbase64(t_jpluginwrapper *x, long bank, long *length, char **text)
{
    if (!x->instance)
        return;
    juce::MemoryBlock block;
    getstate(x, bank, block);
    juce::String b64 = block.toBase64Encoding();
    size_t n = b64.getNumBytesAsUTF8();
    char *out = (char *)sysmem_newptr((long)n + 1);
    if (!out)
        return;
    std::memcpy(out, b64.toRawUTF8(), n + 1);
    *length = (long)n + 1;
    *text = out;
}

long setpresetblobbase64(t_jpluginwrapper *x, long bank, const char *text)
{
    if (!x->instance)
        return -1;
    juce::MemoryBlock block;
    // The text is decoded in full before the plug-in sees any of it, so a malformed one leaves the
    // present state alone.
    if (!jpluginwrapper_decodebase64(text, block)) {
        object_error(&x->ob, "the preset text is not a state");
        return -1;
    }
    setstate(x, bank, block);
    return 0;
}

/* ---- the rest ---- */

long updatecommand(t_jpluginwrapper *, symbol *) { return 0; }
void setpower(t_jpluginwrapper *, long) {}
// Lent, not handed over: the wrapper frees the table, and the pointer is null for a plug-in that
// shares its file with no other.
void getidtab(t_jpluginwrapper *x, _hashtab **out) { *out = x->idtab; }
long canclose(t_jpluginwrapper *) { return 1; }
// Closes the editor only; the instance keeps running until the wrapper is freed.
void close_(t_jpluginwrapper *x, symbol *, long, atom *) { jpluginwrapper_closeeditor(x); }

} // namespace

// Calling it again does nothing once s_class is set. The names are interned before the class is
// registered, so no instance can call back with a null symbol.
void jpluginwrapper_initclass(void)
{
    if (s_class)
        return;
    s_parameterchanged = gensym("parameterchanged");
    s_processorchanged = gensym("processorchanged");
    s_timeupdate = gensym("timeupdate");
    s_sr = gensym("sr");
    s_legacytransport = gensym("legacytransport");
    vekclass *c = class_new("jpluginwrapper", (method)jpluginwrapper_new, (method)jpluginwrapper_free,
                            sizeof(t_jpluginwrapper), nullptr, ATOM_CANT, 0);
    // Each function loses its type in the cast, and ATOM_CANT means its arguments are not checked:
    // a sender must pass exactly the C types declared above, such as a double for the value of
    // setparameter.
    const struct {
        const char *name;
        method fn;
    } messages[] = {
        {"setsamplerateandvectorsize", (method)setsamplerateandvectorsize},
        {"perform", (method)perform},
        {"perform64", (method)perform64},
        {"canperform64", (method)canperform64},
        {"usingperform64", (method)usingperform64},
        {"prepare", (method)prepare},
        {"openeditor", (method)jpluginwrapper_openeditor},
        {"geteditor", (method)jpluginwrapper_geteditor},
        {"closeeditor", (method)jpluginwrapper_closeeditor},
        {"getcomponent", (method)jpluginwrapper_getcomponent},
        {"updatecommand", (method)updatecommand},
        {"setpower", (method)setpower},
        {"getidtab", (method)getidtab},
        {"notifyclose", (method)jpluginwrapper_notifyclose},
        {"refreshparameters", (method)refreshparameters},
        {"setparameter", (method)setparameter},
        {"setprogram", (method)setprogram},
        {"setlatency", (method)setlatency},
        {"getparameter", (method)getparameter},
        {"getparametername", (method)getparametername},
        {"getparametertext", (method)getparametertext},
        {"getparameterlabel", (method)getparameterlabel},
        {"getparameterindex", (method)getparameterindex},
        {"getparameterautomatable", (method)getparameterautomatable},
        {"getparameterdefault", (method)getparameterdefault},
        {"getparametervalue_fromtext", (method)getparametervalue_fromtext},
        {"getprogramname", (method)getprogramname},
        {"setprogramname", (method)setprogramname},
        {"getpresetname", (method)getpresetname},
        {"getpluginname", (method)getpluginname},
        {"savepresetfile", (method)savepresetfile},
        {"loadpresetfile", (method)loadpresetfile},
        {"presetfiletypes", (method)presetfiletypes},
        {"getpresetblobbase64", (method)getpresetblobbase64},
        {"setpresetblobbase64", (method)setpresetblobbase64},
        {"canclose", (method)canclose},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    // Registered apart from the table because it takes the symbol, count and atoms of ATOM_GIMME.
    class_addmethod(c, (method)close_, "close", ATOM_GIMME, 0);

    const long readonly = ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER;
    // An attribute without a getter is read straight from the record at its offset, so its type
    // name has to fit the field. Those with a getter ask the instance, and where no field stands
    // behind them the offset is 0.
    const struct {
        const char *name, *type;
        long flags;
        method get, set;
        size_t offset;
    } attrs[] = {
        {"title", "symbol", 0, nullptr, nullptr, offsetof(t_jpluginwrapper, title)},
        {"dirty", "char", 0, nullptr, nullptr, offsetof(t_jpluginwrapper, dirty)},
        {"listwindow", "char", 0, nullptr, nullptr, offsetof(t_jpluginwrapper, listwindow)},
        {"acceptsmidi", "char", readonly, (method)acceptsmidi_get, nullptr, offsetof(t_jpluginwrapper, acceptsmidi)},
        {"producesmidi", "char", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, producesmidi)},
        {"parametercount", "long", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, parametercount)},
        {"programcount", "long", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, programcount)},
        {"presetcount", "long", readonly, (method)presetcount_get, nullptr, 0},
        {"haseditor", "char", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, haseditor)},
        {"issynth", "char", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, issynth)},
        {"uniqueid", "long", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, uniqueid)},
        {"initialdelay", "long", readonly, (method)initialdelay_get, nullptr, offsetof(t_jpluginwrapper, initialdelay)},
        {"savesuserpresets", "char", readonly, nullptr, nullptr, offsetof(t_jpluginwrapper, savesuserpresets)},
        {"numinputs", "long", readonly, (method)numinputs_get, (method)numinputs_set, 0},
        {"numoutputs", "long", readonly, (method)numoutputs_get, (method)numoutputs_set, 0},
        {"nummaininputs", "long", readonly, (method)nummaininputs_get, nullptr, 0},
        {"nummainoutputs", "long", readonly, (method)nummainoutputs_get, nullptr, 0},
    };
    for (const auto &a : attrs)
        class_addattr(c, attr_offset_new(a.name, gensym(a.type), a.flags, a.get, a.set, (long)a.offset));
    class_addattr(c, attr_offset_array_new("windowrect", gensym("float64"), 4, 0, (method)windowrect_get,
                                           (method)windowrect_set, 0, 0));
    class_register(gensym("nobox"), c);
    s_class = c;
    jpluginwrapper_editorview_initclass();
    jpluginwrapper_setup();
}
