/* Closing and saving a document window. Close asks before anything is
 * lost: a retained window is only hidden, a dirty owner is asked about
 * (Save, Don't Save, Cancel) and so are its dirty subpatcher windows, and
 * every refusal leaves the window open and tells the owner
 * ("close_canceled"). Save falls back to save-as whenever the document has
 * no place of its own or lies among the examples. */
#include "ui/windows/jwind_private.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "ui/windows/platform.h"
#include "kernel/appinterfaces.h"
#include "kernel/core.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <string>

namespace {

/* The close does not happen: the associate hears "close_canceled". */
long cancel_close(t_jwind *x)
{
    if (x->w_assoc)
        object_method(x->w_assoc, VEK_SYM("close_canceled"));
    // -1 is what the callers hand on as "still open".
    return -1;
}

/* The document's name for the question: "filename", "name" or "title". */
symbol *document_name(object *owner)
{
    // The first attribute that is not empty wins, so a document with a file is asked about by its
    // file name. If all three are empty the question carries no name.
    for (const char *attr : {"filename", "name", "title"}) {
        symbol *s = jwind_owner_sym(owner, attr);
        if (*s->name)
            return s;
    }
    return VEK_SYM("");
}

bool blocked_by_modal(t_jwind *x)
{
    auto *mcm = juce::ModalComponentManager::getInstance();
    if (!jwind_desktop(x) || !jwind_desktop(x)->isCurrentlyBlockedByAnotherModalComponent() || mcm->getNumModalComponents() == 0)
        return false;
    // Index 0 is the modal component in front. It is told about the attempt so it can draw
    // attention to itself, unless it is a quiet one; the close is blocked either way.
    juce::Component *modal = mcm->getModalComponent(0);
    if (modal && !dynamic_cast<QuietModalComponent *>(modal))
        modal->inputAttemptWhenModal();
    return true;
}

/* Step 3 of close: a retained window is hidden, not closed. */
long hide_only(t_jwind *x)
{
    if (!jwind_desktop(x))
        return 0;
    // An owner with its own "hidewindow" decides how to hide; otherwise the desktop window is made
    // invisible directly. Either way the answer is 0, so 0 from a close does not prove that the
    // window is gone.
    if (x->w_assoc && zgetfn(x->w_assoc, VEK_SYM("hidewindow")))
        object_method(x->w_assoc, VEK_SYM("hidewindow"));
    else
        jwind_desktop(x)->makeInvisible();
    return 0;
}

// How close_steps goes on: refused cancels and tells the owner, failed_save stops with -1,
// saved_or_discarded goes on to the subpatcher windows, and skip_to_close passes over them
// straight to the owner's "close".
enum class asked { refused, saved_or_discarded, failed_save, skip_to_close };

asked ask_dirty(t_jwind *x)
{
    object *owner = x->w_assoc;
    // Brought forward first, so the user sees which window the question is about.
    if (jwind_desktop(x))
        jwind_desktop(x)->toFront(true);
    char question[2048];
    snprintf(question, sizeof question, str_tr("Save changes to %s before closing?"), document_name(owner)->name);
    // The owner may settle the question itself: 4 refuses, 3 closes leaving "dirty" as it is, 2
    // drops the changes and closes. Any other answer, including the initial 0, leads to the
    // standard question below.
    if (zgetfn(owner, VEK_SYM("okclose"))) {
        short answer = 0;
        object_method(owner, VEK_SYM("okclose"), question, &answer);
        if (answer == 4)
            return asked::refused;
        if (answer == 3)
            return asked::skip_to_close;
        if (answer == 2) {
            object_attr_setchar(owner, VEK_SYM("dirty"), 0);
            return asked::skip_to_close;
        }
    }
    /* Cancel, and a question that could not be shown, keep the window. */
    switch (wind_advise((object *)x, "%s", question)) {
    case 1:
        // Any nonzero result counts as failed, and that includes a cancelled save-as dialog, so
        // cancelling there keeps the window open.
        return jwind_save(x) ? asked::failed_save : asked::saved_or_discarded;
    case 2:
        object_attr_setchar(owner, VEK_SYM("dirty"), 0);
        return asked::saved_or_discarded;
    default:
        return asked::refused;
    }
}

void *owner_patcher(object *owner)
{
    return owner ? object_attr_getobj(owner, VEK_SYM("patcher")) : nullptr;
}

// A patcher counts as lying below itself, so another window on the same patcher is found too.
bool lies_below(void *patcher, void *top)
{
    for (void *p = patcher; p; p = jpatcher_get_parentpatcher((_jpatcher *)p))
        if (p == top)
            return true;
    return false;
}

/* Step 6: the dirty windows of this patcher and of patchers inside it. */
long close_subwindows(t_jwind *x)
{
    void *patcher = owner_patcher(x->w_assoc);
    if (!patcher)
        return 0;
    // Walked from the end because closing a window shortens the list. Each close asks about that
    // window's own subpatchers in turn, through jwind_closeprocedure.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;) {
        // One close can remove several windows. If six were open and closing number 5 leaves
        // three, indexes 4 and 3 are skipped and the walk resumes at 2.
        if (i >= juce::TopLevelWindow::getNumTopLevelWindows())
            continue;
        t_jwind *other = jwind_of_toplevel(juce::TopLevelWindow::getTopLevelWindow(i));
        if (!other || other == x || !lies_below(owner_patcher(other->w_assoc), patcher))
            continue;
        /* asked only below: a dirty check walks the other's whole patcher */
        if (jwind_owner_flag(other, "dirty") && jwind_closeprocedure(other) == -1)
            return -1;
    }
    return 0;
}

