/* The audio owner: sound files of the file database with the metadata the
 * base pass read, narrowed by a duration range slider, and a hidden preview
 * patcher that plays a row when its play button is pressed. Also the box
 * "bbbang", through which the preview patcher reports the end of a file. */
#include "browser/owners/owner_internal.h"
#include "audio/jsoundfile.h"
#include "environment/preferences.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/atomarray.h"
#include "kernel/registry.h"
#include "kernel/text.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace unibrowser {
namespace {

// Serves the audio category of the browser. A base query fills a map from file name to metadata,
// and later searches look up their rows there, drop those outside the duration range and give out
// clones. Slider and option changes arrive in audio_notify, which stores them and messages the
// browser. Playback goes through audio_resume to a hidden patcher made once per owner; its
// position box and end relay report to the same audio_notify, which queues audio_refresh to update
// the play button. audioowner_register must come first, since it makes the classes that owners and
// bbbang boxes are allocated from.
struct t_audioowner {
    // Must stay the first member, because the owner is handed around as a plain object.
    t_categoryowner base;
    // Made at the first request for a preview component and kept when the browser closes.
    _jpatcher *preview;
    // The objects inside the preview's boxes, not the boxes. One is null when its box could not be
    // made.
    object *player, *output, *position_box, *endrelay;
    _jbox *slider;
    // Tells whether the slider was deleted along with its patcher. Ask it before using the slider
    // pointer.
    object *slider_watcher;
    _jbox *labels[5];
    object *labels_watcher; /* whether the labels went with their patcher */
    // The file now in the player, or the empty symbol for none. It is set at creation, so its name
    // can be read without a null test.
    symbol *current;
    double position, length;
    // Borrowed. The button's destructor clears it in the owners that still point to it.
    PreviewButton *button;
    // Held by pointer and made with new in audio_new, since object_alloc runs no C++ constructors.
    // The dictionaries in it belong to the owner.
    std::unordered_map<symbol *, _dictionary *> *metadata;
    qelem *refresh;
    // Set while a new file replaces one that has not ended, so that the old file's end report is
    // not taken for the new file's.
    char switching;
    // The two ends of the slider, in slider positions and not in milliseconds.
    long low, high;
};

vekclass *s_class, *s_bbbang;
char s_factorycontent = 1;
// The last range chosen; a new owner starts from it.
long s_low = 25, s_high = 75;
std::vector<t_audioowner *> s_owners; /* owners are never freed */

/* Slider position to milliseconds: sample counts at 44.1 kHz up to 35,
 * milliseconds after, and one entry only a negative position reaches. */
constexpr double kSamples[] = {0,    10,   20,   30,   40,   60,   60,   70,   80,   90,   100,  200,
                               300,  400,  500,  600,  700,  800,  900,  1000, 1200, 1400, 1600, 1800,
                               2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 8000};
constexpr double kMilliseconds[] = {
    200,   225,   250,   275,   300,   325,   350,   375,   400,    425,    450,    475,    500,    525,
    550,   575,   600,   650,   700,   750,   800,   850,   900,    950,    1000,   1050,   1100,   1150,
    1200,  1250,  1300,  1350,  1400,  1450,  1500,  1600,  1700,  1800,   1900,   2000,   2100,   2200,
    2300,  2400,  2500,  2600,  2700,  2800,  2900,  3000,  3250,  3500,   3750,   4000,   4250,   4500,
    4750,  5000,  5250,  5500,  5750,  6000,  6500,  7000,  7500,  8000,   8500,   9000,   9500,   10000,
    11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000, 25000,  30000,  35000,  40000,
    50000, 60000, 70000, 80000, 90000, 300000, 600000, 1200000};
// The number of positions measured in samples, 36. Position 36 is therefore entry 0 of the
// millisecond table, 200 ms.
constexpr long kSampleEntries = sizeof kSamples / sizeof kSamples[0];
static_assert(kSampleEntries + sizeof kMilliseconds / sizeof kMilliseconds[0] == 128, "positions 0 to 127");

// audio_baseresult reads these columns by number, the file name as 0 and _meta as 2, so their
// order matters.
const char *kBaseQuery = "SELECT _filename, _path, _meta FROM _things WHERE _status = '' AND _kind IS 'audiofile'";
// The first gap takes the search clause and the second the clause on built-in content.
// audio_filter expects the file name in column 0 and the shown name in column 1.
const char *kQuery = "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' %s %s "
                     "ORDER BY _name";

symbol *S(const char *s) { return gensym(s); }

void audio_refresh(t_audioowner *x);

void forget_metadata(t_audioowner *x)
{
    for (auto &e : *x->metadata)
        object_free(e.second);
    // The dictionaries are gone by now, so the entries must go too or the next lookup would find
    // freed objects.
    x->metadata->clear();
}

object *audio_new(symbol *, symbol *)
{
    auto *x = (t_audioowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    t_categoryowner *b = &x->base;
    b->rowheight = 22;
    b->label = gensym_tr("Audio");
    b->description = gensym_tr("audio files");
    b->omnistring = S("kind:audio factory:true");
    b->prefix = S("");
    b->kind = S("audiofile");
    b->multiselect = 1;
    b->factory = s_factorycontent;
    b->sql = new categoryowner_sql;
    b->text = new std::string;
    x->current = S("");
    x->metadata = new std::unordered_map<symbol *, _dictionary *>;
    x->low = s_low;
    x->high = s_high;
    x->refresh = qelem_new(x, (method)audio_refresh);
    s_owners.push_back(x);
    return (object *)x;
}

// A zero flag drops the metadata and lets the base query run again; any other value marks it as
// done, after which audio_basequery offers no query.
void audio_finalize(t_audioowner *x, long flag)
{
    if (!flag)
        forget_metadata(x);
    x->base.done = flag != 0;
}

void audio_basequery(t_audioowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    // There is a single stage, 0. For later stages, or once done, the null already stored in out
    // means no query.
    if (x->base.done || stage != 0)
        return;
    x->base.sql->text = kBaseQuery;
    x->base.sql->values.clear();
    *out = x->base.sql;
}

/* Whether the text is one whole object, with nothing but space after it. */
bool whole_object(const char *text)
{
    while (std::isspace((unsigned char)*text))
        text++;
    const char *end = json_skipobject(text);
    if (!end)
        return false;
    // Steps over the closing brace that json_skipobject stopped at, then accepts white space
    // alone: an object followed by a newline passes, one followed by a letter does not.
    for (end++; *end; end++)
        if (!std::isspace((unsigned char)*end))
            return false;
    return true;
}

/* A _meta text that is cut short or does not read as a dictionary is dropped. */
void audio_baseresult(t_audioowner *x, long, long, long fields, char **row)
{
    // Needs all three columns, with a file name and a metadata text that is complete.
    if (fields < 3 || !row || !row[0] || !row[2] || !whole_object(row[2]))
        return;
    _dictionary *d = dictionary_new();
    if (dictionary_deserializeblob(d, (long)std::strlen(row[2]), row[2]) != VEK_ERR_NONE) {
        object_free(d);
        return;
    }
    // A new key gives a null slot. When a name comes up again, the earlier dictionary is freed and
    // the later row wins.
    _dictionary *&slot = (*x->metadata)[gensym(row[0])];
    if (slot)
        object_free(slot);
    slot = d;
}

void audio_query(t_audioowner *x, symbol *text, _dictionary *, const categoryowner_sql **out)
{
    // Must come before the search clause is made, because that call puts its values into this same
    // vector.
    x->base.sql->values.clear();
    const std::string search = categoryowner_searchclause(text, "_filename", x->base.sql->values);
    // The clause on built-in content is added when the option is off; with it on, the gap stays
    // empty.
    x->base.sql->text =
        categoryowner_format(kQuery, search.c_str(), x->base.factory ? "" : categoryowner_factoryclause());
    *out = x->base.sql;
}

// Gives 0 for a missing key or a null dictionary. The duration filter reads a limit of 0 as no
// limit.
double number_in(_dictionary *d, const char *key)
{
    double f = 0;
    if (d && dictionary_getfloat(d, S(key), &f) != VEK_ERR_NONE)
        f = 0;
    return f;
}

void audio_filter(t_audioowner *x, long, long fields, char **row, _dictionary *extra, const char **name, char *skip,
                  _dictionary **details, symbol **kind)
{
    *skip = 1;
    if (fields < 2 || !row[0] || !row[1])
        return;
    const double min = number_in(extra, "minduration"), max = number_in(extra, "maxduration");
    auto it = x->metadata->find(gensym(row[0]));
    // A file without metadata is left out even when no range is asked for.
    if (it == x->metadata->end())
        return;
    if (min != 0 || max != 0) {
        const double duration = number_in(it->second, "duration");
        // The lower limit is included and the upper is not: with 1000 to 2000, a file of 1000 ms
        // passes and one of 2000 ms does not. A maximum of 0 leaves the top open, as for
        // "Recordings".
        if (duration < min || (max != 0 && duration >= max))
            return;
    }
    *skip = 0;
    // The name given out points into this shared string, so it holds until the next row or
    // audio_makedetails writes there. The details are a clone, which keeps the map's own
    // dictionary out of the caller's hands.
    x->base.text->assign(row[1]);
    *name = x->base.text->c_str();
    *details = dictionary_clone(it->second);
    *kind = x->base.kind;
}

void audio_filtertab(t_audioowner *, _dictionary **out)
{
    _atomarray *list = atomarray_new(0, nullptr);
    // Makes the array own the tab dictionaries, so they are freed together with it.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    // Limits are in milliseconds. Neighbouring tabs share a limit without sharing files: exactly
    // 2000 ms belongs to "Samples" and not to "Hits".
    const struct {
        const char *label;
        double min, max;
    } tabs[] = {{"All", 0, 0},          {"Impulses", 0, 1000}, {"Hits", 1000, 2000},
                {"Samples", 2000, 3000}, {"Loops", 3000, 5000}, {"Recordings", 5000, 0}};
    // The count must match the rows of the table above.
    for (int i = 0; i < 6; i++) {
        _dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, S("label"), gensym_tr(tabs[i].label));
        dictionary_appendfloat(tab, S("minduration"), tabs[i].min);
        dictionary_appendfloat(tab, S("maxduration"), tabs[i].max);
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(list, &a);
    }
    *out = dictionary_new();
    dictionary_appendatomarray(*out, S("tabs"), (object *)list);
    dictionary_appendlong(*out, S("defaultvalue"), 0);
}

void audio_ouc_dictionary(t_audioowner *x, long, long, _dictionary **out)
{
    *out = dictionary_new();
    // The slider's high end stands for the short durations, so positions are turned round and the
    // ends change places. The starting range of 25 to 75 gives positions 52 and 102, which are 600
    // ms and 8500 ms.
    dictionary_appendfloat(*out, S("minduration"), audio_duration(127 - x->high));
    dictionary_appendfloat(*out, S("maxduration"), audio_duration(127 - x->low));
}

void audio_makedetails(t_audioowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    // The text stays in the owner's string, which is why mustfree is 0. It holds until this string
    // is next written, here or in audio_filter.
    std::string &s = *x->base.text;
    s.clear();
    if (result) {
        symbol *filename = nullptr;
        dictionary_getsym(result, S("filename"), &filename);
        object *meta = nullptr;
        dictionary_getdictionary(result, S("metadata"), &meta);
        auto *m = (_dictionary *)meta;
        symbol *format = nullptr;
        if (!m || dictionary_getsym(m, S("format"), &format) != VEK_ERR_NONE || !format)
            format = S("Unknown");
        t_atom_long channels = 0;
        if (m)
            dictionary_getlong(m, S("channels"), &channels);
        // The result is markup, so names and formats taken from files are escaped before they are
        // added.
        s = str_tr("Name: ") + categoryowner_escaped(filename ? filename->name : "") + "<br/><br/>";
        s += categoryowner_format(str_tr("Format: %s<br/>"), categoryowner_escaped(format->name).c_str());
        // Durations are stored in milliseconds: 2500 is shown as 2.5 seconds.
        s += categoryowner_format(str_tr("Length: %.1f seconds<br/>"), number_in(m, "duration") / 1000);
        if (channels == 1)
            s += str_tr("Mono");
        else if (channels == 2)
            s += str_tr("Stereo");
        else
            s += categoryowner_format(str_tr("%d Channels"), (int)channels);
    }
    *text = s.c_str();
}

/* ---- the duration slider ---- */

void audio_filtertab_layout(t_audioowner *x, object *browser, _jpatcher *patcher, void *, _rect *r)
{
    x->base.browser = browser;
    if (!r || !patcher)
        return;
    // A slider that is still alive is just moved, which keeps its range and its attachment. The
    // watcher is asked first because the patcher may have taken the slider with it.
    if (x->slider && !objectdeletionwatcher_wasobjectdeleted(x->slider_watcher)) {
        const _rect place = {r->x, r->y, 30, r->height};
        jbox_set_patching_rect(x->slider, &place);
        return;
    }
    if (x->slider_watcher)
        object_free(x->slider_watcher);
    x->slider_watcher = nullptr;
    x->slider = newobject_sprintf(patcher,
                                  "@vekclass rslider @patching_rect %.2f %.2f %.2f %.2f @bgcolor 0 0 0 0 "
                                  "@fgcolor 0.596 0.62 0.33 1.",
                                  r->x, r->y, 30., r->height);
    if (x->slider) {
        object *o = (object *)jbox_get_object(x->slider);
        jcolor_linkcolor(o, S("toolbar_enabled_off"), S("bordercolor"));
        jcolor_linkcolor(o, S("toolbar_active_unique"), S("fgcolor"));
        atom ends[2];
        atom_setlong(&ends[0], x->low);
        atom_setlong(&ends[1], x->high);
        // Sent before the owner attaches to the slider, so setting the starting range does not
        // come back to audio_notify as a change by the user.
        typedmess(o, S("set"), 2, ends);
        object_attach_byptr(x, o);
        x->slider_watcher = objectdeletionwatcher_new(x->slider);
    }
    // Labels that still exist are left alone, even when the slider had to be made again.
    if (x->labels_watcher && !objectdeletionwatcher_wasobjectdeleted(x->labels_watcher))
        return;
    if (x->labels_watcher)
        object_free(x->labels_watcher);
    x->labels_watcher = nullptr;
    const std::string font = mayquote(systemfontname());
    // Places on the same 0 to 127 scale, counted from the top. Position 15 reads "600 samples", 39
    // reads "275 ms" and 111 reads "16 seconds".
    const long positions[5] = {15, 39, 63, 87, 111};
    for (int k = 0; k < 5; k++) {
        const long p = positions[k];
        const double ms = audio_duration(p);
        std::string label;
        if (p < kSampleEntries)
            label = categoryowner_format(str_tr("%d samples"), (int)kSamples[p]);
        else if (ms < 1000)
            label = categoryowner_format(str_tr("%d ms"), (int)ms);
        else if (ms < 10000)
            label = categoryowner_format(str_tr("%.1f seconds"), ms / 1000);
        else
            label = categoryowner_format(str_tr("%d seconds"), (int)(ms / 1000));
        // The label is 20 high, so taking 10 off centres it on its position. The 32 to the left
        // leaves room for the slider, which is 30 wide.
        x->labels[k] = newobject_sprintf(
            patcher, "@vekclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s @text %s",
            r->x + 32, r->y + r->height * (double)p / 127 - 10, r->width - 32, 20., font.c_str(),
            mayquote(label.c_str()));
        if (x->labels[k])
            jcolor_linkcolor((object *)jbox_get_object(x->labels[k]), S("patcherbrowser_results_textcolor"),
                             S("textcolor"));
    }
    // One watcher stands for all five labels, since they are made in the same patcher and go with
    // it.
    if (x->labels[0])
        x->labels_watcher = objectdeletionwatcher_new(x->labels[0]);
}

void audio_option_layout(t_audioowner *x, object *browser, _jpatcher *patcher, void *, _rect *r)
{
    x->base.browser = browser;
    categoryowner_optionboxes(&x->base, patcher, r, 3, 4, 20, "Include Built-in Content", x->base.factory);
}

/* ---- the preview player ---- */

void make_preview(t_audioowner *x)
{
    _dictionary *d = dictionary_sprintf("@defrect 0 0 100 100 @title preview @isolateaudio 1");
    atom a;
    atom_setobj(&a, d);
    x->preview = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    object_free(d);
    if (!x->preview)
        return;
    // The inner quotes keep the object's name and its arguments together as one text value.
    _jbox *player = newobject_sprintf(x->preview, "@vekclass newobj @patching_rect 0 0 100 15 @text %s",
                                      "\"sfplay~ 2 120000 1\"");
    _jbox *output = newobject_sprintf(x->preview, "@vekclass newobj @patching_rect 0 20 100 15 @text dac~");
    _jbox *snapshot = newobject_sprintf(x->preview, "@vekclass newobj @patching_rect 0 40 100 15 @text %s",
                                        "\"snapshot~ 200\"");
    _jbox *position = newobject_sprintf(x->preview, "@vekclass flonum @patching_rect 0 60 100 15");
    _jbox *relay = newobject_sprintf(x->preview, "@vekclass newobj @patching_rect 0 80 100 15 @text bbbang");
    // Outlets 0 and 1 carry the sound to the output. Outlet 2 carries the play position, which
    // snapshot~ turns into a number every 200 ms for the position box, and outlet 3 bangs the
    // relay at the end of the file.
    const struct {
        _jbox *from;
        long outlet;
        _jbox *to;
        long inlet;
    } cords[] = {{player, 0, output, 0},   {player, 1, output, 1},  {player, 2, snapshot, 0},
                 {snapshot, 0, position, 0}, {player, 3, relay, 0}};
    // A box that could not be made costs just its own cords; the rest of the patcher still works.
    for (auto &c : cords)
        if (c.from && c.to)
            jpatcher_connectobj(x->preview, c.from, c.outlet, c.to, c.inlet, 0, 0, 0);
    auto object_of = [](_jbox *b) { return b ? (object *)jbox_get_object(b) : nullptr; };
    x->player = object_of(player);
    x->output = object_of(output);
    x->position_box = object_of(position);
    x->endrelay = object_of(relay);
    // From here on a change of the number box reaches audio_notify, which is how the owner learns
    // the play position.
    if (x->position_box)
        object_attach_byptr(x, x->position_box);
    if (x->endrelay)
        object_attach_byptr_register(x, x->endrelay, S("box"));
    x->current = S("");
    x->position = 0;
}

void audio_createpreviewcomponent(t_audioowner *x, object *browser, void **component)
{
    *component = nullptr;
    // The patcher is reused by later calls, while the button is asked for each time a browser is
    // given.
    if (!x->preview)
        make_preview(x);
    if (browser)
        object_method(browser, S("makeplaybutton"), x, component);
}

// Does nothing for a null object, so callers need not test the parts of the preview.
void send(object *o, const char *selector, long n)
{
    if (!o)
        return;
    atom a;
    atom_setlong(&a, n);
    typedmess(o, S(selector), 1, &a);
}

void read_length(t_audioowner *x)
{
    char name[4096];
    // Works on a copy, since locatefile_extended takes a buffer it may write to and a symbol's
    // name must not change.
    strncpy_zero(name, x->current->name, sizeof name);
    short path = 0;
    t_fourcc type = 0;
    t_sndfile_info info{};
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 || sndfile_info(name, path, 0, &info) != 0)
        return;
    // Used unless the dsp object exists and reports a rate above 0.
    double sr = 44100;
    if (object *dsp = (object *)S("dsp")->thing; dsp && object_valid(dsp))
        if (long got = (long)(t_ptr_int)object_method(dsp, S("getsr")); got > 0)
            sr = (double)got;
    // Frames to milliseconds: 88200 frames at 44100 are 2000 ms.
    x->length = (double)info.frames * 1000 / sr;
}

