/* Path names: kinds and styles, path_nameconform and the small name
 * utilities (separators, splitting, normalising, plug-in names, URLs).
 *
 * A name is classified once into a kind and a normalised text in the
 * requested style; conversions to another kind go through the absolute
 * form "Volume:/a/b". The boot volume is "Linux" and its native names are
 * plain POSIX paths; file systems mounted under /media, /run/media or /mnt
 * are volumes named after the mount point's last component. Work happens in
 * local buffers: no state is kept but the cached mount table. */
#include "kernel/files/files_internal.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <strings.h>

namespace {

// Longest text a result may have: one byte of each VEK_PATH_MAX buffer stays free for the
// terminating zero.
constexpr size_t kMaxName = VEK_PATH_MAX - 1;

// The separator and prefixes of one style. classify writes one of them at the start of the text it
// builds, and produce swaps it when the kind changes, so both must take them from the same
// styleconsts.
struct styleconsts {
    char sep;
    std::string rel, home, volfmt_suffix, root;
};

styleconsts style_of(long style)
{
    if (style == PATH_STYLE_COLON)
        return {':', ":", "~:", ":", "^:"};
    if (style == PATH_STYLE_BACKSLASH)
        return {'\\', ".\\", "~\\", ":\\", "\\"};
    // Any style value other than colon and backslash, the native style included, gets the slash
    // forms.
    return {'/', "./", "~/", ":/", "/"};
}

// Separators of all styles count whatever style is asked for, since the source name may be written
// in any of them or mix them.
bool issep(char c)
{
    return c == '/' || c == ':' || c == '\\';
}

// Volume "usb" becomes "usb:/", "usb:\" or "usb:", depending on the style.
std::string volume_text(const styleconsts &k, const std::string &volume)
{
    return volume + k.volfmt_suffix;
}

/* The mount folders that stand for the place where volumes appear. */
const char *const kMountFolders[] = {"/media/", "/run/media/", "/mnt/"};

// The prefixes end in a slash, so "/mnt" alone does not match. Callers that test a folder itself
// append "/" first.
bool under_mount_folder(const char *native)
{
    for (const char *f : kMountFolders)
        if (std::strncmp(native, f, std::strlen(f)) == 0)
            return true;
    return false;
}

// lock guards the other three fields. A zero read time means that the table must be read at the
// next request, and overridden stops reading altogether.
struct volumetable {
    std::mutex lock;
    std::vector<volumemount> mounts;
    std::chrono::steady_clock::time_point read{};
    bool overridden = false;
};

volumetable &volumes()
{
    // Allocated once and never freed, so a path call made while static objects are destroyed at
    // exit still finds a live table and mutex.
    static volumetable *t = new volumetable;
    return *t;
}

/* /proc/self/mounts escapes blanks and backslashes as octal. */
std::string unescape_mount(const char *s)
{
    std::string out;
    for (; *s; s++) {
        // The first digit stops at 3 so that the value fits in one byte: "\040" gives 0 * 64 + 4 *
        // 8 + 0 = 32, a blank. Anything else after a backslash is copied unchanged.
        if (s[0] == '\\' && s[1] >= '0' && s[1] <= '3' && s[2] >= '0' && s[2] <= '7' && s[3] >= '0' && s[3] <= '7') {
            out += (char)((s[1] - '0') * 64 + (s[2] - '0') * 8 + (s[3] - '0'));
            // The loop's own step takes the fourth character of the escape.
            s += 3;
        } else {
            out += *s;
        }
    }
    return out;
}

std::vector<volumemount> read_mounts()
{
    std::vector<volumemount> out;
    FILE *f = std::fopen("/proc/self/mounts", "r");
    // An unreadable table counts as no mounted volumes, not as an error.
    if (!f)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        char dev[1024], point[2048];
        // Blanks inside a mount point are escaped in this table, so %s reads the whole field. The
        // widths are one less than the buffers to leave room for the zero.
        if (std::sscanf(line, "%1023s %2047s", dev, point) != 2)
            continue;
        std::string mp = unescape_mount(point);
        // The added slash lets a mount directly on "/mnt" count too, as a volume named "mnt". A
        // mount point that ends in a slash would have an empty name and is left out.
        if (!under_mount_folder((mp + "/").c_str()) || mp.back() == '/')
            continue;
        size_t slash = mp.rfind('/');
        out.push_back({mp, mp.substr(slash + 1)});
    }
    std::fclose(f);
    return out;
}

