// Hostile package archives and folders: entries that are devices, pipes or
// sockets, links and names that lead out, duplicates, entries declaring
// more than an archive may hold; a refused install leaves the packages
// folder as it was. A package folder that links to itself is walked once.
#include "environment/packages/packages.h"
#include "environment/packages/tests/fixture.h"
#include "environment/packages/vekzlib.h"
#include "tests/support/home.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace pkgtest;

namespace {

struct tarentry {
    std::string name;
    char type;              // '0' file, '1' hard link, '2' symbolic link, '3' '4' devices, '5' folder, '6' pipe
    std::string data;       // a file's bytes
    std::string link;       // a link's target
    unsigned long long declared = 0; // a size declared with no data behind it (0: the data's)
};

// One tar header: a size past the octal field is written in base 256.
std::string header(const tarentry &e)
{
    std::string h(512, '\0');
    auto put = [&h](size_t at, size_t width, const std::string &text) { h.replace(at, std::min(width, text.size()), text.substr(0, width)); };
    auto octal = [&put](size_t at, size_t width, unsigned long long v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*llo", (int)width - 1, v);
        put(at, width - 1, buf);
    };
    put(0, 100, e.name);
    octal(100, 8, e.type == '5' ? 0755 : 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    unsigned long long size = e.declared ? e.declared : e.type == '0' ? e.data.size() : 0;
    if (size >= (1ull << 33)) {
        h[124] = (char)0x80;
        for (int i = 0; i < 8; i++)
            h[135 - i] = (char)((size >> (8 * i)) & 0xff);
    } else {
        octal(124, 12, size);
    }
    octal(136, 12, 1700000000);
    h[156] = e.type;
    put(157, 100, e.link);
    put(257, 6, std::string("ustar\0", 6));
    put(263, 2, "00");
    h.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    char chk[8];
    std::snprintf(chk, sizeof chk, "%06o", sum);
    h.replace(148, 7, std::string(chk, 6) + '\0');
    return h;
}

void make_tar(const std::string &path, const std::vector<tarentry> &entries)
{
    std::ofstream out(path, std::ios::binary);
    for (const tarentry &e : entries) {
        out << header(e);
        if (e.type == '0' && !e.declared) {
            out << e.data << std::string((512 - e.data.size() % 512) % 512, '\0');
        }
    }
    if (entries.empty() || !entries.back().declared)
        out << std::string(1024, '\0');
}

std::string info(const std::string &name) { return "{\"name\": \"" + name + "\", \"version\": \"1.0.0\"}"; }

std::string downloads()
{
    std::string f = vektest::test_home().root + "/hostile-downloads";
    fs::create_directories(f);
    return f;
}

std::vector<std::string> listing(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(it->path().string());
    std::sort(names.begin(), names.end());
    return names;
}


// A zip archive written by hand, so that an entry can declare sizes its
// data does not have: (name, declared size, raw deflate data or stored bytes).
struct zipentry {
    std::string name;
    unsigned declared;
    std::string data;
    bool deflated;
};

void make_lying_zip(const std::string &path, const std::vector<zipentry> &entries)
{
    std::string out, central;
    auto u16 = [](std::string &s, unsigned v) { s += (char)(v & 0xff), s += (char)((v >> 8) & 0xff); };
    auto u32 = [&u16](std::string &s, unsigned v) { u16(s, v & 0xffff), u16(s, v >> 16); };
    for (const zipentry &e : entries) {
        unsigned offset = (unsigned)out.size(), crc = (unsigned)crc32(0, (const Bytef *)e.data.data(), (uInt)e.data.size());
        auto fields = [&](std::string &s) {
            u16(s, 20), u16(s, 0), u16(s, e.deflated ? 8 : 0), u16(s, 0), u16(s, 0x21);
            u32(s, e.deflated ? 0 : crc), u32(s, (unsigned)e.data.size()), u32(s, e.declared);
            u16(s, (unsigned)e.name.size()), u16(s, 0);
        };
        u32(out, 0x04034b50), fields(out), out += e.name, out += e.data;
        u32(central, 0x02014b50), u16(central, 20), fields(central);
        u16(central, 0), u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset), central += e.name;
    }
    unsigned at = (unsigned)out.size();
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, (unsigned)entries.size()), u16(out, (unsigned)entries.size());
    u32(out, (unsigned)central.size()), u32(out, at), u16(out, 0);
    std::ofstream(path, std::ios::binary) << out;
}

