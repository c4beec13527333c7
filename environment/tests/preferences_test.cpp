// Preferences: the file read at start-up (retired keys dropped, unknown
// keys kept hidden and written back), the one write per main-thread pass,
// late definitions, the defining calls and the file's failure handling.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/preferences.h"
#include "environment/settingsfile.h"
#include "environment/tests/fixture.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The syncs this program asks for, counted on the way to the C library's.
std::atomic<int> g_syncs{0};

extern "C" int fsync(int fd)
{
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    g_syncs++;
    return real(fd);
}

namespace {

using vektest::S;
void *vek() { return vek_getinstance(); }

std::string prefs_file() { return envtest::settings_folder() + "/" PREFERENCES_FILENAME; }
std::string file_text() { return vektest::read_file(prefs_file()); }
bool has_key(const std::string &json, const char *key) { return json.find("\"" + std::string(key) + "\"") != std::string::npos; }

TEST(Preferences, StartUpDropsRetiredKeysAndKeepsUnknownOnesHidden)
{
    ASSERT_FALSE(envtest::client_codes().empty());
    EXPECT_EQ(envtest::client_codes().front(), PREFERENCES_LOADED);
    EXPECT_EQ(preferences_getlong("wiggletime"), 500); // the file's value over the default
    for (const char *retired : {"politeautocompletion", "fallback_fontname"})
        EXPECT_EQ(object_attr_get(vek(), S(retired)), nullptr) << retired;
    void *unknown = object_attr_get(vek(), S("someoneelseskey"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(object_attr_getlong(vek(), S("someoneelseskey")), 3);
    EXPECT_TRUE(object_attr_getinvisible(vek(), S("someoneelseskey")));

    // the file's own value stays answerable after the preference changes
    preferences_setlong("wiggletime", 600);
    atom a;
    ASSERT_EQ(preferences_getatomforkey("wiggletime", &a), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&a), 500);

    preferences_savenow();
    std::string json = file_text();
    EXPECT_FALSE(has_key(json, "politeautocompletion"));
    EXPECT_FALSE(has_key(json, "fallback_fontname"));
    EXPECT_NE(json.find("\"someoneelseskey\" : 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"wiggletime\" : 600"), std::string::npos);
}

// Unknown keys become attributes of the vek class: 50,000 of them all load,
// and each is written back.
TEST(Preferences, FiftyThousandUnknownKeysAllLoadAndSave)
{
    const long n = 50000;
    std::string text = "{\"preferences\": {";
    for (long i = 0; i < n; i++)
        text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    text += "}}";
    vektest::TempFolder tmp;
    tmp.file("many.json", text);
    short folder = path_new_from_folder(tmp.root().c_str());
    _dictionary *whole = nullptr, *sub = nullptr;
    ASSERT_EQ(preferences_restore(vek(), "many.json", "preferences", folder, &whole, &sub), 0);
    for (long i : {0L, 1L, n / 2, n - 1}) {
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(object_attr_getlong(vek(), S(key.c_str())), i) << key;
        EXPECT_TRUE(object_attr_getinvisible(vek(), S(key.c_str()))) << key;
    }
    object_free(whole);
    preferences_savenow();
    _dictionary *saved = dictionary_fromjson(file_text().c_str());
    ASSERT_NE(saved, nullptr);
    object *p = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, S("preferences"), &p), VEK_ERR_NONE);
    long found = 0;
    for (long i = 0; i < n; i++)
        found += dictionary_hasentry((_dictionary *)p, S(("k" + std::to_string(i)).c_str())) ? 1 : 0;
    EXPECT_EQ(found, n);
    object_free(saved);
}

