/* The data view's columns: the column class, the data view's three ways of
 * keeping them (the model list that owns them, the tables by name and by
 * id) and the setters that tell the components when a value changes. Ids
 * come from one counter for the process, so none is ever reused. */
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"

#include "kernel/data/dictionary.h"
#include "kernel/noboxclass.h"

#include <algorithm>
#include <atomic>

namespace {

// Builds the columns of a data view and keeps each in step across the model list, the table by
// name and the table by id. add() enters a new column in all three before it notifies, and
// jdataview_deletecolumn takes it out of all three before it frees it. Setters that go through
// tell() compare first and send a message only for a real change, while the others just store.
// Questions about order on screen go to the view's first component, with the model list or a
// default value as the answer when there is no component.
vekclass *s_class = nullptr;
// Starts at 1 because jdataview_getnthcolumn reads an id of 0 or less as no column. The atomic
// increment gives columns made at the same time on different threads different ids.
std::atomic<long> s_nextid{1};

// add() overwrites the name, so what lasts from here is the state of a column nobody has
// configured yet: 50 wide, held between 50 and 100 on a restore, sortable and draggable.
void *column_new_instance()
{
    auto *c = (t_jcolumn *)object_alloc(s_class);
    if (!c)
        return nullptr;
    c->name = gensym("");
    c->id = s_nextid++;
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->label = gensym("");
    c->sortable = 1;
    c->sortdirection = 1;
    c->draggable = 1;
    return c;
}

/* Sends the column's notification, as every setter does after a change. */
void tell(t_jcolumn *c, const char *msg)
{
    // A column without a data view has nobody to tell: its change is stored and no message goes
    // out.
    if (c->dataview)
        jdataview_notify(c->dataview, gensym(msg), c);
}

// Reduces any non-zero value to 1 before comparing, so setting 5 on a flag that is already 1
// counts as no change and stays silent. Answers the flag as stored, not the value passed.
long set_flag(t_jcolumn *c, char *field, long value, const char *msg)
{
    char f = value ? 1 : 0;
    if (*field == f)
        return f;
    *field = f;
    tell(c, msg);
    return f;
}

// Stores before telling, so a component that reads the column while handling the message sees the
// new value.
void set_long(t_jcolumn *c, long *field, long value, const char *msg)
{
    if (*field == value)
        return;
    *field = value;
    tell(c, msg);
}

t_jcolumn *add(t_jdataview *x, symbol *name, symbol *before, bool hidden)
{
    // Names are the key of bynames, so a second column of the same name would displace the first
    // there while both stayed in the list. Refusing it before jcolumn_new also leaves nothing to
    // free.
    if (!name || x->bynames->count(name)) {
        object_error((object *)x, "jdataview: a column %s exists already", name ? name->name : "");
        return nullptr;
    }
    t_jcolumn *c = jcolumn_new();
    c->dataview = x;
    c->name = name;
    c->insertbefore = before;
    c->hidden = hidden;
    auto &list = *x->columns;
    // The end is the fallback: a null before, or one that names no column, appends. Insertbefore
    // keeps the requested name even then.
    auto at = list.end();
    if (before)
        if (t_jcolumn *b = jdataview_getnamedcolumn(x, before))
            at = std::find(list.begin(), list.end(), b);
    list.insert(at, c);
    (*x->bynames)[name] = c;
    (*x->byids)[c->id] = c;
    // Sent once the list and both tables hold the column, so a handler can look it up by name or
    // id. The count is raised afterwards, so jdataview_getnumcolumns still gives the old number
    // during the message.
    jdataview_notify(x, hidden ? VEK_SYM("columnadded_hidden") : VEK_SYM("columnadded"), c);
    x->numcolumns++;
    return c;
}

} // namespace

void jcolumn_initclass(void)
{
    if (s_class)
        return;
    // The free function is jcolumn_forget_sort, so object_free on a column runs it before the
    // memory goes.
    s_class = class_new("jcolumn", (method)column_new_instance, (method)jcolumn_forget_sort, (long)sizeof(t_jcolumn),
                        nullptr, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_class);
}

