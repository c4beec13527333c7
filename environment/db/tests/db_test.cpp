// The SQL layer over the engine: opening, queries with bound values on a
// real file that SQLite's own shell reads back, results as text, long,
// float and date, the query buffer's limit, silent queries, views, plain
// names, damaged files and the answers without a database.
#include "environment/db/db.h"
#include "environment/db/tests/dbfixture.h"
#include "kernel/systime.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char *volatile s_none = nullptr; // a null text, out of the compiler's sight

// Gives each test its own folder holding a database file with one table, "files" (file_id, name,
// size). Tests change it through the db_ layer and often read it back with dbtest::shell, so what
// they compare is what reached the file and not what the open connection believes.
class Database : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, while TearDown still runs; db then is
    // null or an open database, since it starts as null.
    void SetUp() override
    {
        file = folder.path("files.db");
        ASSERT_EQ(db_open("files", file.c_str(), &db), 0);
        ASSERT_EQ(db_query_table_new(db, "files"), 0);
        ASSERT_EQ(db_query_table_addcolumn(db, "files", "name", "TEXT", nullptr), 0);
        // The default lets a test insert a name alone; size is then 0 and not NULL.
        ASSERT_EQ(db_query_table_addcolumn(db, "files", "size", "INTEGER", "DEFAULT 0"), 0);
    }
    void TearDown() override { db_close(&db); }

    // The rows a query gives, each field as text ("<null>" for no value).
    std::vector<std::string> rows(const char *sql)
    {
        // The direct query takes the SQL as it stands, with no printf reading, so a "%" in it
        // needs no doubling.
        t_db_result *r = nullptr;
        EXPECT_EQ(db_query_direct(db, &r, sql), 0) << sql;
        std::vector<std::string> out;
        // Each record points into memory the result owns, so its texts are copied into a line
        // before the result is freed below.
        while (char **record = db_result_nextrecord(r)) {
            std::string line;
            // Fields are joined by "|", as in the shell's output: a text and a number give "fixed
            // 'one'|7".
            for (long f = 0; f < db_result_numfields(r); f++)
                line += std::string(f ? "|" : "") + (record[f] ? record[f] : "<null>");
            out.push_back(line);
        }
        object_free(r);
        return out;
    }

    // The records a view of sql gives, -1 when it gives no result.
    long view_records(const char *sql)
    {
        // A refused query is told by the missing result and not by the return code:
        // db_view_getresult answers 0 in both cases. So -1 means refused, and 0 would mean a query
        // that ran and gave no records.
        t_db_view *view = nullptr;
        EXPECT_EQ(db_view_create(db, sql, &view), 0) << sql;
        t_db_result *r = nullptr;
        EXPECT_EQ(db_view_getresult(view, &r), 0);
        long n = r ? db_result_numrecords(r) : -1;
        object_free(r);
        db_view_remove(db, &view);
        return n;
    }

    // TearDown closes the database before any of these members is destroyed, so the folder
    // outlives the connection to the file in it.
    vektest::TempFolder folder{"vek-db"};
    std::string file;
    t_database *db = nullptr;
};

