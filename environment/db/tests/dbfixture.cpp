// The db test program's start-up: the kernel as the editor starts it, then
// a first query made while the engine's operations are still unknown (what
// it answered is kept for the tests), then db_init as the application's
// start-up runs it.
#include "environment/db/db.h"
#include "environment/db/tests/dbfixture.h"
#include "environment/db/sqlite.h"
#include "objects/objects.h"
#include "tests/support/kernel.h"

#include <cstdio>
#include <cstdlib>

namespace dbtest {

long &before_init_answer()
{
    static long answer = 0;
    return answer;
}

std::string shell(const std::string &file, const std::string &sql)
{
    std::string command = std::string(VEK_SQLITE3_SHELL) + " '" + file + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    vek_internals_init();
    sqlite_initclass();
    object *db = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("sqlite"), 0, nullptr);
    before_init_answer() = db_query_direct(db, nullptr, "CREATE TABLE t ( a )");
    object_free(db);
    db_init();
});

} // namespace
} // namespace dbtest
