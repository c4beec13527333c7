/* The lesson list box: a list box of the sidebar's filtered lessons. */
#include "ui/lessons/lessonbrowser.h"
#include "ui/lessons/lessonsui.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/attr.h"
#include "kernel/obex.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jrgba.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/widgets/widgets.h"

#include <cstdio>
#include <cstring>

namespace {

// Shows the browser's filtered lessons as rows of a JUCE list box inside a patcher box. The box
// answers "getitemcount" and "getitem" from its browser, and the list model sends it those
// messages whenever JUCE asks for the row count or paints a row. The component listens to the
// mouse and keeps the hover state in the model, where painting reads it to draw the round button.
// In return painting leaves the row width there for the mouse code's hit test. A release on a row
// goes back to the box as "itemclicked", which shows the lesson. Without a browser the list is
// empty.
struct t_lessonlist;

// A row's data as its own copies: the texts "getitem" hands out may sit in static buffers that the
// next call overwrites.
struct LessonItem {
    juce::Image cover;
    juce::String title, description, statustext, datetext;
    long status = 0, isnew = 0;
};

class LessonList : public juce::ListBoxModel {
  public:
    explicit LessonList(t_lessonlist *b) : box(b) {}
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int w, int h, bool selected) override;
    LessonItem getItem(int row);

    t_lessonlist *box;
    // Row under the mouse, -1 for none. While it is -1 no button is drawn and a release clicks
    // nothing.
    int32_t hovered = -1;
    int8_t mousedown = 0, overbutton = 0;
    // Width of the last painted row, 0 until the first paint. handleMouse places the button by it.
    int32_t rowwidth = 0;
};

