/* The canvas's edit operations: Cut, Copy, Paste, Clear and Duplicate, the
 * reference and colour of the selection and the selection summary from
 * which the view enables its menu items.
 *
 * Every change goes through the patcher's controller, so each operation is
 * one undoable step. The clipboard commands give the text being edited and
 * a box that keeps the keyboard focus the first chance. Duplicate keeps
 * the span it copied until the selection changes; a second Duplicate of
 * the copies lands at the displacement the copies have from their
 * originals, including any move the user made in between. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PasteProgress.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/accessors.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "patcher/jrgba.h"
#include "kernel/files/loader.h"
#include "style/style.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// While this holds, Cut, Copy, Paste, Clear and Duplicate return at once, and the two selection
// helpers below answer empty lists.
bool mapping(PatcherComponent *canvas) { return object_attr_getchar(canvas->getView(), VEK_SYM("ismappingenabled")); }

std::vector<atom> selected_boxes(PatcherComponent *canvas)
{
    std::vector<atom> out;
    if (mapping(canvas))
        return out;
    for (BoxComponent *c : canvas->getSelectedBoxes()) {
        atom a;
        atom_setobj(&a, c->getBox());
        out.push_back(a);
    }
    return out;
}

std::vector<atom> selected_lines(PatcherComponent *canvas)
{
    long n = 0;
    atom *lines = nullptr;
    std::vector<atom> out;
    // Mapping is tested first, so no list is requested that would then have to be freed.
    if (mapping(canvas) || canvas->getSelectedLines(&n, &lines) != 0)
        return out;
    out.assign(lines, lines + n);
    // The array is this function's to free once its atoms are copied; the cords they point to are
    // not.
    sysmem_freeptr(lines);
    return out;
}

/* The cords of the list that the patcher still has (compared by address,
 * never read: some may be freed). */
std::vector<atom> still_there(_jpatcher *p, const std::vector<atom> &lines)
{
    std::unordered_set<void *> live;
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline((_jpatchline *)l))
        live.insert(l);
    // The result keeps the order of the given list.
    std::vector<atom> out;
    for (const atom &a : lines)
        if (live.count(a.a_w.w_obj))
            out.push_back(a);
    return out;
}

/* The editor a clipboard command applies to: the focused text editor. */
juce::TextEditor *focused_editor()
{
    // With nothing focused the cast is given null and answers null.
    return dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
}

/* The focused box's component when it is this canvas's and takes the
 * command: locked, or keeping the focus while unlocked. */
BoxComponent *focused_box(PatcherComponent *canvas)
{
    // The focus may be on a child inside the box, so the search climbs through the parents to the
    // first box component.
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent())
        if (auto *b = dynamic_cast<BoxComponent *>(c)) {
            // The box must be shown by this very component in this canvas. A focused box of
            // another canvas gives null, and the command then applies to this canvas's selection.
            if (canvas->getBoxComponent(b->getBox()) != b)
                return nullptr;
            object *o = (object *)jbox_getobject((_jbox *)b->getBox());
            // An object without the method counts as not keeping the focus.
            bool continuous = zgetfn(o, VEK_SYM("unlockedinteraction_continuousfocus")) &&
                              object_method(o, VEK_SYM("unlockedinteraction_continuousfocus"));
            return canvas->getLocked() || continuous ? b : nullptr;
        }
    return nullptr;
}

/* Text first: the command went to the text or a box when this answers true. */
bool text_first(PatcherComponent *canvas, const char *boxmessage, void (*edit)(juce::TextEditor &))
{
    // A focused text editor comes before a focused box, even when the editor sits inside that box.
    if (juce::TextEditor *editor = focused_editor()) {
        edit(*editor);
        return true;
    }
    if (BoxComponent *b = focused_box(canvas)) {
        object *o = (object *)jbox_getobject((_jbox *)b->getBox());
        // The command is used up even when the object lacks the message, so the selected boxes are
        // not cut or cleared while the user works in a focused one.
        if (zgetfn(o, gensym(boxmessage)))
            object_method(o, gensym(boxmessage), canvas->getView());
        return true;
    }
    return false;
}

