/* Sections, rows and sorting. Each section keeps its row references in an
 * index map; functions without a section act on the first. Every change of
 * rows sends one "numrowschanged".
 *
 * A sort reads each row's cell once (its text into a 512-byte buffer, cut
 * at a whole character, or its value) and then merges by those, so the
 * client answers once per row rather than once per comparison; a custom
 * sort calls the client's own comparison. The sort record is shared by all
 * data views, one sort at a time on the main thread. */
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"

#include "kernel/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace {

// The record stays filled after a sort and still points at the last column, client and data view.
// That is why jcolumn_forget_sort has to clear the column before it goes.
t_jdv_sortrec s_sortrec = {nullptr, 1, nullptr, nullptr};

constexpr long kTextSize = 512;

// Needs at least one section, since front() on an empty vector is undefined.
t_jdv_section *first(t_jdataview *x) { return x->sections->front(); }

void rows_changed(t_jdataview *x) { jdataview_notify(x, VEK_SYM("numrowschanged"), nullptr); }

void add_row(t_jdataview *x, t_jdv_section *s, void *row)
{
    // A row can be in a section once. A duplicate is reported and skipped, and the callers go on
    // with their remaining rows and still send the notification.
    if (indexmap_append(s->rows, row) != 0)
        object_error((object *)x, "jdataview: row %p is in its section already", row);
}

/* A null-terminated copy the caller frees with sysmem_freeptr. */
void **row_block(const std::vector<void *> &rows)
{
    // The extra zeroed slot ends the block: three rows take four pointers. An empty list still
    // gives a block that holds just the null, so callers can walk it without a count.
    auto **out = (void **)sysmem_newptrclear((long)((rows.size() + 1) * sizeof(void *)));
    std::copy(rows.begin(), rows.end(), out);
    return out;
}

/* Ends the text at the last whole UTF-8 character that fits. */
void cut_at_character(char *text, long size)
{
    // The forced zero bounds strlen even when the buffer was filled to its last byte. A text
    // shorter than size - 1 was not cut, so it is left as it is.
    text[size - 1] = 0;
    long n = (long)strlen(text);
    if (n < size - 1)
        return;
    long start = n;
    // Continuation bytes have the form 10xxxxxx. Stepping back over them leaves text[start - 1] as
    // the byte that begins the last character.
    while (start > 0 && ((unsigned char)text[start - 1] & 0xC0) == 0x80)
        start--;
    if (start == 0)
        return;
    unsigned char lead = (unsigned char)text[start - 1];
    // The lead byte tells how long the character should be. With size 512 and a text ending in E2
    // 82 at bytes 509 and 510, need is 3 but 2 bytes are there, so the text ends at 509. A
    // complete last character stays.
    long need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (start - 1) < need)
        text[start - 1] = 0;
}

// The context is the client's comparison function itself, handed through indexmap_sort as a plain
// pointer. It must therefore take two row references and return a long.
long compare_custom(void *context, void *a, void *b) { return ((long (*)(void *, void *))context)(a, b); }

/* A row with the cell it sorts by. */
struct Keyed {
    void *row;
    std::string text;
    double value;
};

std::vector<Keyed> read_keys(t_jdataview *x, t_jcolumn *c, t_jdv_section *s)
{
    long n = indexmap_getsize(s->rows);
    std::vector<void *> rows((size_t)n);
    // The rows are copied out before the client is asked for any cell, so its answers do not run
    // while the map is being read.
    indexmap_copy(s->rows, rows.data(), n);
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    char text[kTextSize];
    for (void *row : rows) {
        Keyed k = {row, std::string(), 0};
        if (c->numeric) {
            long count = 1;
            atom a;
            // The atom starts at 0, so a row whose value is not filled in sorts as 0.
            atom_setlong(&a, 0);
            jdataview_getcellvalue(x, c->name, row, &count, &a);
            k.value = atom_getfloat(&a);
        } else {
            jdataview_getcelltext(x, c->name, row, text, kTextSize);
            cut_at_character(text, kTextSize);
            k.text = text;
        }
        keyed.push_back(std::move(k));
    }
    return keyed;
}

/* Ascending, numbers: b above a; descending: a at least b (so equal values
 * change places ascending). Texts without regard to case keep equal ones
 * in order both ways. */