void audio_resume(t_audioowner *x, symbol *file, PreviewButton *button)
{
    x->switching = 0;
    if (!file || !x->player)
        return;
    // The same file again: a position other than 0 means it was paused part way and goes on from
    // there, and 0 starts it from the top. A file that has ended is no longer current and is
    // opened afresh below.
    if (file == x->current) {
        if (x->position != 0)
            typedmess(x->player, S("resume"), 0, nullptr);
        else
            send(x->player, "int", 1);
        return;
    }
    send(x->output, "int", 1);
    // Must be tested before current is overwritten, as it asks whether another file was still in
    // the player.
    if (*x->current->name)
        x->switching = 1;
    x->current = file;
    atom a;
    atom_setsym(&a, file);
    typedmess(x->player, S("open"), 1, &a);
    send(x->player, "int", 1);
    x->position = 0;
    read_length(x);
    // Just one button can show progress, so the one of the file before goes back to its resting
    // state.
    if (x->button && x->button != button)
        x->button->reset();
    x->button = button;
}

void audio_pause(t_audioowner *x)
{
    // The current file and the position are kept, which lets audio_resume go on from the same
    // place.
    if (x->player)
        typedmess(x->player, S("pause"), 0, nullptr);
}

void audio_refresh(t_audioowner *x)
{
    if (!x->button)
        return;
    x->switching = 0;
    // With 500 of 2000 ms played this is 0.25. A length of 0 shows no progress and avoids the
    // division.
    x->button->setProgress(x->length > 0 ? x->position / x->length : 0);
    // An empty current file means that playing has ended, so the button is put back.
    if (!*x->current->name)
        x->button->reset();
}

