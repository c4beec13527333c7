// The file-format registry and the file kinds: the built-in table, typing
// by suffix and by content, sniffer definitions, file-type lists and the
// kinds of files by suffix, type and folder.
#include "kernel/files/tests/filetest.h"
#include "kernel/files/loading_internal.h"

#include <cstring>

namespace {

using filetest::Tree;

// Exercises the suffix and type registry, the content sniffers, the file-type lists and the file
// kinds, partly by direct calls and partly through the kernel object's message table. Entries that
// the tests add use names such as .ffa, ZZ01 and kindfirst, which the built-in list checked in the
// first test does not hold. Files that must be opened to be typed are made in a Tree, and posted
// text is caught with a PostCapture. Codes are compared as four-character strings where that makes
// a failure readable.
constexpr t_fourcc TEXT = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc JSON = VEK_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc VEKB = VEK_FOURCC('v', 'e', 'k', 'b');
constexpr t_fourcc MIDI = VEK_FOURCC('M', 'i', 'd', 'i');
constexpr t_fourcc WAVE = VEK_FOURCC('W', 'A', 'V', 'E');

// Runs one of the kernel object's messages of this family.
void message(const char *name, std::vector<atom> args = {})
{
    // The table ends at an entry with a null name, so no count is needed. The handler is stored
    // untyped and must take exactly object, symbol, count and arguments. It gets a null object
    // here, so only messages that work without one can be sent this way.
    for (const path_vekmessage *m = fileformat_vekmessages(); m->name; m++)
        if (std::strcmp(m->name, name) == 0) {
            ((void (*)(void *, symbol *, long, atom *))m->fn)(nullptr, gensym(name), (long)args.size(), args.data());
            return;
        }
    // Without this failure a misspelt name would do nothing, and the tests which expect a message
    // to have no effect would still pass.
    ADD_FAILURE() << "no message " << name;
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom num(t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

std::string typestr(t_fourcc t)
{
    // Four characters and the terminating zero, which the conversion to std::string needs to find
    // the end.
    char text[5];
    fileformat_typetostring(t, text);
    return text;
}

// Types a file in a folder; "-" when nothing was written, "" for type 0.
std::string typed(const char *name, short path, bool sniff, std::vector<t_fourcc> wanted = {})
{
    // Starts as neither 0 nor a code used here, so a call that reports success without writing a
    // type can't pass for an answer of type 0.
    t_fourcc t = 0xFFFFFFFF;
    // An empty list is passed as count 0 and means no restriction: "song" comes out as Midi with
    // it, but as "-" when only TEXT is wanted.
    long r = fileformat_filetype(name, path, &t, wanted.data(), (long)wanted.size(), sniff);
    return r ? typestr(t) : std::string("-");
}

class FileFormats : public ::testing::Test {
protected:
    // Runs before each test, so a test can also be run by itself and still find the built-in
    // formats.
    void SetUp() override { fileformat_init(); }
};

TEST_F(FileFormats, BuiltInTableInOrder)
{
    // Has to exist before the message is sent, or the lines would be posted with nothing there to
    // catch them.
    PostCapture posts;
    message("formats");
    std::vector<PostedLine> lines = posts.lines();
    ASSERT_GE(lines.size(), 19u);
    // The order is part of the contract: .pat stands for vekb before TEXT, and the earlier entry
    // answers when only the suffix is known. Both entries of such a suffix carry ambiguous 1.
    const char *expected[] = {
        ".txt -> TEXT, flags 0, ambiguous 0",       ".vko -> kWoX, flags 0, ambiguous 0",
        ".vke -> kWoF, flags 0, ambiguous 0",       ".vke64 -> vk64, flags 0, ambiguous 0",
        ".app -> APPL, flags 0, ambiguous 0",       ".vkl_i386 -> ELFI, flags 0, ambiguous 0",
        ".vkl_x86_64 -> ELFX, flags 0, ambiguous 0", ".vkl_aarch64 -> ELFA, flags 0, ambiguous 0",
        ".pat -> vekb, flags 0, ambiguous 1",       ".vkb -> vekb, flags 0, ambiguous 0",
        ".pat -> TEXT, flags 0, ambiguous 1",       ".vkf -> vk@c, flags 0, ambiguous 0",
        ".help -> vekb, flags 1, ambiguous 1",      ".help -> TEXT, flags 1, ambiguous 1",
        ".vekpat -> JSON, flags 0, ambiguous 0",    ".vekhelp -> JSON, flags 1, ambiguous 0",
        ".strings -> TEXT, flags 0, ambiguous 0",   ".tvkd -> tvkd, flags 0, ambiguous 0",
        ".veksnap -> vk@s, flags 0, ambiguous 0",
    };
    // Only the first 19 lines are compared, so formats registered later may follow without
    // breaking the test.
    for (size_t i = 0; i < 19; i++)
        EXPECT_EQ(lines[i].text, expected[i]) << i;
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".vkf")), gensym("Collective"));
    // A registered suffix without a description gives the empty symbol, while an unregistered one
    // gives null. Callers can tell the two apart, and must check for null before using the name.
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".pat")), gensym(""));
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".none")), nullptr);
}

