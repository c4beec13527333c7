// The search language: the tree the tokenizer makes, the canonical text and
// elements of the optimizer, the SQL text and bound values of the parser,
// and what the searches find on the fixture database.
#include "browser/tests/things.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace unibrowser;
using browsertest::found;

namespace {

// Writes a token list as one line to compare: key and colon, then the value or the members in
// parentheses, then a slash and the flags if there are any. In the expected trees 1 marks NOT, 2
// AND and 4 OR, set on the term after the operator, so "x OR y" would read "x y/4". Groups are
// written by recursion.
std::string tree(const TokenList &list)
{
    std::string s;
    for (const auto &t : list) {
        if (!s.empty())
            s += " ";
        if (!t->key.empty())
            s += t->key + ":";
        s += t->group ? "(" + tree(t->members) + ")" : t->value;
        if (t->flags)
            s += "/" + std::to_string(t->flags);
    }
    return s;
}

// Runs of blanks become one; blanks next to parentheses go.
std::string squeeze(const std::string &text)
{
    std::string s;
    for (char c : text) {
        // A blank is dropped at the start, after another blank and after "(". One after ")" or
        // before "(" is kept, so expected texts must spell those out.
        if (c == ' ' && (s.empty() || s.back() == ' ' || s.back() == '('))
            continue;
        // Removing one blank is enough, since the line above never lets two stand together. "( (a
        // ) )" becomes "((a))".
        if (c == ')' && !s.empty() && s.back() == ' ')
            s.pop_back();
        s += c;
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Marks integers with "#", so the number 20 reads "#20" and cannot pass for the text "20".
std::vector<std::string> texts(const Values &values)
{
    std::vector<std::string> out;
    for (const Bound &b : values)
        out.push_back(b.integer ? "#" + std::to_string(b.number) : b.text);
    return out;
}

TEST(SearchTokenizer, TermsGroupsKeysAndOperators)
{
    // Each row pairs a search text with the tree it must give, in the notation of tree().
    const struct {
        const char *text, *tree;
    } cases[] = {
        {"kind:audio", "kind:audio"},
        {"kind: audio", "kind:audio"},
        {"kind:", "kind:"},                                     // nothing after the colon: a plain term
        {"(audio)", "audio"},                                   // a one-member group collapses
        {"x OR (audio)", "x audio/4"},                          // and keeps the operator
        {")a", "a"},                                            // a stray ")" is skipped
        {"(a b", "(a b)"},                                      // an open group closes at the end
        {"name:\"my patch\" b", "name:my patch b"},
        {"package:Vek for Tarn", "package:Vek for Tarn"},
        {"ANDROID and", "ANDROID and"},                         // operators only in capitals, whole words
        {"NOT(a b)", "(a/1 b)/1"},
        {"a OR b AND c NOT d", "a b/4 c/2 d/1"},
        {"kind:(audio video)", "kind:(kind:audio video)"},
        {"\"unclosed term", "unclosed term"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree(tokenize(c.text)), c.tree) << c.text;
    // A null text gives an empty list, just as an empty one does.
    EXPECT_TRUE(tokenize(nullptr).empty());
}

TEST(SearchTokenizer, LongKeysAndTermsAreCutAtACharacter)
{
    // The key is 300 bytes and is cut to 255. The second text is 1 + 1500 * 2 = 3001 bytes and is
    // cut to 2047.
    std::string longkey(300, 'k'), longterm;
    for (int i = 0; i < 1500; i++)
        longterm += "\xc3\xa9"; // two bytes each
    TokenList keyed = tokenize((longkey + ":v").c_str());
    // The size is asserted, not just expected, because the next line indexes the first token.
    ASSERT_EQ(keyed.size(), 1u);
    EXPECT_EQ(keyed[0]->key, std::string(255, 'k'));
    TokenList termed = tokenize(("x" + longterm).c_str());
    ASSERT_EQ(termed.size(), 1u);
    EXPECT_EQ(termed[0]->value.size(), 2047u); // "x" and 1023 whole characters
    // Compares the 2046 bytes after the "x" with the first 1023 characters, so half a character at
    // the end would fail.
    EXPECT_EQ(termed[0]->value.substr(1), longterm.substr(0, 2046));
}

TEST(SearchOptimizer, GathersKindsAndPackagesAndListsTheWords)
{
    // When terms of one key are gathered, the later one comes first, in the text and in the
    // elements alike: "kind:audio kind:video" gives video before audio. A negated term such as
    // "NOT y" stays in the text but is not listed among the elements.
    const struct {
        const char *text, *optimized, *elements;
    } cases[] = {
        {"kind:audio kind:video", "kind:(video OR audio)", "kind=video,audio"},
        {"package:a drums package:b", "package:(b OR a) drums", "package=b,a other=drums"},
        {"tag:a tags:b x NOT y", "tag:a tags:b x NOT y", "tags=a,b other=x"},
        {"kind:audio", "kind:audio", "kind=audio"},
        {"x OR y", "x OR y", "other=x,y"},
    };
    for (const auto &c : cases) {
        TokenList tokens = tokenize(c.text);
        std::string text;
        _dictionary *elements = dictionary_new();
        optimize(tokens, text, elements, "");
        // The optimized text ends in one character more than the expected text, which is dropped
        // here. The check for an empty text matters because pop_back on an empty string is
        // undefined.
        if (!text.empty())
            text.pop_back();
        EXPECT_EQ(text, c.optimized) << c.text;
        std::string listed;
        long n = 0;
        symbol **keys = nullptr;
        // The ordered keys are needed because the expected line fixes their order, as in
        // "package=b,a other=drums".
        dictionary_getkeys_ordered(elements, &n, &keys);
        for (long i = 0; i < n; i++) {
            long ac = 0;
            atom *av = nullptr;
            dictionary_getatoms(elements, keys[i], &ac, &av);
            // Adds "key=" and then the words with commas between them; a blank goes in front of
            // each key but the first.
            listed += std::string(listed.empty() ? "" : " ") + keys[i]->name + "=";
            for (long j = 0; j < ac; j++)
                listed += std::string(j ? "," : "") + atom_getsym(&av[j])->name;
        }
        dictionary_freekeys(elements, n, keys);
        EXPECT_EQ(listed, c.elements) << c.text;
        object_free(elements);
    }
}

// The condition and values of a search after optimizing, as the file search
// compiles it; "@F" stands for "AND" and the factory exclusion.
TEST(SearchParser, SqlTextAndBoundValues)
{
    // factory_query returns the factory condition and puts its bound values into factoryvalues.
    // Taking it from the function keeps the table free of its exact wording. It is squeezed like
    // the parser's text, so that the two can be compared.
    Values factoryvalues;
    const std::string factory = squeeze("AND" + factory_query(factoryvalues));
    const std::string W5 = "50\\%\\_off";
    // A null where means the statement text is not fixed for that row; then only the first value
    // is looked for among the bound ones. Dates are expected with padded months and days because
    // the columns hold text: "2020-1-5" would sort after "2020-02-01", while "2020-01-05" sorts
    // before it.
    const struct {
        const char *text, *where;
        std::vector<std::string> values;
        const char *orderby;
        long limit;
    } cases[] = {
        {"kind:audio kind:video", "((((_kind IS ?) OR (_kind IS ?)))) @F", {"moviefile", "audiofile"}, "", 0},
        {"NOT kind:audio", "(((_kind IS NOT ?))) @F", {"audiofile"}, "", 0},
        {"kind:code", "(((_kind IN ('java', 'javascript')))) @F", {}, "", 0},
        {"lastadded:20", "((_added > (SELECT _value from _environment WHERE _key IS 'builddate')))", {}, "_added DESC", 20},
        {"before:2020/1/5", "((_modified < ?)) @F", {"2020-01-05"}, "", 0},
        {"after:2020-1-5", "((_modified > ?)) @F", {"2020-01-05"}, "", 0},
        {"package:drok factory:true", "(((_package IS ?)))", {"drok"}, "", 0},
        {"package:drok factory:false", "(((_package IS ?))) @F", {"drok"}, "", 0},
        {"package:q'pkg", "(((_package IS ?)))", {"q'pkg"}, "", 0},
        {"package:NULL", "(((_package IS NULL OR _package IS '')))", {}, "", 0},
        {"path:Movies", "((_path LIKE '%' || ? || '%'))", {"Movies"}, "", 0},
        {"tag:bass", "((_tags LIKE ? || '%' OR _tags LIKE '% ' || ? || '%' OR _tags LIKE '%,' || ? || '%')) @F",
         {"bass", "bass", "bass"}, "", 0},
        {"a", "(((_filename LIKE ? || '%') OR (_name LIKE ? || '%'))) @F", {"a", "a"}, "", 0},
        {"x OR y",
         "(((_filename LIKE ? || '%') OR (_name LIKE ? || '%')) OR((_filename LIKE ? || '%') OR (_name LIKE ? || '%'))) @F",
         {"x", "x", "y", "y"}, "", 0},
        {"kind:x') OR 1=1 --", nullptr, {"x'"}, "", 0},
    };
    for (const auto &c : cases) {
        TokenList tokens = tokenize(c.text);
        std::string text;
        // optimize reworks the token list in place, and the parser then reads the same list. The
        // null says that no elements are wanted.
        optimize(tokens, text, nullptr, "");
        QueryInfo q;
        // The query keeps a pointer to the list, so tokens must live as long as q is used.
        q.tokens = &tokens;
        ASSERT_EQ(parse(q, nullptr), 0) << c.text;
        std::string where = c.where ? c.where : "";
        std::vector<std::string> values = c.values;
        // Placeholders are bound by position. The factory condition stands last, so its values are
        // appended after those of the terms: "NOT kind:audio" expects "audiofile" first and the
        // factory values after it.
        if (where.find("@F") != std::string::npos) {
            where.replace(where.find("@F"), 2, factory);
            for (const std::string &v : texts(factoryvalues))
                values.push_back(v);
        }
        if (c.where) {
            EXPECT_EQ(squeeze(q.where), where) << c.text;
            EXPECT_EQ(texts(q.values), values) << c.text;
        } else {
            const std::vector<std::string> bound = texts(q.values);
            // The apostrophe must arrive inside a bound value, as "x'", and not in the statement.
            EXPECT_NE(std::find(bound.begin(), bound.end(), values[0]), bound.end()) << c.text;
        }
        // In this table only lastadded sets these two: "lastadded:20" orders by _added, newest
        // first, and limits to 20.
        EXPECT_EQ(q.orderby, c.orderby) << c.text;
        EXPECT_EQ(q.limit, c.limit) << c.text;
        // No value of the text reaches the statement.
        EXPECT_EQ(q.where.find("drok"), std::string::npos) << c.text;
        EXPECT_EQ(q.where.find("1=1"), std::string::npos) << c.text;
        EXPECT_EQ(q.where.find("2020"), std::string::npos) << c.text;
    }
}

TEST(SearchParser, WildcardsAreEscapedAndTheOrderAndLimitAreBound)
{
    TokenList tokens = tokenize("50%_off");
    QueryInfo q;
    q.tokens = &tokens;
    // parse_do is called directly on the tokenizer's list, without optimizing.
    ASSERT_EQ(parse_do(q, nullptr), 0);
    // In the SQL this reads ESCAPE '\', which makes LIKE take the "%" and "_" marked with a
    // backslash as plain characters.
    EXPECT_NE(q.where.find(" ESCAPE '\\' "), std::string::npos);
    // Every placeholder of the condition gets the same escaped word, so all the values must be
    // equal.
    for (const std::string &v : texts(q.values))
        EXPECT_EQ(v, "50\\%\\_off");
    EXPECT_EQ(q.values.size(), 11u); // the plain word with the long tail
    TokenList last = tokenize("lastadded:20");
    QueryInfo l;
    l.tokens = &last;
    // The prefix is what querystring puts in front of the condition to make a whole statement.
    l.prefix = "SELECT _filename FROM _things WHERE ";
    ASSERT_EQ(parse(l, nullptr), 0);
    Values all;
    // The second call only finds where ORDER starts, and the first text is cut there, which relies
    // on both calls giving the same text. If ORDER were missing, substr would throw and the test
    // would fail.
    EXPECT_EQ(squeeze(l.querystring(&all)).substr(squeeze(l.querystring()).find("ORDER")), "ORDER BY _added DESC LIMIT ?");
    // The limit is bound as an integer, after the values of the condition, of which there are none
    // here.
    EXPECT_EQ(texts(all), std::vector<std::string>{"#20"});
    // Nothing to say: no condition.
    for (const char *none : {"before:soon", "factory:true", "unknown:key"}) {
        TokenList t = tokenize(none);
        QueryInfo n;
        n.tokens = &t;
        EXPECT_EQ(parse(n, nullptr), -1) << none;
        EXPECT_TRUE(n.where.empty()) << none;
    }
}

TEST(FileSearch, FindsOnTheDatabase)
{
    // found() sorts its result, so the files stand in byte order. "lastadded:2" keeps the newest
    // two, of March and February 2024, and cuts intro.mov of January. "50%_off" must not find "50x
    // off.txt", which it would if "%" and "_" still worked as wildcards: "%" would take the "x"
    // and "_" the blank.
    const struct {
        const char *text;
        std::vector<std::string> files;
    } cases[] = {
        {"alpha", {"alpha.vekpat"}}, // no folder, application, other project's or factory file
        {"beta OR alpha", {"alpha.vekpat", "beta.vekpat"}}, // the OR stays inside the restrictions
        {"kind:audio kind:video",
         {"bass line.wav", "drum loop.wav", "drums2.aif", "dry-run.wav", "hydrant.wav", "intro.mov"}},
        {"kind:audio dr", {"drum loop.wav", "drums2.aif", "dry-run.wav"}}, // two letters: word starts only
        {"kind:audio ydr", {"hydrant.wav"}},                               // three: anywhere
        {"lastadded:20", {"drum loop.wav", "drums2.aif", "intro.mov"}},
        {"lastadded:2", {"drum loop.wav", "drums2.aif"}},
        {"before:2020/1/5", {"drum loop.wav"}},
        {"after:2020-12-31 kind:video", {"intro.mov"}},
        {"before:soon", {}},
        {"50%_off", {"50%_off.txt"}},
        {"it's", {"it's.txt"}},
        {"package:drok", {"drok help.vekpat", "drok synth.vekpat"}},
        {"package:drok factory:false", {"drok synth.vekpat"}},
        {"package:q'pkg", {"quote's.vekpat"}},
        {"tag:bass", {"bass line.wav", "drum loop.wav"}},
        {"name:loop", {"drum loop.vekpat", "drum loop.wav", "loopy.vekpat"}},
        {"path:Movies", {"intro.mov"}},
        {"audio", {}},                                  // tutorials only when asked for
        {"kind:tutorial audio", {"audio basics.vektut"}},
        {"kind:x') OR 1=1 --", {}},
        {"package:x') OR 1=1 --", {}},
        {"name:\"x\\\" OR 1=1\"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.text), c.files) << c.text;
}

TEST(FileSearch, ResultDictionary)
{
    _dictionary *d = dictionary_new();
    ASSERT_EQ(unibrowser_search_dosearch("kind:audio kind:video", d), 0);
    const char *optimized = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("optimized"), &optimized), 0);
    EXPECT_STREQ(optimized, "kind:(video OR audio)");
    EXPECT_TRUE(dictionary_entryisdictionary(d, gensym("elements")));
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("sqlresult"), &ac, &av), 0);
    // Five audio rows and one movie row. This is an assertion because av[0] is read next.
    ASSERT_EQ(ac, 6);
    _dictionary *row = (_dictionary *)atom_getobj(&av[0]);
    // Only the presence of each key is checked: several of these columns, such as _type and _icon,
    // are empty strings in the fixture.
    for (const char *field : {"_filename", "_kind", "_type", "_typedesc", "_added", "_created", "_modified", "_tags",
                              "_path", "_name", "_desc", "_package", "_icon", "_meta"})
        EXPECT_TRUE(dictionary_hasentry(row, gensym(field))) << field;
    // The strings and rows read above belong to d, so it is freed only after the last check on
    // them.
    object_free(d);
    // No tokens or no condition: -1, the result untouched.
    for (const char *none : {"", "   ", "factory:true"}) {
        _dictionary *e = dictionary_new();
        EXPECT_EQ(unibrowser_search_dosearch(none, e), -1) << none;
        EXPECT_EQ(dictionary_getentrycount(e), 0) << none;
        object_free(e);
    }
}

// Random texts of the language's characters never give a statement that
// SQLite refuses: a refusal would mean a value or operator escaped its place.
TEST(FileSearch, RandomTextsGiveStatementsTheDatabaseRuns)
{
    // The fixed seed gives the same 300 texts on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    const char *pieces[] = {"kind:", "package:", "tag:", "name:", "(", ")", "OR ", "AND ", "NOT ", "\"", "'", "%",
                            "_", "\\", "a", "audio", " ", "lastadded:3", "before:2020-1-1", "factory:false", "x:"};
    for (int i = 0; i < 300; i++) {
        std::string text;
        // Joins one to eight pieces. The count n is drawn once, before the first piece; drawing it
        // in the loop condition would change the bound on every pass.
        for (int j = 0, n = 1 + gen() % 8; j < n; j++)
            text += pieces[gen() % (sizeof pieces / sizeof *pieces)];
        TokenList tokens = tokenize(text.c_str());
        std::string optimized;
        optimize(tokens, optimized, nullptr, "");
        QueryInfo q;
        q.tokens = &tokens;
        q.prefix = "SELECT _filename FROM _things WHERE ";
        // A text without a condition has no statement to run, so it is skipped and not counted as
        // a failure.
        if (parse(q, nullptr) != 0)
            continue;
        Values values;
        // querystring fills values in the order of the placeholders in the text it returns, and
        // run needs the two together.
        const std::string sql = q.querystring(&values);
        t_db_result *r = nullptr;
        // The message shows the random text and its statement, which the seed alone does not
        // reveal.
        EXPECT_EQ(run(sql, values, &r), 0) << text << "\n" << sql;
        object_free(r);
    }
}

} // namespace
