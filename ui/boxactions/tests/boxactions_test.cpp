// Drops onto boxes through the drag-receiving mix-in with a box as its
// receiver, as the canvas hands a drag over a box to it: the drop role a
// box announces, the actions it offers for names and colours, the message
// boxes it connects (one undoable step), and the object box's transform
// "Changed Attributes to Arguments".
#include "ui/boxactions/boxactions.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/drag/DragRecipient.h"
#include "ui/drag/jdrag.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Holds plain pointers to the box and the view and frees neither, so both must outlive the
// recipient.
class BoxRecipient : public DragRecipient {
public:
    BoxRecipient(_jbox *box, object *view) : box_(box), view_(view) {}
    object *getDragReceiver() override { return (object *)box_; }
    object *getDragReference() override { return view_; }

private:
    _jbox *box_;
    object *view_;
};

// The description string is what identifies the drag to the recipient. There is no source
// component, and the position defaults to (5, 5).
juce::DragAndDropTarget::SourceDetails details(const char *description, int x = 5, int y = 5)
{
    return {juce::var(juce::String(description)), nullptr, {x, y}};
}

// Reads the droprole attribute into strings in its own order, so the comparisons below check order
// as well as content. Every atom is taken to be a symbol.
std::vector<std::string> roles(_jbox *b)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<std::string> out;
    object_attr_getvalueof(b, gensym("droprole"), &ac, &av);
    for (long i = 0; i < ac; i++)
        out.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    return out;
}

/* A drag of named items of one role ("attribute", "message"). */
t_jdrag *named_drag(const char *role, std::vector<const char *> names)
{
    // The drag is shared, and starting a new one forgets the old items without freeing them. Pass
    // the previous drag to free_items before building the next.
    t_jdrag *d = jdrag_new();
    for (const char *n : names) {
        // The items are separate objects owned by the test, which is why free_items exists.
        object *item = (object *)object_new(gensym("nobox"), gensym("filedrag"));
        object_attr_setsym(item, gensym("dragrole"), gensym(role));
        object_method(item, gensym("setname"), gensym(n));
        jdrag_addsource(d, item);
    }
    return d;
}

void free_items(t_jdrag *d)
{
    // The items are freed while the drag still lists them, because the list is the way to reach
    // them. Resetting the drag first would lose them, and not resetting it afterwards would leave
    // it with dangling pointers.
    for (long i = 0; i < jdrag_itemcount(d); i++)
        object_free(jdrag_getobject(d, i));
    jdrag_new(); // the shared drag forgets them
}

// Walks the patcher's own chain of boxes, so the result is in patcher order and is empty for a
// patcher without boxes.
std::vector<_jbox *> boxes_of(object *p)
{
    std::vector<_jbox *> out;
    for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)p); b; b = (_jbox *)jbox_get_nextobject(b))
        out.push_back(b);
    return out;
}

// A box without a text field, or with a null text, yields an empty string.
std::string text_of(_jbox *b)
{
    void *tf = jbox_get_textfield(b);
    const char *t = tf ? (const char *)object_method(tf, gensym("getptr")) : nullptr;
    return t ? t : "";
}

/* Stand-ins for the patcher's own drop actions: a message box of the
 * dragged name, the way they are asked for. */
std::vector<std::string> s_asked;
bool s_make = true;
// The call is recorded before anything is made, so it shows up in s_asked even when s_make is
// false. The item index travels inside the pointer argument and is cast back to an integer.
void *asked(const char *which, t_jdrag *drag, void *index, object *view)
{
    s_asked.push_back(which);
    const char *name = jdrag_getitemstring(drag, (long)(t_ptr_int)index, 0, 0);
    return s_make ? jdrag_createmessage(drag, view, gensym(name), 0, nullptr, (long)(t_ptr_int)index) : nullptr;
}
// The recorded string is the name of the box's offered action, not the name under which SetUp adds
// the function to the patcher class. The table of cases compares against these strings.
void *patcher_attrui(object *, t_jdrag *d, void *i, object *v) { return asked("drag_attr_connectmessage", d, i, v); }
void *patcher_message(object *, t_jdrag *d, void *i, object *v) { return asked("drag_connectmessage", d, i, v); }

