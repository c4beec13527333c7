// The text field of object boxes, made on first use: a loaded box keeps its
// text in its atoms, shows and saves the same text as a box whose field was
// made, and makes the field once, set up as the object box sets it.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"

using namespace dtest;

namespace {

// A text's place here fixes its box: kTexts[i] belongs to "obj-(i+1)". The tests rely on that
// order, so reordering or adding a text means changing the fixed 5 and 4 further down as well.
const char *const kTexts[] = {"precord a 1", "pemit hello 3.5 -2 $1", "nosuchclass 1 2", "p inner"};

/* Boxes obj-1 .. obj-4 with the texts above and obj-5 with none. */
std::string texts_document()
{
    std::vector<std::string> boxes;
    for (size_t i = 0; i < sizeof kTexts / sizeof *kTexts; i++)
        boxes.push_back(newobj("obj-" + std::to_string(i + 1), kTexts[i], 20, 20 + 30 * (double)i));
    // Written out by hand because this box has no text entry at all. It is the case in which both
    // the shown text and the field must come out empty.
    boxes.push_back("{\"box\":{\"id\":\"obj-5\",\"vekclass\":\"newobj\",\"patching_rect\":[20.0,200.0,80.0,22.0]}}");
    return document(boxes, {cord("obj-2", 0, "obj-1", 0)});
}

std::vector<_jbox *> boxes_of(_jpatcher *p)
{
    // The index is the id number less one, so entry 4 is "obj-5", the box without text. Results go
    // in unchecked; the caller asserts each pointer before using it.
    std::vector<_jbox *> out;
    for (int i = 1; i <= 5; i++)
        out.push_back(box(p, ("obj-" + std::to_string(i)).c_str()));
    return out;
}

class BoxTextField : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
};

TEST_F(BoxTextField, ALoadedBoxSavesAndShowsTheSameTextWhetherOrNotItsFieldWasMade)
{
    // Both patchers come from one document. Fields are made only in the second, so any difference
    // between them can only come from the field.
    _jpatcher *kept = load(texts_document());
    _jpatcher *made = load(texts_document());
    ASSERT_TRUE(kept && made);
    std::vector<_jbox *> k = boxes_of(kept), m = boxes_of(made);
    for (size_t i = 0; i < k.size(); i++) {
        ASSERT_TRUE(k[i] && m[i]);
        EXPECT_EQ(k[i]->b_textfield, nullptr) << "box " << i << " made its field while loading";
        std::string before;
        // Read before jbox_get_textfield is called, while the text can only come from the atoms.
        // With the two lines swapped, the comparison below would set the field against itself.
        ASSERT_TRUE(jbox_shown_text(m[i], &before));
        object *tf = (object *)jbox_get_textfield(m[i]);
        ASSERT_NE(tf, nullptr);
        EXPECT_EQ(before, textfield_gettext(tf)) << "the text shown before the field was made";
        EXPECT_STREQ(textfield_gettext(tf), i < 4 ? kTexts[i] : "");
    }
    // By now each box of one patcher has its field and no box of the other has, so equal output
    // shows that saving doesn't depend on the field.
    EXPECT_EQ(save(kept), save(made));
    std::string found;
    EXPECT_TRUE(jbox_shown_text(k[1], &found));
    EXPECT_EQ(found, kTexts[1]);
    // Checked last, since the save and the text lookup above are the calls that might have made a
    // field.
    for (_jbox *b : k)
        EXPECT_EQ(b->b_textfield, nullptr) << "saving and reading the text made no field";
    object_free(kept);
    object_free(made);
}

TEST_F(BoxTextField, AskingForTheFieldMakesItOnceSetUpForEditing)
{
    _jpatcher *p = load(document({newobj("obj-1", "precord a", 20, 20)}, {}, "\"tallnewobj\": 1"));
    ASSERT_NE(p, nullptr);
    _jbox *b = box(p, "obj-1");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->b_textfield, nullptr);
    // Filled with -1, so that the alpha of 1 expected below must have been written by the call.
    double color[4] = {-1, -1, -1, -1};
    EXPECT_EQ(object_attr_getdouble_array(b, gensym("textcolor"), 4, color), 4);
    EXPECT_EQ(color[3], 1) << "a field not made yet answers a new field's colour";
    EXPECT_EQ(b->b_textfield, nullptr) << "reading the text colour made the field";

    object *tf = (object *)jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    // A second request and the "textfield" attribute must both hand back the pointer of the first
    // request, which shows that the field is made once and kept.
    EXPECT_EQ(jbox_get_textfield(b), tf);
    EXPECT_EQ(object_attr_getobj(b, gensym("textfield")), tf);
    struct {
        const char *name;
        char value;
    } const settings[] = {{"editwhenunlocked", 1}, {"autofixwidth", 1}, {"editonclick", 0}, {"wantsreturn", 0},
                          {"ready", 1}};
    for (const auto &s : settings)
        EXPECT_EQ(object_attr_getchar(tf, gensym(s.name)), s.value) << s.name;
    double margins[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(tf, gensym("textmargins"), 4, margins), 4);
    EXPECT_EQ(margins[1], 6) << "the patcher's tall object boxes";
    object_free(p);
}

