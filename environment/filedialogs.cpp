/* File dialogs and their remembered folders. A record per key, in the order
 * first used, holds the folder its last dialog ended in; a cancelled dialog
 * marks its record not to be saved, and the next dialog of the key clears
 * the mark. Open dialogs (and the folder chooser) start in the remembered
 * folder unless a one-shot folder was given; save dialogs only start in a
 * one-shot folder. */
#include "environment/filedialogs.h"
#include "environment/vekobject/vekobj.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr t_fourcc kFold = VEK_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kBinaryPatcher = VEK_FOURCC('v', 'e', 'k', 'b');

// One key's memory: folder 0 means none is known, and a non-zero notsaved keeps the record out of
// the settings file while it still serves this session.
struct record {
    t_fourcc key;
    short folder;
    char notsaved;
};

// The key, the two folders and the selected type are meant for one dialog and are cleared when
// used. The prompts, the messages and autoextension stay until they are set again.
struct dialogsettings {
    std::vector<record> records;
    t_fourcc key = 0;
    short openfolder = 0, savefolder = 0;
    std::string openprompt, openmessage, saveprompt, savemessage;
    short autoextension = 0;
    t_fourcc selectedtype = 0;
    bool initialised = false;
};

dialogsettings &F()
{
    // Made at the first use and never freed, so it is still usable while other static objects are
    // destroyed at exit.
    static dialogsettings *s = new dialogsettings;
    return *s;
}

// The pointer leads into the vector and is good only until the next record is added.
record *find_record(t_fourcc key)
{
    for (record &r : F().records)
        if (r.key == key)
            return &r;
    return nullptr;
}

record &enforce_record(t_fourcc key)
{
    if (record *r = find_record(key))
        return *r;
    // Appending keeps the order of first use, which is also the order fileutils_saveprefs writes.
    // The reference returned holds only until the next append.
    F().records.push_back({key, 0, 0});
    return F().records.back();
}

// Reads the code from its highest byte down and stops at the first space or zero, so 'fold' gives
// "fold" and a key padded as "ab  " gives "ab". fileutils_keyfromtext puts the padding back.
std::string key_text(t_fourcc key)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((key >> shift) & 0xff);
        if (c == ' ' || c == 0)
            break;
        s += c;
    }
    return s;
}

const char *or_null(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

/* The question is not shown while the test switch suppresses dialogs. */
bool suppressed() { return g_vek_testing_dialogsuppress != 0; }

/* An open dialog or the folder chooser takes the key's remembered folder as
 * its one-shot folder when none was given. */
void take_remembered_folder()
{
    dialogsettings &s = F();
    // A folder given for this dialog wins over the remembered one. The lookup creates no record,
    // so a key that was never used leaves the start at 0.
    if (s.key && !s.openfolder)
        if (record *r = find_record(s.key))
            s.openfolder = r->folder;
}

// Clears the folder before the dialog runs, so it cannot carry over into a later one.
short take(short &oneshot)
{
    short f = oneshot;
    oneshot = 0;
    return f;
}

// Without a key nothing is recorded. The key is cleared at the end, so a later dialog that sets
// none does not overwrite this record.
void remember(short folder, short result)
{
    dialogsettings &s = F();
    if (!s.key)
        return;
    record &r = enforce_record(s.key);
    r.folder = folder;
    r.notsaved = result != 0;
    s.key = 0;
}

// Wraps a dialog that takes a type list for callers with an array of codes. *type goes in as the
// preselected type and comes back as the chosen one, or 0 when there was none. The list is freed
// here, so run must not keep it.
short with_types(const t_fourcc *types, long count, t_fourcc *type,
                 short (*run)(char *, short *, t_dialog_typeinfo *, const t_filetypelist *), char *filename,
                 short *path)
{
    t_filetypelist *list = filetypelist_from_types(types, count);
    t_dialog_typeinfo info = {0, type ? *type : 0};
    short result = run(filename, path, &info, list);
    if (type)
        *type = info.notype ? 0 : info.type;
    sysmem_freeptr(list);
    return result;
}

/* A vek message "setdialogpath KEY PATHNAME" (read back from the file). */
void m_setdialogpath(t_vekobj *, symbol *, long argc, atom *argv)
{
    // The key may also be a number, since a key made of digits can be read back from the file as
    // one; atom_string turns both kinds into text.
    if (argc < 2 || (atom_gettype(argv) != ATOM_SYM && atom_gettype(argv) != ATOM_LONG))
        return;
    char keytext[64];
    atom_string(argv, keytext, sizeof keytext);
    fileutils_setdialogpath(fileutils_keyfromtext(keytext), atom_getsym(argv + 1)->name);
}

} // namespace

