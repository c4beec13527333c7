/* Mapping sources (see parammap.h): the registry of source types, the
 * source names of MIDI messages and keys, their readable names, and the
 * two entry points through which MIDI messages and key presses reach
 * every map. Every pattern that reads a name from outside has a width. */
#include "parameters/mapping/parammap_private.h"
#include "parameters/global/paramglobal.h"
#include "kernel/once.h"

#include <cstdarg>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using namespace vekmap;

namespace {

// Translates MIDI messages and key presses into named source events and hands them to the maps,
// and converts those source names to readable text and back. Each source type is an entry in a
// registry of function pointers, through which the public name functions find the right converter.
// Incoming events carry a name built in the same spelling that the set functions produce, a value
// scaled to 0 to 1, and their registry entry. parameter_map_sources_init must run first, because
// events are dropped while their type is unregistered. One remembered control change links
// successive MIDI calls.
std::vector<t_parameter_map_source> *s_sources = nullptr;

// Special keys have negative codes, which keeps them apart from character codes;
// parameter_map_source_keycode_readablesym chooses its table by the sign.
struct NamedKey {
    const char *name;
    long code;
};
// Codes and names must both be unique, since the list fills a map in each direction. The gap from
// -17 to -42 is taken by the function and number-pad keys that build_key_tables adds, so a new
// entry must not use those codes.
const NamedKey kNamedKeys[] = {
    {"<space>", -2},       {"<esc>", -3},           {"<return>", -4},          {"<tab>", -5},
    {"<delete>", -6},      {"<backspace>", -7},     {"<insert>", -8},          {"<up>", -9},
    {"<down>", -10},       {"<left>", -11},         {"<right>", -12},          {"<pageup>", -13},
    {"<pagedown>", -14},   {"<home>", -15},         {"<end>", -16},            {"<numpad_add>", -43},
    {"<numpad_subtract>", -44}, {"<numpad_multiply>", -45}, {"<numpad_divide>", -46},
    {"<numpad_separator>", -47}, {"<numpad_decimalpoint>", -48}, {"<numpad_equals>", -49},
    {"<numpad_delete>", -50}, {"<numpad_playpause>", -51}, {"<numpad_stop>", -52},
    {"<numpad_nextrack>", -53}, {"<numpad_prevtrack>", -54},
};

// Both maps are null until build_key_tables has run, so a function that reads them calls it first.
std::unordered_map<long, symbol *> *s_code2sym = nullptr;
std::unordered_map<std::string, long> *s_sym2code = nullptr;

/* The named-key tables, made at their first use. */
void build_key_tables()
{
    vek_once([] {
        s_code2sym = new std::unordered_map<long, symbol *>;
        s_sym2code = new std::unordered_map<std::string, long>;
        auto add = [](const std::string &n, long code) {
            (*s_code2sym)[code] = gensym(n.c_str());
            (*s_sym2code)[n] = code;
        };
        for (const NamedKey &k : kNamedKeys)
            add(k.name, k.code);
        // Gives -17 for "<fn1>" down to -32 for "<fn16>"; the loop after it gives -33 for
        // "<numpad0>" down to -42 for "<numpad9>".
        for (int i = 1; i <= 16; i++)
            add("<fn" + std::to_string(i) + ">", -16 - i);
        for (int i = 0; i <= 9; i++)
            add("<numpad" + std::to_string(i) + ">", -33 - i);
    });
}

// Several names here, such as "<return>", are also in kNamedKeys. key_set tries the key codes
// first, so for those names this table serves the direction from character to text; "<enter>" is
// found here alone.
const struct {
    long ch;
    const char *name;
} kCharNames[] = {{10, "<enter>"}, {13, "<return>"}, {27, "<esc>"},   {28, "<left>"},     {29, "<right>"},
                  {30, "<up>"},    {31, "<down>"},   {32, "<space>"}, {127, "<backspace>"}};

/* One UTF-16 unit as UTF-8, through the character names. */
std::string char_name(long ch)
{
    for (const auto &c : kCharNames)
        if (c.ch == ch)
            return c.name;
    std::string out;
    // Values are cut to 16 bits, so three bytes are always enough. For example 233 is below 0x800
    // and gives 0xC3 0xA9, and 0x20AC gives 0xE2 0x82 0xAC.
    unsigned u = (unsigned)ch & 0xFFFF;
    if (u < 0x80) {
        out += (char)u;
    } else if (u < 0x800) {
        out += (char)(0xC0 | (u >> 6));
        out += (char)(0x80 | (u & 0x3F));
    } else {
        out += (char)(0xE0 | (u >> 12));
        out += (char)(0x80 | ((u >> 6) & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
    }
    return out;
}

long char_fromname(const char *s)
{
    for (const auto &c : kCharNames)
        if (!std::strcmp(c.name, s))
            return c.ch;
    // 0xFFFF means "not found", here and in parameter_map_source_keycode_fromreadablesym; key_set
    // tests both results against it.
    return 0xFFFF;
}

/* The first UTF-16 unit of UTF-8 text (0 for empty text). */
long first_unit(const char *s)
{
    auto *u = (const unsigned char *)s;
    if (!u[0])
        return 0;
    if (u[0] < 0x80)
        return u[0];
    // The tests of the following bytes keep the read inside a string that ends in mid-character.
    // The bytes 0xC3 0xA9 give 3 * 64 + 41 = 233. Four-byte sequences don't fit one unit and end
    // in the 0xFFFF below.
    if ((u[0] & 0xE0) == 0xC0 && u[1])
        return ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
    if ((u[0] & 0xF0) == 0xE0 && u[1] && u[2])
        return ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    return 0xFFFF;
}

symbol *fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
symbol *fmt(const char *f, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, f);
    // Longer text is cut to the buffer, so a name made here has at most 255 characters.
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return gensym(buf);
}

// Shared by midi_get and midi_set so that the two directions stay in step. The character after
// each kind or prefix in their patterns tells "ctrl" from "ctrl14" and "CC" from "CC14".
const struct {
    const char *kind;
    const char *prefix;
} kMidiKinds[] = {{"ctrl", "CC"}, {"ctrl14", "CC14"}, {"note", "NOTE"}};

symbol *midi_get(symbol *s)
{
    if (!s)
        return nullptr;
    for (const auto &k : kMidiKinds) {
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "%%ld.%s.%%ld.chan.%%ld.port.midi", k.kind);
        long number = 0, channel = 0, port = 0;
        // The count of converted numbers tells the forms apart. "7.ctrl.0.chan.midi" stops after
        // two and gives "CC#7/1"; "7.ctrl.0.chan.2.port.midi" gives three and "CC#7/1/b". A name
        // of another kind stops after its first number and moves on to the next kind. Channels
        // count from 0 in source names and from 1 in readable ones.
        int n = std::sscanf(s->name, pattern, &number, &channel, &port);
        if (n == 2)
            return fmt("%s#%ld/%ld", k.prefix, number, channel + 1);
        if (n == 3)
            return fmt("%s#%ld/%ld/%c", k.prefix, number, channel + 1, (char)('a' + ((port - 1) & 0xFF)));
    }
    long channel = 0, port = 0;
    int n = std::sscanf(s->name, "bend.%ld.chan.%ld.port.midi", &channel, &port);
    if (n == 1)
        return fmt("BEND/%ld", channel + 1);
    if (n == 2)
        return fmt("BEND/%ld/%c", channel + 1, (char)('a' + ((port - 1) & 0xFF)));
    return nullptr;
}

symbol *midi_set(symbol *s)
{
    if (!s)
        return nullptr;
    for (const auto &k : kMidiKinds) {
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "%s#%%ld/%%ld/%%c", k.prefix);
        long number = -1, channel = 0;
        char letter = 0;
        int n = std::sscanf(s->name, pattern, &number, &channel, &letter);
        // sscanf returns 0 when the prefix differs and a negative value for empty text, so n < 1
        // covers both. Numbers outside 0 to 127 are refused for each kind.
        if (n < 1 || number < 0 || number >= 128)
            continue;
        // Channel and port may be left out: "CC#7" means channel 0 and gives "7.ctrl.0.chan.midi".
        // With a port, "CC#7/1/b" gives "7.ctrl.0.chan.2.port.midi", as 'b' - 96 is 2.
        if (n == 1)
            return fmt("%ld.%s.0.chan.midi", number, k.kind);
        if (channel < 1 || channel > 320)
            continue;
        if (n == 2)
            return fmt("%ld.%s.%ld.chan.midi", number, k.kind, channel - 1);
        if (letter >= 'a' && letter <= 'z')
            return fmt("%ld.%s.%ld.chan.%d.port.midi", number, k.kind, channel - 1, letter - 96);
    }
    long channel = 0;
    char letter = 0;
    int n = std::sscanf(s->name, "BEND/%ld/%c", &channel, &letter);
    if (n == 1 && channel >= 1 && channel <= 320)
        return fmt("bend.%ld.chan.midi", channel - 1);
    if (n == 2 && channel >= 1 && channel <= 320 && letter >= 'a' && letter <= 'z')
        return fmt("bend.%ld.chan.%d.port.midi", channel - 1, letter - 96);
    if (!std::strncmp(s->name, "bend", 4))
        return gensym("bend.0.chan.midi");
    return nullptr;
}

