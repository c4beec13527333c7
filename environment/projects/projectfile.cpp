/* The project dictionary (the ".vekproj" file and the "project" entry of
 * documents) and the relative path names it records folders with.
 *
 * Keys are appended in one fixed order and the JSON writer keeps insertion
 * order, so reading a file and writing it again gives the same bytes. A
 * relative path name always begins with "." or ".."; one that cannot be
 * made is left out, and one that cannot be resolved falls back to the
 * absolute name beside it. */
#include "environment/projects/project_internal.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/data/dicttext.h"
#include "kernel/text.h"

#include <cstring>

namespace {

/* ---- relative path names ---- */

/* A path name in the boot form ("/..."), else the absolute form; "" on failure. */
std::string conformed(const char *name)
{
    // The boot form is tried first. The absolute form is used when that fails or comes back empty,
    // and the buffer is cleared when both fail, so a half-written name never gets out.
    char out[VEK_PATH_MAX] = "";
    if (path_nameconform(name, out, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !*out)
        if (path_nameconform(name, out, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE) != 0)
            out[0] = 0;
    return out;
}

// The text before the first slash: "Q31:" for "Q31:/a", "" for "/a/b", and the whole text when
// there is no slash.
std::string volume_part(const std::string &s) { return s.substr(0, s.find('/')); }

// Resolves the name on disk and is true only when nothing is left over as a file name, so a
// missing folder or a plain file gives false.
bool names_folder(const std::string &s)
{
    short path = 0;
    char file[VEK_PATH_MAX] = "";
    return path_frompotentialpathname(s.c_str(), &path, file) == 0 && !*file;
}

/* The length of the longest run of whole leading components both share. */
size_t common_run(const std::string &a, const std::string &b)
{
    size_t j = 0, run = 0;
    while (j < a.size() && j < b.size() && a[j] == b[j]) {
        // The run grows only past a slash, so half a name never counts: "/a/bc" and "/a/bd" agree
        // on four characters but share only "/a/", a run of 3.
        if (a[j] == '/')
            run = j + 1;
        j++;
    }
    // A text that ends exactly where the other has a slash also ends on a whole component. "/a/b"
    // against "/a/b/c" gives 4, while "/a/b" against "/a/bc" stays at 3.
    bool aend = j == a.size(), bend = j == b.size();
    if ((aend && bend) || (aend && b[j] == '/') || (bend && a[j] == '/'))
        run = j;
    return run;
}

// Cuts the shared run off both names, turns what is left of the base into "../" steps and appends
// what is left of the path. Base "/p/proj/" and path "/p/media/a.wav" share "/p/"; "proj/" becomes
// one step, giving "../media/a.wav".
std::string relative_form(std::string base, std::string path)
{
    if (base == path)
        return ".";
    size_t run = common_run(base, path);
    std::string baserest = base.substr(run), pathrest = path.substr(run);
    if (!baserest.empty() && baserest[0] == '/')
        baserest.erase(0, 1);
    if (!pathrest.empty() && pathrest[0] == '/')
        pathrest.erase(0, 1);
    // The path lies inside the base, so there is nothing to climb. The "./" in front keeps the
    // rule that a relative name begins with a dot.
    if (baserest.empty())
        return pathrest.empty() ? "." : "./" + pathrest;
    std::string out;
    for (char c : baserest)
        if (c == '/')
            out += "../";
    // Slashes were counted above, so a last component without a closing slash still needs its own
    // step up.
    if (baserest.back() != '/')
        out += "../";
    return out + pathrest;
}

/* The parent of a folder; at the root, the root itself when `last`. */
bool go_up(short &folder, bool last)
{
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    if (path_getname(folder, name, &parent) != 0)
        return false;
    // A parent of 0 means there is nothing above this folder. Only the final step may then settle
    // on "/"; an earlier one fails, because more climbing is still to come.
    if (!parent) {
        if (!last)
            return false;
        char fn[VEK_PATH_MAX];
        return path_frompathname("/", &parent, fn) == 0 && (folder = parent, true);
    }
    folder = parent;
    return true;
}

/* Splits a relative text into the levels to go up from the base and the
 * components to descend into, resolving "." and ".." with normal path
 * rules ("x/../y" is "y" in the base). */
bool split_relative(const char *relative, long &levels, std::vector<std::string> &down)
{
    // A forward slash wins over a backslash, so in a text holding both the backslashes stay part
    // of the names. With neither, sep is 0 and the whole text is one component.
    char sep = std::strchr(relative, '/') ? '/' : std::strchr(relative, '\\') ? '\\' : 0;
    // A colon without any separator is refused as a relative name.
    if (!sep && std::strchr(relative, ':'))
        return false;
    levels = 0;
    std::string part;
    for (const char *p = relative;; p++) {
        if (*p == sep || !*p) {
            // A ".." first cancels a component collected earlier and counts as a level only when
            // none is left. All climbing therefore comes before all descending: "a/../../b" gives
            // one level and "b".
            if (part == "..") {
                if (down.empty())
                    levels++;
                else
                    down.pop_back();
            } else if (!part.empty() && part != ".") {
                // Empty parts are dropped along with ".", so doubled, leading and trailing
                // separators have no effect.
                down.push_back(part);
            }
            part.clear();
            // The end of the text is tested only after the part before it has been handled, so the
            // last component is not lost.
            if (!*p)
                break;
        } else {
            part += *p;
        }
    }
    return true;
}

// Puts slashes between the components only. An empty list gives "", which makes resolve_in look up
// the folder itself.
std::string joined(const std::vector<std::string> &down)
{
    std::string s;
    for (const std::string &c : down)
        s += (s.empty() ? "" : "/") + c;
    return s;
}

// The name is given a closing slash when it lacks one, because resolve_in appends the rest
// directly to it.
bool folder_name(short folder, std::string &out)
{
    char name[VEK_PATH_MAX];
    if (path_topathname(folder, "", name) != 0)
        return false;
    out = name;
    if (out.empty() || out.back() != '/')
        out += '/';
    return true;
}

long resolve_in(short folder, const std::string &rest, char *outname, short *outpath)
{
    std::string base;
    if (!folder_name(folder, base))
        return -1;
    return path_frompathname((base + rest).c_str(), outpath, outname) == 0 ? 0 : -1;
}

// Makes each component inside the one before, the last one included, so the target of a creating
// call has to be a folder. It stops silently at the first failure; path_fromrelativepath notices
// by resolving the name once more.
void make_folders(short folder, const std::vector<std::string> &down)
{
    for (const std::string &c : down) {
        short made = 0;
        if (path_createfolder(folder, c.c_str(), &made) != 0 || !made)
            return;
        folder = made;
    }
}

/* ---- writing ---- */

void append_text(_dictionary *d, const char *key, const char *text) { dictionary_appendsym(d, gensym(key), gensym(text)); }

/* "bootpath" and, when it can be made, "projectrelativepath" of a folder. */
void append_location(t_project *x, _dictionary *d, const char *fullname)
{
    char portable[VEK_PATH_MAX] = "";
    // The database form is preferred; the name as given stands in when it cannot be made.
    if (path_nameconform(fullname, portable, PATH_STYLE_SLASH, PATH_TYPE_DATABASE) != 0 || !*portable)
        std::snprintf(portable, sizeof portable, "%s", fullname);
    if (!*portable)
        return;
    append_text(d, "bootpath", portable);
    // Without a project folder there is no base to be relative to, so the entry gets its
    // "bootpath" only.
    if (!project_has_path(x))
        return;
    // Names under this prefix, in either case of the letter, are recorded without a relative name.
    if (!std::strncmp(portable, "Q31:/", 5) || !std::strncmp(portable, "q31:/", 5))
        return;
    char rel[VEK_PATH_MAX];
    // The result must be checked, not just the buffer: across volumes path_torelativepath fills
    // rel with the absolute name and still returns -1.
    if (path_torelativepath(x->path, fullname, rel) == 0)
        append_text(d, "projectrelativepath", rel);
}

// The flags are written only when set, as read_item takes a missing one for 0. The item's own name
// is not in here; it is the key under which serialize_contents stores this dictionary.
_dictionary *serialize_item(t_project *x, dataspec *item)
{
    _dictionary *d = dictionary_new();
    append_text(d, "kind", item->kind.c_str());
    if (item->local)
        dictionary_appendlong(d, VEK_SYM("local"), 1);
    if (item->toplevel)
        dictionary_appendlong(d, VEK_SYM("toplevel"), 1);
    char full[VEK_PATH_MAX];
    // Only the folder is recorded, without a file name. An item whose path is 0 gets no
    // "singleton", and read_item then passes on folder 0.
    if (item->path && path_topathname(item->path, "", full) == 0) {
        _dictionary *single = dictionary_new();
        append_location(x, single, full);
        dictionary_appenddictionary(d, VEK_SYM("singleton"), (object *)single);
    }
    return d;
}

// Writes one dictionary per category, keyed by item name. A non-zero skiptoplevel also leaves out
// the items marked toplevel; project_serialize passes 0 and so keeps them.
_dictionary *serialize_contents(t_project *x, long skiptoplevel)
{
    _dictionary *d = dictionary_new();
    if (!x || !x->items)
        return d;
    const std::vector<catref> &cats = project_catrefs();
    // Categories and item lists are paired by index, so both must keep the same order. The loop
    // ends with the shorter of the two.
    for (size_t c = 0; c < cats.size() && c < x->items->size(); c++) {
        const itemlist &list = (*x->items)[c];
        if (list.empty())
            continue;
        _dictionary *cd = dictionary_new();
        for (const auto &entry : list) {
            dataspec *item = entry.second;
            // Items at PROJECT_NOFOLDER, such as the device patcher added by embed(), have no
            // place on disk to record. Those without explicit_ are left out as well.
            if (item->path == PROJECT_NOFOLDER || !item->explicit_ || (skiptoplevel && item->toplevel))
                continue;
            dictionary_appenddictionary(cd, entry.first, (object *)serialize_item(x, item));
        }
        dictionary_appenddictionary(d, cats[c].name, (object *)cd);
    }
    return d;
}

_dictionary *serialize_searchpath(t_project *x)
{
    _dictionary *d = dictionary_new();
    long n = 0;
    for (pathslot *s : *x->searchpath) {
        // The project's own slot is not written, since project_deserialize adds it again through
        // project_searchpath_addself. Slots that name no folder are passed over too.
        if (!s->name || s->name == _sym->s_nothing || s->self || !std::strcmp(s->name->name, "<none>"))
            continue;
        _dictionary *e = dictionary_new();
        append_location(x, e, s->name->name);
        append_text(e, "label", s->label ? s->label->name : "");
        dictionary_appendlong(e, VEK_SYM("recursive"), s->recursive ? 1 : 0);
        dictionary_appendlong(e, VEK_SYM("enabled"), s->enabled ? 1 : 0);
        dictionary_appendlong(e, VEK_SYM("includeincollective"), s->includeincollective ? 1 : 0);
        char key[32];
        // The key counts written entries, not slots, so a skipped slot leaves no gap: own slot, A,
        // B are stored as A under "0" and B under "1".
        std::snprintf(key, sizeof key, "%ld", n++);
        dictionary_appenddictionary(d, gensym(key), (object *)e);
    }
    return d;
}

/* ---- reading ---- */

/* The text of a string or symbol entry after conforming; false when absent. */
bool conformed_string(_dictionary *d, const char *key, std::string &out)
{
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) != 0)
        return false;
    // Numbers and other kinds of value count as absent. In that case out is left untouched, which
    // lets callers such as read_devpath set a default beforehand.
    if (atom_gettype(&a) != ATOM_SYM && !atomisstring(&a))
        return false;
    const char *text = atom_getsym(&a)->name;
    char *conf = nullptr;
    long len = 0;
    // The conformed text comes in a buffer that has to be released here. If conforming fails, the
    // raw text is used.
    if (vekstring_conform(text, -1, &conf, &len) && conf) {
        out.assign(conf, (size_t)len);
        sysmem_freeptr(conf);
    } else {
        out = text;
    }
    return true;
}

