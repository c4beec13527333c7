/* Items that show the window's view: its title (the last word light), its
 * zoom, as a percentage with a menu of the view's zoom table, and a
 * calendar of the month. The zoom
 * item follows the view that is active when another window becomes active
 * (the application object's "activewindow"). */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherview/patcherview.h"
#include "ui/widgets/widgets.h"
#include "patcher/accessors.h"
#include "patcher/jrgba.h"
#include "kernel/external.h"
#include "kernel/systime.h"
#include "environment/calendar.h"
#include "ui/calendar/calendargrid.h"
#include "ui/calendar/calendarwindow.h"

#include <cstdio>
#include <ctime>

namespace {

/* Title */

struct t_toolbartitle {
    t_toolbaritem head;
    // The patcher this item is attached to for title changes; null before the component is made
    // and after the patcher is freed.
    object *patcher;
};

vekclass *s_title = nullptr;

// Gives the system font at height 16 in the asked weight. A face name that contains "Regular" has
// that word replaced, so "Some Regular" becomes "Some Light"; an empty or missing system name
// falls back to the default sans serif face.
juce::Font title_font(const char *weight)
{
    symbol *name = systemfontsym();
    juce::String face = name && *name->name ? juce::String::fromUTF8(name->name) : juce::Font::getDefaultSansSerifFontName();
    if (face.contains("Regular"))
        return juce::Font(face.replace("Regular", weight), 16.0f, juce::Font::plain);
    /* a family without weights in its name: the weight as the style */
    juce::Font f(face, 16.0f, juce::Font::plain);
    return f.withTypefaceStyle(weight);
}

class ToolbarTitleComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    // Splits the title at its last space. "Big Drum" has it at index 3, so "Big " is drawn bold
    // and "Drum" light; a title without a space is drawn bold as a whole.
    void paint(juce::Graphics &g) override
    {
        object *view = getActiveView();
        if (!view)
            return;
        const juce::Font light = title_font("Light"), bold = title_font("Bold");
        juce::Colour on, off;
        getEnabledColors(on, off);
        // The view's answer to "hasfocus" picks the colour, so a title without focus appears in
        // the "off" colour.
        g.setColour(object_method(view, VEK_SYM("hasfocus")) ? on : off);
        symbol *t = object_attr_getsym(view, VEK_SYM("title"));
        const juce::String title = juce::String::fromUTF8(t ? t->name : "");
        const int space = title.lastIndexOfChar(' ');
        // The space stays with the bold part, so the measured width below already holds the gap
        // between the two parts.
        const juce::String head = space < 0 ? title : title.substring(0, space + 1);
        const int w = getWidth(), h = getHeight();
        g.setFont(bold);
        g.drawText(head, juce::Rectangle<int>(4, 0, w - 4, h), juce::Justification::centredLeft, true);
        // The 4 repeats the left inset of the bold text above; change both together or the light
        // word shifts against it.
        const int x1 = (int)bold.getStringWidthFloat(head) + 4;
        // Leaves the light word out when fewer than 6 pixels remain: at a width of 100 it is drawn
        // up to x1 = 94.
        if (x1 < w - 5 && space >= 0) {
            g.setFont(light);
            g.drawText(title.substring(space + 1), juce::Rectangle<int>(x1, 0, w - x1, h),
                       juce::Justification::centredLeft, true);
        }
    }
};

void *title_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbartitle *)toolbaritem_alloc(s_title, argc, argv);
    // The patcher is taken up later, in title_createcomponent; until then null tells title_free
    // that there is nothing to detach.
    if (x)
        x->patcher = nullptr;
    return x;
}

void title_free(t_toolbartitle *x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

void title_createcomponent(t_toolbartitle *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarTitleComponent>(&x->head, out);
    object *view = x->head.host->getActivePatcherview();
    // Attaches once: if a component is made again, the patcher already held is kept and not
    // registered a second time.
    if (!x->patcher && view && (x->patcher = (object *)patcherview_get_patcher(view)))
        object_attach_byptr_register(x, x->patcher, VEK_SYM("nobox"));
}

// Listens to the patcher, although paint reads the title from the view. A "title" change there
// needs no more than a repaint, since paint fetches the text anew.
void title_notify(t_toolbartitle *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->patcher)
        return;
    // The pointer must go now, or title_free would detach from an object that no longer exists.
    if (msg == VEK_SYM("free"))
        x->patcher = nullptr;
    else if (msg == VEK_SYM("attr_modified") && data && object_method(data, VEK_SYM("getname")) == VEK_SYM("title"))
        toolbaritem_repaint(&x->head);
}

