/* Installed translations, the language choice, the "translation"
 * preference and the translated folders.
 *
 * Everything here happens once during start-up: the records and the chosen
 * translation's string files in translation_init, the preference when the
 * preferences are pre-loaded, the folders in translation_initpaths. The map
 * is installed before anything is read into it and is never replaced, so
 * lookups made at any time see either no entry (the English text) or the
 * translation. */
#include "environment/translation.h"
#include "environment/vekobject/vekobj.h"
#include "environment/dialogs.h"
#include "environment/preferences.h"
#include "environment/settingsfile.h"
#include "kernel/files/regularfile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <vector>

namespace {

constexpr t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');

struct substituted {
    short path;
    symbol *name;
    char removed;
};

struct record {
    symbol *name;
    short folder;
    std::vector<substituted> folders;
    t_atom_long version = 0;
    short docsadded = 0, docsremoved = 0;
};

struct trstate {
    bool initialised = false, pathsdone = false;
    _hashtab *map = nullptr;
    symbol *current = nullptr;
    std::vector<record> records;
    long active = -1;
    _dictionary *choice = nullptr;
    bool waiting = false;
    short interfaces = 0;
    std::vector<std::string> interfacenames;
    short extras = 0;
};

trstate &T()
{
    static trstate *s = new trstate;
    return *s;
}

symbol *english_name() { return VEK_SYM("English (en)"); }

record *active_record()
{
    trstate &s = T();
    return s.active >= 0 ? &s.records[(size_t)s.active] : nullptr;
}

/* The entries of a folder: names with their types, sorted by name so the
 * order does not depend on the file system. */
std::vector<std::pair<std::string, t_fourcc>> entries_of(short folder)
{
    std::vector<std::pair<std::string, t_fourcc>> out;
    void *f = folder ? path_openfolder(folder) : nullptr;
    if (!f)
        return out;
    char name[VEK_FILENAME_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0))
        out.emplace_back(name, type);
    path_closefolder(f);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, short>> subfolders_of(short folder)
{
    std::vector<std::pair<std::string, short>> out;
    for (const auto &e : entries_of(folder)) {
        short sub = 0;
        if (path_getpath(folder, e.first.c_str(), &sub) == 0 && sub)
            out.emplace_back(e.first, sub);
    }
    return out;
}

short subfolder(short folder, const char *name)
{
    short sub = 0;
    return folder && path_getpath(folder, name, &sub) == 0 ? sub : 0;
}

std::string native_of(short folder)
{
    char native[VEK_PATH_MAX];
    return path_toabsolutesystempath(folder, "", native) == 0 ? native : "";
}

/* A string file is read only when it is a regular file within this size. */
constexpr size_t STRING_FILE_MAX = 64u << 20;

bool read_file(short folder, const std::string &name, std::string &text)
{
    char native[VEK_PATH_MAX];
    if (path_toabsolutesystempath(folder, name.c_str(), native) != 0)
        return false;
    std::string reason;
    if (!regularfile_read(native, STRING_FILE_MAX, text, &reason)) {
        error("translation: %s: %s", native, reason.c_str());
        return false;
    }
    return true;
}

t_atom_long read_version(short folder)
{
    _dictionary *d = nullptr;
    t_atom_long version = 0;
    if (path_exists(folder, "versioninfo.json") && dictionary_read("versioninfo.json", folder, &d) == 0 && d) {
        dictionary_getlong(d, VEK_SYM("version"), &version);
        object_free(d);
    }
    return version;
}

void translation_add(symbol *name, short folder)
{
    record r;
    r.name = name;
    r.folder = folder;
    r.version = read_version(folder);
    T().records.push_back(std::move(r));
}

short translations_folder()
{
    if (short f = subfolder(path_getsupportpath(), "translations"))
        return f;
    return subfolder(path_systemvekfolder(), "Translations");
}

/* The language choice file: the current one, then the older name beside
 * the installation and in the preferences folder. */
_dictionary *read_choice()
{
    short prefs = 0;
    bool haveprefs = preferences_path(nullptr, 1, &prefs) == 0;
    _dictionary *d = nullptr;
    if (haveprefs && settingsfile_read(TRANSLATION_CHOICE_FILENAME, prefs, &d) == 0)
        return d;
    if (settingsfile_read(TRANSLATION_OLD_CHOICE_FILENAME, path_getsupportpath(), &d) == 0)
        return d;
    if (haveprefs && settingsfile_read(TRANSLATION_OLD_CHOICE_FILENAME, prefs, &d) == 0)
        return d;
    return nullptr;
}

bool is_english(symbol *name)
{
    char code[3];
    translation_code(name->name, code);
    return !std::strcmp(name->name, "en") || !std::strcmp(code, "en");
}

long find_record(symbol *name)
{
    trstate &s = T();
    for (size_t i = 0; i < s.records.size(); i++)
        if (translation_matchname(s.records[i].name, name))
            return (long)i;
    return -1;
}

/* The translation map: its slots are fixed when it is made, so it is made
 * once the string files are read, with a slot for each pair they may hold
 * (a pair has four quotes, a table a line), and the lookups stay short
 * however many strings a translation has. */
void read_strings(const record &r)
{
    struct file {
        std::string name, text;
        bool csv;
    };
    std::vector<file> files;
    size_t pairs = 0;
    for (const auto &e : entries_of(r.folder)) {
        bool csv = e.first.find(".csv") != std::string::npos;
        if (e.second != kText && !csv)
            continue;
        std::string text;
        if (!read_file(r.folder, e.first, text))
            continue;
        pairs += csv ? (size_t)std::count(text.begin(), text.end(), '\n') + 1
                     : (size_t)std::count(text.begin(), text.end(), '"') / 4;
        files.push_back({e.first, std::move(text), csv});
    }
    _hashtab *map = hashtab_new((long)std::clamp(pairs, (size_t)HASHTAB_DEFAULT_SLOTS, (size_t)1 << 24));
    hashtab_flags(map, HASHTAB_FLAG_DATA);
    for (const file &f : files) {
        long refused = f.csv ? translation_processcsvfile(f.text.c_str(), map)
                             : translation_processfile(f.text.c_str(), map);
        if (refused)
            error("translation: %s/%s: %ld entries refused", native_of(r.folder).c_str(), f.name.c_str(), refused);
    }
    _hashtab *old = T().map;
    T().map = map;
    translation_core_map(map);
    object_free(old);
}

/* The language name the system gives a code, or the code itself. */
std::string language_name(const char *code)
{
    UChar name[256];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayLanguage(code, "en", name, 256, &err);
    char utf8[512];
    int32_t len = 0;
    if (U_FAILURE(err) || n <= 0 || err == U_USING_DEFAULT_WARNING)
        return code;
    err = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &len, name, n, &err);
    if (U_FAILURE(err) || len <= 0 || !std::strcmp(utf8, code))
        return code;
    return std::string(utf8, (size_t)len) + " (" + code + ")";
}

