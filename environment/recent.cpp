/* The recent files and projects, their file "recentitems.txt" and the
 * kernel object's messages about them. */
#include "environment/recent.h"
#include "environment/lessons/lessons.h"
#include "environment/projects/project.h"
#include "kernel/binbuf.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/sysmem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr t_fourcc kProject = VEK_FOURCC('m', 'P', 'r', 'j');
constexpr t_fourcc kProjectArchive = VEK_FOURCC('m', 'Z', 'i', 'p');

// Shared state behind the whole interface. The lock m guards both lists and the two flags; it is
// recursive, so a function reached again on the same thread while it holds the lock does not block
// itself.
struct lists {
    std::recursive_mutex m;
    // Indexed by RECENT_FILES (0) and RECENT_PROJECTS (1), so a list number has to pass valid_list
    // before it is used here.
    std::vector<t_recent_entry> of[2]; /* most recent first */
    bool inited = false;
    // Set when a list differs from what was last read or saved; recent_save writes nothing while
    // it is false.
    bool dirty = false;
};

// Created on first call and not deleted, so the lists can still be used while static objects are
// being destroyed at exit.
lists &L()
{
    static lists *l = new lists;
    return *l;
}

bool project_type(t_fourcc type) { return type == kProject || type == kProjectArchive; }

// Unpacks the code from its high byte down, with shifts of 24, 16, 8 and 0, so 'mPrj' becomes the
// symbol "mPrj". symbol_type reverses this when the file is read.
symbol *type_symbol(t_fourcc type)
{
    char text[5];
    for (int i = 0; i < 4; i++)
        text[i] = (char)((type >> (24 - 8 * i)) & 0xFF);
    text[4] = 0;
    return gensym(text);
}

bool symbol_type(symbol *s, t_fourcc *type)
{
    // A type is exactly four bytes; a shorter or longer symbol is refused and *type stays
    // untouched.
    if (!s || std::strlen(s->name) != 4)
        return false;
    // Read as unsigned, since a byte above 127 taken as a negative char could spill sign bits into
    // the rest of the code.
    const unsigned char *c = (const unsigned char *)s->name;
    *type = VEK_FOURCC(c[0], c[1], c[2], c[3]);
    return true;
}

/* Keeps pathname at the front of a list; false when nothing changed. */
bool insert(std::vector<t_recent_entry> &list, const t_recent_entry &e)
{
    // Path names are compared as symbol pointers, which works because gensym gives one symbol for
    // equal text. Recording the front document again keeps its menu entry id and does not mark the
    // lists as changed.
    if (!list.empty() && list.front().pathname == e.pathname && list.front().type == e.type)
        return false;
    // The old entry goes before the new one is put in front, so a path name occurs once, and one
    // that comes back with another type takes the new type. With 20 entries, adding a listed file
    // goes 20, 19, 20 and drops nothing; adding a new one makes 21 and the last drops.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const t_recent_entry &o) { return o.pathname == e.pathname; }),
               list.end());
    list.insert(list.begin(), e);
    if (list.size() > RECENT_MAX)
        list.resize(RECENT_MAX);
    return true;
}

/* A file that has gone keeps its entry (it is dropped when chosen): the
 * name is the text past the last separator, the folder 0 when it has gone
 * too. */
bool entry_from_pathname(symbol *pathname, t_fourcc type, t_recent_entry *e)
{
    char file[VEK_PATH_MAX];
    short path = 0;
    if (!pathname || !pathname->name[0])
        return false;
    // The usual case: the path resolves to a folder id and a file name. The text given is kept as
    // the full path name in either case.
    if (path_frompathname(pathname->name, &path, file) == 0 && file[0]) {
        *e = {gensym(file), path, type, pathname, 0};
        return true;
    }
    const char *slash = std::strrchr(pathname->name, '/');
    if (!slash || !slash[1])
        return false;
    // For "/a/b/c.txt" the folder text is "/a/b" and the name "c.txt". Resolving the folder may
    // give its parent plus the leaf "b", which then has to be looked up once more to get the id of
    // the folder itself.
    std::string folder(pathname->name, (size_t)(slash - pathname->name));
    char leaf[VEK_PATH_MAX];
    if (path_frompathname(folder.c_str(), &path, leaf) != 0)
        path = 0;
    else if (short sub = 0; leaf[0] && path_getpath(path, leaf, &sub) == 0) /* named as an item of its parent */
        path = sub;
    *e = {gensym(slash + 1), path, type, pathname, 0};
    return true;
}

