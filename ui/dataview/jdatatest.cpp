/* The data view's test boxes "jdatatest" and "fcb" (see the header). Row
 * references are row numbers, from 1. */
#include "ui/dataview/jdatatest.h"
#include "ui/dataview/jdataview.h"

#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Defines two boxes that exercise the data view, each acting as the client that supplies its
// contents. The view holds row references and columns, and asks the box for text, values, colours
// and cell kinds by calling methods under names registered with the class; some of those names are
// also given to a column when the box is built, so the two spellings must match. "jdatatest"
// computes its cells from the row number and keeps its few editable values in statics shared by
// all its instances. "fcb" keeps a grid of numbers and a selection in each instance. Both classes
// are made together by jdatatest_initclass.
vekclass *s_jdatatest = nullptr, *s_fcb = nullptr;

// The number is stored in the pointer itself: row 3 is the pointer value 3. It points at no memory
// and must not be dereferenced.
long row_number(void *row) { return (long)(t_ptr_int)row; }
void *row_ref(long n) { return (void *)(t_ptr_int)n; }

/* ---- "jdatatest" ---- */

struct DataTest {
    // Must stay first: the struct is passed around as (object *)x, so the object data at the start
    // of the box has to lie at the start of the struct.
    _jbox box;
    t_jdataview *dataview;
    void *outlet;
    t_int32 lastrow;
    // Kept so that test_newpatcherview registers once however many views open, and test_free knows
    // whether there is a registration to undo.
    char listening; /* a box listener of its patcher */
};

constexpr long kChecks = 50;
// The checkbox states of column "four", indexed by row number. jdatatest_makeclass fills them in,
// and a click in one box changes what the others answer.
char s_checked[kChecks];
// The values of column "five" in rows 1 and 3, the two rows of that column that remember an edit.
t_int32 s_five1 = 1, s_five3 = 0;
long s_edittoggle = 0;
// Set by test_sortdata and read by test_sort3, which receives only the two rows and has no other
// way to learn the direction.
t_jdv_sortrec *s_sortrec = nullptr;

// Null for a row outside 0 to 49, so rows added beyond the table have no state, and callers test
// the pointer before using it.
char *checked(long n) { return n >= 0 && n < kChecks ? &s_checked[n] : nullptr; }

t_jcolumn *named(DataTest *x, symbol *name) { return jdataview_getnamedcolumn(x->dataview, name); }

// Rows outside 1 to 4 are written as 0. Row 3 reads "6" in column "two" and "3--3" in column
// "three"; row 7 reads "1--0" in column "one". Columns "four" and "five" have no number of their
// own here and begin with 0.
void test_getcelltext(DataTest *, symbol *colname, void *row, char *text, long size)
{
    long n = row_number(row);
    if (n < 1 || n > 4)
        n = 0;
    if (colname == VEK_SYM("two"))
        snprintf(text, (size_t)size, "%ld", 2 * n);
    else
        snprintf(text, (size_t)size, "%d--%ld",
                 colname == VEK_SYM("one") ? 1 : colname == VEK_SYM("three") ? 3 : 0, n);
}

// Writes *count only together with a value. For the columns and rows it does not know, count and
// av stay as the caller set them.
void test_getcellvalue(DataTest *, symbol *colname, void *row, long *count, atom *av)
{
    const long n = row_number(row);
    if (colname == VEK_SYM("two")) {
        atom_setlong(av, 2 * n);
    } else if (colname == VEK_SYM("four")) {
        char *flag = checked(n);
        atom_setlong(av, flag ? *flag : 0);
    } else if (colname == VEK_SYM("five") && (n == 1 || n == 3)) {
        atom_setlong(av, n == 1 ? s_five1 : s_five3);
    } else {
        return;
    }
    *count = 1;
}

// Receives the new state when a box in column "four" is clicked, since test_new names "check4" as
// that column's checkbox message. test_getcellvalue reads the same byte back, so the click shows
// at the next query.
void test_check4(DataTest *, symbol *, void *row, long count, atom *av)
{
    if (char *flag = checked(row_number(row)))
        if (count > 0)
            *flag = atom_getlong(av) != 0;
}

