/* The audio items of a window's top patcher: the power button and the
 * two-channel output meter with its gain knob. Both talk to the patcher's
 * mixer owner (kept under the top patcher's "##mixerpatcherowner##"), and
 * the meter to three mixer objects of the audio library it makes by class
 * name; they are made once, at the first use, and kept.
 *
 * Knob positions and meter levels share one scale: a position v is the
 * linear gain (v / 100) ^ kGainMidiPower, so 100 is 0 dB and 127 +10 dB. */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherview/patcherview.h"
#include "ui/widgets/widgets.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "kernel/external.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace {

constexpr double kGainMidiPower = 4.816783015053441; /* 0.5 ln 10 / ln 1.27 */

int position_of_gain(double g) { return (int)(std::pow(g, 1 / kGainMidiPower) * 100); }
double gain_of_position(int v) { return std::pow(v / 100.0, kGainMidiPower); }

object *mixer_owner(object *view) { return (object *)patcherview_getmixerpatcherowner(view); }

/* The top patcher's "isolateaudio" or the owner's "exclusivepatcher". */
bool is_local(object *view, object *owner)
{
    void *p = view ? patcherview_get_patcher(view) : nullptr;
    _jpatcher *top = p ? jpatcher_get_toppatcher((_jpatcher *)p) : nullptr;
    if (top && object_attr_getlong(top, VEK_SYM("isolateaudio")))
        return true;
    return owner && object_attr_getlong(owner, VEK_SYM("exclusivepatcher"));
}

juce::Colour active_or_inactive(bool active, const char *a, const char *i) { return widget_colour(active ? a : i); }
juce::Colour active_or_inactive(bool active, symbol *a, symbol *i) { return widget_colour(active ? a : i); }

/* Power */

struct t_toolbaraudiopower {
    t_toolbaritem head;
    object *mixerOwner;
};

vekclass *s_power = nullptr;

object *power_owner(t_toolbaraudiopower *x)
{
    if (!x->mixerOwner)
        if (object *view = x->head.host->getActivePatcherview())
            if ((x->mixerOwner = mixer_owner(view)))
                object_attach_byptr_register(x, x->mixerOwner, VEK_SYM("nobox"));
    return x->mixerOwner;
}

class ToolbarAudioPowerComponent : public ToolbarControlComponent {
public:
    ToolbarAudioPowerComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
        : ToolbarControlComponent(h, i, c),
          icon(PatcherToolbarItemComponent::createDrawableForIcon(VEK_SYM("audiopower.svg")))
    {
    }

    object *owner() const { return power_owner((t_toolbaraudiopower *)item); }
    bool isLocal() const { return is_local(getActiveView(), owner()); }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (toolbaritem_ignoredpress(e))
            return;
        if (object *o = owner()) {
            atom a;
            atom_setlong(&a, !object_attr_getlong(o, VEK_SYM("started")));
            object_method_typed(o, VEK_SYM("audiopower"), 1, &a, nullptr);
        }
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        audioColour = widget_colour("audiocolor");
        localAudioColour = widget_colour("local_audiocolor");
        const bool active = isWindowActive();
        juce::Colour fore;
        if (isEnabled()) {
            object *o = owner();
            juce::Colour on, off;
            getEnabledColors(on, off);
            fore = o && object_attr_getlong(o, VEK_SYM("started")) ? (isLocal() ? localAudioColour : audioColour) : off;
        } else
            fore = active_or_inactive(active, "toolbar_disabled_active", "toolbar_disabled_inactive");
        const juce::Colour back = active_or_inactive(active, "toolbar_background_active", "toolbar_background_inactive");
        if (!icon)
            return;
        std::unique_ptr<juce::Drawable> d = icon->createCopy();
        d->replaceColour(juce::Colours::black, fore);
        d->replaceColour(juce::Colours::white, back);
        d->drawWithin(g, host->getContentCenterArea(0, 0).withCentre(getLocalBounds().toFloat().getCentre()),
                      juce::RectanglePlacement::centred, 1.0f);
    }

    juce::Colour audioColour, localAudioColour;