TEST_F(Database, OpeningPassesTheCreationAttributes)
{
    // A second connection to the file that the fixture's db still has open; the last argument of
    // db_open_ext is what arrives as "readonly".
    t_database *ro = nullptr;
    ASSERT_EQ(db_open_ext("again", file.c_str(), &ro, 1), 0);
    EXPECT_EQ(object_attr_getlong(ro, VEK_SYM("rambased")), 0);
    EXPECT_EQ(object_attr_getlong(ro, VEK_SYM("readonly")), 1);
    EXPECT_STREQ(object_attr_getsym(ro, VEK_SYM("filename"))->name, file.c_str());
    EXPECT_STREQ(object_attr_getsym(ro, VEK_SYM("db"))->name, "again");
    PostCapture posts;
    // The statement compiles on a read-only connection and fails when it is stepped; execute then
    // passes the code to failed(), which posts because "log" starts as 1.
    EXPECT_NE(db_query(ro, nullptr, "INSERT INTO files (name) VALUES ('%s')", "x"), 0);
    EXPECT_FALSE(posts.lines().empty()) << "a failed statement is posted while log is on";

    // without a path the database lives in memory; opening again frees the old one
    ASSERT_EQ(db_open("memory", nullptr, &ro), 0);
    EXPECT_STREQ(object_attr_getsym(ro, VEK_SYM("filename"))->name, "");
    EXPECT_EQ(db_query_table_new(ro, "data"), 0);
    EXPECT_EQ(dbtest::shell(file, ".tables"), "files\n") << "the memory database wrote nothing to the file";
    db_close(&ro);
    EXPECT_EQ(ro, nullptr);

    // a read-only database that is not there is not made
    std::string missing = folder.path("missing.db");
    // Read-only flags leave out SQLITE_OPEN_CREATE, so SQLite cannot open a missing file;
    // sqlite_new then frees its half-made object and the caller's pointer stays null.
    EXPECT_EQ(db_open_ext("missing", missing.c_str(), &ro, 1), -1);
    EXPECT_EQ(ro, nullptr);
}

TEST_F(Database, ATableColumnsAndATransactionReachTheFile)
{
    // The key column takes its name from the table: "data" gives data_id, while "files" gives
    // file_id, without the plural s.
    ASSERT_EQ(db_query_table_new(db, "data"), 0);
    EXPECT_NE(dbtest::shell(file, ".schema data").find("data_id INTEGER PRIMARY KEY NOT NULL"), std::string::npos);
    EXPECT_NE(dbtest::shell(file, ".schema files").find("file_id INTEGER PRIMARY KEY NOT NULL"), std::string::npos);
    {
        PostCapture posts;
        EXPECT_NE(db_query_table_addcolumn(db, "files", "name", "TEXT", nullptr), 0) << "the column exists";
        EXPECT_TRUE(posts.lines().empty()) << "adding a column is silent";
    }
    // From here to the end call the connection's depth is 1. The inserts stay in one open
    // transaction that the shell, being another connection, cannot see until a COMMIT.
    ASSERT_EQ(db_transaction_start(db), 0);
    long ids[3] = {0, 0, 0};
    // i is a long, so 10 * i is one too and matches "%ld"; the three rows get the sizes 0, 10 and
    // 20.
    for (long i = 0; i < 3; i++) {
        ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name, size) VALUES ('%s.vekpat', %ld)", "patch", 10 * i),
                  0);
        // SQLite keeps the last id per connection, so it has to be read before the next insert
        // replaces it. file_id is an INTEGER PRIMARY KEY and thus the rowid itself, which is why
        // these ids can be used in the WHERE below.
        db_query_getlastinsertid(db, &ids[i]);
    }
    EXPECT_EQ(ids[0] + 1, ids[1]);
    EXPECT_EQ(ids[1] + 1, ids[2]);
    EXPECT_EQ(dbtest::shell(file, "SELECT count(*) FROM files"), "0\n") << "nothing is written before the end";
    // Flush commits and begins again without changing the depth, so the transaction is still open
    // afterwards and the UPDATE below waits for db_transaction_end.
    ASSERT_EQ(db_transaction_flush(db), 0);
    EXPECT_EQ(dbtest::shell(file, "SELECT count(*) FROM files"), "3\n") << "flush writes what the transaction holds";
    ASSERT_EQ(db_query(db, nullptr, "UPDATE files SET size = %d WHERE file_id = %ld", 99, ids[2]), 0);
    ASSERT_EQ(db_transaction_end(db), 0);
    EXPECT_EQ(dbtest::shell(file, "SELECT file_id, name, size FROM files ORDER BY file_id"),
              std::to_string(ids[0]) + "|patch.vekpat|0\n" + std::to_string(ids[1]) + "|patch.vekpat|10\n" +
                  std::to_string(ids[2]) + "|patch.vekpat|99\n");
}