/* "zvl.gl.probe": a box class of the drawing family's name with its
 * rotation, bounds, a name and a long text. */
struct probe {
    // The object header has to be the first member, because the library treats a pointer to the
    // struct as a pointer to an object.
    object ob;
    double rotate[4], rotatexyz[3], quat[4], bounds[2];
    // Current lengths of the four arrays above; each array attribute is declared with the offset
    // of its length and the offset of its data.
    long nrotate, nrotatexyz, nquat, nbounds;
    char boundcalc;
    symbol *name, *big;
};
vekclass *s_probe;
void *probe_new(symbol *, long argc, atom *argv)
{
    auto *x = (probe *)object_alloc(s_probe);
    if (x) {
        // Defaults are set before attr_args_process, so attributes typed in the box can overwrite
        // them. Both symbols start as the empty symbol rather than null, which the transform then
        // leaves out.
        x->name = x->big = gensym("");
        x->nrotate = x->nquat = 4, x->nrotatexyz = 3, x->nbounds = 2;
        attr_args_process(x, (short)argc, argv);
    }
    return x;
}
void probe_register()
{
    // The class pointer is static and outlives a single test, so a second call must not register
    // the class again.
    if (s_probe)
        return;
    s_probe = class_new("zvl.gl.probe", (method)probe_new, nullptr, sizeof(probe), nullptr, ATOM_GIMME, 0);
    // The count offset comes before the data offset; swapping them would make the attribute read
    // its length from the values.
    class_addattr(s_probe, attr_offset_array_new("rotate", gensym("float64"), 4, 0, nullptr, nullptr, offsetof(probe, nrotate), offsetof(probe, rotate)));
    class_addattr(s_probe, attr_offset_array_new("rotatexyz", gensym("float64"), 3, 0, nullptr, nullptr, offsetof(probe, nrotatexyz), offsetof(probe, rotatexyz)));
    class_addattr(s_probe, attr_offset_array_new("quat", gensym("float64"), 4, 0, nullptr, nullptr, offsetof(probe, nquat), offsetof(probe, quat)));
    class_addattr(s_probe, attr_offset_array_new("bounds", gensym("float64"), 2, 0, nullptr, nullptr, offsetof(probe, nbounds), offsetof(probe, bounds)));
    class_addattr(s_probe, attr_offset_new("boundcalc", gensym("char"), 0, nullptr, nullptr, offsetof(probe, boundcalc)));
    class_addattr(s_probe, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(probe, name)));
    class_addattr(s_probe, attr_offset_new("big", gensym("symbol"), 0, nullptr, nullptr, offsetof(probe, big)));
    // Registered as a "box" class so that an object box whose text begins with "zvl.gl.probe" can
    // create it.
    class_register(gensym("box"), s_probe);
}

// Runs the transform through the box by message name, the same way for each test, and returns the
// new text. It gives an empty string when no dictionary comes back.
std::string transformed(_jbox *b)
{
    // Starts as null because the transform leaves the pointer alone when it returns early.
    _dictionary *d = nullptr;
    object_method(b, gensym("transform_changedattrs"), nullptr, &d);
    std::string text;
    if (d) {
        const char *t = nullptr;
        symbol *cls = nullptr;
        dictionary_getstring(d, gensym("text"), &t);
        dictionary_getsym(d, gensym("vekclass"), &cls);
        EXPECT_EQ(cls, gensym("newobj"));
        // The text is copied before the dictionary is freed, since t is not valid beyond that.
        text = t ? t : "";
        object_free(d);
    }
    return text;
}

