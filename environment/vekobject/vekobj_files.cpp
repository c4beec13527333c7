/* File, path, name-table and named-document messages of the vek object.
 * Most forward to the file layer and the kernel's name tables; the file
 * layer's own handlers are adopted from its tables as they are.
 *
 * Named documents: "openfile" binds the loaded document to its name until
 * "closefile"; "openfilefront" keeps front name -> document in a table
 * that the vek object cleans up when the document says "free". Both open
 * on the main thread. */
#include "environment/shell/dropload.h"
#include "environment/vekobject/vekobj_private.h"
#include "kernel/services.h"
#include "patcher/jnewobj.h"

#include <cstdio>
#include <cstring>

char g_vek_setdlgtofilepath = 1;

namespace {

using namespace vekmsg;

_hashtab *s_openfronts = nullptr; /* main thread only */

void m_pathtest(X *, symbol *name, t_atom_long) { path_test(name ? name->name : nullptr); }
void *m_appsupport_path(X *) { return (void *)(t_ptr_int)path_getsupportpath(); }
void m_getenablepathcache(X *, symbol *r) { vek_reply_int(r, g_vek_enablepathcache); }
void m_sortpatcherdictonsave(X *, t_atom_long v) { g_vek_sort_patcher_dict_on_save = v != 0; }
void m_setdlgtofilepath(X *, t_atom_long v) { g_vek_setdlgtofilepath = v != 0; }
void m_getsetdlgtofilepath(X *, symbol *r) { vek_reply_int(r, g_vek_setdlgtofilepath); }
void m_addfiletosearchpath(X *, symbol *name) { path_addfile(name->name); }
void m_removefilefromsearchpath(X *, symbol *name) { path_removefile(name->name); }

void m_objectfile(X *, symbol *objectname, symbol *filename, symbol *helpname, symbol *)
{
    nametab_add(objectname, filename, helpname, 0);
}

/* A missing third symbol arrives as the empty one: the class name is added. */
void m_oblist(X *, symbol *category, symbol *classname, symbol *s)
{
    finder_symaddclass(category, classname, s && *s->name ? s : nullptr);
}

void m_classnamehelpcategory(X *, symbol *classname, symbol *category)
{
    nametab_defineclassnamehelpcategory(classname, category);
}

template <long Kind> void m_helpcategory(X *, symbol *key, symbol *category)
{
    nametab_definehelpcategory(Kind, key, category);
}

/* The third symbol, the topic's title, is not kept. */
void m_categoryhelp(X *, symbol *category, symbol *helpname, symbol *)
{
    nametab_definehelpnameforcategory(category, helpname);
}

template <long Map> void m_fontmap(X *, symbol *from, symbol *to) { fontmap_set(Map, from, to); }

void m_definesubstitution(X *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM)
        substitute_set(atom_getsym(argv), argc - 1, argv + 1);
}

void m_midi(X *, symbol *, long argc, atom *argv)
{
    void *sm = VEK_SYM("#SM")->thing;
    if (argc >= 1 && atom_gettype(argv) == ATOM_SYM && sm && object_valid(sm))
        typedmess(sm, atom_getsym(argv), argc - 1, argv + 1);
}

/* ---- named documents ---- */

/* Loads a document by name and binds it; the worker of "openfile" and
 * "openfilefront", always on the main thread. */
void doopenfile(X *, symbol *name, long argc, atom *argv)
{
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return;
    }
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    char file[VEK_PATH_MAX];
    std::strncpy(file, atom_getsym(argv)->name, sizeof file - 1);
    file[sizeof file - 1] = 0;
    short path = argc > 1 ? (short)atom_getlong(argv + 1) : 0;
    if (path == 0) {
        const t_fourcc types[] = {VEK_FOURCC('v', 'e', 'k', 'b'), VEK_FOURCC('T', 'E', 'X', 'T'),
                                  VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('m', 'P', 'r', 'j'),
                                  VEK_FOURCC('m', 'Z', 'i', 'p'), VEK_FOURCC('v', 'L', 's', 'n')};
        t_fourcc outtype = 0;
        if (locatefile_extended(file, &path, &outtype, types, 6) != 0) {
            error("openfile: %s: file not found", atom_getsym(argv)->name);
            return;
        }
    }
    if (dropload_openlesson(file, path))
        return;
    void *o = fileload(file, path);
    if (!o || !object_valid(o))
        return;
    if (method front = zgetfn(o, VEK_SYM("front")))
        ((void (*)(void *))front)(o);
    name->thing = o;
}

