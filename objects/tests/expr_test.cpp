// The expression language, its functions, the expr box beyond the group
// table and the exported API: one table of expressions with their values,
// one of compile errors, and the run-time failures that still yield a value.
#include "objects/tests/standins.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <thread>

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;

// An expression compiled from its text as one atom, or null.
void *compile(const std::string &text)
{
    // The whole text goes in as a single symbol atom, spaces and brackets included, so the parser
    // under test does all the splitting into tokens.
    atom a;
    atom_setsym(&a, gensym(text.c_str()));
    atom types[9];
    // A null result means the text did not compile. Otherwise the caller owns the object and has
    // to free it.
    return expr_new(1, &a, types);
}

// The value of an expression as text ("i 3", "f 3.5", "s name"), or
// "fail" when it does not compile or evaluate.
std::string value(const std::string &text, std::vector<atom> args = {})
{
    void *e = compile(text);
    if (!e)
        return "fail";
    atom r;
    std::string out = "fail";
    if (expr_eval(e, (long)args.size(), args.data(), &r)) {
        // The letter in front keeps the type visible: round(2.4) gives "f 2", which would
        // otherwise read like an integer.
        if (r.a_type == ATOM_LONG)
            out = "i " + std::to_string(r.a_w.w_long);
        else if (r.a_type == ATOM_FLOAT) {
            // Inside this branch the buffer hides the parameter of the same name. %g keeps six
            // significant digits, so atan2(1, 0) * 2 reads "f 3.14159".
            char text[64];
            snprintf(text, sizeof text, "f %g", r.a_w.w_float);
            out = text;
        } else if (r.a_type == ATOM_SYM)
            out = std::string("s ") + r.a_w.w_sym->name;
    }
    object_free(e);
    return out;
}

