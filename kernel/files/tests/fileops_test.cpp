// File operations on real files: listings, creating, copying, moving,
// renaming, folders (with the deletion safety rules), temporary files and
// the temporary folder's lock files, type information, dates and safe
// writes.
#include "kernel/files/tests/filetest.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>

namespace {

using filetest::Tree;

// Runs file and folder operations on real files in a Tree and checks both the answer and what is
// on disk afterwards. A place is given as a numeric folder id and a name, and many refusals are
// checked for leaving existing files as they were. Listings go through an open, next item and
// close sequence, which the helper here collects into a vector; a folder that can't be opened
// gives an empty one. The temporary-folder tests need more than one running instance, so forked
// children play the others and report through their exit status.
std::vector<std::string> listing(short path, short flags = 0, std::vector<t_fourcc> *types = nullptr)
{
    std::vector<std::string> names;
    void *x = path_openfolder(path);
    if (!x)
        return names;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    // The same name buffer is filled again for each item, so the name is copied into the vector
    // before the next call.
    while (path_foldernextfile(x, &type, name, flags)) {
        names.push_back(name);
        if (types)
            types->push_back(type);
    }
    path_closefolder(x);
    return names;
}

TEST(FolderListing, SortedIgnoringCaseWithoutDsStore)
{
    Tree t;
    t.file("d/b.txt");
    t.file("d/A.txt");
    t.file("d/.DS_Store");
    // The .DS_Store file is left out by name and not because of its dot: .hidden is listed below.
    EXPECT_EQ(listing(t.id("d")), (std::vector<std::string>{"A.txt", "b.txt"}));
    t.file("d/.hidden");
    t.folder("d/pack.vko");
    t.folder("d/Sub");
    std::vector<t_fourcc> types;
    // This order shows that case is ignored. By byte value "Sub" would come before "b.txt" and
    // "pack.vko", since capitals have the lower codes.
    EXPECT_EQ(listing(t.id("d"), 0, &types),
              (std::vector<std::string>{".hidden", "A.txt", "b.txt", "pack.vko", "Sub"}));
    EXPECT_EQ(types[3], VEK_FOURCC('k', 'W', 'o', 'X'));   // listed as a package
    EXPECT_EQ(types[4], kTypeFolder);
    // The helper appends, so without this the old types would stay in front and index 3 would
    // still hold the package.
    types.clear();
    listing(t.id("d"), PATH_FOLDER_PACKAGES_AS_FOLDERS, &types);
    EXPECT_EQ(types[3], kTypeFolder);
    EXPECT_EQ(path_openfolder(-32000), nullptr);
    EXPECT_EQ(path_openfolder(5), nullptr);   // collective volumes are not listed
}

TEST(FolderListing, ManyBatchesKeepEveryItem)
{
    Tree t;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; i++) {
        char name[32];
        // Three digits with leading zeros make the order by name the same as the order by number,
        // so the expected list needs no sorting.
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        t.file(std::string("many/") + name);
        expected.push_back(name);
    }
    // Opened by the lower-level call, whose result is the folder state itself, to look at its
    // counters. It is released with the matching folderstate_free and not with path_closefolder.
    t_folderstate *x = (t_folderstate *)path_openfolder_flags(t.id("many"), 0);
    ASSERT_NE(x, nullptr);
    // That makes 103 visited entries for 100 listed ones: the folder and the two dot entries are
    // counted but must not reach the list.
    EXPECT_EQ(x->visited, 1 + 100 + 2);   // the folder itself, the items, "." and ".."
    EXPECT_EQ(x->list.size(), 100u);
    folderstate_free(x);
    EXPECT_EQ(listing(t.id("many")), expected);
}

