/* The client protocol: what the data view asks its client object, by fixed
 * message names and by the names each column stores, and the events it
 * passes on. Queries without a client, a column name or a row answer -1
 * (or the default the contract gives) and leave their text results empty.
 *
 * Three tests of the client's method: to have it (zgetfn), to have a real
 * one (object_getmethod finds something other than the stock method_false
 * it answers for unknown messages), and for "getcelltextlength" the same. */
#include "ui/dataview/jdataview_internal.h"

#include "style/jcolor.h"
#include "ui/clue/jclue.h"
#include "ui/fontpanel/fontpanel.h"

namespace {

// Both tests take a null client and answer false, so callers can pass x->client unchecked. Neither
// checks the selector, so a message name stored in a column is tested for null first.
bool has(object *client, symbol *sel) { return client && zgetfn(client, sel); }
// Comparing with method_false matters because object_getmethod answers a stock method, not null,
// for a message the client doesn't know. A plain null test would take every client for one that
// handles the message.
bool has_real(object *client, symbol *sel) { return client && object_getmethod(client, sel) != (method)method_false; }
// The shared precondition of the cell queries. It checks only that the three pointers are set, not
// that the name belongs to a column or that the row is still in the data view.
bool cell_ok(t_jdataview *x, symbol *colname, void *row) { return x->client && colname && row; }
// Widens an integer to pointer size for object_method, whose arguments travel as pointers. Where
// long is narrower than a pointer, as on 64-bit Windows, a bare long would not fill its argument.
void *L(long v) { return (void *)(t_ptr_int)v; }
// Finds the column that stores the client's message names. Null comes back for a null name as well
// as for an unknown one, so the callers' single test covers both.
t_jcolumn *column(t_jdataview *x, symbol *colname) { return colname ? jdataview_getnamedcolumn(x, colname) : nullptr; }

} // namespace

void jdataview_defaulttextcolor(_jrgba *c)
{
    *c = {0, 0, 0, 1};
    // Opaque black is stored first, so c holds a defined colour before the named one is looked up.
    jcolor_getcolor(VEK_SYM("vekwindow_posttext"), c, nullptr);
}

VEK_BEGIN_C

long jdataview_getcelltext(t_jdataview *x, symbol *colname, void *row, char *text, long size)
{
    VEK_ASSERT_MAIN_THREAD();
    // Cleared before any return, so a caller that ignores the -1 still reads an empty string and
    // not its buffer's old content.
    if (text && size > 0)
        *text = 0;
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcelltext"), colname, row, text, L(size));
    // Puts a terminator in the last byte whatever the client wrote: with size 256, text[255]
    // becomes 0 and at most 255 characters remain.
    if (text && size > 0)
        text[size - 1] = 0;
    // 0 means that the client was asked, not that it supplied a text.
    return 0;
}

long jdataview_getcellvalue(t_jdataview *x, symbol *colname, void *row, long *count, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    // On -1, count and av are left untouched, unlike the text queries, which clear their result
    // first.
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcellvalue"), colname, row, count, av);
    return 0;
}

long jdataview_getcelltextlength(t_jdataview *x, symbol *colname, void *row, long *length)
{
    VEK_ASSERT_MAIN_THREAD();
    if (length)
        *length = 0;
    // Needs a real handler, so that a client without one yields -1 and not a length of 0 that
    // would look like an answer for an empty cell.
    if (!cell_ok(x, colname, row) || !has_real(x->client, VEK_SYM("getcelltextlength")))
        return -1;
    object_method(x->client, VEK_SYM("getcelltextlength"), colname, row, length);
    return 0;
}

long jdataview_getcelltooltip(t_jdataview *x, symbol *colname, void *row, _rect *r, char *text, long size)
{
    VEK_ASSERT_MAIN_THREAD();
    if (text && size > 0)
        *text = 0;
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcelltooltip"), colname, row, r, text, L(size));
    return 0;
}

void *jdataview_getrowobject(t_jdataview *x, void *row)
{
    // The row is passed on even when null, so the client's handler decides what a null row means.
    return x->client ? object_method(x->client, VEK_SYM("getrowobject"), row) : nullptr;
}

// Without a client, c keeps what the caller put there; no default colour is filled in.
void jdataview_getcellcolor(t_jdataview *x, symbol *colname, void *row, long odd, _jrgba *c)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->client)
        object_method(x->client, VEK_SYM("getcellcolor"), colname, row, L(odd), c);
}

void jdataview_getrowcolor(t_jdataview *x, void *row, long odd, _jrgba *c)
{
    VEK_ASSERT_MAIN_THREAD();
    // A real handler takes over the colour completely. Otherwise the two row colours alternate: a
    // nonzero odd picks rowcolor1, zero picks rowcolor2. A null client fails the test and gets
    // these colours too.
    if (has_real(x->client, VEK_SYM("getrowcolor")))
        object_method(x->client, VEK_SYM("getrowcolor"), row, L(odd), c);
    else
        *c = odd ? x->rowcolor1 : x->rowcolor2;
}