atom along(t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

atom afloat(double f)
{
    atom a;
    atom_setfloat(&a, f);
    return a;
}

atom asym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

TEST(ObjectsExpr, ValuesOfExpressions)
{
    objtest::setup();
    // The operators %, && and ~ truncate floats first: 7%2.5 is 7%2 = 1, and 0.5 && 1 is 0 && 1 =
    // 0, while ! tests the float itself. A comparison with a float operand answers a float. The
    // shift count wraps at 64, so 1 << 65 is 1 << 1 = 2. min and max return the chosen argument
    // with its own type, so min(1, 2.5) is "i 1". fact(100) is 0 because 100! holds 97 factors of
    // two, which leaves its low 64 bits all zero.
    const struct { const char *text, *expected; } cases[] = {
        {"7/2", "i 3"}, {"7/2.", "f 3.5"}, {"7%2.5", "i 1"}, {"-7%3", "i -1"}, {"0x1F", "i 31"}, {".5", "f 0.5"},
        {"10-3-2", "i 5"}, {"2*3%4", "i 2"}, {"-2*3", "i -6"}, {"2*-3", "i -6"}, {"1+2*3", "i 7"}, {"(1+2)*3", "i 9"},
        {"0.5 && 1", "i 0"}, {"!0.5", "i 0"}, {"!0", "i 1"}, {"1 == 1.0", "f 1"}, {"2 < 1", "i 0"}, {"3 <= 3", "i 1"}, {"4 > 5", "i 0"}, {"2.5 >= 2", "f 1"},
        {"1 << 65", "i 2"}, {"-8 >> 1", "i -4"}, {"6 & 3", "i 2"}, {"6 | 3", "i 7"}, {"6 ^ 3", "i 5"}, {"~5", "i -6"},
        {"~5.7", "i -6"}, {"-2.5", "f -2.5"}, {"1 || 0", "i 1"}, {"3 != 3", "i 0"},
        {"1./0", "f 1"}, {"5%0.5", "i 0"},
        // 64-bit integers wrap instead of trapping
        {"9223372036854775807 + 1", "i -9223372036854775808"}, {"-9223372036854775807 - 1 - 1", "i 9223372036854775807"},
        // functions
        {"min(3, 3.0)", "f 3"}, {"max(2, 2.5)", "f 2.5"}, {"min(1, 2.5)", "i 1"}, {"max(4, 1)", "i 4"},
        {"pow(2, 10)", "i 1024"}, {"pow(2, -1)", "i 0"}, {"pow(2., -1)", "f 0.5"}, {"int(-2.7)", "i -2"},
        {"float(3)", "f 3"}, {"round(-2.5)", "f -3"}, {"round(2.4)", "f 2"}, {"round(7)", "f 7"}, {"ceil(1.2)", "f 2"},
        {"floor(-1.2)", "f -2"}, {"fact(0)", "i 1"}, {"fact(-3)", "i 0"}, {"fact(5)", "i 120"}, {"fact(100)", "i 0"},
        {"fmod(7, 0)", "f 0"}, {"fmod(7.5, 2)", "f 1.5"}, {"abs(-3)", "i 3"}, {"abs(-2.5)", "f 2.5"}, {"sqrt(16)", "f 4"},
        {"atan2(1, 0) * 2", "f 3.14159"}, {"exp(0)", "f 1"}, {"log10(1000)", "f 3"}, {"ln(1)", "f 0"}, {"log(1)", "f 0"},
        {"bitfill(3)", "i 127"}, {"bitfill(2.9)", "i 0"}, {"random(5, 5)", "i 5"}, {"max(min(1, 2), 0)", "i 1"},
        {"-min(1, 2)", "i -1"}, {"sin(0) + cos(0) + tan(0)", "f 1"}, {"checksum(1, 2, 3)", "i 0"}};
    for (const auto &c : cases)
        EXPECT_EQ(value(c.text), c.expected) << c.text;
}

TEST(ObjectsExpr, DivisionFaultsKeepAValue)
{
    objtest::setup();
    PostCapture cap;
    // A zero divisor acts like 1 here: 1/0 gives 1, and 5%0 gives 5%1 = 0. The type of the result
    // is unaffected.
    EXPECT_EQ(value("1/0"), "i 1");
    EXPECT_EQ(value("1/0."), "f 1");
    EXPECT_EQ(value("5%0"), "i 0");
    EXPECT_EQ(cap.count("divide by zero detected"), 3u);
    // the most negative integer by -1 wraps, as the arithmetic boxes do
    std::vector<atom> args = {along(LONG_MIN), along(-1)};
    // The quotient 2^63 does not fit a 64-bit integer, so in C++ a plain division of these
    // operands is undefined, and on x86 it traps. The expected results are the dividend again and
    // a remainder of 0. The expected text relies on a 64-bit long, since LONG_MIN supplies the
    // dividend.
    EXPECT_EQ(value("$i1 / $i2", args), "i -9223372036854775808");
    EXPECT_EQ(value("$i1 % $i2", args), "i 0");
}

TEST(ObjectsExpr, InletVariables)
{
    objtest::setup();
    EXPECT_EQ(value("$i1+$f2*2", {along(1), afloat(2.5)}), "f 6");
    EXPECT_EQ(value("$i1+$i2*2", {along(1), along(2)}), "i 5");
    // atoms of the wrong type are ignored; missing ones are the integer 0
    EXPECT_EQ(value("$i1 + $i3", {along(2), along(3)}), "i 2");
    // The float atom is not truncated for an integer variable: $i1 counts as 0 and the sum is 1,
    // not 5.
    EXPECT_EQ(value("$i1 + 1", {afloat(4.5)}), "i 1");
    atom types[9];
    // The variables appear out of numeric order, so the checks below show that types is indexed by
    // variable number less one and not by place in the text.
    atom a = asym("$f2 + $s3[0] + $i1");
    void *typed = expr_new(1, &a, types);
    EXPECT_EQ(types[0].a_type, ATOM_LONG);
    EXPECT_EQ(types[1].a_type, ATOM_FLOAT);
    EXPECT_EQ(types[2].a_type, ATOM_SYM);
    EXPECT_EQ(types[3].a_type, ATOM_NOTHING);
    object_free(typed);
}

TEST(ObjectsExpr, CompileErrors)
{
    objtest::setup();
    // A message is the beginning of an expected error line, not the whole of it. That leaves room
    // for text that varies, such as the digits after "iptr = 0x" for the empty expression.
    const struct { const char *text, *message; } cases[] = {
        {"1e3", "expr: syntax error 1e3"},
        {"1.2.3", "expr: syntax error 1.2.3"},
        {"0x1.5", "expr: syntax error 0x1.5"},
        {"$i1 + $f1", "inlets can only have one type: $f1"},
        {"$i10", "inlet out of range: $i10"},
        {"$i0", "inlet out of range: $i0"},
        {"$x1", "syntax error $x1"},
        {"$i", "syntax error $i"},
        {"$i1.5", "syntax error $i1.5"},
        {"$s1", "tables need left bracket"},
        {"+5", "not a unary operator"},
        {"1 2", "missing operation"},
        {"1+", "missing operand"},
        {"- -2", "missing operand"},
        {"(1+2", "open parenthesis not matched"},
        {"t[1", "open bracket not matched"},
        {"(1]", "parenthesis or brackets not matched"},
        {"min(1)", "function \"min\" needs 2 arguments"},
        {"nosuch(1)", "function nosuch not found"},
        {"foo", "bad string \"foo\""},
        {"\"t\"", "symbols allowed for functions only"},
        {"\"\"", "empty symbol: \"\""},
        {"\"1\"", "bad symbol name: \"1\""},
        {"\"t", "missing '\"'"},
        {"1,2", "illegal comma"},
        {"min(1,)", "illegal comma"},
        {"()", "empty \"()\""},
        {"min()", "missing argument"},
        {"1 = 2", " ="},
        {"1;2", "expr: ';' not implemented\n"},
        {"1 @ 2", "syntax error @ 2"},
        {"", "ex_parse: input is null, iptr = 0x"}};
    for (const auto &c : cases) {
        // A new capture for each text keeps an error posted for an earlier case from satisfying a
        // later one.
        PostCapture cap;
        EXPECT_EQ(compile(c.text), nullptr) << c.text;
        bool found = false;
        for (const PostedLine &l : cap.lines())
            found = found || (l.kind == POST_KIND_ERROR && l.text.compare(0, std::strlen(c.message), c.message) == 0);
        EXPECT_TRUE(found) << c.text << ": no \"" << c.message << "\"";
        // A second line quotes the whole expression followed by a space; for the empty text that
        // leaves two spaces in a row.
        EXPECT_TRUE(cap.contains(std::string("bad expression ") + c.text + " ")) << c.text;
    }
}

TEST(ObjectsExpr, ParseErrorsPrintTheTokens)
{
    objtest::setup();
    PostCapture cap;
    EXPECT_EQ(compile("$i1 2"), nullptr);
    std::vector<std::string> texts;
    for (const PostedLine &l : cap.lines())
        if (l.kind == POST_KIND_POST)
            texts.push_back(l.text);
    // Variables print with a zero-based number, $i1 as "$i0 ", and an empty line ends the list.
    EXPECT_EQ(texts, (std::vector<std::string>{"$i0 ", "2 ", ""}));
}

TEST(ObjectsExpr, TablesAndTableFunctions)
{
    objtest::setup();
    standin::Table t("vekt", {1, 2, 3, 4});
    standin::Table steps("veksteps", {0, 10, 20});
    standin::Table empty("vekempty", {});
    // A fractional index interpolates: veksteps[1.5] is 10 + 0.5 * (20 - 10) = 15. Past the end an
    // integer index wraps, 4 % 3 = 1 giving 10, and -1 yields the table's name. Sum excludes its
    // upper bound, so 1 to 3 adds 2 + 3 = 5, and -1 as the bound runs to the end, 2 + 3 + 4 = 9.
    // Avg divides by the width asked for, not the table size: 0 to 8 is 10 / 8 = 1.
    const struct { const char *text, *expected; } cases[] = {
        {"veksteps[1.5]", "i 15"}, {"veksteps[4]", "i 10"}, {"veksteps[-1]", "s veksteps"}, {"veksteps[2.5]", "i 20"},
        {"veksteps[-2]", "i 0"}, {"veksteps[-5.5]", "i 0"}, {"vekempty[3]", "i 0"},
        {"size(\"vekt\")", "i 4"}, {"sum(\"vekt\")", "i 10"}, {"avg(\"vekt\")", "i 2"},
        {"Sum(\"vekt\", 1, 3)", "i 5"}, {"Sum(\"vekt\", 1, -1)", "i 9"}, {"Sum(\"vekt\", -4, 2)", "i 3"},
        {"Sum(\"vekt\", 3, 1)", "i 0"}, {"Avg(\"vekt\", 0, 2)", "i 1"}, {"Avg(\"vekt\", 0, 8)", "i 1"},
        {"Avg(\"vekt\", 0, -1)", "i 0"}, {"size(\"veknotable\")", "i 0"}, {"sum(vekt[-1])", "i 10"},
        {"size(\"vekempty\")", "i 0"}, {"avg(\"vekempty\")", "i 0"}, {"size(abs(\"vekt\"))", "i 4"}};
    for (const auto &c : cases)
        EXPECT_EQ(value(c.text), c.expected) << c.text;
    // a symbol inlet names the table
    EXPECT_EQ(value("$s1[2]", {asym("vekt")}), "i 3");
    EXPECT_EQ(value("size(\"$s1\")", {asym("veksteps")}), "i 3");
    // store writes and tells the table's clients
    EXPECT_EQ(value("store(\"vekt\", 5, 9)"), "i 9");
    EXPECT_EQ(t.values, (std::vector<t_atom_long>{1, 9, 3, 4}));
    EXPECT_EQ(value("store(\"vekt\", -3, 7)"), "i 7");
    // A negative index goes to the first value. Wrapping, as 5 % 4 = 1 did above, would have
    // overwritten the 9 instead.
    EXPECT_EQ(t.values, (std::vector<t_atom_long>{7, 9, 3, 4}));
    EXPECT_EQ(t.modified, 2);
    EXPECT_EQ(value("store(\"veknotable\", 1, 2)"), "i 2");
    PostCapture cap;
    EXPECT_EQ(value("store(\"vekt\", 1.5, 2)"), "i 0");
    EXPECT_EQ(value("size(3)"), "i 0");
    EXPECT_EQ(value("Sum(\"vekt\", 0.5, 2)"), "i 0");
    EXPECT_EQ(value("Avg(\"vekt\", 0, 2.)"), "i 0");
    // Bracket indexing is stricter than the functions: an unknown table fails the whole
    // evaluation, where size("veknotable") gives 0.
    EXPECT_EQ(value("veknotable[1]"), "fail");
    EXPECT_EQ(value("vekt[vekt[-1]]"), "fail");
    EXPECT_EQ(value("$s1[0]"), "fail"); // no atom for $s1: no table name
    for (const char *message : {"store: arguments have to be integer", "size: need a table name",
                                "Sum: boundries have to be int values", "Avg: boundries have to be int values",
                                "no such table \"veknotable\"", "bad argument for table \"vekt\"",
                                "no string for inlet 0"})
        EXPECT_TRUE(cap.contains(message)) << message;
}

TEST(ObjectsExpr, ChecksumAsksTheReservedObject)
{
    objtest::setup();
    struct formatter {
        object ob;
        // The answer goes out through a pointer to one byte, so the sum is reduced modulo 256. The
        // 250 pushes small arguments past that limit.
        static void checksum(formatter *, t_atom_long a, t_atom_long b, t_atom_long c, unsigned char *out)
        {
            *out = (unsigned char)(a + b + c + 250);
        }
    };
    static vekclass *k = [] {
        vekclass *c = class_new("veksxformat", nullptr, nullptr, sizeof(formatter), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)formatter::checksum, "checksum", ATOM_CANT, 0);
        return c;
    }();
    {
        PostCapture cap;
        EXPECT_EQ(value("checksum(1, 2, 3)"), "i 0");
        EXPECT_TRUE(cap.contains("checksum: no current object"));
    }
    void *f = object_alloc(k);
    gensym("__sxformat__")->thing = f;
    // 3.9 is passed on as 3. Since 0 is also the answer when no object is bound, the next line
    // uses a sum below 256 to tell the two apart.
    EXPECT_EQ(value("checksum(1, 2, 3.9)"), "i 0"); // (1 + 2 + 3 + 250) & 255
    EXPECT_EQ(value("checksum(1, 2, 1)"), "i 254");
    // Unbinding comes before the free, or later expressions that call checksum would reach a freed
    // object through the symbol.
    gensym("__sxformat__")->thing = nullptr;
    object_free(f);
}

