/* The file browser's searches on a 100,000-row _things, against SQLite's
 * own shell.
 *
 * 1. Ten typical searches: each is compiled (tokenized, optimized, parsed,
 *    joined: the mean of 1,000 compilations) and its statement run with its
 *    bound values through the SQL layer, every row read; the shell
 *    "sqlite3" runs the same statement with the same values (".parameter
 *    set") on the same database file in the same run, timed by its own
 *    ".timer" (rows to /dev/null). Each side runs each statement kReps
 *    times; the totals are compared. The full file search (rows made into
 *    dictionaries) is shown beside them.
 * 2. Completion of file names at each keystroke of a 12-letter word.
 * 3. A "collection:" term with 200 user collections, read afresh each time.
 *
 * Run: build/bench/bench_browsersearch (its files are made under /tmp and removed). */
#include "bench/benchhome.h"
#include "tests/support/startup.h"
#include "browser/collections/collection.h"
#include "browser/search/complete.h"
#include "browser/search/search.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

constexpr long kRows = 100000;
// Shared by the layer loop, the shell script and the reader of its timings; the reader counts this
// many lines per statement, so the three must agree.
constexpr int kReps = 10;

using benchhome::now_ms;

std::string make_home() { return benchhome::make_home("vek-searchbench"); }

// Twenty words, a number written out as the modulus in fill and make_collections; a change in
// length must be made there too.
const char *kWords[] = {"drum", "bass", "loop", "synth", "pad", "kick", "snare", "vocal", "ambient", "granular",
                        "sequence", "delay", "reverb", "filter", "noise", "chord", "arp", "lead", "texture", "beat"};
// Runs parallel to kExt: row i takes entry i % 10 from both, so row 12 is a "patcher" with the
// extension "vekpat". Reordering one table alone would mismatch kinds and extensions.
const char *kKinds[] = {"audiofile", "moviefile", "patcher", "imagefile", "textfile", "json", "object", "helpfile",
                        "snippetfile", "reffile"};
const char *kExt[] = {"wav", "mov", "vekpat", "png", "txt", "json", "vkl", "vekhelp", "veksnip", "vekref"};

void fill(t_database *db)
{
    // Three statements in one string: two tables and the one row of _environment.
    db_query_direct(db, nullptr,
                    "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _filename TEXT, _kind TEXT, _type TEXT, "
                    "_typedesc TEXT, _added TEXT, _created TEXT, _modified TEXT, _tags TEXT, _path TEXT, _name TEXT, "
                    "_desc TEXT, _package TEXT, _icon TEXT, _meta TEXT, _status TEXT, _filtertext TEXT, _refs TEXT, "
                    "_aliasof TEXT);"
                    "CREATE TABLE _environment (_key TEXT, _value TEXT);"
                    "INSERT INTO _environment VALUES ('builddate', '2024-06-01');");
    db_transaction_start(db);
    unsigned seed = 1;
    // Seeded with a constant, so each run fills the table with the same rows. It yields 15 bits, 0
    // to 32767, taken from the upper half, where a generator of this kind repeats least.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    char filename[128], name[96], tags[128], desc[160], path[96], added[32], modified[32];
    for (long i = 0; i < kRows; i++) {
        const int k = (int)(i % 10);
        // The three draws happen in the order written, which keeps the data repeatable. The second
        // word goes into both the name and the tags, the third into the tags and the description.
        const char *a = kWords[next() % 20], *b = kWords[next() % 20], *c = kWords[next() % 20];
        std::snprintf(name, sizeof name, "%s %s %ld", a, b, i);
        std::snprintf(filename, sizeof filename, "%s-%s%ld.%s", a, b, i, kExt[k]);
        std::snprintf(tags, sizeof tags, "%s, %s", b, c);
        std::snprintf(desc, sizeof desc, "A %s %s for %s work", a, kKinds[k], c);
        const bool factory = i % 7 == 0;
        // Both formats take one number, so either can be picked here. Every seventh row gets the
        // "Q31:" path; 7 and 300 share no factor, so each folder number turns up with both forms.
        std::snprintf(path, sizeof path, factory ? "Q31:/packages/p%ld" : "/home/u/Library/folder%ld", i % 300);
        // Days stop at 28 so that every month is valid, and the zero padding makes comparing the
        // texts the same as comparing the days.
        std::snprintf(added, sizeof added, "%04ld-%02ld-%02ld", 2020 + i % 5, 1 + i % 12, 1 + i % 28);
        std::snprintf(modified, sizeof modified, "%04ld-%02ld-%02ld", 2018 + i % 7, 1 + i % 12, 1 + i % 28);
        // The added day also serves as the created one. Every fiftieth row gets the package, 2,000
        // of the 100,000, and the others an empty one.
        db_query(db, nullptr,
                 "INSERT INTO _things (_filename, _kind, _type, _typedesc, _added, _created, _modified, _tags, "
                 "_path, _name, _desc, _package, _icon, _meta, _status, _filtertext) VALUES (%s, %s, '', '', %s, %s, "
                 "%s, %s, %s, %s, %s, %s, '', '{}', '', '')",
                 filename, kKinds[k], added, added, modified, tags, path, name, desc,
                 i % 50 == 0 ? "drok" : "");
    }
    db_transaction_end(db);
}

