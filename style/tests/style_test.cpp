// The resolution of style attributes through the chain box -> style ->
// parent styles -> patcher -> style override -> global style, the setter
// that keeps equal values inherited, style assignment, and parent chains
// that would loop.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"
#include "tests/support/posts.h"

#include <cmath>

using namespace stest;

namespace {

using vektest::S;

// Gives a test a fresh patcher p holding one box b. TearDown frees p whatever the outcome, so the
// tests don't free b, and they free by hand just what they made outside p.
struct StyleChain : ::testing::Test {
    _jpatcher *p = nullptr;
    _jbox *b = nullptr;
    void SetUp() override
    {
        p = new_patcher();
        b = make_box(p);
    }
    void TearDown() override { free_patcher(p); }
};

} // namespace

TEST_F(StyleChain, EachLevelAnswersUntilANearerOneHoldsAValue)
{
    // Entry 0 supplies the expected value below. The name is asserted first, because a reordered
    // table would otherwise make the comparison check some other colour.
    const style_defaultcolor *global = style_defaultcolor_get(0);
    ASSERT_STREQ(global->name, "bgcolor");
    EXPECT_EQ(get(b, "bgcolor"), vec(global->rgba));

    // Nearest last: override, patcher, parent style, style, the box itself.
    _style *over = style_new(S("over"));
    // The override, both styles and the box's style name are in place before any of them holds a
    // bgcolor. From then on only a value changes the answer, not the arrival of a level.
    object_obex_store(p, S("styleoverride"), over);
    _style *s0 = make_style(p, "s0");
    // s1 names s0 as its parent and the box names only s1, so a value in s0 can reach the box by
    // no way but through s1.
    _style *s1 = make_style(p, "s1", "s0");
    setsym(b, "style", "s1");
    // One row per level: give writes the value straight into that level. The greys all differ, so
    // a wrong answer shows which level spoke.
    struct level {
        const char *what;
        std::function<void(std::vector<double>)> give;
        std::vector<double> value;
    } levels[] = {
        {"override", [&](std::vector<double> v) { put(over, "bgcolor", v); }, {0.1, 0.1, 0.1, 1}},
        {"patcher", [&](std::vector<double> v) { set(p, "bgcolor", v); }, {0.2, 0.2, 0.2, 1}},
        {"parent style", [&](std::vector<double> v) { put(s0, "bgcolor", v); }, {0.3, 0.3, 0.3, 1}},
        {"style", [&](std::vector<double> v) { put(s1, "bgcolor", v); }, {0.4, 0.4, 0.4, 1}},
        {"box", [&](std::vector<double> v) { set(b, "bgcolor", v); }, {0.5, 0.5, 0.5, 1}},
    };
    // Values from earlier rounds are left in place, so a round shows that its level wins over all
    // the farther ones. In the third round the override holds 0.1, the patcher 0.2 and s0 0.3, and
    // the box must read 0.3.
    for (const level &l : levels) {
        l.give(l.value);
        EXPECT_EQ(get(b, "bgcolor"), l.value) << l.what;
    }
    // The patcher's own colour is read by its own boxes only through the chain.
    EXPECT_EQ(get(p, "bgcolor"), levels[1].value);
    // The last round gave the box its own 0.5, which differs from the 0.4 it would inherit from
    // s1.
    EXPECT_FALSE(object_attr_getinherited(b, S("bgcolor")));
}

