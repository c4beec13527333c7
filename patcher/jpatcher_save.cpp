/* Saving the patcher document: the patcher dictionary with its box and cord
 * records, the canonical order, JSON text in a handle, and the write to a
 * file.
 *
 * One patcher at a time is the saving patcher: the outermost build marks it
 * and clears the mark when it ends, so the nested builds of subpatchers know
 * they are nested. A file is written to a temporary file beside it and
 * renamed over it, so a failed write leaves the old file whole, and a write
 * that fails is reported and never leaves the patcher clean. */
#include "patcher/jboxgroup.h"
#include "kernel/files/atomicfile.h"
#include "patcher/attrdefaults.h"
#include "kernel/appinterfaces.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatcher_dependencies.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

// When nonzero, jpatcher_dosavetohandle passes the finished dictionary through
// jpatcher_sortdictionary before writing it as JSON.
char g_vek_sort_patcher_dict_on_save = 1;
// Zero turns off the dependency cache for a patcher without a parent; both the interface's own
// list and the fallback in put_dependency_cache are then skipped.
long g_vek_savedependencies = 1;

namespace {

// The outermost patcher being built, or null when no build is running. jpatcher_appendtodictionary
// sets it, and a patcher that finds it already set knows that it is nested.
_jpatcher *s_saving;
// The view handed to jpatcher_saveto, on its way to deciding_view, which takes it once and clears
// it.
void *s_pendingview;



// Writes one attribute of the patcher. The key in the file and the attribute name may differ:
// put_attr(pd, x, "default_fontsize", "fontsize") reads fontsize and stores it as
// default_fontsize. Without attr, the key serves as both.
void put_attr(_dictionary *d, _jpatcher *x, const char *key, const char *attr = nullptr)
{
    dictionary_appendattribute(d, gensym(key), gensym(attr ? attr : key), x);
}

// Stores the atoms under the key as an atomarray. The array is fetched back after the append so
// that the flag lands on the array the dictionary really holds. From then on the objects in the
// atoms belong to that array, so callers must not free them.
void put_array(_dictionary *d, const char *key, const std::vector<atom> &atoms)
{
    dictionary_appendatomarray(d, gensym(key), (object *)atomarray_new((long)atoms.size(), atoms.data()));
    /* the document owns what it holds */
    object *array = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &array) == VEK_ERR_NONE && array)
        atomarray_flags((_atomarray *)array, ATOMARRAY_FLAG_FREECHILDREN);
}

// Builds the one-key shell that list elements have in the file, such as {"box": {...}} or
// {"patchline": {...}}. The record now belongs to the shell, and the shell to whoever takes the
// atom.
atom wrap(const char *key, _dictionary *record)
{
    _dictionary *w = dictionary_new();
    patcher_dictionary_readonly(w);
    dictionary_appenddictionary(w, gensym(key), (object *)record);
    atom a;
    atom_setobj(&a, w);
    return a;
}

_dictionary *new_record()
{
    _dictionary *d = dictionary_new();
    patcher_dictionary_readonly(d);
    return d;
}

// Accepts null, so optional symbol fields can be passed without a check of their own.
bool nonempty(symbol *s) { return s && s != VEK_SYM("") && *s->name; }

void put_sym_if(_dictionary *d, const char *key, symbol *s)
{
    if (nonempty(s))
        dictionary_appendsym(d, gensym(key), s);
}

