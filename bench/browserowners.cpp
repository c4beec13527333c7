/* The image owner through the browser model on a 100,000-row _things.
 *
 * 1. The result pass: the owner's query (empty search text, then a
 *    search), its rows read and each filtered (the readable-format check,
 *    the display name, the details dictionary) into result records; the
 *    mean of kReps queries, and the SQL alone beside it.
 * 2. The base pass with 1,000 user collections of 200 files each (written
 *    before the owner listens): the membership table built from the
 *    collection files, then both base stages with every file name run
 *    through the membership test.
 *
 * Run: build/bench/bench_browserowners (its files are made under /tmp and removed). */
#include "bench/benchhome.h"
#include "tests/support/startup.h"
#include "browser/collections/collection.h"
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "browser/search/search.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "graphics/jgraphics.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace unibrowser;

namespace {

// Also the range for the collection entries: make_collections takes its draws modulo kRows, so
// every name it writes belongs to a row that fill makes.
constexpr long kRows = 100000;
constexpr long kCollections = 1000;
constexpr long kPerCollection = 200;
constexpr int kReps = 10;

using benchhome::now_ms;

std::string make_home() { return benchhome::make_home("vek-ownerbench"); }

// Indexed by i % 5. Position 3, the svg, is the one that fill stores as "vectorimagefile", so
// moving an entry means changing the test there as well.
const char *kExt[] = {"png", "jpg", "gif", "svg", "tiff"};
// Chosen by (i / 5) % 5, so the path changes once the five extensions have gone round, and 25 rows
// in a row cover every pairing of extension and path.
const char *kPaths[] = {"/home/u/Pictures", "/home/u/Work/art", "Q31:/media", "./media", "/home/u/examples"};

// The name depends on i alone, so fill and make_collections arrive at the same text without
// sharing a list: 123 gives "image 000123.svg", as 123 % 5 is 3. The six digits make text order
// the same as number order.
std::string filename(long i)
{
    char name[64];
    std::snprintf(name, sizeof name, "image %06ld.%s", i, kExt[i % 5]);
    return name;
}

void fill(t_database *db)
{
    db_query_direct(db, nullptr,
                    "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _filename TEXT, _kind TEXT, _path TEXT, "
                    "_status TEXT, _name TEXT)");
    /* file databases index the name every owner selects and orders by */
    db_query_direct(db, nullptr, "CREATE INDEX _things_filename ON _things (_filename, _path)");
    // One transaction holds all the inserts; SQLite would otherwise commit each row by itself.
    db_transaction_start(db);
    for (long i = 0; i < kRows; i++)
        db_query(db, nullptr, "INSERT INTO _things (_filename, _kind, _path, _status, _name) VALUES (%s, %s, %s, '', %s)",
                 filename(i).c_str(), i % 5 == 3 ? "vectorimagefile" : "imagefile", kPaths[(i / 5) % 5],
                 filename(i).c_str());
    db_transaction_end(db);
}

void make_collections()
{
    char vekfolder[VEK_PATH_MAX] = "";
    path_toabsolutesystempath(path_uservekfolder(), "", vekfolder);
    // The directory has to exist before the loop below writes files into it.
    std::filesystem::create_directories(std::string(vekfolder) + "/collections");
    const std::string folder = collection_userfolder();
    unsigned seed = 7;
    // A fixed seed gives the same collections on each run. The unsigned product wraps by rule, and
    // the shift drops the lowest bits, which repeat soonest in a generator of this kind.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffff; };
    for (long c = 0; c < kCollections; c++) {
        CollectionPtr coll = collection_new("set " + std::to_string(c), kFileList);
        // Names are drawn with replacement, so a collection has 200 entries but may hold a name
        // twice.
        for (long k = 0; k < kPerCollection; k++)
            coll->contents.push_back({filename((long)(next() % kRows)), nullptr});
        collection_write(*coll, folder);
    }
}

long count(_dictionary *results)
{
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(results, gensym("results"), &ac, &av);
    return ac;
}

// The object header comes first so that a heard pointer also works as an object pointer. The
// dictionary in last is borrowed: it is kept for reading the count and not freed here.
struct heard {
    object ob;
    _dictionary *last;
};
// Keeps just the newest results; a later query overwrites the pointer, and other messages are
// ignored.
void heard_notify(heard *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("results"))
        x->last = (_dictionary *)data;
}