// Raw deflate data of n zero bytes (about a thousandth of n).
std::string deflated_zeros(unsigned long long n)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0'), out;
    std::vector<unsigned char> buf(1 << 16);
    for (unsigned long long done = 0; done < n;) {
        size_t take = (size_t)std::min<unsigned long long>(zeros.size(), n - done);
        done += take;
        z.next_in = (Bytef *)zeros.data();
        z.avail_in = (uInt)take;
        int flush = done == n ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buf.data();
            z.avail_out = (uInt)buf.size();
            deflate(&z, flush);
            out.append((const char *)buf.data(), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}
} // namespace

// Each archive is refused whole, before anything is written, with the
// entry named; the copy already installed stays as it was.
TEST(PackageArchives, HostileEntriesAreRefusedByNameAndTheOldCopyStays)
{
    make_zip(downloads() + "/keep.vekpack", {{"keep/", ""}, {"keep/package-info.json", info("Keep")}, {"keep/a.txt", "old"}});
    ASSERT_EQ(packages_unpack(folder_id(downloads()), "keep.vekpack", 1, 1), 0);
    ASSERT_EQ(read(user_packages() + "/Keep/a.txt"), "old");
    const tarentry top{"keep/", '5', "", ""}, pinfo{"keep/package-info.json", '0', info("Keep"), ""},
        newer{"keep/a.txt", '0', "new", ""};
    const struct {
        const char *file;
        std::vector<tarentry> extra;
        const char *reason;
    } cases[] = {
        {"chardevice.tar", {{"keep/null", '3', "", ""}}, "entry 'keep/null' is a device"},
        {"blockdevice.tar", {{"keep/disk", '4', "", ""}}, "entry 'keep/disk' is a device"},
        {"pipe.tar", {{"keep/fifo", '6', "", ""}}, "entry 'keep/fifo' is a named pipe"},
        {"dotdot.tar", {{"keep/../../out.txt", '0', "x", ""}}, "entry 'keep/../../out.txt' leaves its folder"},
        {"absolute.tar", {{"/tmp/vek-hostile-out.txt", '0', "x", ""}}, "entry '/tmp/vek-hostile-out.txt' leaves its folder"},
        {"symlinkout.tar", {{"keep/etc", '2', "", "../../../etc"}}, "entry 'keep/etc' leaves its folder"},
        {"symlinkabs.tar", {{"keep/etc", '2', "", "/etc"}}, "entry 'keep/etc' leaves its folder"},
        {"hardlinkout.tar", {{"keep/passwd", '1', "", "/etc/passwd"}}, "entry 'keep/passwd' leaves its folder"},
        {"duplicate.tar", {{"keep/./a.txt", '0', "again", ""}}, "entry 'keep/./a.txt' is in the archive twice"},
        {"huge.tar", {{"keep/huge.bin", '0', "", "", 10ull << 30}},
         "entry 'keep/huge.bin' declares 10737418240 bytes, more than 1073741824"},
    };
    for (const auto &c : cases) {
        std::vector<tarentry> entries{top, pinfo, newer};
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        make_tar(downloads() + "/" + c.file, entries);
        std::string why;
        EXPECT_FALSE(vekzlib_check(downloads() + "/" + c.file, why)) << c.file;
        EXPECT_EQ(why, c.reason) << c.file;
        const std::vector<std::string> before = listing(user_packages());
        PostCapture posts;
        EXPECT_EQ(packages_unpack(folder_id(downloads()), c.file, 1, 1), -1) << c.file;
        EXPECT_EQ(listing(user_packages()), before) << c.file;
        EXPECT_EQ(read(user_packages() + "/Keep/a.txt"), "old") << c.file;
        bool named = false;
        for (const std::string &t : posts.texts())
            named |= t.find(c.reason) != std::string::npos || t.find(std::string(c.file) + " refused") != std::string::npos;
        EXPECT_TRUE(named) << c.file;
    }
    EXPECT_FALSE(exists("/tmp/vek-hostile-out.txt"));
    // links that stay inside the package, and an archive inside the archive, are fine
    make_tar(downloads() + "/fine.tar", {top, pinfo, newer, {"keep/same", '2', "", "a.txt"},
                                         {"keep/hard", '1', "", "keep/a.txt"}, {"keep/inner.tar", '0', "not opened", ""}});
    std::string why;
    EXPECT_TRUE(vekzlib_check(downloads() + "/fine.tar", why)) << why;
}