// Writes the symbols of a list as an array. Unlike put_array, which the boxes and lines reach even
// without records, a null or empty list here leaves the key out altogether.
void put_list(_dictionary *d, const char *key, _linklist *symbols)
{
    long n = symbols ? (long)linklist_getsize(symbols) : 0;
    if (n < 1)
        return;
    std::vector<atom> atoms((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setsym(&atoms[(size_t)i], (symbol *)linklist_getindex(symbols, i));
    put_array(d, key, atoms);
}

/* The view whose visibility decides "visible": the pending one, else the
 * first that is its own root view. */
void *deciding_view(_jpatcher *x)
{
    // The pending view is cleared as it is read. It belongs to the patcher being saved, and a
    // subpatcher built later in the same save has to look through its own views instead.
    void *view = s_pendingview;
    s_pendingview = nullptr;
    if (view)
        return view;
    for (long i = 0, n = (long)linklist_getsize(x->p_views); i < n; i++) {
        void *v = linklist_getindex(x->p_views, i);
        // A view that is its own root is not nested in another patcher's view. The zgetfn test
        // comes first because not every kind of view need answer this message.
        if (object_valid(v) && zgetfn(v, VEK_SYM("rootpatcherview")) && object_method(v, VEK_SYM("rootpatcherview")) == v)
            return v;
    }
    return nullptr;
}

/* Key 4: the saved rectangle of the first view in a window, else the patcher's. */
void put_rect(_dictionary *d, _jpatcher *x)
{
    for (long i = 0, n = (long)linklist_getsize(x->p_views); i < n; i++) {
        void *v = linklist_getindex(x->p_views, i);
        if (object_valid(v) && zgetfn(v, VEK_SYM("getsaverect"))) {
            _rect r = {0, 0, 0, 0};
            object_method(v, VEK_SYM("getsaverect"), &r);
            dictionary_appendtrect(d, VEK_SYM("rect"), &r);
            return;
        }
    }
    _rect r = {x->p_rect[0], x->p_rect[1], x->p_rect[2], x->p_rect[3]};
    dictionary_appendtrect(d, VEK_SYM("rect"), &r);
}

void put_appversion(_dictionary *d)
{
    // The version is packed as hexadecimal digits in the low 16 bits, so each part runs from 0 to
    // 15. For example, 0x0812 gives major 8, minor 1 and revision 2.
    long v = (unsigned short)vekversion();
    _dictionary *a = new_record();
    dictionary_appendlong(a, VEK_SYM("major"), (v >> 8) & 0xF);
    dictionary_appendlong(a, VEK_SYM("minor"), (v >> 4) & 0xF);
    dictionary_appendlong(a, VEK_SYM("revision"), v & 0xF);
    dictionary_appendsym(a, VEK_SYM("architecture"), VEK_SYM("x64"));
    dictionary_appendlong(a, VEK_SYM("modernui"), 1);
    dictionary_appenddictionary(d, VEK_SYM("appversion"), (object *)a);
}

// Fallback list of the externals the patcher uses. Names go through a std::set, so an external
// used ten times is listed once, and the entries come out in sorted order whatever order the walk
// found them in.
void put_dependency_cache(_dictionary *d, _jpatcher *x)
{
    std::set<std::string> names;
    jpatcher_externals_foreach(x, [](const char *name, void *set) { ((std::set<std::string> *)set)->insert(name); },
                               &names);
    std::vector<atom> entries;
    for (const std::string &name : names) {
        _dictionary *e = new_record();
        dictionary_appendsym(e, VEK_SYM("name"), gensym(name.c_str()));
        dictionary_appendsym(e, VEK_SYM("type"), VEK_SYM("ELFX"));
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    put_array(d, "dependency_cache", entries);
}

/* A colour set on the patcher itself: one that differs from its default. */
void put_color_if_set(_dictionary *d, _jpatcher *x, const char *key, const char *attr, const _jrgba &value)
{
    // Starts as transparent black, which is what the colour is compared with if the lookup leaves
    // it untouched.
    _jrgba def = {0, 0, 0, 0};
    jpatcher_getdefaultcolor(x, gensym(attr), &def);
    if (!jrgba_compare(&value, &def))
        dictionary_appendjrgba(d, gensym(key), &value);
}

bool box_selected(const std::unordered_set<void *> *only, _jbox *b)
{
    // A null set means every box, while an empty set means none. Callers rely on the difference: a
    // full save passes null, a partial save always passes a set.
    return !only || only->count(b);
}

/* The items of a list, read in one pass: the records built between two
 * reads walk other lists, and a list read by index from the end would
 * then be walked again for every item. */
std::vector<void *> items_of(_linklist *list)
{
    std::vector<void *> items;
    // A null list gives an empty vector, so the callers can loop without testing.
    if (list)
        linklist_funall(list, [](void *item, void *arg) { ((std::vector<void *> *)arg)->push_back(item); }, &items);
    return items;
}

/* "boxes": the records of the boxes, last of the list first. */
void put_boxes(_dictionary *d, _jpatcher *x, const std::unordered_set<void *> *only)
{
    std::vector<atom> records;
    std::vector<void *> boxes = items_of(x->p_boxes);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        _jbox *b = (_jbox *)*it;
        if (!b || !box_selected(only, b))
            continue;
        _dictionary *record = new_record();
        object_method(b, VEK_SYM("appendtodictionary"), record);
        // A box that adds nothing to its record is left out of the file. The record has no owner
        // yet at this point, so it is freed here.
        if (dictionary_getentrycount(record) == 0) {
            object_free(record);
            continue;
        }
        records.push_back(wrap("box", record));
    }
    put_array(d, "boxes", records);
}

/* "lines": the records of the cords, in list order. */
void put_lines(_dictionary *d, _jpatcher *x, const std::unordered_set<void *> *only)
{
    std::vector<atom> records;
    for (void *item : items_of(x->p_lines)) {
        _jpatchline *l = (_jpatchline *)item;
        if (!l || (only && !only->count((void *)l)))
            continue;
        _dictionary *record = new_record();
        // A cord that cannot be described, or that describes itself with nothing, is dropped. As
        // with boxes, the unwrapped record must be freed here.
        if (jpatchline_appendtodictionary(l, record) != VEK_ERR_NONE || dictionary_getentrycount(record) == 0) {
            object_free(record);
            continue;
        }
        records.push_back(wrap("patchline", record));
    }
    put_array(d, "lines", records);
}

/* ---- canonical order ---- */

symbol *end_id(_dictionary *record, const char *key, t_atom_long *index)
{
    // Reads one end of a cord, stored as a box id followed by an index, for example ["obj-3", 1].
    // Returns the id and sets index, or returns null and leaves index alone if the entry is
    // absent, shorter than two atoms or does not begin with a symbol.
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(record, gensym(key), &n, &av) != VEK_ERR_NONE || n < 2 || av[0].a_type != ATOM_SYM)
        return nullptr;
    *index = atom_getlong(av + 1);
    return av[0].a_w.w_sym;
}

// Ordering of cords for the file: first by source id, then by destination id, then by outlet and
// last by inlet.
bool cord_before(_dictionary *a, _dictionary *b)
{
    t_atom_long ao = 0, ai = 0, bo = 0, bi = 0;
    symbol *as = end_id(a, "source", &ao), *ad = end_id(a, "destination", &ai);
    symbol *bs = end_id(b, "source", &bo), *bd = end_id(b, "destination", &bi);
    if (!as || !ad || !bs || !bd)
        return false;
    // Symbols are unique per name, so comparing pointers settles equality, and the name comparison
    // runs only for ids that differ.
    auto less = [](symbol *p, symbol *q) { return p != q && jpatcher_string_cmpfn(p->name, q->name); };
    if (as != bs)
        return less(as, bs);
    if (ad != bd)
        return less(ad, bd);
    // Between the same two boxes the higher outlet comes first, and for equal outlets the higher
    // inlet. A cord from outlet 1 therefore stands before one from outlet 0.
    if (ao != bo)
        return ao > bo;
    return ai > bi;
}

// Opens the shell made by wrap and returns the record under the key. Null means the element is not
// a dictionary or lacks that key, and the sorters then pass over it.
_dictionary *element_record(const atom *a, const char *key)
{
    object *r = nullptr;
    if (!atomisdictionary(a) || dictionary_getdictionary((_dictionary *)a->a_w.w_obj, gensym(key), &r) != VEK_ERR_NONE)
        return nullptr;
    return (_dictionary *)r;
}

// Leaves the boxes themselves in their order, since that order is the one put_boxes chose. What is
// sorted is the keys inside each box record and, recursively, the contents of any patcher a box
// holds. Returns -1 if there is no "boxes" entry.
long sort_boxes(_dictionary *pd)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(pd, VEK_SYM("boxes"), &n, &av) != VEK_ERR_NONE)
        return -1;
    for (long i = 0; i < n; i++)
        if (_dictionary *record = element_record(av + i, "box")) {
            object *nested = nullptr;
            // A nested patcher is finished, boxes and lines both, before the keys of the record
            // that holds it are sorted.
            if (dictionary_getdictionary(record, VEK_SYM("patcher"), &nested) == VEK_ERR_NONE && nested) {
                sort_boxes((_dictionary *)nested);
                jpatcher_sortnameddictionary((_dictionary *)nested, VEK_SYM("lines"));
            }
            patcher_dictionary_sortkeys(record);
        }
    return 0;
}

