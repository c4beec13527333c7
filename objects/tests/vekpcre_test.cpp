// The regular-expression service: matches as atoms, group arrays,
// substitution templates, empty matches, compile errors and the limits
// that stop a pathological pattern.
#include "objects/tests/standins.h"

namespace {

// Makes the service object, which the caller frees with object_free. Both texts may be null:
// without a pattern execute fails, and without a template it makes no substituted text.
void *pcre_object(const char *pattern, const char *tpl = nullptr)
{
    objtest::setup();
    return object_new(gensym("nobox"), gensym("vekpcre"), pattern, tpl);
}

// Returns 0 on a match and a negative code otherwise. The answer comes back as a pointer, so it
// passes through a pointer-sized integer before being narrowed to long. On success the caller owns
// the result and any text, and frees both; text may be null when no substitution is wanted.
long execute(void *x, const char *subject, _atomarray **result, _string **text)
{
    return (long)(t_ptr_int)object_method(x, gensym("execute"), subject, result, text);
}

// The match result as text: nested group arrays in brackets.
std::string describe(_atomarray *a)
{
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &n, &av);
    std::string out;
    for (long i = 0; i < n; i++) {
        if (!out.empty())
            out += " ";
        // An object atom is taken to be a group array, so a match of hi with one group reads 'hi'
        // ['hi'].
        if (av[i].a_type == ATOM_OBJ) {
            out += "[" + describe((_atomarray *)av[i].a_w.w_obj) + "]";
            continue;
        }
        // The prefix shows the atom's type, which the bare digits would hide: the integer 12 reads
        // i12, the symbol '12'. Floats print with six decimals, as in f1.500000.
        if (av[i].a_type == ATOM_LONG)
            out += "i" + std::to_string(av[i].a_w.w_long);
        else if (av[i].a_type == ATOM_FLOAT)
            out += "f" + std::to_string(av[i].a_w.w_float);
        else
            out += "'" + std::string(av[i].a_w.w_sym->name) + "'";
    }
    return out;
}

