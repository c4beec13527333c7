// The view's selection attributes on the real canvas: "selectedlines" read
// and written (nothing in presentation, no answer in mapping mode) and its
// notification; each component joining or leaving a selection reported
// once, a box being edited refused, and what a change undoes; and the controller's edits that read or make the view's
// selection: a new box goes into the selected cord or below the selected
// box, and undo and redo select what they bring back, also through the
// view's own "undo" command.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "kernel/data/dicttext.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Records the names of the attributes its server reports changed.
struct Heard {
    object ob;
    std::vector<std::string> *names;
    static void *notify(Heard *x, symbol *, symbol *msg, void *, void *data)
    {
        if (msg == gensym("attr_modified") && data)
            x->names->push_back(((symbol *)object_method(data, gensym("getname")))->name);
        return nullptr;
    }
};

vekclass *heard_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("vtestheard", nullptr, nullptr, sizeof(Heard), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Heard::notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class ViewSelectionTest : public ViewTest {
protected:
    void TearDown() override
    {
        if (patcher())
            jpatchercontroller_setpatcherview(controller(), nullptr);
        ViewTest::TearDown();
    }
    _jpatchercontroller *controller() const { return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()); }
    _jpatchline *line(const char *from, long outlet, const char *to, long inlet) const
    {
        return jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed(from), outlet, boxnamed(to), inlet);
    }
    // The view's list attribute, as objects; its result in *err.
    std::vector<void *> attr(const char *name, t_vek_err *err = nullptr)
    {
        long n = 0;
        atom *av = nullptr;
        const t_vek_err e = object_attr_getvalueof(view(), gensym(name), &n, &av);
        if (err)
            *err = e;
        std::vector<void *> out;
        for (long i = 0; i < n && av; i++)
            out.push_back(atom_getobj(av + i));
        sysmem_freeptr(av);
        return out;
    }
    void set(const char *name, const std::vector<void *> &objects)
    {
        std::vector<atom> av(objects.size());
        for (size_t i = 0; i < objects.size(); i++)
            atom_setobj(&av[i], objects[i]);
        object_attr_setvalueof(view(), gensym(name), (long)av.size(), av.data());
    }
    // One new test box (two inlets, two outlets) made through the controller with the flags.
    _jbox *make(const char *id, double x, double y, t_atom_long flags)
    {
        _dictionary *d = dictionary_sprintf("@vekclass vtestbox @id %s @patching_rect %g %g 60 20 @outs 2", id, x, y);
        _dictionary *wrapper = dictionary_new();
        dictionary_appenddictionary(wrapper, gensym("box"), (object *)d);
        atom a;
        atom_setobj(&a, wrapper);
        jpatchercontroller_newobjects(controller(), flags, 1, &a);
        object_free(wrapper);
        return boxnamed(id);
    }
    double y_of(const char *id) const
    {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return r.y;
    }
};