// Puts the cords of one patcher in the order of cord_before by moving records between the existing
// shells. The array of shells stays as it is; only what each shell holds changes. Nested patchers
// are reached through sort_boxes, not from here.
long sort_lines(_dictionary *pd)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(pd, VEK_SYM("lines"), &n, &av) != VEK_ERR_NONE)
        return -1;
    std::vector<_dictionary *> records;
    std::vector<_dictionary *> wrappers;
    // records and wrappers grow together, so index i names a shell and the record it holds now. An
    // element that is no patchline enters neither and keeps its place in the array.
    for (long i = 0; i < n; i++)
        if (_dictionary *record = element_record(av + i, "patchline")) {
            patcher_dictionary_sortkeys(record);
            records.push_back(record);
            wrappers.push_back((_dictionary *)av[i].a_w.w_obj);
        }
    std::vector<_dictionary *> sorted = records;
    // The stable sort keeps cords that compare as equal in their list order, so saving an
    // unchanged patcher again gives the same text.
    std::stable_sort(sorted.begin(), sorted.end(), cord_before);
    if (sorted == records)
        return 0;
    // Every shell is emptied before any is filled again, so no record is ever held by two shells
    // at once. With records C, A, B sorted to A, B, C, the first shell gives up C and receives A.
    for (_dictionary *w : wrappers)
        dictionary_chuckentry(w, VEK_SYM("patchline"));
    for (size_t i = 0; i < wrappers.size(); i++)
        dictionary_appenddictionary(wrappers[i], VEK_SYM("patchline"), (object *)sorted[i]);
    return 0;
}

// Accepts either a whole document, {"patcher": {...}}, or the patcher dictionary itself, which
// lets sort_boxes pass a nested patcher straight to jpatcher_sortnameddictionary. A null document
// comes back as null.
_dictionary *patcher_of_document(_dictionary *doc)
{
    object *pd = nullptr;
    if (doc && dictionary_getdictionary(doc, VEK_SYM("patcher"), &pd) == VEK_ERR_NONE && pd)
        return (_dictionary *)pd;
    return doc;
}

/* ---- walks ---- */

