/* Interface colour files and colour themes: named colours read from and
 * written to JSON files ("colors", and the global style's theme colours
 * under "styledefaults"), the list of installed themes and the current
 * theme's name.
 *
 * A file is parsed whole before anything is applied, so a damaged or
 * truncated file is reported with its name and the reader's reason and
 * changes nothing; a theme is written through the atomic writer, so a
 * failed save leaves the old file whole. */
#include "style/jcolortheme.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "style/style_internal.h"
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/data/json.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vekstyle;

namespace {

// Moves named colours between theme files and the colour registry, and keeps the list of installed
// themes with the current name. Both load calls go through jcolor_loadtheme_impl, which reads the
// file, checks each colour and hands the good ones to jcolor_fromdictionary, where the registry is
// changed and listeners are told. Saving goes the other way: a dictionary is built from the
// registry, turned into JSON text and written. The list and the name are shared state filled by
// jcolor_initthemes; jcolor_settheme changes the name alone and loads no file.
struct theme {
    symbol *name;
    short path;
    symbol *filename;
};

std::vector<theme> &themes()
{
    // A local static is built on first use, so the list is ready whenever the first caller comes.
    static std::vector<theme> list;
    return list;
}

// Returned by reference so that callers can assign the name through it. It is null until one is
// set, which jcolor_gettheme answers as "default".
symbol *&current_theme()
{
    static symbol *name = nullptr;
    return name;
}

// An empty string means the path could not be resolved; callers test for that.
std::string native_of(short path, const char *name)
{
    char buf[VEK_PATH_MAX] = {0};
    if (path_toabsolutesystempath(path, name ? name : "", buf) != 0)
        return {};
    return buf;
}

/* 3 or 4 numbers: floats as they are, integers out of 255; 3 mean alpha 1. */
bool colour_of(_dictionary *d, const char *key, _jrgba *out)
{
    *out = {0, 0, 0, 1};
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE)
        return false;
    // The result tells whether the key exists, not whether it was usable: too few numbers give
    // black and still true. For "offcolor", jcolor_fromdictionary takes false to mean that the
    // colour has no off state.
    if (n < 3)
        return true;
    double c[4] = {0, 0, 0, 1};
    // Each value is scaled by its own type: integer 51 becomes 0.2 and 255 becomes 1, while float
    // 0.2 stays 0.2. An integer 1 is therefore about 0.004, not full strength. Values after the
    // fourth are ignored.
    for (long i = 0; i < std::min(n, 4L); i++)
        c[i] = av[i].a_type == ATOM_LONG ? av[i].a_w.w_long * 0.00392156862745098 : atom_getfloat(av + i);
    *out = {c[0], c[1], c[2], c[3]};
    return true;
}

const char *text_of(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    // The text may be held as a symbol or as a string, so both are tried; an empty symbol falls
    // through to the string. A string result is to be used while d is alive.
    if (dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s && s->name[0])
        return s->name;
    const char *t = nullptr;
    return dictionary_getstring(d, gensym(key), &t) == VEK_ERR_NONE ? t : nullptr;
}

/* The file as a dictionary; a failure is reported with the file and the reason. */
_dictionary *read_file(const char *name, short path, t_vek_err *err)
{
    // If the path can't be resolved the bare name is used, so a failure can still be reported with
    // a name.
    std::string file = native_of(path, name);
    _dictionary *d = read_json_file(file.empty() ? std::string(name ? name : "") : file, "colour");
    *err = d ? VEK_ERR_NONE : VEK_ERR_GENERIC;
    return d;
}

/* Why a colour dictionary can't be taken, or empty: its colours must be
 * numbers, its flags a number and its texts texts. */
std::string colour_refusal(_dictionary *d)
{
    static const struct {
        const char *key;
        bool (*check)(long, const atom *);
        const char *want;
    } kinds[] = {{"id", all_texts, "a text"},           {"oncolor", all_numbers, "numbers"},
                 {"offcolor", all_numbers, "numbers"},  {"flags", all_numbers, "a number"},
                 {"label", all_texts, "a text"},        {"category", all_texts, "a text"},
                 {"visibility", all_texts, "a text"}};
    for (const auto &k : kinds) {
        long n = 0;
        atom *av = nullptr;
        // A missing key is no reason to refuse; only keys that are present are checked.
        if (dictionary_getatoms(d, gensym(k.key), &n, &av) != VEK_ERR_NONE)
            continue;
        // Texts and "flags" must be exactly one value, while the colours may have any count. A
        // "label" of two texts is refused, but an "oncolor" of two numbers passes and is read as
        // black by colour_of.
        const bool single = k.check == all_texts || !std::strcmp(k.key, "flags");
        if (!k.check(n, av) || (single && n != 1))
            return std::string("\"") + k.key + "\" is not " + k.want;
    }
    return {};
}