TEST(FileOps, CreateOpenAndOverwrite)
{
    Tree t;
    short dir = t.id("d");
    _filestruct *f = nullptr;
    ASSERT_EQ(path_createsysfile("new.txt", dir, kTypeText, &f), 0);
    long n = 3;
    sysfile_write(f, &n, "abc");
    path_closesysfile(f);
    // A full name carries its own volume and folder, so the folder id is given as 0.
    ASSERT_EQ(path_createsysfile(("Linux:" + t.path("d/full.txt")).c_str(), 0, kTypeText, &f), 0); // a full name
    path_closesysfile(f);
    EXPECT_TRUE(t.exists("d/full.txt"));
    EXPECT_EQ(path_createsysfile("../escape.txt", dir, kTypeText, &f), -1);
    EXPECT_EQ(path_createsysfile("x", 3, kTypeText, &f), -1);
    // The variable still held the file closed above, so the failed calls must have cleared it. A
    // caller can't go on with an old handle by mistake.
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(t.exists("escape.txt"));

    // Longer than the new content on purpose: 18 characters replaced by "abc" must leave no old
    // tail behind.
    t.file("d/long.txt", "a much longer text");
    EXPECT_EQ(path_overwritefile("new.txt", dir, "long.txt", kTypeText), 0);
    EXPECT_EQ(t.read("d/long.txt"), "abc");
    EXPECT_EQ(t.read("d/new.txt"), "abc");   // the source stays
    // Source and target are the same file here. This has to be accepted, and emptying the target
    // before reading the source would lose the content.
    EXPECT_EQ(path_overwritefile("new.txt", dir, "new.txt", kTypeText), 0);
    EXPECT_EQ(path_overwritefile("made.txt", dir, "fresh.txt", kTypeText), -1);

    EXPECT_EQ(path_openresfile("new.txt", dir, nullptr, 1), -1);   // no resource forks here
    EXPECT_EQ(path_openressysfile("new.txt", dir, &f, 1), -1);
    EXPECT_EQ(path_createressysfile("r.txt", dir, kTypeText, &f), -1);
}

TEST(FileOps, CopyMoveRenameDelete)
{
    Tree t;
    t.file("a/one.txt", "1");
    t.file("a/two.txt", "2");
    t.file("b/one.txt", "old");
    short a = t.id("a"), b = t.id("b");
    EXPECT_EQ(path_copyfile(a, "one.txt", b, "one.txt"), 0);   // replaces the copy
    EXPECT_EQ(t.read("b/one.txt"), "1");
    EXPECT_EQ(path_copyfile(a, "one.txt", a, "one.txt"), 0);   // onto itself: nothing
    EXPECT_EQ(path_copyfile(a, "none.txt", b, "x.txt"), -1);

    // Unlike a copy, a move refuses a taken name. The source must then still be there, which the
    // successful move of the same file below depends on.
    EXPECT_EQ(path_movefile(a, "two.txt", b, "one.txt"), -1);  // never moves over a file
    EXPECT_EQ(t.read("b/one.txt"), "1");
    EXPECT_EQ(path_movefile(a, "two.txt", b, "two.txt"), 0);
    EXPECT_FALSE(t.exists("a/two.txt"));
    EXPECT_EQ(t.read("b/two.txt"), "2");

    // A plain POSIX rename would silently replace one.txt, so the taken name has to be refused and
    // both contents are checked afterwards.
    EXPECT_EQ(path_renamefile("two.txt", b, "one.txt"), -1);   // onto an existing name
    EXPECT_EQ(t.read("b/one.txt"), "1");
    EXPECT_EQ(t.read("b/two.txt"), "2");
    EXPECT_EQ(path_renamefile("two.txt", b, "three.txt"), 0);
    EXPECT_EQ(t.read("b/three.txt"), "2");
    // The new name must stay in the same folder; a rename is not a way to move a file elsewhere.
    EXPECT_EQ(path_renamefile("three.txt", b, "../three.txt"), -1);
    EXPECT_EQ(path_renamefile("x", 4, "y"), -1);

    t.folder("b/empty");
    t.file("b/full/x");
    EXPECT_EQ(path_deletefile("three.txt", b), 0);
    // The call takes an empty folder as well as a file, but never removes contents along with a
    // folder, as the next check shows.
    EXPECT_EQ(path_deletefile("empty", b), 0);
    EXPECT_EQ(path_deletefile("full", b), -1);   // only empty folders
    // Deleting a name that is already gone is an error, not a quiet success.
    EXPECT_EQ(path_deletefile("three.txt", b), -1);
    EXPECT_FALSE(t.exists("b/three.txt"));
}

