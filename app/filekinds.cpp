/* File kinds' icons, the patcher notices go to, the external loader's
 * notice and hooks, and the legacy calls kept in the exported API. */
#include "app/filekinds.h"
#include "environment/shell/alerts.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/searchpath.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/windows/jmouse.h"

#include <cstdio>
#include <unordered_map>

namespace {

/* Main thread only, like every drawing call. */
std::unordered_map<symbol *, t_jsurface *> *s_icons = nullptr;
short s_iconfolder = -1; /* -1 until looked for */

// Looks for the folder once and keeps the answer, failure included: 0 means not found and is not
// retried, so a folder added while the program runs goes unnoticed. Callers must test for 0 before
// loading from it.
short icon_folder()
{
    if (s_iconfolder < 0) {
        short interfaces = 0, icons = 0;
        s_iconfolder = path_sysnameinpath("interfaces", &interfaces) == 0 && interfaces &&
                               path_getpath(interfaces, "fileicons", &icons) == 0
                           ? icons
                           : 0;
    }
    return s_iconfolder;
}

// Quit task that drops the cache's own reference to each icon. Surfaces already handed out carry a
// separate reference, so their holders still release them.
void free_icons(void *)
{
    if (!s_icons)
        return;
    for (auto &entry : *s_icons)
        jgraphics_surface_destroy(entry.second);
    delete s_icons;
    s_icons = nullptr;
}

/* The loader may refuse while a patcher loads: the notice waits for the
 * main loop, once however many externals were refused meanwhile. */
bool s_noticequeued = false;

void show_refusal(void *, symbol *, long, atom *)
{
    // Cleared before the notice is shown, and even when no patcher is found, so that a later
    // refusal can queue a new one.
    s_noticequeued = false;
    if (object *patcher = jpatcher_frontmost_or_vekwindow())
        jpatcher_error_obtrusive((_jpatcher *)patcher, nullptr,
                                 "Could not load external(s) due to system security policy.", nullptr, nullptr,
                                 VEK_SYM("external_bundleload_security"));
}

// Order matters: wind_setcursor indexes this table with its number less one.
const char *const kCursors[] = {"arrowcursor", "waitcursor",   "editcursor",     "handcursor",
                                "crosscursor", "pencilcursor", "blankcursor",    "fourgrowcursor",
                                "twogrowcursor", "diaggrowcursor"};

} // namespace

t_jsurface *filekind_nametoicon(symbol *kind)
{
    // The quit task is installed together with the map, so it is registered once per map.
    if (!s_icons) {
        s_icons = new std::unordered_map<symbol *, t_jsurface *>;
        quittask_install((method)free_icons, nullptr);
    }
    short folder = icon_folder();
    if (kind) {
        auto it = s_icons->find(kind);
        if (it == s_icons->end()) {
            symbol *file = filekind_geticonfileforname(kind);
            t_jsurface *icon = file && folder ? jgraphics_image_surface_create_referenced(file->name, folder) : nullptr;
            // A null icon stays out of the map; storing it would stop later calls from trying the
            // file again.
            if (icon)
                it = s_icons->emplace(kind, icon).first;
        }
        // The map keeps its reference and the caller gets an additional one.
        if (it != s_icons->end())
            return jgraphics_surface_reference(it->second);
    }
    if (!folder)
        return nullptr;
    // Fallback for a null kind or one whose own icon did not load: a kind named "text" gives
    // "text_icon.png", null gives "bogus_icon.png". The result is not cached, so the caller holds
    // the reference from the load.
    char name[512];
    std::snprintf(name, sizeof name, "%s_icon.png", kind ? kind->name : "bogus");
    return jgraphics_image_surface_create_referenced(name, folder);
}

// Goes from the active window to its associated object, then to the patcher and its first view; a
// failure at any step falls through to the console. That path shows the console window, so a call
// can have a visible effect.
object *jpatcher_frontmost_or_vekwindow(void)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    object *window = vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
    if (window && object_valid(window)) {
        void *assoc = nullptr;
        object_method(window, VEK_SYM("getassoc"), &assoc);
        object *patcher =
            assoc && object_valid(assoc) ? (object *)object_attr_getobj(assoc, VEK_SYM("patcher")) : nullptr;
        void *view = patcher && jpatcher_is_patcher(patcher) ? jpatcher_get_firstview((_jpatcher *)patcher) : nullptr;
        if (view && patcherview_get_visible(view))
            return patcher;
    }
    vekwindowcontroller_showstandalone();
    return (object *)vekwindowcontroller_getstandalonepatcher();
}

long external_bundleload_checkvalid(short path) { return path_inpath(path, path_getsupportpath()) ? 0 : 1; }

void external_bundleload_markaschecked(short) {}

void external_bundleload_obtrusiveerror(void)
{
    if (s_noticequeued)
        return;
    // Set before queueing; show_refusal resets it, and refusals in between return early.
    s_noticequeued = true;
    defer_low(nullptr, (method)show_refusal, nullptr, 0, nullptr);
}

long install_showtext_withtoggle(const char *title, const char *message, const char *togglelabel, char *toggle)
{
    // The dialog works on a long while the caller has a single char, hence the copy in and out.
    // With a null toggle the box starts unchecked and its state is dropped; otherwise it is
    // written back whatever the answer.
    long state = toggle ? *toggle : 0;
    long answer = cocoa_utils_textdialog(title, message, togglelabel, TEXTDIALOG_NOFIELD | TEXTDIALOG_TOGGLE, nullptr,
                                         &state);
    if (toggle)
        *toggle = (char)state;
    return answer;
}

long fileutils_findpathkey(int *a, int *b, void *) { return a && b && *a == *b ? 1 : 0; }

void wind_setcursor(short which)
{
    // Numbers start at 1: 3 reports "editcursor", while 0 or 11 does nothing. The cursor itself is
    // left unchanged.
    if (which >= 1 && which <= 10)
        bug("%s: not supported", kCursors[which - 1]);
}

void movecursor(long point)
{
    // Each half is cast to short to keep its sign: 0x0064FFF6 gives 100 and -10.
    jmouse_setposition_global((short)((point >> 16) & 0xffff), (short)(point & 0xffff));
}

void sparkle_checkforupdates(void) {}

void filekinds_register(void)
{
    set_external_refusal_notice(external_bundleload_obtrusiveerror);
    // The reference filekind_nametoicon adds passes through the untyped pointer to whoever calls
    // the source.
    set_filekind_icon_source([](symbol *kind) -> void * { return filekind_nametoicon(kind); });
}
