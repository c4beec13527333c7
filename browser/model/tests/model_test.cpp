// The browser model over owners of the test's own: rows from the owner or
// from its SQL with bound values, the filter's choices, the base pass and
// the notifications.
#include <gtest/gtest.h>
#include "browser/model/browsermodel.h"
#include "browser/owners/owner_internal.h"
#include "browser/tests/things.h"
#include "kernel/data/dictionary.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

symbol *S(const char *s) { return gensym(s); }

std::vector<std::string> s_log;

// object_alloc runs no C++ constructors, so each maker constructs sql and name in place before
// use. The object header stays first because the pointer is cast to object and back.
struct stub {
    object ob;
    long kind; /* 0 own rows, 1 SQL rows, 2 no base queries, 3 a base query */
    categoryowner_sql sql;
    // Keeps the display name stub_filter hands out, so that the pointer stays good after the call,
    // until the next named row.
    std::string name;
};
vekclass *s_stub;

// Leaving *out alone makes the model ask for rows through "results" and "nthresult"; setting it
// makes the model run the statement instead. The statement lives in the stub, so it outlasts the
// call.
void stub_query(stub *x, symbol *, _dictionary *, const categoryowner_sql **out)
{
    s_log.push_back("query");
    if (x->kind != 1)
        return;
    // One value is bound for the one question mark. Past the C escapes it reads 50\%\_%, where the
    // backslashes make the first % and the _ literal, so "50%_off.txt" matches and "50x off.txt"
    // does not.
    x->sql.text = "SELECT _filename, _kind FROM _things WHERE _filename LIKE ? ESCAPE '\\' ORDER BY _filename";
    x->sql.values.assign(1, Bound{});
    x->sql.values[0].text = "50\\%\\_%";
    *out = &x->sql;
}

const char *kRows[][2] = {{"one.txt", "one"}, {"my file.txt", "mine"}, {"skip.txt", "skipped"}, {"noname.txt", ""}};

void stub_results(stub *, long *count, long *fields)
{
    s_log.push_back("results");
    *count = 4;
    *fields = 2;
}

void stub_nthresult(stub *, long i, char **row)
{
    s_log.push_back("nthresult " + std::to_string(i));
    row[0] = (char *)kRows[i][0];
    row[1] = (char *)kRows[i][1];
}

void stub_filter(stub *x, long, long fields, char **row, _dictionary *, const char **name, char *skip,
                 _dictionary **details, symbol **kind)
{
    // A skipped row returns before any kind, name or details is given, and no record is made of
    // it: the four rows of kRows give three records.
    if (!std::strcmp(row[0], "skip.txt")) {
        *skip = 1;
        return;
    }
    *kind = S("thing");
    // The test on fields comes first so that row[1] is not read from a row of one column. An empty
    // second column leaves *name alone, as for "noname.txt".
    if (fields > 1 && *row[1]) {
        x->name = row[1];
        *name = x->name.c_str();
    }
    // Only this row gets details, so only its record has a "metadata" dictionary.
    if (!std::strcmp(row[0], "one.txt")) {
        *details = categoryowner_details();
        dictionary_appendlong(*details, S("n"), 1);
    }
}

void stub_finalize(stub *, long flag) { s_log.push_back("finalize " + std::to_string(flag)); }

// Stage 0 gives a statement; at stage 1 *out is left alone, which ends the pass.
void stub_basequery(stub *x, long stage, const categoryowner_sql **out)
{
    s_log.push_back("basequery " + std::to_string(stage));
    if (stage > 0)
        return;
    x->sql.text = "SELECT _filename FROM _things WHERE _filename LIKE ? ORDER BY _filename";
    x->sql.values.assign(1, Bound{});
    x->sql.values[0].text = "drum%";
    *out = &x->sql;
}

// For example "baseresult 0 1 1 drum loop.wav" is stage 0, row 1, one column and that column's
// text.
void stub_baseresult(stub *, long stage, long row, long fields, char **record)
{
    s_log.push_back("baseresult " + std::to_string(stage) + " " + std::to_string(row) + " " +
                    std::to_string(fields) + " " + record[0]);
}

// An owner's maker takes no argument that could carry the kind, so the kind is fixed as the
// template argument, giving one function per kind.
template <long K>
object *stub_new(symbol *, symbol *)
{
    auto *x = (stub *)object_alloc(s_stub);
    new (&x->sql) categoryowner_sql;
    new (&x->name) std::string;
    x->kind = K;
    return (object *)x;
}

