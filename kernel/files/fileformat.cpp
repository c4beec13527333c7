/* The file-format registry: the format list in registration order, the
 * index from type code to that type's formats, and the content sniffers.
 *
 * Every lookup walks the format list from its head, so when several
 * formats share a suffix the first registration answers; a suffix is
 * marked ambiguous as soon as a second format takes it (in any case), and
 * typing then asks the sniffers of the sharing types. A sniff opens the
 * file at most once and reads only as far as the sniffers in turn ask,
 * never past the 256-byte buffer nor past the end of the file. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/files/regularfile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <strings.h>

// One record stands for one pair of type and suffix, the suffix compared without regard to case.
// fileformat_add makes it and fileformat_shutdown deletes it; the ambiguous mark is never taken
// back.
struct _fileformat {
    symbol *suffix;
    t_fourcc type;
    t_atom_long flags;
    symbol *description;
    short ambiguous;
};

std::string lower_copy(const char *text);

namespace {

constexpr t_fourcc kVekb = VEK_FOURCC('v', 'e', 'k', 'b');
constexpr size_t kAmbiguousMax = 16;

// length is the number of leading bytes the test wants to see, from 0 to FILEFORMAT_SNIFF_MAX. The
// pattern is borrowed and has to stay in place as long as the sniffer is listed.
struct sniffer {
    t_fourcc type;
    t_atom_long length;
    fileformat_sniff_fn test;
    void *pattern;
};

// The list owns the records and the two maps only point at them, so all three are built and
// dropped together. They are null before fileformat_init and after fileformat_shutdown; the
// sniffers and their patterns outlast the shutdown.
struct registry {
    std::vector<_fileformat *> *formats = nullptr;
    std::unordered_map<t_fourcc, std::vector<_fileformat *>> *bytype = nullptr;
    std::unordered_map<std::string, _fileformat *> *bysuffix = nullptr; /* lower-case suffix: its first format */
    std::vector<sniffer> sniffers;
    // Sniffers hold pointers into these vectors, so a stored pattern must not be resized or
    // removed. Adding at the end of a deque leaves the others where they are.
    std::deque<std::vector<short>> patterns;   /* "definesniffer" patterns, kept for the run */
    bool sniffers_installed = false;
    // Once set, fileformat_init no longer builds the tables, and fileformat_add returns an error.
    bool shut = false;
};

registry &reg()
{
    // Allocated once and never deleted, so it is still there while other static objects are
    // destroyed at exit.
    static registry *r = new registry;
    return *r;
}


/* The first format whose suffix equals this one ignoring case. */
_fileformat *first_with_suffix(const char *suffix)
{
    registry &r = reg();
    if (!r.bysuffix || !suffix || !*suffix)
        return nullptr;
    // The keys are stored in lower case, so the suffix asked for is lowered too. The result is
    // null both for an unknown suffix and for a registry that is not built.
    auto it = r.bysuffix->find(lower_copy(suffix));
    return it == r.bysuffix->end() ? nullptr : it->second;
}

const std::vector<_fileformat *> *formats_of(t_fourcc type)
{
    registry &r = reg();
    if (!r.bytype)
        return nullptr;
    auto it = r.bytype->find(type);
    return it == r.bytype->end() ? nullptr : &it->second;
}