// A missing key leaves the field as it was; a non-zero number is stored as 1.
bool get_flag(_dictionary *d, const char *key, char &field)
{
    t_atom_long v = 0;
    if (dictionary_getlong(d, gensym(key), &v) != 0)
        return false;
    field = v ? 1 : 0;
    return true;
}

// The name in the dictionary never renames the project. A device takes its name from the patcher,
// and otherwise x->name stands and a difference is only reported. readname goes back to the caller
// for its version warning and stays empty for a device.
void read_name(t_project *x, _dictionary *d, std::string &readname)
{
    if (project_is_device(x) && x->devicepatcher) {
        symbol *dev = nullptr;
        object_obex_lookupsym(x->devicepatcher, VEK_SYM("##devicename##"), &dev);
        if (!dev || dev == _sym->s_nothing)
            object_warn((object *)x, "missing device name");
        else
            x->name = dev;
    } else if (conformed_string(d, "name", readname) && x->name && readname != x->name->name) {
        object_warn((object *)x, "project '%s' has been renamed to '%s'", readname.c_str(), x->name->name);
    }
    if (!x->name || x->name == _sym->s_nothing)
        object_warn((object *)x, "project has invalid name (project_deserialize()): what went wrong?");
}

void read_dates_and_rect(t_project *x, _dictionary *d)
{
    t_atom_long secs = 0;
    // Each date is replaced only when its key is present.
    if (dictionary_getlong(d, VEK_SYM("creationdate"), &secs) == 0)
        systime_secondstodate((t_atom_ulong)secs, &x->creationdate);
    if (dictionary_getlong(d, VEK_SYM("modificationdate"), &secs) == 0)
        systime_secondstodate((t_atom_ulong)secs, &x->modificationdate);
    long ac = 0;
    atom *av = nullptr;
    // The rectangle is taken whole or not at all: it needs exactly four values, all numbers, and
    // is checked in full before the first one is stored.
    if (dictionary_getatoms(d, VEK_SYM("viewrect"), &ac, &av) == 0 && ac == 4) {
        bool numbers = true;
        for (long i = 0; i < 4; i++)
            numbers = numbers && (atom_gettype(av + i) == ATOM_LONG || atom_gettype(av + i) == ATOM_FLOAT);
        for (long i = 0; numbers && i < 4; i++)
            x->viewrect[i] = atom_getfloat(av + i);
    }
}