/* Adds "setdialogpath" to the class "vek". */
void filedialogs_vekclass(vekclass *c) { class_addmethod(c, (method)m_setdialogpath, "setdialogpath", ATOM_GIMME, 0); }

VEK_BEGIN_C

t_fourcc fileutils_keyfromtext(const char *text)
{
    // Short texts are padded with spaces and longer ones cut at four characters: "ab" becomes 'a',
    // 'b', ' ', ' '. A null text gives four spaces.
    char k[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; text && i < 4 && text[i]; i++)
        k[i] = text[i];
    // The casts keep a byte above 127 from being sign-extended over its neighbours in the code.
    return VEK_FOURCC((unsigned char)k[0], (unsigned char)k[1], (unsigned char)k[2], (unsigned char)k[3]);
}

void fileutils_init(void)
{
    dialogsettings &s = F();
    if (s.initialised)
        return;
    // Set before the file is read, so a second call made during the reading returns at once.
    s.initialised = true;
    // Puts the function's address on the symbol, so that code can reach it by name.
    VEK_SYM("dialog_setkey")->thing = (void *)dialog_setkey;
    textpreferences_read(FILEDIALOGS_FILENAME, 0, 0);
}

void fileutils_setdialogpath(t_fourcc key, const char *pathname)
{
    char name[VEK_FILENAME_MAX];
    short folder = 0;
    // A path that cannot be resolved, such as a folder since removed, is ignored and leaves the
    // key's record alone.
    if (!pathname || path_frompathname(pathname, &folder, name) != 0 || !folder)
        return;
    short sub = 0;
    // A name left over after the split is either a subfolder, which becomes the remembered folder,
    // or a file, which is refused. For "/a/b" split into "/a" and "b", the result is the id of
    // "b".
    if (name[0] && path_getpath(folder, name, &sub) != 0) /* a file, not a folder */
        return;
    if (name[0])
        folder = sub;
    record &r = enforce_record(key);
    r.folder = folder;
    // Clears the mark of an earlier cancelled dialog, so this folder is saved again.
    r.notsaved = 0;
}

short fileutils_getdialogpath(t_fourcc key)
{
    record *r = find_record(key);
    return r ? r->folder : 0;
}

void fileutils_saveprefs(void)
{
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return;
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    long kept = 0;
    for (const record &r : F().records) {
        char pathname[VEK_PATH_MAX];
        // Records that are marked, empty or without a path name are left out, so such a key is
        // missing from the file after this save.
        if (r.notsaved || !r.folder || path_topathname(r.folder, "", pathname) != 0)
            continue;
        textpreferences_add(b, "sss", VEK_SYM("setdialogpath"), gensym(key_text(r.key).c_str()), gensym(pathname));
        kept++;
    }
    /* no folder to remember and no file: nothing to write */
    char native[VEK_PATH_MAX];
    struct stat st;
    // Only a file that is certainly missing ends the save here; an existing one is rewritten even
    // with no entries, so that old ones vanish. lstat must come last before errno is read, and it
    // also counts a broken link as existing.
    if (!kept && path_toabsolutesystempath(prefs, FILEDIALOGS_FILENAME, native) == 0 && lstat(native, &st) != 0 &&
        errno == ENOENT) {
        // The buffer is freed by hand, as textpreferences_close is not reached on this way out.
        object_free(b);
        return;
    }
    if (textpreferences_close(b, FILEDIALOGS_FILENAME, prefs) != 0)
        error("error %d writing %s", -1, FILEDIALOGS_FILENAME);
}

void dialog_setkey(t_fourcc code) { F().key = code; }
void opendialog_pathset(short path) { F().openfolder = path; }

void saveasdialog_pathset(short path, short force)
{
    // Without force the folder is taken only while the global switch is on; otherwise an earlier
    // one stays in place.
    if (force || g_vek_setdlgtofilepath)
        F().savefolder = path;
}