TEST(Preferences, TenChangesInOnePassWriteOnceAndUnsavedOnesNever)
{
    envtest::run_pending();
    long before = envtest::saves_heard();
    for (int i = 0; i < 10; i++)
        preferences_setlong(i % 2 ? "export_dpi" : "wiggletime", 100 + i);
    EXPECT_EQ(envtest::saves_heard(), before); // nothing before the pass
    envtest::run_pending();
    EXPECT_EQ(envtest::saves_heard(), before + 1);
    EXPECT_NE(file_text().find("\"wiggletime\" : 108"), std::string::npos);
    EXPECT_NE(file_text().find("\"export_dpi\" : 109"), std::string::npos);

    object_attr_setsym(vek(), S("vstscan"), S("")); // defined not to be saved
    envtest::run_pending();
    EXPECT_EQ(envtest::saves_heard(), before + 1);
    EXPECT_FALSE(has_key(file_text(), "vstscan"));
}

// The setter of a late definition gets the stored value once; the key is
// visible from then on unless the definition hides it.
long s_late_value = -1;
long s_late_calls = 0;
t_vek_err late_setter(void *, void *, long argc, atom *argv)
{
    s_late_calls++;
    if (argc > 0)
        s_late_value = (long)atom_getlong(argv);
    return VEK_ERR_NONE;
}

TEST(Preferences, LateDefinitionTakesTheStoredValueAndBecomesVisible)
{
    ASSERT_TRUE(object_attr_getinvisible(vek(), S("latedefined")));
    void *attr = preferences_define("latedefined", "long", "Late", nullptr, "Testing", 0, nullptr,
                                    (method)late_setter, 0);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(s_late_calls, 1);
    EXPECT_EQ(s_late_value, 3);
    EXPECT_FALSE(object_attr_getinvisible(vek(), S("latedefined")));
    object_attr_setlong(vek(), S("latedefined"), 4);
    EXPECT_EQ(s_late_calls, 2);
}

char s_switch = 0;
signed char s_notified = -1;
void notifier(void *, signed char v) { s_notified = v; }