/* A file list of 1,000 names and 199 small collections. */
void make_collections(t_database *db)
{
    std::string folder = collection_userfolder();
    // This is the list that the "collection:Big" searches refer to, so the name must match theirs.
    CollectionPtr big = collection_new("Big", kFileList);
    t_db_result *r = nullptr;
    // The doubled percent sign reaches SQL as a single one, since the text is a format. Ids count
    // from 1, so rows 1, 101 and so on to 99,901 match: 1,000 names.
    db_query(db, &r, "SELECT _filename FROM _things WHERE _id %% 100 = 1");
    for (long i = 0, n = db_result_numrecords(r); i < n; i++)
        big->contents.push_back({db_result_string(r, i, 0), nullptr});
    object_free(r);
    collection_write(*big, folder);
    for (int i = 1; i < 200; i++) {
        CollectionPtr c = collection_new("Collection " + std::to_string(i), i % 2 ? kQuery : kFileList);
        // Odd collections hold five search words, even ones five names: number 2 lists "file10" to
        // "file14". No row has such a name, so these add files to read but no matches.
        for (int j = 0; j < 5; j++)
            c->contents.push_back({i % 2 ? std::string(kWords[(i + j) % 20]) : "file" + std::to_string(i * 5 + j), nullptr});
        collection_write(*c, folder);
    }
}

