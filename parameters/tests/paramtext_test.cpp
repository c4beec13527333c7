// Parameter values as texts and back, by unit style; the three value
// scales and steps; custom units through the "sprintf" object, which takes
// only the conversions it knows; and the exported text functions.
#include "parameters/tests/paramfixture.h"
#include "tests/support/atoms.h"
#include "parameters/core/sprintfbox.h"
#include "tests/support/posts.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace {

using namespace ptest;

using vektest::AS;

// The function returns a pointer into the text buffer, which the next call overwrites; the
// std::string keeps a copy. The value is linear, before the exponent is applied.
std::string display(Parameter &p, double linear) { return param_object_parameter_string_get(p.param, nullptr, linear); }
std::string edit(Parameter &p, double linear) { return param_object_parameter_editstring_get(p.param, nullptr, linear); }

// Sets both bounds in one call, so neither is checked against an old value of the other.
void ranged(Parameter &p, double lo, double hi)
{
    atom r[2];
    atom_setfloat(r, lo);
    atom_setfloat(r + 1, hi);
    object_attr_setvalueof(p.param, gensym("parameter_range"), 2, r);
}

TEST(ParamText, DisplayAndEditTextsByStyle)
{
    // Times and frequencies keep three significant digits and change unit as they grow: 500 reads
    // "500 ms", 5000 reads "5.00 s". The edit text stays in the base unit, so 5000 is edited as
    // "5000". Rounding depends on the style: an Int of 49.9 in style 5 is cut to 49, while 2.5 in
    // style 10 rounds to 3.
    const struct { long type, style; double value; const char *shown, *edited; } cases[] = {
        {PARAM_TYPE_FLOAT, 2, 5, "5.00 ms", "5.00"},      {PARAM_TYPE_FLOAT, 2, 50, "50.0 ms", "50.0"},
        {PARAM_TYPE_FLOAT, 2, 500, "500 ms", "500"},      {PARAM_TYPE_FLOAT, 2, 5000, "5.00 s", "5000"},
        {PARAM_TYPE_FLOAT, 2, 50000, "50.0 s", "50000"},  {PARAM_TYPE_FLOAT, 3, 1500, "1.50 kHz", "1500"},
        {PARAM_TYPE_FLOAT, 4, -6, "-6.0 dB", "-6.0"},     {PARAM_TYPE_FLOAT, 4, -12, "-12 dB", "-12"},
        {PARAM_TYPE_FLOAT, 4, -80, "-inf dB", "-140"},    {PARAM_TYPE_FLOAT, 6, -0.4, "C", "0"},
        {PARAM_TYPE_FLOAT, 6, -10, "10L", "-10"},         {PARAM_TYPE_FLOAT, 6, 10, "10R", "10"},
        {PARAM_TYPE_FLOAT, 7, -3, "-3 st", "-3"},         {PARAM_TYPE_FLOAT, 7, 3, "+3 st", "3"},
        {PARAM_TYPE_FLOAT, 7, 0, "0 st", "0"},            {PARAM_TYPE_FLOAT, 5, 49.9, "49.9 %", "49.9"},
        {PARAM_TYPE_INT, 5, 49.9, "49 %", "49"},          {PARAM_TYPE_FLOAT, 8, 60, "C3", "60"},
        {PARAM_TYPE_FLOAT, 8, -5, "-", "-5"},             {PARAM_TYPE_FLOAT, 0, 2.5, "3", "3"},
        {PARAM_TYPE_FLOAT, 1, 2.5, "2.50", "2.50"},       {PARAM_TYPE_FLOAT, 10, 2.5, "2.50", "2.50"},
        {PARAM_TYPE_INT, 10, 2.5, "3", "3"},              {PARAM_TYPE_FLOAT, 9, 2.5, "2.50", "2.50"}};
    for (const auto &c : cases) {
        Parameter p(c.type);
        // An Int range spans at most 255, and -100 to 155 is just that wide. The Float range lies
        // well beyond the largest case, 50000, so no value is clipped before it is formatted.
        if (c.type == PARAM_TYPE_INT)
            ranged(p, -100, 155);
        else
            ranged(p, -100000, 100000);
        object_attr_setlong(p.param, gensym("parameter_unitstyle"), c.style);
        EXPECT_EQ(display(p, c.value), c.shown) << c.type << "/" << c.style << " " << c.value;
        EXPECT_EQ(edit(p, c.value), c.edited) << c.type << "/" << c.style << " " << c.value;
    }
}