class BoxDrops : public ViewTest {
protected:
    void SetUp() override
    {
        vekclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
        ASSERT_NE(c, nullptr);
        class_addmethod(c, (method)patcher_attrui, "drag_attr_attrui", ATOM_CANT, 0);
        class_addmethod(c, (method)patcher_message, "drag_message", ATOM_CANT, 0);
    }
    _jpatchercontroller *controller() const { return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()); }
    void TearDown() override
    {
        // The shared drag is reset before the base class tears down, so that it does not keep
        // pointers to boxes of a patcher that is going away.
        jdrag_new();
        ViewTest::TearDown();
    }
};

// The role is computed from the box's lock state at each reading: unlocked gives "box" followed by
// the unlocked roles, locked gives the locked roles without "box".
TEST_F(BoxDrops, TheDropRoleIsBoxAndTheUnlockedRolesUnlockedAndTheLockedRolesAlone)
{
    load(document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    ASSERT_NE(b, nullptr);
    object *o = (object *)jbox_get_object(b);
    // The roles are added to the object inside the box, while roles() reads them from the box.
    // "file text" is parsed into two atoms and so yields two entries.
    object_addattr(o, attribute_new_parse("droprole_unlocked", gensym("atom"), 0, "file text"));
    object_addattr(o, attribute_new_parse("droprole_locked", gensym("atom"), 0, "audiofile"));
    EXPECT_EQ(roles(b), (std::vector<std::string>{"box", "file", "text"}));
    object_attr_setchar(patcher(), gensym("locked"), 1);
    EXPECT_EQ(roles(b), (std::vector<std::string>{"audiofile"}));
    object_attr_setchar(patcher(), gensym("locked"), 0);
    // Being derived, droprole is hidden and cannot be set by the user.
    EXPECT_TRUE(object_attr_getinvisible(b, gensym("droprole")));
    EXPECT_FALSE(object_attr_usercanset(b, gensym("droprole")));
}

// All dragged names have to belong to the same target. The object is tried with popup and the box
// with patching_rect; popup together with presentation fails because neither has both.
TEST_F(BoxDrops, ANameOffersAConnectedMessageBoxForAnAttributeOfTheObjectOrTheBoxOrAMethod)
{
    load(document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    ASSERT_NE(b, nullptr);
    BoxRecipient r(b, view());
    struct Case {
        const char *role;
        std::vector<const char *> names;
        bool accepted;
        const char *action;
    } cases[] = {
        {"attribute", {"popup"}, true, "drag_attr_connectmessage"},          // the object's
        {"attribute", {"patching_rect"}, true, "drag_attr_connectmessage"},  // only the box's
        {"message", {"patching_rect", "presentation"}, true, "drag_attr_connectmessage"},
        {"attribute", {"popup", "presentation"}, false, nullptr},            // neither has both
        {"attribute", {"bang"}, true, "drag_connectmessage"},                // a method of the object
        {"attribute", {"nosuchname"}, false, nullptr},
        {"attribute", {"popup", "nosuchname"}, false, nullptr},
        {"file", {"popup"}, false, nullptr},                                 // not a name drag
    };
    for (const Case &c : cases) {
        t_jdrag *d = named_drag(c.role, c.names);
        // Asking for interest also fills the drag's list of actions, which is why the count is
        // checked right after: one when accepted, none when refused.
        EXPECT_EQ(r.isInterestedInDragSource(details(jdrag_tostring(d))), c.accepted) << c.names[0];
        EXPECT_EQ(jdrag_actioncount(d), c.accepted ? 1 : 0) << c.names[0];
        if (c.accepted) {
            // the drop asks the patcher for the box the offered action makes
            s_asked.clear();
            r.itemDropped(details(jdrag_tostring(d)));
            EXPECT_EQ(s_asked, std::vector<std::string>{c.action}) << c.names[0];
        }
        free_items(d);
    }
}

// The new box takes the x of the target and a y 40 less: a target at (100, 100) gives (100, 60).
TEST_F(BoxDrops, TheNewMessageBoxSitsFortyPixelsAboveConnectedInOneStepAndNoBoxConnectsNothing)
{
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    BoxRecipient r(b, view());
    t_jdrag *d = named_drag("attribute", {"patching_rect"});
    ASSERT_TRUE(r.isInterestedInDragSource(details(jdrag_tostring(d))));
    r.itemDropped(details(jdrag_tostring(d)));
    std::vector<_jbox *> all = boxes_of(patcher());
    ASSERT_EQ(all.size(), 2u);
    // The order of the two boxes is not assumed; whichever is not the target is the new one.
    _jbox *made = all[0] == b ? all[1] : all[0];
    _rect rr;
    jbox_get_patching_rect(made, &rr);
    EXPECT_DOUBLE_EQ(rr.x, 100);
    EXPECT_DOUBLE_EQ(rr.y, 60);
    // The line runs from the first outlet of the message box to the first inlet of the target.
    EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), made, 0, b, 0), nullptr);
    // The drop has to clear the highlight itself, as no exit call is made here.
    EXPECT_EQ(b->b_draghover, 0);
    // A single undo takes away both the box and its line, leaving the target.
    jpatchercontroller_undo(controller());
    EXPECT_EQ(boxes_of(patcher()).size(), 1u);
    // with whole-number coordinates the position is rounded, halves away from zero
    object_attr_setchar(patcher(), gensym("integercoordinates"), 1);
    // Rounding works on the final position: x 100.5 becomes 101, and y 100.5 less 40 is 60.5 and
    // becomes 61.
    const _rect half = {100.5, 100.5, 60, 22};
    jbox_set_patching_rect(b, &half);
    // jdrag_createmessage is called directly here, without a drop, so the drag has to be told
    // which box it is placed against.
    jdrag_setboxlocation(d, b);
    _jbox *whole = jdrag_createmessage(d, view(), gensym("x"), 0, nullptr, 0);
    ASSERT_NE(whole, nullptr);
    jbox_get_patching_rect(whole, &rr);
    EXPECT_DOUBLE_EQ(rr.x, 101);
    EXPECT_DOUBLE_EQ(rr.y, 61);
    jpatchercontroller_undo(controller());
    // a patcher action that makes no box: nothing connected, no step left open
    s_make = false;
    ASSERT_TRUE(r.isInterestedInDragSource(details(jdrag_tostring(d))));
    r.itemDropped(details(jdrag_tostring(d)));
    s_make = true;
    EXPECT_EQ(boxes_of(patcher()).size(), 1u);
    // A step left open would swallow later edits into the same undo, so the drop has to close it
    // even when it made nothing.
    EXPECT_EQ(jpatchercontroller_insidetransaction(controller()), 0);
    free_items(d);
}