TEST(Preferences, OptionsReadAndWriteTheirSwitchAndTellTheNotifier)
{
    void *attr = preferences_defineoption("testoption", "Test Option", "Testing", &s_switch, notifier,
                                          PREFERENCES_FLAG_INVISIBLE);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_attr_attr_getlong(vek(), S("testoption"), S("invisible")), 1);
    EXPECT_EQ(object_attr_attr_getlong(vek(), S("testoption"), S("save")), 1);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(vek(), S("testoption"), S("style"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(atom_getsym(av), S("onoff"));
    sysmem_freeptr(av);
    object_attr_setlong(vek(), S("testoption"), 0x101); // the low byte counts
    EXPECT_EQ(s_switch, 1);
    EXPECT_EQ(s_notified, 1);
    s_switch = 0;
    EXPECT_EQ(object_attr_getlong(vek(), S("testoption")), 0);
    EXPECT_EQ(preferences_setchar("testoption", 7), VEK_ERR_NONE);
    EXPECT_EQ(preferences_getchar("testoption"), 7);
}

TEST(Preferences, LabelsAndCategoriesAreOneTranslatedSymbol)
{
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(vek(), S("savedependencies"), S("category"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("Files and Folders")); // quoted where defined, one symbol here
    sysmem_freeptr(av);
    av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(vek(), S("overdrive"), S("label"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(atom_getsym(av), S("Übersteuerung")); // the active translation's text
    sysmem_freeptr(av);
}

TEST(Preferences, OnlySurroundingQuotesAreTakenOffALabel)
{
    const struct {
        const char *label, *kept;
    } cases[] = {{"\"Two Words\"", "Two Words"}, {"\"\"", ""},          {"\"", "\""},
                 {"\"open", "\"open"},            {"shut\"", "shut\""}, {"a \"b\" c", "a \"b\" c"}};
    int n = 0;
    for (const auto &c : cases) {
        std::string name = "quotedlabel" + std::to_string(n++);
        ASSERT_NE(preferences_define(name.c_str(), "long", c.label, nullptr, "Testing", 0, nullptr, nullptr,
                                     PREFERENCES_FLAG_INVISIBLE | PREFERENCES_FLAG_NOSAVE),
                  nullptr);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(vek(), S(name.c_str()), S("label"), &ac, &av), VEK_ERR_NONE);
        ASSERT_EQ(ac, 1) << c.label;
        EXPECT_STREQ(atom_getsym(av)->name, c.kept) << c.label;
        sysmem_freeptr(av);
    }
}

// ---- a class of its own, for restore and savetohandle ----

struct plain {
    object ob;
    t_atom_long known;
};
vekclass *plain_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("envtest_plain", nullptr, nullptr, sizeof(plain), nullptr, ATOM_NOTHING, 0);
        class_addattr(k, attr_offset_new("known", S("long"), 0, nullptr, nullptr, offsetof(plain, known)));
        class_attr_addattr_parse(k, "known", "save", S("long"), 0, "1");
        class_attr_addattr_parse(k, "known", "default", S("long"), 0, "0");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Preferences, RestoreOnAnyObjectKeepsUnknownKeysOnTheObject)
{
    vektest::TempFolder tmp;
    tmp.file("s.json", "{\"defaults\": {\"known\": 5, \"stranger\": [1, 2], \"setmixerasyncmode\": 1}}");
    short folder = path_new_from_folder(tmp.root().c_str());
    void *o = object_alloc(plain_class());
    _dictionary *whole = nullptr, *sub = nullptr;
    ASSERT_EQ(preferences_restore(o, "s.json", "defaults", folder, &whole, &sub), 0);
    EXPECT_NE(sub, nullptr);
    EXPECT_EQ(object_attr_getlong(o, S("known")), 5);
    EXPECT_NE(object_attr_get(o, S("stranger")), nullptr);
    EXPECT_EQ(class_attr_get(plain_class(), S("stranger")), nullptr); // on the object, not the class
    EXPECT_EQ(object_attr_get(o, S("setmixerasyncmode")), nullptr);

    t_handle text = nullptr;
    ASSERT_EQ(preferences_savetohandle(o, "defaults", &text, PREFERENCES_SAVE_MARKED), 0);
    std::string json = *text;
    sysmem_freehandle(text);
    EXPECT_TRUE(has_key(json, "known"));
    EXPECT_TRUE(has_key(json, "stranger"));
    object_free(whole);

    // a file without the key: the caller is left no dictionary to keep
    tmp.file("t.json", "{\"other\": {}}");
    EXPECT_EQ(preferences_restore(o, "t.json", "defaults", folder, &whole, &sub), -1);
    EXPECT_EQ(whole, nullptr);
    object_free(o);
}

TEST(Preferences, SaveToHandleWithDefaultsLeftOutWritesAnEmptyDictionary)
{
    void *o = object_alloc(plain_class());
    t_handle text = nullptr;
    ASSERT_EQ(preferences_savetohandle(o, "k", &text, PREFERENCES_SAVE_ALL | PREFERENCES_SAVE_NONDEFAULT), 0);
    _dictionary *d = dictionary_fromjson(*text);
    sysmem_freehandle(text);
    ASSERT_NE(d, nullptr);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("k"), &inner), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_getentrycount((_dictionary *)inner), 0);
    object_free(d);
    object_free(o);
}

// ---- failures of the file ----

TEST(Preferences, DamagedFilesAreReportedAndKeptAside)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    void *o = object_alloc(plain_class());
    const char *damaged[] = {"{\"preferences\": {\"known\": 1", "", "[1, 2]", "not json"};
    for (const char *text : damaged) {
        tmp.file("p.json", text);
        PostCapture posts;
        _dictionary *whole = nullptr, *sub = nullptr;
        EXPECT_EQ(preferences_restore(o, "p.json", "preferences", folder, &whole, &sub), -1) << text;
        EXPECT_FALSE(tmp.exists("p.json"));
        EXPECT_TRUE(posts.contains("p.json is damaged; it was kept as p.json.damaged and the defaults are used", 1))
            << text;
        EXPECT_EQ(tmp.read("p.json.damaged"), text);
        vektest::remove_tree(tmp.path("p.json.damaged"));
    }
    // an earlier copy kept aside is not overwritten
    tmp.file("p.json.damaged", "first");
    tmp.file("p.json", "second{");
    _dictionary *whole = nullptr, *sub = nullptr;
    preferences_restore(o, "p.json", "preferences", folder, &whole, &sub);
    EXPECT_EQ(tmp.read("p.json.damaged"), "first");
    EXPECT_EQ(tmp.read("p.json.damaged-2"), "second{");
    // a missing file is no damage and says nothing
    PostCapture quiet;
    EXPECT_EQ(preferences_restore(o, "absent.json", "preferences", folder, &whole, &sub), -1);
    EXPECT_TRUE(quiet.lines().empty());
    object_free(o);
}