TEST_F(Database, ValuesAreBoundAndStoredAsTheyAre)
{
    // Each value would go wrong in its own way if it were pasted into the statement or formatted
    // twice: a quote that ends the literal, a lone apostrophe, a percent sign, whole conversions,
    // an empty text (which must not turn into NULL), a double quote.
    const char *const values[] = {"x'); DROP TABLE files; --", "it's", "100%", "%s %d", "", "a\"b"};
    for (const char *v : values)
        ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name, size) VALUES ('%s', %d)", v, 1), 0) << v;
    EXPECT_EQ(dbtest::shell(file, "SELECT count(*) FROM files WHERE size = 1"), "6\n") << "the table survives";
    // The values differ from each other, so finding each by "=" must give exactly one record, and
    // that record must read back byte for byte.
    for (const char *v : values) {
        t_db_result *r = nullptr;
        ASSERT_EQ(db_query(db, &r, "SELECT name FROM files WHERE name = '%s'", v), 0) << v;
        ASSERT_EQ(db_result_numrecords(r), 1) << v;
        EXPECT_STREQ(db_result_string(r, 0, 0), v);
        object_free(r);
    }
    // a literal holding conversions and other text is formatted as printf would
    t_db_result *r = nullptr;
    // printf turns '%%%s%%' with "'s" into %'s%, which is bound as one text. Of the six stored
    // names just "it's" holds an apostrophe followed by s.
    ASSERT_EQ(db_query(db, &r, "SELECT name FROM files WHERE name LIKE '%%%s%%' ORDER BY name", "'s"), 0);
    ASSERT_EQ(db_result_numrecords(r), 1);
    EXPECT_STREQ(db_result_string(r, 0, 0), "it's");
    object_free(r);
    // a literal without conversions stays in the statement, doubled quotes and all
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name, size) VALUES ('fixed ''one''', %ld)", 7L), 0);
    // Outside quotes "%s" is bound by itself, so a null pointer is stored as NULL and not as the
    // text "(null)" or an empty one.
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name, size) VALUES (%s, %u)", s_none, 8u), 0);
    // The six earlier rows have size 1, so the condition leaves the two rows with sizes 7 and 8.
    EXPECT_EQ(rows("SELECT name, size FROM files WHERE size > 5 ORDER BY size"),
              (std::vector<std::string>{"fixed 'one'|7", "<null>|8"}));
}

