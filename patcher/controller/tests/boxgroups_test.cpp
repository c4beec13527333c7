// Box groups through the controller: the steps group edits make, groups
// in removal, replacing and retyping, their saved form, and copy and paste.
// (Group frames and selecting a group in a view are tested with the real
// view, ui/patcherview/tests/boxgroups_view_test.cpp.)
#include "patcher/controller/boxedits.h"
#include "patcher/controller/boxgroupedits.h"
#include "patcher/controller/tests/controllertest.h"
#include "patcher/clipboard/systemclip.h"
#include "patcher/jboxgroup.h"
#include "kernel/data/dicttext.h"

#include <set>
#include <string>
#include <vector>

using namespace ctest;

namespace {

struct Groups : Edit {
    void SetUp() override
    {
        Edit::SetUp();
        // The clipboard belongs to the process and not to the fixture, so its backend and text are
        // reset; otherwise a paste could see what an earlier test copied.
        systemclip_setbackend(nullptr);
        systemclip_puttext("", 0);
    }
    long steps() const { return (long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0); }
    // Keeps the order given. The atoms hold bare pointers, so a list must not be reused after a
    // step that deletes or remakes one of its boxes.
    static std::vector<atom> atoms(std::initializer_list<_jbox *> boxes)
    {
        std::vector<atom> out;
        for (_jbox *b : boxes) {
            atom a;
            atom_setobj(&a, b);
            out.push_back(a);
        }
        return out;
    }
    // Hands back the controller's answer, so tests can check a refusal as well as a success.
    long group(std::initializer_list<_jbox *> boxes)
    {
        std::vector<atom> av = atoms(boxes);
        return jpatchercontroller_jboxgroup_create(c, (long)av.size(), av.data());
    }
    long remove(std::initializer_list<_jbox *> boxes)
    {
        std::vector<atom> av = atoms(boxes);
        return jpatchercontroller_removeobjects(c, (long)av.size(), av.data());
    }
    // The member ids of each group, in list order.
    std::vector<std::set<std::string>> groups() const
    {
        // The outer list keeps the patcher's group order, while the sets drop the order of
        // members; a comparison therefore tests where a group stands but not how its boxes are
        // arranged. The member array is allocated by the call and freed after each group.
        std::vector<std::set<std::string>> out;
        for (long i = 0; i < jboxgroup_count(p); i++) {
            long n = 0;
            atom *av = nullptr;
            jboxgroup_getboxes(jboxgroup_getat(p, i), &n, &av);
            std::set<std::string> ids;
            for (long k = 0; k < n; k++)
                ids.insert(jbox_get_id((_jbox *)av[k].a_w.w_obj)->name);
            sysmem_freeptr(av);
            out.push_back(ids);
        }
        return out;
    }
    // Finds a box by its id, which still works after undo has remade it and older pointers have
    // gone stale.
    _jbox *id(const char *name) const { return jpatcher_getboxfromid(p, gensym(name)); }
};

using Ids = std::vector<std::set<std::string>>;

TEST_F(Groups, GroupingIsOneStepAndOneBoxIsRefused)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2");
    EXPECT_EQ(group({a}), -1);
    // The count is 0 although two boxes exist, so making them with the helper leaves no steps
    // either.
    EXPECT_EQ(steps(), 0) << "a refused group leaves no step";
    ASSERT_EQ(group({a, b}), 0);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}}));
    EXPECT_TRUE(jboxgroup_boxisgrouped(a));
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups(), Ids{});
    // The pointer is still good, as undoing a group only parts the boxes and doesn't remake them.
    EXPECT_FALSE(jboxgroup_boxisgrouped(a));
    jpatchercontroller_redo(c);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}}));
}

TEST_F(Groups, NewBoxGroupGroupsTheBoxesItNamesWithoutAStep)
{
    box(20, 20, "obj-1"), box(120, 20, "obj-2");
    atom ids[3];
    // No box is called obj-9: that name is passed over, and the other two still make a group.
    atom_setsym(ids, gensym("obj-1")), atom_setsym(ids + 1, gensym("obj-9")), atom_setsym(ids + 2, gensym("obj-2"));
    // Sent to the patcher and not to the controller, which is why nothing is recorded.
    object_method_typed(p, gensym("newboxgroup"), 3, ids, nullptr);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}}));
    EXPECT_EQ(steps(), 0);
}

