// Colour and geometry helpers, attribute defaults and saved settings, box
// fonts and text, and the exported accessors.
#include "patcher/tests/docfixtures.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

using namespace dtest;

namespace {

// Checks colour and rectangle conversions, the rules that decide which attributes and settings are
// saved, font and text handling of boxes, and simple accessors. parse_atoms copies the parsed
// atoms into a vector and frees the kernel's buffer, so callers own plain values. The saving tests
// build small classes, save an object into a dictionary and compare the key names found there. Two
// of these classes live in function statics and are shared for the whole run, so a test that
// alters a class either makes one under a new name or takes its change back. Tests that create
// boxes call setup first.
std::vector<atom> parse_atoms(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    text_toatoms(text, &ac, &av);
    std::vector<atom> v(av, av + ac);
    sysmem_freeptr(av);
    return v;
}

// Two readers are compared on the same text. The strict one refuses fewer than three atoms with
// -1; the lenient one fills missing channels with 0 and alpha with 1, so "0.5" becomes 0.5 0 0 1.
// Both ignore a fifth atom.
TEST(ColourHelpers, AtomsToColours)
{
    struct {
        const char *atoms;
        t_vek_err strict;
        _jrgba lenient;
    } const cases[] = {{"", -1, {0, 0, 0, 1}},       {"0.5", -1, {0.5, 0, 0, 1}},
                       {"1 0 0", 0, {1, 0, 0, 1}},    {"1 0.5 0 0.25", 0, {1, 0.5, 0, 0.25}},
                       {"1 2 3 4 5", 0, {1, 2, 3, 4}}};
    for (const auto &c : cases) {
        std::vector<atom> av = parse_atoms(c.atoms);
        // The 9s are a marker outside any expected result: after a refusal red must still be 9,
        // which shows that the strict reader left the output alone.
        _jrgba strict = {9, 9, 9, 9}, lenient;
        EXPECT_EQ(atoms_to_jrgba((long)av.size(), av.data(), &strict), c.strict) << c.atoms;
        if (c.strict == 0)
            EXPECT_TRUE(jrgba_compare(&strict, &c.lenient)) << c.atoms;
        else
            EXPECT_EQ(strict.red, 9) << c.atoms;
        atomstojrgba((long)av.size(), av.data(), &lenient);
        EXPECT_TRUE(jrgba_compare(&lenient, &c.lenient)) << c.atoms;
    }
    // NaN never equals itself, so even a colour compared with its own address counts as different.
    // A null second colour does too.
    _jrgba nan = {NAN, 0, 0, 1};
    EXPECT_EQ(jrgba_compare(&nan, &nan), 0);
    EXPECT_EQ(jrgba_compare(&nan, nullptr), 0);
}

TEST(ColourHelpers, BoxColourNumbersAndDictionaries)
{
    _jrgba c;
    // Colour numbers start at 1, so number 2 reads the table's entry 1.
    set_jrgba_from_boxcolor_index(2, &c); // entry 1
    EXPECT_DOUBLE_EQ(c.red, 204 / 255.);
    EXPECT_DOUBLE_EQ(c.blue, 97 / 255.);
    // Numbers just outside 1 to 16, and a negative one, must not index the table; they give a
    // colour with red and green at 1.
    for (long index : {0L, 17L, -3L}) {
        set_jrgba_from_boxcolor_index(index, &c);
        EXPECT_EQ(c.red, 1) << index;
        EXPECT_EQ(c.green, 1) << index;
    }
    // The round trip holds only while all sixteen colours differ: with two equal entries the
    // lookup could answer just one of their numbers.
    for (long index = 1; index <= 16; index++) {
        set_jrgba_from_boxcolor_index(index, &c);
        EXPECT_EQ(get_boxcolor_index_from_jrgba(&c), index);
    }
    _dictionary *d = dictionary_new();
    _rect r = {1, 2, 3, 4}, back;
    dictionary_appendtrect(d, gensym("r"), &r);
    ASSERT_EQ(dictionary_gettrect(d, gensym("r"), &back), 0);
    EXPECT_EQ(back.height, 4);
    _pt p;
    // A single number is not a point, so reading it as one fails with -1 instead of filling in
    // half of it.
    dictionary_appendlong(d, gensym("one"), 5);
    EXPECT_EQ(dictionary_gettpt(d, gensym("one"), &p), -1);
    _jrgba def = {0.1, 0.2, 0.3, 0.4}, got;
    // The nonzero result reports the missing key, yet the default is still copied out, so a caller
    // may ignore the result and use the colour.
    EXPECT_NE(dictionary_getdefjrgba(d, gensym("missing"), &got, &def), 0);
    EXPECT_TRUE(jrgba_compare(&got, &def));
    object_free(d);
}

TEST(AttributeDefaults, DefaultsDecideWhatIsSaved)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    // A new object box starts with every attribute checked here at its default; an unknown
    // attribute name answers 0, the same as a changed one.
    _jbox *b = newobject_fromboxtext(p, "pemit");
    EXPECT_EQ(object_isdefaultattribute(b, gensym("hidden")), 1);
    EXPECT_EQ(object_isdefaultattribute(b, gensym("fontsize")), 1); // follows the patcher
    EXPECT_EQ(object_isdefaultattribute(b, gensym("nosuchattribute")), 0);
    jbox_set_fontsize(b, 20);
    EXPECT_EQ(object_isdefaultattribute(b, gensym("fontsize")), 0);
    jbox_set_hidden(b, 1);
    _dictionary *d = dictionary_new();
    // Only what was moved off its default is written: the size of 20 and the hidden flag appear,
    // while the untouched font name and background colour stay out.
    jbox_appendtodictionary(b, d);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("fontsize")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("hidden")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("fontname")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("bgcolor")));
    object_free(d);

    // a four-float default compares atom by atom
    EXPECT_EQ(object_isdefaultattribute(b, gensym("bgcolor")), 1);
    // This colour differs from the white default in red alone, so one unequal atom out of four has
    // to be enough to make the attribute count as changed.
    _jrgba grey = {0.5, 1, 1, 1}, white = {1, 1, 1, 1};
    object_attr_setcolor(b, gensym("bgcolor"), &grey);
    EXPECT_EQ(object_isdefaultattribute(b, gensym("bgcolor")), 0);
    object_attr_setcolor(b, gensym("bgcolor"), &white);
    EXPECT_EQ(object_isdefaultattribute(b, gensym("bgcolor")), 1);
    object_free(p);
}