/* The volume whose mount point begins the native name (longest first). */
const volumemount *mount_for_native(const std::vector<volumemount> &mounts, const char *native)
{
    // The result points into the caller's vector and is valid only as long as that vector lives
    // and is not changed.
    const volumemount *best = nullptr;
    for (const volumemount &m : mounts) {
        size_t n = m.mountpoint.size();
        // The match must end at a component border: "/media/usb" does not cover "/media/usb2/a".
        // Reading native[n] stays within the string because the first n characters have just
        // matched.
        if (std::strncmp(native, m.mountpoint.c_str(), n) == 0 && (native[n] == '/' || native[n] == 0) &&
            (!best || n > best->mountpoint.size()))
            best = &m;
    }
    return best;
}

/* The native folder of a volume that is not the boot volume. */
std::string mountpoint_of_volume(const std::string &name)
{
    // If two mounts share a last component, as "/media/usb" and "/mnt/usb" do, the first one in
    // the table answers.
    for (const volumemount &m : path_volumes())
        if (m.name == name)
            return m.mountpoint;
    // A volume that is not mounted still gets a native name, so converting a name does not depend
    // on the volume being present.
    return "/media/" + name;
}

// Only the first letter may differ in case: "desktop" matches "Desktop", "DESKTOP" does not. Empty
// strings match nothing.
bool equals_first_case_free(const char *a, const char *b)
{
    if (!*a || !*b)
        return false;
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
        return false;
    return std::strcmp(a + 1, b + 1) == 0;
}

// The values index the three arrays below, so the enum and the arrays must keep the same order.
enum plugkind { PLUG_AU, PLUG_VST3, PLUG_VST };
const char *const kPlugFolders[] = {"AudioUnits", "VST3s", "VSTs"};
const char *const kPlugSuffixes[] = {".auinfo", ".vst3info", ".vstinfo"};
const char *const kPlugWords[] = {"Q31_AU", "Q31_VST3", "Q31_VST"};

// Result of classify and input of produce. The first prefix bytes of text are the kind's own
// prefix, and what follows is the part that survives a change of kind. The kind numbers share
// their values with the PATH_TYPE constants, which produce relies on when it compares the two.
struct classified {
    long kind = 1;
    int plug = PLUG_VST;
    std::string volume;   /* the volume word as typed */
    std::string text;     /* normalised text, prefix included */
    size_t prefix = 0;    /* bytes of text taken by the prefix */
};

/* The id of the current project's folder, 0 without a project. */
short project_folder()
{
    object *patcher = nullptr;
    object *project = vekcore_event_getproject(&patcher);
    if (!project)
        return 0;
    return (short)(t_ptr_int)object_method(project, VEK_SYM("getprojectpath"));
}

/* The folder of the innermost event context's top-level patcher. */
short patcher_folder()
{
    // Walks outward from the innermost context and stops at the first one that has a top-level
    // patcher. That patcher settles the answer even when it has no usable folder, so outer
    // contexts are not tried.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older) {
        if (!ec->obj)
            continue;
        void *top = object_top_patcher(ec->obj);
        if (!top)
            continue;
        short vol = (short)object_attr_getlong(top, VEK_SYM("vol"));
        // A positive vol is not used as a folder id: the folder then comes from the patcher's
        // collective, through a hook that may be unset. Only a negative id is handed back,
        // everything else becomes 0.
        if (vol > 0) {
            void *coll = object_attr_getobj(top, VEK_SYM("collective"));
            const vek_files_hooks &h = path_hooks();
            vol = coll && h.xpcoll_getpath ? h.xpcoll_getpath(coll) : 0;
        }
        return vol < 0 ? vol : 0;
    }
    return 0;
}

bool project_current()
{
    object *patcher = nullptr;
    return vekcore_event_getproject(&patcher) != nullptr;
}