VEK_BEGIN_C

t_jcolumn *jcolumn_new(void)
{
    // The object is made by class name, so the classes have to be registered before the lookup in
    // the next statement.
    jdataview_initclass();
    return (t_jcolumn *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jcolumn"), 0, nullptr);
}

t_jcolumn *jdataview_addcolumn(t_jdataview *x, symbol *name, symbol *before) { return add(x, name, before, false); }
t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *x, symbol *name, symbol *before)
{
    return add(x, name, before, true);
}

// Looks for the pointer in the list before reading through it, so a column that belongs to another
// view, or is already deleted, is ignored.
void jdataview_deletecolumn(t_jdataview *x, t_jcolumn *c)
{
    auto &list = *x->columns;
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end())
        return;
    // Goes out first, while the column is still in the list and the tables and its fields can be
    // read.
    jdataview_notify(x, VEK_SYM("columndeleted"), c);
    list.erase(it);
    x->numcolumns--;
    x->bynames->erase(c->name);
    x->byids->erase(c->id);
    // A sort still waiting for this column would otherwise be left with a pointer to freed memory.
    if (x->pendingsort == c)
        x->pendingsort = nullptr;
    jdataview_forgetcolumn(x, c);
    object_free(c);
}

void jdataview_colname_delete(t_jdataview *x, symbol *name)
{
    if (t_jcolumn *c = jdataview_getnamedcolumn(x, name))
        jdataview_deletecolumn(x, c);
    else
        object_error(nullptr, "jdataview: no column %s to delete", name ? name->name : "");
}

void jdataview_movecolumn(t_jdataview *x, t_jcolumn *c, long index)
{
    auto &list = *x->columns;
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end())
        return;
    c->insertbefore = index >= 0 && index < (long)list.size() ? list[(size_t)index]->name : nullptr;
    list.erase(it);
    // The list is one shorter after the erase, so index is the column's final position and the
    // clamp allows one place past the last remaining column. With four columns, index 9 becomes 3,
    // the end, and a negative index becomes 0, the front. The erase invalidated the iterator,
    // hence the fresh begin().
    list.insert(list.begin() + std::clamp(index, 0L, (long)list.size()), c);
    jdataview_notify(x, VEK_SYM("columnmoved"), c);
}

t_jcolumn *jdataview_getnamedcolumn(t_jdataview *x, symbol *name)
{
    auto it = x->bynames->find(name);
    return it == x->bynames->end() ? nullptr : it->second;
}

t_jcolumn *jdataview_id2column(t_jdataview *x, long id)
{
    auto it = x->byids->find(id);
    return it == x->byids->end() ? nullptr : it->second;
}

symbol *jdataview_id2colname(t_jdataview *x, long id)
{
    t_jcolumn *c = jdataview_id2column(x, id);
    return c ? c->name : nullptr;
}

// Answers -1 for an unknown name, which cannot be mistaken for a column since ids start at 1.
long jdataview_colname2id(t_jdataview *x, symbol *name)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, name);
    return c ? c->id : -1;
}

long jdataview_getnumcolumns(t_jdataview *x) { return x->numcolumns; }

// The component's answer wins because its order can differ from the model list. The list decides
// when there is no component or when the component gives no positive id.
t_jcolumn *jdataview_getnthcolumn(t_jdataview *x, long index)
{
    if (DataViewComponent *c = jdataview_firstcomponent(x)) {
        int id = c->getColumnIdOfIndex((int)index, false);
        if (id > 0)
            return jdataview_id2column(x, id);
    }
    return index >= 0 && index < (long)x->columns->size() ? (*x->columns)[(size_t)index] : nullptr;
}

long jdataview_column2visibleindex(t_jdataview *x, t_jcolumn *c)
{
    DataViewComponent *d = jdataview_firstcomponent(x);
    return d ? d->getVisibleIndexOfColumn(c) : -1;
}

