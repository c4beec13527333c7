/* The "nobox" class "project": its attributes, its messages, making and
 * freeing a project, and its notifications from the documents it opened.
 *
 * While a project is being made (and its file read as part of that) it is
 * the object of an open event context, so that patchers opened meanwhile
 * look their files up through it. A project's C++ containers are owned by
 * the record and freed in project_free, after every item. */
#include "environment/projects/project_internal.h"
#include "kernel/files/path.h"

#include <cstdlib>
#include <cstring>

namespace {

// Builds the project class on first demand and then serves each project through its attribute
// accessors, its messages and its constructor and destructor. The attribute tables pair record
// fields with setters, which store a value and then bring the organizer, the dependency items or
// the project view into line with it. Construction runs in a fixed order: refuse a bad name or
// folder, fill in defaults, load, then build the path cache. A document's free notification counts
// down the open items, and the last one queues the freeing of the project. This pointer is set
// once the class is complete, so it also tells project_init that there is nothing left to do.
vekclass *s_project_class = nullptr;

#define PFIELD(f) offsetof(t_project, f)

/* ---- attribute accessors ---- */

t_vek_err set_onoff(t_project *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av)
        return 0;
    char v = atom_getlong(av) ? 1 : 0;
    symbol *name = attr_getname(attr);
    if (name == VEK_SYM("autoorganize")) {
        // The field is stored first because project_organize_setup gets only the project and must
        // find the new value in it. The 0 marks a change on an existing project; the constructor
        // passes 1.
        x->autoorganize = v;
        project_organize_setup(x, 0);
    }
    else if (name == VEK_SYM("hideprojectwindow"))
        x->hideprojectwindow = v;
    else if (name == VEK_SYM("autolocalize"))
        x->autolocalize = v;
    else if (name == VEK_SYM("readonly"))
        x->readonly = v;
    else if (name == VEK_SYM("includepackages"))
        x->includepackages = v;
    return 0;
}

// Gives 1 for items whose explicit_ is zero and 0 for the explicit ones, so the two kinds can be
// told apart while the items are walked.
long showdeps_implicit(t_project *, dataspec *item, long, void *) { return item->explicit_ ? 0 : 1; }

t_vek_err set_showdependencies(t_project *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return 0;
    if (atom_getlong(av)) {
        // Switching on what is already on ends here and spares the walk over the items. Switching
        // off has no such shortcut and walks them even if the field was 0 before.
        if (x->showdependencies)
            return 0;
        x->showdependencies = 1;
    } else {
        x->showdependencies = 0;
    }
    project_iterate_specs(x, showdeps_implicit, nullptr);
    return 0;
}

t_vek_err set_browsertext(t_project *x, void *, long ac, atom *av)
{
    // Unlike the neighbouring setters, a call without atoms is not ignored: it clears the
    // annotation to the empty symbol.
    x->browsertext = ac > 0 && av ? atom_getsym(av) : _sym->s_nothing;
    return 0;
}

t_vek_err set_view(t_project *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // Every attribute other than sortmode lands in viewmode, so a third attribute sharing this
    // setter needs a branch of its own. The view is told to refresh only while one exists.
    if (attr_getname(attr) == VEK_SYM("sortmode"))
        x->sortmode = atom_getlong(av);
    else
        x->viewmode = atom_getlong(av) ? 1 : 0;
    if (x->projectview)
        object_method(x->projectview, VEK_SYM("refresh"));
    return 0;
}

t_vek_err get_filepath(t_project *x, void *, long *ac, atom **av)
{
    short folder = project_getprojectfolder_impl(x, 1);
    char full[VEK_PATH_MAX];
    // Only a negative folder id is taken as a real folder. For 0, a positive id or a failed
    // conversion the caller still receives a valid atom, the empty symbol, together with the error
    // result -1.
    if (folder < 0 && path_topathname(folder, project_filename(x).c_str(), full) == 0)
        return atom_answer_sym(ac, av, gensym(full));
    atom_answer_sym(ac, av, _sym->s_nothing);
    return -1;
}

// The order is a contract with the tvkdtype enumvals: position i here is menu entry i + 1, and
// entry 0 means no type. The third code, at position 2, therefore reads as 3, which is
// "Instrument". Reordering one list without the other changes the meaning of the menu.
const t_fourcc kDeviceTypes[] = {VEK_FOURCC('a', 'a', 'a', 'a'), VEK_FOURCC('m', 'm', 'm', 'm'),
                                 VEK_FOURCC('i', 'i', 'i', 'i'), VEK_FOURCC('n', 'a', 'g', 'g'),
                                 VEK_FOURCC('n', 'a', 't', 't')};