// Times the same search twice, through the model and as bare SQL, so the gap between the two
// figures is what the model adds by filtering and building records. The model must already have h
// attached, since the kept count is read from h->last.
void result_pass(object *model, heard *h)
{
    // The empty text sets no search words; "image 0123" occurs in 100 file names, 012300 to
    // 012399.
    for (const char *text : {"", "image 0123"}) {
        _dictionary *q = dictionary_new();
        dictionary_appendsym(q, gensym("category"), gensym("browser_images"));
        dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
        dictionary_appendsym(q, gensym("text"), gensym(text));
        // Run once outside the timer, so that first-time costs stay out of the mean.
        object_method(model, gensym("query"), q); /* warm */
        double start = now_ms();
        for (int r = 0; r < kReps; r++)
            object_method(model, gensym("query"), q);
        const double through = (now_ms() - start) / kReps;
        object *owner = categoryowner_lookup(gensym("browser_images"), gensym("box"), nullptr);
        const categoryowner_sql *sql = nullptr;
        // Asks the owner for its statement and bound values, so the bare run below uses the
        // owner's own SQL for this text.
        object_method(owner, gensym("query"), gensym(text), nullptr, &sql);
        start = now_ms();
        long rows = 0;
        for (int r = 0; r < kReps; r++) {
            t_db_result *result = nullptr;
            if (run(sql->text, sql->values, &result) == 0 && result) {
                rows = db_result_numrecords(result);
                // Steps through every record so that reading the rows is counted, not just
                // starting the statement.
                for (long i = 0; i < rows; i++)
                    db_result_nextrecord(result);
                object_free(result);
            }
        }
        const double sqlonly = (now_ms() - start) / kReps;
        std::printf("query \"%s\": %ld rows, %ld kept: %.1f ms through the model (SQL and reading alone %.1f ms)\n",
                    text, rows, count(h->last), through, sqlonly);
        object_free(q);
    }
}

void base_pass(object *model)
{
    // Dropped first so that the time below is that of a full build, whatever the queries before
    // have left in place.
    categoryowner_dropcollections();
    double start = now_ms();
    categoryowner_setupcollections();
    std::printf("membership table built in %.1f ms\n", now_ms() - start);
    // The passes are printed one by one rather than averaged, which lets the first be compared
    // with the repeats.
    for (int r = 0; r < 3; r++) {
        start = now_ms();
        object_method(model, gensym("basequery"), gensym("browser_images"), gensym("box"));
        const double pass = now_ms() - start;
        object *owner = categoryowner_lookup(gensym("browser_images"), gensym("box"), nullptr);
        _dictionary *tabs = nullptr;
        // The pass time is already taken, so fetching the tabs does not count. The dictionary is
        // released at the end of each round.
        object_method(owner, gensym("filtertab"), &tabs);
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(tabs, gensym("tabs"), &ac, &av);
        std::printf("base pass (2 stages, membership of every file): %.1f ms, %ld tabs\n", pass, ac);
        object_free(tabs);
    }
}

} // namespace

int main()
{
    // Line buffering shows each figure as its stage ends, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string home = make_home();
    vektest::start(VEK_TARGET_EDITOR);
    sqlite_initclass();
    db_init();
    unibrowser_search_initclass();
    collection_initclass();
    jgraphics_imageformats_init();
    browsercategories_initclass();
    browsermodel_initclass();
    t_database *db = nullptr;
    db_open("things", (home + "/things.db").c_str(), &db);
    double start = now_ms();
    fill(db);
    std::printf("%ld rows made in %.0f ms\n", kRows, now_ms() - start);
    unibrowser_search_setdatabase(db);
    /* before any owner listens: each write would rebuild the table */
    start = now_ms();
    make_collections();
    std::printf("%ld collections of %ld files written in %.0f ms\n", kCollections, kPerCollection, now_ms() - start);
    static vekclass *k = [] {
        // The size given is that of the whole struct, so that object_alloc leaves room for last
        // behind the header.
        vekclass *c = class_new("ownerbench_client", nullptr, nullptr, sizeof(heard), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)heard_notify, "notify", ATOM_CANT, 0);
        return c;
    }();
    object *model = (object *)object_new(gensym("nobox"), gensym("browsermodel"));
    auto *h = (heard *)object_alloc(k);
    object_attach_byptr(h, model);
    result_pass(model, h);
    base_pass(model);
    // Detached while both objects still exist, so the model is not left notifying a freed client.
    object_detach_byptr(h, model);
    object_free(h);
    object_free(model);
    // The search code lets go of the database before it is closed, and the files are removed after
    // that.
    unibrowser_search_setdatabase(nullptr);
    db_close(&db);
    std::filesystem::remove_all(home);
    return 0;
}
