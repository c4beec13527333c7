// The parameter utilities: note names both ways, numbers typed with units
// (checked against the regular-expression service running the patterns
// themselves), ramps, blob atom copies and the info-code tables.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramutils.h"

#include <cmath>
#include <cstring>

namespace {

// The readers as the patterns and the regular-expression service define
// them: the first match, each group as the service reads it.
struct reference_match {
    // With matched false nothing else here is meaningful; with groups false only whole is filled,
    // and the readers below fall back to it.
    bool matched = false;
    bool groups = false;
    atom whole{}, g1{}, g2{};
};

// Builds a regular-expression object for the pattern, runs it once on the subject and keeps just
// the first match. Any failure on the way, from creating the object to an empty result, comes back
// as matched false, so callers have a single case to handle.
reference_match run_pattern(const char *pattern, const char *subject)
{
    reference_match m;
    void *re = object_new(gensym("nobox"), gensym("vekpcre"), pattern, nullptr);
    _atomarray *result = nullptr;
    if (re && !object_method(re, gensym("execute"), subject, &result, nullptr) && result) {
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(result, &n, &av);
        if (n > 0) {
            m.matched = true;
            m.whole = av[0];
            // The second element, when it is an object, is read as the array of captured groups.
            // Both patterns used here have two groups, so a shorter array is treated as no groups
            // at all.
            if (n > 1 && av[1].a_type == ATOM_OBJ) {
                long gn = 0;
                atom *gv = nullptr;
                atomarray_getatoms((_atomarray *)av[1].a_w.w_obj, &gn, &gv);
                if (gn >= 2) {
                    m.groups = true;
                    m.g1 = gv[0];
                    m.g2 = gv[1];
                }
            }
        }
    }
    // The result is released apart from the expression object, and also when execute reported an
    // error after filling it in. The atoms in m were copied by value before this.
    if (result)
        object_free(result);
    if (re)
        object_free(re);
    return m;
}

// Adds 12 per octave to a base note, where octave 0 starts at 24: "C#-1" gives 25 - 12 = 13. An
// unknown name keeps the base -1, and an octave still shifts it, so "-1" (empty name, octave -1)
// gives -13.
long reference_note2num(const char *text)
{
    reference_match m = run_pattern("([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)", text);
    if (!m.matched)
        return -1;
    atom first = m.groups ? m.g1 : m.whole;
    long note = -1, octave = 0;
    // A first group of digits alone arrives as a number and is the note itself, so "60" is 60 and
    // needs no name lookup.
    if (first.a_type == ATOM_LONG || first.a_type == ATOM_FLOAT) {
        note = (long)atom_getfloat(&first);
    } else {
        const char *names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        std::string name = std::string(atom_getsym(&first)->name).substr(0, 2);
        for (char &c : name)
            c = (char)toupper((unsigned char)c);
        for (long i = 0; i < 12; i++)
            if (name == names[i])
                note = 24 + i;
    }
    // An empty octave group is not a number, which leaves the octave at 0: "C" is 24.
    if (m.groups && (m.g2.a_type == ATOM_LONG || m.g2.a_type == ATOM_FLOAT))
        octave = (long)atom_getfloat(&m.g2);
    return note + 12 * octave;
}

// Leaves value and unit untouched when nothing matches, so the caller's starting contents show
// through. The unit buffer must hold 4 characters, enough for "KHZ" and its terminator.
void reference_value_and_unit(const char *text, double *value, char *unit)
{
    // The pattern lists its units and -INF in capitals only, so a copy is raised to upper case and
    // the caller's text stays as typed.
    std::string upper(text);
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    // Alternatives are tried from left to right, so ST has to stand before S or "3st" would stop
    // at S. Both groups may be empty: "ms" has no number, "250" no unit.
    reference_match m = run_pattern("([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)", upper.c_str());
    if (!m.matched)
        return;
    if (m.groups && m.g2.a_type == ATOM_SYM)
        std::snprintf(unit, 4, "%s", atom_getsym(&m.g2)->name);
    // A first group that is not numeric arrives as a symbol; strtod turns the empty one into 0 and
    // "-INF" into minus infinity.
    atom first = m.groups ? m.g1 : m.whole;
    *value = first.a_type == ATOM_SYM ? std::strtod(atom_getsym(&first)->name, nullptr) : atom_getfloat(&first);
}

TEST(ParamUtils, NoteNamesBothWays)
{
    // The names cover both ends of the range, 0 as C-2 and 127 as G8. For example 61 is 24 + 1 +
    // 12 * 3, hence C#3.
    const struct { long note; const char *name; } names[] = {
        {60, "C3"}, {0, "C-2"}, {11, "B-2"}, {12, "C-1"}, {23, "B-1"}, {24, "C0"}, {61, "C#3"}, {127, "G8"}};
    for (const auto &n : names) {
        char text[16];
        param_utils_parameter_num2note(n.note, text, sizeof text);
        EXPECT_STREQ(text, n.name) << n.note;
        EXPECT_EQ(param_utils_parameter_note2num(n.name), n.note) << n.name;
    }
    // Notes outside 0 to 127 give a sign instead of a name, and the last argument moves the octave
    // shown: 60 is C3 with 0 and C4 with 1.
    char text[16];
    param_utils_parameter_cnote2str(-1, text, sizeof text, 0);
    EXPECT_STREQ(text, "-");
    param_utils_parameter_cnote2str(128, text, sizeof text, 0);
    EXPECT_STREQ(text, "+");
    param_utils_parameter_cnote2str(60, text, sizeof text, 1);
    EXPECT_STREQ(text, "C4");
    param_utils_parameter_num2note(127, text, 3);   // cut to the size
    EXPECT_STREQ(text, "G8");
    // The size counts the terminator: 3 just holds "G8", while 2 leaves room for only the first
    // letter of "C3".
    param_utils_parameter_num2note(60, text, 2);
    EXPECT_STREQ(text, "C");

    // Flats are not read: "Db3" stops after D, so the octave is never reached and the result is
    // 26.
    const struct { const char *text; long note; } typed[] = {
        {"c#3", 61}, {"C# 3", 61}, {"c3", 60}, {"H3", -1}, {"-1", -13}, {"x", -1}, {"60", 60}, {"C", 24},
        {"C#-1", 13}, {"Db3", 26}, {"", -1}};
    for (const auto &t : typed)
        EXPECT_EQ(param_utils_parameter_note2num(t.text), t.note) << '"' << t.text << '"';
}

TEST(ParamUtils, ValueAndUnitLeaveTheCallersTextAlone)
{
    const struct { const char *text; double value; const char *unit; } cases[] = {
        {"1.5 khz", 1.5, "KHZ"}, {"-inf db", -INFINITY, "DB"}, {"250", 250, ""}, {"ms", 0, "MS"},
        {"2 s", 2, "S"}, {"10L", 10, "L"}, {"-12dB", -12, "DB"}, {"5.", 5, ""}, {"1e5", 1, ""}};
    for (const auto &c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.text);
        // The odd starting values tell an output that was written from one left alone, which a
        // start of 0 or "" would hide.
        double v = -99;
        char unit[4] = "??";
        param_utils_get_value_and_unit(text, &v, unit);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_STREQ(unit, c.unit) << c.text;
        EXPECT_STREQ(text, c.text) << "the caller's text changed";
    }
    double v = -99;
    char unit[4] = "??";
    param_utils_get_value_and_unit("", &v, unit);   // nothing matches: both left alone
    EXPECT_EQ(v, -99);
    EXPECT_STREQ(unit, "??");
}