private:
    std::unique_ptr<juce::Drawable> icon;
};

void *power_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbaraudiopower *)toolbaritem_alloc(s_power, argc, argv);
    if (x)
        x->mixerOwner = nullptr;
    return x;
}

void power_free(t_toolbaraudiopower *x)
{
    if (x->mixerOwner)
        object_detach_byptr(x, x->mixerOwner);
}

void power_createcomponent(t_toolbaraudiopower *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarAudioPowerComponent>(&x->head, out);
}

void power_notify(t_toolbaraudiopower *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender || sender != x->mixerOwner)
        return;
    if (msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->mixerOwner);
        x->mixerOwner = nullptr;
    } else if (msg == VEK_SYM("attr_modified") && data &&
               object_method(data, VEK_SYM("getname")) == VEK_SYM("started"))
        toolbaritem_repaint(&x->head);
}

/* Meter */

struct t_toolbarmeterslider {
    t_toolbaritem head;
    object *mixerOwner;
    object *mixerGlobal;
    object *gainControl;
    object *levelMeter;
};

vekclass *s_meter = nullptr;

void setup_mixer_objects(t_toolbarmeterslider *x)
{
    if (!x->mixerOwner)
        x->mixerOwner = mixer_owner(x->head.host->getActivePatcherview());
    if (!x->mixerOwner && !x->mixerGlobal)
        return;
    symbol *name = x->mixerOwner ? object_attr_getsym(x->mixerOwner, VEK_SYM("uniquename")) : nullptr;
    if (!name)
        name = gensym("");
    if (!x->mixerGlobal && !(x->mixerGlobal = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("mixer_global"), 0, nullptr)))
        return;
    if (!x->gainControl) {
        char gainName[512];
        std::snprintf(gainName, sizeof gainName, "%s.OutputGain", name->name);
        atom a;
        atom_setsym(&a, gensym(gainName));
        if ((x->gainControl = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("mixer_gaincontrol"), 1, &a))) {
            atom av[5];
            atom_setsym(av, name);
            atom_setsym(av + 1, VEK_SYM("audiooutput"));
            atom_setsym(av + 2, VEK_SYM("Output"));
            atom_setsym(av + 3, VEK_SYM("gaincontrol"));
            atom_setsym(av + 4, gensym(gainName));
            object_method_typed(x->mixerGlobal, VEK_SYM("patcher"), 5, av, nullptr);
            object_attach_byptr_register(x, x->gainControl, VEK_SYM("nobox"));
        }
    }
    if (!x->levelMeter &&
        (x->levelMeter = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("mixer_audiometer"), 0, nullptr))) {
        atom av[3];
        atom_setsym(av, name);
        atom_setsym(av + 1, VEK_SYM("audiooutput"));
        atom_setsym(av + 2, VEK_SYM("Output"));
        object_method_typed(x->levelMeter, VEK_SYM("patcher"), 3, av, nullptr);
    }
}

int knob_from_gain(t_toolbarmeterslider *x)
{
    setup_mixer_objects(x);
    return position_of_gain(x->gainControl ? object_attr_getfloat(x->gainControl, VEK_SYM("gain")) : 0);
}


class ToolbarMeterSliderComponent;

/* The 33 ms clock of the meters that poll: every window's meter polls at
 * one wake-up. Made with the first meter that polls, deleted with the last. */
class MeterClock : public juce::Timer {
public:
    static void add(ToolbarMeterSliderComponent *m);
    static void remove(ToolbarMeterSliderComponent *m);
    void timerCallback() override;

private:
    juce::Array<ToolbarMeterSliderComponent *> meters;
    bool polling = false;
};

MeterClock *s_clock = nullptr;

class ToolbarMeterSliderComponent : public ToolbarControlComponent {
public:
    static constexpr double kGainMidiPower = ::kGainMidiPower;
    /* Opaque, so that the repaints of a poll stop here and paint none of
     * the toolbar around it: paint fills the toolbar's background first.
     * Unclipped while bars and knob fit, as paint keeps to the bounds
     * then: a poll's paint sets up no clip of its own. */
    ToolbarMeterSliderComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
        : ToolbarControlComponent(h, i, c)
    {
        setOpaque(true);
    }
    void resized() override { setPaintingIsUnclipped(getWidth() >= 18 && getHeight() >= 16); }
    ~ToolbarMeterSliderComponent() override
    {
        MeterClock::remove(this);
        if (frame)
            frame->setPaintedDirectly(this, false);
    }