class LessonListComponent : public juce::Component {
  public:
    explicit LessonListComponent(t_lessonlist *b);
    ~LessonListComponent() override { removeMouseListener(this); }
    void mouseMove(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseEnter(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseExit(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseDown(const juce::MouseEvent &e) override { handleMouse(e, true); }
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override { list->setBounds(getLocalBounds()); }
    void handleMouse(const juce::MouseEvent &e, bool down);
    void refresh();

    t_lessonlist *box;
    // Declared before the list, which holds a plain pointer to it: members are built in this order
    // and destroyed in reverse, so the model outlives the list.
    std::unique_ptr<LessonList> model;
    std::unique_ptr<juce::ListBox> list;
};

struct t_lessonlist {
    _jbox box;
    // A safe pointer on the heap, made in ll_new and deleted in ll_free. It turns null by itself
    // when the view deletes the component.
    juce::Component::SafePointer<LessonListComponent> *component;
    object *browser;
};

vekclass *s_class;

// Null both when no safe pointer is there and when its component is gone, so callers test the
// result once.
LessonListComponent *component_of(t_lessonlist *x) { return x->component ? x->component->getComponent() : nullptr; }

juce::Colour juce_colour(const _jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

t_lesson *lesson_at(t_lessonlist *x, long row) { return x->browser ? lessonbrowser_filtered(x->browser, row) : nullptr; }

long ll_getitemcount(t_lessonlist *x, long *count)
{
    *count = x->browser ? lessonbrowser_filteredcount(x->browser) : 0;
    return *count;
}

// Fills the out parameters for one row. When the row has no lesson only *status is written, so the
// caller must preset the others. Description and date may point into static buffers and must be
// copied before the next call.
void ll_getitem(t_lessonlist *x, long row, void **surface, const char **title, const char **description,
                const char **statustext, const char **datetext, long *status, long *isnew)
{
    static char s_description[1024], s_date[512];
    *status = 0;
    t_lesson *l = lesson_at(x, row);
    if (!l)
        return;
    *surface = lessonbrowser_getimage(l);
    *title = l->title ? l->title->name : "";
    *description = l->description ? l->description : "";
    // An estimate is added to the text: "Basics" with 5 becomes "Basics (5 minutes)". With 0 the
    // description is passed on as it is.
    if (l->estimatedtime) {
        std::snprintf(s_description, sizeof s_description, "%s (%ld minutes)", *description, l->estimatedtime);
        *description = s_description;
    }
    _datetime date{};
    s_date[0] = 0;
    // The date text stays empty unless lesson_status returns nonzero.
    if (lesson_status(l, &date, status))
        sysdateformat_formatdatetime(&date, 0, 0, s_date, sizeof s_date);
    *datetext = s_date;
    *statustext = *status >= 0 && *status <= 5 ? lesson_statusname(*status) : "";
    *isnew = l->isnew;
}

void ll_itemclicked(t_lessonlist *x, long row, long, long)
{
    t_lesson *l = lesson_at(x, row);
    // A click on a remote lesson does nothing here.
    if (l && !l->remote)
        lesson_show(l);
}

void ll_refresh(t_lessonlist *x)
{
    if (LessonListComponent *c = component_of(x))
        c->refresh();
}

void ll_repaintrow(t_lessonlist *x, long row)
{
    if (LessonListComponent *c = component_of(x))
        c->list->repaintRow((int)row);
}

int LessonList::getNumRows()
{
    long count = 0;
    // Asked through the box's message, so the count stays 0 if the box writes nothing.
    object_method(box, gensym("getitemcount"), &count);
    return (int)count;
}

LessonItem LessonList::getItem(int row)
{
    void *surface = nullptr;
    const char *title = "", *description = "", *statustext = "", *datetext = "";
    LessonItem item;
    // The row is widened to pointer size because the untyped call passes its arguments as
    // pointers. The presets above stand when the row has no lesson.
    object_method(box, gensym("getitem"), (void *)(t_ptr_int)row, &surface, &title, &description, &statustext,
                  &datetext, &item.status, &item.isnew);
    item.title = juce::String::fromUTF8(title);
    item.description = juce::String::fromUTF8(description);
    item.statustext = juce::String::fromUTF8(statustext);
    item.datetext = juce::String::fromUTF8(datetext);
    if (surface)
        item.cover = jgraphics_image_from_surface((t_jsurface *)surface);
    return item;
}

void LessonList::paintListBoxItem(int row, juce::Graphics &g, int w, int h, bool)
{
    // Kept for handleMouse, which must find the button where this paint put it.
    rowwidth = w;
    const LessonItem item = getItem(row);
    g.setColour(widget_colour(row % 2 ? "lessonbrowser_row1_background" : "lessonbrowser_row2_background"));
    g.fillRect(0, 0, w, h);
    const juce::Colour text = widget_colour("patcherbrowser_results_textcolor");
    int x0 = 17;
    // The badge takes x 9 to 34, so a new lesson's title starts at 37 instead of 17.
    if (item.isnew) {
        x0 = 37;
        if (auto badge = PatcherToolbarItemComponent::createDrawableForIcon(gensym("novel.svg"))) {
            badge->replaceColour(juce::Colours::black, juce::Colour(0xffff0000));
            badge->drawWithin(g, {9.f, 8.f, 25.f, 25.f}, juce::RectanglePlacement::centred, 1.f);
        }
    }
    // Takes the string by value, so setting its justification and wrapping leaves the caller's
    // alone.
    auto draw = [&](juce::AttributedString s, float x, float y, float width, float height) {
        s.setJustification(juce::Justification::topLeft);
        s.setWordWrap(juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout(s, width);
        layout.draw(g, {x, y, width, height});
    };
    juce::AttributedString title;
    title.append(item.title, widget_systemfont(13, juce::Font::bold), text);
    // The title ends at w - 140 whatever its start, ten pixels short of the cover at w - 130. A
    // 400 wide row gives it 243 pixels, or 223 beside a badge. A width of 0 or less draws nothing.
    const float tw = (float)(w - 140 - x0);
    if (tw > 0) {
        juce::TextLayout layout;
        title.setJustification(juce::Justification::topLeft);
        layout.createLayoutWithBalancedLineLengths(title, tw);
        layout.draw(g, {(float)x0, 10.f, tw, 20.f});
    }
    // 17 on the left and 140 on the right, so these texts end where the title does.
    const float dw = (float)(w - 157);
    if (dw > 0) {
        juce::AttributedString description;
        description.append(item.description, widget_systemfont(13), text);
        draw(description, 17, 30, dw, 40);
        draw(lessonlist_statusline(item.status, item.statustext.toRawUTF8(), item.datetext.toRawUTF8()), 17, 70, dw,
             20);
    }
    if (item.cover.isValid())
        g.drawImage(item.cover, juce::Rectangle<float>((float)(w - 130), 0.f, 130.f, (float)h),
                    juce::RectanglePlacement::stretchToFit);
    // The button covers x from w - 87 to w - 42 and y from 25 to 70. handleMouse tests the same
    // numbers, so change both together.
    if (row == hovered && item.status != LESSON_DOWNLOADING) {
        const juce::Rectangle<float> circle((float)(w - 87), 25.f, 45.f, 45.f);
        g.setColour(juce::Colours::white.withAlpha(overbutton ? 0.9f : 0.64f));
        g.fillEllipse(circle);
        const juce::Colour grey(0xff555555);
        g.setColour(grey);
        g.drawEllipse(circle, 5.f);
        juce::Path triangle;
        const float W = (float)w;
        // An arrow pointing down for a lesson not downloaded yet, pointing right for the others.
        if (item.status == LESSON_NOTDOWNLOADED)
            triangle.addTriangle(W - 77, 42, W - 65, 58, W - 53, 42);
        else
            triangle.addTriangle(W - 70, 38, W - 53, 48, W - 70, 58);
        g.fillPath(triangle);
    }
}

LessonListComponent::LessonListComponent(t_lessonlist *b)
    : box(b), model(std::make_unique<LessonList>(b)), list(std::make_unique<juce::ListBox>("lessons", model.get()))
{
    list->setRowHeight(100);
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*list);
    // The list covers this component and takes the mouse events itself, so they are heard through
    // a listener that includes nested children. Their positions are relative to the child hit,
    // hence the conversions to the list's coordinates.
    addMouseListener(this, true);
}

// Used when the set of lessons changes: the row count is read again before scrolling, and the list
// goes back to its first row with nothing selected.
void LessonListComponent::refresh()
{
    list->deselectAllRows();
    list->updateContent();
    list->scrollToEnsureRowIsOnscreen(0);
    list->repaint();
}

// The hover state is brought up to the release point first, so the row released on is the one
// clicked, not the one pressed. A release outside the list leaves -1 and sends nothing. The whole
// row counts, since ll_itemclicked ignores the position passed along.
void LessonListComponent::mouseUp(const juce::MouseEvent &e)
{
    handleMouse(e, false);
    if (model->hovered >= 0) {
        const juce::Point<int> p = e.getEventRelativeTo(list.get()).getPosition();
        object_method(box, gensym("itemclicked"), (void *)(t_ptr_int)model->hovered, (void *)(t_ptr_int)p.x,
                      (void *)(t_ptr_int)p.y);
    }
}

// Works out row, press state and whether the mouse is over the button, and repaints only when one
// of them changed, as this runs on every mouse move.
void LessonListComponent::handleMouse(const juce::MouseEvent &e, bool down)
{
    LessonList &m = *model;
    const juce::Point<int> p = e.getEventRelativeTo(list.get()).getPosition();
    if (!list->getLocalBounds().contains(p)) {
        m.hovered = -1;
        m.mousedown = m.overbutton = 0;
        list->repaint();
        return;
    }
    const int row = list->getRowContainingPosition(p.x, p.y);
    if (row >= 0 && row < m.getNumRows()) {
        // The position is taken relative to the row, so scrolling does not matter. In a 400 wide
        // row the button is hit for x 313 to 357 and y 25 to 69.
        const juce::Rectangle<int> r = list->getRowPosition(row, true);
        const int px = p.x - r.getX(), py = p.y - r.getY(), rw = m.rowwidth;
        const int8_t over = py > 24 && py < 70 && px >= rw - 87 && px < rw - 42;
        const bool same = row == m.hovered;
        m.hovered = row;
        // A changed press state is recorded together with the button state. If neither changed, a
        // move within the same row returns without painting, while a move to another row falls
        // through to the repaint.
        if ((int8_t)down != m.mousedown) {
            m.mousedown = (int8_t)down;
            m.overbutton = over;
        } else if (over != m.overbutton) {
            m.overbutton = over;
        } else if (same) {
            return;
        }
        list->repaint();
    } else if (m.hovered >= 0) {
        m.hovered = -1;
        m.mousedown = m.overbutton = 0;
        list->repaint();
    }
}

void *ll_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_lessonlist *)lessonsui_newbox(s_class, 67, argc, argv, &d);
    if (!x)
        return nullptr;
    x->component = new juce::Component::SafePointer<LessonListComponent>();
    x->browser = nullptr;
    // Runs after the fields have their defaults, so a browser given in the dictionary is not
    // overwritten by the null above.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void ll_free(t_lessonlist *x)
{
    jbox_free(&x->box);
    delete x->component; // the view deletes the component itself
    x->component = nullptr;
}

// The view takes the component over. Only the newest one is remembered, so "refresh" and
// "repaintrow" reach that one.
void ll_newpatcherview(t_lessonlist *x, object *view)
{
    auto *c = new LessonListComponent(x);
    c->setVisible(true);
    *x->component = c;
    object_method(view, gensym("setcontainedcomponent"), x, c);
}

void ll_nothing(t_lessonlist *, object *) {}

void *ll_notify(t_lessonlist *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // A change of the box's rectangle lays the list out again over the component's bounds.
    if (msg == gensym("attr_modified") && data && object_method(data, gensym("getname")) == gensym("patching_rect"))
        if (LessonListComponent *c = component_of(x))
            c->resized();
    return jbox_notify(&x->box, s, msg, sender, data);
}

} // namespace

// The status text in its state's colour, bold except for lessons not started or not downloaded,
// then two spaces and the date in the normal text colour. A null or empty date adds nothing.
juce::AttributedString lessonlist_statusline(long status, const char *statustext, const char *datetext)
{
    juce::AttributedString s;
    _jrgba c{};
    lesson_colorforstate(status, &c);
    const bool plain = status == LESSON_NOTSTARTED || status == LESSON_NOTDOWNLOADED;
    s.append(juce::String::fromUTF8(statustext), widget_systemfont(13, plain ? juce::Font::plain : juce::Font::bold),
             juce_colour(c));
    if (datetext && *datetext)
        s.append("  " + juce::String::fromUTF8(datetext), widget_systemfont(13),
                 widget_colour("patcherbrowser_results_textcolor"));
    return s;
}

VEK_BEGIN_C

void lessonlist_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("lessonlist", (method)ll_new, (method)ll_free, sizeof(t_lessonlist), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x40000);
    const std::pair<method, const char *> cant[] = {
        {(method)ll_newpatcherview, "newpatcherview"}, {(method)ll_nothing, "freepatcherview"},
        {(method)ll_nothing, "patcherview_vis"},       {(method)ll_nothing, "patcherview_invis"},
        {(method)ll_notify, "notify"},                 {(method)ll_getitemcount, "getitemcount"},
        {(method)ll_getitem, "getitem"},               {(method)ll_itemclicked, "itemclicked"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    class_addmethod(c, (method)ll_refresh, "refresh", 0);
    class_addmethod(c, (method)ll_repaintrow, "repaintrow", ATOM_LONG, 0);
    // Stored straight into the field with no setter, so assigning a browser does not itself call
    // ll_refresh.
    class_addattr(c, attr_offset_new("browser", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_lessonlist, browser)));
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0 0 100 100");
    class_register(gensym("box"), c);
    s_class = c;
}

VEK_END_C
