/* The text editor window "jed" (see jed.h): its record, attributes,
 * messages, commands, the owner protocol and freeing.
 *
 * The jed owns its window content and its window object; the owner (may be
 * null) is not owned and hears "edclose" with the text when the jed is
 * freed, whatever else fails on the way, so the window, the content and
 * the registration always go with the jed. Main thread only. */
#include "editors/jed/jed_private.h"
#include "editors/code/JedFrameComponent.h"
#include "editors/codebox/codebox.h"
#include "kernel/data/dictionary.h"
#include "kernel/linklist.h"
#include "kernel/compression.h"
#include "kernel/files/path.h"
#include "kernel/text.h"
#include "environment/shell/alerts.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "environment/preferences.h"
#include "graphics/font.h"
#include "ui/fontpanel/fontpanel.h"
#include "editors/code/JedTextEditor.h"
#include "kernel/time/defer.h"
#include "patcher/clipboard/systemclip.h"
#include "ui/menus/jmenu.h"
#include "ui/windows/jwind.h"

#include <cstring>

namespace {

// Null until jed_initclass has registered the class. That function tests it to run its body once,
// and jed_new allocates from it.
vekclass *s_jed_class;
// Created by the first location_save that has a usable key. location_restore reads null as nothing
// remembered yet.
_dictionary *s_locations; /* title or file name -> 4 floats, kept until quit */

// The setters below store this symbol where they would otherwise store null, because code here
// reads title->name and filename->name without a null check.
symbol *empty() { return VEK_SYM(""); }

/* Where a window without a remembered place opens, and its size. */
const _rect kFirstPlace = {80, 80, 640, 480};

// A null owner simply counts as one that does not answer, so callers can go straight from this
// test to object_method on x->owner.
bool owner_has(t_jed *x, const char *message) { return x->owner && zgetfn(x->owner, gensym(message)); }

/* ---- rectangles ---- */

/* The owner answers a rectangle message with non-zero when it handled it. */
bool owner_rect(t_jed *x, const char *message, _rect *r)
{
    if (!owner_has(x, message))
        return false;
    // A slab owner is not asked for "getrect" even if it has that method; the window or the stored
    // rectangle answers instead. The other rectangle messages still reach it.
    if (!std::strcmp(message, "getrect") && object_classname(x->owner) == VEK_SYM("zvl.gl.slab"))
        return false;
    // One pointer serves both directions: for the get messages r is what the caller reads
    // afterwards, for the set messages it carries the new rectangle in.
    return object_method(x->owner, gensym(message), x, r) != nullptr;
}

// x->rect keeps the order x, y, width, height, the same order in which the rect attributes
// exchange their four atoms.
void stored_rect(t_jed *x, _rect *r) { *r = {x->rect[0], x->rect[1], x->rect[2], x->rect[3]}; }
void store_rect(t_jed *x, const _rect &r)
{
    x->rect[0] = r.x;
    x->rect[1] = r.y;
    x->rect[2] = r.width;
    x->rect[3] = r.height;
}

// Asks three sources in turn: the owner, the window, then the record. The record comes last
// because jed_setrect does not update it when the window takes a new rectangle, so it may be older
// than what the window reports.
void jed_getrect(t_jed *x, _rect *r)
{
    if (owner_rect(x, "getrect", r))
        return;
    if (x->window && object_method(x->window, VEK_SYM("getrect"), r))
        return;
    stored_rect(x, r);
}

void jed_setrect(t_jed *x, _rect r)
{
    // The owner gets the address of the local copy, so what is stored is the rectangle as the
    // owner left it. When the owner declines and a window exists, only the window changes and
    // x->rect keeps its old value.
    if (owner_rect(x, "setrect", &r))
        store_rect(x, r);
    else if (x->window)
        object_method(x->window, VEK_SYM("setrect"), &r);
    else
        store_rect(x, r);
}

void jed_getwindowrect(t_jed *x, _rect *r)
{
    // An owner without "getwindowrect" may still decide the answer, since jed_getrect offers it
    // "getrect" before turning to the window.
    if (!owner_rect(x, "getwindowrect", r))
        jed_getrect(x, r);
}

// Unlike jed_setrect this never writes x->rect and never sends the owner "setrect". With no window
// and no answer from the owner, the call has no effect.
void jed_setwindowrect(t_jed *x, _rect r)
{
    if (!owner_rect(x, "setwindowrect", &r) && x->window)
        object_method(x->window, VEK_SYM("setrect"), &r);
}

t_vek_err answer_rect(long *ac, atom **av, const _rect &r)
{
    // A caller that passes a non-zero count and a pointer gets its own array filled, which must
    // have room for four atoms. Otherwise four atoms are allocated here and handed over through
    // av.
    if (!*ac || !*av) {
        *av = (atom *)sysmem_newptr(4 * sizeof(atom));
        if (!*av)
            return VEK_ERR_OUT_OF_MEMORY;
    }
    *ac = 4;
    atom_setfloat(*av, r.x);
    atom_setfloat(*av + 1, r.y);
    atom_setfloat(*av + 2, r.width);
    atom_setfloat(*av + 3, r.height);
    return VEK_ERR_NONE;
}

bool rect_of(long ac, atom *av, _rect *r)
{
    // On false r is left unset, so callers may use it only after true. Atoms beyond the fourth are
    // ignored.
    if (ac < 4 || !av)
        return false;
    *r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

t_vek_err rect_get(t_jed *x, void *, long *ac, atom **av)
{
    _rect r;
    jed_getrect(x, &r);
    return answer_rect(ac, av, r);
}

t_vek_err rect_set(t_jed *x, void *, long ac, atom *av)
{
    _rect r;
    // Fewer than four values leave the place as it was, and the setter still reports no error.
    if (rect_of(ac, av, &r))
        jed_setrect(x, r);
    return VEK_ERR_NONE;
}

t_vek_err windowrect_get(t_jed *x, void *, long *ac, atom **av)
{
    _rect r;
    jed_getwindowrect(x, &r);
    return answer_rect(ac, av, r);
}

t_vek_err windowrect_set(t_jed *x, void *, long ac, atom *av)
{
    _rect r;
    if (rect_of(ac, av, &r))
        jed_setwindowrect(x, r);
    return VEK_ERR_NONE;
}

/* ---- window locations ---- */

void location_save(t_jed *x, symbol *key)
{
    // An empty key is refused, otherwise all untitled windows would share one remembered place.
    if (!key || !*key->name)
        return;
    _rect r = {};
    jed_getwindowrect(x, &r);
    if (!s_locations)
        s_locations = dictionary_new();
    atom av[4];
    // Count and pointer are both non-zero here, so answer_rect fills av on the stack and allocates
    // nothing that would need freeing.
    long ac = 4;
    atom *out = av;
    answer_rect(&ac, &out, r);
    dictionary_appendatoms(s_locations, key, 4, av);
}

void location_restore(t_jed *x)
{
    // The title wins over the file name: with title "Notes" and file "a.txt" the key is "Notes",
    // and "a.txt" is looked up only while the title is empty.
    symbol *key = *x->title->name ? x->title : x->filename;
    if (!x->window || !s_locations || !*key->name)
        return;
    long ac = 0;
    atom *av = nullptr;
    _rect r;
    // An entry that is absent or holds fewer than four atoms leaves the window where it is.
    if (dictionary_getatoms(s_locations, key, &ac, &av) != VEK_ERR_NONE || !rect_of(ac, av, &r))
        return;
    jed_setwindowrect(x, r);
}

/* ---- attributes ---- */

t_vek_err visible_set(t_jed *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_NONE;
    // Showing goes through jed_showwindow, which sets x->visible itself. Hiding acts only while
    // the flag is set, so a second hide sends the window nothing.
    if (atom_getlong(av))
        jed_showwindow(x);
    else if (x->visible) {
        object_method(x->window, VEK_SYM("invis"));
        x->visible = 0;
    }
    return VEK_ERR_NONE;
}

t_vek_err filename_set(t_jed *x, void *, long ac, atom *av)
{
    x->filename = ac && av && atom_getsym(av) ? atom_getsym(av) : empty();
    // This can move the window: with an empty title the new file name becomes the key, and a place
    // remembered under it is applied at once.
    location_restore(x);
    return VEK_ERR_NONE;
}

t_vek_err title_set(t_jed *x, void *, long ac, atom *av)
{
    x->title = ac && av && atom_getsym(av) ? atom_getsym(av) : empty();
    location_restore(x);
    return VEK_ERR_NONE;
}

t_vek_err filepath_get(t_jed *x, void *, long *ac, atom **av)
{
    char full[VEK_PATH_MAX] = "";
    symbol *s = x->filename;
    // The full path is built only for a negative path id and a non-empty name. With the path of 0
    // that jed_new sets, "a.txt" is answered as plain "a.txt"; a failed lookup also falls back to
    // the bare name.
    if (x->path < 0 && *x->filename->name && path_topathname(x->path, x->filename->name, full) == 0)
        s = gensym(full);
    return atom_answer_sym(ac, av, s ? s : empty());
}

t_vek_err syntax_get(t_jed *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jed_getsyntax(x)); }

/* A theme change reaches the editor on a later pass of the main queue. */
void refresh_colours(t_jed *x, symbol *, long, atom *)
{
    if (x->content)
        jed_texteditor(x).getCodeEditor().updateColors();
}

t_vek_err dummycolor_set(t_jed *x, void *, long, atom *)
{
    // The value passed in is ignored. jed_new links this attribute to the "jed_background" colour,
    // so being set is merely the signal that colours changed. By the time refresh_colours runs the
    // content is tested again.
    defer_low(x, (method)refresh_colours, nullptr, 0, nullptr);
    return VEK_ERR_NONE;
}

/* ---- the text ---- */

} // namespace