t_vek_err get_tvkdtype(t_project *x, void *, long *ac, atom **av)
{
    // A code that is not in the table leaves the index at 0, which shows as "None".
    long index = 0;
    for (long i = 0; i < 5; i++)
        if (x->tvkdtype == kDeviceTypes[i])
            index = i + 1;
    return atom_answer_long(ac, av, index);
}

t_vek_err set_tvkdtype(t_project *x, void *, long ac, atom *av)
{
    if (ac == 1 && av) {
        t_atom_long i = atom_getlong(av);
        // The menu index is turned back into a code: 1 gives the first table entry, 5 the last,
        // and 0 or anything outside 1 to 5 clears the type.
        x->tvkdtype = i >= 1 && i <= 5 ? kDeviceTypes[i - 1] : 0;
    }
    return 0;
}

t_vek_err get_pluginvol(t_project *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->pluginvol); }

t_vek_err set_pluginvol(t_project *x, void *, long ac, atom *av)
{
    if (ac > 0 && av)
        x->pluginvol = (short)atom_getlong(av);
    return 0;
}

t_vek_err set_devpathtype(t_project *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // The type has to be in place before the current devpath is set again, so that the path is
    // handled under the new type. The touch follows because devpath is changed here without going
    // through its own attribute.
    project_apply_devpathtype(x, atom_getlong(av));
    project_set_devpath(x, x->devpath, 1);
    object_attr_touch(x, VEK_SYM("devpath"));
    return 0;
}

t_vek_err set_devpath(t_project *x, void *, long ac, atom *av)
{
    // A call without atoms passes a null path on, leaving it to project_set_devpath to deal with
    // the missing value.
    project_set_devpath(x, ac > 0 && av ? atom_getsym(av) : nullptr, 1);
    return 0;
}

struct attrdef {
    const char *name, *type;
    long flags;
    // Minus one is the marker because 0 is a valid field offset.
    long offset; /* -1: accessors only */
    method get, set;
    const char *style, *label;
};

// Style and label are optional, but the category is added in every case, even for attributes that
// have neither. Labels and categories go through the translating gensym_tr, while the style is a
// fixed keyword and must not be translated.
void settings(vekclass *c, const attrdef &a, const char *category)
{
    if (a.style) {
        atom st;
        atom_setsym(&st, gensym(a.style));
        class_attr_addattr_atoms(c, a.name, "style", VEK_SYM("symbol"), 0, 1, &st);
    }
    if (a.label) {
        atom l;
        atom_setsym(&l, gensym_tr(a.label));
        class_attr_addattr_atoms(c, a.name, "label", VEK_SYM("symbol"), 0, 1, &l);
    }
    atom cat;
    atom_setsym(&cat, gensym_tr(category));
    class_attr_addattr_atoms(c, a.name, "category", VEK_SYM("symbol"), 0, 1, &cat);
}

void enumvals(vekclass *c, const char *name, std::initializer_list<const char *> texts)
{
    std::vector<atom> av(texts.size());
    size_t i = 0;
    for (const char *t : texts)
        atom_setsym(&av[i++], gensym_tr(t));
    class_attr_addattr_atoms(c, name, "enumvals", VEK_SYM("symbol"), 0, (long)av.size(), av.data());
}

// The value is given as text and parsed as a long, which is how "-1" and "-2" become the order
// numbers of the development path attributes.
void flag_setting(vekclass *c, const char *name, const char *setting, const char *value)
{
    class_attr_addattr_parse(c, name, setting, VEK_SYM("long"), 0, value);
}