/* The menu's first entry, the system's own language, as language_name names
 * it: fixed, so a start with no translations installed asks the locale data
 * nothing. */
constexpr const char *ENGLISH_ENTRY = "\"English (en)\"";

/* One menu entry after another, separated by spaces, kept within the
 * menu's bytes: an entry that does not fit is left out. */
void append_entry(std::string &menu, const char *code)
{
    std::string name = language_name(code);
    std::string entry = name == code ? name : "\"" + name + "\"";
    std::string next = menu.empty() ? entry : menu + " " + entry;
    if (next.size() < TRANSLATION_MENU_MAX)
        menu = next;
}

symbol *unquoted(symbol *s)
{
    std::string t = s ? s->name : "";
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    return gensym(t.c_str());
}

void ask_restart()
{
    long answer = envdialog_advise("Restart Vek?", "Restart Vek to change Vek Translation", "OK", "Cancel");
    warn("Restart Vek to change Vek Translation.");
    if (answer == 1)
        envdialog_relaunch();
}

/* ---- folders ---- */

short searchpath_folder(const char *name)
{
    short f = 0;
    return path_sysnameinpath(name, &f) == 0 ? f : 0;
}

void take_off(short folder, long children)
{
    if (folder)
        path_remove(&g_path_pathlist_search, folder, children);
}