// Returns 0 with a new, terminated UTF-8 copy which the caller must release with sysmem_freeptr,
// or -1. On a missing argument or content, out is not written.
long jed_gettext(t_jed *x, char **out)
{
    if (!x || !x->content || !out)
        return -1;
    juce::String text = jed_texteditor(x).getDocument().getAllContent();
    // This counts bytes, not characters, and leaves out the terminator: a text of just "é" gives
    // 2, so 3 bytes are allocated and copied.
    size_t n = text.getNumBytesAsUTF8();
    *out = (char *)sysmem_newptr((long)n + 1);
    if (!*out)
        return -1;
    std::memcpy(*out, text.toRawUTF8(), n + 1);
    return 0;
}

namespace {

long jed_settext(t_jed *x, const char *text, symbol *encoding) { return jed_settextwithlength(x, text, 0, encoding); }

long jed_settextwithlength_msg(t_jed *x, const char *text, long length, symbol *encoding)
{
    return jed_settextwithlength(x, text, length, encoding);
}

void insert_utf8(t_jed *x, const juce::String &text)
{
    if (x->content)
        jed_texteditor(x).getCodeEditor().insertTextAtCaret(text);
}

void jed_inserttext(t_jed *x, const char *text, symbol *encoding)
{
    if (!x || !text)
        return;
    // A null encoding is taken as UTF-8 and skips the conversion.
    if (!encoding || encoding == VEK_SYM("utf-8")) {
        insert_utf8(x, juce::String::fromUTF8(text));
        return;
    }
    char *converted = nullptr;
    long length = 0;
    // If the conversion fails, nothing is inserted and the document stays as it was.
    if (charset_convert(encoding, text, (long)std::strlen(text), VEK_SYM("utf-8"), &converted, &length) == 0 &&
        converted) {
        // The converted length is passed along, so the buffer need not be terminated. The String
        // holds its own copy, which is why the buffer can be freed right after.
        insert_utf8(x, juce::String::fromUTF8(converted, (int)length));
        sysmem_freeptr(converted);
    }
}

/* The clipboard's text at the caret (compressed patcher text as its JSON):
 * the "paste" command, which the code editor's Ctrl+V sends too. */
void jed_paste(t_jed *x, void *)
{
    if (x->content)
        jed_texteditor(x).getCodeEditor().handlePaste();
}

/* ---- plain messages ---- */

long jed_filename(t_jed *x, const char *name, short path)
{
    if (!x || !name)
        return -1;
    x->filename = gensym(name);
    x->path = path;
    // Going through the attribute runs title_set, which also restores a place remembered under
    // this name. The file name and path are already in place by then.
    object_attr_setsym(x, VEK_SYM("title"), x->filename);
    return 0;
}

long jed_getdefext(t_jed *x, char *out)
{
    if (owner_has(x, "getdefext"))
        return (long)(t_ptr_int)object_method(x->owner, VEK_SYM("getdefext"), x, out);
    // The buffer passed in must hold at least five bytes, four characters and the terminator.
    std::strcpy(out, ".txt");
    return 0;
}

long jed_getdeftype(t_jed *x, t_fourcc *out)
{
    if (owner_has(x, "getdeftype"))
        return (long)(t_ptr_int)object_method(x->owner, VEK_SYM("getdeftype"), x, out);
    *out = VEK_FOURCC('T', 'E', 'X', 'T');
    return 0;
}

long jed_gettypelist(t_jed *x, short *count, t_fourcc **types)
{
    if (owner_has(x, "gettypelist"))
        return (long)(t_ptr_int)object_method(x->owner, VEK_SYM("gettypelist"), x, count, types);
    *types = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    // The one-entry list goes to the caller, who has to free it. If the allocation fails, count is
    // not written.
    if (!*types)
        return -1;
    **types = VEK_FOURCC('T', 'E', 'X', 'T');
    *count = 1;
    return 0;
}

void jed_getcomponent(t_jed *x, juce::Component **out)
{
    if (out)
        *out = x->content;
}

void jed_getwind(t_jed *x, object **out)
{
    if (out)
        *out = x->window;
}

long jed_getpath(t_jed *x, short *out)
{
    if (!x || !out)
        return -1;
    *out = x->path;
    return 0;
}

void jed_vis(t_jed *x) { jed_showwindow(x); }

void jed_normalize(t_jed *x)
{
    if (x->content)
        jed_texteditor(x).normalize();
}

/* Selects the characters from a to the larger of a and b - a. */
void jed_scroll(t_jed *x, long a, long b)
{
    if (!x->content)
        return;
    juce::CodeEditorComponent &e = jed_texteditor(x).getCodeEditor();
    juce::CodeDocument &d = jed_texteditor(x).getDocument();
    e.moveCaretTo(juce::CodeDocument::Position(d, (int)a), false);
    e.moveCaretTo(juce::CodeDocument::Position(d, (int)juce::jmax(a, b - a)), true);
}

long jed_getfiletypelist(t_jed *x, void *list)
{
    if (!owner_has(x, "getfiletypelist"))
        return -1;
    return (long)(t_ptr_int)object_method(x->owner, VEK_SYM("getfiletypelist"), x, list);
}

// Uses the setter of the "visible" attribute, so the message and the attribute hide the window in
// the same way and keep the same flag.
void jed_invis(t_jed *x)
{
    atom a;
    atom_setlong(&a, 0);
    visible_set(x, nullptr, 1, &a);
}

/* The window's question before it closes a changed text: a scratch window
 * closes without one; the owner may change the answer. */
void jed_okclose(t_jed *x, char *prompt, short *answer)
{
    *answer = x->scratch ? 3 : 0;
    // The default answer is already written at this point: an owner without "okclose" leaves it
    // standing, one with it may overwrite it.
    if (!owner_has(x, "okclose"))
        return;
    /* such an owner asks its own question: the window's keeps its Save button */
    if (class_getflags(object_class(x->owner)) & CLASS_FLAG_TEXTEDITOR_ASKCLOSE)
        g_vek_advise_nosave = 0;
    object_method(x->owner, VEK_SYM("okclose"), prompt, answer);
}

void jed_close(t_jed *x)
{
    // The place has to be saved while the window still exists, because location_save may ask the
    // window for its rectangle. After object_free x must not be used.
    location_save(x, x->title);
    object_free(x);
}

void jed_wclose(t_jed *x)
{
    // This only asks the window to close and frees nothing itself, unlike jed_close, which frees
    // the jed directly.
    if (x->window)
        object_method(x->window, VEK_SYM("close"));
}

long jed_saveto_msg(t_jed *x, const char *name, short path) { return jed_saveto(x, name, path); }

void jed_selectline(t_jed *x, long line)
{
    if (!x->content)
        return;
    juce::CodeEditorComponent &e = jed_texteditor(x).getCodeEditor();
    juce::CodeDocument &d = jed_texteditor(x).getDocument();
    // Lines count from 1 here: 1 becomes index 0, and 0 or a negative number also selects the
    // first line. Later steps read the number back from start, since JUCE moves one past the end
    // of the document to the last line.
    juce::CodeDocument::Position start(d, line > 0 ? (int)line - 1 : 0, 0);
    // getLine includes the line ending, which is trimmed so that the selection stops before it:
    // "abc\r\n" gives 3.
    int length = d.getLine(start.getLineNumber()).trimCharactersAtEnd("\r\n").length();
    // The move without selecting drops the old selection and sets the anchor; the next move
    // extends from there, at most 1000 characters along.
    e.moveCaretTo(start, false);
    e.moveCaretTo(juce::CodeDocument::Position(d, start.getLineNumber(), juce::jmin(length, 1000)), true);
    e.scrollToKeepCaretOnScreen();
}

/* The owner's error status for the status line (asked with an out pointer), or null. */
const char *jed_geterrorstatus(t_jed *x)
{
    // Starts as null so that an owner which writes nothing yields null. The text remains the
    // owner's and is not freed here.
    char *status = nullptr;
    if (owner_has(x, "geterrorstatus"))
        object_method(x->owner, VEK_SYM("geterrorstatus"), &status);
    return status;
}

void jed_errorstatuschanged(t_jed *x)
{
    if (x->content)
        x->content->getStatusLine().repaint();
}

long jed_updatecommand(t_jed *x, symbol *command, long *handled)
{
    if (owner_has(x, "updatecommand")) {
        // Whether the owner took the command arrives apart from its answer, so an owner can answer
        // 0, command disabled, and still be the one that decides.
        long ownerhandled = 0;
        long answer = (long)(t_ptr_int)object_method(x->owner, VEK_SYM("updatecommand"), command, &ownerhandled);
        if (ownerhandled)
            return answer;
    }
    if (handled)
        *handled = 1;
    return object_commandenabled(x, command);
}

// Common route of the find messages to the content, so each of them does nothing once the content
// is gone.
void jed_find(t_jed *x, symbol *message)
{
    if (x->content)
        x->content->handleFindMessage(message);
}

void jed_findnext(t_jed *x) { jed_find(x, VEK_SYM("findnextclicked")); }
void jed_findprev(t_jed *x) { jed_find(x, VEK_SYM("findprevclicked")); }
void jed_finddone(t_jed *x) { jed_find(x, VEK_SYM("finddoneclicked")); }
// Fills the message table rows for find messages that need no action here, such as
// "findtextchanged".
void jed_findnothing(t_jed *) {}

t_vek_err jed_clearerrors(t_jed *x, symbol *, long, atom *, atom *)
{
    // Errors live in two places: the annotations shown in the editor, and x->errors, from which
    // jed_reconstructeditor shows them again. Both must be emptied, or cleared errors would come
    // back with the next rebuilt editor.
    if (x->content)
        jed_texteditor(x).getAnnotationComponent().clearAnnotations();
    linklist_clear(x->errors);
    return VEK_ERR_NONE;
}

t_vek_err jed_seterror(t_jed *x, symbol *, long argc, atom *argv, atom *)
{
    // Anything but a non-null object as first argument is ignored without reporting an error.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return VEK_ERR_NONE;
    // The jed works on its own clone, so the sender keeps its dictionary and may change or free it
    // afterwards.
    _dictionary *clone = dictionary_new();
    dictionary_clone_to_existing((_dictionary *)atom_getobj(argv), clone);
    if (x->content)
        annotation_component_add_annotation_to_editor(&jed_texteditor(x).getAnnotationComponent(), clone);
    // The clone is kept even when there is no content to show it in. The list owns it from here
    // on, until jed_clearerrors or free_errors.
    linklist_append(x->errors, clone);
    return VEK_ERR_NONE;
}

/* ---- commands ---- */

juce::CodeEditorComponent *editor_of(t_jed *x) { return x->content ? &jed_texteditor(x).getCodeEditor() : nullptr; }

// Enabler test for "cut", "copy" and "clr": a bare caret counts as an empty region and disables
// them.
bool has_selection(t_jed *x)
{
    auto *e = editor_of(x);
    return e && !e->getHighlightedRegion().isEmpty();
}

t_vek_err cmd_cut(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = editor_of(x))
        e->cutToClipboard();
    return VEK_ERR_NONE;
}

