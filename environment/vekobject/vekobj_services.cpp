/* Small services of the vek object: the remote-object server switch,
 * standalone options, test and developer switches; and the part of the
 * interface group (menus, windows, tracing) that has meaning without a
 * user interface: the scheduler's stop and resume, the console window
 * (shown through the core interface, so a headless program shows none)
 * and the messages that are accepted and ignored.
 *
 * At most one server exists: "startvekserver" makes it only when none is
 * bound to "s_vekserver_instance", and a server that cannot listen is not
 * kept, so a later start can try again. */
#include "environment/vekobject/vekobj_private.h"
#include "environment/shell/alerts.h"
#include "environment/shell/desktopopen.h"
#include "kernel/external.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/loader.h"
#include "kernel/files/loading_internal.h"
#include "kernel/files/path.h"
#include "kernel/appinterfaces.h"
#include "kernel/interfaces.h"
#include "patcher/jpatcher.h"
#include "remote/vekremote.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <sys/stat.h>

// Handlers for messages to the vek object are written here and tied to selectors by two tables,
// kServices and kInterface, which the functions at the end hand out or add to a class. A handler
// checks its own atoms, then either stores a value in a file-level variable or makes a few kernel
// calls. Handlers that open dialogs or walk folders are wrapped in on_main_thread. Both folder
// walks, the report on externals and the snippet conversion, recurse with a shared set of device
// and inode pairs that keeps links from sending them round in circles.
char g_vek_testing_dialogsuppress = 0;
// Written by the "cantclosetoplevelpatchers" option in m_setoption.
char g_vek_nopclose = 0;
/* The toolkit draws missing glyphs from other fonts whatever this says: the
 * setting is kept and answered, and switches nothing. */
char g_vek_fontfallback = 1;
// These three stay null until the matching message arrives. A message without a symbol stores the
// empty symbol, so null means that no such message has come yet.
symbol *g_vek_refgensourcepath = nullptr;
symbol *g_vek_refgendestinationpath = nullptr;
symbol *g_vek_refgentestpath = nullptr;


namespace {

using namespace vekmsg;

/* ---- the remote-object server ---- */

void m_startvekserver(X *, symbol *, long argc, atom *argv)
{
    cpost("vek_startvekserver\n");
    // A start while a server exists ends here, so the arguments it carries are not applied to the
    // running server.
    if (vekserver_getinstance())
        return;
    void *server = vekserver_new();
    if (!server)
        return;
    // With no arguments a null pointer goes along with the zero count. A nonzero result means that
    // the server did not start, and since nobody else will use the new object it is freed here
    // before the error is posted.
    if (vekserver_start(server, 0, argc, argc ? argv : nullptr) != 0) {
        object_free(server);
        error("startvekserver: the remote object server could not listen");
    }
}

void m_stopvekserver(X *)
{
    // No pointer to the server is kept in this file, so it is looked up each time, and a stop
    // without a server does nothing.
    if (void *server = vekserver_getinstance())
        object_free(server);
}

void m_handleremotesend(X *, symbol *, long argc, atom *argv)
{
    // Two leading symbols are required: the name, then the selector to send. The rest is
    // forwarded, so "foo bar 1 2" has argc 4 and sends bar with the two atoms 1 and 2.
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    /* A name's send hub takes any message and passes it to the name's
     * receives; nothing else bound to the name is reached. */
    void *hub = atom_getsym(argv)->thing;
    // The order matters: the class name is asked only of a pointer that is not null and has passed
    // object_valid.
    if (hub && object_valid(hub) && object_classname(hub) == VEK_SYM("through"))
        typedmess((object *)hub, atom_getsym(argv + 1), argc - 2, argv + 2);
}

void m_debugipc(X *, t_atom_long v) { g_vekremote_cpost_enable = v != 0; }

/* ---- standalone options and developer switches ---- */

void m_setoption(X *, symbol *, long argc, atom *argv)
{
    // The first atom names the option and the second is its value. A missing value counts as 0,
    // and a name that matches no branch is dropped without a message.
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv);
    t_atom_long value = argc > 1 ? atom_getlong(argv + 1) : 0;
    // Symbols are unique per name, so comparing pointers is enough. "usesearchpath" acts on
    // nonzero only: a 0 does not take back a path added earlier. "searchformissingfiles" is passed
    // on inverted, so 1 hands false to locatefile_setcollectiveexclusive and 0 hands it true.
    if (name == VEK_SYM("cantclosetoplevelpatchers"))
        g_vek_nopclose = (char)value;
    else if (name == VEK_SYM("usesearchpath") && value != 0)
        path_addpath(path_getapppath(), 1, 0);
    else if (name == VEK_SYM("noloadbangdisable"))
        noloadbangdisable_set((long)value);
    else if (name == VEK_SYM("searchformissingfiles"))
        locatefile_setcollectiveexclusive(value == 0);
    else if (name == VEK_SYM("overdrive"))
        vek_setoverdrive((char)value);
    else if (name == VEK_SYM("vekwindowvisible")) {
        // The attribute records either value, but only a nonzero one also shows the window; a 0
        // does not close a window that is already open.
        object_attr_setchar(vek_getinstance(), VEK_SYM("vekatstartup"), (char)value);
        if (value)
            vekcore_get_interface()->vekwindowcontroller_showstandalone();
    }
}