/* Zoom menu */

struct t_viewzoommenu {
    t_toolbaritem head;
    // The view whose zoom is shown and to which the item is attached; null when there is none or
    // it was freed.
    object *view;
    // A factor, 1.0 for 100%. It is kept here so that a component made later can start from it.
    double zoom;
};

vekclass *s_zoom = nullptr;

// Drops any fraction; a caller that wants rounding does it first, as setZoomFactor does.
std::string percent(double p)
{
    char s[32];
    std::snprintf(s, sizeof s, "%d%%", (int)p);
    return s;
}

class ToolbarViewZoomMenuComponent : public ToolbarMenuComponent {
public:
    // Fills the menu from the view's table of whole percentages: 75 becomes the label "75%" with
    // the value 0.75. Without a view or a table the menu stays empty.
    ToolbarViewZoomMenuComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c) : ToolbarMenuComponent(h, i, c)
    {
        int n = 0, *levels = nullptr;
        if (object *v = getActiveView())
            patcherview_get_zoomtable(v, &n, &levels);
        for (int k = 0; k < n && levels; ++k)
            items.emplace_back(percent(levels[k]), levels[k] / 100.0);
        // Preselects 100% for the time until setZoomFactor is called with the real factor.
        for (size_t k = 0; k < items.size() && selected < 0; ++k)
            if (items[k].value == 1.0)
                selected = (juce::int64)k;
        repaint();
    }

    // Selects the menu item that matches the factor exactly, else shows the rounded percentage as
    // plain text. With no item for 1.333, 100 * 1.333 + 0.5 = 133.8 is cut to "133%".
    void setZoomFactor(double z)
    {
        // Cleared first, so that a factor outside the table does not leave the former item
        // selected.
        selected = -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].value == z) {
                selected = (juce::int64)i;
                break;
            }
        if (selected < 0)
            fallbackText = percent((int)(100 * z + 0.5));
        repaint();
    }

    // Sets the zoom on the view that toolbar_windowview gives for the active one. The item's
    // stored zoom is not touched here; it follows when zoom_notify hears of the change.
    void itemSelected() override
    {
        object *assoc = toolbar_windowview(getActiveView());
        if (assoc && selected >= 0)
            patcherview_set_zoomfactor(assoc, items[(size_t)selected].value);
    }
};

// Without a component the value simply waits in the item until zoom_createcomponent reads it.
void zoom_show(t_viewzoommenu *x)
{
    if (auto *c = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->head.component))
        c->setZoomFactor(x->zoom);
}

void *zoom_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_viewzoommenu *)toolbaritem_alloc(s_zoom, argc, argv);
    if (!x)
        return nullptr;
    x->view = x->head.host->getActivePatcherview();
    x->zoom = x->view ? object_attr_getfloat(x->view, VEK_SYM("zoomfactor")) : 1.0;
    if (x->view)
        object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
    // A second attachment, to the application object, brings the window changes that zoom_notify
    // passes to toolbaritem_followactiveview.
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        object_attach_byptr_register(x, vek, VEK_SYM("nobox"));
    return x;
}

void zoom_free(t_viewzoommenu *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    // The application object is looked up again, as no pointer to it is stored in the item.
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        object_detach_byptr(x, vek);
}

void zoom_createcomponent(t_viewzoommenu *x, juce::Component **out)
{
    auto *c = toolbaritem_makecomponent<ToolbarViewZoomMenuComponent>(&x->head, out);
    // Replaces the constructor's preselection with the zoom the item already knows.
    c->setZoomFactor(x->zoom);
}

void zoom_notify(t_viewzoommenu *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        // Freed senders are handled apart and end here, so no attribute is read from an object on
        // its way out. The last zoom stays on display.
        if (sender == x->view)
            x->view = nullptr;
        return;
    }
    if (msg != VEK_SYM("attr_modified") || !data)
        return;
    symbol *attr = (symbol *)object_method(data, VEK_SYM("getname"));
    // The check for a sender matters when the item has no view: two null pointers would compare
    // equal, and the zoom would be read from null.
    if (attr == VEK_SYM("zoomfactor") && sender && sender == x->view) {
        x->zoom = object_attr_getfloat(sender, VEK_SYM("zoomfactor"));
        // The call gets the address of the view pointer because it may change it. The zoom is
        // therefore read again afterwards, with 1.0 when no view is left.
        zoom_show(x);
    } else if (toolbaritem_followactiveview(&x->head, attr, sender, &x->view)) {
        x->zoom = x->view ? object_attr_getfloat(x->view, VEK_SYM("zoomfactor")) : 1.0;
        zoom_show(x);
    }
}

} // namespace