struct Levelled {
    // Must stay the first member, since a pointer to the struct is used as a pointer to a kernel
    // object.
    object ob;
    t_atom_long level;
};

/* A class whose attribute "level" saves its setting "label" (default "plain",
 * at first label). */
vekclass *new_levelled_class(const char *name, const char *label = "plain")
{
    vekclass *k = class_new(name, nullptr, nullptr, sizeof(Levelled), nullptr, ATOM_NOTHING, 0);
    class_addattr(k, attr_offset_new("level", _sym->s_long, 0, nullptr, nullptr, (long)offsetof(Levelled, level)));
    // Turns on saving of the settings attached to "level", not of its value.
    class_attr_addattr_parse(k, "level", "attr_attr_save", _sym->s_long, 0, "1");
    class_attr_addattr_parse(k, "level", "label", _sym->s_symbol, 0, label);
    // A setting is itself an attribute, so "label" can carry settings of its own; the two stored
    // below decide whether it is written.
    _attr *setting = (_attr *)class_attr_attr_get(k, gensym("level"), gensym("label"));
    if (!setting->settings) {
        setting->settings = hashtab_new(0);
        hashtab_flags(setting->settings, HASHTAB_FLAG_OBJECTS);
    }
    hashtab_store(setting->settings, gensym("save"), attribute_new_long("save", _sym->s_long, 0, 1));
    // The default stays "plain" whatever label the caller passes. A class made with "fancy"
    // therefore has a setting that is away from its default in every object from the start.
    hashtab_store(setting->settings, gensym("default"), attribute_new_sym("default", _sym->s_symbol, 0, gensym("plain")));
    class_register(gensym("nobox"), k);
    return k;
}

vekclass *levelled_class()
{
    // The static makes the class on the first call, when the kernel is already running, and keeps
    // later calls from registering the same name again.
    static vekclass *c = new_levelled_class("plevelled");
    return c;
}

