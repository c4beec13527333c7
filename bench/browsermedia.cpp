/* The audio and objects owners through the browser model.
 *
 * 1. Audio on a 100,000-row _things with a _meta blob a file: the base pass
 *    (the statement run, every blob read into the metadata table) and a
 *    query at the slider's default range (the statement, every row filtered
 *    by its duration into result records); each the mean of kReps runs,
 *    and beside each the shell "sqlite3" running the same statement kReps
 *    times on the same database file in the same run (".timer", rows to
 *    /dev/null).
 * 2. Objects of 500 packages, 20 objects each with three tags: the base
 *    pass (stage 0, then one tag statement a package, the tab dictionary
 *    built), the mean of kReps.
 *
 * Run: build/bench/bench_browsermedia (its files are made under /tmp and removed). */
#include "bench/benchhome.h"
#include "tests/support/startup.h"
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "browser/search/search.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "kernel/data/dictionary.h"
#include "kernel/vek.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace unibrowser;

namespace {

constexpr long kRows = 100000;
constexpr long kPackages = 500, kPerPackage = 20;
constexpr int kReps = 5;

using benchhome::now_ms;

void fill(t_database *db)
{
    db_query_direct(db, nullptr,
                    "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _filename TEXT, _name TEXT, _kind TEXT, "
                    "_type TEXT, _path TEXT, _status TEXT, _package TEXT, _tags TEXT, _meta TEXT)");
    /* file databases index the columns the owners select by */
    db_query_direct(db, nullptr, "CREATE INDEX _things_kind ON _things (_kind, _status)");
    db_query_direct(db, nullptr, "CREATE INDEX _things_package ON _things (_package)");
    db_transaction_start(db);
    const char *formats[] = {"WAVE", "AIFF", "FLAC"};
    for (long i = 0; i < kRows; i++) {
        char name[64], meta[160];
        std::snprintf(name, sizeof name, "sound %06ld.wav", i);
        std::snprintf(meta, sizeof meta, "{\"duration\": %ld.5, \"format\": \"%s\", \"channels\": %ld}",
                      (i * 7919) % 600000, formats[i % 3], 1 + i % 2);
        db_query(db, nullptr,
                 "INSERT INTO _things (_filename, _name, _kind, _path, _status, _meta) VALUES (%s, %s, "
                 "'audiofile', '/home/u/Music', '', %s)",
                 name, name, meta);
    }
    for (long p = 0; p < kPackages; p++)
        for (long k = 0; k < kPerPackage; k++) {
            char pkg[32], obj[64], tags[96];
            std::snprintf(pkg, sizeof pkg, "pkg%03ld", p);
            std::snprintf(obj, sizeof obj, "pkg%03ld.obj%02ld", p, k);
            std::snprintf(tags, sizeof tags, "%s tag%ld, Tag%ld,Math", pkg, k % 7, k % 5);
            db_query(db, nullptr,
                     "INSERT INTO _things (_name, _kind, _status, _package, _tags) VALUES (%s, 'object', '', %s, %s)",
                     obj, pkg, tags);
        }
    db_transaction_end(db);
}

/* The shell's mean ".timer" real time of kReps runs of the statement, in ms. */
double shell_ms(const std::string &dbfile, const std::string &home, const std::string &sql)
{
    const std::string script = home + "/script.sql";
    {
        std::ofstream out(script);
        out << ".output /dev/null\n.timer on\n";
        for (int r = 0; r < kReps; r++)
            out << sql << ";\n";
    }
    FILE *p = popen(("sqlite3 '" + dbfile + "' < '" + script + "'").c_str(), "r");
    char line[512];
    double total = 0;
    while (p && std::fgets(line, sizeof line, p)) {
        double real = 0;
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1)
            total += real * 1000;
    }
    if (p)
        pclose(p);
    return total / kReps;
}