// Adds one box to the summary; the comparisons add 0 or 1 to each counter. The reference
// firstclass carries the first class found from one call to the next.
void count_box(_pvselinfo *info, _jpatcher *p, _jbox *b, symbol *&firstclass)
{
    object *o = (object *)jbox_getobject(b);
    auto flag = [b](const char *name) { return object_attr_getlong(b, gensym(name)) != 0; };
    info->hiddenboxes += flag("hidden");
    // A box that ignores clicks is counted as settable only if the user may change that attribute;
    // one that takes clicks goes to the other counter, never to both.
    if (!flag("ignoreclick"))
        info->clickableboxes++;
    else if (object_attr_usercanset(b, VEK_SYM("ignoreclick")))
        info->clicksettableboxes++;
    info->backgroundboxes += flag("background");
    _jrgba colour;
    symbol *mapped = object_attr_attrname_forstylemap(b, VEK_SYM("color"));
    // A colour of the box's own or a style mapping for "color" is enough to count it.
    info->coloredboxes += jbox_get_color(b, &colour) == VEK_ERR_NONE || (mapped && mapped != VEK_SYM(""));
    info->infoboxes += jbox_get_understanding(b, VEK_SYM("info")) != 0;
    info->fixedwidthboxes += o && zgetfn(o, VEK_SYM("bfixwidth")) != nullptr;
    symbol *ns = object_attr_getsym(p, VEK_SYM("classnamespace"));
    // The class that counts as a subpatcher depends on the patcher's namespace: jpatcher when it
    // is unset, empty or "box", p for "zepo", and oru for the rest.
    symbol *subclass = !ns || ns == VEK_SYM("box") || ns == VEK_SYM("") ? VEK_SYM("jpatcher")
                       : ns == VEK_SYM("zepo")                          ? VEK_SYM("p")
                                                                        : VEK_SYM("oru");
    info->subpatcherboxes += o && object_classname(o) == subclass;
    info->presentationboxes += flag("presentation");
    info->dblclickboxes += jbox_get_understanding(b, VEK_SYM("dblclick")) != 0;
    symbol *cls = o ? object_classname(o) : nullptr;
    // For classes A, A, B the first call stores A, the second changes nothing and the third clears
    // sameclass. Nothing here sets it again, so the caller must start it at 1.
    if (!firstclass)
        firstclass = cls;
    else if (cls != firstclass)
        info->sameclass = 0;
}

void count_line(_pvselinfo *info, _jpatchline *l)
{
    info->hiddenlines += object_attr_getlong(l, VEK_SYM("hidden")) != 0;
    if (void *tap = jpatchline_get_wiretap(l)) {
        info->probedlines++;
        // A tap with flags 3 counts in both bit counters but once in flaggedprobes; one with flags
        // 0 counts only as probed.
        t_atom_long flags = wiretap_get_flags(tap);
        info->probeflag1lines += (flags & 1) != 0;
        info->probeflag2lines += (flags & 2) != 0;
        info->flaggedprobes += flags != 0;
    }
    info->cornerlines += jpatchline_get_nummidpoints(l) > 0;
    info->disabledlines += object_attr_getlong(l, VEK_SYM("disabled")) != 0;
    info->signallines += zgetfn(l, VEK_SYM("issignaltype")) && object_method(l, VEK_SYM("issignaltype"));
}

} // namespace

void PatcherComponent::menu_cut()
{
    if (mapping(this) || text_first(this, "bcut", [](juce::TextEditor &e) { e.cut(); }))
        return;
    std::vector<atom> boxes = selected_boxes(this);
    if (!boxes.empty())
        jpatchercontroller_cutboxes(controller(), (long)boxes.size(), boxes.data());
}

void PatcherComponent::menu_copy(bool compressed)
{
    if (mapping(this) || text_first(this, "bcopy", [](juce::TextEditor &e) { e.copy(); }))
        return;
    std::vector<atom> boxes = selected_boxes(this);
    if (!boxes.empty())
        jpatchercontroller_copyboxes(controller(), (long)boxes.size(), boxes.data(), compressed);
}

