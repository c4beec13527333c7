// The named-colour registry: entries with and without an off colour, the
// toolkit conversion, links that carry a changed colour into attributes in
// every patcher, and the categorised label lists.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "graphics/fillsource_juce.h"
#include "style/jcolor.h"

#include <cmath>

using namespace stest;

namespace {

using vektest::S;

// Turns byte components into the 0 to 1 range with full alpha: 255, 128, 0 becomes 1, 0.50196, 0.
_jrgba bytes(int r, int g, int b) { return {r / 255., g / 255., b / 255., 1}; }

} // namespace

TEST(NamedColours, OnAndOffColoursAndTheirAbsence)
{
    // The marker's -1 lies outside the range of a colour, so an output the call didn't write is
    // easy to recognise.
    _jrgba on = {0.1, 0.2, 0.3, 1}, off = {0.9, 0.8, 0.7, 1}, marker = {-1, -1, -1, -1};
    jcolor_new(S("jc_both"), &on, &off, 0, "Both", "Patching", nullptr);
    // An off colour is passed along with JCOLOR_FLAG_NOOFFCOLOR, and the flag wins: the entry
    // behaves as if none had been given.
    jcolor_new(S("jc_single"), &on, &off, JCOLOR_FLAG_NOOFFCOLOR, nullptr, "Vek Window", nullptr);
    _jrgba gon = marker, goff = marker;
    ASSERT_EQ(jcolor_getcolor(S("jc_both"), &gon, &goff), VEK_ERR_NONE);
    EXPECT_EQ(vec(goff), vec(off));
    // The first read has just filled goff, so it has to be marked again before the second can show
    // that nothing is written.
    goff = marker;
    ASSERT_EQ(jcolor_getcolor(S("jc_single"), &gon, &goff), VEK_ERR_NONE);
    EXPECT_EQ(vec(goff), vec(marker));                      // no off colour: untouched
    jcolor_setcolor(S("jc_single"), nullptr, &on);             // an off colour it has not is ignored
    // The category is not stored as given: "Vek Window" was passed in above and "Vek Console"
    // comes back.
    EXPECT_EQ(jcolor_lookup(S("jc_single"))->category, S("Vek Console"));
    EXPECT_EQ(jcolor_getcolor(S("jc_nothing"), &gon, nullptr), VEK_ERR_GENERIC);
    EXPECT_EQ(jcolor_setcolor(S("jc_nothing"), &on, nullptr), VEK_ERR_GENERIC);
    // Looking up by label and by id returns the same entry, not a copy.
    EXPECT_EQ(jcolor_lookup_label(S("Both")), jcolor_lookup(S("jc_both")));
}

