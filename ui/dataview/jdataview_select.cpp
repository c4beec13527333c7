/* The data view's selection, cell editing, scrolling and type-ahead. The
 * state lives in the components: most calls read or change the first one,
 * notifications reach them all. */
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/indexmap.h"

#include "kernel/sysmem.h"
#include "kernel/text.h"
#include "kernel/time/defer.h"

#include <cstring>
#include <strings.h>

namespace {

void **row_block(const std::vector<void *> &rows)
{
    // An empty selection gives null, not a block with just the closing null, so callers must test
    // the result before walking it.
    if (rows.empty())
        return nullptr;
    auto **out = (void **)sysmem_newptrclear((long)((rows.size() + 1) * sizeof(void *)));
    std::copy(rows.begin(), rows.end(), out);
    return out;
}

// Packs a cell for the notifications. A missing column, or one whose id is not above 0, becomes
// -1. A row that no section holds comes out as index 0 of the first section, so callers that must
// tell the difference go through jdataview_findrow.
t_celldesc cell_of(t_jdataview *x, symbol *colname, void *row, t_atom_long value = 0)
{
    t_jdv_section *s = nullptr;
    long index = jdataview_row2id(x, row, &s);
    long id = colname ? jdataview_colname2id(x, colname) : -1;
    return {index, id > 0 ? id : -1, s, value};
}

/* Each component scrolls the cell's row, and its column when there are several, into view. */
void force_visible(t_jdataview *x, t_jcolumn *c, void *row)
{
    t_jdv_section *s = nullptr;
    long index = 0;
    if (!jdataview_findrow(x, row, &s, &index))
        return;
    // The component pointers are weak and turn null when a component is deleted, hence the test
    // before each use. A null column is passed on as -1.
    for (auto &comp : *x->components)
        if (comp)
            comp->forceCellVisible(s, index, c ? (int)jcolumn_getid(c) : -1, jdataview_getnumcolumns(x));
}

void edit_deferred(t_jdataview *x, symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return;
    symbol *colname = atom_getsym(argv);
    void *row = atom_getobj(argv + 1);
    t_jdv_section *s = nullptr;
    long index = 0;
    // The row pointer may be stale by the time this runs. The lookup compares it with the rows the
    // sections hold and does not read through it.
    if (!jdataview_findrow(x, row, &s, &index)) /* the row went meanwhile */
        return;
    long id = jdataview_colname2id(x, colname);
    t_celldesc d = {index, id > 0 ? id : -1, s, 0};
    jdataview_notify(x, VEK_SYM("editcell"), &d);
}

/* The first n bytes of text, cut before a character that would not fit. */
void copy_cut(char *out, const char *text, size_t n)
{
    // Writes up to n + 1 bytes, so callers pass their buffer size less one. When the text reaches
    // n bytes, text[n] is the first byte left out; if it is a continuation byte, the cut moves
    // back to the start of that character. With n 31 and a two-byte character at 30 and 31, 30
    // bytes are kept.
    size_t len = strnlen(text, n);
    if (len == n)
        while (len > 0 && ((unsigned char)text[len] & 0xC0) == 0x80)
            len--;
    memcpy(out, text, len);
    out[len] = 0;
}

// Needs a search column and no existing cache, as it overwrites the pointer; jdataview_keynavigate
// checks both.
void build_cache(t_jdataview *x)
{
    auto *cache = new std::vector<jdv_navcache_entry>;
    symbol *colname = jcolumn_getname(x->searchcolumn);
    char text[512];
    for (t_jdv_section *s : *x->sections) {
        // Rows of closed sections are left out, so typing does not lead to a row that is out of
        // sight.
        if (!s->open)
            continue;
        for (long i = 0, n = indexmap_getsize(s->rows); i < n; i++) {
            void *row = indexmap_datafromindex(s->rows, i);
            jdataview_getcelltext(x, colname, row, text, sizeof text);
            jdv_navcache_entry e;
            copy_cut(e.text, text, sizeof e.text - 1);
            upper_string(e.text);
            e.row = row;
            cache->push_back(e);
        }
    }
    // Testing <= 0 rather than < 0 keeps rows with the same text in their section order, so the
    // first of them is the one found.
    indexmap_merge_sort(*cache, [](const jdv_navcache_entry &a, const jdv_navcache_entry &b) {
        return strcasecmp(a.text, b.text) <= 0;
    });
    x->navcache = cache;
}

/* The entry the typed text leads to in the sorted cache, -1 for none. */
long search(const std::vector<jdv_navcache_entry> &entries, const char *typed)
{
    char text[64];
    copy_cut(text, typed, sizeof text - 1);
    upper_string(text);
    long best = -1, bestlen = 0;
    const int first = (unsigned char)text[0];
    int previous = 0;
    for (long i = 0, n = (long)entries.size(); i < n; i++) {
        const char *e = entries[(size_t)i].text;
        for (long pos = 0; text[pos]; pos++) {
            if (text[pos] == e[pos]) {
                // Just a longer match replaces the best one, so of several entries that match
                // equally far the first wins.
                if (pos >= bestlen) {
                    best = i;
                    bestlen = pos + 1;
                }
                continue;
            }
            // The typed "bet" matches BETA for three letters; BRAVO then differs at the second,
            // which is short of three, and the search ends with BETA.
            if (pos < bestlen && best >= 0 && best != i)
                return best; /* sorted: no later entry matches longer */
            break;
        }
        const int here = (unsigned char)e[0];
        // With no entry starting with the typed letter, the first one after it is taken: "c" among
        // ALPHA, DELTA and ECHO falls between A and D and gives DELTA. A length of 0 lets a real
        // match still replace it.
        if (i > 0 && best < 0 && first <= here && previous <= first) {
            best = i;
            bestlen = 0;
        }
        previous = here;
    }
    // The typed letter lies outside the entries' range: before the first gives the first, past the
    // end gives the last. So -1 is left for an empty cache.
    if (best < 0 && !entries.empty())
        best = first < (unsigned char)entries.front().text[0] ? 0 : (long)entries.size() - 1;
    return best;
}

} // namespace