TEST(ParamText, TypedTextsByStyle)
{
    // A unit in the text scales the number: "1.5 khz" gives 1500 and "2 s" gives 2000, while a
    // bare "250" is taken in the base unit. Letters are read in either case. "7.9" is cut to 7,
    // not rounded, for style 0 as well as for an Int. "-inf" gives a true infinity, so the result
    // is not clipped to the range.
    const struct { long type, style; const char *text; double value; } cases[] = {
        {PARAM_TYPE_FLOAT, 3, "1.5 khz", 1500}, {PARAM_TYPE_FLOAT, 2, "2 s", 2000}, {PARAM_TYPE_FLOAT, 2, "2 ms", 2},
        {PARAM_TYPE_FLOAT, 2, "250", 250},      {PARAM_TYPE_FLOAT, 6, "10L", -10},  {PARAM_TYPE_FLOAT, 6, "10 r", 10},
        {PARAM_TYPE_FLOAT, 6, "C", 0},          {PARAM_TYPE_FLOAT, 8, "c#3", 61},   {PARAM_TYPE_FLOAT, 0, "7.9", 7},
        {PARAM_TYPE_FLOAT, 4, "-inf", -INFINITY}, {PARAM_TYPE_FLOAT, 9, "2.5 Hz", 2.5},
        {PARAM_TYPE_INT, 10, "7.9", 7}};
    for (const auto &c : cases) {
        Parameter p(c.type);
        object_attr_setlong(p.param, gensym("parameter_unitstyle"), c.style);
        EXPECT_EQ(param_object_parameter_value_get(p.param, c.text), c.value) << c.style << " " << c.text;
    }
}

TEST(ParamText, EnumTextsAreItsItems)
{
    Parameter p(PARAM_TYPE_ENUM);
    // The temporary vector lives until the end of the full expression, so the pointer from data()
    // is valid for the whole call.
    object_attr_setvalueof(p.param, gensym("parameter_enum"), 2, std::vector<atom>{AS("a"), AS("b")}.data());
    EXPECT_EQ(display(p, 1), "b");
    EXPECT_EQ(display(p, 5), "b");   // clipped first
    EXPECT_EQ(display(p, -1), "a");
    EXPECT_EQ(edit(p, 1), "1");
    EXPECT_EQ(param_object_parameter_value_get(p.param, "b"), 1);   // as spelled, lower case too
    // Items are matched exactly, and a text that is no item gives -1, which cannot be mistaken for
    // an index.
    EXPECT_EQ(param_object_parameter_value_get(p.param, "B"), -1);
    EXPECT_EQ(param_object_parameter_value_get(p.param, "c"), -1);
    // Lowers the count in the field itself, since setting the attributes would give an Enum
    // without items two of its own.
    p->enum_count = 0;   // no items: an empty text
    EXPECT_EQ(display(p, 0), "");
}

TEST(ParamText, ScalesAndSteps)
{
    Parameter p;
    ranged(p, 0, 100);
    // With exponent 2 on the range 0 to 100, linear 50 is the real value 100 * (50 / 100)^2 = 25.
    // The checks below go both ways between the three scales: linear 50, real 25 and distance 0.5
    // are one position.
    object_attr_setfloat(p.param, gensym("parameter_exponent"), 2);
    object_attr_setlong(p.param, gensym("parameter_unitstyle"), 1);
    EXPECT_EQ(display(p, 50), "25.00");
    EXPECT_DOUBLE_EQ(param_object_real2linear(p.param, 25), 50);
    EXPECT_DOUBLE_EQ(param_object_distance2real(p.param, 0.5), 25);
    EXPECT_DOUBLE_EQ(param_object_real2distance(p.param, 25), 0.5);
    // A typed number is a real value, so "25" comes back as linear 50.
    EXPECT_DOUBLE_EQ(param_object_parameter_value_get_editstring(p.param, "25"), 50);
    EXPECT_EQ(param_object_parameter_value_get_editstring(p.param, "dB"), 0);   // no number
    EXPECT_DOUBLE_EQ(param_object_distance2real(p.param, 2), 100);             // clipped

    Parameter s;
    ranged(s, 0, 100);
    // Five steps are five positions with four gaps, so they lie 100 / 4 = 25 apart. 30 is 1.2 gaps
    // and goes to 25, 40 is 1.6 and goes to 50, and 87.4 lies just under the midpoint 87.5 and
    // goes to 75. -10 and 200 are clipped to the ends.
    object_attr_setlong(s.param, gensym("parameter_steps"), 5);
    const double in[] = {30, 40, -10, 200, 87.4}, out[] = {25, 50, 0, 100, 75};
    for (int i = 0; i < 5; i++)
        EXPECT_DOUBLE_EQ(param_object_clip_and_step(s.param, in[i]), out[i]) << in[i];

    Parameter i(PARAM_TYPE_INT);   // every type but Float rounds a normalised value
    ranged(i, 0, 10);
    // 0.33 of the range is 3.3, which rounds to 3.
    EXPECT_DOUBLE_EQ(param_object_distance2real(i.param, 0.33), 3);
}