TEST_F(ViewSelectionTest, SelectedLinesIsReadAndWrittenThroughTheCanvasAndReported)
{
    load(document({testbox("obj-1", 20, 20, 60, 20), testbox("obj-2", 20, 100, 60, 20), testbox("obj-3", 20, 180, 60, 20)},
                  {cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)}));
    _jpatchline *a = line("obj-1", 0, "obj-2", 0), *b = line("obj-2", 0, "obj-3", 0);
    ASSERT_TRUE(a && b);
    std::vector<std::string> names;
    Heard *heard = (Heard *)object_alloc(heard_class());
    heard->names = &names;
    object_attach_byptr_register(heard, view(), gensym("nobox"));

    set("selectedlines", {a});
    EXPECT_EQ(attr("selectedlines"), std::vector<void *>{a});
    EXPECT_TRUE(canvas()->getPatchlineComponent((object *)a)->isSelected());

    // exactly the given cords, in their order; a moniker names a cord too
    atom av[2];
    atom_setobj(av, b);
    atom_setobj(av + 1, jpatcher_monikerforobject((_jpatcher *)patcher(), a));
    object_attr_setvalueof(view(), gensym("selectedlines"), 2, av);
    object_free(atom_getobj(av + 1));
    EXPECT_EQ(attr("selectedlines"), (std::vector<void *>{b, a}));

    set("selectedlines", {});
    t_vek_err err = VEK_ERR_GENERIC;
    EXPECT_TRUE(attr("selectedlines", &err).empty());
    EXPECT_EQ(err, VEK_ERR_NONE);
    EXPECT_FALSE(canvas()->getPatchlineComponent((object *)a)->isSelected());

    // the view's service adds cords to the selection, skipping what is no cord of the canvas
    set("selectedlines", {a});
    atom_setobj(av, b);
    atom_setobj(av + 1, boxnamed("obj-1"));
    patcherview_addlinestoselection(view(), 2, av);
    EXPECT_EQ(attr("selectedlines"), (std::vector<void *>{a, b}));
    patcherview_addlinestoselection(view(), 0, av);
    EXPECT_EQ(attr("selectedlines"), (std::vector<void *>{a, b}));

    // a change the canvas makes (a click, the controller) is reported to the view's clients
    names.clear();
    atom_setobj(av, b);
    canvas()->setSelectedLines(1, av);
    EXPECT_EQ(names, std::vector<std::string>{"selectedlines"});

    // mapping mode shows no selection, to the attribute and to the canvas's list
    set("selectedlines", {a});
    set("selectedboxes", {boxnamed("obj-1")});
    ((t_patcherview *)view())->v_ismappingenabled = 1;
    for (const char *name : {"selectedlines", "selectedboxes"}) {
        EXPECT_TRUE(attr(name, &err).empty()) << name;
        EXPECT_NE(err, VEK_ERR_NONE) << name;
    }
    long n = 0;
    atom *list = av;
    EXPECT_EQ(canvas()->getSelectedLines(&n, &list), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
    ((t_patcherview *)view())->v_ismappingenabled = 0;
    EXPECT_EQ(attr("selectedlines"), std::vector<void *>{a});

    // in presentation cords are not selected
    set("selectedlines", {});
    object_attr_setchar(view(), gensym("presentation"), 1);
    pump();
    set("selectedlines", {b});
    EXPECT_TRUE(attr("selectedlines").empty());

    object_detach_byptr(heard, view());
    object_free(heard);
}