/* One message of the file: "vek" (or nothing), the selector, the type and
 * the full path name. Read entries go to the back, in file order. */
bool read_message(const std::vector<atom> &msg)
{
    // i skips a leading "vek", so three atoms must follow from there: selector, type and path
    // name. A fourth is accepted and ignored; any other length counts as damage.
    size_t i = !msg.empty() && atom_gettype(&msg[0]) == ATOM_SYM && atom_getsym(&msg[0]) == VEK_SYM("vek") ? 1 : 0;
    if (msg.size() < i + 3 || msg.size() > i + 4)
        return false;
    for (size_t k = i; k < i + 3; k++)
        if (atom_gettype(&msg[k]) != ATOM_SYM)
            return false;
    symbol *selector = atom_getsym(&msg[i]);
    long which = selector == VEK_SYM("recentfile") ? RECENT_FILES : selector == VEK_SYM("recentproject") ? RECENT_PROJECTS : -1;
    t_fourcc type = 0;
    t_recent_entry e;
    if (which < 0 || !symbol_type(atom_getsym(&msg[i + 1]), &type) ||
        !entry_from_pathname(atom_getsym(&msg[i + 2]), type, &e))
        return false;
    auto &list = L().of[which];
    // The file is in list order, most recent first, so of two lines with the same path name the
    // earlier one stays. A duplicate or a line past RECENT_MAX is dropped quietly and does not
    // count as damage.
    if (list.size() < RECENT_MAX &&
        std::none_of(list.begin(), list.end(), [&](const t_recent_entry &o) { return o.pathname == e.pathname; }))
        list.push_back(e);
    return true;
}

// Called by ensure with the lock held. It leaves dirty alone, so lists that were only read are not
// written back.
void read_file()
{
    short prefs = 0;
    if (preferences_path(nullptr, 0, &prefs) != 0 || !path_exists(prefs, RECENT_FILENAME))
        return;
    binbuf *b = binbuf_new();
    bool damaged = binbuf_read(b, RECENT_FILENAME, prefs, 0) != 0;
    long count = 0;
    atom *atoms = nullptr;
    if (!damaged)
        binbuf_getatoms(b, &count, &atoms);
    std::vector<atom> msg;
    // Runs one step past the last atom so that a final message without a semicolon is handled too.
    // With seven atoms, two messages of three around one semicolon, k = 3 ends the first and k = 7
    // the second; k == count is tested first, so no atom is read there.
    for (long k = 0; k < count + (count > 0); k++) {
        const bool end = k == count || atom_gettype(atoms + k) == ATOM_SEMI;
        if (!end) {
            msg.push_back(atoms[k]);
            continue;
        }
        // An empty message, as after a closing semicolon, is no damage. A bad one only sets the
        // flag, so the good lines around it are still taken and one error covers the file.
        if (!msg.empty() && !read_message(msg))
            damaged = true;
        msg.clear();
    }
    sysmem_freeptr(atoms);
    freeobject((object *)b);
    if (damaged) {
        char native[VEK_PATH_MAX] = RECENT_FILENAME;
        path_toabsolutesystempath(prefs, RECENT_FILENAME, native);
        error("%s: damaged, what is not a recent file or project is skipped", native);
    }
}

// Reads the file at first use. The caller must hold the lock.
void ensure()
{
    lists &l = L();
    if (l.inited)
        return;
    // Set before reading, so a call that comes back here during the read does not start a second
    // one. A missing or damaged file is therefore not tried again until recent_forget.
    l.inited = true;
    read_file();
}

// Common end of the ways a document gets recorded. The full path name is built before the lock is
// taken, and a name that has none leaves the lists as they are.
long add_to(long which, const char *name, short path, t_fourcc type)
{
    char full[VEK_PATH_MAX];
    if (!name || !name[0] || path_topathname(path, name, full) != 0 || !full[0])
        return -1;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    // The saved entries must be in before the new one: read_message appends to the back and skips
    // path names already listed, so reading later would mix the order.
    ensure();
    if (insert(l.of[which], {gensym(name), path, type, gensym(full), 0}))
        l.dirty = true;
    return 0;
}