    /* The toolbar's window, kept while the meter sits in its toolbar, so a
     * poll's paint does not look for it up the hierarchy each time; the
     * frame paints a poll's repaint straight into the meter. */
    void parentHierarchyChanged() override
    {
        PatcherToolbarComponent *toolbar = host ? host->getToolbar() : nullptr;
        inToolbar = toolbar && toolbar->isParentOf(this);
        window = inToolbar ? toolbar->findParentComponentOfClass<juce::TopLevelWindow>() : nullptr;
        auto *f = inToolbar ? toolbar->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
        if (f != frame.getComponent()) {
            if (frame)
                frame->setPaintedDirectly(this, false);
            if ((frame = f))
                f->setPaintedDirectly(this, true);
        }
    }
    bool windowActive() const
    {
        return inToolbar ? PatcherToolbarComponent::isWindowActive(static_cast<juce::TopLevelWindow *>(window.getComponent()))
                         : isWindowActive();
    }

    t_toolbarmeterslider *meter() const { return (t_toolbarmeterslider *)item; }
    bool isLocal() const { return is_local(getActiveView(), meter() ? meter()->mixerOwner : nullptr); }

    void enablementChanged() override
    {
        if (isEnabled() && meter()) {
            setValue(knob_from_gain(meter()));
            MeterClock::add(this);
        }
        repaint();
    }

    /* Repaints only the cells that light or go out, in one strip for both
     * bars, nothing when a level moves within a cell; a reading equal to the
     * last one is not converted again. The peaks come in a block of its own. */
    void poll()
    {
        t_toolbarmeterslider *x = meter();
        if (!x || !x->levelMeter)
            return;
        atom peaks[2];
        long ac = 2;
        atom *av = peaks;
        if (object_attr_getvalueof(x->levelMeter, VEK_SYM("peakvalue"), &ac, &av) != VEK_ERR_NONE)
            ac = 0;
        const int bh = barHeight();
        juce::Rectangle<int> changed;
        for (int ch = 0; ch < 2; ++ch) {
            const double db = ch < ac && av ? atom_getfloat(av + ch) : -200.0;
            if (db == readings[ch])
                continue;
            readings[ch] = db;
            const int l = toolbarmeter_level(db);
            if (l == levels[ch])
                continue;
            const int from = firstLitCell(levels[ch], bh), to = firstLitCell(l, bh);
            levels[ch] = l;
            if (from != to) {
                const juce::Rectangle<int> bar = barArea(ch);
                changed = changed.getUnion(
                    {bar.getX(), bar.getY() + 4 * std::min(from, to), bar.getWidth(), 4 * std::abs(from - to)});
            }
        }
        if (!changed.isEmpty())
            repaint(changed);
        if (av && av != peaks)
            sysmem_freeptr(av);
    }

    void mouseDown(const juce::MouseEvent &e) override { press(e); }
    void mouseDrag(const juce::MouseEvent &e) override { press(e); }
    void mouseUp(const juce::MouseEvent &e) override { press(e); }

    void press(const juce::MouseEvent &e)
    {
        if (toolbaritem_ignoredpress(e, false) || !isEnabled())
            return;
        int v;
        if (e.getNumberOfClicks() > 1 || e.mods.isAltDown())
            v = 100;
        else {
            const int h = getHeight(), y = e.y;
            const double track = h - 16;
            const double offset = y < 8 ? 0 : std::min(y, h - 8) - 8;
            v = (int)((track - offset) / track * 127);
        }
        setValue(v);
        if (meter() && meter()->gainControl)
            object_attr_setfloat(meter()->gainControl, VEK_SYM("gain"), gain_of_position(value));
    }

