/* A plug-in's editor in a floating window of its own (PluginWindow, opened
 * by "openeditor"), and a generic parameter editor as a box view
 * (jpluginwrapper_editorview, made by "geteditor"). Main thread only. */
#include "audio/plugins/pluginhost_internal.h"

// The window owns the editor it shows, while the wrapper only keeps plain pointers to both. It
// ends in one of two ways: its close button tells the wrapper and the window deletes itself, or
// jpluginwrapper_closeeditor deletes it. Either way the wrapper's pointers have to be cleared with
// it.
class PluginWindow final : public juce::DocumentWindow {
public:
    PluginWindow(juce::AudioProcessorEditor *editor, t_jpluginwrapper *w, const juce::String &title)
        : juce::DocumentWindow(title, juce::Colour(0xFFADD8E6),
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
          wrapper(w)
    {
        setUsingNativeTitleBar(true);
        setSize(400, 300);
        // Passing ownership here means the editor dies with the window, and the true makes the
        // window follow the editor's size, so 400 x 300 lasts only until this line.
        setContentOwned(editor, true);
        setTopLeftPosition(100, 100);
        setVisible(true);
        setBroughtToFrontOnMouseClick(true);
    }
    ~PluginWindow() override { clearContentComponent(); }

    void activeWindowStatusChanged() override
    {
        object *vek = (object *)gensym("vek")->thing;
        // Only gaining activation is recorded, and not while closing is set, or a window being
        // torn down could claim the attributes again.
        if (isActiveWindow() && !closing && vek && object_valid(vek)) {
            object_attr_setobj(vek, gensym("activewindow"), wrapper);
            object_attr_setobj(vek, gensym("activenonfloatingwindow"), wrapper);
        }
    }

    void closeButtonPressed() override
    {
        // The wrapper is told while the window still exists; after the delete no member may be
        // touched.
        object_method(wrapper, gensym("notifyclose"));
        delete this;
    }

    t_jpluginwrapper *wrapper;
    char closing = 0;
};

// A second call raises the existing window instead of making another. Left and top both 0 mean "no
// position given": (0, 50) moves the window, (0, 0) leaves it where it is.
void jpluginwrapper_openeditor(t_jpluginwrapper *x, long, long left, long top)
{
    if (!x->instance)
        return;
    if (x->window) {
        x->window->toFront(true);
        if (left || top)
            x->window->setTopLeftPosition((int)left, (int)top);
        return;
    }
    juce::AudioProcessorEditor *editor = x->instance->createEditorIfNeeded();
    // A plug-in without an editor of its own gets JUCE's generic parameter editor.
    if (!editor)
        editor = new juce::GenericAudioProcessorEditor(*x->instance);
    editor->setBroughtToFrontOnMouseClick(false);
    x->editor = editor;
    x->window = new PluginWindow(editor, x, x->instance->getName());
    if (left || top) {
        x->window->toFront(true);
        x->window->setTopLeftPosition((int)left, (int)top);
    }
}

void jpluginwrapper_forgetactive(t_jpluginwrapper *x)
{
    object *vek = (object *)gensym("vek")->thing;
    if (!vek || !object_valid(vek))
        return;
    for (const char *attribute : {"activewindow", "activenonfloatingwindow"})
        if (object_attr_getobj(vek, gensym(attribute)) == x)
            object_attr_setobj(vek, gensym(attribute), nullptr);
}

void jpluginwrapper_closeeditor(t_jpluginwrapper *x)
{
    if (!x->window)
        return;
    object *vek = (object *)gensym("vek")->thing;
    if (vek && object_valid(vek) && object_attr_getobj(vek, gensym("activewindow")) == x)
        object_attr_setobj(vek, gensym("activewindow"), nullptr);
    // Set before hiding, because hiding can change which window is active and so call
    // activeWindowStatusChanged.
    x->window->closing = 1;
    x->window->setVisible(false);
    // Cleared first, since deleting the window deletes the editor too.
    x->editor = nullptr;
    delete x->window;
    x->window = nullptr;
}

// Listeners hear "windowclosing" while the pointers still stand. The pointers are then dropped
// without a delete, because the window deletes itself.
void jpluginwrapper_notifyclose(t_jpluginwrapper *x)
{
    object_notify(x, gensym("windowclosing"), nullptr);
    x->window = nullptr;
    x->editor = nullptr;
}

void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out)
{
    if (out)
        *out = x->window ? x->editor : nullptr;
}

