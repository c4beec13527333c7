// The browser test program's start-up and its fixture database.
#include "browser/tests/things.h"
#include "browser/collections/collection.h"
#include "environment/db/sqlite.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "environment/packages/packages.h"
#include "kernel/files/path.h"
#include "tests/support/home.h"
#include "tests/support/kernel.h"
#include "tests/support/tempfolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace browsertest {
namespace {

// One row of the _things table. kRows fills it by position, and the first eleven fields are all
// strings, so two swapped values would still compile and only show up as odd search results. The
// dates are written year first with padded numbers, because they are stored and compared as text.
// The id is nonzero only for the snippets, which the tests also look up by it.
struct Row {
    const char *filename, *kind, *path, *name, *tags, *desc, *package, *status, *added, *modified, *refs;
    long id;
};

// _added after the build date ("2024-01-01") marks files added since.
const Row kRows[] = {
    {"drum loop.wav", "audiofile", "/home/u/Music", "drum loop", "Drum, drums loop, Bass", "a loop", "", "", "2024-02-01", "2019-12-01", "", 0},
    {"drums2.aif", "audiofile", "/home/u/Music", "drums2", "drums", "", "", "", "2024-03-01", "2020-02-01", "", 0},
    {"bass line.wav", "audiofile", "/home/u/Music", "bass line", "Bass", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"dry-run.wav", "audiofile", "/home/u/Music", "dry-run", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"hydrant.wav", "audiofile", "/home/u/Music", "hydrant", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"intro.mov", "moviefile", "/home/u/Movies", "intro", "", "", "", "", "2024-01-05", "2021-01-01", "", 0},
    {"50%_off.txt", "textfile", "/home/u/Documents", "50%_off", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"50x off.txt", "textfile", "/home/u/Documents", "50x off", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"it's.txt", "textfile", "/home/u/Documents", "it's", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"alpha", "folder", "/home/u", "alpha", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"alpha.app", "application", "/home/u", "alpha.app", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"alphabet.vekpat", "patcher", "/home/u/Documents", "alphabet", "", "", "", "project:other", "2023-05-01", "2021-01-01", "", 0},
    {"alpha.vekpat", "patcher", "/home/u/Documents", "alpha", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"alpha factory.vekpat", "patcher", "Q31:/patchers", "alpha factory", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"beta.vekpat", "patcher", "/home/u/Documents", "beta", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"hello.vekpat", "patcher", "Q31:/examples", "hello", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"drok help.vekpat", "patcher", "Q31:/packages/drok", "drok help", "", "", "drok", "", "2023-05-01", "2021-01-01", "", 0},
    {"drok synth.vekpat", "patcher", "/home/u/Packages/drok", "drok synth", "", "", "drok", "", "2023-05-01", "2021-01-01", "", 0},
    {"quote's.vekpat", "patcher", "/home/u/Packages/q", "quote's", "", "", "q'pkg", "", "2023-05-01", "2021-01-01", "", 0},
    {"cycle~.vekref", "reffile", "Q31:/docs/refpages", "cycle~", "", "", "Vek", "", "2023-05-01", "2021-01-01", "", 0},
    {"metro.vekref", "reffile", "Q31:/docs/refpages", "metro", "", "", "Vek", "", "2023-05-01", "2021-01-01", "", 0},
    {"audio basics.vektut", "tutorial", "/home/u/Documents", "audio basics", "", "", "", "", "2023-05-01", "2021-01-01", "", 0},
    {"cycle~", "object", "Q31:/externals", "cycle~", "", "sine oscillator", "Vek", "", "2023-05-01", "2021-01-01", "", 0},
    {"metro", "object", "Q31:/externals", "metro", "", "timed bangs", "Vek", "", "2023-05-01", "2021-01-01", "", 0},
    {"drum loop.vekpat", "snippetfile", "@SNIPPETS@", "drum loop", "", "", "", "", "2023-05-01", "2021-01-01", ":metro:cycle~:", 7},
    {"loopy.vekpat", "snippetfile", "@SNIPPETS@", "loopy", "", "", "", "", "2023-05-01", "2021-01-01", ":line~:", 8},
    {"gone.vekpat", "snippetfile", "/nowhere/at/all", "drum gone", "", "", "", "", "2023-05-01", "2021-01-01", ":metro:", 9},
    {"bassline.vekpat", "snippetfile", "@SNIPPETS@", "bassline", "", "", "", "", "2023-05-01", "2021-01-01", ":cycle~x:", 10},
};

// Null until the start-up function below sets it. The snippet files and the database file live in
// this folder.
vektest::TempFolder *s_folder = nullptr;
// Set by db_open at start-up and then shared by all the tests.
t_database *s_db = nullptr;

// Writes a small patcher file for three of the four snippet rows. The fourth, gone.vekpat, gets
// none, and its row names a folder that is not there, so that a search can be seen to skip it.
void make_snippets(const std::string &folder)
{
    for (const char *name : {"drum loop", "loopy", "bassline"})
        std::ofstream(folder + "/" + name + ".vekpat")
            << R"({"patcher": {"boxes": [], "snippetinfo": {"name": ")" << name << R"(", "tags": "x"}}})";
}

// Creates the two tables and inserts every row of kRows. It calls snippet_folder(), so s_folder
// must be set first.
void fill(t_database *db)
{
    // One call runs several statements. The builddate row is what "lastadded" compares _added
    // with, so moving it changes which files count as added since.
    db_query_direct(db, nullptr,
                    "CREATE TABLE _things (_id INTEGER, _filename TEXT, _kind TEXT, _type TEXT, _typedesc TEXT, "
                    "_added TEXT, _created TEXT, _modified TEXT, _tags TEXT, _path TEXT, _name TEXT, _desc TEXT, "
                    "_package TEXT, _icon TEXT, _meta TEXT, _status TEXT, _filtertext TEXT, _refs TEXT, _aliasof TEXT);"
                    "CREATE TABLE _environment (_key TEXT, _value TEXT);"
                    "INSERT INTO _environment VALUES ('builddate', '2024-01-01');");
    for (const Row &r : kRows) {
        std::string path = r.path;
        // The temporary folder is known only at run time, so the rows carry a mark that is
        // replaced here.
        if (path == "@SNIPPETS@")
            path = snippet_folder();
        // The snippet with id 7 alone gets a type in its meta text; the snippet test expects
        // orusnippet to be 1 for it.
        const char *meta = r.id == 7 ? R"({"type" : "orudsp"})" : "{}";
        // The %s stand without quotes in the statement, so quoting values such as it's.txt is left
        // to db_query. The arguments must follow the column list: one %ld for the id, then twelve
        // strings from the file name to the meta text. The five columns after those are empty
        // strings, and _aliasof is not listed and stays NULL.
        db_query(db, nullptr,
                 "INSERT INTO _things (_id, _filename, _kind, _path, _name, _tags, _desc, _package, _status, _added, "
                 "_modified, _refs, _meta, _type, _typedesc, _created, _icon, _filtertext) VALUES (%ld, %s, %s, %s, "
                 "%s, %s, %s, %s, %s, %s, %s, %s, %s, '', '', '', '', '')",
                 r.id, r.filename, r.kind, path.c_str(), r.name, r.tags, r.desc, r.package, r.status, r.added,
                 r.modified, r.refs, meta);
    }
}

// Turns a path number into a system path; with an empty file name it is the path of the folder
// itself. The text is copied out of the local buffer on return.
std::string native(short path)
{
    char out[VEK_PATH_MAX] = "";
    path_toabsolutesystempath(path, "", out);
    return out;
}

// The package "drok", left in the user's package folder by an earlier
// session, with collections of its own.
class EarlierSession : public ::testing::Environment {
public:
    // These files must be on disk before packages_path_build runs. Objects in one source file are
    // initialized from top to bottom and GoogleTest sets environments up in the order they were
    // added, so s_files has to stay above s_env.
    void SetUp() override
    {
        const std::string drok = vektest::test_home().documents + "/Vek 8/Packages/drok";
        // Makes the package folder and its collections folder in one call, and does not mind if
        // they exist. Without them the two streams below would fail to open and write nothing,
        // without an error.
        std::filesystem::create_directories(drok + "/collections");
        std::ofstream(drok + "/package-info.json") << R"({"name": "drok", "version": "1.0.0"})";
        // The completion test expects this collection under "drok" when it completes "Dr".
        std::ofstream(drok + "/collections/Drums.vekcoll")
            << R"({"name": "Drums", "type": "filelist", "contents": ["drok synth.vekpat"]})";
    }
};

::testing::Environment *const s_files = ::testing::AddGlobalTestEnvironment(new EarlierSession);
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    // The order matters from here on: the classes and the database layer are set up before
    // anything is opened, and the temporary folder exists before the snippets and the database are
    // put into it.
    packages_path_build();
    sqlite_initclass();
    db_init();
    unibrowser_search_initclass();
    collection_initclass();
    s_folder = new vektest::TempFolder("vek-things");
    // The double quote in the folder name puts every snippet path through the quoting of the SQL
    // text. snippet_folder() repeats the name, so the two must change together.
    make_snippets(s_folder->folder("snip\"pets"));
    std::filesystem::create_directories(native(path_uservekfolder()) + "/collections");
    db_open("things", s_folder->path("things.db").c_str(), &s_db);
    // Runs after db_open has set s_db and before the search gets the database, so no search sees
    // half-filled tables.
    fill(s_db);
    unibrowser_search_setdatabase(s_db);
});

} // namespace

t_database *things() { return s_db; }
// Reads s_folder without a check, so it may be called only once the start-up function has made the
// folder.
std::string snippet_folder() { return s_folder->path("snip\"pets"); }
std::string user_collections() { return unibrowser::collection_userfolder(); }

// Searches for text and returns the file names found, sorted, so that expected lists do not depend
// on the order of the database. A search that returns an error and one without rows both give an
// empty list; a test that must tell them apart has to call unibrowser_search_dosearch itself.
std::vector<std::string> found(const char *text)
{
    std::vector<std::string> out;
    _dictionary *d = dictionary_new();
    if (unibrowser_search_dosearch(text, d) == 0) {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, gensym("sqlresult"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            const char *f = nullptr;
            dictionary_getstring((_dictionary *)atom_getobj(&av[i]), gensym("_filename"), &f);
            // A row without a file name is kept as an empty string, so it shows up in a comparison
            // instead of vanishing.
            out.push_back(f ? f : "");
        }
    }
    // The names are already copied into out, so the dictionary that holds them can go.
    object_free(d);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace browsertest