// Called before each test, but the guard on s_stub lets the classes and owners be registered only
// once.
void setup()
{
    browsermodel_initclass();
    if (s_stub)
        return;
    s_stub = class_new("modeltest_owner", nullptr, nullptr, sizeof(stub), nullptr, ATOM_CANT, 0L);
    // There is no "basequery" among these, and the base pass on "modeltest_nobase" relies on that:
    // it logs the two finalizes alone.
    const std::pair<method, const char *> methods[] = {
        {(method)stub_query, "query"},       {(method)stub_results, "results"},
        {(method)stub_nthresult, "nthresult"}, {(method)stub_filter, "filter"},
        {(method)stub_finalize, "finalize"},
    };
    for (auto &m : methods)
        class_addmethod(s_stub, m.first, m.second, ATOM_CANT, 0L);
    class_register(S("nobox"), s_stub);
    categoryowner_register(S("modeltest_own"), stub_new<0>);
    categoryowner_register(S("modeltest_sql"), stub_new<1>);
    categoryowner_register(S("modeltest_nobase"), stub_new<2>);
    // Static storage lets the lambda below use the class without a capture, so it can be
    // registered as a plain function like stub_new.
    static vekclass *based = [] {
        vekclass *c = class_new("modeltest_based", nullptr, nullptr, sizeof(stub), nullptr, ATOM_CANT, 0L);
        class_addmethod(c, (method)stub_finalize, "finalize", ATOM_CANT, 0L);
        class_addmethod(c, (method)stub_basequery, "basequery", ATOM_CANT, 0L);
        class_addmethod(c, (method)stub_baseresult, "baseresult", ATOM_CANT, 0L);
        class_addmethod(c, (method)stub_filter, "filter", ATOM_CANT, 0L);
        class_register(S("nobox"), c);
        return c;
    }();
    // The kind is not set here, as no method of this class reads it.
    categoryowner_register(S("modeltest_based"), [](symbol *, symbol *) -> object * {
        auto *x = (stub *)object_alloc(based);
        new (&x->sql) categoryowner_sql;
        new (&x->name) std::string;
        return (object *)x;
    });
}

struct client {
    object ob;
    std::vector<_dictionary *> *heard;
};

// The dictionary is kept without a retain and may be null. A pointer from an earlier notification
// is good only while someone holds that dictionary.
void client_notify(client *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("results"))
        x->heard->push_back((_dictionary *)data);
}

class Model : public ::testing::Test {
protected:
    // The listener is attached before a test sends anything, and the log is cleared last so that
    // it starts with the test's own calls.
    void SetUp() override
    {
        setup();
        static vekclass *k = [] {
            vekclass *c = class_new("modeltest_client", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
            class_addmethod(c, (method)client_notify, "notify", ATOM_CANT, 0);
            return c;
        }();
        model = (object *)object_new(S("nobox"), S("browsermodel"));
        ASSERT_NE(model, nullptr);
        listener = (client *)object_alloc(k);
        listener->heard = &heard;
        object_attach_byptr(listener, model);
        s_log.clear();
    }
    void TearDown() override
    {
        // Detached first, while both objects still exist.
        object_detach_byptr(listener, model);
        object_free(listener);
        object_free(model);
    }
    void query(const char *category)
    {
        _dictionary *q = dictionary_new();
        dictionary_appendsym(q, S("category"), S(category));
        dictionary_appendsym(q, S("classnamespace"), S("box"));
        dictionary_appendsym(q, S("text"), S(""));
        object_method(model, S("query"), q);
        object_free(q);
    }
    // "filename|kind|displayname|metadata entries" of the record.
    static std::string record(_dictionary *r)
    {
        // These starting values show through when a key is absent: "?" for a text and -1 for the
        // metadata.
        symbol *f = nullptr, *k = nullptr, *n = nullptr;
        dictionary_getsym(r, S("filename"), &f);
        dictionary_getsym(r, S("kind"), &k);
        dictionary_getsym(r, S("displayname"), &n);
        object *meta = nullptr;
        long entries = -1;
        if (dictionary_getdictionary(r, S("metadata"), &meta) == VEK_ERR_NONE)
            entries = (long)dictionary_getentrycount((_dictionary *)meta);
        // The fifth field is the record's number of keys: "one.txt|thing|one|1|4" has filename,
        // kind, displayname and metadata, while a record without metadata ends in "-1|3".
        return std::string(f ? f->name : "?") + "|" + (k ? k->name : "?") + "|" + (n ? n->name : "?") + "|" +
               std::to_string(entries) + "|" + std::to_string((long)dictionary_getentrycount(r));
    }
    // The records of the results (the last told by default).
    std::vector<std::string> records(_dictionary *results = nullptr)
    {
        std::vector<std::string> out;
        if (!results)
            results = heard.empty() ? nullptr : heard.back();
        if (!results)
            return out;
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(results, S("results"), &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(record((_dictionary *)atom_getobj(&av[i])));
        return out;
    }

    // Compares records by address, not content, to show whether the model used the same objects
    // again.
    std::set<void *> recordobjects(_dictionary *results)
    {
        std::set<void *> out;
        long ac = 0;
        atom *av = nullptr;
        if (results)
            dictionary_getatoms(results, S("results"), &ac, &av);
        for (long i = 0; i < ac; i++)
            out.insert(atom_getobj(&av[i]));
        return out;
    }

    static atom *firstatom(_dictionary *results)
    {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(results, S("results"), &ac, &av);
        return ac ? av : nullptr;
    }

    object *model = nullptr;
    client *listener = nullptr;
    std::vector<_dictionary *> heard;
};

TEST_F(Model, OwnRowsAreAskedForOnceAndFilteredInOrder)
{
    query("modeltest_own");
    EXPECT_EQ(s_log, (std::vector<std::string>{"query", "results", "nthresult 0", "nthresult 1", "nthresult 2",
                                               "nthresult 3"}));
    ASSERT_EQ(heard.size(), 1u);
    // The name with a blank stays one value; the row kept without a name
    // shows none, not the row before's.
    EXPECT_EQ(records(), (std::vector<std::string>{"one.txt|thing|one|1|4", "my file.txt|thing|mine|-1|3",
                                                   "noname.txt|thing||-1|3"}));
}

// The display name "textfile" is the _kind column: it comes second in the SELECT, and stub_filter
// takes the second column as the name.
TEST_F(Model, SqlRowsRunWithTheOwnersBoundValues)
{
    query("modeltest_sql");
    EXPECT_EQ(s_log, std::vector<std::string>{"query"}) << "no results or nthresult for an owner giving SQL";
    EXPECT_EQ(records(), std::vector<std::string>{"50%_off.txt|thing|textfile|-1|3"}) << "\"50x off.txt\" matches no more";
}

// The first query has no earlier results, so null is told; after a query that made results, the
// same pointer is told again. A notification goes out each time, hence the counts 1 and 3.
TEST_F(Model, WithoutAnOwnerTheEarlierResultsAreToldAgain)
{
    query("modeltest_none");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], nullptr);
    query("modeltest_own");
    query("modeltest_none");
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_NE(heard[1], nullptr);
    EXPECT_EQ(heard[2], heard[1]);
}

