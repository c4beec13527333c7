// The page's queries carried out in vek against a registered dictionary and
// the console, with no box (the owner absent): what each request answers,
// what it writes, and box messages as the page's handlers get them.
#include "web/client/vekapi_requests.h"
#include "kernel/data/dictobj.h"

#include "tests/support/posts.h"

#include <gtest/gtest.h>

using vekweb::Value;

namespace {

// The entries are taken by value so that each can be moved into the list.
Value list(std::vector<Value> entries)
{
    Value l = Value::list();
    for (auto &e : entries)
        l.append(std::move(e));
    return l;
}

Value dict(const char *key, int value)
{
    Value d = Value::dictionary();
    d.set(key, Value::integer(value));
    return d;
}

TEST(VekAPIRequests, AnswersAndConsoleLines)
{
    symbol *name = gensym("vekapi_requests_d");
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    // Registration takes the name by address and returns the dictionary to use from here on, so d
    // is replaced. The rows below look it up by the literal name.
    d = dictobj_register(d, &name);
    ASSERT_TRUE(d);

    PostCapture posts;
    // The order of rows matters: setDict turns {"a" : 1} into {"b" : 2}, and the getDict after it
    // must read that, which shows that old keys are dropped and not merged. A null "posted" means
    // that no console line may appear. The text "a%d%s" must come out unchanged, so it cannot have
    // served as a format.
    struct {
        const char *request;
        Value args;
        bool ok;
        const char *result, *posted;
        long kind;
    } cases[] = {
        {"getDict", list({Value::string("vekapi_requests_d")}), true, "{\"a\" : 1}", nullptr, 0},
        {"getDict", list({Value::string("nosuch")}), false, "\"unknown dictionary nosuch\"", nullptr, 0},
        {"getDict", list({Value::integer(3)}), false, "\"getDict: bad argument\"", nullptr, 0},
        {"getDict", Value::string("vekapi_requests_d"), false, "\"getDict: bad argument\"", nullptr, 0},
        {"setDict", list({Value::string("vekapi_requests_d"), dict("b", 2)}), true, "{\"b\" : 2}", nullptr, 0},
        {"getDict", list({Value::string("vekapi_requests_d")}), true, "{\"b\" : 2}", nullptr, 0},
        {"setDict", list({Value::string("vekapi_requests_d"), Value::integer(5)}), false,
            "\"setDict: bad arguments, needs name and dictionary value\"", nullptr, 0},
        {"setDict", list({Value::string("nosuch"), dict("b", 2)}), false, "\"unknown dictionary nosuch\"", nullptr, 0},
        {"outlet", list({Value::integer(1)}), true, "null", nullptr, 0},
        {"outlet", list({}), false, "null", nullptr, 0},
        {"outlet", Value::integer(1), false, "null", nullptr, 0},
        {"post", list({Value::string("a%d%s")}), true, "null", "\"a%d%s\"", POST_KIND_POST},
        {"post", list({Value::string("s"), Value::integer(3)}), true, "null", "[\"s\", 3]", POST_KIND_POST},
        {"error", list({Value::string("e")}), true, "null", "\"e\"", POST_KIND_ERROR},
        {"warn", list({}), true, "null", "[]", POST_KIND_WARNING},
        // a direct query whose arguments are no list
        {"warn", Value::integer(5), true, "null", "5", POST_KIND_WARNING},
        {"", list({}), false, "null", nullptr, 0},
        {"Post", list({Value::string("x")}), false, "null", nullptr, 0},
    };
    for (auto &c : cases) {
        // The capture spans all rows, so each one is judged by how many lines it adds to this
        // count.
        size_t before = posts.lines().size();
        // A new Value for each row is still Invalid, which vekapi_request turns into the "null"
        // expected where a handler sets no result.
        Value result;
        // With a null owner, "outlet" still succeeds on a list that is not empty; the atoms are
        // built and freed but sent nowhere.
        EXPECT_EQ(vekapi_request(nullptr, c.request, c.args, &result), c.ok) << c.request;
        EXPECT_EQ(vekweb::value_totext(result), c.result) << c.request;
        auto lines = posts.lines();
        if (c.posted) {
            ASSERT_EQ(lines.size(), before + 1) << c.request;
            EXPECT_EQ(lines.back().text, c.posted);
            EXPECT_EQ(lines.back().kind, c.kind) << c.posted;
            EXPECT_EQ(lines.back().o, nullptr);
        } else {
            EXPECT_EQ(lines.size(), before) << c.request;
        }
    }
    // This gives back the reference held since registration, as the requests release only what
    // they retain themselves.
    dictobj_release(d);
}

TEST(VekAPIRequests, BoxMessagesForThePage)
{
    // A name of its own keeps this dictionary apart from the one in the test above.
    symbol *name = gensym("vekapi_requests_e");
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("k"), 7);
    d = dictobj_register(d, &name);
    ASSERT_TRUE(d);
    auto text = [](std::vector<atom> atoms) {
        return vekweb::value_totext(vekapi_anything(gensym("foo"), (long)atoms.size(), atoms.data()));
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    atom one, half;
    atom_setlong(&one, 1);
    atom_setfloat(&half, 0.5);
    // With no arguments the atom pointer is not read, and the selector alone forms the list.
    EXPECT_EQ(text({}), "[\"foo\"]");
    // Floats are written with six decimals, so 0.5 reads 0.500000.
    EXPECT_EQ(text({one, half, sym("x")}), "[\"foo\", 1, 0.500000, \"x\"]");
    // The word and the name together give one entry, and the 1 behind them must neither be
    // swallowed nor moved.
    EXPECT_EQ(text({sym("dictionary"), sym("vekapi_requests_e"), one}), "[\"foo\", {\"k\" : 7}, 1]");
    // When the name is not registered, both symbols stay as plain strings.
    EXPECT_EQ(text({sym("dictionary"), sym("nosuch")}), "[\"foo\", \"dictionary\", \"nosuch\"]");
    // As the last argument, "dictionary" has no name after it and stays a string.
    EXPECT_EQ(text({one, sym("dictionary")}), "[\"foo\", 1, \"dictionary\"]");
    dictobj_release(d);
}

} // namespace
