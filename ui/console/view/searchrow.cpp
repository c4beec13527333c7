/* Console search rows (see searchrow.h). */
#include "ui/console/view/searchrow.h"

#include "patcher/accessors.h"
#include "patcher/jrgba.h"
#include "ui/console/view/vekwindowcontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace {

// Null until searchrow_initclass has run; row_new allocates from it.
vekclass *s_class;
const char *const kDownArrow = "  \xe2\x96\xbe";

// The names are untranslated keys; callers pass them through str_tr before showing them. An
// unknown criterion gives an empty name.
const char *criterion_name(long criterion)
{
    switch (criterion) {
    case SEARCHROW_CLASS: return "Class";
    case SEARCHROW_PATCHER: return "Patcher";
    case SEARCHROW_OBJECT: return "Object";
    case SEARCHROW_DEVICE: return "Vek for Tarn Device";
    default: return "";
    }
}

/* A box of the controller's patcher, when its class is there. */
_jbox *make_box(searchrow *row, const char *vekclass, const std::string &attrs)
{
    // Answers null when the controller has no patcher or the box class is not registered. The row
    // then works without that box, so code using the box pointers must test them, as place and
    // set_label do.
    _jpatcher *p = row->controller->patcher;
    if (!p || !class_findbyname(VEK_SYM("box"), gensym(vekclass)))
        return nullptr;
    return newobject_sprintf(p, "@vekclass %s %s", vekclass, attrs.c_str());
}

std::string label_attrs()
{
    // Shared by the three labels, so they look alike. The returned string is a copy of the local
    // buffer.
    char text[256];
    std::snprintf(text, sizeof text,
                  "@patching_rect 0. 0. 100. 100. @fontname \"%s\" @fontsize %.2f @textcolor 0.9 0.9 0.9 1 "
                  "@bgcolor 0.8 0. 0. 0. 1 @fontface 1",
                  systemfontname(), 12.0);
    return text;
}

_jbox *make_screen(searchrow *row)
{
    _jbox *b = make_box(row, "clickscreen", "@patching_rect 0. 0. 100. 100.");
    // As the listener, the row receives the screen's clicks through the clickscreen_mousedown and
    // clickscreen_mouseup methods registered in searchrow_initclass.
    if (b)
        object_attr_setobj(jbox_get_object(b), VEK_SYM("listener"), row);
    return b;
}

void make_objects(searchrow *row)
{
    // The rectangles given here are provisional; searchrow_resized sets the real ones. A box added
    // here must also be placed there and covered by boxes_of, or it would stay behind when the row
    // is deleted.
    row->criterionscreen = make_screen(row);
    row->criterionlabel = make_box(row, "comment", label_attrs());
    row->islabel = make_box(row, "comment", label_attrs() + " @text is");
    row->valuescreen = make_screen(row);
    row->valuelabel = make_box(row, "comment", label_attrs());
    row->minusscreen = make_screen(row);
    row->minusicon = make_box(row, "svgcolor", "@patching_rect -100 -100 1 1 @filename minus.svg @draggable 0");
    row->plusscreen = make_screen(row);
    row->plusicon = make_box(row, "svgcolor", "@patching_rect -100 -100 1 1 @filename plus.svg @draggable 0");
    row->line = make_box(row, "tarn.line", "@patching_rect 0 0 100. 100. @linecolor 0.50 0.50 0.50 1.00");
    row->panel = make_box(row, "panel", "@patching_rect 0. 0. 100. 100. @rounded 0 @bgcolor 0.37 0.38 0.39 1.00");
}

_jbox **boxes_of(searchrow *row, size_t &count)
{
    // Treats the box pointers as one array, so the struct must hold these eleven fields side by
    // side with criterionlabel first. Adding or moving a box field means checking both the count
    // and the first field.
    count = 11;
    return &row->criterionlabel;
}

void set_label(_jbox *label, const std::string &text)
{
    if (!label)
        return;
    object *o = (object *)jbox_get_object(label);
    // The room for text is the label's width at this moment less 4, so a label 100 wide gets 96.
    // The arrow is passed separately to be kept after truncation; a box without that method gets
    // text and arrow uncut.
    double w = 0, h = 0;
    jbox_get_patching_size(label, &w, &h);
    if (zgetfn(o, VEK_SYM("setwithtruncation")))
        object_method(o, VEK_SYM("setwithtruncation"), text.c_str(), (void *)(t_ptr_int)(long)(w - 4), kDownArrow);
    else
        object_attr_setsym(o, VEK_SYM("text"), gensym((text + kDownArrow).c_str()));
}

