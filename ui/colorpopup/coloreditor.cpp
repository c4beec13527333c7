/* "Interface Colors": one object of the nobox class "coloreditor" shown in
 * a single inspector. Every named colour is an attribute of the class (its
 * off colour a "_off" attribute beside it), and so is each theme default
 * colour of the global style, so the inspector's colour editing does the
 * work. Colour files (".vekcolors") are JSON dictionaries of attribute
 * names to four floats, saved into "customized-interfaces" of the
 * preferences folder and read from the "interfaces" folder or there. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "environment/shell/alerts.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/logger.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "ui/inspector/inspector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using colorpopup::clamp01;
using colorpopup::plain_name;


// Presents the colour registry and the global style's default colours as attributes of one shared
// object, and saves and loads them as files. The getters and setters find the colour to work on
// from the attribute's own name, so a few functions serve them all. Saving walks the attributes in
// the order they were added, and loading goes through the attribute setters. coloreditor_initclass
// has to run before an editor is made, since it creates the name tables and the class.
struct t_coloreditor {
    object ob;
};

vekclass *s_class;
t_coloreditor *s_editor;
std::set<symbol *> *s_attrs;            /* attribute names the class has */
std::vector<symbol *> *s_order;         /* in the order they were added */
std::map<symbol *, symbol *> *s_offmap; /* "%s_off" -> id */
std::set<symbol *> *s_styleattrs;

// Common reply of the getters. A null c is answered with four -1s, which coloreditor_savenamed
// recognises by the negative red. The caller's array is used when it has room for 4 atoms;
// otherwise one is allocated, which the caller must free.
t_vek_err answer(long *ac, atom **av, const _jrgba *c)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (!*av || *ac < 4)
        *av = (atom *)sysmem_newptr(4 * (long)sizeof(atom));
    if (!*av)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = 4;
    const double v[4] = {c ? c->red : -1, c ? c->green : -1, c ? c->blue : -1, c ? c->alpha : -1};
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, v[i]);
    return VEK_ERR_NONE;
}

// Integers are taken as well as floats, and each value is limited to 0 to 1, so 1.5 becomes 1.
// Short lists and other atom types are refused before c is touched.
bool read4(long ac, atom *av, _jrgba *c)
{
    if (ac < 4 || !av)
        return false;
    for (int i = 0; i < 4; i++)
        if (atom_gettype(av + i) != ATOM_LONG && atom_gettype(av + i) != ATOM_FLOAT)
            return false;
    *c = {clamp01(atom_getfloat(av)), clamp01(atom_getfloat(av + 1)), clamp01(atom_getfloat(av + 2)),
          clamp01(atom_getfloat(av + 3))};
    return true;
}

// The attribute's name is the colour id, so one getter serves the registry's on colours. A failed
// lookup is answered with -1s.
t_vek_err attr_get(t_coloreditor *, void *attr, long *ac, atom **av)
{
    _jrgba on;
    return answer(ac, av, jcolor_getcolor(attr_getname(attr), &on, nullptr) == VEK_ERR_NONE ? &on : nullptr);
}

t_vek_err attr_set(t_coloreditor *, void *attr, long ac, atom *av)
{
    _jrgba on;
    if (!read4(ac, av, &on))
        return VEK_ERR_GENERIC;
    return jcolor_setcolor(attr_getname(attr), &on, nullptr);
}

// The attribute is called after the id plus "_off", so s_offmap leads back to the id, and the
// registry entry is looked up on each call.
t_vek_err attr_off_get(t_coloreditor *, void *attr, long *ac, atom **av)
{
    auto it = s_offmap->find(attr_getname(attr));
    _jcolor *c = it == s_offmap->end() ? nullptr : jcolor_lookup(it->second);
    return answer(ac, av, c ? &c->offcolor : nullptr);
}

/* The off colour changes without a notice. */
t_vek_err attr_off_set(t_coloreditor *, void *attr, long ac, atom *av)
{
    auto it = s_offmap->find(attr_getname(attr));
    _jcolor *c = it == s_offmap->end() ? nullptr : jcolor_lookup(it->second);
    _jrgba off;
    if (!c || !read4(ac, av, &off))
        return VEK_ERR_GENERIC;
    c->offcolor = off;
    return VEK_ERR_NONE;
}