TEST_F(Groups, DeletingMembersLeavesOrDissolvesGroupsAndUndoMakesThemAgain)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2"), *d = box(220, 20, "obj-3");
    _jbox *e = box(20, 120, "obj-4"), *f = box(120, 120, "obj-5");
    ASSERT_EQ(group({a, b, d}), 0);
    ASSERT_EQ(group({e, f}), 0);
    long before = steps();

    // Takes the group from three members to two, still enough for a group.
    ASSERT_EQ(remove({d}), 0);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}, {"obj-4", "obj-5"}})) << "two members stay a group";
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2", "obj-3"}, {"obj-4", "obj-5"}})) << "the box joins its group again";

    // Leaves obj-4 alone, which dissolves the second group; one box can't form a group, as
    // creation also refuses it.
    ASSERT_EQ(remove({id("obj-5")}), 0);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2", "obj-3"}})) << "one member left dissolves the group";
    // Positions count from 0 and indices from 1, so the first group has index 1 and, after the
    // undo, the second has 2.
    EXPECT_EQ(jboxgroup_getindex(jboxgroup_getat(p, 0)), 1) << "the rest are numbered again";
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2", "obj-3"}, {"obj-4", "obj-5"}}));
    EXPECT_EQ(jboxgroup_getindex(jboxgroup_getat(p, 1)), 2);

    // both groups dissolve in one removal: one step
    ASSERT_EQ(remove({id("obj-1"), id("obj-2"), id("obj-4")}), 0);
    // Only one more than at the start, although it is the third removal: the two before were
    // undone, and their steps gave way to this one.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(groups(), Ids{});
    jpatchercontroller_undo(c);
    // Remaking the boxes is not enough here; both dissolved groups have to return from the same
    // single undo.
    EXPECT_EQ(groups().size(), 2u);
    jpatchercontroller_redo(c);
    EXPECT_EQ(groups(), Ids{});
}

TEST_F(Groups, AppendingNeedsExactlyOneGroup)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2"), *d = box(220, 20, "obj-3");
    _jbox *e = box(20, 120, "obj-4"), *f = box(120, 120, "obj-5"), *loose = box(220, 120, "obj-6");
    ASSERT_EQ(group({a, b}), 0);
    ASSERT_EQ(group({e, f}), 0);
    long before = steps();
    // The first row touches two groups, so it is unclear which should grow; the second touches
    // none. Both must be refused.
    struct Case {
        std::vector<atom> boxes;
        long result;
    } cases[] = {{atoms({a, e, loose}), -1}, {atoms({d, loose}), -1}};
    for (Case &k : cases) {
        EXPECT_EQ(jpatchercontroller_jboxgroup_append(c, (long)k.boxes.size(), k.boxes.data()), k.result);
        EXPECT_EQ(steps(), before) << "nothing changed, no step";
    }
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}, {"obj-4", "obj-5"}}));
    // Only a is in a group, so d and loose join that one and its members go from two to four.
    std::vector<atom> one = atoms({a, d, loose});
    ASSERT_EQ(jpatchercontroller_jboxgroup_append(c, 3, one.data()), 0);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2", "obj-3", "obj-6"}, {"obj-4", "obj-5"}}));
    // Takes out just the two boxes that joined; the group and its first members remain.
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-2"}, {"obj-4", "obj-5"}}));
}