// A settings file that is there but can't be read is no damage: it is
// named, left where it is, and a save does not write over it.
TEST(Preferences, UnreadableFilesAreKeptAndNeverWrittenOver)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    void *o = object_alloc(plain_class());
    std::string big = tmp.file("big.json", "{");
    ASSERT_EQ(::truncate(big.c_str(), (off_t)65 << 20), 0);
    std::string locked = tmp.file("locked.json", "{\"preferences\": {}}");
    ::chmod(locked.c_str(), 0);
    bool root = ::geteuid() == 0; /* reads whatever the permissions say */
    tmp.folder("folder.json");
    tmp.fifo("pipe.json");
    const struct {
        const char *name, *reason;
    } cases[] = {
        {"folder.json", "a folder, not a regular file"},
        {"pipe.json", "a named pipe, not a regular file"},
        {"big.json", "larger than 67108864 bytes"},
        {"locked.json", "Permission denied"},
    };
    for (const auto &c : cases) {
        if (root && std::strcmp(c.name, "locked.json") == 0)
            continue;
        PostCapture posts;
        _dictionary *whole = nullptr, *sub = nullptr;
        EXPECT_EQ(preferences_restore(o, c.name, "preferences", folder, &whole, &sub), -1) << c.name;
        std::string file = tmp.path(c.name);
        EXPECT_TRUE(posts.contains(file + " could not be read (" + c.reason +
                                   "); the defaults are used and the file is left as it is", 1))
            << c.name << ": " << (posts.lines().empty() ? "" : posts.lines()[0].text);
        EXPECT_FALSE(tmp.exists(std::string(c.name) + ".damaged")) << c.name;
        EXPECT_EQ(settingsfile_write(c.name, folder, "{}", 2, 1), EPERM) << c.name;
        EXPECT_TRUE(posts.contains(file + " was not read (" + c.reason + "), so it is not written over", 1));
        EXPECT_TRUE(tmp.exists(c.name));
    }
    struct stat st;
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t)65 << 20);
    ASSERT_EQ(::lstat(tmp.path("pipe.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    object_free(o);
}

// Another program changes a settings file while it is open here: the save
// keeps what the other program changed and what this process changed.
TEST(Preferences, ASaveMergesWhatAnotherProgramChanged)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    tmp.file("m.json", "{\"p\": {\"mine\": 1, \"theirs\": 1, \"gone\": 1, \"both\": 1}, \"top\": 1}");
    _dictionary *d = nullptr;
    ASSERT_EQ(settingsfile_read("m.json", folder, &d), VEK_ERR_NONE);
    object_free(d);
    tmp.file("m.json", "{\"p\": {\"mine\": 1, \"theirs\": 2, \"both\": 2, \"added\": 3}, \"top\": 1, \"new\": 4}");
    const char *mine = "{\"p\": {\"mine\": 5, \"theirs\": 1, \"gone\": 1, \"both\": 6}, \"top\": 1}";
    ASSERT_EQ(settingsfile_write("m.json", folder, mine, std::strlen(mine), 0), 0);
    ASSERT_EQ(settingsfile_read("m.json", folder, &d), VEK_ERR_NONE);
    object *p = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("p"), &p), VEK_ERR_NONE);
    const struct {
        const char *key;
        t_atom_long value; /* -1: absent */
    } cases[] = {{"mine", 5}, {"theirs", 2}, {"both", 6}, {"added", 3}, {"gone", -1}};
    for (const auto &c : cases) {
        t_atom_long v = -1;
        dictionary_getlong((_dictionary *)p, S(c.key), &v);
        EXPECT_EQ(v, c.value) << c.key;
    }
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(d, S("new"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, 4);
    object_free(d);
}