TEST_F(FileFormats, CodesAndSuffixes)
{
    t_fourcc t = 0;
    // A short code is filled up with blanks to four characters, and turning it back into a symbol
    // drops them again: "PNG" becomes 'PNG ' and then "PNG".
    fileformat_cstrtofiletype("PNG", &t);
    EXPECT_EQ(t, VEK_FOURCC('P', 'N', 'G', ' '));
    EXPECT_EQ(fileformat_filetypetosym(t, nullptr), gensym("PNG"));
    // One blank is left when the whole code is blank, so the result is never the empty symbol
    // here.
    EXPECT_EQ(fileformat_filetypetosym(VEK_FOURCC(' ', ' ', ' ', ' '), nullptr), gensym(" "));
    // Only the first four of the ten characters count, so "JSONLONGER" gives JSON.
    fileformat_cstrtofiletype("JSONLONGER", &t);
    EXPECT_EQ(t, JSON);

    // The two functions disagree on a name that starts with its only dot: fileformat_suffix calls
    // all of ".profile" a suffix, while fileformat_divide keeps it whole as the base. Otherwise
    // the last dot decides, so "a.b.c" splits into "a.b" and ".c".
    struct {
        const char *name, *suffix, *dividedsuffix, *base;
    } cases[] = {
        {".profile", ".profile", "", ".profile"},
        {"a.b.c", ".c", ".c", "a.b"},
        {"noext", "", "", "noext"},
        {"x.", ".", ".", "x"},
    };
    for (const auto &c : cases) {
        char sfx[64], dsfx[64], base[512];
        fileformat_suffix(c.name, sfx);
        fileformat_divide(c.name, dsfx, base);
        EXPECT_STREQ(sfx, c.suffix) << c.name;
        EXPECT_STREQ(dsfx, c.dividedsuffix) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
    }
    char sfx[64];
    // The suffix here is the dot and 100 letters, 101 bytes. The 64-byte buffer keeps the dot, 62
    // letters and the terminating zero.
    std::string longname = "a." + std::string(100, 'x');
    fileformat_suffix(longname.c_str(), sfx);
    EXPECT_EQ(std::strlen(sfx), 63u);   // suffixes are cut to 63 bytes
}