TEST(ObjectsExpr, RandomStaysInItsRange)
{
    objtest::setup();
    void *e = compile("random(0, 10)");
    void *down = compile("random(10, 0)");
    ASSERT_TRUE(e && down);
    for (int i = 0; i < 500; i++) {
        atom r;
        ASSERT_TRUE(expr_eval(e, 0, nullptr, &r));
        EXPECT_TRUE(r.a_w.w_long >= 0 && r.a_w.w_long <= 9) << r.a_w.w_long;
        ASSERT_TRUE(expr_eval(down, 0, nullptr, &r));
        EXPECT_TRUE(r.a_w.w_long >= 0 && r.a_w.w_long <= 10) << r.a_w.w_long;
    }
    object_free(e);
    object_free(down);
}

TEST(ObjectsExpr, CompilesOnManyThreadsAtOnce)
{
    objtest::setup();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // The lambda copies t because the loop changes it while workers run; wrong is shared by
    // reference, so it has to be atomic.
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; i++) {
                // The expected value depends on both numbers: thread 3 at i = 10 expects (3 + 10)
                // * 2 = 26. State mixed up between threads would show as a mismatch.
                std::string text = "(" + std::to_string(t) + " + " + std::to_string(i) + ") * 2";
                if (value(text) != "i " + std::to_string((t + i) * 2))
                    wrong++;
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ObjectsExpr, BoxInletsHintsAndStores)
{
    void *e = make("expr $i1 + $i3");
    ASSERT_TRUE(e);
    // The highest variable number sets the inlet count, so the unused $i2 still gets an inlet.
    EXPECT_EQ(inlet_count(e), 3);
    EXPECT_EQ(hint(e, 1, 0), " Evaluate Expression, int $i1, float $f1, table $s1");
    EXPECT_EQ(hint(e, 1, 2), "int $i3, float $f3, table $s3");
    EXPECT_EQ(hint(e, 2, 0), " Expression Result");
    Recorder rec;
    rec.listen(e, 0);
    // The left inlet alone triggers evaluation: three messages go in and one result comes out, 1 +
    // 5 = 6.
    send(e, 1, "int 100"); // the unused middle variable
    send(e, 2, "int 5");
    send(e, 0, "int 1");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 6"});
    object_free(e);

    void *typed = make("expr $f1 + $s2[0]");
    ASSERT_TRUE(typed);
    EXPECT_EQ(inlet_count(typed), 2);
    PostCapture cap;
    atom one = along(1);
    // The selector counts inlets from zero and the error text from one, so in1 is reported as
    // inlet 2. That inlet belongs to $s2 and takes no integer.
    object_method(typed, gensym("in1"), (void *)1, &one);
    object_method(typed, gensym("in9"), (void *)1, &one);
    object_method(typed, gensym("ft9"), (void *)1, &one);
    object_method(typed, gensym("sm1"), (void *)1, &one);
    object_method(typed, gensym("sm9"), (void *)1, &one);
    // set deals its atoms out from the left: a symbol is refused for the float variable $f1, and
    // the third atom has no inlet here.
    atom set[3] = {asym("a"), asym("b"), along(2)};
    object_method(typed, gensym("set"), (void *)3, set);
    atom many[10];
    for (atom &a : many)
        a = along(1);
    object_method(typed, gensym("set"), (void *)10, many);
    for (const char *message : {"expr_integer: bad type for inlet 2", "expr_integer: inlet out of range 10",
                                "expr_flt: inlet out of range 10", "list: inlet 2 expects a symbol",
                                "list: inlet out of range 10", "set: bad type for inlet 1"})
        EXPECT_TRUE(cap.contains(message)) << message;
    object_free(typed);

    // The expression evaluates to the table's name, a symbol, which the box reports instead of
    // sending out.
    void *sym = make("expr $s1[-1]");
    ASSERT_TRUE(sym);
    standin::Table t("veksymres", {1});
    PostCapture c2;
    send(sym, 0, "symbol veksymres");
    EXPECT_TRUE(c2.contains("bang: unrecognized result 7"));
    object_free(sym);
}