TEST(ParamText, CustomUnitsGoThroughTheFormattingObject)
{
    // Units with a conversion format the number themselves: "%d" gets 2.5 rounded to 3, and "%s"
    // gets the finished text "2.50". Units without one follow the number as a word. "100%%" is
    // such a case, since "%%" takes no value, and it is shown as spelled, with both signs.
    const struct { const char *units; double value; const char *shown; } cases[] = {
        {"%.1f Hz", 2.5, "2.5 Hz"}, {"%d items", 2.5, "3 items"}, {"[%s]", 2.5, "[2.50]"},
        {"100%%", 2.5, "2.50 100%%"}, {"widgets", 2.5, "2.50 widgets"}, {"%5.1lf|", 2.5, "  2.5|"}};
    for (const auto &c : cases) {
        Parameter p;
        object_attr_setlong(p.param, gensym("parameter_unitstyle"), 9);
        object_attr_setsym(p.param, gensym("parameter_units"), gensym(c.units));
        EXPECT_EQ(display(p, c.value), c.shown) << c.units;
    }
}

TEST(ParamText, TheFormattingObjectRefusesConversionsItDoesNotTake)
{
    PostCapture posts;
    // In printf, "%n" writes through its argument, "*" uses up an extra one and "1$" picks one by
    // position, so none of them fits one plain value per conversion. The others are an overlong
    // width or precision, a "%" with nothing after it, and a length modifier that is not taken.
    for (const char *refused : {"%n", "%p", "%*d", "%1$d", "%300d", "%.999f", "50%", "%hn"}) {
        atom f = AS(refused);
        EXPECT_EQ(object_new_typed(gensym("box"), gensym("sprintf"), 1, &f), nullptr) << refused;
        bool named = false;
        for (const std::string &line : posts.texts())
            named = named || line.find(std::string("\"") + refused + "\"") != std::string::npos;
        EXPECT_TRUE(named) << refused;
        // Cleared each time, so that a message about an earlier text cannot count for the next
        // one.
        posts.clear();
    }
    Parameter p;   // refused units are shown as a word after the number
    object_attr_setlong(p.param, gensym("parameter_unitstyle"), 9);
    object_attr_setsym(p.param, gensym("parameter_units"), gensym("%n"));
    EXPECT_EQ(display(p, 1), "1.00 %n");

    atom f = AS("%s=%-4d|%c");
    void *x = object_new_typed(gensym("box"), gensym("sprintf"), 1, &f);
    ASSERT_TRUE(x);
    long ac = 0;
    atom *av = nullptr;
    // Hands back one atom per conversion, already typed to match it, in memory that the caller
    // frees with sysmem_freeptr.
    object_method(x, gensym("getargs"), &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[0].a_type, ATOM_SYM);
    EXPECT_EQ(av[1].a_type, ATOM_LONG);
    atom_setsym(av, gensym("n"));
    atom_setlong(av + 1, 42);
    // "%c" takes the character as its code in a long.
    atom_setlong(av + 2, 'z');
    char out[SPRINTF_EVAL_SIZE] = {0};
    object_method(x, gensym("eval"), out, (void *)(t_ptr_int)ac, av);
    EXPECT_STREQ(out, "n=42  |z");
    std::memset(out, 0, sizeof out);
    // The count decides, not the array: av still holds 42 and 'z', but with a count of 1 only "n"
    // is used. "%-4d" then shows a padded 0 and "%c" adds nothing.
    object_method(x, gensym("eval"), out, (void *)(t_ptr_int)1, av);   // missing values format as nothing
    EXPECT_STREQ(out, "n=0   |");
    sysmem_freeptr(av);
    object_free(x);
}

