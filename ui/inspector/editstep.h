/* The undo step of the inspector's value edits. */
#pragma once

#include "ui/inspector/inspector.h"
#include "patcher/objectlist.h"

struct _jpatchercontroller;
typedef struct _objectlist _objectlist;

namespace inspector {

/* The undo step of an inspector's value edits: opened once through the
 * controller of the inspectees' patcher (a later begin joins the open
 * one), closed once. A cell's edit keeps it open across events, from the
 * data view's "value_beginchange" to its "value_endchange"; ValueEdit
 * keeps it for an edit made at once. */
class EditStep {
public:
    bool isOpen() const { return open_; }
    /* Opens the step for a change of the row, keeping the row's revert
     * value: "attrchange" in the patcher of inspected boxes,
     * "patcherattrchange" in an inspected patcher, else no transaction. */
    void begin(t_jinspector *x, t_attreditor *row);
    /* Opens the step on the controller, named by the key of the
     * "transactions" table. */
    void begin(_jpatchercontroller *c, symbol *key);
    /* Closes the open step, ending its transaction (the inspected boxes
     * are then redrawn). */
    void end();

private:
    _jpatchercontroller *controller_ = nullptr;
    _objectlist *redraw_ = nullptr;
    bool open_ = false;
};

/* One value edit made at once: opens the inspector's step, sets values
 * and closes the step it opened when it goes out of scope, however the
 * scope is left (an inspector freed meanwhile closed it as it went). An
 * edit made while a cell's step is open joins that step. */
class ValueEdit {
public:
    ValueEdit(t_jinspector *x, t_attreditor *row);
    /* An edit of its own kind (a paste), named by the key of the
     * "transactions" table; it sets no row's value. */
    ValueEdit(t_jinspector *x, _jpatchercontroller *c, symbol *key);
    ~ValueEdit();
    ValueEdit(const ValueEdit &) = delete;
    ValueEdit &operator=(const ValueEdit &) = delete;
    /* Sets the row's objects' attribute (undoably for boxes). */
    void set(long argc, atom *argv);

private:
    t_jinspector *x_;
    t_attreditor *row_ = nullptr;
    bool owns_ = false;
};

/* The inspector's step (null when it has none). */
EditStep *edit_step(t_jinspector *x);
/* Sets the attribute of the row's objects: through the patcher's controller
 * for boxes (inside an event of the top patcher), else directly, telling
 * the inspector's owner ("inspectorchange"). */
void value_setvalue(t_jinspector *x, t_attreditor *row, long argc, atom *argv);

} // namespace inspector