TEST_F(Groups, SavedFormAndBothReadFormsWithUnknownIdsSkipped)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2");
    box(220, 20, "obj-3");
    ASSERT_EQ(group({a, b}), 0);
    _dictionary *doc = dictionary_new();
    // The content goes under the key "patcher", so that inner dictionary has to be fetched before
    // its entries can be read.
    jpatcher_appendtodictionary(p, doc);
    object *pd = nullptr;
    dictionary_getdictionary(doc, gensym("patcher"), &pd);
    long n = 0;
    atom *entries = nullptr;
    ASSERT_EQ(dictionary_getatoms((_dictionary *)pd, gensym("boxgroups"), &n, &entries), VEK_ERR_NONE);
    ASSERT_EQ(n, 1);
    ASSERT_TRUE(atomisdictionary(entries));
    long m = 0;
    atom *ids = nullptr;
    dictionary_getatoms((_dictionary *)entries[0].a_w.w_obj, gensym("boxes"), &m, &ids);
    ASSERT_EQ(m, 2);
    EXPECT_STREQ(atom_getsym(ids)->name, "obj-1");
    EXPECT_STREQ(atom_getsym(ids + 1)->name, "obj-2");
    // Frees the inner dictionary and the entries read from it as well, so pd must be fetched anew
    // before it is used again.
    object_free(doc);

    // Removes the only group, so that the second save can show the key being left out.
    jpatchercontroller_undo(c);
    _dictionary *none = dictionary_new();
    jpatcher_appendtodictionary(p, none);
    dictionary_getdictionary(none, gensym("patcher"), &pd);
    EXPECT_FALSE(dictionary_hasentry((_dictionary *)pd, gensym("boxgroups"))) << "no groups, no key";
    object_free(none);

    // Groups are read either as a dictionary with a "boxes" list or as a bare list of ids. Both
    // name obj-9, which doesn't exist, and both must give a group of obj-1 and obj-3.
    const char *forms[] = {
        "{\"boxgroups\": [{\"boxes\": [\"obj-1\", \"obj-9\", \"obj-3\"]}]}",
        "{\"boxgroups\": [[\"obj-1\", \"obj-9\", \"obj-3\"]]}",
    };
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        _dictionary *d = dictionary_fromjson(form);
        ASSERT_NE(d, nullptr);
        jboxgroup_restorefromdictionary(p, d);
        EXPECT_EQ(groups(), (Ids{{"obj-1", "obj-3"}}));
        // Taking obj-1 out leaves one member, so the group dissolves and the next form starts with
        // none.
        jboxgroup_removefromgroup(p, 1, atoms({a}).data(), nullptr, nullptr);
        EXPECT_EQ(groups(), Ids{});
        object_free(d);
    }
}

TEST_F(Groups, CopyTakesOnlyGroupsHeldWholeAndPasteMakesThemInTheStep)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2"), *d = box(220, 20, "obj-3");
    _jbox *e = box(20, 120, "obj-4");
    ASSERT_EQ(group({a, b}), 0);
    ASSERT_EQ(group({d, e}), 0);
    // Holds the first group whole but only half of the second, as obj-4 is left out.
    std::vector<atom> sel = atoms({a, b, d});
    _dictionary *copied = nullptr;
    ASSERT_EQ(jpatchercontroller_copytodictionary(c, 3, sel.data(), &copied), 0);
    long n = 0;
    atom *entries = nullptr;
    ASSERT_EQ(dictionary_getatoms(copied, gensym("boxgroups"), &n, &entries), VEK_ERR_NONE);
    // Only the group of obj-1 and obj-2 is written; saving half a group would name a box the copy
    // lacks.
    EXPECT_EQ(n, 1) << "the group of obj-3 has a member outside the copy";
    object_free(copied);

    ASSERT_EQ(jpatchercontroller_copyboxes(c, 3, sel.data(), 0), 0);
    long before = steps();
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(steps(), before + 1) << "boxes and their group in one step";
    // The two groups already there and the pasted one, which comes last and so is read at position
    // 2.
    ASSERT_EQ(groups().size(), 3u);
    EXPECT_EQ(groups()[2].size(), 2u);
    // The pasted boxes get ids of their own, since the originals are still in the patcher; a group
    // still naming obj-1 would have tied itself to the old box.
    EXPECT_EQ(groups()[2].count("obj-1"), 0u) << "the pasted group holds the pasted boxes";
    // One undo takes away the pasted boxes and their group together, and leaves the first two
    // groups alone.
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups().size(), 2u);
    jpatchercontroller_redo(c);
    EXPECT_EQ(groups().size(), 3u);
}

