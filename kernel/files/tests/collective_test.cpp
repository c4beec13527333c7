// Collectives: the bytes the writer produces, reading them back, refusing
// damaged files, volumes and lookups through the file layer, extraction,
// named data, transforms and merging back to disk.
#include "kernel/files/collective_internal.h"
#include "kernel/files/tests/filetest.h"
#include "tests/support/sched.h"

#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using filetest::Tree;

constexpr t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = VEK_FOURCC('J', 'S', 'O', 'N');

// Reads with stdio instead of the kernel's file layer, so the format tests compare the bytes on
// disk. A file that cannot be opened gives an empty string, the same result as an empty file.
std::string read_bytes(const std::string &native)
{
    std::string out;
    FILE *f = std::fopen(native.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// "wb" truncates first, so writing the same name again, as the damage cases do with bad.vkf,
// leaves nothing of the earlier contents behind.
void write_bytes(const std::string &native, const std::string &bytes)
{
    FILE *f = std::fopen(native.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The handle holds exactly the string's bytes with no NUL added, so readers must go by
// sysmem_handlesize. The caller owns the handle and frees it.
t_handle handle_of(const std::string &bytes)
{
    t_handle h = sysmem_newhandle((long)bytes.size());
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// The tests fill this by position, so the field order matters: name, data, type, flags, rsrctype,
// date. The defaults let {"a.txt", "old"} stand for a plain text entry without flags or date.
struct Entry {
    std::string name, data;
    t_fourcc type = kText;
    long flags = 0;
    t_fourcc rsrctype = 0;
    t_uint32 date = 0;
};

// Writes a collective of the entries into the folder; true on success.
bool write_collective(short folder, const char *name, const std::vector<Entry> &entries)
{
    t_xpcoll *x = nullptr;
    if (xpcoll_beginwrite(name, folder, &x) != 0)
        return false;
    bool ok = true;
    for (const Entry &e : entries) {
        t_handle h = handle_of(e.data);
        // The call stands before "&& ok" on purpose: with ok first, one refused entry would keep
        // the later ones from being added at all.
        ok = xpcoll_addhandle(x, h, e.name.c_str(), e.type, e.rsrctype, 0, e.flags, e.date) && ok;
        // Freed straight after the add, so the writer has to finish in xpcoll_endwrite without the
        // caller's handle.
        sysmem_freehandle(h);
    }
    // Run even when an add has failed, because finishing the write is also where a refused entry
    // makes the whole collective fail. Ending does not release the writer; that takes the
    // xpcoll_free below.
    ok = xpcoll_endwrite(x) == 0 && ok;
    xpcoll_free(x);
    return ok;
}

// An open collective, held by one reference and let go at the end.
struct Opened {
    t_xpcoll *x;
    // A null collective is accepted, so a test can wrap the result of xpcoll_open directly and
    // check x afterwards. Do not copy an Opened: the implicit copy takes no reference, yet its
    // destructor would drop one.
    explicit Opened(t_xpcoll *c) : x(c)
    {
        if (x)
            xpcoll_reference(x);
    }
    ~Opened()
    {
        if (x)
            xpcoll_dereference(x);
    }
    short vol() const { return xpcoll_getvol(x); }
};

std::string entry_text(short vol, const char *name)
{
    _filestruct *f = nullptr;
    if (path_opensysfile(name, vol, &f, PATH_READ_PERM) != 0 || !f)
        return "<none>";
    t_handle h = nullptr;
    sysfile_readtohandle(f, &h);
    // The length comes from the handle's size, so NUL bytes inside an entry survive.
    std::string out = h ? std::string(*h, (size_t)sysmem_handlesize(h)) : "";
    sysmem_freehandle(h);
    sysfile_close(f);
    return out;
}

// Both the kind and the text must match on the same line. The default looks among errors, so
// ordinary posts need POST_KIND_POST passed explicitly.
bool posted_containing(const PostCapture &posts, const std::string &part, long kind = POST_KIND_ERROR)
{
    for (const auto &l : posts.lines())
        if (l.kind == kind && l.text.find(part) != std::string::npos)
            return true;
    return false;
}

// High byte first, as the file stores its numbers: be32(16) is 00 00 00 10. The brace list builds
// the string from four chars, so zero bytes are kept and do not end it.
std::string be32(t_uint32 v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }
// A chunk's size counts its own tag and size field, hence the + 8: chunk("sz32", be32(5)) has a
// 4-byte body and says 12. Chunks nest, so an inner chunk's full length becomes part of the outer
// size.
std::string chunk(const char *tag, const std::string &body) { return tag + be32((t_uint32)body.size() + 8) + body; }

TEST(CollectiveFormat, EmptyCollectiveIsTwentyFourExactBytes)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "empty.vkf", {}));
    const unsigned char expected[] = {0x76, 0x6B, 0x40, 0x63, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x10, 0x64, 0x6C, 0x73, 0x74, 0x00, 0x00, 0x00, 0x08};
    // The length is passed explicitly because the bytes contain zeros; a string built from the
    // pointer alone would stop at the first one.
    EXPECT_EQ(read_bytes(t.path("empty.vkf")), std::string((const char *)expected, sizeof expected));
    t_fourcc type = 0;
    EXPECT_EQ(getfiletype("empty.vkf", t.id(), &type), 0);
    EXPECT_EQ(type, VEK_FOURCC('v', 'k', '@', 'c'));
}

TEST(CollectiveFormat, DirectoryFieldsAreLaidOutByteForByte)
{
    Tree t;
    // The date is above 2147483647, so it comes out right only if it is handled as unsigned 32
    // bits all the way.
    ASSERT_TRUE(write_collective(t.id(), "c.vkf", {{"abc", "hello", kText, 0x11, 0, 3000000000u}}));
    // The explicit length 4 makes the name's closing NUL part of the field. The order of the
    // chunks counts as well, since the whole file is compared as one string.
    std::string fields = chunk("type", be32(kText)) + chunk("fnam", std::string("abc\0", 4)) +
                         chunk("sz32", be32(5)) + chunk("of32", be32(16)) + chunk("vers", be32(0)) +
                         chunk("flag", be32(0x11)) + chunk("mdat", be32(3000000000u));
    // The header takes 16 bytes and "hello" 5, so the directory starts at 16 + 5 = 21, the number
    // in the header's last word.
    std::string expected = "vk@c" + be32(16) + be32(0) + be32(21) + "hello" + chunk("dlst", chunk("dire", fields));
    EXPECT_EQ(read_bytes(t.path("c.vkf")), expected);

    // A name is stored with its NUL, padded to a multiple of 4, plus the 8 bytes of tag and size.
    // "abc" needs 4 and gives 12; "abcd" needs 5, padded to 8, and gives 16; "abcdefgh" needs 9,
    // padded to 12, and gives 20.
    struct Case {
        const char *name;
        t_uint32 fnamsize;
    } cases[] = {{"abc", 12}, {"abcd", 16}, {"abcdefg", 16}, {"abcdefgh", 20}};
    for (const Case &c : cases) {
        ASSERT_TRUE(write_collective(t.id(), "n.vkf", {{c.name, ""}}));
        std::string bytes = read_bytes(t.path("n.vkf"));
        size_t at = bytes.find("fnam");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(bytes.substr(at + 4, 4), be32(c.fnamsize)) << c.name;
    }
}

TEST(CollectiveFormat, WrittenCollectiveReadsBackEveryField)
{
    Tree t;
    std::vector<Entry> entries = {
        {"Main.vekpat", "{\"patcher\":{}}", kJson, XPCENTRY_FLAG_MAIN, 0, 3700000000u},
        {"notes.txt", "some notes", kText, XPCENTRY_FLAG_LOWPRIORITY, 0, 12},
        {"icon", "RSRC", VEK_FOURCC('r', 's', 'r', 'c'), 0, VEK_FOURCC('i', 'c', 'n', 's'), 0},
        {"empty.txt", "", kText, 0, 0, 0},
    };
    ASSERT_TRUE(write_collective(t.id(), "all.vkf", entries));
    Opened c(xpcoll_open("all.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    ASSERT_TRUE(c.x);
    ASSERT_EQ(xpcoll_entrycount(c.x), 4);
    // Data starts right after the 16-byte header and entries follow each other without gaps. Here
    // the offsets are 16, 30, 40 and 44; the empty last entry still gets an offset, the end of the
    // data.
    t_uint32 offset = 16;
    for (long i = 0; i < 4; i++) {
        t_xpcentry *e = xpcoll_entryat(c.x, i);
        const Entry &w = entries[(size_t)i];
        EXPECT_STREQ(e->filename->name, w.name.c_str());
        EXPECT_EQ(e->type, w.type);
        EXPECT_EQ(e->size, w.data.size());
        EXPECT_EQ(e->offset, offset);
        EXPECT_EQ(e->moddate, w.date);
        // The caller never passes the resource flag; it is expected on its own whenever an entry
        // has a nonzero rsrctype.
        EXPECT_EQ(e->flags, w.flags | (w.rsrctype ? XPCENTRY_FLAG_RESOURCE : 0));
        EXPECT_EQ(e->rsrctype, w.rsrctype);
        offset += (t_uint32)w.data.size();
    }
    EXPECT_EQ(entry_text(c.vol(), "main.vekpat"), entries[0].data);   // names match in any case
    EXPECT_EQ(entry_text(c.vol(), "notes.txt"), "some notes");
    EXPECT_EQ(entry_text(c.vol(), "empty.txt"), "");
    EXPECT_EQ(entry_text(c.vol(), "icon"), "<none>");                  // resource entries have no name
    EXPECT_EQ(xpcoll_getnamedentry(c.x, gensym("icon")), nullptr);
    _filestruct *main = nullptr;
    ASSERT_EQ(xpcoll_openfile(nullptr, c.vol(), &main, PATH_READ_PERM), 0);   // no name: the main document
    sysfile_close(main);
}

TEST(CollectiveFormat, AddFileHandleSpoolsTheFileAndRefusesMoreThanFourGigabytes)
{
    Tree t;
    t.file("src.txt", "spooled bytes");
    std::string sparse = t.path("huge.bin");
    // ftruncate gives the file its length without writing the bytes, so a file of nearly 4 GiB
    // takes almost no time to make.
    int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0x100000000LL - 16), 0);   // just past what the 32-bit offsets reach
    close(fd);

    t_xpcoll *x = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("spool.vkf", t.id(), &x), 0);
    _filestruct *src = nullptr, *huge = nullptr;
    ASSERT_EQ(path_opensysfile("src.txt", t.id(), &src, PATH_READ_PERM), 0);
    EXPECT_TRUE(xpcoll_addfilehandle(x, "src.txt", src, kText, 5, 0));
    sysfile_close(src);
    ASSERT_EQ(path_opensysfile("huge.bin", t.id(), &huge, PATH_READ_PERM), 0);
    PostCapture posts;
    // The spool already holds 16 header bytes and the 13 bytes of src.txt. Adding 4294967280 more
    // ends at 4294967309, beyond the 4294967296 that 32 bits can count.
    EXPECT_EQ(xpcoll_addfilehandle(x, "huge.bin", huge, kText, 0, 0), nullptr);
    sysfile_close(huge);
    EXPECT_TRUE(posted_containing(posts, "spool.vkf: a collective cannot hold more than 4 GiB"));
    EXPECT_NE(xpcoll_endwrite(x), 0);   // a refused entry fails the whole collective
    xpcoll_free(x);
    EXPECT_FALSE(t.exists("spool.vkf"));

    // a failed rewrite keeps the collective that was there
    ASSERT_TRUE(write_collective(t.id(), "keep.vkf", {{"a.txt", "old"}}));
    std::string before = read_bytes(t.path("keep.vkf"));
    ASSERT_EQ(xpcoll_beginwrite("keep.vkf", t.id(), &x), 0);
    ASSERT_EQ(path_opensysfile("huge.bin", t.id(), &huge, PATH_READ_PERM), 0);
    // This time it is the first entry, so its end is 16 + 4294967280 = 4294967296 exactly, one
    // more than a 32-bit offset can hold. The boundary itself is refused too.
    xpcoll_addfilehandle(x, "huge.bin", huge, kText, 0, 0);
    sysfile_close(huge);
    xpcoll_endwrite(x);
    xpcoll_free(x);
    // Holds only if beginning a write and adding to it leave the existing file alone, and it is
    // replaced no earlier than a successful xpcoll_endwrite.
    EXPECT_EQ(read_bytes(t.path("keep.vkf")), before);
}

TEST(CollectiveFormat, DamagedFilesAreRefused)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "good.vkf", {{"abc", "data"}}));
    const std::string good = read_bytes(t.path("good.vkf"));
    const size_t dir = 20;   // the directory follows the 4 data bytes
    ASSERT_EQ(good.substr(dir, 4), "dlst");
    // Each case breaks one number in a copy of the good file. Byte 12 is the header's directory
    // offset; from dir, +4 is the size of 'dlst', +12 the size of 'dire' and +20 the size of
    // 'type', the first field. A change to the chunk order moves these positions.
    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"directory offset past the end", [](std::string &b) { b.replace(12, 4, be32(9999)); }},
        {"directory offset at the data", [](std::string &b) { b.replace(12, 4, be32(16)); }},
        {"directory size below 8", [&](std::string &b) { b.replace(dir + 4, 4, be32(4)); }},
        {"directory longer than the file", [&](std::string &b) { b.replace(dir + 4, 4, be32(5000)); }},
        {"entry longer than the directory", [&](std::string &b) { b.replace(dir + 12, 4, be32(4000)); }},
        {"field size below 8", [&](std::string &b) { b.replace(dir + 20, 4, be32(3)); }},
        {"integer field without its value", [&](std::string &b) {
             b.replace(dir + 20, 4, be32(8));   // 'type' holds nothing, its value reads as the next chunk
         }},
        {"name without its NUL", [&](std::string &b) {
             // The NUL lies 4 bytes of tag, 4 of size and 3 of "abc" after the start of the chunk,
             // so at + 11. Overwriting it leaves the name running to the end of its field with no
             // terminator.
             size_t at = b.find("fnam");
             b[at + 11] = 'x';
         }},
        {"header cut short", [](std::string &b) { b.resize(12); }},
    };
    for (const Case &c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        write_bytes(t.path("bad.vkf"), bytes);
        PostCapture posts;
        t_xpcoll *x = xpcoll_open("bad.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
        EXPECT_EQ(x, nullptr) << c.what;
        // Returning null is not enough: the refusal must also post an error that names the file.
        EXPECT_TRUE(posted_containing(posts, "bad.vkf: error ")) << c.what;
        if (x)
            xpcoll_free(x);
    }
    // the same damage to memory collectives (device documents) is refused too
    std::string bytes = good;
    bytes.replace(dir + 12, 4, be32(4000));
    t_handle h = handle_of(bytes);
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &f), 0);
    EXPECT_EQ(xpcoll_opensysfile("mem", VEK_FOURCC('v', 'k', '@', 'c'), f, 0, 0, nullptr), nullptr);
    sysfile_close(f);   // left open for its owner
}

