/* An inspector's view state as a dictionary, kept by its one inspected
 * object under "inspectorstate" so that an inspector made for it again
 * looks as it was left: the filter text, the open sections of each view,
 * the scroll position, the column header, the columns and the sort. */
#include "ui/inspector/viewstate.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/preferences.h"

#include "kernel/data/dictionary.h"
#include "patcher/objectlist.h"

namespace {


// Both saving and restoring pass through this test. With several inspectees there is no single
// object the state could belong to, so nothing is gathered or applied.
bool has_state(t_jinspector *x) { return x && x->dv && x->inspectees && objectlist_count(x->inspectees) == 1; }

/* The section titles of the current view with their openness. */
_dictionary *gathered_sections(t_jinspector *x)
{
    _dictionary *d = dictionary_new();
    for (long i = 0, n = jdataview_numsections(x->dv); i < n; i++) {
        t_jdv_section *s = jdataview_getnthsection(x->dv, i);
        if (symbol *title = jdataview_section_getname(x->dv, s))
            dictionary_appendlong(d, title, jdataview_section_isopen(x->dv, s) ? 1 : 0);
    }
    return d;
}

// Finds the current view's dictionary inside x->disclosure, keyed by view name. With make false
// nothing is created, so a restore can't leave empty entries behind; null then means that nothing
// was recorded for this view. A view without a name has no entry in either mode.
_dictionary *view_entry(t_jinspector *x, bool make)
{
    if (!x->viewname || !*x->viewname->name)
        return nullptr;
    if (!x->disclosure) {
        if (!make)
            return nullptr;
        x->disclosure = dictionary_new();
    }
    object *entry = nullptr;
    if (dictionary_getdictionary(x->disclosure, x->viewname, &entry) != VEK_ERR_NONE || !entry) {
        if (!make)
            return nullptr;
        entry = (object *)dictionary_new();
        dictionary_appenddictionary(x->disclosure, x->viewname, entry);
    }
    return (_dictionary *)entry;
}

} // namespace

namespace inspector {

// Copies the gathered flags over the view's entry key by key and leaves other keys alone, so a
// section that is not in the view at the moment keeps its last known state. With an entry of A=1,
// B=0 and gathered B=1, the entry ends as A=1, B=1. The caller keeps ownership of gathered.
void jinspector_mergedisclosurestates(t_jinspector *x, _dictionary *gathered)
{
    _dictionary *entry = gathered ? view_entry(x, true) : nullptr;
    if (!entry)
        return;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(gathered, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        t_atom_long open = 0;
        dictionary_getlong(gathered, keys[i], &open);
        dictionary_appendlong(entry, keys[i], open);
    }
    dictionary_freekeys(gathered, n, keys);
}

// Must run while the view still shows the sections belonging to x->viewname, because the flags
// read from the view are filed under that name.
void jinspector_updatedisclosurestates(t_jinspector *x)
{
    if (!x || !x->dv || !x->viewname)
        return;
    _dictionary *d = gathered_sections(x);
    jinspector_mergedisclosurestates(x, d);
    object_free(d);
}

// The reverse of the update, for the current view only. Sections are matched by title, and one
// without a recorded flag stays as the view has it.
void jinspector_restoredisclosurestates(t_jinspector *x)
{
    _dictionary *entry = x && x->dv ? view_entry(x, false) : nullptr;
    if (!entry)
        return;
    for (long i = 0, n = jdataview_numsections(x->dv); i < n; i++) {
        t_jdv_section *s = jdataview_getnthsection(x->dv, i);
        symbol *title = jdataview_section_getname(x->dv, s);
        t_atom_long open = 0;
        if (title && dictionary_getlong(entry, title, &open) == VEK_ERR_NONE)
            jdataview_section_setopen(x->dv, s, open ? 1 : 0);
    }
}

_dictionary *jinspector_getcachestate(t_jinspector *x)
{
    if (!has_state(x))
        return nullptr;
    // Brings x->disclosure up to date before it is copied below; otherwise sections opened or
    // closed since the last update would be missing from the state.
    jinspector_updatedisclosurestates(x);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("filtertext"), x->filtertext ? x->filtertext : VEK_SYM(""));
    // A clone, so the state shares nothing with x->disclosure, which a later restore frees and
    // replaces.
    _dictionary *disclosure = x->disclosure ? dictionary_clone(x->disclosure) : dictionary_new();
    dictionary_appenddictionary(d, VEK_SYM("disclosurestate"), (object *)disclosure);
    double min = 0, max = 0, start = 0, size = 0;
    // Zero means success here. On failure the position is saved as 0, the top; otherwise the cast
    // drops the fraction, so 137.6 is kept as 137.
    if (jdataview_getvertscrollvalues(x->dv, &min, &max, &start, &size) != 0)
        start = 0;
    dictionary_appendlong(d, VEK_SYM("scrollposition"), (t_atom_long)start);
    dictionary_appendlong(d, VEK_SYM("headervisible"), jdataview_getcolumnheaderheight(x->dv) != 0);
    // Columns are stored by name rather than index, so a restore doesn't depend on their order.
    // Without columns the key is left out and a restore leaves the columns alone.
    if (long n = jdataview_getnumcolumns(x->dv)) {
        _dictionary *columns = dictionary_new();
        for (long i = 0; i < n; i++) {
            t_jcolumn *c = jdataview_getnthcolumn(x->dv, i);
            if (!c)
                continue;
            _dictionary *one = dictionary_new();
            dictionary_appendlong(one, VEK_SYM("visible"), jcolumn_getvisible(c));
            dictionary_appendlong(one, VEK_SYM("width"), jcolumn_getwidth(c));
            dictionary_appenddictionary(columns, jcolumn_getname(c), (object *)one);
        }
        dictionary_appenddictionary(d, VEK_SYM("columnwidths"), (object *)columns);
    }
    // When the sort column's id matches no column, both sort keys are left out, and the restore
    // then doesn't sort.
    if (t_jcolumn *c = jdataview_id2column(x->dv, jdataview_getsortcolumn(x->dv))) {
        dictionary_appendsym(d, VEK_SYM("sortcolumn"), jcolumn_getname(c));
        dictionary_appendlong(d, VEK_SYM("sortdirection"), jcolumn_getsortdirection(c));
    }
    return d;
}