TEST_F(FileFormats, LookupsBySuffixAndType)
{
    // The suffix is registered in lower case, so this also shows that the lookup ignores case. An
    // unknown suffix answers 0 rather than an error.
    EXPECT_EQ(fileformat_suffixtotype(gensym(".VEKPAT")), JSON);
    EXPECT_EQ(fileformat_suffixtotype(gensym(".nothing")), 0u);
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_type("Patch.Pat", &t), 1);
    EXPECT_EQ(t, VEKB);   // the first registration answers
    EXPECT_EQ(fileformat_getflags("x.help"), 1);
    // The flags decide: .help was registered with 1 and answers 0, .vekpat with 0 and answers 1.
    // An unknown suffix answers 0 as well, so 0 alone doesn't prove that the suffix is registered.
    EXPECT_EQ(fileformat_subok(gensym(".help")), 0);
    EXPECT_EQ(fileformat_subok(gensym(".vekpat")), 1);
    EXPECT_EQ(fileformat_subok(gensym(".nothing")), 0);

    // The call isn't told how long this array is, so the caller must provide enough room for the
    // suffixes of one type.
    symbol *list[64];
    long n = 0;
    fileformat_typetosuffix(VEKB, list, &n);
    // Suffixes come in registration order: .pat, .vkb and .help each have an entry for vekb.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list[0], gensym(".pat"));
    EXPECT_EQ(list[1], gensym(".vkb"));
    EXPECT_EQ(list[2], gensym(".help"));
    // Here an unknown type gives the empty symbol, not null as an unknown suffix does when its
    // description is asked for.
    EXPECT_EQ(fileformat_typetofirstsuffix(VEK_FOURCC('n', 'o', 'n', 'e'), nullptr), gensym(""));
    // Any entry of the suffix will do, not just the first: .pat answers vekb first but is
    // registered for TEXT too. A name without a suffix rules nothing out and so could be any type.
    EXPECT_EQ(fileformat_suffixcouldmap("a.PAT", TEXT), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("a.vekpat", TEXT), 0);
    EXPECT_EQ(fileformat_suffixcouldmap("bare", TEXT), 1);

    char name[512] = "song.vekpat";
    const t_fourcc json[] = {JSON}, text[] = {TEXT};
    // The name is edited in place, and only if its suffix belongs to one of the given types. Since
    // .vekpat is JSON, asking with TEXT must leave every character alone.
    EXPECT_EQ(fileformat_stripsuffix(name, text, 1), 0);
    EXPECT_STREQ(name, "song.vekpat");
    EXPECT_EQ(fileformat_stripsuffix(name, json, 1), 1);
    EXPECT_STREQ(name, "song");
    std::strcpy(name, "intro.vekhelp");
    EXPECT_EQ(fileformat_stripsuffix(name, json, 1), 0);   // no-substitution suffix stays
    // The last argument lifts the restriction that the flag on .vekhelp puts on the plain call
    // just before.
    EXPECT_EQ(fileformat_stripsuffixnosub(name, json, 1, 1), 1);
    EXPECT_STREQ(name, "intro");
}

TEST_F(FileFormats, RegistrationRules)
{
    // The same pair of suffix and type is registered twice, differing only in case. The second
    // call must not add an entry or replace the flags 0 with 7.
    fileformat_add(gensym(".ffa"), gensym("FFA1"), 0, gensym("first"), gensym(""));
    fileformat_add(gensym(".FFA"), gensym("FFA1"), 7, gensym("second"), gensym(""));
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".ffa")), gensym("second"));   // only the description changes
    EXPECT_EQ(fileformat_getflags("x.ffa"), 0);
    symbol *list[64];
    long n = 0;
    fileformat_typetosuffix(VEK_FOURCC('F', 'F', 'A', '1'), list, &n);
    EXPECT_EQ(n, 1);

    // A second type for a known suffix does add an entry. It also marks the older entry ambiguous,
    // so a registration can change what is reported for a suffix that was unique until then.
    fileformat_add(gensym(".ffa"), gensym("FFA2"), 0, nullptr, gensym(""));
    PostCapture posts;
    message("formats");
    EXPECT_TRUE(posts.contains(".ffa -> FFA1, flags 0, ambiguous 1"));
    EXPECT_TRUE(posts.contains(".ffa -> FFA2, flags 0, ambiguous 1"));

    // the kernel object's "fileformat": flags, description and several kinds
    message("fileformat", {sym(".ffb"), sym("FFB1"), num(2), sym("Picture"), sym("ffkind1"), sym("ffkind2")});
    EXPECT_EQ(fileformat_getflags("a.ffb"), 2);
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".ffb")), gensym("Picture"));
    symbol *kind = nullptr;
    // With type 0 the suffix alone decides. Of the two kinds given in the message the first one
    // names the file, while the second still lists the type, as checked next.
    EXPECT_EQ(filekind_getname_fromfilename("a.ffb", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("ffkind1"));
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    EXPECT_EQ(filekind_getfiletypes(gensym("ffkind2"), &count, &types, &allocated), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], VEK_FOURCC('F', 'F', 'B', '1'));
    // The array of types belongs to the caller once the call has succeeded.
    sysmem_freeptr(types);
    message("fileformat", {sym(".ffc")});   // too few arguments: nothing
    message("fileformat", {num(1), sym("FFC1")});
    EXPECT_EQ(fileformat_suffixtotype(gensym(".ffc")), 0u);
}