// The order of the steps matters, as each depends on what is held at that point: with nothing held
// the record addresses repeat, with the dictionary retained none of them does, and after the
// release the details dictionary comes back at its old address.
TEST_F(Model, ANewQueryLeavesTheResultsAClientHolds)
{
    query("modeltest_own");
    const std::vector<std::string> first = records();
    const std::set<void *> made = recordobjects(heard.back());
    query("modeltest_own"); // the records nobody holds are filled again in their place
    EXPECT_EQ(records(), first);
    EXPECT_EQ(recordobjects(heard.back()), made);
    _dictionary *held = heard.back();
    object_retain(held);
    query("modeltest_own");
    ASSERT_TRUE(object_valid(held));
    EXPECT_EQ(records(held), first);
    EXPECT_EQ(records(), first);
    for (void *record : recordobjects(heard.back()))
        EXPECT_EQ(made.count(record), 0u) << "a record the client holds was filled again";
    object_release(held);

    // A record's details dictionary nobody else holds is emptied and
    // handed to the owner's filter for the next query's rows.
    object *details = nullptr;
    ASSERT_EQ(dictionary_getdictionary((_dictionary *)atom_getobj(firstatom(heard.back())), S("metadata"), &details),
              VEK_ERR_NONE);
    query("modeltest_own");
    object *again = nullptr;
    dictionary_getdictionary((_dictionary *)atom_getobj(firstatom(heard.back())), S("metadata"), &again);
    EXPECT_EQ(again, details) << "a details dictionary nobody holds was not filled again";
    EXPECT_EQ(records(), first);
}

// Takes in turn an owner whose class lacks "basequery", one with a single stage, and a category
// without an owner, for which nothing is called. Rows count from 0 in _filename order.
TEST_F(Model, BasePassRunsEveryStageBetweenTheFinalizes)
{
    object_method(model, S("basequery"), S("modeltest_nobase"), S("box"));
    EXPECT_EQ(s_log, (std::vector<std::string>{"finalize 0", "finalize 1"}));
    s_log.clear();
    object_method(model, S("basequery"), S("modeltest_based"), S("box"));
    EXPECT_EQ(s_log, (std::vector<std::string>{"finalize 0", "basequery 0", "baseresult 0 0 1 drum loop.vekpat",
                                               "baseresult 0 1 1 drum loop.wav", "baseresult 0 2 1 drums2.aif",
                                               "basequery 1", "finalize 1"}));
    s_log.clear();
    object_method(model, S("basequery"), S("modeltest_none"), S("box"));
    EXPECT_TRUE(s_log.empty());
}

} // namespace