TEST(NamedColours, ThemeColourProbesAndTheToolkitConversions)
{
    _jrgba on = bytes(255, 128, 0);
    jcolor_new(S("oncolor"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "On Color", "Vek Theme Colors", "essential");
    _jrgba got;
    ASSERT_EQ(jcolor_getcolor(S("oncolor"), &got, nullptr), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(got.red, 1.0);
    EXPECT_NEAR(got.green, 0.50196, 1e-5);
    EXPECT_DOUBLE_EQ(got.blue, 0.0);
    EXPECT_DOUBLE_EQ(got.alpha, 1.0);

    _jrgba half = {0.5, 1.0, 0.0, 0.5};
    jcolor_new(S("jc_half"), &half, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    // Starts as a different colour, so a call that returned true without writing would be caught.
    juce::Colour c = juce::Colours::red;
    ASSERT_TRUE(jcolor_getjucecolor(S("jc_half"), c));
    // 0.5 times 255 is 127.5. This conversion cuts it to 127 while juce_color_from_jrgba rounds it
    // to 128, so swapping one for the other shifts colours by one step.
    EXPECT_EQ(c.getRed(), 127);    // truncated
    EXPECT_EQ(c.getGreen(), 255);
    EXPECT_EQ(juce_color_from_jrgba(half).getRed(), 128);   // rounded
    juce::Colour keep = juce::Colours::blue;
    // An unknown id returns false and leaves the caller's colour as it was, so a fallback can be
    // put there beforehand.
    EXPECT_FALSE(jcolor_getjucecolor(S("jc_unknown"), keep));
    EXPECT_EQ(keep, juce::Colours::blue);
}

// The two boxes are in different patchers and link different attributes to the same colour, so one
// change has to arrive in both places.
TEST(NamedColours, ALinkedAttributeFollowsEveryChangeInEveryPatcher)
{
    _jrgba first = {0.2, 0.4, 0.6, 1}, second = {0.6, 0.4, 0.2, 1};
    jcolor_new(S("jc_link"), &first, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    _jpatcher *p1 = new_patcher(), *p2 = new_patcher();
    _jbox *a = make_box(p1), *b = make_box(p2);
    jcolor_linkcolor(a, S("jc_link"), S("stripecolor"));
    jcolor_linkcolor(a, S("jc_link"), S("stripecolor"));   // once is enough
    jcolor_linkcolor(b, S("jc_link"), S("bordercolor"));
    // Linking applies the present colour at once, without waiting for the next change.
    EXPECT_EQ(get(a, "stripecolor"), vec(first));
    jcolor_setcolor(S("jc_link"), &second, nullptr);
    EXPECT_EQ(get(a, "stripecolor"), vec(second));
    EXPECT_EQ(get(b, "bordercolor"), vec(second));
    // Only b's link goes. After the next change a shows the first colour again, while b keeps the
    // second, the last one it received.
    jcolor_unlinkcolor_fromdynamic(b, S("jc_link"), S("bordercolor"));
    jcolor_unlinkcolor_fromdynamic(b, S("jc_link"), S("clearcolor"));   // never linked: nothing
    jcolor_setcolor(S("jc_link"), &first, nullptr);
    EXPECT_EQ(get(a, "stripecolor"), vec(first));
    EXPECT_EQ(get(b, "bordercolor"), vec(second));
    // The patchers are freed while a's link is still on, so freeing a box has to remove its
    // listeners from the registry.
    free_patcher(p1);
    free_patcher(p2);
    jcolor_setcolor(S("jc_link"), &second, nullptr);   // the freed boxes' listeners are gone
}

// A label is listed by its category and visibility. Hidden entries and the category "Unused" are
// left out of both lists. The essential list also drops entries without a visibility, such as
// "Alpha", and categories outside the known ones, even when the entry is marked essential.
TEST(NamedColours, CategorisedLabelsKeepWhatTheMenusShow)
{
    _jrgba c = {0, 0, 0, 1};
    struct {
        const char *id, *label, *category, *visibility;
    } entries[] = {
        {"cl_theme", "Zeta Theme", "Vek Theme Colors", "essential"}, {"cl_patch", "Beta", "Patching", "essential"},
        {"cl_tool", "Alpha", "Toolbar", nullptr},                    {"cl_hidden", "Hidden", "Toolbar", "hidden"},
        {"cl_unused", "Gone", "Unused", "essential"},                {"cl_other", "Other", "Other Things", "essential"},
        {"cl_nolabel", nullptr, "Toolbar", "essential"},
    };
    for (auto &e : entries)
        jcolor_new(S(e.id), &c, nullptr, JCOLOR_FLAG_NOOFFCOLOR, e.label, e.category, e.visibility);
    // Returns the keys in their stored order. It also serves on a category's own dictionary, where
    // the keys are labels. The names are copied before the key array is freed.
    auto categories = [](_dictionary *d) {
        std::vector<std::string> out;
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &n, &keys);
        for (long i = 0; i < n; i++)
            out.push_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
        return out;
    };
    // False when the category is missing as well as when only the label is, so the negative checks
    // hold in either case.
    auto has = [](_dictionary *d, const char *category, const char *label) {
        object *sub = nullptr;
        return dictionary_getdictionary(d, gensym(category), &sub) == VEK_ERR_NONE &&
               dictionary_hasentry((_dictionary *)sub, gensym(label));
    };
    // 0 asks for the full list, 1 for the essential one. Other tests' colours may be in the
    // registry too, so the checks look for particular entries and positions and don't compare
    // whole lists.
    _dictionary *full = jcolor_get_categorized_labels(0), *essential = jcolor_get_categorized_labels(1);
    ASSERT_TRUE(full && essential);
    EXPECT_EQ(categories(full).back(), "Vek Theme Colors");
    EXPECT_TRUE(has(full, "Toolbar", "Alpha"));
    EXPECT_FALSE(has(full, "Toolbar", "Hidden"));
    EXPECT_FALSE(has(full, "Unused", "Gone"));
    EXPECT_TRUE(has(full, "Other Things", "Other"));
    EXPECT_TRUE(has(essential, "Patching", "Beta"));
    EXPECT_FALSE(has(essential, "Toolbar", "Alpha"));
    EXPECT_FALSE(has(essential, "Other Things", "Other"));
    const char *ordered[] = {"Alpha"};
    object *toolbar = nullptr;
    dictionary_getdictionary(full, S("Toolbar"), &toolbar);
    EXPECT_EQ(categories((_dictionary *)toolbar).front(), ordered[0]);
    // Both dictionaries were built for the caller, who has to free them.
    object_free(full);
    object_free(essential);
}