TEST(CollectiveFormat, DebugSwitchTracesTheDirectory)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "d.vkf", {{"x.txt", "1"}}));
    PostCapture posts;
    // The switch is global, so it is turned off again right after the open and before the first
    // ASSERT, which could leave the test early with tracing still on.
    xpcoll_setdebug(1);
    Opened c(xpcoll_open("d.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    xpcoll_setdebug(0);
    ASSERT_TRUE(c.x);
    // One data byte after the 16-byte header puts the directory at offset 17.
    EXPECT_TRUE(posted_containing(posts, "(d.vkf) reading directory: starts at offset 17", POST_KIND_POST));
    EXPECT_TRUE(posts.contains("--- chunk type dire:\n"));
    EXPECT_TRUE(posts.contains("  filename: x.txt\n"));
    EXPECT_TRUE(posts.contains("  file mod date is zero\n"));
    posts.clear();
    Opened quiet(xpcoll_open("d.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    EXPECT_TRUE(posts.lines().empty());
}

TEST(CollectiveVolume, VolumesCountUpAndStopAtTheLastId)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "v.vkf", {{"only.txt", "v"}}));
    Opened a(xpcoll_open("v.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    ASSERT_TRUE(a.x);
    EXPECT_GE(a.vol(), 10);
    ASSERT_TRUE(write_collective(t.id(), "w.vkf", {}));   // writing takes no volume id
    Opened b(xpcoll_open("v.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    // Opening the same file again makes a second collective with its own id; it does not share the
    // first one.
    EXPECT_EQ(b.vol(), a.vol() + 1);
    EXPECT_EQ(xpcoll_fromvolid(b.vol()), b.x);
    char name[VEK_FILENAME_MAX];
    EXPECT_EQ(xpcoll_voltoname(b.vol(), name), 0);
    EXPECT_STREQ(name, "v.vkf");

    // The counter is shared by the whole program and must be put back, or later tests could open
    // nothing. The checks up to that point are EXPECTs, since a failing ASSERT would return before
    // the restore.
    long saved = xpcoll_nextvolume_for_test();
    xpcoll_setnextvolume_for_test(XPCOLL_MAX_VOLUME);
    Opened last(xpcoll_open("v.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    // The last id is itself still given out; only the open after it fails. 32767 is also the
    // largest value a short can hold, and volume ids travel as shorts.
    EXPECT_EQ(last.vol(), XPCOLL_MAX_VOLUME);
    PostCapture posts;
    EXPECT_EQ(xpcoll_open("v.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr), nullptr);
    EXPECT_TRUE(posted_containing(posts, "volume ids end at 32767"));
    xpcoll_setnextvolume_for_test(saved);
}

TEST(CollectiveVolume, LookupsFindEntriesAndLowPriorityEntriesOnlyLast)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "l.vkf",
                                 {{"Shared.txt", "from the collective", kText, XPCENTRY_FLAG_LOWPRIORITY},
                                  {"collonly.txt", "only here"}}));
    Opened c(xpcoll_open("l.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    ASSERT_TRUE(c.x);

    // The lookup takes a writable buffer, so it is filled anew before each call and no check
    // depends on what an earlier one left in it.
    char name[VEK_PATH_MAX] = "collonly.txt";
    short path = 0;
    t_fourcc type = 0;
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, c.vol());
    EXPECT_EQ(type, kText);
    EXPECT_EQ(path_exists(c.vol(), "collonly.txt"), 1);

    std::strcpy(name, "shared.txt");   // a low-priority entry answers when nothing else has it
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, c.vol());
    t.file("disk/shared.txt", "from disk");
    // Making the folder the default brings it into the search. It is reset below because the
    // default path is global and would change lookups in later tests.
    path_setdefault(t.id("disk"), 0);
    std::strcpy(name, "shared.txt");   // ... and loses to a file anywhere else
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, t.id("disk"));
    path_setdefault(0, 0);

    const t_fourcc json[] = {kJson};
    // The entry is there by name, but its type is TEXT, and a type list without TEXT must make the
    // search fail.
    EXPECT_NE(xpcoll_filesearch("collonly.txt", c.vol(), &path, &type, json, 1, nullptr), 0);
    std::strcpy(name, "collonly.txt");
    EXPECT_EQ(locatefile_extended_flags(name, &path, &type, nullptr, 0, LOCATEFILE_SKIP_COLLECTIVES), 1);
}

TEST(CollectiveVolume, ExtractedEntriesAnswerFromTheTemporaryFolderAndUnsafeNamesAreRefused)
{
    Tree t;
    PostCapture posts;
    ASSERT_TRUE(write_collective(t.id(), "x.vkf",
                                 {{"asset.txt", "extracted", kText, XPCENTRY_FLAG_EXTRACT},
                                  {"../escape.txt", "no", kText, XPCENTRY_FLAG_EXTRACT},
                                  {"sub/inner.txt", "no", kText, XPCENTRY_FLAG_EXTRACT}}));
    Opened c(xpcoll_open("x.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    ASSERT_TRUE(c.x);
    short temp = xpcoll_gettemppath_forinstance(c.x);
    // Folder ids such as this one are negative while collective volumes start at 10, so the sign
    // shows that a real folder was returned.
    ASSERT_LT(temp, 0);
    std::string folder = filetest::pathname(temp);
    short path = 0;
    t_fourcc type = 0;
    ASSERT_EQ(xpcoll_filesearch("asset.txt", c.vol(), &path, &type, nullptr, 0, nullptr), 0);
    EXPECT_EQ(path, temp);   // from the cache, as a folder
    EXPECT_EQ(entry_text(c.vol(), "asset.txt"), "extracted");
    for (const char *bad : {"../escape.txt", "sub/inner.txt"})
        EXPECT_TRUE(posted_containing(posts, std::string("\"") + bad + "\" could leave its folder")) << bad;
    char parent[VEK_FILENAME_MAX];
    short up = 0;
    // "../escape.txt" would have landed one level above the temporary folder, so that parent is
    // looked up and checked.
    ASSERT_EQ(path_getname(temp, parent, &up), 0);
    EXPECT_EQ(path_exists(up, "escape.txt"), 0);
    EXPECT_EQ(path_exists(temp, "sub"), 0);
    short top = 0;   // the collectives' own folder, made at first use, in the temporary folder
    ASSERT_EQ(path_getname(up, parent, &top), 0);
    EXPECT_STREQ(parent, "vkt");
    EXPECT_EQ(top, path_tempfolder());
}

TEST(CollectiveVolume, EntryFilesHoldTheCollectiveUntilClosed)
{
    Tree t;
    ASSERT_TRUE(write_collective(t.id(), "r.vkf", {{"a.txt", "alpha"}}));
    // Deliberately not wrapped in Opened: the test holds no reference, so the open entry file is
    // the only thing keeping the collective alive. The volume id is saved because x may not be
    // used after the close.
    t_xpcoll *x = xpcoll_open("r.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
    ASSERT_TRUE(x);
    short vol = xpcoll_getvol(x);
    _filestruct *f = nullptr;
    ASSERT_EQ(path_opensysfile("a.txt", vol, &f, PATH_READ_PERM), 0);
    char buf[8] = {};
    // Three bytes from position 2 of "alpha" are "pha". The zeroed 8-byte buffer supplies the NUL
    // that the string comparison needs.
    long n = 3;
    ASSERT_EQ(sysfile_setpos(f, SYSFILE_FROMSTART, 2), 0);
    ASSERT_EQ(sysfile_read(f, &n, buf), 0);
    EXPECT_STREQ(buf, "pha");   // the window starts at the entry
    EXPECT_EQ(xpcoll_fromvolid(vol), x);
    sysfile_close(f);   // the last reference: the collective goes
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

// XOR with a constant undoes itself, so the same function serves for both directions: 'p' is 0x70,
// becomes 0x2A, and turns back into 0x70. It allocates the result handle and returns 0 for
// success.
long xor_transform(const char *data, long size, t_handle *out)
{
    *out = sysmem_newhandle(size);
    for (long i = 0; i < size; i++)
        (**out)[i] = (char)(data[i] ^ 0x5A);
    return 0;
}

TEST(CollectiveVolume, TransformedEntriesReadBackAndWithoutTheirTransformCannotOpen)
{
    Tree t;
    const t_fourcc kSecret = VEK_FOURCC('s', 'e', 'c', 'r');
    xpcoll_registertransform(kSecret, "xor", xor_transform, xor_transform);
    ASSERT_TRUE(write_collective(t.id(), "s.vkf", {{"s.dat", "plain text", kSecret}}));
    EXPECT_EQ(read_bytes(t.path("s.vkf")).find("plain text"), std::string::npos);
    EXPECT_NE(read_bytes(t.path("s.vkf")).find("dcpt"), std::string::npos);
    Opened c(xpcoll_open("s.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    EXPECT_EQ(entry_text(c.vol(), "s.dat"), "plain text");
    // Registering nulls removes the transform. The collective is already open and the entry was
    // read once, yet the next read must fail, so decoding happens at each opening of an entry.
    xpcoll_registertransform(kSecret, nullptr, nullptr, nullptr);
    PostCapture posts;
    EXPECT_EQ(entry_text(c.vol(), "s.dat"), "<none>");
    EXPECT_TRUE(posts.contains("Unable to open entry s.dat", POST_KIND_ERROR));
}

TEST(CollectiveVolume, NamedDataIsFoundByNameAndSingleEntry)
{
    t_handle data = handle_of("named bytes");
    t_xpcoll *x = xpcoll_fromnameddata(data, 1, "Named.txt");
    // Freed before anything is read, so the text compared below can only come from bytes the
    // collective keeps for itself.
    sysmem_freehandle(data);
    ASSERT_TRUE(x);
    // With null data the call only looks up. The name was given as "Named.txt", so the match
    // ignores case, and an unknown name gives null without making a collective.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "named.txt"), x);
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "other.txt"), nullptr);
    EXPECT_EQ(xpcoll_entrycount(x), 1);
    EXPECT_EQ(xpcoll_entryat(x, 0)->type, kText);
    EXPECT_EQ(entry_text(xpcoll_getvol(x), "named.txt"), "named bytes");
    xpcoll_free(x);
}

class NamedData : public schedtest::SchedFixture {};

// Times are in milliseconds. The release at 0 would free at 60000, so at 59000 the collective is
// still there. The reference taken then carries it past 61000; the release at 61000 starts a full
// new minute, over at 121000 and checked at 122000.
TEST_F(NamedData, LetGoOnlyAfterAMinuteWithoutAReference)
{
    t_handle data = handle_of("bytes");
    // Sets the clock before the collective exists, so that the minute is counted from a known
    // time.
    schedtest::poll_at(T(0));
    t_xpcoll *x = xpcoll_fromnameddata(data, 1, "grace.txt");
    sysmem_freehandle(data);
    ASSERT_TRUE(x);
    short vol = xpcoll_getvol(x);
    xpcoll_reference(x);
    xpcoll_dereference(x);
    schedtest::poll_at(T(59000));
    sched_dequeue();
    EXPECT_EQ(xpcoll_fromvolid(vol), x);
    xpcoll_reference(x);   // a new reference cancels the pending free
    schedtest::poll_at(T(61000));
    sched_dequeue();
    EXPECT_EQ(xpcoll_fromvolid(vol), x);
    xpcoll_dereference(x);
    schedtest::poll_at(T(122000));
    sched_dequeue();
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

// Contents of a type other than 'vk@c' are not parsed as a directory: the whole file becomes a
// single entry under the name given, flagged to be loaded.
TEST(CollectiveVolume, MemoryCollectiveOfAnotherTypeIsOneLoadEntry)
{
    t_handle h = handle_of("{}");
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &f), 0);
    Opened c(xpcoll_opensysfile("Doc.json", kJson, f, 0, 0, nullptr));
    ASSERT_TRUE(c.x);
    ASSERT_EQ(xpcoll_entrycount(c.x), 1);
    EXPECT_EQ(xpcoll_entryat(c.x, 0)->flags, XPCENTRY_FLAG_LOAD);
    EXPECT_EQ(entry_text(c.vol(), "doc.json"), "{}");
}

TEST(CollectiveMerge, UnchangedDiskFilesStayAndChangedOnesAreBackedUp)
{
    Tree t;
    t.file("project/same.txt", "12345");
    t.file("project/changed.txt", "old disk text");
    t_atom_ulong date = 0;
    ASSERT_EQ(path_getfilemoddate("same.txt", t.id("project"), &date), 0);
    // same.txt gets the disk file's own date and the same length, 5 bytes, but different text.
    // That it is still left alone shows the decision rests on size and date, not on contents.
    ASSERT_TRUE(write_collective(t.id(), "m.vkf",
                                 {{"same.txt", "abcde", kText, 0, 0, (t_uint32)date},
                                  {"changed.txt", "collective text", kText, 0, 0, 5},
                                  {"new.txt", "brand new", kText, 0, 0, 0},
                                  {"main.vekpat", "{}", kJson, XPCENTRY_FLAG_MAIN, 0, 0},
                                  {"../outside.txt", "escapes", kText, 0, 0, 0}}));
    Opened c(xpcoll_open("m.vkf", t.id(), VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr));
    ASSERT_TRUE(c.x);
    path_setdefault(t.id("project"), 0);
    xpcoll_initmerge(c.x, 0);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 0)), XPC_MERGE_NOTHING);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 1)), XPC_MERGE_USECOLL);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 2)), XPC_MERGE_USECOLL);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 3)), XPC_MERGE_NOTHING);   // the main document
    // Only changed.txt counts: same.txt matches, new.txt has no file on disk to clash with, and
    // the main document is left out of the merge.
    EXPECT_EQ(xpcoll_countconflicts(c.x, 0), 1);
    EXPECT_EQ(xpcoll_countconflicts(c.x, 1), 0);

    // a disk file that changes size after the preparation is decided again
    t.file("project/same.txt", "123456");
    xpcoll_initmerge(c.x, 0);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 0)), XPC_MERGE_USECOLL);
    t.file("project/same.txt", "12345");
    // Writing the file again gives it a new date, so the old one is put back; the size alone would
    // not make it count as unchanged.
    path_setfilemoddate("same.txt", t.id("project"), date);
    xpcoll_initmerge(c.x, 0);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(c.x, 0)), XPC_MERGE_NOTHING);

    PostCapture posts;
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    // The merge takes a parent folder and a name, so the project folder is split into these two to
    // make it write into the existing one.
    ASSERT_EQ(path_getname(t.id("project"), name, &parent), 0);
    EXPECT_EQ(xpcoll_merge(c.x, nullptr, parent, name, XPC_MERGEFLAG_UNDERBASE), 0);
    path_setdefault(0, 0);
    // Still the disk text, not the entry's "abcde": the file judged unchanged was not written.
    EXPECT_EQ(t.read("project/same.txt"), "12345");
    EXPECT_EQ(t.read("project/changed.txt"), "collective text");
    EXPECT_EQ(t.read("project/new.txt"), "brand new");
    EXPECT_FALSE(t.exists("project/main.vekpat"));
    // the replaced disk file is kept in the discarded folder
    void *d = path_openfolder(t.id("project/discarded"));
    ASSERT_TRUE(d);
    t_fourcc type = 0;
    char stamp[VEK_FILENAME_MAX];
    ASSERT_TRUE(path_foldernextfile(d, &type, stamp, 0));
    path_closefolder(d);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the rest of
    // the folder's name varies and is taken from the listing.
    EXPECT_EQ(std::string(stamp).rfind("discarded_", 0), 0u);
    EXPECT_EQ(t.read("project/discarded/" + std::string(stamp) + "/changed.txt"), "old disk text");
    EXPECT_TRUE(posted_containing(posts, "file written to " + t.path("project/new.txt"), POST_KIND_POST));
    EXPECT_TRUE(posted_containing(posts, "\"../outside.txt\" could leave its folder"));
    // From the project folder, "../outside.txt" would land in the tree's root, so that is where
    // its absence is checked.
    EXPECT_FALSE(t.exists("outside.txt"));
}

} // namespace