// The highlight is a flag on the box itself, set by entering and cleared by leaving without a
// drop.
TEST_F(BoxDrops, EnteringHighlightsTheBoxAndLeavingClearsIt)
{
    load(document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    BoxRecipient r(b, view());
    t_jdrag *d = named_drag("attribute", {"popup"});
    const auto s = details(jdrag_tostring(d));
    ASSERT_TRUE(r.isInterestedInDragSource(s));
    r.itemDragEnter(s);
    EXPECT_EQ(b->b_draghover, 1);
    r.itemDragExit(s);
    EXPECT_EQ(b->b_draghover, 0);
    free_items(d);
}

TEST_F(BoxDrops, AColourLabelledBgcolorSetsItOnAPlainDropUndoablyAndAnUnlabelledOneOpensTheMenu)
{
    load(document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    BoxRecipient r(b, view());
    _jrgba before{};
    // Kept to compare with after the undo, so the test does not depend on what the default colour
    // is.
    object_attr_getjrgba(b, gensym("bgcolor"), &before);
    const char *labelled = jdrag_color_tostring(gensym("bgcolor"), 0, nullptr, 0, 0.2, 0.4, 0.6, 1.0);
    t_jdrag *d = jdrag_fromstring(labelled);
    ASSERT_TRUE(r.isInterestedInDragSource(details(labelled)));
    EXPECT_GE(jdrag_actioncount(d), 1);
    // A label that names an attribute of the box lets a plain drop act at once; forcemenu stays 0.
    EXPECT_EQ(object_attr_getchar(d, gensym("forcemenu")), 0);
    r.itemDropped(details(labelled));
    _jrgba c{};
    object_attr_getjrgba(b, gensym("bgcolor"), &c);
    EXPECT_DOUBLE_EQ(c.red, 0.2);
    EXPECT_DOUBLE_EQ(c.green, 0.4);
    EXPECT_DOUBLE_EQ(c.blue, 0.6);
    // The colour change is one undo step, which brings back the values read before the drop.
    jpatchercontroller_undo(controller());
    object_attr_getjrgba(b, gensym("bgcolor"), &c);
    EXPECT_DOUBLE_EQ(c.red, before.red);
    EXPECT_DOUBLE_EQ(c.blue, before.blue);

    const char *plain = jdrag_color_tostring(nullptr, 0, nullptr, 0, 1, 0, 0, 1);
    d = jdrag_fromstring(plain);
    ASSERT_TRUE(r.isInterestedInDragSource(details(plain)));
    // Without a label the target attribute is unknown, so the menu is forced. This drag is checked
    // but not dropped.
    EXPECT_EQ(object_attr_getchar(d, gensym("forcemenu")), 1);
    EXPECT_GE(jdrag_actioncount(d), 2) << "every visible colour attribute of the box";
}

// Drops two files with the connect action and expects a message box for each, both tied to the
// target and both removed by one undo.
TEST_F(BoxDrops, TwoItemsConnectTwoMessageBoxesAboveTheBoxMovedClearInOneUndoStep)
{
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"print\"")}));
    _jbox *b = boxnamed("obj-1");
    BoxRecipient r(b, view());
    t_jdrag *d = named_drag("file", {"one.txt", "two.txt"});
    jdrag_box_add(d, b, gensym("read"));
    ASSERT_EQ(jdrag_actioncount(d), 2); // read into the box, or connect a message box
    // The two offered actions are set aside before connect is added, since the drop below is meant
    // to run connect and not read the files into the box.
    void *kept = jdrag_stashactions(d);
    jdrag_unstashactions(d, kept, 0);
    jdrag_add(d, (object *)b, gensym("drag_jbox_connect"), "Connect", gensym("read"));
    r.itemDropped(details(jdrag_tostring(d), 10, 10));
    std::vector<_jbox *> all = boxes_of(patcher());
    ASSERT_EQ(all.size(), 3u);
    std::vector<std::string> texts;
    std::vector<_rect> rects;
    // Texts and rectangles are gathered in the same pass, so equal indexes in the two lists belong
    // to the same box.
    for (_jbox *m : all)
        if (m != b) {
            texts.push_back(text_of(m));
            _rect rr;
            jbox_get_patching_rect(m, &rr);
            rects.push_back(rr);
            EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), m, 0, b, 0), nullptr) << text_of(m);
        }
    // Each text is the message given to the action, "read", followed by the item's name, in the
    // order of the items.
    EXPECT_EQ(texts, (std::vector<std::string>{"read one.txt", "read two.txt"}));
    EXPECT_DOUBLE_EQ(rects[0].y, 60);
    EXPECT_DOUBLE_EQ(rects[0].x, 100);
    EXPECT_DOUBLE_EQ(rects[1].y, 60);
    // Both boxes sit at y 60, 40 above the target, so the second has to start at or beyond the
    // right edge of the first to avoid covering it.
    EXPECT_GE(rects[1].x, rects[0].x + rects[0].width) << "moved clear of the first";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(boxes_of(patcher()).size(), 1u);
    free_items(d);
}