void sort_section(t_jdataview *x, t_jcolumn *c, t_jdv_section *s, bool forwards)
{
    // A custom sort needs a client that has the named method; without it the section keeps its
    // order and no "sortdata" is sent. The forwards argument is not used on this path: the
    // direction reaches the client in the sort record.
    if (c->customsort) {
        method m = x->client ? zgetfn(x->client, c->customsort) : nullptr;
        if (!m)
            return;
        // The client gets the record before the first comparison and a null after the last, so it
        // can tell when the record applies. With overridesort set, the map is left alone and
        // ordering the rows is up to the client's "sortdata" method.
        object_method(x->client, VEK_SYM("sortdata"), c->name, &s_sortrec);
        if (!c->overridesort)
            indexmap_sort(s->rows, compare_custom, (void *)m);
        object_method(x->client, VEK_SYM("sortdata"), c->name, nullptr);
        return;
    }
    std::vector<Keyed> keyed = read_keys(x, c, s);
    if (c->numeric)
        indexmap_merge_sort(keyed, [forwards](const Keyed &a, const Keyed &b) {
            // The comparison answers whether a goes ahead of b. With a at 3 and b at 5, ascending
            // tests 5 > 3 and keeps a first, while descending tests 3 >= 5 and puts b first.
            return forwards ? b.value > a.value : a.value >= b.value;
        });
    else
        indexmap_merge_sort(keyed, [forwards](const Keyed &a, const Keyed &b) {
            int r = strcasecmp(a.text.c_str(), b.text.c_str());
            return forwards ? r <= 0 : r >= 0;
        });
    std::vector<void *> order;
    order.reserve(keyed.size());
    for (const Keyed &k : keyed)
        order.push_back(k.row);
    // The keys carried their rows through the sort, so this list holds the same rows as the map,
    // just in the new order.
    indexmap_setorder(s->rows, order.data(), (long)order.size());
}

/* The rows of a selection, by their own sections. */
std::vector<std::pair<t_jdv_section *, void *>> selected_rows(DataViewComponent *d)
{
    return d ? d->getSelectedRows() : std::vector<std::pair<t_jdv_section *, void *>>{};
}

void delete_selected(t_jdataview *x, DataViewComponent *d)
{
    if (!d)
        return;
    // The selection is fetched as a list of its own before anything is deleted, because the
    // component's selection refers to rows that are about to go. Deselecting comes before the
    // notification, so this component does not handle the new row count with the old selection.
    auto rows = selected_rows(d);
    for (auto &r : rows)
        indexmap_delete(r.first->rows, r.second);
    d->deselect();
    rows_changed(x);
}

} // namespace

void jcolumn_forget_sort(t_jcolumn *c)
{
    if (s_sortrec.column == c)
        s_sortrec.column = nullptr;
}

t_jdv_section *jdv_section_new(symbol *name, void *data, t_jsurface *icon, char open, char headervisible)
{
    // The section owns its index map, which jdv_section_free releases with it. The data and icon
    // pointers are just stored and are not released there. Both flags are reduced to 0 or 1.
    return new _jdv_section{name, (char)(open ? 1 : 0), (char)(headervisible ? 1 : 0), indexmap_new(), data, icon};
}

void jdv_section_free(t_jdv_section *s)
{
    indexmap_free(s->rows);
    delete s;
}

VEK_BEGIN_C

t_jdv_section *jdataview_newsection(t_jdataview *x, const char *name, void *data, t_jsurface *icon, char open,
                                    char headervisible)
{
    t_jdv_section *s = jdv_section_new(gensym(name ? name : ""), data, icon, open, headervisible);
    x->sections->push_back(s);
    return s;
}

long jdataview_numsections(t_jdataview *x) { return (long)x->sections->size(); }

t_jdv_section *jdataview_getnthsection(t_jdataview *x, long index)
{
    return index >= 0 && index < (long)x->sections->size() ? (*x->sections)[(size_t)index] : nullptr;
}

long jdataview_section_isopen(t_jdataview *, t_jdv_section *s) { return s->open; }

void jdataview_section_setopen(t_jdataview *x, t_jdv_section *s, long open)
{
    // Compares the two as truth values, so setting 5 on an open section changes nothing and sends
    // nothing.
    if ((open != 0) == (s->open != 0))
        return;
    DataViewComponent *d = jdataview_firstcomponent(x);
    // Opening or closing a section shifts the list positions of the rows below it. The selection
    // is therefore saved as sections and rows beforehand and selected again after the components
    // have heard of the change. This is done for the first component.
    auto selected = selected_rows(d);
    s->open = open ? 1 : 0;
    rows_changed(x);
    if (d && !selected.empty())
        d->selectRows(selected);
}

void jdataview_getsectionopenness(t_jdataview *x, char **state)
{
    // One byte per section in section order, plus a zero at the end. A closed section is also 0,
    // so the block can't be read as a string; use the number of sections.
    auto *out = (char *)sysmem_newptrclear((long)x->sections->size() + 1);
    for (size_t i = 0; i < x->sections->size(); i++)
        out[i] = (*x->sections)[i]->open;
    *state = out;
}

