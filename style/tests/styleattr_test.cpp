// Declaring style attributes: legacy aliases and when they are obeyed, and
// the two diagnostics of a box's colours and style.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

using namespace stest;

namespace {

using vektest::S;

// Builds a box class whose styled bordercolor can also be set by the older name frgb. The order
// matters: the attribute is added before it is styled and aliased, and the alias exists before
// setlegacyonly is put on it.
vekclass *alias_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("stylealiasbox", nullptr, nullptr, sizeof(StyleBox), nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_array_new("bordercolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(StyleBox, colors)));
        class_attr_setstyle(k, "bordercolor");
        class_attr_style_alias(k, "bordercolor", "frgb", 1);
        class_attr_addattr_parse(k, "frgb", "setlegacyonly", gensym("long"), 0, "1");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST(StyleAlias, ALegacyOnlyAliasIsIgnoredWhileAModernDocumentLoads)
{
    _jpatcher *p = new_patcher();
    StyleBox *x = (StyleBox *)object_alloc(alias_class());
    // The box is allocated directly and not made in a patcher, so its patcher is filled in by
    // hand.
    x->box.b_patcher = p;
    _dictionary *modern = dictionary_new(), *version = dictionary_new();
    dictionary_appendlong(version, S("modernui"), 1);
    // version becomes part of modern, which is why only modern is freed at the end.
    dictionary_appenddictionary(modern, S("appversion"), (object *)version);
    _dictionary *old = dictionary_new();
    struct {
        _dictionary *loading;
        bool obeyed;
    } cases[] = {{nullptr, true}, {modern, false}, {old, true}};
    double v = 0.1;
    for (auto &c : cases) {
        // The symbol's thing tells the alias which document is loading. It is put back right after
        // the set, so nothing later believes that a load is going on.
        void *was = S("#PD")->thing;
        S("#PD")->thing = c.loading;
        set(x, "frgb", {v, v, v, 1});
        S("#PD")->thing = was;
        // v grows every round, so an ignored set shows as the older value. The first round stores
        // 0.1, the second offers 0.2 and must still read 0.1, and the third is obeyed again.
        EXPECT_EQ(get(x, "bordercolor")[0] == v, c.obeyed) << (c.loading == modern ? "modern" : c.loading ? "old" : "none");
        v += 0.1;
    }
    object_free(modern);
    object_free(old);
    object_free(x);
    free_patcher(p);
}

TEST(StyleDiagnostics, DumpColorsPostsTwoLinesABoxAndDumpStyleLogsTheStyle)
{
    _jpatcher *p = new_patcher();
    _style *s = make_style(p, "dumped", "global");
    put(s, "bgcolor", {1, 0, 0, 1});
    _jbox *b = make_box(p, "dumped");
    // A second box without a style. The message goes to b alone, yet both boxes are listed, two
    // lines each, which makes the four below.
    make_box(p);
    {
        PostCapture posts;
        object_method(b, S("dumpcolors"), S(""));
        std::vector<std::string> lines = posts.texts();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].rfind("stylebox,bgcolor,", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("stylebox,", 0), 0u);
    }
    {
        PostCapture posts;
        object_method(b, S("dumpcolors"), S("../elsewhere.txt"));
        EXPECT_TRUE(posts.contains("dumpcolors: ../elsewhere.txt: not a plain file name; the lines go to the console", 1));
    }
    LogCapture log;
    object_method(b, S("dumpstyle"));
    EXPECT_TRUE(log.contains("style object dumped:"));
    EXPECT_TRUE(log.contains(" parent style global"));
    // The style holds only a bgcolor, so its fontname is listed as inherited.
    EXPECT_TRUE(log.contains(" fontname: <inherited>"));
    free_patcher(p);
}
