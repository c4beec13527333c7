// Snapshots of a patcher's parameters by message: taking (a new file, the
// same file when replaced), adding, deleting, naming, restoring (once, a
// nested restore refused), the list saved with the patcher and restored
// at load, files and their names, the reader's refusals, export and
// import through answered dialogs, file references from documents kept
// to the snapshot folder, and the upkeep of file snapshots.
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/paramhub.h"
#include "parameters/snapshot/snapshotfile.h"
#include "parameters/snapshot/snapshotlist.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/stringobj.h"
#include "kernel/systime.h"
#include "kernel/time/clock.h"
#include "kernel/time/sched.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ptest;

// Builds members for the inside of a JSON object: named("it", "\"parameter_type\": 4") gives
// "parameter_longname": "it", "parameter_type": 4. The extra text goes in as it stands, so it must
// be valid members without a leading comma; the comma is added here, and left out when there is no
// extra text.
std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

std::string folder() { return snapshot_snapshotfolder()->name; }

// Gives the names as a set, so the order in which readdir hands them out does not matter and two
// listings can be compared with ==. Names that begin with a dot are skipped, and a folder that
// cannot be opened gives an empty set.
std::set<std::string> files_in(const std::string &dir)
{
    std::set<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

// Reads the whole file through the stream buffer. A file that cannot be opened reads as an empty
// string, so a comparison with known text fails where a file has vanished.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void clear_folder()
{
    // The loop runs over a finished set, so the directory is already closed when the first file is
    // unlinked and no entry is removed under a running readdir.
    for (const std::string &f : files_in(folder()))
        unlink((folder() + "/" + f).c_str());
}

// Adds members to a document's patcher dictionary.
void add_to_patcher(std::string &doc, const std::string &members)
{
    // The last brace closes the document and the one before it the patcher, so the members land at
    // the end of the patcher: {"patcher": {"a": 1}} with , "b": 2 becomes {"patcher": {"a": 1,
    // "b": 2}}. The members bring their own leading comma, and the document must end in these two
    // nested braces.
    size_t outer = doc.rfind('}');
    doc.insert(doc.rfind('}', outer - 1), members);
}

// A named patcher of one parameter ("vol", an Int box).
struct Snapped {
    // Owned by this struct and freed by the destructor. A test may free it and put another patcher
    // in its place, but list then still points at the list of the old one and has to be asked for
    // again with snapshotlist_of.
    _jpatcher *p;
    t_snapshotlist *list;
    explicit Snapped(const std::string &text = "")
    {
        // The folder is emptied before the patcher loads, so file counts in a test start from
        // zero. It also means that building a second Snapped removes the snapshot files of a first
        // one that is still alive.
        clear_folder();
        p = load(text.empty() ? document({param_box("obj-1", "number", named("vol"))}) : text);
        object_method(p, gensym("setname"), gensym("p"));
        list = snapshotlist_of(p);
    }
    // The patcher goes first and the folder is cleared after it, so that files still there once
    // the patcher is freed do not reach the next test.
    ~Snapped()
    {
        if (p)
            object_free(p);
        clear_folder();
    }
    // The atoms are taken by value because object_method_typed wants a pointer it could write
    // through, and callers pass braced lists. Without atoms the message goes out with a count of
    // 0.
    void send(const char *msg, std::vector<atom> av = {})
    {
        object_method_typed(p, gensym(msg), (long)av.size(), av.data(), nullptr);
    }
    void set_value(long v)
    {
        atom a;
        atom_setlong(&a, v);
        object_method_typed(object_of(p, "obj-1"), gensym("int"), 1, &a, nullptr);
    }
    double value() { return value_of(object_of(p, "obj-1")); }
    // Each list entry is a container that carries the "ID" and holds the snapshot itself under
    // "snapshot"; name, origin and file reference are read from that inner dictionary. The result
    // still belongs to the list, so callers do not free it, and it should be fetched again after
    // the list has changed.
    _dictionary *snap(long i) const
    {
        object *s = nullptr;
        dictionary_getdictionary(snapshotlist_container(list, i), gensym("snapshot"), &s);
        return (_dictionary *)s;
    }
    symbol *id(long i) const
    {
        symbol *s = nullptr;
        dictionary_getsym(snapshotlist_container(list, i), gensym("ID"), &s);
        return s;
    }
    // Asks for folder and file name together but hands back the name alone. A snapshot for which
    // no file name comes back gives "", which the tests use to tell whether there is a file.
    std::string filename(long i) const
    {
        symbol *f = nullptr, *dir = nullptr;
        snapshot_getfilepathandname(snap(i), &dir, &f);
        return f ? f->name : "";
    }
};

// L and S make one atom from a number or from a text, so that a message's arguments can be written
// in place, as in {L(2), L(5)}.
atom L(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom S(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

TEST(Snapshots, TakingAddingAndDeletingByMessage)
{
    Snapped s;
    ASSERT_NE(s.list, nullptr);
    // the list's attributes belong to the snapshot feature
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(s.p, gensym("autosave"), gensym("snapshot"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac > 0 ? atom_getlong(av) : 0, 1);
    // The atoms returned by the attribute query are memory that the caller has to free.
    sysmem_freeptr(av);
    s.send("snapshot");
    ASSERT_EQ(snapshotlist_count(s.list), 1);
    EXPECT_EQ(snapshotlist_current(s.list), 0);
    // Kept for the replacement check further down. Equal texts share one symbol, so comparing the
    // two pointers there compares the IDs.
    symbol *first = s.id(0);
    std::string file = s.filename(0);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(files_in(folder()).count(file));
    // the file holds the snapshot without its reference
    _dictionary *ondisk = dictionary_fromjson(read_file(folder() + "/" + file).c_str());
    ASSERT_NE(ondisk, nullptr);
    EXPECT_STREQ(snapshot_getname(ondisk)->name, "p");
    // The start values differ from the expected ones, so an entry missing from the file cannot
    // pass for version 2 or minor version 0.
    t_atom_long version = 0, minor = -1;
    dictionary_getlong(ondisk, gensym("version"), &version);
    dictionary_getlong(ondisk, gensym("minorversion"), &minor);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(minor, 0);
    symbol *filetype = nullptr;
    dictionary_getsym(ondisk, gensym("filetype"), &filetype);
    EXPECT_STREQ(filetype->name, "Q31Snapshot");
    EXPECT_FALSE(dictionary_hasentry(ondisk, gensym("fileref")));
    object_free(ondisk);

    // a second "snapshot" replaces the first: a new container, the same file
    s.send("snapshot");
    ASSERT_EQ(snapshotlist_count(s.list), 1);
    EXPECT_NE(s.id(0), first);
    EXPECT_EQ(s.filename(0), file);
    EXPECT_EQ(files_in(folder()).size(), 1u);

    s.send("addsnapshot");
    s.send("addsnapshot");
    ASSERT_EQ(snapshotlist_count(s.list), 3);
    // The list holds three entries, so 99 lies past its end. The index is brought down to 3 and
    // the new entry is appended.
    s.send("addsnapshot", {L(99)});
    ASSERT_EQ(snapshotlist_count(s.list), 4);
    EXPECT_EQ(snapshotlist_current(s.list), 3);   // inserted at 3, the end
    // The entries are 0 to 3, so 5 names nothing and is passed over while 2 is deleted: four
    // become three. The current entry was 3 and moves down to 2 with the entry it stood for.
    s.send("deletesnapshot", {L(2), L(5)});
    EXPECT_EQ(snapshotlist_count(s.list), 3);
    EXPECT_EQ(snapshotlist_current(s.list), 2);
    EXPECT_EQ(files_in(folder()).size(), 3u);   // its file went with it

    // names: a proposal counts past the names in use
    object_method(s.p, gensym("setsnapshotname"), (void *)1, gensym("p[1]"));
    EXPECT_STREQ(((symbol *)object_method(s.p, gensym("getsnapshotname"), (void *)1))->name, "p[1]");
    EXPECT_STREQ(((symbol *)object_method(s.p, gensym("proposename"), (void *)-1))->name, "p[2]");
    // With the entries named "q", "Snap[3]" and "r", no entry uses "p" any more, so the proposal
    // for -1 is plain "p" again. For index 1 the count goes on from that entry's own name,
    // "Snap[3]" to "Snap[4]".
    object_method(s.p, gensym("setsnapshotname"), (void *)0, gensym("q"));
    object_method(s.p, gensym("setsnapshotname"), (void *)2, gensym("r"));
    object_method(s.p, gensym("setsnapshotname"), (void *)1, gensym("Snap[3]"));
    EXPECT_STREQ(((symbol *)object_method(s.p, gensym("proposename"), (void *)-1))->name, "p");
    EXPECT_STREQ(((symbol *)object_method(s.p, gensym("proposename"), (void *)1))->name, "Snap[4]");

    // moving follows the current container
    symbol *current = s.id(2);
    // Moves the entry at 2, which is the current one, to the front. Its ID now answers at 0 and
    // the current index goes from 2 to 0 with it.
    object_method(s.p, gensym("movesnapshot"), (void *)2, (void *)0);
    EXPECT_EQ(s.id(0), current);
    EXPECT_EQ(snapshotlist_current(s.list), 0);
}

TEST(Snapshots, EditsInTheEditContextAreUndoSteps)
{
    Snapped s;
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(s.p);
    ASSERT_NE(c, nullptr);
    s.send("snapshot");   // outside the context: no step
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    // A change becomes an undo step when it is made between this begin and the matching end, for
    // this patcher. The context is ended before undo is called, so that the undo itself does not
    // run inside it.
    eventcontext *ec = eventcontext_begin(SNAPSHOT_EDIT_CONTEXT_KIND, SNAPSHOT_EDIT_CONTEXT_VARIANT, 0, s.p);
    s.send("addsnapshot", {L(0), S("")});
    eventcontext_end(ec);
    ASSERT_EQ(snapshotlist_count(s.list), 2);
    // The new entry went in at index 0 and pushed the first snapshot to 1. Its ID is kept because
    // after the undo index 0 holds the older snapshot, and after the redo this same ID must be
    // there again.
    symbol *added = s.id(0);
    EXPECT_STREQ(jpatchercontroller_topundocategory(c)->name, "snapshotlist");
    jpatchercontroller_undo(c);
    ASSERT_EQ(snapshotlist_count(s.list), 1);
    EXPECT_NE(s.id(0), added);
    jpatchercontroller_redo(c);
    ASSERT_EQ(snapshotlist_count(s.list), 2);
    EXPECT_EQ(s.id(0), added);   // back at its index

    // renaming from A to B and back
    object_method(s.p, gensym("setsnapshotname"), (void *)0, gensym("A"));
    ec = eventcontext_begin(SNAPSHOT_EDIT_CONTEXT_KIND, SNAPSHOT_EDIT_CONTEXT_VARIANT, 0, s.p);
    object_method(s.p, gensym("setsnapshotname"), (void *)0, gensym("B"));
    eventcontext_end(ec);
    EXPECT_STREQ(snapshot_getname(s.snap(0))->name, "B");
    jpatchercontroller_undo(c);
    EXPECT_STREQ(snapshot_getname(s.snap(0))->name, "A");

    // a deleted file-only snapshot comes back whole, its file written again
    std::string file = s.filename(1);
    // Embedding is turned on and confirmed first, so turning it off is a real change. After that
    // the container's snapshot has no "snapshot" entry and its content is found in the file alone.
    object_method(s.p, gensym("setembedsnapshot"), (void *)1, (void *)1);
    EXPECT_EQ((t_ptr_int)object_method(s.p, gensym("getembedsnapshot"), (void *)1), 1);
    object_method(s.p, gensym("setembedsnapshot"), (void *)1, (void *)0);   // kept as a file only
    EXPECT_FALSE(dictionary_hasentry(s.snap(1), gensym("snapshot")));
    EXPECT_TRUE(files_in(folder()).count(file));
    ec = eventcontext_begin(SNAPSHOT_EDIT_CONTEXT_KIND, SNAPSHOT_EDIT_CONTEXT_VARIANT, 0, s.p);
    s.send("deletesnapshot", {L(1)});
    eventcontext_end(ec);
    EXPECT_EQ(snapshotlist_count(s.list), 1);
    EXPECT_FALSE(files_in(folder()).count(file));
    // The file is gone by now, so the content has to come out of the undo step. The file name is
    // asked for anew below, since the file written again may have another name than the deleted
    // one.
    jpatchercontroller_undo(c);
    ASSERT_EQ(snapshotlist_count(s.list), 2);
    EXPECT_FALSE(s.filename(1).empty());
    EXPECT_TRUE(files_in(folder()).count(s.filename(1)));
    s.send("restore", {L(1)});
    EXPECT_EQ(snapshotlist_current(s.list), 1);
}

// A box that restores its patcher's snapshot whenever a snapshot was restored.
struct Rerestorer {
    object ob;
};
// Runs as the "aftersnapshotrestore" message, while the restore that sent it is still under way.
// It finds the patcher under "#P" and asks it to restore again; if that were granted, the second
// restore would send the same message and the two would call each other without end.
void rerestore(Rerestorer *x)
{
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    object_method_typed(patcher, gensym("restore"), 0, nullptr, nullptr);
}
void *rerestorer_new() { return object_alloc(class_findbyname(gensym("box"), gensym("ptest_rerestorer"))); }

TEST(Snapshots, RestoringAppliesOnceAndRefusesANestedRestore)
{
    // The static initialiser runs once per process, so the class is not registered a second time
    // when the test is repeated.
    static bool registered = [] {
        vekclass *c = class_new("ptest_rerestorer", (method)rerestorer_new, nullptr, sizeof(Rerestorer), nullptr, 0);
        class_addmethod(c, (method)rerestore, "aftersnapshotrestore", 0);
        class_register(gensym("box"), c);
        return true;
    }();
    ASSERT_TRUE(registered);
    Snapped s;
    s.set_value(10);
    s.send("snapshot");
    s.set_value(50);
    run_queue();
    EXPECT_EQ(object_attr_getlong(s.p, gensym("snapshotvalid")), 0);   // the snapshot no longer matches
    s.send("restore");
    EXPECT_EQ(s.value(), 10);
    EXPECT_EQ(object_attr_getlong(s.p, gensym("snapshotvalid")), 1);   // the list is valid again at once
    // Going back from 50 to 10 is itself a value change. Running the queue here makes sure that
    // work left over from it does not mark the list invalid again after the restore has made it
    // valid.
    run_queue();
    EXPECT_EQ(object_attr_getlong(s.p, gensym("snapshotvalid")), 1);

    // The second box's text names the class registered above, so the patcher holds a box that
    // answers each restore with another one. Building this patcher clears the snapshot folder,
    // which is why the first one is not restored again from here on.
    Snapped nested(document({param_box("obj-1", "number", named("vol")),
                             "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"ptest_rerestorer\", "
                             "\"patching_rect\": [10, 60, 80, 22]}}"}));
    nested.set_value(7);
    nested.send("snapshot");
    nested.set_value(9);
    PostCapture posts;
    nested.send("restore");
    EXPECT_EQ(nested.value(), 7);
    // Counted rather than just searched for: exactly one warning means that the inner restore was
    // refused once and did not start a chain. The value 7 shows that the outer restore still did
    // its work.
    long warnings = 0;
    for (const std::string &t : posts.texts())
        warnings += t.find("recursive snapshot restore - cancelled") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// A client that counts the "modified" notices of what it is attached to.
struct Watcher {
    object ob;
    long modified;
};
// Adds 1 when the notice is "modified" and 0 otherwise. The comparison works on pointers because
// gensym gives the same symbol for the same text.
void watcher_notify(Watcher *x, symbol *, symbol *msg, void *, void *) { x->modified += msg == gensym("modified"); }

TEST(Snapshots, ARestoreShowsAValueTheBoxAlreadyHolds)
{
    std::string doc = document({param_box("obj-1", "number", named("vol")),
                                "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"number\", "
                                "\"patching_rect\": [10, 60, 50, 22]}}"});
    const std::string nolines = "\"lines\": []";
    // Puts one cord from the first outlet of obj-1 to the first inlet of obj-2 in place of the
    // empty list. The text must match what document() writes: if it were not found, replace would
    // throw for a position past the end.
    doc.replace(doc.find(nolines), nolines.size(),
                "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]");
    Snapped s(doc);
    s.set_value(10);
    s.send("snapshot");
    atom zero = L(0);
    object *below = (object *)object_of(s.p, "obj-2");
    ASSERT_TRUE(below);
    // Setting obj-1 has already sent 10 down the cord. Putting 0 here first is what makes the 10
    // after the restore proof that the restore sent the value again.
    object_method_typed(below, gensym("set"), 1, &zero, nullptr);
    s.send("restore");   // the value is unchanged, and still goes down the cord
    EXPECT_EQ(value_of(below), 10);
    // a cord taken away and made again after restores that left the box alone
    outlet *out = outlet_nth(object_of(s.p, "obj-1"), 0);
    ASSERT_TRUE(out);
    // The receiving end is remembered so that the very same connection can be made again after it
    // was removed.
    void *into = outlet_nthconnection(out, 0);
    ASSERT_TRUE(into);
    ASSERT_EQ(outlet_rm(out, into), VEK_ERR_NONE);
    object_method_typed(below, gensym("set"), 1, &zero, nullptr);
    s.send("restore");
    s.send("restore");
    EXPECT_EQ(value_of(below), 0);
    ASSERT_EQ(outlet_add(out, into), VEK_ERR_NONE);
    // obj-1 has held 10 all along, and the two restores before this had no cord to serve. The
    // restore must notice the new cord and send again: obj-2 goes from 0 to 10.
    s.send("restore");
    EXPECT_EQ(value_of(below), 10);

    static vekclass *watcher = [] {
        vekclass *c = class_new("ptest_restorewatcher", nullptr, nullptr, sizeof(Watcher), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)watcher_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    Snapped alone;
    alone.set_value(4);
    alone.send("snapshot");
    alone.send("restore");
    EXPECT_EQ(alone.value(), 4);
    auto *w = (Watcher *)object_alloc(watcher);
    object *owner = (object *)object_of(alone.p, "obj-1");
    object_attach_byptr(w, owner);
    alone.send("restore");   // a client attached to the box hears the value set again
    // At least one notice is asked for, not an exact number, because setting a value may tell its
    // clients more than once.
    EXPECT_GE(w->modified, 1);
    EXPECT_EQ(alone.value(), 4);
    object_detach_byptr(w, owner);
    alone.send("restore");
    alone.send("restore");
    // The count so far is the mark to beat. Nothing resets it while the watcher is detached, so a
    // higher number at the end can come only from the restore after it was attached again.
    long heard = w->modified;
    object_attach_byptr(w, owner);   // attached again after restores that left the box alone
    alone.send("restore");
    EXPECT_GT(w->modified, heard);
    object_detach_byptr(w, owner);
    object_free(w);
}

// A restore that left a box alone sets its value again once the owner's
// "#B" no longer names its standard box (replaced, chucked, unlinked) or
// its marks were cleaned, however many restores came before; the box,
// still the owner's client, then hears the set as a redraw.
TEST(Snapshots, ARestoreSeesTheOwnersBoxAndMarksChangeBetweenRestores)
{
    Snapped s;
    s.set_value(10);
    s.send("snapshot");
    object *owner = (object *)object_of(s.p, "obj-1");
    void *found = nullptr;
    ASSERT_EQ(object_obex_lookup(owner, gensym("#B"), &found), VEK_ERR_NONE);
    auto *box = (_jbox *)found;
    // The object found under "#B" is used as a _jbox and its redraw flag is written below, so its
    // class is checked first and the test stops if it is another one.
    ASSERT_EQ(object_classname(box), gensym("stdbox"));
    // Any object that is not the owner's standard box will do here. The test frees it at the end,
    // by which time "#B" names the real box again.
    object *other = (object *)object_new(gensym("nobox"), gensym("linklist"));
    ASSERT_TRUE(other);
    auto give_box = [&] { object_obex_storeflags(owner, gensym("#B"), box, OBEX_STORE_REFERENCE); };
    struct step {
        const char *name;
        bool sets;   // the value set again, not left alone
        std::function<void()> run;
    };
    // The order counts, since each step starts from what the one before it left. A change that
    // forces a set is followed by one that puts the box back, where the value must be left alone
    // again. After the marks are cleaned, the restore sets the value and marks it anew, so the
    // last step needs no repair.
    const step steps[] = {
        {"nothing changed", false, [] {}},
        {"nothing again", false, [] {}},
        {"the box replaced", true, [&] { object_obex_storeflags(owner, gensym("#B"), other, OBEX_STORE_REFERENCE); }},
        {"the other still", true, [] {}},
        {"the box given back", false, give_box},
        {"the box chucked", true, [&] { object_obex_chuck(owner, gensym("#B")); }},
        {"given back again", false, give_box},
        {"the box unlinked", true, [&] { object_obex_unlinkbox(owner, box); }},
        {"given back once more", false, give_box},
        {"the marks cleaned", true, [&] { object_attr_cleanall(owner); }},
        {"marked by that set", false, [] {}},
    };
    // One restore comes before the table, so that "nothing changed" starts from the state a
    // restore leaves behind.
    s.send("restore");
    for (const step &st : steps) {
        st.run();
        // Cleared after the step has run and before the restore, so a redraw asked for by the
        // step's own change is not counted. A flag found set afterwards was raised by the restore.
        __atomic_store_n(&box->b_redrawpending, (char)0, __ATOMIC_RELAXED);
        s.send("restore");
        EXPECT_EQ(box->b_redrawpending != 0, st.sets) << st.name;
        EXPECT_EQ(s.value(), 10) << st.name;
    }
    object_free(other);
}

TEST(Snapshots, TheListIsSavedAndRestoredAtTheEndOfALoad)
{
    std::string text;
    {
        Snapped s;
        s.set_value(10);
        s.send("snapshot");
        s.set_value(50);
        // This text holds a snapshot of 10 from a box that now stands at 50. It is saved before
        // autosave is turned on, since an autosaving save would have replaced the 10.
        text = save(s.p);
        // autosave retakes the current snapshot on a save
        object_attr_setlong(s.p, gensym("autosave"), 1);
        s.set_value(20);
        std::string autosaved = save(s.p);
        // The struct's patcher is freed and replaced by hand, and the destructor later frees the
        // last one. The struct's list died with the first patcher, so the checks below ask
        // snapshotlist_of again.
        object_free(s.p);
        s.p = load(autosaved);
        EXPECT_EQ(s.value(), 20);
        object_free(s.p);
        s.p = load(text);
        ASSERT_NE(snapshotlist_of(s.p), nullptr);
        EXPECT_EQ(snapshotlist_count(snapshotlist_of(s.p)), 1);
        // The box stood at 50 when the text was saved, so 10 can come only from the saved
        // snapshot, applied after the box had its own turn at loading.
        EXPECT_EQ(s.value(), 10);   // restored after the load bangs
    }
    EXPECT_NE(text.find("\"snapshot\""), std::string::npos);

    // a patcher whose saved entry lacks a key loads without it, and says so
    PostCapture posts;
    std::string broken = document({param_box("obj-1", "number", named("vol"))});
    // The entry has a file type and a version but neither name nor type, both of which the reader
    // demands.
    add_to_patcher(broken, ", \"snapshot\": {\"filetype\": \"Q31Snapshot\", \"version\": 2}");
    _jpatcher *p = load(broken);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(snapshotlist_count(snapshotlist_of(p)), 0);
    bool said = false;
    for (const std::string &t : posts.texts())
        said |= t.find("lacks a key") != std::string::npos;
    EXPECT_TRUE(said);
    object_free(p);

    // an entry of a saved list that lacks a key is left out by its name, the others load
    std::string partial = document({param_box("obj-1", "number", named("vol"))});
    add_to_patcher(partial, ", \"snapshot\": {\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"l\", "
                            "\"type\": \"list\", \"snapshotlist\": {\"entries\": [{\"name\": \"broken\"}, "
                            "{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"whole\", \"type\": "
                            "\"patcher\", \"embed\": 1, \"snapshot\": {}}]}}");
    p = load(partial);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(snapshotlist_count(snapshotlist_of(p)), 1);
    // The capture still holds the complaint of the first load, so this search asks for the text
    // with the entry's name in it, which that load did not produce.
    said = false;
    for (const std::string &t : posts.texts())
        said |= t.find("(broken) lacks a key") != std::string::npos;
    EXPECT_TRUE(said);
    object_free(p);
}

TEST(Snapshots, TheReaderRefusesWhatIsNoSnapshot)
{
    // A higher minor version is still read, while another version is refused. So is an entry
    // without file type, name or type, and so is a version given as the text "2" instead of a
    // number.
    const struct {
        const char *json;
        bool read;
    } cases[] = {
        {"{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"minorversion\": 7, \"name\": \"a\", \"type\": \"patcher\"}",
         true},
        {"{\"filetype\": \"Q31Snapshot\", \"version\": 3, \"name\": \"a\", \"type\": \"patcher\"}", false},
        {"{\"version\": 2, \"name\": \"a\", \"type\": \"patcher\"}", false},
        {"{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"type\": \"patcher\"}", false},
        {"{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"a\"}", false},
        {"{\"filetype\": \"Q31Snapshot\", \"version\": \"2\", \"name\": \"a\", \"type\": \"patcher\"}", false},
    };
    for (const auto &c : cases) {
        _dictionary *d = dictionary_fromjson(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        t_snapshotreader *r = snapshotreader_from_dictionary(d);
        EXPECT_EQ(r != nullptr, c.read) << c.json;
        // A refusal is a null reader. A reader that was made is freed on its own and the
        // dictionary after it, so the reader does not take over the dictionary.
        if (r)
            object_free(r);
        object_free(d);
    }
    // an empty list fits any owner; a list never fits where lists are not allowed
    _dictionary *list = dictionary_fromjson("{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"l\", "
                                            "\"type\": \"list\", \"snapshotlist\": {\"entries\": []}}");
    t_snapshotreader *r = snapshotreader_from_dictionary(list);
    ASSERT_NE(r, nullptr);
    symbol *types[1] = {gensym("patcher")};
    // The two calls differ in the last argument alone, which says whether a list may pass: the
    // same empty list fits with 1 and not with 0.
    EXPECT_EQ(snapshotreader_fitstype(r, 1, types, 1), 1);
    EXPECT_EQ(snapshotreader_fitstype(r, 1, types, 0), 0);
    object_free(r);
    object_free(list);

    // random damage to a valid file's text never reads as something broken
    const std::string good = "{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"a\", \"type\": "
                             "\"patcher\", \"snapshot\": {\"valuedictionary\": {\"parameter_values\": {\"vol\": 3}}}}";
    // A fixed seed makes each run damage the text in the same way, so a failure can be repeated.
    unsigned seed = 7;
    vektest::TempFolder tmp;
    short dir = folder_id(tmp.root());
    for (int i = 0; i < 500; i++) {
        std::string text = good;
        for (int k = 0; k < 3; k++) {
            // The product wraps in unsigned arithmetic, which is well defined. Starting from 7,
            // the first seed is 3429651764, and the character taken from it is 52332 & 127 = 108,
            // an "l". Position and character come from the higher bits, since the low bits of such
            // a generator repeat quickly. The character may also be 0, which ends the text early
            // for dictionary_fromjson.
            seed = seed * 1103515245u + 12345u;
            size_t at = (seed >> 8) % text.size();
            text[at] = (char)((seed >> 16) & 0x7f);
        }
        // as a file, too
        tmp.file("f.veksnap", text);
        // Most of what is tested here is the rule for accepted input: damaged text may be refused
        // with a null reader, but a reader that does come back must have a name.
        if (t_snapshotreader *rf = snapshotreader_from_filename("f.veksnap", dir)) {
            EXPECT_NE(rf->name, nullptr);
            object_free(rf);
        }
        if (_dictionary *d = dictionary_fromjson(text.c_str())) {
            if (t_snapshotreader *rd = snapshotreader_from_dictionary(d)) {
                EXPECT_NE(snapshotreader_getname(rd), nullptr);
                // The payload is handed over to the caller, who frees it apart from the reader. It
                // stays null when there is none to give.
                _dictionary *payload = nullptr;
                snapshotreader_getpayload(rd, &payload);
                if (payload)
                    object_free(payload);
                object_free(rd);
            }
            object_free(d);
        }
    }
}

TEST(Snapshots, NewFilesTakeTheFirstFreeName)
{
    clear_folder();
    _datetime now;
    systime_datetime(&now);
    char date[32];
    // Month and day are padded to two digits, so month 3 and day 5 become 0305 and the text
    // matches the date part that snapshot_newname builds.
    std::snprintf(date, sizeof date, "%d%02d%02d", (int)now.year, (int)now.month, (int)now.day);
    vektest::TempFolder tmp;
    // Takes the first two names that would be tried, the plain one and the one with the date, so
    // that the first free name is the dated one with "_1".
    tmp.file("Snap.veksnap", "{}");
    tmp.file(std::string("Snap_") + date + ".veksnap", "{}");
    t_snapshotwriter *w = snapshotwriter_new(gensym("Snap"), gensym("p"), "patcher", "Undefined", 0, 0);
    snapshotwriter_addfileref(w, gensym(""), gensym(tmp.root().c_str()), -1);
    EXPECT_EQ(std::string(snapshot_newname(w)->name), std::string("Snap_") + date + "_1.veksnap");
    // a name with a dot stays as it is; one without gets the suffix
    snapshotwriter_addfileref(w, gensym("a.b"), gensym(""), -1);
    EXPECT_STREQ(w->filename->name, "a.b");
    snapshotwriter_addfileref(w, gensym("ab"), gensym(""), -1);
    EXPECT_STREQ(w->filename->name, "ab.veksnap");
    object_free(w);

    // the ids of two entries of one list file differ
    symbol *second = snapshot_createfileid("l.veksnap", folder_id(tmp.root()), gensym("p"), 1);
    symbol *third = snapshot_createfileid("l.veksnap", folder_id(tmp.root()), gensym("p"), 2);
    EXPECT_NE(second, third);
    EXPECT_EQ(std::strlen(third->name), 32u);
}

TEST(Snapshots, ExportAndImportThroughAnsweredDialogs)
{
    Snapped s;
    s.set_value(33);
    s.send("snapshot");
    vektest::TempFolder tmp;
    // One object answers both dialogs with the same name and folder, so the import opens what the
    // export wrote. It lives on this function's stack, so the interface is set back to null before
    // the test ends.
    AnsweringDialog dialog;
    dialog.name = "out.veksnap";
    dialog.place = folder_id(tmp.root());
    set_dialog_interface(&dialog);
    s.send("exportsnapshot", {L(0)});
    EXPECT_EQ(dialog.asked, 1);
    std::string exported = read_file(tmp.path("out.veksnap"));
    EXPECT_NE(exported.find("Q31Snapshot"), std::string::npos);
    PostCapture posts;
    // Index 7 does not exist in a list of one. The request ends with the posted text and opens no
    // dialog: the count is 1 before it and 2 after the import, which leaves no room for another.
    s.send("exportsnapshot", {L(7)});
    EXPECT_TRUE(posts.contains("No valid snapshot position given."));

    // The value is moved away from 33, so that the 33 read after the restore can come only from
    // the imported snapshot, which was appended at index 1.
    s.set_value(1);
    s.send("importsnapshot");   // the open dialog names the exported file
    set_dialog_interface(nullptr);
    EXPECT_EQ(dialog.asked, 2);
    ASSERT_EQ(snapshotlist_count(s.list), 2);
    s.send("restore", {L(1)});
    EXPECT_EQ(s.value(), 33);
    // With a path as argument no dialog is needed, and none is installed by now. A file that does
    // not exist leaves the list at two entries.
    s.send("importsnapshot", {S((tmp.root() + "/missing.veksnap").c_str())});
    EXPECT_EQ(snapshotlist_count(s.list), 2);
}

TEST(Snapshots, DocumentFileReferencesStayInTheSnapshotFolder)
{
    vektest::TempFolder tmp;
    std::string victim = tmp.file("victim.veksnap", "keep me");
    std::string other = tmp.file("notes.txt", "keep me too");
    // a saved list whose entries point outside the snapshot folder
    auto entry = [&](const char *file) {
        return std::string("{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"x\", \"origin\": \"p\", "
                           "\"type\": \"patcher\", \"embed\": 1, \"snapshot\": {}, \"fileref\": {\"name\": \"x\", "
                           "\"filename\": \"") +
               file + "\", \"filepath\": \"" + tmp.root() + "\", \"filepos\": -1, \"snapshotfileid\": \"" +
               snapshot_createfileid(file, folder_id(tmp.root()), gensym("p"), -1)->name + "\"}}";
    };
    std::string doc = document({param_box("obj-1", "number", named("vol"))});
    add_to_patcher(doc, ", \"snapshot\": {\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": "
                               "\"snapshotlist\", \"type\": \"list\", \"snapshotlist\": {\"current_snapshot\": -1, "
                               "\"entries\": [" + entry("victim.veksnap") + ", " + entry("notes.txt") + "]}}");
    Snapped s(doc);
    ASSERT_EQ(snapshotlist_count(s.list), 2);
    PostCapture posts;
    object_method(s.p, gensym("setembedsnapshot"), (void *)0, (void *)0);   // would write the file
    object_method(s.p, gensym("setsnapshotname"), (void *)0, gensym("y"));  // would rewrite it
    // The later index goes first, so that index 0 still means the same entry in the next call.
    s.send("deletesnapshot", {L(1)});
    s.send("deletesnapshot", {L(0)});
    EXPECT_EQ(snapshotlist_count(s.list), 0);
    // Both files must keep their exact text after the four requests. A file that had been
    // rewritten or deleted would read differently here, a deleted one as an empty string.
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_EQ(read_file(other), "keep me too");
    // A silent refusal is not enough: one and the same posted line has to say "refused" and name
    // the file.
    bool named_victim = false;
    for (const std::string &t : posts.texts())
        named_victim |= t.find("refused") != std::string::npos && t.find("victim.veksnap") != std::string::npos;
    EXPECT_TRUE(named_victim);
}

// A file database that answers one list file of three entries and tells its listener of changes.
struct Listener {
    object ob;
};
class FileDatabase : public interface_vekdb {
public:
    // Set and freed by the test; this class just hands it out. Notices sent from this object are
    // what the snapshot list hears as changes of the database.
    object *listener = nullptr;
    long searches = 0;
    std::string file, dir;
    long vekdb_addfile(const char *, long *) override { return 0; }
    long vekdb_addfolder(short) override { return 0; }
    void vekdb_enablenotifications(long) override {}
    void *vekdb_pathname_conform(const char *, char *) override { return nullptr; }
    long vekdb_removefile(const char *) override { return 0; }
    void vekdb_removefolder(short) override {}
    void vekdb_transaction_start() override {}
    void vekdb_transaction_end() override {}
    void vekdb_update_setready(long) override {}
    void vekdb_user_singleton_import(_atomarray *) override {}
    void vekdb_user_singleton_add(const char *) override {}
    void vekdb_user_singleton_remove(const char *) override {}
    long vekdb_user_singleton_exists(const char *) override { return 0; }
    void *vekdb_user_singleton_getall() override { return nullptr; }
    void *vekdb_getlistener() override { return listener; }
    // Ignores the query and answers with one result for the current file and dir, so a test
    // changes the answer by changing those two fields.
    long vekdb_search(_dictionary *result, const _dictionary *) override
    {
        searches++;
        // The list travels as a JSON text inside a JSON string, so its quotes are escaped twice:
        // the C++ source gives \" in the outer document, and parsing that leaves a plain quote for
        // whoever parses "_meta".
        std::string meta = "{\\\"snapshotlist\\\": [";
        for (int i = 0; i < 3; i++) {
            // The ids are made from file, folder, origin and index, so the three entries of one
            // file get three ids, and the ids change when file is changed.
            symbol *id = snapshot_createfileid(file.c_str(), folder_id(dir), gensym("p"), i);
            meta += std::string(i ? ", " : "") + "{\\\"snapshotfileid\\\": \\\"" + id->name +
                    "\\\", \\\"name\\\": \\\"e" + std::to_string(i) +
                    "\\\", \\\"origin\\\": \\\"p\\\", \\\"type\\\": \\\"patcher\\\"}";
        }
        meta += "]}";
        std::string json = "{\"results\": [{\"_filename\": \"" + file + "\", \"_path\": \"" + dir +
                           "\", \"_meta\": \"" + meta + "\"}]}";
        _dictionary *d = dictionary_fromjson(json.c_str());
        if (d) {
            // The result dictionary belongs to the caller, so it is filled in place and the parsed
            // one is freed here.
            dictionary_clone_to_existing(d, result);
            object_free(d);
        }
        return 0;
    }
};

TEST(Snapshots, UpkeepOfFileSnapshots)
{
    static vekclass *listener_class = [] {
        vekclass *c = class_new("ptest_dblistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    vektest::TempFolder tmp;
    tmp.file("l.veksnap", "{\"filetype\": \"Q31Snapshot\", \"version\": 2, \"name\": \"l\", \"type\": \"list\"}");
    FileDatabase db;
    db.listener = (object *)object_alloc(listener_class);
    db.file = "l.veksnap";
    db.dir = tmp.root();
    // The interface is a pointer to a local object. The inner block ends the patcher before the
    // interface is taken out and the listener freed, so the list does not outlive what it listens
    // to.
    set_vekdb_interface(&db);
    {
        Snapped s;
        // the first question rescans: a list file of three entries gives three snapshots
        long n = (long)(t_ptr_int)object_method(s.p, gensym("getnumsnapshots"));
        EXPECT_EQ(n, 3);
        ASSERT_EQ(snapshotlist_count(s.list), 3);
        EXPECT_STREQ(snapshot_getname(s.snap(2))->name, "e2");
        EXPECT_NE(snapshot_getfileid(s.snap(0)), snapshot_getfileid(s.snap(1)));
        // The rescans so far are the base for the next check, since the first question has already
        // caused at least one.
        long rescans = snapshotlist_rescans(s.list);

        // ten notices within a second give one rescan
        for (int i = 0; i < 10; i++)
            object_notify(db.listener, gensym("update"), nullptr);
        double now = 0;
        clock_getftime(&now);
        // The scheduler is told a time 1001 past now instead of being waited for, so the delayed
        // work that the notices set up falls due at once. Running the queue then lets what it
        // queued take place.
        double later = now + 1001;
        sched_takepoll(1, &later);
        run_queue();
        object_method(s.p, gensym("getnumsnapshots"));
        object_method(s.p, gensym("getnumsnapshots"));
        // Ten notices and two questions add exactly one rescan: the notices are gathered into one,
        // and the second question finds the list up to date.
        EXPECT_EQ(snapshotlist_rescans(s.list), rescans + 1);

        // the file gone: its snapshots leave the list at the next rescan
        unlink(tmp.path("l.veksnap").c_str());
        db.file = "gone.veksnap";
        snapshotlist_forceupdatefilesnapshots(s.list);
        EXPECT_EQ(snapshotlist_count(s.list), 3);   // the answer names a new file, the old ones are gone
        EXPECT_EQ(s.filename(0), "gone.veksnap");
    }
    set_vekdb_interface(nullptr);
    object_free(db.listener);
}

// A blank snapshot name is taken as no name, and a blank file name is
// refused by name: no file of the snapshot folder gets a blank name.
TEST(Snapshots, BlankNamesMakeNoBlankFile)
{
    Snapped s;
    PostCapture posts;
    for (const char *blank : {"   ", "\t", " \n "}) {
        // As the first argument the blank text is the file name. Writing is refused and the post
        // names the path, yet the snapshot itself is still added to the list.
        s.send("addsnapshot", {S(blank)});
        EXPECT_TRUE(posts.contains("snapshot: refused to write " + folder() + "/" + blank + ".veksnap", 1)) << blank;
        // Here the blank text comes third, as the snapshot's name, and the index 99 is past the
        // end, so the entry is appended. It gets a usable name and a file.
        s.send("addsnapshot", {S(""), L(99), S(blank)});
    }
    // Three blank texts with two messages each make six entries. Three of them were refused a
    // file, which leaves three files in the folder.
    ASSERT_EQ(snapshotlist_count(s.list), 6);
    for (long i = 0; i < 6; i++)
        EXPECT_FALSE(path_blankname(snapshot_getname(s.snap(i))->name)) << i;
    std::set<std::string> files = files_in(folder());
    EXPECT_EQ(files.size(), 3u);
    for (const std::string &f : files)
        EXPECT_FALSE(std::isspace((unsigned char)f[0])) << f;
}

TEST(Snapshots, SavingUnderNewNamesAndFreeingUnsaved)
{
    vektest::TempFolder tmp;
    short dir = folder_id(tmp.root());
    clear_folder();
    // The patcher is handled directly and not through Snapped, because freeing it in the middle of
    // the test is part of what is checked.
    _jpatcher *p = load(document({param_box("obj-1", "number", named("vol"))}));
    object_method(p, gensym("setname"), gensym("Untitled3"));
    t_snapshotlist *list = snapshotlist_of(p);
    object_method_typed(p, gensym("snapshot"), 0, nullptr, nullptr);
    ASSERT_EQ(snapshotlist_count(list), 1);
    std::set<std::string> untitled = files_in(folder());
    ASSERT_EQ(untitled.size(), 1u);
    // untitled saved as "a": its file stays and says "a"
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "a.vekpat", dir, 0), VEK_ERR_NONE);
    // The snapshot is fetched from its container after the save, so that the origin read here is
    // the one the save left behind.
    object *s = nullptr;
    dictionary_getdictionary(snapshotlist_container(list, 0), gensym("snapshot"), &s);
    EXPECT_STREQ(snapshot_getorigin((_dictionary *)s)->name, jpatcher_get_name(p)->name);
    EXPECT_EQ(files_in(folder()), untitled);
    // "a" saved as "b": a new file for "b", the one of "a" left alone
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "b.vekpat", dir, 0), VEK_ERR_NONE);
    EXPECT_EQ(files_in(folder()).size(), 2u);
    object_free(p);
    EXPECT_EQ(files_in(folder()).size(), 2u);   // a saved patcher deletes none

    clear_folder();
    // A second patcher goes through the same start but is never saved. Two snapshots give two
    // files, so the check after freeing shows that both are removed and not just the current
    // one's.
    _jpatcher *fresh = load(document({param_box("obj-1", "number", named("vol"))}));
    object_method(fresh, gensym("setname"), gensym("Untitled4"));
    object_method_typed(fresh, gensym("snapshot"), 0, nullptr, nullptr);
    object_method_typed(fresh, gensym("addsnapshot"), 0, nullptr, nullptr);
    EXPECT_EQ(files_in(folder()).size(), 2u);
    object_free(fresh);
    EXPECT_TRUE(files_in(folder()).empty());   // never saved: its files go with it
}

} // namespace

namespace {

// The value a snapshot holds for a long name: a number of the values, else
// the text of the atoms stored in its blob.
std::string held(_dictionary *snapshot, const char *name)
{
    // Walks from the snapshot through "snapshot" and "valuedictionary" to "parameter_values". Each
    // level that can be missing returns its own text in angle brackets, so a failed comparison
    // shows how far the walk came.
    object *inner = nullptr, *payload = nullptr, *values = nullptr, *blob = nullptr;
    dictionary_getdictionary(snapshot, gensym("snapshot"), &inner);
    if (inner)
        dictionary_getdictionary((_dictionary *)inner, gensym("valuedictionary"), &payload);
    if (!payload)
        return "<no payload>";
    dictionary_getdictionary((_dictionary *)payload, gensym("parameter_values"), &values);
    if (!values)
        return "<no values>";
    double v = 0;
    // A number is tried first, and the blob is looked at only when the name has none. The number
    // is turned into an atom so that text() formats it like the others, which gives "1" for a
    // stored 1.
    if (dictionary_getfloat((_dictionary *)values, gensym(name), &v) == VEK_ERR_NONE)
        return text({[&] {
            atom a;
            atom_setfloat(&a, v);
            return a;
        }()});
    dictionary_getdictionary((_dictionary *)values, gensym("blob"), &blob);
    long ac = 0;
    atom *av = nullptr;
    if (!blob || dictionary_getatoms((_dictionary *)blob, gensym(name), &ac, &av) != VEK_ERR_NONE)
        return "<none>";
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += " ";
        long n = 0;
        atom *inner = nullptr;
        // An atom of the blob may be a string object, an array object or a plain value. Strings
        // give their characters, an array the text of its own atoms, so an array of 1 and 2 reads
        // "1 2" and can be compared with what was sent.
        if (atomisstring(av + i))
            out += string_getptr((_string *)av[i].a_w.w_obj);
        else if (atomisatomarray(av + i) &&
                 atomarray_getatoms((_atomarray *)av[i].a_w.w_obj, &n, &inner) == VEK_ERR_NONE)
            out += text(std::vector<atom>(inner, inner + n));
        else
            out += text({av[i]});
    }
    return out;
}

} // namespace

// Each snapshot taken as the sidebar takes it (in the edit context) holds
// the value its parameter had then, for every type: one change between two
// snapshots.
TEST(Snapshots, EachSnapshotHoldsTheChangeBeforeIt)
{
    struct Case {
        const char *type;
        std::string box;
        std::vector<std::vector<atom>> values;   // sent in turn, a snapshot after each
        std::vector<std::string> held;
    };
    auto syms = [](const char *s) { return std::vector<atom>{S(s)}; };
    // The values sent to the enum and held for it are positions in the list x, y, z and not the
    // names: 1, 2, 0 are expected back as numbers.
    const std::string xyz = "\"parameter_type\": 2, \"parameter_enum\": [\"x\", \"y\", \"z\"]";
    // This box is written without any parameter members, so it loads as an ordinary object and
    // takes the branch below that makes it a parameter by hand.
    const std::string plain = "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"string\"}}";
    std::vector<Case> cases = {
        {"number", param_box("obj-1", "number", named("it")), {{L(1)}, {L(2)}, {L(3)}}, {"1", "2", "3"}},
        {"enum", param_box("obj-1", "number", named("it", xyz)), {{L(1)}, {L(2)}, {L(0)}}, {"1", "2", "0"}},
        {"stored number", param_box("obj-1", "number", named("it", "\"parameter_invisible\": 1")),
         {{L(1)}, {L(2)}, {L(3)}}, {"1", "2", "3"}},
        {"string", param_newobj("obj-1", "string", named("it")), {syms("a"), syms("b"), syms("c")}, {"a", "b", "c"}},
        {"string made a parameter later", plain, {syms("a"), syms("b"), syms("c")}, {"a", "b", "c"}},
        {"blob", param_newobj("obj-1", "array", named("it")), {{L(1), L(2)}, {L(3)}, {L(4), L(5)}},
         {"1 2", "3", "4 5"}},
        {"file", param_newobj("obj-1", "string", named("it", "\"parameter_type\": 4")),
         {syms("/one"), syms("/two"), syms("/three")}, {"/one", "/two", "/three"}},
    };
    for (Case &c : cases) {
        Snapped s(document({c.box}));
        void *o = object_of(s.p, "obj-1");
        ASSERT_NE(o, nullptr) << c.type;
        // The long name must be "it" here as well, because held() looks the values up under that
        // name.
        if (!param_of(s.p, "obj-1")) {   // parameter mode turned on in the patcher
            set(o, "parameter_enable", 1.0);
            set(object_attr_get(o, gensym("valueof")), "parameter_longname", {S("it")});
        }
        for (auto &v : c.values) {
            // A word is sent as the message itself with the remaining atoms as arguments, and
            // numbers as a "list". The flag counts as 0 or 1 to skip the first atom: {S("a")}
            // sends "a" with 0 atoms, {L(1), L(2)} sends "list" with 2.
            bool word = v[0].a_type == ATOM_SYM;
            typedmess(o, word ? atom_getsym(&v[0]) : gensym("list"), (long)v.size() - word, v.data() + word);
            eventcontext *ec = eventcontext_begin(SNAPSHOT_EDIT_CONTEXT_KIND, SNAPSHOT_EDIT_CONTEXT_VARIANT, 0, s.p);
            // The current count as index means the end of the list, so snapshot i is the one taken
            // after value i and can be compared with held[i].
            s.send("addsnapshot", {L(snapshotlist_count(s.list)), S("")});
            eventcontext_end(ec);
        }
        ASSERT_EQ(snapshotlist_count(s.list), (long)c.held.size()) << c.type;
        // Compared only after the last snapshot was taken, so a later change that leaked into an
        // earlier snapshot would show up too.
        for (size_t i = 0; i < c.held.size(); i++)
            EXPECT_EQ(held(s.snap((long)i), "it"), c.held[i]) << c.type << " snapshot " << i;
    }
}
