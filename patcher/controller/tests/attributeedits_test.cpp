// Attribute edits through the controller: colours and flags of boxes as
// undoable steps, patcher attributes, a named global object's attributes
// (no step) and parameter attributes.
#include "patcher/controller/tests/controllertest.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jrgba.h"

#include <cmath>

using namespace ctest;

namespace {

struct Attr : Edit {
    // Wraps an object in an atom, the form in which the controller calls take their targets.
    static atom of(void *o)
    {
        atom a;
        atom_setobj(&a, o);
        return a;
    }
    // Tests compare this with a count taken earlier, because setting up a case can leave steps of
    // its own.
    long steps() const { return (long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0); }
    // Reads an attribute as doubles whatever its stored type, so flags, colours and rectangles
    // compare in one way. The null pointer and zero count ask the getter to allocate the array,
    // which is freed here.
    static std::vector<double> values(void *o, const char *name)
    {
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(o, gensym(name), &n, &av);
        std::vector<double> out;
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return out;
    }
};

TEST_F(Attr, ManyColourChangesInOneStepUndoToTheFirstAndRedoToTheLast)
{
    _jbox *from = box(10, 10, "obj-1"), *to = box(10, 80, "obj-2");
    ASSERT_EQ(drag_cord(from, 0, to, 0), 0);
    _jpatchline *b = cord(from, 0, to, 0);
    _jrgba start = {0.5, 0.5, 0.5, 1};
    atom target = of(b);
    // Gives the cord a known colour before the count is taken, so the undo below has a definite
    // value to return to.
    jpatchercontroller_setcolorattr(c, 1, &target, gensym("patchlinecolor"), -1, &start);
    long before = steps();
    jpatchercontroller_begintransaction(c, "Colour");
    // Red climbs from 0.1 to 1.0 in ten edits of the same attribute, all inside one transaction.
    for (int i = 1; i <= 10; i++) {
        _jrgba colour = {i / 10.0, 0, 0, 1};
        ASSERT_EQ(jpatchercontroller_setcolorattr(c, 1, &target, gensym("patchlinecolor"), -1, &colour), 0);
    }
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(steps(), before + 1);
    jpatchercontroller_undo(c);
    // Undo has to reach the grey from before the transaction; stopping at the value before the
    // last edit would give red 0.9. Redo likewise has to end at 1 and not at the first edit's 0.1.
    EXPECT_EQ(values(b, "patchlinecolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    jpatchercontroller_redo(c);
    EXPECT_EQ(values(b, "patchlinecolor"), (std::vector<double>{1, 0, 0, 1}));
}

TEST_F(Attr, FlagEditsAreOneStepEachAndUndoBack)
{
    // Each row holds the message sent, the attribute it sets, the name its step must carry and the
    // value expected on every box.
    const struct {
        const char *message, *attr, *name;
        double value;
    } cases[] = {
        {"hide", "hidden", "Hide on Lock", 1},
        {"ignoreclick", "ignoreclick", "Ignore Click", 1},
        {"addtopresentation", "presentation", "Add to Presentation", 1},
    };
    _jbox *boxes[3] = {box(10, 10, "obj-1"), box(10, 60, "obj-2"), box(10, 110, "obj-3")};
    atom targets[3] = {of(boxes[0]), of(boxes[1]), of(boxes[2])};
    for (const auto &k : cases) {
        long before = steps();
        // One message carries all three boxes, so the single step counted next covers three
        // changes.
        ASSERT_EQ(object_method_typed(c, gensym(k.message), 3, targets, nullptr), VEK_ERR_NONE);
        EXPECT_EQ(steps(), before + 1) << k.message;
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.name);
        for (_jbox *b : boxes)
            EXPECT_EQ(ptest::getd(b, k.attr), k.value) << k.message;
        jpatchercontroller_undo(c);
        // The undo has to bring all three boxes back to 0, which is also the state the next row
        // starts from.
        for (_jbox *b : boxes)
            EXPECT_EQ(ptest::getd(b, k.attr), 0) << k.message << " undone";
    }
}

TEST_F(Attr, RemovingFromThePresentationUndoesWithItsRectangle)
{
    _jbox *b = box(10, 10, "obj-1");
    atom target = of(b);
    // Set on the box and not through the controller, so the removal is the edit that the undo
    // below takes back.
    object_attr_setlong(b, gensym("presentation"), 1);
    _rect place = {200, 150, 60, 20};
    jbox_set_rect_for_sym(b, gensym("presentation_rect"), &place);
    ASSERT_EQ(object_method_typed(c, gensym("removefrompresentation"), 1, &target, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(ptest::getd(b, "presentation"), 0);
    // Moves the rectangle while the box is out of the presentation. If undo only switched the flag
    // back, the box would return at 0,0; the old place has to come from the step itself.
    _rect moved = {0, 0, 60, 20};
    jbox_set_rect_for_sym(b, gensym("presentation_rect"), &moved);
    jpatchercontroller_undo(c);
    EXPECT_EQ(ptest::getd(b, "presentation"), 1);
    EXPECT_EQ(values(b, "presentation_rect"), (std::vector<double>{200, 150, 60, 20}));
}

TEST_F(Attr, PatcherAttributeTwiceInOneStepUndoesToTheFirstValue)
{
    atom grid[2];
    atom_setfloat(grid, 15), atom_setfloat(grid + 1, 15);
    // The baseline of 15 is set on the patcher and so lies outside the transaction.
    object_attr_setvalueof(p, gensym("gridsize"), 2, grid);
    jpatchercontroller_begintransaction(c, "Grid");
    // Two edits of one attribute in one step: undo must skip the intermediate 20 and land on 15,
    // and redo must end at 30.
    for (double g : {20.0, 30.0}) {
        atom_setfloat(grid, g), atom_setfloat(grid + 1, g);
        ASSERT_EQ(jpatchercontroller_setpatcherattr(c, gensym("gridsize"), 2, grid), 0);
    }
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(values(p, "gridsize"), (std::vector<double>{30, 30}));
    jpatchercontroller_undo(c);
    EXPECT_EQ(values(p, "gridsize"), (std::vector<double>{15, 15}));
    jpatchercontroller_redo(c);
    EXPECT_EQ(values(p, "gridsize"), (std::vector<double>{30, 30}));
}

TEST_F(Attr, GlobalAttributeChangesTheObjectButMakesNoStep)
{
    _jpatcher *other = ptest::new_patcher();
    symbol *name = gensym("clip33_global_patcher");
    // The handler finds its object through the symbol, so binding thing is what makes the name
    // known.
    name->thing = other;
    atom av[5];
    // The list is name, attribute, value count and then that many values, here two.
    atom_setsym(av, name), atom_setsym(av + 1, gensym("gridsize")), atom_setlong(av + 2, 2);
    atom_setfloat(av + 3, 42), atom_setfloat(av + 4, 42);
    EXPECT_EQ(jpatchercontroller_setglobalattr_imp(c, gensym("setglobalattr"), 5, av), 0);
    EXPECT_EQ(values(other, "gridsize"), (std::vector<double>{42, 42}));
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    // The same list with a name that has no object bound to it is refused.
    atom_setsym(av, gensym("clip33_nobody"));
    EXPECT_EQ(jpatchercontroller_setglobalattr_imp(c, gensym("setglobalattr"), 5, av), -1);
    // The symbol outlives the test, so it is unbound before the patcher is freed; otherwise the
    // name would lead to freed memory.
    name->thing = nullptr;
    object_free(other);
}

TEST_F(Attr, MalformedListsChangeNothing)
{
    _jbox *b = box(10, 10, "obj-1");
    atom av[4];
    // The same atoms serve three handlers, cut to 4, 1 and 2 entries, and each has to answer -1.
    atom_setsym(av, gensym("hidden")), atom_setlong(av + 1, -1), atom_setlong(av + 2, 1), atom_setlong(av + 3, 1);
    EXPECT_EQ(jpatchercontroller_setattr_imp(c, gensym("setattr"), 4, av), -1) << "no target";
    EXPECT_EQ(jpatchercontroller_setpatcherattr_imp(c, gensym("setpatcherattr"), 1, av), -1);
    EXPECT_EQ(jpatchercontroller_setparameterattr_imp(c, gensym("setparameterattr"), 2, av), -1);
    // These four differ from the handlers above: sent with no arguments they answer VEK_ERR_NONE.
    for (const char *m : {"adddependency", "setdependency", "removedependency", "restoredependencies"})
        EXPECT_EQ((long)(t_atom_long)object_method_typed(c, gensym(m), 0, nullptr, nullptr), VEK_ERR_NONE) << m;
    // A refused list must leave neither a changed flag nor a step to undo.
    EXPECT_EQ(ptest::getd(b, "hidden"), 0);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
}

TEST_F(Attr, DictionaryOfAttributesSetsEachPrefixedEntry)
{
    _jbox *b = box(10, 10, "obj-1");
    atom target = of(b);
    _dictionary *d = dictionary_new();
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, 5 + i);
    dictionary_appendatoms(d, gensym("rect"), 4, rect);
    // The prefix and each key are joined with an underscore, so "patching" and "rect" set
    // patching_rect.
    ASSERT_EQ(jpatchercontroller_dictionary_setattr(c, gensym("patching"), d, -1, 1, &target), 0);
    EXPECT_EQ(values(b, "patching_rect"), (std::vector<double>{5, 6, 7, 8}));
    // The dictionary stays with the caller, which frees it after the call.
    object_free(d);
}

} // namespace

namespace {

TEST_F(Attr, ParameterEditUndoesThroughItsLongName)
{
    _jbox *b = box(10, 10, "obj-1");
    // The edit below addresses the box by this name, while its step remembers the long name added
    // next.
    jbox_set_varname(b, gensym("knob"));
    atom longname;
    atom_setsym(&longname, gensym("Cutoff"));
    ASSERT_EQ(object_addattr_atoms(b, gensym("parameter_longname"), gensym("symbol"), 0, 1, &longname), VEK_ERR_NONE);
    atom one;
    atom_setlong(&one, 1);
    ASSERT_EQ(jpatchercontroller_setparameterattr(c, gensym("knob"), gensym("hidden"), 1, &one), 0);
    EXPECT_EQ(ptest::getd(b, "hidden"), 1);
    // After the rename "knob" no longer leads to the box, so an undo that looked it up by that
    // name would change nothing.
    jbox_set_varname(b, gensym("renamed"));
    jpatchercontroller_undo(c);
    EXPECT_EQ(ptest::getd(b, "hidden"), 0) << "the undo call found the parameter by its long name";
    // A name that belongs to no box is refused.
    EXPECT_EQ(jpatchercontroller_setparameterattr(c, gensym("nothing"), gensym("hidden"), 1, &one), -1);
}

} // namespace