void read_devpath(t_project *x, _dictionary *d)
{
    t_atom_long type = 0;
    dictionary_getlong(d, VEK_SYM("devpathtype"), &type);
    std::string devpath = ".";
    conformed_string(d, "devpath", devpath);
    // The type has to be applied before the path, because project_set_devpath chooses between
    // relative and absolute storage by x->devpathtype. Its update argument is 0, as
    // project_deserialize rebuilds the search path itself afterwards.
    project_apply_devpathtype(x, type);
    project_set_devpath(x, gensym(devpath.c_str()), 0);
    // For a project that is no device the two calls above have already forced type 0 and ".", so
    // both attributes are switched off.
    if (!project_is_device(x)) {
        object_attr_setdisabled(x, VEK_SYM("devpathtype"), 1);
        object_attr_setdisabled(x, VEK_SYM("devpath"), 1);
    }
}

/* The folder an entry's "bootpath" or "projectrelativepath" names, 0 for none. */
short read_location(t_project *x, _dictionary *d, std::string &fullname)
{
    std::string boot, rel;
    // "path" wins over "bootpath" when an entry has both.
    bool hasboot = conformed_string(d, "path", boot) || conformed_string(d, "bootpath", boot);
    conformed_string(d, "projectrelativepath", rel);
    char name[VEK_PATH_MAX], full[VEK_PATH_MAX];
    short folder = 0;
    // The relative name is tried first, so a project folder moved together with its files finds
    // them at the new place even when the old absolute name still exists. The final 0 means that
    // reading makes no folders.
    if (!rel.empty() && project_has_path(x) && path_fromrelativepath(x->path, rel.c_str(), name, &folder, 0) == 0 &&
        folder && path_topathname(folder, name, full) == 0) {
        fullname = full;
        return folder;
    }
    // The failed attempt may have left a folder number behind.
    folder = 0;
    if (hasboot && !boot.empty() && path_frompathname(boot.c_str(), &folder, name) == 0 && folder &&
        path_topathname(folder, name, full) == 0) {
        fullname = full;
        return folder;
    }
    // Nothing was found, but the recorded name is still handed back. This keeps a search path
    // entry in the project while its folder is absent.
    fullname = boot;
    return 0;
}