void m_testdialog(X *, symbol *, long argc, atom *argv)
{
    // Each argument is checked separately, and a missing or non-symbol one becomes an empty
    // string, so a bare "testdialog" still opens the dialog.
    const char *title = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv)->name : "";
    const char *text = argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1)->name : "";
    char *answer = nullptr;
    // Text comes back through answer, which then belongs to this function: it must be posted
    // before it is freed below.
    long result = cocoa_utils_textdialog(title, text, nullptr, 0, &answer, nullptr);
    post("result is %ld", result);
    if (answer)
        post("and text is %s", answer);
    sysmem_freeptr(answer);
}

/* ---- add-on externals: those whose class file is not marked factory ---- */

void report_externals(short folder, std::set<std::pair<dev_t, ino_t>> &seen)
{
    char native[VEK_PATH_MAX];
    struct stat st;
    // Each test needs the one before it: stat needs the native path, and the key needs a filled
    // st. The folder is marked before its entries are read, so a link to a parent folder ends the
    // recursion instead of repeating it.
    if (path_toabsolutesystempath(folder, "", native) != 0 || stat(native, &st) != 0 ||
        !seen.insert({st.st_dev, st.st_ino}).second)
        return; /* a link back to a folder already walked */
    void *dir = path_openfolder(folder);
    if (!dir)
        return;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    while (path_foldernextfile(dir, &type, name, PATH_FOLDER_PACKAGES_AS_FOLDERS)) {
        if (type == VEK_FOURCC('f', 'o', 'l', 'd')) {
            // The listing gives only a name, while the recursion needs a folder id, so the joined
            // path is turned into one. An id of 0 skips that subfolder.
            std::string sub = std::string(native) + "/" + name;
            if (short subfolder = path_new_from_folder(sub.c_str()))
                report_externals(subfolder, seen);
        } else if (type == EXTERNAL_FILETYPE) {
            // The property must be exactly "yes" to keep a file out of the report; a file that has
            // no such property is therefore listed.
            symbol *yes = classfilename_getproperty(gensym(name), VEK_SYM("q31factoryexternal"));
            if (yes != VEK_SYM("yes"))
                post("%s: non-factory external", name);
        }
    }
    path_closefolder(dir);
}

void m_reportnonfactoryexternals(X *, symbol *, long, atom *)
{
    // The set lives for one request, so a later report walks all folders again.
    std::set<std::pair<dev_t, ino_t>> seen;
    if (short support = path_getsupportpath())
        report_externals(support, seen);
}