void open_promptset(const char *text) { F().openprompt = text ? text : ""; }
void open_messageset(const char *text) { F().openmessage = text ? text : ""; }
void saveas_promptset(const char *text) { F().saveprompt = text ? text : ""; }
void saveas_messageset(const char *text) { F().savemessage = text ? text : ""; }
void saveas_autoextension(short flag) { F().autoextension = flag ? 1 : 0; }
void saveas_setselectedtype(t_fourcc type) { F().selectedtype = type; }

short open_dialog_filetypelist(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *typelist)
{
    // Leaving here touches no setting, so the key and the one-shot folder still wait for the next
    // dialog that is shown.
    if (suppressed())
        return 1;
    dialogsettings &s = F();
    // Must come before take, which reads and clears the folder this may fill in.
    take_remembered_folder();
    short start = take(s.openfolder);
    short result = envdialog_getfile(filename, path, info, typelist, start, or_null(s.openmessage),
                                     or_null(s.openprompt));
    remember(path ? *path : 0, result);
    return result;
}

short open_dialog(char *filename, short *path, t_fourcc *type, const t_fourcc *types, long count)
{
    if (suppressed())
        return 1;
    return with_types(types, count, type, open_dialog_filetypelist, filename, path);
}

short saveasdialog_extended_filetypelist(char *filename, short *path, t_dialog_typeinfo *info,
                                         const t_filetypelist *typelist)
{
    if (suppressed())
        return 1;
    // An empty list is replaced by one holding only the text type, and the function is run again
    // with it. The caller's info is not written on this path, and any failure is answered as 1.
    if (!typelist || typelist->count <= 0) {
        t_fourcc text = kText;
        return with_types(&text, 1, nullptr, saveasdialog_extended_filetypelist, filename, path) ? 1 : 0;
    }
    dialogsettings &s = F();
    short start = take(s.savefolder);
    if (s.selectedtype && info) {
        info->notype = 0;
        info->type = s.selectedtype;
    }
    // Cleared even when there is no info to carry it, so a preselected type cannot reach a later
    // save dialog.
    s.selectedtype = 0;
    // filename is both the proposed name and the place for the answer, so the proposal is copied
    // first. The array starts as zeros and its last byte is never written, which keeps it
    // terminated.
    char defaultname[VEK_FILENAME_MAX] = "";
    if (filename)
        std::strncpy(defaultname, filename, sizeof defaultname - 1);
    short result = envdialog_savefile(filename, path, info, typelist, start, defaultname, or_null(s.saveprompt),
                                      or_null(s.savemessage), s.autoextension);
    // *path need not be set after a cancel, so 0 is recorded in its place.
    remember(result ? 0 : (path ? *path : 0), result);
    return result;
}

short saveasdialog_extended(char *filename, short *path, t_fourcc *type, const t_fourcc *types, long count)
{
    if (suppressed())
        return 1;
    return with_types(types, count, type, saveasdialog_extended_filetypelist, filename, path);
}

short saveas_dialog(char *filename, short *path, short *format)
{
    if (suppressed())
        return 1;
    // The order matters: both + 1 below offers the text type alone when the caller has no format
    // to receive the choice.
    const t_fourcc both[] = {kBinaryPatcher, kText};
    t_fourcc type = format && *format ? kBinaryPatcher : kText;
    short result = format ? saveasdialog_extended(filename, path, &type, both, 2)
                          : saveasdialog_extended(filename, path, &type, both + 1, 1);
    if (result)
        return 1;
    // Any non-zero format preselects the binary type, but only 2 or 0 comes back: with 1 passed
    // in, choosing binary gives 2 and choosing text gives 0.
    if (format)
        *format = type == kBinaryPatcher ? 2 : 0;
    return 0;
}

short getfolder(short *path)
{
    if (suppressed())
        return 1;
    dialogsettings &s = F();
    take_remembered_folder();
    short start = take(s.openfolder);
    // The start is looked for in three places: the one-shot folder, the current key's folder, then
    // the folder last chosen here.
    if (!start)
        start = fileutils_getdialogpath(kFold);
    short result = envdialog_choosefolder(path, start);
    if (result)
        return result;
    // The choice is filed under the chooser's own key, whatever key was set. A cancel has already
    // returned, so it leaves this record unchanged and unmarked.
    record &r = enforce_record(kFold);
    r.folder = path ? *path : 0;
    r.notsaved = 0;
    return 0;
}

VEK_END_C