    /* A poll repaints a few cells: the colours are looked up once, and only
     * for what the clip holds. */
    void paint(juce::Graphics &g) override
    {
        const int w = getWidth(), h = getHeight();
        const bool active = windowActive();
        const juce::Rectangle<int> clip = g.getClipBounds().getIntersection(getLocalBounds());
        const juce::Colour background =
            active_or_inactive(active, VEK_SYM("toolbar_background_active"), VEK_SYM("toolbar_background_inactive"));
        g.setColour(background);
        g.fillRect(clip); /* fillAll saves and restores the context around it */
        const juce::Rectangle<int> bars[2] = {barArea(0), barArea(1)};
        bool shown[2], lit = false;
        for (int ch = 0; ch < 2; ++ch) {
            shown[ch] = clip.intersects(bars[ch]);
            const int top = bars[ch].getY() + 4 * firstLitCell(levels[ch], bars[ch].getHeight());
            lit = lit || (shown[ch] && top < bars[ch].getBottom() && clip.getBottom() > top);
        }
        if (shown[0] || shown[1]) {
            g.setColour(
                active_or_inactive(active, VEK_SYM("toolbar_disabled_active"), VEK_SYM("toolbar_disabled_inactive")));
            for (int ch = 0; ch < 2; ++ch)
                if (shown[ch])
                    g.fillRect(bars[ch]);
            MeterColours c;
            c.gap = background;
            if (lit) {
                c.low = widget_colour(isLocal() ? VEK_SYM("local_audiocolor") : VEK_SYM("audiocolor"));
                c.high = c.low.brighter(0.65f);
                if (!isEnabled()) {
                    c.low = c.low.withSaturation(0).darker(0.4f);
                    c.high = c.high.withSaturation(0).darker(0.4f);
                }
            }
            for (int ch = 0; ch < 2; ++ch)
                if (shown[ch])
                    drawMeter(g, ch, c, bars[ch], clip);
        }
        const int ky = (int)((h - 16) / 127.0 * (127 - value) + 8), kx = (int)(w * 0.5);
        if (meter() && meter()->mixerOwner && clip.intersects(juce::Rectangle<int>(kx - 5, ky - 5, 12, 12))) {
            juce::Colour on, off;
            getEnabledColors(on, off, active);
            if (knobAt != juce::Point<int>(kx, ky)) {
                knobAt = {kx, ky};
                for (juce::Path &p : knobPaths)
                    p.clear();
                knobPaths[0].addEllipse((float)kx - 3, (float)ky - 3, 10, 10);
                knobPaths[1].addEllipse((float)kx - 5, (float)ky - 5, 10, 10);
            }
            g.setColour(juce::Colours::black.withAlpha(0.2f));
            g.fillPath(knobPaths[0]);
            g.setColour(off);
            g.fillPath(knobPaths[1]);
        }
    }

    struct MeterColours {
        juce::Colour gap, low, high;
    };

    /* One bar: cells below the 0 dB line separated by a gap line, the part
     * above it one bright block; only the cells the clip meets. */
    void drawMeter(juce::Graphics &g, int channel, const MeterColours &c, const juce::Rectangle<int> &area,
                   const juce::Rectangle<int> &clip)
    {
        const int x = area.getX(), y = area.getY(), bw = area.getWidth(), bh = area.getHeight();
        if (bh < 4)
            return;
        const double y0 = y + bh - bh * 100 / 127.0;
        const int lit = firstLitCell(levels[channel], bh);
        const int first = std::max(0, (clip.getY() - y) / 4), end = std::min(bh / 4, (clip.getBottom() - y + 3) / 4);
        for (int i = first; i < end; ++i) {
            const int cy = y + 4 * i;
            int gp = 0;
            if (cy > y0) {
                g.setColour(c.gap);
                g.fillRect(x, cy, bw, 1);
                gp = 1;
            }
            if (i >= lit) {
                g.setColour(cy <= y0 ? c.high : c.low);
                g.fillRect(x, cy + gp, bw, 4 - gp);
            }
        }
    }