// The hand-written readers give what the patterns give through the
// regular-expression service, for texts that probe every part of them.
TEST(ParamUtils, ReadersAgreeWithThePatterns)
{
    const char *texts[] = {"", " ", "0", "60", "127", "C3", "c#3", "C# 3", "C#  3", "B-2", "b+2", "C|2", "H3",
                           "-1", "+1", "-", "Db3", "E#5", "G8", "12C", "1,2", ",3", "#3", "C#", "a", "ab",
                           "5x", "1.5 khz", "2 s", "-2 ms", "250", "ms", "10L", "10 r", "C", "-inf db",
                           "-INFINITY", "+.5%", ".5", "5.", "1.2.3", "1e5", "0x1A", "  7", "7  st", "3st",
                           "-0.4", "12 Hz", "sec", "db", "KHz", "%", "-.", "+-3", "99999999999"};
    std::string huge = "-" + std::string(400, '9') + " dB";   // beyond a double: infinite
    // The vector borrows its pointers, so huge must stay alive and unchanged until the loop is
    // over.
    std::vector<const char *> all(std::begin(texts), std::end(texts));
    all.push_back(huge.c_str());
    for (const char *t : all) {
        EXPECT_EQ(param_utils_parameter_note2num(t), reference_note2num(t)) << '"' << t << '"';
        // Both readers start from the same marks, so a text that one of them leaves unanswered
        // must be left unanswered by the other too.
        double mine = -99, theirs = -99;
        char myunit[4] = "??", theirunit[4] = "??";
        param_utils_get_value_and_unit(t, &mine, myunit);
        reference_value_and_unit(t, &theirs, theirunit);
        EXPECT_EQ(mine, theirs) << '"' << t << '"';
        EXPECT_STREQ(myunit, theirunit) << '"' << t << '"';
    }
}