bool jdataview_findrow(t_jdataview *x, void *row, t_jdv_section **s, long *index)
{
    if (!row)
        return false;
    *index = jdataview_row2id(x, row, s);
    // jdataview_row2id answers with the first section and index 0 for a row it can't find, so the
    // row at that place is read back and compared. On false, *s and *index have still been written
    // and must not be used.
    return jdataview_id2row(x, *s, *index) == row;
}

void jdataview_forgetcolumn(t_jdataview *x, t_jcolumn *c)
{
    if (x->searchcolumn == c) {
        x->searchcolumn = nullptr;
        // The cache holds texts of this column, so it goes with it.
        jdataview_freenavcache(x);
    }
    if (x->returnkeycolumn == c)
        x->returnkeycolumn = nullptr;
}

void jdataview_freenavcache(t_jdataview *x)
{
    delete x->navcache;
    // The null makes the next jdataview_keynavigate build a new cache.
    x->navcache = nullptr;
}

VEK_BEGIN_C

void **jdataview_getselectedrows(t_jdataview *x) { return jdataview_getselectedrowsforview(x, nullptr); }

void **jdataview_getselectedrowsforview(t_jdataview *x, object *patcherview)
{
    // A null view stands for the first live component, which is how jdataview_getselectedrows uses
    // this.
    DataViewComponent *c = jdataview_componentforview(x, patcherview);
    return c ? row_block(c->getSelection()) : nullptr;
}

long jdataview_selectedrowcount(t_jdataview *x) { return jdataview_selectedrowcountforview(x, nullptr); }

long jdataview_selectedrowcountforview(t_jdataview *x, object *patcherview)
{
    DataViewComponent *c = jdataview_componentforview(x, patcherview);
    return c ? c->selectedRowCount() : 0;
}