long savebang_patcher(_jpatcher *p, void *)
{
    // Lets objects that answer savebang act before the save. jpatcher_dosavetohandle runs this
    // walk ahead of the dictionary build, so whatever an object changes in response is already in
    // place when its box is written.
    for (long i = 0, n = (long)linklist_getsize(p->p_boxes); i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(p->p_boxes, i);
        void *o = b ? jbox_getobject(b) : nullptr;
        if (object_valid(o))
            if (method m = zgetfn(o, VEK_SYM("savebang")))
                ((void *(*)(void *))m)(o);
    }
    return 0;
}

/* Runtime targets save nothing, unless they host devices. */
bool saving_off()
{
    // Asked by jpatcher_savetohandle and by the write and writeas messages.
    // jpatcher_dosavetohandle does not ask, so calling it directly saves on any target.
    long flags = vek_target_flags_get();
    return (flags & VEK_TARGET_RUNTIME_ANY) && !(flags & VEK_TARGET_VFT);
}

} // namespace

VEK_BEGIN_C

long jpatcher_traverse_flags(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long *result, long flags);

// A patcher without a namespace is written as "box", the value jpatcher_getfiletype also treats as
// an ordinary patcher.
t_vek_err jpatcher_appendclassnamespacetodictionary(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    dictionary_appendsym(d, VEK_SYM("classnamespace"), x->p_classnamespace ? x->p_classnamespace : VEK_SYM("box"));
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_appendappversiontodictionary(_dictionary *d)
{
    if (!d)
        return VEK_ERR_GENERIC;
    put_appversion(d);
    return VEK_ERR_NONE;
}

// Adds {"patcher": {...}} for x to d. Boxes are asked for their own records along the way, and one
// that holds a subpatcher can come back in here for it, so the function has to work while an outer
// call is still running.
t_vek_err jpatcher_appendtodictionary(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    bool outermost = !s_saving;
    // Only the call that set the mark clears it, at the very end. A return added in between would
    // leave it set, and the next save would be taken for a nested one.
    if (outermost)
        s_saving = x;
    void *view = deciding_view(x);
    _dictionary *pd = new_record();
    // The patcher dictionary is attached while still empty and filled in place, so from here on d
    // owns it and it needs no cleanup of its own.
    dictionary_appenddictionary(d, VEK_SYM("patcher"), (object *)pd);

    put_attr(pd, x, "fileversion");
    put_appversion(pd);
    jpatcher_appendclassnamespacetodictionary(x, pd);
    const double *o = x->p_openrect;
    // The fixed opening rectangle counts as incomplete if its first pair or its second pair is
    // zero, and "rect" is then written too. With 0 0 0 0 only "rect" appears, with 100 100 0 0
    // both keys do, and with 100 100 400 300 only "openrect".
    bool openzero = (o[0] == 0 && o[1] == 0) || (o[2] == 0 && o[3] == 0);
    if (openzero)
        put_rect(pd, x);
    if (o[0] != 0 || o[1] != 0 || o[2] != 0 || o[3] != 0)
        put_attr(pd, x, "openrect");
    put_attr(pd, x, "bglocked");
    put_attr(pd, x, "openinpresentation");
    put_attr(pd, x, "default_fontsize", "fontsize");
    put_attr(pd, x, "default_fontface", "fontface");
    put_attr(pd, x, "default_fontname", "fontname");
    // Stored as 2 for on and 1 for off, not as 1 and 0; gridsnaponopen below does the same.
    dictionary_appendlong(pd, VEK_SYM("gridonopen"), x->p_gridonopen ? 2 : 1);
    put_attr(pd, x, "gridsize");
    dictionary_appendlong(pd, VEK_SYM("gridsnaponopen"), x->p_gridsnaponopen ? 2 : 1);
    for (const char *key : {"objectsnaponopen", "statusbarvisible", "toolbarvisible", "lefttoolbarpinned",
                            "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned"})
        put_attr(pd, x, key);
    // The view brings the toolbar attribute up to date first; written before this call, the next
    // line would store the value of an earlier save.
    if (void *first = jpatcher_getfirstview(x))
        object_method(first, VEK_SYM("update_jpatcher_toolbars_unpinned_last_save_attr"));
    put_attr(pd, x, "toolbars_unpinned_last_save");
    put_attr(pd, x, "tallnewobj");
    put_attr(pd, x, "boxanimatetime");
    if (object_attr_get(x, VEK_SYM("imprint")))
        put_attr(pd, x, "imprint");
    for (const char *key : {"enablehscroll", "enablevscroll", "devicewidth", "description", "digest", "tags"})
        put_attr(pd, x, key);
    dictionary_appendsym(pd, VEK_SYM("style"), x->p_stylename ? x->p_stylename : VEK_SYM(""));
    put_attr(pd, x, "subpatcher_template");
    // Written only when off, so a file without the key stands for the default, on. The flags
    // further down work the other way round and are written only when set.
    if (!x->p_showrootpatcherontab)
        dictionary_appendlong(pd, VEK_SYM("showrootpatcherontab"), 0);
    if (x->p_tabowner && !x->p_tabs) /* a host is on no tab */
        dictionary_appendlong(pd, VEK_SYM("showontab"), object_attr_getlong(x, VEK_SYM("showontab")));
    if (x->p_helpsidebarclosed)
        dictionary_appendlong(pd, VEK_SYM("helpsidebarclosed"), 1);
    if (x->p_workspacedisabled)
        dictionary_appendlong(pd, VEK_SYM("workspacedisabled"), 1);
    if (x->p_isolateaudio)
        dictionary_appendlong(pd, VEK_SYM("isolateaudio"), 1);
    put_attr(pd, x, "assistshowspatchername");
    if (x->p_enabletransparentbgwithtitlebar)
        dictionary_appendlong(pd, VEK_SYM("enabletransparentbgwithtitlebar"), 1);
    if (x->p_integercoordinates)
        dictionary_appendlong(pd, VEK_SYM("integercoordinates"), 1);
    put_sym_if(pd, "globalpatchername", x->p_globalpatchername);
    put_sym_if(pd, "defaultfocusbox", x->p_defaultfocusbox);
    put_sym_if(pd, "title", x->p_title);
    // An object may show its subpatcher inside the containing view. Such a patcher has no window
    // of its own to reopen, so "visible" is not written for it.
    void *holder = x->p_box ? jbox_getobject(x->p_box) : nullptr;
    bool inline_view = object_valid(holder) && zgetfn(holder, VEK_SYM("displaycontainingview")) &&
                       object_method(holder, VEK_SYM("displaycontainingview"));
    // Only a nested patcher records that its window was open. The outermost one is the saving
    // patcher and fails the first test.
    if (x != s_saving && x->p_box && view && !inline_view && object_attr_getchar(view, VEK_SYM("visible")))
        dictionary_appendlong(pd, VEK_SYM("visible"), 1);

    interface_jpatcher_stylecolors_appendtodictionary(x, pd);
    put_boxes(pd, x, nullptr);
    put_lines(pd, x, nullptr);
    jboxgroup_appendtodictionary(x, pd);
    interface_style_writestyles(x, pd);

    if (void *hub = jpatcher_gethub(x))
        object_method(hub, VEK_SYM("appendtodictionary"), pd);
    jpatcher_snapshot_appendtodictionary(x, pd);
    jpatcher_savedependencies(x, pd);
    /* the environment writes the whole computed list; without it, the externals */
    if (!jpatcher_get_parentpatcher(x) && g_vek_savedependencies &&
        !interface_jpatcher_doappenddependencycachetodictionary(x, pd, 1))
        put_dependency_cache(pd, x);
    // The attribute definer takes over the saving of user-defined attributes when the patcher has
    // a live one; if the entry exists but the object is no longer valid, the patcher gets the
    // message itself.
    void *definer = nullptr;
    if (object_obex_lookup(x, VEK_SYM("##attributedefiner##"), &definer) == VEK_ERR_NONE)
        object_method(object_valid(definer) ? definer : (void *)x, VEK_SYM("saveattributes"), x, pd);
    /* a project the patcher embeds is kept in the document and handed back on load */
    if (x->p_ownsproject && object_valid(x->p_project))
        if (void *project = object_method(x->p_project, VEK_SYM("serialize")))
            dictionary_appenddictionary(pd, VEK_SYM("project"), (object *)project);
    if (x->p_snippetinfo) {
        // Refreshes the snippet information in place before it is used below.
        object_method(x, VEK_SYM("getsnippetinfo"), nullptr, x->p_snippetinfo, nullptr, nullptr); /* no view, all boxes */
        // Tags and description of the patcher win; those of the snippet only fill a gap. If the
        // patcher has no description and the snippet's is "gain stage", the patcher entry becomes
        // "gain stage" as well.
        for (const char *key : {"tags", "description"}) {
            symbol *mine = nullptr, *theirs = nullptr;
            dictionary_getsym(pd, gensym(key), &mine);
            if (!nonempty(mine) && dictionary_getsym(x->p_snippetinfo, gensym(key), &theirs) == VEK_ERR_NONE &&
                nonempty(theirs))
                dictionary_appendsym(pd, gensym(key), theirs);
        }
        // A clone goes into the document, because the document is freed after the save while the
        // patcher keeps its own copy.
        dictionary_appenddictionary(pd, VEK_SYM("snippetinfo"), (object *)object_clone(x->p_snippetinfo));
    }
    jpatcher_boxstyles_appendtodictionary(x, pd);
    put_list(pd, "toolbaradditions", x->p_toolbarinclude);
    put_list(pd, "toolbarexclusions", x->p_toolbarexclude);
    // The key and the attribute differ here: "bgcolor" in the file holds the locked background
    // colour.
    put_color_if_set(pd, x, "bgcolor", "locked_bgcolor", x->p_locked_bgcolor);
    put_color_if_set(pd, x, "editing_bgcolor", "editing_bgcolor", x->p_editing_bgcolor);
    object_append_saved_attr_attributes(x, pd);
    if (outermost)
        s_saving = nullptr;
    return VEK_ERR_NONE;
}

/* {"boxes", "lines"} of every box and cord, as a full save writes them. */
t_vek_err jpatcher_appendboxesandlines(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    put_boxes(d, x, nullptr);
    put_lines(d, x, nullptr);
    return VEK_ERR_NONE;
}

// Writes only the boxes named by the atoms. Atoms that name no box of this patcher are ignored,
// and the order is still that of the patcher's list, not that of the arguments.
t_vek_err jpatcher_appendboxestodictionary(_jpatcher *x, _dictionary *d, long count, atom *boxes)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    std::unordered_set<void *> only;
    for (long i = 0; i < count && boxes; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, boxes + i))
            only.insert(b);
    // The set is passed even when empty, so a count of zero writes no box rather than all of them.
    put_boxes(d, x, &only);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_appendlinestodictionary(_jpatcher *x, _dictionary *d, long count, atom *cords)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    std::unordered_set<void *> only;
    // Each atom is checked to be a cord before it counts; put_lines then compares pointers with
    // the patcher's own cords, so a cord of another patcher selects nothing.
    for (long i = 0; i < count && cords; i++)
        if (jpatchline_is(atom_getobj(cords + i)))
            only.insert(atom_getobj(cords + i));
    put_lines(d, x, &only);
    return VEK_ERR_NONE;
}