t_vek_err cmd_copy(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = editor_of(x))
        e->copyToClipboard();
    return VEK_ERR_NONE;
}

t_vek_err cmd_paste(t_jed *x, symbol *, long, atom *, atom *)
{
    jed_paste(x, nullptr);
    return VEK_ERR_NONE;
}

t_vek_err cmd_selectall(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = editor_of(x))
        e->selectAll();
    return VEK_ERR_NONE;
}

t_vek_err cmd_undo(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = editor_of(x))
        e->undo();
    return VEK_ERR_NONE;
}

t_vek_err cmd_redo(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = editor_of(x))
        e->redo();
    return VEK_ERR_NONE;
}

t_vek_err cmd_windsave(t_jed *x, symbol *, long, atom *, atom *)
{
    object_method(x->window, VEK_SYM("save"));
    return VEK_ERR_NONE;
}

t_vek_err cmd_windsaveas(t_jed *x, symbol *, long, atom *, atom *)
{
    object_method(x->window, VEK_SYM("saveas"));
    return VEK_ERR_NONE;
}

t_vek_err cmd_showinfinder(t_jed *x, symbol *, long, atom *, atom *)
{
    object_method(x->window, VEK_SYM("showinfinder"));
    return VEK_ERR_NONE;
}

t_vek_err cmd_find(t_jed *x, symbol *, long, atom *, atom *)
{
    if (x->content)
        x->content->showFindBar();
    return VEK_ERR_NONE;
}