// The order of the arguments matters: a stored 14-bit controller also accepts the plain controller
// event of the same number and channel, but a stored plain controller doesn't accept a 14-bit
// event. So "7.ctrl14.0.chan.midi" answers to "7.ctrl.0.chan.midi", the coarse half that arrives
// first.
long midi_isequal(symbol *stored, symbol *event)
{
    if (stored == event)
        return 1;
    if (!stored || !event || !std::strstr(stored->name, ".ctrl14.") || !std::strstr(event->name, ".ctrl."))
        return 0;
    long a = 0, b = 0, c = 0, d = 0;
    return std::sscanf(stored->name, "%ld.ctrl14.%ld.", &a, &b) == 2 &&
                   std::sscanf(event->name, "%ld.ctrl.%ld.", &c, &d) == 2 && a == c && b == d
               ? 1
               : 0;
}

long midi_custommap(const t_parameter_mapinfo *info, double x, double *out)
{
    const char *n = info->srcname->name;
    // Controllers and bends are continuous and go through the default mapping; notes fall through
    // to the trigger function, whose answer is reduced to 0 or 1. The dots in the search text keep
    // "ctrl" and "ctrl14" distinct.
    if (std::strstr(n, ".ctrl.") || std::strstr(n, ".ctrl14.") || !std::strncmp(n, "bend.", 5)) {
        *out = parameter_map_default_mapping(info, x);
        return 0;
    }
    return parameter_map_default_trigger(info, x, out) ? 1 : 0;
}

