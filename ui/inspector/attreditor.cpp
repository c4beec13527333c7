/* The inspector's rows ("attreditor"): one attribute of a list of objects,
 * its editor type, its place in the display order and its category. */
#include "ui/inspector/attreditor.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"

#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/objectlist.h"

#include <cstdio>
#include <cstring>

namespace inspector {
namespace {

// The row class, made on first use by attreditor_initclass. Until then it is null, which is also
// the test for whether the class still has to be built.
vekclass *s_class = nullptr;
// The sort in progress, lent by the data view through set_sortrecord. When null, rows compare by
// label in ascending order.
t_jdv_sortrec *s_sortrec = nullptr;

// Undoes what attreditor_new set up: the attachment to the attribute and the saved revert value.
// The object list is not freed here.
void row_free(t_attreditor *row)
{
    if (row->attribute)
        object_detach_byptr(row, row->attribute);
    sysmem_freeptr(row->revert);
}

/* Settings that every object of the row marks. */
bool all_mark(_objectlist *objects, symbol *name, const char *setting)
{
    // An empty list counts as unmarked. Without this test the loop below would never run and the
    // answer would be true.
    long n = objectlist_count(objects);
    if (n == 0)
        return false;
    long count = 0;
    atom *items = nullptr;
    objectlist_toatoms(objects, &count, &items);
    bool all = true;
    for (long i = 0; all && i < count; i++)
        all = object_attr_attr_getlong(atom_getobj(items + i), name, gensym(setting)) != 0;
    sysmem_freeptr(items);
    return all;
}

void getname(t_attreditor *row, symbol **out) { *out = row->name; }

// Gives the name to use in messages: the "msgattrname" setting of the first object, or the
// attribute's own name when that is missing or empty.
void getmsgname(t_attreditor *row, symbol **out)
{
    symbol *s = setting_sym(objectlist_getfirst(row->objects), row->name, "msgattrname");
    *out = s && *s->name ? s : row->name;
}

void getcurrentvalue(t_attreditor *row, long *count, atom **atoms)
{
    object_attr_getvalueof(objectlist_getfirst(row->objects), row->name, count, atoms);
}

// Hands out the row's own array rather than a copy, so it must not be freed by the receiver and is
// gone once the row is freed. A row of several objects gives 0 and null.
void getrevertvalues(t_attreditor *row, long *count, atom **atoms)
{
    *count = row->revertcount;
    *atoms = row->revert;
}

long candrag(t_attreditor *row)
{
    return object_attr_attr_getlong(objectlist_getfirst(row->objects), row->name, gensym("dragdisabled")) ? 0 : 1;
}

void getfirstobject(t_attreditor *row, void **out) { *out = objectlist_getfirst(row->objects); }

/* A row dragged onto a patcher or a box. */
void dropaction(t_attreditor *row, object *target, object *)
{
    symbol *role = object_attr_getsym(target, gensym("droprole"));
    if (role == gensym("patcher"))
        attreditor_makeobject(row, (_jpatcher *)target, nullptr);
    else if (role == gensym("box") && jbox_isbox(target))
        attreditor_makeobject(row, (_jpatcher *)jbox_get_patcher((_jbox *)target), (_jbox *)target);
}

// Breaks ties between rows of equal order, strcmp style. The raw attribute name is compared only
// while sorting by the "attribute" column, otherwise the visible label, so the order matches what
// the user reads.
long text_before(t_attreditor *a, t_attreditor *b)
{
    bool byname = s_sortrec && s_sortrec->column && jcolumn_getname(s_sortrec->column) == gensym("attribute");
    const char *ta = byname ? a->name->name : label_of(objectlist_getfirst(a->objects), a->name)->name;
    const char *tb = byname ? b->name->name : label_of(objectlist_getfirst(b->objects), b->name)->name;
    return strcmp(ta, tb);
}

} // namespace

void set_sortrecord(t_jdv_sortrec *rec) { s_sortrec = rec; }

symbol *setting_sym(void *o, symbol *name, const char *setting)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *s = nullptr;
    if (o && object_attr_attr_getvalueof(o, name, gensym(setting), &ac, &av) == VEK_ERR_NONE && ac > 0 &&
        atom_gettype(av) == ATOM_SYM)
        s = atom_getsym(av);
    // The atoms are freed whatever the outcome. The symbol found is not part of that array, so it
    // stays usable.
    sysmem_freeptr(av);
    return s;
}

symbol *label_of(void *o, symbol *name)
{
    symbol *label = setting_sym(o, name, "label");
    return label && *label->name ? label : name;
}