// Covers the two ways an attribute qualifies, typed in the text and changed later, and then the
// enabling method in an ordinary and in a "zepo" patcher.
TEST_F(BoxDrops, ChangedAttributesBecomeArgumentsAndZepoPatchersDisableIt)
{
    load(document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"print a @popup 1\""),
                   box("newobj", "obj-2", 40, 120, 60, 22, "\"text\": \"print b\"")}));
    _jbox *one = boxnamed("obj-1"), *two = boxnamed("obj-2");
    object_attr_setlong(jbox_get_object(one), gensym("popup"), 0); // typed, changed back: still written
    object_attr_setlong(jbox_get_object(two), gensym("popup"), 1); // changed after it was made
    // The first text has two blanks because the one typed before "@" is kept. The second has no
    // "@", so its whole text is kept and a single blank is added.
    EXPECT_EQ(transformed(one), "print a  @popup 0");
    EXPECT_EQ(transformed(two), "print b @popup 1");
    // Starts at a value the method does not give, so an answer left unwritten would fail the
    // check.
    char enabled = -1;
    object_method(one, gensym("transform_changedattrs_enable"), nullptr, &enabled);
    EXPECT_EQ(enabled, 1);
    object_attr_setsym(patcher(), gensym("classnamespace"), gensym("zepo"));
    object_method(one, gensym("transform_changedattrs_enable"), nullptr, &enabled);
    EXPECT_EQ(enabled, 0);
    // the transform is on the object box's menu under its label
    symbol *label = nullptr;
    // The class keeps its transforms in a table inside its extra data, keyed by transform name
    // with the menu label as the value.
    _hashtab *extra = class_extra_get(object_class(one), 0), *transforms = nullptr;
    ASSERT_TRUE(extra && hashtab_lookup(extra, gensym("transforms"), (void **)&transforms) == VEK_ERR_NONE);
    hashtab_lookupsym(transforms, gensym("transform_changedattrs"), &label);
    EXPECT_EQ(label, gensym("Changed Attributes to Arguments"));
}