void jdataview_colname_setvisible(t_jdataview *x, symbol *name, long flag)
{
    if (t_jcolumn *c = jdataview_getnamedcolumn(x, name))
        jcolumn_setvisible(c, flag);
}
// An unknown name answers 0, the same as a hidden column.
long jdataview_colname_getvisible(t_jdataview *x, symbol *name)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, name);
    return c ? jcolumn_getvisible(c) : 0;
}

// Makes a new dictionary on each call and leaves it to the caller. Without a component it stays
// empty, and restoring from it changes nothing.
void jdataview_savecolumnwidths(t_jdataview *x, _dictionary **d)
{
    *d = dictionary_new();
    if (DataViewComponent *c = jdataview_firstcomponent(x))
        c->appendColumnInfo(*d);
}

// Walks the saved keys rather than the columns, so a column absent from the dictionary keeps its
// state, and a key that names no column or has no readable number is skipped.
void jdataview_restorecolumnwidths(t_jdataview *x, _dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < count; i++) {
        t_jcolumn *c = jdataview_getnamedcolumn(x, keys[i]);
        t_atom_long width = 0;
        if (!c || dictionary_getlong(d, keys[i], &width) != VEK_ERR_NONE)
            continue;
        // A saved width of 0 stands for a hidden column. The column's own width is left alone, so
        // it comes back at its former size when shown again.
        if (width == 0) {
            jcolumn_setvisible(c, 0);
            continue;
        }
        jcolumn_setvisible(c, 1);
        // std::clamp is undefined when its upper bound is below its lower one, which the inner max
        // rules out: with limits of 80 and 60 the bounds become 80 and 80. With the default limits
        // a saved 300 becomes 100.
        jcolumn_setwidth(c, std::clamp((long)width, c->minwidth, std::max(c->minwidth, c->maxwidth)));
    }
    dictionary_freekeys(d, count, keys);
}