t_vek_err cmd_findnext(t_jed *x, symbol *, long, atom *, atom *)
{
    jed_findnext(x);
    return VEK_ERR_NONE;
}

t_vek_err cmd_findprev(t_jed *x, symbol *, long, atom *, atom *)
{
    jed_findprev(x);
    return VEK_ERR_NONE;
}

t_vek_err cmd_openexternaleditor(t_jed *x, symbol *, long, atom *, atom *)
{
    jed_openexternaleditor(x);
    return VEK_ERR_NONE;
}

long enabled_selection(t_jed *x, symbol *) { return has_selection(x); }
long enabled_always(t_jed *, symbol *) { return 1; }
long enabled_paste(t_jed *, symbol *)
{
    // The clipboard is read into a temporary handle at each query. A failed allocation, a failed
    // read and an empty text all disable "paste".
    long length = 0;
    t_handle h = sysmem_newhandle(0);
    bool any = h && systemclip_gettext(&length, h) == 0 && length > 0;
    if (h)
        sysmem_freehandle(h);
    return any;
}
long enabled_undo(t_jed *x, symbol *)
{
    return x->content && jed_texteditor(x).getDocument().getUndoManager().canUndo();
}
long enabled_redo(t_jed *x, symbol *)
{
    return x->content && jed_texteditor(x).getDocument().getUndoManager().canRedo();
}
/* The menu item names the file it would hand over. */
long enabled_external(t_jed *x, symbol *command)
{
    // "showinfinder" shares this enabler but keeps its own item text; only the external editor
    // item is renamed. For the file "a.txt" it reads "Open a.txt with External Editor", and
    // snprintf cuts an overlong name to the buffer.
    if (command == VEK_SYM("openexternaleditor")) {
        char text[2048];
        if (*x->filename->name)
            snprintf(text, sizeof text, str_tr("Open %s with External Editor"), x->filename->name);
        else
            snprintf(text, sizeof text, "%s", str_tr("Open with External Editor"));
        jmenu_command_settext(command, text);
    }
    return x->window && object_method(x->window, VEK_SYM("externaleditor_enabled"));
}