// out needs room for FILEFORMAT_SUFFIX_MAX bytes. Longer text is cut, and the result is always
// terminated.
void copy64(char *out, const std::string &text)
{
    size_t n = std::min(text.size(), (size_t)FILEFORMAT_SUFFIX_MAX - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

/* The name's suffix with the double-suffix rule applied, lower-cased. */
std::string typing_suffix(const char *name, bool *doubled)
{
    char sfx[FILEFORMAT_SUFFIX_MAX];
    // A name like "a.Foo.XML" gives ".foo.xml" with doubled set, while "a.XML" gives ".xml"
    // without it.
    bool d = fileformat_isxml_doublesuffix(name, sfx) != 0;
    if (doubled)
        *doubled = d;
    lower_string(sfx);
    return sfx;
}

/* ---- sniffing ---- */

struct sniffstate {
    const char *name = nullptr;
    short path = 0;
    // Set once the file is open and its size known, so later sniffers share the same handle and
    // buffer. fileformat_sniffdata sets it beforehand, which is why no file is opened for data in
    // memory.
    bool loaded = false;
    unsigned char data[FILEFORMAT_SNIFF_MAX];
    // The number of valid bytes at the start of data; what lies beyond is not initialised. size is
    // the length of the whole file, which may be far greater.
    long long held = 0;
    _filestruct *file = nullptr;
    long long size = 0;
    t_fourcc found = 0;
    t_fourcc filter = 0;
};

/* Reads up to want bytes in all, bounded by the buffer and the file. */
void read_upto(sniffstate &s, long long want)
{
    // With 4 bytes held, 12 wanted and a file of 9, the limit becomes 9 and 5 bytes are read from
    // position 4. Without a file, as for data in memory, nothing is added to what is held.
    want = std::min<long long>({want, (long long)FILEFORMAT_SNIFF_MAX, s.size});
    if (!s.file || want <= s.held)
        return;
    if (sysfile_setpos_64(s.file, SYSFILE_FROMSTART, s.held) != 0)
        return;
    long n = (long)(want - s.held);
    sysfile_read(s.file, &n, s.data + s.held);   /* a short read keeps what arrived */
    if (n > 0)
        s.held += std::min(n, (long)(want - s.held));
}

/* Whether the content of a file may be looked at: a regular file, or an
 * entry of a collective. A named pipe would hold the opening for ever. */
bool sniffable(const char *name, short path)
{
    if (path > 0)
        return true;
    char native[VEK_PATH_MAX];
    return path_toabsolutesystempath(path, name, native) == 0 && !regularfile_refusal(native);
}

/* 1 a match, 0 none, -1 the file cannot be opened (the walk stops). */
int run_sniffer(sniffstate &s, const sniffer &sn)
{
    // A filter of 0 lets each sniffer run.
    if (s.filter && s.filter != sn.type)
        return 0;
    if (!s.loaded) {
        if (!sniffable(s.name, s.path) || path_opensysfile(s.name, s.path, &s.file, PATH_READ_PERM) != 0 || !s.file) {
            // The handle is cleared so that sniff_with does not close something that was never
            // opened.
            s.file = nullptr;
            return -1;
        }
        long long eof = 0;
        sysfile_geteof_64(s.file, &eof);
        s.size = std::max(0LL, eof);
        s.loaded = true;
    }
    read_upto(s, sn.length);
    // An earlier sniffer may have asked for more bytes than this one, so the count is cut to its
    // own length. A test therefore never sees more than it declared, which keeps pattern matching
    // within its pattern.
    long available = (long)std::min<long long>(s.held, sn.length);
    return sn.test(s.file, s.data, 0, available, s.size, sn.pattern) ? 1 : 0;
}

long sniff_with(sniffstate &s, const t_fourcc *types, long count)
{
    const std::vector<sniffer> &list = reg().sniffers;
    auto walk = [&]() -> int {
        for (const sniffer &sn : list) {
            int r = run_sniffer(s, sn);
            if (r != 0) {
                if (r > 0)
                    s.found = sn.type;
                return r;
            }
        }
        return 0;
    };
    // The caller's order of types comes first and the order of the sniffers second. With wanted
    // types A and B, a match for A wins even if B's sniffer was installed earlier. A file that
    // cannot be opened ends the whole search, not just the current type.
    if (count > 0 && types) {
        for (long i = 0; i < count; i++) {
            s.filter = types[i];
            if (walk() != 0)
                break;
        }
    } else {
        s.filter = 0;
        walk();
    }
    if (s.file)
        sysfile_close(s.file);
    s.file = nullptr;
    // Type 0 stands for nothing found, so a file that cannot be opened and one that matches
    // nothing look the same to the caller.
    return s.found ? 1 : 0;
}

/* The types of every format with this suffix, at most 16, as wanted types. */
long sniff_ambiguous(const char *name, short path, const char *suffix, t_fourcc *out)
{
    // Types are gathered in registration order, which is also the order in which they are tried.
    // For ".pat" the first is vekb, so content starting with the bytes 2 and 0 is typed vekb at
    // once. If nothing matches, the caller falls back to the first registration.
    std::vector<t_fourcc> types;
    for (_fileformat *f : *reg().formats)
        if (types.size() < kAmbiguousMax && strcasecmp(f->suffix->name, suffix) == 0)
            types.push_back(f->type);
    return fileformat_sniff(name, path, out, types.data(), (long)types.size());
}

/* ---- built-in tables ---- */

struct builtin {
    const char *suffix, *type;
    long flags;
    const char *description, *kind;
};
// The order of rows matters: the first row of a suffix answers lookups that do not read content,
// so a ".pat" file is vekb unless sniffing says otherwise. Rows that repeat a suffix with another
// type make it ambiguous.
const builtin kBuiltins[] = {
    {".txt", "TEXT", 0, "Text file", "textfile"},
    {".vko", "kWoX", 0, "External object", "object"},
    {".vke", "kWoF", 0, "Windows 32-bit external object", "object"},
    {".vke64", "vk64", 0, "Windows 64-bit external object", "object"},
    {".app", "APPL", 0, "Application", "application"},
    {".vkl_i386", "ELFI", 0, "Linux external object (i386)", "object"},
    {".vkl_x86_64", "ELFX", 0, "Linux external object (x86_64)", "object"},
    {".vkl_aarch64", "ELFA", 0, "Linux external object (aarch64)", "object"},
    {".pat", "vekb", 0, nullptr, "patcher"},
    {".vkb", "vekb", 0, nullptr, "patcher"},
    {".pat", "TEXT", 0, nullptr, "patcher"},
    {".vkf", "vk@c", 0, "Collective", "collective"},
    {".help", "vekb", 1, nullptr, "helpfile"},
    {".help", "TEXT", 1, nullptr, "helpfile"},
    {".vekpat", "JSON", 0, "Vek 5 patcher", "patcher"},
    {".vekhelp", "JSON", 1, "Vek 5 help file", "helpfile"},
    {".strings", "TEXT", 0, nullptr, "stringsfile"},
    {".tvkd", "tvkd", 0, "Vek for Tarn device", "vekfortarn"},
    {".veksnap", "vk@s", 0, "Vek Snapshot", "veksnapshot"},
    {".vekpresets", "JSON", 0, "Vek preset file", "presetfile"},
    {".vekproto", "JSON", 0, "Vek object prototype", "prototype"},
};
constexpr size_t kObjectRows = 8;   /* rows 1-8 register the kind "object" */

// The value fileformat_matchdatasniffer skips. Patterns are arrays of short, so that a wildcard
// can stand beside the byte values 0 to 255.
constexpr short ANY = -1;
const short kPatCollective[] = {'v', 'k', '@', 'c'};
const short kPatAiff[] = {'F', 'O', 'R', 'M', ANY, ANY, ANY, ANY, 'A', 'I', 'F'};
const short kPatSnd[] = {'.', 's', 'n', 'd'};
const short kPatWave[] = {'R', 'I', 'F', 'F', ANY, ANY, ANY, ANY, 'W', 'A', 'V', 'E'};
const short kPatMidi[] = {'M', 'T', 'h', 'd'};
const short kPatGif[] = {'G', 'I', 'F'};
/* Start of image marker and the first marker's lead byte; every JPEG variant. */
const short kPatJpeg[] = {0xFF, 0xD8, 0xFF, ANY, ANY, ANY, ANY, ANY, ANY, ANY};
const short kPatMoov[] = {ANY, ANY, ANY, ANY, 'm', 'o', 'o', 'v'};

void install_builtin_sniffers()
{
    registry &r = reg();
    if (r.sniffers_installed)
        return;
    // Set before the table is installed, because fileformat_installsniffer calls back here while
    // the flag is false and the two would call each other without end.
    r.sniffers_installed = true;
    // Each length must not exceed the number of elements in its pattern, as the matcher indexes
    // the pattern up to that length. The order is also the order of asking: without wanted types
    // the text test gets the first word.
    struct {
        t_fourcc type;
        t_atom_long length;
        fileformat_sniff_fn test;
        const short *pattern;
    } table[] = {
        {kTypeText, 16, fileformat_textsniffer, nullptr},
        {kVekb, 16, fileformat_vekbsniffer, nullptr},
        {VEK_FOURCC('v', 'k', '@', 'c'), 4, fileformat_matchdatasniffer, kPatCollective},
        {VEK_FOURCC('A', 'I', 'F', 'F'), 11, fileformat_matchdatasniffer, kPatAiff},
        {VEK_FOURCC('N', 'x', 'T', 'S'), 4, fileformat_matchdatasniffer, kPatSnd},
        {VEK_FOURCC('W', 'A', 'V', 'E'), 12, fileformat_matchdatasniffer, kPatWave},
        {VEK_FOURCC('M', 'i', 'd', 'i'), 4, fileformat_matchdatasniffer, kPatMidi},
        {VEK_FOURCC('G', 'I', 'F', 'f'), 3, fileformat_matchdatasniffer, kPatGif},
        {VEK_FOURCC('J', 'P', 'E', 'G'), 10, fileformat_matchdatasniffer, kPatJpeg},
        {VEK_FOURCC('M', 'o', 'o', 'V'), 8, fileformat_matchdatasniffer, kPatMoov},
    };
    for (const auto &s : table)
        fileformat_installsniffer(s.type, s.test, s.length, (void *)s.pattern);
}

/* ---- the kernel object's messages ---- */

void msg_fileformat(void *, symbol *, long argc, atom *argv)
{
    // The arguments are suffix, type, flags, description and then the kinds; only the first two
    // are required. With 22 arguments there are 18 kinds, of which 16 are kept and 2 reported as
    // left out.
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    t_atom_long flags = argc > 2 ? atom_getlong(argv + 2) : 0;
    symbol *description = argc > 3 ? atom_getsym(argv + 3) : VEK_SYM("");
    symbol *kinds[16];
    long nkinds = 0;
    for (long i = 4; i < argc && nkinds < 16; i++)
        kinds[nkinds++] = atom_getsym(argv + i);
    if (argc - 4 > 16)
        error("fileformat: %s: only 16 kinds are kept, %ld left out", atom_getsym(argv)->name, argc - 4 - 16);
    fileformat_addmulti(atom_getsym(argv), atom_getsym(argv + 1), flags, description, nkinds, kinds);
}

void msg_definesniffer(void *, symbol *, long argc, atom *argv) { fileformat_definesniffer(argc, argv); }
void msg_formats(void *, symbol *, long, atom *) { fileformat_printlist(); }
void msg_definekind(void *, symbol *, long argc, atom *argv) { filekind_define(argc, argv); }
void msg_dumpkinds(void *, symbol *, long, atom *) { filekind_dump(); }
void msg_slowsearch(void *, symbol *, long argc, atom *argv)
{
    // The message without an argument turns slow searching on.
    locatefile_setslowsearch(argc > 0 ? atom_getlong(argv) != 0 : 1);
}

} // namespace

/* ---- helpers shared with the kinds, the lookup and the loader ---- */

void lower_string(char *text)
{
    // Only the letters A to Z are changed, whatever the locale, so the bytes of UTF-8 characters
    // stay intact.
    for (char *p = text; p && *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
}

std::string lower_copy(const char *text)
{
    std::string s = text ? text : "";
    lower_string(&s[0]);
    return s;
}

// The suffix begins at the last dot and includes it: "a.tar.gz" gives ".gz". A leading dot counts
// here, so ".profile" is all suffix, unlike in fileformat_divide. Without a dot the result is
// empty.
std::string fileformat_suffix_string(const char *name)
{
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return {};
    return std::string(dot, std::min(std::strlen(dot), (size_t)FILEFORMAT_SUFFIX_MAX - 1));
}

bool fileformat_ready()
{
    fileformat_init(); /* typing may come before start-up: build the built-in table on first use */
    // Still false after fileformat_shutdown, since the tables are not built a second time.
    return reg().formats != nullptr;
}

/* The file layer types names and completes bare names through the registry. */
t_fourcc path_filetype_by_registry(const char *name, short path, long sniff)
{
    fileformat_init();
    t_fourcc type = 0;
    // The folder test is off, so with sniff 0 the answer comes from the name alone. An unknown
    // suffix can succeed with type 0, which callers here see as no type.
    return fileformat_filetype_foldertest(name, path, &type, nullptr, 0, sniff, 0) ? type : 0;
}

VEK_BEGIN_C

t_fourcc path_typeofname(const char *name)
{
    fileformat_init();
    t_fourcc type = 0;
    return name && fileformat_type(name, &type) ? type : 0;
}

/* ---- registry ---- */

void fileformat_init(void)
{
    /* the first typing may come from any thread; building is one at a time */
    static std::atomic<bool> built{false};
    // The acquire here pairs with the release at the end: a thread that sees true also sees the
    // finished tables, and later calls do not take the lock.
    if (built.load(std::memory_order_acquire))
        return;
    static std::recursive_mutex building;
    // While the tables are being filled, built is still false, so a call coming back on the same
    // thread reaches this lock again. Being recursive, it lets that call in, and the test of
    // formats below sends it away.
    std::lock_guard<std::recursive_mutex> guard(building);
    registry &r = reg();
    install_builtin_sniffers();
    if (r.formats || r.shut)
        return;
    r.formats = new std::vector<_fileformat *>;
    r.bytype = new std::unordered_map<t_fourcc, std::vector<_fileformat *>>;
    r.bysuffix = new std::unordered_map<std::string, _fileformat *>;
    for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; i++) {
        const builtin &b = kBuiltins[i];
        fileformat_add(gensym(b.suffix), gensym(b.type), b.flags, b.description ? gensym(b.description) : nullptr,
                       gensym(b.kind));
        // After the eighth row the kind "object" has been registered by fileformat_add, so it can
        // be found and given its icon.
        if (i + 1 == kObjectRows)
            if (object *kind = filekind_find(VEK_SYM("object")))
                object_attr_setsym(kind, VEK_SYM("iconfile"), VEK_SYM("object_icon.png"));
    }
    built.store(true, std::memory_order_release);
}

void fileformat_shutdown(void)
{
    // The list is walked to delete the records before the containers go. Format pointers returned
    // earlier are invalid afterwards, so no caller may still hold one.
    registry &r = reg();
    if (r.formats)
        for (_fileformat *f : *r.formats)
            delete f;
    delete r.formats;
    delete r.bytype;
    delete r.bysuffix;
    r.formats = nullptr;
    r.bytype = nullptr;
    r.bysuffix = nullptr;
    r.shut = true;
}

t_vek_err fileformat_add(symbol *suffix, symbol *type, t_atom_long flags, symbol *description, symbol *kind)
{
    if (!suffix || !type)
        return VEK_ERR_GENERIC;
    registry &r = reg();
    // Other code may register a format before start-up has run, so the built-in rows are put in
    // first and keep their precedence. The second test catches a registry already shut down.
    if (!r.formats)
        fileformat_init();
    if (!r.formats)
        return VEK_ERR_GENERIC;
    t_fourcc code = 0;
    fileformat_symtofiletype(type, &code);
    symbol *desc = description ? description : VEK_SYM("");
    _fileformat *same = nullptr;
    for (_fileformat *f : *r.formats)
        if (f->type == code && strcasecmp(f->suffix->name, suffix->name) == 0) {
            same = f;
            break;
        }
    if (same) {
        same->description = desc;
    } else {
        _fileformat *f = new _fileformat{suffix, code, flags, desc, 0};
        r.formats->push_back(f);
        (*r.bytype)[code].push_back(f);
        // emplace does nothing when the key exists, which is what makes the first registration
        // answer for a shared suffix.
        r.bysuffix->emplace(lower_copy(suffix->name), f); /* the first stays */
    }
    std::vector<_fileformat *> sharing;
    for (_fileformat *f : *r.formats)
        if (strcasecmp(f->suffix->name, suffix->name) == 0)
            sharing.push_back(f);
    // The mark goes on all sharing formats, the earlier ones included, because lookups return the
    // first one and test its mark. Adding ".pat" as TEXT after vekb therefore marks both.
    if (sharing.size() > 1)
        for (_fileformat *f : sharing)
            f->ambiguous = 1;
    // This also runs for a pair that was already registered, so a known format can join a further
    // kind.
    if (kind && kind != VEK_SYM(""))
        filekind_add(kind, suffix, type);
    return VEK_ERR_NONE;
}

t_vek_err fileformat_addmulti(symbol *suffix, symbol *type, t_atom_long flags, symbol *description, long kindcount,
                              symbol **kinds)
{
    // The first kind travels with the format itself. The others are added only if that succeeded,
    // and null or empty ones are passed over.
    t_vek_err err = fileformat_add(suffix, type, flags, description, kindcount > 0 && kinds ? kinds[0] : VEK_SYM(""));
    for (long i = 1; err == VEK_ERR_NONE && kinds && i < kindcount; i++)
        if (kinds[i] && kinds[i] != VEK_SYM(""))
            filekind_add(kinds[i], suffix, type);
    return err;
}

t_vek_err fileformat_installsniffer(t_fourcc type, fileformat_sniff_fn test, t_atom_long length, void *pattern)
{
    registry &r = reg();
    // The built-in sniffers go in first, so an added one is asked after them.
    if (!r.sniffers_installed)
        install_builtin_sniffers();
    // A longer request could not be met from the sniff buffer, which holds FILEFORMAT_SNIFF_MAX
    // bytes.
    if (!test || length < 0 || length > FILEFORMAT_SNIFF_MAX)
        return VEK_ERR_GENERIC;
    // A type keeps its first sniffer. A second one is dropped but still reported as success, so
    // the return value does not tell whether the test is in use.
    for (const sniffer &s : r.sniffers)
        if (s.type == type)
            return VEK_ERR_NONE;
    r.sniffers.push_back({type, length, test, pattern});
    return VEK_ERR_NONE;
}

void fileformat_definesniffer(long argc, const atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    t_fourcc type = 0;
    fileformat_symtofiletype(atom_getsym(argv), &type);
    if (argc - 1 > FILEFORMAT_SNIFF_MAX) {
        error("definesniffer: a pattern of %ld bytes is longer than the %d bytes a sniffer may look at",
              argc - 1, FILEFORMAT_SNIFF_MAX);
        return;
    }
    registry &r = reg();
    install_builtin_sniffers();
    // Tested before the pattern is stored; otherwise each repeated definition would leave an
    // unused pattern behind for the rest of the run.
    for (const sniffer &s : r.sniffers)
        if (s.type == type)
            return;
    std::vector<short> pattern;
    for (long i = 1; i < argc; i++) {
        const atom *a = argv + i;
        // Anything that is neither an integer nor a symbol stays -1 and matches any byte.
        short v = -1;
        if (atom_gettype(a) == ATOM_LONG) {
            // The number is compared as a short: -1 becomes the wildcard, while 300 equals no byte
            // and makes the pattern fail.
            v = (short)(atom_getlong(a) & 0xFFFF);
        } else if (atom_gettype(a) == ATOM_SYM) {
            unsigned char c = (unsigned char)atom_getsym(a)->name[0];
            // Only the first character of a symbol counts. The arguments R, * and 70 match the
            // byte of 'R', then any byte, then the byte 70.
            v = c == '*' ? -1 : c >= 0x80 ? 0x100 : c;   /* 0x100 equals no byte */
        }
        pattern.push_back(v);
    }
    r.patterns.push_back(std::move(pattern));
    // The pointer is taken from the stored copy, not from the local vector, which has been moved
    // from. A type given without a pattern gets length 0, and the matcher never accepts that.
    fileformat_installsniffer(type, fileformat_matchdatasniffer, argc - 1, r.patterns.back().data());
}

void fileformat_printlist(void)
{
    registry &r = reg();
    if (!r.formats)
        return;
    for (_fileformat *f : *r.formats) {
        char type[5];
        fileformat_typetostring(f->type, type);
        post("%s -> %s, flags %ld, ambiguous %d", f->suffix->name, type, (long)f->flags, (int)f->ambiguous);
    }
}

long fileformat_textsniffer(_filestruct *, const unsigned char *data, long offset, long available, long long, void *)
{
    // Nothing to look at counts as text, so an empty file passes this test.
    for (long i = offset; data && i < available; i++) {
        unsigned char c = data[i];
        if ((c >= 0x20 && c <= 0x7E) || (c >= 9 && c <= 13))
            continue;
        // For bytes from 0x80 up the answer depends on the current C locale. Where they are not
        // printable, one accented letter among the bytes examined makes the content not text.
        if (c >= 0x80 && std::isprint(c))
            continue;
        return 0;
    }
    return 1;
}

long fileformat_vekbsniffer(_filestruct *, const unsigned char *data, long offset, long available, long long, void *)
{
    return data && available - offset >= 2 && (data[offset] == 2 || data[offset] == 3) && data[offset + 1] == 0;
}

long fileformat_matchdatasniffer(_filestruct *, const unsigned char *data, long offset, long available, long long,
                                 void *pattern)
{
    const short *p = (const short *)pattern;
    if (!data || !p || available <= 0)
        return 0;
    // Only the bytes that arrived are compared, at most the sniffer's length. The pattern must
    // hold at least that many values.
    for (long i = offset; i < available; i++)
        if (p[i] != -1 && p[i] != data[i])
            return 0;
    return 1;
}

/* ---- codes and names ---- */

t_vek_err fileformat_cstrtofiletype(const char *text, t_fourcc *out)
{
    if (!out)
        return VEK_ERR_GENERIC;
    // Short codes are padded with spaces, so "ab" becomes 'a', 'b', space, space, and a null text
    // becomes four spaces. Characters after the fourth are ignored. The casts below keep bytes
    // above 0x7F from being sign-extended into their neighbours.
    char padded[5] = "    ";
    for (int i = 0; text && i < 4 && text[i]; i++)
        padded[i] = text[i];
    *out = VEK_FOURCC((unsigned char)padded[0], (unsigned char)padded[1], (unsigned char)padded[2],
                      (unsigned char)padded[3]);
    return VEK_ERR_NONE;
}

t_vek_err fileformat_symtofiletype(symbol *s, t_fourcc *out)
{
    return fileformat_cstrtofiletype(s ? s->name : "", out);
}

symbol *fileformat_filetypetosym(t_fourcc type, symbol **out)
{
    char text[5];
    fileformat_typetostring(type, text);
    // Takes off the padding added by fileformat_cstrtofiletype, so the symbol "ab" survives the
    // trip to a code and back. The first character always stays.
    for (int i = 3; i > 0 && text[i] == ' '; i--)
        text[i] = 0;
    symbol *s = gensym(text);
    if (out)
        *out = s;
    return s;
}

void fileformat_typetostring(t_fourcc type, char *out)
{
    if (!out)
        return;
    // out needs five bytes. The highest byte comes first, matching the way
    // fileformat_cstrtofiletype builds the code.
    out[0] = (char)((type >> 24) & 0xFF);
    out[1] = (char)((type >> 16) & 0xFF);
    out[2] = (char)((type >> 8) & 0xFF);
    out[3] = (char)(type & 0xFF);
    out[4] = 0;
}

// The returned pointer lies inside name and lives only as long as it does; it is null when there
// is no dot. The copy in suffix may be cut, the text at the pointer is not.
const char *fileformat_suffix(const char *name, char *suffix)
{
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (suffix)
        copy64(suffix, fileformat_suffix_string(name));
    return dot;
}

void fileformat_divide(const char *name, char *suffix, char *base)
{
    std::string n = name ? name : "";
    // A dot at the start is part of the name: ".profile" keeps its whole text as base and has an
    // empty suffix, while "a.tar.gz" splits into "a.tar" and ".gz". base needs room for the full
    // name and its terminator.
    size_t dot = n.size() > 1 ? n.rfind('.') : std::string::npos;
    if (dot == 0)
        dot = std::string::npos;
    if (suffix)
        copy64(suffix, dot == std::string::npos ? std::string() : n.substr(dot));
    if (base) {
        std::string b = dot == std::string::npos ? n : n.substr(0, dot);
        std::memcpy(base, b.c_str(), b.size() + 1);
    }
}

long fileformat_isxml_doublesuffix(const char *name, char *suffix)
{
    std::string single = fileformat_suffix_string(name);
    if (suffix)
        copy64(suffix, single);
    // A null name has an empty suffix and leaves here, so the string built from name below never
    // sees null.
    if (strcasecmp(single.c_str(), ".xml") != 0)
        return 0;
    std::string copy = std::string(name).substr(0, 511);
    size_t last = copy.rfind('.');
    // Looks for a second dot before the last one. "song.foo.xml" returns 1 with ".foo.xml";
    // "song.xml" has no earlier dot, so it returns 0 and suffix keeps ".xml".
    size_t before = last == std::string::npos || last == 0 ? std::string::npos : copy.rfind('.', last - 1);
    if (before == std::string::npos)
        return 0;
    if (suffix)
        copy64(suffix, std::string(name).substr(before));
    return 1;
}

/* ---- lookups ---- */

t_fourcc fileformat_suffixtotype(symbol *suffix)
{
    // Unlike path_typeofname, this does not build the registry, so the answer is 0 until something
    // else has done so.
    _fileformat *f = suffix ? first_with_suffix(suffix->name) : nullptr;
    return f ? f->type : 0;
}

symbol *fileformat_suffixtodesc(symbol *suffix)
{
    _fileformat *f = suffix ? first_with_suffix(suffix->name) : nullptr;
    return f ? f->description : nullptr;
}

long fileformat_type(const char *name, t_fourcc *out)
{
    // Uses the last suffix only, without the double-suffix rule. When it is unknown, out is left
    // as it was.
    _fileformat *f = first_with_suffix(lower_copy(fileformat_suffix_string(name).c_str()).c_str());
    if (!f)
        return 0;
    if (out)
        *out = f->type;
    return 1;
}

_fileformat *fileformat_typelist_findtype(const char *name, symbol **suffix)
{
    if (suffix)
        *suffix = nullptr;
    std::string s = lower_copy(fileformat_suffix_string(name).c_str());
    if (!fileformat_ready() || s.empty())
        return nullptr;
    // Handed out even if no format has this suffix. fileformat_filetypelist_containsfiletype needs
    // that to match suffix entries of unregistered names.
    if (suffix)
        *suffix = gensym(s.c_str());
    return first_with_suffix(s.c_str());
}

t_atom_long fileformat_getflags(const char *name)
{
    _fileformat *f = first_with_suffix(fileformat_suffix_string(name).c_str());
    return f ? f->flags : 0;
}

long fileformat_subok(symbol *suffix)
{
    _fileformat *f = suffix ? first_with_suffix(suffix->name) : nullptr;
    // A suffix that is not registered gives 0, the same as one whose flag forbids it.
    return f && !(f->flags & FILEFORMAT_FLAG_NOSUBST) ? 1 : 0;
}

long fileformat_typetosuffix(t_fourcc type, symbol **suffixes, long *count)
{
    return fileformat_typetosuffix_description(type, suffixes, nullptr, count);
}

long fileformat_typetosuffix_description(t_fourcc type, symbol **suffixes, symbol **descriptions, long *count)
{
    long n = 0;
    if (const std::vector<_fileformat *> *list = formats_of(type))
        for (_fileformat *f : *list) {
            // Arrays passed in need room for FILEFORMAT_SUFFIXES_MAX entries, as the size is not a
            // parameter. Either may be null.
            if (n >= FILEFORMAT_SUFFIXES_MAX)
                break;
            if (suffixes)
                suffixes[n] = f->suffix;
            if (descriptions)
                descriptions[n] = f->description;
            n++;
        }
    if (count)
        *count = n;
    // Here 0 means found and -1 none, unlike the neighbouring lookups that return 1 for success.
    return n > 0 ? 0 : -1;
}

symbol *fileformat_typetofirstsuffix(t_fourcc type, symbol **out)
{
    const std::vector<_fileformat *> *list = formats_of(type);
    // Never null: a type without formats gives the empty symbol.
    symbol *s = list && !list->empty() ? list->front()->suffix : VEK_SYM("");
    if (out)
        *out = s;
    return s;
}

long fileformat_suffixcouldmap(const char *name, t_fourcc type)
{
    std::string s = fileformat_suffix_string(name);
    // A name without a suffix rules nothing out, so it could be of any type. With a suffix,
    // "a.PAT" fits vekb and "a.txt" does not.
    if (s.empty())
        return 1;
    const std::vector<_fileformat *> *list = formats_of(type);
    if (!list)
        return 0;
    for (_fileformat *f : *list)
        if (strcasecmp(f->suffix->name, s.c_str()) == 0)
            return 1;
    return 0;
}

void fileformat_typesuffix(const char *name, char *suffix, const t_fourcc *types, long count)
{
    if (suffix)
        *suffix = 0;
    if (fileformat_suffix_string(name).empty())
        return;
    bool doubled = false;
    std::string s = typing_suffix(name, &doubled);
    // Only a suffix registered for one of the wanted types is reported, in lower case whatever the
    // name's spelling.
    for (long i = 0; types && i < count; i++) {
        symbol *list[FILEFORMAT_SUFFIXES_MAX];
        long n = 0;
        fileformat_typetosuffix(types[i], list, &n);
        for (long k = 0; k < n; k++)
            if (strcasecmp(list[k]->name, s.c_str()) == 0) {
                if (suffix)
                    copy64(suffix, s);
                return;
            }
    }
    // A doubled name whose pair matched nothing still gives up its ".xml": "song.foo.xml" yields
    // ".xml", but a plain "song.xml" leaves suffix empty.
    if (doubled && suffix)
        copy64(suffix, ".xml");
}

long fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count, char ignoreflag)
{
    if (!name)
        return 0;
    char sfx[FILEFORMAT_SUFFIX_MAX];
    fileformat_typesuffix(name, sfx, types, count);
    if (!*sfx)
        return 0;
    _fileformat *f = first_with_suffix(sfx);
    if (f && (f->flags & FILEFORMAT_FLAG_NOSUBST) && !ignoreflag)
        return 0;
    // With wanted types, a ".xml" left over from the doubled rule must itself be registered for
    // one of them. Without types this test is skipped, and "song.foo.xml" becomes "song.foo".
    if (count > 0 && types) {
        bool registered = false;
        for (long i = 0; i < count && !registered; i++)
            registered = fileformat_suffixcouldmap(sfx, types[i]) != 0;
        if (!registered)
            return 0;
    }
    size_t len = std::strlen(name), cut = std::strlen(sfx);
    if (cut > len)
        return 0;
    // Cuts by length, since sfx is in lower case and the name may not be: "drum.PAT" with vekb
    // wanted becomes "drum".
    name[len - cut] = 0;
    return 1;
}

