/* A patcher's files: the file it came from (name, path id, watcher), its
 * full path and folder, its help name, reopening it and its parents,
 * following moved files, reloading changed abstractions, and listing and
 * collecting the files a patcher tree uses, with the "collector" class
 * that the collected objects' file-usage messages reach through "#CX".
 *
 * A patcher's file identity is only its name, path id and watcher fields;
 * everything here derives paths from them on demand, so a moved or renamed
 * file is followed by adopting the new name and path id again. */
#include "patcher/jpatcher_files.h"
#include "patcher/jpatcher_dependencies.h"
#include "patcher/jnewobj.h"
#include "patcher/patcher_private.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Tells jpatcher_newinstance which patcher an old "p" box should adopt.
_jpatcher *jpatcher_lastcompleted();

namespace {

// Accepts null, so callers can test fields and lookup results directly.
bool nonempty(symbol *s) { return s && s != VEK_SYM("") && s->name[0]; }

// Cuts the text to fit and always ends it: strncpy writes no terminator when the source fills the
// space, so the last byte is set by hand. A size of 512 keeps at most 511 characters. A null
// source gives an empty text, and size must be at least 1.
void copy_text(char *dst, size_t size, const char *src)
{
    std::strncpy(dst, src ? src : "", size - 1);
    dst[size - 1] = 0;
}

/* The patcher document types, for stripping a patcher suffix. */
void patcher_types(t_fourcc *types, short *count) { typelist_make(types, 1, count); }

// fileformat_stripsuffix edits its buffer in place, so it works on a local copy and the symbol's
// own name stays untouched.
std::string strip_patcher_suffix(const char *name)
{
    char copy[VEK_FILENAME_MAX];
    copy_text(copy, sizeof copy, name);
    t_fourcc types[TYPELIST_MAX];
    short n = 0;
    patcher_types(types, &n);
    fileformat_stripsuffix(copy, types, n);
    return copy;
}

/* The name a patcher goes by in windows, menus and help. */
std::string name_text(_jpatcher *x)
{
    // The file name wins over the title and loses its patcher suffix; a title is used exactly as
    // it stands.
    if (nonempty(x->p_filename))
        return strip_patcher_suffix(x->p_filename->name);
    if (nonempty(x->p_title))
        return x->p_title->name;
    return "patcher";
}

/* The first name a patcher's file can be found under. */
symbol *file_name_of(_jpatcher *x)
{
    // The order decides which name is used. A title comes before the old-format name, so a patcher
    // with a title but no file name is looked up by its title.
    for (symbol *s : {x->p_filename, x->p_title, x->p_oldformatfilename})
        if (nonempty(s))
            return s;
    return nullptr;
}

// An empty result means no folder, either because the path id is 0 or because it cannot be
// resolved.
std::string folder_of(short path)
{
    char full[VEK_PATH_MAX];
    if (!path || path_topathname(path, "", full) != 0)
        return "";
    return full;
}

// Gives null when the stored device is no longer a valid object, so a stale entry counts as no
// device.
object *plugdevice(_jpatcher *x)
{
    void *d = nullptr;
    return object_obex_lookup(x, VEK_SYM("##plugdevice##"), &d) == VEK_ERR_NONE && object_valid(d) ? (object *)d : nullptr;
}

// True only when plugdevice finds an object. Callers rely on that when they send "getpath" or
// "getvol" to the device without testing it again.
bool in_device_host(_jpatcher *x) { return (vek_target_flags_get() & VEK_TARGET_VFT) && plugdevice(x); }
bool device_document(_jpatcher *x) { return jpatcher_holdstvkd(x) || jpatcher_is_in_vektilde(x); }

/* The device file's path id as stored for a device document, 0 without one. */
short plugin_vol(_jpatcher *x)
{
    t_atom_long vol = 0;
    return object_obex_lookuplong(x, VEK_SYM("###pluginvol###"), &vol) == VEK_ERR_NONE ? (short)vol : 0;
}

/* ---- gathering the files of a tree ---- */

struct entry {
    symbol *name;       /* the abstraction's name or the class name */
    _jpatcher *patcher; /* null for a class */
    // Exactly one of patcher and cls is set. The sorting, the labels and the copying all tell the
    // two kinds apart by testing just one of them.
    vekclass *cls;
};

// The sets hold names already listed, so a name used by many boxes gets one entry. Symbols are
// unique for each name, so comparing pointers is enough. The entries vector keeps the order of
// discovery until it is sorted.
struct gathering {
    std::vector<entry> entries;
    std::set<symbol *> abstractions, classes;
};

// Declared ahead because gather_patcher and gather_object call each other.
void gather_patcher(_jpatcher *x, gathering &g, int depth);

void gather_object(void *o, gathering &g, int depth)
{
    // A box may hold no object or one that is already gone; both are passed over.
    if (!object_valid(o))
        return;
    if (patcher_is(o)) {
        _jpatcher *p = (_jpatcher *)o;
        // An abstraction is listed only when it has both a file and a name, so a subpatcher
        // without a file is walked but not listed. insert().second is true only for the first
        // patcher of that name.
        if (nonempty(jpatcher_getfilepath(p)) && nonempty(p->p_name) && g.abstractions.insert(p->p_name).second)
            g.entries.push_back({p->p_name, p, nullptr});
    } else {
        // A class with path id 0 gets no entry; the others are listed once for each class name.
        vekclass *c = object_class(o);
        if (c && class_getpath(c) && g.classes.insert(class_nameget(c)).second)
            g.entries.push_back({class_nameget(c), nullptr, c});
    }
    // object_subpatcher keeps its place in index and ends the loop by giving null. The walk goes
    // on even if the object was listed before.
    long index = 0;
    for (void *sub; (sub = object_subpatcher(o, &index, nullptr));)
        if (patcher_is(sub))
            gather_patcher((_jpatcher *)sub, g, depth + 1);
}

void gather_patcher(_jpatcher *x, gathering &g, int depth)
{
    // Ends the recursion at 256 levels below the start, which also stops a tree that leads back
    // into itself. Anything deeper is left out of the list.
    if (depth > 256)
        return;
    for (long i = 0, n = linklist_getsize(x->p_boxes); i < n; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i))
            gather_object(jbox_getobject(b), g, depth);
}