/* ---- snippets from a folder of patchers ---- */

namespace fs = std::filesystem;

/* Copies the patchers of `from` into `to` as snippets, each saved again
 * through a loaded patcher; folders are walked the same way. Names come
 * from the listing (no separators), so nothing is written outside `to`. */
bool first_visit(const fs::path &folder, std::set<std::pair<dev_t, ino_t>> &seen)
{
    // Device and inode identify the folder itself, so two paths that lead to it through a link
    // count as one visit. A folder that stat cannot read is refused as well.
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second)
        return true;
    error("vekpat_to_veksnip: %s: a link back to a folder already converted", folder.c_str());
    return false;
}

void convert_folder(const fs::path &from, const fs::path &to, std::set<std::pair<dev_t, ino_t>> &seen)
{
    const t_fourcc patcher = VEK_FOURCC('J', 'S', 'O', 'N');
    // A 0 here does not end the walk: subfolders are still entered, while the files of this folder
    // are skipped by the test on dest below.
    short dest = path_new_from_folder(to.c_str());
    std::error_code ec;
    // Given ec, the iterator comes up empty when the folder cannot be opened, where the form
    // without it would throw.
    for (const fs::directory_entry &e : fs::directory_iterator(from, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_directory(ec)) {
            fs::path sub = to / name;
            // first_visit runs first so that a refused folder leaves no empty directory in the
            // copy. create_directory returns false for a directory that already exists, which is
            // why is_directory is asked next.
            if (first_visit(e.path(), seen) && (fs::create_directory(sub, ec) || fs::is_directory(sub, ec)))
                convert_folder(e.path(), sub, seen);
            continue;
        }
        t_fourcc type = 0;
        if (!dest || !e.is_regular_file(ec) || !fileformat_type(name.c_str(), &type) ||
            type != patcher)
            continue;
        char snippet[VEK_PATH_MAX];
        std::snprintf(snippet, sizeof snippet, "%s", name.c_str());
        fileformat_stripsuffix(snippet, &patcher, 1);
        // The bound leaves room for the terminator: a buffer of N bytes holding L characters takes
        // at most N - L - 1 more.
        std::strncat(snippet, ".veksnip", sizeof snippet - std::strlen(snippet) - 1);
        short source = path_new_from_folder(from.c_str());
        // The copy is made first so that the load and save below work on the new file and the
        // source is only read.
        if (!source || path_copyfile(source, name.c_str(), dest, snippet) != 0) {
            error("vekpat_to_veksnip: could not copy %s", name.c_str());
            continue;
        }
        // Inside this block patcher is the loaded object and hides the type code of the same name.
        // The object is freed as soon as it is saved; if the load fails, the plain copy stays.
        if (void *patcher = jpatcher_load(snippet, dest, 0, nullptr)) {
            object_method(patcher, VEK_SYM("vis"));
            jpatcher_saveto((_jpatcher *)patcher, nullptr, snippet, dest, 0);
            object_free(patcher);
        }
    }
}

void m_vekpat_to_veksnip(X *, symbol *, long, atom *)
{
    short chosen = 0;
    // Without a chosen folder the command ends silently, unlike the failures further down, which
    // post an error.
    if (interface_getfolder(&chosen) != 0 || !chosen)
        return;
    char from[VEK_PATH_MAX], desktop[VEK_PATH_MAX];
    short home = path_desktopfolder();
    if (path_toabsolutesystempath(chosen, "", from) != 0 || !home ||
        path_toabsolutesystempath(home, "", desktop) != 0) {
        error("vekpat_to_veksnip: no folder to convert into");
        return;
    }
    std::error_code ec;
    fs::path to = fs::path(desktop) / "Converted Snippets";
    // A taken name makes create_directory return false with ec clear, and the next number is
    // tried; a set ec is a real failure. If "Converted Snippets" and "Converted Snippets 1" exist,
    // the second pass of the body builds "Converted Snippets 2", which is then created.
    for (int n = 1; !fs::create_directory(to, ec); n++) {
        if (ec || n > 10000) {
            error("vekpat_to_veksnip: could not make a folder on the desktop");
            return;
        }
        to = fs::path(desktop) / ("Converted Snippets " + std::to_string(n));
    }
    std::set<std::pair<dev_t, ino_t>> seen;
    first_visit(to, seen); /* never walk into the copy */
    // Marking the chosen folder too means that a link inside it back to its top is refused.
    if (first_visit(from, seen))
        convert_folder(from, to, seen);
}