    /* A bar: 7 pixels wide, left or right of the centre, as high as whole cells fit. */
    int barHeight() const { return getHeight() / 4 * 4; }
    juce::Rectangle<int> barArea(int channel) const
    {
        const double w = getWidth();
        return {channel ? (int)(w * 0.5 + 2) : (int)(w * 0.5 - 9), 0, 7, barHeight()};
    }
    /* The cells of a bar bh high from this one down are lit at the level
     * (its top at or below bh - level * bh / 127). */
    static int firstLitCell(int level, int bh) { return (bh - (int)(level * bh / 127.0) + 3) / 4; }

    int levels[2] = {0, 0};
    double readings[2] = {std::nan(""), std::nan("")}; /* the last peaks read, in dB */
    juce::Component::SafePointer<juce::Component> window; /* a juce::TopLevelWindow */
    juce::Component::SafePointer<PatcherFrameComponent> frame;
    /* the knob's shadow and knob, made again when it moves */
    juce::Path knobPaths[2];
    juce::Point<int> knobAt{-(1 << 20), 0};
    bool inToolbar = false;
};

void MeterClock::add(ToolbarMeterSliderComponent *m)
{
    if (!s_clock) {
        s_clock = new MeterClock;
        s_clock->startTimer(33);
    }
    s_clock->meters.addIfNotAlreadyThere(m);
}

void MeterClock::remove(ToolbarMeterSliderComponent *m)
{
    if (!s_clock)
        return;
    s_clock->meters.removeFirstMatchingValue(m);
    if (s_clock->meters.isEmpty() && !s_clock->polling) {
        delete s_clock;
        s_clock = nullptr;
    }
}

void MeterClock::timerCallback()
{
    polling = true;
    for (int i = 0; i < meters.size(); ++i)
        meters.getUnchecked(i)->poll();
    polling = false;
    if (meters.isEmpty()) { /* the last meter went while polling */
        s_clock = nullptr;
        delete this;
    }
}

void *meter_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbarmeterslider *)toolbaritem_alloc(s_meter, argc, argv);
    if (x)
        x->mixerOwner = x->mixerGlobal = x->gainControl = x->levelMeter = nullptr;
    return x;
}

void meter_free(t_toolbarmeterslider *x)
{
    if (x->gainControl) {
        object_detach_byptr(x, x->gainControl);
        object_free(x->gainControl);
    }
    if (x->levelMeter)
        object_free(x->levelMeter);
    if (x->mixerGlobal)
        object_free(x->mixerGlobal);
}

void meter_createcomponent(t_toolbarmeterslider *x, juce::Component **out)
{
    auto *c = toolbaritem_makecomponent<ToolbarMeterSliderComponent>(&x->head, out);
    c->enablementChanged();
}

void meter_notify(t_toolbarmeterslider *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        if (sender == x->gainControl)
            x->gainControl = nullptr;
        return;
    }
    if (msg != VEK_SYM("attr_modified") || !data || object_method(data, VEK_SYM("getname")) != VEK_SYM("gain"))
        return;
    if (auto *c = dynamic_cast<ToolbarControlComponent *>(x->head.component))
        c->setValue(knob_from_gain(x));
}

} // namespace

juce::Timer *toolbarmeter_clock() { return s_clock; }

int toolbarmeter_level(double db)
{
    const int l = (int)(std::pow(std::pow(10.0, db / 20), 1 / kGainMidiPower) * 100 + (db > 0 ? 4 : 0));
    return juce::jlimit(0, 127, l);
}

void toolbaraudiopower_initclass(void)
{
    if (s_power)
        return;
    s_power = toolbaritem_class("toolbaraudiopower", (method)power_new, (method)power_free, sizeof(t_toolbaraudiopower),
                                {{"notify", (method)power_notify}, {"createcomponent", (method)power_createcomponent}});
}

void toolbarmeterslider_initclass(void)
{
    if (s_meter)
        return;
    s_meter = toolbaritem_class("toolbarmeterslider", (method)meter_new, (method)meter_free, sizeof(t_toolbarmeterslider),
                                {{"notify", (method)meter_notify}, {"createcomponent", (method)meter_createcomponent}});
}