void jdataview_setsectionopenness(t_jdataview *x, char *state)
{
    // The loop runs on a copy of the list, as every change of state notifies the components. The
    // state block must hold at least one byte per section, the layout jdataview_getsectionopenness
    // returns.
    std::vector<t_jdv_section *> sections = *x->sections;
    for (size_t i = 0; i < sections.size(); i++)
        jdataview_section_setopen(x, sections[i], state[i]);
}

long jdataview_section_headervisible(t_jdataview *, t_jdv_section *s) { return s->headervisible; }
void jdataview_section_setheadervisible(t_jdataview *, t_jdv_section *s, long visible)
{
    s->headervisible = visible ? 1 : 0;
}
symbol *jdataview_section_getname(t_jdataview *, t_jdv_section *s) { return s->name; }
t_jsurface *jdataview_section_geticon(t_jdataview *, t_jdv_section *s) { return s->icon; }
long jdataview_section_getnumrows(t_jdataview *, t_jdv_section *s) { return indexmap_getsize(s->rows); }

void **jdataview_section_getallrows(t_jdataview *x, t_jdv_section *s, long *count)
{
    // The rows come from the first component rather than from the index map. With no component the
    // result is null and the count 0; with one, an empty section gives a block holding just the
    // closing null.
    DataViewComponent *d = jdataview_firstcomponent(x);
    if (!d) {
        if (count)
            *count = 0;
        return nullptr;
    }
    std::vector<void *> rows = d->getRowsForSection(s);
    if (count)
        *count = (long)rows.size();
    return row_block(rows);
}

void jdataview_addrowtosection(t_jdataview *x, t_jdv_section *s, void *row)
{
    add_row(x, s, row);
    rows_changed(x);
}

void jdataview_addrow(t_jdataview *x, void *row) { jdataview_addrowtosection(x, first(x), row); }

void jdataview_addrowstosection(t_jdataview *x, t_jdv_section *s, long count, void **rows)
{
    for (long i = 0; i < count; i++)
        add_row(x, s, rows[i]);
    rows_changed(x);
}

void jdataview_addrows(t_jdataview *x, long count, void **rows) { jdataview_addrowstosection(x, first(x), count, rows); }

void jdataview_insertrow(t_jdataview *x, long index, void *row)
{
    // As with adding, a row that is already there is reported, and the notification goes out all
    // the same.
    if (indexmap_insert(first(x)->rows, index, row) != 0)
        object_error((object *)x, "jdataview: row %p is in its section already", row);
    rows_changed(x);
}

void jdataview_deleterowfromsection(t_jdataview *x, t_jdv_section *s, void *row)
{
    indexmap_delete(s->rows, row);
    rows_changed(x);
}

void jdataview_deleterow(t_jdataview *x, void *row) { jdataview_deleterowfromsection(x, first(x), row); }

void jdataview_deleterowsfromsection(t_jdataview *x, t_jdv_section *s, long count, void **rows)
{
    // The whole batch goes in one call and one notification, where deleting row by row would
    // notify the components for each.
    indexmap_delete_multi(s->rows, count, rows);
    rows_changed(x);
}

void jdataview_deleterows(t_jdataview *x, long count, void **rows)
{
    jdataview_deleterowsfromsection(x, first(x), count, rows);
}

long jdataview_deleteselectedrows(t_jdataview *x)
{
    delete_selected(x, jdataview_firstcomponent(x));
    return 0;
}

void jdataview_deleteselectedrowsforview(t_jdataview *x, object *patcherview)
{
    delete_selected(x, jdataview_componentforview(x, patcherview));
}

void jdataview_clear(t_jdataview *x)
{
    for (t_jdv_section *s : *x->sections)
        indexmap_clear(s->rows);
    // The first section survives, emptied, with its name and flags, because the calls without a
    // section depend on it. The others are freed and dropped from the list before the
    // notification, so no component finds a freed section there.
    for (size_t i = 1; i < x->sections->size(); i++)
        jdv_section_free((*x->sections)[i]);
    x->sections->resize(1);
    rows_changed(x);
}

long jdataview_getnumrows(t_jdataview *x)
{
    // Counts closed sections too, so the total can exceed the number of rows on show.
    long n = 0;
    for (t_jdv_section *s : *x->sections)
        n += indexmap_getsize(s->rows);
    return n;
}