long key_custommap(const t_parameter_mapinfo *info, double x, double *out)
{
    return parameter_map_default_trigger(info, x, out) ? 1 : 0;
}

symbol *key_get(symbol *s)
{
    if (!s)
        return nullptr;
    long a = 0, c = 0;
    char mid[32] = {0}, last[32] = {0}, mid2[32] = {0};
    // The last field runs on to the next white space, so a name with modifiers also yields three
    // fields here, with "120.code.key" as the last. The comparison with "key" sends it on to the
    // five-field pattern below.
    int n = std::sscanf(s->name, "%ld.%31[^.].%31s", &a, mid, last);
    if (n == 3 && !std::strcmp(last, "key")) {
        if (!std::strcmp(mid, "char"))
            return gensym(char_name(a).c_str());
        if (!std::strcmp(mid, "code")) {
            // Clearing bit 0x20 folds small letters onto capitals, so codes 97 and 65 both read
            // "A". Other codes are looked up among the named keys, and an unknown one returns the
            // source name itself.
            long up = a & ~0x20L;
            if (up >= 65 && up <= 90)
                return fmt("%c", (char)up);
            build_key_tables();
            auto it = s_code2sym->find(a);
            return it != s_code2sym->end() ? it->second : s;
        }
    }
    n = std::sscanf(s->name, "%ld.%31[^.].%ld.%31[^.].%31s", &a, mid, &c, mid2, last);
    // The modifiers come first in the name but second in the call: "1.modifiers.120.code.key" has
    // a = 1 and c = 120 and reads "Cmd+x".
    if (n == 5 && !std::strcmp(mid, "modifiers") && !std::strcmp(mid2, "code") && !std::strcmp(last, "key"))
        return parameter_map_source_keycode_readablesym(c, a);
    return s;
}

/* "Cmd+Shift+x" in the toolkit's key-press description syntax: the
 * modifier bits and the one character of the key (0 when none). */