// Gives one atom per input cord, at the same index. Entries that are not cords, or whose record
// fails, stay as cleared atoms, so the caller must check each one. The array and the dictionaries
// in it pass to the caller.
t_vek_err jpatcher_linestodictionaries(_jpatcher *x, long count, atom *cords, atom **result)
{
    if (!patcher_is(x) || !cords || !result)
        return VEK_ERR_GENERIC;
    *result = (atom *)sysmem_newptrclear(count * (long)sizeof(atom));
    if (!*result)
        return VEK_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < count; i++) {
        void *l = atom_getobj(cords + i);
        if (!jpatchline_is(l))
            continue;
        _dictionary *record = new_record();
        if (jpatchline_appendtodictionary((_jpatchline *)l, record) == VEK_ERR_NONE)
            (*result)[i] = wrap("patchline", record);
        else
            object_free(record);
    }
    return VEK_ERR_NONE;
}

void jpatcher_boxstyles_appendtodictionary(_jpatcher *x, _dictionary *d)
{
    /* local styles belong to the style system; without it a patcher has none */
    if (patcher_is(x) && d)
        interface_style_writestyles(x, d);
}

// Collects the local styles that the given boxes need, for a partial save. All local styles are
// written to a scratch dictionary, the wanted names are widened to their parents, and clones of
// the matching entries go to d.
void jpatcher_relevant_boxstyles_appendtodictionary(_jpatcher *x, long count, atom *boxes, _dictionary *d)
{
    if (!patcher_is(x) || !d || !interface_style_installed())
        return;
    std::set<symbol *> wanted;
    for (long i = 0; i < count && boxes; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, boxes + i))
            if (symbol *name = object_attr_getsym(b, VEK_SYM("style")); name && name != VEK_SYM(""))
                wanted.insert(name);
    if (wanted.empty())
        return;
    _dictionary *all = dictionary_new();
    interface_style_writestyles(x, all);
    long n = 0;
    atom *styles = nullptr;
    dictionary_getatoms(all, VEK_SYM("styles"), &n, &styles);
    /* a style the boxes use brings the local styles it inherits from */
    for (size_t before = 0; before != wanted.size();) {
        // Passes repeat until one adds no name. With styles listed as root, base, loud and a box
        // using loud, the first pass adds base, the second adds root, and the third adds nothing
        // and ends the loop. Since each further pass needs a new name, styles that inherit in a
        // circle also come to an end.
        before = wanted.size();
        for (long i = 0; i < n; i++) {
            _dictionary *s = atomisdictionary(styles + i) ? (_dictionary *)styles[i].a_w.w_obj : nullptr;
            symbol *name = nullptr, *parent = nullptr;
            if (s && dictionary_getsym(s, VEK_SYM("name"), &name) == VEK_ERR_NONE && wanted.count(name) &&
                dictionary_getsym(s, VEK_SYM("parentstyle"), &parent) == VEK_ERR_NONE && parent &&
                parent != VEK_SYM(""))
                wanted.insert(parent);
        }
    }
    std::vector<atom> kept;
    for (long i = 0; i < n; i++) {
        _dictionary *s = atomisdictionary(styles + i) ? (_dictionary *)styles[i].a_w.w_obj : nullptr;
        symbol *name = nullptr;
        if (s && dictionary_getsym(s, VEK_SYM("name"), &name) == VEK_ERR_NONE && wanted.count(name)) {
            kept.emplace_back();
            // Cloned because the scratch dictionary, with the originals, is freed below.
            atom_setobj(&kept.back(), dictionary_clone(s));
        }
    }
    if (!kept.empty())
        dictionary_appendatoms(d, VEK_SYM("styles"), (long)kept.size(), kept.data());
    object_free(all);
}