t_vek_err styleattr_get(t_coloreditor *, void *attr, long *ac, atom **av)
{
    // Opaque black stands in when there is no global style or no usable value, unlike the -1s of
    // the registry colours, so the attribute is still saved.
    _jrgba c = {0, 0, 0, 1};
    long n = 0;
    atom *v = nullptr;
    if (_style *g = style_getglobal();
        g && style_getvalueof(g, attr_getname(attr), nullptr, VEK_SYM("default"), &n, &v, nullptr) == 0 && n >= 4)
        c = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
    sysmem_freeptr(v);
    return answer(ac, av, &c);
}

t_vek_err styleattr_set(t_coloreditor *, void *attr, long ac, atom *av)
{
    _jrgba c;
    _style *g = style_getglobal();
    if (!g || !read4(ac, av, &c))
        return VEK_ERR_GENERIC;
    atom a[4];
    atom_setfloat(a, c.red), atom_setfloat(a + 1, c.green), atom_setfloat(a + 2, c.blue), atom_setfloat(a + 3, c.alpha);
    return style_setvalueof(g, attr_getname(attr), VEK_SYM("default"), 4, a);
}

// The text goes to a parser that would split it at spaces, so Editing Window is passed on with
// quotes around it and Grid as it is.
std::string quoted(const char *s)
{
    std::string t = s ? s : "";
    return t.find(' ') != std::string::npos ? "\"" + t + "\"" : t;
}

// Adds one attribute with its inspector settings. A name already in s_attrs is left alone, which
// lets add_attributes run again when more colours have been registered.
void add_attr(symbol *name, method get, method set, const char *label, const char *category, const _jrgba &dflt)
{
    if (s_attrs->count(name))
        return;
    class_addattr(s_class, attribute_new(name->name, VEK_SYM("atom"), 0, get, set));
    class_attr_addattr_parse(s_class, name->name, "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(s_class, name->name, "label", VEK_SYM("symbol"), 0, quoted(str_tr(label)).c_str());
    if (category && *category)
        class_attr_addattr_parse(s_class, name->name, "category", VEK_SYM("symbol"), 0,
                                 quoted(str_tr(category)).c_str());
    char text[128];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", dflt.red, dflt.green, dflt.blue, dflt.alpha);
    class_attr_addattr_parse(s_class, name->name, "default", VEK_SYM("atom"), 0, text);
    s_attrs->insert(name);
    s_order->push_back(name);
}

/* Adds an attribute for every registry entry and theme default colour the
 * class does not have yet. */
void add_attributes()
{
    long n = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&n, &ids);
    for (long i = 0; i < n; i++) {
        _jcolor *c = jcolor_lookup(ids[i]);
        if (!c)
            continue;
        const char *label = c->label && *c->label->name ? c->label->name : c->id->name;
        const char *category = c->category ? c->category->name : nullptr;
        add_attr(c->id, (method)attr_get, (method)attr_set, label, category, c->oncolor);
        // Entries flagged as having no off colour get a single attribute. For the others an id of
        // gridcolor yields gridcolor_off, entered in s_offmap so that attr_off_get and
        // attr_off_set can find the id.
        if (!(c->flags & JCOLOR_FLAG_NOOFFCOLOR)) {
            const std::string off = std::string(c->id->name) + "_off";
            char offlabel[512];
            std::snprintf(offlabel, sizeof offlabel, str_tr("%s (off)"), str_tr(label));
            (*s_offmap)[gensym(off.c_str())] = c->id;
            add_attr(gensym(off.c_str()), (method)attr_off_get, (method)attr_off_set, offlabel, category, c->offcolor);
        }
    }
    sysmem_freeptr(ids);
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const style_defaultcolor *d = style_defaultcolor_get(i);
        if (!d || std::strstr(d->name, "bgfillcolor_"))
            continue;
        s_styleattrs->insert(gensym(d->name));
        add_attr(gensym(d->name), (method)styleattr_get, (method)styleattr_set, d->name, "Style", d->rgba);
    }
}