TEST(ObjectsPcre, MatchesAndSubstitutions)
{
    // A null text means no template was given. Numeric matches become numbers, and the template
    // inserts the converted value: 007 turns into [7] and 1.5 into 1.500000. A group that took no
    // part leaves no array, as for "ac" with a(b)?. In a template %% gives one percent sign.
    const struct { const char *pattern, *tpl, *subject, *matches, *text; } cases[] = {
        {"\\d+", nullptr, "x12y345", "i12 i345", nullptr},
        {"(\\w+)", "<%1>", "hi there", "'hi' ['hi'] 'there' ['there']", "<hi> <there>"},
        {"a(b)?", nullptr, "ac ab", "'a' 'ab' ['b']", nullptr},
        {"x*", nullptr, "ab", "'' ''", nullptr},
        {"(\\d+)", "[%1]", "a007b1.5", "i7 [i7] i1 [i1] i5 [i5]", "a[7]b[1].[5]"},
        {"([\\d.]+)", "%1", "v1.5", "f1.500000 [f1.500000]", "v1.500000"},
        {"(a)(b)?", "%2-%1", "a", "'a' ['a']", "2-%1"},
        {"(o)", "%%%1%", "foo", "'o' ['o'] 'o' ['o']", "f%o%%o%"},
        {"(o)", "%0%x", "o", "'o' ['o']", "%x"},
        {"\\r?\\n|$", "|", "a\r\nb", "'\r\n'", "a|b"},
        // empty matches move on by one character: a CR LF pair when it is one newline, a whole UTF-8 character
        {"x*", nullptr, "\r\nb", "'' '' ''", nullptr},
        {"(*CRLF)x*", nullptr, "\r\nb", "'' ''", nullptr},
        {"x*", nullptr, "é", "''", nullptr},
        {"é", "e", "café é", "'é' 'é'", "cafe e"}};
    for (const auto &c : cases) {
        void *x = pcre_object(c.pattern, c.tpl);
        ASSERT_TRUE(x) << c.pattern;
        // Both start null, so that the check for a missing text shows that execute left it alone.
        _atomarray *result = nullptr;
        _string *text = nullptr;
        EXPECT_EQ(execute(x, c.subject, &result, &text), 0) << c.pattern;
        ASSERT_TRUE(result) << c.pattern;
        EXPECT_EQ(describe(result), c.matches) << c.pattern;
        if (c.text) {
            ASSERT_TRUE(text) << c.pattern;
            EXPECT_STREQ(string_getptr(text), c.text) << c.pattern;
            object_free(text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        object_free(result);
        object_free(x);
    }
}

TEST(ObjectsPcre, FailuresAndMessages)
{
    void *x = pcre_object(nullptr);
    _atomarray *result = nullptr;
    EXPECT_EQ(execute(x, "abc", &result, nullptr), -1); // no pattern, no message
    PostCapture cap;
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("set"), "b+"), 0);
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("set"), "(unclosed"), -1);
    // One line for two calls: the valid pattern posted nothing, the broken one posted its error.
    ASSERT_EQ(cap.lines().size(), 1u);
    // Finding the prefix at position 0 tests only how the message starts, leaving the rest of its
    // wording free.
    EXPECT_EQ(cap.lines()[0].text.rfind("PCRE compile error ", 0), 0u);
    EXPECT_EQ(execute(x, "abbc", &result, nullptr), 0); // the old pattern stayed
    EXPECT_EQ(describe(result), "'bb'");
    object_free(result);
    // The array was just freed. The failing call must leave this null, which the next check could
    // not tell from a stale pointer.
    result = nullptr;
    EXPECT_EQ(execute(x, "xyz", &result, nullptr), -1);
    EXPECT_EQ(result, nullptr);
    // a template with more groups than the pattern has
    object_method(x, gensym("set"), "(b)");
    object_method(x, gensym("set_substitution_string"), "%3!");
    _string *text = nullptr;
    cap.clear();
    EXPECT_EQ(execute(x, "abc", &result, &text), 0);
    EXPECT_TRUE(cap.contains("only 1 backreferences in result\n"));
    // A group number the pattern lacks loses its percent sign and stays as plain text, so b
    // becomes 3! and the rest of the subject is kept.
    EXPECT_STREQ(string_getptr(text), "a3!c");
    object_free(text);
    object_free(result);
    // A null template switches substitution off again: the next call gets a place for the text but
    // leaves it null.
    object_method(x, gensym("set_substitution_string"), nullptr);
    text = nullptr;
    EXPECT_EQ(execute(x, "abc", &result, &text), 0);
    EXPECT_EQ(text, nullptr);
    object_free(result);
    object_free(x);
}

TEST(ObjectsPcre, PathologicalPatternsStopWithAnError)
{
    void *x = pcre_object("(a+)+$");
    // The nested repeats can divide forty letters in 2^39 ways, and the final mark makes each of
    // them fail, so only a limit ends the search soon.
    std::string subject(40, 'a');
    subject += "!";
    PostCapture cap;
    _atomarray *result = nullptr;
    long rc = execute(x, subject.c_str(), &result, nullptr);
    // PCRE reports its match limit as -8 and its recursion limit as -21; either one may stop this
    // pattern first.
    EXPECT_TRUE(rc == -8 || rc == -21) << rc;
    EXPECT_EQ(result, nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(cap.lines()[0].text.rfind("PCRE execute error", 0), 0u);
    object_free(x);

    // a repeated group over a long text stops at the recursion limit, said
    // by name: no answer, where an unbounded run would find no match
    x = pcre_object("(.)*z");
    PostCapture limit;
    // The temporary string lives until the end of this statement, so its pointer stays valid
    // throughout the call.
    rc = execute(x, std::string(100000, 'x').c_str(), &result, nullptr);
    EXPECT_EQ(rc, -21);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(limit.texts(),
              (std::vector<std::string>{"PCRE execute error -21: the recursion limit (4000) was reached; no answer"}));
    object_free(x);
}

TEST(ObjectsPcre, RegisteringAgainIsRefused)
{
    objtest::setup();
    vekclass *c = class_findbyname(gensym("nobox"), gensym("vekpcre"));
    // Without this check two failed lookups would compare equal at the end and the test would
    // pass.
    ASSERT_TRUE(c);
    // The class is already registered, so this second call must leave the same class object under
    // the name.
    vekpcre_init();
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("vekpcre")), c);
}

} // namespace