long jpatcher_sortnameddictionary(_dictionary *doc, symbol *key)
{
    // The key chooses the sorter; a key other than "boxes" or "lines" returns -1 and changes
    // nothing.
    _dictionary *pd = patcher_of_document(doc);
    if (key == VEK_SYM("boxes"))
        return sort_boxes(pd);
    if (key == VEK_SYM("lines"))
        return sort_lines(pd);
    return -1;
}

long jpatcher_sortdictionary(_dictionary *doc)
{
    // The bitwise or is needed: both sorts must run, whereas a logical or would skip the lines
    // once the boxes returned -1. The result is 0 if both lists were there and -1 if either was
    // not.
    return jpatcher_sortnameddictionary(doc, VEK_SYM("boxes")) | jpatcher_sortnameddictionary(doc, VEK_SYM("lines"));
}

// Produces the JSON text in a handle that the caller must free. The steps depend on their order:
// savebang to the objects, dictionary build, sorting, writing. Whichever step fails, the caller
// gets a null handle and VEK_ERR_GENERIC.
t_vek_err jpatcher_dosavetohandle(_jpatcher *x, t_handle *out)
{
    if (out)
        *out = nullptr;
    if (!patcher_is(x) || !out)
        return VEK_ERR_GENERIC;
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_SAVETOHANDLE, 0, 0, x);
    long stopped = 0;
    jpatcher_traverse_flags(x, savebang_patcher, nullptr, &stopped, 2);
    _jsonwriter *writer = jsonwriter_new();
    _dictionary *d = dictionary_new();
    t_vek_err err = writer && d ? jpatcher_appendtodictionary(x, d) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    if (err == VEK_ERR_NONE && g_vek_sort_patcher_dict_on_save)
        jpatcher_sortdictionary(d);
    if (err == VEK_ERR_NONE)
        err = jsonwriter_writedictionary(writer, d);
    // The text is detached from the writer before the writer is freed below, so the handle
    // outlives it.
    if (err == VEK_ERR_NONE && jsonwriter_getoutput(writer, out) == VEK_ERR_NONE && *out)
        jsonwriter_detachoutput(writer, 1);
    else
        *out = nullptr;
    if (d)
        object_free(d);
    if (writer)
        object_free(writer);
    eventcontext_end(ec);
    return *out ? (t_vek_err)VEK_ERR_NONE : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err jpatcher_savetohandle(_jpatcher *x, t_handle *out)
{
    if (out)
        *out = nullptr;
    // A target that does not save reports success with a null handle, so callers have to test the
    // handle and not just the result.
    if (saving_off())
        return VEK_ERR_NONE;
    return jpatcher_dosavetohandle(x, out);
}

