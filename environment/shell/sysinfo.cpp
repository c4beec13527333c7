/* System and process information, the interface language and relaunch,
 * read from the operating system at each call (uname, sysconf, /proc, the
 * environment and ICU's locale names). Text results that the caller owns
 * are new zero-filled blocks; symbols and kernel objects are the caller's
 * as the kernel hands them out. */
#include "environment/shell/sysinfo.h"
#include "kernel/files/appfolder.h"
#include "kernel/logger.h"

#include "kernel/vek.h"
#include "kernel/atomarray.h"
#include "kernel/binbuf.h"
#include "kernel/data/dictionary.h"
#include "kernel/stringobj.h"
#include "kernel/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

// Reads facts about the machine and the process, and restarts the application through a helper
// program. The version passes from uname through sysinfo_parseversion, which splits it into three
// numbers, to sysinfo_packversion, which joins them into one long. The interface language goes
// from the locale variables through sysinfo_languagecode to ICU for its display name. The
// sysinfo_gestalt functions forward to their cocoa_utils counterparts, so a change there shows
// under both names. A relaunch must start the helper before asking for the quit, because the
// helper is given this process's id to wait on.
extern char **environ;

namespace {

constexpr long k_maxenvatoms = 256;

long two_digits(long n)
{
    // Larger numbers wrap instead of spilling into the next byte: 112 becomes 12, then 1 << 4 | 2
    // gives 0x12.
    n %= 100;
    return (n / 10) << 4 | (n % 10);
}

char *new_text(const std::string &text)
{
    // The extra byte stays zero after the copy and ends the string. A failed allocation is passed
    // on as null.
    char *out = (char *)sysmem_newptrclear(long(text.size() + 1));
    if (out)
        std::memcpy(out, text.data(), text.size());
    return out;
}

std::string display_name(const std::string &code)
{
    icu::UnicodeString name;
    // The first locale is the one being named, the default locale the language it is named in:
    // "de" reads "German" under an English default.
    icu::Locale(code.c_str()).getDisplayName(icu::Locale::getDefault(), name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

/* LANGUAGE lists the user's languages in order; the locale variables name
 * one; the process locale is what is left. */
std::string preferred_locale()
{
    // "de:en" gives "de". A variable set to empty text counts as unset, here and in the loop
    // below.
    if (const char *list = getenv("LANGUAGE"); list && *list)
        return std::string(list, strcspn(list, ":"));
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *value = getenv(name); value && *value)
            return value;
    // A null second argument only queries the locale. It reads "C" until the program has set
    // another one.
    const char *current = setlocale(LC_MESSAGES, nullptr);
    return current ? current : "C";
}

std::string own_executable()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminator, so the length it returns bounds the text. Failure gives an
    // empty string.
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::vector<std::string> own_arguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // Each argument ends in a zero byte, and empty ones are kept: "a", "", "b" arrive as five
    // bytes and come out as three strings. A last piece without its zero byte is still taken.
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void append_variable(_dictionary *d, const char *entry)
{
    const char *equals = strchr(entry, '=');
    // An entry without "=" or with nothing before it has no usable key and is skipped. Only the
    // first "=" splits, so "A=b=c" stores "b=c" under "A".
    if (!equals || equals == entry)
        return;
    std::string name(entry, size_t(equals - entry));
    std::string value = mayquote(equals + 1);
    std::vector<atom> atoms(k_maxenvatoms);
    long pos = 0, count = 0;
    // Each read moves pos past one atom. The loop ends when no atom is left or the array is full,
    // and the rest of a longer value is dropped.
    while (count < k_maxenvatoms && readatom_flags(nullptr, value.c_str(), &pos, long(value.size()), &atoms[count], 3))
        count++;
    dictionary_appendatoms(d, gensym(name.c_str()), count, atoms.data());
}

bool is_program(const std::string &path)
{
    struct stat st;
    // Directories can pass the execute check too, so the regular-file test is what rules them out.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

long sysinfo_packversion(long major, long minor, long patch)
{
    // One byte for each number: 6, 12, 3 gives 0x061203. Packed values therefore compare in
    // version order while each number stays below 100.
    return two_digits(major) << 16 | two_digits(minor) << 8 | two_digits(patch);
}

void sysinfo_parseversion(const char *release, long *major, long *minor, long *patch)
{
    // Parts the text does not reach stay 0, so "6.1" gives 6, 1, 0. In "6.1.0-18-amd64" the "-"
    // after the third number ends the reading.
    long parts[3] = {0, 0, 0};
    const char *p = release ? release : "";
    for (long &part : parts) {
        // strtol would accept leading blanks and signs, so a digit is required first. This also
        // ends the loop at once for null or empty text.
        if (!isdigit((unsigned char)*p))
            break;
        part = strtol(p, (char **)&p, 10);
        if (*p != '.')
            break;
        p++;
    }
    *major = parts[0];
    *minor = parts[1];
    *patch = parts[2];
}

std::string sysinfo_languagecode(const char *locale)
{
    std::string code = locale ? locale : "";
    // Drops the character set and the modifier: "de_CH.UTF-8" becomes "de_CH". With neither
    // present, the whole name is kept.
    code = code.substr(0, code.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" also gives "en".
    if (code.empty() || code == "C" || code == "POSIX")
        return "en";
    for (char &c : code)
        if (c == '_')
            c = '-';
    return code;
}

long cocoa_utils_get_sysv()
{
    t_atom_long major, minor, patch;
    cocoa_utils_get_sysvers(&major, &minor, &patch);
    return sysinfo_packversion(long(major), long(minor), long(patch));
}

void cocoa_utils_get_sysvers(t_atom_long *major, t_atom_long *minor, t_atom_long *patch)
{
    struct utsname u;
    // The zeros are what the caller receives when uname fails. A null output pointer is skipped.
    long parts[3] = {0, 0, 0};
    if (uname(&u) == 0)
        sysinfo_parseversion(u.release, &parts[0], &parts[1], &parts[2]);
    if (major)
        *major = parts[0];
    if (minor)
        *minor = parts[1];
    if (patch)
        *patch = parts[2];
}

symbol *cocoa_utils_get_systemversion()
{
    struct utsname u;
    if (uname(&u) != 0)
        return gensym("");
    return gensym((std::string(u.sysname) + " " + u.release + " " + u.version).c_str());
}

long cocoa_utils_get_pid()
{
    return long(getpid());
}

symbol *cocoa_utils_get_processname()
{
    return gensym(program_invocation_short_name);
}

long cocoa_utils_get_processorcount()
{
    // Counts the processors online now, which can be fewer than those installed.
    return sysconf(_SC_NPROCESSORS_ONLN);
}

t_atom_long cocoa_utils_get_physicalmemory()
{
    // Both factors are widened before the product: 4194304 pages of 4096 bytes give 17179869184.
    return t_atom_long(sysconf(_SC_PHYS_PAGES)) * t_atom_long(sysconf(_SC_PAGESIZE));
}

symbol *cocoa_utils_get_hostname()
{
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is never offered to the call, so the zero-filled buffer stays terminated even
    // if the name is cut.
    gethostname(name, sizeof name - 1);
    return gensym(name);
}

_atomarray *cocoa_utils_get_arguments()
{
    std::vector<std::string> args = own_arguments();
    if (args.empty())
        return nullptr;
    std::vector<atom> atoms(args.size());
    for (size_t i = 0; i < args.size(); i++)
        atom_setobj(&atoms[i], string_new(args[i].c_str()));
    _atomarray *out = atomarray_new(long(atoms.size()), atoms.data());
    // The flag makes the array own the string objects, so they go with it when it is freed.
    atomarray_flags(out, 1);
    return out;
}

_dictionary *cocoa_utils_get_environment()
{
    if (!environ || !*environ)
        return nullptr;
    _dictionary *d = dictionary_new();
    for (char **entry = environ; *entry; entry++)
        append_variable(d, *entry);
    return d;
}

void cocoa_utils_getpreferredlanguage(char **codeOut, char **nameOut)
{
    std::string code = sysinfo_languagecode(preferred_locale().c_str());
    if (codeOut)
        *codeOut = new_text(code);
    // Built from the same code as codeOut, so the two results always match. Either pointer may be
    // null on its own.
    if (nameOut)
        *nameOut = new_text(display_name(code));
}

void cocoa_utils_getnameforlanguagecode(const char *code, char **nameOut)
{
    if (nameOut)
        *nameOut = new_text(code ? display_name(code) : std::string());
}

long cocoa_utils_getscrollbarpreference()
{
    return 1;
}

void cocoa_utils_editmenustatus() {}

long sysinfo_relaunch_from(const std::string &folder)
{
    std::string program = folder + "/relaunch";
    // Checked before anything is started, so a missing helper leaves the application running.
    if (!is_program(program))
        return -1;
    std::string self = own_executable();
    std::string pid = std::to_string(getpid());
    // These pointers refer into the three local strings, which outlive the spawn call; the null
    // entry ends the list.
    char *argv[] = {program.data(), self.data(), pid.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    // Reached only once the helper has started. With nothing bound to the vek symbol no quit is
    // sent, yet the result is still 0.
    if (void *vek = VEK_SYM("vek")->thing)
        object_method_typed(vek, VEK_SYM("quit"), 0, nullptr, nullptr);
    return 0;
}

long cocoa_utils_relaunchvek()
{
    return sysinfo_relaunch_from(path_appfolder_native());
}

VEK_BEGIN_C

const char *sysinfo_getosversionstring(void)
{
    static char text[512];
    struct utsname u = {};
    if (uname(&u) == 0)
        std::snprintf(text, sizeof text, "Linux %s %s", u.release, u.machine);
    else
        std::snprintf(text, sizeof text, "Linux");
    return text;
}

const char *sysinfo_getarchitecture(void) { return "x64"; }

void sysinfo_init(void)
{
    void *log = veklogger_get();
    veklogger_log(log, VEKLOG_INFO, "Running on %s", sysinfo_getosversionstring());
    veklogger_log(log, VEKLOG_INFO, "Processor count: %d", (int)cocoa_utils_get_processorcount());
    veklogger_log(log, VEKLOG_INFO, "System memory: %llu", (unsigned long long)cocoa_utils_get_physicalmemory());
    veklogger_log(log, VEKLOG_INFO, "Process name: %s", cocoa_utils_get_processname()->name);
}

long sysinfo_gestalt_get_processorcount(void) { return cocoa_utils_get_processorcount(); }
t_atom_ulong sysinfo_gestalt_get_physicalmemory(void) { return (t_atom_ulong)cocoa_utils_get_physicalmemory(); }
symbol *sysinfo_gestalt_get_processname(void) { return cocoa_utils_get_processname(); }
symbol *sysinfo_gestalt_get_systemversion(void) { return cocoa_utils_get_systemversion(); }
symbol *sysinfo_gestalt_get_hostname(void) { return cocoa_utils_get_hostname(); }
void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *patch)
{
    // Read into t_atom_long first, because the caller's pointers are to long and cannot be handed
    // on directly.
    t_atom_long v[3] = {0, 0, 0};
    cocoa_utils_get_sysvers(v, v + 1, v + 2);
    if (major)
        *major = (long)v[0];
    if (minor)
        *minor = (long)v[1];
    if (patch)
        *patch = (long)v[2];
}
long sysinfo_gestalt_get_sysv(void) { return cocoa_utils_get_sysv(); }
long sysinfo_gestalt_get_pid(void) { return cocoa_utils_get_pid(); }
_atomarray *sysinfo_gestalt_get_arguments(void) { return cocoa_utils_get_arguments(); }
_dictionary *sysinfo_gestalt_get_environment(void) { return cocoa_utils_get_environment(); }

VEK_END_C