/* Steps 1 to 8: kind and normalised text; false when the name cannot be read. */
bool classify(const char *source, const styleconsts &k, classified &c)
{
    std::string src = source;
    // "../a" becomes "./../a", so the relative branch below takes it and ".." is not read as a
    // volume word.
    if (src.size() > 2 && src[0] == '.' && src[1] == '.' && issep(src[2]))
        src = "./" + src;
    if (src[0] == '/' && under_mount_folder(src.c_str())) {
        std::vector<volumemount> mounts = path_volumes();
        if (const volumemount *m = mount_for_native(mounts, src.c_str())) {
            // A native name on a mounted volume is rewritten to its volume form first: with a
            // mount at "/media/usb", "/media/usb/a" becomes "usb:/a" and then takes the volume
            // branch below.
            size_t at = m->mountpoint.size();
            while (at < src.size() && src[at] == '/')
                at++;
            src = m->name + ":/" + src.substr(at);
        }
    }
    // Taken only after the rewrites above, since assigning to src would leave an earlier pointer
    // dangling.
    const char *s = src.c_str();
    size_t used = 0;
    if (s[0] == '.' && (s[1] == '/' || s[1] == '\\')) {
        c.kind = 2;
        c.text = k.rel;
        used = 2;
    } else if (s[0] == ':') {
        c.kind = 2;
        c.text = k.rel;
        used = 1;
    } else if (s[0] == '/' || s[0] == '\\' || s[0] == '^') {
        c.kind = 3;
        c.text = k.root;
        // A second separator belongs to the root as well, so "^:a" and "//a" both leave "a".
        used = issep(s[1]) ? 2 : 1;
    } else if (s[0] == '~' && (issep(s[1]) || s[1] == 0)) {
        // Only "~" alone or before a separator means the home folder. "~bob/x" goes on to the last
        // branch, where "~bob" is read as a volume word.
        c.kind = 7;
        c.text = k.home;
        used = s[1] ? 2 : 1;
    } else if (s[0] == 0) {
        c.kind = 1;
    } else {
        // The first word is the volume or one of the special words, and up to two separators after
        // it are dropped: "Linux:/a/b" gives volume "Linux" and leaves "a/b". A lone "foo" is read
        // as a volume too and becomes "foo:/".
        size_t n = 0;
        while (s[n] && !issep(s[n]) && n < kMaxName)
            n++;
        c.volume.assign(s, n);
        used = n;
        if (issep(s[used])) {
            used++;
            if (issep(s[used]))
                used++;
        }
        static const struct {
            const char *word;
            long kind;
            int plug;
        } words[] = {{"Q31", 4, 0},      {"Desktop", 6, 0},       {"Tempfolder", 8, 0}, {"Uservek", 9, 0},
                     {"Q31_AU", 11, PLUG_AU}, {"Q31_VST3", 11, PLUG_VST3}, {"Q31_VST", 11, PLUG_VST},
                     {"Package", 12, 0}, {"Project", 13, 0},      {"Patcher", 14, 0}};
        c.kind = 1;
        // A word must match in full apart from the case of its first letter, so "Q31" cannot catch
        // "Q31_AU" and the order of the table does not matter.
        for (const auto &w : words) {
            if (!equals_first_case_free(c.volume.c_str(), w.word))
                continue;
            // Without a current project, or a patcher folder in the next test, the whole
            // conversion fails. Otherwise the word would pass for an ordinary volume name.
            if (w.kind == 13 && !project_current())
                return false;
            if (w.kind == 14 && patcher_folder() == 0)
                return false;
            c.kind = w.kind;
            c.plug = w.plug;
            break;
        }
        c.text = volume_text(k, c.volume);
    }
    // Must be recorded before the rest is appended, because make_absolute cuts the text at this
    // point.
    c.prefix = c.text.size();
    for (const char *p = s + used; *p && c.text.size() < kMaxName; p++)
        c.text += issep(*p) ? k.sep : *p;
    return true;
}

/* The absolute name of a folder id in this style, separator-terminated. */
bool folder_absolute(short id, const styleconsts &k, long style, std::string &out)
{
    char name[VEK_PATH_MAX], conv[VEK_PATH_MAX];
    // The nested conversion uses PATH_TYPE_IGNORE, which changes the style and keeps the kind, so
    // it does not come back to this function.
    if (!id || path_topathname(id, "", name) != 0 || path_nameconform(name, conv, style, PATH_TYPE_IGNORE) != 0)
        return false;
    out = conv;
    // Callers append the remainder directly and depend on this final separator.
    if (out.empty() || !issep(out.back()))
        out += k.sep;
    return true;
}

// Takes a kind or, from produce, a PATH_TYPE of the same value. Kinds 11 and 12 are absent because
// they need a subfolder or a package name as well, which make_absolute handles. The 0 for other
// kinds makes folder_absolute fail.
short virtual_folder(long kind)
{
    switch (kind) {
    case 4: return path_getsupportpath();
    case 6: return path_desktopfolder();
    case 7: return path_userfolder();
    case 8: return path_tempfolder();
    case 9: return path_uservekfolder();
    case 13: return project_folder();
    case 14: return patcher_folder();
    default: return 0;
    }
}

