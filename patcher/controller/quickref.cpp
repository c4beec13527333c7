/* Quick reference: a new box above an inlet that sends it a message the
 * box understands, connected and in one undoable step. A message with
 * arguments gets one placeholder per argument, and the view edits the new
 * box with them highlighted so they can be typed over. */
#include "patcher/controller/boxedits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"
#include "kernel/data/dicttext.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

/* The message text for a method: "name $1 $2" for its arguments (at most
 * five), the bare name for none, "name $1" when the class lists none. */
std::string message_text(void *o, symbol *name, bool &edit)
{
    // A null object and an unknown message end the same way: no method entry, so one placeholder
    // is offered.
    messlist *m = o ? class_mess(object_class(o), name) : nullptr;
    const std::string head = name == VEK_SYM("anything") ? std::string() : std::string(name->name);
    edit = true;
    if (!m)
        return head + " $1";
    std::string text = head;
    int n = 0;
    // The limit of five counts placeholders, not types, as skipped types do not raise n. Three
    // argument types give "name $1 $2 $3"; for "anything" the head is empty and the text starts
    // with "$1".
    for (const char *t = m->m_type; *t && n < 5; ++t)
        if (*t != ATOM_CANT && *t != ATOM_GIMMEBACK)
            text += (text.empty() ? "$" : " $") + std::to_string(++n);
    if (n == 0 && *m->m_type != ATOM_GIMME)
        edit = false;
    else if (n == 0)
        text += (text.empty() ? "$1" : " $1");
    return text;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

} // namespace

void jbox_quickref_makeobject(_jbox *box, void *view, long inlet, symbol *name)
{
    if (!box || !name)
        return;
    _jpatcher *p = (_jpatcher *)object_attr_getobj(box, VEK_SYM("patcher"));
    if (!p)
        return;
    // In a patcher of another class namespace its associated object may build the box in its own
    // way. If it has no "quickref_attribute" method, the ordinary path below is taken.
    if (object_attr_getsym(p, VEK_SYM("classnamespace")) != VEK_SYM("box")) {
        object *assoc = nullptr;
        object_method(p, VEK_SYM("getassoc"), &assoc);
        if (assoc && zgetfn(assoc, VEK_SYM("quickref_attribute"))) {
            object_method(assoc, VEK_SYM("quickref_attribute"), view, name, box);
            return;
        }
    }
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    if (!c)
        return;

    _rect r;
    jbox_get_rect_for_view(box, view, &r);
    // Starts 30 above the top of the box at its left edge. For a later inlet x moves to the port
    // less the inset, but not left of the box: with r.x = 100, port.x = 40 and an inset of 5 it is
    // 135.
    double x = r.x, y = r.y - 30;
    if (inlet > 0) {
        _rect port;
        if (jbox_ioplacement(box, nullptr, inlet, &port, nullptr, 0) == VEK_ERR_NONE)
            x = std::max(r.x, r.x + port.x - object_attr_getfloat(p, VEK_SYM("inletinset")));
    }
    if (view)
        object_method(view, VEK_SYM("quantizetozoom"), &x, &y);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(p, &gx, &gy);
    // Only y is snapped; null is passed for x so that the new box stays over its inlet.
    if (view && object_attr_getchar(view, VEK_SYM("gridsnap")) && gy > 0)
        jpatcher_snappointtogrid(p, nullptr, &y);
    if (object_attr_getchar(p, VEK_SYM("integercoordinates")))
        y = std::round(y);

    void *o = jbox_get_object(box);
    char boxtext[2048];
    bool edit = false;
    std::string text;
    if (name == VEK_SYM("bang") || name == VEK_SYM("int") || name == VEK_SYM("float")) {
        const char *cls = name == VEK_SYM("bang") ? "button" : name == VEK_SYM("int") ? "number" : "flonum";
        // These three get a control of their own instead of a message box. The edit flag stays
        // false, so no text editing starts.
        std::snprintf(boxtext, sizeof boxtext, "@vekclass %s @patching_position %.6f %.6f", cls, x, y);
    } else if (void *attr = (o && object_attr_get(o, name)) ? object_attr_get(o, name) : object_attr_get(box, name)) {
        (void)attr;
        std::snprintf(boxtext, sizeof boxtext, "@vekclass attrui @patching_position %.6f %.6f @attr %s", x, y, name->name);
    } else {
        text = message_text(o, name, edit);
        const std::string shown = edit ? quoted(text) : text;
        std::snprintf(boxtext, sizeof boxtext, "@vekclass message @patching_position %.6f %.6f @text %s", x, y, shown.c_str());
    }
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    _dictionary *d = dictionary_sprintf("%s", boxtext);
    if (!d)
        return;

    void *before = jpatchercontroller_getview(c);
    // The controller works on the given view for the length of the edit; the view it had before is
    // put back at the end.
    if (view)
        jpatchercontroller_setpatcherview(c, view);
    // Creating and connecting share this transaction, so one undo removes both the box and its
    // cord.
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("insertobject"));
    _jbox *made = jpatchercontroller_createobject(c, d, NEWOBJ_AVOID | (edit ? 0 : 0x10));
    object_free(d);
    if (made)
        jpatchercontroller_connectobjects(c, made, 0, box, inlet, nullptr);
    if (made && edit && view) {
        atom a[2];
        atom_setobj(a, made);
        object_method_typed(view, VEK_SYM("begineditbox"), 1, a, nullptr);
        // Positions count in the text without the quotes added for the dictionary.
        atom_setlong(a, (t_atom_long)text.size());
        object_method_typed(view, VEK_SYM("seteditboxcaretposition"), 1, a, nullptr);
        // The highlight starts at the first placeholder after a space and runs to the end: in "set
        // $1 $2" the space is at 3, so 4 to 9 is marked and the name is kept. A lone "$1" has no
        // space before it and is found by the second search.
        const size_t mark = text.find(" $") != std::string::npos ? text.find(" $") + 1 : text.rfind('$');
        if (mark != std::string::npos && text.find('$') != std::string::npos) {
            atom_setlong(a, (t_atom_long)mark);
            atom_setlong(a + 1, (t_atom_long)text.size());
            object_method_typed(view, VEK_SYM("seteditboxhighlightedregion"), 2, a, nullptr);
        }
    }
    jpatchercontroller_endtransaction(c);
    if (view)
        jpatchercontroller_setpatcherview(c, before);
}