TEST(FileOps, FoldersAreReplacedOnlyInsideTheirParent)
{
    Tree t;
    t.file("p/old/content.txt");
    t.file("outside/precious.txt");
    symlink(t.path("outside").c_str(), t.path("p/link").c_str());
    short p = t.id("p"), made = 0;
    ASSERT_EQ(path_createfolder(p, "old", &made), 0);   // reused as it is
    EXPECT_TRUE(t.exists("p/old/content.txt"));
    // This id has to be taken before the folder is replaced, because the loop below looks for it
    // in the search path.
    short sub = t.id("p/old/sub");
    // Adds the folder to the search path first, so that replacing it has entries to clean up.
    path_searchpath_add(made, 1);
    ASSERT_EQ(path_createnewfolder(p, "old", &made), 0);   // made anew, empty
    EXPECT_FALSE(t.exists("p/old/content.txt"));
    EXPECT_TRUE(t.exists("p/old"));
    // Walks the whole linked list. An entry left behind would make later searches use the id of a
    // folder that was deleted.
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
        EXPECT_NE(n->path, sub) << "a replaced folder's subfolders leave the search path";

    EXPECT_EQ(path_createnewfolder(p, "link", &made), -1);   // a link might lead outside
    EXPECT_TRUE(t.exists("outside/precious.txt"));
    // Replacing means deleting first, so a name that leads up to the parent must be refused before
    // anything is touched.
    EXPECT_EQ(path_createnewfolder(p, "..", &made), -1);
    t.file("p/file");
    // A file of that name is in the way, and it is not replaced by a folder.
    EXPECT_EQ(path_createfolder(p, "file", &made), -1);

    const filetest::Home &h = filetest::home();
    // Cuts the last part off the home's path, so that the home can be named as an ordinary
    // subfolder of its parent in the next call.
    std::string parent = h.home.substr(0, h.home.rfind('/'));
    EXPECT_EQ(path_createnewfolder(path_new_from_folder(parent.c_str()), "home", &made), -1);
    EXPECT_TRUE(t.exists("p")); // and the home is still there:
    struct stat st;
    EXPECT_EQ(stat(h.documents.c_str(), &st), 0);
    // The protection covers the lower-level deletion too, and not just the call that replaces
    // folders.
    EXPECT_EQ(cocoa_utils_path_deletefolder(path_new_from_folder(h.home.c_str()), "Documents"), -1);
}

TEST(FileOps, CopyingFolders)
{
    Tree t;
    t.file("src/a.txt", "a");
    t.file("src/skip.me", "s");
    t.file("src/deep/b.txt", "b");
    short src = t.id("src"), dst = t.id("dst"), made = 0;
    atom ex;
    atom_setsym(&ex, gensym("skip.me"));
    _atomarray *exclusions = atomarray_new(1, &ex);
    // The argument 1 after the name asks for subfolders as well; the "flat" copy below passes 0
    // and leaves out "deep". Names in the exclusion array are skipped.
    ASSERT_EQ(path_do_copyfolder(src, dst, "copy", 1, &made, 0, exclusions), 0);
    EXPECT_EQ(t.read("dst/copy/deep/b.txt"), "b");
    EXPECT_FALSE(t.exists("dst/copy/skip.me"));
    EXPECT_EQ(made, t.id("dst/copy"));
    EXPECT_EQ(path_do_copyfolder(src, dst, "copy", 1, &made, 0, nullptr), -1);   // never over a folder

    t.file("dst/copy/mine.txt", "m");
    // Merging is the call that may write into an existing folder. No exclusions are given, so
    // skip.me arrives now, and a file that only the target has must stay.
    ASSERT_EQ(path_mergefolder(src, dst, "copy", 1, &made), 0);
    EXPECT_EQ(t.read("dst/copy/skip.me"), "s");
    EXPECT_EQ(t.read("dst/copy/mine.txt"), "m");

    ASSERT_EQ(path_do_copyfolder(src, dst, "flat", 0, &made, 0, nullptr), 0);
    EXPECT_TRUE(t.exists("dst/flat/a.txt"));
    EXPECT_FALSE(t.exists("dst/flat/deep"));

    // The target would lie inside the source, so the copy could meet its own output and go on
    // without end. It is refused before the folder is made.
    EXPECT_EQ(path_do_copyfolder(src, src, "again", 1, &made, 0, nullptr), -1);   // into itself
    EXPECT_EQ(path_do_copyfolder(src, t.id("src/deep"), "again", 1, &made, 1, nullptr), -1);
    EXPECT_FALSE(t.exists("src/again"));

    // A move takes the source folder away once its content is in the new place, so both ends are
    // checked.
    ASSERT_EQ(path_movefolder(t.id("dst/flat"), src, "moved", &made), 0);
    EXPECT_TRUE(t.exists("src/moved/a.txt"));
    EXPECT_FALSE(t.exists("dst/flat"));
    // The array stays the caller's after the copy and is freed here.
    object_free(exclusions);
}