long fileformat_stripsuffix(char *name, const t_fourcc *types, long count)
{
    return fileformat_stripsuffixnosub(name, types, count, 0);
}

/* ---- typing ---- */

long fileformat_filetype(const char *name, short path, t_fourcc *out, const t_fourcc *types, long count, long sniff)
{
    return fileformat_filetype_foldertest(name, path, out, types, count, sniff, 1);
}

long fileformat_filetype_foldertest(const char *name, short path, t_fourcc *out, const t_fourcc *types, long count,
                                    long sniff, long foldertest)
{
    if (!fileformat_ready() || !name)
        return 0;
    t_fourcc systype = 0, found = 0;
    std::string sfx;
    bool package = false;
    if (foldertest) {
        t_fileref ref;
        // Only this step asks the file system about folders. A plain folder is answered at once
        // whatever its suffix; a package goes on to be typed by name.
        if (fileref_frompath(&ref, path, name) == 0 && (ref.flags & FILEREF_FOLDER)) {
            if (fileref_ispackage(&ref)) {
                package = true;
                systype = fileref_getfiletype(&ref, 0);
                sfx = fileformat_suffix_string(name);
                // A package is a folder on disk and has no content of its own to read.
                sniff = 0;
            } else {
                if (out)
                    *out = kTypeFolder;
                return 1;
            }
        }
    }
    if (!package)
        sfx = fileformat_suffix_string(name);
    if (sfx.empty()) {
        // Without a suffix only the content can tell, so nothing is known when sniffing is not
        // allowed.
        if (!sniff)
            return 0;
        if (!fileformat_sniff(name, path, &found, types, count))
            return 0;
    } else {
        sfx = typing_suffix(name, nullptr);
        if (_fileformat *f = first_with_suffix(sfx.c_str())) {
            found = f->type;
            // Content is read only when several types share the suffix. If no sniffer agrees, the
            // first registered type stands.
            if (f->ambiguous && sniff && !sniff_ambiguous(name, path, sfx.c_str(), &found))
                found = f->type;
        } else if (!sniff) {
            // An unknown suffix without sniffing still succeeds. The type is the package's own, or
            // 0 for an ordinary file, so callers must look at the type as well as the result.
            found = systype;
        } else if (!fileformat_sniff(name, path, &found, types, count)) {
            return 0;
        }
    }
    if (out)
        *out = found;
    return 1;
}