long close_steps(t_jwind *x)
{
    object *owner = x->w_assoc;
    // A nonzero answer makes the close ignore w_refcount, so a retained window is then really
    // closed and not hidden.
    long override = owner ? (long)(t_ptr_int)object_method(owner, VEK_SYM("refcountoverride")) : 0;
    // The order of the checks matters: a modal block comes before everything, and a retained
    // window is hidden before anyone is asked, since hiding loses nothing.
    if (blocked_by_modal(x))
        return cancel_close(x);
    if (!override && x->w_refcount)
        return hide_only(x);
    if (owner && object_method(owner, VEK_SYM("forbidclose")))
        return cancel_close(x);
    if (owner && jwind_owner_flag(x, "dirty")) {
        asked a = ask_dirty(x);
        if (a == asked::refused)
            return cancel_close(x);
        if (a == asked::failed_save)
            return -1;
        if (a != asked::skip_to_close && close_subwindows(x) == -1)
            return -1;
    } else if (owner && close_subwindows(x) == -1) {
        // An owner without changes is not asked about itself, but its subpatcher windows still
        // are.
        return -1;
    }
    // x is not freed here; ending the window is left to the owner's "close".
    if (owner)
        object_method(owner, VEK_SYM("close"));
    return 0;
}

/* ---- save ---- */

std::string folder_path(short folder)
{
    char out[VEK_PATH_MAX] = "";
    // Folder 0 and a failed conversion both give an empty string, which in_examples treats as "not
    // among the examples".
    return folder && path_toabsolutesystempath(folder, "", out) == 0 ? std::string(out) : std::string();
}

bool in_examples(short folder)
{
    std::string examples = folder_path(path_examplesfolder()), here = folder_path(folder);
    if (examples.empty() || here.size() < examples.size() || here.compare(0, examples.size(), examples) != 0)
        return false;
    // A matching prefix must end at a folder boundary: with "/a/examples", the folder
    // "/a/examples/sub" counts but "/a/examples2" does not.
    return here.size() == examples.size() || here[examples.size()] == '/' || examples.back() == '/';
}

long save_to(t_jwind *x, const char *name, short folder, long usedsavefilepath)
{
    return (long)(t_ptr_int)object_method(x->w_assoc, VEK_SYM("saveto"), (void *)name, (void *)(t_ptr_int)folder,
                                          (void *)(t_ptr_int)usedsavefilepath);
}

/* The owner's own save method, when it has one that is not the stock
 * refusal; true when it handled the save. */
bool raw_save(t_jwind *x, long *result)
{
    method m = zgetfn(x->w_assoc, VEK_SYM("rawsave"));
    if (!m || m == (method)method_false)
        return false;
    // The owner sets this through the pointer. While it stays 0 the result is ignored and the
    // ordinary save goes ahead.
    long handled = 0;
    *result = (long)(t_ptr_int)object_method(x->w_assoc, VEK_SYM("rawsave"), &handled);
    return handled != 0;
}

} // namespace