TEST_F(Database, ResultsReadAsTextLongFloatAndDate)
{
    // One record with a text that starts with digits, a NULL, a decimal number and a date. The
    // date literal holds six conversions but becomes a single placeholder, bound to "2024-01-05
    // 06:07:08".
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT '42abc' AS a, NULL AS b, '2.5' AS c, '%4u-%02u-%02u %02u:%02u:%02u' AS d",
                       2024u, 1u, 5u, 6u, 7u, 8u),
              0);
    ASSERT_EQ(db_result_numrecords(r), 1);
    ASSERT_EQ(db_result_numfields(r), 4);
    EXPECT_STREQ(db_result_fieldname(r, 3), "d");
    // Reading as long takes the leading digits and stops at the first letter, so "42abc" gives 42;
    // a NULL reads as 0, and just the text form tells it from a real zero.
    EXPECT_EQ(db_result_long(r, 0, 0), 42);
    EXPECT_EQ(db_result_long(r, 0, 1), 0);
    EXPECT_EQ(db_result_string(r, 0, 1), nullptr);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 2), 2.5f);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 1), 0.0f);
    EXPECT_STREQ(db_result_string(r, 0, 3), "2024-01-05 06:07:08");
    _datetime when{};
    when.year = 2024, when.month = 1, when.day = 5, when.hour = 6, when.minute = 7, when.second = 8;
    t_atom_ulong seconds = db_result_datetimeinseconds(r, 0, 3);
    EXPECT_EQ(seconds, systime_datetoseconds(&when));
    EXPECT_EQ(db_result_datetimeinseconds(r, 0, 1), 0u);
    // The date text is 19 characters long, so it fits here with its ending zero.
    char text[21];
    db_util_datetostring(seconds, text);
    EXPECT_STREQ(text, "2024-01-05 06:07:08");
    t_atom_ulong partial = 0;
    db_util_stringtodate("2024-01-05", &partial);
    // Year, month and day stay as set above; with the time cleared, the structure stands for
    // midnight of the same day.
    when.hour = when.minute = when.second = 0;
    EXPECT_EQ(partial, systime_datetoseconds(&when)) << "fields not present stay 0";

    // records in order, then none; reset starts again; clear empties
    ASSERT_NE(db_result_nextrecord(r), nullptr);
    // The result has one record, so the cursor now equals the record count and the call gives null
    // without moving it further.
    EXPECT_EQ(db_result_nextrecord(r), nullptr);
    db_result_reset(r);
    char **again = db_result_nextrecord(r);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again[0], "42abc");
    // Clearing replaces the rows and their text arena, so the pointers in "again" must not be used
    // after this line. The result object itself lives on and still has to be freed.
    db_result_clear(r);
    EXPECT_EQ(db_result_numrecords(r), 0);
    object_free(r);

    // a null result answers nothing
    EXPECT_EQ(db_result_nextrecord(nullptr), nullptr);
    // The db_ layer has to answer these itself: there is no object on which an operation could be
    // looked up.
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_numfields(nullptr), 0);
    EXPECT_EQ(db_result_long(nullptr, 0, 0), 0);
    EXPECT_EQ(db_result_datetimeinseconds(nullptr, 0, 0), 0u);
    db_result_reset(nullptr);
    db_result_clear(nullptr);
}

// The limit counts the text as printf would write it, value included, even though the value is
// bound and the statement itself stays short.
TEST_F(Database, AFormattedQueryMustFitTheBuffer)
{
    const std::string head = "INSERT INTO files (name) VALUES ('%s')";
    // The two characters of "%s" are taken off, leaving 36. A value of DB_QUERY_BUFFER - 1 - 36
    // characters makes a text that fills the buffer exactly with its ending zero; one more
    // character is refused.
    const size_t fixed = head.size() - 2; // the text around the value
    for (size_t length : {(size_t)DB_QUERY_BUFFER - 1, (size_t)DB_QUERY_BUFFER}) {
        LogCapture log;
        std::string value(length - fixed, 'v');
        // This format has to stay the same as head, because the value's length is computed from
        // it.
        long rc = db_query(db, nullptr, "INSERT INTO files (name) VALUES ('%s')", value.c_str());
        if (length < DB_QUERY_BUFFER) {
            EXPECT_EQ(rc, 0);
            EXPECT_FALSE(log.contains("DB: Query Overrun!"));
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(log.contains("DB: Query Overrun!"));
        }
    }
    // One row of the shorter length shows that the refused query inserted nothing, not even a
    // shortened value.
    EXPECT_EQ(dbtest::shell(file, "SELECT count(*), length(name) FROM files"),
              "1|" + std::to_string(DB_QUERY_BUFFER - 1 - fixed) + "\n");
}

TEST_F(Database, ASilentQueryTurnsTheLogOffForItsDuration)
{
    PostCapture posts;
    // "%s" stands outside quotes, so the engine gets "SELECT * FROM ?". A table name cannot be a
    // placeholder, so the statement already fails to compile.
    EXPECT_NE(db_query_silent(db, nullptr, "SELECT * FROM %s", "nowhere"), 0);
    EXPECT_TRUE(posts.lines().empty());
    // The silent query must put the attribute back even when it fails, or later errors on this
    // database would go unposted.
    EXPECT_EQ(object_attr_getlong(db, VEK_SYM("log")), 1);
    EXPECT_NE(db_query_direct(db, nullptr, "SELECT * FROM nowhere"), 0);
    // Just the direct query is counted, so the silent one left nothing behind; the text is the
    // database's name followed by SQLite's own message.
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "files: no such table: nowhere");
}