long fileformat_sniff(const char *name, short path, t_fourcc *out, const t_fourcc *types, long count)
{
    if (!name)
        return 0;
    sniffstate s;
    s.name = name;
    s.path = path;
    if (!sniff_with(s, types, count))
        return 0;
    // Written only on a match, so a caller's earlier value survives a failed sniff.
    if (out)
        *out = s.found;
    return 1;
}

long fileformat_sniffdata(const void *data, t_atom_long length, t_fourcc *out, const t_fourcc *types, long count)
{
    if (!data || length < 0)
        return 0;
    sniffstate s;
    // Marked as loaded with no file, so the sniffers work from the copied bytes alone. A test must
    // therefore accept a null file; the built-in ones ignore it.
    s.loaded = true;
    s.size = length;
    s.held = std::min<t_atom_long>(length, FILEFORMAT_SNIFF_MAX);
    std::memcpy(s.data, data, (size_t)s.held);
    if (!sniff_with(s, types, count))
        return 0;
    if (out)
        *out = s.found;
    return 1;
}

long fileformat_ispkg(const char *name, short path, char *suffix, t_fourcc *type)
{
    t_fileref ref;
    if (suffix)
        *suffix = 0;
    // The suffix has been emptied already, so a name that is no package leaves an empty string and
    // an untouched type.
    if (!name || fileref_frompath(&ref, path, name) != 0 || !(ref.flags & FILEREF_FOLDER) || !fileref_ispackage(&ref))
        return 0;
    if (suffix)
        copy64(suffix, fileformat_suffix_string(name));
    if (type)
        *type = fileref_getfiletype(&ref, 0);
    return 1;
}