long jwind_closeprocedure(t_jwind *x)
{
    if (!x)
        return -1;
    // x is not used after this call, because the owner's "close" may have freed it.
    long r = close_steps(x);
    // Reset whatever the outcome, so the setting does not outlast this close.
    g_vek_advise_nocancel = 0;
    return r;
}

long jwind_save(t_jwind *x)
{
    if (!x || !x->w_assoc)
        return -1;
    long result = 0;
    if (raw_save(x, &result))
        return result;
    long usedsavefilepath = 0;
    symbol *path = jwind_owner_sym(x->w_assoc, "filepath");
    if (!*path->name) {
        path = jwind_owner_sym(x->w_assoc, "savefilepath");
        // Tells the owner's "saveto" that the place came from "savefilepath" because "filepath"
        // was empty.
        usedsavefilepath = 1;
    }
    if (!*path->name)
        return jwind_saveas(x);
    short folder = 0;
    char name[VEK_PATH_MAX] = "";
    if (path_frompathname(path->name, &folder, name) != 0)
        return jwind_saveas(x);
    if (in_examples(folder)) {
        warn("Please save Examples to a new location");
        return jwind_saveas(x);
    }
    // A save that fails at the known place is not final: the user gets the save-as dialog.
    if (*name && save_to(x, name, folder, usedsavefilepath) == 0)
        return 0;
    return jwind_saveas(x);
}

long jwind_saveas(t_jwind *x)
{
    if (!x || !x->w_assoc)
        return -1;
    object *owner = x->w_assoc;
    t_fourcc deftype = 0;
    object_method(owner, VEK_SYM("getdeftype"), &deftype);
    short count = 0;
    t_fourcc *types = nullptr;
    object_method(owner, VEK_SYM("gettypelist"), &count, &types);
    char suffix[64] = "";
    object_method(owner, VEK_SYM("getdefext"), suffix);

    char name[VEK_PATH_MAX] = "";
    short folder = 0;
    symbol *path = jwind_owner_sym(owner, "filepath");
    // A document with a usable path offers its own name and folder. Otherwise a name is built from
    // "filename", then "name", then the untitled prefix.
    if (!*path->name || path_frompathname(path->name, &folder, name) != 0 || !*name) {
        folder = 0;
        symbol *proposed = jwind_owner_sym(owner, "filename");
        if (!*proposed->name)
            proposed = jwind_owner_sym(owner, "name");
        if (!*proposed->name) {
            snprintf(name, sizeof name, "%s%s", jwind_getuntitledprefix(), suffix);
        } else {
            snprintf(name, sizeof name, "%s", proposed->name);
            char has[64] = "";
            fileformat_typesuffix(name, has, types, count);
            // The suffix is added only when none was recognised: "mix" with the default ".abc" is
            // offered as "mix.abc".
            if (!*has)
                snprintf(name, sizeof name, "%s%s", proposed->name, suffix);
        }
    } else if (in_examples(folder)) {
        // The name is kept but the folder is dropped, so the dialog is not handed the examples
        // folder as the place to save.
        folder = 0;
    }
    t_fourcc chosen = deftype;
    // Stays -1 when the dialog does not return 0, which jwind_save's callers read as not saved.
    long result = -1;
    if (saveasdialog_extended(name, &folder, &chosen, types, count) == 0) {
        vekpatcher_recent_add(name, folder, chosen, 0);
        result = save_to(x, name, folder, 0);
    }
    // The list filled in by "gettypelist" belongs to this function, so it is freed on both the
    // saved and the cancelled path.
    if (types)
        sysmem_freeptr(types);
    return result;
}

void jwind_close_temporaries(void)
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // Collected before any is hidden, since hiding one window may delete others. A SafePointer
    // turns null when its component is deleted, and the loop below skips those.
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;
    for (int i = desktop.getNumComponents(); --i >= 0;)
        windows.add(desktop.getComponent(i));
    for (auto &w : windows) {
        if (w == nullptr)
            continue;
        juce::ComponentPeer *peer = w->getPeer();
        if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary))
            w->setVisible(false);
    }
}