TEST(FileOps, WholeFoldersNeverFollowLinks)
{
    Tree t;
    t.file("outside/precious.txt", "p");
    t.file("src/sub/a.txt", "a");
    // An uncommon mode, so that finding it on the copy shows it was carried over and not just set
    // by default.
    ASSERT_EQ(chmod(t.path("src/sub").c_str(), 0750), 0);
    ASSERT_EQ(symlink(t.path("outside").c_str(), t.path("src/away").c_str()), 0);
    // A relative link. Copied as it is, it leads to the copy's own sub/a.txt and not back into the
    // source.
    ASSERT_EQ(symlink("sub/a.txt", t.path("src/near").c_str()), 0);
    short made = 0;
    ASSERT_EQ(cocoa_utils_path_copyfolder(t.id("src"), t.id("dst"), "copy", &made, nullptr, 0), 0);
    // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is never
    // offered.
    char link[256] = {};
    ASSERT_GT(readlink(t.path("dst/copy/away").c_str(), link, sizeof link - 1), 0);   // copied as a link
    EXPECT_EQ(std::string(link), t.path("outside"));
    EXPECT_EQ(t.read("dst/copy/near"), "a");
    struct stat st;
    ASSERT_EQ(stat(t.path("dst/copy/sub").c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    // Both trees hold a link to the outside folder, so a deletion that followed links would take
    // precious.txt with it.
    ASSERT_EQ(cocoa_utils_path_deletefolder(t.id("dst"), "copy"), 0);
    ASSERT_EQ(cocoa_utils_path_deletefolder(t.id(), "src"), 0);
    EXPECT_FALSE(t.exists("dst/copy"));
    EXPECT_FALSE(t.exists("src"));
    EXPECT_EQ(t.read("outside/precious.txt"), "p");   // what the links led to is untouched
    ASSERT_EQ(symlink(t.path("outside").c_str(), t.path("dst/alias").c_str()), 0);
    EXPECT_EQ(cocoa_utils_path_deletefolder(t.id("dst"), "alias"), -1);   // a link is no folder to delete
    EXPECT_TRUE(t.exists("outside/precious.txt"));
}

TEST(FileOps, TemporaryFiles)
{
    Tree t;
    t.file("s/song.vekpat", "{}");
    char name[VEK_FILENAME_MAX];
    short temp = 0, folder = 0;
    // The name is ten characters of a unique symbol followed by ".notes.txt": of the two leading
    // dots only one is kept.
    ASSERT_EQ(path_tempfilename("..notes.txt", name, &temp), 0);
    EXPECT_TRUE(symbol_is_unique(gensym(std::string(name, 10).c_str())));
    EXPECT_STREQ(name + 10, ".notes.txt");
    EXPECT_EQ(temp, path_tempfolder());
    ASSERT_EQ(path_copytotempfile(t.id("s"), "song.vekpat", &folder, name), 0);
    EXPECT_EQ(folder, temp);
    // Only the suffix of the source's name survives, so the copy keeps its type but can't collide
    // with another "song".
    EXPECT_STREQ(name + 10, ".vekpat");
    std::string copied = path_native(temp) + "/" + name;
    struct stat st;
    EXPECT_EQ(stat(copied.c_str(), &st), 0);
    // The copy fails because the source is missing, yet the folder still holds the temporary
    // folder's id afterwards.
    EXPECT_EQ(path_copytotempfile(t.id("s"), "none", &folder, name), -1);
    EXPECT_EQ(folder, temp);
    EXPECT_TRUE(path_tempfolder_lockheld());
    std::string folderpath = path_native(temp);
    EXPECT_EQ(folderpath.substr(folderpath.rfind('/') + 1), "temp64-files_tests");
    // Removes the files and also lets go of the lock, so other instances no longer see this one as
    // running.
    path_deletetempfiles();
    EXPECT_NE(stat(copied.c_str(), &st), 0);
    EXPECT_FALSE(path_tempfolder_lockheld());
}

// Runs fn in a child process that has not used its temporary folder yet;
// the child's exit status is fn's answer.
int in_instance(const std::function<int()> &fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        // A fork copies the parent's memory, including what it knows about its temporary folder.
        // Without the reset the child would reuse that instead of starting up as a new instance
        // does.
        path_tempfolder_reset_for_test();
        // Leaves at once, without the exit handlers and the buffered output inherited from the
        // parent, which would otherwise run or be written twice.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status; 99 is an answer that none of the functions
    // passed here gives.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(TempFolder, SharedWithARunningInstanceAndEmptiedWhenStale)
{
    std::string folder = path_native(path_tempfolder());   // this process holds its lock now
    ASSERT_FALSE(folder.empty());
    // The stream is a temporary object, so the file is written and closed at the end of this
    // statement, before the child is forked.
    std::ofstream(folder + "/keep.txt") << "k";
    // The parent still holds its lock, so the child must share the folder and leave keep.txt
    // alone.
    EXPECT_EQ(in_instance([&] {
                  struct stat st;
                  return path_tempfolder() != 0 && stat((folder + "/keep.txt").c_str(), &st) == 0 ? 0 : 1;
              }),
              0);
    path_deletetempfiles();   // this instance quits: its lock goes
    std::ofstream(folder + "/q31_lock_ABCDEF") << "";   // left by an instance that crashed
    // Nobody runs now, so the child has to empty the folder. A lock file without a living owner
    // must not count as an instance, and it goes too. The answer 2 means no folder at all, 1 that
    // something was left.
    EXPECT_EQ(in_instance([&] {
                  if (!path_tempfolder())
                      return 2;
                  struct stat st;
                  return stat((folder + "/keep.txt").c_str(), &st) != 0 &&
                                 stat((folder + "/q31_lock_ABCDEF").c_str(), &st) != 0
                             ? 0
                             : 1;
              }),
              0);
}

// A stale folder is emptied at the next start unless nothing is left in it
// but the collectives' empty "vkt", which is then kept as it is.
TEST(TempFolder, StaleLeftoversGoAndACleanFolderIsKept)
{
    namespace fs = std::filesystem;
    std::string folder = path_native(path_tempfolder());
    ASSERT_FALSE(folder.empty());
    struct row {
        const char *leftover; // made under the folder before the start; "" for none
        bool kept;            // the folder itself survives the start
    } rows[] = {{"", true}, {"vkt/", true}, {"vkt/x_coll_1/", false}, {"vkt/file", false}, {"other/", false},
                {"file", false}};
    for (const row &r : rows) {
        // Each row starts without this process's lock and with a folder built from nothing, so no
        // row sees the leftovers of another.
        path_deletetempfiles();
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string leftover = folder + "/" + r.leftover;
        // Makes everything up to the last slash: "vkt/file" gives the folder vkt, "vkt/x_coll_1/"
        // gives both folders, and the empty row just the folder itself.
        fs::create_directories(fs::path(leftover).parent_path());
        if (leftover.back() != '/' && *r.leftover)
            std::ofstream(leftover) << "x";
        // Has to be open before the fork, so that the child inherits it. Looking by path would
        // find a folder made again under the same name; the descriptor stays with the old one.
        int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY); // a deleted folder keeps no links
        ASSERT_GE(held, 0);
        EXPECT_EQ(in_instance([&] {
                      struct stat old, st;
                      if (!path_tempfolder() || fstat(held, &old) != 0)
                          return 2;
                      // Once the old folder is removed its link count is 0, even if a new one now
                      // has its name.
                      bool kept = old.st_nlink > 0;
                      // The first two rows have nothing to clear away; in the others the leftover
                      // must be gone.
                      bool gone = !*r.leftover || std::string(r.leftover) == "vkt/" ||
                                  stat(leftover.c_str(), &st) != 0;
                      return kept == r.kept && gone ? 0 : 1;
                  }),
                  0)
            << r.leftover;
        close(held);
    }
}

TEST(TempFolder, InstancesStartingTogetherNeverEmptyEachOthersFolder)
{
    std::string folder = path_native(path_tempfolder());
    // The parent lets go of its own lock, otherwise the children would find a running instance and
    // none of them would be tempted to empty the folder.
    path_deletetempfiles();
    // go: all start at once; wrote: each has made its folder and file;
    // check: every sibling has, so each looks for its file.
    int go[2], wrote[2], check[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(wrote), 0);
    ASSERT_EQ(pipe(check), 0);
    const int k_children = 6;
    std::vector<pid_t> children;
    for (int i = 0; i < k_children; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            // Each child keeps only the ends it uses. A writing end left open in a child would
            // keep its siblings from seeing the end of the pipe if the parent went away.
            close(go[1]);
            close(wrote[0]);
            close(check[1]);
            char c;
            // Blocks until the parent writes its six bytes, one for each child, so that the starts
            // overlap as much as possible.
            if (read(go[0], &c, 1) != 1)
                _exit(3);
            path_tempfolder_reset_for_test();
            if (!path_tempfolder())
                _exit(2);
            std::string mine = folder + "/child-" + std::to_string(getpid());
            std::ofstream(mine) << "x";
            // Reports its file and then waits. Looking at once would miss a sibling that starts
            // later and empties the folder.
            if (write(wrote[1], "w", 1) != 1 || read(check[0], &c, 1) != 1)
                _exit(3);
            struct stat st;
            // The exit status tells the cases apart: 1 if the file was lost, 2 if there was no
            // folder, 3 if a pipe failed.
            _exit(stat(mine.c_str(), &st) == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(go[0]);
    // As long as the parent held this end, the counting loop below would wait for ever if a child
    // died before writing.
    close(wrote[1]);
    ASSERT_EQ(write(go[1], std::string(k_children, 'g').data(), k_children), k_children);
    close(go[1]);
    int written = 0;
    char c;
    // Ends when all six have reported, or at the end of the pipe when the remaining children are
    // gone.
    while (written < k_children && read(wrote[0], &c, 1) == 1)
        written++;
    close(wrote[0]);
    EXPECT_EQ(written, k_children);
    // (its own end open, so the write never meets a pipe without readers)
    ASSERT_EQ(write(check[1], std::string(k_children, 'c').data(), k_children), k_children);
    close(check[1]);
    close(check[0]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(FileInfo, TypesFlagsDatesAndSizes)
{
    Tree t;
    t.file("i/a.txt", "12345");
    t.file("i/b.json", "{}");
    t.folder("i/sub");
    t.folder("i/p.vko");
    symlink(t.path("i/a.txt").c_str(), t.path("i/ln.txt").c_str());
    symlink(t.path("i/sub").c_str(), t.path("i/lnsub").c_str());
    symlink(t.path("i/gone.txt").c_str(), t.path("i/dangling.txt").c_str());
    short i = t.id("i");
    // A link to a file is flagged as an alias, and one to a folder as a folder. The dangling link
    // can only be typed by its name and still succeeds. A package carries both the folder and the
    // package flag.
    struct {
        const char *name;
        t_fourcc type;
        char flags;
    } cases[] = {
        {"a.txt", kTypeText, 0},
        {"b.json", kTypeJson, 0},
        {"sub", kTypeFolder, PATH_FILEINFO_FOLDER},
        {"p.vko", VEK_FOURCC('k', 'W', 'o', 'X'), PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE},
        {"ln.txt", kTypeText, PATH_FILEINFO_ALIAS},
        {"lnsub", kTypeFolder, PATH_FILEINFO_FOLDER},   // a link is answered as what it leads to
        {"dangling.txt", kTypeText, PATH_FILEINFO_ALIAS},
    };
    for (const auto &c : cases) {
        t_fileinfo info = {};
        ASSERT_EQ(path_fileinfo(c.name, i, &info), 0) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.flags, c.flags) << c.name;
        EXPECT_EQ(info.creator, 0u) << c.name;
    }
    t_fileinfo info = {};
    const t_fourcc onlytext[] = {kTypeText};
    // The file is JSON and only text is asked for: the call succeeds and the type is 0, so a
    // caller must look at the type as well as the answer.
    ASSERT_EQ(path_extendedfileinfo("b.json", i, &info, onlytext, 1, 1), 0);
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(path_fileinfo("none", i, &info), -1);
    t_fourcc type = 0;
    EXPECT_EQ(path_getvekfiletype("a.txt", i, &type), 0);
    EXPECT_EQ(type, kTypeText);
    // This call refuses the JSON file, while getfiletype just below answers the same file with its
    // type.
    EXPECT_NE(path_getvekfiletype("b.json", i, &type), 0);
    EXPECT_EQ(getfiletype("b.json", i, &type), 0);
    EXPECT_EQ(type, kTypeJson);
    EXPECT_EQ(path_setfileinfo("a.txt", i, &info), 0);
    EXPECT_EQ(path_setfileinfo("none", i, &info), -1);
    EXPECT_EQ(path_fileisresource("a.txt", i), 0);

    t_atom_ulong size = 0, date = 0, when = 3786825600ULL;   // 2024-01-01
    ASSERT_EQ(path_getfilesize("a.txt", i, &size), 0);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(path_getfilesize("ln.txt", i, &size), 0);
    EXPECT_EQ(size, 5u) << "the size of the file linked to";
    // Set and read back through the two calls, so a conversion that differs between them would
    // show.
    ASSERT_EQ(path_setfilemoddate("a.txt", i, when), 0);
    ASSERT_EQ(path_getfilemoddate("a.txt", i, &date), 0);
    EXPECT_EQ(date, when);
    ASSERT_EQ(path_getfilecreationdate("a.txt", i, &date), 0);
    EXPECT_GT(date, 0u);
    // A value other than 0, so the check below proves that a failed call clears the date.
    date = 7;
    EXPECT_EQ(path_getfilemoddate("none", i, &date), -1);
    EXPECT_EQ(date, 0u);
    ASSERT_EQ(path_getmoddate(i, &date), 0);
    EXPECT_GT(date, (t_atom_ulong)kEpoch1904);
}

TEST(SafeWrite, ReplacesWholeOrLeavesTheOldFile)
{
    Tree t;
    t.file("w/settings.txt", "old");
    short w = t.id("w");
    ASSERT_EQ(path_writefile_safely("settings.txt", w, "new text", 8), 0);
    EXPECT_EQ(t.read("w/settings.txt"), "new text");
    t.folder("w/adir");
    // The target is a folder, which a file can't replace. The failure comes after the new content
    // was written elsewhere, which is why the listing is checked next.
    EXPECT_EQ(path_writefile_safely("adir", w, "x", 1), -1);   // the rename fails: reported
    EXPECT_EQ(listing(w), (std::vector<std::string>{"adir", "settings.txt"}));   // no temporary left
    EXPECT_EQ(path_writefile_safely("../out.txt", w, "x", 1), -1);
    symlink(t.path("w/settings.txt").c_str(), t.path("w/link.txt").c_str());
    // Writing through a link has to change the file it leads to; replacing the name alone would
    // leave settings.txt with the old text.
    ASSERT_EQ(path_writefile_safely("link.txt", w, "via link", 8), 0);
    EXPECT_EQ(t.read("w/settings.txt"), "via link");
}

} // namespace