long key_description(const char *text, long *mods)
{
    *mods = 0;
    std::string t(text);
    size_t start = 0;
    for (;;) {
        size_t plus = t.find('+', start);
        // A plus sign at the very end is the key itself, not a separator, so "Cmd++" gives the
        // command bit and the key '+'.
        if (plus == std::string::npos || plus == t.size() - 1)
            break;
        std::string m = t.substr(start, plus - start);
        for (char &ch : m)
            ch = (char)std::tolower((unsigned char)ch);
        if (m == "cmd" || m == "command")
            *mods |= 1;
        else if (m == "shift")
            *mods |= 2;
        else if (m == "ctrl" || m == "control")
            *mods |= 4;
        else if (m == "alt" || m == "option")
            *mods |= 8;
        else
            return 0;
        start = plus + 1;
    }
    std::string key = t.substr(start);
    // Without a modifier the result is 0, which lets key_set treat a plain "x" as a character. The
    // bits in mods count only when the result is not 0.
    if (key.size() != 1 || !*mods)
        return 0;
    return (unsigned char)key[0];
}

symbol *key_set(symbol *s)
{
    if (!s || !s->name[0])
        return nullptr;
    // The order of the attempts decides the form. "<space>" is a named key and gives
    // "0.modifiers.-2.code.key", "<enter>" gives "10.char.key", "Cmd+X" gives
    // "1.modifiers.120.code.key", and a plain "a" ends as "97.char.key". The general character
    // step must stay last, since it would accept the other forms by their first character.
    long code = parameter_map_source_keycode_fromreadablesym(s->name);
    if (code != 0xFFFF)
        return fmt("0.modifiers.%ld.code.key", code);
    long ch = char_fromname(s->name);
    if (ch != 0xFFFF)
        return fmt("%ld.char.key", ch);
    long mods = 0;
    if (long c = key_description(s->name, &mods)) {
        /* the key's code is its character without modifiers */
        return fmt("%ld.modifiers.%ld.code.key", mods & 0xF, (long)std::tolower((int)c));
    }
    long unit = first_unit(s->name);
    if (unit == 0 || unit == 0xFFFF)
        return nullptr;
    return fmt("%ld.char.key", unit);
}

void register_source(const char *name, parameter_map_name_fn get, parameter_map_name_fn set,
                     parameter_map_custommap_fn custom, parameter_map_isequal_fn eq, uint32_t flags, long colour)
{
    // Both name functions are required; custom and eq may be null, as the key type shows. The
    // registry vector must exist before this runs, because push_back below uses it unchecked.
    if (!name || !name[0] || !get || !set) {
        object_error(nullptr, "could not register parameter mapping source %s: invalid arguments", name ? name : "");
        return;
    }
    if (source_of(gensym(name))) {
        object_error(nullptr, "parameter mapping source %s already registered", name);
        return;
    }
    t_parameter_map_source src = {gensym(name), get, set, custom, eq, flags, {1, 0, 0}};
    // Red stays as the colour if the lookup of the default colour fails.
    _jrgba c = {1, 0, 0, 1};
    if (tarn_default_color_rgba(&c, colour)) {
        src.colour[0] = c.red;
        src.colour[1] = c.green;
        src.colour[2] = c.blue;
    }
    s_sources->push_back(src);
}

/* Passes an event to every map, in list order. */
void dispatch(t_parameter_map_sourceevent *e)
{
    t_parameter_map *few[16];
    std::vector<t_parameter_map *> many;
    t_parameter_map **maps = few;
    size_t n = 0;
    {
        // The list is copied under the lock and the maps are called after it is released, so a
        // map's handling of an event may itself take s_all_lock. Up to 16 maps fit the local array
        // and need no allocation.
        std::lock_guard<std::mutex> g(s_all_lock);
        if (!s_all_maps)
            return;
        n = s_all_maps->size();
        if (n > 16) {
            many = *s_all_maps;
            maps = many.data();
        } else {
            std::copy(s_all_maps->begin(), s_all_maps->end(), few);
        }
    }
    for (size_t i = 0; i < n; i++)
        parameter_map_event(maps[i], e);
}

/* The last control change, for pairing 14-bit controllers. */
struct LastCC {
    bool set;
    long number;
    long value;
    long channel;
    symbol *port;
    long portnumber;
} s_last = {};

void router_notify(object *, symbol *, symbol *msg, void *, void *data)
{
    if ((msg != gensym("key") && msg != gensym("keyup")) || !data)
        return;
    /* character, window-server code, modifiers, the kernel's code */
    auto *k = (t_atom_long *)data;
    // A nonzero kernel code replaces the window-server code as the key code, and is also passed on
    // as the special code. "key" counts as down, "keyup" as up.
    parameter_map_global_key((long)k[0], (long)(k[3] ? k[3] : k[1]), (long)k[2], (long)k[3], msg == gensym("key"));
}