// The automatic connection reads the view's selection: a new box goes into
// the one selected cord, or below the one selected box.
TEST_F(ViewSelectionTest, EachComponentJoiningOrLeavingIsReportedOnceAndAnEditedBoxIsRefused)
{
    load(document({testbox("obj-1", 20, 20, 60, 20), testbox("obj-2", 20, 100, 60, 20),
                   box("newobj", "obj-3", 20, 180, 80, 22, "\"text\": \"abc\""), testbox("obj-4", 120, 180, 60, 20)},
                  {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-4", 0)}));
    _jbox *one = boxnamed("obj-1"), *two = boxnamed("obj-2"), *three = boxnamed("obj-3");
    _jpatchline *a = line("obj-1", 0, "obj-2", 0), *b = line("obj-1", 0, "obj-4", 0);
    ASSERT_TRUE(a && b);
    std::vector<std::string> names;
    Heard *heard = (Heard *)object_alloc(heard_class());
    heard->names = &names;
    object_attach_byptr_register(heard, view(), gensym("nobox"));
    auto reported = [&names](const char *name) {
        const long n = (long)std::count(names.begin(), names.end(), name);
        names.clear();
        return n;
    };
    struct Step {
        const char *attribute;
        std::vector<void *> set, after;
        long reports;
        const char *what;
    } steps[] = {
        {"selectedboxes", {one, two}, {one, two}, 2, "two boxes join"},
        {"selectedboxes", {two, one}, {two, one}, 0, "a reorder tells no one"},
        {"selectedboxes", {two}, {two}, 1, "one leaves"},
        {"selectedlines", {a, b}, {a, b}, 2, "two cords join"},
        {"selectedlines", {b}, {b}, 1, "one leaves"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        set(s.attribute, s.set);
        EXPECT_EQ(attr(s.attribute), s.after);
        EXPECT_EQ(reported(s.attribute), s.reports + 1) << "and the attribute's own report";
    }
    EXPECT_TRUE(component("obj-2")->isSelected());
    EXPECT_FALSE(component("obj-1")->isSelected());
    PatchlineComponent *cb = canvas()->getPatchlineComponent((object *)b);
    EXPECT_EQ(cb->getParentComponent()->getIndexOfChildComponent(cb), cb->getParentComponent()->getNumChildComponents() - 1)
        << "a selected cord comes to the front";

    ASSERT_TRUE(component("obj-3")->beginEdit(nullptr));
    set("selectedboxes", {three});
    EXPECT_TRUE(attr("selectedboxes").empty()) << "a box being edited is not selected";
    EXPECT_FALSE(component("obj-3")->isSelected());
    EXPECT_EQ(reported("selectedboxes"), 1 + 1) << "only obj-2 leaving";
    canvas()->endEditBox();

    // a change by message closes the scaling tool
    set("selectedboxes", {one, two});
    canvas()->handleScaleMenu(0);
    ASSERT_NE(canvas()->getScalingTool(), nullptr);
    set("selectedboxes", {one});
    EXPECT_EQ(canvas()->getScalingTool(), nullptr);
    object_detach_byptr(heard, view());
    object_free(heard);
}

TEST_F(ViewSelectionTest, ANewBoxGoesIntoTheSelectedCordOrBelowTheSelectedBox)
{
    load(document({testbox("obj-a", 20, 20, 60, 20, 1, 2), testbox("obj-z", 20, 220, 60, 20, 1, 2)},
                  {cord("obj-a", 1, "obj-z", 1)}));
    jpatchercontroller_setpatcherview(controller(), view());
    set("selectedlines", {line("obj-a", 1, "obj-z", 1)});
    make("obj-n", 20, 60, NEWOBJ_AUTOCONNECT | NEWOBJ_SELECT);
    ASSERT_NE(boxnamed("obj-n"), nullptr);
    EXPECT_EQ(line("obj-a", 1, "obj-z", 1), nullptr);
    EXPECT_NE(line("obj-a", 1, "obj-n", 0), nullptr);
    EXPECT_NE(line("obj-n", 0, "obj-z", 1), nullptr);
    EXPECT_DOUBLE_EQ(y_of("obj-n"), 120) << "evenly spaced between 20 and 220";
    EXPECT_EQ(attr("selectedboxes"), std::vector<void *>{boxnamed("obj-n")});
    EXPECT_TRUE(attr("selectedlines").empty());
    jpatchercontroller_undo(controller());
    EXPECT_EQ(boxnamed("obj-n"), nullptr);
    EXPECT_NE(line("obj-a", 1, "obj-z", 1), nullptr);

    // one selected box: the upper one feeds the lower one
    set("selectedlines", {});
    set("selectedboxes", {boxnamed("obj-z")});
    make("obj-m", 20, 300, NEWOBJ_AUTOCONNECT);
    EXPECT_NE(line("obj-z", 0, "obj-m", 0), nullptr);

    // in mapping mode the view answers no cord, so nothing is inserted
    set("selectedboxes", {});
    set("selectedlines", {line("obj-a", 1, "obj-z", 1)});
    ((t_patcherview *)view())->v_ismappingenabled = 1;
    make("obj-k", 300, 60, NEWOBJ_AUTOCONNECT);
    ((t_patcherview *)view())->v_ismappingenabled = 0;
    EXPECT_NE(line("obj-a", 1, "obj-z", 1), nullptr);
    EXPECT_EQ(line("obj-a", 1, "obj-k", 0), nullptr);
}

// Shift-N with a cord selected: the new, empty object box (one inlet, one
// outlet) goes into the cord as the view inserts it, and the object typed
// into it keeps both cords.
TEST_F(ViewSelectionTest, AnEmptyObjectBoxGoesIntoTheSelectedCordAndKeepsItsCordsWhenTyped)
{
    load(document({box("newobj", "obj-1", 60, 40, 50, 22, "\"text\": \"t b b\""),
                   box("newobj", "obj-2", 60, 240, 50, 22, "\"text\": \"print\"")},
                  {cord("obj-1", 0, "obj-2", 0)}));
    set("selectedlines", {line("obj-1", 0, "obj-2", 0)});
    jpatchercontroller_setautoeditnextbox(controller());
    jpatchercontroller_setpatcherview(controller(), view());
    _dictionary *d = dictionary_sprintf("@patching_position 200 100 @vekclass newobj @orderfront 1 @id obj-3");
    _dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("box"), (object *)d);
    atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_newobjects(controller(), 0xC59, 1, &a);
    jpatchercontroller_setpatcherview(controller(), nullptr);
    object_free(wrapper);
    pump();
    EXPECT_EQ(line("obj-1", 0, "obj-2", 0), nullptr);
    EXPECT_NE(line("obj-1", 0, "obj-3", 0), nullptr);
    EXPECT_NE(line("obj-3", 0, "obj-2", 0), nullptr);
    ASSERT_TRUE(canvas()->beginEditBox((object *)boxnamed("obj-3"), nullptr));
    BoxComponent *c = canvas()->getEditBox();
    c->insertText("+ 1");
    c->getTextfieldComponent()->handleKey(juce::KeyPress(juce::KeyPress::returnKey));
    pump();
    EXPECT_STREQ(object_classname(jbox_get_object(boxnamed("obj-3")))->name, "+");
    EXPECT_NE(line("obj-1", 0, "obj-3", 0), nullptr);
    EXPECT_NE(line("obj-3", 0, "obj-2", 0), nullptr);
}

// Undo and redo empty the view's selection and select what they change:
// the cord a removal took, a moved box, boxes a deletion took; the view's
// "undo" command aims the controller at the view.
TEST_F(ViewSelectionTest, UndoAndRedoSelectWhatTheyBringBack)
{
    load(document({testbox("obj-1", 20, 20, 60, 20), testbox("obj-2", 20, 100, 60, 20), testbox("obj-3", 20, 180, 60, 20)},
                  {cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)}));
    _jpatchercontroller *c = controller();
    atom al;
    atom_setobj(&al, line("obj-1", 0, "obj-2", 0));
    jpatchercontroller_removelines(c, 1, &al);
    set("selectedboxes", {boxnamed("obj-3")});
    jpatchercontroller_setpatcherview(c, view());
    jpatchercontroller_undo(c);
    ASSERT_NE(line("obj-1", 0, "obj-2", 0), nullptr);
    EXPECT_EQ(attr("selectedlines"), std::vector<void *>{line("obj-1", 0, "obj-2", 0)});
    EXPECT_TRUE(attr("selectedboxes").empty());
    EXPECT_TRUE(canvas()->getPatchlineComponent((object *)line("obj-1", 0, "obj-2", 0))->isSelected());

    _rect r = {40, 40, 60, 20};
    atom ab;
    atom_setobj(&ab, boxnamed("obj-1"));
    jpatchercontroller_setboxrect(c, 1, &ab, gensym("patching_rect"), &r);
    jpatchercontroller_undo(c);
    EXPECT_TRUE(attr("selectedlines").empty());
    EXPECT_EQ(attr("selectedboxes"), std::vector<void *>{boxnamed("obj-1")});

    atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setobj(three + i, boxnamed(("obj-" + std::to_string(i + 1)).c_str()));
    jpatchercontroller_removeobjects(c, 3, three);
    jpatchercontroller_undo(c);
    EXPECT_EQ(attr("selectedboxes").size(), 3u) << "the deleted boxes come back selected";
    jpatchercontroller_setpatcherview(c, nullptr);

    // the command the Undo menu item runs: the removal of a cord undone, the cord selected
    atom_setobj(&al, line("obj-2", 0, "obj-3", 0));
    set("selectedboxes", {});
    jpatchercontroller_removelines(c, 1, &al);
    ASSERT_EQ(line("obj-2", 0, "obj-3", 0), nullptr);
    atom result;
    atom_setlong(&result, 0);
    object_method_typed(view(), gensym("undo"), 0, nullptr, &result);
    ASSERT_NE(line("obj-2", 0, "obj-3", 0), nullptr);
    EXPECT_EQ(attr("selectedlines"), std::vector<void *>{line("obj-2", 0, "obj-3", 0)});
    object_method_typed(view(), gensym("redo"), 0, nullptr, &result);
    EXPECT_EQ(line("obj-2", 0, "obj-3", 0), nullptr);
    EXPECT_TRUE(attr("selectedlines").empty());
}

} // namespace
