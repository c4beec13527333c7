// File handles over memory, pointers, windows and descriptors; text reads
// and writes with line-end conversion; whole-file reads; the toolfile.
#include "tests/support/posts.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Opens file handles over memory handles, plain pointers and descriptors, and checks positions,
// ends, windows and text conversion through the same set of sysfile calls. Read and write calls
// take the wanted byte count in n and leave the count actually moved there, so the tests set n
// again before each call. A file opened on a handle frees it at close unless SYSFILE_KEEPMEMORY is
// given, whereas pointer files leave the caller's bytes alone. Tests that need real files use a
// fixture with a temporary folder and a capture of posted messages.
t_handle make_handle(const std::string &s)
{
    t_handle h = sysmem_newhandle((long)s.size());
    if (!s.empty())
        std::memcpy(*h, s.data(), s.size());
    return h;
}

std::string contents(t_handle h)
{
    return std::string(*h, (size_t)sysmem_handlesize(h));
}

// Writes through a memory file that keeps its handle, answers what landed.
std::string written_text(const std::string &text, long flags)
{
    t_handle out = sysmem_newhandle(0);
    _filestruct *f = nullptr;
    // The handle has to outlive the file, because its bytes are read after the close.
    EXPECT_EQ(sysfile_openhandle(out, SYSFILE_KEEPMEMORY, &f), 0);
    t_handle in = make_handle(text);
    EXPECT_EQ(sysfile_writetextfile(f, in, flags), 0);
    long eof = 0;
    sysfile_geteof(f, &eof);
    sysfile_close(f);
    // Only the bytes before the file's end are the result, so anything the handle holds beyond it
    // is cut off.
    std::string s = contents(out).substr(0, (size_t)eof);
    sysmem_freehandle(in);
    sysmem_freehandle(out);
    return s;
}