/* The preferences subfolder that holds plug-in description files. */
bool plugin_folder(int plug, const styleconsts &k, long style, std::string &out)
{
    short prefs = 0, sub = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || path_createfolder(prefs, kPlugFolders[plug], &sub) != 0)
        return false;
    return folder_absolute(sub, k, style, out);
}

bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = std::strlen(suffix);
    // The size is tested first because s.size() - n would wrap around for a text shorter than the
    // suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

/* The text after a matched folder prefix, one separator skipped; false
 * when the text does not lie in that folder. */
bool remainder_after(const std::string &text, const std::string &folder, bool casefree, std::string &rest)
{
    // Without its final separators the folder also matches its own name written bare, with an
    // empty rest. Example: folder "Linux:/home/u/" and text "Linux:/home/u/docs/a" leave "docs/a".
    std::string base = folder;
    while (!base.empty() && issep(base.back()))
        base.pop_back();
    if (text.size() < base.size())
        return false;
    bool same = casefree ? strncasecmp(text.c_str(), base.c_str(), base.size()) == 0
                         : text.compare(0, base.size(), base) == 0;
    if (!same)
        return false;
    size_t at = base.size();
    if (at < text.size() && !issep(text[at]) && !(at > 0 && issep(text[at - 1])))
        return false;   /* "/a/bc" does not lie in "/a/b" */
    if (at < text.size() && issep(text[at]))
        at++;
    rest = text.substr(at);
    return true;
}

/* Kind 1 from any kind (step 9, type 1). */
bool make_absolute(const classified &c, const styleconsts &k, long style, std::string &out)
{
    std::string after = c.text.substr(c.prefix);
    switch (c.kind) {
    case 1:
        out = c.text;
        return true;
    case 2: {
        std::string app;
        // Relative names are resolved against the application's folder, not the working directory
        // of the process.
        if (!folder_absolute(path_getapppath(), k, style, app))
            return false;
        out = app + after;
        return true;
    }
    case 3:
        // With boot volume "Linux", "/usr/lib" becomes "Linux:/usr/lib" in slash style.
        out = volume_text(k, path_getbootname()) + after;
        return true;
    case 4: case 6: case 7: case 8: case 9: case 13: case 14: {
        std::string folder;
        if (!folder_absolute(virtual_folder(c.kind), k, style, folder))
            return false;
        out = folder + after;
        return true;
    }
    case 11: {
        std::string folder;
        if (!plugin_folder(c.plug, k, style, folder))
            return false;
        if (after.empty()) {
            out = folder;
            return true;
        }
        // The plug-in name is one file name, so its separators are escaped rather than read as
        // folders, and the description suffix is added: "Q31_VST3:/Foo" ends in "Foo.vst3info".
        // produce undoes both steps for PATH_TYPE_PLUGIN.
        char safe[VEK_PATH_MAX];
        path_sanitizeplugname(after.c_str(), safe);
        out = folder + safe + kPlugSuffixes[c.plug];
        return true;
    }
    case 12: {
        // The first component is the package name, the rest lies inside it: "Package:/foo/x/y"
        // looks up "foo" and appends "/x/y" to its folder.
        size_t end = 0;
        while (end < after.size() && after[end] != '/' && after[end] != '\\' && after[end] != ':')
            end++;
        std::string package = after.substr(0, end);
        short id = vekcore_get_interface()->packages_getpackagepath_caseinsensitive(package.c_str());
        std::string folder;
        if (package.empty() || !id || !folder_absolute(id, k, style, folder))
            return false;
        folder.pop_back();   /* the rest starts with its own separator */
        out = folder + after.substr(end);
        return true;
    }
    default:
        return false;
    }
}

// Kinds whose prefix stands for a folder that has to be looked up, unlike the absolute, relative
// and boot kinds 1, 2 and 3.
bool is_virtual(long kind)
{
    return kind == 4 || (kind >= 6 && kind <= 9) || (kind >= 11 && kind <= 14);
}