/* The owner handles a command it implements when it leaves a non-zero long
 * in the result; every other command is the jed's own. */
t_vek_err jed_command(t_jed *x, symbol *command, long argc, atom *argv, atom *result)
{
    atom r;
    // Starting from zero matters: an owner whose method succeeds but leaves no result has not
    // handled the command, and it goes on to object_handlecommand.
    atom_setlong(&r, 0);
    eventcontext *ec = nullptr;
    void *patcher = nullptr;
    // If the owner sits in a patcher, the command runs within an event context for the top
    // patcher. The context has to be ended on the way out, so both branches below meet at one
    // exit; without a patcher ec stays null.
    if (x->owner && object_obex_lookup(x->owner, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE && patcher)
        ec = eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, 0, jpatcher_get_toppatcher((_jpatcher *)patcher));
    t_vek_err err;
    if (x->owner && zgetfn(x->owner, command) &&
        object_method_typed(x->owner, command, argc, argv, &r) == VEK_ERR_NONE && atom_getlong(&r))
        err = VEK_ERR_NONE;
    else
        err = object_handlecommand(x, command, argc, argv, result);
    if (ec)
        eventcontext_end(ec);
    return err;
}

// One row for class_addcommand. jed_command is registered along with each row as the common entry,
// so the owner is offered the command before the action runs.
struct command {
    const char *name;
    method action;
    method enabler;
};

// Enablers receive the command symbol, which is how enabled_external can serve two rows and tell
// them apart.
const command s_commands[] = {
    {"cut", (method)cmd_cut, (method)enabled_selection},
    {"copy", (method)cmd_copy, (method)enabled_selection},
    {"paste", (method)cmd_paste, (method)enabled_paste},
    {"clr", (method)cmd_cut, (method)enabled_selection},
    {"selectall", (method)cmd_selectall, (method)enabled_always},
    {"showinfinder", (method)cmd_showinfinder, (method)enabled_external},
    {"openexternaleditor", (method)cmd_openexternaleditor, (method)enabled_external},
    {"windsave", (method)cmd_windsave, (method)enabled_always},
    {"windsaveas", (method)cmd_windsaveas, (method)enabled_always},
    {"undo", (method)cmd_undo, (method)enabled_undo},
    {"redo", (method)cmd_redo, (method)enabled_redo},
    {"find", (method)cmd_find, (method)enabled_always},
    {"findnext", (method)cmd_findnext, (method)enabled_always},
    {"findprev", (method)cmd_findprev, (method)enabled_always},
};