void test_value5(DataTest *x, symbol *, void *row, long count, atom *av)
{
    const long n = row_number(row);
    if (n == 1 || n == 3) {
        // The conditional yields the variable itself, so this assigns to whichever of the two
        // belongs to the row. The value is narrowed to 32 bits.
        if (count > 0)
            (n == 1 ? s_five1 : s_five3) = (t_int32)atom_getlong(av);
        object_post((object *)x, n == 1 ? "row one value5" : "row three value5");
    } else {
        // The reference is printed in hexadecimal, so row 12 appears as c.
        object_post((object *)x, "some other value row %lx", (unsigned long)(t_ptr_uint)row);
    }
}

// Gives column "five" a different kind of cell in each row, where jcolumn_setcheckbox fixes one
// kind for a whole column.
void test_rowcomp5(DataTest *, symbol *, void *row, long *kind, long *options, symbol **)
{
    const long n = row_number(row);
    *kind = JDV_CELL_NONE;
    if (n >= JDV_CELL_CHECKBOX && n <= JDV_CELL_COLOR)
        *kind = n; /* rows 1 to 4 have the cell of their number's kind */
    // The caller may pass null for options, so it is tested, while kind is written without a test.
    if (options)
        *options = 0;
}

void test_paint3(DataTest *, object *view, symbol *, void *, long, long, double width, double height)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    // Without a graphics context there is nothing to draw into.
    if (!g)
        return;
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1);
    // Leaves a margin of 5 on each side, hence the 10 taken off both sizes: a cell of 100 by 40
    // gets a rectangle of 90 by 30.
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, (t_jgraphics_line_cap)2);
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, width - 1, height - 1);
    // Starts a separate line rather than continuing the first one, so the single stroke below
    // paints both diagonals as a cross.
    jgraphics_move_to(g, width - 1, 1);
    jgraphics_line_to(g, 1, height - 1);
    jgraphics_stroke(g);
}

void test_getcellcolor(DataTest *, symbol *colname, void *, long odd, _jrgba *c)
{
    if (colname == VEK_SYM("one"))
        *c = {0.7765, 0.7765, 0.7765, 1};
    else if (colname == VEK_SYM("two"))
        *c = {0.8431, 0.9098, 0.5373, 1};
    else if (colname == VEK_SYM("three"))
        *c = {0.7255, 0.8078, 0.8863, 1};
    else
        *c = {0.9373, 0.8275, 0.8824, 1};
    // Darkens alternate rows by a tenth so the stripes show in every column: 0.9 becomes 0.81.
    // Alpha is left at 1.
    if (odd) {
        c->red *= 0.9;
        c->green *= 0.9;
        c->blue *= 0.9;
    }
}

// Asking has a side effect for row 2: the answers alternate 1, 0, 1 and so on, counted across all
// columns and all instances. Other rows can be edited every time.
long test_getcelleditable(DataTest *, symbol *, void *row)
{
    if (row_number(row) != 2)
        return 1;
    s_edittoggle = !s_edittoggle;
    return s_edittoggle;
}

// Keeps the pointer, not a copy, so test_sort3 sees the direction the record holds at the time of
// each comparison.
void test_sortdata(DataTest *, symbol *, t_jdv_sortrec *record) { s_sortrec = record; }

// Answers non-zero when a goes before b. For rows 2 and 5 that is 1 forwards and 0 backwards.
// Without a record the order is forwards.
long test_sort3(void *a, void *b)
{
    const bool smaller = row_number(a) < row_number(b);
    return (s_sortrec && !s_sortrec->forwards) ? !smaller : smaller;
}

long test_key(DataTest *x, object *, long, long, long)
{
    object_post((object *)x, "key!");
    return 0;
}