TEST(ParamUtils, Ramps)
{
    param_rampstate r;
    double v = 0;
    // From 0 to 10 over 100 from time 1000: at 1050 half the way is done, giving 5 with 50
    // remaining. At 1200, well past the end, the value stops at 10 instead of running on.
    param_utils_set_rampstate(&r, 0, 10, 1000, 100);
    param_utils_update_value_from_rampstate(&v, &r, 1050);
    EXPECT_DOUBLE_EQ(v, 5);
    EXPECT_DOUBLE_EQ(r.remaining, 50);
    param_utils_update_value_from_rampstate(&v, &r, 1200);
    EXPECT_DOUBLE_EQ(v, 10);
    EXPECT_EQ(r.increment, 0);   // ended

    for (double later : {0.0, 40.0}) {   // a zero-length ramp: the whole way at the next update
        v = 0;
        param_utils_set_rampstate(&r, 0, 10, 1000, 0);
        param_utils_update_value_from_rampstate(&v, &r, 1000 + later);
        EXPECT_DOUBLE_EQ(v, 10) << later;
        EXPECT_EQ(r.increment, 0) << later;
    }
    // Equal ends leave nothing to ramp, so the increment is 0 at once despite the length of 100.
    param_utils_set_rampstate(&r, 3, 3, 0, 100);
    EXPECT_EQ(r.increment, 0);
}

TEST(ParamUtils, BlobAtomCopies)
{
    _string *s = string_new("hello");
    atom src, dst;
    atom_setobj(&src, s);
    // The copy is a new string object that belongs to the caller, so it is freed here separately
    // from s.
    param_utils_atom_fix_objects(&src, &dst);
    ASSERT_EQ(dst.a_type, ATOM_OBJ);
    EXPECT_NE(dst.a_w.w_obj, (object *)s);
    EXPECT_STREQ(string_getptr((_string *)dst.a_w.w_obj), "hello");
    object_free(dst.a_w.w_obj);

    // The legacy form turns the string into a symbol with the same text, which leaves no object to
    // free.
    param_utils_atom_fix_objects_legacy(&src, &dst, 0);
    ASSERT_EQ(dst.a_type, ATOM_SYM);
    EXPECT_STREQ(dst.a_w.w_sym->name, "hello");

    object *other = (object *)hashtab_new(0);   // not a kind that is kept
    atom_setobj(&src, other);
    // Both forms replace an object of another kind with the empty symbol and leave the object
    // itself to its owner, who frees it below.
    for (int legacy = 0; legacy < 2; legacy++) {
        legacy ? param_utils_atom_fix_objects_legacy(&src, &dst, 0) : param_utils_atom_fix_objects(&src, &dst);
        ASSERT_EQ(dst.a_type, ATOM_SYM);
        EXPECT_STREQ(dst.a_w.w_sym->name, "");
    }
    object_free(other);
    object_free(s);
    // src still points at the freed object until this overwrites it. Plain numbers pass through
    // unchanged.
    atom_setlong(&src, 7);
    param_utils_atom_fix_objects(&src, &dst);
    EXPECT_EQ(atom_getlong(&dst), 7);
}

TEST(ParamUtils, InfoCodes)
{
    EXPECT_STREQ(object_parameter_type2symbol(7)->name, "parameter_mmax");
    EXPECT_STREQ(object_parameter_type2symbol(39)->name, "parameter_range");
    // Codes below, inside and above the table without a name give the empty symbol, not null, so
    // name can be read without a check. An unknown name gives -1 the other way.
    EXPECT_STREQ(object_parameter_type2symbol(-1)->name, "");
    EXPECT_STREQ(object_parameter_type2symbol(19)->name, "");
    EXPECT_STREQ(object_parameter_type2symbol(100)->name, "");
    EXPECT_EQ(object_parameter_symbol2type(gensym("parameter_defer")), 36);
    EXPECT_EQ(object_parameter_symbol2type(gensym("parameter_index")), -1);
    // Gaps in the numbering are skipped by their empty name. Two codes sharing one name would fail
    // here, since a name leads back to a single code.
    for (long code = 0; code <= 39; code++) {   // both directions agree
        symbol *s = object_parameter_type2symbol(code);
        if (s->name[0]) {
            EXPECT_EQ(object_parameter_symbol2type(s), code) << s->name;
        }
    }
    parameter_symtab_init();   // a second call changes nothing
    EXPECT_EQ(object_parameter_symbol2type(gensym("parameter_range")), 39);
}

} // namespace