void declare_attributes(vekclass *c)
{
    const attrdef project_attrs[] = {
        {"autoorganize", "char", 0, PFIELD(autoorganize), nullptr, (method)set_onoff, "onoff",
         "Keep Project Folder Organized"},
        {"hideprojectwindow", "char", 0, PFIELD(hideprojectwindow), nullptr, (method)set_onoff, "onoff",
         "Hide Project Window After Opening"},
        {"showdependencies", "char", 0, PFIELD(showdependencies), nullptr, (method)set_showdependencies, "onoff",
         "Show Patcher Dependencies"},
        {"autolocalize", "char", 0, PFIELD(autolocalize), nullptr, (method)set_onoff, "onoff",
         "Always Localize Project Items"},
        {"browsertext", "symbol", 0, PFIELD(browsertext), nullptr, (method)set_browsertext, "text_onesymbol",
         "Annotation"},
        {"name", "symbol", ATTR_READONLY, PFIELD(name), nullptr, nullptr, nullptr, nullptr},
        {"filepath", "symbol", ATTR_READONLY, -1, (method)get_filepath, nullptr, nullptr, nullptr},
        {"sortmode", "long", 0, PFIELD(sortmode), nullptr, (method)set_view, "enumindex", "Project Items Sort Order"},
        {"viewmode", "char", 0, PFIELD(viewmode), nullptr, (method)set_view, nullptr, nullptr},
        {"devpathtype", "long", 0, PFIELD(devpathtype), nullptr, (method)set_devpathtype, "enumindex",
         "Development Path Type"},
        {"devpath", "symbol", 0, PFIELD(devpath), nullptr, (method)set_devpath, "filefolder", "Development Path"},
    };
    const attrdef device_attrs[] = {
        {"tvkdtype", "long", 0, -1, (method)get_tvkdtype, (method)set_tvkdtype, "enumindex",
         "Vek for Tarn Device Type"},
        {"pluginvol", "long", ATTR_READONLY, -1, (method)get_pluginvol, (method)set_pluginvol, nullptr, nullptr},
        {"readonly", "char", 0, PFIELD(readonly), nullptr, (method)set_onoff, "onoff",
         "Vek for Tarn Device is read only"},
        {"includepackages", "char", 0, PFIELD(includepackages), nullptr, (method)set_onoff, "onoff",
         "Include Packages When Freezing"},
    };
    auto add = [&](const attrdef &a, const char *category) {
        // An attribute with a field offset may leave its getter null; one with -1 has no field
        // behind it and depends on its accessors.
        void *attr = a.offset >= 0 ? attr_offset_new(a.name, gensym(a.type), a.flags, a.get, a.set, a.offset)
                                   : attribute_new(a.name, gensym(a.type), a.flags, a.get, a.set);
        class_addattr(c, attr);
        settings(c, a, category);
    };
    for (const attrdef &a : project_attrs)
        add(a, "Project");
    for (const attrdef &a : device_attrs)
        add(a, "#Vek for Tarn");
    // Hidden and saved are independent: viewmode appears in both lists, so it is kept without
    // being shown. The settings are attached by name, so this has to come after the attributes
    // were added.
    for (const char *n : {"name", "filepath", "viewmode", "pluginvol"})
        flag_setting(c, n, "invisible", "1");
    for (const char *n : {"browsertext", "sortmode", "viewmode", "devpathtype", "devpath", "tvkdtype", "readonly",
                          "includepackages"})
        flag_setting(c, n, "save", "1");
    flag_setting(c, "sortmode", "basic", "1");
    flag_setting(c, "devpathtype", "order", "-1");
    flag_setting(c, "devpath", "order", "-2");
    enumvals(c, "sortmode", {"Manual", "Ascending", "Descending"});
    enumvals(c, "devpathtype", {"disabled", "relative to device", "absolute"});
    enumvals(c, "tvkdtype", {"None", "Audio", "MIDI", "Instrument", "MIDI Generator", "MIDI Transformation"});
}

/* ---- messages ---- */

void *m_serialize(t_project *x) { return project_serialize((object *)x); }
void m_deserialize(t_project *x, _dictionary *d) { project_deserialize((object *)x, d); }
void m_nothing(t_project *) {}
long m_buildtohandle(t_project *) { return 0; }
// Takes the four-character code itself, not the 0 to 5 index used by the tvkdtype attribute. A
// code outside kDeviceTypes comes back unchanged from gettvkdtype but reads as index 0 through the
// attribute.
void m_settvkdtype(t_project *x, long code) { x->tvkdtype = (t_fourcc)code; }
long m_gettvkdtype(t_project *x) { return (long)x->tvkdtype; }

long m_getpathforfilekind(t_project *x, symbol *kind)
{
    long cat = project_catindex_forkind(kind ? kind->name : nullptr);
    return cat < 0 ? 0 : project_getpathforcategory(x, cat);
}

/* One file into the project; 0 when a new item was made. */
long m_add(t_project *x, symbol *filename, long path)
{
    return filename && project_add_file(x, filename->name, (short)path, nullptr, nullptr) ? 0 : -1;
}