// Tells whether the client really handles "getcellcolor"; a client that merely falls back to the
// stock method counts as no.
long jdataview_colorbycell(t_jdataview *x) { return has_real(x->client, VEK_SYM("getcellcolor")); }

double jdataview_getcellindent(t_jdataview *x, symbol *colname, void *row)
{
    t_jcolumn *c = column(x, colname);
    // A column with zero spacing is settled here without a message, as the product would be 0
    // whatever the level.
    if (!c || c->indentspacing == 0 || !x->client)
        return 0;
    // The client returns the level as an integer in the pointer-sized result. With level 2 and a
    // spacing of 12, the indent is 24.
    auto level = (t_ptr_int)object_method(x->client, VEK_SYM("getcellindentlevel"), colname, row);
    return (double)level * c->indentspacing;
}

long jdataview_getcelleditable(t_jdataview *x, symbol *colname, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    // Cells are editable unless the client says otherwise: a missing handler, client, name or row
    // all give 1. The stock method must be ruled out first, or its false answer would make every
    // cell read-only.
    if (!cell_ok(x, colname, row) || !has_real(x->client, VEK_SYM("getcelleditable")))
        return 1;
    method m = object_getmethod(x->client, VEK_SYM("getcelleditable"));
    return (long)(t_ptr_int)((void *(*)(object *, symbol *, void *))m)(x->client, colname, row);
}

void jdataview_getcelltextcolor(t_jdataview *x, symbol *colname, void *row, _jrgba *c)
{
    VEK_ASSERT_MAIN_THREAD();
    // The default goes in before the client is asked, so a handler may leave c alone for cells
    // that need no special colour.
    jdataview_defaulttextcolor(c);
    t_jcolumn *col = column(x, colname);
    if (col && row && col->celltextcolormsg && has(x->client, col->celltextcolormsg))
        object_method(x->client, col->celltextcolormsg, colname, row, c);
}

void jdataview_getcelltextstyle(t_jdataview *x, symbol *colname, void *row, long *style, long *justification)
{
    VEK_ASSERT_MAIN_THREAD();
    *style = 0;
    *justification = 0;
    t_jcolumn *col = column(x, colname);
    // The column's message is optional, and so is the client's handler for it. If either is
    // missing, the zeros set above stand for style and justification.
    if (col && row && col->celltextstylemsg && has(x->client, col->celltextstylemsg))
        object_method(x->client, col->celltextstylemsg, colname, row, style, justification);
}

void *jdataview_setcellvalue(t_jdataview *x, symbol *colname, void *row, long count, atom *av)
{
    t_jcolumn *col = column(x, colname);
    // Values are sent by the message name stored in the column, so a column without a valuemsg
    // drops the change and returns null. Null can also be the client's own reply.
    if (!row || !x->client || !col || !col->valuemsg)
        return nullptr;
    return object_method(x->client, col->valuemsg, colname, row, L(count), av);
}

void jdataview_begincellchange(t_jdataview *x, symbol *colname, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    t_jcolumn *col = column(x, colname);
    if (!col)
        return;
    // Set before the begin message, so the client's handler already runs with the flag on. It is
    // set even if there is no client, row or begin message; only an unknown column skips it.
    x->cellchanging = 1;
    if (x->client && row && col->beginchangemsg)
        object_method(x->client, col->beginchangemsg, colname, row);
}

void *jdataview_endcellchange(t_jdataview *x, symbol *colname, void *row)
{
    t_jcolumn *col = column(x, colname);
    if (!col)
        return nullptr;
    // Cleared before the end message goes out, so the client's handler sees the change as
    // finished. The column must still be found under this name, since an unknown one returns above
    // with the flag unchanged.
    x->cellchanging = 0;
    return x->client && row && col->endchangemsg ? object_method(x->client, col->endchangemsg, colname, row) : nullptr;
}

void *jdataview_cellclick(t_jdataview *x, symbol *colname, void *row, double cx, double cy)
{
    t_jcolumn *col = column(x, colname);
    if (!col || !row || !x->client || !col->cellclickmsg)
        return nullptr;
    method m = zgetfn(x->client, col->cellclickmsg);
    // Called through a pointer with the handler's full signature, so that cx and cy travel as
    // doubles and not as pointer-sized arguments. A client's click handler must have exactly these
    // parameter types.
    return m ? ((void *(*)(object *, symbol *, void *, double, double))m)(x->client, colname, row, cx, cy) : nullptr;
}