// Quotes a bound value twice over, first as an SQL literal and then as one argument of a shell
// command. The text it's becomes 'it''s' and then "'it''s'". Without the inner quotes a text made
// of digits could be taken for a number; integers are meant to be numbers and go out bare.
std::string shell_arg(const Bound &b)
{
    if (b.integer)
        return std::to_string(b.number);
    std::string literal = "'";
    for (char c : b.text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    std::string arg = "\"";
    for (char c : literal)
        arg += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return arg + "\"";
}

struct Compiled {
    std::string sql;
    Values values;
};

// Wraps the library's function of the same name, hence the qualified call inside. On failure the
// result is reset, so half-built SQL or values do not get out.
Compiled compile(const char *text)
{
    Compiled c;
    std::string optimized;
    if (unibrowser::compile(text, c.sql, c.values, optimized, nullptr) != 0)
        c = Compiled();
    return c;
}

/* The shell's summed ".timer" real times, in ms, one per statement. */
std::vector<double> shell_times(const std::string &dbfile, const std::string &script, const std::vector<Compiled> &all)
{
    {
        // The enclosing block closes the stream, so the script is fully written before sqlite3
        // opens it.
        std::ofstream out(script);
        out << ".output /dev/null\n";
        for (const Compiled &c : all) {
            // Values set for the statement before would otherwise remain bound for this one.
            out << ".parameter clear\n";
            // SQL numbers its parameters from 1, the vector from 0.
            for (size_t i = 0; i < c.values.size(); i++)
                out << ".parameter set ?" << i + 1 << " " << shell_arg(c.values[i]) << "\n";
            // The timer is on for the statement's own runs and nothing else, so each statement
            // should give kReps timing lines, the count that the reader below relies on.
            out << ".timer on\n";
            for (int r = 0; r < kReps; r++)
                out << c.sql << ";\n";
            out << ".timer off\n";
        }
    }
    // Starts at zero, so a statement for which no timing arrives shows 0 and the ratio is then not
    // computed.
    std::vector<double> times(all.size(), 0);
    std::string command = "sqlite3 '" + dbfile + "' < '" + script + "'";
    FILE *p = popen(command.c_str(), "r");
    char line[512];
    size_t statement = 0;
    int seen = 0;
    while (p && std::fgets(line, sizeof line, p)) {
        double real = 0;
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1 && statement < all.size()) {
            times[statement] += real * 1000;
            if (++seen == kReps)
                seen = 0, statement++;
        } else
            std::printf("shell: %s", line);
    }
    if (p)
        pclose(p);
    return times;
}

// Compiles and runs each search here first, keeping the compiled forms, then hands them to the
// shell in one batch. Both sides thus run identical SQL with identical values, and the table is
// printed once both sets of figures exist.
void search_bench(const std::string &home, t_database *db)
{
    const char *searches[] = {"kind:audio", "tag:drum", "name:loop", "granular", "dr", "collection:Big",
                              "lastadded:50", "kind:audio kind:video", "package:drok", "before:2019-06-01 kind:image"};
    std::vector<Compiled> all;
    std::printf("ten searches on %ld rows (%d runs of each statement per side, totals):\n", kRows, kReps);
    std::printf("  %-30s %9s %6s %10s %10s %6s %11s\n", "search", "compile", "rows", "layer ms", "shell ms", "ratio",
                "dosearch ms");
    std::vector<double> compile_us, layer_ms, search_ms;
    std::vector<long> rows;
    for (const char *s : searches) {
        double start = now_ms();
        for (int i = 0; i < 1000; i++)
            compile(s);
        compile_us.push_back((now_ms() - start)); // 1,000 runs: ms total is µs each
        Compiled c = compile(s);
        all.push_back(c);
        double layer = 0;
        long n = 0;
        for (int r = 0; r < kReps; r++) {
            // The clock covers running the statement, reading it and freeing the result. The sum
            // over kReps is kept, not the mean, because shell_times returns sums too.
            start = now_ms();
            t_db_result *result = nullptr;
            run(c.sql, c.values, &result);
            n = db_result_numrecords(result);
            // Adding up the lengths makes the loop touch every text, and testing the sum
            // afterwards keeps the compiler from dropping the reads. Null columns are skipped.
            size_t bytes = 0;
            for (long i = 0; i < n; i++)
                for (long f = 0; f < 14; f++)
                    if (const char *v = db_result_string(result, i, f))
                        bytes += std::char_traits<char>::length(v);
            object_free(result);
            layer += now_ms() - start;
            if (n && !bytes)
                std::printf("nothing read\n");
        }
        layer_ms.push_back(layer);
        rows.push_back(n);
        // A single run, with making and freeing the dictionary included, whereas the layer and
        // shell columns are totals of kReps runs; divide those by ten before setting them beside
        // it.
        start = now_ms();
        _dictionary *d = dictionary_new();
        unibrowser_search_dosearch(s, d);
        object_free(d);
        search_ms.push_back(now_ms() - start);
    }
    (void)db;
    std::vector<double> shell = shell_times(home + "/things.db", home + "/searches.sql", all);
    double lt = 0, st = 0;
    // A ratio above 1 means the layer took longer: 30 ms against 20 ms prints 1.50. With no shell
    // time it prints 0 instead of dividing.
    for (size_t i = 0; i < all.size(); i++) {
        std::printf("  %-30s %7.1fµs %6ld %10.1f %10.1f %6.2f %11.1f\n", searches[i], compile_us[i], rows[i],
                    layer_ms[i], shell[i], shell[i] > 0 ? layer_ms[i] / shell[i] : 0.0, search_ms[i]);
        lt += layer_ms[i];
        st += shell[i];
    }
    // The last ratio is that of the two totals, so slow searches weigh more than they would in a
    // mean of the ratios.
    std::printf("  %-30s %9s %6s %10.1f %10.1f %6.2f\n", "all ten", "", "", lt, st, lt / st);
}

