// The font panel: recent fonts (the last tried per selection, at most 20),
// favourites, the fixed-width copy, applying a choice to targets once, and
// clients that may not become the panel's.
#include "ui/fontpanel/fontpanel.h"

#include "graphics/font.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace {

// The smallest object the panel can edit: two attributes stored at fixed offsets and a counter of
// notices. The object header stays first because a Target pointer is passed wherever an object
// pointer is expected.
struct Target {
    object ob;
    symbol *fontname;
    double fontsize;
    long changed;
};
vekclass *s_target;

void target_fontinfochanged(Target *x) { x->changed++; }

// Registers the class under the attribute names the panel's choices end up in. It has to run
// before any test, as each of them allocates from s_target.
void setup()
{
    s_target = class_new("fptarget", nullptr, nullptr, sizeof(Target), nullptr, 0L);
    class_addattr(s_target, attr_offset_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(Target, fontname)));
    class_addattr(s_target, attr_offset_new("fontsize", VEK_SYM("float64"), 0, nullptr, nullptr, offsetof(Target, fontsize)));
    class_addmethod(s_target, (method)target_fontinfochanged, "fontinfochanged", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_target);
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, setup);

/* The font look-ups' caches go with JUCE's singletons at the end. */
struct JuceSingletons : ::testing::Environment {
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceSingletons);

// Lists the recent names in dictionary order, oldest first. The names are copied into strings, so
// the result stays valid after the key array is freed and after entries are deleted.
std::vector<std::string> recent()
{
    long n = 0;
    symbol **keys = nullptr;
    std::vector<std::string> out;
    _dictionary *d = fontpanel_getrecent(0);
    if (dictionary_getkeys_ordered(d, &n, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < n; i++)
            out.push_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

// The loop walks the copy made by recent(), so deleting entries does not disturb the iteration.
void clear_recent()
{
    for (const std::string &name : recent())
        dictionary_deleteentry(fontpanel_getrecent(0), gensym(name.c_str()));
}

// Makes the given objects the panel's targets without a client (the last argument is null). An
// empty list passes a count of 0 and so clears the targets.
void target(void *panel, std::vector<Target *> targets)
{
    std::vector<atom> av(targets.size());
    for (size_t i = 0; i < targets.size(); i++)
        atom_setobj(&av[i], targets[i]);
    object_method(panel, VEK_SYM("set"), (void *)(t_ptr_int)av.size(), av.data(), nullptr);
}

} // namespace

TEST(FontPanel, TryingFontsOnOneSelectionKeepsTheLastAndTwentyAtMost)
{
    void *panel = fontpanel_getinstance();
    clear_recent();
    Target *a = (Target *)object_alloc(s_target), *b = (Target *)object_alloc(s_target);
    target(panel, {a});
    for (const char *f : {"Alpha", "Beta", "Gamma"})
        fontpanel_addrecent(gensym(f));
    // Alpha and Beta were tried on the same selection, so each was replaced by the next name and a
    // single entry is left.
    EXPECT_EQ(recent(), std::vector<std::string>{"Gamma"});
    target(panel, {b});
    fontpanel_addrecent(gensym("Delta"));
    EXPECT_EQ(recent(), (std::vector<std::string>{"Gamma", "Delta"}));
    fontpanel_addrecent(gensym("Gamma"));
    EXPECT_EQ(recent(), (std::vector<std::string>{"Gamma", "Delta"})) << "a known name keeps its place";
    // Gamma and Delta plus 19 new names make 21, one more than the limit, so Gamma at the front is
    // dropped and Delta becomes the oldest. The last selection before the loop was b, hence the
    // start with a.
    for (int i = 0; i < 19; i++) {
        target(panel, {i % 2 ? b : a}); /* another selection each time */
        fontpanel_addrecent(gensym(("Font" + std::to_string(i)).c_str()));
    }
    std::vector<std::string> list = recent();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "Delta") << "the oldest went";
    EXPECT_EQ(list.back(), "Font18");
    // The targets are cleared before the objects are freed, so the panel, which outlives this
    // test, keeps no pointers to them.
    target(panel, {});
    object_free(a);
    object_free(b);
}

TEST(FontPanel, AChoiceOfTheApplicationReachesEveryTargetAndTellsIt)
{
    void *panel = fontpanel_getinstance();
    Target *a = (Target *)object_alloc(s_target), *b = (Target *)object_alloc(s_target);
    target(panel, {a, b});
    object_attr_setfloat(VEK_SYM("vek")->thing, VEK_SYM("fontpanelfontsize"), 17);
    EXPECT_EQ(a->fontsize, 17);
    EXPECT_EQ(b->fontsize, 17);
    // One choice gives one notice per target, however the value reached it.
    EXPECT_EQ(a->changed, 1);
    target(panel, {});
    object_attr_setfloat(VEK_SYM("vek")->thing, VEK_SYM("fontpanelfontsize"), 9);
    EXPECT_EQ(a->fontsize, 17) << "no targets, no change";
    object_free(a);
    object_free(b);
}

TEST(FontPanel, FavouritesAndTheFixedWidthCopy)
{
    fontpanel_addfavorite(gensym("Lato"));
    fontpanel_addfavorite(gensym("Lato"));
    fontpanel_addfavorite(gensym(""));
    // The second Lato is a duplicate and the empty name is refused, so three calls leave one
    // entry.
    EXPECT_EQ(dictionary_getentrycount(fontpanel_getfavorites()), 1);
    clear_recent();
    // The default fixed-width font is certain to pass the filter, so the copy must hold exactly
    // one entry.
    fontpanel_addrecent(gensym(jfont_get_default_fixedwidth_name()));
    _dictionary *first = fontpanel_getrecent(1);
    // This call ends the life of the first copy, so the entries are counted in the second.
    _dictionary *second = fontpanel_getrecent(1);
    EXPECT_NE(first, fontpanel_getrecent(0));
    EXPECT_EQ(dictionary_getentrycount(second), 1);
    // Arial is proportional, so the default fixed-width name comes back in its place.
    EXPECT_EQ(fontpanel_enforce_fixedwidth(gensym("Arial")), gensym(jfont_get_default_fixedwidth_name()));
}

TEST(FontPanel, OnlyPatcherViewsAndClientWindowsBecomeClients)
{
    void *panel = fontpanel_getinstance();
    Target *plain = (Target *)object_alloc(s_target);
    atom none;
    // Offers an ordinary object as the client, with no targets. It is neither a patcher view nor a
    // client window, and the steps below show that the panel still works afterwards.
    object_method(panel, VEK_SYM("set"), (void *)0, &none, plain);
    Target *t = (Target *)object_alloc(s_target);
    target(panel, {t});
    object_attr_setsym(VEK_SYM("vek")->thing, VEK_SYM("fontpanelfontname"), gensym("Lato"));
    EXPECT_EQ(t->fontname, gensym("Lato")) << "targets set directly still apply";
    target(panel, {});
    object_free(plain);
    object_free(t);
}