void read_searchentry(t_project *x, _dictionary *e, bool keysheld)
{
    std::string rel, full;
    conformed_string(e, "projectrelativepath", rel);
    // Only the name matters here. The returned folder is ignored, so an entry that cannot be
    // resolved is still added under its recorded name.
    read_location(x, e, full);
    if (full.empty())
        return;
    symbol *label = _sym->s_nothing;
    dictionary_getsym(e, VEK_SYM("label"), &label);
    // A flag missing from the entry counts as off.
    char recursive = 0, enabled = 0, incoll = 0;
    get_flag(e, "recursive", recursive);
    get_flag(e, "enabled", enabled);
    get_flag(e, "includeincollective", incoll);
    project_searchpath_doadd(x, gensym(full.c_str()), recursive, -1, enabled, incoll, rel.empty() ? 0 : 1,
                             label ? label : _sym->s_nothing, e, keysheld ? 1 : 0);
}

void read_searchpath(t_project *x, _dictionary *sp, bool keysheld)
{
    long n = 0;
    symbol **keys = nullptr;
    // The ordered keys keep the entries in their recorded sequence, which is the order in which
    // they are added.
    if (dictionary_getkeys_ordered(sp, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        object *e = nullptr;
        if (dictionary_getdictionary(sp, keys[i], &e) == 0 && e)
            read_searchentry(x, (_dictionary *)e, keysheld);
    }
    dictionary_freekeys(sp, n, keys);
}

/* Deferred by name, so an item removed meanwhile is simply not found. */
void open_later(t_project *x, symbol *name, long, atom *)
{
    if (dataspec *item = project_spec_find(x, name, nullptr))
        project_open_dataspec(x, item);
}

void read_item(t_project *x, symbol *key, _dictionary *e)
{
    std::string name = key->name;
    char *conf = nullptr;
    long len = 0;
    // Item names are conformed before the lookup, so the stored key and the name in memory are
    // compared in the same form.
    if (vekstring_conform(key->name, -1, &conf, &len) && conf) {
        name.assign(conf, (size_t)len);
        sysmem_freeptr(conf);
    }
    t_atom_long local = 0, toplevel = 0;
    dictionary_getlong(e, VEK_SYM("local"), &local);
    dictionary_getlong(e, VEK_SYM("toplevel"), &toplevel);
    std::string kind;
    conformed_string(e, "kind", kind);
    short folder = 0;
    object *single = nullptr;
    if (dictionary_getdictionary(e, VEK_SYM("singleton"), &single) == 0 && single) {
        std::string full;
        folder = read_location(x, (_dictionary *)single, full);
    }
    // An item that is already there and not missing keeps its document and location; the entry
    // only updates its flags. One marked missing is deleted and built anew, since this entry may
    // now lead to a folder.
    if (dataspec *old = project_spec_find(x, gensym(name.c_str()), nullptr)) {
        if (!old->missing) {
            old->explicit_ = 1;
            old->local = local ? 1 : 0;
            old->toplevel = toplevel ? 1 : 0;
            return;
        }
        project_delete_dataspec(x, old, 1);
    }
    // Without a recorded kind a null pointer is passed, not an empty text.
    dataspec *item = project_create_dataspec(x, name.c_str(), kind.empty() ? nullptr : kind.c_str(), 1,
                                             local ? 1 : 0, toplevel ? 1 : 0, folder);
    if (!item)
        return;
    // A refused item does not belong to the project and is deleted here.
    if (project_add_dataspec(x, item) != 0) {
        object_error((object *)x, "project: error adding dataspec for %s (invalid data type)", name.c_str());
        delete item;
        return;
    }
    // Only toplevel patchers and help files open by themselves, and not during a quiet load. The
    // call is queued, so it runs after the current reading, and it passes the name because the
    // item may be gone by then.
    if (!x->quietload && item->toplevel && (item->kind == "patcher" || item->kind == "helpfile"))
        defer_low(x, (method)open_later, item->name, 0, nullptr);
}

void read_contents(t_project *x, _dictionary *contents)
{
    // Loadbangs stay suspended while items are read. Suspend and resume must balance, so the loop
    // uses "continue" and never returns from the middle.
    loadbang_suspend();
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(contents, &n, &keys) == 0) {
        for (long i = 0; i < n; i++) {
            std::string lower = keys[i]->name;
            for (char &c : lower)
                c = (char)std::tolower((unsigned char)c);
            bool known = false;
            for (const catref &c : project_catrefs())
                known = known || lower == c.name->name;
            // An unknown category is only reported. Its items are still read, since read_item goes
            // by name and kind and not by category.
            if (!known)
                object_warn((object *)x, "invalid category %s in project %s", keys[i]->name,
                            x->name ? x->name->name : "");
            object *cd = nullptr;
            if (dictionary_getdictionary(contents, keys[i], &cd) != 0 || !cd)
                continue;
            long m = 0;
            symbol **items = nullptr;
            if (dictionary_getkeys_ordered((_dictionary *)cd, &m, &items) != 0)
                continue;
            for (long j = 0; j < m; j++) {
                object *e = nullptr;
                if (dictionary_getdictionary((_dictionary *)cd, items[j], &e) == 0 && e)
                    read_item(x, items[j], (_dictionary *)e);
            }
            dictionary_freekeys((_dictionary *)cd, m, items);
        }
        dictionary_freekeys(contents, n, keys);
    }
    loadbang_resume();
}