/* The folders a walk down a translation has been in, by their file, so a
 * folder that links back up (to "..", to itself) is reported and not
 * followed again. */
using visited_set = std::set<std::pair<dev_t, ino_t>>;

/* True the first time the walk meets folder (name, in parent, when given). */
bool first_visit(short folder, visited_set &visited, short parent = 0, const std::string &name = "")
{
    struct stat st;
    if (::stat(native_of(folder).c_str(), &st) != 0)
        return false;
    if (visited.insert({st.st_dev, st.st_ino}).second)
        return true;
    error("translation: %s: a link to a folder it is in, not followed",
          (parent ? native_of(parent) + "/" + name : native_of(folder)).c_str());
    return false;
}

/* Each sub-folder of folder joins the search path with its own
 * sub-folders, in place of the untranslated folder's sub-folder of the same
 * name, and so on down. */
void substitute_sub(record &r, short folder, short untranslated, visited_set &visited)
{
    for (const auto &sub : subfolders_of(folder)) {
        if (!first_visit(sub.second, visited, folder, sub.first))
            continue;
        r.folders.push_back({sub.second, gensym(sub.first.c_str()), 0});
        short old = subfolder(untranslated, sub.first.c_str());
        take_off(old, 1);
        path_addpath(sub.second, 1, 0);
        substitute_sub(r, sub.second, old, visited);
    }
}

/* The sub-folders of a translated folder replace those of the search
 * path's folder of the same name ("help", say). */
void substitute(record &r, short folder, const char *foldername)
{
    visited_set visited;
    if (first_visit(folder, visited))
        substitute_sub(r, folder, searchpath_folder(foldername), visited);
}

void switch_docs(record &r, short docs)
{
    short untranslated = searchpath_folder("docs");
    if (!untranslated)
        return;
    for (const auto &sub : subfolders_of(untranslated)) {
        short translated = subfolder(docs, sub.first.c_str());
        if (!translated)
            continue;
        if (short old = searchpath_folder(sub.first.c_str())) {
            take_off(old, 1);
            r.docsremoved = old;
        }
        path_addpath(translated, 1, 0);
        r.docsadded = translated;
    }
}

/* "tours" and "extras": the translation's sub-folders replace the
 * untranslated ones, and the untranslated folder itself leaves the search
 * path while the translated one joins it. */
short replace_whole(record &r, short folder, const char *name)
{
    substitute(r, folder, name);
    take_off(searchpath_folder(name), 0);
    path_addpath(folder, 1, 0);
    return folder;
}

void add_interface_names(short folder, visited_set &visited)
{
    for (const auto &e : entries_of(folder)) {
        short sub = 0;
        if (path_getpath(folder, e.first.c_str(), &sub) == 0 && sub) {
            if (first_visit(sub, visited, folder, e.first))
                add_interface_names(sub, visited);
        } else {
            T().interfacenames.push_back(e.first);
        }
    }
}

void switch_paths(record &r)
{
    if (short f = subfolder(r.folder, "help"))
        substitute(r, f, "help");
    if (short f = subfolder(r.folder, "docs"))
        switch_docs(r, f);
    if (short f = subfolder(r.folder, "content"))
        substitute(r, f, "content");
    if (short f = subfolder(r.folder, "tours"))
        replace_whole(r, f, "tours");
    if (short f = subfolder(r.folder, "extras"))
        T().extras = replace_whole(r, f, "extras");
    if (short f = subfolder(r.folder, "interfaces")) {
        T().interfaces = f;
        T().interfacenames.clear();
        visited_set visited;
        if (first_visit(f, visited))
            add_interface_names(f, visited);
    }
}

} // namespace

VEK_BEGIN_C

void translation_code(const char *name, char code[3])
{
    const char *open = name ? std::strchr(name, '(') : nullptr;
    const char *from = open ? open + 1 : (name ? name : "");
    code[0] = from[0];
    code[1] = from[0] ? from[1] : 0;
    code[2] = 0;
}

