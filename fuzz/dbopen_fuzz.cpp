// Fuzz target: a database file opened by the SQL layer. The open must
// refuse the file or keep it aside as damaged and make a new one, or open
// it; an opened database then answers a view and a query of its schema and
// takes a table. Every file the input left (the database, what was kept
// aside, journals) is removed before the next input.
#include "fuzz/fuzzfile.h"
#include "environment/db/db.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    db_init();
    static const char kInput[] = "SQLite format 3";
    LLVMFuzzerTestOneInput((const uint8_t *)kInput, sizeof kInput);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzz_file("fuzz.db", data, size);
    const std::string file = fuzz_folder() + "/fuzz.db";
    t_database *db = nullptr;
    if (db_open("fuzz", file.c_str(), &db) == 0) {
        t_db_view *view = nullptr;
        if (db_view_create(db, "SELECT name, sql FROM sqlite_master", &view) == 0) {
            t_db_result *r = nullptr;
            db_view_getresult(view, &r);
            while (char **record = db_result_nextrecord(r))
                (void)record;
            object_free(r);
            db_view_remove(db, &view);
        }
        t_db_result *r = nullptr;
        if (db_query(db, &r, "SELECT count(*) FROM sqlite_master WHERE type = '%s'", "table") == 0)
            db_result_long(r, 0, 0);
        object_free(r);
        db_query_table_new(db, "fuzzed");
        db_close(&db);
    }
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(fuzz_folder(), ec))
        if (e.path().filename().string().rfind("fuzz.db", 0) == 0)
            std::filesystem::remove(e.path(), ec);
    return 0;
}
