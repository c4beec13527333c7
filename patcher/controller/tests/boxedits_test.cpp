// Adding, removing and retyping boxes through the controller: the steps
// they make, collision avoidance, and undo and redo bringing boxes back with
// their cords and their place in the drawing order. (What new boxes and
// replayed steps do with a view's selection is tested with the real view,
// ui/patcherview/tests/viewselection_test.cpp.)
#include "patcher/controller/boxedits.h"
#include "patcher/controller/tests/controllertest.h"
#include "kernel/data/dicttext.h"
#include "kernel/eventcontext.h"
#include "patcher/jpatchline.h"
#include "patcher/textfield.h"

#include <string>
#include <vector>

using namespace ctest;

namespace {

// {"box": {...}} of a test box at a place, with an id, two inlets and two outlets.
_dictionary *box_dict(double x, double y, double w, const char *id)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym("ptestbox"));
    atom r[4];
    atom_setfloat(r, x), atom_setfloat(r + 1, y), atom_setfloat(r + 2, w), atom_setfloat(r + 3, 20);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    // The key ins counts inlets beyond the first, so 1 gives two, while outs is the full number of
    // outlets.
    dictionary_appendlong(d, gensym("ins"), 1);
    dictionary_appendlong(d, gensym("outs"), 2);
    dictionary_appendsym(d, gensym("id"), gensym(id));
    _dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("box"), (object *)d);
    return wrapper;
}

// An object box typed as text.
_dictionary *object_dict(const char *text, double x, double y)
{
    // The quotes keep a text with spaces together as one value, so the text itself must not
    // contain a double quote.
    return dictionary_sprintf("@vekclass newobj @text \"%s\" @patching_rect %g %g 60 22", text, x, y);
}

std::string text_of(_jbox *b) { return textfield_gettext((object *)jbox_get_textfield(b)); }

// Walks the patcher's list from its first box, so the count reflects what is really there and not
// what the steps claim.
long boxes(_jpatcher *p)
{
    long n = 0;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
        n++;
    return n;
}

// A plain class of another name, with two inlets and one outlet.
vekclass *s_other;

// Ignores its arguments, so any text after the class name still makes the object. The added inlet
// gives it two, which lets a cord into inlet 1 survive when a box is retyped to it.
void *other_new(symbol *, long, atom *)
{
    object *o = (object *)object_alloc(s_other);
    intin(o, 1);
    outlet_new(o, nullptr);
    return o;
}

void other_class()
{
    // The class is registered once for the process; later calls find it set and leave it alone.
    if (s_other)
        return;
    s_other = class_new("ptestother", (method)other_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_register(gensym("box"), s_other);
}

struct Boxes : Edit {
    // Passes the dictionaries on as atoms in the given order and frees them after the call, so a
    // caller must not use them again.
    long make(std::vector<_dictionary *> dicts, t_atom_long flags)
    {
        std::vector<atom> av(dicts.size());
        for (size_t i = 0; i < dicts.size(); i++)
            atom_setobj(&av[i], dicts[i]);
        long r = jpatchercontroller_newobjects(c, flags, (long)av.size(), av.data());
        for (_dictionary *d : dicts)
            object_free(d);
        return r;
    }
    // Undo and redo can make a box anew under its old id, so tests look boxes up here and don't
    // hold on to pointers across a step.
    _jbox *find(const char *id) { return jpatcher_getboxfromid(p, gensym(id)); }
};

} // namespace