/* Abstractions first by name, then classes by class name. */
void sort_entries(std::vector<entry> &v)
{
    // The kind is compared before the name, so an abstraction "zeta" comes before a class "alpha".
    // strcmp orders by byte value, which puts ASCII capitals before small letters.
    std::stable_sort(v.begin(), v.end(), [](const entry &a, const entry &b) {
        if ((a.patcher != nullptr) != (b.patcher != nullptr))
            return a.patcher != nullptr;
        return std::strcmp(a.name->name, b.name->name) < 0;
    });
}

std::string bundle_name(vekclass *c) { return std::string(class_nameget(c)->name) + EXTERNAL_SUFFIX; }

// jpatcher_filelist_lines uses this text only to measure the column width. An abstraction without
// any usable name measures as zero characters.
std::string entry_label(const entry &e)
{
    if (e.patcher) {
        symbol *f = file_name_of(e.patcher);
        return f ? f->name : "";
    }
    return bundle_name(e.cls);
}

std::string kind_label(const entry &e)
{
    if (e.patcher)
        return "Abstraction    ";
    // A class that has both methods is labelled by "dsp64". The untranslated labels are all padded
    // to 15 characters so that the names after them line up.
    messlist *dsp64 = class_mess(e.cls, VEK_SYM("dsp64")), *dsp = class_mess(e.cls, VEK_SYM("dsp"));
    return str_tr(dsp64 ? "TVA64 Object   " : dsp ? "TVA32 Object   " : "Vek Object     ");
}

/* ---- the collector ---- */

struct collector {
    // The object header has to stay the first member, because a collector pointer is also used as
    // a plain object pointer.
    object ob;
    // The path id of the destination folder. While it is 0, collector_addfile ignores what it is
    // sent.
    short folder;
};

// Null until the class is first made; collector_initclass uses it to make the class only once.
vekclass *s_collector;

// Copies one file that a collected object reported. It is reached when the usage messages are
// evaluated with "#CX" bound to the collector; the first number is not used.
void collector_addfile(collector *x, long, symbol *name, long path)
{
    if (!name || !x->folder)
        return;
    t_fourcc type = 0;
    if (!path_exists((short)path, name->name) || !fileformat_filetype(name->name, (short)path, &type, nullptr, 0, 1) ||
        !type) {
        if (std::strcmp(name->name, "<none>") != 0)
            error(str_tr("can't open %s to include"), name->name);
        return;
    }
    path_copyfile((short)path, name->name, x->folder, name->name);
}

// Lets the collector accept the other file-usage messages without acting on them.
void collector_ignore(collector *) {}

void collector_initclass()
{
    if (s_collector)
        return;
    vekclass *c = class_new("collector", (method)collector_new, nullptr, sizeof(collector), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)collector_addfile, "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, (method)collector_ignore, "addfilename", ATOM_GIMME, 0);
    class_addmethod(c, (method)collector_ignore, "addpathname", ATOM_GIMME, 0);
    class_addmethod(c, (method)collector_ignore, "copyfolder", ATOM_GIMME, 0);
    class_addmethod(c, (method)collector_ignore, "makefolder", ATOM_GIMME, 0);
    s_collector = c;
}

/* ---- moved files ---- */

/* Re-finds a box's file the way its class allows. */
void update_box_path(_jbox *b)
{
    void *o = jbox_getobject(b);
    bool called = false;
    // The box is asked first. Its object is asked only when the box has no "updatepath" method and
    // the object is not the box itself.
    if (method m = zgetfn(b, VEK_SYM("updatepath"))) {
        ((void *(*)(void *))m)(b);
        called = true;
    } else if (object_valid(o) && (void *)o != (void *)b) {
        if (method m2 = zgetfn(o, VEK_SYM("updatepath"))) {
            ((void *(*)(void *))m2)(o);
            called = true;
        }
    }
    // "box_updatepath" is sent in addition to "updatepath", not in place of it.
    method boxupdate = zgetfn(b, VEK_SYM("box_updatepath"));
    if (boxupdate)
        ((void *(*)(void *))boxupdate)(b);
    // The attribute route below is a last resort, for objects where none of these methods was
    // found.
    if (called || boxupdate || !object_valid(o))
        return;
    // The class property "file" gives the name of the attribute that holds the object's file.
    symbol *attr = class_getproperty(object_class(o), VEK_SYM("file"));
    if (!nonempty(attr))
        return;
    long ac = 0;
    atom *av = nullptr;
    // Setting the attribute to the value it already has gives the object the chance to look its
    // file up again.
    if (object_attr_getvalueof(o, attr, &ac, &av) == VEK_ERR_NONE && ac > 0)
        object_attr_setvalueof(o, attr, ac, av);
    if (av)
        sysmem_freeptr(av);
}