TEST_F(StyleChain, AValueEqualToTheInheritedOneStaysInherited)
{
    // Taken from the chain at run time, not written as a literal, so the set that follows compares
    // equal whatever the global colour is.
    std::vector<double> inherited = get(b, "bgcolor");
    set(b, "bgcolor", inherited);
    EXPECT_TRUE(object_attr_getinherited(b, S("bgcolor")));
    set(b, "bgcolor", {0, 0, 1, 1});
    // Blue differs from the inherited colour, so this set must store an own value, unlike the one
    // before it.
    EXPECT_FALSE(object_attr_getinherited(b, S("bgcolor")));
    EXPECT_EQ(get(b, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    // Letting it inherit again shows the chain's value, not the field.
    object_attr_setinherited(b, S("bgcolor"), 1, 0);
    EXPECT_EQ(get(b, "bgcolor"), inherited);
}

TEST_F(StyleChain, AMappedAttributeReadsItsStyleEntryWhileItInherits)
{
    _style *s = make_style(p, "mapped");
    // The box's "color" is mapped to the style entry "accentcolor". The red stored under "color"
    // is a decoy: a read that looked the attribute up by its own name would return it.
    put(s, "accentcolor", {0.25, 0.5, 0.75, 1});
    put(s, "color", {1, 0, 0, 1});
    setsym(b, "style", "mapped");
    EXPECT_EQ(get(b, "color"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    set(b, "color", {0.25, 0.5, 0.75, 1});   // the mapped entry's value: still inherited
    EXPECT_TRUE(object_attr_getinherited(b, S("color")));
    // The reverse direction: from the name of a style entry to the box attribute that reads it. A
    // name without a mapping comes back unchanged, as bgcolor does.
    EXPECT_EQ(object_attr_attrname_forstylemap(b, S("accentcolor")), S("color"));
    EXPECT_EQ(object_attr_attrname_forstylemap(b, S("bgcolor")), S("bgcolor"));
    set(b, "color", {0, 1, 0, 1});
    EXPECT_EQ(get(b, "color"), (std::vector<double>{0, 1, 0, 1}));
}

TEST_F(StyleChain, AKeptCustomGetterAnswersTheOwnValueOnly)
{
    _style *s = make_style(p, "el");
    put(s, "elementcolor", {0.1, 0.2, 0.3, 0.4});
    setsym(b, "style", "el");
    // While the value is inherited, the box's custom getter must stay out of the way. If it ran
    // here, 0.1 would come back as 0.2.
    EXPECT_EQ(get(b, "elementcolor"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    set(b, "elementcolor", {0.25, 0.25, 0.25, 0.5});
    EXPECT_EQ(get(b, "elementcolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));   // the getter doubles
}

// A multi style keeps its values by class. Both rounds store the same grey under a different class
// key, and the box, a stylebox, must see only the one stored under its own class.
TEST_F(StyleChain, AMultiStyleAnswersOnlyTheClassesItHoldsValuesFor)
{
    struct {
        const char *classkey;
        bool answers;
    } cases[] = {{"stylebox", true}, {"newobj", false}};
    for (auto &c : cases) {
        _style *s = make_style(p, c.classkey);
        // Set before the value is stored, so that the class key passed to style_setvalueof names
        // the class the value is for.
        s->multi = 1;
        atom av[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(av + i, 0.5);
        style_setvalueof(s, S("bgcolor"), S(c.classkey), 4, av);
        // The value was written without going through an attribute setter, so the flag that
        // bgcolor is the style's own value is set here as a separate step.
        inheritab_setflag(s, S("bgcolor"), INHERITAB_OWNVALUE, 1, 0);
        setsym(b, "style", c.classkey);
        // Compares two truth values. For newobj the test asks only that the box does not read the
        // 0.5 grey; which colour it gets instead is left open.
        EXPECT_EQ(get(b, "bgcolor") == (std::vector<double>{0.5, 0.5, 0.5, 0.5}), c.answers) << c.classkey;
    }
}

TEST_F(StyleChain, NamingAStyleClearsOwnValuesOnlyWhenTheStyleExists)
{
    set(b, "bgcolor", {0, 0, 1, 1});
    set(b, "fontsize", {20});
    {
        // The inner scope limits the capture to the messages of this one assignment.
        PostCapture posts;
        setsym(b, "style", "nosuchstyle");
        EXPECT_TRUE(posts.contains("style nosuchstyle: no such style; the object keeps its own values", 2));
    }
    // The unknown name is still stored on the box, although no style answers to it and the own
    // values stay.
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("nosuchstyle"));
    EXPECT_FALSE(object_attr_getinherited(b, S("bgcolor")));
    // The new style holds no values. The assignment alone therefore has to drop the box's blue and
    // its font size.
    make_style(p, "known");
    setsym(b, "style", "known");
    EXPECT_TRUE(object_attr_getinherited(b, S("bgcolor")));
    EXPECT_TRUE(object_attr_getinherited(b, S("fontsize")));
    // The own 20 is gone and "known" has nothing to say about fontsize, so 12 comes from farther
    // along the chain.
    EXPECT_EQ(get(b, "fontsize"), (std::vector<double>{12}));
}

// A box makes its inheritance record only when it first needs one; before
// and after, every answer is what a box with an empty record gives.
TEST_F(StyleChain, ABoxAnswersTheSameBeforeAndAfterItsRecordIsMade)
{
    // A second box, so that b can serve as the yardstick for what the new one answers.
    _jbox *fresh = make_box(p);
    void *held = nullptr;
    // A failed lookup means that no record is stored yet. This is an assertion that ends the test,
    // since everything below is about a box that starts without one.
    ASSERT_NE(object_obex_lookup(fresh, S("inheritab"), &held), VEK_ERR_NONE) << "made before it was needed";
    void *items[] = {b, fresh};
    _objectlist *both = (_objectlist *)objectlist_new(2, items);
    EXPECT_TRUE(object_hasstyle(fresh));
    EXPECT_EQ(objectlist_allhavestyle(both), 1);
    // Asking whether a colour is inherited must work without a record, and a box that has set
    // nothing inherits them all.
    for (const char *name : kColors)
        EXPECT_TRUE(object_attr_getinherited(fresh, S(name))) << name;
    // letting a value inherit that already does changes nothing
    object_attr_setinherited(fresh, S("bgcolor"), 1, 0);
    EXPECT_TRUE(object_attr_getinherited(fresh, S("bgcolor")));

    // reads follow the chain while the record is made late, and later changes are seen
    std::vector<double> global = get(b, "bgcolor");
    EXPECT_EQ(get(fresh, "bgcolor"), global);
    set(p, "bgcolor", {0.2, 0.3, 0.4, 1});
    // From here on the source of the answer keeps moving: the patcher's value, then the style's
    // 0.6, then the box's own red, then the style again. Any value remembered from an earlier read
    // would show up as a mismatch.
    EXPECT_EQ(get(fresh, "bgcolor"), (std::vector<double>{0.2, 0.3, 0.4, 1}));
    _style *s = make_style(p, "late");
    put(s, "bgcolor", {0.6, 0.6, 0.6, 1});
    setsym(fresh, "style", "late");
    EXPECT_EQ(get(fresh, "bgcolor"), (std::vector<double>{0.6, 0.6, 0.6, 1}));
    set(fresh, "bgcolor", {1, 0, 0, 1});
    EXPECT_FALSE(object_attr_getinherited(fresh, S("bgcolor")));
    EXPECT_EQ(get(fresh, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    object_attr_setinherited(fresh, S("bgcolor"), 1, 0);
    // With the red dropped, the style's grey returns and not the patcher's colour, because the
    // style is nearer to the box.
    EXPECT_EQ(get(fresh, "bgcolor"), (std::vector<double>{0.6, 0.6, 0.6, 1}));
    EXPECT_TRUE(object_hasstyle(fresh));
    objectlist_free(both);
}

TEST_F(StyleChain, AParentChainThatComesBackIsRefusedAndNeverLoops)
{
    _style *a = make_style(p, "a"), *c = make_style(p, "c", "a");
    PostCapture posts;
    // Two kinds of loop are refused: a style as its own parent, and a style whose parent already
    // descends from it. c has a as its parent, so giving a the parent c would close the circle.
    EXPECT_NE(style_setparent(a, S("a")), VEK_ERR_NONE);
    EXPECT_NE(style_setparent(a, S("c")), VEK_ERR_NONE);
    EXPECT_TRUE(posts.contains("style a: parent style c leads back to it; parent not set", 1));
    EXPECT_EQ(a->parentstyle, S(""));
    // A loop made behind the setter's back (a table changed under it) ends the
    // walk at the patcher.
    a->parentstyle = S("c");
    // Held by c alone. Reading it through a shows that the walk still visits c once before it
    // notices the loop.
    put(c, "stripecolor", {0, 0, 0, 0});
    setsym(b, "style", "a");
    set(p, "bgcolor", {0.7, 0.7, 0.7, 1});
    // Neither a nor c holds a bgcolor. The walk goes a, c, sees a again and stops, and the
    // patcher's 0.7 answers.
    EXPECT_EQ(get(b, "bgcolor"), (std::vector<double>{0.7, 0.7, 0.7, 1}));
    EXPECT_EQ(get(b, "stripecolor"), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(StyleChain, BadColoursAreReportedAndLeaveTheValue)
{
    set(b, "bgcolor", {0.1, 0.2, 0.3, 1});
    // The four ways to be wrong: too few numbers, too many, one above 1 and one below 0.
    struct {
        std::vector<double> value;
    } cases[] = {{{0.5, 0.5}}, {{0.1, 0.2, 0.3, 0.4, 0.5}}, {{0.5, 1.5, 0.5, 1}}, {{-0.1, 0.5, 0.5, 1}}};
    std::vector<double> fill = get(b, "bgfillcolor_color");
    for (auto &c : cases)
        for (const char *attr : {"bgcolor", "bgfillcolor"}) {
            // A new capture for each attribute and value, so that an earlier message can't stand
            // in for one that was not posted.
            PostCapture posts;
            set(b, attr, c.value);
            EXPECT_TRUE(posts.contains(std::string(attr) + ": a colour is 3 or 4 numbers from 0 to 1; the value is ignored", 1));
        }
    EXPECT_EQ(get(b, "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    // The fill is checked through its colour part, read before the bad sets, since a refused set
    // must not change part of it.
    EXPECT_EQ(get(b, "bgfillcolor_color"), fill);
}

TEST_F(StyleChain, AStyleOfAnotherPatcherIsNotSeen)
{
    _jpatcher *other = new_patcher();
    _style *s = make_style(other, "theirs");
    put(s, "bgcolor", {1, 0, 0, 1});
    setsym(b, "style", "theirs");
    // The lookup starts from the box here and from the patcher in the next check. The style
    // exists, but a search that starts at b must not find it.
    EXPECT_EQ(style_lookup(b, S("theirs")), nullptr);
    EXPECT_EQ(style_lookup(other, S("theirs")), s);
    // style_getnames hands over an array that the caller frees with sysmem_freeptr; the symbols in
    // it are not freed.
    long n = 0;
    symbol **names = nullptr;
    style_getnames(other, &n, &names);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(names[0], S("theirs"));
    sysmem_freeptr(names);
    EXPECT_NE(get(b, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    free_patcher(other);
}

namespace {
// Records the names of the attributes a box reports as modified. It doesn't own the vector behind
// heard, which has to outlive the listener. The object header comes first so that the pointer can
// be used as an object.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};
void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    // For attr_modified, data is the attribute object, from which the name is taken. Other
    // messages, and notices without an attribute, are ignored.
    if (msg == gensym("attr_modified") && data)
        x->heard->push_back(attr_getname(data)->name);
    return nullptr;
}
Listener *listen_to(void *box, std::vector<std::string> *heard)
{
    // The static initializer builds and registers the class on the first call; later calls reuse
    // it.
    static vekclass *c = [] {
        vekclass *k = class_new("stylelistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Listener *x = (Listener *)object_alloc(c);
    // Set before attaching, so that a notice arriving at once already finds the vector.
    x->heard = heard;
    object_attach_byptr_register(x, box, gensym("nobox"));
    return x;
}
} // namespace

TEST_F(StyleChain, AChangedStyleTellsTheBoxesThatInheritThroughIt)
{
    _style *base = make_style(p, "base");
    make_style(p, "derived", "base");
    // Four relations to base: named directly, reached through derived, named directly but with an
    // own bgcolor, and not named at all. The arrays below keep this order.
    _jbox *direct = b, *through = make_box(p, "derived"), *own = make_box(p, "base"), *other = make_box(p);
    setsym(direct, "style", "base");
    set(own, "bgcolor", {0, 0, 0, 1});
    std::vector<std::string> heard[4];
    _jbox *boxes[4] = {direct, through, own, other};
    Listener *listeners[4];
    // Attached after the styles and the own colour are set, so the preparation is not heard.
    for (int i = 0; i < 4; i++)
        listeners[i] = listen_to(boxes[i], &heard[i]);
    set(base, "bgcolor", {0.9, 0.8, 0.7, 1});   // through the style's own setter
    set(base, "accentcolor", {0.1, 0.2, 0.3, 1});
    // Whole lists are compared, so order and repeats count too: one notice per change, under the
    // name of the box's attribute and not of the style's entry.
    EXPECT_EQ(heard[0], (std::vector<std::string>{"bgcolor", "color"}));   // "color" reads "accentcolor"
    EXPECT_EQ(heard[1], heard[0]);
    EXPECT_EQ(heard[2], (std::vector<std::string>{"color"}));   // its bgcolor is its own
    EXPECT_TRUE(heard[3].empty());
    EXPECT_EQ(get(through, "bgcolor"), (std::vector<double>{0.9, 0.8, 0.7, 1}));
    // The listeners go first, while the boxes they are attached to and the vectors they write to
    // still exist.
    for (Listener *l : listeners)
        object_free(l);
}

TEST(GlobalStyle, DefaultGradientsFromAtoms)
{
    struct {
        // The optional atoms after the two colours: an angle, then a proportion. Without them the
        // fill gets 270 and 0.39.
        std::vector<double> extra;
        double angle, proportion;
    } cases[] = {{{}, 270, 0.39}, {{45}, 45, 0.39}, {{45, 0.7}, 45, 0.7}};
    for (auto &c : cases) {
        // One atom for the symbol "gradient" and eight for two colours of four components, then
        // the optional ones. With angle and proportion that makes 11.
        std::vector<atom> av(9 + c.extra.size());
        atom_setsym(&av[0], gensym("gradient"));
        // Atoms 1 to 4 become the first colour, all 0.25, and atoms 5 to 8 the second, all 0.75.
        for (int i = 0; i < 8; i++)
            atom_setfloat(&av[1 + i], i < 4 ? 0.25 : 0.75);
        for (size_t i = 0; i < c.extra.size(); i++)
            atom_setfloat(&av[9 + i], c.extra[i]);
        ASSERT_EQ(style_setdefaultvalue(gensym("bgfillcolor"), (long)av.size(), av.data()), VEK_ERR_NONE);
        long ac = 0;
        atom *got = nullptr;
        ASSERT_EQ(style_getvalueof(style_getglobal(), gensym("bgfillcolor"), nullptr, gensym("default"), &ac, &got, nullptr),
                  VEK_ERR_NONE);
        _fillspec fs;
        // The value comes back as one atom holding a dictionary. It is unpacked before the atom
        // array is freed, and the dictionary itself is not freed here.
        fillspec_fromdictionary((_dictionary *)atom_getobj(got), &fs);
        sysmem_freeptr(got);
        EXPECT_DOUBLE_EQ(fs.angle, c.angle);
        EXPECT_DOUBLE_EQ(fs.proportion, c.proportion);
        EXPECT_DOUBLE_EQ(fs.color1.red, 0.25);
        EXPECT_DOUBLE_EQ(fs.color2.red, 0.75);
        // The flat colour follows the second gradient colour, not the first.
        EXPECT_DOUBLE_EQ(fs.color.red, 0.75);
    }
    // The global style is shared by all tests in the process, so the changed default must not
    // outlive this one.
    style_resetdefault();
}

TEST(GlobalStyle, AChangedDefaultIsSeenAtTheNextRead)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p);
    atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, 0.5);
    style_setdefaultvalue(gensym("stripecolor"), 4, av);
    {
        PostCapture posts;
        // Two numbers are too few for a colour. The 0.5 grey set just before must survive, as the
        // reads below show.
        EXPECT_EQ(style_setdefaultvalue(gensym("stripecolor"), 2, av), VEK_ERR_GENERIC);
        EXPECT_TRUE(posts.contains("stripecolor: a colour is 3 or 4 numbers from 0 to 1; the value is ignored", 1));
    }
    EXPECT_EQ(get(b, "stripecolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(get(p, "stripecolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    style_resetdefault();
    // Once the defaults are reset, the same box reads the built-in entry again without being
    // touched itself.
    EXPECT_EQ(get(b, "stripecolor"), vec(style_defaultcolor_get(14)->rgba));
    EXPECT_EQ(object_attr_getsym(b, gensym("fontname")), gensym("Arial"));
    free_patcher(p);
}