void PatcherComponent::menu_paste(bool atMouse)
{
    if (mapping(this) || text_first(this, "bpaste", [](juce::TextEditor &e) { e.paste(); }))
        return;
    // The paste starts with no cords selected.
    setSelectedLines(0, nullptr);
    _jpatchercontroller *c = controller();
    jpatchercontroller_setpatcherview(c, view_);
    PasteProgress progress(this);
    // The controller is given the address of a local object, so the callback must be taken out
    // again before this method returns.
    jpatchercontroller_setpasteprogress(PasteProgress::report, &progress);
    // While pasting_ is set, unforced extent updates are put off. A paste started inside another
    // finds it set and leaves it so; the outermost one clears it and queues the update that was
    // held back.
    const bool outer = !pasting_;
    pasting_ = true;
    if (atMouse) {
        // The place of the last press is used, not the pointer's present position, which may have
        // changed since.
        juce::Point<float> down = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition();
        double px = 0, py = 0;
        screenToCanvas((int)down.x, (int)down.y, px, py);
        // Rounding comes after the conversion, so the patcher coordinates are whole at any zoom:
        // 10.4 becomes 10.
        if (object_attr_getlong(patcher_, VEK_SYM("integercoordinates")))
            px = std::round(px), py = std::round(py);
        jpatchercontroller_pasteat(c, px, py);
    } else {
        jpatchercontroller_paste(c);
    }
    jpatchercontroller_setpasteprogress(nullptr, nullptr);
    jpatchercontroller_setpatcherview(c, nullptr);
    if (outer) {
        pasting_ = false;
        if (boundsUpdatePending_)
            setBoundsUpdate();
    }
}

void PatcherComponent::menu_clear()
{
    if (mapping(this) ||
        text_first(this, "bclear", [](juce::TextEditor &e) { e.insertTextAtCaret(juce::String()); }))
        return;
    deleteSelection();
}

// Removes the selected boxes and cords, or extracts a single box when Shift is held. Both lists
// are taken before anything is removed, as the removal changes the selection they come from.
void PatcherComponent::deleteSelection()
{
    _jpatchercontroller *c = controller();
    std::vector<atom> boxes = selected_boxes(this), lines = selected_lines(this);
    // Boxes and cords go in two controller calls, so a transaction joins them into one undo step.
    // With one kind alone the single call needs none.
    bool both = !boxes.empty() && !lines.empty();
    bool opened = both;
    if (both)
        jpatchercontroller_begintransaction_localized(c, VEK_SYM("delete"));
    if (!boxes.empty()) {
        BoxComponent *only = boxes.size() == 1 ? getBoxComponent((object *)atom_getobj(&boxes[0])) : nullptr;
        // Extraction needs exactly one box, no selected cords, Shift held and a box that allows
        // it. It shares a transaction with the removal below, so one undo brings the box back and
        // takes its extracted contents out.
        if (!opened && only && interface_ShiftKeyDown() && canBoxBeExtracted(only)) {
            jpatchercontroller_begintransaction_localized(c, VEK_SYM("extract"));
            opened = true;
            extractBox(only);
        }
        // The removal follows the extraction, which still needs the box.
        jpatchercontroller_removeobjects(c, (long)boxes.size(), boxes.data());
        lines = still_there((_jpatcher *)patcher_, lines); /* removing a box frees its cords */
    }
    // Tested again here, because the filter above may have emptied the list.
    if (!lines.empty())
        jpatchercontroller_removelines(c, (long)lines.size(), lines.data());
    if (opened)
        jpatchercontroller_endtransaction(c);
}

