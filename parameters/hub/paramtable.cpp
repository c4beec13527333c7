/* The parameters table's model (see paramtable.h). */
#include "parameters/hub/paramtable.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jpatcher.h"
#include "kernel/data/dictionary.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>

namespace {


/* name, label, prefix, width, min, max, shown, hideable, sortable, draggable, numeric, autosize, textcolor,
 * editor, options */
const t_param_table_column kColumns[PARAM_TABLE_COLUMNS] = {
    {"tool", "", "tool", 21, 21, 21, 1, 0, 0, 0, 0, 0, 0, 5, 13},
    {"parameter_order", "#", "order", 30, 0, 9999, 1, 1, 1, 1, 1, 1, 1, 2, 0},
    {"parameter_linknames", "L", "linknames", 20, 20, 20, 0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"parameter_longname", "Name", "longname", 100, 0, 9999, 1, 0, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_scriptname", "Scripting Name", "scriptname", 100, 0, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_shortname", "Short Name", "shortname", 80, 0, 9999, 1, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_type", "Type", "type", 50, 0, 9999, 1, 1, 1, 1, 0, 1, 1, 5, 0},
    {"parameter_range", "Range", "range", 60, 0, 9999, 1, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_modmode", "Mod Mode", "modmode", 80, 0, 9999, 0, 1, 1, 1, 0, 1, 1, 5, 0},
    {"parameter_modrange", "Mod Range", "modrange", 80, 0, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_invisible", "Visibility", "invisible", 70, 0, 9999, 1, 1, 1, 1, 0, 1, 1, 5, 0},
    {"parameter_unitstyle", "Unit Style", "unitstyle", 70, 0, 9999, 1, 1, 1, 1, 0, 1, 1, 5, 0},
    {"parameter_units", "Custom Units", "units", 70, 0, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_exponent", "Exponent", "exponent", 60, 0, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_steps", "Steps", "steps", 0, 0, 9999, 0, 1, 1, 1, 1, 1, 1, 2, 0},
    {"parameter_speedlim", "Speedlim", "speedlim", 0, 0, 9999, 0, 1, 1, 1, 1, 1, 1, 2, 0},
    {"parameter_defer", "D", "defer", 20, 20, 20, 0, 1, 0, 1, 1, 1, 0, 1, 0},
    {"parameter_annotation_name", "Info Title", "annotation_name", 100, 20, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_info", "Info", "info", 100, 20, 9999, 0, 1, 1, 1, 0, 1, 1, 2, 0},
    {"parameter_initial_enable", "I", "initial_enable", 20, 20, 20, 1, 1, 0, 1, 1, 0, 0, 1, 0},
    {"parameter_initial", "Initial Value", "initial", 80, 0, 9999, 1, 1, 1, 1, 1, 1, 1, 2, 0},
    {"parameter_tarnval", "Lin Value", "tarnval", 70, 0, 9999, 0, 1, 1, 1, 1, 1, 1, 2, 0},
    {"parameter_vekval", "Value", "vekval", 100, 0, 9999, 1, 1, 1, 0, 1, 1, 1, 2, 0},
};

// The position of a name in this list is the number kept in the parameter, so the order is part of
// the data: parameter_type 2 shows as "Enum". Moving an entry would relabel existing parameters,
// and adding one also means raising the count in names_of. The same holds for the three lists
// below.
const char *const kTypes[] = {"Float", "Int", "Enum", "Blob", "File"};
const char *const kModModes[] = {"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
const char *const kVisibility[] = {"Automated and Stored", "Stored Only", "Hidden"};
const char *const kUnitStyles[] = {"Int",         "Float",   "Time (ms)", "Frequency (Hz)", "Loudness (dB)", "Percent (%)",
                                   "Pan",         "Semitone", "Midi Note", "Custom",         "Native (Type)"};

// A borrowed view of one of the static lists above. A count of 0 doubles as the test for a column
// without numbered items, which the text, value and edit functions rely on.
struct names {
    const char *const *items;
    long count;
};

/* The item names of a numbered attribute; count 0 for other columns. */
names names_of(symbol *column)
{
    if (column == s_ps->parameter_type)
        return {kTypes, 5};
    if (column == s_ps->parameter_modmode)
        return {kModModes, 5};
    if (column == s_ps->parameter_invisible)
        return {kVisibility, 3};
    if (column == s_ps->parameter_unitstyle)
        return {kUnitStyles, 11};
    return {nullptr, 0};
}

// Meant for columns that names_of knows: whatever is not the type, mod mode or visibility falls
// through to the unit style, so ask names_of first when the column could be another one.
long number_of(t_param_object *x, symbol *column)
{
    if (column == s_ps->parameter_type)
        return x->parameter_type;
    if (column == s_ps->parameter_modmode)
        return x->parameter_modmode;
    if (column == s_ps->parameter_invisible)
        return x->parameter_invisible;
    return x->parameter_unitstyle;
}

symbol *item_name(t_param_object *x, symbol *column)
{
    // The number is checked against the list's length before it is used as an index, so
    // parameter_type 4 gives "File" while 5 or -1 does not read outside the array.
    names n = names_of(column);
    long v = number_of(x, column);
    return v >= 0 && v < n.count ? gensym_tr(n.items[v]) : gensym("");
}

// Splits the rows in two: types up to PARAM_TYPE_ENUM show their attributes directly, while Blob
// and File rows are filtered by shown_for_row and may show an entry count in place of their atoms.
bool numeric_row(t_param_object *x) { return x->parameter_type <= PARAM_TYPE_ENUM; }

bool listed(const char *const *list, symbol *column)
{
    // The list must end in a null pointer, as the loop has no count. Comparing symbols by pointer
    // works because gensym returns the same symbol for the same name.
    for (; *list; ++list)
        if (column == gensym(*list))
            return true;
    return false;
}

const char *const kFileShown[] = {"parameter_longname", "parameter_order", "parameter_linknames", "parameter_vekval",
                                  "parameter_initial_enable", "parameter_initial", nullptr};
const char *const kBlobShown[] = {"parameter_shortname", "parameter_longname", "parameter_order",
                                  "parameter_linknames", "parameter_vekval", "parameter_invisible",
                                  "parameter_initial_enable", "parameter_initial", nullptr};

/* Whether a Blob or File row shows the column. */
bool shown_for_row(t_param_object *x, symbol *column)
{
    if (x->parameter_type == PARAM_TYPE_FILE)
        return listed(kFileShown, column);
    if (x->parameter_type == PARAM_TYPE_BLOB)
        return listed(kBlobShown, column);
    // Numeric rows end up here too, so callers test numeric_row before they ask.
    return false;
}

/* The entry count of a dictionary value, -1 when the first atom holds none;
 * a storage object counts the slots of its "pattrstorage" part. */
long entries_of(t_param_object *x, const atom *a, long ac)
{
    // The difference between -1 and 0 matters to the callers: -1 sends them on to the value's own
    // atoms, whereas 0 is a real count and reads "0 entries".
    if (ac < 1 || atom_gettype(a) != ATOM_OBJ)
        return -1;
    object *o = atom_getobj(a);
    if (!o || object_classname(o) != VEK_SYM("dictionary"))
        return -1;
    auto *d = (_dictionary *)o;
    // The slots lie two levels down in a storage's value, so the outer entry count would say
    // nothing about them. When either level is absent the result is 0 and not -1, so the cell
    // still reads as a dictionary.
    if (x->owner && object_classname(x->owner) == VEK_SYM("pattrstorage")) {
        object *storage = nullptr, *slots = nullptr;
        if (dictionary_getdictionary(d, VEK_SYM("pattrstorage"), &storage) != VEK_ERR_NONE || !storage ||
            dictionary_getdictionary((_dictionary *)storage, VEK_SYM("slots"), &slots) != VEK_ERR_NONE || !slots)
            return 0;
        return (long)dictionary_getentrycount((_dictionary *)slots);
    }
    return (long)dictionary_getentrycount(d);
}

bool is_nullobject(const atom *a, long ac) { return ac > 0 && atom_gettype(a) == ATOM_OBJ && !atom_getobj(a); }

// atom_gettext allocates the string, snprintf copies it and cuts it at size - 1 characters, and
// the allocation is freed. If the conversion fails the buffer keeps what it held, which
// param_table_celltext has already set to an empty string.
void atoms_text(long ac, atom *av, long floatprecision, char *text, long size)
{
    char *out = nullptr;
    long n = 0;
    if (atom_gettext(ac, av, &n, &out, floatprecision ? 1 : 65) == VEK_ERR_NONE && out)
        std::snprintf(text, (size_t)size, "%s", out);
    if (out)
        sysmem_freeptr(out);
}

// Asks the owner for its patcher and falls back to the one kept in the parameter object. A null
// row or one without an owner gives null, so a non-null result also tells the caller that x and
// x->owner can be read.
_jpatcher *owner_patcher(t_param_object *x)
{
    void *p = nullptr;
    if (!x || !x->owner)
        return nullptr;
    if (object_obex_lookup(x->owner, VEK_SYM("#P"), &p) != VEK_ERR_NONE || !p)
        p = x->patcher;
    return (_jpatcher *)p;
}

bool has_initial(t_param_object *x) { return x->initial_value && atomarray_getsize(x->initial_value) > 0; }

} // namespace

VEK_BEGIN_C

const t_param_table_column *param_table_column(long i)
{
    return i >= 0 && i < PARAM_TABLE_COLUMNS ? &kColumns[i] : nullptr;
}

const t_param_table_column *param_table_findcolumn(const char *name, long byprefix)
{
    // The result points into the static table and is not to be freed. Name and prefix differ for
    // one column: "order" finds the "#" column by prefix, "parameter_order" finds it by name.
    if (!name)
        return nullptr;
    for (const auto &c : kColumns)
        if (!std::strcmp(byprefix ? c.prefix : c.name, name))
            return &c;
    return nullptr;
}

long param_table_cellenabled(t_param_object *row, symbol *column, long disabled)
{
    // The caller's disabled flag wins, and a null row counts as disabled; otherwise
    // param_object_display_enabled decides.
    return !disabled && row && param_object_display_enabled(row, column) ? 1 : 0;
}

void param_table_celltext(t_param_object *x, symbol *column, long floatprecision, char *text, long size)
{
    if (size < 1)
        return;
    // The buffer is terminated first so that the early returns below leave a valid, empty string.
    text[0] = 0;
    if (!x || !column)
        return;
    if (numeric_row(x)) {
        if (names_of(column).count) {
            std::snprintf(text, (size_t)size, "%s", item_name(x, column)->name);
            return;
        }
    } else {
        // A Blob or File row still names its type. This has to come before the shown_for_row test,
        // because neither of the shown lists holds parameter_type and the cell would stay blank.
        if (column == s_ps->parameter_type) {
            std::snprintf(text, (size_t)size, "%s", item_name(x, column)->name);
            return;
        }
        if (!x->owner || !shown_for_row(x, column))
            return;
    }
    // The zero count and null pointer make object_attr_getvalueof allocate the atoms, so the array
    // is freed on the failure path as well as at the end.
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, column, &ac, &av) != VEK_ERR_NONE || ac < 1) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    long entries = numeric_row(x) ? -1 : entries_of(x, av, ac);
    // The null object is caught before the entry tests, since entries_of answers -1 for it and the
    // cell would be handed to atoms_text.
    if (!numeric_row(x) && is_nullobject(av, ac))
        std::snprintf(text, (size_t)size, "empty");
    else if (entries == 1)
        std::snprintf(text, (size_t)size, "1 entry");
    else if (entries >= 0)
        std::snprintf(text, (size_t)size, "%ld entries", entries);
    else
        atoms_text(ac, av, floatprecision, text, size);
    sysmem_freeptr(av);
}

// Tries the item name, then an entry count as a symbol, then the attribute's own atoms, and falls
// back to a filler that suits the column. Whenever there is room for one atom, at least one is
// written.
long param_table_cellvalue(t_param_object *x, symbol *column, long capacity, atom *out)
{
    if (capacity < 1 || !out)
        return 0;
    long written = 0;
    if (x && column) {
        if (names_of(column).count) {
            atom_setsym(out, item_name(x, column));
            return 1;
        }
        if (numeric_row(x) || shown_for_row(x, column)) {
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(x, column, &ac, &av) == VEK_ERR_NONE && ac > 0) {
                long entries = numeric_row(x) ? -1 : entries_of(x, av, ac);
                if (entries >= 0) {
                    char t[64];
                    std::snprintf(t, sizeof t, "%ld entries", entries);
                    atom_setsym(out, gensym(t));
                    written = 1;
                } else {
                    // A longer value is cut to the caller's room: 6 atoms with a capacity of 4
                    // write 4 and return 4.
                    written = ac < capacity ? ac : capacity;
                    std::memcpy(out, av, sizeof(atom) * (size_t)written);
                }
            }
            if (av)
                sysmem_freeptr(av);
        }
    }
    // A cell with nothing to show still gets a value of its column's kind: 0 for a numeric column
    // such as parameter_order, the symbol "empty" for the others and for an unknown column.
    if (!written) {
        const t_param_table_column *c = column ? param_table_findcolumn(column->name, 0) : nullptr;
        if (c && c->numeric)
            atom_setlong(out, 0);
        else
            atom_setsym(out, VEK_SYM("empty"));
        written = 1;
    }
    return written;
}

long param_table_cellmenu(t_param_object *x, symbol *column, atom *items, char *enabled)
{
    if (!x || !column)
        return 0;
    // Neither array is bounds-checked, so both need PARAM_TABLE_MENU_MAX places; the 11 unit
    // styles fill them completely. An item's position is the number the edits and tool actions
    // work with, which is why an unavailable item is disabled and not left out.
    long n = 0;
    auto add = [&](const char *text, bool on) {
        atom_setsym(items + n, gensym_tr(text));
        enabled[n++] = on ? 1 : 0;
    };
    /* an enabled list the owner declares for the attribute */
    auto declared = [&](long count) {
        object *valueof = param_object_get_valueof(x);
        long ac = 0;
        atom *av = nullptr;
        if (!valueof || object_attr_getenumenabled(valueof, column, &ac, &av) != VEK_ERR_NONE || ac < 1 || !av) {
            if (av)
                sysmem_freeptr(av);
            return false;
        }
        // This overwrites enabled bytes that add has already set, so it must run after the items
        // are in. A declared list shorter than the menu leaves the remaining bytes as they were.
        for (long i = 0; i < count && i < ac; ++i)
            enabled[i] = atom_getlong(av + i) ? 1 : 0;
        sysmem_freeptr(av);
        return true;
    };
    if (column == s_ps->parameter_type) {
        // The setting selects the choices: 0 gives no menu, 1 enables Float, Int and Enum, 2
        // enables Blob as well, and 3 enables Blob alone. File is listed but stays disabled.
        long e = x->parameter_type_enable;
        if (!e)
            return 0;
        for (long i = 0; i < 5; ++i)
            add(kTypes[i], i < 3 ? e != 3 : i == 3 ? e > 1 : false);
    } else if (column == s_ps->parameter_modmode) {
        // Float parameters start with all five modes enabled, Int parameters with None and
        // Absolute (positions 0 and 4), other types with none; the owner's declared list can then
        // override this.
        long t = x->parameter_type;
        for (long i = 0; i < 5; ++i)
            add(kModModes[i], t == PARAM_TYPE_FLOAT || (t == PARAM_TYPE_INT && (i == 0 || i == 4)));
        declared(5);
    } else if (column == s_ps->parameter_unitstyle) {
        for (long i = 0; i < 11; ++i)
            add(kUnitStyles[i], true);
        declared(11);
    } else if (column == s_ps->parameter_invisible) {
        add(kVisibility[0], numeric_row(x));
        add(kVisibility[1], true);
        add(kVisibility[2], true);
    } else if (column == VEK_SYM("tool")) {
        add("Reveal in Patcher", true);
        // The separator takes position 1, so the actions in param_table_tool are numbered 0, 2 and
        // 3.
        add("-", false);
        add("Set to Initial Value", has_initial(x));
        add("Update Initial Value", true);
    }
    return n;
}

long param_table_itemnumber(symbol *column, long ac, const atom *av)
{
    names n = names_of(column);
    // Missing or unknown text becomes number 0, except in the unit style column, where it becomes
    // PARAM_UNITSTYLE_NATIVE.
    long fallback = column == s_ps->parameter_unitstyle ? PARAM_UNITSTYLE_NATIVE : 0;
    symbol *s = ac > 0 && av && atom_gettype(av) == ATOM_SYM ? atom_getsym(av) : nullptr;
    // An item is accepted both as gensym_tr returns it and as written in the list, so "Bipolar" in
    // the mod mode column gives 2 in either form.
    for (long i = 0; s && i < n.count; ++i)
        if (s == gensym_tr(n.items[i]) || s == gensym(n.items[i]))
            return i;
    return fallback;
}

long param_table_setvalue(t_param_object *x, symbol *column, long ac, const atom *av)
{
    _jpatcher *p = owner_patcher(x);
    auto *controller = p ? (_jpatchercontroller *)jpatcher_get_controller(p) : nullptr;
    const t_param_table_column *c = column ? param_table_findcolumn(column->name, 0) : nullptr;
    // A null row has no patcher and hence no controller, so x is read here just after the
    // controller test has vouched for it.
    if (!controller || !c || !x->parameter_longname)
        return -1;
    atom one;
    long n = 1;
    atom *values = &one;
    const char *p_ = c->prefix;
    // The value is converted to suit the attribute before it reaches the controller: item text to
    // its number, check boxes and counts to an integer, the exponent and similar columns to a
    // float. Columns not named in this chain, such as the range and the long name, pass their
    // atoms unchanged.
    if (names_of(column).count) {
        atom_setlong(&one, param_table_itemnumber(column, ac, av));
    } else if (!std::strcmp(p_, "order") || !std::strcmp(p_, "linknames") || !std::strcmp(p_, "steps") ||
               !std::strcmp(p_, "defer") || !std::strcmp(p_, "initial_enable")) {
        atom_setlong(&one, ac > 0 && av ? atom_getlong(av) : 0);
    } else if (!std::strcmp(p_, "exponent") || !std::strcmp(p_, "speedlim") || !std::strcmp(p_, "tarnval")) {
        atom_setfloat(&one, ac > 0 && av ? atom_getfloat(av) : 0.);
    } else if (!std::strcmp(p_, "units")) {
        symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
        atom_setsym(&one, s ? s : gensym(""));
    } else if (!std::strcmp(p_, "tool")) {
        // The tool column offers actions and has no value to edit, so an edit of it is dropped.
        return -1;
    } else {
        n = ac;
        values = const_cast<atom *>(av);
    }
    return jpatchercontroller_setparameterattr(controller, x->parameter_longname, column, n, values);
}

void param_table_reveal(t_param_object *x)
{
    void *box = nullptr;
    _jpatcher *p = owner_patcher(x);
    if (!p || object_obex_lookup(x->owner, VEK_SYM("#B"), &box) != VEK_ERR_NONE || !box)
        return;
    // A patcher without a view has nowhere to show the box, and the call then does nothing.
    if (object *view = (object *)jpatcher_get_firstview(p)) {
        atom a;
        atom_setobj(&a, box);
        object_method(view, VEK_SYM("tinge"), (void *)1, &a, nullptr, (void *)1, (void *)1, (void *)0);
    }
}

void param_table_tool(t_param_object *x, long index)
{
    if (!x)
        return;
    if (index == 0) {
        param_table_reveal(x);
    } else if (index == 2) {
        if (x->parameter_initial_enable && has_initial(x) && x->owner) {
            long ac = 0;
            atom *av = nullptr;
            // The atoms are borrowed from the array that holds the initial value, so they are not
            // freed here.
            atomarray_getatoms(x->initial_value, &ac, &av);
            param_object_set_owner_valueof(x, ac, av);
        }
    } else if (index == 3 && x->owner) {
        // With initial values already on, the current value becomes the initial one; with them
        // off, this choice turns them on.
        if (x->parameter_initial_enable)
            object_parameter_current_to_initial(x->owner);
        else
            object_attr_setlong(x, s_ps->parameter_initial_enable, 1);
    }
}

long param_table_order_before(t_param_object *a, t_param_object *b, long forwards)
{
    // Equal order numbers are settled by long name: with "cutoff" and "gain" both at 3, "cutoff"
    // sorts first when forwards.
    bool before = a->parameter_order == b->parameter_order
                      ? std::strcmp(a->parameter_longname->name, b->parameter_longname->name) < 0
                      : a->parameter_order < b->parameter_order;
    return forwards ? before : !before;
}

long param_table_matches(t_param_object *x, const char *text)
{
    if (!text || !*text)
        return 1;
    return (x->parameter_longname && std::strstr(x->parameter_longname->name, text)) ||
           (x->parameter_shortname && std::strstr(x->parameter_shortname->name, text));
}

VEK_END_C
