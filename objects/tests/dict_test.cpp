// The dict box: values by key and key path, parsing, queries, names,
// announcements between boxes of one name, files, embedding and colls;
// and dictwrap's returned values.
#include "objects/tests/scenario.h"
#include "objects/dict.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

// A dict box with a recorder on each of its five outlets (inlet = outlet).
struct Dict {
    explicit Dict(const std::string &args = "") : box(make("dict" + (args.empty() ? "" : " " + args))), rec(5)
    {
        for (long i = 0; i < 5; i++)
            rec.listen(box, i, i);
    }
    ~Dict() { object_free(box); }
    std::vector<std::string> operator()(const std::string &msg, long inlet = 0)
    {
        rec.take();
        send(box, inlet, msg);
        return rec.take();
    }
    symbol *name() const { return object_attr_getsym(box, gensym("name")); }
    void *box;
    Recorder rec;
};

std::vector<std::string> errors(const PostCapture &c)
{
    std::vector<std::string> v;
    for (const auto &l : c.lines())
        v.push_back(l.text);
    return v;
}

using lines = std::vector<std::string>;

} // namespace

TEST(DictBox, MessagesByTable)
{
    objtest::setup();
    Dict d;
    struct Step {
        const char *msg;
        lines out;
        lines posted;
    } steps[] = {
        {"parse time : 12:30", {}, {}},
        {"get 12", {"1 12 30"}, {}},
        {"get time", {"1 time *"}, {}},
        {"parse a : 1 2 3", {}, {}},
        {"parse :", {}, {}}, // punctuation alone parses to nothing: the contents stay
        {"parse : :", {}, {}},
        {"parse { }", {}, {}},
        {"gettype a", {"1 a array"}, {}},
        {"getsize a", {"1 a 3"}, {}},
        {"set a[1] 9", {}, {}},
        {"get a[1]", {"1 a[1] 9"}, {}},
        {"get a[-1]", {"1 a[-1] 3"}, {}},
        {"set a[5] 9", {}, {"index out of range for key a[5]"}},
        {"set a[1] 9 10", {}, {"wrong number of values for setting array member a[1]"}},
        {"set n 5", {}, {}},
        {"gettype n", {"1 n int"}, {}},
        {"set e", {}, {}},
        {"gettype e", {"1 e symbol"}, {}},
        {"set one 1", {}, {}},
        {"append one 3", {}, {}},
        {"getsize one", {"1 one 2"}, {}},
        {"get one[1]", {"1 one[1] 3"}, {}},
        {"append fresh x", {}, {}},
        {"get fresh", {"1 fresh x"}, {}},
        {"set x::y 5", {}, {"no dictionary named x, cannot access values"}},
        {"replace x::y 5", {}, {}},
        {"get x::y", {"1 x::y 5"}, {}},
        {"contains x::y", {"2 int 1"}, {}},
        {"contains nope::y", {"2 int 0"}, {}},
        {"get nope", {}, {"could not retrieve key nope"}},
        {"remove one", {}, {}},
        {"remove one", {}, {"failed to remove key named 'one'"}},
        {"getkeys", {"2 a n e fresh x"}, {}},
        {"getkeys 1", {"2 a e fresh n x"}, {}},
        {"setparse sub b : 2", {}, {}},
        {"get sub::b", {"1 sub::b 2"}, {}},
        {"getsize sub[0]", {"1 sub[0] 1"}, {}},
        {"getsize sub[3]", {"1 sub[3] 0"}, {}},
        {"clear", {}, {}},
        {"getkeys", {}, {}},
        {"set m 1.5", {}, {}},
        {"get m", {"1 m 1.5"}, {}},
    };
    for (auto &s : steps) {
        PostCapture c;
        EXPECT_EQ(d(s.msg), s.out) << s.msg;
        EXPECT_EQ(errors(c), s.posted) << s.msg;
    }
}