// Adapts jpatcher_filechanged to the four-argument form that defer_low calls.
void filechanged_later(_jpatcher *x, symbol *, long, atom *) { jpatcher_filechanged(x); }

// Called for the patchers of a tree by jpatcher_traverse. moved is a flag, not a count: it becomes
// 1 however many patchers have moved.
long updatepathids_one(_jpatcher *p, void *moved)
{
    if (jpatcher_updateobjectpaths(p)) {
        *(long *)moved = 1;
        return 1;
    }
    return 0;
}

/* ---- creation messages ---- */

bool text_class(symbol *cls)
{
    for (const char *n : {"newobj", "newex", "message", "comment", "number", "flonum"})
        if (cls == gensym(n))
            return true;
    return false;
}

/* The box entries of an old creation message: the rectangle from its first
 * numbers (a square for boxes that give one size), and for text boxes the
 * font and the text; a class with "stdargs" converts its atoms itself. */
void legacy_entries(vekclass *c, _dictionary *d, symbol *cls, long argc, atom *argv)
{
    // The converter is called with a null object because no instance exists yet; it only fills the
    // dictionary.
    if (method convert = class_method(c, VEK_SYM("stdargs"))) {
        ((void (*)(void *, _dictionary *, symbol *, long, atom *))convert)(nullptr, d, cls, argc, argv);
        return;
    }
    if (text_class(cls)) {
        jnewobj_stdargs(d, cls, argc, argv); /* "newobj" boxes wait for their object; "newex" makes it */
        return;
    }
    // The third number serves as both width and height: 30 40 15 gives a 15 by 15 square at 30,
    // 40. With fewer than three atoms no rectangle is stored.
    if (argc >= 3) {
        double size = atom_getfloat(argv + 2);
        _rect r = {atom_getfloat(argv), atom_getfloat(argv + 1), size, size};
        dictionary_appendtrect(d, VEK_SYM("patching_rect"), &r);
    }
}

/* A stand-in box at the message's position. */
void *placeholder(_jpatcher *x, symbol *cls, long argc, atom *argv)
{
    _dictionary *d = dictionary_new();
    // Missing coordinates count as 0, and the size is fixed at 100 by 20.
    _rect r = {argc > 0 ? atom_getfloat(argv) : 0, argc > 1 ? atom_getfloat(argv + 1) : 0, 100, 20};
    dictionary_appendtrect(d, VEK_SYM("patching_rect"), &r);
    void *o = jpatcher_makejuibogus(x, cls, d);
    // The dictionary still belongs to this function once the box is made, so it is freed here.
    object_free(d);
    return o;
}

// The message name arrives as s and is used as the class name, so one handler can serve many
// creation messages.
void *newinstance_msg(_jpatcher *x, symbol *s, long argc, atom *argv)
{
    return jpatcher_newinstance(x, s, argc, argv);
}

/* ---- message wrappers ---- */

/* The loader's "filename" (name, path id, format read): the file is watched from then on. */
void files_filename_msg(_jpatcher *x, const char *name, long path, long)
{
    jpatcher_filename(x, name, path);
    jpatcher_filewatch(x, name, path);
}

void *files_helpname_msg(_jpatcher *x, char *out)
{
    // out must have room for 512 bytes, the size jpatcher_helpname copies to.
    jpatcher_helpname(x, out);
    return nullptr;
}

} // namespace

VEK_BEGIN_C

void *collector_new(void)
{
    collector_initclass();
    collector *x = (collector *)object_alloc(s_collector);
    // The folder starts at 0, so a new collector copies nothing until jpatcher_collectfiles_into
    // sets its destination.
    if (x)
        x->folder = 0;
    return x;
}

// Gives the most exact name available. A negative path id is joined with the file name into a full
// path, and a positive one is looked up through the device. If that fails, the bare file name is
// returned, so a result is not always a full path.
symbol *jpatcher_getfilepath(_jpatcher *x)
{
    if (!patcher_is(x))
        return VEK_SYM("");
    short path = (short)x->p_path;
    char full[VEK_PATH_MAX];
    if (path < 0 && nonempty(x->p_filename) && path_topathname(path, x->p_filename->name, full) == 0)
        return gensym(full);
    if (path > 0) {
        // A device in a running host is asked for its own path; otherwise a device document uses
        // the folder id and file name stored with it.
        if (in_device_host(x)) {
            symbol *s = (symbol *)object_method(plugdevice(x), VEK_SYM("getpath"));
            if (nonempty(s))
                return s;
        } else if (device_document(x)) {
            symbol *file = nullptr;
            short vol = plugin_vol(x);
            if (vol && object_obex_lookupsym(x, VEK_SYM("###pluginfilename###"), &file) == VEK_ERR_NONE &&
                nonempty(file) && path_topathname(vol, file->name, full) == 0)
                return gensym(full);
        }
    }
    return nonempty(x->p_filename) ? x->p_filename : VEK_SYM("");
}