void audio_notify(t_audioowner *x, symbol *, symbol *msg, void *sender, void *)
{
    if (!sender)
        return;
    if (sender == x->endrelay) {
        // While switching, the report is about the file that was replaced, and current already
        // names the new one and must stay. Otherwise playing is over.
        if (!x->switching)
            x->current = S("");
        x->switching = 0;
        qelem_set(x->refresh);
        return;
    }
    if (msg != S("modified"))
        return;
    if (sender == x->position_box) {
        double value = 0;
        long ac = 0;
        atom *av = nullptr;
        if (object_getvalueof(sender, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            value = atom_getfloat(av);
            // The same number reported again queues no refresh.
            if (value != x->position) {
                x->position = value;
                qelem_set(x->refresh);
            }
        }
        sysmem_freeptr(av);
    } else if (x->slider && sender == jbox_get_object(x->slider)) {
        long ac = 0;
        atom *av = nullptr;
        // A range needs both ends; a shorter value changes nothing.
        if (object_getvalueof(sender, &ac, &av) == VEK_ERR_NONE && ac >= 2) {
            // Written to the statics as well, so that the next owner starts with this range.
            x->low = s_low = (long)atom_getlong(&av[0]);
            x->high = s_high = (long)atom_getlong(&av[1]);
            if (x->base.browser)
                object_method(x->base.browser, S("initquery"));
        }
        sysmem_freeptr(av);
    } else if (x->base.radio && sender == jbox_get_object(x->base.radio)) {
        // The static is also the variable behind the preference, so the choice is shared with
        // owners made later.
        x->base.factory = s_factorycontent = categoryowner_boxvalue(sender) != 0;
        if (x->base.browser)
            object_method(x->base.browser, S("sendquery"));
    }
}

void audio_close(t_audioowner *x)
{
    // The sound is stopped first, while the player and output are still known to the owner. The
    // preview patcher itself is kept for the next opening.
    audio_pause(x);
    send(x->output, "int", 0);
    if (x->slider && x->slider_watcher && !objectdeletionwatcher_wasobjectdeleted(x->slider_watcher)) {
        // Detached before it is deleted, so the owner gets no more notifications from it.
        object_detach_byptr(x, jbox_get_object(x->slider));
        if (auto *p = (_jpatcher *)jbox_get_patcher(x->slider))
            jpatcher_deleteobj(p, x->slider);
    }
    if (x->slider_watcher)
        object_free(x->slider_watcher);
    // Cleared together with the slider, so the next layout makes a new one.
    x->slider_watcher = nullptr;
    x->slider = nullptr;
    x->button = nullptr;
    x->position = 0;
    // Forgetting the file makes the next play open it again, even if it is the same one.
    x->current = S("");
    categoryowner_freeoptionboxes(&x->base);
    // audio_notify tests this before it sends a query message, so late changes reach no closed
    // browser.
    x->base.browser = nullptr;
}

/* ---- bbbang ---- */

void bbbang_bang(object *x) { object_notify(x, S("bbbang"), nullptr); }

void *bbbang_new() { return object_alloc(s_bbbang); }

} // namespace