// Two processes saving the same file at once, each adding its own keys:
// the file ends whole with every key of both.
TEST(Preferences, TwoProcessesSavingAtOnceLoseNeitherSidesKeys)
{
    vektest::TempFolder tmp;
    tmp.file("shared.json", "{\"p\": {}}");
    const int saves = 150;
    short folder = path_new_from_folder(tmp.root().c_str());
    _dictionary *read = nullptr;
    ASSERT_EQ(settingsfile_read("shared.json", folder, &read), VEK_ERR_NONE); /* both start from this file */
    object_free(read);
    pid_t children[2];
    for (int side = 0; side < 2; side++) {
        children[side] = fork();
        ASSERT_GE(children[side], 0);
        if (children[side] == 0) {
            std::string keys;
            for (int i = 0; i < saves; i++) {
                keys += (i ? ", \"" : "\"") + std::string(side ? "b" : "a") + std::to_string(i) + "\": 1";
                std::string text = "{\"p\": {" + keys + "}}";
                if (settingsfile_write("shared.json", folder, text.c_str(), text.size(), 0) != 0)
                    _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    _dictionary *d = dictionary_fromjson(vektest::read_file(tmp.root() + "/shared.json").c_str());
    ASSERT_NE(d, nullptr);
    object *p = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("p"), &p), VEK_ERR_NONE);
    long found = 0;
    for (const char *side : {"a", "b"})
        for (int i = 0; i < saves; i++)
            found += dictionary_hasentry((_dictionary *)p, S((side + std::to_string(i)).c_str())) ? 1 : 0;
    EXPECT_EQ(found, 2 * saves);
    object_free(d);
}

// A settings file already holding the text is not replaced (its inode
// stays); new text, or a file readable by others where only the owner may
// read it, is.
TEST(Preferences, SettingsWritesReplaceOnlyWhatDiffers)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    struct Case {
        const char *had;
        int mode;
        const char *writes;
        long owneronly;
        bool replaced;
    } cases[] = {
        {"{\"a\" : 1}", 0644, "{\"a\" : 1}", 0, false},
        {"{\"a\" : 1}", 0600, "{\"a\" : 1}", 1, false},
        {"", 0644, "", 0, false},
        {"{\"a\" : 1}", 0644, "{\"a\" : 2}", 0, true},
        {"{\"a\" : 1}", 0644, "{\"a\" : 10}", 0, true},
        {"{\"a\" : 1}", 0644, "{\"a\" : 1}", 1, true},
    };
    for (const Case &c : cases) {
        std::string file = tmp.file("s.json", c.had);
        ASSERT_EQ(::chmod(file.c_str(), (mode_t)c.mode), 0);
        struct stat before, after;
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        EXPECT_EQ(settingsfile_write("s.json", folder, c.writes, std::strlen(c.writes), c.owneronly), 0) << c.writes;
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.had << " -> " << c.writes;
        EXPECT_EQ(tmp.read("s.json"), c.writes);
        EXPECT_EQ(after.st_mode & 0777, c.owneronly ? 0600u : (unsigned)c.mode);
    }
}

// A settings file written where none was is not synced: lost in a crash,
// it leaves what its absence left. Replacing one syncs it and its folder,
// so the old text stays until the new is on the disk.
TEST(Preferences, OnlyAReplacedSettingsFileIsSynced)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    struct Case {
        const char *writes;
        int syncs;
    } cases[] = {
        {"{\"a\" : 1}", 0}, /* a first write */
        {"{\"a\" : 1}", 0}, /* the same text: not written */
        {"{\"a\" : 2}", 2},
        {"{\"a\" : 30}", 2},
    };
    for (const Case &c : cases) {
        g_syncs = 0;
        EXPECT_EQ(settingsfile_write("n.json", folder, c.writes, std::strlen(c.writes), 1), 0) << c.writes;
        EXPECT_EQ(g_syncs.load(), c.syncs) << c.writes;
        EXPECT_EQ(tmp.read("n.json"), c.writes);
    }
}