// Gives the folder, not the file. The result is empty when the path id is 0 or the folder cannot
// be resolved.
symbol *jpatcher_getpathname(_jpatcher *x)
{
    if (!patcher_is(x) || !x->p_path)
        return VEK_SYM("");
    short path = (short)x->p_path;
    if (path > 0) {
        // A positive id is not resolved as it stands: it is dropped here and replaced only by a
        // device's folder id. Without a device it stays 0 and the result is empty.
        path = 0;
        if (in_device_host(x)) {
            t_atom_long vol = 0;
            // The device is asked only once. Its answer is stored under "devicevol" and used from
            // then on, even if it is 0.
            if (object_obex_lookuplong(x, VEK_SYM("devicevol"), &vol) != VEK_ERR_NONE) {
                vol = (t_atom_long)(t_ptr_int)object_method(plugdevice(x), VEK_SYM("getvol"));
                object_obex_storelong(x, VEK_SYM("devicevol"), vol);
            }
            path = (short)vol;
        } else if (device_document(x)) {
            path = plugin_vol(x);
        }
    }
    std::string folder = folder_of(path);
    return folder.empty() ? VEK_SYM("") : gensym(folder.c_str());
}

// Keeps the present watcher when it already matches this file and folder and replaces it
// otherwise. Calling it again for the same file is therefore harmless, as
// jpatcher_updateobjectpaths does for files that have not moved.
void jpatcher_filewatch(_jpatcher *x, const char *name, long path)
{
    if (!patcher_is(x) || !name)
        return;
    symbol *file = gensym(name);
    if (object_valid(x->p_filewatcher)) {
        if (!object_method(x->p_filewatcher, VEK_SYM("matchkeyforpath"), (void *)(t_ptr_int)path, file)) {
            object_free(x->p_filewatcher);
            x->p_filewatcher = nullptr;
        }
    } else {
        // The object behind the pointer is no longer valid, so the pointer is dropped without a
        // free.
        x->p_filewatcher = nullptr;
    }
    // Only negative path ids get a new watcher. For 0 or a positive id, a watcher of another file
    // has already been freed above and none takes its place.
    if ((short)path < 0 && !x->p_filewatcher)
        x->p_filewatcher =
            (object *)object_new(VEK_SYM("nobox"), VEK_SYM("filewatcherclient"), x, (void *)(t_ptr_int)path, file);
    // Sent to a kept watcher as well as to a new one.
    if (x->p_filewatcher)
        object_method(x->p_filewatcher, VEK_SYM("start"));
}

void jpatcher_path(_jpatcher *x)
{
    outlet *out = interface_thispatcher_getoutlet2();
    if (!patcher_is(x) || !out)
        return;
    _jpatcher *top = jpatcher_get_toppatcher(x);
    // A top patcher without a file name has no folder to report, so nothing is sent.
    if (!top || !nonempty(top->p_filename))
        return;
    std::string folder = folder_of((short)top->p_path);
    if (folder.empty())
        return;
    // Makes sure the text ends in a slash, so that a file name can be appended directly: "/a/b"
    // becomes "/a/b/".
    if (folder.back() != '/')
        folder += '/';
    atom a;
    atom_setsym(&a, gensym(folder.c_str()));
    outlet_anything(out, VEK_SYM("symbol"), 1, &a);
}

// Writes the name whose help file should be opened into out, which must hold 512 bytes. The tries
// run in order: a registered help name or the patcher's own name with ".vekhelp", then the own
// name with ".help", then the class of the box.
void jpatcher_helpname(_jpatcher *x, char *out)
{
    if (!out)
        return;
    if (!patcher_is(x)) {
        out[0] = 0;
        return;
    }
    std::string result = name_text(x);
    // Written early because it is the final answer for a patcher that is in no box.
    copy_text(out, 512, result.c_str());
    if (!x->p_box)
        return;
    // Stripped again because name_text leaves the suffix on when the name comes from a title.
    std::string name = strip_patcher_suffix(result.c_str()), candidate;
    char registered[VEK_FILENAME_MAX] = "";
    // A registered help name replaces both the file tried first and the name handed back. The
    // ".help" try still uses the patcher's own name.
    if (nametab_helpname(registered, gensym(name.c_str())) && registered[0]) {
        candidate = std::string(registered) + ".vekhelp";
        result = registered;
    } else {
        candidate = name + ".vekhelp";
    }
    for (const std::string &tried : {candidate, name + ".help"}) {
        char found[VEK_PATH_MAX];
        short path = 0;
        t_fourcc type = 0;
        // The search gets a fresh, writable copy each time; it returns 0 when the file is found.
        copy_text(found, sizeof found, tried.c_str());
        if (locatefile_extended(found, &path, &type, nullptr, 0) == 0) {
            copy_text(out, 512, result.c_str());
            return;
        }
    }
    symbol *cls = object_classname(x->p_box);
    copy_text(out, 512, cls == VEK_SYM("newobj") ? "patcher" : cls->name);
}

