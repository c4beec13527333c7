// The loader's test world (see loadtest.h).
#include "kernel/files/tests/loadtest.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <sstream>

namespace loadtest {

namespace {

// Registers two small classes under "nobox", a patcher built from a dictionary and a box holding
// one object, and ties them to the loader through hooks, a core interface and key and editor
// callbacks. Once a World has installed these, creating a "jpatcher" runs patcher_new, which
// passes the box texts to newload and may so nest further patchers, linked to each other through
// the symbol "#P". Boxes form a linked list in dictionary order, which the load bang, the name
// lookup and the test helpers walk. Events collect in log() and World::edited, which are
// process-wide and emptied by each new World.
struct fakebox {
    object ob;
    // Owned by the box. Null when the text is empty or does not begin with a symbol.
    object *obj;
    fakebox *next;
    symbol *varname;
};

struct fakepatcher {
    object ob;
    fakebox *first;
    // The patcher bound to "#P" at creation, null at the top level; a plain reference, not owned.
    object *parent;
    short vol;
    symbol *filename;
};

vekclass *s_boxclass, *s_patcherclass;

// The null and validity tests come first, so object_class is reached only for a valid object,
// whatever "#P" or a caller supplies.
bool is_box(void *o) { return o && object_valid(o) && object_class(o) == s_boxclass; }
bool is_fake(void *o) { return o && object_valid(o) && object_class(o) == s_patcherclass; }

t_vek_err get_nextobject(fakebox *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->next); }
t_vek_err get_firstobject(fakepatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->first); }

t_vek_err get_toppatcher(fakepatcher *x, void *, long *ac, atom **av)
{
    object *top = (object *)x;
    // Climbs while the parent is still a valid patcher: with A holding B holding C, asking C gives
    // A, and asking A gives A itself.
    while (is_fake(((fakepatcher *)top)->parent))
        top = ((fakepatcher *)top)->parent;
    return atom_answer_obj(ac, av, top);
}

t_vek_err get_vol(fakepatcher *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, x->vol);
    return VEK_ERR_NONE;
}

void box_free(fakebox *x)
{
    // The pointer is not cleared when the object is freed elsewhere, so the validity test prevents
    // a second free.
    if (x->obj && object_valid(x->obj))
        object_free(x->obj);
}

std::string name_of(fakepatcher *x) { return x->filename && *x->filename->name ? x->filename->name : "-"; }

/* Box texts from the dictionary's "boxes", whether one or many; records
 * the loader left as text are parsed into owned (the caller frees them). */
std::vector<_dictionary *> box_dicts(_dictionary *d, std::vector<object *> &owned)
{
    std::vector<_dictionary *> out;
    long ac = 0;
    atom *av = nullptr;
    object *array = nullptr;
    if (dictionary_getatomarray(d, gensym("boxes"), &array) == VEK_ERR_NONE && array)
        atomarray_getatoms((_atomarray *)array, &ac, &av);
    else
        dictionary_getatoms(d, gensym("boxes"), &ac, &av);
    // Atoms and text records share one numbering, so the larger count is walked. With 2 atoms and
    // 5 places, indexes 2 to 4 can come only from the loader's records.
    long places = std::max(ac, jpatcher_load_recordplaces(d, gensym("boxes")));
    for (long i = 0; i < places; i++) {
        bool held = i < ac && atomisdictionary(av + i);
        object *record = held ? atom_getobj(av + i) : (object *)jpatcher_load_takerecord(d, gensym("boxes"), i);
        if (record && !held)
            owned.push_back(record);
        object *box = nullptr;
        // The inner "box" belongs to its record, so the results may be used only until the caller
        // frees owned.
        if (record && dictionary_getdictionary((_dictionary *)record, gensym("box"), &box) == VEK_ERR_NONE && box)
            out.push_back((_dictionary *)box);
    }
    return out;
}