void post_view(DataTest *x, const char *what, object *view)
{
    object_post((object *)x, "%s %lx", what, (unsigned long)(t_ptr_uint)view);
}
void test_boxmouseenter(DataTest *x, _jbox *, object *view, _pt *, long) { post_view(x, "boxmouseenter", view); }
void test_boxmousemove(DataTest *x, _jbox *, object *view, _pt *, long) { post_view(x, "boxmousemove", view); }
void test_boxmouseleave(DataTest *x, _jbox *, object *view, _pt *, long) { post_view(x, "boxmouseleave", view); }

void test_newpatcherview(DataTest *x, object *view)
{
    // Done here rather than in test_new, at the first view. If the registration answers 0, the
    // next view tries again.
    if (!x->listening)
        x->listening = jpatcher_addboxlistener((_jpatcher *)jbox_get_patcher(&x->box), x) != 0;
    jdataview_patchervis(x->dataview, view, (object *)x);
}
// The counterpart of jdataview_patchervis above: each view announced there is withdrawn here.
void test_freepatcherview(DataTest *x, object *view) { jdataview_patcherinvis(x->dataview, view); }

// Takes up to six arguments in fixed order: name, label, width, minimum, maximum, and the column
// to insert before. The column is added hidden and shown by the last call, so it appears with its
// label and widths already in place.
void test_addcolumn(DataTest *x, symbol *, long argc, atom *argv)
{
    char fallback[32];
    // Numbered from the count, so with five columns the default name is "col 6".
    snprintf(fallback, sizeof fallback, "col %ld", jdataview_getnumcolumns(x->dataview) + 1);
    // A missing argument and one of the wrong type are treated alike: sym answers null and num its
    // default, so a symbol given as the width yields 100.
    auto sym = [&](long i) { return argc > i && atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i) : nullptr; };
    auto num = [&](long i, long d) { return argc > i && atom_gettype(argv + i) != ATOM_SYM ? atom_getlong(argv + i) : d; };
    symbol *name = sym(0) ? sym(0) : gensym(fallback);
    t_jcolumn *c = jdataview_addcolumn_hidden(x->dataview, name, sym(5));
    // The name was taken already, and jdataview_addcolumn_hidden has posted the error.
    if (!c)
        return;
    jcolumn_setlabel(c, sym(1) ? sym(1) : gensym(fallback));
    jcolumn_setwidth(c, num(2, 100));
    jcolumn_setminwidth(c, num(3, 50));
    jcolumn_setmaxwidth(c, num(4, 200));
    jcolumn_setvisible(c, 1);
}

void test_addrow(DataTest *x)
{
    x->lastrow++;
    jdataview_addrow(x->dataview, row_ref(x->lastrow));
}

void test_bang(DataTest *x) { object_post((object *)x, "test"); }

// Works on column "three" whatever symbol arrives. The label notifies only the first time, since
// it is unchanged afterwards, while jcolumn_update sends its message on each call.
void test_colname(DataTest *x, symbol *)
{
    if (t_jcolumn *c = named(x, VEK_SYM("three"))) {
        jcolumn_setlabel(c, VEK_SYM("oof!"));
        jcolumn_update(c, VEK_SYM("three"));
    }
}

void test_deletecolumn(DataTest *x, symbol *name) { jdataview_colname_delete(x->dataview, name); }

// The setter is a template argument, so each message gets a plain function of its own with the
// same signature and no table is needed to tell them apart. An unknown column name is ignored
// without an error.
template <long (*set)(t_jcolumn *, long)>
void test_setcolumn(DataTest *x, symbol *name, long value)
{
    if (t_jcolumn *c = named(x, name))
        set(c, value);
}

// An adapter: jcolumn_setwidth returns nothing, while the template takes setters that return a
// long.
long setwidth(t_jcolumn *c, long width)
{
    jcolumn_setwidth(c, width);
    return 0;
}

// Lets "setcolumnresizable" be accepted with its usual arguments and have no effect.
void test_nothing(DataTest *, symbol *, long) {}

void test_editcell(DataTest *x, symbol *name, long row) { jdataview_editcell(x->dataview, name, row_ref(row)); }