// Both results are cleared first, so each early return leaves a count of 0 and no array. The count
// is set last, once the array is filled.
void getlist(long which, long *count, atom **atoms)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (!count || !atoms)
        return;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    ensure();
    const auto &list = l.of[which];
    if (list.empty())
        return;
    *atoms = (atom *)sysmem_newptr((long)(list.size() * sizeof(atom)));
    if (!*atoms)
        return;
    for (size_t i = 0; i < list.size(); i++)
        atom_setsym(*atoms + i, list[i].pathname);
    *count = (long)list.size();
}

bool valid_list(long which) { return which == RECENT_FILES || which == RECENT_PROJECTS; }

/* ---- the kernel object's messages ---- */

void recentitem(long which, long argc, atom *argv)
{
    t_fourcc type = 0;
    t_recent_entry e;
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM ||
        !symbol_type(atom_getsym(argv), &type) || !entry_from_pathname(atom_getsym(argv + 1), type, &e))
        return;
    // Goes through add_to like any other document, so the message moves the entry to the front and
    // marks the lists for saving.
    add_to(which, e.name->name, e.path, type);
}

void m_recentfile(object *, symbol *, long argc, atom *argv) { recentitem(RECENT_FILES, argc, argv); }
void m_recentproject(object *, symbol *, long argc, atom *argv) { recentitem(RECENT_PROJECTS, argc, argv); }

// Works on a copy of the list, with the lock already released by getlist, so a receiver may add
// recent files while it is being sent them.
void sendlist(long which, symbol *receiver)
{
    if (!receiver || !receiver->thing || !object_valid(receiver->thing))
        return;
    long count = 0;
    atom *atoms = nullptr;
    getlist(which, &count, &atoms);
    for (long i = 0; i < count; i++)
        if (receiver->thing && object_valid(receiver->thing))
            typedmess(receiver->thing, atom_getsym(atoms + i), 0, nullptr);
    sysmem_freeptr(atoms);
}

void m_sendrecentlist(object *, symbol *receiver) { sendlist(RECENT_FILES, receiver); }
void m_sendrecentprojectlist(object *, symbol *receiver) { sendlist(RECENT_PROJECTS, receiver); }

} // namespace

VEK_BEGIN_C

long recent_add(const char *name, short path, t_fourcc type, short)
{
    return add_to(project_type(type) ? RECENT_PROJECTS : RECENT_FILES, name, path, type);
}

long recent_project_add(const char *name, short path, t_fourcc type, short)
{
    return add_to(RECENT_PROJECTS, name, path, type);
}

// Only looks at the flag; calling ensure here would read the file and make the answer 0 every
// time.
long recent_initializing(void)
{
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    return !l.inited;
}

void recent_getlist(long *count, atom **atoms) { getlist(RECENT_FILES, count, atoms); }
void recent_project_getlist(long *count, atom **atoms) { getlist(RECENT_PROJECTS, count, atoms); }

long recent_count(long which)
{
    if (!valid_list(which))
        return 0;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    ensure();
    return (long)l.of[which].size();
}

long recent_entry(long which, long index, t_recent_entry *out)
{
    if (!valid_list(which) || !out)
        return -1;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    ensure();
    if (index < 0 || index >= (long)l.of[which].size())
        return -1;
    *out = l.of[which][(size_t)index];
    return 0;
}

// Does not read the file: before the first read the lists are empty and no index is in range. The
// id is not saved, and an entry recorded anew starts again at 0.
void recent_setmenuentry(long which, long index, t_atom_long menuentry)
{
    if (!valid_list(which))
        return;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    if (index >= 0 && index < (long)l.of[which].size())
        l.of[which][(size_t)index].menuentry = menuentry;
}

long recent_fromcmd(long which, t_atom_long menuentry)
{
    if (!valid_list(which))
        return -1;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    const auto &list = l.of[which];
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].menuentry == menuentry)
            return (long)i;
    return -1;
}