TEST_F(FileFormats, TypingBySuffixAndContent)
{
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
    fileformat_add(gensym(".xml"), gensym("TEXT"), 0, nullptr, gensym(""));
    // Registered next to plain .xml so that "intro.vekref.xml" fits both, and the longer suffix
    // has to win.
    fileformat_add(gensym(".vekref.xml"), gensym("vRef"), 0, nullptr, gensym("reffile"));
    Tree t;
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first of them.
    t.file("d/patch.pat", std::string("\x02\x00\x00\x00pvek", 8));
    t.file("d/text.pat", "max v2;");
    t.file("d/other.pat", std::string("\x01\x02\x03\xff", 4));
    t.file("d/readme", "");
    t.file("d/song", std::string("MThd\x00\x00\x00\x06", 8));
    t.file("d/short", "MT");
    t.file("d/Song.WAV", "RIFF");
    t.file("d/intro.vekref.xml", "<x/>");
    t.file("d/data.xml", "<x/>");
    t.file("d/a.b.xml", "<x/>");
    t.folder("d/sub");
    t.fifo("d/pipe.pat");
    short d = t.id("d");
    // Each row runs the same typing with or without reading the file. For text.pat this makes the
    // difference between TEXT, found in the content, and vekb, the first entry for its suffix.
    struct {
        const char *name;
        bool sniff;
        std::vector<t_fourcc> wanted;
        const char *type;
    } cases[] = {
        {"patch.pat", true, {}, "vekb"},   // ambiguous: the 'vekb' sniffer
        {"text.pat", true, {}, "TEXT"},    // then the text sniffer
        {"other.pat", true, {}, "vekb"},   // neither: the first registration
        {"text.pat", false, {}, "vekb"},
        {"readme", false, {}, "-"},        // no suffix, no sniffing: nothing
        {"readme", true, {}, "TEXT"},      // an empty file is text
        {"song", true, {}, "Midi"},
        {"song", true, {TEXT}, "-"},       // only the wanted types' sniffers run
        {"short", true, {MIDI}, "Midi"},   // compared on the bytes it has
        {"Song.WAV", false, {}, "WAVE"},
        {"intro.vekref.xml", false, {}, "vRef"},
        {"data.xml", false, {}, "TEXT"},
        {"a.b.xml", false, {}, ""},        // an unregistered double suffix: the system type 0
        {"sub", false, {}, "fold"},
        {"absent.unknownsuffix", true, {}, "-"},
        {"pipe.pat", true, {}, "vekb"},    // a named pipe is typed by its name: opening it would wait for a writer
    };
    for (const auto &c : cases)
        EXPECT_EQ(typed(c.name, d, c.sniff, c.wanted), c.type) << c.name;
    EXPECT_EQ(path_typeofname("Song.WAV"), WAVE);

    // a file list's suffix entries compare exactly, the registry ignores case
    t_filetypelist *list = filetypelist_from_types(nullptr, 0);
    atom wav = sym(".wav");
    filetypelist_addtypes(list, 1, &wav, 1);
    // Starts at a value that is neither a valid index here nor -1, so the check proves that a
    // failed match writes -1.
    long index = 5;
    EXPECT_EQ(filetypelist_file_matches(list, "Song.WAV", 0, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(filetypelist_file_matches(list, "song.wav", 0, &index), 1);
    EXPECT_EQ(index, 0);
    sysmem_freeptr(list);
}

TEST_F(FileFormats, SniffersOnData)
{
    // Some texts are written as two adjacent literals because a hex escape takes in every hex
    // digit that follows: "\x00AIFC" would read the A as part of the number. The explicit lengths
    // keep the zero bytes.
    struct {
        std::string data;
        std::vector<t_fourcc> wanted;
        const char *type;
    } cases[] = {
        {"vk@c rest", {}, "TEXT"},                      // installation order: text first
        {"vk@c rest", {VEK_FOURCC('v', 'k', '@', 'c')}, "vk@c"},
        {std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16), {}, "WAVE"},
        {std::string("FORM\x00\x00\x01\x00" "AIFC", 12), {}, "AIFF"},
        {std::string("\xff\xd8\xff\xe1\x00\x10" "Exif", 10), {}, "JPEG"},
        {std::string("\x00\x00\x00\x20moov", 8), {}, "MooV"},
        {std::string("\x03\x00\x00\x00pvek", 8), {TEXT, VEKB}, "vekb"},
        {"GIF89a", {VEKB}, ""},
        {"", {VEK_FOURCC('M', 'i', 'd', 'i')}, ""},     // no bytes never match a pattern
    };
    for (const auto &c : cases) {
        // Reset for each row, so that no row can pass on the type found for the row before.
        t_fourcc t = 0;
        long r = fileformat_sniffdata(c.data.data(), (long)c.data.size(), &t, c.wanted.data(), (long)c.wanted.size());
        EXPECT_EQ(r ? typestr(t) : std::string(), c.type) << c.data;
    }
}

TEST_F(FileFormats, DefinedSniffers)
{
    // After the type, each argument describes one byte: a number gives its value, "*" accepts any
    // byte and a symbol gives a character. "Z-Q" fits because Z is 0x5A, and bytes after the last
    // position are ignored.
    message("definesniffer", {sym("ZZ01"), num(0x5A), sym("*"), sym("Q")});
    message("definesniffer", {sym("ZZ01"), sym("X")});   // the first definition of a type wins
    message("definesniffer", {sym("ZZ02"), sym("\xc3\xa9")});
    message("definesniffer", {sym("ZZ03")});             // no positions: never matches
    const t_fourcc z1[] = {VEK_FOURCC('Z', 'Z', '0', '1')}, z2[] = {VEK_FOURCC('Z', 'Z', '0', '2')},
                   z3[] = {VEK_FOURCC('Z', 'Z', '0', '3')};
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_sniffdata("Z-Qrest", 7, &t, z1, 1), 1);
    // This would match the second definition, which asks for an X. The answer 0 therefore also
    // proves that it did not replace the first.
    EXPECT_EQ(fileformat_sniffdata("X-Q", 3, &t, z1, 1), 0);
    EXPECT_EQ(fileformat_sniffdata("\xc3", 1, &t, z2, 1), 0);   // a first character from 0x80 never matches
    EXPECT_EQ(fileformat_sniffdata("anything", 8, &t, z3, 1), 0);

    // a pattern longer than the sniff buffer is refused
    PostCapture posts;
    std::vector<atom> args{sym("ZZ04")};
    for (int i = 0; i < 300; i++)
        args.push_back(sym("*"));
    message("definesniffer", args);
    EXPECT_EQ(posts.lines().size(), 1u);
    const t_fourcc z4[] = {VEK_FOURCC('Z', 'Z', '0', '4')};
    // Longer than the 300 positions and made only of bytes that "*" accepts, so a pattern that had
    // been installed after all would match here.
    std::string big(400, 'a');
    EXPECT_EQ(fileformat_sniffdata(big.data(), (long)big.size(), &t, z4, 1), 0);
    // The limit also holds for a direct installation: 257 positions are refused, and the refusal
    // is a nonzero answer.
    EXPECT_NE(fileformat_installsniffer(VEK_FOURCC('Z', 'Z', '0', '5'), fileformat_matchdatasniffer, 257, nullptr), 0);
}