void PatcherComponent::menu_dup()
{
    if (mapping(this) || getLocked())
        return;
    std::vector<atom> boxes = selected_boxes(this);
    if (boxes.empty())
        return;
    _jpatcher *p = (_jpatcher *)patcher_;
    _jpatchercontroller *c = controller();
    _rect span;
    // This return comes before the view is handed to the controller, so there is nothing to reset.
    if (jpatcher_boxspan(p, view_, (long)boxes.size(), boxes.data(), &span) != VEK_ERR_NONE)
        return;
    jpatchercontroller_setpatcherview(c, view_);
    // A kept span with neither width nor height means that there is no earlier duplicate to
    // follow.
    if (lastDuplicate_.width != 0 || lastDuplicate_.height != 0) {
        // If the originals were at (100, 100) and their copies now stand at (130, 150), dx is 30
        // and dy 50, and the next copies land at (160, 200).
        double dx = span.x - lastDuplicate_.x, dy = span.y - lastDuplicate_.y;
        bool use = true;
        object *vek = (object *)VEK_SYM("vek")->thing;
        if (object_valid(vek) && object_attr_getlong(vek, VEK_SYM("constrainduplicates"))) {
            _rect visible = {0, 0, 0, 0};
            patcherview_getvisiblecanvasrect((t_patcherview *)view_, &visible);
            double x = span.x + dx, y = span.y + dy;
            // With constrainduplicates on, the top-left corner of the coming copies must lie in
            // the visible area; otherwise the displacement is not used and the controller places
            // them its own way.
            use = x >= visible.x && y >= visible.y && x < visible.x + visible.width && y < visible.y + visible.height;
        }
        if (use) {
            jpatcher_setoffset(p, dx, dy);
            jpatchercontroller_disableoffset(c, 1);
        }
    }
    setSelectedLines(0, nullptr);
    jpatchercontroller_duplicateboxes(c, (long)boxes.size(), boxes.data());
    jpatchercontroller_setpatcherview(c, nullptr);
    // Turned back to 0 on both paths, so the setting lasts for this one duplication.
    jpatchercontroller_disableoffset(c, 0);
    // The span of the boxes just copied, not of the copies, is what the next displacement is
    // measured from. It is stored last, after the steps that change the selection.
    lastDuplicate_ = span;
}

int PatcherComponent::getColorOfSelection(_jrgba *colour)
{
    if (mapping(this) || !colour)
        return 0;
    std::vector<atom> lines = selected_lines(this), boxes = selected_boxes(this);
    if (lines.empty() && boxes.empty())
        return 0;
    // Only one object is asked: the first selected cord or, without cords, the first box.
    object *o = (object *)atom_getobj(lines.empty() ? &boxes[0] : &lines[0]);
    // An object may name the attribute that holds its main colour; without a name "color" is read.
    symbol *attr = object_attr_getsym(o, VEK_SYM("colorattrname"));
    if (!attr || attr == VEK_SYM(""))
        attr = VEK_SYM("color");
    // When the attribute cannot be read, the one the style maps "color" to is tried.
    if (object_attr_getcolor(o, attr, colour) != VEK_ERR_NONE)
        if (symbol *mapped = object_attr_attrname_forstylemap(o, VEK_SYM("color")))
            object_attr_getcolor(o, mapped, colour);
    return 1;
}

void PatcherComponent::menu_reference()
{
    std::vector<atom> boxes = selected_boxes(this);
    for (atom &a : boxes) {
        object *o = (object *)jbox_getobject((_jbox *)atom_getobj(&a));
        if (zgetfn(o, VEK_SYM("reference")))
            object_method(o, VEK_SYM("reference"));
    }
    // The browser opens only with no box selected; a selected box whose object has no reference
    // method does not open it.
    if (boxes.empty())
        if (object *vek = (object *)VEK_SYM("vek")->thing; object_valid(vek) && zgetfn(vek, VEK_SYM("showunibrowser")))
            object_method(vek, VEK_SYM("showunibrowser"));
}

void PatcherComponent::menu_selectioninfo(_pvselinfo *info)
{
    if (!info)
        return;
    // The reset below zeroes the whole struct, so this one field is saved and put back.
    long kept = info->unused9;
    *info = _pvselinfo{};
    info->unused9 = kept;
    std::vector<atom> boxes = selected_boxes(this), lines = selected_lines(this);
    info->boxcount = (long)boxes.size();
    info->linecount = (long)lines.size();
    // Starts at 1 for any selection and is lowered only by count_box, so cords alone leave it at 1
    // and an empty selection gives 0.
    info->sameclass = boxes.empty() ? (lines.empty() ? 0 : 1) : 1;
    symbol *firstclass = nullptr;
    for (atom &a : boxes)
        count_box(info, (_jpatcher *)patcher_, (_jbox *)atom_getobj(&a), firstclass);
    for (atom &a : lines)
        count_line(info, (_jpatchline *)atom_getobj(&a));
    // Taken from the keyboard focus, so it can be set with nothing selected.
    info->editingtext = focused_editor() != nullptr;
}