void *patcher_new(symbol *, long argc, atom *argv)
{
    fakepatcher *x = (fakepatcher *)object_alloc(s_patcherclass);
    object_register(gensym("nobox"), symbol_unique(), x);   /* as patchers are, so clients can attach */
    symbol *P = gensym("#P");
    void *savedP = P->thing;
    x->parent = is_fake(savedP) ? (object *)savedP : nullptr;
    x->filename = gensym("");
    _dictionary *d = argc > 0 && atomisdictionary(argv) ? (_dictionary *)atom_getobj(argv) : nullptr;
    // Marks this patcher as the one being loaded, so that file lookups made while its boxes are
    // built also search the folder in vol. It has to stay open until the last box is done.
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x400, 0, x);
    void *table = gensym("##nextobexprototype##")->thing;
    symbol *devicefile = nullptr;
    if (!x->parent && table && object_valid(table) && object_classname(table) == gensym("hashtab") &&
        hashtab_lookupsym((_hashtab *)table, gensym("###pluginfilename###"), &devicefile) == VEK_ERR_NONE)
        log().push_back("table " + std::string(devicefile->name));
    // A patcher created by newload below reads this binding and takes x as its parent.
    P->thing = x;
    if (d) {
        t_atom_long vol = 0;
        dictionary_getlong(d, gensym("vol"), &vol);
        x->vol = (short)vol;
        dictionary_getsym(d, gensym("filename"), &x->filename);
        // Points at the link to fill next, first itself and then the last box's next, so appending
        // needs no special case for an empty list.
        fakebox **tail = &x->first;
        std::vector<object *> owned;
        for (_dictionary *b : box_dicts(d, owned)) {
            const char *text = nullptr;
            dictionary_getstring(b, gensym("text"), &text);
            symbol *var = nullptr;
            dictionary_getsym(b, gensym("varname"), &var);
            long ac = 0;
            atom *av = nullptr;
            // A text "osc 440" gives the symbol osc and one argument. A text starting with a
            // number still makes a box, but one without an object.
            atom_setparse(&ac, &av, text ? text : "");
            fakebox *box = (fakebox *)object_alloc(s_boxclass);
            box->varname = var && *var->name ? var : gensym("");
            *tail = box;
            // The box is already in the list when its object is created, so a constructor that
            // looks it up by scripting name finds it.
            tail = &box->next;
            if (ac > 0 && atom_gettype(av) == ATOM_SYM) {
                // Tells the new object which box it sits in; cleared right afterwards so that no
                // later object takes this box for its own.
                gensym("#B")->thing = box;
                box->obj = (object *)newload(atom_getsym(av), ac - 1, av + 1);
                gensym("#B")->thing = nullptr;
                P->thing = x;
            }
            sysmem_freeptr(av);
        }
        // Released only after the last box, because the box dictionaries and their texts live
        // inside these records.
        for (object *record : owned)
            object_free(record);
    }
    // Gives the binding back to the enclosing patcher, which may have more boxes to build.
    P->thing = savedP;
    eventcontext_end(ec);
    log().push_back("built " + name_of(x));
    // Queued once its boxes exist. A nested patcher finishes inside newload, so it is logged and
    // queued before the one that holds it.
    loadbang_queueobject(x);
    return x;
}

void patcher_free(fakepatcher *x)
{
    // Leaves the queue first, so that a patcher freed before its load bang is not called later.
    loadbang_deleteobject(x);
    for (fakebox *b = x->first; b;) {
        fakebox *next = b->next;
        object_free(b);
        b = next;
    }
}

void patcher_loadbang(fakepatcher *x)
{
    log().push_back("loadbang " + name_of(x));
    // Nested patchers are skipped because each queued itself in patcher_new and gets its own load
    // bang.
    for (fakebox *b = x->first; b; b = b->next)
        if (b->obj && object_valid(b->obj) && !ispatcher(b->obj))
            object_method(b->obj, gensym("loadbang"));
}

void *patcher_subpatcher(fakepatcher *x, long index, void *) { return index == 0 ? x : nullptr; }

// The patcher layer's scripting-name lookup, for the stand-in patcher.
void *hook_getnamedbox(void *patcher, symbol *name)
{
    // Unnamed boxes all share the empty symbol, so an empty name is refused instead of matching
    // the first of them.
    if (!is_fake(patcher) || !name || !*name->name)
        return nullptr;
    for (fakebox *b = ((fakepatcher *)patcher)->first; b; b = b->next)
        if (b->varname == name)
            return b;
    return nullptr;
}

void *hook_subpatcher(void *o, long *index, void *)
{
    if (is_box(o))
        o = ((fakebox *)o)->obj;
    method m = o && object_valid(o) ? zgetfn(o, gensym("subpatcher")) : nullptr;
    if (!m)
        return nullptr;
    // Called untyped, as the method is registered with ATOM_CANT. The index then advances, so
    // repeated calls on a patcher give the patcher for 0 and null for 1, which ends the walk.
    void *sub = ((void *(*)(void *, long, void *))m)(o, *index, nullptr);
    (*index)++;
    return sub;
}