TEST(Sysfile, WriteTextFileConvertsLineEnds)
{
    EXPECT_EQ(written_text("a\nb", TEXT_LB_PC), "a\r\nb");
    // The input mixes all three line ends. Each is turned into the wanted one, with \r\n taken as
    // a single break, while flags of 0 leave the text as it is.
    struct Case {
        long flags;
        const char *out;
    } cases[] = {
        {0, "a\nb\rc\r\nd"},      {TEXT_LB_NATIVE, "a\nb\nc\nd"}, {TEXT_LB_MAC, "a\rb\rc\rd"},
        {TEXT_LB_PC, "a\r\nb\r\nc\r\nd"}, {TEXT_LB_UNIX, "a\nb\nc\nd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written_text("a\nb\rc\r\nd", c.flags), c.out) << c.flags;
    // The length is given explicitly because the zero would otherwise end the string before it was
    // part of the input.
    EXPECT_EQ(written_text(std::string("x\n\0", 3), TEXT_LB_PC), "x\r\n"); /* the final zero is not written */
}

TEST(Sysfile, HandleFilesGrowAndFreeTheirMemoryUnlessKept)
{
    t_handle h = sysmem_newhandle(0);
    _filestruct *f = nullptr;
    // Without SYSFILE_KEEPMEMORY the file takes over the handle, so h must not be used or freed
    // after the close.
    ASSERT_EQ(sysfile_openhandle(h, 512, &f), 0);
    long n = 5;
    ASSERT_EQ(sysfile_write(f, &n, "hello"), 0);
    n = 6;
    ASSERT_EQ(sysfile_write(f, &n, " world"), 0);
    long pos = 0, eof = 0;
    sysfile_getpos(f, &pos);
    sysfile_geteof(f, &eof);
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(eof, 11);
    EXPECT_EQ(contents(h), "hello world");
    ASSERT_EQ(sysfile_setpos(f, SYSFILE_FROMSTART, 6), 0);
    char buf[16] = {};
    n = 16;
    // A short read reports the end of file but still delivers: 16 bytes were asked for, 5 were
    // left after position 6, and n says 5.
    EXPECT_EQ(sysfile_read(f, &n, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(std::string(buf, (size_t)n), "world");
    EXPECT_EQ(sysfile_close(f), 0); /* the file owned the handle: freed (no leak under ASan) */

    t_handle kept = sysmem_newhandle(0);
    ASSERT_EQ(sysfile_openhandle(kept, SYSFILE_KEEPMEMORY | SYSFILE_SHRINKONCLOSE, &f), 0);
    std::string big(10000, 'z');
    for (int i = 0; i < 10; i++) {
        n = (long)big.size();
        ASSERT_EQ(sysfile_write(f, &n, big.data()), 0);
    }
    // Ten writes made 100000 bytes. The end moves back to 50000, and SYSFILE_SHRINKONCLOSE then
    // cuts the kept handle to that size.
    EXPECT_EQ(sysfile_seteof(f, 50000), 0);
    // The refused size leaves the end where it was, which the handle size after the close
    // confirms.
    EXPECT_NE(sysfile_seteof(f, 1LL << 40), 0);
    sysfile_close(f);
    EXPECT_EQ(sysmem_handlesize(kept), 50000);
    sysmem_freehandle(kept);
}

TEST(Sysfile, PointerFilesAreReadOnlyAndPositionAsSpecified)
{
    std::string data(120, 'x');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (char)('a' + i % 26);
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(data.data(), (long)data.size(), 0, &f), 0);
    long n = 1;
    EXPECT_NE(sysfile_write(f, &n, "q"), 0);
    // A refused write also sets the count to 0, so a caller looking only at n sees that nothing
    // was written.
    EXPECT_EQ(n, 0);
    ASSERT_EQ(sysfile_setpos(f, SYSFILE_FROMSTART, 50), 0);
    char buf[100];
    n = 100;
    EXPECT_EQ(sysfile_read(f, &n, buf), SYSFILE_ERR_EOF);
    // From position 50 of 120 there are 70 bytes left.
    EXPECT_EQ(n, 70);
    long long pos = 0;
    sysfile_getpos_64(f, &pos);
    EXPECT_EQ(pos, 120);
    // start is set first, then mode and offset are applied to it. Results are held between 0 and
    // 120: 200 from the start gives 120, and -50 from mark 10 gives 0. A mark already at the end
    // stays at 120 even with -50, and SYSFILE_ATMARK ignores the offset, so 33 stays 33.
    struct Case {
        long mode;
        long long start, offset, expect;
    } cases[] = {
        {SYSFILE_FROMSTART, 0, 200, 120}, {SYSFILE_FROMSTART, 0, -5, 0},  {SYSFILE_FROMLEOF, 0, -20, 100},
        {SYSFILE_FROMLEOF, 0, -500, 0},   {SYSFILE_FROMLEOF, 0, 30, 120}, {SYSFILE_FROMMARK, 10, 15, 25},
        {SYSFILE_FROMMARK, 10, -50, 0},   {SYSFILE_FROMMARK, 120, -50, 120}, {SYSFILE_ATMARK, 33, 7, 33},
    };
    for (const auto &c : cases) {
        sysfile_setpos_64(f, SYSFILE_FROMSTART, c.start);
        EXPECT_EQ(sysfile_setpos_64(f, c.mode, c.offset), 0);
        sysfile_getpos_64(f, &pos);
        EXPECT_EQ(pos, c.expect) << c.mode << " " << c.start << " " << c.offset;
    }
    // The end can move down within the caller's memory but not past its 120 bytes, since the file
    // cannot enlarge that memory.
    EXPECT_NE(sysfile_seteof(f, 121), 0);
    EXPECT_EQ(sysfile_seteof(f, 100), 0);
    sysfile_close(f); /* the caller's bytes stay */
    EXPECT_EQ(data[0], 'a');
}

TEST(Sysfile, SubfileMakesPositionsLengthAndReadsRelative)
{
    std::string data = "0123456789abcdefghij";
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(data.data(), (long)data.size(), 0, &f), 0);
    // The window covers 10 bytes from byte 5 on, and from here positions and the end count from
    // the window's start.
    ASSERT_EQ(sysfile_subfile(f, 5, 10), 0);
    long eof = 0;
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 10);
    t_handle h = nullptr;
    ASSERT_EQ(sysfile_readtohandle(f, &h), 0);
    EXPECT_EQ(contents(h), "56789abcde");
    sysmem_freehandle(h);
    // Position 8 in the window is byte 13 of the data, the "d", so two bytes are left before the
    // window ends.
    sysfile_setpos(f, SYSFILE_FROMSTART, 8);
    char buf[8];
    long n = 8;
    EXPECT_EQ(sysfile_read(f, &n, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(std::string(buf, (size_t)n), "de");
    char *p = nullptr;
    // Reads the whole window although the position is at its end, and adds a terminating zero.
    ASSERT_EQ(sysfile_readtoptr(f, &p), 0);
    EXPECT_STREQ(p, "56789abcde");
    sysmem_freeptr(p);
    sysfile_close(f);
}

TEST(Sysfile, TextReadsLimitConvertAndTerminate)
{
    std::string data = "\xEF\xBB\xBFline1\r\nline2\rline3";
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(data.data(), (long)data.size(), 0, &f), 0);
    t_handle h = sysmem_newhandle(0);
    // The limit of 10 counts bytes in the file: 3 for the byte order mark, 5 for "line1" and 2 for
    // \r\n. Converting the line end leaves 9, and this call keeps the mark.
    ASSERT_EQ(sysfile_readtextfile_low(f, h, 10, TEXT_LB_UNIX), 0);
    EXPECT_EQ(contents(h), "\xEF\xBB\xBFline1\n");
    // The limit 0 means the whole file, read from its start whatever was read before. The byte
    // order mark is dropped, and 17 characters plus the added zero make 18 bytes.
    ASSERT_EQ(sysfile_readtextfile(f, h, 0, TEXT_LB_UNIX | TEXT_NULL_TERMINATE), 0);
    EXPECT_EQ(contents(h), std::string("line1\nline2\nline3\0", 18));
    // TEXT_AS_READ keeps both the byte order mark and the mixed line ends.
    ASSERT_EQ(sysfile_readtextfile(f, h, 0, TEXT_AS_READ), 0);
    EXPECT_EQ(contents(h), data);
    sysfile_close(f);

    std::string ascii = "plain\ntext";
    ASSERT_EQ(sysfile_openptrsize(ascii.data(), (long)ascii.size(), 0, &f), 0);
    ASSERT_EQ(sysfile_readtextfile(f, h, 0, TEXT_NULL_TERMINATE_OLD), 0);
    EXPECT_STREQ(*h, "plain\ntext");
    sysfile_close(f);
    sysmem_freehandle(h);
}

TEST(Sysfile, SpoolCopyCopiesTheRestAndEndsTheTarget)
{
    std::string src = "abcdefghij";
    _filestruct *in = nullptr, *out = nullptr;
    ASSERT_EQ(sysfile_openptrsize(src.data(), (long)src.size(), 0, &in), 0);
    t_handle h = make_handle("XXXXXXXXXXXXXXXXXXXX");
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_KEEPMEMORY, &out), 0);
    // The copy begins at the source's current position, so 7 of the 10 bytes are copied.
    sysfile_setpos(in, SYSFILE_FROMSTART, 3);
    ASSERT_EQ(sysfile_spoolcopy(in, out, 0), 0);
    long eof = 0;
    sysfile_geteof(out, &eof);
    // The target held 20 bytes; its end must come down to 7, or old bytes would follow the copy.
    EXPECT_EQ(eof, 7);
    EXPECT_EQ(contents(h).substr(0, 7), "defghij");
    sysfile_close(in);
    sysfile_close(out);
    sysmem_freehandle(h);
}