double audio_duration(long position)
{
    if (position < 0)
        return 4503599627370496.0; /* 2 to the 52nd */
    // Positions past the end count as the last one, 127, which is 1200000 ms.
    position = std::min(position, 127L);
    if (position < kSampleEntries)
        return kSamples[position] * 1000 / 44100;
    return kMilliseconds[position - kSampleEntries];
}

void audioowner_register()
{
    vekclass *c = class_new("audio_categoryowner", (method)audio_new, nullptr, sizeof(t_audioowner), nullptr,
                            ATOM_CANT, 0L);
    // The cast to method drops the signatures, and ATOM_CANT passes arguments unchecked, so each
    // function must keep the exact parameters its caller uses.
    const std::pair<method, const char *> methods[] = {
        {(method)audio_basequery, "basequery"},
        {(method)audio_baseresult, "baseresult"},
        {(method)audio_finalize, "finalize"},
        {(method)audio_filtertab, "filtertab"},
        {(method)audio_ouc_dictionary, "ouc_dictionary"},
        {(method)audio_query, "query"},
        {(method)audio_filter, "filter"},
        {(method)audio_makedetails, "makedetails"},
        {(method)audio_createpreviewcomponent, "createpreviewcomponent"},
        {(method)audio_filtertab_layout, "filtertab_layout"},
        {(method)audio_option_layout, "option_layout"},
        {(method)audio_resume, "resume"},
        {(method)audio_pause, "pause"},
        {(method)audio_notify, "notify"},
        {(method)audio_close, "close"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    // Set before the owner is registered below, because audio_new allocates from it.
    s_class = c;

    s_bbbang = class_new("bbbang", (method)bbbang_new, nullptr, sizeof(object), nullptr, 0L);
    class_addmethod(s_bbbang, (method)bbbang_bang, "bang", 0L);
    // Registered among the boxes, so that the preview patcher can make one from the text "bbbang".
    class_register(gensym("box"), s_bbbang);

    // Ties the preference to the static by address; audio_new reads its value from there.
    preferences_defineoption("audiobrowser_factorycontent", "Audio Browser Built-in Content", "interface",
                             &s_factorycontent, nullptr, 0);
    categoryowner_register(gensym("browser_audio"), audio_new);
}

} // namespace unibrowser

unibrowser::PreviewButton::~PreviewButton()
{
    // Owners are not freed, so each pointer in the list is still good. Without this a queued
    // audio_refresh would call a button that no longer exists.
    for (auto *x : unibrowser::s_owners)
        if (x->button == this)
            x->button = nullptr;
}