TEST_F(Database, TableColumnAndTypeNamesMustBePlain)
{
    // Names, types and flags become part of the statement text, where no value can be bound, so
    // they are checked instead. Each case spoils one part, and the error must quote that part.
    struct refusal {
        const char *table, *column, *type, *flags, *error;
    } cases[] = {
        {"files; DROP TABLE files", nullptr, nullptr, nullptr,
         "DB: the table name 'files; DROP TABLE files' is not a plain name (letters, digits, _)"},
        {"", nullptr, nullptr, nullptr, "DB: the table name '' is not a plain name (letters, digits, _)"},
        {"files", "a b", "TEXT", nullptr, "DB: the column name 'a b' is not a plain name (letters, digits, _)"},
        {"files", "kind", "TEXT DEFAULT 'x'", nullptr, "DB: the column type 'TEXT DEFAULT 'x'' is not plain SQL words"},
        {"files", "kind", "TEXT", "-- comment", "DB: the column flags '-- comment' is not plain SQL words"},
    };
    for (const refusal &c : cases) {
        PostCapture posts;
        // A case without a column tries the table name alone; the others go on to add a column to
        // the existing table.
        long rc = c.column ? db_query_table_addcolumn(db, c.table, c.column, c.type, c.flags)
                           : db_query_table_new(db, c.table);
        EXPECT_EQ(rc, -1) << c.error;
        EXPECT_TRUE(posts.contains(c.error)) << c.error;
    }
    // The check still lets through parentheses, digits and a minus sign. SQLite adds a NOT NULL
    // column to an existing table only with a default that is not NULL, hence the -1.
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "kind2", "VARCHAR(256)", "NOT NULL DEFAULT -1"), 0);
    EXPECT_EQ(dbtest::shell(file, ".tables"), "files\n");
}

TEST_F(Database, AViewFollowsItsQuery)
{
    db_query(db, nullptr, "INSERT INTO files (name) VALUES ('%s')", "b");
    t_db_view *view = nullptr;
    ASSERT_EQ(db_view_create(db, "SELECT name FROM files ORDER BY name", &view), 0);
    t_db_result *r = nullptr;
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_EQ(db_result_numrecords(r), 1);
    object_free(r);
    db_query(db, nullptr, "INSERT INTO files (name) VALUES ('%s')", "a");
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    ASSERT_EQ(db_result_numrecords(r), 2) << "the view sees the database as it is now";
    EXPECT_STREQ(db_result_string(r, 0, 0), "a");
    object_free(r);
    // Setting the query runs nothing; the new text is first compiled at the next
    // db_view_getresult.
    ASSERT_EQ(db_view_setquery(view, "SELECT count(*) FROM files"), 0);
    EXPECT_STREQ(object_attr_getsym(view, VEK_SYM("query"))->name, "SELECT count(*) FROM files");
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_EQ(db_result_long(r, 0, 0), 2);
    object_free(r);
    // Without an address for the result there is nowhere to hand it over, so the call is refused;
    // otherwise the caller could never free it.
    EXPECT_EQ(db_view_getresult(view, nullptr), -1);
    EXPECT_EQ(db_view_setquery(nullptr, "x"), -1);
    EXPECT_EQ(db_view_remove(db, &view), 0);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(db_view_create(nullptr, "SELECT 1", &view), -1);
    EXPECT_EQ(view, nullptr);
}