// The object header has to come first, because the probe is passed as an object pointer. The count
// tells a single notice from none or a repeated one.
struct fclose_probe {
    object ob;
    long closed;
};
void probe_fclose(fclose_probe *x) { x->closed++; }

TEST(Sysfile, CloseTellsTheOwner)
{
    // A static local registers the class only once, even when the test is repeated in one process.
    static vekclass *c = [] {
        vekclass *k = class_new("fcloseprobe", nullptr, nullptr, sizeof(fclose_probe), nullptr, 0, 0);
        class_addmethod(k, (method)probe_fclose, "fclose", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    fclose_probe *p = (fclose_probe *)object_alloc(c);
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize("x", 1, 0, &f), 0);
    // The object set here is sent "fclose" when the file closes. The file does not free it, so the
    // test does.
    sysfile_setobject(f, (object *)p);
    sysfile_close(f);
    EXPECT_EQ(p->closed, 1);
    object_free(p);
}

// Gives each test its own temporary folder, both as a name and as the path number the kernel calls
// take. put and get use binary streams, so the bytes on disk are seen without the code under test
// and without line-end conversion.
class SysfileDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = temp.root();
        path = path_new_from_folder(dir.c_str());
    }
    void put(const char *name, const std::string &data)
    {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << data;
    }
    std::string get(const char *name)
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    vektest::TempFolder temp{"vek-sysfile"};
    std::string dir;
    short path = 0;
    PostCapture posts;
};