symbol *jcolumn_getname(t_jcolumn *c) { return c->name; }
long jcolumn_getid(t_jcolumn *c) { return c->id; }
void jcolumn_setlabel(t_jcolumn *c, symbol *label)
{
    if (c->label == label)
        return;
    c->label = label;
    tell(c, "columnnamechanged");
}
symbol *jcolumn_getlabel(t_jcolumn *c) { return c->label; }
// Takes the width as given and does not hold it to the limits, so a caller that needs them
// respected clamps first, as jdataview_restorecolumnwidths does.
void jcolumn_setwidth(t_jcolumn *c, long width) { set_long(c, &c->width, width, "columnwidthchanged"); }
long jcolumn_getwidth(t_jcolumn *c) { return c->width; }
void jcolumn_setminwidth(t_jcolumn *c, long width) { set_long(c, &c->minwidth, width, "columnminmaxchanged"); }
long jcolumn_getminwidth(t_jcolumn *c) { return c->minwidth; }
void jcolumn_setmaxwidth(t_jcolumn *c, long width) { set_long(c, &c->maxwidth, width, "columnminmaxchanged"); }
long jcolumn_getmaxwidth(t_jcolumn *c) { return c->maxwidth; }
// Stored without tell(), so no component hears of it. The same goes for the setters below that
// assign their field directly.
void jcolumn_setautosize(t_jcolumn *c, long flag) { c->autosize = flag ? 1 : 0; }
long jcolumn_getautosize(t_jcolumn *c) { return c->autosize; }
// The field holds the opposite of the argument, so the flag is inverted on the way in and again in
// the answer, which is 1 for a visible column.
long jcolumn_setvisible(t_jcolumn *c, long flag)
{
    char hidden = flag ? 0 : 1;
    if (c->hidden != hidden) {
        c->hidden = hidden;
        tell(c, "visibilitychanged");
    }
    return !c->hidden;
}
long jcolumn_getvisible(t_jcolumn *c) { return !c->hidden; }
long jcolumn_setsortable(t_jcolumn *c, long flag) { return set_flag(c, &c->sortable, flag, "sortablechanged"); }
long jcolumn_getsortable(t_jcolumn *c) { return c->sortable; }
long jcolumn_setdraggable(t_jcolumn *c, long flag) { return set_flag(c, &c->draggable, flag, "draggablechanged"); }
long jcolumn_getdraggable(t_jcolumn *c) { return c->draggable; }
long jcolumn_sethideable(t_jcolumn *c, long flag) { return set_flag(c, &c->hideable, flag, "hideablechanged"); }
long jcolumn_gethideable(t_jcolumn *c) { return c->hideable; }
void jcolumn_setinitiallysorted(t_jcolumn *c, long sorted) { c->initiallysorted = sorted; }
long jcolumn_getinitiallysorted(t_jcolumn *c) { return c->initiallysorted; }
long jcolumn_getsortdirection(t_jcolumn *c) { return c->sortdirection; }
void jcolumn_setnumeric(t_jcolumn *c, long flag) { c->numeric = flag ? 1 : 0; }
long jcolumn_getnumeric(t_jcolumn *c) { return c->numeric; }
void jcolumn_setcustomsort(t_jcolumn *c, symbol *msg) { c->customsort = msg; }
void jcolumn_setoverridesort(t_jcolumn *c, long flag) { c->overridesort = flag ? 1 : 0; }
void jcolumn_setcustompaint(t_jcolumn *c, symbol *msg) { c->custompaint = msg; }
symbol *jcolumn_getcustompaint(t_jcolumn *c) { return c->custompaint; }
void jcolumn_setvaluemsg(t_jcolumn *c, symbol *value, symbol *begin, symbol *end)
{
    c->valuemsg = value;
    c->beginchangemsg = begin;
    c->endchangemsg = end;
}
// Sets three fields together: cell kind, value message and numeric. A null message clears all
// three, so it also undoes an earlier jcolumn_setnumeric or the value message from
// jcolumn_setvaluemsg.
long jcolumn_setcheckbox(t_jcolumn *c, symbol *msg)
{
    long f = msg ? 1 : 0;
    c->component = msg ? JDV_CELL_CHECKBOX : JDV_CELL_NONE;
    c->valuemsg = msg;
    c->numeric = (char)f;
    return f;
}
long jcolumn_getcomponent(t_jcolumn *c) { return c->component; }
void jcolumn_setrowcomponentmsg(t_jcolumn *c, symbol *msg) { c->rowcomponentmsg = msg; }
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *c) { return c->rowcomponentmsg; }
void jcolumn_setindentspacing(t_jcolumn *c, double spacing) { c->indentspacing = spacing; }
void jcolumn_setcellcluemsg(t_jcolumn *c, symbol *msg) { c->cellcluemsg = msg; }
void jcolumn_setcelltextcolormsg(t_jcolumn *c, symbol *msg) { c->celltextcolormsg = msg; }
void jcolumn_setcelltextstylemsg(t_jcolumn *c, symbol *msg) { c->celltextstylemsg = msg; }
void jcolumn_setcellclickmsg(t_jcolumn *c, symbol *msg) { c->cellclickmsg = msg; }
symbol *jcolumn_getcellclickmsg(t_jcolumn *c) { return c->cellclickmsg; }
void jcolumn_setshowinfobutton(t_jcolumn *c, long flag) { c->showinfobutton = flag ? 1 : 0; }
long jcolumn_getshowinfobutton(t_jcolumn *c) { return c->showinfobutton; }
void jcolumn_setreference(t_jcolumn *c, void *reference) { c->reference = reference; }
void *jcolumn_getreference(t_jcolumn *c) { return c->reference; }
symbol *jcolumn_getinsertbefore(t_jcolumn *c) { return c->insertbefore; }
// Sends the caller's message even though no field changed, which the comparing setters would not
// do.
void jcolumn_update(t_jcolumn *c, symbol *msg)
{
    if (c->dataview && msg)
        jdataview_notify(c->dataview, msg, c);
}

VEK_END_C