long jpatcher_file_contains_bpatcher(const char *name)
{
    char found[VEK_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[TYPELIST_MAX];
    short n = 0;
    patcher_types(types, &n);
    // copy_text accepts a null name, so the null test can wait for the next line.
    copy_text(found, sizeof found, name);
    if (!name || locatefile_extended(found, &path, &type, types, n) != 0)
        return 0;
    _dictionary *d = nullptr;
    if (dictionary_read(found, path, &d) != VEK_ERR_NONE || !d)
        return 0;
    long result = 0;
    object *patcher = nullptr;
    long count = 0;
    atom *boxes = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("patcher"), &patcher) == VEK_ERR_NONE &&
        dictionary_getatoms((_dictionary *)patcher, VEK_SYM("boxes"), &count, &boxes) == VEK_ERR_NONE) {
        // Entries that are not boxes or not bpatchers are skipped. The first bpatcher decides the
        // answer through its "embed" value, and later ones are not looked at.
        for (long i = 0; i < count; i++) {
            object *box = nullptr;
            if (!atomisdictionary(boxes + i) ||
                dictionary_getdictionary((_dictionary *)boxes[i].a_w.w_obj, VEK_SYM("box"), &box) != VEK_ERR_NONE)
                continue;
            symbol *cls = nullptr;
            if (dictionary_getsym((_dictionary *)box, VEK_SYM("vekclass"), &cls) != VEK_ERR_NONE ||
                cls != VEK_SYM("bpatcher"))
                continue;
            // A missing "embed" entry leaves 0, so the answer is then 0.
            t_atom_long embed = 0;
            dictionary_getlong((_dictionary *)box, VEK_SYM("embed"), &embed);
            result = embed != 0;
            break;
        }
    }
    // Everything read above belongs to this dictionary, so it is freed only after result holds a
    // plain number.
    object_free(d);
    return result;
}

// Returns -1 when there is no file name to open and 0 otherwise, even if the file could not be
// loaded.
long jpatcher_openoriginal(_jpatcher *x)
{
    if (!patcher_is(x))
        return -1;
    symbol *file = nonempty(x->p_filename) ? x->p_filename : x->p_oldformatfilename;
    if (!nonempty(file))
        return -1;
    void *p = fileload(file->name, (short)x->p_path);
    // Only a loaded patcher is shown and added to the recent files; the loader may also give null
    // or something else.
    if (p && patcher_is(p)) {
        object_method(p, VEK_SYM("vis"));
        t_fourcc type = 0;
        fileformat_filetype(file->name, (short)x->p_path, &type, nullptr, 0, 1);
        vekpatcher_recent_add((char *)file->name, (short)x->p_path, type, 0);
    }
    return 0;
}

long jpatcher_openparent(_jpatcher *x)
{
    if (_jpatcher *p = patcher_is(x) ? jpatcher_get_parentpatcher(x) : nullptr)
        object_method(p, VEK_SYM("vis"));
    return 0;
}

long jpatcher_opentoppatcher(_jpatcher *x)
{
    if (_jpatcher *p = patcher_is(x) ? jpatcher_get_toppatcher(x) : nullptr)
        object_method(p, VEK_SYM("vis"));
    return 0;
}

// Follows this patcher's own file if it can be located, and otherwise lets its boxes look for
// theirs. Returns 1 only when the file turned up under another path id and a reload has been
// scheduled.
long jpatcher_updateobjectpaths(_jpatcher *x)
{
    if (!patcher_is(x))
        return 0;
    if (x->p_path && nonempty(x->p_filename)) {
        char found[VEK_PATH_MAX];
        short path = 0;
        t_fourcc type = 0;
        copy_text(found, sizeof found, x->p_filename->name);
        if (locatefile_extended(found, &path, &type, nullptr, 0) == 0) {
            short old = (short)x->p_path;
            // Adopts the location even when it is unchanged, which also points the watcher at the
            // right file.
            files_filename_msg(x, found, path, 0);
            if (path != 0x7FFF && path != old) {
                // The reload replaces the patcher, so it is put off until later:
                // jpatcher_updatepathids may be in the middle of walking the tree.
                defer_low(x, (method)filechanged_later, nullptr, 0, nullptr);
                return 1;
            }
            return 0;
        }
    }
    // The boxes are copied to a vector first because an update may change the patcher's own list.
    // Each one is tested again before use, since an earlier update may have freed it.
    std::vector<_jbox *> boxes;
    for (long i = 0, n = linklist_getsize(x->p_boxes); i < n; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i))
            boxes.push_back(b);
    for (_jbox *b : boxes)
        if (object_valid(b))
            update_box_path(b);
    return 0;
}

long jpatcher_updatepathids(_jpatcher *x)
{
    long moved = 0, stopped = 0;
    jpatcher_traverse(x, updatepathids_one, &moved, &stopped);
    return moved;
}

void jpatcher_filechanged(_jpatcher *x)
{
    if (!patcher_is(x) || jpatcher_is_in_vektilde(x))
        return;
    // Only a patcher held by a box or by an associated object can be reloaded this way; for others
    // a changed file has no effect.
    if (!x->p_box && !object_valid(x->p_assoc))
        return;
    /* the reload replaces this patcher: nothing of it is read afterwards */
    _jpatcher *top = jpatcher_get_toppatcher(x);
    void *loader = x->p_box ? (void *)x->p_box : (void *)x->p_assoc;
    jpatcher_pupdate(x, loader);
    // x may itself be the top patcher, so the reload can have replaced that one too.
    if (!patcher_is(top))
        return;
    // Cleared before the notification, so whoever reacts to "pupdate" does not meet the old list.
    jpatcher_cleardependencylist(top);
    object_notify(top, VEK_SYM("pupdate"), nullptr);
}