/* Step 9: the requested type. */
bool produce(const classified &c, long type, const styleconsts &k, long style, std::string &out)
{
    // Both types give the same result here. They differ only in the shortcut that path_nameconform
    // takes before it classifies.
    if (type == PATH_TYPE_PATH)
        type = PATH_TYPE_BOOT;
    std::string abs;
    switch (type) {
    case PATH_TYPE_ABSOLUTE:
        return make_absolute(c, k, style, out);
    case PATH_TYPE_RELATIVE: {
        // A name with a special word is refused even if its folder happens to lie inside the
        // application's folder.
        if (is_virtual(c.kind))
            return false;
        if (c.kind == 2) {
            out = c.text;
            return true;
        }
        std::string app, rest;
        // Case counts in this comparison, while the conversions to the special folders below
        // ignore it.
        if (!make_absolute(c, k, style, abs) || !folder_absolute(path_getapppath(), k, style, app) ||
            !remainder_after(abs, app, false, rest))
            return false;
        out = k.rel + rest;
        return true;
    }
    case PATH_TYPE_BOOT: {
        if (c.kind == 3) {
            out = c.text;
            return true;
        }
        if (!make_absolute(c, k, style, abs))
            return false;
        std::string boot = volume_text(k, path_getbootname()), rest;
        // On the boot volume the volume prefix is exchanged for the root: "Linux:/usr" becomes
        // "/usr".
        if (abs.compare(0, boot.size(), boot) == 0) {
            out = k.root + abs.substr(boot.size());
            return true;
        }
        size_t colon = abs.find(':');
        std::string volume = abs.substr(0, colon);
        // Skips the colon and the separator that slash and backslash styles put after it. In colon
        // style the colon is the separator, and nothing more is skipped.
        size_t at = colon == std::string::npos ? abs.size() : colon + 1;
        if (at < abs.size() && issep(abs[at]))
            at++;
        // The leading slash goes because k.root supplies it. With "usb" mounted at "/media/usb",
        // "usb:/a" gives "/" + "media/usb" + "/" + "a".
        std::string mount = mountpoint_of_volume(volume).substr(1);
        for (char &ch : mount)
            if (ch == '/')
                ch = k.sep;
        out = k.root + mount + k.sep + abs.substr(at);
        return true;
    }
    case PATH_TYPE_C74: {
        if (c.kind == 2)
            return false;
        if (c.kind == 4) {
            out = c.text;
            return true;
        }
        std::string support, rest;
        short id = path_getsupportpath();
        // Only names inside the support folder can take this form, and the folder id must be
        // negative to count as found.
        if (!make_absolute(c, k, style, abs) || id >= 0 || !folder_absolute(id, k, style, support) ||
            !remainder_after(abs, support, true, rest))
            return false;
        out = volume_text(k, "Q31") + rest;
        return true;
    }
    case PATH_TYPE_DESKTOP: case PATH_TYPE_TILDE: case PATH_TYPE_TEMPFOLDER: case PATH_TYPE_USERVEK:
    case PATH_TYPE_PROJECT: case PATH_TYPE_PATCHER: {
        if (c.kind == type) {
            out = c.text;
            return true;
        }
        // Only absolute and boot names can be moved into a special folder, plus package names when
        // the user folder is asked for. Other special kinds fail here instead of being converted
        // by way of their folders.
        bool convertible = c.kind == 1 || c.kind == 3 || (type == PATH_TYPE_USERVEK && c.kind == 12);
        std::string folder, rest;
        if (!convertible || !make_absolute(c, k, style, abs) ||
            !folder_absolute(virtual_folder(type), k, style, folder) || !remainder_after(abs, folder, true, rest))
            return false;
        // Indexed by the type's value, so the blanks must stay: "Desktop" sits at 6 and "Patcher"
        // at 14. Slot 7 is blank because the tilde form uses k.home.
        static const char *const words[] = {"", "", "", "", "", "", "Desktop", "", "Tempfolder", "Uservek",
                                            "", "", "", "Project", "Patcher"};
        out = (type == PATH_TYPE_TILDE ? k.home : volume_text(k, words[type])) + rest;
        return true;
    }
    case PATH_TYPE_PLUGIN: {
        if (c.kind == 11) {
            out = c.text;
            // The plug-in form carries no description suffix: "Q31_VST:/Foo.vstinfo" becomes
            // "Q31_VST:/Foo".
            for (const char *suffix : kPlugSuffixes)
                if (ends_with(out, suffix)) {
                    out.resize(out.size() - std::strlen(suffix));
                    break;
                }
            return true;
        }
        if (c.kind == 2 || is_virtual(c.kind) || !make_absolute(c, k, style, abs))
            return false;
        std::string marker = std::string(1, k.sep);
        // A first guess from the folder names in the path, with PLUG_VST when neither is found.
        // remainder_after then checks the name against the real folder, so a wrong guess fails and
        // gives no wrong name.
        int plug = abs.find(marker + "AudioUnits") != std::string::npos ? PLUG_AU
                   : abs.find(marker + "VST3s") != std::string::npos ? PLUG_VST3
                                                                      : PLUG_VST;
        std::string folder, rest;
        if (!plugin_folder(plug, k, style, folder) || !remainder_after(abs, folder, true, rest))
            return false;
        if (ends_with(rest, kPlugSuffixes[plug]))
            rest.resize(rest.size() - std::strlen(kPlugSuffixes[plug]));
        char name[VEK_PATH_MAX];
        path_desanitizeplugname(rest.c_str(), name);
        out = volume_text(k, kPlugWords[plug]) + name;
        return true;
    }
    default:
        out = c.text;
        return true;
    }
}