TEST_F(BoxTextField, SettingTheTextColourOrEditingMakesTheField)
{
    _jpatcher *p = load(document({newobj("obj-1", "precord a", 20, 20), newobj("obj-2", "precord b", 20, 60)}, {}));
    ASSERT_NE(p, nullptr);
    _jbox *coloured = box(p, "obj-1"), *typed = box(p, "obj-2");
    ASSERT_TRUE(coloured && typed);
    double red[4] = {1, 0, 0, 1}, got[4] = {0, 0, 0, 0};
    // Writing the colour has to make the field, as there is nowhere else to put it, while reading
    // it in the test above did not. The new field must also take over the box's text.
    object_attr_setdouble_array(coloured, gensym("textcolor"), 4, red);
    ASSERT_NE(coloured->b_textfield, nullptr);
    object_attr_getdouble_array(coloured->b_textfield, gensym("textcolor"), 4, got);
    EXPECT_EQ(got[0], 1);
    EXPECT_STREQ(textfield_gettext(coloured->b_textfield), "precord a");

    jbox_settext(typed, "precord c");
    ASSERT_NE(typed->b_textfield, nullptr);
    object_method(typed, gensym("enter"));
    // Looked up again by id and not through the old pointer, so the check also holds if "enter"
    // puts another box in the place of the first.
    _jbox *now = box(p, "obj-2");
    ASSERT_NE(now, nullptr);
    std::string text;
    ASSERT_TRUE(jbox_shown_text(now, &text));
    EXPECT_EQ(text, "precord c");
    object_free(p);
}

/* Object boxes of one text hold one record of atoms; each box keeps its own
 * text whatever the others do: retyped in place, replaced, freed, and a box
 * made with the text afterwards. */
TEST_F(BoxTextField, BoxesOfOneTextShareItsAtomsAndEachKeepsItsOwnText)
{
    // Boxes 1, 2 and 5 have one text, as have 3 and 4. The last three differ from others only in a
    // dot or a sign: 7 and 7. are equal as numbers, and so are 0. and -0., so a record shared by
    // numeric value would give one of them the wrong text.
    _jpatcher *p = load(document({newobj("obj-1", "ptestobj 7", 20, 20), newobj("obj-2", "ptestobj 7", 20, 60),
                                  newobj("obj-3", "precord a", 20, 100), newobj("obj-4", "precord a", 20, 140),
                                  newobj("obj-5", "ptestobj 7", 20, 180), newobj("obj-6", "ptestobj 7.", 20, 220),
                                  newobj("obj-7", "ptestobj 0.", 20, 260), newobj("obj-8", "ptestobj -0.", 20, 300)},
                                 {}));
    ASSERT_NE(p, nullptr);
    _jbox *first = box(p, "obj-1"), *retyped = box(p, "obj-2"), *replaced = box(p, "obj-3");
    ASSERT_TRUE(first && retyped && replaced && box(p, "obj-4") && box(p, "obj-5"));
    EXPECT_EQ(first->b_boxatoms, retyped->b_boxatoms);
    EXPECT_EQ(replaced->b_boxatoms, box(p, "obj-4")->b_boxatoms);

    // Kept to show that changing only the argument, 7 to 9, leaves the same object in the box.
    void *o = jbox_get_object(retyped);
    textfield_settext((object *)jbox_get_textfield(retyped), "ptestobj 9");
    object_method(retyped, gensym("enter"));
    ASSERT_EQ(jbox_get_object(retyped), o) << "retyped in place";
    // Here the class name changes too, so the old pointer is not used after "enter"; the table
    // below finds the box by its id.
    textfield_settext((object *)jbox_get_textfield(replaced), "pemit b");
    object_method(replaced, gensym("enter"));
    // This box shared its record with "obj-5", which must still read "ptestobj 7" afterwards. The
    // pointer is dead from here on, so the box is missing from the table.
    object_free(first);
    _jbox *made = newobject_fromboxtext(p, "ptestobj 7");
    ASSERT_NE(made, nullptr);

    // Filled in only after all the changes, so each lookup finds the box that holds the id now.
    const struct {
        _jbox *b;
        const char *text;
    } kept[] = {{box(p, "obj-2"), "ptestobj 9"}, {box(p, "obj-3"), "pemit b"}, {box(p, "obj-4"), "precord a"},
                {box(p, "obj-5"), "ptestobj 7"}, {box(p, "obj-6"), "ptestobj 7."}, {box(p, "obj-7"), "ptestobj 0."},
                {box(p, "obj-8"), "ptestobj -0."}, {made, "ptestobj 7"}};
    for (const auto &k : kept) {
        ASSERT_NE(k.b, nullptr) << k.text;
        EXPECT_EQ(jbox_atoms_text(k.b), k.text);
    }
    object_free(p);
}

} // namespace