// A view or a formatted query runs one statement: text after it is refused
// by name before anything runs, and the table keeps its rows.
TEST_F(Database, AQueryOrAViewRunsOneStatement)
{
    for (const char *name : {"a", "b"})
        ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name) VALUES ('%s')", name), 0);
    const std::string error = " holds more than one statement; nothing was run";
    // The row count reveals a DELETE or an INSERT that ran, and the list of tables reveals a DROP
    // or a CREATE, so one check serves every case below.
    auto unchanged = [&](const std::string &what) {
        EXPECT_EQ(dbtest::shell(file, "SELECT count(*) FROM files; SELECT name FROM sqlite_master"), "2\nfiles\n")
            << what;
    };
    for (const char *sql : {"SELECT * FROM files; DROP TABLE files",
                            "SELECT name FROM files;\nINSERT INTO files (name) VALUES ('c')",
                            "SELECT 1; DELETE FROM files; SELECT 2", "SELECT 1 /* */ ; CREATE TABLE other ( a )"}) {
        PostCapture posts;
        EXPECT_EQ(view_records(sql), -1) << sql;
        // set afresh on a view that ran a single statement before
        t_db_view *view = nullptr;
        // The first query is a single statement and gets kept in prepared form under its own text.
        // The text set afterwards is not found there, so it goes through the check for further
        // statements.
        ASSERT_EQ(db_view_create(db, "SELECT count(*) FROM files", &view), 0);
        t_db_result *r = nullptr;
        ASSERT_EQ(db_view_getresult(view, &r), 0);
        EXPECT_EQ(db_result_long(r, 0, 0), 2);
        object_free(r);
        ASSERT_EQ(db_view_setquery(view, sql), 0);
        EXPECT_EQ(db_view_getresult(view, &r), 0);
        // r still held the address of the freed result, so null here proves that the refused call
        // wrote to it.
        EXPECT_EQ(r, nullptr) << sql;
        db_view_remove(db, &view);
        // Two posts: one from the view inside view_records and one from the view made here.
        EXPECT_EQ(posts.count("files: the view \"" + std::string(sql) + "\"" + error), 2u)
            << ::testing::PrintToString(posts.texts());
        unchanged(sql);
    }
    // The error quotes the statement as the engine receives it, so a quoted '%s' and a bare "%d"
    // both show as "?", while literals without conversions show unchanged.
    struct {
        const char *text; // as the engine is given it, values bound
        long (*run)(t_database *);
    } queries[] = {
        {"DELETE FROM files WHERE name = ?; DROP TABLE files",
         [](t_database *d) { return db_query(d, nullptr, "DELETE FROM files WHERE name = '%s'; DROP TABLE files", "a"); }},
        {"SELECT ?; DELETE FROM files",
         [](t_database *d) { return db_query_silent(d, nullptr, "SELECT %d; DELETE FROM files", 1); }},
        {"INSERT INTO files (name) VALUES ('x');INSERT INTO files (name) VALUES ('y')",
         [](t_database *d) {
             return db_query(d, nullptr, "INSERT INTO files (name) VALUES ('x');INSERT INTO files (name) VALUES ('y')");
         }},
    };
    for (const auto &q : queries) {
        PostCapture posts;
        EXPECT_EQ(q.run(db), -1) << q.text;
        // The silent query is refused aloud too: execute posts this error directly and not through
        // failed(), the one place that looks at "log".
        EXPECT_EQ(posts.count("files: the query \"" + std::string(q.text) + "\"" + error), 1u)
            << ::testing::PrintToString(posts.texts());
        unchanged(q.text);
    }
    // blanks and comments after the statement are no second one
    EXPECT_EQ(view_records("SELECT name FROM files ORDER BY name;  -- the names\n"), 2);
    // The rest after the semicolon compiles to no statement at all, which is how holds_more tells
    // a comment from a second statement.
    EXPECT_EQ(db_query(db, nullptr, "UPDATE files SET size = %d; /* all */", 3), 0);
    EXPECT_EQ(rows("SELECT size FROM files"), (std::vector<std::string>{"3", "3"}));
    // a script given directly runs every statement
    EXPECT_EQ(db_query_direct(db, nullptr, "INSERT INTO files (name) VALUES ('c'); DELETE FROM files WHERE name = 'a'"),
              0);
    // "c" is there and "a" is gone, so both statements of the script ran.
    EXPECT_EQ(rows("SELECT name FROM files ORDER BY name"), (std::vector<std::string>{"b", "c"}));
}