symbol *editor_title(t_coloreditor *) { return gensym_tr("Interface Colors"); }
symbol *editor_toolbarid(t_coloreditor *) { return VEK_SYM("coloreditorwindow"); }
void editor_customize(t_coloreditor *, object *inspector)
{
    if (inspector)
        object_attr_setfloat(inspector, VEK_SYM("name_width"), 260);
}

// Finds a folder once and keeps its id in cache. 0 means not found and isn't kept as an answer, so
// the next call searches again. Names other than "interfaces" select the folder for saved colours;
// the two need separate cache variables.
short folder_of(const char *name, short *cache)
{
    if (*cache)
        return *cache;
    if (std::strcmp(name, "interfaces") == 0) {
        short id = 0;
        if (path_sysnameinpath("interfaces", &id) == 0)
            *cache = id;
        return *cache;
    }
    short prefs = 0, id = 0;
    if (preferences_path(nullptr, 1, &prefs) == 0 && prefs &&
        preferences_subpath("customized-interfaces", prefs, 1, &id) == 0)
        *cache = id;
    return *cache;
}

short s_interfaces = 0, s_savefolder = 0;

short interfaces_folder() { return folder_of("interfaces", &s_interfaces); }

void editor_savecolors(t_coloreditor *)
{
    // Looked up before the dialog opens, so the user isn't asked for a name that has nowhere to
    // go.
    const short folder = coloreditor_savefolder();
    if (!folder)
        return;
    char path[VEK_PATH_MAX] = "";
    path_topathname(folder, "", path);
    veklogger_log(nullptr, VEKLOG_INFO, "path is %s", path);
    char *text = nullptr;
    long toggle = 0;
    if (cocoa_utils_textdialog(str_tr("Color Filename"), str_tr("untitled"), nullptr, 0, &text, &toggle) != 1 || !text)
        return;
    coloreditor_savenamed(text);
    sysmem_freeptr(text);
}

void editor_loadcolorfile(t_coloreditor *, symbol *name)
{
    if (name)
        coloreditor_loadcolorfile(name->name);
}

void editor_listcolorfiles(object *, object *menu, object *)
{
    symbol **names = nullptr;
    const long n = coloreditor_getcolorfiles(&names);
    for (long i = 0; menu && i < n; i++)
        if (zgetfn(menu, VEK_SYM("append")))
            object_method(menu, VEK_SYM("append"), names[i]);
    sysmem_freeptr(names);
}

// Makes the one editor, or returns the existing one. Attributes are added before object_alloc so
// that they are in the class when its object is made.
void *coloreditor_new(symbol *, long, atom *)
{
    if (s_editor)
        return s_editor;
    add_attributes();
    s_editor = (t_coloreditor *)object_alloc(s_class);
    if (s_editor)
        object_register(VEK_SYM("nobox"), VEK_SYM("__coloreditor__"), s_editor);
    VEK_SYM("__coloreditor__")->thing = (object *)s_editor;
    return s_editor;
}

void coloreditor_free(t_coloreditor *x)
{
    if (s_editor == x) {
        s_editor = nullptr;
        VEK_SYM("__coloreditor__")->thing = nullptr;
    }
}

/* "vis": the single inspector on the editor. */
void editor_vis(t_coloreditor *x)
{
    if (object *s = singleinspector_new((object *)x))
        object_method(s, VEK_SYM("vis"));
}

} // namespace