TEST(ObjectsExpr, SignalVariablesGetNoInlet)
{
    objtest::setup();
    PostCapture cap;
    // A signal variable compiles, though with a complaint, and adds no inlet. The failure comes
    // later, when a message starts an evaluation.
    void *e = make("expr $i1 + $~2");
    ASSERT_TRUE(e);
    EXPECT_EQ(inlet_count(e), 1);
    EXPECT_TRUE(cap.contains("bad type (14) inlet = 1\n"));
    Recorder rec;
    rec.listen(e, 0);
    send(e, 0, "int 1");
    EXPECT_TRUE(rec.take().empty());
    EXPECT_TRUE(cap.contains("ex_eval: unexpected type 20"));
    object_free(e);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(cap.contains("invalid object for expr_eval"));
}

TEST(ObjectsIf, InletsOutletsAndConflicts)
{
    // Inlets follow the highest variable number in the condition or the messages, so $i3 alone
    // makes 3. For outlets, a plain message needs one, out2 makes two and a send branch needs
    // none, which leaves one when a plain else branch follows it.
    const struct { const char *text; long inlets, outlets; } cases[] = {
        {"if $i1 then a", 1, 1},           {"if $i1 then out2 a", 1, 2}, {"if $i1 then send x a", 1, 0},
        {"if $i1 then send x a else b", 1, 1}, {"if $i1 then $f2", 2, 1},    {"if $i3 then a", 3, 1},
        {"if $i1 then $s3", 3, 1}};
    for (const auto &c : cases) {
        void *o = make(c.text);
        ASSERT_TRUE(o) << c.text;
        EXPECT_EQ(inlet_count(o), c.inlets) << c.text;
        EXPECT_EQ(outlet_count(o), c.outlets) << c.text;
        object_free(o);
    }
    void *o = make("if $i1 then $f2 else $s3");
    EXPECT_EQ(hint(o, 1, 1), "int = $i2, float = $f2");
    EXPECT_EQ(hint(o, 2, 0), " Message Following \"then\" or \"else\"");
    PostCapture cap;
    // An empty condition and, below, one that ends in an operator both leave the box uncreated.
    EXPECT_EQ(make("if then a"), nullptr);
    EXPECT_TRUE(cap.contains("bad expression "));
    EXPECT_EQ(make("if $i1 + then a"), nullptr);
    object_free(o);
}

} // namespace
