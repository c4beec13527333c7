// The dictionary view in a patcher view: the rows it shows for keys,
// sub-dictionaries and arrays, "expand" by level and by key path, one
// rebuild for many changes, and what it refuses (unknown names, long path
// parts, nesting past the bound, an array holding its own dictionary); and
// the test window's "read", which replaces the dictionary its next window
// shows, also while one is open.
#include "ui/dictview/dictview.h"

#include "kernel/atom.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "kernel/sysmem.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "ui/patcherview/tests/viewtest.h"

#include <juce_core/juce_core.h>

#include <thread>

using viewtest::box;
using viewtest::document;
using viewtest::pump;

namespace {

// A part matches anywhere inside a posted text, so a test names only the telling words of a
// message and not the whole line.
bool said(const PostCapture &posted, const std::string &part)
{
    for (const std::string &t : posted.texts())
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// Each test gets a patcher with one "dict.view" box. A test builds a dictionary, hands it to
// show(), and compares rows() with the expected text; dicts_ holds what TearDown() has to free.
class DictView : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        dictview_initclass();
        load(document({box("dict.view", "obj-1", 10, 10, 300, 300)}));
        box_ = jbox_get_object(boxnamed("obj-1"));
        ASSERT_NE(box_, nullptr);
    }
    void TearDown() override
    {
        // The view goes first, so the box is no longer showing a dictionary when the loop below
        // frees it.
        ViewTest::TearDown();
        for (_dictionary *d : dicts_)
            object_free(d);
    }
    // Registers d under a new name and shows it.
    symbol *show(_dictionary *d)
    {
        symbol *name = nullptr;
        // Only the dictionary passed in is recorded for freeing. Its sub-dictionaries are not, and
        // one that nothing else owns has to be pushed by the test itself.
        dicts_.push_back(d);
        dictobj_register(d, &name);
        atom a;
        atom_setsym(&a, name);
        typedmess((object *)box_, gensym("dictionary"), 1, &a);
        // The box builds its tree in a pass of the main thread, so the rows can be read only after
        // the pump.
        pump();
        return name;
    }
    std::string rows()
    {
        char *t = dictview_describe(box_, view());
        std::string s = t ? t : "";
        sysmem_freeptr(t);
        return s;
    }
    void expand(const std::vector<atom> &args)
    {
        // typedmess takes atoms it could write to, hence the const_cast; the callers' vectors are
        // temporaries that live until expand() returns.
        typedmess((object *)box_, gensym("expand"), (long)args.size(), const_cast<atom *>(args.data()));
        pump();
    }
    static atom L(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    static atom Y(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    // Builds a dictionary from key and sub-dictionary pairs in the order given, which is also the
    // order of the rows. Calls nest, so a tree can be written as one expression.
    static _dictionary *with(std::initializer_list<std::pair<const char *, _dictionary *>> subs)
    {
        _dictionary *d = dictionary_new();
        for (const auto &s : subs)
            dictionary_appenddictionary(d, gensym(s.first), (object *)s.second);
        return d;
    }
    void *box_ = nullptr;
    std::vector<_dictionary *> dicts_;
};

TEST_F(DictView, KeysBranchesAndExpandByLevel)
{
    _dictionary *d = dictionary_new(), *b = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    dictionary_appendsym(b, gensym("c"), gensym("x"));
    dictionary_appenddictionary(d, gensym("b"), (object *)b);
    show(d);
    // Branches start open, and the keys keep the order they were appended in.
    EXPECT_EQ(rows(), "a: 1\nb +\n\tc: x\n");
    expand({L(0)});
    // A closed branch still lists its children in the description; only its sign changes from "+"
    // to "-".
    EXPECT_EQ(rows(), "a: 1\nb -\n\tc: x\n") << "expand 0 closes b";
    expand({L(1)});
    EXPECT_EQ(rows(), "a: 1\nb +\n\tc: x\n");
}

TEST_F(DictView, ArraysAreOneRowOrABranchWhenTheyHoldObjects)
{
    _dictionary *d = dictionary_new(), *inner = dictionary_new();
    // Three plain numbers give the single row "n: 1 2 3", while the array below holds an object
    // and so becomes a branch.
    atom three[3] = {L(1), L(2), L(3)};
    dictionary_appendatoms(d, gensym("n"), 3, three);
    dictionary_appendlong(inner, gensym("z"), 5);
    atom two[2] = {L(1), {}};
    atom_setobj(two + 1, inner);
    dictionary_appendatomarray(d, gensym("m"), (object *)atomarray_new(2, two));
    show(d);
    dicts_.push_back(inner); // the array does not own it
    // The branch label carries the element count, and its children are labelled by position from
    // 1: the number is "1: 1" and the dictionary is branch "2" with its own key below.
    EXPECT_EQ(rows(), "n: 1 2 3\nm (2) +\n\t1: 1\n\t2 +\n\t\tz: 5\n");
}

TEST_F(DictView, ExpandByKeyPath)
{
    _dictionary *c1 = dictionary_new(), *c2 = dictionary_new();
    dictionary_appendlong(c1, gensym("d"), 1);
    dictionary_appendlong(c2, gensym("e"), 2);
    // The key c occurs twice, under b and at the top level, so a path can be told apart from a
    // bare key.
    _dictionary *d = with({{"b", with({{"c", c1}})}, {"c", c2}});
    show(d);
    expand({L(0)});
    ASSERT_EQ(rows(), "b -\n\tc -\n\t\td: 1\nc -\n\te: 2\n");
    expand({Y("b::c"), L(1)});
    EXPECT_EQ(rows(), "b +\n\tc +\n\t\td: 1\nc -\n\te: 2\n") << "only the c under b, with b";
    // Closes everything again, so that the next result cannot be left over from the path before.
    expand({L(0)});
    // No level follows the key here, and the match is still opened. The search runs depth-first,
    // so the c under b is found before the one at the top level.
    expand({Y("c")});
    EXPECT_EQ(rows(), "b +\n\tc +\n\t\td: 1\nc -\n\te: 2\n") << "the first c anywhere, with its ancestors";

    PostCapture posted;
    // The second part has 600 characters, over the bound of 511, and the message quotes the start
    // of it.
    expand({Y(("b::" + std::string(600, 'k')).c_str()), L(1)});
    EXPECT_TRUE(said(posted, "key-path part longer than 511 bytes: kkkk"));
}

TEST_F(DictView, ManyChangesInOnePassRebuildOnceAndUnknownNamesAreRefused)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    show(d);
    // Taken after show() has pumped, so the rebuild for the first display is already counted.
    const long before = dictview_rebuildcount(box_);
    for (int i = 0; i < 5; i++) {
        dictionary_appendlong(d, gensym("a"), 2 + i);
        object_notify(d, gensym("modified"), nullptr);
    }
    // One more notice comes from another thread. The join makes sure it has arrived before the
    // pump, so six notices wait for the same pass.
    std::thread([d] { object_notify(d, gensym("modified"), nullptr); }).join();
    pump();
    EXPECT_EQ(dictview_rebuildcount(box_), before + 1);
    // The loop's last value is 2 + 4 = 6: the one rebuild reads the dictionary as it stands then,
    // not as it was at the first notice.
    EXPECT_EQ(rows(), "a: 6\n");

    PostCapture posted;
    atom a = Y("nosuchdictionary");
    typedmess((object *)box_, gensym("dictionary"), 1, &a);
    EXPECT_TRUE(said(posted, "no dictionary named nosuchdictionary"));
    pump();
    EXPECT_EQ(rows(), "a: 6\n") << "the shown dictionary stays";
}

TEST_F(DictView, DeepNestingAndAnArrayHoldingItsDictionaryEndTheirBranch)
{
    _dictionary *top = dictionary_new(), *at = top;
    // 1100 levels pass the bound of 1024, so the reader has to stop inside the chain.
    for (int i = 0; i < 1100; i++) {
        _dictionary *next = dictionary_new();
        dictionary_appenddictionary(at, gensym("k"), (object *)next);
        at = next;
    }
    PostCapture posted;
    show(top);
    EXPECT_TRUE(said(posted, "nested deeper than 1024 levels")) << "the branch ends at the bound";

    // The dictionary holds an array whose only element is that same dictionary, a loop that a
    // plain walk would never leave.
    _dictionary *self = dictionary_new();
    atom own;
    atom_setobj(&own, self);
    _atomarray *array = atomarray_new(1, &own);
    dictionary_appendatomarray(self, gensym("loop"), (object *)array);
    show(self);
    EXPECT_TRUE(said(posted, "holds itself"));
    // The element's row is there as a branch, but nothing follows below it: the walk ends where
    // the dictionary comes round again.
    EXPECT_EQ(rows(), "loop (1) +\n\t1 +\n");
    dictionary_chuckentry(self, gensym("loop")); // the loop is not freed twice
    // The array is emptied before it is freed, so it no longer refers to self, which TearDown()
    // frees later.
    atomarray_setatoms(array, 0, nullptr);
    object_free(array);
}

TEST_F(DictView, TheTestWindowReadsAFileIntoTheDictionaryItsNextWindowShows)
{
    juce::TemporaryFile json(".json");
    ASSERT_TRUE(json.getFile().replaceWithText("{\"fruit\": \"pear\", \"count\": 3}"));
    object *w = (object *)object_new_typed(gensym("box"), gensym("dvwindow"), 0, nullptr);
    ASSERT_NE(w, nullptr);
    // the rows the window's dictionary view shows, opening the window first
    auto shown = [&] {
        object_method(w, gensym("dblclick"));
        pump();
        auto *patcher = (_jpatcher *)dvwindow_getpatcher(w);
        void *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
        auto *b = patcher ? (_jbox *)jpatcher_get_firstobject(patcher) : nullptr;
        char *t = b && view ? dictview_describe(jbox_get_object(b), view) : nullptr;
        std::string rows = t ? t : "";
        sysmem_freeptr(t);
        return rows;
    };
    // Frees the patcher, if there is one, and pumps before checking that the box has let go of it.
    // The next shown() then has to open a new window.
    auto close = [&] {
        if (auto *patcher = (_jpatcher *)dvwindow_getpatcher(w))
            object_free(patcher);
        pump();
        EXPECT_EQ(dvwindow_getpatcher(w), nullptr) << "the window forgets its freed patcher";
    };
    const std::string sample = shown();
    // Before any "read" the window shows the built-in sample; one of its rows is enough to
    // recognise it.
    EXPECT_NE(sample.find("height: 45"), std::string::npos) << sample;

    PostCapture posted;
    atom a = Y("no-such-dictionary-file.json");
    typedmess(w, gensym("read"), 1, &a);
    EXPECT_TRUE(said(posted, "no-such-dictionary-file.json: can't find file"));
    a = Y(json.getFile().getFullPathName().toRawUTF8());
    typedmess(w, gensym("read"), 1, &a);
    // The double click comes while the first window is still open, so the rows are the sample's
    // although the file has been read.
    EXPECT_EQ(shown(), sample) << "the open window keeps the dictionary it shows";
    close();
    EXPECT_EQ(shown(), "fruit: pear\ncount: 3\n") << "a text read from the file is a row of its own";
    EXPECT_FALSE(said(posted, "unknown dictionary element type"));
    // The atom still holds the file's path. This read replaces a dictionary that an open window is
    // showing, unlike the first, which replaced the sample.
    typedmess(w, gensym("read"), 1, &a); // again while its window shows the one read before
    pump();
    close();
    EXPECT_EQ(shown(), "fruit: pear\ncount: 3\n");
    close();
    object_free(w);
}

} // namespace