long jdataview_has_selection(t_jdataview *x)
{
    DataViewComponent *c = jdataview_firstcomponent(x);
    return c && c->hasSelection();
}

void jdataview_selectnone(t_jdataview *x)
{
    if (DataViewComponent *c = jdataview_firstcomponent(x))
        c->deselect();
}

void jdataview_selectrow(t_jdataview *x, void *row, long deselectothers)
{
    DataViewComponent *c = jdataview_firstcomponent(x);
    if (!c)
        return;
    if (!row) {
        // A null row selects the first row of the list and ignores deselectothers. A row that is
        // not found leaves the selection as it was.
        c->selectListRow(0, true);
        return;
    }
    t_jdv_section *s = nullptr;
    long index = 0;
    if (jdataview_findrow(x, row, &s, &index))
        c->selectSectionRow(s, index, deselectothers != 0);
}

void jdataview_selectcell(t_jdataview *x, symbol *colname, void *row)
{
    t_celldesc d = cell_of(x, colname, row);
    jdataview_notify(x, VEK_SYM("selectcell"), &d);
    jdataview_selected(x, colname, row);
}

void jdataview_selectcellinview(t_jdataview *x, object *patcherview, symbol *colname, void *row)
{
    t_jdv_section *s = nullptr;
    long index = 0;
    // Selects the row in the given view first; jdataview_selectcell then notifies the components
    // of all views.
    if (DataViewComponent *c = jdataview_componentforview(x, patcherview))
        if (jdataview_findrow(x, row, &s, &index))
            c->selectSectionRow(s, index, true);
    jdataview_selectcell(x, colname, row);
}

void jdataview_showrow(t_jdataview *x, void *row) { jdataview_notify(x, VEK_SYM("showrow"), row); }

void jdataview_editcell(t_jdataview *x, symbol *colname, void *row)
{
    atom args[2];
    // A null column name is stored as the empty symbol, so edit_deferred reads a symbol in either
    // case.
    atom_setsym(args, colname ? colname : VEK_SYM(""));
    atom_setobj(args + 1, row);
    schedule_defer(x, (method)edit_deferred, 300, nullptr, 2, args);
}

long jdataview_iscelltextselected(t_jdataview *x, long forpaste)
{
    DataViewComponent *c = jdataview_firstcomponent(x);
    return c && c->enableCellTextMenu(forpaste != 0);
}

void jdataview_cellcut(t_jdataview *x)
{
    if (DataViewComponent *c = jdataview_firstcomponent(x))
        c->cellCut();
}

void jdataview_cellcopy(t_jdataview *x)
{
    if (DataViewComponent *c = jdataview_firstcomponent(x))
        c->cellCopy();
}

void jdataview_cellpaste(t_jdataview *x)
{
    if (DataViewComponent *c = jdataview_firstcomponent(x))
        c->cellPaste();
}

void jdataview_enablerow(t_jdataview *x, void *row, long flag)
{
    // The flag travels in the cell's value, and the missing column makes the column id -1, so the
    // record stands for the whole row.
    t_celldesc d = cell_of(x, nullptr, row, flag);
    jdataview_notify(x, VEK_SYM("rowenabled"), &d);
    jdataview_notify(x, VEK_SYM("rowchanged"), &d);
}

void jdataview_enablecell(t_jdataview *x, symbol *colname, void *row, long flag)
{
    if (!jdataview_getnamedcolumn(x, colname))
        return;
    t_celldesc d = cell_of(x, colname, row, flag);
    jdataview_notify(x, VEK_SYM("cellenabled"), &d);
    jdataview_notify(x, VEK_SYM("cellschanged"), nullptr);
}

void jdataview_setreturnkeycolumn(t_jdataview *x, t_jcolumn *c) { x->returnkeycolumn = c; }
t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *x) { return x->returnkeycolumn; }

