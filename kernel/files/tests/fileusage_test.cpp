// File-usage lists, the claim of a device or plug-in document load by its
// first patcher, and user gestures with their once-only subscribers.
#include "kernel/files/fileusage.h"
#include "kernel/files/tests/filetest.h"

#include <thread>

namespace {

using filetest::Tree;

// Flattens a collector to one comparable line: newlines become spaces and trailing zeros and
// spaces go, so a last message stored as "own.txt;" plus a line end compares equal to "own.txt;".
std::string text_of(binbuf *b)
{
    t_handle text = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, text, &size);
    // Copies by the reported size, not up to a zero, so a counted terminator lands in the string
    // and the loop below has to strip it.
    std::string out(*text, (size_t)size);
    sysmem_freehandle(text);
    for (char &c : out)
        c = c == '\n' ? ' ' : c;   // one message a line
    while (!out.empty() && (out.back() == 0 || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST(FileUsage, EachCallAppendsOneMessageToTheCollector)
{
    Tree t;
    t.file("lib/found.txt");
    // Lets the lookup with path 0 below find "found.txt". The default is shared by the whole
    // program, so it is set back to 0 once the messages are collected.
    path_setdefault(t.id("lib"), 0);
    binbuf *b = binbuf_new();
    short lib = t.id("lib");
    fileusage_addfile(b, 1, gensym("/some/where/named.txt"), lib);   // a path given: only the last name
    fileusage_addfile(b, 2, gensym("found.txt"), 0);                 // no path: looked up
    fileusage_addfilename(b, 3, gensym("n.txt"));
    fileusage_addpathname(b, 4, gensym("Linux:/x/y.txt"));
    fileusage_copyfolder(b, gensym("media"), 5);
    fileusage_makefolder(b, gensym("made"));
    fileusage_addfolder(b, lib, 6);
    path_setdefault(0, 0);
    // Path ids are handed out at run time, so the expected text is built from the id itself.
    std::string l = std::to_string(lib);
    EXPECT_EQ(text_of(b), "#CX addfile 1 named.txt " + l + "; #CX addfile 2 found.txt " + l +
                              "; #CX addfilename 3 n.txt; #CX addpathname 4 Linux:/x/y.txt; #CX copyfolder media 5; "
                              "#CX makefolder made; #CX addfolder " + l + " 6;");
    object_free(b);
}

struct reporter {
    object ob;
};
// Kept across runs of the test, so a repeated run does not register the class again.
vekclass *s_reporter;

// Gets the collector itself and appends to it directly; nothing is returned to the caller.
void reporter_fileusage(reporter *, binbuf *list) { fileusage_addfilename(list, 0, gensym("own.txt")); }

TEST(FileUsage, ObjectsReportThroughTheirMethod)
{
    if (!s_reporter) {
        s_reporter = class_new("usagereporter", nullptr, nullptr, sizeof(reporter), nullptr, 0, 0);
        class_addmethod(s_reporter, (method)reporter_fileusage, "fileusage", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_reporter);
    }
    binbuf *b = binbuf_new();
    object *r = (object *)object_alloc(s_reporter);
    long reported = 0;
    fileutils_fileusage(b, r, nullptr, &reported);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(text_of(b), "#CX addfilename 0 own.txt;");
    object *plain = (object *)binbuf_new();   // no "fileusage" method
    // `reported` still holds 1 from the call before, so the 0 expected next shows that the call
    // writes it even when the object has no method.
    fileutils_fileusage(b, plain, nullptr, &reported);
    EXPECT_EQ(reported, 0);
    object_free(plain);
    object_free(r);
    object_free(b);
}

// Asking is what claims: the first patcher to ask inside the load gets true and keeps getting it,
// while another gets false until the claim is forgotten.
TEST(LoadContext, TheFirstPatcherClaimsTheDeviceLoad)
{
    object *first = (object *)binbuf_new(), *second = (object *)binbuf_new();
    EXPECT_FALSE(fileutils_is_lowload_tvkd(first));   // outside any load
    EXPECT_EQ(fileutils_get_tvkd_info(), nullptr);
    _dictionary *info = dictionary_new();
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, FILEUSAGE_LOAD_TVKD, 0, info);
    EXPECT_EQ(fileutils_get_tvkd_info(), (object *)info);
    EXPECT_FALSE(fileutils_is_lowload_vektilde(first));   // another kind of load
    EXPECT_TRUE(fileutils_is_lowload_tvkd(first));
    EXPECT_FALSE(fileutils_is_lowload_tvkd(second));
    EXPECT_TRUE(fileutils_is_lowload_tvkd(first));
    EXPECT_TRUE(fileutils_is_lowload_tvkdpatcher(nullptr, FILEUSAGE_LOAD_TVKD));   // forgets the claim
    EXPECT_TRUE(fileutils_is_lowload_tvkd(second));
    // Ended before `info` is freed, since the context was given that pointer.
    eventcontext_end(ec);
    object_free(info);   // the claim never owned the patcher
    object_free(first);
    object_free(second);
}

TEST(UserGesture, SubscribersRunOnceWhenTheirGestureEndsOnTheirThread)
{
    // Static because a lambda that captures nothing, as a plain function pointer needs, can still
    // reach it; it outlives the test, hence the reset.
    static int calls;
    calls = 0;
    auto bump = [](void *data) { calls += *(int *)data; };
    // Distinct amounts show who ran: 11 is each once, 12 would mean `one` ran twice.
    int one = 1, ten = 10;
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(bump, &one), 0);   // no gesture open
    usergesture_end();                                                  // nothing to end
    usergesture_begin(1);
    EXPECT_TRUE(usergesture_isopen(1));
    EXPECT_FALSE(usergesture_isopen(2));
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(bump, &one), 1);
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(bump, &one), 0);    // the same one again
    // Same function but other data counts as a different subscriber.
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(bump, &ten), 1);
    // Starts true, so only a thread that really ran and saw no gesture can make it false.
    bool elsewhere = true;
    std::thread([&] { elsewhere = usergesture_isopen(1); }).join();
    EXPECT_FALSE(elsewhere);
    usergesture_end();
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(usergesture_isopen(1));
    usergesture_end();
    EXPECT_EQ(calls, 11);
}

} // namespace