void m_enablefontfallback(X *, t_atom_long v) { g_vek_fontfallback = v != 0; }

void m_testing_dialogsuppress(X *, t_atom_long v) { g_vek_testing_dialogsuppress = (char)v; }
void m_mempagealign(X *, t_atom_long v) { sysmem_setmempagealign(v != 0); }

void m_setrefgenpath(X *, symbol *s, long argc, atom *argv)
{
    // One handler serves three selectors and s tells them apart; the last branch takes whatever is
    // not the source or destination selector.
    symbol *path = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : VEK_SYM("");
    if (s == VEK_SYM("setrefgensourcepath"))
        g_vek_refgensourcepath = path;
    else if (s == VEK_SYM("setrefgendestinationpath"))
        g_vek_refgendestinationpath = path;
    else
        g_vek_refgentestpath = path;
}

/* ---- the desktop: revealing files, opening addresses ---- */

void reveal_in(short folder, const char *name)
{
    // The workspace object exists for this one call. The folder id is widened to pointer size
    // because object_method passes its arguments as pointers.
    if (void *ws = object_new(VEK_SYM("nobox"), VEK_SYM("workspace"))) {
        object_method(ws, VEK_SYM("revealinfinder"), (void *)(t_ptr_int)folder, (void *)name);
        object_free(ws);
    }
}

void m_reveal(X *x, symbol *, long argc, atom *argv)
{
    symbol *arg = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : vek_sym_empty();
    char name[VEK_PATH_MAX] = "";
    // The search gets a buffer of its own because the characters of a symbol are shared by all its
    // users and must not be changed. The array starts zeroed and its last byte is never copied
    // over, so it stays terminated.
    std::strncpy(name, arg->name, sizeof name - 1);
    short path = 0, folder = 0;
    t_fourcc type = 0;
    char native[VEK_PATH_MAX], file[VEK_PATH_MAX];
    // The name is resolved in steps: to a path id, to an absolute path, then split into the folder
    // and file that reveal_in needs. An empty name or any failing step leads to the same warning.
    if (!name[0] || locatefile_extended(name, &path, &type, nullptr, 0) != 0 ||
        path_toabsolutesystempath(path, name, native) != 0 || path_frompathname(native, &folder, file) != 0) {
        object_warn((object *)x, "Could not locate file at path %s", arg->name);
        return;
    }
    reveal_in(folder, file);
}

void m_reveal_resources(X *, symbol *, long, atom *)
{
    // Splitting the support folder's own path gives its parent and its name, so the folder is
    // shown as an item in its parent. Failure is silent here.
    short support = path_getsupportpath();
    char native[VEK_PATH_MAX], file[VEK_PATH_MAX];
    short parent = 0;
    if (support && path_toabsolutesystempath(support, "", native) == 0 &&
        path_frompathname(native, &parent, file) == 0)
        reveal_in(parent, file);
}

void launch_deferred(X *, symbol *, long argc, atom *argv)
{
    // The atoms are checked here and not in m_launchbrowser, so a malformed message is queued
    // first and dropped when its turn comes.
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    if (int err = desktop_openurl(atom_getsym(argv)->name))
        error("Vek could not launch URL. err = %d", err);
}

void m_launchbrowser(X *x, symbol *s, long argc, atom *argv) { defer_medium(x, M(launch_deferred), s, argc, argv); }