void make_classes()
{
    // Every World calls this, but the classes are registered once per process and outlive each
    // World.
    static std::once_flag once;
    std::call_once(once, [] {
        symbol *ob = gensym("object");
        vekclass *b = class_new("fakebox", nullptr, (method)box_free, sizeof(fakebox), nullptr, 0, 0);
        class_addattr(b, attribute_new("nextobject", ob, ATTR_READONLY, (method)get_nextobject, nullptr));
        class_register(gensym("nobox"), b);
        s_boxclass = b;

        vekclass *p = class_new("jpatcher", (method)patcher_new, (method)patcher_free, sizeof(fakepatcher), nullptr,
                                ATOM_GIMME, 0);
        class_addattr(p, attribute_new("firstobject", ob, ATTR_READONLY, (method)get_firstobject, nullptr));
        class_addattr(p, attribute_new("toppatcher", ob, ATTR_READONLY, (method)get_toppatcher, nullptr));
        class_addattr(p, attribute_new("vol", gensym("long"), ATTR_READONLY, (method)get_vol, nullptr));
        class_addattr(p, attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(fakepatcher, filename)));
        class_addmethod(p, (method)patcher_loadbang, "loadbang", 0);
        class_addmethod(p, (method)patcher_subpatcher, "subpatcher", ATOM_CANT, 0);
        class_register(gensym("nobox"), p);
        s_patcherclass = p;
    });
}

class core : public vekcore_default_interface {
public:
    object *jbox_get_object(object *box) override { return is_box(box) ? ((fakebox *)box)->obj : nullptr; }
};

long cmddown() { return World::cmd; }
long shiftdown() { return World::shift; }
void jed_openfile(const char *name, short) { World::edited.push_back(std::string("file ") + name); }
void jed_binbuf(binbuf *) { World::edited.push_back("binbuf"); }

} // namespace

bool World::cmd, World::shift;
std::vector<std::string> World::edited;

std::vector<std::string> &log()
{
    // Never freed, so objects destroyed at exit can still write to it.
    static std::vector<std::string> *l = new std::vector<std::string>;
    return *l;
}

std::string patcher_json(const std::vector<std::string> &boxes)
{
    std::ostringstream out;
    out << "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    for (size_t i = 0; i < boxes.size(); i++) {
        std::string text = boxes[i], var;
        size_t at = text.find('@');
        if (at != std::string::npos) {
            // Split at the first '@': "osc@x" gives text "osc" and name "x". Texts go into the
            // JSON as they are, so quotes and backslashes must come already escaped.
            var = text.substr(at + 1);
            text.erase(at);
        }
        out << (i ? ", " : "") << "{\"box\": {\"text\": \"" << text << "\"";
        if (!var.empty())
            out << ", \"varname\": \"" << var << "\"";
        out << "}}";
    }
    out << "]}}";
    return out.str();
}

std::vector<object *> objects_of(void *patcher)
{
    std::vector<object *> out;
    if (is_fake(patcher))
        for (fakebox *b = ((fakepatcher *)patcher)->first; b; b = b->next)
            out.push_back(b->obj);
    return out;
}

// An index past the last box does nothing; zero or less picks the first box.
void rename_box(void *patcher, long index, const char *name)
{
    if (!is_fake(patcher))
        return;
    fakebox *b = ((fakepatcher *)patcher)->first;
    for (long i = 0; b && i < index; i++)
        b = b->next;
    if (!b)
        return;
    // The new name is in place before either notice, so a client reacting to "varname_unset" no
    // longer finds this box under the old name. An empty old or new name sends no notice for its
    // side.
    symbol *old = b->varname;
    b->varname = gensym(name);
    if (old && *old->name)
        object_notify(patcher, gensym("varname_unset"), old);
    if (*name)
        object_notify(patcher, gensym("varname_set"), b->varname);
}

World::World()
{
    make_classes();
    fileformat_init();
    static core c;
    // Kept so the destructor can put back the interface that was active before.
    oldcore_ = vekcore_get_interface();
    vekcore_set_interface(&c);
    vek_patcher_hooks hooks = {};
    hooks.subpatcher = hook_subpatcher;
    hooks.getnamedbox = hook_getnamedbox;
    vek_set_patcher_hooks(&hooks);
    vek_loading_interface li = {};
    li.cmdkeydown = cmddown;
    li.shiftkeydown = shiftdown;
    li.jed_openfile = jed_openfile;
    li.jed_binbuf = jed_binbuf;
    loading_set_interface(&li);
    loadbang_initclass();
    pvar_initclass();
    opened_initclass();
    cmd = shift = false;
    edited.clear();
    log().clear();
    folder_ = tree.id();
    // Only the top folder of the tree is listed, without its subfolders: a file written as
    // "inner/near.txt" is not found by its bare name.
    path_searchpath_clear();
    path_searchpath_add(folder_, 0);
}

World::~World()
{
    path_searchpath_clear();
    loading_set_interface(nullptr);
    vek_set_patcher_hooks(nullptr);
    vekcore_set_interface((vekcore_interface *)oldcore_);
    loadbang_clearqueue();
}

std::string World::write(const std::string &name, const std::string &text) const { return tree.file(name, text); }

} // namespace loadtest