// Takes the first object's "category". Without one, a single object or objects of one class fall
// back to their class name, and a mixed selection goes to the translated "Uncategorized".
std::string category_of(t_attreditor *row)
{
    void *first = objectlist_getfirst(row->objects);
    symbol *c = setting_sym(first, row->name, "category");
    if (c && *c->name)
        return c->name;
    if (objectlist_count(row->objects) == 1 || objectlist_sameclass(row->objects))
        return object_classname(first)->name;
    return str_tr("Uncategorized");
}

bool category_before(const std::string &a, const std::string &b)
{
    bool ha = !a.empty() && a[0] == '#', hb = !b.empty() && b[0] == '#';
    if (ha != hb)
        return hb;
    // The flags serve as offsets of 0 or 1. Both are equal here, so either both "#" signs are
    // skipped or neither: "#b" and "#a" compare as "b" and "a".
    return strcmp(a.c_str() + ha, b.c_str() + hb) < 0;
}

// Turns a category name into its heading by dropping the sorting mark and the image ending:
// "#gear.svg" becomes "gear".
std::string category_title(const std::string &name)
{
    std::string t = !name.empty() && name[0] == '#' ? name.substr(1) : name;
    if (t.find(".svg") != std::string::npos && t.size() >= 4)
        t.resize(t.size() - 4);
    return t;
}

void attreditor_initclass()
{
    if (s_class)
        return;
    // There is no constructor; attreditor_new allocates the row and fills it in itself.
    vekclass *c = class_new("attreditor", nullptr, (method)row_free, sizeof(t_attreditor), nullptr, ATOM_CANT, 0L);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_attreditor, dragrole)));
    // These take raw pointers instead of atoms, hence the ATOM_CANT signature.
    const std::pair<method, const char *> cant[] = {
        {(method)dropaction, "dropaction"},         {(method)getname, "getname"},
        {(method)getmsgname, "getmsgname"},         {(method)method_false, "selectdropped"},
        {(method)getcurrentvalue, "getcurrentvalue"}, {(method)candrag, "candrag"},
        {(method)getfirstobject, "getfirstobject"}, {(method)getrevertvalues, "getrevertvalues"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_register(gensym("nobox"), c);
    s_class = c;
}

// Builds a row and files it in the inspector's map under the attribute name. Name, settings and
// attribute come from the first object, which stands for the whole list.
t_attreditor *attreditor_new(t_jinspector *x, _objectlist *objects, symbol *name, long inview, long objectattribute)
{
    attreditor_initclass();
    auto *row = (t_attreditor *)object_alloc(s_class);
    if (!row)
        return nullptr;
    void *first = objectlist_getfirst(objects);
    row->inspector = x;
    row->objects = objects;
    row->name = name;
    row->dragrole = gensym("attribute");
    row->inview = (char)inview;
    row->objectattribute = (char)objectattribute;
    row->attribute = object_attr_get(first, name);
    // The attachment lasts as long as the row; row_free detaches again, using the same attribute
    // pointer.
    if (row->attribute)
        object_attach_byptr_register(row, row->attribute, gensym("nobox"));
    row->boxattribute = all_mark(objects, name, "jboxattr");
    // "varname" counts as basic even where its attribute carries no such mark.
    row->basic = all_mark(objects, name, "basic") || name == gensym("varname");
    // Only a single object gives a definite value to go back to. With several objects revert is
    // not filled, and attreditor_changed then reports no change.
    if (objectlist_count(objects) == 1) {
        object_attr_getvalueof_ext(first, name, &row->revertcount, &row->revert);
        _dictionary *proto = (_dictionary *)dictionary_prototypefromclass(object_class((object *)first));
        row->hasprotodefault = proto && dictionary_hasentry(proto, name);
    }
    auto &rows = x->state->rows;
    auto old = rows.find(name);
    // There is one row per name. An older one leaves the data view first and is freed afterwards,
    // so the view never holds a freed row.
    if (old != rows.end() && old->second != row) {
        if (x->dv)
            jdataview_deleterow(x->dv, old->second);
        object_free(old->second);
    }
    rows[name] = row;
    return row;
}

} // namespace inspector

using namespace inspector;