TEST_F(Groups, GroupPasteMakesOneGroupOfTheNewBoxes)
{
    box(20, 20, "obj-1");
    box(120, 20, "obj-2");
    _dictionary *content = dictionary_new(), *boxes = nullptr;
    std::vector<atom> sel = atoms({id("obj-1"), id("obj-2")});
    // The boxes are copied ungrouped, so the group found after the paste can only come from the
    // "group" wrapper built next.
    ASSERT_EQ(jpatchercontroller_copytodictionary(c, 2, sel.data(), &boxes), 0);
    _dictionary *g = dictionary_new();
    // The wrapper nests as group, then patcher, then the copied boxes.
    dictionary_appenddictionary(g, gensym("patcher"), (object *)boxes);
    dictionary_appenddictionary(content, gensym("group"), (object *)g);
    long before = steps();
    ASSERT_EQ(jpatchercontroller_pastefromdictionary(c, content, 0), 0);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(groups().size(), 1u);
    EXPECT_EQ(groups()[0].count("obj-1"), 0u);
    EXPECT_EQ(groups()[0].size(), 2u);
    jpatchercontroller_undo(c);
    EXPECT_EQ(groups().size(), 0u);
    // Frees the nested dictionaries too, which is why boxes and g are not freed on their own.
    object_free(content);
}

TEST_F(Groups, RetypedAndReplacedBoxesStayInTheirGroup)
{
    _jbox *a = box(20, 20, "obj-1");
    _dictionary *d = dictionary_sprintf("@vekclass newobj @text \"ptestobj 1\" @patching_rect 20 100 60 22 @id obj-2");
    _jbox *t = jpatchercontroller_createobject(c, d, 0);
    object_free(d);
    ASSERT_NE(t, nullptr);
    // Read back from the box and not assumed to be the obj-2 asked for, so the later comparisons
    // hold whichever id it was given.
    symbol *tid = jbox_get_id(t);
    ASSERT_EQ(group({a, t}), 0);
    atom ab;
    atom_setobj(&ab, t);
    jpatchercontroller_beginentertext(c, &ab);
    // The class stays the same and only the argument changes, from 1 to 7; the group must still
    // hold the same two ids.
    jpatchercontroller_entertext(c, &ab, 0, "ptestobj 7");
    ASSERT_EQ(groups().size(), 1u);
    EXPECT_EQ(groups()[0], (std::set<std::string>{"obj-1", tid->name}));
    jpatchercontroller_undo(c);
    ASSERT_EQ(groups().size(), 1u);
    EXPECT_EQ(groups()[0].size(), 2u);

    _dictionary *repl = dictionary_sprintf("@vekclass newobj @text ptestobj @patching_rect 0 0 60 20");
    // A replacement is given in the shape of saved boxes: a "boxes" list whose entries each hold
    // one "box" dictionary.
    _dictionary *record = dictionary_new(), *wrapped = dictionary_new();
    dictionary_appenddictionary(record, gensym("box"), (object *)repl);
    atom r;
    atom_setobj(&r, record);
    dictionary_appendatoms(wrapped, gensym("boxes"), 1, &r);
    atom target;
    // Looked up by id as the earlier undo may have remade boxes.
    atom_setobj(&target, id("obj-1"));
    // The replacement is made inside a transaction opened by the caller, so its edits belong to
    // one step.
    jpatchercontroller_begintransaction(c, "replace");
    jpatchercontroller_replaceboxes(c, wrapped, 1, &target, 0);
    jpatchercontroller_endtransaction(c);
    object_free(wrapped);
    ASSERT_EQ(groups().size(), 1u);
    // The new box takes over the id of the one it replaces, so the group reads the same as before.
    // That alone can't show that anything was replaced, hence the class check after it.
    EXPECT_EQ(groups()[0], (std::set<std::string>{"obj-1", tid->name}));
    EXPECT_STREQ(jbox_get_vekclass(id("obj-1"))->name, "ptestobj");
}

} // namespace