// A package folder holding a link to itself (or to the package) is walked
// once; the link is named.
TEST(PackageFolders, AFolderLinkingToItselfIsWalkedOnce)
{
    std::string pkg = user_packages() + "/Selfish";
    write(pkg + "/package-info.json", info("Selfish"));
    write(pkg + "/patchers/p.txt", "x");
    fs::create_directory_symlink(".", pkg + "/patchers/again");
    fs::create_directory_symlink("..", pkg + "/patchers/up");
    PostCapture posts;
    packages_cachepathsforpackage(folder_id(pkg), gensym("Selfish"), 1);
    EXPECT_EQ(packages_pathowner(folder_id(pkg + "/patchers")), gensym("Selfish"));
    EXPECT_TRUE(posts.contains("package folder " + pkg + "/patchers/again: a link to a folder it is in, not followed", 1));
    EXPECT_TRUE(posts.contains("package folder " + pkg + "/patchers/up: a link to a folder it is in, not followed", 1));
    packages_uncachepathsforpackage(gensym("Selfish"));
}

// Packages that extend each other, directly, through a ring of a hundred or
// through themselves: the scan ends, names each loop once, and every folder
// whose extended package is enabled still joins the search path.
TEST(PackageScan, ExtensionLoopsAreNamedAndTheirPackagesStillLoad)
{
    std::vector<std::string> made;
    auto package = [&made](const std::string &name, const std::string &extends) {
        made.push_back(user_packages() + "/" + name);
        write(made.back() + "/package-info.json",
              "{\"name\": \"" + name + "\", \"extensible\": 1" + (extends.empty() ? "" : ", \"extends\": \"" + extends + "\"") + "}");
        write(made.back() + "/patchers/x.txt", "x");
    };
    package("ping", "pong");
    package("pong", "ping");
    package("narcissus", "narcissus");
    const int ring = 100, chain = 500;
    std::string ringtext;
    for (int i = 0; i < ring; i++) {
        package("ring" + std::to_string(i), "ring" + std::to_string((i + 1) % ring));
        ringtext += "ring" + std::to_string(i) + " -> ";
    }
    ringtext += "ring0";
    package("tail", "ring5"); // leads into the ring, is no part of it
    for (int i = 0; i < chain; i++)
        package("link" + std::to_string(i), i + 1 < chain ? "link" + std::to_string(i + 1) : "");

    PostCapture posts;
    packages_path_build();
    for (const std::string &loop : {std::string("packages extending each other in a loop: ping -> pong -> ping"),
                                    std::string("package 'narcissus' extends itself"),
                                    "packages extending each other in a loop: " + ringtext}) {
        EXPECT_EQ(posts.count(loop), 1u) << loop;
    }
    size_t loops = 0;
    for (const std::string &t : posts.texts())
        loops += t.find("in a loop") != std::string::npos || t.find("extends itself") != std::string::npos;
    EXPECT_EQ(loops, 3u) << "a chain and a path into a loop are no loops";
    for (const std::string &folder : made)
        EXPECT_TRUE(on_searchpath(folder + "/patchers")) << folder;
    EXPECT_EQ(packages_getlogicalname(gensym("ping")), gensym("pong"));
    EXPECT_EQ(packages_getlogicalname(gensym("narcissus")), gensym("narcissus"));
    EXPECT_EQ(packages_getlogicalname(gensym("link0")), gensym("link1"));

    for (const std::string &folder : made)
        fs::remove_all(folder);
    packages_path_build();
}