long fileformat_ispackage(const struct _fsref *ref, char **extension, t_fourcc *type)
{
    if (extension)
        *extension = nullptr;
    if (!ref || !ref->path[0])
        return 0;
    t_fourcc t = 0;
    if (!fileformat_ispkg(ref->path, 0, nullptr, &t))
        return 0;
    if (type)
        *type = t;
    if (extension) {
        std::string ext = fileformat_suffix_string(ref->path);
        if (!ext.empty()) {
            // The dot is dropped, so "Pack.app" gives "app". The text is allocated here and
            // belongs to the caller. It stays null if there is no suffix or no memory, and the
            // function still returns 1.
            ext.erase(0, 1);
            if ((*extension = (char *)sysmem_newptr((long)ext.size() + 1)))
                std::memcpy(*extension, ext.c_str(), ext.size() + 1);
        }
    }
    return 1;
}

/* ---- file-type lists ---- */

t_filetypelist *filetypelist_from_types(const t_fourcc *types, long count)
{
    if (count < 0 || count > FILETYPELIST_MAX)
        return nullptr;
    t_filetypelist *list = (t_filetypelist *)sysmem_newptrclear(sizeof(t_filetypelist));
    if (!list)
        return nullptr;
    for (long i = 0; types && i < count; i++) {
        list->entries[i].kind = FILETYPE_KIND_TYPE;
        list->entries[i].value.type = types[i];
    }
    // A null array gives an empty list instead of an error. The list is newly allocated and
    // belongs to the caller.
    list->count = types ? count : 0;
    return list;
}