// Compares symbol pointers, so pathname has to be the interned symbol of exactly the text stored
// in the entry.
long recent_fromname(long which, symbol *pathname)
{
    if (!valid_list(which) || !pathname)
        return -1;
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    ensure();
    const auto &list = l.of[which];
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].pathname == pathname)
            return (long)i;
    return -1;
}

long recent_open(long which, long index)
{
    t_recent_entry e;
    // Takes a copy, so the lock is not held while the document opens and the entry stays usable if
    // the list changes meanwhile.
    if (recent_entry(which, index, &e) != 0)
        return -1;
    /* the folder id may name another folder by now: go by the full name */
    char file[VEK_PATH_MAX];
    short path = 0;
    if (path_frompathname(e.pathname->name, &path, file) != 0 || !path_exists(path, file)) {
        lists &l = L();
        {
            std::lock_guard<std::recursive_mutex> lock(l.m);
            auto &list = l.of[which];
            // Removed by path name and not by index, because the list may have shifted since the
            // entry was copied.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const t_recent_entry &o) { return o.pathname == e.pathname; }),
                       list.end());
            l.dirty = true;
        }
        error("%s: no longer there, taken off the recent %s", e.pathname->name,
              which == RECENT_PROJECTS ? "projects" : "files");
        return -1;
    }
    recent_openfile(file, path, e.type);
    // Moves the entry to the front of the list it was chosen from, whatever came of the opening,
    // as recent_openfile reports only a time.
    add_to(which, file, path, e.type);
    return 0;
}

// The type decides first; the lesson suffix is looked for anywhere in the name and only when no
// earlier type matched. What remains is loaded as a file and, if that gives a valid object, shown
// with "vis". A null name or type 0 opens nothing, yet the time is still returned.
long recent_openfile(const char *name, short path, t_fourcc type)
{
    if (name && type != 0) {
        if (type == kProject)
            project_load(name, path);
        else if (type == kProjectArchive)
            project_unpack(name, path);
        else if (type == VEK_FOURCC('v', 'e', 'k', 'c') || type == VEK_FOURCC('v', 'k', '@', 'c'))
            xpcoll_open(name, path, type, 1, 0, nullptr);
        else if (type == LESSON_FILETYPE || std::strstr(name, LESSON_SUFFIX))
            lesson_open(name, path, 1);
        else if (void *o = fileload(name, path))
            if (object_valid(o))
                object_method(o, VEK_SYM("vis"));
    }
    return (long)time(nullptr);
}

long recent_save(void)
{
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    // Entries are recorded only after ensure, so unchanged lists, including ones not yet read,
    // cannot replace the file with an empty one.
    if (!l.dirty)
        return 0;
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return -1;
    binbuf *b = textpreferences_open();
    // Indexed by list number; the words must stay the ones read_message accepts.
    static const char *const kSelector[2] = {"recentfile", "recentproject"};
    for (long which : {RECENT_FILES, RECENT_PROJECTS})
        for (const t_recent_entry &e : l.of[which])
            textpreferences_add(b, "sss", gensym(kSelector[which]), type_symbol(e.type), e.pathname);
    // On failure dirty stays set, so the next call tries the write again.
    if (textpreferences_close(b, RECENT_FILENAME, prefs) != 0) {
        char native[VEK_PATH_MAX] = RECENT_FILENAME;
        path_toabsolutesystempath(prefs, RECENT_FILENAME, native);
        error("%s: could not be written, the recent files are kept for the next save", native);
        return -1;
    }
    l.dirty = false;
    return 0;
}

void vekobj_register_recent(vekclass *c)
{
    class_addmethod(c, (method)m_recentfile, "recentfile", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_recentproject, "recentproject", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_sendrecentlist, "sendrecentlist", ATOM_SYM, 0);
    class_addmethod(c, (method)m_sendrecentprojectlist, "sendrecentprojectlist", ATOM_SYM, 0);
}

// Clearing inited makes the next use read the file again, and clearing dirty keeps a save before
// then from writing the emptied lists over it.
void recent_forget(void)
{
    lists &l = L();
    std::lock_guard<std::recursive_mutex> lock(l.m);
    l.of[0].clear();
    l.of[1].clear();
    l.inited = false;
    l.dirty = false;
}

VEK_END_C