// Both keys together alter a load: the state is passed on with each search path entry, and the
// recorded open actions are left out.
bool keys_held() { return interface_CmdKeyDown() && interface_ShiftKeyDown(); }

} // namespace

// A missing project or name gives just ".vekproj". This text is also half of the identity that
// same_project compares.
std::string project_filename(t_project *x) { return std::string(x && x->name ? x->name->name : "") + ".vekproj"; }

VEK_BEGIN_C

long path_torelativepath(short base, const char *pathname, char *out)
{
    if (!out)
        return -1;
    out[0] = 0;
    char basename[VEK_PATH_MAX];
    if (!pathname || path_topathname(base, "", basename) != 0)
        return -1;
    // Both names go through the same conversion, so they can be compared character by character.
    std::string b = conformed(basename), p = conformed(pathname);
    if (b.empty() || p.empty())
        return -1;
    // Names on different volumes have no relative form. The caller gets the original name in out
    // together with -1; the other failures leave out empty.
    if ((b[0] != '/' || p[0] != '/') && volume_part(b) != volume_part(p)) {
        std::snprintf(out, VEK_PATH_MAX, "%s", pathname);
        return -1;
    }
    // Existing folders get a closing slash, so a folder's last component counts as a level of its
    // own when the steps up are counted.
    if (b.back() != '/' && names_folder(b))
        b += '/';
    if (p.back() != '/' && names_folder(p))
        p += '/';
    std::string rel = relative_form(b, p);
    // The closing slash was needed only for the comparison: base "/p/a/b/" and path "/p/" give
    // "../../", returned as "../..".
    if (rel.size() > 1 && rel.back() == '/')
        rel.pop_back();
    std::snprintf(out, VEK_PATH_MAX, "%s", rel.c_str());
    return 0;
}