// Picks the editor for an attribute. A non-empty "style" setting wins; otherwise a single number
// gets a number editor and everything else plain text. A lone float64 gives "flonum", an array of
// four gives "text".
symbol *object_attr_geteditortype(void *o, symbol *name)
{
    symbol *style = setting_sym(o, name, "style");
    if (style && *style->name) {
        // Font sizes offered as an enum get their own editor type.
        if (style == gensym("enum") && (name == gensym("fontsize") || name == gensym("default_fontsize")))
            return gensym("fontsize");
        return style;
    }
    if (auto *a = (_attr *)object_attr_get(o, name)) {
        long size = a->size;
        symbol *type = attr_gettype(a);
        if (size < 2 && type && type != gensym("atom") && type != gensym("symbol")) {
            if (type == gensym("float32") || type == gensym("float64"))
                return gensym("flonum");
            if (type == gensym("char") || type == gensym("long"))
                return gensym("number");
        }
    }
    return gensym("text");
}

// Says whether a belongs before b. Positive orders come first and rise, then rows without an
// order, then negative ones counting away from zero: 1, 2, 0, -1, -2. Equal orders are settled by
// text_before.
long attreditor_sort(t_attreditor *a, t_attreditor *b)
{
    long oa = object_attr_attr_getlong(objectlist_getfirst(a->objects), a->name, gensym("order"));
    long ob = object_attr_attr_getlong(objectlist_getfirst(b->objects), b->name, gensym("order"));
    long cmp;
    if (oa == ob)
        cmp = text_before(a, b);
    else if (oa == 0 || ob == 0)
        cmp = oa == 0 ? (ob > 0 ? 1 : -1) : (oa > 0 ? -1 : 1);
    else if ((oa > 0) != (ob > 0))
        cmp = oa > 0 ? -1 : 1;
    else
        cmp = oa > 0 ? (oa < ob ? -1 : 1) : (oa > ob ? -1 : 1);
    // Descending order swaps the answer instead of the comparison. On a full tie the result is 1
    // ascending and 0 descending.
    bool descending = s_sortrec && !s_sortrec->forwards;
    return descending ? cmp > 0 : cmp <= 0;
}

symbol *attreditor_getname(t_attreditor *row) { return row ? row->name : nullptr; }

// Compares the value now with the one saved when the row was made. A different number of atoms is
// already a change; a value that is empty or can't be read counts as unchanged.
long attreditor_changed(t_attreditor *row)
{
    if (!row->revert)
        return 0;
    long ac = 0;
    atom *av = nullptr;
    long changed = 0;
    if (object_attr_getvalueof_ext(objectlist_getfirst(row->objects), row->name, &ac, &av) == VEK_ERR_NONE &&
        ac > 0) {
        changed = ac != row->revertcount;
        for (long i = 0; !changed && i < ac; i++)
            changed = !atom_equal(av + i, row->revert + i);
    }
    sysmem_freeptr(av);
    return changed;
}

_jbox *attreditor_makeobject(t_attreditor *row, _jpatcher *patcher, _jbox *box)
{
    auto *controller = (_jpatchercontroller *)jpatcher_get_controller(patcher);
    if (!row || !patcher || !controller)
        return nullptr;
    // For an attribute "bgcolor" the box text is "bgcolor $1", so a value sent into the message
    // box comes out as a message setting that attribute.
    char text[512];
    std::snprintf(text, sizeof text, "%s $1", row->name->name);
    char parse[700];
    std::snprintf(parse, sizeof parse, "@vekclass message @text \"%s\" @fixwidth 1", text);
    _dictionary *inner = dictionary_new();
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, parse);
    attr_args_dictionary(inner, (short)ac, av);
    sysmem_freeptr(av);
    // The controller expects each box description wrapped under the key "box". Once appended, the
    // inner dictionary is not freed separately; only the outer one is, at the end.
    _dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), (object *)inner);
    // The count is the proof that a box was made. Without it, a failed creation would return the
    // patcher's previous last object as if it were new.
    long before = jpatcher_get_count(patcher);
    // Creating and connecting share one transaction, so they form a single step. It is closed even
    // when no box was made.
    jpatchercontroller_begintransaction(controller, jpatchercontroller_localizedname(gensym("newobject")));
    atom args[2];
    atom_setlong(args, 1);
    atom_setobj(args + 1, outer);
    // The flag is on for this one call only and is switched off again straight after it.
    jpatchercontroller_setkeepnewobjects(controller, 1);
    jpatchercontroller_newobjects_imp(controller, gensym("newobjects"), 2, args);
    jpatchercontroller_setkeepnewobjects(controller, 0);
    _jbox *made = jpatcher_get_count(patcher) > before ? (_jbox *)jpatcher_get_lastobject(patcher) : nullptr;
    if (made && box)
        jpatchercontroller_connectobjects(controller, made, 0, box, 0, gensym("connect"));
    jpatchercontroller_endtransaction(controller);
    object_free(outer);
    return made;
}