long filetypelist_from_types_and_suffixes(const t_types_and_suffixes *record, t_filetypelist **out)
{
    // The sum is limited as well as the signs, so the loop below cannot run past the fixed entries
    // array.
    if (!out || !record || record->numtypes < 0 || record->numsuffixes < 0 ||
        record->numtypes + record->numsuffixes > FILETYPELIST_MAX)
        return 0;
    t_filetypelist *list = filetypelist_from_types(record->types, record->types ? record->numtypes : 0);
    if (!list)
        return 0;
    // Suffixes follow the types, so types come first wherever the list is searched in order.
    for (long i = 0; record->suffixes && i < record->numsuffixes; i++) {
        t_filetype &e = list->entries[list->count++];
        e.kind = FILETYPE_KIND_SUFFIX;
        e.value.suffix = record->suffixes[i];
    }
    *out = list;
    return 1;
}

long filetypelist_to_types_and_suffixes(const t_filetypelist *list, t_types_and_suffixes **out)
{
    if (!out)
        return 0;
    *out = nullptr;
    long n = list ? (long)std::min<t_atom_long>(std::max<t_atom_long>(list->count, 0), FILETYPELIST_MAX) : 0;
    long types = 0, suffixes = 0;
    // An entry of an unknown kind counts as a type both here and in the filling loop below, so the
    // arrays always have the size that is filled. How types and suffixes were mixed in the list is
    // lost.
    for (long i = 0; i < n; i++)
        (list->entries[i].kind == FILETYPE_KIND_SUFFIX ? suffixes : types)++;
    // Cleared memory makes the counts start at 0, so the filling loop can use them as its write
    // positions.
    t_types_and_suffixes *r = (t_types_and_suffixes *)sysmem_newptrclear(sizeof(t_types_and_suffixes));
    if (!r)
        return 0;
    if (types)
        r->types = (t_fourcc *)sysmem_newptr(types * (long)sizeof(t_fourcc));
    if (suffixes)
        r->suffixes = (symbol **)sysmem_newptr(suffixes * (long)sizeof(symbol *));
    if ((types && !r->types) || (suffixes && !r->suffixes)) {
        types_and_suffixes_free(r);
        return 0;
    }
    for (long i = 0; i < n; i++) {
        if (list->entries[i].kind == FILETYPE_KIND_SUFFIX)
            r->suffixes[r->numsuffixes++] = list->entries[i].value.suffix;
        else
            r->types[r->numtypes++] = list->entries[i].value.type;
    }
    *out = r;
    return 1;
}