TEST(AttributeDefaults, SavedAttributeSettingsTravelAndDropAtDefault)
{
    object *o = (object *)object_alloc(levelled_class());
    _dictionary *d = dictionary_new();
    // With the label at its default there is nothing to write, and then the enclosing entry is
    // left out as well, not added empty.
    object_append_saved_attr_attributes(o, d);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("saved_attribute_attributes")));
    atom fancy;
    atom_setsym(&fancy, gensym("fancy"));
    object_attr_attr_setvalueof(o, gensym("level"), gensym("label"), 1, &fancy);
    object_append_saved_attr_attributes(o, d);
    // The saved form is nested: saved_attribute_attributes holds "level", which holds "label" with
    // the value "fancy". These inner dictionaries belong to d and go when it is freed.
    _dictionary *saved = sub(d, "saved_attribute_attributes");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(keys(saved), std::vector<std::string>{"level"});
    symbol *text = nullptr;
    dictionary_getsym(sub(saved, "level"), gensym("label"), &text);
    EXPECT_EQ(text, gensym("fancy"));

    // read back onto another object; a key that is no dictionary is passed over
    object *other = (object *)object_alloc(levelled_class());
    // saved is part of d, so this stray number is among the entries read back in the next step.
    dictionary_appendlong(saved, gensym("hidden"), 3);
    EXPECT_EQ(object_process_saved_attr_attributes(other, d), 1);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(other, gensym("level"), gensym("label"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), gensym("fancy"));
    sysmem_freeptr(av);

    // back at its default the setting is not written
    atom plain;
    atom_setsym(&plain, gensym("plain"));
    // Setting the value that equals the default is enough to stop the writing; the setting does
    // not have to be removed first.
    object_attr_attr_setvalueof(other, gensym("level"), gensym("label"), 1, &plain);
    _dictionary *again = dictionary_new();
    object_append_saved_attr_attributes(other, again);
    EXPECT_FALSE(dictionary_hasentry(again, gensym("saved_attribute_attributes")));
    object_free(again);
    object_free(d);
    object_free(other);
    object_free(o);
}

/* An attribute object whose class has attributes of its own ("depth" and,
 * once added, "width"), saved when away from their defaults. */
struct Shaped {
    // Must stay first, because a pointer to the whole struct is handed to the kernel as an
    // attribute.
    _attr a;
    t_atom_long depth;
    t_atom_long width;
};

vekclass *new_shaped_class(const char *name)
{
    // Instances are attributes, so the class frees them with the kernel's own attribute delete
    // function. The width field exists from the start but gets no attribute here; a test adds and
    // removes that one later.
    vekclass *k = class_new(name, nullptr, (method)attr_object_delete, sizeof(Shaped), nullptr, ATOM_NOTHING, 0);
    attr_setup_class(k);
    class_addattr(k, attr_offset_new("depth", _sym->s_long, 0, nullptr, nullptr, (long)offsetof(Shaped, depth)));
    class_attr_addattr_parse(k, "depth", "save", _sym->s_long, 0, "1");
    // With the save flag on and a default of 0, depth is written only when it is not 0.
    class_attr_addattr_parse(k, "depth", "default", _sym->s_long, 0, "0");
    class_register(gensym("nobox"), k);
    return k;
}

// Two tests share this class, so whatever one of them adds to it has to be taken off again before
// it ends.
vekclass *shaped_class()
{
    static vekclass *c = new_shaped_class("pshapedattr");
    return c;
}

