/* The SQL layer against SQLite's own shell, and the cache's index writes.
 *
 * 1. 100,000 inserts in one transaction, then a select of them read back
 *    (every value through db_result_string), through db_query on a file;
 *    the shell "sqlite3" runs the same statements on another file in the
 *    same run (its output to /dev/null). Each side runs three times; the
 *    best times are printed with their ratio.
 * 2. vekcache_usefile with an index of 1,000 and of 10,000 entries: the
 *    milliseconds of a use (its write at once and the queued one) against
 *    one atomic write of the same index by the JSON writer. Each size runs
 *    in a child process with a fresh home, since the index is read once.
 *
 * Run: build/bench/bench_db (its files are made under /tmp and removed). */
#include "bench/benchhome.h"
#include "tests/support/startup.h"
#include "environment/db/db.h"
#include "environment/db/vekcache.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/time/sched.h"
#include "kernel/vek.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kRows = 100000;
constexpr int kRuns = 3;

using benchhome::now_ms;

std::string make_home() { return benchhome::make_home("vek-dbbench"); }

double layer_run(const std::string &file)
{
    std::filesystem::remove(file);
    double start = now_ms();
    t_database *db = nullptr;
    db_open("bench", file.c_str(), &db);
    db_query_table_new(db, "files");
    db_query_table_addcolumn(db, "files", "name", "TEXT", nullptr);
    db_query_table_addcolumn(db, "files", "size", "INTEGER", nullptr);
    db_transaction_start(db);
    char name[64];
    for (long i = 0; i < kRows; i++) {
        std::snprintf(name, sizeof name, "file%ld.vekpat", i);
        db_query(db, nullptr, "INSERT INTO files (name, size) VALUES ('%s', %ld)", name, i);
    }
    db_transaction_end(db);
    t_db_result *r = nullptr;
    db_query(db, &r, "SELECT file_id, name, size FROM files");
    size_t bytes = 0;
    for (long rec = 0, n = db_result_numrecords(r); rec < n; rec++)
        for (long f = 0; f < 3; f++)
            if (const char *v = db_result_string(r, rec, f))
                bytes += std::char_traits<char>::length(v);
    object_free(r);
    db_close(&db);
    double took = now_ms() - start;
    if (bytes == 0)
        std::printf("the select read nothing\n");
    return took;
}

double shell_run(const std::string &file, const std::string &script)
{
    std::filesystem::remove(file);
    std::string command = "sqlite3 '" + file + "' < '" + script + "' > /dev/null";
    double start = now_ms();
    if (std::system(command.c_str()) != 0)
        std::printf("the shell failed\n");
    return now_ms() - start;
}

void sql_bench(const std::string &home)
{
    std::string script = home + "/script.sql";
    {
        std::ofstream out(script);
        out << "CREATE TABLE IF NOT EXISTS files ( file_id INTEGER PRIMARY KEY NOT NULL );\n"
               "ALTER TABLE files ADD COLUMN name TEXT;\nALTER TABLE files ADD COLUMN size INTEGER;\nBEGIN;\n";
        for (long i = 0; i < kRows; i++)
            out << "INSERT INTO files (name, size) VALUES ('file" << i << ".vekpat', " << i << ");\n";
        out << "COMMIT;\nSELECT file_id, name, size FROM files;\n";
    }
    double layer = 1e300, shell = 1e300;
    for (int run = 0; run < kRuns; run++) {
        layer = std::min(layer, layer_run(home + "/layer.db"));
        shell = std::min(shell, shell_run(home + "/shell.db", script));
    }
    std::printf("%ld inserts in one transaction and the select read back (best of %d):\n", kRows, kRuns);
    std::printf("  db_query and db_result_string  %8.1f ms\n", layer);
    std::printf("  sqlite3 shell                  %8.1f ms\n", shell);
    std::printf("  ratio layer / shell            %8.2f\n", layer / shell);
}

/* The index of n entries, as an earlier run would have left it. */
void write_index(const std::string &home, long n)
{
    std::string folder = home + "/data/Orbel/Vek 8/Settings/Cache";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" VEKCACHE_INDEX);
    out << "{";
    for (long i = 0; i < n; i++)
        out << (i ? ", " : "") << "\"picture" << i << ".jpg\": {\"last_accessed\": 3900000000, \"path\": \"Linux:"
            << home << "/movies/movie" << i << ".mov\", \"modified\": 3900000000}";
    out << "}\n";
}

int cache_bench(long n)
{
    std::string home = make_home();
    write_index(home, n);
    std::ofstream(home + "/movie.mov") << "a movie";
    vektest::start(VEK_TARGET_EDITOR);
    short movies = path_new_from_folder(home.c_str());
    short cache = vekcache_getpath();
    constexpr int kUses = 40;
    double start = now_ms();
    for (int i = 0; i < kUses; i++) {
        vekcache_usefile(("picture" + std::to_string(i) + ".jpg").c_str(), movies, "movie.mov");
        vek_mainloop_runonce(0); /* the clock, then the queued write */
        vek_mainloop_runonce(0);
    }
    double use = (now_ms() - start) / kUses;
    _dictionary *index = nullptr;
    dictionary_read(VEKCACHE_INDEX, cache, &index);
    start = now_ms();
    for (int i = 0; i < kUses; i++)
        dictionary_write(index, "copy.json", cache);
    double write = (now_ms() - start) / kUses;
    object_free(index);
    std::printf("vekcache_usefile with %ld entries: %7.2f ms a use; one atomic write of the index %7.2f ms"
                " (%.2f writes)\n",
                n, use, write, use / write);
    std::filesystem::remove_all(home);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--cache")
        return cache_bench(std::atol(argv[2]));
    std::string home = make_home();
    vektest::start(VEK_TARGET_EDITOR);
    db_init();
    sql_bench(home);
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    for (long n : {1000L, 10000L}) {
        std::string child = std::string("'") + argv[0] + "' --cache " + std::to_string(n);
        if (std::system(child.c_str()) != 0)
            std::printf("the cache benchmark with %ld entries failed\n", n);
    }
    return 0;
}