long filetypelist_addtypes(t_filetypelist *list, long argc, const atom *argv, long clear)
{
    if (!list)
        return 0;
    if (clear)
        list->count = 0;
    long room = FILETYPELIST_MAX - (long)list->count;
    long all = 1;
    // i also counts arguments that are not symbols, so each of those uses up one place of room.
    // They are passed over and make the result 0, while the rest are still added: ".pat", "TEXT"
    // and 5 add two entries and return 0.
    for (long i = 0; argv && i < argc && i < room; i++) {
        if (atom_gettype(argv + i) != ATOM_SYM) {
            all = 0;
            continue;
        }
        symbol *s = atom_getsym(argv + i);
        t_filetype &e = list->entries[list->count++];
        // The leading dot alone decides between a suffix and a type code.
        if (s->name[0] == '.') {
            e.kind = FILETYPE_KIND_SUFFIX;
            e.value.suffix = s;
        } else {
            e.kind = FILETYPE_KIND_TYPE;
            fileformat_symtofiletype(s, &e.value.type);
        }
    }
    return all;
}

symbol *filetypelist_gettypesym(const t_filetypelist *list, long index)
{
    if (!list || index < 0 || index >= list->count || index >= FILETYPELIST_MAX)
        return nullptr;
    const t_filetype &e = list->entries[index];
    if (e.kind == FILETYPE_KIND_SUFFIX)
        return e.value.suffix;
    if (e.kind == FILETYPE_KIND_TYPE)
        return fileformat_filetypetosym(e.value.type, nullptr);
    // An entry whose kind was never set has no symbol; filetypelist_gettypes turns this into a
    // placeholder.
    return nullptr;
}