TEST_F(Database, WithoutADatabaseNothingRuns)
{
    // -1 cannot be mistaken for a SQLite result code, as those are not negative.
    EXPECT_EQ(db_query(nullptr, nullptr, "SELECT %d", 1), -1);
    EXPECT_EQ(db_query_direct(nullptr, nullptr, "SELECT 1"), -1);
    EXPECT_EQ(db_query_silent(nullptr, nullptr, "SELECT %d", 1), -1);
    EXPECT_EQ(db_query_table_new(nullptr, "files"), -1);
    EXPECT_EQ(db_transaction_start(nullptr), -1);
    EXPECT_EQ(dbtest::before_init_answer(), -1) << "an operation not looked up yet is not called";
}

TEST(DatabaseFile, ADamagedFileIsKeptAsideAndReplaced)
{
    vektest::TempFolder folder("vek-db");
    std::string file = folder.file("old.db", "this is no database, but it is the user's\n");
    t_database *db = nullptr;
    {
        PostCapture posts;
        // SQLite opens the file without looking into it; the first read of the schema finds that
        // it is no database. The read-only attempt comes first because it must leave the file
        // where it is for the second one.
        EXPECT_EQ(db_open_ext("old", file.c_str(), &db, 1), -1);
        EXPECT_TRUE(posts.contains("old: the database file " + file + " is damaged and was not opened"));
    }
    PostCapture posts;
    ASSERT_EQ(db_open("old", file.c_str(), &db), 0);
    EXPECT_TRUE(posts.contains("old: the database file " + file + " is damaged; it was kept as " + file +
                               ".damaged and a new one was made"));
    EXPECT_EQ(folder.read("old.db.damaged"), "this is no database, but it is the user's\n");
    EXPECT_EQ(db_query_table_new(db, "files"), 0);
    db_close(&db);
    // The new file stands under the old path, so the path the user knows goes on working.
    EXPECT_EQ(dbtest::shell(file, ".tables"), "files\n");
}