object *s_router = nullptr;

} // namespace

namespace vekmap {

t_parameter_map_source *source_of(symbol *type)
{
    if (!s_sources)
        return nullptr;
    // Symbols are unique per name, so comparing pointers is enough. The result points into the
    // registry vector and stays valid as long as the vector doesn't reallocate.
    for (t_parameter_map_source &s : *s_sources)
        if (s.name == type)
            return &s;
    return nullptr;
}

} // namespace vekmap

VEK_BEGIN_C

void parameter_map_sources_init(void)
{
    if (s_sources)
        return;
    s_sources = new std::vector<t_parameter_map_source>;
    // Room for eight entries keeps the pointers from source_of valid while types are added, up to
    // that number.
    s_sources->reserve(8);
    register_source("midi", midi_get, midi_set, midi_custommap, midi_isequal, PARAMETER_MAP_MIDI, 15);
    register_source("key", key_get, key_set, key_custommap, nullptr, PARAMETER_MAP_TRIGGER, 14);
    vekclass *c = class_new("parameter_map_global", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, (method)router_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_router = (object *)object_alloc(c);
    // The notifier may not exist yet at this point; the call then does nothing and can be repeated
    // later.
    parameter_map_router_attach();
}

void parameter_map_router_attach(void)
{
    static void *attached = nullptr;
    void *notifier = gensym("##eventnotifier##")->thing;
    // Remembering the notifier makes repeated calls harmless, while a different notifier is
    // attached anew. It is stored only after success, so a failed attempt can be made again.
    if (!s_router || !notifier || notifier == attached)
        return;
    if (object_attach_byptr_register(s_router, notifier, gensym("nobox")) == VEK_ERR_NONE)
        attached = notifier;
}

long parameter_map_global_verify_srctype(symbol *srctype) { return source_of(srctype) ? 1 : 0; }

long parameter_map_source_colour(symbol *srctype, double *rgb)
{
    t_parameter_map_source *s = source_of(srctype);
    // The three values are written for an unknown type too, as red, so the caller has a usable
    // colour even when the result is -1.
    rgb[0] = s ? s->colour[0] : 1;
    rgb[1] = s ? s->colour[1] : 0;
    rgb[2] = s ? s->colour[2] : 0;
    return s ? 0 : -1;
}

symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname)
{
    t_parameter_map_source *s = source_of(srctype);
    symbol *r = s && s->getreadablename ? s->getreadablename(srcname) : nullptr;
    // A name that can't be converted is shown as it is. The opposite direction returns null
    // instead, so that the caller can tell unreadable text from a source.
    return r ? r : srcname;
}

symbol *parameter_map_srcname_fromreadablesrcname(symbol *srctype, symbol *readable)
{
    t_parameter_map_source *s = source_of(srctype);
    return s && s->setreadablename ? s->setreadablename(readable) : nullptr;
}

symbol *parameter_map_source_midi_getreadablename(symbol *s) { return midi_get(s); }
symbol *parameter_map_source_midi_setreadablename(symbol *s) { return midi_set(s); }
long parameter_map_source_midi_isequal(symbol *a, symbol *b) { return midi_isequal(a, b); }
symbol *parameter_map_source_key_getreadablename(symbol *s) { return key_get(s); }
symbol *parameter_map_source_key_setreadablename(symbol *s) { return key_set(s); }

symbol *parameter_map_source_keycode_readablesym(long code, long modifiers)
{
    std::string name;
    if (code < 0) {
        build_key_tables();
        auto it = s_code2sym->find(code);
        // An unknown special key gives the empty symbol, without any modifier prefix.
        if (it == s_code2sym->end())
            return gensym("");
        name = it->second->name;
    } else {
        name = char_name(code);
    }
    std::string prefix;
    // Prefixes are added in a fixed order, so equal keys give equal text: code 97 with modifiers 3
    // reads "Cmd+Shift+a". The bits are those key_description sets.
    if (modifiers & 1)
        prefix += "Cmd+";
    if (modifiers & 2)
        prefix += "Shift+";
    if (modifiers & 4)
        prefix += "Ctrl+";
    if (modifiers & 8)
        prefix += "Alt+";
    return gensym((prefix + name).c_str());
}