// Typed rotate and quat collapse into rotatexyz, bounds and boundcalc vanish although typed or
// changed, and the empty name is not written.
TEST_F(BoxDrops, TheTransformLeavesOutEmptySymbolsBoundsAndAllRotationsButOneAndStaysInItsText)
{
    // The class has to exist before the document is loaded, because loading creates the object
    // from the box text.
    probe_register();
    load(document({box("newobj", "obj-1", 40, 60, 60, 22,
                       "\"text\": \"zvl.gl.probe @rotate 90 0 0 1 @quat 0 0 0 1 @bounds 1 2\"")}));
    _jbox *b = boxnamed("obj-1");
    ASSERT_NE(b, nullptr);
    object *o = (object *)jbox_get_object(b);
    object_attr_setchar(o, gensym("boundcalc"), 1);
    object_attr_setsym(o, gensym("name"), gensym(""));
    // The zeros are the probe's own rotatexyz field. Its three rotation fields are independent, so
    // the typed 90 degrees do not show up in it.
    EXPECT_EQ(transformed(b), "zvl.gl.probe  @rotatexyz 0. 0. 0.");
    // an argument that does not fit the 2048-byte text is left out
    object_attr_setsym(o, gensym("name"), gensym("n"));
    // 2100 characters exceed the limit on their own, so this entry cannot fit whatever stands
    // before it. name is declared ahead of big in the class and is expected to be written before
    // the loop stops.
    object_attr_setsym(o, gensym("big"), gensym(std::string(2100, 'b').c_str()));
    const std::string t = transformed(b);
    // 2047 characters plus the terminating zero fill the 2048 bytes.
    EXPECT_LE(t.size(), 2047u);
    EXPECT_EQ(t.find("@big"), std::string::npos);
    EXPECT_NE(t.find("@name n"), std::string::npos);
}

} // namespace