void coloreditor_initclass(void)
{
    if (!s_class) {
        // The tables must exist before add_attributes below fills them, and s_class is set before
        // that call because add_attr adds to that class.
        s_attrs = new std::set<symbol *>();
        s_order = new std::vector<symbol *>();
        s_offmap = new std::map<symbol *, symbol *>();
        s_styleattrs = new std::set<symbol *>();
        vekclass *c = class_new("coloreditor", (method)coloreditor_new, (method)coloreditor_free,
                                sizeof(t_coloreditor), nullptr, ATOM_GIMME, 0L);
        class_addmethod(c, (method)editor_title, "inspector_title", ATOM_CANT, 0L);
        class_addmethod(c, (method)editor_customize, "inspector_customize", ATOM_CANT, 0L);
        class_addmethod(c, (method)editor_toolbarid, "inspector_toolbarid", ATOM_CANT, 0L);
        class_addmethod(c, (method)editor_savecolors, "savecolors", 0L);
        class_addmethod(c, (method)editor_loadcolorfile, "loadcolorfile", ATOM_SYM, 0L);
        class_addmethod(c, (method)editor_vis, "vis", 0L);
        class_addmethod(c, (method)editor_listcolorfiles, "listcolorfiles", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
    }
    // Until the editor exists, repeated calls pick up colours registered since the last one.
    if (!s_editor)
        add_attributes();
}

object *coloreditor_get(void) { return (object *)s_editor; }

void coloreditor_open(void)
{
    coloreditor_initclass();
    if (object *e = (object *)coloreditor_new(nullptr, 0, nullptr))
        editor_vis((t_coloreditor *)e);
}

long coloreditor_filefilter(const char *name) { return name && std::strstr(name, ".vekcolors") ? 1 : 0; }

short coloreditor_savefolder(void) { return folder_of("save", &s_savefolder); }

long coloreditor_savenamed(const char *name)
{
    if (!plain_name(name)) {
        object_error(nullptr, "savecolors: %s can't name a file in the colour folder", name ? name : "");
        return -1;
    }
    const short folder = coloreditor_savefolder();
    // Saving doesn't create the editor as loading does; without one there are no values to read,
    // and the answer is -1.
    if (!folder || !s_editor)
        return -1;
    _dictionary *d = dictionary_new();
    for (symbol *a : *s_order) {
        long ac = 0;
        atom *av = nullptr;
        // A red of -1 marks a colour that couldn't be found, which is left out of the file. The
        // array in av is freed on each round.
        if (object_attr_getvalueof(s_editor, a, &ac, &av) == VEK_ERR_NONE && ac >= 4 && atom_getfloat(av) >= 0)
            dictionary_appendatoms(d, a, 4, av);
        sysmem_freeptr(av);
    }
    const std::string file = std::string(name) + ".vekcolors";
    const t_vek_err err = dictionary_write(d, file.c_str(), folder);
    object_free(d);
    if (err != VEK_ERR_NONE)
        return -1;
    if (zgetfn(VEK_SYM("vek")->thing, VEK_SYM("invalidatecommand")))
        object_method(VEK_SYM("vek")->thing, VEK_SYM("invalidatecommand"), VEK_SYM("loadcolorfile"));
    return 0;
}

// Takes the full file name, extension included, as coloreditor_getcolorfiles lists it. Answers 0
// once the file has been read and -1 when it can't be.
long coloreditor_loadcolorfile(const char *name)
{
    if (!name || !*name)
        return -1;
    coloreditor_initclass();
    object *editor = (object *)coloreditor_new(nullptr, 0, nullptr);
    _dictionary *d = nullptr;
    const short folders[2] = {interfaces_folder(), coloreditor_savefolder()};
    // The interfaces folder comes first, so a name found in both is read from there. d is set back
    // to null after a failed read to let the next folder be tried.
    for (short f : folders)
        if (!d && f && plain_name(name))
            if (dictionary_read(name, f, &d) != VEK_ERR_NONE)
                d = nullptr;
    if (!d) {
        object_error(nullptr, "loadcolorfile: %s can't be read", name);
        return -1;
    }
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        // Keys that name no attribute are skipped, and colours missing from the file keep their
        // present values.
        if (!s_attrs->count(keys[i]))
            continue;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) == VEK_ERR_NONE && ac >= 4)
            object_attr_setvalueof(editor, keys[i], 4, av);
    }
    sysmem_freeptr(keys);
    object_free(d);
    return 0;
}

long coloreditor_getcolorfiles(symbol ***names)
{
    std::vector<symbol *> found;
    for (short f : {interfaces_folder(), coloreditor_savefolder()})
        for (const std::string &s : colorpopup::folder_names(f))
            if (coloreditor_filefilter(s.c_str()))
                found.push_back(gensym(s.c_str()));
    *names = (symbol **)sysmem_newptr((long)sizeof(symbol *) * (long)std::max<size_t>(1, found.size()));
    // The array has room for at least one entry, so the caller gets one to free with
    // sysmem_freeptr even when no file was found.
    std::copy(found.begin(), found.end(), *names);
    return (long)found.size();
}