// An entry that declares 1,000 bytes and inflates past the limit of an
// entry is counted while it inflates: refused by name, nothing written.
TEST(PackageArchives, AnEntryInflatingPastWhatItDeclaresIsRefusedWhileItInflates)
{
    make_lying_zip(downloads() + "/bomb.vekpack", {{"bomb/", 0, "", false},
                                                   {"bomb/package-info.json", (unsigned)info("Bomb").size(), info("Bomb"), false},
                                                   {"bomb/zeros.bin", 1000, deflated_zeros(VEKZLIB_ENTRY_MAX + (1 << 20)), true}});
    std::string why;
    EXPECT_FALSE(vekzlib_check(downloads() + "/bomb.vekpack", why));
    EXPECT_EQ(why, "entry 'bomb/zeros.bin' holds more than 1073741824 bytes");
    const std::vector<std::string> before = listing(user_packages());
    PostCapture posts;
    EXPECT_EQ(packages_unpack(folder_id(downloads()), "bomb.vekpack", 1, 1), -1);
    EXPECT_EQ(listing(user_packages()), before);
    bool named = false;
    for (const std::string &t : posts.texts())
        named |= t.find(why) != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(posts.texts());
}

// The bound on what an archive holds counts files, not folder entries, and
// lets a real package of 100,000 files in 1,000 folders install; an archive
// of empty entries past it is refused in a moment, as is one of folders.
TEST(PackageArchives, APackageOfAHundredThousandFilesInstallsAndEmptyEntriesPastTheBoundAreRefused)
{
    std::vector<std::pair<std::string, std::string>> many{{"many/", ""}, {"many/package-info.json", info("Many")}};
    for (int d = 0; d < 1000; d++) {
        const std::string folder = "many/d" + std::to_string(d) + "/";
        many.emplace_back(folder, "");
        for (int f = 0; f < 100; f++)
            many.emplace_back(folder + "f" + std::to_string(f) + ".txt", "");
    }
    make_zip(downloads() + "/many.vekpack", many);
    ASSERT_EQ(packages_unpack(folder_id(downloads()), "many.vekpack", 1, 1), 0);
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(user_packages() + "/Many"); it != fs::recursive_directory_iterator();
         ++it)
        files += it->is_regular_file();
    EXPECT_EQ(files, 100001u);
    std::error_code ec;
    fs::remove_all(user_packages() + "/Many", ec);

    const struct {
        const char *file;
        bool folders;
        const char *reason;
    } cases[] = {
        {"emptyfiles.vekpack", false, "more than 250000 files"},
        {"emptyfolders.vekpack", true, "more than 250000 folders"},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<std::string, std::string>> empty{{"empty/", ""}};
        for (unsigned i = 0; i <= (c.folders ? VEKZLIB_FOLDERS_MAX : VEKZLIB_FILES_MAX); i++)
            empty.emplace_back("empty/" + std::to_string(i) + (c.folders ? "/" : ""), "");
        make_zip(downloads() + "/" + c.file, empty);
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        EXPECT_FALSE(vekzlib_check(downloads() + "/" + c.file, why)) << c.file;
        EXPECT_EQ(why, c.reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.file;
        fs::remove(downloads() + "/" + c.file, ec);
    }
}