// Declared ahead because the message table takes its address, while its body needs jed_applyfont
// further down.
void jed_fontinfochanged(t_jed *x);

struct messagerow {
    const char *name;
    method fn;
};

// These are registered as ATOM_CANT, so arguments arrive as plain C values without type checks: a
// sender must match the signature of the function exactly. "seterror" and "clearerrors" take atoms
// and are added separately in jed_initclass.
const messagerow s_messages[] = {
    {"filename", (method)jed_filename},
    {"getdefext", (method)jed_getdefext},
    {"getdeftype", (method)jed_getdeftype},
    {"gettypelist", (method)jed_gettypelist},
    {"getwind", (method)jed_getwind},
    {"getcomponent", (method)jed_getcomponent},
    {"vis", (method)jed_vis},
    {"normalize", (method)jed_normalize},
    {"scroll", (method)jed_scroll},
    {"getfiletypelist", (method)jed_getfiletypelist},
    {"invis", (method)jed_invis},
    {"settext", (method)jed_settext},
    {"settextwithlength", (method)jed_settextwithlength_msg},
    {"gettext", (method)jed_gettext},
    {"getpath", (method)jed_getpath},
    {"inserttext", (method)jed_inserttext},
    {"okclose", (method)jed_okclose},
    {"close", (method)jed_close},
    {"wclose", (method)jed_wclose},
    {"saveto", (method)jed_saveto_msg},
    {"updatecommand", (method)jed_updatecommand},
    {"geterrorstatus", (method)jed_geterrorstatus},
    {"errorstatuschanged", (method)jed_errorstatuschanged},
    {"openwindow", (method)jed_openwindow},
    {"selectline", (method)jed_selectline},
    {"findnextclicked", (method)jed_findnext},
    {"findreturnkeypressed", (method)jed_findnext},
    {"findprevclicked", (method)jed_findprev},
    {"finddoneclicked", (method)jed_finddone},
    {"findselectallclicked", (method)jed_findnothing},
    {"findtextchanged", (method)jed_findnothing},
    {"findresults1clicked", (method)jed_findnothing},
    {"findresults2clicked", (method)jed_findnothing},
    {"fontinfochanged", (method)jed_fontinfochanged},
};

// A size of 0 makes a single-valued attribute, any other size an array of that many values. A null
// get or set leaves that direction to the default access at offset.
struct attrrow {
    const char *name;
    const char *type;
    long size;
    method get, set;
    long offset;
};

// Several rows share one field: "listwindow" reads the byte of "visible", while "filepath" and
// "windowrect" sit on filename and rect but answer through their own getters.
const attrrow s_attrs[] = {
    {"dirty", "char", 0, nullptr, nullptr, offsetof(t_jed, dirty)},
    {"visible", "char", 0, nullptr, (method)visible_set, offsetof(t_jed, visible)},
    {"listwindow", "char", 0, nullptr, nullptr, offsetof(t_jed, visible)},
    {"filename", "symbol", 0, nullptr, (method)filename_set, offsetof(t_jed, filename)},
    {"syntax", "symbol", 0, (method)syntax_get, nullptr, offsetof(t_jed, syntax)},
    {"title", "symbol", 0, nullptr, (method)title_set, offsetof(t_jed, title)},
    {"wind", "object", 0, nullptr, nullptr, offsetof(t_jed, window)},
    {"scratch", "char", 0, nullptr, nullptr, offsetof(t_jed, scratch)},
    {"filepath", "symbol", 0, (method)filepath_get, nullptr, offsetof(t_jed, filename)},
    {"rect", "float64", 4, (method)rect_get, (method)rect_set, offsetof(t_jed, rect)},
    {"windowrect", "float64", 4, (method)windowrect_get, (method)windowrect_set, offsetof(t_jed, rect)},
    {"dummycolor", "float64", 4, nullptr, (method)dummycolor_set, offsetof(t_jed, dummycolor)},
};

void free_errors(t_jed *x)
{
    if (x->errors)
        object_free(x->errors); /* with the dictionaries it holds */
    x->errors = nullptr;
}

/* The window's font on its editor; it becomes the font the next window starts with. */
void jed_applyfont(t_jed *x)
{
    if (!x->content)
        return;
    // The face is a small code, not a set of JUCE flags: 0 is plain, 1 bold, 2 italic and 3 both,
    // so 3 has to match both tests.
    int style = juce::Font::plain;
    if (x->fontface == 1 || x->fontface == 3)
        style |= juce::Font::bold;
    if (x->fontface == 2 || x->fontface == 3)
        style |= juce::Font::italic;
    const juce::String name = juce::String::fromUTF8(x->fontname->name);
    // The 12 is only a starting height; withPointHeight replaces it with the window's size in
    // points.
    jed_texteditor(x).getCodeEditor().setFont(
        juce::Font(name, 12.0f, style).withPointHeight((float)x->fontsize));
    jed_set_default_font(name, x->fontsize);
}