long translation_matchname(symbol *recordname, symbol *name)
{
    if (!recordname || !name)
        return 0;
    if (recordname == name)
        return 1;
    char a[3], b[3];
    translation_code(recordname->name, a);
    translation_code(name->name, b);
    return a[0] && a[1] && !std::strcmp(a, b);
}

void translation_init(void)
{
    trstate &s = T();
    if (s.initialised)
        return;
    s.initialised = true;
    s.waiting = true;
    preferences_addclient(translation_prefsloaded);
    s.map = hashtab_new(0);
    hashtab_flags(s.map, HASHTAB_FLAG_DATA);
    translation_core_map(s.map);
    s.current = english_name();
    short folder = translations_folder();
    for (const auto &sub : subfolders_of(folder))
        translation_add(gensym(sub.first.c_str()), sub.second);
    s.choice = read_choice();
    symbol *chosen = nullptr;
    if (!s.choice || dictionary_getsym(s.choice, VEK_SYM("current_translation"), &chosen) != 0 || !chosen ||
        !chosen->name[0] || is_english(chosen))
        return;
    long index = find_record(chosen);
    if (index < 0)
        return;
    read_strings(s.records[(size_t)index]);
    s.current = chosen;
    s.active = index;
}

void translation_prefsloaded(long code, short)
{
    if (code == PREFERENCES_LOADED)
        T().waiting = false;
}

void translation_initpreferences(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void *attr = preferences_define("translation", "symbol", "Language", nullptr, "Language", 0,
                                    (method)preferences_attr_gettranslation, (method)preferences_attr_settranslation,
                                    0);
    if (!attr)
        return;
    vekclass *c = preferences_class();
    class_attr_addattr_parse(c, "translation", "basic", VEK_SYM("long"), 0, "1");
    std::string menu = ENGLISH_ENTRY;
    for (const record &r : T().records)
        append_entry(menu, r.name->name);
    class_attr_addattr_parse(c, "translation", "style", VEK_SYM("symbol"), 0, "enum");
    class_attr_addattr_parse(c, "translation", "enumvals", VEK_SYM("symbol"), 0, menu.c_str());
}

t_vek_err preferences_attr_gettranslation(void *, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setsym(*argv, translation_current());
    return VEK_ERR_NONE;
}

t_vek_err preferences_attr_settranslation(void *, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || T().waiting)
        return VEK_ERR_NONE;
    symbol *chosen = unquoted(atom_getsym(argv));
    if (chosen == unquoted(translation_current()))
        return VEK_ERR_NONE;
    if (translation_set(chosen) == 0)
        ask_restart();
    return VEK_ERR_NONE;
}

long translation_set(symbol *name)
{
    if (!name)
        return -1;
    if (!name->name[0] || is_english(name)) {
        name = english_name();
    } else if (find_record(name) < 0) {
        error("%s: no such translation", name->name);
        return -1;
    }
    trstate &s = T();
    s.current = name;
    if (!s.choice)
        s.choice = dictionary_new();
    dictionary_appendsym(s.choice, VEK_SYM("current_translation"), name);
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) == 0)
        settingsfile_writedictionary(s.choice, TRANSLATION_CHOICE_FILENAME, prefs, 0);
    return 0;
}

symbol *translation_current(void) { return T().current ? T().current : english_name(); }

void translation_initpaths(void)
{
    trstate &s = T();
    if (s.pathsdone)
        return;
    s.pathsdone = true;
    if (record *r = active_record())
        switch_paths(*r);
}

short translation_getinterfacepath(const char *filename, short *path)
{
    if (!filename || !path)
        return -1;
    trstate &s = T();
    if (s.interfaces &&
        std::find(s.interfacenames.begin(), s.interfacenames.end(), filename) != s.interfacenames.end()) {
        *path = s.interfaces;
        return 0;
    }
    return path_sysnameinpath("interfaces", path);
}

short translation_extrasfolder(void) { return T().extras; }

short translation_activefolder(void)
{
    record *r = active_record();
    return r ? r->folder : 0;
}

VEK_END_C