// The checks run from the most specific down: held tvkd content, then a snippet, then the
// namespace. Only a patcher with a namespace of its own gets as far as the associated object or a
// code made from the name.
symbol *jpatcher_getfiletype(_jpatcher *x)
{
    if (!patcher_is(x))
        return VEK_SYM("JSON");
    if (jpatcher_holdstvkd(x))
        return VEK_SYM("tvkd");
    if (x->p_snippetinfo)
        return VEK_SYM("mSnp");
    symbol *ns = x->p_classnamespace;
    if (!ns || ns == VEK_SYM("box") || ns == VEK_SYM(""))
        return VEK_SYM("JSON");
    if (object_valid(x->p_assoc) && zgetfn(x->p_assoc, VEK_SYM("getpatcherfiletype"))) {
        t_fourcc type = (t_fourcc)(t_ptr_int)object_method(x->p_assoc, VEK_SYM("getpatcherfiletype"));
        // An associated object that answers zero has no file type, and no code is made up from the
        // namespace in its place.
        if (!type)
            return VEK_SYM("");
        symbol *s = nullptr;
        return fileformat_filetypetosym(type, &s) ? s : VEK_SYM("");
    }
    // Builds four characters from the namespace: its fifth character, then the first three in
    // upper case, with spaces where the name is too short. "dsp.gen" gives "gDSP", and "ab" gives
    // a space, "AB" and a space.
    char code[5] = {0, 0, 0, 0, 0};
    const char *name = ns->name;
    size_t len = std::strlen(name);
    code[0] = len > 4 ? name[4] : ' ';
    for (int i = 0; i < 3; i++)
        code[i + 1] = (char)(i < (int)len ? std::toupper((unsigned char)name[i]) : ' ');
    return gensym(code);
}

t_fourcc jpatcher_filetype(_jpatcher *x)
{
    t_fourcc type = 0;
    fileformat_symtofiletype(jpatcher_getfiletype(x), &type);
    return type;
}

void jpatcher_registerfileformats(void)
{
    static bool done = false; /* once the application object has it */
    void *app = VEK_SYM("vek")->thing;
    // While the application object does not exist yet, done stays false, so a later call tries
    // again.
    if (done || !object_valid(app))
        return;
    object_method(app, VEK_SYM("fileformat"), VEK_SYM(".json"), VEK_SYM("JSON"));
    done = true;
}