void toolbartitle_initclass(void)
{
    if (s_title)
        return;
    s_title = toolbaritem_class("toolbartitle", (method)title_new, (method)title_free, sizeof(t_toolbartitle),
                                {{"createcomponent", (method)title_createcomponent}, {"notify", (method)title_notify}});
}

void viewzoommenu_initclass(void)
{
    if (s_zoom)
        return;
    s_zoom = toolbaritem_class("viewzoommenu", (method)zoom_new, (method)zoom_free, sizeof(t_viewzoommenu),
                               {{"createcomponent", (method)zoom_createcomponent}, {"notify", (method)zoom_notify}});
}

/* Calendar: a miniature grid of the current month with today marked, in
 * the "on" colour when the activity calendar logged something today; a
 * click opens or closes the calendar window of the active view, and the
 * grid takes the "on" colour while it is open. */

namespace {

// Has no state of its own; date, colours and window state are asked for at each paint.
struct t_toolbarcalendar {
    t_toolbaritem head;
};

vekclass *s_calendar = nullptr;

class ToolbarCalendarComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (toolbaritem_ignoredpress(e))
            return;
        if (object *v = getActiveView())
            calendarwindow_show(v);
        // The grid's colour depends on whether the calendar window shows, so it is drawn again
        // after the press.
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        const juce::Time now = juce::Time::getCurrentTime();
        juce::Colour on, off;
        getEnabledColors(on, off);
        // Must come before the colours below are chosen, as both the grid and the plain mark for
        // today derive from off.
        if (calendarwindow_isshowing(getActiveView()))
            off = on;
        const juce::Colour grid = off, today = calendar_todayisspecial() ? on : grid.withAlpha(0.8f);
        const int cx = getWidth() / 2, cy = getHeight() / 2;
        // JUCE counts months from 0, toolbarcalendar_month from 1.
        const ToolbarCalendarMonth m =
            toolbarcalendar_month(now.getYear(), now.getMonth() + 1, sysdateformat_getfirstweekday());
        for (int day = 1; day <= m.days; ++day) {
            // Cells are numbered from the top left. With firstColumn 3, day 1 is cell 3 (column 3,
            // row 0) and day 12 is cell 14 (column 0, row 2).
            const int cell = m.firstColumn + day - 1, col = cell % 7, row = cell / 7;
            // Six rows are enough: the latest start, column 6, with 31 days ends at cell 36, which
            // is row 5.
            if (row > 5)
                break;
            g.setColour(day == now.getDayOfMonth() ? today : grid);
            // Marks of 2 by 3 pixels at steps of 3 and 4 leave a gap of one pixel. Seven columns
            // take 6 * 3 + 2 = 20 pixels, so starting at cx - 10 centres them.
            g.fillRect(cx - 10 + 3 * col, cy - 9 + 4 * row, 2, 3);
        }
    }
};

void *calendar_new(symbol *, long argc, atom *argv) { return toolbaritem_alloc(s_calendar, argc, argv); }

void calendar_free(t_toolbarcalendar *) {}

void calendar_createcomponent(t_toolbarcalendar *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarCalendarComponent>(&x->head, out);
}

// Does nothing, as the press is dealt with in the component's mouseDown.
void calendar_clicked(t_toolbarcalendar *) {}

} // namespace

// Turns the weekday of the first into a grid column. A firstweekday of 2 puts Monday in column 0
// and Sunday in column 6; other values keep Sunday in column 0. A month that starts on a Wednesday
// (3) thus gets column 2 or 3.
ToolbarCalendarMonth toolbarcalendar_month(int year, int month, long firstweekday)
{
    // Starting at 0 means that, if the lookup fills in nothing, the month has no days and paint
    // draws no marks.
    long weekday = 0, days = 0; /* Sunday 0 */
    calendargrid_firstdayofmonth(year, month, &weekday, nullptr, &days);
    ToolbarCalendarMonth m;
    m.days = (int)days;
    m.firstColumn = (int)(firstweekday == 2 ? (weekday == 0 ? 6 : weekday - 1) : weekday);
    return m;
}

void toolbarcalendar_initclass(void)
{
    if (s_calendar)
        return;
    s_calendar = toolbaritem_class("toolbarcalendar", (method)calendar_new, (method)calendar_free,
                                   sizeof(t_toolbarcalendar),
                                   {{"createcomponent", (method)calendar_createcomponent},
                                    {"clicked", (method)calendar_clicked}});
}