// A database file whose pages after the first are zeros, garbage, or cut
// off opens as a new one, the damaged file kept aside (with its journal)
// under the next free name and the user told once by name; read-only, it is
// not opened. A sound file opens as it is.
TEST(DatabaseFile, DamagedPagesAreFoundWhenTheFileOpens)
{
    vektest::TempFolder folder("vek-db");
    const std::string file = folder.path("pages.db");
    // Builds a sound file from nothing. An ASSERT inside returns from the lambda alone and not
    // from the test.
    auto make = [&] {
        std::remove(file.c_str());
        t_database *db = nullptr;
        ASSERT_EQ(db_open("pages", file.c_str(), &db), 0);
        // The page size takes effect only while the database is still empty, so it is set before
        // the first table. Pages of 1024 bytes let the cases below cut the file at known page
        // borders.
        ASSERT_EQ(db_query_direct(db, nullptr, "PRAGMA page_size = 1024; CREATE TABLE t ( a, b ); "
                                               "CREATE INDEX tb ON t ( b )"), 0);
        // One transaction around the 400 inserts means one commit to the file instead of 400.
        db_transaction_start(db);
        for (int i = 0; i < 400; i++)
            ASSERT_EQ(db_query(db, nullptr, "INSERT INTO t VALUES (%d, '%s')", i, std::string(40, 'x').c_str()), 0);
        db_transaction_end(db);
        db_close(&db);
    };
    make();
    const std::string sound = vektest::read_file(file);
    // With more than 16 pages there is a good deal of table and index after page one for the cases
    // to damage.
    ASSERT_GT(sound.size(), 16u * 1024);
    std::string garbage;
    // Gives the same bytes on every run: 0, 138, 25 and so on. They repeat every 251 bytes, so the
    // pattern starts differently on neighbouring pages.
    for (size_t i = 0; i < sound.size(); i++)
        garbage.push_back((char)(i * 7919 % 251));
    // Each case keeps the first page, which holds the file header and the schema, so the file
    // still looks like a database at first sight. The last case clears the page before the final
    // one, from size - 2048 to size - 1024, and leaves the length as it was.
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"zeros after the first page", sound.substr(0, 1024) + std::string(sound.size() - 1024, '\0')},
        {"garbage after the first page", sound.substr(0, 1024) + garbage.substr(1024)},
        {"the last pages cut off", sound.substr(0, sound.size() / 2)},
        {"an index page zeroed", sound.substr(0, sound.size() - 2048) + std::string(1024, '\0') +
                                     sound.substr(sound.size() - 1024)},
    };
    // Counts the files already set aside, as they stay in the folder: the first is named
    // ".damaged", the second ".damaged-2", the fourth ".damaged-4".
    int kept = 0;
    for (const auto &c : cases) {
        std::remove(file.c_str());
        folder.file("pages.db", c.bytes);
        // An empty journal has nothing to roll back, so it cannot alter the damaged pages; it is
        // there to be moved along with the file.
        folder.file("pages.db-journal", "");
        t_database *db = nullptr;
        {
            PostCapture posts;
            // Runs on the same files as the writable open below, which finds them still in place
            // only if this refusal moved nothing.
            EXPECT_EQ(db_open_ext("pages", file.c_str(), &db, 1), -1) << c.what;
            EXPECT_EQ(posts.count("pages: the database file " + file + " is damaged and was not opened"), 1u)
                << c.what << ::testing::PrintToString(posts.texts());
        }
        PostCapture posts;
        ASSERT_EQ(db_open("pages", file.c_str(), &db), 0) << c.what;
        const std::string aside = file + ".damaged" + (kept ? "-" + std::to_string(kept + 1) : "");
        kept++;
        // The whole list is compared, so a second post about the same damage would fail the test
        // as well.
        EXPECT_EQ(posts.texts(), (std::vector<std::string>{"pages: the database file " + file +
                                                           " is damaged; it was kept as " + aside +
                                                           " and a new one was made"}))
            << c.what;
        EXPECT_EQ(vektest::read_file(aside), c.bytes) << c.what;
        EXPECT_EQ(::access((aside + "-journal").c_str(), F_OK), 0) << c.what;
        EXPECT_FALSE(folder.exists("pages.db-journal")) << c.what;
        EXPECT_EQ(db_query_table_new(db, "files"), 0) << c.what;
        EXPECT_EQ(db_query(db, nullptr, "INSERT INTO files (file_id) VALUES (%d)", 1), 0) << c.what;
        db_close(&db);
        EXPECT_EQ(dbtest::shell(file, "SELECT count(*) FROM files"), "1\n") << c.what;
    }
    make();
    // Starts after make(), so the list covers this one open of the sound file.
    PostCapture posts;
    t_database *db = nullptr;
    ASSERT_EQ(db_open("pages", file.c_str(), &db), 0);
    EXPECT_TRUE(posts.texts().empty()) << ::testing::PrintToString(posts.texts());
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT count(*) FROM t WHERE b = '%s'", std::string(40, 'x').c_str()), 0);
    // Every row has the same 40 characters in b, so all 400 must match; a replaced file would not
    // even have the table.
    EXPECT_EQ(db_result_long(r, 0, 0), 400);
    object_free(r);
    db_close(&db);
}

} // namespace