void jpatcher_listfiles(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    object *editor = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("jed"), x, nullptr);
    if (!editor)
        return;
    std::string name = name_text(x);
    char line[2048];
    std::snprintf(line, sizeof line, str_tr("File List (%s)"), name.c_str());
    // gensym keeps its own copy of the text, so line can be reused for the heading below.
    object_attr_setsym(editor, VEK_SYM("title"), gensym(line));
    std::snprintf(line, sizeof line, str_tr("Externals and subpatcher files for %s:\n"), name.c_str());
    object_method(editor, VEK_SYM("inserttext"), line, VEK_SYM("utf-8"));
    for (const std::string &text : jpatcher_filelist_lines(x))
        object_method(editor, VEK_SYM("inserttext"), (void *)text.c_str(), VEK_SYM("utf-8"));
    // Done after the last insert, so that the generated text does not count as unsaved work.
    object_attr_setchar(editor, VEK_SYM("dirty"), 0);
}

t_vek_err jpatcher_collectfiles(_jpatcher *x)
{
    if (!patcher_is(x))
        return VEK_ERR_GENERIC;
    _jpatcher *top = jpatcher_get_toppatcher(x);
    // Files are collected by copying them from disk, so a changed top patcher is asked to save
    // first.
    if (jpatcher_get_dirty(top))
        if (void *view = jpatcher_getfirstview(top))
            object_method(view, VEK_SYM("windsave"));
    short folder = 0;
    // No folder chosen counts as a normal end, not as an error.
    if (interface_getfolder(&folder) != 0 || !folder)
        return VEK_ERR_NONE;
    return jpatcher_collectfiles_into(x, folder);
}

// Makes one prototype for each class name and keeps it with the patcher, so later calls get the
// same object. Null means the patcher has no valid "defaults" object or that object made no
// prototype.
void *jpatcher_getoverriddenprototype(_jpatcher *x, symbol *classname)
{
    void *defaults = nullptr;
    if (!patcher_is(x) || !classname || object_obex_lookup(x, VEK_SYM("defaults"), &defaults) != VEK_ERR_NONE ||
        !object_valid(defaults))
        return nullptr;
    symbol *key = VEK_SYM("overriddenprototypes");
    void *cache = nullptr;
    if (object_obex_lookup(x, key, &cache) != VEK_ERR_NONE || !cache) {
        cache = hashtab_new(0);
        hashtab_readonly((_hashtab *)cache, 1);
        object_obex_store(x, key, cache);
    }
    void *proto = nullptr;
    if (hashtab_lookup((_hashtab *)cache, classname, &proto) == VEK_ERR_NONE && proto)
        return proto;
    proto = object_method(defaults, VEK_SYM("createoverriddenprototype"), classname);
    // A failure is not stored, so the next call asks the defaults object again.
    if (!proto)
        return nullptr;
    // Stored as a reference, so freeing the prototype does not free the patcher it points to.
    dictionary_appendobject_flags((_dictionary *)proto, VEK_SYM("#P"), (object *)x, DICTIONARY_FLAG_REFERENCE);
    hashtab_store((_hashtab *)cache, classname, (object *)proto);
    return proto;
}

// Builds the atom list for a new box: the patcher, an inserted word if needed, then the message's
// atoms. "user com 10 20" turns *cls into "comment" and gives four atoms: x, twobytecomment, 10,
// 20. On success the caller must free *outv; on -1 the outputs are 0 and null, though *cls may
// already have changed.
long jpatcher_newinstance_prepareargs(_jpatcher *x, symbol **cls, long argc, atom *argv, long *outc, atom **outv)
{
    *outc = 0;
    *outv = nullptr;
    if (!patcher_is(x) || !cls || !*cls)
        return -1;
    bool twobyte = false;
    if (*cls == VEK_SYM("user")) {
        if (argc < 1 || argv[0].a_type != ATOM_SYM)
            return -1;
        *cls = argv[0].a_w.w_sym;
        argc--, argv++;
        if (*cls == VEK_SYM("com")) {
            *cls = VEK_SYM("comment");
            twobyte = true;
        }
    }
    if (*cls == VEK_SYM("preset")) {
        // While a "vpreset" object is bound to "#X", a "preset" message creates no box.
        void *collecting = VEK_SYM("#X")->thing;
        if (collecting && object_valid(collecting) && object_classname(collecting) == VEK_SYM("vpreset"))
            return -1;
    }
    if (*cls == VEK_SYM("vpicture"))
        *cls = VEK_SYM("fpic");
    long n = argc + 1 + (twobyte ? 1 : 0);
    atom *v = (atom *)sysmem_newptr(sizeof(atom) * n);
    atom_setobj(v, x);
    if (twobyte)
        atom_setsym(v + 1, VEK_SYM("twobytecomment"));
    // The atoms are aligned to the end of the list, whether or not a word was inserted. With argc
    // 2 and n 4 they go to places 2 and 3.
    for (long i = 0; i < argc; i++)
        v[n - argc + i] = argv[i];
    *outc = n;
    *outv = v;
    return 0;
}