long parameter_map_source_keycode_fromreadablesym(const char *name)
{
    build_key_tables();
    // The null test comes first because a std::string can't be built from a null pointer. Names
    // must match exactly, including case.
    auto it = name ? s_sym2code->find(name) : s_sym2code->end();
    return it != s_sym2code->end() ? it->second : 0xFFFF;
}

void parameter_map_global_midievent(_midi_eventnotification *m)
{
    if (!m)
        return;
    long kind = (long)m->kind;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 6)
        return;
    long d1 = (long)m->data1 & 0x7F, d2 = (long)m->data2 & 0x7F;
    // A note-off counts as value 0 whatever its release velocity, so it gives the same normalized
    // value as a note-on with velocity 0.
    long value = kind == 0 ? 0 : d2;
    long channel = (long)m->channel, port = (long)m->letter;
    bool portknown = port != 0;
    char name[96];
    double norm = 0;
    t_atom_long raw = value;
    uint32_t flags = PARAMETER_MAP_MIDI;
    if (kind == 3) {
        // Controller n + 32 right after controller n on the same port is taken as the fine half of
        // a 14-bit value. It is then reported under the coarse number: 39 after 7 becomes
        // "7.ctrl14".
        bool paired = d1 >= 32 && s_last.set && s_last.port == m->portname && s_last.portnumber == port &&
                      s_last.number == d1 - 32;
        long number = paired ? s_last.number : d1;
        long ch = paired ? s_last.channel : channel;
        const char *k = paired ? "ctrl14" : "ctrl";
        if (portknown)
            std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.%ld.port.midi", number, k, ch, port);
        else
            std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.midi", number, k, ch);
        // With 100 for controller 7 and then 5 for 39, the value is (100 * 128 + 5) / 16383, about
        // 0.782. This must be worked out before s_last is overwritten below.
        norm = paired ? (double)((s_last.value & 0x7F) * 128 + d2) / 16383.0 : d2 / 127.0;
        // Numbers from 96 up have no partner 32 higher within 7 bits, so they empty the slot
        // instead of filling it.
        if (d1 >= 96)
            s_last.set = false;
        else
            s_last = {true, d1, d2, channel, m->portname, port};
    } else {
        s_last.set = false;
        if (kind == 6) {
            if (portknown)
                std::snprintf(name, sizeof name, "bend.%ld.chan.%ld.port.midi", channel, port);
            else
                std::snprintf(name, sizeof name, "bend.%ld.chan.midi", channel);
            // In a bend the second data byte is the high half: 64 and 0 give 8192 / 16383, just
            // over 0.5.
            norm = (double)(d2 * 128 + d1) / 16383.0;
        } else {
            if (portknown)
                std::snprintf(name, sizeof name, "%ld.note.%ld.chan.%ld.port.midi", d1, channel, port);
            else
                std::snprintf(name, sizeof name, "%ld.note.%ld.chan.midi", d1, channel);
            norm = value ? 1.0 : 0.0;
            flags = PARAMETER_MAP_MIDI | PARAMETER_MAP_TRIGGER;
        }
    }
    t_parameter_map_sourceevent e = {gensym("midi"), gensym(name), m, raw, norm, source_of(gensym("midi")), flags, 0};
    // The source is null until the types are registered; the event is then dropped.
    if (!e.source)
        return;
    dispatch(&e);
}

void parameter_map_global_key(long character, long keycode, long modifiers, long special, long down)
{
    t_parameter_map_source *src = source_of(gensym("key"));
    if (!src)
        return;
    // The first pass names the key by code and modifiers, in the spelling key_set produces; a
    // negative special code takes the place of the key code. So the space key without modifiers
    // arrives as "0.modifiers.-2.code.key" when its special code is -2.
    t_parameter_map_sourceevent e = {gensym("key"),
                                     fmt("%ld.modifiers.%ld.code.key", modifiers & 0xF, special < 0 ? special : keycode),
                                     nullptr,
                                     down ? 1 : 0,
                                     down ? 1.0 : 0.0,
                                     src,
                                     src->flags,
                                     0};
    dispatch(&e);
    // Bit 0 of the result ends the search, so one key press isn't offered a second time by
    // character. Otherwise the result is cleared and the same record goes round again under its
    // character name, such as "97.char.key", which carries no modifiers.
    if (e.result & 1)
        return;
    e.srcname = fmt("%ld.char.key", character);
    e.result = 0;
    dispatch(&e);
}

VEK_END_C