TEST(ParamText, ExportedTextFunctions)
{
    Parameter p;
    object_attr_setlong(p.param, gensym("parameter_unitstyle"), 2);
    char *text = nullptr;
    // The function allocates the text and the caller frees it.
    EXPECT_EQ(object_parameter_string_get(p.owner, &text, 100), VEK_ERR_NONE);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text, "100 ms");
    sysmem_freeptr(text);
    double v = 0;
    EXPECT_EQ(object_parameter_stringtovalue(p.owner, &v, "1.5 s"), VEK_ERR_NONE);
    EXPECT_EQ(v, 1500);   // the real value meant, not clipped here
    EXPECT_EQ(object_parameter_string_get(nullptr, &text, 1), VEK_ERR_NONE);
    p.owner->enabled = 0;
    // Set to null so that the last check can tell that a refused call leaves the pointer alone.
    // With the owner disabled, both functions return VEK_ERR_GENERIC.
    text = nullptr;
    EXPECT_EQ(object_parameter_string_get(p.owner, &text, 1), VEK_ERR_GENERIC);
    EXPECT_EQ(object_parameter_stringtovalue(p.owner, &v, "1"), VEK_ERR_GENERIC);
    EXPECT_EQ(text, nullptr);
}

TEST(ParamText, NativeStyleOfABlobIsAnError)
{
    PostCapture posts;
    Parameter p(PARAM_TYPE_BLOB);
    // Fills the buffer first, so that a display call which writes nothing can be told from one
    // that writes an empty text.
    std::strcpy(p->text_buffer, "before");
    EXPECT_EQ(display(p, 1), "before");   // the text is left as it was
    EXPECT_TRUE(posts.contains("error in native unit style resolution", 1));
}

// The shared text is made at its first use, once, whichever threads ask at
// that moment; it starts empty and stays the same buffer.
TEST(ParamText, TheSharedTextIsMadeOnceForAllThreads)
{
    Parameter p;
    char *seen[2] = {};
    // Each thread writes only its own slot, and the slots are read after both joins, so the test
    // adds no race of its own.
    std::thread a([&] { seen[0] = p->text_buffer; }), b([&] { seen[1] = p->text_buffer; });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_STREQ(seen[0], "");
    // Formatting writes into the buffer the threads saw and does not replace it.
    EXPECT_EQ(display(p, 1), "1.00");
    EXPECT_EQ((char *)p->text_buffer, seen[0]);
}

// An owner that makes its own texts.
void hooked_text(object *, char *text, long size, double linear) { std::snprintf(text, (size_t)size, "<%g>", linear); }
// Returns the length of the text, a result that reading a number would not give: "four" becomes 4.
void hooked_value(object *, double *result, const char *text) { *result = (double)std::strlen(text); }

TEST(ParamText, AnOwnerMayMakeItsOwnTexts)
{
    vekclass *c = class_new("ptest_hooked", nullptr, nullptr, sizeof(Owner), nullptr, ATOM_NOTHING, 0);
    // One function serves both texts, so the checks use different values, 7 and 8, to tell the two
    // calls apart.
    class_addmethod(c, (method)hooked_text, "valuetostring", ATOM_CANT, 0);
    class_addmethod(c, (method)hooked_text, "valuetoeditstring", ATOM_CANT, 0);
    class_addmethod(c, (method)hooked_value, "stringtovalue", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    auto *owner = (object *)object_alloc(c);
    t_param_object *x = param_object_new(owner);
    EXPECT_STREQ(param_object_parameter_string_get(x, nullptr, 7), "<7>");
    EXPECT_STREQ(param_object_parameter_editstring_get(x, nullptr, 8), "<8>");
    EXPECT_EQ(param_object_parameter_value_get(x, "four"), 4);
    // The parameter was made for this owner, so it is freed while the owner still exists.
    object_free(x);
    object_free(owner);
}

} // namespace
