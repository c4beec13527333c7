/* The undo step of the inspector's value edits and the edits made at once. */
#include "ui/inspector/editstep.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"

#include "kernel/eventcontext.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/objectlist.h"

namespace inspector {

// Groups the inspector's value edits into one undo step and writes the values. A ValueEdit opens
// the inspector's EditStep if it is closed, set() hands the values to value_setvalue, and the
// destructor closes the step only if this edit opened it. Setting a value can free the inspector,
// so it is checked again before it is used afterwards.
static _jpatchercontroller *box_controller(object *o)
{
    return jbox_isbox(o) ? (_jpatchercontroller *)jbox_get_controller((_jbox *)o) : nullptr;
}

static bool is_patcher(object *o) { return o && object_classname(o) == VEK_SYM("jpatcher"); }

static object *first_inspectee(t_jinspector *x) { return (object *)objectlist_getfirst(x->inspectees); }

void EditStep::begin(t_jinspector *x, t_attreditor *row)
{
    object *first = first_inspectee(x);
    // Done before the test of open_, so a row that joins an open step still gets its revert value.
    // A value already kept is not overwritten, and with several inspectees none is read.
    if (!row->revert && objectlist_count(x->inspectees) == 1)
        object_attr_getvalueof_ext(objectlist_getfirst(row->objects), row->name, &row->revertcount, &row->revert);
    if (open_)
        return;
    if (x->boxtarget) {
        begin(box_controller(first), VEK_SYM("attrchange"));
        // Set after the inner begin, which clears redraw_.
        redraw_ = x->inspectees;
    } else {
        begin(is_patcher(first) ? (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)first) : nullptr,
              gensym("patcherattrchange"));
    }
}

void EditStep::begin(_jpatchercontroller *c, symbol *key)
{
    if (open_)
        return;
    open_ = true;
    controller_ = c;
    redraw_ = nullptr;
    if (c)
        jpatchercontroller_begintransaction_localized(c, key);
}

void EditStep::end()
{
    if (!open_)
        return;
    // The fields are cleared before the transaction ends, so a call that comes back into the step
    // from there finds it closed.
    open_ = false;
    _jpatchercontroller *c = controller_;
    _objectlist *redraw = redraw_;
    controller_ = nullptr;
    redraw_ = nullptr;
    // A transaction already ended elsewhere is not ended again, and then nothing is redrawn.
    if (c && jpatchercontroller_insidetransaction(c)) {
        jpatchercontroller_endtransaction(c);
        if (redraw)
            objectlist_redraw(redraw);
    }
}

EditStep *edit_step(t_jinspector *x) { return x && x->state ? &x->state->step : nullptr; }

/* Opens the inspector's step, owning it when none was open. */
template <class Begin> static bool open_step(t_jinspector *x, Begin begin)
{
    EditStep *step = edit_step(x);
    if (!step)
        return false;
    // Read before begin runs, since begin opens the step.
    const bool owns = !step->isOpen();
    begin(*step);
    return owns;
}

ValueEdit::ValueEdit(t_jinspector *x, t_attreditor *row)
    : x_(x), row_(row), owns_(open_step(x, [&](EditStep &step) { step.begin(x, row); }))
{
}

ValueEdit::ValueEdit(t_jinspector *x, _jpatchercontroller *c, symbol *key)
    : x_(x), owns_(open_step(x, [&](EditStep &step) { step.begin(c, key); }))
{
}

ValueEdit::~ValueEdit()
{
    // The edit may have freed x_, so it is checked before its state is read.
    if (owns_ && inspector_alive(x_))
        if (EditStep *step = edit_step(x_))
            step->end();
}

void ValueEdit::set(long argc, atom *argv)
{
    if (row_)
        value_setvalue(x_, row_, argc, argv);
}

void value_setvalue(t_jinspector *x, t_attreditor *row, long argc, atom *argv)
{
    if (!object_valid((object *)x))
        return;
    symbol *name = row->name;
    if (x->boxtarget) {
        _jpatchercontroller *c = box_controller(first_inspectee(x));
        _jpatcher *p = c ? jpatchercontroller_getpatcher(c) : nullptr;
        eventcontext *ctx = p ? eventcontext_begin(0, 0, 0, jpatcher_get_toppatcher(p)) : nullptr;
        objectlist_setattr(row->objects, name, c, argc, argv);
        if (ctx)
            eventcontext_end(ctx);
        return;
    }
    // Read now, because setting the value may free x.
    object *owner = x->owner;
    objectlist_attr_setvalueof(row->objects, name, argc, argv);
    if (object_valid((object *)x) && owner)
        object_notify(owner, gensym("inspectorchange"), name);
}

} // namespace inspector