// Only a pointer to this table is handed out, with no count, so the row of nulls marks its end and
// new rows belong above it.
const vek_message kServices[] = {
    {"startvekserver", M(m_startvekserver), {G}, true},
    {"stopvekserver", M(m_stopvekserver), {}, true},
    {"handleremotesend", M(m_handleremotesend), {G}, true},
    {"debugipc", M(m_debugipc), {L}, true},
    {"setoption", M(m_setoption), {G}, true},
    {"testing_dialogsuppress", M(m_testing_dialogsuppress), {DL}, true},
    {"testdialog", M(on_main_thread<m_testdialog>), {G}, true},
    {"enablefontfallback", M(m_enablefontfallback), {L}, false},
    {"reportnonfactoryexternals", M(on_main_thread<m_reportnonfactoryexternals>), {G}, true},
    {"vekpat_to_veksnip", M(on_main_thread<m_vekpat_to_veksnip>), {G}, true},
    {"mempagealign", M(m_mempagealign), {DL}, true},
    {"refgen", M(m_ignore), {G}, true},
    {"ref_generate", M(m_ignore), {G}, true},
    {"defaultgen", M(m_ignore), {G}, true},
    {"setrefgensourcepath", M(m_setrefgenpath), {G}, true},
    {"setrefgendestinationpath", M(m_setrefgenpath), {G}, true},
    {"setrefgentestpath", M(m_setrefgenpath), {G}, true},
    {"openrefbar", M(m_ignore), {Y}, true},
    {"reveal", M(on_main_thread<m_reveal>), {G}, true},
    {"reveal_resources", M(on_main_thread<m_reveal_resources>), {G}, true},
    {"launchbrowser", M(m_launchbrowser), {G}, true},
    {"launch_browser", M(m_launchbrowser), {G}, true},
    {nullptr, nullptr, {}, false},
};

/* ---- the interface group, without a user interface ---- */

void m_stopscheduler(X *, symbol *, long, atom *) { sched_stop(); }
void m_resume(X *, symbol *, long, atom *) { sched_restart(); }
// The same flag is raised by m_interval in the settings.
void m_optionsdirty(X *) { g_vek_optionsdirty = 1; }
void m_newtable(X *, symbol *, long, atom *) { bug("vek_newtable: no longer supported"); }
/* The menu item id that may come with it is for the menu bar's Window
 * menu, which is not kept in step in this build. */
void m_vekwindow(X *, symbol *, long, atom *)
{
    vekcore_get_interface()->vekwindowcontroller_showstandalone_frominterface();
}

// Both vek_interface_messages and vekobj_register_interface use this table, so a change to a row
// reaches both.
const vek_message kInterface[] = {
    {"stopscheduler", M(m_stopscheduler), {G}, false},
    {"resume", M(m_resume), {G}, false},
    {"optionsdirty", M(m_optionsdirty), {}, false},
    {"newtable", M(m_newtable), {G}, false},
    {"vekwindow", M(on_main_thread<m_vekwindow>), {G}, false},
    {"newpatcher", M(m_ignore), {G}, false},
    {"newtimeline", M(m_ignore), {G}, false},
    {"cascade", M(m_ignore), {G}, false},
    {"tilehorizontally", M(m_ignore), {G}, false},
    {"tilevertically", M(m_ignore), {G}, false},
    {"restoreall", M(m_ignore), {G}, false},
    {"install", M(m_ignore), {G}, false},
    {"showwelcomescreen", M(m_ignore), {G}, false},
    {"checkforupdates", M(m_ignore), {G}, false},
    {"listfonts", M(m_ignore), {C}, false},
    {nullptr, nullptr, {}, false},
};

} // namespace

const vek_message *vek_services_messages(void) { return kServices; }

long vek_fontfallback_enabled(void) { return g_vek_fontfallback; }
const vek_message *vek_interface_messages(void) { return kInterface; }

void vekobj_register_interface(vekclass *c) { vek_addmessages(c, kInterface); }