/* Whether old creation atoms (x, y, width, font, then the text) name "p" or "patcher". */
static bool holds_subpatcher_text(long argc, const atom *argv)
{
    // Only the first symbol decides: 10 20 60 9 p demo gives true, while 10 20 60 9 print p gives
    // false.
    for (long i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_SYM)
            return argv[i].a_w.w_sym == VEK_SYM("p") || argv[i].a_w.w_sym == VEK_SYM("patcher");
    return false;
}

// Makes the box for an old creation message and falls back to a placeholder if that fails. "#P"
// and the default path are changed while it works, so any return added between here and the end
// has to restore both and free v and d.
void *jpatcher_newinstance(_jpatcher *x, symbol *cls, long argc, atom *argv)
{
    long n = 0;
    atom *v = nullptr;
    symbol *original = cls;
    if (jpatcher_newinstance_prepareargs(x, &cls, argc, argv, &n, &v) != 0)
        return nullptr;
    symbol *P = VEK_SYM("#P");
    // While the object is being made, "#P" leads to this patcher, and files are looked for from
    // the patcher's folder.
    void *savedP = P->thing;
    short savedpath = path_getdefault();
    P->thing = x;
    if (x->p_path)
        path_setdefault((short)x->p_path, 0);

    /* the message's own atoms: those after the patcher and any inserted word */
    long own = original == VEK_SYM("user") && argc > 0 ? argc - 1 : argc;
    atom *ownv = v + (n - own);
    symbol *ns = x->p_classnamespace ? x->p_classnamespace : VEK_SYM("box");
    vekclass *c = class_findbyname_casefree(ns, cls);
    _dictionary *d = nullptr;
    // A class that is not a box but can be wrapped is made as a "stdbox", which learns the class
    // to hold from "realclass".
    bool wrapped = c && !class_is_box(c) && jstdbox_wraps(c);
    if (c && (class_is_box(c) || wrapped)) {
        cls = class_nameget(c);
        d = dictionary_new();
        patcher_dictionary_readonly(d);
        // Marked so that the patcher is not freed along with the dictionary.
        dictionary_appendobject_flags(d, VEK_SYM("#P"), (object *)x, DICTIONARY_FLAG_NOFREE);
        // Outside "user", the original message name is passed on, because cls may by now be the
        // registered class name and text_class tells boxes apart by message name.
        legacy_entries(c, d, original == VEK_SYM("user") ? cls : original, own, ownv);
        if (wrapped)
            dictionary_appendsym(d, VEK_SYM("realclass"), cls);
        // The dictionary takes the place of the patcher at the front. The message's own atoms stay
        // where they are, since the placeholder may still need them.
        atom_setobj(v, d);
        /* box classes here read their settings from the dictionary only */
        n = 1;
    }
    if (original == VEK_SYM("newobj") && g_vek_newest && object_valid(g_vek_newest) &&
        (jbox_is(g_vek_newest) || jpatcher_getjboxfromobj(x, g_vek_newest))) {
        /* an old "newobj" box adopts the object made just before it; one that
         * a box already holds (or a box itself) would then be freed twice */
        g_vek_newest = nullptr;
    }
    if (original == VEK_SYM("newobj") && !g_vek_newest && holds_subpatcher_text(own, ownv)) {
        /* the block written before a "p" box is the patcher it holds */
        _jpatcher *done = jpatcher_lastcompleted();
        // x itself, or a patcher that already has a box, must not be adopted.
        if (patcher_is(done) && done != x && !jpatcher_get_box(done))
            g_vek_newest = (object *)done;
    }
    void *o = wrapped ? object_new_typed(VEK_SYM("nobox"), VEK_SYM("stdbox"), 1, v)
                      : object_new_typed_flags(ns, cls, n, v, 1);
    // Only a box can live in the patcher, so anything else is freed and a placeholder takes its
    // place.
    if (o && !jbox_is(o)) {
        object_free(o);
        o = nullptr;
    }
    if (!o)
        o = placeholder(x, cls, own, ownv);
    if (o) {
        jpatcher_offsetobject(x, (_jbox *)o);
        x->p_lastcreated = (object *)o;
        // The log may already end with this object, and it should not be logged twice in a row.
        if (x->p_newobjlog && linklist_last(x->p_newobjlog, nullptr) != o)
            linklist_append(x->p_newobjlog, o);
        if (x->p_hiddencreation)
            jbox_set_hidden((_jbox *)o, 1);
    }
    if (d) {
        // The patcher is taken out of the dictionary before the dictionary is freed.
        dictionary_chuckentry(d, VEK_SYM("#P"));
        object_free(d);
    }
    // Freed only now because ownv points into this block and the placeholder may have read from
    // it.
    sysmem_freeptr(v);
    P->thing = savedP;
    path_setdefault(savedpath, 0);
    return o;
}

VEK_END_C

/* ---- shared with the tests and the message group ---- */