void jdataview_selected(t_jdataview *x, symbol *colname, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    // This and the following selection and click events are optional for the client: each is sent
    // only if it has a method for the name, and is otherwise dropped silently.
    if (colname && row && has(x->client, VEK_SYM("selected")))
        object_method(x->client, VEK_SYM("selected"), colname, row);
}

void jdataview_unselected(t_jdataview *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (has(x->client, VEK_SYM("unselected")))
        object_method(x->client, VEK_SYM("unselected"));
}

void jdataview_selectedrow(t_jdataview *x, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    if (row && has(x->client, VEK_SYM("selectedrow")))
        object_method(x->client, VEK_SYM("selectedrow"), row);
}

void jdataview_doubleclick(t_jdataview *x, symbol *colname, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    if (colname && row && has(x->client, VEK_SYM("doubleclick")))
        object_method(x->client, VEK_SYM("doubleclick"), colname, row);
}

void jdataview_contextualclick(t_jdataview *x, symbol *colname, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    if (colname && row && has(x->client, VEK_SYM("contextualclick")))
        object_method(x->client, VEK_SYM("contextualclick"), colname, row);
}

void jdataview_focusgained(t_jdataview *x, object *patcherview)
{
    VEK_ASSERT_MAIN_THREAD();
    // Sent without first testing for a handler, unlike the selection events; the focus-lost
    // message below works the same way.
    if (x->client)
        object_method(x->client, VEK_SYM("focusgained"), patcherview);
}

void jdataview_focuslost(t_jdataview *x, object *patcherview)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->client)
        object_method(x->client, VEK_SYM("focuslost"), patcherview);
}

object *jdataview_getdragreceiver(t_jdataview *x)
{
    return x->client ? (object *)object_method(x->client, VEK_SYM("dragreceiver")) : nullptr;
}

long jdataview_getpaintoverchildren(t_jdataview *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // The client's reply is read as an integer, not as an object; no client means 0.
    return x->client ? (long)(t_ptr_int)object_method(x->client, VEK_SYM("haspaintoverchildren")) : 0;
}

void jdataview_paintoverchildren(t_jdataview *x, object *patcherview)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->client)
        object_method(x->client, VEK_SYM("performpaintoverchildren"), patcherview);
}

void jdataview_entermodalstate(t_jdataview *x, long flag)
{
    VEK_ASSERT_MAIN_THREAD();
    // Sets the client's "modal" attribute instead of sending a message. Any nonzero flag is
    // reduced to 1, so that a large value is not cut down when stored as a char.
    if (x->client)
        object_attr_setchar(x->client, VEK_SYM("modal"), flag ? 1 : 0);
}

long jdataview_getcelldefaultvalue(t_jdataview *x, symbol *colname, void *row, long *count, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcelldefaultvalue"), colname, row, count, av);
    return 0;
}

long jdataview_getcellunitsyms(t_jdataview *x, symbol *colname, void *row, void *a, void *b)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcellunitsyms"), colname, row, a, b);
    return 0;
}

long jdataview_getcellmenu(t_jdataview *x, symbol *colname, void *row, void *a, void *b, void *c, void *d)
{
    VEK_ASSERT_MAIN_THREAD();
    // As with the other pass-through queries, the result arguments are handed on unread and stay
    // untouched when -1 is returned.
    if (!cell_ok(x, colname, row))
        return -1;
    object_method(x->client, VEK_SYM("getcellmenu"), colname, row, a, b, c, d);
    return 0;
}

void jdataview_getcellicon(t_jdataview *x, symbol *colname, void *row, void *icon)
{
    VEK_ASSERT_MAIN_THREAD();
    if (cell_ok(x, colname, row))
        object_method(x->client, VEK_SYM("getcellicon"), colname, row, icon);
}

long jdataview_getcellfiletypes(t_jdataview *x, symbol *colname, void *row, void *a, void *b, void *c)
{
    VEK_ASSERT_MAIN_THREAD();
    if (cell_ok(x, colname, row))
        object_method(x->client, VEK_SYM("getcellfiletypes"), colname, row, a, b, c);
    // The result is 0 whether or not the client was asked, so callers can't learn from it that a
    // name, row or client was missing. The description query below does the same.
    return 0;
}

long jdataview_getcelldescription(t_jdataview *x, symbol *colname, void *row, void *text)
{
    VEK_ASSERT_MAIN_THREAD();
    if (cell_ok(x, colname, row))
        object_method(x->client, VEK_SYM("getcelldescription"), colname, row, text);
    return 0;
}

void *jdataview_getcellfilterval(t_jdataview *x, symbol *colname, void *row)
{
    return cell_ok(x, colname, row) ? object_method(x->client, VEK_SYM("getcellfilterval"), colname, row) : nullptr;
}