// The getters answer 0 on success. When one fails, its line is left out instead of printing values
// that were never filled in.
void test_scrollstuff(DataTest *x)
{
    double v[4];
    if (jdataview_gethorizscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        object_post((object *)x, "horiz %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
    if (jdataview_getvertscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        object_post((object *)x, "vert %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
}

// Reads the current values first because the setters want two numbers and the message brings one
// per direction: the first value is replaced and the fourth is handed back as it was.
void test_setscroll(DataTest *x, double horizontal, double vertical)
{
    double v[4];
    if (jdataview_gethorizscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        jdataview_sethorizscrollvalues(x->dataview, horizontal, v[3]);
    if (jdataview_getvertscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        jdataview_setvertscrollvalues(x->dataview, vertical, v[3]);
}

void *test_new(symbol *, long argc, atom *argv)
{
    auto *x = (DataTest *)object_alloc(s_jdatatest);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->outlet = outlet_new(x, nullptr);
    x->listening = 0;
    t_jdataview *dv = x->dataview = jdataview_new();
    // Comes before any column or row, so that the view knows whom to ask as soon as it has
    // something to show.
    jdataview_setclient(dv, (object *)x);
    jdataview_setcolumnheaderheight(dv, 40);
    // Each of the five columns tries a different feature: plain text, numeric sorting, custom
    // painting, checkboxes, and cells whose kind depends on the row. The message names given here
    // must be among those jdatatest_makeclass registers.
    t_jcolumn *c = jdataview_addcolumn(dv, VEK_SYM("one"), nullptr);
    jcolumn_setlabel(c, VEK_SYM("one"));
    c = jdataview_addcolumn(dv, VEK_SYM("two"), nullptr);
    jcolumn_setlabel(c, VEK_SYM("two"));
    jcolumn_setnumeric(c, 1);
    jcolumn_setinitiallysorted(c, 1);
    c = jdataview_addcolumn(dv, VEK_SYM("three"), nullptr);
    jcolumn_setlabel(c, VEK_SYM("three"));
    jcolumn_setcustompaint(c, VEK_SYM("paint3"));
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 1);
    c = jdataview_addcolumn(dv, VEK_SYM("four"), nullptr);
    jcolumn_setlabel(c, VEK_SYM("checked?"));
    jcolumn_setcheckbox(c, VEK_SYM("check4"));
    c = jdataview_addcolumn(dv, VEK_SYM("five"), nullptr);
    jcolumn_setlabel(c, VEK_SYM("five"));
    jcolumn_setrowcomponentmsg(c, VEK_SYM("rowcomp5"));
    jcolumn_setvaluemsg(c, VEK_SYM("value5"), nullptr, nullptr);
    jcolumn_setdraggable(c, 0);
    jdataview_setoverridefocus(dv, 1);
    // Rows belong to sections here: 1 and 2 to the first, 3 and 4 to the second.
    t_jdv_section *one = jdataview_newsection(dv, "section one", nullptr, nullptr, 1, 1);
    jdataview_addrowtosection(dv, one, row_ref(1));
    jdataview_addrowtosection(dv, one, row_ref(2));
    t_jdv_section *two = jdataview_newsection(dv, "section two", nullptr, nullptr, 1, 1);
    jdataview_addrowtosection(dv, two, row_ref(3));
    jdataview_addrowtosection(dv, two, row_ref(4));
    x->lastrow = 3;
    // Left to the end so that the box is declared ready only when its data view is complete.
    jbox_ready(&x->box);
    return x;
}

void test_free(DataTest *x)
{
    // Must come before jbox_free, because the patcher to unregister from is read from the box.
    if (x->listening)
        jpatcher_removeboxlistener((_jpatcher *)jbox_get_patcher(&x->box), x);
    jbox_free(&x->box);
    // The box made the data view in test_new and owns it, so it is freed here.
    object_free(x->dataview);
}

void jdatatest_makeclass()
{
    // Checks the second and fourth of every five entries: rows 1, 3, 6, 8, 11 and so on.
    for (long n = 0; n < kChecks; n++)
        s_checked[n] = n % 5 == 1 || n % 5 == 3;
    vekclass *c = class_new("jdatatest", (method)test_new, (method)test_free, sizeof(DataTest), nullptr, ATOM_GIMME,
                            0L);
    jbox_initclass(c, 8192);
    // Methods called from C code with raw pointers. They are registered as ATOM_CANT below, which
    // keeps users from sending them as messages with ordinary arguments.
    const std::pair<method, const char *> cant[] = {
        {(method)test_newpatcherview, "newpatcherview"},
        {(method)test_freepatcherview, "freepatcherview"},
        {(method)test_getcelltext, "getcelltext"},
        {(method)test_getcellvalue, "getcellvalue"},
        {(method)test_paint3, "paint3"},
        {(method)test_sort3, "sort3"},
        {(method)test_check4, "check4"},
        {(method)test_sortdata, "sortdata"},
        {(method)test_rowcomp5, "rowcomp5"},
        {(method)test_value5, "value5"},
        {(method)test_key, "key"},
        {(method)test_boxmouseenter, "boxmouseenter"},
        {(method)test_boxmousemove, "boxmousemove"},
        {(method)test_boxmouseleave, "boxmouseleave"},
        {(method)test_getcellcolor, "getcellcolor"},
        {(method)test_getcelleditable, "getcelleditable"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)test_addcolumn, "addcolumn", ATOM_GIMME, 0L);
    class_addmethod(c, (method)test_addrow, "addrow", 0L);
    class_addmethod(c, (method)test_bang, "bang", 0L);
    class_addmethod(c, (method)test_colname, "colname", ATOM_SYM, 0L);
    class_addmethod(c, (method)test_deletecolumn, "deletecolumn", ATOM_SYM, 0L);
    // The argument types listed must agree with the function's parameters after x, here a symbol
    // and a long, because the cast to method hides any mismatch from the compiler.
    class_addmethod(c, (method)test_setcolumn<jcolumn_setvisible>, "setcolumnvisible", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_setcolumn<jcolumn_setdraggable>, "setcolumndraggable", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_setcolumn<jcolumn_setsortable>, "setcolumnsortable", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_setcolumn<jcolumn_sethideable>, "setcolumnhideable", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_setcolumn<setwidth>, "setcolumnwidth", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_nothing, "setcolumnresizable", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_editcell, "editcell", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)test_scrollstuff, "scrollstuff", 0L);
    class_addmethod(c, (method)test_setscroll, "setscroll", ATOM_FLOAT, ATOM_FLOAT, 0L);
    class_register(VEK_SYM("box"), c);
    // Gives new boxes a default rectangle at 0, 0 of 320 by 240, provided the class has a
    // prototype dictionary.
    if (_dictionary *d = dictionary_prototypefromclass(c)) {
        atom rect[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(rect + i, i == 2 ? 320 : i == 3 ? 240 : 0);
        dictionary_appendatoms(d, VEK_SYM("rect"), 4, rect);
    }
    // test_new allocates from this pointer, and jdatatest_initclass takes a non-null value to mean
    // that both classes exist.
    s_jdatatest = c;
}

/* ---- "fcb" ---- */

struct Fcb {
    _jbox box;
    void *outlet;
    t_jdataview *dataview;
    // Both arrays below hold rows * columns entries. fcb_resize is the place that changes the
    // counts and the arrays together; altering one alone would break cell_index.
    t_int32 rows, columns;
    double *cells;   /* row-major */
    char *selected;  /* row-major */
};

/* The cell of row and column (from 0), null outside the grid. */
long cell_index(Fcb *x, long row, long column)
{
    // Answers -1 outside the grid. With 10 columns, row 2 and column 3 give 23. The column has to
    // be tested by itself: row 1 and column 12 would otherwise give 22, which is the cell at row
    // 2, column 2.
    return row >= 0 && row < x->rows && column >= 0 && column < x->columns ? row * x->columns + column : -1;
}

/* The column index of a column named "c N". */
long column_of(symbol *colname) { return colname && colname->name[0] ? atol(colname->name + 1) : -1; }

// Builds new arrays, copies the part both sizes share and then swaps them in. Cleared memory makes
// added cells 0 and unselected. The counts change last because the copy still needs the old ones,
// and at the first call, with 0 rows, it copies nothing.
void fcb_resize(Fcb *x, long rows, long columns)
{
    auto *cells = (double *)sysmem_newptrclear(rows * columns * (long)sizeof(double));
    auto *selected = (char *)sysmem_newptrclear(rows * columns);
    for (long i = 0; i < x->rows && i < rows; i++)
        for (long j = 0; j < x->columns && j < columns; j++) {
            // The two arrays have different row lengths, so each side uses its own. Going from 10
            // to 11 columns, the cell at row 1, column 0 moves from index 10 to 11.
            cells[i * columns + j] = x->cells[i * x->columns + j];
            selected[i * columns + j] = x->selected[i * x->columns + j];
        }
    sysmem_freeptr(x->cells);
    sysmem_freeptr(x->selected);
    x->cells = cells;
    x->selected = selected;
    x->rows = (t_int32)rows;
    x->columns = (t_int32)columns;
}

void fcb_makecolumn(Fcb *x, long index)
{
    char name[32];
    // column_of depends on this format: it skips the first character and lets atol pass over the
    // blank, so "c 7" gives 7. A longer prefix would make every column read as 0.
    snprintf(name, sizeof name, "c %ld", index);
    t_jcolumn *c = jdataview_addcolumn(x->dataview, gensym(name), nullptr);
    if (!c)
        return;
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 0);
    jcolumn_setdraggable(c, 0);
    // Routes edits in the column to fcb_setcellvalue, which is registered under this name.
    jcolumn_setvaluemsg(c, VEK_SYM("setcellvalue"), nullptr, nullptr);
}

// Row references count from 1 and the grid from 0, hence the - 1. In a new box, reference 4 in
// column "c 5" is grid row 3 and reads "35.00". Outside the grid the text buffer is left
// untouched.
void fcb_getcelltext(Fcb *x, symbol *colname, void *row, char *text, long size)
{
    const long i = cell_index(x, row_number(row) - 1, column_of(colname));
    if (i >= 0)
        snprintf(text, (size_t)size, "%.2f", x->cells[i]);
}

void fcb_setcellvalue(Fcb *x, symbol *colname, void *row, long count, atom *av)
{
    const long i = cell_index(x, row_number(row) - 1, column_of(colname));
    // Accepts float atoms only; any other type leaves the cell as it was.
    if (i >= 0 && count > 0 && atom_gettype(av) == ATOM_FLOAT)
        x->cells[i] = atom_getfloat(av);
}

// Answers 0 for every cell; the numbers reach the view as text through fcb_getcelltext.
void fcb_getcellvalue(Fcb *, symbol *, void *, long *count, atom *av)
{
    *count = 1;
    atom_setlong(av, 0);
}

void fcb_getcellcolor(Fcb *x, symbol *colname, void *row, long, _jrgba *c)
{
    const long n = row_number(row), column = column_of(colname), i = cell_index(x, n - 1, column);
    if (i >= 0 && x->selected[i]) {
        *c = {0.67, 0.67, 0.67, 1};
        return;
    }
    // Odd rows are white and even rows grey, and odd columns lose 0.1 of red on top of that. Row 2
    // in column 3 comes out as 0.7, 0.8, 0.8. A selected cell has already returned with its own
    // grey.
    const double grey = n % 2 ? 1.0 : 0.8;
    *c = {column % 2 ? grey - 0.1 : grey, grey, grey, 1};
}

/* Makes the cell the only selected one; answers whether another cell of its row was. */
bool fcb_selectonly(Fcb *x, long row, long column)
{
    // The row and column must lie inside the grid, because the final store uses cell_index without
    // testing for -1. Both callers check first.
    bool rowhadone = false;
    for (long i = 0; i < x->rows * x->columns; i++) {
        // Turns the index back into a position: with 10 columns, 23 is row 2, column 3. The test
        // has to precede the clearing, which wipes the old selection.
        if (x->selected[i] && i / x->columns == row && i % x->columns != column)
            rowhadone = true;
        x->selected[i] = 0;
    }
    x->selected[cell_index(x, row, column)] = 1;
    return rowhadone;
}

void fcb_selected(Fcb *x, symbol *colname, void *row)
{
    const long r = row_number(row) - 1, column = column_of(colname);
    // The row is redrawn only if another of its cells was selected before; choosing the same cell
    // again asks for nothing.
    if (cell_index(x, r, column) >= 0 && fcb_selectonly(x, r, column))
        jdataview_redrawrow(x->dataview, row);
}

void fcb_newpatcherview(Fcb *x, object *view) { jdataview_patchervis(x->dataview, view, (object *)x); }
void fcb_freepatcherview(Fcb *x, object *view) { jdataview_patcherinvis(x->dataview, view); }

// The grid grows before the view hears of the row, so a query for its text finds the cells in
// place. fcb_resize has raised x->rows by then, which makes it the new row's reference: from 10
// rows, reference 11.
void fcb_addrow(Fcb *x)
{
    fcb_resize(x, x->rows + 1, x->columns);
    jdataview_addrow(x->dataview, row_ref(x->rows));
}

void fcb_addcolumn(Fcb *x)
{
    // Taken before the resize, when the old count equals the new column's index from 0: with 10
    // columns the new one is "c 10".
    const long index = x->columns;
    fcb_resize(x, x->rows, x->columns + 1);
    fcb_makecolumn(x, index);
}

/* The cell the first two atoms name, or -1 with an error. */
long fcb_cellarg(Fcb *x, long argc, atom *argv)
{
    // Here the row counts from 0, unlike a row reference, so the two atoms go to cell_index
    // unchanged.
    const long i = argc >= 2 ? cell_index(x, atom_getlong(argv), atom_getlong(argv + 1)) : -1;
    if (i < 0)
        object_error((object *)x, "no cell %ld %ld", argc > 0 ? atom_getlong(argv) : 0L,
                     argc > 1 ? atom_getlong(argv + 1) : 0L);
    return i;
}

void fcb_setcell(Fcb *x, symbol *, long argc, atom *argv)
{
    // Fewer than three atoms are ignored without an error; a cell outside the grid is reported by
    // fcb_cellarg.
    const long i = argc >= 3 ? fcb_cellarg(x, argc, argv) : -1;
    if (i < 0)
        return;
    x->cells[i] = atom_getfloat(argv + 2);
    // Adds 1 to turn the grid row into a row reference.
    jdataview_redrawrow(x->dataview, row_ref(atom_getlong(argv) + 1));
}

// Three or more atoms set a cell. Two query it: row, column and value go out, and the cell becomes
// the selected one. Fewer than two end in the error of fcb_cellarg.
void fcb_list(Fcb *x, symbol *s, long argc, atom *argv)
{
    if (argc >= 3) {
        fcb_setcell(x, s, argc, argv);
        return;
    }
    const long i = fcb_cellarg(x, argc, argv);
    if (i < 0)
        return;
    const long row = atom_getlong(argv), column = atom_getlong(argv + 1);
    atom out[3];
    atom_setlong(out, row);
    atom_setlong(out + 1, column);
    atom_setfloat(out + 2, x->cells[i]);
    outlet_list((outlet *)x->outlet, nullptr, 3, out);
    // Works the index out again from row and column, so the selection is still right if the output
    // above led to a message that widened the grid.
    fcb_selectonly(x, row, column);
    jdataview_redrawrow(x->dataview, row_ref(row + 1));
}

// Serves both "deleterow" and "deletecolumn", which are accepted and leave the grid unchanged.
void fcb_ignore(Fcb *, long) {}
void fcb_bang(Fcb *) {}

// Takes the vertical flag first, the reverse of the order in the "setscroll" message of
// "jdatatest", which takes positions instead of flags.
void fcb_setscroll(Fcb *x, long vertical, long horizontal)
{
    object_post((object *)x, jdataview_setscrollvisible(x->dataview, vertical, horizontal) == 0
                                 ? "scroller call succeeded"
                                 : "scroller call problematic");
}

void *fcb_new(symbol *, long argc, atom *argv)
{
    // The box is built from a dictionary, so without one nothing is allocated and the creation
    // fails.
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (Fcb *)object_alloc(s_fcb);
    if (jbox_new(&x->box, 71, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->outlet = outlet_new(x, nullptr);
    // fcb_resize reads the counts and both pointers as the old grid, so they need defined values
    // before its first call.
    x->rows = x->columns = 0;
    x->cells = nullptr;
    x->selected = nullptr;
    fcb_resize(x, 10, 10);
    // Relies on the 10 by 10 grid made just above. The cell at row 3, column 4 starts as 32.
    for (long i = 0; i < 10; i++)
        for (long j = 0; j < 10; j++)
            x->cells[i * 10 + j] = 20 + i * j;
    attr_dictionary_process(x, d);
    t_jdataview *dv = x->dataview = jdataview_new();
    jdataview_setclient(dv, (object *)x);
    jdataview_setcustomselectcolor(dv, 1);
    jdataview_setborderthickness(dv, 1);
    // Columns are numbered from 0 and rows from 1, because column_of answers a grid index while
    // row_number answers a reference.
    for (long j = 0; j < x->columns; j++)
        fcb_makecolumn(x, j);
    for (long n = 1; n <= x->rows; n++)
        jdataview_addrow(dv, row_ref(n));
    jbox_ready(&x->box);
    return x;
}

void fcb_free(Fcb *x)
{
    jbox_free(&x->box);
    object_free(x->dataview);
    // The arrays go last, after the data view whose queries read them.
    sysmem_freeptr(x->cells);
    sysmem_freeptr(x->selected);
}

void fcb_initclass()
{
    vekclass *c = class_new("fcb", (method)fcb_new, (method)fcb_free, sizeof(Fcb), nullptr, ATOM_GIMME, 0L);
    jbox_initclass(c, 0x102000);
    class_setflags(c, CLASS_FLAG_BOX);
    // "setcellvalue" is the name fcb_makecolumn gives each column, so the two must be changed
    // together.
    const std::pair<method, const char *> cant[] = {
        {(method)fcb_newpatcherview, "newpatcherview"}, {(method)fcb_freepatcherview, "freepatcherview"},
        {(method)fcb_getcelltext, "getcelltext"},       {(method)fcb_setcellvalue, "setcellvalue"},
        {(method)fcb_getcellvalue, "getcellvalue"},     {(method)fcb_getcellcolor, "getcellcolor"},
        {(method)fcb_selected, "selected"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)fcb_addrow, "addrow", 0L);
    class_addmethod(c, (method)fcb_addcolumn, "addcolumn", 0L);
    class_addmethod(c, (method)fcb_setcell, "setcell", ATOM_GIMME, 0L);
    class_addmethod(c, (method)fcb_list, "list", ATOM_GIMME, 0L);
    class_addmethod(c, (method)fcb_ignore, "deleterow", ATOM_LONG, 0L);
    class_addmethod(c, (method)fcb_ignore, "deletecolumn", ATOM_LONG, 0L);
    class_addmethod(c, (method)fcb_bang, "bang", 0L);
    class_addmethod(c, (method)fcb_setscroll, "setscroll", ATOM_LONG, ATOM_LONG, 0L);
    // A new box is 200 by 200 unless its dictionary says otherwise.
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), c);
    s_fcb = c;
}

} // namespace

VEK_BEGIN_C

void jdatatest_initclass(void)
{
    // One test covers both classes, since they are made together. A second call would otherwise
    // register them again and reset the shared checkbox states.
    if (s_jdatatest)
        return;
    jdatatest_makeclass();
    fcb_initclass();
}

VEK_END_C