juce::DocumentWindow *jpluginwrapper_window(t_jpluginwrapper *x) { return x->window; }

juce::Rectangle<int> jpluginwrapper_windowrect(t_jpluginwrapper *x)
{
    if (!x->window)
        return {0, 0, 500, 200};
    juce::Rectangle<int> r = x->window->getBounds();
    // A window not yet laid out keeps its position but gets the default size: 1 x 1 at (40, 60)
    // gives (40, 60, 500, 200), while 1 x 300 is returned unchanged.
    if (r.getWidth() <= 1 && r.getHeight() <= 1)
        return {r.getX(), r.getY(), 500, 200};
    return r;
}

/* ---- the editor view ---- */

namespace {

// The view owns the viewport, and the viewport owns the editor inside it.
struct t_editorview {
    object ob;
    juce::Viewport *viewport;
    char enablehscroll, enablevscroll;
};

vekclass *s_viewclass = nullptr;

void *editorview_new(juce::Component *editor)
{
    auto *v = (t_editorview *)object_alloc(s_viewclass);
    if (!v)
        return nullptr;
    v->viewport = new juce::Viewport();
    v->viewport->setViewedComponent(editor, true);
    if (editor)
        v->viewport->setSize(editor->getWidth(), editor->getHeight());
    return v;
}

void editorview_free(t_editorview *v)
{
    if (!v->viewport)
        return;
    if (auto *parent = v->viewport->getParentComponent())
        parent->removeChildComponent(v->viewport);
    delete v->viewport;
    v->viewport = nullptr;
}

void editorview_patchercomponent(t_editorview *v, juce::Component **out)
{
    if (v && out)
        *out = v->viewport;
}

// Moves the editor inside the viewport, cutting fractions towards zero: -10.7 becomes -10.
void editorview_updateoffset(t_editorview *v, double x, double y)
{
    if (v->viewport && v->viewport->getViewedComponent())
        v->viewport->getViewedComponent()->setTopLeftPosition((int)x, (int)y);
}

// Shared by both attribute setters. An empty value changes nothing and is no error; any non-zero
// number is stored as 1.
t_vek_err scroll_set(t_editorview *v, char *field, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    *field = atom_getlong(av) != 0;
    // JUCE takes the vertical flag before the horizontal one; the two false values forbid
    // scrolling in a direction whose bar is off.
    if (v->viewport)
        v->viewport->setScrollBarsShown(v->enablevscroll, v->enablehscroll, false, false);
    return VEK_ERR_NONE;
}

t_vek_err hscroll_set(t_editorview *v, void *, long ac, atom *av) { return scroll_set(v, &v->enablehscroll, ac, av); }
t_vek_err vscroll_set(t_editorview *v, void *, long ac, atom *av) { return scroll_set(v, &v->enablevscroll, ac, av); }

} // namespace

object *jpluginwrapper_geteditor(t_jpluginwrapper *x)
{
    if (!x->instance)
        return nullptr;
    auto *editor = new juce::GenericAudioProcessorEditor(*x->instance);
    // On success the view has taken the editor over; on failure it is still ours and is deleted
    // below.
    auto *view = (object *)object_new(gensym("nobox"), gensym("jpluginwrapper_editorview"), (void *)editor);
    if (!view)
        delete editor;
    return view;
}

void jpluginwrapper_editorview_initclass()
{
    if (s_viewclass)
        return;
    vekclass *c = class_new("jpluginwrapper_editorview", (method)editorview_new, (method)editorview_free,
                            sizeof(t_editorview), nullptr, ATOM_CANT, 0);
    class_addmethod(c, (method)editorview_patchercomponent, "patchercomponent", ATOM_CANT, 0);
    class_addmethod(c, (method)editorview_updateoffset, "updateoffset", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("enablehscroll", gensym("char"), 0, nullptr, (method)hscroll_set,
                                     offsetof(t_editorview, enablehscroll)));
    class_addattr(c, attr_offset_new("enablevscroll", gensym("char"), 0, nullptr, (method)vscroll_set,
                                     offsetof(t_editorview, enablevscroll)));
    class_register(gensym("nobox"), c);
    s_viewclass = c;
}
