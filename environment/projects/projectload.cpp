/* How projects come into being and find their folder: loading a project
 * file, making a new project in a folder, the project of a document or a
 * device, the list of open projects, the default folders, and the device
 * queries with the development path.
 *
 * Invariant: names and paths read from documents never make or write
 * anything outside the project's folder and the user's documents; queries
 * ("getprojectpath_default") change nothing. An existing folder is never
 * deleted to make room for a new project. */
#include "environment/projects/project_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/fileops.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"

#include <cstring>

namespace {

// Null until the first project is listed, and null again once the last one leaves. publish_list
// also binds the list to a symbol, so both references must change together.
_linklist *s_openprojects = nullptr;

// A path of 0 means that the folder has not been settled yet; name is the native form of the same
// folder.
struct defaultfolder {
    short path;
    std::string name;
};
defaultfolder s_default[2]; /* projects, device projects */

// An empty file of this name marks a development folder; ensure_marker makes it.
const char *kMarker = ".tvkd_devpath";

// Null when nothing is bound to the symbol, so project_unpack tests it before reading an
// attribute.
object *vekobject() { return (object *)gensym("vek")->thing; }

std::string lowered(std::string s)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// Trailing slashes are trimmed, except for the root itself, because lies_inside expects a root
// without one. A failure gives "", which lies_inside treats as containing nothing.
std::string native_of(short folder)
{
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (path_topathname(folder, "", full) != 0 ||
        path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return "";
    std::string n = native;
    while (n.size() > 1 && n.back() == '/')
        n.pop_back();
    return n;
}

// A plain text comparison that respects component borders. With root "/p/proj", "/p/proj/x" has a
// slash at index 7 and lies inside, while "/p/proj2" has a "2" there and does not. The root "/"
// already ends in the slash and needs its own test. The path should have its ".." parts resolved
// beforehand.
bool lies_inside(const std::string &path, const std::string &root)
{
    if (root.empty() || path.size() < root.size() || path.compare(0, root.size(), root))
        return false;
    return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

/* The folders a document's paths may make or write into. */
bool may_write(t_project *x, const std::string &native)
{
    // The project folder counts only when it is a real one; otherwise the user's document folder
    // decides alone.
    if (x->path && x->path != PROJECT_NOFOLDER && lies_inside(native, native_of(x->path)))
        return true;
    short docs = path_userdocfolder();
    return docs && lies_inside(native, native_of(docs));
}

/* A relative text resolved with normal path rules against a native base. */
std::string normalized(const std::string &base, const char *relative)
{
    std::vector<std::string> parts;
    auto push = [&](const std::string &text) {
        std::string part;
        for (size_t i = 0; i <= text.size(); i++) {
            // The end of the text acts as one more separator, so the last part is handled too.
            // Both kinds of slash split.
            if (i == text.size() || text[i] == '/' || text[i] == '\\') {
                if (part == "..") {
                    // A ".." with nothing left to remove is dropped, so the result cannot climb
                    // above "/".
                    if (!parts.empty())
                        parts.pop_back();
                } else if (!part.empty() && part != ".") {
                    parts.push_back(part);
                }
                part.clear();
            } else {
                part += text[i];
            }
        }
    };
    // The relative text continues the parts of the base, even if it starts with a slash: "/p/proj"
    // and "../x/./y" give "/p/x/y".
    push(base);
    push(relative);
    std::string out;
    for (const std::string &p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

void ensure_marker(t_project *x, short folder)
{
    // Nothing to do without a folder or when the marker is already there. This keeps repeated
    // calls from project_getprojectfolder_impl from writing again.
    if (!folder || path_exists(folder, kMarker))
        return;
    // A development folder may be anywhere on disk, so the place is checked before the marker is
    // written.
    if (!may_write(x, native_of(folder))) {
        object_error((object *)x, "development folder %s lies outside the project folder and the user's documents: "
                                  "no marker written", native_of(folder).c_str());
        return;
    }
    _filestruct *f = nullptr;
    if (path_createsysfile(kMarker, folder, VEK_FOURCC('T', 'E', 'X', 'T'), &f) == 0 && f)
        sysfile_close(f);
}

bool relative_text(const char *t)
{
    if (!t || !*t)
        return false;
    // A leading dot decides at once, so "./a", "../a" and ".a" are all relative. Otherwise a
    // leading slash or a colon followed by a slash makes the text absolute: "Q31:/a" is, "media/a"
    // is not.
    if (t[0] == '.')
        return true;
    return t[0] != '/' && t[0] != '\\' && !std::strstr(t, ":/") && !std::strstr(t, ":\\");
}

/* The folder of the device (`pluginvol`, or the patcher's entry for a
 * collective volume), 0 when unknown. */
short device_folder(t_project *x)
{
    // A negative value is the folder itself. A positive one only says that the patcher's entry
    // holds the real number.
    if (x->pluginvol < 0)
        return x->pluginvol;
    if (x->pluginvol > 0 && x->devicepatcher) {
        t_atom_long v = 0;
        if (object_obex_lookuplong(x->devicepatcher, VEK_SYM("###pluginvol###"), &v) == 0)
            return (short)v;
    }
    return 0;
}

short devpath_resolve(t_project *x, bool allowcreate);

/* `ignoredev`: the name the folder has without the development path. */
long getfoldername(t_project *x, char *out, bool ignoredev = false)
{
    out[0] = 0;
    // A development path that resolves has no generated folder name: out stays empty and 1 is
    // returned. Callers should therefore test the text and not the result.
    if (!ignoredev && project_is_device(x) && x->devpathtype > 0 && devpath_resolve(x, false))
        return 1;
    std::string name = x->name ? x->name->name : "";
    // Only a final ".tvkd" is cut off. "Bass.tvkd" gives "Bass Project" and returns 4, the length
    // without the added word; "Bass.v2" keeps its ending.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.substr(dot) == ".tvkd")
        name.erase(dot);
    long len = (long)name.size();
    std::snprintf(out, PROJECT_NAME_MAX, "%s Project", name.c_str());
    return len;
}

/* The sub-folder `name` of `base`, made when `create` (inside the allowed
 * folders only). */
short subfolder(t_project *x, short base, const char *name, bool create)
{
    short sub = 0;
    // An existing sub-folder is returned whether or not making one is allowed, so a query can
    // still find it.
    if (path_getpath(base, name, &sub) == 0 && sub)
        return sub;
    if (!create || !may_write(x, native_of(base) + "/" + name))
        return 0;
    return path_createfolder(base, name, &sub) == 0 ? sub : 0;
}

// Accepts either the default folder itself or the folder it should be in, and stores the outcome
// in s_default.
short setdefaultpath(short folder, long device)
{
    if (!folder)
        return 0;
    std::string sub = device ? "Vek for Tarn Devices" : "Projects";
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    // When the folder already bears the wanted name, the code steps up to its parent, so
    // "Projects" does not end up inside another "Projects". For ordinary projects an existing "Vek
    // 6 Projects" is kept under that name.
    if (path_getname(folder, name, &parent) == 0 && parent) {
        if (!device && !std::strcmp(name, "Vek 6 Projects")) {
            folder = parent;
            sub = "Vek 6 Projects";
        } else if (sub == name) {
            folder = parent;
        }
    }
    short made = 0;
    // A failure is not stored, so the next request tries again.
    if (path_createfolder(folder, sub.c_str(), &made) != 0 || !made)
        return made;
    s_default[device ? 1 : 0] = {made, native_of(made)};
    return made;
}

void clean_defaultpath(long device)
{
    defaultfolder &d = s_default[device ? 1 : 0];
    if (!d.path)
        return;
    void *listing = path_openfolder(d.path);
    if (!listing)
        return;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    // One entry in the listing is enough to keep the folder. The listing is closed before the
    // deletion below, so the folder is no longer in use by then.
    bool empty = !path_foldernextfile(listing, &type, name, 0);
    path_closefolder(listing);
    char own[VEK_FILENAME_MAX];
    short parent = 0;
    if (empty && path_getname(d.path, own, &parent) == 0 && parent)
        path_deletefolder(parent, own);
    d = {};
}

// Search callback for project_load. A project counts as the same when file name and working folder
// both match; the file name is compared exactly, extension included.
long same_project(void *item, void *request)
{
    auto *x = (t_project *)item;
    auto *r = (std::pair<std::string, short> *)request;
    return project_filename(x) == r->first && project_getprojectfolder_impl(x, 1) == r->second;
}

// Makes the list once and binds it to a symbol, through which it can be found from outside.
void publish_list()
{
    if (!s_openprojects) {
        s_openprojects = linklist_new();
        gensym("##currently_open_projects##")->thing = (object *)s_openprojects;
    }
}

// Ties patcher and project together and enters the patcher as an item that is already open.
// x->name must be set by then, as the item takes its name from it.
void embed(t_project *x, object *patcher)
{
    if (!x || !patcher)
        return;
    // The patcher is told only when it does not hold this project yet.
    if (object_attr_getobj(patcher, VEK_SYM("project")) != x)
        object_method(patcher, VEK_SYM("embedproject"), x);
    // PROJECT_NOFOLDER keeps the item out of the saved contents; see serialize_contents.
    dataspec *item = project_init_dataspec(x->name->name, "patcher", 1, 1, 1, PROJECT_NOFOLDER);
    item->jpatcher = patcher;
    item->patcher = patcher;
    x->openitemcount++;
    project_add_dataspec(x, item);
}

void disable_type_in_host(t_project *x)
{
    if (!x->devicepatcher)
        return;
    object *dev = nullptr;
    object_obex_lookup(x->devicepatcher, VEK_SYM("##plugdevice##"), (void **)&dev);
    // The object is checked for validity before it is asked for its class, since the patcher's
    // entry may outlive it.
    symbol *cls = dev && object_valid(dev) ? object_classname(dev) : nullptr;
    if (cls == VEK_SYM("tarnowner") || cls == VEK_SYM("vft_device"))
        object_attr_setdisabled(x, VEK_SYM("tvkdtype"), 1);
}

void set_device(t_project *x, object *patcher)
{
    // From here on project_is_device looks into this patcher, so the call has to come before
    // anything that treats devices differently, project_deserialize above all.
    x->devicepatcher = patcher;
    t_atom_long vol = 0;
    if (patcher)
        object_obex_lookuplong(patcher, VEK_SYM("vol"), &vol);
    // Only the low 16 bits form the folder number; without a patcher it becomes 0.
    x->devicevol = (short)(vol & 0xffff);
}

/* ---- messages ---- */

long m_getprojectpath(t_project *x) { return project_getprojectfolder_impl(x, 1); }
long m_getprojectpath_default(t_project *x) { return project_getprojectfolder_impl(x, 0); }
long m_getdefaultpath(t_project *x) { return project_get_defaultpath(x); }

long m_getplugdevice(t_project *x, object **out)
{
    object *dev = nullptr;
    if (x->devicepatcher)
        object_obex_lookup(x->devicepatcher, VEK_SYM("##plugdevice##"), (void **)&dev);
    if (out)
        *out = dev;
    return dev ? 0 : -1;
}

long m_isdevice(t_project *x) { return project_is_device(x); }
void *m_getdevice(t_project *x, long *flag) { return project_get_device(x, flag); }
long m_isfrozendevice(t_project *x, object **out) { return project_is_frozendevice(x, out); }

// project_get_devpath may make the folder; the marker follows, and a result of 0 gets none.
long m_ensuredevpath(t_project *x)
{
    short folder = project_get_devpath(x);
    ensure_marker(x, folder);
    return folder;
}

// While this is set, a frozen device may have folders made, which devpath_resolve and
// project_getprojectfolder_impl otherwise prevent.
void m_setunfreezing(t_project *x, long flag) { x->unfreezing = flag ? 1 : 0; }

long m_getpotentialprojectpathname(t_project *x, char *out)
{
    if (!out)
        return 0;
    out[0] = 0;
    char file[VEK_PATH_MAX];
    short existing = 0;
    if (project_is_device(x) && x->devpathtype > 0 && x->devpath && *x->devpath->name) {
        const char *t = x->devpath->name;
        if (relative_text(t)) {
            short base = device_folder(x);
            // Without a known device folder a relative path leads nowhere: out stays empty and the
            // answer is 0.
            if (!base)
                return 0;
            while (*t == '.')
                t++;
            std::snprintf(out, PROJECT_NAME_MAX, "%s%s", native_of(base).c_str(), t);
        } else {
            std::snprintf(out, PROJECT_NAME_MAX, "%s", t);
        }
        path_frompotentialpathname(out, &existing, file);
        return existing;
    }
    char name[PROJECT_NAME_MAX];
    getfoldername(x, name);
    short base = project_get_defaultpath(x);
    if (!base || path_topotentialname(base, name, out, 0) != 0)
        return 0;
    path_frompotentialpathname(out, &existing, file);
    return existing;
}

/* The file layer asks the current project for the two default folders. */
long m_getdefaultpotentialvol(t_project *, long device) { return project_getdefaultpotentialvol(device); }

long m_getfoldername(t_project *x, char *out) { return out ? getfoldername(x, out) : 0; }

void do_reload(t_project *x)
{
    /* the open documents close first; one that refuses keeps the project as it is */
    if (project_iterate_specs(x, [](t_project *p, dataspec *item, long, void *) {
            long r = project_close_dataspec(p, item);
            if (r == 0)
                item->reopen = 0;
            return r;
        }, nullptr) < 0)
        return;
    // File name and folder are copied out first, because x no longer exists after object_free.
    std::string file = project_filename(x);
    short folder = project_getprojectfolder_impl(x, 1);
    object_free(x);
    project_load(file.c_str(), folder);
}

/* A name from a caller that makes a folder: one component, never "..". */
bool single_name(const char *name)
{
    return !path_blankname(name) && !std::strchr(name, '/') && std::strcmp(name, "..") && std::strcmp(name, ".");
}

void *m_clone(t_project *x, symbol *name, long folder)
{
    // project_clone uses the name and x->path without checking them, so a message from outside is
    // tested here.
    if (!name || !single_name(name->name) || !project_has_path(x)) {
        object_error((object *)x, "clone: project name %s refused", name ? name->name : "");
        return nullptr;
    }
    return project_clone((object *)x, name, (short)folder);
}

void m_reloadproject(t_project *x)
{
    // The reload frees the object whose method is running, so it has to wait until this call has
    // returned.
    if (project_has_path(x))
        defer_low(x, (method)do_reload, nullptr, 0, nullptr);
}

} // namespace

long project_is_device(t_project *x)
{
    long flag = 0;
    // The flag is needed besides the pointer: the patcher's "##tvkd##" entry may exist with a null
    // value and still marks a device.
    return project_get_device(x, &flag) || flag;
}

// A valid "tarnowner" object is preferred, and then outflag is not touched. The patcher's own
// entry comes second and sets it to 1. Callers must therefore start the flag at 0.
object *project_get_device(t_project *x, long *outflag)
{
    if (!x || !x->devicepatcher)
        return nullptr;
    object *dev = nullptr;
    object_obex_lookup(x->devicepatcher, VEK_SYM("##plugdevice##"), (void **)&dev);
    if (dev && object_valid(dev) && object_classname(dev) == VEK_SYM("tarnowner"))
        return dev;
    void *tvkd = nullptr;
    if (object_obex_lookup(x->devicepatcher, VEK_SYM("##tvkd##"), &tvkd) == 0) {
        if (outflag)
            *outflag = 1;
        return (object *)tvkd;
    }
    return nullptr;
}

// A device is frozen when its patcher has a collective. For other projects outcollective is left
// as it was.
long project_is_frozendevice(t_project *x, object **outcollective)
{
    if (!project_is_device(x))
        return 0;
    object *coll = (object *)object_method(x->devicepatcher, VEK_SYM("getcollective"));
    if (outcollective)
        *outcollective = coll;
    return coll ? 1 : 0;
}

namespace {

short devpath_resolve(t_project *x, bool allowcreate)
{
    if (!project_is_device(x) || x->devpathtype < 1 || !x->devpath || x->devpath == _sym->s_nothing)
        return 0;
    // The result is kept until project_set_devpath clears it. A failure leaves 0 here, so it is
    // tried again on the next call.
    if (x->devpathid)
        return x->devpathid;
    // A frozen device gets no folders made for it, except while it is being unfrozen.
    bool create = allowcreate && (!project_is_frozendevice(x, nullptr) || x->unfreezing);
    const char *text = x->devpath->name;
    std::string target;
    short base = 0, folder = 0;
    char name[VEK_PATH_MAX];
    // Type 1 is relative to the device's folder. For the other type an existing folder is taken
    // directly, and anything else is resolved from the root.
    if (x->devpathtype == 1) {
        base = device_folder(x);
        if (!base)
            return 0;
        // For type 1 this text serves only the permission check and the message; the lookup below
        // uses the original text.
        target = normalized(native_of(base), text);
    } else if (path_frompathname(text, &folder, name) == 0 && folder && !*name) {
        x->devpathid = folder;
        return folder;
    } else {
        char root[VEK_PATH_MAX];
        if (path_frompathname("/", &base, root) != 0)
            return 0;
        char boot[VEK_PATH_MAX];
        if (path_nameconform(text, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !*boot)
            std::snprintf(boot, sizeof boot, "%s", text);
        target = normalized("/", boot);
    }
    // A refusal only switches off the making. The lookup goes on, so a folder that already exists
    // outside the allowed places is still found.
    if (create && !may_write(x, target)) {
        object_error((object *)x, "development path %s lies outside the project folder and the user's documents: "
                                  "not created", target.c_str());
        create = false;
    }
    // For an absolute path the base is the root, so the leading slash is skipped to make the rest
    // relative.
    if (path_fromrelativepath(base, x->devpathtype == 1 ? text : target.c_str() + 1, name, &folder, create) == 0 &&
        folder && !*name)
        x->devpathid = folder;
    else if (folder && *name && path_getpath(folder, name, &base) == 0 && base)
        x->devpathid = base;
    return x->devpathid;
}

} // namespace

short project_get_devpath(t_project *x) { return devpath_resolve(x, true); }

void project_set_devpath(t_project *x, symbol *text, long update)
{
    // Without a device the text is fixed to ".", whatever was passed in.
    if (!project_is_device(x))
        text = gensym(".");
    if (text && text != _sym->s_nothing) {
        const char *t = text->name;
        char out[VEK_PATH_MAX], name[VEK_PATH_MAX];
        short folder = 0;
        // The stored form follows the type: absolute for 2, relative to the device for 1. A text
        // that cannot be converted is stored as it is, and a null or empty one leaves the old path
        // in place.
        if (x->devpathtype == 2) {
            if (relative_text(t) && x->pluginvol &&
                path_fromrelativepath(device_folder(x), t, name, &folder, 0) == 0 &&
                path_topathname(folder, name, out) == 0)
                text = gensym(out);
            else if (path_nameconform(t, out, PATH_STYLE_SLASH, PATH_TYPE_DATABASE) == 0 && *out)
                text = gensym(out);
        } else if (x->devpathtype == 1 && x->pluginvol && !relative_text(t)) {
            if (path_torelativepath(device_folder(x), t, out) == 0)
                text = gensym(out);
        }
        x->devpath = text;
    }
    if (project_is_device(x)) {
        // Both cached values have to go first: devpath_resolve would return the old devpathid, and
        // project_getprojectfolder_impl the old x->path.
        x->devpathid = 0;
        x->path = 0;
        x->path = project_getprojectfolder_impl(x, 1);
    }
    // Used for changes to a running project. While loading, project_deserialize passes 0 and takes
    // these steps itself.
    if (update) {
        ensure_marker(x, project_get_devpath(x));
        project_searchpath_addself(x);
        project_pathcache_rebuild(x);
    }
}

void project_apply_devpathtype(t_project *x, t_atom_long type)
{
    // The unsigned comparison catches both ends of the range: -1 turns into a huge number and
    // falls back to 0, just like 3.
    x->devpathtype = project_is_device(x) && (t_atom_ulong)type <= 2 ? type : 0;
    if (x->devpathtype) {
        x->savedautoorganize = x->autoorganize;
        x->autoorganize = 0;
    } else {
        x->autoorganize = x->savedautoorganize;
    }
    object_attr_setdisabled(x, VEK_SYM("devpath"), x->devpathtype ? 0 : 1);
}

/* mode 1: the working folder; mode 0: the folder the project would have
 * without its development path. Mode 0 is a query: it makes nothing and
 * leaves the development path as it is. */
short project_getprojectfolder_impl(t_project *x, long mode)
{
    if (!project_name_valid(x, "project_getprojectfolder()"))
        return 0;
    // Only the working mode may make the folder; a query just looks for it.
    short dev = devpath_resolve(x, mode != 0);
    // A development path that resolves comes before any other folder of the project.
    if (mode && dev) {
        ensure_marker(x, dev);
        return dev;
    }
    /* the query takes the default folder only when it is already known */
    short def = mode ? project_get_defaultpath(x) : s_default[project_is_device(x) ? 1 : 0].path;
    // The project currently sits in its development folder. For the query x->path is then no
    // answer, and the folder is worked out from the name instead.
    bool asifoff = !mode && x->path == dev;
    // The shared default folder is never reported as a project's own; both here and at the end it
    // turns into 0.
    if (!asifoff && x->path && x->path != PROJECT_NOFOLDER)
        return x->path == def ? 0 : x->path;
    char name[PROJECT_NAME_MAX];
    getfoldername(x, name, asifoff || !mode);
    short answer = def;
    if (*name && def) {
        // A frozen device can use a folder that exists but gets no new one.
        bool frozen = project_is_frozendevice(x, nullptr) && !x->unfreezing;
        answer = subfolder(x, def, name, mode && !frozen);
    }
    return answer == def ? 0 : answer;
}

// A null project asks for the ordinary default folder. The first successful call makes the
// sub-folder in the user's folder through setdefaultpath, and later calls return the stored
// number.
short project_get_defaultpath(t_project *x)
{
    long device = x ? project_is_device(x) : 0;
    defaultfolder &d = s_default[device ? 1 : 0];
    if (d.path)
        return d.path;
    short folder = 0;
    char file[VEK_PATH_MAX];
    if (!d.name.empty() && (path_frompathname(d.name.c_str(), &folder, file) == 0 ||
                            path_frompotentialpathname(d.name.c_str(), &folder, file) == 0) && folder)
        return setdefaultpath(folder, device);
    short user = path_uservekfolder();
    return user ? setdefaultpath(user, device) : 0;
}

void project_initload(t_project *x)
{
    if (!project_has_path(x))
        return;
    short folder = project_getprojectfolder_impl(x, 1);
    _dictionary *d = nullptr;
    std::string file = project_filename(x);
    // The file is read before the present items are dropped, so a failed read leaves them alone. A
    // file that does not exist is passed over silently, as a new project has none yet.
    if (!folder || dictionary_read(file.c_str(), folder, &d) != 0 || !d) {
        if (folder && path_exists(folder, file.c_str())) /* there, but damaged or no regular file */
            object_error((object *)x, "project file %s could not be read: the project opens without its contents",
                         file.c_str());
        return;
    }
    // The old items go and a fresh item dictionary is set up before project_deserialize fills it.
    project_freeallitems(x);
    project_setup_itemdict(x);
    project_deserialize((object *)x, d);
    object_free(d);
    // Runs last, because it needs the open actions text that was just read.
    project_openactions_read(x);
}

void project_openlist_add(t_project *x)
{
    publish_list();
    linklist_append(s_openprojects, x);
}

void project_openlist_remove(t_project *x)
{
    // A project that was not listed changes nothing.
    if (!s_openprojects || linklist_chuckobject(s_openprojects, x) != 0)
        return;
    // With the last project the list goes too, and the symbol is cleared so that nobody reaches it
    // after it has been freed.
    if (linklist_getsize(s_openprojects) == 0) {
        linklist_chuck(s_openprojects);
        s_openprojects = nullptr;
        gensym("##currently_open_projects##")->thing = nullptr;
    }
}

void project_load_class(vekclass *c)
{
    const project_method rows[] = {
        {"getprojectpath", (method)m_getprojectpath},
        {"getprojectpath_default", (method)m_getprojectpath_default},
        {"getdefaultpath", (method)m_getdefaultpath},
        {"getplugdevice", (method)m_getplugdevice},
        {"isdevice", (method)m_isdevice},
        {"getdevice", (method)m_getdevice},
        {"isfrozendevice", (method)m_isfrozendevice},
        {"ensuredevpath", (method)m_ensuredevpath},
        {"setunfreezing", (method)m_setunfreezing},
        {"getpotentialprojectpathname", (method)m_getpotentialprojectpathname},
        {"getfoldername", (method)m_getfoldername},
        {"reloadproject", (method)m_reloadproject},
        {"clone", (method)m_clone},
        {"getdefaultpotentialvol", (method)m_getdefaultpotentialvol},
    };
    project_addmethods(c, rows, sizeof rows / sizeof rows[0]);
}

VEK_BEGIN_C

long project_shutdown(void)
{
    // The default folders are removed only if they are still empty; see clean_defaultpath.
    project_catrefs_free();
    clean_defaultpath(0);
    clean_defaultpath(1);
    return 0;
}

object *project_load(const char *filename, short folder)
{
    if (!filename || !*filename)
        return nullptr;
    // A project that is already open is shown and returned, so the same file is not loaded twice.
    if (s_openprojects) {
        std::pair<std::string, short> request(filename, folder);
        void *found = nullptr;
        linklist_findfirst(s_openprojects, &found, same_project, &request);
        if (found) {
            object_method(found, VEK_SYM("vis"));
            return (object *)found;
        }
    }
    publish_list();
    std::string name = filename;
    size_t at = name.find(".vekproj");
    if (at != std::string::npos)
        name.erase(at);
    char foldername[VEK_FILENAME_MAX];
    short parent = 0;
    if (path_getname(folder, foldername, &parent) == 0) {
        std::string a = lowered(name), b = lowered(foldername);
        // Ignoring case, one name has to begin with the other. "Song" in "Song Project" passes,
        // "Song" in "Other" is refused. The test is left out when the folder's name cannot be
        // read.
        if (a.compare(0, b.size(), b) && b.compare(0, a.size(), a)) {
            object_error(nullptr, "project '%s' is probably not in its project folder (which should have the same name)",
                         filename);
            object_error(nullptr, "to avoid unwanted side effects, project '%s' will not be loaded.", filename);
            return nullptr;
        }
    }
    object *x = project_new(gensym(name.c_str()), folder, 0);
    if (x) {
        project_openlist_add((t_project *)x);
        if (!((t_project *)x)->hideprojectwindow)
            project_window_open((t_project *)x);
    }
    return x;
}

// The name is both input and output: it may be replaced by a free one, so the buffer must hold
// PROJECT_NAME_MAX characters.
object *project_newatpath(char *name, short folder, long flags, long replace)
{
    if (!single_name(name)) {
        object_error(nullptr, "project name %s refused: a project is made in one folder of that name",
                     name ? name : "");
        return nullptr;
    }
    if (path_exists(folder, name)) {
        // A non-zero replace deletes the existing folder of that name. With 0, which
        // project_newfrommenu passes, it stays and another name is used.
        if (replace) {
            path_deletefolder(folder, name);
        } else {
            std::string old = name;
            for (long i = 1;; i++) {
                // The number is always put after the original name: if "Song" and "Song-1" exist,
                // the result is "Song-2" and not "Song-1-1".
                std::string candidate = old + "-" + std::to_string(i);
                if (!path_exists(folder, candidate.c_str())) {
                    std::snprintf(name, PROJECT_NAME_MAX, "%s", candidate.c_str());
                    break;
                }
            }
            object_warn(nullptr, "The project %s already exists. Using the name %s instead", old.c_str(), name);
        }
    }
    short made = 0;
    if (path_createfolder(folder, name, &made) != 0 || !made)
        return nullptr;
    object *x = project_new(gensym(name), made, flags);
    if (!x)
        return nullptr;
    project_openlist_add((t_project *)x);
    return x;
}

object *project_newfrommenu(void)
{
    char name[PROJECT_NAME_MAX] = "New Project";
    short place = project_get_defaultpath(nullptr);
    t_fourcc type = VEK_FOURCC('f', 'o', 'l', 'd');
    interface_dialog_setkey(VEK_FOURCC('p', 's', 'p', 'j'));
    if (interface_saveasdialog_extended(name, &place, &type, &type, 1) != 0)
        return nullptr;
    // An empty name means that the chosen place is itself the project's folder, so it is split
    // into its own name and its parent: "/p/Song" becomes "Song" in "/p".
    if (!*name) {
        short parent = 0;
        char own[VEK_FILENAME_MAX];
        if (path_getname(place, own, &parent) != 0 || !*own)
            return nullptr;
        std::snprintf(name, sizeof name, "%s", own);
        place = parent;
    }
    /* an existing folder of that name is kept: the project takes the next free name */
    return project_newatpath(name, place, 0, 0);
}

object *project_newfrompatcherdictionary(object *patcher, _dictionary *d)
{
    if (!patcher || !d)
        return nullptr;
    symbol *name = nullptr;
    // The name is required, because embed uses it for the patcher's item and read_name takes it
    // from the same entry.
    if (object_obex_lookupsym(patcher, VEK_SYM("##devicename##"), &name) != 0 || !name ||
        name == _sym->s_nothing) {
        object_warn(nullptr, "device project: device patcher has no name!");
        return nullptr;
    }
    auto *x = (t_project *)project_new(name, PROJECT_NOFOLDER, PROJECT_QUIETLOAD);
    if (!x)
        return nullptr;
    // The patcher must be attached before the dictionary is read; without it the project would not
    // count as a device, and its development path would be reset.
    set_device(x, patcher);
    embed(x, patcher);
    disable_type_in_host(x);
    project_deserialize((object *)x, d);
    project_openactions_read(x);
    return (object *)x;
}

object *project_newfromdevicepatcher(symbol *name, object *patcher)
{
    auto *x = (t_project *)project_new(name, PROJECT_NOFOLDER, PROJECT_QUIETLOAD);
    if (!x)
        return nullptr;
    // No dictionary is read here, so the window is hidden explicitly.
    x->hideprojectwindow = 1;
    set_device(x, patcher);
    embed(x, patcher);
    disable_type_in_host(x);
    return (object *)x;
}

object *project_clone(object *o, symbol *name, short folder)
{
    auto *x = (t_project *)o;
    if (!folder)
        folder = project_get_defaultpath(nullptr);
    char own[VEK_FILENAME_MAX];
    short parent = 0, copy = 0;
    // An existing folder of the new name ends the attempt before anything is copied.
    if (!folder || path_getname(x->path, own, &parent) != 0 || path_exists(folder, name->name) ||
        path_copyfolder(x->path, folder, name->name, 1, &copy) != 0 || !copy)
        return nullptr;
    std::string file = std::string(name->name) + ".vekproj";
    // The copy still holds the project file under its old name, while a project looks for a file
    // named after itself.
    path_renamefile(project_filename(x).c_str(), copy, file.c_str());
    _dictionary *d = nullptr;
    if (dictionary_read(file.c_str(), copy, &d) != 0 || !d)
        return nullptr;
    // The recorded name is replaced too, otherwise loading the copy would report a renamed
    // project.
    dictionary_deleteentry(d, VEK_SYM("name"));
    dictionary_appendsym(d, VEK_SYM("name"), name);
    object *sp = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("searchpath"), &sp) == 0 && sp)
        dictionary_deleteentry((_dictionary *)sp, gensym("0"));
    t_vek_err err = dictionary_write(d, file.c_str(), copy);
    object_free(d);
    return err ? nullptr : project_new(name, copy, PROJECT_QUIETLOAD | PROJECT_NODATABASE);
}

object *project_unpack(const char *archivename, short folder)
{
    object *zip = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("vekzlib"), 0, nullptr);
    if (!zip)
        return nullptr;
    object *result = nullptr;
    char archive[VEK_PATH_MAX], dest[VEK_PATH_MAX], projname[VEK_PATH_MAX] = "";
    short outpath = 0;
    short def = project_get_defaultpath(nullptr);
    // The conditions run in order, and the archive is unpacked by the third. The "openvekzip"
    // setting only decides whether the unpacked project is then opened, so null can also mean
    // unpacked but not opened.
    if (path_topathname(folder, archivename, archive) == 0 && path_topotentialname(def, "", dest, 0) == 0 &&
        !object_method(zip, VEK_SYM("unvekzip"), archive, dest, projname, &outpath) && *projname && vekobject() &&
        object_attr_getlong(vekobject(), VEK_SYM("openvekzip")))
        result = project_load(projname, outpath);
    object_free(zip);
    return result;
}

// Reports only a folder that is already settled and makes nothing, so the answer is 0 until
// project_get_defaultpath has succeeded for that kind.
short project_getdefaultpotentialvol(long device) { return s_default[device ? 1 : 0].path; }

VEK_END_C