TEST_F(Boxes, CreationIsOneNamedStepThatRedoesAtTheFinalPlace)
{
    ASSERT_EQ(make({box_dict(10, 10, 60, "obj-1")}, NEWOBJ_SELECT), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "New Object");
    // The first box asks for the place obj-1 already covers, x 10 to 70, and is moved to 10 + 60 +
    // 3 = 73; the second lies lower and is clear.
    make({box_dict(10, 10, 60, "obj-2"), box_dict(10, 60, 60, "obj-3")}, NEWOBJ_AVOID);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "New Objects");
    ASSERT_NE(find("obj-2"), nullptr);
    double moved = patching_rect(find("obj-2")).x; // cleared obj-1
    EXPECT_DOUBLE_EQ(moved, 73);
    jpatchercontroller_connectobjects(c, find("obj-1"), 0, find("obj-3"), 0, nullptr);

    jpatchercontroller_undo(c); // the cord
    // Takes back both boxes at once, as they were made in one step, and leaves only obj-1.
    jpatchercontroller_undo(c);
    EXPECT_EQ(find("obj-2"), nullptr);
    EXPECT_EQ(boxes(p), 1);
    jpatchercontroller_redo(c);
    ASSERT_NE(find("obj-2"), nullptr);
    // Redo has to use the place found by the avoidance, 73, and not the 10 asked for.
    EXPECT_DOUBLE_EQ(patching_rect(find("obj-2")).x, moved);
    jpatchercontroller_redo(c);
    // The cord must find its ends by id, because obj-3 is by now a new box.
    EXPECT_NE(cord(find("obj-1"), 0, find("obj-3"), 0), nullptr);
    atom none;
    atom_setlong(&none, 0);
    // An atom that holds no object is refused.
    EXPECT_EQ(jpatchercontroller_newobjects_imp(c, nullptr, 0, &none), -1);
}

// A new box 60 wide at x = 100 against boxes already there.
TEST_F(Boxes, CollisionAvoidanceMovesRightUntilClear)
{
    // The boxes already there, and the x where the new one must end. In the chain 100 hits the box
    // ending at 120 and goes to 123; its right edge 183 hits the one at 150, so it goes to 193;
    // 253 hits the one at 210, so it goes to 253. In the last row clearing the box would take 683,
    // a move of 583, and the box keeps its asked place.
    struct Case {
        const char *name;
        std::vector<_rect> others;
        double x;
    } cases[] = {
        {"clear", {{300, 10, 40, 20}}, 100},
        {"overlap at the left edge", {{80, 10, 40, 20}}, 123},
        {"a chain of overlaps", {{80, 10, 40, 20}, {150, 10, 40, 20}, {210, 10, 40, 20}}, 253},
        {"more than 500", {{80, 10, 600, 20}}, 100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<_jbox *> made;
        for (const _rect &r : k.others) {
            made.push_back(box(r.x, r.y, ("other-" + std::to_string(made.size())).c_str()));
            // The helper only places the box; the width that matters for the case is set here.
            jbox_set_rect_for_sym(made.back(), gensym("patching_rect"), &r);
        }
        make({box_dict(100, 10, 60, "new")}, NEWOBJ_AVOID);
        ASSERT_NE(find("new"), nullptr);
        EXPECT_DOUBLE_EQ(patching_rect(find("new")).x, k.x);
        // Removes the case's boxes, since the next row uses the same ids and the same row of the
        // patcher.
        jpatcher_deleteobj(p, find("new"));
        for (_jbox *b : made)
            jpatcher_deleteobj(p, b);
    }
}

TEST_F(Boxes, DeletingBoxesUndoesWithCordsAndOrder)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(20, 100, "obj-2"), *m = box(20, 180, "obj-3");
    _jbox *rest = box(200, 20, "obj-4");
    box(300, 20, "obj-5");
    // Two cords run between boxes to be deleted, and the third comes from one that stays; undo has
    // to restore both kinds.
    jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr);
    jpatchercontroller_connectobjects(c, b, 0, m, 1, nullptr);
    jpatchercontroller_connectobjects(c, rest, 1, b, 1, nullptr);
    const std::vector<std::string> before = box_order(p);
    atom three[3];
    atom_setobj(three, a), atom_setobj(three + 1, b), atom_setobj(three + 2, m);
    ASSERT_EQ(jpatchercontroller_removeobjects(c, 3, three), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Delete Objects");
    EXPECT_EQ(boxes(p), 2);
    // Every cord touches obj-2, so none is left.
    EXPECT_EQ(cords(), 0);

    jpatchercontroller_undo(c);
    // Compares the whole order, so boxes appended at the end and not put back in their old places
    // would fail.
    EXPECT_EQ(box_order(p), before);
    EXPECT_EQ(cords(), 3);
    // The old pointers to the deleted boxes are dead after the undo; rest was never deleted and is
    // still good.
    _jbox *b2 = find("obj-2");
    EXPECT_NE(cord(find("obj-1"), 0, b2, 0), nullptr);
    EXPECT_NE(cord(rest, 1, b2, 1), nullptr);
    // Runs the deletion against boxes that the undo made, which works only if the step finds them
    // by id.
    jpatchercontroller_redo(c);
    EXPECT_EQ(boxes(p), 2);
    jpatchercontroller_undo(c);
    EXPECT_EQ(cords(), 3);
}