long filetypelist_gettypes(const t_filetypelist *list, long count, atom *argv)
{
    long n = list ? (long)std::min<t_atom_long>(count, std::min<t_atom_long>(list->count, FILETYPELIST_MAX)) : 0;
    long ok = 1;
    for (long i = 0; i < n; i++) {
        symbol *s = filetypelist_gettypesym(list, i);
        if (!s) {
            // The placeholder keeps the positions in argv the same as in the list. argv may be
            // null when only the result is wanted.
            s = VEK_SYM("????");
            ok = 0;
        }
        if (argv)
            atom_setsym(argv + i, s);
    }
    return ok;
}

long filetypelist_file_matches(const t_filetypelist *list, const char *name, t_fourcc type, long *index)
{
    if (index)
        *index = -1;
    // No list, or an empty one, restricts nothing: each file matches and index stays -1.
    if (!list || list->count <= 0)
        return 1;
    std::string sfx = fileformat_suffix_string(name);
    for (long i = 0; i < list->count && i < FILETYPELIST_MAX; i++) {
        const t_filetype &e = list->entries[i];
        // Suffixes are compared exactly here, so the entry ".pat" does not match "a.PAT". Type 0
        // matches no entry.
        bool hit = e.kind == FILETYPE_KIND_SUFFIX ? e.value.suffix && !sfx.empty() && sfx == e.value.suffix->name
                                                  : e.kind == FILETYPE_KIND_TYPE && type && e.value.type == type;
        if (hit) {
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}

long fileformat_filetypelist_containsfiletype(const char *name, t_filetype *entry, const t_filetypelist *list)
{
    symbol *sfx = nullptr;
    _fileformat *f = fileformat_typelist_findtype(name, &sfx);
    if (list && list->count > 0) {
        for (long i = 0; i < list->count && i < FILETYPELIST_MAX; i++) {
            const t_filetype &e = list->entries[i];
            // Goes by the name alone, without opening the file. The suffix is compared as a symbol
            // made from lower-case text, so an entry spelled in capitals is not matched.
            bool hit = e.kind == FILETYPE_KIND_TYPE ? f && f->type == e.value.type
                                                    : e.kind == FILETYPE_KIND_SUFFIX && sfx && e.value.suffix == sfx;
            if (hit) {
                if (entry)
                    *entry = e;
                return 1;
            }
        }
        return 0;
    }
    // Without a list to search, the name describes itself: by type if its suffix is registered,
    // otherwise by the suffix. A name without a suffix gives 0.
    t_filetype described{};
    if (f) {
        described.kind = FILETYPE_KIND_TYPE;
        described.value.type = f->type;
    } else if (sfx) {
        described.kind = FILETYPE_KIND_SUFFIX;
        described.value.suffix = sfx;
    } else {
        return 0;
    }
    if (entry)
        *entry = described;
    return 1;
}

void types_and_suffixes_setup(t_types_and_suffixes *record, long n)
{
    if (!record)
        return;
    *record = {};
    // n is the capacity of each array; the counts stay 0 until the caller fills them. Whatever the
    // record held before is overwritten without being freed, so a used record has to go through
    // types_and_suffixes_cleanup first.
    if (n > 0) {
        record->types = (t_fourcc *)sysmem_newptrclear(n * (long)sizeof(t_fourcc));
        record->suffixes = (symbol **)sysmem_newptrclear(n * (long)sizeof(symbol *));
    }
}

void types_and_suffixes_cleanup(t_types_and_suffixes *record)
{
    if (!record)
        return;
    // Frees the arrays but not the symbols in them. The record itself is reset and can be set up
    // again.
    sysmem_freeptr(record->types);
    sysmem_freeptr(record->suffixes);
    *record = {};
}

void types_and_suffixes_free(t_types_and_suffixes *record)
{
    if (!record)
        return;
    // For records that were allocated themselves, such as those from
    // filetypelist_to_types_and_suffixes. One on the stack gets types_and_suffixes_cleanup only.
    types_and_suffixes_cleanup(record);
    sysmem_freeptr(record);
}

const path_vekmessage *fileformat_vekmessages(void)
{
    // The row of nulls marks the end, as no count is returned. The table is static, so the pointer
    // stays valid for the whole run.
    static const path_vekmessage table[] = {
        {"fileformat", (method)msg_fileformat},
        {"definesniffer", (method)msg_definesniffer},
        {"formats", (method)msg_formats},
        {"definekind", (method)msg_definekind},
        {"dumpkinds", (method)msg_dumpkinds},
        {"useslowbutcompletesearching", (method)msg_slowsearch},
        {nullptr, nullptr},
    };
    return table;
}

VEK_END_C