/* The colour dictionaries of "colors"; elements that are not dictionaries
 * are left out. */
std::vector<_dictionary *> colour_entries(long n, atom *av)
{
    // The pointers are borrowed from the file's dictionary and end when it is freed.
    std::vector<_dictionary *> out;
    for (long i = 0; i < n; i++)
        if (atomisdictionary(av + i))
            out.push_back((_dictionary *)av[i].a_w.w_obj);
    return out;
}

/* Takes out of "styledefaults" what is not a colour (numbers), or for the
 * fill's type a text, saying each with the file. */
void drop_wrong_defaults(_dictionary *sd, const std::string &file)
{
    long count = 0;
    symbol **keys = nullptr;
    // The keys are fetched as a separate array, so entries can be deleted during the loop.
    dictionary_getkeys_ordered(sd, &count, &keys);
    for (long i = 0; i < count; i++) {
        long n = 0;
        atom *av = nullptr;
        dictionary_getatoms(sd, keys[i], &n, &av);
        const bool type = keys[i] == VEK_SYM("bgfillcolor_type");
        // The fill's type must be exactly one text; every other entry must be all numbers.
        if (type ? n == 1 && all_texts(n, av) : all_numbers(n, av))
            continue;
        object_error(nullptr, "colour file %s: \"styledefaults\" entry \"%s\" refused: not %s", file.c_str(),
                     keys[i]->name, type ? "a text" : "numbers");
        dictionary_deleteentry(sd, keys[i]);
    }
    dictionary_freekeys(sd, count, keys);
}

/* Applies the file's colours, each entry checked first; a refused entry is
 * said with the file and the entry, the first few of them one by one. */
void apply_colours(const std::vector<_dictionary *> &entries, const std::string &file, long create)
{
    // Limits the messages a bad file can cause: with 11 refused colours, eight are named and a
    // last line says 3 more.
    const long kSaid = 8;
    long refused = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        std::string why = colour_refusal(entries[i]);
        if (why.empty()) {
            jcolor_fromdictionary(entries[i], create);
            continue;
        }
        // Counts before testing, so refusals that are not printed still enter the final total.
        if (++refused > kSaid)
            continue;
        symbol *id = nullptr;
        // The id may itself be what is wrong, so it is printed only if it reads as a non-empty
        // symbol. The position, counted from 1 among the dictionary elements, is given either way.
        const bool named = dictionary_getsym(entries[i], VEK_SYM("id"), &id) == VEK_ERR_NONE && id && id->name[0];
        object_error(nullptr, "colour file %s: colour %ld%s%s refused: %s", file.c_str(), (long)i + 1,
                     named ? " " : "", named ? id->name : "", why.c_str());
    }
    if (refused > kSaid)
        object_error(nullptr, "colour file %s: %ld more colours refused", file.c_str(), refused - kSaid);
}

// Written as floats, so colour_of reads the values back as they are and doesn't divide them by
// 255.
void append_colour(_dictionary *d, const char *key, const _jrgba &c)
{
    atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    dictionary_appendatoms(d, gensym(key), 4, av);
}

_dictionary *colour_dictionary(_jcolor *c)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("id"), c->id);
    append_colour(d, "oncolor", c->oncolor);
    // Leaving the key out is how the file says "no off colour": reading it back sets the flag
    // again for a new entry.
    if (!(c->flags & JCOLOR_FLAG_NOOFFCOLOR))
        append_colour(d, "offcolor", c->offcolor);
    if (c->category)
        dictionary_appendsym(d, VEK_SYM("category"), c->category);
    if (c->label)
        dictionary_appendsym(d, VEK_SYM("label"), c->label);
    return d;
}

} // namespace

VEK_BEGIN_C