TEST(DictBox, QuietSilencesWhatItShould)
{
    objtest::setup();
    Dict d("@quiet 1");
    PostCapture c;
    d("parse a : 1 2 3");
    d("get nope");
    d("set x::y 1");
    d("set a[7] 1");
    d("remove nope");
    EXPECT_TRUE(c.lines().empty());
    d("set a[1] 1 2");
    EXPECT_EQ(errors(c), lines{"wrong number of values for setting array member a[1]"});
}

TEST(DictBox, ObjectsLeaveByName)
{
    objtest::setup();
    Dict d;
    d("parse d : { b : 1 } l : 1 2");
    lines first = d("get d"), second = d("get d");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rfind("1 d dictionary u", 0), 0u) << first[0];
    EXPECT_EQ(first, second);
    // The name sent resolves to the nested dictionary.
    symbol *nested = gensym(first[0].substr(strlen("1 d dictionary ")).c_str());
    _dictionary *n = dictobj_findregistered_retain(nested);
    ASSERT_TRUE(n);
    EXPECT_TRUE(dictionary_hasentry(n, gensym("b")));
    dictobj_release(n);
    // Legacy off: an array value goes as an array name.
    d("set l 1 2");
    lines l = d("get l");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].rfind("1 l array u", 0), 0u) << l[0];
}

TEST(DictBox, SharedNamesAndCopies)
{
    objtest::setup();
    Dict a("dicttest_shared"), b("dicttest_shared"), c("dicttest_other");
    a("set k 1");
    EXPECT_EQ(b("get k"), lines{"1 k 1"});
    EXPECT_EQ(a("bang"), lines{"0 dictionary dicttest_shared"});
    // Right inlet copies without sending; left copies and sends.
    EXPECT_EQ(c("dictionary dicttest_shared", 1), lines{});
    EXPECT_EQ(c("get k"), lines{"1 k 1"});
    a("set k 2");
    EXPECT_EQ(c("dictionary dicttest_shared"), lines{"0 dictionary dicttest_other"});
    EXPECT_EQ(c("get k"), lines{"1 k 2"});
    PostCapture posts;
    c("clone dicttest_other");
    EXPECT_EQ(errors(posts), lines{"cannot clone dictionary 'dicttest_other' to itself."});
    // Unique names are hidden from getnames unless asked for.
    lines names = a("getnames");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("dicttest_other dicttest_shared"), std::string::npos) << names[0];
    EXPECT_EQ(names[0].find(" u"), std::string::npos) << names[0];
}

TEST(DictBox, FilesReportOnTheRightmostOutlet)
{
    objtest::setup();
    vektest::TempFolder temp("dicttest");
    ASSERT_FALSE(temp.root().empty());
    const char *folder = temp.root().c_str();
    Dict d;
    PostCapture c;
    EXPECT_EQ(d("read dicttest_missing"), lines{"4 read dicttest_missing.json 0"});
    EXPECT_EQ(errors(c), lines{"file not found: dicttest_missing.json"});
    d("parse a : 1 b : x");
    std::string json = std::string(folder) + "/out";
    EXPECT_EQ(d("write " + json), lines{"4 write out.json 1"});
    std::string yaml = std::string(folder) + "/out.yml";
    EXPECT_EQ(d("export " + yaml), lines{"4 export out.yml 1"});
    Dict back;
    EXPECT_EQ(back("read " + json + ".json"), lines{"4 read out.json 1"});
    EXPECT_EQ(back("get b"), lines{"1 b x"});
    back("clear");
    EXPECT_EQ(back("readagain"), lines{"4 read out.json 1"});
    EXPECT_EQ(back("get a"), lines{"1 a 1"});
    Dict fromyaml;
    EXPECT_EQ(fromyaml("read " + yaml), lines{"4 read out.yml 1"});
    EXPECT_EQ(fromyaml("get b"), lines{"1 b x"});
    // A cancelled dialog (none installed) reports <unknown>.
    EXPECT_EQ(d("write"), lines{"4 write <unknown> 0"});
    EXPECT_EQ(d("read"), lines{"4 read <unknown> 0"});
}