void jdataview_forcecellvisible(t_jdataview *x, symbol *colname, void *row)
{
    force_visible(x, colname ? jdataview_getnamedcolumn(x, colname) : nullptr, row);
}

void jdataview_scrolltosection(t_jdataview *x, t_jdv_section *s)
{
    for (auto &c : *x->components)
        if (c)
            c->scrollToSection(s);
}

void jdataview_scrolltotop(t_jdataview *x)
{
    jdataview_scrolltosection(x, x->sections->empty() ? nullptr : x->sections->front());
}

static long scroll_values(juce::ScrollBar *bar, double *min, double *max, double *start, double *size)
{
    // With no bar the result is -1 and the four outputs are left untouched, so callers must check
    // it before reading them.
    if (!bar)
        return -1;
    *min = bar->getMinimumRangeLimit();
    *max = bar->getMaximumRangeLimit();
    *start = bar->getCurrentRangeStart();
    *size = bar->getCurrentRangeSize();
    return 0;
}

long jdataview_gethorizscrollvalues(t_jdataview *x, double *min, double *max, double *start, double *size)
{
    DataViewComponent *c = jdataview_firstcomponent(x);
    return scroll_values(c ? c->getHorizScrollBar() : nullptr, min, max, start, size);
}

long jdataview_getvertscrollvalues(t_jdataview *x, double *min, double *max, double *start, double *size)
{
    DataViewComponent *c = jdataview_firstcomponent(x);
    return scroll_values(c ? c->getVertScrollBar() : nullptr, min, max, start, size);
}

void jdataview_sethorizscrollvalues(t_jdataview *x, double start, double size)
{
    for (auto &c : *x->components)
        if (juce::ScrollBar *bar = c ? c->getHorizScrollBar() : nullptr)
            bar->setCurrentRange(start, size, juce::sendNotificationAsync);
}

void jdataview_setvertscrollvalues(t_jdataview *x, double start, double size)
{
    for (auto &c : *x->components)
        if (juce::ScrollBar *bar = c ? c->getVertScrollBar() : nullptr)
            bar->setCurrentRange(start, size, juce::sendNotificationAsync);
}

long jdataview_setscrollvisible(t_jdataview *x, long vertical, long horizontal)
{
    // The choice is kept in the data view as well as passed to the live components, and scrollset
    // records that it was made.
    x->vscroll = vertical ? 1 : 0;
    x->hscroll = horizontal ? 1 : 0;
    x->scrollset = 1;
    for (auto &c : *x->components)
        if (c)
            c->setScrollBarsShown(x->vscroll, x->hscroll);
    return 0;
}

void jdataview_setsearchcolumn(t_jdataview *x, t_jcolumn *c)
{
    // The cached texts came from the previous column and would give wrong matches for the new one.
    jdataview_freenavcache(x);
    x->searchcolumn = c;
}

t_jcolumn *jdataview_getsearchcolumn(t_jdataview *x) { return x->searchcolumn; }

long jdataview_keynavigate(t_jdataview *x, const char *text)
{
    if (!x->searchcolumn)
        return 0;
    // Empty text ends a typing burst and drops the cache. Until then the cache is reused, so the
    // text passed is the whole of what has been typed so far, matched from its start. The result
    // is 0 on every path and does not tell whether a row was found.
    if (!text || !*text) {
        jdataview_freenavcache(x);
        return 0;
    }
    if (!x->navcache)
        build_cache(x);
    long found = search(*x->navcache, text);
    if (found < 0)
        return 0;
    void *row = (*x->navcache)[(size_t)found].row;
    t_jdv_section *s = nullptr;
    long index = 0;
    if (!jdataview_findrow(x, row, &s, &index)) /* deleted during the burst */
        return 0;
    force_visible(x, x->searchcolumn, row);
    jdataview_selectcell(x, jcolumn_getname(x->searchcolumn), row);
    return 0;
}

VEK_END_C