void jcolor_fromdictionary(_dictionary *d, long create)
{
    symbol *id = nullptr;
    // Without a usable id there is nothing to store the colour under, so the dictionary is passed
    // over silently.
    if (!d || dictionary_getsym(d, VEK_SYM("id"), &id) != VEK_ERR_NONE || !id || !id->name[0])
        return;
    _jrgba on, off;
    colour_of(d, "oncolor", &on);
    t_atom_long flags = 0;
    dictionary_getdeflong(d, VEK_SYM("flags"), &flags, 0);
    bool hasoff = colour_of(d, "offcolor", &off);
    if (!hasoff) {
        flags |= JCOLOR_FLAG_NOOFFCOLOR;
        off = {0, 0, 0, 0};
    }
    _jcolor *existing = jcolor_lookup(id);
    // With create set, an existing entry is replaced whole, label and category included. Without
    // it, only an unknown id gets a new entry.
    if (create || !existing) {
        const char *visibility = text_of(d, "visibility");
        // An id first met in a theme, with no visibility word of its own, becomes "hidden" and so
        // stays out of the categorized labels. With create set, a missing word stays null.
        jcolor_newnotify(id, &on, &off, flags, text_of(d, "label"), text_of(d, "category"),
                         visibility || create ? visibility : "hidden");
        return;
    }
    // The entry is changed in place and keeps its flags, label, category and visibility, so a
    // theme can recolour the interface but not rename its colours.
    existing->oncolor = on;
    if (!(existing->flags & JCOLOR_FLAG_NOOFFCOLOR))
        existing->offcolor = off;
    jcolor_setcolor(id, nullptr, nullptr);   /* announces the change */
}

// Refused colours are reported but don't affect the result, so success doesn't mean that every
// entry was applied.
t_vek_err jcolor_loadtheme_impl(const char *name, short path, long flags, long create)
{
    t_vek_err err = VEK_ERR_NONE;
    _dictionary *d = read_file(name, path, &err);
    if (!d)
        return err;
    const std::string file = native_of(path, name);
    // Both stay at zero and null when "colors" is missing, which gives an empty entry list below.
    long n = 0;
    atom *av = nullptr;
    t_vek_err result = dictionary_getatoms(d, VEK_SYM("colors"), &n, &av) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
    const std::vector<_dictionary *> entries = colour_entries(n, av);
    // Tested before the first colour is applied, so a file over the limit changes nothing.
    // Elements that are not dictionaries don't count.
    if ((long)entries.size() > JCOLOR_THEME_MAXCOLORS) {
        object_error(nullptr, "colour file %s: %ld colours, more than %ld", file.c_str(), (long)entries.size(),
                     (long)JCOLOR_THEME_MAXCOLORS);
        object_free(d);
        return VEK_ERR_GENERIC;
    }
    apply_colours(entries, file, create);
    if (flags & JCOLOR_THEME_STYLEDEFAULTS) {
        object *sd = nullptr;
        result = dictionary_getdictionary(d, VEK_SYM("styledefaults"), &sd) == VEK_ERR_NONE && sd ? VEK_ERR_NONE
                                                                                                 : VEK_ERR_GENERIC;
        if (sd) {
            // Must run before the style takes the dictionary, so that it gets only entries of the
            // right kind.
            drop_wrong_defaults((_dictionary *)sd, file);
            style_defaultcolors_fromdictionary((_dictionary *)sd);
        }
    }
    // Freed last, because the entries and the style defaults both point into it.
    object_free(d);
    return result;
}

t_vek_err jcolor_interface_fromfile(const char *name, short path)
{
    // Passes create as 1: the interface file defines the colours, with labels and categories,
    // where a theme only recolours those already known.
    return jcolor_loadtheme_impl(name, path, JCOLOR_THEME_STYLEDEFAULTS, 1);
}

t_vek_err jcolor_loadtheme(const char *name, short path, long flags)
{
    return jcolor_loadtheme_impl(name, path, flags, 0);
}

