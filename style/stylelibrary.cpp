/* Style library folders and files: the user's "Styles" folder (or the
 * preferences "styles" folder when that can't be had), the migration of an
 * old shared styles folder into it, reading every ".vekstyle" file of a
 * folder tree into the library, factory or greenroom table, loading every
 * style folder at start-up (the application's factory "styles", the
 * packages' and the user's library folders, the preferences folder), and
 * deleting a library style's file.
 *
 * Only regular files are read. A file that can't be read or parsed, or
 * whose entries are not of their types, is reported with its name and the
 * reason and stores nothing; a style's name names its file, so it must be a
 * plain name, and deleting never reaches outside the library folder. A
 * folder tree is walked once however its links turn. */
#include "style/style.h"
#include "style/style_internal.h"
#include "kernel/core.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/data/json.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/files/regularfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vekstyle;

namespace {

/* How deep sub-folders of a style folder are read. */
const int kMaxFolderDepth = 32;

std::string native_of(short path)
{
    char buf[VEK_PATH_MAX] = {0};
    if (!path || path_toabsolutesystempath(path, "", buf) != 0)
        return {};
    return buf;
}

/* The id of sub inside folder, made when missing; 0 when it can't be had. */
short subfolder(const std::string &folder, const char *sub)
{
    if (folder.empty())
        return 0;
    std::error_code ec;
    fs::path p = fs::path(folder) / sub;
    fs::create_directories(p, ec);
    if (!fs::is_directory(p, ec))
        return 0;
    return path_new_from_folder(p.string().c_str());
}

/* Whether a folder holds only hidden files and empty sub-folders. */
bool essentially_empty(const fs::path &folder)
{
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_directory(ec) ? !essentially_empty(e.path()) : name[0] != '.')
            return false;
    }
    return true;
}

/* Why a library style can't be taken, or empty: its name names its file,
 * so it must be a plain name, and the entries that are not values must be
 * of their types. */
std::string library_refusal(_dictionary *d)
{
    atom a;
    if (dictionary_getatom(d, VEK_SYM("name"), &a) == VEK_ERR_NONE &&
        (a.a_type != ATOM_SYM || !plain_name(a.a_w.w_sym->name)))
        return a.a_type == ATOM_SYM ? std::string("style name ") + a.a_w.w_sym->name + " can't name a library file"
                                    : "\"name\" is not a text";
    for (const char *key : {"parentstyle", "classname"})
        if (dictionary_getatom(d, gensym(key), &a) == VEK_ERR_NONE && a.a_type != ATOM_SYM)
            return std::string("\"") + key + "\" is not a text";
    if (dictionary_getatom(d, VEK_SYM("multi"), &a) == VEK_ERR_NONE && !all_numbers(1, &a))
        return "\"multi\" is not a number";
    return {};
}

/* Reads one library file; a damaged one is reported and stores nothing. */
bool load_file(const fs::path &file, long factory, bool greenroom)
{
    _dictionary *d = read_json_file(file.string(), "style");
    if (!d)
        return false;
    std::string why = library_refusal(d);
    _style *s = why.empty() ? style_fromdictionary(d) : nullptr;
    object_free(d);
    if (!why.empty())
        object_error(nullptr, "style file %s: %s", file.string().c_str(), why.c_str());
    if (!s)
        return false;
    if (factory)
        style_storefactory(s->name, s, greenroom);
    else
        style_store(nullptr, s->name, s);
    return true;
}

/* A folder's entries in name order, as the folder lister gives them. */
std::vector<fs::directory_entry> entries_of(const fs::path &folder)
{
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    std::sort(out.begin(), out.end(),
              [](const fs::directory_entry &a, const fs::directory_entry &b) { return a.path() < b.path(); });
    return out;
}

/* Loads a folder tree. Sub-folders reached through links are walked once:
 * a folder already walked (by device and inode) is said and skipped, so a
 * link back up the tree ends there, and the depth is bounded as well. */
void load_tree(const fs::path &folder, long factory, bool greenroom, std::set<std::pair<dev_t, ino_t>> &walked,
               int depth)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return;
    if (!walked.insert({st.st_dev, st.st_ino}).second || depth > kMaxFolderDepth) {
        object_error(nullptr, "style folder %s: %s, not read again", folder.c_str(),
                     depth > kMaxFolderDepth ? "nested too deep" : "a folder already read");
        return;
    }
    for (const fs::directory_entry &e : entries_of(folder)) {
        const std::string name = e.path().filename().string();
        std::error_code ec;
        if (name.find(".vekstyle") != std::string::npos)
            load_file(e.path(), factory, factory && greenroom);
        else if (e.is_directory(ec))
            load_tree(e.path(), factory, name == "greenroom", walked, depth + 1);
    }
}