long path_fromrelativepath(short base, const char *relative, char *outname, short *outpath, long create)
{
    if (!relative || !*relative || !outname || !outpath)
        return -1;
    *outpath = 0;
    outname[0] = 0;
    long levels = 0;
    std::vector<std::string> down;
    if (!split_relative(relative, levels, down))
        return -1;
    short folder = base;
    // Only the last step may end at the root; see go_up.
    for (long i = 0; i < levels; i++)
        if (!go_up(folder, i == levels - 1))
            return -1;
    std::string rest = joined(down);
    // An existing target is found before anything is made. Only when this fails and create is set
    // are the components below the climbed-to folder made; the folders on the way up must already
    // exist.
    if (resolve_in(folder, rest, outname, outpath) == 0)
        return 0;
    if (!create)
        return -1;
    make_folders(folder, down);
    return resolve_in(folder, rest, outname, outpath);
}

_dictionary *project_serialize(object *o)
{
    t_project *x = (t_project *)o;
    _dictionary *d = dictionary_new();
    // A device project is stored without a name, because read_name takes it from the patcher.
    if (!project_get_device(x, nullptr) && !project_is_device(x))
        append_text(d, "name", x->name ? x->name->name : "");
    dictionary_appendlong(d, VEK_SYM("version"), 1);
    dictionary_appendlong(d, VEK_SYM("creationdate"), (t_atom_long)systime_datetoseconds(&x->creationdate));
    dictionary_appendlong(d, VEK_SYM("modificationdate"), (t_atom_long)systime_datetoseconds(&x->modificationdate));
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, x->viewrect[i]);
    dictionary_appendatoms(d, VEK_SYM("viewrect"), 4, rect);
    dictionary_appendlong(d, VEK_SYM("autoorganize"), x->autoorganize ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("hideprojectwindow"), x->hideprojectwindow ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("showdependencies"), x->showdependencies ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("autolocalize"), x->autolocalize ? 1 : 0);
    // An empty text is left out; project_deserialize resets the field when the key is missing.
    if (x->browsertext && x->browsertext != _sym->s_nothing)
        append_text(d, "browsertext", x->browsertext->name);
    dictionary_appenddictionary(d, VEK_SYM("contents"), (object *)serialize_contents(x, 0));
    dictionary_appenddictionary(d, VEK_SYM("layout"), (object *)dictionary_new());
    dictionary_appenddictionary(d, VEK_SYM("searchpath"), (object *)serialize_searchpath(x));
    dictionary_appendlong(d, VEK_SYM("detailsvisible"), x->detailsvisible ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("tvkdtype"), (t_atom_long)x->tvkdtype);
    dictionary_appendlong(d, VEK_SYM("readonly"), x->readonly ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("devpathtype"), x->devpathtype);
    append_text(d, "devpath", x->devpath ? x->devpath->name : ".");
    dictionary_appendlong(d, VEK_SYM("sortmode"), x->sortmode);
    dictionary_appendlong(d, VEK_SYM("viewmode"), x->viewmode ? 1 : 0);
    dictionary_appendlong(d, VEK_SYM("includepackages"), x->includepackages ? 1 : 0);
    if (x->openactions)
        append_text(d, "openactions_internal", x->openactions->c_str());
    return d;
}