_dictionary *jcolor_create_current_theme_dictionary(long flags)
{
    long n = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&n, &ids);
    if (n <= 0) {
        sysmem_freeptr(ids);
        return nullptr;
    }
    // Sorted by id, so the order in the file doesn't depend on the order of the registry's table.
    std::sort(ids, ids + n, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    std::vector<atom> list;
    for (long i = 0; i < n; i++) {
        _jcolor *c = jcolor_lookup(ids[i]);
        // With the flag, any category containing these words is left out; colours without a
        // category are kept.
        if (!c || ((flags & JCOLOR_THEME_NOTHEMECOLORS) && c->category && std::strstr(c->category->name, "Vek Theme Colors")))
            continue;
        list.emplace_back();
        atom_setobj(&list.back(), colour_dictionary(c));
    }
    sysmem_freeptr(ids);
    _dictionary *d = dictionary_new();
    dictionary_appendatoms(d, VEK_SYM("colors"), (long)list.size(), list.data());
    if (flags & JCOLOR_THEME_STYLEDEFAULTS) {
        _dictionary *sd = dictionary_new();
        style_defaultcolors_appendtodictionary(sd);
        dictionary_appenddictionary(d, VEK_SYM("styledefaults"), (object *)sd);
    }
    return d;
}

t_vek_err jcolor_savetheme(const char *name, short path, long flags)
{
    // With a folder the name must be a plain file name, so the theme stays inside that folder.
    // With path 0 the name is used as the whole file path.
    if (path && !plain_name(name)) {
        object_error(nullptr, "theme name %s can't name a file in its folder", name ? name : "");
        return VEK_ERR_GENERIC;
    }
    std::string file = path ? native_of(path, name) : std::string(name ? name : "");
    if (file.empty())
        return VEK_ERR_GENERIC;
    _dictionary *d = jcolor_create_current_theme_dictionary(flags);
    // An empty registry ends here, before the file is touched.
    if (!d)
        return VEK_ERR_GENERIC;
    std::string json = json_text(d);
    object_free(d);
    // Zero means written; anything else is an error number that strerror puts into words.
    if (int e = atomicfile_write(file.c_str(), json.data(), json.size())) {
        object_error(nullptr, "theme %s: can't be written (%s)", file.c_str(), std::strerror(e));
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

// Appends to the list without clearing it; jcolor_initthemes clears it first, so calling that
// again doesn't double the themes.
void jcolor_initthemes_impl(short path)
{
    std::string folder = native_of(path, "themes");
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return;
    short themespath = path_new_from_folder(folder.c_str());
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().find(".vektheme") != std::string::npos)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());   /* the listing order of the folder, made stable */
    for (const std::string &n : names) {
        // The shown name is the part before the extension: "dark.vektheme" is listed as "dark",
        // while the full file name is kept beside it.
        std::string plain = n.substr(0, n.find(".vektheme"));
        themes().push_back({gensym(plain.c_str()), themespath, gensym(n.c_str())});
    }
}

void jcolor_initthemes(short interfaces)
{
    themecolor_initclass();
    themes().clear();
    jcolor_initthemes_impl(interfaces);
    // Set before the file is looked for, so the name is "default" even when no such theme is
    // installed.
    current_theme() = VEK_SYM("default");
    std::string folder = native_of(interfaces, "themes");
    // The default theme is loaded only if its folder resolves and the file exists, so a missing
    // one causes no error message.
    if (short themespath = folder.empty() ? 0 : path_new_from_folder(folder.c_str()))
        if (fs::exists(fs::path(folder) / "default.vektheme"))
            jcolor_loadtheme("default.vektheme", themespath, JCOLOR_THEME_STYLEDEFAULTS);
    // Comes last, so nothing in this method overwrites what the preferences set.
    jcolor_theme_initpreferences();
}

// Gives the names as one text joined by spaces, or null when no theme is listed. The buffer comes
// from sysmem_newptr and passes to the caller.
void jcolor_theme_getenumstring(char **text)
{
    *text = nullptr;
    if (themes().empty())
        return;
    std::string joined;
    for (const theme &t : themes())
        joined += (joined.empty() ? "" : " ") + std::string(t.name->name);
    *text = (char *)sysmem_newptr((long)joined.size() + 1);
    // The extra byte is the closing zero: "dark" and "light" make "dark light", 10 characters in
    // 11 bytes.
    std::memcpy(*text, joined.c_str(), joined.size() + 1);
}

symbol *jcolor_gettheme(void) { return current_theme() ? current_theme() : VEK_SYM("default"); }

// A null name is ignored. The name isn't looked up in the list, so one that is not installed is
// accepted too.
void jcolor_settheme(symbol *name)
{
    if (name && name != current_theme())
        current_theme() = name;
}

long jcolor_themecount(void) { return (long)themes().size(); }

VEK_END_C
