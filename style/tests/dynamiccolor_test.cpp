// Dynamic colours: style colours that follow the theme through the style,
// attributes linked to a named colour (by name or by label) that follow
// its changes until a plain colour is set, and fills that go solid while
// linked.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "style/jcolor.h"
#include "patcher/attrdefaults.h"
#include "tests/support/posts.h"

using namespace stest;

namespace {

using vektest::S;

// Each test gets a new patcher holding one box, but named colours live in a registry outside the
// patcher. TearDown removes no colours, so ids registered by one test can still be there in the
// next; give a new test ids of its own.
struct DynamicColour : ::testing::Test {
    _jpatcher *p = nullptr;
    _jbox *b = nullptr;
    const _jrgba knob = {0.9, 0.1, 0.1, 1};
    void SetUp() override
    {
        // The null off colour goes with JCOLOR_FLAG_NOOFFCOLOR. "knob_default" is the id that
        // links store, and "Knob" is the label that the tests link by and read back as the human
        // name.
        jcolor_new(S("knob_default"), &knob, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Knob", "Patching", "essential");
        p = new_patcher();
        b = make_box(p);
    }
    // The box is not freed on its own, because freeing the patcher takes its boxes with it.
    void TearDown() override { free_patcher(p); }
    // Calls the dynamic colour setter directly instead of sending a message to the box. The vector
    // is taken by value because the setter wants a pointer to atoms that aren't const.
    void send(const char *attr, std::vector<atom> av)
    {
        object_attr_dynamiccolor_setter_override(b, S(attr), (long)av.size(), av.data());
    }
    // gensym interns names, so equal names give the same symbol pointer and the tests can compare
    // symbols with EXPECT_EQ.
    static atom sym(const char *t)
    {
        atom a;
        atom_setsym(&a, gensym(t));
        return a;
    }
    static atom num(double v)
    {
        atom a;
        atom_setfloat(&a, v);
        return a;
    }
};

} // namespace

// A style colour supports dynamic colour and reports a default, but it has no link entry until
// something needs one.
TEST_F(DynamicColour, AStyleColourFollowsItsStyleNotALink)
{
    ASSERT_TRUE(object_attr_dynamiccolor_supported(b, S("bgcolor")));
    long has = 0;
    EXPECT_EQ(object_attr_dynamiccolor_getdefault(b, S("bgcolor"), &has), S(""));
    EXPECT_EQ(has, 1);
    EXPECT_EQ(object_attr_dynamiccolor_getname(b, S("bgcolor")), nullptr);   // no entry before it is needed
    // Switching off a link that was never made still creates the entry: getname goes from null to
    // a symbol while geton stays false.
    EXPECT_EQ(object_attr_dynamiccolor_seton(b, S("bgcolor"), 0), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_dynamiccolor_getname(b, S("bgcolor")), S(""));
    EXPECT_FALSE(object_attr_dynamiccolor_geton(b, S("bgcolor")));
    EXPECT_FALSE(object_attr_dynamiccolor_equalsdefault(b, S("bgcolor")));
    // Support depends on the attribute, not just the object: on the same box, fontsize is refused
    // where bgcolor is accepted.
    EXPECT_FALSE(object_attr_dynamiccolor_supported(b, S("fontsize")));
}

// Takes one attribute through a link's whole life: default link applied, named colour changed,
// plain colour set, named colour changed again.
TEST_F(DynamicColour, ALinkFollowsTheNamedColourUntilAPlainColourIsSet)
{
    // The last argument is optional; null means the caller doesn't want to know whether there is a
    // default.
    EXPECT_EQ(object_attr_dynamiccolor_getdefault(b, S("knobcolor"), nullptr), S("knob_default"));
    object_attr_dynamiccolor_apply(b, S("knobcolor"));   // the default link is on
    EXPECT_EQ(get(b, "knobcolor"), vec(knob));
    EXPECT_TRUE(object_attr_dynamiccolor_equalsdefault(b, S("knobcolor")));
    EXPECT_EQ(object_attr_dynamiccolor_gethumanname(b, S("knobcolor")), S("Knob"));

    _jrgba other = {0.1, 0.9, 0.1, 1};
    // Nothing is sent to the box here. The change travels from the registry through the link, so
    // the attribute goes from 0.9, 0.1, 0.1 to 0.1, 0.9, 0.1.
    jcolor_setcolor(S("knob_default"), &other, nullptr);
    EXPECT_EQ(get(b, "knobcolor"), vec(other));

    // Once linked, the box answers the message named like the attribute.
    atom three[3] = {num(0.2), num(0.3), num(0.4)};
    typedmess(b, S("knobcolor"), 3, three);   // three components: alpha 1
    EXPECT_FALSE(object_attr_dynamiccolor_geton(b, S("knobcolor")));
    EXPECT_EQ(get(b, "knobcolor"), (std::vector<double>{0.2, 0.3, 0.4, 1}));
    // Gives the named colour a new value while the link is off. A listener left behind would put
    // 0.9, 0.1, 0.1 into the attribute; it has to keep 0.2, 0.3, 0.4.
    jcolor_setcolor(S("knob_default"), &knob, nullptr);
    EXPECT_EQ(get(b, "knobcolor"), (std::vector<double>{0.2, 0.3, 0.4, 1}));
    // The named colour is back at its first value, but the attribute still differs from its
    // default because the link itself is off.
    EXPECT_FALSE(object_attr_dynamiccolor_equalsdefault(b, S("knobcolor")));
}

// The setter accepts a label where an id could stand and turns it into the id before storing the
// link.
TEST_F(DynamicColour, ALabelLinksToTheColourThatCarriesIt)
{
    _jrgba blue = {0, 0, 1, 1};
    jcolor_new(S("dc_blue"), &blue, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Deep Blue", "Patching", nullptr);
    send("knobcolor", {sym("Deep Blue")});
    // The link keeps the id "dc_blue", not the label "Deep Blue" that was sent.
    EXPECT_EQ(object_attr_dynamiccolor_getname(b, S("knobcolor")), S("dc_blue"));
    EXPECT_EQ(get(b, "knobcolor"), vec(blue));
    // A second patcher's box linked the same way hears the same change.
    _jpatcher *p2 = new_patcher();
    _jbox *b2 = make_box(p2);
    // The lambda hands out the address of a static atom, which is still valid after the lambda
    // returns; a local atom would not be.
    object_attr_dynamiccolor_setter_override(b2, S("knobcolor"), 1, [] { static atom a; atom_setsym(&a, gensym("dc_blue")); return &a; }());
    _jrgba teal = {0, 0.5, 0.5, 1};
    // One change has to reach both boxes, although they are in different patchers: links belong to
    // the registry and the object, not to a patcher.
    jcolor_setcolor(S("dc_blue"), &teal, nullptr);
    EXPECT_EQ(get(b, "knobcolor"), vec(teal));
    EXPECT_EQ(get(b2, "knobcolor"), vec(teal));
    // TearDown frees only p, so a second patcher has to be freed by the test that made it.
    free_patcher(p2);
}

// Linking to a name that isn't registered yet is reported but not dropped: the attribute keeps its
// value, and the link takes effect when the colour appears.
TEST_F(DynamicColour, AnUnknownColourNameIsReportedAndKeptForLater)
{
    // Taken before the link is tried, so the check after it can show that an unresolved name
    // leaves the value alone.
    std::vector<double> before = get(b, "knobcolor");
    {
        PostCapture posts;
        send("knobcolor", {sym("dc_later")});
        EXPECT_TRUE(posts.contains("knobcolor: no colour named dc_later; it follows the colour once one is made", 2));
    }
    EXPECT_EQ(get(b, "knobcolor"), before);
    _jrgba later = {0.3, 0.3, 0.3, 1};
    // Creating the colour with the notifying call completes the waiting link. The box turns to
    // 0.3, 0.3, 0.3 with no second message to it.
    jcolor_newnotify(S("dc_later"), &later, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    EXPECT_EQ(get(b, "knobcolor"), vec(later));
}

// stripecolor is linked through ordinary attribute setting, not through the override that send()
// calls, and both routes have to end in a registry link.
TEST_F(DynamicColour, AStyleColourSetByNameLinksThroughTheStyleSetter)
{
    _jrgba c = {0.4, 0.2, 0.0, 1};
    jcolor_new(S("dc_style"), &c, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    setsym(b, "stripecolor", "dc_style");
    EXPECT_EQ(get(b, "stripecolor"), vec(c));
    // Asks the registry whether it holds a link for this object, colour and attribute, which the
    // attribute's value alone can't prove.
    EXPECT_TRUE(jcolor_islinked(b, S("dc_style"), S("stripecolor")));
    set(b, "stripecolor", {1, 1, 1, 1});   // a plain colour ends the link
    EXPECT_FALSE(jcolor_islinked(b, S("dc_style"), S("stripecolor")));
    // Setting the named colour again must leave the attribute white, not bring back 0.4, 0.2, 0.
    jcolor_setcolor(S("dc_style"), &c, nullptr);
    EXPECT_EQ(get(b, "stripecolor"), (std::vector<double>{1, 1, 1, 1}));
}

// The rows run in order on one box, and each starts from the state the row before left. The bare
// prefix "themecolor." names no colour and returns an error, so it must still read as
// knob_default, the link made by the first row. Text without the prefix succeeds and switches the
// link off. Reordering the rows would change what they prove.
TEST_F(DynamicColour, TheExpressionTextLinksOrUnlinks)
{
    // The text is the input; the other three fields are the return value, the link state and the
    // expression read back after the call.
    struct {
        const char *text;
        t_vek_err result;
        bool on;
        const char *reads;
    } cases[] = {
        {"themecolor.knob_default", VEK_ERR_NONE, true, "themecolor.knob_default"},
        {"themecolor.", VEK_ERR_GENERIC, true, "themecolor.knob_default"},   // refused: nothing changes
        {"something else", VEK_ERR_NONE, false, ""},
    };
    for (auto &c : cases) {
        EXPECT_EQ(object_attr_dynamiccolor_setexpression(b, S("knobcolor"), S(c.text)), c.result) << c.text;
        EXPECT_EQ((bool)object_attr_dynamiccolor_geton(b, S("knobcolor")), c.on) << c.text;
        EXPECT_EQ(object_attr_dynamiccolor_getexpression(b, S("knobcolor")), S(c.reads)) << c.text;
    }
}

// With DYNAMICCOLOR_FLAG_BUILDALL the first request for the runtime list makes the entries for the
// class's linkable attributes, default links included. Without it an entry is made when its
// attribute is first asked about.
TEST_F(DynamicColour, ABuildAllClassGetsItsEntriesAtTheFirstQuery)
{
    // The static local builds and registers the class once per process, so running the test again
    // doesn't register the same name twice.
    static vekclass *c = [] {
        // The instance size is that of StyleBox because the attribute below stores its four
        // doubles at StyleBox's knob offset.
        vekclass *k = class_new("dcbuildall", nullptr, nullptr, sizeof(StyleBox), nullptr, ATOM_GIMME, 0);
        class_addattr(k, attr_offset_array_new("knobcolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(StyleBox, knob)));
        class_attr_addattr_parse(k, "knobcolor", "dynamiccolor_default", gensym("symbol"), 0, "knob_default");
        class_attr_dynamiccolor_init(k, gensym("knobcolor"), DYNAMICCOLOR_FLAG_BUILDALL);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *o = (object *)object_alloc(c);
    _hashtab *list = object_dynamiccolor_runtimelist_get(o, nullptr);
    // The class has one linkable attribute, so the list holds exactly one entry before any
    // attribute is asked for by name.
    EXPECT_EQ(hashtab_getsize(list), 1);
    EXPECT_EQ(object_attr_dynamiccolor_getname(o, S("knobcolor")), S("knob_default"));
    EXPECT_TRUE(object_attr_dynamiccolor_geton(o, S("knobcolor")));
    EXPECT_EQ(object_attr_dynamiccolor_getexpression(o, S("knobcolor")), S("themecolor.knob_default"));
    // The fixture's box belongs to a class without the flag and nothing has touched it in this
    // test, so its list is still empty.
    EXPECT_EQ(hashtab_getsize(object_dynamiccolor_runtimelist_get(b, nullptr)), 0);   // made when asked for
    // This object was allocated outside any patcher, so TearDown would not free it.
    object_free(o);
}

// Pins down the atom layouts that readers index into: six atoms for the default, five for an
// unlinked colour in the inspector and twelve for a linked one.
TEST_F(DynamicColour, TheInspectorAndTheDefaultAtomsShowTheLinkState)
{
    // Runs either accessor with an empty buffer, so the accessor allocates the atoms. They are
    // copied before the buffer is freed, and an error comes back as an empty vector.
    auto atoms = [&](t_vek_err (*fn)(void *, symbol *, long *, atom **), const char *attr) {
        long n = 0;
        atom *av = nullptr;
        std::vector<atom> out;
        if (fn(b, S(attr), &n, &av) == VEK_ERR_NONE)
            out.assign(av, av + n);
        sysmem_freeptr(av);
        return out;
    };
    std::vector<atom> d = atoms(object_attr_dynamiccolor_getdefaultatoms, "knobcolor");
    // Has to stop the test on a wrong size, since indexes up to 5 are read next. Atoms 0 to 3 are
    // the colour, 4 is the id of the default colour and 5 is the link state.
    ASSERT_EQ(d.size(), 6u);
    EXPECT_DOUBLE_EQ(atom_getfloat(&d[0]), knob.red);
    EXPECT_EQ(atom_getsym(&d[4]), S("knob_default"));
    EXPECT_EQ(atom_getlong(&d[5]), 1);
    EXPECT_TRUE(atoms(object_attr_dynamiccolor_getdefaultatoms, "bgcolor").empty()) << "a style colour has none";

    // These counts hold only while knobcolor is unlinked, so the loop has to run before the
    // default link is applied below.
    struct row {
        const char *attr;
        size_t count;
    } before[] = {{"knobcolor", 5}, {"bgfillcolor", 1}, {"fontsize", 1}};
    for (const row &r : before)
        EXPECT_EQ(atoms(object_attr_dynamiccolor_getatomsforinspector, r.attr).size(), r.count) << r.attr;

    object_attr_dynamiccolor_apply(b, S("knobcolor"));
    std::vector<atom> i = atoms(object_attr_dynamiccolor_getatomsforinspector, "knobcolor");
    // Linked layout: atom 4 is the id, 5 the link state, 6 begins the named colour's components,
    // 10 is its label, and 11 is -1 here. The size is asserted first because the reads go up to
    // index 11.
    ASSERT_EQ(i.size(), 12u);
    EXPECT_EQ(atom_getsym(&i[4]), S("knob_default"));
    EXPECT_EQ(atom_getlong(&i[5]), 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(&i[6]), knob.red);
    EXPECT_EQ(atom_getsym(&i[10]), S("Knob"));
    EXPECT_EQ(atom_getlong(&i[11]), -1);
}

namespace {

// Builds a saved record by hand: the colour under "knobcolor", and its settings under
// "saved_attribute_attributes". A null expression leaves the expression entry out but still writes
// the settings dictionary, so the loader finds settings in both cases. The dictionaries are handed
// on and not freed here.
_jbox *load_box(_jpatcher *p, std::vector<double> saved, const char *expression)
{
    _dictionary *d = dictionary_new();
    std::vector<atom> v(saved.size());
    for (size_t i = 0; i < saved.size(); i++)
        atom_setfloat(&v[i], saved[i]);
    dictionary_appendatoms(d, S("knobcolor"), (long)v.size(), v.data());
    _dictionary *saa = dictionary_new(), *settings = dictionary_new();
    if (expression)
        dictionary_appendsym(settings, S("expression"), S(expression));
    dictionary_appenddictionary(saa, S("knobcolor"), (object *)settings);
    dictionary_appenddictionary(d, S("saved_attribute_attributes"), (object *)saa);
    return make_box_from(p, d);
}

// The saved "expression" of knobcolor; "-" when nothing is written.
std::string saved_expression(_jbox *b)
{
    _dictionary *d = dictionary_new();
    object_append_saved_attr_attributes(b, d);
    std::string out = "-";
    object *saa = nullptr, *settings = nullptr;
    symbol *e = nullptr;
    // Each lookup runs only if the one before it succeeded, so saa and settings are not read while
    // null.
    if (dictionary_getdictionary(d, S("saved_attribute_attributes"), &saa) == VEK_ERR_NONE &&
        dictionary_getdictionary((_dictionary *)saa, S("knobcolor"), &settings) == VEK_ERR_NONE &&
        dictionary_getsym((_dictionary *)settings, S("expression"), &e) == VEK_ERR_NONE)
        out = e->name;
    object_free(d);
    return out;
}

} // namespace

// A loaded box keeps a link when its saved colour is the named colour's and
// takes a link saved by name; any other saved colour is the user's own.
// Saving again writes the link only where it left its default.
TEST_F(DynamicColour, LoadingDecidesTheLinksFromTheSavedColoursAndLinks)
{
    // knob_other has to exist before the loop, because the last row links to it by name.
    const _jrgba other = {0.2, 0.3, 0.4, 1};
    jcolor_new(S("knob_other"), &other, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Other", "Patching", "essential");
    const std::vector<double> kKnob = {0.9, 0.1, 0.1, 1}, kBlue = {0, 0, 1, 1}, kOtherColour = {0.2, 0.3, 0.4, 1};
    // The saved colour and expression go into the record; the rest is what the loaded box has to
    // show. A blue of 0.1 + 1e-8 still counts as knob_default's 0.1 and keeps the link, while 0,
    // 0, 1 switches it off. In the last row the saved link wins over the saved value: 0, 1, 0 is
    // stored, yet the box shows knob_other's 0.2, 0.3, 0.4.
    struct loadcase {
        std::vector<double> saved;
        const char *expression;   // null: none saved
        bool on;
        const char *name;
        std::vector<double> shown;
        const char *saveagain;
    } cases[] = {
        {kKnob, nullptr, true, "knob_default", kKnob, "-"},
        {{0.9, 0.1, 0.1 + 1e-8, 1}, nullptr, true, "knob_default", kKnob, "-"},
        {kBlue, nullptr, false, "knob_default", kBlue, ""},
        {kKnob, "", false, "knob_default", kKnob, ""},
        {{0, 1, 0, 1}, "themecolor.knob_other", true, "knob_other", kOtherColour, "themecolor.knob_other"},
    };
    for (const loadcase &c : cases) {
        // The boxes of all rows join the fixture's patcher and are freed with it.
        _jbox *x = load_box(p, c.saved, c.expression);
        ASSERT_TRUE(x);
        std::string what = c.expression ? c.expression : "(none)";
        EXPECT_EQ(object_attr_dynamiccolor_geton(x, S("knobcolor")), c.on) << what;
        EXPECT_EQ(object_attr_dynamiccolor_getname(x, S("knobcolor")), S(c.name)) << what;
        // Compared within 1e-6, since one row saves a colour that is 1e-8 away from the one it has
        // to show.
        std::vector<double> shown = get(x, "knobcolor");
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(shown[i], c.shown[i], 1e-6) << what;
        EXPECT_EQ(saved_expression(x), c.saveagain) << what;
    }
}

namespace {

// A plain class a standard box wraps, with a linkable colour of its own.
struct Wrapped {
    // The object header has to come first, so that a pointer to Wrapped is also a pointer to an
    // object.
    object ob;
    // Has to stay four doubles, because wrapped_class declares a float64 array of four at this
    // offset.
    double knob[4];
};

// Ignores its arguments and finds the class by name, since wrapped_class keeps no class pointer
// that this function could use.
void *wrapped_new(symbol *, long, atom *) { return object_alloc(class_findbyname(S("box"), S("dcwrapped"))); }
void *wrapped_settext(Wrapped *, long, atom *) { return nullptr; }

// Safe to call repeatedly: the static local lets only the first call register the class.
void wrapped_class()
{
    static bool made = [] {
        vekclass *c = class_new("dcwrapped", (method)wrapped_new, nullptr, sizeof(Wrapped), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, (method)wrapped_settext, "settext", ATOM_GIMME, 0);
        class_addattr(c, attr_offset_array_new("knobcolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)offsetof(Wrapped, knob)));
        class_attr_addattr_parse(c, "knobcolor", "dynamiccolor_default", gensym("symbol"), 0, "knob_default");
        // No build-all flag here, so link entries are made on demand.
        class_attr_dynamiccolor_init(c, gensym("knobcolor"), 0);
        class_register(gensym("box"), c);
        return true;
    }();
    (void)made;
}

} // namespace

// A standard box loaded with saved settings decides its object's links from
// the record it was made from, as a box that is its own object does: the
// saved colour beside the settings keeps the link or is the user's own.
TEST_F(DynamicColour, AWrappedObjectDecidesItsLinksFromItsRecord)
{
    // The class has to be registered before make_box_from asks for "dcwrapped" by name.
    wrapped_class();
    const std::vector<double> kKnob = {0.9, 0.1, 0.1, 1}, kBlue = {0, 0, 1, 1};
    struct loadcase {
        std::vector<double> saved;
        bool on;
        std::vector<double> shown;
    } cases[] = {
        {kKnob, true, kKnob},
        {{0.9, 0.1, 0.1 + 1e-8, 1}, true, kKnob},
        {kBlue, false, kBlue},
        {{0.2, 0.3, 0.4, 1}, false, {0.2, 0.3, 0.4, 1}},
    };
    for (const loadcase &c : cases) {
        _dictionary *d = dictionary_new();
        std::vector<atom> v(c.saved.size());
        for (size_t i = 0; i < c.saved.size(); i++)
            atom_setfloat(&v[i], c.saved[i]);
        dictionary_appendatoms(d, S("knobcolor"), (long)v.size(), v.data());
        _dictionary *saa = dictionary_new(), *settings = dictionary_new();
        // The settings carry only "save" and no expression, so the saved colour alone decides
        // whether the link stays on.
        dictionary_appendlong(settings, S("save"), 1);
        dictionary_appenddictionary(saa, S("knobcolor"), (object *)settings);
        dictionary_appenddictionary(d, S("saved_attribute_attributes"), (object *)saa);
        _jbox *x = make_box_from(p, d, "dcwrapped");
        ASSERT_TRUE(x);
        void *o = jbox_get_object(x);
        // The object must be separate from the box. If they were the same, the checks below would
        // test a box that is its own object, which the loading test above already does.
        ASSERT_TRUE(o && o != (void *)x);
        std::string what = "saved " + std::to_string(c.saved[0]) + " " + std::to_string(c.saved[1]) + " " +
                           std::to_string(c.saved[2]);
        // The link state is asked of the wrapped object, not the box, because the linkable
        // attribute belongs to the object's class.
        EXPECT_EQ(object_attr_dynamiccolor_geton(o, S("knobcolor")), c.on) << what;
        EXPECT_EQ(object_attr_dynamiccolor_getname(o, S("knobcolor")), S("knob_default")) << what;
        std::vector<double> shown = get(o, "knobcolor");
        ASSERT_EQ(shown.size(), 4u) << what;
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(shown[i], c.shown[i], 1e-6) << what;
    }
}

// Takes the link state out as atoms, breaks the link, then puts the same atoms back.
TEST_F(DynamicColour, TheExtendedAccessorsCarryTheWholeLinkState)
{
    // Linked by label, while the state read below carries the id.
    send("knobcolor", {sym("Knob")});
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof_ext(b, S("knobcolor"), &n, &av), VEK_ERR_NONE);
    ASSERT_EQ(n, 6);
    // Copied because the state is replayed further down, after the accessor's buffer has been
    // freed.
    std::vector<atom> state(av, av + n);
    sysmem_freeptr(av);
    EXPECT_EQ(atom_getsym(&state[4]), S("knob_default"));
    EXPECT_EQ(atom_getlong(&state[5]), 1);

    std::vector<atom> four = {num(0), num(0), num(1), num(1)};
    ASSERT_EQ(object_attr_setvalueof_ext(b, S("knobcolor"), 4, four.data()), VEK_ERR_NONE);
    EXPECT_FALSE(object_attr_dynamiccolor_geton(b, S("knobcolor"))) << "four numbers switch it off";
    EXPECT_EQ(get(b, "knobcolor"), (std::vector<double>{0, 0, 1, 1}));

    // The count decides the meaning: four atoms are a plain colour and end the link, six restore
    // colour, id and link state together.
    ASSERT_EQ(object_attr_setvalueof_ext(b, S("knobcolor"), 6, state.data()), VEK_ERR_NONE);
    EXPECT_TRUE(object_attr_dynamiccolor_geton(b, S("knobcolor")));
    EXPECT_EQ(object_attr_dynamiccolor_getname(b, S("knobcolor")), S("knob_default"));
    EXPECT_NEAR(get(b, "knobcolor")[0], knob.red, 1e-9);
    // No atoms at all is an error, not a request to clear the link.
    EXPECT_EQ(object_attr_setvalueof_ext(b, S("knobcolor"), 0, nullptr), VEK_ERR_GENERIC);
}