TEST_F(Boxes, RedoOfACreationMakesTheBoxWhereTheUndoFoundIt)
{
    make({box_dict(10, 10, 60, "obj-1")}, 0);
    _rect r = {200, 150, 60, 20};
    atom ab;
    atom_setobj(&ab, find("obj-1"));
    // The move is a step of its own, so the creation's undo finds the box back at x = 10, and each
    // redo below restores one of the two.
    jpatchercontroller_setboxrect(c, 1, &ab, gensym("patching_rect"), &r);
    jpatchercontroller_undo(c); // the move
    jpatchercontroller_undo(c); // the creation
    jpatchercontroller_redo(c);
    ASSERT_NE(find("obj-1"), nullptr);
    EXPECT_DOUBLE_EQ(patching_rect(find("obj-1")).x, 10);
    jpatchercontroller_redo(c);
    EXPECT_DOUBLE_EQ(patching_rect(find("obj-1")).x, 200);
}

TEST_F(Boxes, TypingIntoABoxIsOneStepThatKeepsOrReplacesTheBox)
{
    other_class();
    _jbox *src = box(20, 20, "obj-1");
    _dictionary *d = object_dict("ptestobj 1", 20, 100);
    _jbox *t = jpatchercontroller_createobject(c, d, 0);
    object_free(d);
    ASSERT_NE(t, nullptr);
    symbol *id = jbox_get_id(t);
    // Uses the second inlet, which both classes have, so the cord can be kept in either case.
    jpatchercontroller_connectobjects(c, src, 0, t, 1, nullptr);
    // Counted after the setup, whose box and cord made steps of their own.
    const long steps = (long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0);
    struct Case {
        const char *text;
        const char *cls; // the object after: retyped in place, or the box replaced
    } cases[] = {{"ptestobj 7", "ptestobj"}, {"ptestother 5", "ptestother"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        // Looked up again for each row, because the box made above may have been replaced by then.
        _jbox *before = jpatcher_getboxfromid(p, id);
        std::string oldtext = text_of(before);
        atom ab;
        atom_setobj(&ab, before);
        // The edit is opened before the text is entered, and the two calls together must make the
        // single step counted below.
        jpatchercontroller_beginentertext(c, &ab);
        jpatchercontroller_entertext(c, &ab, 0, k.text);
        _jbox *after = jpatcher_getboxfromid(p, id);
        ASSERT_NE(after, nullptr);
        EXPECT_STREQ(object_classname(jbox_get_object(after))->name, k.cls);
        EXPECT_EQ(text_of(after), k.text);
        // The cast holds only for an object of this class, so the row that changes the class skips
        // the check.
        if (object_classname(jbox_get_object(after)) == gensym("ptestobj")) {
            EXPECT_EQ(((ptest::TestObj *)jbox_get_object(after))->variant, EVENTCONTEXT_VARIANT_ENTERTEXT)
                << "typed text is entered inside its event context";
        }
        EXPECT_NE(cord(src, 0, after, 1), nullptr); // both have the inlet
        EXPECT_STREQ(jpatchercontroller_topundoname(c), "Typing");
        EXPECT_EQ((long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0), steps + 1);
        jpatchercontroller_undo(c);
        _jbox *undone = jpatcher_getboxfromid(p, id);
        ASSERT_NE(undone, nullptr);
        EXPECT_EQ(text_of(undone), oldtext);
        EXPECT_STREQ(object_classname(jbox_get_object(undone))->name, "ptestobj");
        EXPECT_NE(cord(src, 0, undone, 1), nullptr);
        jpatchercontroller_redo(c);
        EXPECT_EQ(text_of(jpatcher_getboxfromid(p, id)), k.text);
        // Leaves the first text in place for the next row. Its edit then takes the place of the
        // undone step, so the count is steps + 1 again and doesn't grow.
        jpatchercontroller_undo(c);
    }
}
