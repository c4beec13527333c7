// Saving writes only what differs from the resolved defaults, and loading
// the saved document gives back the same resolved colours.
#include "style/tests/stylefixtures.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "style/jcolor.h"

#include <algorithm>
#include <string>

using namespace stest;

namespace {

// extra is pasted in as it is behind the rectangle, so it must be empty or begin with a comma.
std::string box(const char *id, const std::string &extra)
{
    return std::string("{\"box\": {\"id\": \"") + id + "\", \"vekclass\": \"stylebox\", \"patching_rect\": [10, 10, 50, 20]" +
           extra + "}}";
}

_jpatcher *load(const std::string &json)
{
    return (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
}

// Copies the text out of the handle before freeing it. A save that yields no handle or an empty
// one gives an empty string, which the callers then fail to parse or compare.
std::string save(_jpatcher *p)
{
    t_handle h = nullptr;
    jpatcher_savetohandle(p, &h);
    std::string s = h && *h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return s;
}

// Symbols with the same text are one and the same object, so ids are compared by pointer. Null
// when no box has the id.
_jbox *box_with_id(_jpatcher *p, const char *id)
{
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
        if (jbox_get_id((_jbox *)b) == gensym(id))
            return (_jbox *)b;
    return nullptr;
}

// The saved box record of a box id.
_dictionary *saved_box(_dictionary *doc, const char *id)
{
    // The record found belongs to doc and is not a copy, so it can be used only until doc is
    // freed.
    object *patcher = nullptr;
    dictionary_getdictionary(doc, gensym("patcher"), &patcher);
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms((_dictionary *)patcher, gensym("boxes"), &n, &av);
    for (long i = 0; i < n; i++) {
        object *b = nullptr;
        dictionary_getdictionary((_dictionary *)av[i].a_w.w_obj, gensym("box"), &b);
        symbol *bid = nullptr;
        // Every element of "boxes" wraps its record in an object with the one key "box", so the id
        // is looked for one level further down.
        if (b && dictionary_getsym((_dictionary *)b, gensym("id"), &bid) == VEK_ERR_NONE && bid == gensym(id))
            return (_dictionary *)b;
    }
    return nullptr;
}

} // namespace

// Three boxes cover the cases: obj-1 has a colour of its own, obj-2 has none, and obj-3 has one
// written out that equals the default. Only the first may show up in the saved text.
TEST(StyleSave, OnlyOwnValuesAreWrittenAndLoadingRestoresTheResolvedColours)
{
    std::vector<double> inherited = vec(style_defaultcolor_get(0)->rgba);
    // std::to_string writes six decimals, so a default of 1/3 would come back as 0.333333. The box
    // must still count as inheriting when its colour is equal to that precision.
    std::string doc = "{\"patcher\": {\"boxes\": [" + box("obj-1", ", \"bgcolor\": [0.1, 0.2, 0.3, 1.0]") + ", " +
                      box("obj-2", "") + ", " +
                      box("obj-3", ", \"bgcolor\": [" + std::to_string(inherited[0]) + ", " +
                                       std::to_string(inherited[1]) + ", " + std::to_string(inherited[2]) + ", 1.0]") +
                      "], \"lines\": []}}";
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(get(box_with_id(p, "obj-1"), "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_TRUE(object_attr_getinherited(box_with_id(p, "obj-3"), gensym("bgcolor")));   // equal: stays inherited

    std::string saved = save(p);
    _dictionary *d = dictionary_fromjson(saved.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(saved_box(d, "obj-1"), gensym("bgcolor")));
    // For obj-3 this covers the bgcolor that was in the loaded text: being equal to the default,
    // it is dropped on saving.
    for (const char *id : {"obj-2", "obj-3"})
        for (const char *name : kColors)
            EXPECT_FALSE(dictionary_hasentry(saved_box(d, id), gensym(name))) << id << " " << name;
    EXPECT_FALSE(dictionary_hasentry(saved_box(d, "obj-2"), gensym("fontsize")));
    object_free(d);

    _jpatcher *again = load(saved);
    ASSERT_NE(again, nullptr);
    // Compares what the two patchers resolve and not what they store, so colours left out of the
    // file must come back the same by inheritance.
    for (const char *id : {"obj-1", "obj-2", "obj-3"})
        for (const char *name : kColors)
            EXPECT_EQ(get(box_with_id(again, id), name), get(box_with_id(p, id), name)) << id << " " << name;
    free_patcher(again);
    free_patcher(p);
}

// The same rule for "newobj", a class this test doesn't set up itself: a box loaded without
// colours takes the default background, and after one colour is set, that one alone of the three
// checked here is saved.
TEST(StyleSave, ObjectBoxesInheritTheirColoursAndSaveNone)
{
    std::string doc = "{\"patcher\": {\"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", "
                      "\"text\": \"t b\", \"patching_rect\": [10, 10, 50, 22]}}], \"lines\": []}}";
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    _jbox *b = box_with_id(p, "obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(object_attr_getinherited(b, gensym("bgcolor")));
    EXPECT_EQ(get(b, "bgcolor"), vec(style_defaultcolor_get(0)->rgba));
    set(b, "bgcolor", {0.5, 0.5, 0.5, 1});
    // The text is parsed after the change, so bgcolor must now be there, while color and
    // textcolor, which were not touched, must stay out.
    _dictionary *d = dictionary_fromjson(save(p).c_str());
    EXPECT_TRUE(dictionary_hasentry(saved_box(d, "obj-1"), gensym("bgcolor")));
    EXPECT_FALSE(dictionary_hasentry(saved_box(d, "obj-1"), gensym("color")));
    EXPECT_FALSE(dictionary_hasentry(saved_box(d, "obj-1"), gensym("textcolor")));
    object_free(d);
    free_patcher(p);
}

// The box is loaded without a font and must answer the patcher's. On saving, the size has to stay
// with the patcher and must not be copied into the box, or the box would no longer follow a later
// change.
TEST(StyleSave, APatchersFontReachesItsBoxesAndIsSavedAgain)
{
    std::string doc = "{\"patcher\": {\"default_fontsize\": 18.0, \"default_fontname\": \"Lato\", \"boxes\": [" +
                      box("obj-1", "") + "], \"lines\": []}}";
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    _jbox *b = box_with_id(p, "obj-1");
    EXPECT_EQ(get(b, "fontsize"), (std::vector<double>{18}));
    EXPECT_EQ(object_attr_getsym(b, gensym("fontname")), gensym("Lato"));
    _dictionary *d = dictionary_fromjson(save(p).c_str());
    object *patcher = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &patcher);
    double size = 0;
    dictionary_getfloat((_dictionary *)patcher, gensym("default_fontsize"), &size);
    EXPECT_DOUBLE_EQ(size, 18);
    EXPECT_FALSE(dictionary_hasentry(saved_box(d, "obj-1"), gensym("fontsize")));
    object_free(d);
    free_patcher(p);
}

// "look" names "base" as its parent although "base" comes later in the list, so loading can't
// depend on parents standing first. The second style has a value for "newobj" alone and an empty
// parent, and "multi" appears as both 0 and 1.
TEST(StyleSave, APatchersStylesRoundTripByteForByte)
{
    std::string styles = R"("styles": [{"name": "look", "default": {"bgcolor": [0.1, 0.2, 0.3, 1.0], "fontsize": [13.0]},)"
                         R"( "parentstyle": "base", "multi": 0}, {"name": "base", "newobj": {"textcolor": [1.0, 0.0, 0.0, 1.0]},)"
                         R"( "parentstyle": "", "multi": 1}])";
    std::string doc = "{\"patcher\": {\"style\": \"base\", \"boxes\": [" + box("obj-1", ", \"style\": \"look\"") +
                      "], \"lines\": [], " + styles + "}}";
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    // The box names "look" while the patcher names "base", so the colour must come from the box's
    // own style.
    EXPECT_EQ(get(box_with_id(p, "obj-1"), "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    long sn = 0;
    atom *sv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(p, gensym("style"), &sn, &sv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getsym(sv), gensym("base")) << "the patcher's style is the document's";
    sysmem_freeptr(sv);
    setsym(p, "style", "look");
    EXPECT_NE(save(p).find("\"style\" : \"look\""), std::string::npos) << save(p);
    // Put back to the style of the document before the text for the round trip is taken.
    setsym(p, "style", "base");
    std::string saved = save(p);
    _dictionary *d = dictionary_fromjson(saved.c_str());
    object *pd = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &pd);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms((_dictionary *)pd, gensym("styles"), &n, &av), VEK_ERR_NONE) << saved;
    // Both styles must be in the text; a save that dropped them would still agree with its own
    // second save below.
    EXPECT_EQ(n, 2);
    object_free(d);
    _jpatcher *again = load(saved);
    ASSERT_NE(again, nullptr);
    // The first save is compared with a save of what was loaded from it, not with the hand-written
    // document, whose spacing and key order may differ.
    EXPECT_EQ(save(again), saved);
    free_patcher(again);
    free_patcher(p);
}

// Writes the patcher's colours to a dictionary and reads them into a second patcher. "bgcolor"
// goes out as "default_bgcolor" and has to find its way back, while "accentcolor" keeps its name.
TEST(StyleSave, APatchersOwnColoursAreWrittenUnderTheirDocumentKeys)
{
    _jpatcher *p = new_patcher();
    set(p, "bgcolor", {0.1, 0.2, 0.3, 1});
    set(p, "accentcolor", {0.4, 0.5, 0.6, 1});
    set(p, "selectioncolor", vec(style_defaultcolor_get(4)->rgba));   // the inherited value: not own
    _dictionary *d = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(p, d);
    struct row {
        const char *key;
        bool present;
    } rows[] = {{"default_bgcolor", true}, {"accentcolor", true}, {"selectioncolor", false}, {"color", false}};
    // The key "color" was not set at all and "selectioncolor" was set to its inherited value; for
    // the file both are the same case and leave no entry.
    for (const row &r : rows)
        EXPECT_EQ(dictionary_hasentry(d, gensym(r.key)) != 0, r.present) << r.key;
    EXPECT_FALSE(dictionary_hasentry(d, gensym("bgfillcolor_type")));

    _jpatcher *q = new_patcher();
    jpatcher_stylecolors_fromdictionary(q, d);
    EXPECT_EQ(get(q, "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(get(q, "accentcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1}));
    // As no entry was written, the second patcher has nothing to set here and goes on inheriting.
    EXPECT_TRUE(object_attr_getinherited(q, gensym("selectioncolor")));
    object_free(d);
    free_patcher(q);
    free_patcher(p);
}

// Takes the default colours before and after a theme with three entries and compares the two. The
// theme gives two gradient colours but no angle, proportion or plain fill colour, so those have to
// be filled in.
TEST(ThemeColours, ATakenThemeChangesOnlyTheColoursItHasAndFillsItsGradientDefaults)
{
    _dictionary *before = dictionary_new();
    style_defaultcolors_appendtodictionary(before);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(before, &n, &keys);
    // There may be more keys than table colours, because the parts of the fill are written too.
    // The loop below therefore checks just the first ones, which must follow the table.
    ASSERT_GE(n, style_defaultcolor_count());
    for (long i = 0; i < style_defaultcolor_count(); i++)
        EXPECT_STREQ(keys[i]->name, style_defaultcolor_get(i)->name) << "table order";
    dictionary_freekeys(before, n, keys);
    EXPECT_TRUE(dictionary_hasentry(before, gensym("bgfillcolor_color1")));
    EXPECT_FALSE(dictionary_hasentry(before, gensym("bgfillcolor_dynamiccolor")));

    // Taken before the theme is applied and compared by pointer afterwards. An earlier test may
    // have left such an entry, so the check is that nothing changed, not that nothing is there.
    _jcolor *untouched = jcolor_lookup(gensym("theme_textcolor"));
    _dictionary *theme = dictionary_fromjson(
        R"({"accentcolor": [0.9, 0.1, 0.1, 1.0], "bgfillcolor_color1": [0, 0, 0, 1], "bgfillcolor_color2": [1, 1, 1, 1]})");
    style_defaultcolors_fromdictionary(theme);
    _dictionary *after = dictionary_new();
    style_defaultcolors_appendtodictionary(after);
    // Reads straight from the dictionary's own atoms, so nothing is freed here, unlike in get(),
    // which receives an array of its own.
    auto atoms = [](_dictionary *d, const char *key) {
        long c = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, gensym(key), &c, &av);
        std::vector<double> out;
        for (long i = 0; i < c; i++)
            out.push_back(atom_getfloat(av + i));
        return out;
    };
    EXPECT_EQ(atoms(after, "accentcolor"), (std::vector<double>{0.9, 0.1, 0.1, 1}));
    EXPECT_EQ(atoms(after, "textcolor"), atoms(before, "textcolor")) << "a colour the theme lacks stays";
    // None of these three keys is in the theme: 270 and 0.39 are the filled-in angle and
    // proportion, and the plain colour is white, like the theme's second gradient colour.
    EXPECT_EQ(atoms(after, "bgfillcolor_angle"), std::vector<double>{270});
    EXPECT_EQ(atoms(after, "bgfillcolor_proportion"), std::vector<double>{0.39});
    EXPECT_EQ(atoms(after, "bgfillcolor_color"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_TRUE(jcolor_lookup(gensym("theme_accentcolor")));
    EXPECT_EQ(jcolor_lookup(gensym("theme_textcolor")), untouched) << "no entry for a colour the theme lacks";
    // The theme changed the defaults for the whole process, so they are reset before the next test
    // reads them.
    style_resetdefault();
    for (_dictionary *d : {before, theme, after})
        object_free(d);
}

// Two boxes, one font change and one colour change must give exactly two messages.
TEST(StyleSave, APatchersFontChangeIsSentToEveryBoxThatAnswersIt)
{
    _jpatcher *p = new_patcher();
    _jbox *a = make_box(p), *b = make_box(p);
    // Drops whatever was recorded by earlier tests or while these boxes were made, so that only
    // the two changes below count.
    fontchanges().clear();
    set(p, "fontsize", {17});
    set(p, "accentcolor", {0.2, 0.2, 0.2, 1});
    std::vector<std::pair<void *, symbol *>> expected = {{a, gensym("fontsize")}, {b, gensym("fontsize")}}, seen = fontchanges();
    // The order in which the boxes are told is left open, so both lists are sorted before they are
    // compared. Duplicates survive the sorting, so a box that was told twice would fail the test.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected) << "each box once; a colour change sends none";
    free_patcher(p);
}