TEST_F(FileFormats, FileTypeLists)
{
    // No types and a count of 0 give an empty list, not null. The list is the caller's to free.
    t_filetypelist *list = filetypelist_from_types(nullptr, 0);
    std::vector<atom> many;
    for (int i = 0; i < 130; i++)
        many.push_back(sym(i % 2 ? ".sfx" : "TYPE"));
    // The list stops at 128 entries, so two of the 130 are dropped, and the answer 1 goes with
    // that.
    EXPECT_EQ(filetypelist_addtypes(list, (long)many.size(), many.data(), 1), 1);
    EXPECT_EQ(list->count, 128);
    std::vector<atom> mixed{sym("TEXT"), num(3), sym(".json")};
    // The new entries replace the 128 old ones instead of following them. The number is neither a
    // type nor a suffix and is passed over, which leaves two entries and the answer 0.
    EXPECT_EQ(filetypelist_addtypes(list, 3, mixed.data(), 1), 0);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(filetypelist_gettypesym(list, 0), gensym("TEXT"));
    EXPECT_EQ(filetypelist_gettypesym(list, 1), gensym(".json"));
    EXPECT_EQ(filetypelist_gettypesym(list, 2), nullptr);

    atom out[2];
    EXPECT_EQ(filetypelist_gettypes(list, 2, out), 1);
    list->entries[1].kind = 7;
    EXPECT_EQ(filetypelist_gettypes(list, 2, out), 0);
    EXPECT_EQ(atom_getsym(out + 1), gensym("????"));
    // Put back because the conversions below read this entry and have to find a suffix in it.
    list->entries[1].kind = FILETYPE_KIND_SUFFIX;

    t_types_and_suffixes *ts = nullptr;
    ASSERT_EQ(filetypelist_to_types_and_suffixes(list, &ts), 1);
    ASSERT_EQ(ts->numtypes, 1);
    ASSERT_EQ(ts->numsuffixes, 1);
    EXPECT_EQ(ts->types[0], TEXT);
    EXPECT_EQ(ts->suffixes[0], gensym(".json"));
    t_filetypelist *back = nullptr;
    // The way back has to restore both entries, the type first. The two results are separate
    // allocations and are freed by different calls.
    ASSERT_EQ(filetypelist_from_types_and_suffixes(ts, &back), 1);
    EXPECT_EQ(back->count, 2);
    EXPECT_EQ(back->entries[1].value.suffix, gensym(".json"));
    types_and_suffixes_free(ts);
    sysmem_freeptr(back);

    t_filetype entry = {};
    EXPECT_EQ(fileformat_filetypelist_containsfiletype("a.TXT", &entry, list), 1);
    EXPECT_EQ(entry.kind, FILETYPE_KIND_TYPE);
    EXPECT_EQ(fileformat_filetypelist_containsfiletype("a.vekpat", &entry, list), 0);
    // With a null list nothing is matched. The entry describes the file instead: by type if its
    // suffix is registered, by the suffix itself if not, and the answer is 0 if the name has no
    // suffix.
    EXPECT_EQ(fileformat_filetypelist_containsfiletype("a.vekpat", &entry, nullptr), 1);   // described
    EXPECT_EQ(entry.value.type, JSON);
    EXPECT_EQ(fileformat_filetypelist_containsfiletype("a.zzunknown", &entry, nullptr), 1);
    EXPECT_EQ(entry.kind, FILETYPE_KIND_SUFFIX);
    EXPECT_EQ(entry.value.suffix, gensym(".zzunknown"));
    EXPECT_EQ(fileformat_filetypelist_containsfiletype("bare", &entry, nullptr), 0);
    // The given type matches the TEXT entry although .txt itself is not in the list. The index may
    // be left out by passing null.
    EXPECT_EQ(filetypelist_file_matches(list, "x.txt", TEXT, nullptr), 1);
    EXPECT_EQ(filetypelist_file_matches(list, "x.txt", 0, nullptr), 0);   // type entries need a type
    sysmem_freeptr(list);
}