/* Whether path_normalize has a component to fold: a "." or ".." between two
 * separators, or as the last component (trailing separators aside). Read in
 * place, since most names have none. */
bool has_dot_component(const char *name, char separator)
{
    bool last_dotted = false;
    for (const char *p = name; *p;) {
        const char *e = p;
        while (*e && *e != separator)
            e++;
        size_t n = (size_t)(e - p);
        if (n) {
            bool dots = p[0] == '.' && (n == 1 || (n == 2 && p[1] == '.'));
            // A dot component at the very start does not count, since path_normalize keeps the
            // first component: "./a" needs no work, "./a/../b" does.
            if (dots && p > name && *e == separator)
                return true;
            // Empty components leave this value alone, so separators at the end do not hide a
            // final "..".
            last_dotted = dots;
        }
        p = *e ? e + 1 : e;
    }
    return last_dotted;
}

} // namespace

std::vector<volumemount> path_volumes()
{
    volumetable &t = volumes();
    std::lock_guard<std::mutex> guard(t.lock);
    auto now = std::chrono::steady_clock::now();
    // Reads the table at the first call and then at most once a second, so a new mount can take
    // that long to show up. The caller gets a copy and can walk it without holding the lock.
    if (!t.overridden && (t.read == std::chrono::steady_clock::time_point{} || now - t.read > std::chrono::seconds(1))) {
        t.mounts = read_mounts();
        t.read = now;
    }
    return t.mounts;
}

bool path_isvolume_mountpoint(const std::string &native)
{
    /* the mount table lists mount folders alone: elsewhere it is not read */
    bool overridden;
    {
        // The inner block releases the lock before path_volumes takes it again. The mutex is not
        // recursive, so holding it across that call would deadlock.
        volumetable &t = volumes();
        std::lock_guard<std::mutex> guard(t.lock);
        overridden = t.overridden;
    }
    if (!overridden && !under_mount_folder((native + "/").c_str()))
        return false;
    for (const volumemount &m : path_volumes())
        if (m.mountpoint == native)
            return true;
    return false;
}

// Null returns to the system's table: the list is emptied and the read time cleared, which makes
// the next path_volumes read it afresh.
void path_setvolumes_for_test(const std::vector<volumemount> *mounts)
{
    volumetable &t = volumes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.overridden = mounts != nullptr;
    t.mounts = mounts ? *mounts : std::vector<volumemount>{};
    t.read = {};
}