void **jdataview_getallrows(t_jdataview *x)
{
    DataViewComponent *d = jdataview_firstcomponent(x);
    if (!d)
        return nullptr;
    std::vector<void *> all;
    for (t_jdv_section *s : *x->sections) {
        std::vector<void *> rows = d->getRowsForSection(s);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return row_block(all);
}

long jdataview_row2id(t_jdataview *x, void *row, t_jdv_section **section)
{
    for (t_jdv_section *s : *x->sections) {
        long index = 0;
        if (indexmap_indexfromdata(s->rows, row, &index) == 0) {
            if (section)
                *section = s;
            return index;
        }
    }
    // A row that no section holds gives index 0 in the first section, the same answer as for that
    // section's first row. jdataview_findrow tells the two apart by looking the row up again.
    if (section)
        *section = first(x);
    return 0;
}

void *jdataview_id2row(t_jdataview *, t_jdv_section *s, long index)
{
    return s ? indexmap_datafromindex(s->rows, index) : nullptr;
}

void jdataview_gettextinrows(t_jdataview *x, void **rows, const char *separator, char **text)
{
    if (!rows)
        return;
    std::string all;
    char cell[kTextSize];
    long ncols = jdataview_getnumcolumns(x);
    for (void **r = rows; *r; r++) {
        std::string line;
        for (long i = 0; i < ncols; i++) {
            t_jcolumn *c = jdataview_getnthcolumn(x, i);
            // Empty cells are left out together with their separator: cells "a", "" and "c" with a
            // comma give "a,c", so positions in the line do not match column numbers.
            if (!c || jdataview_getcelltext(x, c->name, *r, cell, kTextSize) != 0 || !*cell)
                continue;
            if (!line.empty())
                line += separator ? separator : "";
            line += cell;
        }
        if (!line.empty())
            all += line + "\r";
    }
    // With no text at all, *text is not written, so the caller must set it beforehand. Otherwise
    // it gets a new block, which the caller frees.
    if (all.empty())
        return;
    *text = (char *)sysmem_newptr((long)all.size() + 1);
    memcpy(*text, all.c_str(), all.size() + 1);
}

void jdataview_applytorows(t_jdataview *x, symbol *msg, symbol *mode, void **rows)
{
    if (!rows || !x->client || !rows[0] || !msg)
        return;
    long ncols = jdataview_getnumcolumns(x);
    for (void **r = rows; *r; r++) {
        // The mode matters just by being there. Without it the client gets one message per row,
        // with the row; with it, one per column and row, so two rows and three columns make six
        // messages.
        if (!mode) {
            object_method(x->client, msg, *r);
            continue;
        }
        for (long i = 0; i < ncols; i++)
            if (t_jcolumn *c = jdataview_getnthcolumn(x, i))
                object_method(x->client, msg, c->name, *r);
    }
}

void jdataview_applytoselectedrows(t_jdataview *x, symbol *msg, symbol *mode)
{
    DataViewComponent *d = jdataview_firstcomponent(x);
    if (!d)
        return;
    std::vector<void *> rows = d->getSelection();
    if (rows.empty())
        return;
    // jdataview_applytorows walks to a null, which the component's selection is not relied on to
    // contain.
    rows.push_back(nullptr);
    jdataview_applytorows(x, msg, mode, rows.data());
}

void jdataview_sortcolumn(t_jdataview *x, symbol *colname, long forwards)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return;
    // This does not sort by itself. The direction is stored in the column first, so it is in place
    // whether the components are told now or the column waits in pendingsort for lack of one.
    c->sortdirection = forwards ? 1 : 0;
    if (jdataview_firstcomponent(x))
        jdataview_notify(x, VEK_SYM("sortcolumn"), c);
    else
        x->pendingsort = c;
}

void jdataview_resort(t_jdataview *x) { jdataview_notify(x, VEK_SYM("resort"), nullptr); }

long jdataview_getsortcolumn(t_jdataview *x)
{
    DataViewComponent *d = jdataview_firstcomponent(x);
    return d ? d->getSortColumn() : 0;
}

void jdataview_sort(t_jdataview *x, symbol *colname, long forwards)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c || !c->sortable)
        return;
    // Filled before the first section is sorted, since custom sorts hand it to the client. A
    // column that is unknown or not sortable has returned by now and leaves the previous record as
    // it was.
    s_sortrec = {c, (char)(forwards ? 1 : 0), x->client, x};
    // A copy of the list, because sorting calls the client, and a section added meanwhile would
    // invalidate the iterators of the original.
    std::vector<t_jdv_section *> sections = *x->sections;
    for (t_jdv_section *s : sections)
        sort_section(x, c, s, forwards != 0);
    c->sortdirection = forwards ? 1 : 0;
}

VEK_END_C