long jdataview_getcellcomponent(t_jdataview *x, symbol *colname, void *row, void *options, symbol **sym)
{
    VEK_ASSERT_MAIN_THREAD();
    t_jcolumn *c = column(x, colname);
    // Only the column's row-component message is consulted here. A column without one gives 0,
    // even if it has a fixed component kind of its own.
    if (!cell_ok(x, colname, row) || !c || !c->rowcomponentmsg)
        return 0;
    // Preset, so a client that doesn't answer for this row leaves the cell painted, without an
    // editor component. Options and sym have no such preset and keep the caller's values.
    long kind = JDV_CELL_NONE;
    object_method(x->client, c->rowcomponentmsg, colname, row, &kind, options, sym);
    return kind;
}

void jdataview_clientpaintcell(t_jdataview *x, symbol *msg, object *patcherview, symbol *colname, void *row,
                               double width, double height, long selected, long listrow)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!cell_ok(x, colname, row) || !msg)
        return;
    // The handler takes selected and listrow before width and height, the reverse of this
    // function's own order. The cast fixes that order and passes the sizes as doubles, so a paint
    // handler must match it exactly.
    if (method m = zgetfn(x->client, msg))
        ((void (*)(object *, object *, symbol *, void *, long, long, double, double))m)(
            x->client, patcherview, colname, row, selected, listrow, width, height);
}

void jdataview_setfontmenurow(t_jdataview *x, void *row)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->client)
        object_method(x->client, VEK_SYM("fontmenu_row"), row);
}

/* The font panel edits the client's font targets ("getfonttarget": count,
 * targets, the view whose selection they follow). */
void jdataview_updatefontpanelforclient(t_jdataview *x, long show)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!has(x->client, VEK_SYM("getfonttarget")))
        return;
    long count = 0;
    atom *targets = nullptr;
    object *view = nullptr;
    object_method(x->client, VEK_SYM("getfonttarget"), &count, &targets, &view);
    // The panel is retargeted only when both the targets and a view came back. Otherwise it keeps
    // its earlier targets and isn't shown, even with show set.
    if (targets && view) {
        void *panel = fontpanel_getinstance();
        object_method(panel, VEK_SYM("set"), (void *)(t_ptr_int)count, targets, view);
        if (show)
            object_method(panel, VEK_SYM("show"));
    }
    // The client hands over the target array, which must therefore come from the sysmem allocator.
    // It is released here also when no view came back and the panel was not touched.
    sysmem_freeptr(targets);
}

void jdataview_cellenter(t_jdataview *x, symbol *colname, void *row, double, double)
{
    VEK_ASSERT_MAIN_THREAD();
    t_jcolumn *c = column(x, colname);
    if (!c || !row || !x->client || !c->cellcluemsg)
        return;
    char *headline = nullptr, *text = nullptr;
    char ismessage = 0, usertext = 0;
    object_method(x->client, c->cellcluemsg, colname, row, &headline, &text, &ismessage, &usertext);
    // If either text is missing, the clue window is left as it is, not cleared.
    if (!headline || !text)
        return;
    // With ismessage set, the two strings are not display text but a class name and a message key
    // for the clue lookup. Otherwise they are shown as they stand, with usertext reduced to 0 or
    // 1.
    if (ismessage)
        jclue_writemessage(headline, text);
    else
        jclue_writetext(usertext ? 1 : 0, headline, text);
}

void jdataview_cellexit(t_jdataview *, symbol *, void *, double, double) { jclue_clear(); }

void jdataview_getcellclue(t_jdataview *x, symbol *colname, void *row, char **text)
{
    VEK_ASSERT_MAIN_THREAD();
    t_jcolumn *c = column(x, colname);
    if (!c || !row || !x->client || !c->cellcluemsg)
        return;
    char *headline = nullptr;
    char ismessage = 0, usertext = 0;
    // The text goes straight into the caller's pointer, while the headline and both flags are
    // discarded. An early return above leaves *text as the caller set it.
    object_method(x->client, c->cellcluemsg, colname, row, &headline, text, &ismessage, &usertext);
}

void jdataview_getcolumnheaderclue(t_jdataview *x, t_jcolumn *c, const char **headline, const char **text)
{
    VEK_ASSERT_MAIN_THREAD();
    *headline = nullptr;
    *text = nullptr;
    if (!x->client || !x->columnheadercluemsg)
        return;
    char ismessage = 0;
    object_method(x->client, x->columnheadercluemsg, c, nullptr, headline, text, &ismessage);
    // A client that sets ismessage has returned a class name and a key in place of the two texts,
    // so they need a lookup before a caller can show them.
    if (*headline && *text && ismessage) {
        // Both strings are saved before the outputs are reset, because the same two pointers then
        // receive the looked-up texts. The reset keeps the raw key and class name from passing as
        // clue text if the lookup writes nothing.
        const char *key = *text, *classname = *headline;
        *headline = *text = nullptr;
        jclue_getmessage(classname, key, headline, text);
    }
}

VEK_END_C