void project_deserialize(object *o, _dictionary *d)
{
    t_project *x = (t_project *)o;
    if (!x || !d)
        return;
    std::string readname;
    read_name(x, d, readname);
    t_atom_long version = 0;
    // A higher version number only brings a warning, and reading goes on with the keys known here.
    if (dictionary_getlong(d, VEK_SYM("version"), &version) == 0 && version > 1)
        object_warn(o, "project %s created with a newer version of Vek",
                    !readname.empty() ? readname.c_str() : x->name ? x->name->name : "");
    read_dates_and_rect(x, d);
    get_flag(d, "hideprojectwindow", x->hideprojectwindow);
    get_flag(d, "showdependencies", x->showdependencies);
    get_flag(d, "autolocalize", x->autolocalize);
    get_flag(d, "detailsvisible", x->detailsvisible);
    std::string text;
    x->browsertext = conformed_string(d, "browsertext", text) ? gensym(text.c_str()) : _sym->s_nothing;
    // A type already set on the project wins; the dictionary only fills in a zero.
    if (!x->tvkdtype) {
        t_atom_long type = 0;
        dictionary_getlong(d, VEK_SYM("tvkdtype"), &type);
        x->tvkdtype = (t_fourcc)type;
    }
    // A missing "readonly" means read-only, unlike the flags above, which keep their present
    // value.
    t_atom_long readonly = 1;
    dictionary_getlong(d, VEK_SYM("readonly"), &readonly);
    x->readonly = readonly ? 1 : 0;
    read_devpath(x, d);
    // The folder depends on the development path just read, and the relative names in "searchpath"
    // and "contents" are resolved against x->path. This line therefore has to stay between the
    // two.
    x->path = project_getprojectfolder_impl(x, 1);
    char organize = 0;
    // Read after read_devpath, so a recorded value replaces what project_apply_devpathtype put
    // into the field.
    if (get_flag(d, "autoorganize", organize))
        x->autoorganize = x->savedautoorganize = organize;
    // The keys are sampled once, so releasing them halfway cannot give a load that follows both
    // rules.
    bool held = keys_held();
    project_searchpath_clear(x);
    object *sp = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("searchpath"), &sp) == 0 && sp)
        read_searchpath(x, (_dictionary *)sp, held);
    // The project's own slot joins after the recorded ones, and the cache is rebuilt from the
    // finished search path before any item is read.
    project_searchpath_addself(x);
    project_pathcache_rebuild(x);
    object *contents = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("contents"), &contents) == 0 && contents)
        read_contents(x, (_dictionary *)contents);
    t_atom_long v = 0;
    if (dictionary_getlong(d, VEK_SYM("sortmode"), &v) == 0)
        x->sortmode = v;
    // Only the low byte is kept, so 256 would be stored as 0.
    if (dictionary_getlong(d, VEK_SYM("viewmode"), &v) == 0)
        x->viewmode = (char)(v & 0xff);
    if (dictionary_getlong(d, VEK_SYM("includepackages"), &v) == 0)
        x->includepackages = (char)(v & 0xff);
    if (!held && conformed_string(d, "openactions_internal", text) && !text.empty()) {
        delete x->openactions;
        x->openactions = new std::string(text);
    }
}

VEK_END_C