std::string native_of_pathname(const char *name)
{
    char native[VEK_PATH_MAX] = {0};
    return path_nameconform(name, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0 ? native : "";
}

/* The "styles" folders of the packages, asked of the package layer by
 * message (a program without it has none), as native names. */
std::vector<std::string> package_style_folders()
{
    std::vector<std::string> out;
    object *packages = class_findbyname(VEK_SYM("nobox"), VEK_SYM("packages"))
                           ? (object *)object_new(VEK_SYM("nobox"), VEK_SYM("packages"))
                           : nullptr;
    if (!packages)
        return out;
    atom args[2], rv;
    atom_setsym(args, VEK_SYM("styles"));
    atom_setlong(args + 1, 0);
    rv.a_type = ATOM_NOTHING;
    object_method_typed(packages, VEK_SYM("getsubpaths"), 2, args, &rv);
    if (atomisatomarray(&rv)) {
        long n = 0;
        atom *names = nullptr;
        atomarray_getatoms((_atomarray *)rv.a_w.w_obj, &n, &names);
        for (long i = 0; i < n; i++)
            if (names[i].a_type == ATOM_SYM)
                out.push_back(native_of_pathname(names[i].a_w.w_sym->name));
        object_free(rv.a_w.w_obj);
    }
    object_free(packages);
    return out;
}

} // namespace

namespace vekstyle {

bool plain_name(const char *name)
{
    return !path_blankname(name) && std::strcmp(name, ".") && std::strcmp(name, "..") && !std::strchr(name, '/');
}

bool all_numbers(long ac, const atom *av)
{
    for (long i = 0; i < ac; i++)
        if (av[i].a_type != ATOM_LONG && av[i].a_type != ATOM_FLOAT)
            return false;
    return true;
}

bool all_texts(long ac, const atom *av)
{
    for (long i = 0; i < ac; i++)
        if (av[i].a_type != ATOM_SYM && !atomisstring(av + i))
            return false;
    return true;
}

_dictionary *read_json_file(const std::string &native, const char *kind)
{
    std::string text, why;
    if (!regularfile_read(native.c_str(), kMaxStyleFile, text, &why)) {
        object_error(nullptr, "%s file %s: %s", kind, native.c_str(), why.c_str());
        return nullptr;
    }
    _dictionary *d = nullptr;
    char reason[256] = {0};
    if (dictobj_dictionaryfromstring(&d, text.c_str(), 1, reason) != VEK_ERR_NONE || !d) {
        object_error(nullptr, "%s file %s: %s", kind, native.c_str(), reason[0] ? reason : "not a dictionary");
        if (d)
            object_free(d);
        return nullptr;
    }
    return d;
}

std::string json_text(_dictionary *d)
{
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string out = h && *h ? *h : "";
    object_free(w);
    return out;
}

} // namespace vekstyle

VEK_BEGIN_C

short style_prefslibrarypath(void)
{
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return 0;
    return subfolder(native_of(prefs), "styles");
}

void style_fixup(short folder)
{
    std::string target = native_of(folder);
    std::string system = native_of(path_systemvekfolder());
    if (target.empty() || system.empty())
        return;
    std::error_code ec;
    fs::path vek = fs::path(system) / "Packages" / "Vek", old = vek / "styles";
    if (!fs::is_directory(old, ec))
        return;
    for (const auto &e : fs::directory_iterator(old, ec))
        fs::rename(e.path(), fs::path(target) / e.path().filename(), ec);
    fs::remove(old, ec);
    if (essentially_empty(vek))
        fs::remove_all(vek, ec);
}

short style_getlibrarypath(void)
{
    long flags = vek_target_flags_get();
    short folder = 0;
    if (!((flags & 4) && !(flags & 8)))
        folder = subfolder(native_of(path_uservekfolder()), "Styles");
    if (!folder)
        folder = style_prefslibrarypath();
    if (folder)
        style_fixup(folder);
    return folder;
}

void style_loadstylesfromfolder(short folder, long factory, long greenroom)
{
    const std::string native = native_of(folder);
    if (native.empty())
        return;
    std::set<std::pair<dev_t, ino_t>> walked;
    load_tree(native, factory, greenroom != 0, walked, 0);
}

void style_restorelibrary(void)
{
    short factory = 0;
    if (path_sysnameinpath("styles", &factory) == 0 && factory)
        style_loadstylesfromfolder(factory, 1, 0);
    std::vector<std::string> library = package_style_folders();
    if (short user = style_getlibrarypath())
        library.insert(library.begin(), native_of(user));
    for (const std::string &folder : library) {
        std::set<std::pair<dev_t, ino_t>> walked;
        if (!folder.empty())
            load_tree(folder, 0, false, walked, 0);
    }
    if (short prefs = style_prefslibrarypath())
        style_loadstylesfromfolder(prefs, 0, 0);
}

t_vek_err style_deletelibraryfile(symbol *name)
{
    if (!name || !plain_name(name->name)) {
        object_error(nullptr, "style name %s can't name a library file", name ? name->name : "");
        return VEK_ERR_GENERIC;
    }
    std::string folder = native_of(style_getlibrarypath());
    if (folder.empty())
        return VEK_ERR_NONE;
    std::error_code ec;
    fs::path file = fs::path(folder) / (std::string(name->name) + ".vekstyle");
    if (!fs::remove(file, ec) && ec) {
        object_error(nullptr, "error %d deleting style %s", ec.value(), name->name);
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

VEK_END_C