void open_args(symbol *filename, t_atom_long path, atom *args)
{
    atom_setsym(args, filename);
    atom_setlong(args + 1, path);
}

void m_openfile(X *x, symbol *name, symbol *filename, t_atom_long path)
{
    atom args[2];
    open_args(filename, path, args);
    defer(x, M(doopenfile), name, 2, args);
}

void m_openfilefront(X *x, symbol *name, symbol *filename, t_atom_long path)
{
    void *open = nullptr;
    if (s_openfronts && hashtab_lookup(s_openfronts, name, &open) == VEK_ERR_NONE && open) {
        typedmess(open, VEK_SYM("vis"), 0, nullptr);
        return;
    }
    if (!s_openfronts) {
        s_openfronts = hashtab_new(0);
        hashtab_flags(s_openfronts, HASHTAB_FLAG_REFERENCE);
    }
    atom args[2];
    open_args(filename, path, args);
    defer(x, M(doopenfile), name, 2, args);
    void *o = name->thing;
    if (!o || !object_valid(o))
        return;
    hashtab_store(s_openfronts, name, o);
    object_addattr_format(o, "openfrontname", VEK_SYM("symbol"), ATTR_SET_OPAQUE_USER, "s", name);
    if (object_attach_byptr(x, o) != VEK_ERR_NONE) {
        object_register(VEK_SYM("nobox"), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
    name->thing = nullptr;
}

void m_closefile(X *, symbol *name)
{
    void *o = name->thing;
    if (!o || !object_valid(o) || !ispatcher(o)) {
        error("closefile: no patcher associated with %s", name->name);
        return;
    }
    typedmess(o, VEK_SYM("clean"), 0, nullptr);
    defer_low(o, M(freeobject), nullptr, 0, nullptr);
    name->thing = nullptr;
}

/* ---- deep links ---- */

/* A patcher named by a deep link opens under the one front name "openfile",
 * so a second link to a patcher brings the open one forward. */
void deeplink_patcher(X *x, symbol *path)
{
    char name[VEK_PATH_MAX];
    std::strncpy(name, path->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    short folder = 0;
    t_fourcc outtype = 0;
    if (locatefile_extended(name, &folder, &outtype, nullptr, 0) != 0) {
        object_warn(nullptr, "couldn't handle URL, couldn't find file \"%s\"", path->name);
        return;
    }
    m_openfilefront(x, VEK_SYM("openfile"), gensym(name), folder);
}

void m_deeplink(X *x, symbol *domain, symbol *path)
{
    if (!domain || !path)
        return;
    if (domain == VEK_SYM("patcher")) {
        deeplink_patcher(x, path);
    } else if (domain == VEK_SYM("reference")) {
        atom a;
        atom_setsym(&a, path);
        if (zgetfn(x, VEK_SYM("showdoc")))
            typedmess(x, VEK_SYM("showdoc"), 1, &a);
        else
            veklogger_log(nullptr, VEKLOG_INFO, "deeplink: no documentation browser for %s", path->name);
    } else if (domain == VEK_SYM("packagemanager")) {
        veklogger_log(nullptr, VEKLOG_INFO, "deeplink: no package manager for %s", path->name);
    } else {
        object_warn(nullptr, "couldn't handle URL, unrecognized domain \"%s\"", domain->name);
    }
}

/* A class's reference page: "%s.vekref.xml" on the search path, shown by
 * the documentation browser ("showdoc"). */
void htmlref_deferred(X *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const char *classname = atom_getsym(argv)->name;
    char name[VEK_PATH_MAX];
    if (std::snprintf(name, sizeof name, "%s.vekref.xml", classname) >= (int)sizeof name)
        return;
    short folder = 0;
    t_fourcc type = 0;
    char native[VEK_PATH_MAX];
    if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0 ||
        path_toabsolutesystempath(folder, name, native) != 0) {
        post("Vek could not locate %s.vekref.xml", classname);
        post("Please make sure that the xml object ");
        post("reference is in the Vek search path.");
        return;
    }
    atom a;
    atom_setsym(&a, gensym(native));
    if (zgetfn(x, VEK_SYM("showdoc")))
        typedmess(x, VEK_SYM("showdoc"), 1, &a);
}

void m_htmlref(X *x, symbol *s, long argc, atom *argv) { defer_medium(x, M(htmlref_deferred), s, argc, argv); }

const vek_message kFiles[] = {
    {"htmlref", M(m_htmlref), {G}, true},
    {"html_ref", M(m_htmlref), {G}, true},
    {"deeplink", M(m_deeplink), {C}, true},
    {"pathtest", M(m_pathtest), {DY, DL}, true},
    {"appsupport_path", M(m_appsupport_path), {C}, true},
    {"updatepath", M(m_ignore), {Y}, true},
    {"enablepathcache", M(m_ignore), {L}, true},
    {"setencrypt", M(m_ignore), {Y, DY}, true},
    {"exportobjects", M(m_ignore), {DY}, true},
    {"fontinfomake", M(m_ignore), {Y}, true},
    {"fontinfomakecode", M(m_ignore), {Y}, true},
    {"getenablepathcache", M(m_getenablepathcache), {Y}, true},
    {"sortpatcherdictonsave", M(m_sortpatcherdictonsave), {L}, true},
    {"setdlgtofilepath", M(m_setdlgtofilepath), {L}, true},
    {"getsetdlgtofilepath", M(m_getsetdlgtofilepath), {Y}, true},
    {"addfiletosearchpath", M(m_addfiletosearchpath), {Y}, true},
    {"removefilefromsearchpath", M(m_removefilefromsearchpath), {Y}, true},
    {"objectfile", M(m_objectfile), {Y, Y, DY, DY}, true},
    {"oblist", M(m_oblist), {Y, Y, DY}, true},
    {"classnamehelpcategory", M(m_classnamehelpcategory), {Y, Y}, true},
    {"texthelpcategory", M(m_helpcategory<NAMETAB_HELP_TEXT>), {Y, Y}, true},
    {"taghelpcategory", M(m_helpcategory<NAMETAB_HELP_TAG>), {Y, Y}, true},
    {"generalhelpcategory", M(m_helpcategory<NAMETAB_HELP_GENERAL>), {Y, Y}, true},
    {"categoryhelp", M(m_categoryhelp), {Y, Y, DY}, true},
    {"fontmap", M(m_fontmap<FONTMAP_LOAD>), {Y, Y}, true},
    {"genericfontmap", M(m_fontmap<FONTMAP_GENERIC>), {Y, Y}, true},
    {"savefontmap", M(m_fontmap<FONTMAP_SAVE>), {Y, Y}, true},
    {"genericsavefontmap", M(m_fontmap<FONTMAP_GENERICSAVE>), {Y, Y}, true},
    {"definesubstitution", M(m_definesubstitution), {G}, true},
    {"midi", M(m_midi), {G}, true},
    {"openfile", M(m_openfile), {Y, Y, DL}, true},
    {"openfilefront", M(m_openfilefront), {Y, Y, DL}, true},
    {"closefile", M(m_closefile), {Y}, true},
    {nullptr, nullptr, {}, false},
};

} // namespace

const vek_message *vek_files_messages(void) { return kFiles; }

void *vek_openfront(symbol *name)
{
    void *found = nullptr;
    if (s_openfronts && name)
        hashtab_lookup(s_openfronts, name, &found);
    return found;
}

void vek_files_adopt(vekclass *c)
{
    vek_adopt(c, path_vekmessages(), true);
    vek_adopt(c, fileformat_vekmessages(), true);
}

void vek_files_notify(t_vekobj *x, symbol *msg, void *sender, void *)
{
    if (msg != VEK_SYM("free") || !s_openfronts || !sender || !object_attr_get(sender, VEK_SYM("openfrontname")))
        return;
    symbol *name = object_attr_getsym(sender, VEK_SYM("openfrontname"));
    if (name)
        hashtab_chuckkey(s_openfronts, name);
    object_detach_byptr(x, sender);
}