void place(_jbox *b, double x, double y, double w, double h)
{
    if (b)
        jbox_set_patching_size(b, w, h), jbox_set_patching_position(b, x, y);
}

const char *name_of(object *o)
{
    // An unnamed object is shown by its class name, so menus and labels do not get an empty entry.
    symbol *name = object_attr_getsym(o, VEK_SYM("name"));
    return name && *name->name ? name->name : object_classname(o)->name;
}

/* "print foo (in synth)": class, name, patcher. */
std::string object_label(object *o)
{
    object *ref = o;
    std::string cls = object_classname(o)->name, name;
    // For a printobj the label shows its post name, and the patcher is looked up from the object
    // it refers to. Other objects have no name part, so the result reads like "metro (in synth)".
    if (cls == "printobj") {
        cls = "print";
        name = object_postname(o)->name;
        ref = (object *)vekwindow_getpostreference(o);
    }
    object *patcher = (object *)object_patcher(ref);
    char text[512];
    std::snprintf(text, sizeof text, "%s %s%s(in %s)", cls.c_str(), name.c_str(), name.empty() ? "" : " ",
                  patcher ? name_of(patcher) : "");
    return text;
}

void *row_new(vekwindowcontroller *controller)
{
    searchrow *row = (searchrow *)object_alloc(s_class);
    if (!row)
        return nullptr;
    // The controller must be set before make_objects, because make_box takes the patcher from it.
    // A value of long -1 stands for "Any".
    row->controller = controller;
    row->criterion = SEARCHROW_CLASS;
    atom_setlong(&row->value, -1);
    make_objects(row);
    return row;
}

void show_menu(searchrow *row, _jbox *below, juce::PopupMenu &menu, std::function<void(int)> then)
{
    // Without a label or a patcher view the area stays empty and the menu is given no target on
    // screen.
    juce::Rectangle<int> area;
    double x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0;
    if (below && row->controller->patcherview) {
        jbox_get_patching_position(below, &x, &y);
        jbox_get_patching_size(below, &w, &h);
        patcherview_canvas_to_screen(row->controller->patcherview, x, y, &sx, &sy);
        area = juce::Rectangle<int>((int)sx, (int)sy, (int)w, (int)h);
    }
    // The menu is asynchronous, so this returns before a choice is made. The flag makes
    // row_mousedown ignore clicks in the rows of this controller until the menu closes.
    row->controller->menuflag = 1;
    vekwindowcontroller *c = row->controller;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(area), [c, then](int choice) {
        // Cleared before the choice is handled, and also when the menu is dismissed, which gives
        // 0. Otherwise the rows would stop answering clicks.
        c->menuflag = 0;
        if (choice)
            then(choice);
    });
}

void row_mousedown(searchrow *row, _jbox *screen, object *, void *, long)
{
    if (row->controller->menuflag)
        return;
    if (screen && screen == row->criterionscreen) {
        juce::PopupMenu menu;
        // The criterion values serve as item ids, so the choice can go straight to
        // searchrow_setcriterion. They must not be 0, which means no choice.
        for (long c = SEARCHROW_CLASS; c <= SEARCHROW_OBJECT; c++)
            menu.addItem((int)c, str_tr(criterion_name(c)), true, c == row->criterion);
        show_menu(row, row->criterionlabel, menu, [row](int choice) { searchrow_setcriterion(row, choice); });
    } else if (screen && screen == row->valuescreen) {
        object *current = (object *)object_attr_getobj(row->controller, VEK_SYM("rootpatcher"));
        std::vector<searchrow_choice> choices = searchrow_valuemenu(row, current);
        juce::PopupMenu menu;
        menu.addItem(1, str_tr("Any"));
        // Id 1 is taken by "Any", so entry i gets id i + 2, which searchrow_choose turns back. The
        // callback holds its own copy of the choices, so the ids still match if the console's
        // counts change while the menu is open.
        for (size_t i = 0; i < choices.size(); i++)
            menu.addItem((int)i + 2, juce::String::fromUTF8(choices[i].label.c_str()));
        show_menu(row, row->valuelabel, menu, [row, choices](int choice) { searchrow_choose(row, choices, choice); });
    }
}