std::vector<std::string> jpatcher_filelist_lines(_jpatcher *x)
{
    gathering g;
    gather_patcher(x, g, 0);
    sort_entries(g.entries);
    // The width has to be known before the first line is built, so the entries are gone through
    // twice.
    size_t longest = 0;
    for (const entry &e : g.entries)
        longest = std::max(longest, entry_label(e).size());
    std::vector<std::string> lines;
    for (const entry &e : g.entries) {
        std::string text = kind_label(e) + (e.patcher ? e.name->name : bundle_name(e.cls));
        // The last column starts after the longest label plus 19: 15 characters for the kind and a
        // gap of 4. A longest label of 20 puts it at character 39.
        if (text.size() < longest + 19)
            text.append(longest + 19 - text.size(), ' ');
        // An abstraction shows its file path, a class only the folder it was loaded from.
        text += e.patcher ? jpatcher_getfilepath(e.patcher)->name : folder_of(class_getpath(e.cls));
        lines.push_back(text + "\n");
    }
    return lines;
}

t_vek_err jpatcher_collectfiles_into(_jpatcher *x, short folder)
{
    if (!patcher_is(x) || !folder)
        return VEK_ERR_GENERIC;
    // Collecting covers the whole tree from the top patcher, even when x is a subpatcher.
    _jpatcher *top = jpatcher_get_toppatcher(x);
    gathering g;
    gather_patcher(top, g, 0);
    // Gathering lists only what sits in boxes, so the top patcher is added by hand.
    g.entries.push_back({top->p_name, top, nullptr});
    for (const entry &e : g.entries) {
        if (e.cls) {
            std::string bundle = bundle_name(e.cls);
            path_copyfile(class_getpath(e.cls), bundle.c_str(), folder, bundle.c_str());
        } else if (symbol *file = file_name_of(e.patcher)) {
            path_copyfile((short)e.patcher->p_path, file->name, folder, file->name);
        } else {
            // A patcher without any usable name is reported, and collecting goes on with the rest.
            object_error((object *)e.patcher, "%s", str_tr("Could not collect a patcher (it might be unsaved)"));
        }
    }

    binbuf *usage = binbuf_new();
    // The objects are listed before any of them is called, because "fileusage" runs code of their
    // own that could change the boxes. Each is tested again just before its call.
    std::vector<void *> objects;
    struct walker {
        static long visit(_jpatcher *p, void *arg)
        {
            std::vector<void *> *v = (std::vector<void *> *)arg;
            for (long i = 0, n = linklist_getsize(p->p_boxes); i < n; i++)
                if (_jbox *b = (_jbox *)linklist_getindex(p->p_boxes, i))
                    v->push_back(jbox_getobject(b));
            return 0;
        }
    };
    long stopped = 0;
    jpatcher_traverse(top, walker::visit, &objects, &stopped);
    // Patchers are passed over here because their files were handled by the entries above.
    for (void *o : objects)
        if (object_valid(o) && !patcher_is(o))
            if (method m = zgetfn(o, VEK_SYM("fileusage")))
                ((void *(*)(void *, void *))m)(o, usage);

    collector *c = (collector *)collector_new();
    symbol *CX = VEK_SYM("#CX");
    void *saved = CX->thing;
    // The usage messages find the collector through this symbol, so it is bound, and the folder
    // set, before they are evaluated.
    CX->thing = c;
    c->folder = folder;
    binbuf_eval(usage, 0, nullptr, nullptr);
    // The former binding comes back before the collector is freed, so "#CX" never points to a
    // freed object.
    CX->thing = saved;
    object_free(c);
    freeobject((object *)usage);
    post("%s", str_tr("Collect Externals and Subpatchers complete"));
    return VEK_ERR_NONE;
}

void jpatcher_files_messages(vekclass *c)
{
    // ATOM_CANT marks methods that take plain C arguments and so cannot be sent as typed messages.
    class_addmethod(c, (method)files_filename_msg, "filename", ATOM_CANT, 0);
    class_addmethod(c, (method)files_helpname_msg, "helpname", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_path, "path", 0);
    class_addmethod(c, (method)jpatcher_openoriginal, "openoriginal", 0);
    class_addmethod(c, (method)jpatcher_openparent, "openparent", 0);
    class_addmethod(c, (method)jpatcher_opentoppatcher, "opentoppatcher", 0);
    class_addmethod(c, (method)jpatcher_updatepathids, "updatepathids", 0);
    class_addmethod(c, (method)jpatcher_filechanged, "filechanged", 0);
    class_addmethod(c, (method)jpatcher_listfiles, "listfiles", 0);
    class_addmethod(c, (method)jpatcher_getoverriddenprototype, "getoverriddenprototype", ATOM_CANT, 0);
    // These old box messages share one handler, which takes the class from the message name.
    // "user" instead carries the class as its first atom.
    for (const char *m : {"button", "toggle", "slider", "message", "newobj", "newex", "comment", "number", "flonum",
                          "inlet", "outlet", "user", "bpatcher", "vpicture", "preset"})
        class_addmethod(c, (method)newinstance_msg, m, ATOM_GIMME, 0);
    // The runtime target does not get the "collectfiles" message, and the collector class is not
    // made up front there.
    if (!patcher_target_runtime()) {
        class_addmethod(c, (method)jpatcher_collectfiles, "collectfiles", 0);
        collector_initclass();
    }
}