// A file read and left alone since: a write of the same text leaves it in
// place, any other text replaces it, owner-only asked of a shared file too.
TEST(Preferences, WritesAfterAReadReplaceOnlyWhatDiffers)
{
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    struct Case {
        const char *writes;
        long owneronly;
        bool replaced;
    } cases[] = {
        {"{\"a\" : 1}", 0, false},
        {"{\"a\" : 2}", 0, true},
        {"{\"a\" : 1} ", 0, true},
        {"{\"a\" : 1}", 1, true},
    };
    for (const Case &c : cases) {
        std::string file = tmp.file("r.json", "{\"a\" : 1}");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        _dictionary *d = nullptr;
        ASSERT_EQ(settingsfile_read("r.json", folder, &d), VEK_ERR_NONE);
        object_free(d);
        struct stat before, after;
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        EXPECT_EQ(settingsfile_write("r.json", folder, c.writes, std::strlen(c.writes), c.owneronly), 0) << c.writes;
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.writes;
        EXPECT_EQ(tmp.read("r.json"), c.writes);
        EXPECT_EQ(after.st_mode & 0777, c.owneronly ? 0600u : 0644u) << c.writes;
    }
}

TEST(Preferences, AFailedWriteIsReportedAndStaysPending)
{
    preferences_savenow();
    ASSERT_EQ(preferences_savepending(), 0);
    struct stat st;
    ASSERT_EQ(::stat(prefs_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it may hold proxy credentials
    std::string good = file_text();

    // a folder where the file should be: the replacement cannot be renamed over it
    std::string aside = prefs_file() + ".moved";
    ASSERT_EQ(::rename(prefs_file().c_str(), aside.c_str()), 0);
    ASSERT_EQ(::mkdir(prefs_file().c_str(), 0755), 0);
    long before = envtest::saves_heard();
    {
        PostCapture posts;
        preferences_savenow();
        bool reported = false;
        for (const auto &l : posts.lines())
            reported |= l.kind == 1 && l.text.rfind("error ", 0) == 0 &&
                        l.text.find(" writing " PREFERENCES_FILENAME) != std::string::npos;
        EXPECT_TRUE(reported);
    }
    EXPECT_EQ(envtest::saves_heard(), before + 1); // clients are told either way
    EXPECT_EQ(preferences_savepending(), 1);
    ::rmdir(prefs_file().c_str());
    ::rename(aside.c_str(), prefs_file().c_str());
    preferences_savenow();
    EXPECT_EQ(preferences_savepending(), 0);
    EXPECT_FALSE(file_text().empty());
}

// Shutdown writes what the settings are then, also a switch the program set
// straight rather than through its attribute (no change is heard of then).
TEST(Preferences, ShutdownWritesASwitchSetStraight)
{
    envtest::run_pending();
    preferences_savenow();
    ASSERT_NE(file_text().find("\"overdrive\" : 0"), std::string::npos) << file_text();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_vek_wantpreempt = 1;
        preferences_shutdown();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(file_text().find("\"overdrive\" : 1"), std::string::npos) << file_text();
    preferences_savenow(); // the file back for the tests after
}

// The preferences file rewritten by another program while this one runs:
// the next saves keep the other program's key.
TEST(Preferences, ASaveKeepsAKeyAnotherProgramWrote)
{
    preferences_savenow();
    std::string text = file_text();
    size_t at = text.find("\"preferences\"");
    ASSERT_NE(at, std::string::npos);
    at = text.find('{', at);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, "\"otherprogramskey\": 77, ");
    std::ofstream(prefs_file(), std::ios::binary | std::ios::trunc) << text;
    preferences_savenow();
    EXPECT_TRUE(has_key(file_text(), "otherprogramskey")) << file_text();
    // and at the saves after it, which this program's own values alone would make
    preferences_setlong("wiggletime", preferences_getlong("wiggletime") + 1);
    preferences_savenow();
    preferences_savenow();
    EXPECT_TRUE(has_key(file_text(), "otherprogramskey")) << file_text();
}

} // namespace
