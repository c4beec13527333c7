/* The views a bpatcher makes of its patcher: one for each view of its
 * parent, shown in the box's component through a holder that owns the
 * view (the box component deletes the holder when it goes, and the view
 * with it). */
#include "ui/bpatcher/bpatcher_internal.h"
#include "patcher/jpatcher.h"
#include "ui/patcherview/patcherview.h"
#include "ui/drag/DragRecipient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace {

/* Holds a view of the held patcher and shows its canvas over its whole
 * area, moved by the box's "offset": the content's point (0, 0) lies at
 * the offset in the box. */
class ContainedViewHolder : public juce::Component {
public:
    ContainedViewHolder(object *view, const double *offset) : view_(view), offset_(offset)
    {
        setInterceptsMouseClicks(false, true);
        /* the canvas fills its parent: a parent of its own carries the offset */
        shifter_.setInterceptsMouseClicks(false, true);
        addAndMakeVisible(shifter_);
        object_method(view_, VEK_SYM("patchercomponent"), &canvas_);
        if (canvas_)
            shifter_.addAndMakeVisible(canvas_);
    }
    ~ContainedViewHolder() override
    {
        if (canvas_ && canvas_->getParentComponent() == &shifter_)
            shifter_.removeChildComponent(canvas_);
        object_free(view_);
    }
    void resized() override
    {
        const int x = juce::roundToInt(offset_[0]), y = juce::roundToInt(offset_[1]);
        shifter_.setBounds(x, y, std::max(0, getWidth() - x), std::max(0, getHeight() - y));
        if (canvas_)
            canvas_->setBounds(shifter_.getLocalBounds());
    }
    object *view() const { return view_; }

private:
    object *view_;
    const double *offset_;
    juce::Component shifter_;
    juce::Component *canvas_ = nullptr;
};

/* Drags over the box's component in one view go to the box, which takes
 * dropped patchers itself in an unlocked view and hands them to its
 * patcher in a locked one. */
class BoxDragRecipient : public DragRecipient {
public:
    BoxDragRecipient(object *box, object *view, juce::Component *c) : DragRecipient(c), box_(box), view_(view) {}
    object *getDragReceiver() override { return box_; }
    object *getDragReference() override { return view_; }

private:
    object *box_, *view_;
};

void *bpatcher_newdragrecipient(t_bpatcher *x, object *view, juce::Component *c)
{
    return static_cast<juce::FileDragAndDropTarget *>(new BoxDragRecipient((object *)x, view, c));
}

juce::Component *make_holder(t_bpatcher *x)
{
    if (!x->patcher)
        return nullptr;
    atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, VEK_SYM(""));
    auto *view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, a);
    if (!view)
        return nullptr;
    /* the content is used, not edited, in the box */
    object_attr_setlong(view, VEK_SYM("locked"), 1);
    object_attr_setlong(view, VEK_SYM("enablehscroll"), 0);
    object_attr_setlong(view, VEK_SYM("enablevscroll"), 0);
    /* shown (in the box): its boxes' redraws reach the screen */
    patcherview_dovisible(view, 0);
    auto *holder = new ContainedViewHolder(view, x->offset);
    holder->setVisible(true);
    return holder;
}

void show(t_bpatcher *x, object *parentview)
{
    juce::Component *holder = make_holder(x);
    x->views->holders[parentview] = holder;
    if (holder) {
        object_method(parentview, VEK_SYM("setcontainedcomponent"), x, holder);
    }
}

void bpatcher_newpatcherview(t_bpatcher *x, object *view)
{
    if (view && x->views)
        show(x, view);
}

void bpatcher_freepatcherview(t_bpatcher *x, object *view)
{
    if (x->views)
        x->views->holders.erase(view); /* the box component deletes the holder */
}

void bpatcher_nothing(t_bpatcher *, object *) {}

void *bpatcher_containedview_msg(t_bpatcher *x, object *view) { return jbpatcher_containedview(x, view); }

} // namespace

void bpatcher_freecontainedviews(t_bpatcher *x)
{
    if (!x->views)
        return;
    for (auto &entry : x->views->holders) {
        if (!entry.second)
            continue;
        object_method(entry.first, VEK_SYM("forgetcontainedcomponent"), x);
        delete entry.second;
        entry.second = nullptr;
    }
}

void bpatcher_scrollcontainedviews(t_bpatcher *x)
{
    if (x->views)
        for (auto &entry : x->views->holders)
            if (entry.second)
                entry.second->resized();
}

void bpatcher_rebuildcontainedviews(t_bpatcher *x)
{
    if (!x->views)
        return;
    bpatcher_freecontainedviews(x);
    for (auto &entry : x->views->holders)
        show(x, entry.first);
}

void bpatcher_view_messages(vekclass *c)
{
    class_addmethod(c, (method)bpatcher_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_containedview_msg, "containedview", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_newdragrecipient, "newdragrecipient", ATOM_CANT, 0L);
    for (const char *nothing : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)bpatcher_nothing, nothing, ATOM_CANT, 0L);
}

VEK_BEGIN_C

void *jbpatcher_containedview(void *box, void *view)
{
    if (!box || object_classname(box) != VEK_SYM("bpatcher"))
        return nullptr;
    auto *x = (t_bpatcher *)box;
    if (!x->views)
        return nullptr;
    auto it = x->views->holders.find((object *)view);
    if (it == x->views->holders.end() || !it->second)
        return nullptr;
    return static_cast<ContainedViewHolder *>(it->second)->view();
}

VEK_END_C