/* The font panel's choice, read back from its client attributes. */
void jed_fontinfochanged(t_jed *x)
{
    // An empty name or a size of 0 or less keeps the current value, so an incomplete answer cannot
    // leave the editor without a usable font. The face is taken as it comes, since 0 is a valid
    // one.
    symbol *name = object_attr_getsym(x, VEK_SYM("fontname"));
    if (name && *name->name)
        x->fontname = name;
    const double size = object_attr_getfloat(x, VEK_SYM("fontsize"));
    if (size > 0)
        x->fontsize = size;
    x->fontface = (char)object_attr_getchar(x, VEK_SYM("fontface"));
    jed_applyfont(x);
}

t_vek_err pref_getfontname(void *, void *, long *ac, atom **av)
{
    return atom_answer_sym(ac, av, gensym(jed_default_fontname().toRawUTF8()));
}

t_vek_err pref_setfontname(void *, void *, long ac, atom *av)
{
    symbol *name = ac && av ? atom_getsym(av) : nullptr;
    if (!name || !*name->name)
        return VEK_ERR_GENERIC;
    // A proportional font is replaced by the default fixed-width one, so the name read back may
    // differ from the name that was set.
    if (!jfont_isfixedwidth(name->name))
        name = gensym(jfont_get_default_fixedwidth_name());
    // The default font is set as a pair, so the current size is passed back in to keep it.
    jed_set_default_font(juce::String::fromUTF8(name->name), jed_default_fontsize());
    return VEK_ERR_NONE;
}

t_vek_err pref_getfontsize(void *, void *, long *ac, atom **av)
{
    return atom_answer_float(ac, av, jed_default_fontsize());
}

t_vek_err pref_setfontsize(void *, void *, long ac, atom *av)
{
    // A missing, zero or negative size is refused with an error and the old default stays.
    if (!ac || !av || atom_getfloat(av) <= 0)
        return VEK_ERR_GENERIC;
    jed_set_default_font(jed_default_fontname(), atom_getfloat(av));
    return VEK_ERR_NONE;
}

void *jed_new_msg(object *owner, void *flags) { return jed_new(owner, (long)(t_ptr_int)flags); }

/* Freeing: the owner hears "edclose" with a copy of the text; without the
 * copy it hears nothing but the window, content and registration still go. */
void jed_free(t_jed *x)
{
    // Hidden first, while the window and its content are both still alive.
    if (x->visible && x->window) {
        object_method(x->window, VEK_SYM("invis"));
        x->visible = 0;
    }
    // The owner has to be told before the teardown below, because jed_gettext reads the document
    // inside the content.
    if (x->owner && zgetfn(x->owner, VEK_SYM("edclose"))) {
        char *text = nullptr;
        t_handle h = jed_gettext(x, &text) == 0 ? sysmem_newhandle((long)std::strlen(text) + 1) : nullptr;
        if (h) {
            std::memcpy(*h, text, std::strlen(text) + 1);
            // The handle includes the terminator but the length does not: "abc" arrives as 4 bytes
            // with length 3. The handle is freed right after the call, so an owner that wants the
            // text later must copy it.
            object_method(x->owner, VEK_SYM("edclose"), h, (void *)(t_ptr_int)std::strlen(text), x);
            sysmem_freehandle(h);
        } else {
            error("jed_free: error allocating memory");
        }
        sysmem_freeptr(text);
    }
    // The window goes before the content. Both pointers are then nulled, so that functions here
    // which test them find nothing left to use.
    if (x->window)
        object_free(x->window);
    x->window = nullptr;
    delete x->content;
    x->content = nullptr;
    object_unregister(x);
    free_errors(x);
}

} // namespace

/* ---- shared with the other files ---- */

JedTextEditor &jed_texteditor(t_jed *x) { return x->content->getTextEditor(); }

// Needs live content: jed_texteditor dereferences x->content without a test. That holds from its
// creation in jed_new until jed_free deletes it.
void jed_resettext(t_jed *x, const juce::String &text) { jed_texteditor(x).setText(text, true); }

void jed_setsavepoint(t_jed *x)
{
    // The two belong together: the save point is what later undo and redo are measured against,
    // and dirty is the state shown now.
    jed_texteditor(x).getDocument().setSavePoint();
    object_attr_setchar(x, VEK_SYM("dirty"), 0);
}

void jed_reconstructeditor(t_jed *x)
{
    if (!x->content)
        return;
    // The text must be copied out before makeEditorComponents builds the new editor, as it is put
    // back from this copy.
    juce::String text = jed_texteditor(x).getDocument().getAllContent();
    x->content->makeEditorComponents();
    // Called directly to lay out the new components, since the size of the frame itself has not
    // changed.
    x->content->resized();
    jed_applyfont(x);
    jed_resettext(x, text);
    JedCodeAnnotationComponent &annotations = jed_texteditor(x).getAnnotationComponent();
    annotations.clearAnnotations();
    // The errors return from x->errors after the text is back, so that the annotations are added
    // to a filled document. The list keeps its dictionaries.
    for (long i = 0, n = linklist_getsize(x->errors); i < n; ++i)
        annotation_component_add_annotation_to_editor(&annotations, (_dictionary *)linklist_getindex(x->errors, i));
}