long m_addfolder(t_project *x, long folder)
{
    void *listing = path_openfolder((short)folder);
    if (!listing)
        return -1;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    // The listing is read to its end and closed before anything is added. Adding can then neither
    // disturb the enumeration nor keep one listing open for every level of the recursion.
    std::vector<std::pair<std::string, bool>> entries;
    while (path_foldernextfile(listing, &type, name, 0))
        entries.push_back({name, type == VEK_FOURCC('f', 'o', 'l', 'd')});
    path_closefolder(listing);
    for (const auto &e : entries) {
        short sub = 0;
        // Results of single entries are not collected: a subfolder that cannot be resolved is
        // posted and skipped, and the rest continues. The -1 result means only that the folder
        // passed in could not be opened.
        if (!e.second)
            m_add(x, gensym(e.first.c_str()), folder);
        else if (path_getpath((short)folder, e.first.c_str(), &sub) == 0 && sub)
            m_addfolder(x, sub);
        else
            cpost("project_addfolder: could not add path %s\n", e.first.c_str());
    }
    return 0;
}

void free_later(t_project *x) { object_free(x); }

void m_notify(t_project *x, symbol *, symbol *msg, object *sender, void *data)
{
    // The project window sees each notification first, and a nonzero answer ends the handling
    // here.
    if (project_window_notify(x, msg, sender, data))
        return;
    if (msg != VEK_SYM("free"))
        return;
    object_detach_byptr(x, sender);
    // project_free sets freeing before it releases the items, so patchers that go away during that
    // time neither alter the items nor queue a second free.
    if (!x->items || x->freeing)
        return;
    for (auto &e : (*x->items)[0])
        if (e.second->patcher == sender) {
            e.second->patcher = nullptr;
            // With two open patchers the first free takes the count from 2 to 1 and the second to
            // 0, which queues the project's own end. It is deferred because freeing the project
            // here would destroy it inside its own notify method.
            if (--x->openitemcount == 0)
                defer_low(x, (method)free_later, nullptr, 0, nullptr);
            return;
        }
}


void *project_new_imp(symbol *name, void *path, void *flags);
void project_free(t_project *x);

void make_class()
{
    vekclass *c = class_new("project", (method)project_new_imp, (method)project_free, sizeof(t_project), nullptr,
                            ATOM_CANT, 0);
    declare_attributes(c);
    const project_method rows[] = {
        {"serialize", (method)m_serialize},
        {"deserialize", (method)m_deserialize},
        {"notify", (method)m_notify},
        {"parentpatcher_changed", (method)m_nothing},
        {"releaseresources", (method)m_nothing},
        {"buildtohandle", (method)m_buildtohandle},
        {"vis", (method)m_nothing},
        {"settvkdtype", (method)m_settvkdtype},
        {"gettvkdtype", (method)m_gettvkdtype},
        {"getpathforfilekind", (method)m_getpathforfilekind},
        {"add", (method)m_add},
        {"addfolder", (method)m_addfolder},
        {"update", (method)m_nothing},
    };
    project_addmethods(c, rows, sizeof rows / sizeof rows[0]);
    project_searchpath_class(c);
    project_load_class(c);
    project_consolidate_class(c);
    project_organize_class(c);
    project_add_class(c);
    project_window_class(c);
    class_register(VEK_SYM("nobox"), c);
    // Set last, so that a non-null pointer means a registered class with all its attributes and
    // methods; object_alloc in the constructor relies on it.
    s_project_class = c;
}

/* The home folder and folders named "Desktop" (or with an empty last
 * component) are never a project's folder. */
bool inappropriate_folder(const std::string &native)
{
    const char *home = std::getenv("HOME");
    std::string h = home ? home : "";
    while (h.size() > 1 && h.back() == '/')
        h.pop_back();
    // Trailing slashes are removed so that "/home/u/" equals "/home/u". The root keeps its single
    // slash, which leaves an empty last component, and is refused. With HOME unset, only the tests
    // on the last component apply.
    std::string n = native;
    while (n.size() > 1 && n.back() == '/')
        n.pop_back();
    std::string last = n.substr(n.rfind('/') + 1);
    return (!h.empty() && n == h) || last.empty() || last == "Desktop";
}

void set_defaults(t_project *x, long flags)
{
    x->autoorganize = x->savedautoorganize = 1;
    x->showdependencies = 1;
    x->quietload = (flags & PROJECT_QUIETLOAD) ? 1 : 0;
    x->nodatabase = (flags & PROJECT_NODATABASE) ? 1 : 0;
    x->viewrect[2] = 300;
    x->viewrect[3] = 500;
    x->browsertext = _sym->s_nothing;
    x->devpath = gensym(".");
    systime_datetime(&x->creationdate);
    x->modificationdate = x->creationdate;
    // The record owns this vector until project_free deletes it. It must exist before the
    // constructor adds the project's own folder to the search path.
    x->searchpath = new std::vector<pathslot *>;
}

