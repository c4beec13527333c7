/* The "inspector" box: its rows, its data view and the cell protocol the
 * data view asks it, the value edits (undoable for boxes of a patcher),
 * the views, categories and text filter that decide the visible rows, and
 * the notifications of its inspectees. */
#include "ui/inspector/jinspector.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/editstep.h"
#include "ui/inspector/attreditor.h"
#include "ui/inspector/attrvalues.h"
#include "ui/inspector/cells.h"
#include "ui/inspector/preferences.h"
#include "ui/inspector/viewstate.h"

#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "kernel/systime.h"
#include "style/jcolor.h"
#include "ui/boxpaint/boxpaint.h"
#include "ui/shellui/namedcolour.h"
#include "patcher/objectlist.h"

#include <algorithm>
#include <set>
#include <cstdio>
#include <cstring>

namespace inspector {
namespace {

// Filled in at the end of jinspector_class, which also reads it as the mark that registration is
// done. jinspector_new allocates from it, so jinspector_class has to run before the first
// inspector is made.
vekclass *s_class = nullptr;

// The inspectors that exist now. jinspector_new inserts one as its last step and jinspector_free
// erases it as its first, so one that failed to build or is being torn down is not listed.
// inspector_alive looks up the bare address without following it, so it can be asked about a
// pointer whose inspector is already gone.
std::set<t_jinspector *> &live()
{
    static std::set<t_jinspector *> s;
    return s;
}


// A row may cover several objects at once. Its shown value, label, category and editor type are
// read from the first of them, while edits of the name and the tests for frozen values go through
// the whole list.
object *first_of(t_attreditor *row) { return (object *)objectlist_getfirst(row->objects); }
object *first_inspectee(t_jinspector *x) { return (object *)objectlist_getfirst(x->inspectees); }

// Copies the members out, so a caller can loop and send messages without holding the list's own
// storage. A null list gives an empty vector.
std::vector<object *> items(_objectlist *list)
{
    std::vector<object *> out;
    long n = 0;
    atom *av = nullptr;
    if (list)
        objectlist_toatoms(list, &n, &av);
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

// One object with a frozen value is enough to mark the whole row. The answer affects the label,
// the text colour and the text style.
bool any_frozen(t_attreditor *row)
{
    for (object *o : items(row->objects))
        if (object_attr_frozen(o, row->name))
            return true;
    return false;
}

// With frozen set to 1 this reads the frozen value, with 0 the current one. The text is copied
// into the string before its buffer is released, so callers own nothing afterwards.
std::string value_text(object *o, symbol *name, long frozen)
{
    long size = 0;
    char *text = nullptr;
    object_attr_gettext_frozen(o, name, frozen, &size, &text);
    std::string out = text ? text : "";
    if (text && size)
        sysmem_freeptr(text);
    return out;
}

// The single source of text for both getcelltext and getcelltextlength, so the length always
// belongs to the text that is drawn. A row labelled Size whose first object has 12 frozen reads
// "Size {12}" in the name column, while the value column shows the current value.
std::string cell_text(t_jinspector *, symbol *col, t_attreditor *row)
{
    object *first = first_of(row);
    if (col == VEK_SYM("name")) {
        std::string label = label_of(first, row->name)->name;
        if (any_frozen(row))
            label += " {" + value_text(first, row->name, 1) + "}";
        return label;
    }
    if (col == VEK_SYM("value"))
        return value_text(first, row->name, 0);
    // In the attribute column a name with a leading underscore is replaced by the translated
    // "(hidden)". The row's name itself stays as it is.
    if (col == VEK_SYM("attrname"))
        return row->name->name[0] == '_' ? str_tr("(hidden)") : row->name->name;
    return "";
}

/* ---- the rows in display order ---- */

std::vector<t_attreditor *> ordered_rows(t_jinspector *x)
{
    std::vector<t_attreditor *> rows;
    for (auto &r : x->state->rows)
        rows.push_back(r.second);
    // Drops the sort record that sortdata last stored, so the comparison below runs without one
    // left over from a column sort.
    set_sortrecord(nullptr);
    // std::stable_sort needs a strict order, in which equal elements compare false both ways.
    // Asking attreditor_sort in both directions turns a yes to both into a tie, and ties keep the
    // order in which the map gave the rows.
    std::stable_sort(rows.begin(), rows.end(), [](t_attreditor *a, t_attreditor *b) {
        return attreditor_sort(a, b) && !attreditor_sort(b, a);
    });
    return rows;
}

/* ---- filters ---- */

bool purgeable(t_attreditor *row)
{
    // Decides whether a row is left out because its object's parameter mode is off. The two
    // attributes named next are exempt: parameter_enable is the switch itself, and without its row
    // the mode could not be turned on from here.
    object *o = first_of(row);
    if (row->name == VEK_SYM("parameter_enable") || row->name == VEK_SYM("parameter_mappable"))
        return false;
    symbol *cat = setting_sym(o, row->name, "category");
    // The attribute is looked up before its value is read. An object that has no parameter_enable
    // therefore keeps its rows, although reading the missing value might also give zero.
    return cat == VEK_SYM("Parameter") && object_attr_get(o, VEK_SYM("parameter_enable")) &&
           !object_attr_getlong(o, VEK_SYM("parameter_enable"));
}

// The flag may be set when the row is made; analyze then adds more rows when too few carry it.
long filter_basic(t_jinspector *, t_attreditor *row) { return row->basic; }
// The default for the second view, showing box attributes except the four listed. A controller can
// put its own filter in its place, see filter_for.
long filter_common(t_jinspector *, t_attreditor *row)
{
    static const char *const kLeftOut[] = {"ignoreclick", "varname", "hint", "annotation"};
    for (const char *n : kLeftOut)
        if (row->name == gensym(n))
            return 0;
    return row->boxattribute;
}
long filter_color(t_jinspector *, t_attreditor *row)
{
    return object_attr_geteditortype(first_of(row), row->name) == VEK_SYM("rgba");
}
// notify records changed attributes as recent, and that includes patching_rect. It is excluded
// here so that a change of a box's rectangle does not bring up a row in this view.
long filter_recent(t_jinspector *, t_attreditor *row)
{
    return row->name != VEK_SYM("patching_rect") && recent_has(first_of(row), row->name, row->boxattribute);
}
long filter_all(t_jinspector *, t_attreditor *row) { return !purgeable(row); }
// Serves the views that have no filter of their own. The tests run in order: rows of a
// switched-off parameter mode go first, the Color view goes by editor type, and then the view name
// is compared with the row's category.
long filter_category(t_jinspector *x, t_attreditor *row)
{
    if (purgeable(row))
        return 0;
    if (x->viewname == VEK_SYM("Color"))
        return filter_color(x, row);
    const char *view = x->viewname ? x->viewname->name : "";
    if (category_of(row) == view || x->viewname == gensym_tr("All \xe2\x96\xbe"))
        return 1;
    // The view can also be named after a class. The row then passes when its objects share that
    // class, which separates the rows of the wrapped objects from those of the boxes around them.
    return objectlist_sameclass(row->objects) && objectlist_classname(row->objects) == x->viewname;
}

// filter_for casts the method it gets from the controller to this type, so such a method must have
// exactly this signature.
typedef long (*rowfilter)(t_jinspector *, t_attreditor *);

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The cast to unsigned char matters because toupper is undefined for negative values, which the
// bytes of UTF-8 text have where char is signed. Folding goes byte by byte, so multibyte letters
// are not matched across case.
std::string upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

/* ---- categories ---- */

void make_categories(t_jinspector *x)
{
    // Indexing the map creates the entry for a category the first time it is met, and further rows
    // of that category find it there. Clearing also discards the section pointers, which rebuild
    // fills in.
    x->state->categories.clear();
    for (auto &r : x->state->rows)
        x->state->categories[category_of(r.second)];
}

// The map's own key order is replaced by that of category_before. rebuild creates the sections in
// the order returned here, so this is the order on screen.
std::vector<std::string> category_names(t_jinspector *x)
{
    std::vector<std::string> names;
    for (auto &c : x->state->categories)
        names.push_back(c.first);
    std::sort(names.begin(), names.end(), category_before);
    return names;
}

/* ---- rows ---- */

void analyze(t_jinspector *x)
{
    // Makes sure the Basic view is not nearly empty. The display order matters, because the places
    // below go to the first rows in it.
    std::vector<t_attreditor *> rows = ordered_rows(x);
    long own = 0, basic = 0;
    for (t_attreditor *r : rows) {
        own += !r->boxattribute;
        basic += r->basic != 0;
    }
    // Three or more marked rows are taken as a sufficient choice and nothing is added.
    if (basic > 2)
        return;
    // With one row already marked there are 4 places to hand out, with none there are 5. Only
    // attributes of the object itself can take one; box attributes are passed over.
    long places = 5 - basic;
    for (t_attreditor *r : rows)
        if (places > 0 && !r->boxattribute) {
            r->basic = 1;
            places--;
        }
    // An object with at most two attributes of its own still has a short list, so a few box
    // attributes join it. Names without a row are skipped.
    if (own > 2)
        return;
    for (const char *n : {"hidden", "varname", "annotation", "color"})
        if (t_attreditor *r = jinspector_getrow(x, gensym(n)))
            r->basic = 1;
}

// The names are common to the whole list, but whether an attribute may be inspected is asked of
// the first object alone. The last argument tells the new row whether it belongs to the wrapped
// objects (1) or to the boxes (0).
void add_rows(t_jinspector *x, _objectlist *list, symbol **names, long count, long objectattribute)
{
    object *first = (object *)objectlist_getfirst(list);
    for (long i = 0; i < count; i++)
        if (object_attr_inspectable(first, names[i]))
            attreditor_new(x, list, names[i], 0, objectattribute);
}

/* Boxes that all wrap an object of their own. */
bool all_wrap(t_jinspector *x)
{
    std::vector<object *> boxes = items(x->inspectees);
    // Without this test an empty list would run through the loop and be answered with yes.
    if (boxes.empty())
        return false;
    // A box that returns itself as its object wraps nothing. One such box in the selection is
    // enough to do without object rows for all of them.
    for (object *o : boxes)
        if (!jbox_isbox(o) || jbox_getobject((_jbox *)o) == o)
            return false;
    return true;
}

// Fills the row map from the inspectees and subscribes to them. It expects x->inspectees to be set
// already and does nothing without it; the rows reach the data view later, when a view is selected
// and rebuild runs.
void initialize(t_jinspector *x)
{
    if (!x->inspectees || objectlist_count(x->inspectees) == 0)
        return;
    long count = 0;
    symbol **names = nullptr;
    if (all_wrap(x)) {
        x->wrapped = (_objectlist *)objectlist_fromboxobjectlist(x->inspectees);
        objectlist_getcommonobjattributes(x->wrapped, &count, &names);
        add_rows(x, x->wrapped, names, count, 1);
        sysmem_freeptr(names);
        names = nullptr;
    }
    // Has to be read before the box rows are added, since afterwards the map no longer tells
    // whether the wrapped objects contributed any.
    bool objectrows = !x->state->rows.empty();
    objectlist_getcommonboxattributes(x->inspectees, &count, &names);
    add_rows(x, x->inspectees, names, count, 0);
    sysmem_freeptr(names);
    // With no rows there is nothing to keep current, so the inspector does not attach to the
    // objects at all.
    if (x->state->rows.empty())
        return;
    make_categories(x);
    analyze(x);
    // From here on changes in the inspectees arrive in notify. jinspector_free detaches from the
    // same lists before it frees them.
    objectlist_attach(x->inspectees, x);
    if (objectrows)
        objectlist_attach(x->wrapped, x);
}

/* ---- the data view ---- */

void column(t_jinspector *x, const char *name, const char *label, double w, double mn, double mx, bool namecol)
{
    // The messages given to a column below are sent back to the inspector by name, so their
    // spelling has to agree with the table in add_methods.
    t_jcolumn *c = jdataview_addcolumn_hidden(x->dv, gensym(name), nullptr);
    jcolumn_setlabel(c, gensym_tr(label));
    jcolumn_setwidth(c, (long)w);
    jcolumn_setminwidth(c, (long)mn);
    jcolumn_setmaxwidth(c, (long)mx);
    jcolumn_setdraggable(c, 0);
    jcolumn_setcellcluemsg(c, VEK_SYM("cell_clue"));
    jcolumn_setcelltextcolormsg(c, VEK_SYM("name_textcolor"));
    if (namecol) {
        // An edit in these columns arrives in name_setvalue and renames the attribute. It has no
        // begin and end messages, unlike the value column, whose edits are grouped into steps.
        jcolumn_setrowcomponentmsg(c, VEK_SYM("name_rowcomponent"));
        jcolumn_setvaluemsg(c, VEK_SYM("name_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextstylemsg(c, VEK_SYM("name_textstyle"));
        jcolumn_setindentspacing(c, 20);
        jcolumn_setcustomsort(c, VEK_SYM("name_sort"));
    } else {
        jcolumn_setrowcomponentmsg(c, VEK_SYM("value_rowcomponent"));
        // The begin and end messages bracket the set messages of one edit, so that a drag
        // producing many values can be held together by one step.
        jcolumn_setvaluemsg(c, VEK_SYM("value_setvalue"), VEK_SYM("value_beginchange"), VEK_SYM("value_endchange"));
        jdataview_setreturnkeycolumn(x->dv, c);
    }
    if (!strcmp(name, "attrname"))
        jcolumn_sethideable(c, 1);
    if (!strcmp(name, "name")) {
        jdataview_setsearchcolumn(x->dv, c);
        jcolumn_setshowinfobutton(c, 1);
    }
}

/* The data view's colours and the theme colours they follow. */
const char *const kThemeLinks[][2] = {
    {"selectcolor", "inspector_selectedrow"},         {"rowcolor1", "inspector_background"},
    {"rowcolor2", "refbar_stripe2"},                  {"headertextcolor", "vekwindow_posttext"},
    {"headerbgcolor", "inspector_header_background"}, {"headerlinecolor", "inspector_headerline"},
};
// These point into kThemeLinks by position, at headertextcolor, headerbgcolor and headerlinecolor.
// Inserting or moving an entry in that table means adjusting the three indices.
const char *const *const kHeaderColours[] = {kThemeLinks[3], kThemeLinks[4], kThemeLinks[5]};

void makedataview(t_jinspector *x)
{
    // Reads the sizes, font and colours from the inspector's fields, so jinspector_new must have
    // set the defaults and applied the dictionary first.
    x->dv = jdataview_new();
    jdataview_setclient(x->dv, (object *)x);
    cells_install(x->dv);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 0);
    jdataview_setheight(x->dv, (long)x->rowheight);
    jdataview_setfontname(x->dv, x->fontname);
    jdataview_setfontsize(x->dv, x->fontsize);
    jdataview_setdragenabled(x->dv, 1);
    jdataview_setcolumnheadercluemsg(x->dv, VEK_SYM("columnheaderclue"));
    // A height of 0 takes the header away when the preference is off; the columns themselves stay.
    jdataview_setcolumnheaderheight(x->dv, pref_showheader() ? 24 : 0);
    jdataview_setpaintcellseparator(x->dv, 0);
    jdataview_setdrawheadertopline(x->dv, 1);
    jdataview_setdrawheaderbottomline(x->dv, 0);
    jdataview_setdrawgrid(x->dv, 0);
    jdataview_setheadersolidcolor(x->dv, 1);
    jdataview_setselectcolor(x->dv, &x->selectedrow);
    // The two row colours are kept as arrays of doubles for the attributes and are converted to
    // the colour struct here. brgba colours one set of alternating rows and frgba the other, as in
    // getcellcolor.
    _jrgba b = {x->brgba[0], x->brgba[1], x->brgba[2], x->brgba[3]};
    _jrgba f = {x->frgba[0], x->frgba[1], x->frgba[2], x->frgba[3]};
    jdataview_setrowcolor1(x->dv, &b);
    jdataview_setrowcolor2(x->dv, &f);
    /* the header colours start from the shell's defaults while the theme
     * names none of them; every colour follows the theme from here on */
    for (const char *const *h : kHeaderColours) {
        juce::Colour c;
        // A name the shell does not know leaves the data view's own colour in place.
        if (vek_named_colour(gensym(h[1]), c)) {
            const double rgba[4] = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
            object_attr_setdouble_array(x->dv, gensym(h[0]), 4, rgba);
        }
    }
    // Linked after the starting colours are written.
    for (const auto &link : kThemeLinks)
        jcolor_linkcolor(x->dv, gensym(link[1]), gensym(link[0]));
    column(x, "attrname", "Attribute", x->attrname_width, x->attrname_minwidth, x->attrname_maxwidth, true);
    column(x, "name", "Setting", x->name_width, x->name_minwidth, x->name_maxwidth, true);
    column(x, "value", "Value", x->value_width, x->value_minwidth, x->value_maxwidth, false);
    jdataview_setautosizerightcolumn(x->dv, 1);
    jdataview_setcontext(x->dv, first_inspectee(x));
    // Registers the data view and attaches the inspector to it. notify drops what it sends, and
    // jinspector_free undoes the attachment before freeing the view.
    object_attach_byptr_register(x, x->dv, VEK_SYM("nobox"));
}

void show(t_jinspector *x)
{
    jdataview_colname_setvisible(x->dv, VEK_SYM("attrname"), x->attrvisible);
    jdataview_colname_setvisible(x->dv, VEK_SYM("name"), 1);
    jdataview_colname_setvisible(x->dv, VEK_SYM("value"), 1);
}

/* ---- the cell protocol ---- */

void getcelltext(t_jinspector *x, symbol *col, t_attreditor *row, char *text, long size)
{
    // The size counts the terminating zero, and snprintf cuts longer text to fit. Zero or less has
    // to be turned away first, because a negative size would become a huge one in the cast.
    if (size <= 0)
        return;
    std::string t = cell_text(x, col, row);
    std::snprintf(text, (size_t)size, "%s", t.c_str());
}

// The length is in bytes and leaves out the terminating zero, so a buffer that is to hold the
// whole text needs one byte more.
long getcelltextlength(t_jinspector *x, symbol *col, t_attreditor *row, long *length)
{
    long n = (long)cell_text(x, col, row).size();
    if (length)
        *length = n;
    return n;
}

void getcellvalue(t_jinspector *, symbol *col, t_attreditor *row, long *count, atom *av)
{
    // On entry count holds the room in av, on return the number of atoms written. With room for 1
    // and a colour of 4 values, only the first is copied and count comes back as 1.
    long room = *count;
    *count = 0;
    if (col == VEK_SYM("name") || col == VEK_SYM("attrname")) {
        if (room > 0) {
            atom_setsym(av, col == VEK_SYM("name") ? label_of(first_of(row), row->name) : row->name);
            *count = 1;
        }
        return;
    }
    // A column other than the three known ones returns a count of 0.
    if (col != VEK_SYM("value"))
        return;
    long ac = 0;
    atom *values = nullptr;
    if (object_attr_getvalueof(first_of(row), row->name, &ac, &values) == VEK_ERR_NONE) {
        *count = std::min(ac, room);
        for (long i = 0; i < *count; i++)
            av[i] = values[i];
    }
    sysmem_freeptr(values);
}

/* Items, enabled bytes and the current index of a menu cell. */
void getcellmenu(t_jinspector *, symbol *col, t_attreditor *row, long *count, atom **items, char **enabled,
                 long *current)
{
    *count = 0;
    *current = -1;
    if (enabled)
        *enabled = nullptr;
    // Other columns have no menu: they return a count of 0 and a current index of -1.
    if (col != VEK_SYM("value"))
        return;
    object *o = first_of(row);
    object_attr_attr_getvalueof(o, row->name, VEK_SYM("enumvals"), count, items);
    long ec = 0;
    atom *ev = nullptr;
    // The enabled bytes are allocated only when the attribute has such a list. Otherwise the
    // pointer stays null, which the caller has to tell apart from an array of zeros.
    if (enabled && object_attr_getenumenabled(o, row->name, &ec, &ev) == VEK_ERR_NONE && ec > 0) {
        *enabled = (char *)sysmem_newptr(ec);
        for (long i = 0; i < ec; i++)
            (*enabled)[i] = (char)atom_getlong(ev + i);
    }
    sysmem_freeptr(ev);
    symbol *type = object_attr_geteditortype(o, row->name);
    long ac = 0;
    atom *av = nullptr;
    // An enumindex value is already the index. For the other two types the value is searched for
    // and the first match wins, comparing numbers as floats when neither side is a symbol: with
    // items 9, 10, 12 and the value 10.0 the index is 1. A value that is not in the menu leaves
    // -1.
    if (object_attr_getvalueof(o, row->name, &ac, &av) == VEK_ERR_NONE && ac > 0) {
        if (type == VEK_SYM("enumindex"))
            *current = (long)atom_getlong(av);
        else if (type == VEK_SYM("enum") || type == VEK_SYM("fontsize"))
            for (long i = 0; i < *count && *current < 0; i++)
                if (atom_equal(*items + i, av) ||
                    (atom_gettype(av) != ATOM_SYM && atom_getfloat(*items + i) == atom_getfloat(av) &&
                     atom_gettype(*items + i) != ATOM_SYM))
                    *current = i;
    }
    sysmem_freeptr(av);
}

void getcelldescription(t_jinspector *, symbol *, t_attreditor *row, char *text)
{
    // The caller has to supply a buffer of at least 512 bytes, since its size is not passed in.
    std::snprintf(text, 512, "%s", label_of(first_of(row), row->name)->name);
}

/* What the font panel edits from a font menu's "Show Fonts": the
 * inspectees, for the view the controller names. */
void getfonttarget(t_jinspector *x, long *count, atom **targets, object **view)
{
    // The target array is allocated here and handed to the caller along with its count. Without
    // inspectees the caller gets a null array and a count of 0, and without a controller a null
    // view.
    const std::vector<object *> objects = items(x->inspectees);
    *count = 0;
    *targets = objects.empty() ? nullptr : (atom *)sysmem_newptr((long)(objects.size() * sizeof(atom)));
    if (*targets)
        for (object *o : objects)
            atom_setobj(*targets + (*count)++, o);
    *view = x->controller ? (object *)object_method(x->controller, VEK_SYM("getfontview")) : nullptr;
}

void getcellcolor(t_jinspector *x, symbol *, t_attreditor *, long odd, _jrgba *c)
{
    const double *v = odd ? x->frgba : x->brgba;
    *c = {v[0], v[1], v[2], v[3]};
}

long getcellindentlevel(t_jinspector *x, symbol *col, t_attreditor *)
{
    // The indent belongs to the leftmost text column. That is the attribute column when shown;
    // when it is hidden, the name column takes the indent over.
    if (col == VEK_SYM("attrname"))
        return 1;
    return col == VEK_SYM("name") && !jdataview_colname_getvisible(x->dv, VEK_SYM("attrname")) ? 1 : 0;
}

void *getrowobject(t_jinspector *, t_attreditor *row) { return row; }

/* The component of a value cell: its kind and options. */
void value_rowcomponent(t_jinspector *, symbol *, t_attreditor *row, long *kind, long *options, symbol **name)
{
    // Picks the editor for a value from the attribute's editor type. Both options and name may be
    // null, and options is also an input: its value on entry is the fallback for a type that no
    // rule matches.
    object *o = first_of(row);
    symbol *type = object_attr_geteditortype(o, row->name);
    long opt = 0;
    if (name)
        *name = row->name;
    // A value the user may not set keeps a disabled component so that it stays readable: a
    // checkbox for onoff, text for an instance attribute, and no component for anything else.
    if (!object_attr_usercanset(o, row->name)) {
        *kind = type == VEK_SYM("onoff")                       ? JDV_CELL_CHECKBOX
                : object_attr_instanceattr(o, row->name) ? JDV_CELL_TEXT
                                                         : JDV_CELL_NONE;
        if (options)
            *options = JDV_CELL_DISABLED;
        return;
    }
    struct Kind {
        const char *type;
        long kind, options;
    };
    // Exact type names. A type that is missing here is judged by parts of its name and then by
    // whether the attribute is numeric.
    static const Kind kKinds[] = {
        {"rgba", JDV_CELL_COLOR, 0},
        {"onoff", JDV_CELL_CHECKBOX, 0},
        {"enum", JDV_CELL_MENU, 8},
        {"enumindex", JDV_CELL_MENU, 9},
        {"font", JDV_CELL_MENU, 10},
        {"fontsize", JDV_CELL_TEXT, 2048},
        {"text_onesymbol", JDV_CELL_TEXT, 1},
        {"text_large", JDV_CELL_TEXT, 72},
        {"text_large_stringobject", JDV_CELL_TEXT, 17480},
        {"text_large_stringobject_editable", JDV_CELL_TEXT, 16456},
        {"time", JDV_CELL_TEXT, 128},
        {"filtertext", JDV_CELL_TEXT, 8192},
        {"pitch", JDV_CELL_TEXT, 32768},
        {"style", JDV_CELL_MENU, 72},
        {"text_large_onesymbol", JDV_CELL_TEXT, 73},
        {"scanbutton", JDV_CELL_TEXT, 132104},
    };
    bool found = false;
    // Symbols are unique for each spelling, so comparing the pointers from gensym compares the
    // names.
    for (const Kind &k : kKinds)
        if (type == gensym(k.type)) {
            *kind = k.kind;
            opt = k.options;
            found = true;
        }
    if (!found) {
        *kind = JDV_CELL_TEXT;
        std::string t = type->name;
        // Must come before the test for "file", which is contained in "fileclear" and would
        // otherwise catch it.
        if (contains(t, "fileclear")) {
            opt = 65545;
            row->fileeditortype = type;
        } else if (contains(t, "file") || contains(t, "patcher") || contains(t, "application")) {
            opt = 25;
            // The row keeps the type, so code that handles the edit can tell which kind of file or
            // object to choose.
            row->fileeditortype = type;
        } else if (object_attr_numeric(o, row->name) == 1) {
            opt = 512;
        } else if (object_attr_numeric(o, row->name) == 2) {
            opt = 256;
        } else if (options) {
            // No rule applied, so the options the caller passed in are kept.
            opt = *options;
        }
    }
    if (type == VEK_SYM("font")) {
        // These bits are added to the options from the table. A font menu starts with 10; with
        // both settings on it becomes 10 + 16 + 32 = 58.
        if (object_attr_attr_getlong(o, row->name, VEK_SYM("nofontpanel")))
            opt |= 0x10;
        if (object_attr_attr_getlong(o, row->name, VEK_SYM("clearitem")))
            opt |= 0x20;
    }
    // Applied last, so a disabled attribute keeps its component and other options.
    if (object_attr_disabled(o, row->name))
        opt |= JDV_CELL_DISABLED;
    if (options)
        *options = opt;
}

void name_rowcomponent(t_jinspector *x, symbol *, t_attreditor *row, long *kind, long *options, symbol **name)
{
    // Only an instance attribute gets a text component in the name column, because its name can be
    // edited; see name_setvalue.
    bool instance = object_attr_instanceattr(first_inspectee(x), row->name);
    *kind = instance ? JDV_CELL_TEXT : JDV_CELL_NONE;
    if (options)
        *options = instance ? 1 : 0;
    if (name)
        *name = row->name;
}

/* A cell's edit: its step opens at the data view's begin and closes at its end. */
void m_value_beginchange(t_jinspector *x, symbol *, t_attreditor *row)
{
    VEK_ASSERT_MAIN_THREAD();
    // edit_step may give null, in which case the values are set without a step around them.
    if (EditStep *step = edit_step(x))
        step->begin(x, row);
}
void m_value_setvalue(t_jinspector *x, symbol *, t_attreditor *row, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    value_setvalue(x, row, argc, argv);
}
void m_value_endchange(t_jinspector *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // Ends the step that m_value_beginchange opened. jinspector_free does the same for an edit
    // still open when the inspector goes away.
    if (EditStep *step = edit_step(x))
        step->end();
}

// Renames an attribute by adding one under the new name with the old value and then deleting the
// old one. Calls without a symbol, or with the name unchanged, are ignored.
void name_setvalue(t_jinspector *x, symbol *, t_attreditor *row, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || atom_getsym(argv) == row->name)
        return;
    symbol *old = row->name, *now = atom_getsym(argv);
    atom names[2];
    atom_setsym(names, old);
    atom_setsym(names + 1, now);
    // Sent while the old attribute still exists, with the old and new names as a pair, so a
    // receiver can still read the value under the old name.
    for (object *o : items(row->objects))
        object_notify(o, VEK_SYM("attr_renamed"), names);
    long ac = 0;
    atom *av = nullptr;
    // The value has to be read before the deletion. It is the first object's value, and the new
    // attribute gets it on the whole list.
    object_attr_getvalueof(first_of(row), old, &ac, &av);
    _objectlist *list = row->objects;
    objectlist_addattr(list, now, VEK_SYM("atom"), 0, ac, av);
    sysmem_freeptr(av);
    objectlist_deleteattr(list, old);
    // The map is keyed by name. The entry must be removed under the old name and put back under
    // the new one, or jinspector_getrow would miss the row and jinspector_droprow would erase the
    // wrong key.
    x->state->rows.erase(old);
    row->name = now;
    x->state->rows[now] = row;
    jdataview_redrawrow(x->dv, row);
}

void textcolor(t_jinspector *x, symbol *, t_attreditor *row, _jrgba *c, const char *otherwise)
{
    // Disabled takes precedence over frozen. With a null otherwise, only the disabled colour can
    // be applied, and the colour passed in stays as it was. That colour is also the fallback given
    // to the theme lookup.
    const char *id = otherwise;
    if (object_attr_disabled(first_inspectee(x), row->name))
        id = "inspector_disabled_text";
    else if (otherwise && any_frozen(row))
        id = "iceice";
    if (id)
        *c = boxpaint::theme_color(id, false, *c);
}

// Used for the value column as well; column gives it to all three.
void name_textcolor(t_jinspector *x, symbol *col, t_attreditor *row, _jrgba *c)
{
    textcolor(x, col, row, c, "vekwindow_posttext");
}

void name_textstyle(t_jinspector *x, symbol *, t_attreditor *row, long *style)
{
    // Marks rows whose value would not be saved, and only while showsaveable is on. Frozen rows
    // keep their normal style, and the style is left untouched unless a case applies.
    if (!x->showsaveable || any_frozen(row))
        return;
    // One object is enough. The attribute must have neither the save nor the selfsave setting and
    // must not be a box attribute.
    for (object *o : items(row->objects))
        if (!object_attr_attr_getlong(o, row->name, VEK_SYM("save")) && !object_attr_jboxattr(o, row->name) &&
            !object_attr_attr_getlong(o, row->name, VEK_SYM("selfsave"))) {
            *style = 2;
            return;
        }
}

void doubleclick(t_jinspector *x, symbol *col, t_attreditor *row)
{
    VEK_ASSERT_MAIN_THREAD();
    // A name is not edited by a double click on it; the click opens the value cell of the same row
    // instead.
    if (col == VEK_SYM("name"))
        jdataview_editcell(x->dv, VEK_SYM("value"), row);
}

// Keeps the record for attreditor_sort, which takes just the two rows. ordered_rows clears it
// again before using the same comparison.
void sortdata(t_jinspector *, symbol *, t_jdv_sortrec *rec) { set_sortrecord(rec); }

// Passed on as a notification, so whoever is attached to the inspector can follow the selection
// without knowing the data view.
void selected(t_jinspector *x, symbol *, t_attreditor *row) { object_notify(x, VEK_SYM("selectedrow"), row); }
void unselected(t_jinspector *x) { object_notify(x, VEK_SYM("unselected"), nullptr); }

long getselected(t_jinspector *x, t_attreditor **row)
{
    // Only the first selected row is reported. The result is 0 when there is one and -1 when there
    // is none, with row set to null in that case.
    void **rows = jdataview_getselectedrows(x->dv);
    *row = rows && rows[0] ? (t_attreditor *)rows[0] : nullptr;
    sysmem_freeptr(rows);
    return *row ? 0 : -1;
}

void editattr(t_jinspector *x, symbol *name)
{
    if (t_attreditor *row = jinspector_getrow(x, name))
        jdataview_editcell(x->dv, VEK_SYM("value"), row);
}

void columnheaderclue(t_jinspector *, symbol *col, void *, symbol **cls, symbol **name, long *lookup)
{
    static const char *const kClues[][2] = {
        {"attrname", "attrnameheader"}, {"name", "nameheader"}, {"value", "valueheader"}};
    // For an unknown column the outputs are left as the caller set them.
    for (const auto &k : kClues)
        if (col == gensym(k[0])) {
            *cls = VEK_SYM("inspector");
            *name = gensym(k[1]);
            *lookup = 1;
        }
}

// The type behind out depends on which: a double for the size, a symbol pointer for the name and a
// long for the face. The three wrappers below keep each pair matched.
void clientfont(t_jinspector *x, symbol *which, void *out)
{
    object *o = first_inspectee(x);
    if (which == VEK_SYM("clientfontsize"))
        *(double *)out = object_attr_getfloat(o, VEK_SYM("fontsize"));
    else if (which == VEK_SYM("clientfontname"))
        *(symbol **)out = object_attr_getsym(o, VEK_SYM("fontname"));
    else
        *(long *)out = (long)object_attr_getlong(o, VEK_SYM("fontface"));
}
void clientfontsize(t_jinspector *x, double *out) { clientfont(x, VEK_SYM("clientfontsize"), out); }
void clientfontname(t_jinspector *x, symbol **out) { clientfont(x, VEK_SYM("clientfontname"), out); }
void clientfontface(t_jinspector *x, long *out) { clientfont(x, VEK_SYM("clientfontface"), out); }

/* ---- notifications ---- */

symbol *attr_name(void *data)
{
    // The data of an attribute notification is the attribute object, which is asked for its name.
    // Null data gives a null name, which callers have to check.
    return data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
}

void rebuild_later(t_jinspector *x)
{
    // Queued instead of called, so the controller checks the selection after the current
    // notification has returned and not while notify is still using the inspector. An inspector
    // without a controller does not rebuild.
    if (x->controller)
        defer_low(x->controller, (method)zgetfn(x->controller, VEK_SYM("forcecheckselection")), nullptr, 0, nullptr);
}

void notify(t_jinspector *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The inspector is attached to itself, so changes to its own attributes arrive here too. They
    // are handled apart from those of the inspectees and end in this branch.
    if (sender == x) {
        if (msg == VEK_SYM("attr_modified")) {
            if (x->boxtarget)
                jbox_notify(&x->box, s, msg, sender, data);
            symbol *n = attr_name(data);
            // There is no data view yet while jinspector_new is still applying the dictionary;
            // makedataview picks up the font later.
            if (!x->dv)
                return;
            if (n == VEK_SYM("fontname"))
                jdataview_setfontname(x->dv, x->fontname);
            else if (n == VEK_SYM("fontsize"))
                jdataview_setfontsize(x->dv, x->fontsize);
        }
        return;
    }
    if (sender == x->dv || !x->dv)
        return;
    // The sender may be a box or the object inside it. Anything else the inspector hears from is
    // ignored.
    bool mine = (x->inspectees && objectlist_contains(x->inspectees, sender)) ||
                (x->wrapped && objectlist_contains(x->wrapped, sender));
    if (!mine)
        return;
    if (msg == VEK_SYM("attr_modified")) {
        symbol *n = attr_name(data);
        if (!n || !*n->name)
            return;
        t_attreditor *row = jinspector_getrow(x, n);
        // Only a row in the current view has a cell to redraw. The others read the value afresh
        // when they are next shown.
        if (row && row->inview)
            jdataview_redrawcell(x->dv, VEK_SYM("value"), row);
        // This switch decides which rows purgeable leaves out, so redrawing one cell is not
        // enough.
        if (n == VEK_SYM("parameter_enable"))
            rebuild_later(x);
        // Changes are recorded from any source, not just from edits made here, but only for an
        // inspector that has a controller.
        if (x->controller)
            jinspector_addrecent((object *)sender, n, object_attr_jboxattr(sender, n));
    } else if (msg == VEK_SYM("free")) {
        // The cells read from the object that is going away, so the rows leave the view before the
        // object is taken off the lists.
        jdataview_clear(x->dv);
        object_detach_byptr(x, sender);
        if (x->inspectees && objectlist_contains(x->inspectees, sender))
            objectlist_remove(x->inspectees, sender);
        if (x->wrapped && objectlist_contains(x->wrapped, sender))
            objectlist_remove(x->wrapped, sender);
    } else if (msg == VEK_SYM("attr_setdisabled")) {
        symbol *n = attr_name(data);
        t_attreditor *row = n ? jinspector_getrow(x, n) : nullptr;
        // The state is read from the first inspectee, whichever object sent the notification.
        if (row && row->inview)
            jdataview_enablerow(x->dv, row, !object_attr_disabled(first_inspectee(x), n));
    } else if (msg == VEK_SYM("attr_setinvisible")) {
        symbol *n = attr_name(data);
        if (!n)
            return;
        t_attreditor *row = jinspector_getrow(x, n);
        // The message covers both directions, so the current state is asked for. A row is made
        // when the attribute has become visible and has none, and dropped when it is hidden and
        // still has one.
        bool shows = object_attr_inspectable(sender, n);
        if (shows && !row) {
            // The new row has to refer to the list its sender is on, and it is marked as an object
            // or a box attribute accordingly.
            bool wrapped = x->wrapped && objectlist_contains(x->wrapped, sender);
            row = attreditor_new(x, wrapped ? x->wrapped : x->inspectees, n, 1, wrapped);
            jdataview_addrow(x->dv, row);
        } else if (!shows && row) {
            jinspector_droprow(x, row);
        }
    } else if ((msg == VEK_SYM("attr_added") || msg == VEK_SYM("attr_deleted")) && object_classname(sender) != VEK_SYM("newobj")) {
        rebuild_later(x);
    }
}

/* ---- attributes ---- */

t_vek_err set_inspectees(t_jinspector *x, void *, long argc, atom *argv)
{
    // The inspector owns the list and frees the previous one here. The row map is left alone:
    // jinspector_new applies this attribute before initialize builds the rows.
    if (x->inspectees)
        objectlist_free(x->inspectees);
    x->inspectees = (_objectlist *)objectlist_new_fromatoms(argc, argv, 1);
    return VEK_ERR_NONE;
}

t_vek_err set_insets(t_jinspector *x, void *attr, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_NONE;
    long v = (long)atom_getlong(argv);
    // One setter serves both attributes and tells them apart by asking the attribute for its name.
    if ((symbol *)object_method(attr, VEK_SYM("getname")) == VEK_SYM("top_inset"))
        x->top_inset = v;
    else
        x->bottom_inset = v;
    if (x->dv)
        jdataview_setrowinset(x->dv, x->top_inset);
    return VEK_ERR_NONE;
}

t_vek_err set_colour(t_jinspector *x, void *attr, long argc, atom *argv)
{
    double *field = (symbol *)object_method(attr, VEK_SYM("getname")) == VEK_SYM("brgba") ? x->brgba : x->frgba;
    // Fewer than four values change only the leading components, so sending 1 0 0 sets the colour
    // and keeps the alpha.
    for (long i = 0; i < 4 && i < argc; i++)
        field[i] = atom_getfloat(argv + i);
    // Before the data view exists only the field is set, and makedataview reads it from there.
    if (x->dv) {
        _jrgba c = {field[0], field[1], field[2], field[3]};
        (field == x->brgba ? jdataview_setrowcolor1 : jdataview_setrowcolor2)(x->dv, &c);
    }
    return VEK_ERR_NONE;
}

/* ---- life ---- */

void newpatcherview(t_jinspector *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void freepatcherview(t_jinspector *x, object *view) { jdataview_patcherinvis(x->dv, view); }

void *jinspector_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    // An inspector is always made for given objects; without that entry creation fails with null.
    if (!d || !dictionary_hasentry(d, VEK_SYM("inspectees")))
        return nullptr;
    auto *x = (t_jinspector *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->untitled = 1;
    x->filtertext = VEK_SYM("");
    // Must exist before attributes are applied and rows are made. The defaults that follow are set
    // early for a similar reason: values in the dictionary override them.
    x->state = new inspector_state;
    x->name_width = 160, x->name_minwidth = 100, x->name_maxwidth = 550;
    x->attrname_width = 120, x->attrname_minwidth = 60, x->attrname_maxwidth = 450;
    x->value_width = 180, x->value_minwidth = 100, x->value_maxwidth = 450;
    x->rowheight = 24;
    x->clueclass = VEK_SYM("inspector");
    x->fontname = systemfontsym();
    x->fontsize = 10;
    const _jrgba white = {1, 1, 1, 1};
    _jrgba bg = boxpaint::theme_color("inspector_background", false, white);
    _jrgba stripe = boxpaint::theme_color("refbar_stripe2", false, white);
    const double b[4] = {bg.red, bg.green, bg.blue, bg.alpha}, f[4] = {stripe.red, stripe.green, stripe.blue,
                                                                        stripe.alpha};
    std::copy(b, b + 4, x->brgba);
    std::copy(f, f + 4, x->frgba);
    x->selectedrow = boxpaint::theme_color("inspector_selectedrow", false, white);
    // object_free runs jinspector_free, which deletes the state if there is one. It is deleted and
    // set to null here so that this does not happen twice.
    if (jbox_new(&x->box, 327, argc, argv) != VEK_ERR_NONE) {
        delete x->state;
        x->state = nullptr;
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    // The first inspectee may adjust the inspector. This comes after the dictionary and before the
    // data view is made, so changed widths or fonts still take effect.
    if (object *first = first_inspectee(x))
        if (zgetfn(first, VEK_SYM("inspector_customize")))
            object_method(first, VEK_SYM("inspector_customize"), x);
    makedataview(x);
    initialize(x);
    show(x);
    jdataview_sort(x->dv, VEK_SYM("name"), 1);
    jbox_ready(&x->box);
    // Attaches the inspector to itself, which is what brings its own attribute changes to notify.
    object_attach_byptr_register(x, x, VEK_SYM("box"));
    live().insert(x);
    return x;
}

void jinspector_free(t_jinspector *x)
{
    live().erase(x);
    // An edit still open is finished while the rows and objects it refers to exist.
    if (EditStep *step = edit_step(x))
        step->end();
    object_detach_byptr(x, x);
    jbox_free(&x->box);
    if (x->dv) {
        object_detach_byptr(x, x->dv);
        // The data view uses row pointers as its row ids, so it goes before the rows do.
        object_free(x->dv);
    }
    if (x->state) {
        // The map holds plain pointers, so the rows are freed one by one. This happens before the
        // object lists below are freed, because the rows refer to them.
        for (auto &r : x->state->rows)
            object_free(r.second);
        delete x->state;
    }
    if (x->inspectees) {
        // Detaching needs the members of the list and so comes before freeing it.
        objectlist_detach(x->inspectees, x);
        objectlist_free(x->inspectees);
    }
    if (x->wrapped) {
        objectlist_detach(x->wrapped, x);
        objectlist_free(x->wrapped);
    }
    if (x->disclosure)
        object_free(x->disclosure);
}

void m_selectview(t_jinspector *x, long index) { selectview(x, index); }
void m_selectcategory(t_jinspector *x, symbol *name) { selectcategory(x, name); }

void add_attrs(vekclass *c)
{
    struct Double {
        const char *name;
        size_t offset;
    };
    static const Double kDoubles[] = {
        {"name_width", offsetof(t_jinspector, name_width)},
        {"name_minwidth", offsetof(t_jinspector, name_minwidth)},
        {"name_maxwidth", offsetof(t_jinspector, name_maxwidth)},
        {"attrname_width", offsetof(t_jinspector, attrname_width)},
        {"attrname_minwidth", offsetof(t_jinspector, attrname_minwidth)},
        {"attrname_maxwidth", offsetof(t_jinspector, attrname_maxwidth)},
        {"value_width", offsetof(t_jinspector, value_width)},
        {"value_minwidth", offsetof(t_jinspector, value_minwidth)},
        {"value_maxwidth", offsetof(t_jinspector, value_maxwidth)},
        {"rowheight", offsetof(t_jinspector, rowheight)},
        {"fontsize", offsetof(t_jinspector, fontsize)},
    };
    for (const Double &d : kDoubles)
        class_addattr(c, attr_offset_new(d.name, VEK_SYM("float64"), 0, nullptr, nullptr, (long)d.offset));
    // The struct only pairs a name with an offset; it is used again here for fields of one byte.
    // The type symbol passed below has to match the field's real size.
    static const Double kChars[] = {
        {"autosize", offsetof(t_jinspector, autosize)},       {"boxtarget", offsetof(t_jinspector, boxtarget)},
        {"attrvisible", offsetof(t_jinspector, attrvisible)}, {"cluelookupattr", offsetof(t_jinspector, cluelookupattr)},
        {"showsaveable", offsetof(t_jinspector, showsaveable)}, {"objtype", offsetof(t_jinspector, objtype)},
        {"modal", offsetof(t_jinspector, modal)},             {"savelasttab", offsetof(t_jinspector, savelasttab)},
    };
    for (const Double &d : kChars)
        class_addattr(c, attr_offset_new(d.name, VEK_SYM("char"), 0, nullptr, nullptr, (long)d.offset));
    class_addattr(c, attr_offset_new("clueclass", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_jinspector, clueclass)));
    class_addattr(c, attr_offset_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_jinspector, fontname)));
    class_addattr(c, attr_offset_new("controller", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_jinspector, controller)));
    // Users can read the data view through this attribute but not set it, as the inspector owns
    // it.
    class_addattr(c, attr_offset_new("dv", VEK_SYM("object"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     (long)offsetof(t_jinspector, dv)));
    class_addattr(c, attribute_new("inspectees", VEK_SYM("atom"), ATTR_GET_OPAQUE_USER, nullptr, (method)set_inspectees));
    for (const char *n : {"top_inset", "bottom_inset"})
        class_addattr(c, attribute_new(n, VEK_SYM("long"), 0, nullptr, (method)set_insets));
    for (const char *n : {"brgba", "frgba"}) {
        // The custom setter is there so that a new colour reaches the data view as well as the
        // field.
        class_addattr(c, attr_offset_array_new(n, VEK_SYM("float64"), 4, 0, nullptr, (method)set_colour, -1,
                                               (long)(!strcmp(n, "brgba") ? offsetof(t_jinspector, brgba)
                                                                          : offsetof(t_jinspector, frgba))));
        // Gives the two attributes the colour editor when an inspector is itself inspected;
        // filter_color goes by the same type.
        class_attr_addattr_parse(c, n, "style", VEK_SYM("symbol"), 0, "rgba");
    }
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
}

void add_methods(vekclass *c)
{
    // These take raw C arguments instead of atoms, so they are registered as ATOM_CANT, which
    // keeps them from being called by typed messages. The data view and the kernel find them by
    // name, so a changed string here also has to change in column.
    const std::pair<method, const char *> cant[] = {
        {(method)notify, "notify"},
        {(method)newpatcherview, "newpatcherview"},
        {(method)freepatcherview, "freepatcherview"},
        {(method)jdataview_containersizechange, "containersizechange"},
        {(method)getcelltext, "getcelltext"},
        {(method)getcelltextlength, "getcelltextlength"},
        {(method)getcellvalue, "getcellvalue"},
        {(method)getcellmenu, "getcellmenu"},
        {(method)getcelldescription, "getcelldescription"},
        {(method)getcellcolor, "getcellcolor"},
        {(method)getfonttarget, "getfonttarget"},
        {(method)getcellindentlevel, "getcellindentlevel"},
        {(method)getrowobject, "getrowobject"},
        {(method)selected, "selected"},
        {(method)unselected, "unselected"},
        {(method)name_rowcomponent, "name_rowcomponent"},
        {(method)name_setvalue, "name_setvalue"},
        {(method)name_textcolor, "name_textcolor"},
        {(method)name_textstyle, "name_textstyle"},
        {(method)value_rowcomponent, "value_rowcomponent"},
        {(method)m_value_setvalue, "value_setvalue"},
        {(method)m_value_beginchange, "value_beginchange"},
        {(method)m_value_endchange, "value_endchange"},
        {(method)name_textcolor, "value_textcolor"},
        {(method)doubleclick, "doubleclick"},
        {(method)sortdata, "sortdata"},
        {(method)attreditor_sort, "name_sort"},
        {(method)clientfontsize, "clientfontsize"},
        {(method)clientfontname, "clientfontname"},
        {(method)clientfontface, "clientfontface"},
        {(method)getselected, "getselected"},
        {(method)columnheaderclue, "columnheaderclue"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    // The messages that can be sent with ordinary arguments.
    class_addmethod(c, (method)m_selectview, "selectview", ATOM_LONG, 0L);
    class_addmethod(c, (method)m_selectcategory, "selectcategory", ATOM_SYM, 0L);
    class_addmethod(c, (method)editattr, "editattr", ATOM_SYM, 0L);
}

} // namespace

/* ---- views ---- */

bool inspector_alive(t_jinspector *x) { return live().count(x) != 0; }

// Matches the attribute name or the label. The exact spelling is tried first and then both sides
// in upper case, so "font" also finds the label "Font Size". An empty filter lets every row pass.
bool row_passes_text(t_attreditor *row, symbol *filter)
{
    if (!filter || !*filter->name)
        return true;
    std::string name = row->name->name, label = label_of(first_of(row), row->name)->name, f = filter->name;
    if (contains(name, f) || contains(label, f))
        return true;
    f = upper(f);
    return contains(upper(name), f) || contains(upper(label), f);
}

static rowfilter filter_for(t_jinspector *x, long index)
{
    // The indices are shared with view_name and with the table in selectcategory, so the three
    // have to change together.
    switch (index) {
    case 0: return filter_basic;
    case 1: {
        // The controller may supply the filter of the second view; without one, or with a null
        // answer, filter_common is used.
        void *m = x->controller ? object_method(x->controller, VEK_SYM("getcommontabfiltermethod")) : nullptr;
        return m ? (rowfilter)m : filter_common;
    }
    case 2: return filter_recent;
    case 3: return filter_all;
    default: return filter_category;
    }
}

static symbol *view_name(t_jinspector *x, long index)
{
    symbol *name = nullptr;
    if (index == 0)
        name = gensym_tr("Basic");
    else if (index == 2)
        name = gensym_tr("Recent");
    else if (index == 3)
        name = gensym_tr("All \xe2\x96\xbe");
    else if (index == 1 && x->controller)
        name = (symbol *)object_method(x->controller, VEK_SYM("getcommontabname"));
    // Covers the indices from 4 up, and the second view when the controller gave no name for it.
    // Without a controller these end up with an empty name.
    if ((!name || !*name->name) && x->controller)
        name = (symbol *)object_method(x->controller, VEK_SYM("viewnameforindex"), (void *)(t_ptr_int)index);
    return name ? name : VEK_SYM("");
}

/* The classes and objects that remember the last view. */
static void remember_view(t_jinspector *x, symbol *name);

/* The rows of the filter and the text filter, one open section a marked category. */
static void rebuild(t_jinspector *x, rowfilter f)
{
    // Holds back notifications while the view is emptied and filled again, so listeners do not see
    // the states in between.
    jdataview_init_nonotify_begin(x->dv);
    jdataview_clear(x->dv);
    // Clearing the data view has removed the sections, so the pointers to them are reset along
    // with the marks.
    for (auto &c : x->state->categories) {
        c.second.marked = 0;
        c.second.section = nullptr;
    }
    std::vector<t_attreditor *> rows = ordered_rows(x);
    for (t_attreditor *r : rows) {
        // Besides choosing the rows, this sets the flag that notify and jinspector_droprow use to
        // decide whether the data view holds the row.
        r->inview = f(x, r) && row_passes_text(r, x->filtertext);
        if (r->inview)
            x->state->categories[category_of(r)].marked = 1;
    }
    // Sections are made only after all rows have been tested. That way a category without visible
    // rows gets none, and the sections follow the category order instead of the order in which
    // rows turn up.
    for (const std::string &name : category_names(x)) {
        inspector_category &c = x->state->categories[name];
        if (c.marked)
            c.section = jdataview_newsection(x->dv, category_title(name).c_str(), nullptr, nullptr, 1, 1);
    }
    for (t_attreditor *r : rows)
        if (r->inview)
            jdataview_addrowtosection(x->dv, x->state->categories[category_of(r)].section, r);
    // The rows were added in the default order; this brings back the sorting of the data view.
    jdataview_resort(x->dv);
    jdataview_init_nonotify_end(x->dv);
    jdataview_scrolltotop(x->dv);
}

void selectview(t_jinspector *x, long index)
{
    if (!x->dv)
        return;
    // Set before rebuild, because filter_category reads the view name from the inspector.
    x->viewname = view_name(x, index);
    rebuild(x, filter_for(x, index));
    // Index 4 is shown without being remembered, so it does not become the view these objects open
    // with next time.
    if (index != 4)
        remember_view(x, x->viewname);
}

void selectcategory(t_jinspector *x, symbol *name)
{
    // The position in this table is the view index. Both the translated and the plain name are
    // accepted, so "Common" selects index 1 even when the controller shows that tab under another
    // name.
    static const char *const kNamed[] = {"Basic", "Common", "Recent", "All \xe2\x96\xbe"};
    for (long i = 0; i < 4; i++)
        if (name == gensym_tr(kNamed[i]) || name == gensym(kNamed[i])) {
            selectview(x, i);
            return;
        }
    if (!x->dv)
        return;
    x->viewname = name;
    // Any other name is taken as a category or class name. One that matches nothing gives an empty
    // view.
    rebuild(x, filter_category);
    remember_view(x, name);
}

/* ---- remembered tabs ---- */

static std::map<symbol *, symbol *> &class_tabs()
{
    // Keyed by class name and kept in memory only, so it lasts until the program ends.
    static std::map<symbol *, symbol *> tabs;
    return tabs;
}

/* A view name kept in one object's extension store ("inspector_tab"). */
struct t_symobj {
    // The object header must be the first member, since instances are allocated and handed around
    // as plain objects.
    object ob;
    symbol *sym;
};

static vekclass *s_symobj = nullptr;

static void symobj_class()
{
    // Registered when a view is first remembered, and only once.
    if (s_symobj)
        return;
    s_symobj = class_new("symobj", nullptr, nullptr, sizeof(t_symobj), nullptr, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_symobj);
}

static void remember_view(t_jinspector *x, symbol *name)
{
    if (!x->inspectees || !name)
        return;
    // A selection of one class sets the tab for that class, and a single object also gets its own
    // note. Selecting two objects of the same class therefore leaves their own notes unchanged.
    if (objectlist_sameclass(x->inspectees))
        class_tabs()[objectlist_classname(x->inspectees)] = name;
    if (objectlist_count(x->inspectees) == 1) {
        symobj_class();
        if (auto *kept = (t_symobj *)object_alloc(s_symobj)) {
            kept->sym = name;
            object_obex_store(objectlist_getfirst(x->inspectees), VEK_SYM("inspector_tab"), kept);
        }
    }
}

symbol *remembered_tab(_objectlist *list)
{
    void *kept = nullptr;
    // An object's own note wins over the tab of its class. The class of the stored entry is
    // checked before the cast, because anything could be stored under that name.
    if (list && objectlist_count(list) == 1 &&
        object_obex_lookup(objectlist_getfirst(list), VEK_SYM("inspector_tab"), &kept) == VEK_ERR_NONE && kept &&
        object_classname((object *)kept) == VEK_SYM("symobj"))
        return ((t_symobj *)kept)->sym;
    if (!list || !objectlist_sameclass(list))
        return nullptr;
    // Searched with find so that asking about an unknown class does not add an entry.
    auto it = class_tabs().find(objectlist_classname(list));
    return it == class_tabs().end() ? nullptr : it->second;
}

void jinspector_class()
{
    // Repeated calls do nothing. The row class is set up first because inspectors make rows as
    // soon as they are created.
    if (s_class)
        return;
    attreditor_initclass();
    vekclass *c = class_new("inspector", (method)jinspector_new, (method)jinspector_free, sizeof(t_jinspector),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x142000);
    add_attrs(c);
    add_methods(c);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

} // namespace inspector

using namespace inspector;

object *jinspector_getdataview(t_jinspector *x) { return (object *)x->dv; }

t_attreditor *jinspector_getrow(t_jinspector *x, symbol *name)
{
    // Finds rows whether or not the current view shows them, and gives null for an unknown name.
    // Callers that touch the data view check inview as well.
    auto it = x->state->rows.find(name);
    return it == x->state->rows.end() ? nullptr : it->second;
}

// Returns the rows in display order, section by section, in a new array that ends with a null
// pointer. The count leaves the null out: three rows give four pointers and a result of 3.
long jinspector_getviewrows(t_jinspector *x, t_attreditor ***rows)
{
    std::vector<t_attreditor *> shown;
    long sections = jdataview_numsections(x->dv);
    for (long s = 0; s < sections; s++) {
        t_jdv_section *sec = jdataview_getnthsection(x->dv, s);
        for (long i = 0; i < jdataview_section_getnumrows(x->dv, sec); i++)
            shown.push_back((t_attreditor *)jdataview_id2row(x->dv, sec, i));
    }
    *rows = (t_attreditor **)sysmem_newptr((long)(sizeof(void *) * (shown.size() + 1)));
    std::copy(shown.begin(), shown.end(), *rows);
    (*rows)[shown.size()] = nullptr;
    return (long)shown.size();
}

symbol *jinspector_getviewname(t_jinspector *x) { return x->viewname; }

// Only stores the text. The rows change at the next selectview or selectcategory, and null counts
// as no filter.
void jinspector_setfiltertext(t_jinspector *x, symbol *text) { x->filtertext = text ? text : gensym(""); }

void jinspector_editvalue(t_jinspector *x, t_attreditor *row, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    // An edit from outside the data view has no begin and end messages, so a single ValueEdit
    // covers the whole change.
    ValueEdit edit(x, row);
    edit.set(argc, argv);
}

long jinspector_getcategories(t_jinspector *x, symbol ***names)
{
    // The names come in section order and include categories the current view leaves empty. The
    // result is the number of entries to read.
    std::vector<std::string> all = category_names(x);
    *names = (symbol **)sysmem_newptr((long)(sizeof(symbol *) * (all.size() + 1)));
    for (size_t i = 0; i < all.size(); i++)
        (*names)[i] = gensym(all[i].c_str());
    return (long)all.size();
}

symbol *jinspector_objectname(object *o, long fromboxobject)
{
    object *asked = o;
    if (fromboxobject && jbox_isbox(o)) {
        object *inner = (object *)jbox_getobject((_jbox *)o);
        // The object inside the box is asked, unless there is none or the flag in the box's class
        // says otherwise.
        if (inner && !(jbox_classflags(object_class(o)) & 0x20000))
            asked = inner;
    }
    // An object can name itself through helpname, which writes into the buffer of 520 bytes. If it
    // writes nothing, the class name is used.
    if (zgetfn(asked, gensym("helpname"))) {
        char name[520] = "";
        object_method(asked, gensym("helpname"), name);
        if (*name)
            return gensym(name);
    }
    return object_classname(asked);
}

void inspector::jinspector_droprow(t_jinspector *x, t_attreditor *row)
{
    // The data view has to let go of the row before it is freed, and the map entry is erased while
    // the row's name can still be read.
    if (row->inview)
        jdataview_deleterow(x->dv, row);
    x->state->rows.erase(row->name);
    object_free(row);
}