void completion_bench()
{
    // Two of the table's words run together. File names put a hyphen or a number after each word,
    // so "drum" occurs in them but "drums" does not; the keystrokes from the fifth on thus time a
    // prefix that no file name contains.
    const std::string word = "drumsequence";
    std::printf("completion (file names, kind:audio) at each keystroke of \"%s\":\n  ", word.c_str());
    double worst = 0, total = 0;
    for (size_t i = 1; i <= word.size(); i++) {
        std::string text = "kind:audio, " + word.substr(0, i);
        _dictionary *d = dictionary_new();
        // Making the dictionary and freeing it stay outside the time, unlike in the full search
        // above.
        double start = now_ms();
        unibrowser_search_autocomplete_dosearch(0, text.c_str(), d);
        double took = now_ms() - start;
        object_free(d);
        std::printf("%.1f ", took);
        worst = std::max(worst, took);
        total += took;
    }
    std::printf("ms\n  mean %.2f ms, worst %.2f ms\n", total / word.size(), worst);
}

// Times tokenizing and parsing alone; no statement is run, so the figure is mainly the cost of
// resolving the collection term.
void collection_bench()
{
    constexpr int kRuns = 50;
    // A list of 1,000 names, a collection of search words (151 is odd, so it holds "delay",
    // "reverb", "filter", "noise" and "chord") and a name that none of the collections has.
    for (const char *text : {"collection:Big", "collection:\"Collection 151\"", "collection:Missing"}) {
        double start = now_ms();
        for (int i = 0; i < kRuns; i++) {
            // Made anew in each run so that nothing carries over. The query holds a pointer to the
            // tokens, so they must outlive it, as the order of declaration ensures.
            TokenList tokens = tokenize(text);
            QueryInfo q;
            q.tokens = &tokens;
            parse(q, nullptr);
        }
        std::printf("  %-30s %6.2f ms a compilation (200 user collections, read afresh)\n", text,
                    (now_ms() - start) / kRuns);
    }
}

} // namespace

int main()
{
    std::string home = make_home();
    vektest::start(VEK_TARGET_EDITOR);
    sqlite_initclass();
    db_init();
    unibrowser_search_initclass();
    collection_initclass();
    char folder[VEK_PATH_MAX] = "";
    path_toabsolutesystempath(path_uservekfolder(), "", folder);
    // make_collections writes into this directory, so it is created beforehand.
    std::filesystem::create_directories(std::string(folder) + "/collections");
    t_database *db = nullptr;
    db_open("things", (home + "/things.db").c_str(), &db);
    double start = now_ms();
    fill(db);
    std::printf("%ld rows made in %.0f ms\n", kRows, now_ms() - start);
    unibrowser_search_setdatabase(db);
    // Has to follow fill, since the big list takes its names from the rows, and precede the
    // searches, one of which asks for that list.
    make_collections(db);
    search_bench(home, db);
    completion_bench();
    std::printf("collection terms:\n");
    collection_bench();
    // Taken away from the search code before closing, so that it does not keep a handle to a
    // closed database.
    unibrowser_search_setdatabase(nullptr);
    db_close(&db);
    std::filesystem::remove_all(home);
    return 0;
}