// A file read, or saved from the editor window, is watched: rewriting it
// on disk reads it again about a second later.
TEST(DictBox, TheReadOrEditorSavedFileIsWatched)
{
    objtest::setup();
    for (bool fromeditor : {false, true}) {
        vektest::TempFolder temp("dicttest");
        ASSERT_FALSE(temp.root().empty());
        std::string json = temp.root() + "/watched.json";
        std::ofstream(json) << "{\"a\": 1}";
        Dict d;
        if (fromeditor) {
            EXPECT_EQ(d("parse a : 1"), lines{});
            object_method(d.box, gensym("eddidsave"), (void *)"watched.json",
                          (void *)(t_ptr_int)path_new_from_folder(temp.root().c_str()));
        } else {
            EXPECT_EQ(d("read " + json), lines{"4 read watched.json 1"});
        }
        EXPECT_EQ(d("get a"), lines{"1 a 1"});
        std::ofstream(json, std::ios::trunc) << "{\"a\": 2}";
        struct timeval tv[2] = {{2000000, 0}, {2000000, 0}};
        utimes(json.c_str(), tv);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
        while (std::chrono::steady_clock::now() < end && d("get a") != lines{"1 a 2"}) {
            double t = 0;
            clock_getftime_nocache(&t);
            sched_takepoll(1, &t);
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(d("get a"), lines{"1 a 2"}) << (fromeditor ? "saved from the editor" : "read");
    }
}

// A named pipe is never read as a dictionary: named and refused, and
// nothing waits for a writer.
TEST(DictBox, APipeIsRefusedByName)
{
    objtest::setup();
    vektest::TempFolder temp("dicttest");
    std::string pipe = temp.fifo("pipe.json");
    Dict d;
    PostCapture c;
    EXPECT_EQ(d("read " + pipe), lines{"4 read pipe.json 0"});
    bool named = false;
    for (const std::string &e : errors(c))
        named |= e.find(pipe + ": a named pipe, not a regular file") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST(DictBox, FileSuffixRule)
{
    const t_fourcc J = VEK_FOURCC('J', 'S', 'O', 'N'), Y = VEK_FOURCC('Y', 'A', 'M', 'L');
    struct Case {
        const char *in;
        t_fourcc type;
        const char *out;
        t_fourcc typeout;
    } cases[] = {
        {"x", 0, "x.json", J},         {"x.yml", 0, "x.yml", Y},   {"x.json", 0, "x.json", J},
        {"x.yaml", J, "x.yaml.json", J}, {"x.json", Y, "x.json.yaml", Y}, {"x.txt", 7, "x.txt", 7},
    };
    for (auto &c : cases) {
        char name[2048];
        snprintf(name, sizeof name, "%s", c.in);
        t_fourcc t = c.type;
        dictobj_enforce_filesuffix(name, &t);
        EXPECT_STREQ(name, c.out);
        EXPECT_EQ(t, c.typeout);
    }
    char full[2048];
    memset(full, 'a', sizeof full - 1);
    full[sizeof full - 1] = 0;
    t_fourcc t = J;
    dictobj_enforce_filesuffix(full, &t); // a full buffer is left alone
    EXPECT_EQ(strlen(full), sizeof full - 1);
}

TEST(DictBox, EmbeddedContentsTravelWithTheBox)
{
    objtest::setup();
    _dictionary *boxdict = dictionary_new();
    {
        Dict d("@embed 1");
        d("set k 42");
        object_method(d.box, gensym("appendtodictionary"), boxdict);
    }
    ASSERT_TRUE(dictionary_entryisdictionary(boxdict, gensym("data")));
    VEK_SYM("#D")->thing = boxdict; // as while a patcher makes the box from it
    Dict back;
    VEK_SYM("#D")->thing = nullptr;
    EXPECT_EQ(back("get k"), lines{"1 k 42"});
    // A box from a saved dictionary without a "legacy" entry is legacy.
    EXPECT_EQ(object_attr_getlong(back.box, gensym("legacy")), 1);
    object_free(boxdict);
}

TEST(DictBox, CollsByName)
{
    objtest::setup();
    Dict d;
    PostCapture c;
    d("pull_from_coll dicttest_nocoll");
    d("push_to_coll dicttest_nocoll");
    EXPECT_EQ(errors(c), (lines{"dicttest_nocoll is not an object reference", "dicttest_nocoll is not an object reference"}));
}

TEST(DictWrap, ReturnsValues)
{
    objtest::setup();
    atom name;
    atom_setsym(&name, gensym("dictwraptest"));
    void *w = object_new_typed(VEK_SYM("nobox"), gensym("dictwrap"), 1, &name);
    ASSERT_TRUE(w);
    atom args[4], rv;
    atom_setsym(&args[0], gensym("n"));
    atom_setlong(&args[1], 3);
    ASSERT_EQ(object_method_typed(w, gensym("set"), 2, args, &rv), VEK_ERR_NONE);
    ASSERT_EQ(object_method_typed(w, gensym("get"), 1, args, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 3);
    atom_setsym(&args[0], gensym("missing"));
    EXPECT_NE(object_method_typed(w, gensym("get"), 1, args, &rv), VEK_ERR_NONE);
    ASSERT_EQ(object_method_typed(w, gensym("contains"), 1, args, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 0);
    // A dictionary value comes back as a new independent dictwrap.
    atom_setsym(&args[0], gensym("sub"));
    atom_setsym(&args[1], gensym("b"));
    atom_setsym(&args[2], gensym(":"));
    atom_setlong(&args[3], 1);
    ASSERT_EQ(object_method_typed(w, gensym("setparse"), 4, args, &rv), VEK_ERR_NONE);
    ASSERT_EQ(object_method_typed(w, gensym("get"), 1, args, &rv), VEK_ERR_NONE);
    ASSERT_EQ(rv.a_type, ATOM_OBJ);
    void *sub = rv.a_w.w_obj;
    EXPECT_EQ(object_classname(sub), gensym("dictwrap"));
    atom_setsym(&args[0], gensym("b"));
    atom_setlong(&args[1], 9);
    object_method_typed(sub, gensym("set"), 2, args, &rv);
    _dictionary *own = dictobj_findregistered_retain(gensym("dictwraptest"));
    ASSERT_TRUE(own);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms_direct(own, gensym("sub::b"), &ac, &av, nullptr, 0, 0), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(av), 1);
    dictobj_release(own);
    ASSERT_EQ(object_method_typed(w, gensym("stringify_unformatted"), 0, nullptr, &rv), VEK_ERR_NONE);
    ASSERT_TRUE(atomisstring(&rv));
    EXPECT_NE(std::string(string_getptr((_string *)rv.a_w.w_obj)).find("\"n\""), std::string::npos);
    object_free(sub);
    object_free(w);
}

// A watched file replaced by a named pipe: the change is seen, the pipe is
// refused by name without waiting for a writer, and the contents stay.
TEST(DictBox, AWatchedFileReplacedByAPipeIsRefusedByName)
{
    objtest::setup();
    vektest::TempFolder temp("dicttest");
    std::string json = temp.root() + "/watched.json";
    std::ofstream(json) << "{\"a\": 1}";
    Dict d;
    EXPECT_EQ(d("read " + json), lines{"4 read watched.json 1"});
    PostCapture c;
    ASSERT_EQ(unlink(json.c_str()), 0);
    ASSERT_EQ(mkfifo(json.c_str(), 0644), 0);
    struct timeval tv[2] = {{2000000, 0}, {2000000, 0}};
    utimes(json.c_str(), tv);
    auto refused = [&] {
        for (const std::string &e : errors(c))
            if (e.find(json + ": a named pipe, not a regular file") != std::string::npos)
                return true;
        return false;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && !refused()) {
        double t = 0;
        clock_getftime_nocache(&t);
        sched_takepoll(1, &t);
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(refused()) << ::testing::PrintToString(errors(c));
    EXPECT_EQ(d("get a"), lines{"1 a 1"});
}