// The class declares no attributes, so what an owner saves comes entirely from the attribute added
// to that single object.
vekclass *shape_owner_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("pshapeowner", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

/* An owner whose "shape" attribute is an object of class c, its settings saved. */
object *shape_owner(vekclass *c, Shaped **shape)
{
    object *o = (object *)object_alloc(shape_owner_class());
    *shape = (Shaped *)object_alloc(c);
    attr_object_setup(&(*shape)->a, gensym("shape"), _sym->s_long, 0, nullptr, nullptr);
    // The owner takes over the attribute: tests free the owner and never the shape, whose pointer
    // is of no use after that.
    object_addattr(o, *shape);
    object_attr_addattr_parse(o, "shape", "attr_attr_save", _sym->s_long, 0, "1");
    return o;
}

/* The names the owner saves of its shape's own attributes. */
std::vector<std::string> saved_shape(object *o)
{
    _dictionary *d = dictionary_new();
    object_append_saved_attr_attributes(o, d);
    _dictionary *s = sub(d, "saved_attribute_attributes");
    // Returns an empty list both when nothing at all was saved and when there is no entry for the
    // shape. The names are copied out before the dictionary is freed.
    std::vector<std::string> k = s && sub(s, "shape") ? keys(sub(s, "shape")) : std::vector<std::string>{};
    object_free(d);
    return k;
}

TEST(AttributeDefaults, AnAttributesOwnSettingsFollowItsClassAsItChanges)
{
    Shaped *shape = nullptr;
    object *o = shape_owner(shaped_class(), &shape);
    auto saved = [&] { return saved_shape(o); };
    EXPECT_EQ(saved(), std::vector<std::string>{});
    object_attr_setlong(shape, gensym("depth"), 3);
    EXPECT_EQ(saved(), std::vector<std::string>{"depth"});
    // a class attribute added after a save is saved at the next
    class_addattr(shaped_class(),
                  attr_offset_new("width", _sym->s_long, 0, nullptr, nullptr, (long)offsetof(Shaped, width)));
    class_attr_addattr_parse(shaped_class(), "width", "save", _sym->s_long, 0, "1");
    // width has a save flag but no declared default, and a value of 5 is written at the next save.
    object_attr_setlong(shape, gensym("width"), 5);
    EXPECT_EQ(saved(), (std::vector<std::string>{"depth", "width"}));
    // Takes the shared class back to its first state. The object's field still holds 5, but
    // without the attribute it is no longer saved.
    class_deleteattr(shaped_class(), gensym("width"));
    EXPECT_EQ(saved(), std::vector<std::string>{"depth"});
    object_free(o);
}

/* An object's own attribute whose settings wait as declared saves none of
 * them, and saving makes no records of them; a setting given a "save" flag
 * of its own is saved. */
TEST(AttributeDefaults, AnOwnAttributesWaitingSettingsStayUnmadeBySaving)
{
    object *o = (object *)object_alloc(shape_owner_class());
    auto *shape = (Shaped *)object_alloc(shaped_class());
    attr_object_setup(&shape->a, gensym("shape"), _sym->s_long, 0, nullptr, nullptr);
    object_addattr(o, shape);
    atom one, wide;
    atom_setlong(&one, 1);
    atom_setsym(&wide, gensym("wide"));
    // Both settings are given as ready atoms and stay in their declared form. The label has no
    // save flag, so it must not appear in what is saved.
    object_attr_addattr_atoms(o, "shape", "attr_attr_save", _sym->s_long, 0, 1, &one);
    object_attr_addattr_atoms(o, "shape", "label", _sym->s_symbol, 0, 1, &wide);
    object_attr_setlong(shape, gensym("depth"), 3);
    // Saving twice shows that the first save did not turn the waiting settings into records that
    // the second would then find.
    for (int round = 0; round < 2; round++)
        EXPECT_EQ(saved_shape(o), std::vector<std::string>{"depth"}) << round;
    EXPECT_EQ(attr_settings_unmade(shape), 1);
    EXPECT_EQ(shape->a.settings, nullptr);

    _attr *label = (_attr *)object_attr_attr_get(o, gensym("shape"), gensym("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(attr_settings_unmade(shape), 0); // asked for, its record is made
    // The label gets its own table with a save flag and no default, so "wide" is now written
    // beside depth.
    label->settings = hashtab_new(0);
    hashtab_flags(label->settings, HASHTAB_FLAG_OBJECTS);
    hashtab_store(label->settings, gensym("save"), attribute_new_long("save", _sym->s_long, 0, 1));
    EXPECT_EQ(saved_shape(o), (std::vector<std::string>{"depth", "label"}));
    object_free(o);
}

/* Each change, then three rounds of saving two objects in turn, which
 * answer as expected: the later rounds from what is kept. */
struct save_step {
    const char *what;
    // Runs once, before the rounds of its step. A step that only checks the starting state passes
    // an empty function.
    std::function<void()> change;
    std::vector<std::string> first, second;
};

void check_saves_in_a_row(const std::vector<save_step> &steps, const std::function<std::vector<std::string>()> &first,
                          const std::function<std::vector<std::string>()> &second)
{
    // No change is undone between steps, so each expectation counts on all the changes before it,
    // and the order of the list matters.
    for (const save_step &s : steps) {
        s.change();
        for (int round = 0; round < 3; round++) {
            EXPECT_EQ(first(), s.first) << s.what << ", round " << round;
            EXPECT_EQ(second(), s.second) << s.what << ", round " << round;
        }
    }
}

/* Saves in a row keep what the class's attributes answer; an object with
 * settings of its own, and every change to the class's, still count. */
TEST(AttributeDefaults, SavesInARowFollowOwnSettingsAndClassChanges)
{
    // A class under its own name, because the steps change its default and save flag and do not
    // put them back.
    vekclass *c = new_shaped_class("pkeptshapeattr");
    Shaped *first = nullptr, *second = nullptr;
    object *a = shape_owner(c, &first), *b = shape_owner(c, &second);
    object_attr_setlong(first, gensym("depth"), 3);
    object_attr_setlong(second, gensym("depth"), 3);
    const std::vector<std::string> depth{"depth"}, none{};
    // Both depths start at 3 against a default of 0, so both are saved. The second object then
    // drops out through its own flag. A class default of 3 silences the first as well, until its
    // value becomes 4, and the class flag finally stops it again.
    check_saves_in_a_row(
        {
            {"as declared", [] {}, depth, depth},
            {"the second's own save flag off",
             [&] { object_attr_addattr_parse(second, "depth", "save", _sym->s_long, 0, "0"); }, depth, none},
            {"the class's default at the value",
             [&] { class_attr_addattr_parse(c, "depth", "default", _sym->s_long, 0, "3"); }, none, none},
            {"the first's value away from it", [&] { object_attr_setlong(first, gensym("depth"), 4); }, depth, none},
            {"the class's save flag off",
             [&] { class_attr_addattr_parse(c, "depth", "save", _sym->s_long, 0, "0"); }, none, none},
        },
        [&] { return saved_shape(a); }, [&] { return saved_shape(b); });
    object_free(a);
    object_free(b);
}

/* Likewise for the attributes an object saves the settings of. */
TEST(AttributeDefaults, SavesInARowFollowOwnAndClassSaveFlags)
{
    vekclass *c = new_levelled_class("pkeptlevelled", "fancy"); // away from its default for every object
    object *x = (object *)object_alloc(c), *y = (object *)object_alloc(c);
    // Returns the names of the attributes whose settings were saved, one level above what
    // saved_shape looks at.
    auto saved = [](object *o) {
        _dictionary *d = dictionary_new();
        object_append_saved_attr_attributes(o, d);
        _dictionary *s = sub(d, "saved_attribute_attributes");
        std::vector<std::string> k = s ? keys(s) : std::vector<std::string>{};
        object_free(d);
        return k;
    };
    const std::vector<std::string> level{"level"}, none{};
    // A flag set on the object wins over the class's: once y has its own 0, turning the class's
    // flag off and on again brings back x but not y.
    check_saves_in_a_row(
        {
            {"as declared", [] {}, level, level},
            {"y's own flag off",
             [&] { object_attr_addattr_parse(y, "level", "attr_attr_save", _sym->s_long, 0, "0"); }, level, none},
            {"the class's flag off",
             [&] { class_attr_addattr_parse(c, "level", "attr_attr_save", _sym->s_long, 0, "0"); }, none, none},
            {"the class's flag on again",
             [&] { class_attr_addattr_parse(c, "level", "attr_attr_save", _sym->s_long, 0, "1"); }, level, none},
        },
        [&] { return saved(x); }, [&] { return saved(y); });
    object_free(x);
    object_free(y);
}

/* Keys sort byte by byte as signed chars, a text before its longer ones. */
TEST(AttributeDefaults, SortedKeysComeInTheKeyOrder)
{
    // As a signed char the byte c3 is -61, so it sorts before "A" at 65, and 7f is 127, so "a"
    // followed by it comes after "ab". The empty key, a prefix of every other, is first.
    const char *given[] = {"b", "a\x7f", "ab", "a\xc3\xa9", "A", "", "\xc3\xa9", "a", "obj-10", "obj-1"};
    const std::vector<std::string> sorted = {"", "\xc3\xa9", "A", "a", "a\xc3\xa9",
                                             "ab", "a\x7f", "b", "obj-1", "obj-10"};
    for (const char *a : given)   /* the strict order agrees with the comparison both ways */
        for (const char *b : given)
            EXPECT_EQ(jpatcher_string_precedes(a, b), jpatcher_string_cmpfn(a, b) && !jpatcher_string_cmpfn(b, a))
                << a << " " << b;
    // A null text sorts before any other.
    EXPECT_EQ(jpatcher_string_precedes(nullptr, "a"), 1);
    EXPECT_EQ(jpatcher_string_precedes("a", nullptr), 0);
    _dictionary *d = dictionary_new();
    // Each value is the length of its key, so a value that did not move along with its key shows
    // up below.
    for (const char *k : given)
        dictionary_appendlong(d, gensym(k), (t_atom_long)std::strlen(k));
    patcher_dictionary_sortkeys(d);
    EXPECT_EQ(keys(d), sorted);
    for (const std::string &k : sorted) {
        t_atom_long n = -1;
        dictionary_getlong(d, gensym(k.c_str()), &n);
        EXPECT_EQ(n, (t_atom_long)k.size()) << k;
    }
    object_free(d);
}

// The comparison answers 1 for equal texts too, so it means "not after"; jpatcher_string_precedes
// is the strict form.
TEST(AttributeDefaults, KeyOrderAndPrototypes)
{
    struct {
        const char *a, *b;
        long before;
    } const cases[] = {{"id", "text", 1}, {"text", "id", 0}, {"ab", "abc", 1}, {"abc", "ab", 0}, {"x", "x", 1},
                       {"\xc3\xa9", "a", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(jpatcher_string_cmpfn(c.a, c.b), c.before) << c.a << " " << c.b;
    // sorting keys moves each value with its key
    _dictionary *sorted = dictionary_new();
    _dictionary *inner = dictionary_new();
    dictionary_appendsym(sorted, gensym("obj-2"), gensym("two"));
    dictionary_appenddictionary(sorted, gensym("obj-10"), (object *)inner);
    dictionary_appendlong(sorted, gensym("obj-1"), 1);
    patcher_dictionary_sortkeys(sorted);
    // Keys compare as text, not by number: "obj-10" precedes "obj-2" because "1" is less than "2".
    EXPECT_EQ(keys(sorted), (std::vector<std::string>{"obj-1", "obj-10", "obj-2"}));
    // The same pointer comes back, so sorting moves the nested dictionary instead of copying it.
    EXPECT_EQ(sub(sorted, "obj-10"), inner);
    symbol *two = nullptr;
    dictionary_getsym(sorted, gensym("obj-2"), &two);
    EXPECT_EQ(two, gensym("two"));
    object_free(sorted);
    // A class with nothing in its prototype still gives a dictionary, an empty one, which the
    // caller has to free.
    _dictionary *clone = class_cloneprototype(class_findbyname(gensym("box"), gensym("precord")));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(dictionary_getentrycount(clone), 0);
    object_free(clone);
    // copying defaults leaves present keys alone and adds the missing ones
    _dictionary *d = dictionary_new();
    // The value is a symbol where a rectangle would normally stand, and it still survives: the
    // key's presence counts, not the type of its value.
    dictionary_appendsym(d, gensym("patching_rect"), gensym("mine"));
    dictionary_copyunique_defaults(d, class_findbyname(gensym("box"), gensym("newobj")));
    symbol *kept = nullptr;
    dictionary_getsym(d, gensym("patching_rect"), &kept);
    EXPECT_EQ(kept, gensym("mine"));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("bgcolor")));
    object_free(d);
}

TEST(BoxText, FontAttributesAndJustification)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = newobject_fromboxtext(p, "pemit");
    // The setter raises a size of 2 to 4, while jbox_bfont stores 2 as given, so reading a size
    // below 4 is possible.
    jbox_set_fontsize(b, 2);
    EXPECT_EQ(jbox_get_fontsize(b), 4);
    jbox_bfont(b, 2, 0);
    EXPECT_EQ(jbox_get_fontsize(b), 2);
    struct {
        std::vector<atom> value;
        // The rows run on one box in order, each starting from the face the last one left. A
        // quoted "bold italic" is a single unknown word and gives 0, while the spelling with an
        // underscore gives 3. The row with 2. expects 3 and follows a row that set 3.
        long face;
    } const faces[] = {{parse_atoms("bold"), 1}, {parse_atoms("\"bold italic\""), 0}, {parse_atoms("3"), 3},
                       {parse_atoms("2."), 3}, {parse_atoms("bold_italic"), 3}};
    for (const auto &f : faces) {
        object_attr_setvalueof(b, gensym("fontface"), (long)f.value.size(), f.value.data());
        EXPECT_EQ(object_attr_getlong(b, gensym("fontface")), f.face);
    }
    void *tf = jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    // The attribute replaces the low bits and keeps 0x18. Attribute value 1 turns the low part
    // into 4, and value 0 turns it into 1.
    textfield_set_justification(tf, 0x18 | 1);
    object_attr_setlong(b, gensym("textjustification"), 1);
    EXPECT_EQ(textfield_get_justification(tf), 0x18 | 4);
    // A value out of range is stored as 0, and the text field follows it.
    object_attr_setlong(b, gensym("textjustification"), 7);
    EXPECT_EQ(object_attr_getlong(b, gensym("textjustification")), 0);
    EXPECT_EQ(textfield_get_justification(tf), 0x18 | 1);
    object_free(p);
}

TEST(BoxText, BoxAtomsShowSeparatorsAndArguments)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = newobject_fromboxtext(p, "pemit a $1 b , c");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b, gensym("boxatoms"), &ac, &av), 0);
    std::vector<std::string> words;
    for (long i = 0; i < ac; i++)
        words.push_back(atom_getsym(av + i) ? atom_getsym(av + i)->name : "?");
    sysmem_freeptr(av);
    EXPECT_EQ(words, (std::vector<std::string>{"pemit", "a", "$1 ", "b", ",", "c"}));
    object_free(p);
}