TEST_F(FileFormats, KindsBySuffixTypeAndFolder)
{
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    ASSERT_EQ(filekind_getfiletypes(gensym("patcher"), &count, &types, &allocated), 0);
    std::vector<t_fourcc> got(types, types + count);
    // A type can come more than once, as vekb does here, so the count is not the number of
    // different types.
    EXPECT_EQ(got, (std::vector<t_fourcc>{VEKB, VEKB, TEXT, JSON}));
    EXPECT_EQ(allocated, 1);
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getfiletypes(gensym("no such kind"), &count, &types, &allocated), -1);
    EXPECT_EQ(filekind_geticonfileforname(gensym("patcher")), gensym("patcher_icon.png"));
    EXPECT_EQ(filekind_geticonfileforname(gensym("object")), gensym("object_icon.png"));

    // a pair stays with its first kind, and is listed under the later one too
    fileformat_add(gensym(".kk1"), gensym("KK01"), 0, nullptr, gensym("kindfirst"));
    filekind_add(gensym("kindlater"), gensym(".KK1"), gensym("KK01"));
    symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname_fromfilename("x.kk1", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("kindfirst"));
    ASSERT_EQ(filekind_getfiletypes(gensym("kindlater"), &count, &types, &allocated), 0);
    EXPECT_EQ(count, 1);
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getname_fromfilename("bare", VEK_FOURCC('K', 'K', '0', '1'), &kind), 0);   // by type
    EXPECT_EQ(kind, gensym("kindfirst"));
    // Even a failed lookup writes a kind, the general "file", so the caller has a usable name when
    // it ignores the -1.
    EXPECT_EQ(filekind_getname_fromfilename("bare", 0, &kind), -1);
    EXPECT_EQ(kind, gensym("file"));

    // parents, shown extensions and folders
    PostCapture posts;
    // A bad value spoils only its own attribute: the text for @showextension is reported and
    // leaves 0, while @parent from the same message is applied.
    message("definekind", {sym("kindchild"), sym("@parent"), sym("kindfirst"), sym("@showextension"), sym("yes")});
    EXPECT_TRUE(posts.contains("yes: bad number"));
    object *child = filekind_find(gensym("kindchild"));
    ASSERT_TRUE(child);
    EXPECT_EQ(object_attr_getsym(child, gensym("parent")), gensym("kindfirst"));
    EXPECT_EQ(object_attr_getlong(child, gensym("showextension")), 0);
    // The child found before this message is read again after it, so defining a known kind must
    // change the existing object and not make another. The 3 is stored as 1.
    message("definekind", {sym("kindchild"), sym("@parent"), sym("kindlater"), sym("@showextension"), num(3),
                           sym("@folder"), sym("specials")});
    EXPECT_EQ(object_attr_getsym(child, gensym("parent")), gensym("kindlater"));
    EXPECT_EQ(object_attr_getlong(child, gensym("showextension")), 1);

    Tree t;
    t.file("specials/a/b/x.kk1");
    t.file("other/x.kk1");
    t.file("other/Intro.VEKPAT", "{}");
    t.file("other/odd.qqq", std::string("\x01\x02", 2));
    t.folder("other/folder.d");
    message("definekind", {sym("kindfirst"), sym("@folder"), sym("")});
    filekind_add(gensym("kindchild2"), gensym(".kk2"), gensym("KK02"));
    // The suffix .kk1 leads to kindfirst, and its child can take the file over if it lies
    // somewhere below a folder named specials. The earlier kindchild names that folder as well,
    // but its parent is now kindlater.
    message("definekind", {sym("kindchild2"), sym("@parent"), sym("kindfirst"), sym("@folder"), sym("specials")});
    EXPECT_EQ(filekind_getname("x.kk1", t.id("specials/a/b"), &kind), 0);
    EXPECT_EQ(kind, gensym("kindchild2"));   // two folders up: the child kind
    EXPECT_EQ(filekind_getname("x.kk1", t.id("other"), &kind), 0);
    EXPECT_EQ(kind, gensym("kindfirst"));
    EXPECT_EQ(filekind_getname("Intro.VEKPAT", t.id("other"), &kind), 0);
    EXPECT_EQ(kind, gensym("patcher"));
    // No kind knows the suffix, and the two bytes in the file don't lead to one either.
    EXPECT_EQ(filekind_getname("odd.qqq", t.id("other"), &kind), -1);
    EXPECT_EQ(kind, gensym("file"));
    // A folder also answers -1, so only the kind that was written tells it from an unknown file.
    EXPECT_EQ(filekind_getname("folder.d", t.id("other"), &kind), -1);
    EXPECT_EQ(kind, gensym("folder"));

    long n = 0;
    symbol **names = nullptr;
    filekind_getnames(&n, &names);
    ASSERT_GT(n, 2);
    // Strictly less, so a name listed twice fails just as a wrong order does.
    for (long i = 1; i < n; i++)
        EXPECT_LT(std::strcmp(names[i - 1]->name, names[i]->name), 0);
    // Frees the array only; the symbols in it are not the caller's.
    sysmem_freeptr(names);

    // Drops the lines of the earlier messages, so that the checks below can only be met by the
    // dump.
    posts.clear();
    message("dumpkinds");
    EXPECT_TRUE(posts.contains("current kind mappings:"));
    EXPECT_TRUE(posts.contains(" suff_.vekpat/type_JSON -> patcher"));
    EXPECT_TRUE(posts.contains(" suff_.kk1/type_KK01 -> kindfirst"));
}

} // namespace