// Saves to the given name and folder. A saver object attached to the patcher gets the first
// chance; otherwise the text goes to disk, and only after a good write are the name and the dirty
// flag updated.
t_vek_err jpatcher_saveto(_jpatcher *x, void *view, const char *name, long path, long flags)
{
    if (!patcher_is(x) || !name || !*name)
        return VEK_ERR_GENERIC;
    s_pendingview = nullptr;
    // With flag 1, a patcher without a file of its own is saved by saving the nearest patcher
    // above it that has one, or the topmost if none has. x then names that patcher for the rest of
    // the function, so the given view, which belongs to the inner one, is not passed on.
    if ((flags & 1) && !x->p_path) {
        while (!x->p_path && x->p_box && x->p_box->b_patcher)
            x = x->p_box->b_patcher;
    } else
        s_pendingview = view;
    t_handle h = nullptr;
    if (object_valid(x->p_saver)) {
        jpatcher_savetohandle(x, &h);
        long saved = 0;
        // The saver only borrows the handle, which is freed right after the call. If it reports
        // the save as done, no file is written here and the name and dirty flag are left as they
        // are; otherwise the normal write follows.
        object_method(x->p_saver, VEK_SYM("goandsave"), x, h, &saved);
        if (h)
            sysmem_freehandle(h);
        if (saved)
            return VEK_ERR_NONE;
        h = nullptr;
    }
    // Must be worked out before jpatcher_filename changes the stored name and path, since it
    // decides below whether this was a plain save or a save under another name.
    bool same = x->p_filename && x->p_filename != VEK_SYM("") && x->p_path &&
                std::strcmp(x->p_filename->name, name) == 0 && x->p_path == path;
    // Set only while the text is built, so code called from the build can tell which folder the
    // patcher is going to.
    x->p_savingpath = (short)path;
    jpatcher_savetohandle(x, &h);
    s_pendingview = nullptr;
    x->p_savingpath = 0;
    if (!h || !*h) {
        /* a target that cannot save: nothing is written, and that is no success */
        if (h)
            sysmem_freehandle(h);
        error("jpatcher_saveto: nothing to write for %s", name);
        return VEK_ERR_GENERIC;
    }
    char native[VEK_PATH_MAX];
    long err = path_toabsoluteplatformpath((short)path, name, native, 1) != 0 ? (long)ENOENT : 0;
    if (!err) {
        // Writes up to the first zero byte and never reads past the handle. If the handle has 120
        // bytes and the text ends after 100, the file gets 100.
        size_t size = strnlen(*h, (size_t)sysmem_handlesize(h));
        err = atomicfile_write(native, *h, size);
    }
    sysmem_freehandle(h);
    if (err) {
        error("jpatcher_saveto: error %ld writing %s", err, name);
        return (t_vek_err)err;
    }
    x->p_importing = 0;
    // Saving a subpatcher under another name only exports a copy: it keeps its own name and its
    // unsaved state, because its contents still have to be saved with the parent. An abstraction
    // being edited is a file in its own right and takes the new name.
    bool copy = !same && jpatcher_get_parentpatcher(x) && !x->p_editedabstraction;
    if (!copy) {
        jpatcher_filename(x, name, path);
        jpatcher_set_dirty(x, 0);
        if (!same)
            jpatcher_snapshot_rewriteorigin(x);
    }
    x->p_oldformatfilename = VEK_SYM("");
    return VEK_ERR_NONE;
}

void jpatcher_dowrite(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // With a view open, the view carries out the save. Without one the patcher writes itself, but
    // only to a file it already has; an unnamed patcher without a view is left unsaved.
    if (void *view = jpatcher_getfirstview(x)) {
        object_method(view, VEK_SYM("rawwindsave"));
        return;
    }
    if (x->p_path && nonempty(x->p_filename))
        jpatcher_saveto(x, nullptr, x->p_filename->name, x->p_path, 0);
}

void jpatcher_dowriteas(_jpatcher *x)
{
    if (void *view = patcher_is(x) ? jpatcher_getfirstview(x) : nullptr)
        object_method(view, VEK_SYM("rawwindsaveas"));
}

void jpatcher_write(_jpatcher *x)
{
    // The save itself is deferred, so it has not happened yet when this returns. The target is
    // checked before anything is queued.
    if (patcher_is(x) && !saving_off())
        patcher_defer_low(x, (method)jpatcher_dowrite, VEK_SYM("write"), 0, nullptr);
}

void jpatcher_writeas(_jpatcher *x)
{
    if (patcher_is(x) && !saving_off())
        patcher_defer_low(x, (method)jpatcher_dowriteas, VEK_SYM("writeas"), 0, nullptr);
}

VEK_END_C

void jpatcher_save_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_appendtodictionary, "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_savetohandle, "savetohandle", ATOM_CANT, 0);
    // Both handle messages lead to the same function, so a change to it affects either caller.
    class_addmethod(c, (method)jpatcher_savetohandle, "savetarndevicetohandle", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_write, "write", 0);
    class_addmethod(c, (method)jpatcher_writeas, "writeas", 0);
    // Writing to a named file is offered only outside runtime targets; the other messages are
    // present everywhere and check the target when they run, apart from appendtodictionary, which
    // works on any target.
    if (!patcher_target_runtime())
        class_addmethod(c, (method)jpatcher_saveto, "saveto", ATOM_CANT, 0);
}