/* The constructor takes its arguments from the caller: the name, the
 * folder's path id and the creation flags. */
void *project_new_imp(symbol *name, void *folder, void *creationflags)
{
    short path = (short)(t_ptr_int)folder;
    long flags = (long)(t_ptr_int)creationflags;
    if (!name || name == _sym->s_nothing) {
        object_warn(nullptr, "a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    // Path 0 and PROJECT_NOFOLDER skip the folder test, as neither names a folder to examine.
    if (path && path != PROJECT_NOFOLDER) {
        char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
        if (path_topathname(path, "", full) != 0 ||
            path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
            return nullptr;
        if (inappropriate_folder(native)) {
            object_error(nullptr, "The project '%s' appears to have been moved to an inappropriate location (%s).",
                         name->name, full);
            object_error(nullptr, "Please put the %s.vekproj file back in its original enclosing folder and try again.",
                         name->name);
            return nullptr;
        }
    }
    t_project *x = (t_project *)object_alloc(s_project_class);
    if (!x)
        return nullptr;
    // Opened after the last early return, so that no refusal leaves the context open; a return
    // added further down would have to end it first.
    eventcontext *ec = eventcontext_begin(0, 0, 0, x);
    x->path = path;
    project_setup_itemdict(x);
    char *conf = nullptr;
    long len = 0;
    // If conforming fails or yields no text, the name is used as it was given.
    x->name = vekstring_conform(name->name, -1, &conf, &len) && conf ? gensym(conf) : name;
    sysmem_freeptr(conf);
    // The defaults come before the load, so that what the load sets is not overwritten by them.
    set_defaults(x, flags);
    object_register(VEK_SYM("nobox"), symbol_unique(), x);
    if (path != PROJECT_NOFOLDER) {
        project_searchpath_addself(x);
        project_initload(x);
        // The cache is built here only if the load has not already left one. A project without a
        // folder skips the load and the organizer and gets just the cache.
        if (!x->pathcache)
            project_pathcache_rebuild(x);
        project_organize_setup(x, 1);
    } else {
        project_pathcache_rebuild(x);
    }
    x->searchpathdirty = 0;
    eventcontext_end(ec);
    return x;
}

void project_free(t_project *x)
{
    // Must come first, since m_notify tests this flag while the steps below take the project
    // apart. Containers are deleted after their contents, and items is then set to null, which
    // m_notify also tests.
    x->freeing = 1;
    project_window_free(x);
    project_filewatchers_free(x);
    project_openlist_remove(x);
    delete x->openactions;
    x->openactions = nullptr;
    project_freeallitems(x);
    delete x->items;
    x->items = nullptr;
    project_pathcache_free(x);
    if (x->searchpath) {
        project_searchpath_clear(x);
        delete x->searchpath;
        x->searchpath = nullptr;
    }
    delete x->missedfiles;
    delete x->defaultfolderchecks;
}

} // namespace

void project_addmethods(vekclass *c, const project_method *rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
        class_addmethod(c, rows[i].fn, rows[i].name, ATOM_CANT, 0);
}

long project_name_valid(t_project *x, const char *where)
{
    if (x && x->name && x->name != _sym->s_nothing)
        return 1;
    object_warn((object *)x, "project has invalid name (%s): what went wrong?", where);
    return 0;
}

long project_has_path(t_project *x)
{
    // The name check comes first and also rejects a null project, so the path is not read through
    // a null pointer. Both 0 and PROJECT_NOFOLDER count as having no path.
    return project_name_valid(x, "project_has_path()") && x->path && x->path != PROJECT_NOFOLDER;
}

VEK_BEGIN_C

long project_init(void)
{
    if (s_project_class)
        return 0;
    project_catrefs_init();
    // The suffix is registered only if no type is known for it yet, so an existing registration
    // stays in force.
    if (!fileformat_suffixtotype(gensym(".vekproj")))
        fileformat_add(gensym(".vekproj"), gensym("mPrj"), 0, gensym("Vek project"), gensym("project"));
    make_class();
    return 0;
}

object *project_new(symbol *name, short path, long flags)
{
    if (!s_project_class)
        project_init();
    // Path and flags travel as pointer-sized values, and project_new_imp casts them back the same
    // way. Going through t_ptr_int keeps the sign, so a path id of -5 arrives as -5.
    return (object *)object_new_imp(VEK_SYM("nobox"), VEK_SYM("project"), name, (void *)(t_ptr_int)path,
                                    (void *)(t_ptr_int)flags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
}

VEK_END_C