// Cuts src to size - 1 bytes and always adds the zero. size must be at least 1, because 0 would
// wrap around in the subtraction.
void posix_copy(char *dst, size_t size, const std::string &src)
{
    size_t n = src.size() < size ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

std::string path_native_of(const char *name)
{
    char out[VEK_PATH_MAX];
    // Null and names that cannot be converted both give an empty string.
    if (!name || path_nameconform(name, out, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0)
        return {};
    return out;
}

VEK_BEGIN_C

short path_nameconform(const char *src, char *dst, long style, long type)
{
    if (!src || !dst)
        return -1;
    // A native absolute name is passed through unchanged: no mount lookup takes place and "." or
    // ".." components stay in it.
    if (type == PATH_TYPE_PATH && style == PATH_STYLE_NATIVE && src[0] == '/') {
        posix_copy(dst, VEK_PATH_MAX, src);
        return 0;
    }
    if (type == PATH_TYPE_DATABASE) {
        const vek_files_hooks &h = path_hooks();
        if (h.vekdb_pathname_conform)
            h.vekdb_pathname_conform(src, dst);
        else
            posix_copy(dst, VEK_PATH_MAX, src);
        return 0;
    }
    if (type == PATH_TYPE_IGNORE && !std::strpbrk(src, "/:\\")) {
        posix_copy(dst, VEK_PATH_MAX, src);   /* a bare name has no kind to keep */
        return 0;
    }
    styleconsts k = style_of(style);
    classified c;
    std::string out;
    // A result that is too long fails like an unreadable name and is not cut short, because a
    // truncated path could name another file. On failure dst is left empty.
    if (!classify(src, k, c) || !produce(c, type, k, style, out) || out.size() > kMaxName) {
        dst[0] = 0;
        return -1;
    }
    posix_copy(dst, VEK_PATH_MAX, out);
    path_normalize(dst, k.sep);
    return 0;
}

short path_namehasseparators(const char *name, char *flag)
{
    if (flag)
        *flag = 0;
    if (!name)
        return 0;
    bool leading = name[0] == ':' || name[0] == '/' || (name[0] == '.' && (name[1] == '/' || name[1] == '\\'));
    const char *first = std::strpbrk(name, "/:\\");
    // The flag tells a name that starts at a root or folder mark, or uses a colon or backslash
    // first, from a plain subpath: "a/b" answers 1 with flag 0, "Vol:/a" answers 1 with flag 1.
    if (flag)
        *flag = leading || (first && (*first == ':' || *first == '\\')) ? 1 : 0;
    return first || leading ? 1 : 0;
}

short path_nameisrelative(const char *name, short *kind)
{
    short k = 0;
    if (name && name[0] == ':')
        k = 1;
    else if (name && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        k = 2;
    if (kind)
        *kind = k;
    return k ? 1 : 0;
}

void path_finalseparator(char *name, long style)
{
    if (!name || !*name)
        return;   /* no last character: an empty name stays empty rather than becoming the root */
    size_t n = std::strlen(name);
    // A name that already fills the buffer is left alone, as the separator and the zero would not
    // both fit. The caller's buffer must hold VEK_PATH_MAX bytes.
    if (issep(name[n - 1]) || n >= kMaxName)
        return;
    name[n] = style == PATH_STYLE_COLON ? ':' : style == PATH_STYLE_BACKSLASH ? '\\' : '/';
    name[n + 1] = 0;
}

short path_getstyle(const char *name)
{
    const char *p = name ? std::strpbrk(name, "/:") : nullptr;
    if (!p)
        return -1;
    if (*p == '/')
        return 3;
    // The character after the first colon decides: "Vol:/a" gives 3, "Vol:\a" gives 4 and "Vol:a"
    // gives 2. A name with neither slash nor colon has already given -1.
    return p[1] == '/' ? 3 : p[1] == '\\' ? 4 : 2;
}

char path_getseparator(const char *name)
{
    const char *p = name ? std::strpbrk(name, "/\\:") : nullptr;
    if (!p)
        return 0;
    // In "Vol:/a" the colon only ends the volume name, so the slash is the separator. In "Vol:a"
    // it is the colon itself.
    return *p == ':' && p[1] == '/' ? '/' : *p;
}

void path_lastname(const char *name, char *out)
{
    if (!out)
        return;
    // Cleared before name is read, so out must not be the same buffer as name.
    out[0] = 0;
    if (!name)
        return;
    size_t n = std::strlen(name);
    // Separators at the end are ignored: "/a/b/" gives "b". A name made of separators alone gives
    // an empty result.
    while (n > 0 && issep(name[n - 1]))
        n--;
    size_t start = n;
    while (start > 0 && !issep(name[start - 1]))
        start--;
    posix_copy(out, VEK_PATH_MAX, std::string(name + start, n - start));
}

short path_splitnames(const char *pathname, char *foldername, char *filename)
{
    if (!pathname)
        return -1;
    // Works on a copy, so either output may be the input buffer. One final separator is ignored:
    // "/a/b/" splits into "/a" and "b".
    std::string s = pathname;
    size_t end = s.size();
    if (end > 0 && issep(s[end - 1]))
        end--;
    size_t at = end;
    while (at > 0 && !issep(s[at - 1]))
        at--;
    // The whole name then goes to foldername, and filename is emptied.
    if (at == 0) {   /* no separator */
        if (foldername)
            posix_copy(foldername, VEK_PATH_MAX, s);
        if (filename)
            filename[0] = 0;
        return 0;
    }
    std::string folder = s.substr(0, at - 1);
    if (folder.empty() || folder.back() == ':')
        folder += s[at - 1];   /* "/" and "Vol:/" keep their separator: they name a root */
    if (foldername)
        posix_copy(foldername, VEK_PATH_MAX, folder);
    if (filename)
        posix_copy(filename, VEK_FILENAME_MAX, s.substr(at, end - at));
    return 0;
}

void path_normalize(char *name, char separator)
{
    if (!name || !*name || !has_dot_component(name, separator))
        return;
    std::string s = name, sep(1, separator);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t next = s.find(separator, pos);
        if (next == std::string::npos)
            next = s.size();
        // Empty components are dropped, so a name that gets folded also loses doubled and final
        // separators. Names without dots returned earlier and keep them.
        if (next > pos)
            parts.push_back(s.substr(pos, next - pos));
        pos = next + 1;
    }
    bool dotted = s.find(sep + ".." + sep) != std::string::npos || s.find(sep + "." + sep) != std::string::npos ||
                  (!parts.empty() && (parts.back() == "." || parts.back() == ".."));
    if (!dotted || parts.empty())
        return;
    bool rooted = s[0] == separator;   /* a boot name: the root is its first component */
    std::vector<std::string> kept;
    if (rooted)
        kept.push_back("");
    for (const std::string &p : parts) {
        // The first component is kept whatever it is, so a volume word, a "." prefix or the empty
        // root entry survives: "/a/./b/../c" becomes "/a/c".
        if (kept.empty()) {
            kept.push_back(p);
        } else if (p == ".") {
            continue;
        } else if (p == "..") {
            if (kept.size() == 1)
                break;
            kept.pop_back();
        } else {
            kept.push_back(p);
        }
    }
    std::string out = kept[0];
    for (size_t i = 1; i < kept.size(); i++)
        out += sep + kept[i];
    // When only the root is left it needs its separator back: "/a/.." gives "/" and "Linux:/a/.."
    // gives "Linux:/".
    if (kept.size() == 1)
        out += sep;
    posix_copy(name, VEK_PATH_MAX, out);
}

void path_sanitizeplugname(const char *src, char *dst)
{
    if (!dst)
        return;
    std::string out;
    for (const char *p = src ? src : ""; *p; p++) {
        int n = 0;
        if (*p == '/')
            out += "&#47;";
        else if (*p == ':')
            out += "&#58;";
        else if (*p == '\\')
            out += "&#92;";
        else if (*p == '&' && std::sscanf(p, "&#%*d;%n", &n) == 0 && n > 0)
            out += "&#38;";   /* a literal "&#N;" must not read back as character N */
        else
            out += *p;
    }
    posix_copy(dst, VEK_PATH_MAX, out);
}

void path_desanitizeplugname(const char *src, char *dst)
{
    if (!dst)
        return;
    std::string out;
    for (const char *p = src ? src : ""; *p;) {
        int code = 0, n = 0;
        // Codes outside 1 to 255 stay as text, since 0 would end the string and larger ones do not
        // fit in a byte. The text is read once, so "&#38;#47;" gives "&#47;" and not "/".
        if (*p == '&' && std::sscanf(p, "&#%d;%n", &code, &n) == 1 && n > 0 && code > 0 && code < 256) {
            out += (char)code;
            p += n;
        } else {
            out += *p++;
        }
    }
    posix_copy(dst, VEK_PATH_MAX, out);
}

short path_tourl(const char *name, char *out)
{
    if (!name || !out)
        return -1;
    std::string s = name, tail;
    size_t cut = s.find('#');
    if (cut == std::string::npos)
        cut = s.find('?');
    if (cut != std::string::npos) {
        // The fragment or query is no part of the file name, so it is set aside for the search and
        // put back unchanged: "help.html#top" looks for "help.html".
        tail = s.substr(cut);
        s.resize(cut);
    }
    char file[VEK_PATH_MAX], full[VEK_PATH_MAX], boot[VEK_PATH_MAX];
    posix_copy(file, sizeof file, s);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 || path_topathname(path, file, full) != 0 ||
        path_nameconform(full, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return -1;
    std::string url = "file://";
    for (const char *p = boot; *p; p++)
        url += *p == ' ' ? std::string("%20") : std::string(1, *p);
    url += tail;
    // Too long a URL is refused, not cut.
    if (url.size() > kMaxName)
        return -1;
    posix_copy(out, VEK_PATH_MAX, url);
    return 0;
}

VEK_END_C