long results(object *model, _dictionary *query, double *ms)
{
    struct heard {
        object ob;
        _dictionary *last;
    };
    static vekclass *k = [] {
        vekclass *c = class_new("mediabench_client", nullptr, nullptr, sizeof(heard), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method) + [](heard *x, symbol *, symbol *msg, void *, void *data) {
            if (msg == gensym("results"))
                x->last = (_dictionary *)data;
        }, "notify", ATOM_CANT, 0);
        return c;
    }();
    auto *h = (heard *)object_alloc(k);
    object_attach_byptr(h, model);
    double start = now_ms();
    for (int r = 0; r < kReps; r++)
        object_method(model, gensym("query"), query);
    *ms = (now_ms() - start) / kReps;
    long ac = 0;
    atom *av = nullptr;
    if (h->last)
        dictionary_getatoms(h->last, gensym("results"), &ac, &av);
    object_detach_byptr(h, model);
    object_free(h);
    return ac;
}

void audio(object *model, const std::string &dbfile, const std::string &home)
{
    object *owner = categoryowner_lookup(gensym("browser_audio"), gensym("box"), nullptr);
    double start = now_ms();
    for (int r = 0; r < kReps; r++)
        object_method(model, gensym("basequery"), gensym("browser_audio"), gensym("box"));
    const double base = (now_ms() - start) / kReps;
    object_method(owner, gensym("finalize"), (void *)0L);
    const categoryowner_sql *sql = nullptr;
    object_method(owner, gensym("basequery"), (void *)0L, &sql);
    const std::string basesql = sql ? sql->text : "";
    object_method(model, gensym("basequery"), gensym("browser_audio"), gensym("box"));
    std::printf("audio base pass, %ld rows with _meta: %.1f ms (aim 1000); the shell's statement alone %.1f ms\n",
                kRows, base, shell_ms(dbfile, home, basesql));

    _dictionary *extra = nullptr;
    object_method(owner, gensym("ouc_dictionary"), (void *)0L, (void *)0L, &extra);
    _dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("category"), gensym("browser_audio"));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
    dictionary_appendsym(q, gensym("text"), gensym(""));
    dictionary_appenddictionary(q, gensym("extra"), (object *)extra);
    double query = 0;
    const long kept = results(model, q, &query);
    object_method(owner, gensym("query"), gensym(""), nullptr, &sql);
    std::printf("audio query at the slider's default range: %ld kept, %.1f ms (aim 100); the shell's statement "
                "alone %.1f ms\n",
                kept, query, shell_ms(dbfile, home, sql ? sql->text : ""));
    object_free(q);
}

void objects(object *model)
{
    object *owner = categoryowner_lookup(gensym("browser_objects"), gensym("box"), nullptr);
    double start = now_ms();
    for (int r = 0; r < kReps; r++)
        object_method(model, gensym("basequery"), gensym("browser_objects"), gensym("box"));
    const double base = (now_ms() - start) / kReps;
    _dictionary *tabs = nullptr;
    object_method(owner, gensym("filtertab"), &tabs);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(tabs, gensym("tabs"), &ac, &av);
    std::printf("objects base pass, %ld packages of %ld objects: %.1f ms (aim 100), %ld tabs\n", kPackages,
                kPerPackage, base, ac);
    object_free(tabs);
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string home = benchhome::make_home("vek-mediabench");
    vektest::start(VEK_TARGET_EDITOR);
    sqlite_initclass();
    db_init();
    unibrowser_search_initclass();
    browsercategories_initclass();
    browsermodel_initclass();
    const std::string dbfile = home + "/things.db";
    t_database *db = nullptr;
    db_open("things", dbfile.c_str(), &db);
    double start = now_ms();
    fill(db);
    std::printf("%ld sounds and %ld objects made in %.0f ms\n", kRows, kPackages * kPerPackage, now_ms() - start);
    unibrowser_search_setdatabase(db);
    object *model = (object *)object_new(gensym("nobox"), gensym("browsermodel"));
    audio(model, dbfile, home);
    objects(model);
    object_free(model);
    unibrowser_search_setdatabase(nullptr);
    db_close(&db);
    std::filesystem::remove_all(home);
    return 0;
}