TEST_F(SysfileDisk, DescriptorFilesReadWriteWindowAndTruncate)
{
    int fd = open((dir + "/d.bin").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    _filestruct *f = nullptr;
    ASSERT_EQ(sysfile_openfd(fd, &f), 0);
    long n = 10;
    ASSERT_EQ(sysfile_write(f, &n, "0123456789"), 0);
    long eof = 0;
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 10);
    // The window also moves the position: after ten written bytes, the next read starts at the
    // window's first byte, the "2".
    ASSERT_EQ(sysfile_subfile(f, 2, 5), 0);
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 5);
    char buf[10] = {};
    n = 10;
    EXPECT_EQ(sysfile_read(f, &n, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(std::string(buf, (size_t)n), "23456");
    sysfile_setpos(f, SYSFILE_FROMLEOF, -2);
    n = 10;
    sysfile_read(f, &n, buf);
    EXPECT_EQ(std::string(buf, (size_t)n), "56");
    // Unlike the position calls above, this end counts from the start of the file on disk and not
    // of the window: 4 leaves "0123".
    ASSERT_EQ(sysfile_seteof(f, 4), 0);
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_EQ(get("d.bin"), "0123");
}

TEST_F(SysfileDisk, ReadtohandleAndToolfileReadWholeFiles)
{
    put("t.txt", "abc");
    t_handle h = nullptr;
    long size = 0;
    ASSERT_EQ(readtohandle("t.txt", path, &h, &size), 0);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(contents(h), "abc");
    sysmem_freehandle(h);
    // The last error is cleared first, so the value checked below must come from the failing read.
    vek_setlastfileerror(0);
    EXPECT_NE(readtohandle("none.txt", path, &h, &size), 0);
    EXPECT_NE(vek_lastfileerror(), 0);

    std::string big(10000, 0);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i * 7);
    put("big.bin", big);
    void *t = toolfile_new("big.bin", path, 0);
    ASSERT_NE(t, nullptr);
    std::string back;
    for (long c; (c = toolfile_getc(t)) >= 0;)
        back.push_back((char)c);
    EXPECT_EQ(back, big);
    EXPECT_EQ(toolfile_getc(t), -1);
    object_free(t);
    EXPECT_EQ(toolfile_new("none.bin", path, 0), nullptr);
}

TEST_F(SysfileDisk, TextPreferencesDefaultIsRetired)
{
    EXPECT_EQ(textpreferences_default(path), -1);
    EXPECT_TRUE(posts.contains("textpreferences_default: no longer supported", POST_KIND_BUG));
}

} // namespace