void delete_task(searchrow *row, symbol *, long, atom *)
{
    // Has the argument list that defer_low calls with; just the row is used.
    object_method(row->controller, VEK_SYM("deletesearchrow"), row);
}

void row_mouseup(searchrow *row, _jbox *screen)
{
    // Deletion is deferred so that the row and the clicked screen are not removed while their own
    // mouse-up is still running. Inserting a row removes nothing and is done at once.
    if (screen && screen == row->minusscreen)
        defer_low(row, (method)delete_task, nullptr, 0, nullptr);
    else if (screen && screen == row->plusscreen)
        object_method(row->controller, VEK_SYM("insertsearchrow"), row);
}

} // namespace

void searchrow_initclass()
{
    if (s_class)
        return;
    // No free method is given, so object_free alone would leave the row's boxes in the patcher.
    // searchrow_delete removes them first.
    vekclass *c = class_new("searchrow", (method)row_new, nullptr, sizeof(searchrow), nullptr, ATOM_CANT, 0L);
    class_addmethod(c, (method)row_mousedown, "clickscreen_mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)row_mouseup, "clickscreen_mouseup", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

searchrow *searchrow_new(vekwindowcontroller *controller)
{
    // Registration returns at once after the first time, so rows can be made without any earlier
    // setup call.
    searchrow_initclass();
    return (searchrow *)object_new(VEK_SYM("nobox"), VEK_SYM("searchrow"), controller);
}

void searchrow_delete(searchrow *row)
{
    // The boxes go first, while the row still holds their pointers and the controller. Boxes that
    // were never made are skipped, and with no patcher left there is nothing to remove them from.
    size_t count = 0;
    _jbox **boxes = boxes_of(row, count);
    for (size_t i = 0; i < count; i++)
        if (boxes[i] && row->controller->patcher)
            jpatcher_deleteobj(row->controller->patcher, boxes[i]);
    object_free(row);
}

std::string searchrow_criteriontext(const searchrow *row) { return str_tr(criterion_name(row->criterion)); }

std::string searchrow_valuetext(const searchrow *row)
{
    // The atom's type tells what is searched for: a long means "Any", a symbol is a class name,
    // and an object is a patcher, an object or a device.
    switch (atom_gettype(&row->value)) {
    case ATOM_LONG: return str_tr("Any");
    case ATOM_SYM: return atom_getsym(&row->value)->name;
    case ATOM_OBJ: {
        object *o = (object *)vekwindow_getpostreference(atom_getobj(&row->value));
        // The row keeps no hold on its object, so the object may be gone by now; the label is then
        // empty.
        if (!o || !object_valid(o))
            return "";
        // Patchers and devices are told apart by name. Another object is shown by its class, which
        // is shorter than its menu entry with name and patcher.
        if (object_classname(o) == VEK_SYM("jpatcher"))
            return name_of(o);
        if (row->criterion == SEARCHROW_DEVICE)
            return object_attr_getsym(o, VEK_SYM("name"))->name;
        return object_classname(o)->name;
    }
    default: return "";
    }
}

void searchrow_update(searchrow *row)
{
    // Call this after criterion and value are both set, since the controller is told of the change
    // first and the labels are then built from the same fields.
    object_method(row->controller, VEK_SYM("searchchanged"), row);
    set_label(row->criterionlabel, searchrow_criteriontext(row));
    set_label(row->valuelabel, searchrow_valuetext(row));
}

void searchrow_setcriterion(searchrow *row, long criterion)
{
    // Choosing the same criterion again keeps the value. A new one resets it to "Any", because a
    // class symbol, for example, means nothing as a patcher.
    if (criterion == row->criterion)
        return;
    row->criterion = criterion;
    atom_setlong(&row->value, -1);
    row->thispatcher = 0;
    searchrow_update(row);
}

std::vector<searchrow_choice> searchrow_valuemenu(searchrow *row, object *current)
{
    std::vector<searchrow_choice> out;
    // With no console instance the list is empty and the menu offers just "Any". The same holds
    // for a criterion that has no branch below.
    vekwindow *model = s_vekwindow_instance;
    if (!model)
        return out;
    auto add = [&out](const std::string &label, atom a, bool thispatcher) { out.push_back({label, a, thispatcher}); };
    atom a;
    if (row->criterion == SEARCHROW_CLASS) {
        for (auto &entry : *model->classcounts) {
            atom_setsym(&a, entry.first);
            add(entry.first->name, a, false);
        }
    } else if (row->criterion == SEARCHROW_OBJECT) {
        for (auto &entry : *model->objectcounts)
            if (vekwindow_referent_present(entry.first)) {
                atom_setobj(&a, entry.first);
                add(object_label(entry.first), a, false);
            }
    } else if (row->criterion == SEARCHROW_PATCHER) {
        // The current patcher comes first and carries the thispatcher flag. The loop below leaves
        // it out so that it is not listed twice.
        if (current) {
            char text[512];
            std::snprintf(text, sizeof text, str_tr("%s (this patcher)"), name_of(current));
            atom_setobj(&a, current);
            add(text, a, true);
        }
        for (auto &entry : *model->patchers)
            if (entry.first != current && object_valid(entry.first)) {
                atom_setobj(&a, entry.first);
                add(name_of(entry.first), a, false);
            }
    }
    return out;
}

void searchrow_choose(searchrow *row, const std::vector<searchrow_choice> &menu, int choice)
{
    // Choice 1 is "Any" and choice 4 is menu[2]. A number outside the menu changes nothing and
    // sends no update. The menu must be the list the ids were made from.
    if (choice == 1) {
        atom_setlong(&row->value, -1);
    } else if (choice >= 2 && choice - 2 < (int)menu.size()) {
        const searchrow_choice &c = menu[(size_t)choice - 2];
        row->value = c.value;
        row->thispatcher = c.thispatcher;
    } else {
        return;
    }
    searchrow_update(row);
}

void searchrow_resized(searchrow *row, long position, double width)
{
    // The nine columns are criterion, gap, "is", gap, value, gap, minus, gap and plus. Each triple
    // is preferred, smallest and largest size. Beyond the labels' limit of 150, spare width goes
    // to the gap before the minus, which keeps the buttons at the right.
    juce::StretchableObjectResizer columns;
    bool wide = false;
    columns.addItem(wide ? 150 : 100, wide ? 150 : 100, 150);
    for (auto sizes : {std::array<double, 3>{5, 5, 5}, {12, 12, 12}, {5, 5, 5}, {100, 50, 150}, {25, 4, 32768},
                       {14, 14, 14}, {8, 8, 8}, {14, 14, 14}})
        columns.addItem(sizes[0], sizes[1], sizes[2]);
    // The 10 leaves a margin of 5 on both sides. At width 293 the preferred sizes fit exactly:
    // criterion at 5, "is" at 110, value at 127, minus at 252 and plus at 274, ending at 288.
    columns.resizeToFit(width - 10);
    // Rows are 30 high and position counts from 0, so position 2 starts at y 60.
    double y = 30.0 * position, x = 5;
    double w[9];
    for (int i = 0; i < 9; i++)
        w[i] = columns.getItemSize(i);
    place(row->panel, 0, y, width, 30);
    place(row->line, 0, y + 29, width, 1);
    place(row->criterionlabel, x, y + 4, w[0], 20);
    // The screen gets the same rectangle as its label, so that a click anywhere on the label
    // reaches it. The value and the two icons are paired with their screens in the same way.
    place(row->criterionscreen, x, y + 4, w[0], 20);
    x += w[0] + w[1];
    place(row->islabel, x, y + 4, w[2], 20);
    x += w[2] + w[3];
    place(row->valuelabel, x, y + 4, w[4], 20);
    place(row->valuescreen, x, y + 4, w[4], 20);
    x += w[4] + w[5];
    place(row->minusicon, x, y + 8, 14, 14);
    place(row->minusscreen, x, y + 8, 14, 14);
    x += w[6] + w[7];
    place(row->plusicon, x, y + 8, 14, 14);
    place(row->plusscreen, x, y + 8, 14, 14);
}