// Every key is optional, and a missing one leaves that part of the view unchanged. The scroll
// position is applied last, once columns, header and open sections are back, since those decide
// what lies at a given position. The caller keeps d.
void jinspector_restorecachestate(t_jinspector *x, _dictionary *d)
{
    if (!has_state(x) || !d)
        return;
    object *columns = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("columnwidths"), &columns) == VEK_ERR_NONE && columns) {
        long n = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered((_dictionary *)columns, &n, &keys) == VEK_ERR_NONE) {
            for (long i = 0; i < n; i++) {
                t_jcolumn *c = jdataview_getnamedcolumn(x->dv, keys[i]);
                object *one = nullptr;
                if (!c || dictionary_getdictionary((_dictionary *)columns, keys[i], &one) != VEK_ERR_NONE || !one)
                    continue;
                t_atom_long width = 0, visible = 1;
                // A missing or non-positive width keeps the column's present width; visibility is
                // handled separately, so a hidden column can still get its width back.
                if (dictionary_getlong((_dictionary *)one, VEK_SYM("width"), &width) == VEK_ERR_NONE && width > 0)
                    jcolumn_setwidth(c, (long)width);
                if (dictionary_getlong((_dictionary *)one, VEK_SYM("visible"), &visible) == VEK_ERR_NONE)
                    jcolumn_setvisible(c, visible ? 1 : 0);
            }
            dictionary_freekeys((_dictionary *)columns, n, keys);
        }
    }
    symbol *sortcolumn = nullptr;
    t_atom_long direction = 0;
    if (dictionary_getsym(d, VEK_SYM("sortcolumn"), &sortcolumn) == VEK_ERR_NONE && sortcolumn &&
        dictionary_getlong(d, VEK_SYM("sortdirection"), &direction) == VEK_ERR_NONE)
        jdataview_sortcolumn(x->dv, sortcolumn, direction ? 1 : 0);
    t_atom_long header = 0;
    if (dictionary_getlong(d, VEK_SYM("headervisible"), &header) == VEK_ERR_NONE) {
        // The state holds only whether the header was visible, not its height, so a visible header
        // comes back at 24. The same flag is written to the show-header preference.
        jdataview_setcolumnheaderheight(x->dv, header ? 24 : 0);
        set_pref_showheader(header ? 1 : 0);
    }
    object *disclosure = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("disclosurestate"), &disclosure) == VEK_ERR_NONE && disclosure) {
        // The old dictionary is freed before its pointer is replaced. The clone holds the entries
        // of all saved views, but only the current view's sections are set now; the others wait in
        // x->disclosure until their view is restored.
        if (x->disclosure)
            object_free(x->disclosure);
        x->disclosure = dictionary_clone((_dictionary *)disclosure);
        jinspector_restoredisclosurestates(x);
    }
    t_atom_long scroll = 0;
    double min = 0, max = 0, start = 0, size = 0;
    // The current values are read first to get the visible size, which is passed back unchanged so
    // that only the start moves.
    if (dictionary_getlong(d, VEK_SYM("scrollposition"), &scroll) == VEK_ERR_NONE &&
        jdataview_getvertscrollvalues(x->dv, &min, &max, &start, &size) == 0)
        jdataview_setvertscrollvalues(x->dv, (double)scroll, size);
}

} // namespace inspector