TEST(BoxText, DefaultSizeComesFromThePrototype)
{
    // the inlet box's prototype rectangle is 30 by 30
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *in = newobject_sprintf(p, "@vekclass inlet @patching_rect 5 6 70 80");
    ASSERT_NE(in, nullptr);
    // The message resets the size from 70 by 80 to the prototype's and leaves the position at 5 6.
    object_method_typed(in, gensym("bfixwidth"), 0, nullptr, nullptr);
    _rect r;
    jbox_get_patching_rect(in, &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(r.height, 30);
    object_free(p);
}

TEST(Accessors, PositionsSizesAndStrings)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = newobject_sprintf(p, "@vekclass inlet @patching_rect 5 6 30 30");
    _rect r = {10, 20, 40, 50};
    // One call sets the patching and the presentation rectangle alike.
    jbox_set_rect(b, &r);
    _rect pr, qr;
    jbox_get_patching_rect(b, &pr);
    jbox_get_presentation_rect(b, &qr);
    EXPECT_EQ(pr.x, 10);
    EXPECT_EQ(qr.height, 50);
    double x = 0, y = 0;
    EXPECT_EQ(jbox_get_patching_position(b, &x, &y), 0);
    EXPECT_EQ(y, 20);
    // The position getter needs both pointers and refuses a null one with -1. The grid size getter
    // below accepts null for either and skips it.
    EXPECT_EQ(jbox_get_patching_position(b, nullptr, &y), -1);
    // A box without an annotation answers an empty string, not null.
    EXPECT_STREQ(jbox_get_annotation(b), "");
    jbox_set_annotation(b, "note");
    EXPECT_STREQ(jbox_get_annotation(b), "note");
    double gx = 0;
    EXPECT_EQ(jpatcher_get_gridsize(p, nullptr, nullptr), 0);
    jpatcher_get_gridsize(p, &gx, nullptr);
    EXPECT_EQ(gx, 15);
    EXPECT_EQ(jbox_get_understanding(b, gensym("getindex")), 1);
    EXPECT_EQ(jbox_get_understanding(b, gensym("nosuchmessage")), 0);
    object_free(p);
}

} // namespace