void jed_showwindow(t_jed *x)
{
    if (!x->window)
        return;
    // Only a titled window is moved when shown. Without this test location_restore would fall back
    // to the file name.
    if (*x->title->name)
        location_restore(x);
    object_method(x->window, VEK_SYM("vis"));
    // Where char is signed this reads back as -1, so test the flag against zero, not for equality
    // with 1.
    x->visible = (char)255;
    // JUCE gives keyboard focus only to a component that is showing, so this has to follow "vis".
    if (x->content)
        jed_texteditor(x).getCodeEditor().grabKeyboardFocus();
}

void jed_freewithlocation(t_jed *x)
{
    location_save(x, x->title);
    object_free(x);
}

// The caller picks the key here, while closing uses the title. A null or empty key saves nothing.
void jed_savelocation(t_jed *x, symbol *key) { location_save(x, key); }

VEK_BEGIN_C

t_jed *jed_new(object *owner, long flags)
{
    VEK_ASSERT_MAIN_THREAD();
    jed_initclass();
    auto *x = (t_jed *)object_alloc(s_jed_class);
    if (!x)
        return nullptr;
    object_register(VEK_SYM("nobox"), symbol_unique(), x);
    // An owner pointer that is no longer a valid object is treated as no owner at all, so later
    // messages are not sent to it.
    x->owner = owner && object_valid(owner) ? owner : nullptr;
    // Set early, because the setters and location_restore dereference both names.
    x->filename = x->title = empty();
    x->syntax = jed_getsyntax(x);
    x->path = 0;
    x->dirty = x->visible = x->scratch = 0;
    x->errors = linklist_new();
    store_rect(x, {0, 0, 640, 480});
    x->fontname = gensym(jed_default_fontname().toRawUTF8());
    x->fontsize = jed_default_fontsize();
    x->fontface = 0;
    object_attr_setchar(x, VEK_SYM("fontpanel_isfixedwidth"), 1);
    fontpanel_clientwindow_setfontinfo(x, x->fontname, x->fontface, x->fontsize);
    x->content = new JedFrameComponent((object *)x);
    x->content->setSize((int)kFirstPlace.width, (int)kFirstPlace.height);
    jed_resettext(x, juce::String()); /* the empty text is the save point */
    atom a;
    atom_setobj(&a, x);
    // The jed is the window's only argument. Its content exists by now, so a "getcomponent" sent
    // while the window is being built already finds it.
    x->window = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 1, &a);
    _rect r = {kFirstPlace.x, kFirstPlace.y, kFirstPlace.width, kFirstPlace.height};
    // A failed window does not fail the jed: it is still returned, and jed_showwindow then does
    // nothing.
    if (x->window)
        object_method(x->window, VEK_SYM("setrect"), &r);
    jcolor_linkcolor(x, VEK_SYM("jed_background"), VEK_SYM("dummycolor"));
    jed_applyfont(x);
    // Bit 0 of flags keeps the window hidden: 0 or 2 shows it, 1 or 3 leaves it for a later "vis".
    if (!(flags & 1))
        jed_showwindow(x);
    return x;
}

void jed_initclass(void)
{
    if (s_jed_class)
        return;
    vekclass *c = class_new("jed", (method)jed_new_msg, (method)jed_free, sizeof(t_jed), nullptr, ATOM_CANT, 0);
    class_obexoffset_set(c, offsetof(t_jed, obex));
    for (const command &cmd : s_commands)
        class_addcommand(c, cmd.action, cmd.enabler, (method)jed_command, gensym(cmd.name));
    for (const messagerow &m : s_messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_addmethod(c, (method)jed_seterror, "seterror", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)jed_clearerrors, "clearerrors", ATOM_GIMMEBACK, 0);
    for (const attrrow &r : s_attrs) {
        // A getter without a setter makes the attribute read-only, as for "syntax" and "filepath";
        // "rect" has both and stays writable. "wind" has neither, so the test below names it to
        // keep the window pointer from being set.
        long flags = r.get && !r.set && r.offset != offsetof(t_jed, dirty) ? ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER : 0;
        if (!std::strcmp(r.name, "wind"))
            flags = ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER;
        class_addattr(c, r.size ? attr_offset_array_new(r.name, gensym(r.type), r.size, flags, r.get, r.set, -1, r.offset)
                               : attr_offset_new(r.name, gensym(r.type), flags, r.get, r.set, r.offset));
    }
    class_attr_addattr_parse(c, "dummycolor", "paint", VEK_SYM("long"), 0, "1");
    fontpanel_clientwindow_initclass(c);
    // The font preferences are defined only if the preferences class exists; the text editor class
    // is registered either way.
    if (preferences_class()) {
        preferences_define("jed_fontname", "symbol", "Text Editor Font", "font", "Font", 0, (method)pref_getfontname,
                           (method)pref_setfontname, 0);
        preferences_define("jed_fontsize", "float64", "Text Editor Font Size", nullptr, "Font", 0,
                           (method)pref_getfontsize, (method)pref_setfontsize, 0);
    }
    class_register(VEK_SYM("nobox"), c);
    // Set before the two calls below, so a nested jed_initclass would return at once instead of
    // registering the class twice.
    s_jed_class = c;
    jed_syntax_init();
    codebox_initclass();
}

VEK_END_C
