/* The transport item: a ring of the bar's beats around a play or pause
 * symbol, for the transport the window's patcher uses by default; a click
 * starts or pauses it.
 *
 * While the transport runs, a clock re-arms itself for the next beat and
 * sets a queue element, so the scheduler's thread only reads the transport
 * and all drawing happens on the main thread. The delay to the next beat is
 * rounded up to whole milliseconds so the tick lands on or after the beat. The clock dies at its first
 * tick after the transport stopped; "start" from the transport revives it. */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherview/patcherview.h"
#include "patcher/accessors.h"
#include "ui/widgets/widgets.h"
#include "kernel/external.h"
#include "kernel/time/clock.h"
#include "kernel/time/itm.h"
#include "kernel/time/timevalue.h"

#include <cmath>

namespace {

struct t_toolbartransport {
    t_toolbaritem head;
    _itm *transport;
    _clock *beatClock;
    qelem *repaintQueue;
};

vekclass *s_class = nullptr;

class ToolbarTransportComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    long ask(const char *msg) const
    {
        long v = 0;
        object_method(item, gensym(msg), &v);
        return v;
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (toolbaritem_ignoredpress(e))
            return;
        object_method(item, VEK_SYM("setstate"), (void *)(t_ptr_int)!ask("getstate"));
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        const bool active = isWindowActive();
        const long n = ask("getnum");
        const juce::Colour ring = widget_colour(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
        const juce::Colour gaps = widget_colour(active ? "toolbar_background_active" : "toolbar_background_inactive");
        juce::Colour on, off;
        getEnabledColors(on, off);
        const float L = getWidth() * 0.5f - 9.5f, T = getHeight() * 0.5f - 9.5f, cx = L + 9.5f, cy = T + 9.5f;
        const float pi2 = juce::MathConstants<float>::twoPi;
        juce::Path circle;
        circle.addCentredArc(cx, cy, 9.5f, 9.5f, 0, 0, pi2, true);
        g.setColour(ring);
        g.strokePath(circle, juce::PathStrokeType(3.5f));
        const bool running = ask("getstate") != 0;
        if (running && n > 0) {
            const long beat = ask("getbeat");
            juce::Path lit;
            lit.addCentredArc(cx, cy, 9.5f, 9.5f, 0, (float)(beat - 1) * pi2 / (float)n, (float)beat * pi2 / (float)n, true);
            g.setColour(off);
            g.strokePath(lit, juce::PathStrokeType(3.5f));
        }
        g.setColour(gaps);
        for (long i = 0; i < n; ++i) {
            const float a = (float)i * pi2 / (float)n;
            g.drawLine(cx, cy, cx + 24 * std::sin(a), cy - 24 * std::cos(a), 1.5f);
        }
        g.setColour(off);
        if (running) {
            g.fillRect(L + 5.5f, T + 5.5f, 2.5f, 8.0f);
            g.fillRect(L + 11.0f, T + 5.5f, 2.5f, 8.0f);
        } else {
            juce::Path play;
            play.addTriangle(L + 7, T + 5.5f, L + 14, T + 9.5f, L + 7, T + 13.5f);
            g.fillPath(play);
        }
    }
};

void tick(t_toolbartransport *x)
{
    qelem_set(x->repaintQueue);
    if (!x->transport || !itm_getstate(x->transport))
        return;
    const double t = itm_getticks(x->transport);
    double b = 0;
    itm_barbeatunitstoticks(x->transport, 0, 1, 0, &b, 0);
    if (b <= 0)
        return;
    /* rounded up: a truncated delay ticks just before the beat at a logical
     * time that never reaches it, and re-arms at 0 on every poll */
    const double remaining = (std::floor(t / b) + 1) * b - t;
    clock_delay(x->beatClock, (long)std::ceil(itm_tickstoms(x->transport, remaining)));
}

void qfn(t_toolbartransport *x) { toolbaritem_repaint(&x->head); }

void *tt_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbartransport *)toolbaritem_alloc(s_class, argc, argv);
    if (!x)
        return nullptr;
    x->transport = nullptr;
    x->beatClock = clock_new(x, (method)tick);
    x->repaintQueue = qelem_new(x, (method)qfn);
    object *view = x->head.host->getActivePatcherview();
    void *patcher = view ? patcherview_get_patcher(view) : nullptr;
    if (patcher && (x->transport = itm_getfromarg(patcher, gensym("")))) {
        itm_reference(x->transport);
        object_attach_byptr_register(x, x->transport, VEK_SYM("nobox"));
    }
    return x;
}

void tt_free(t_toolbartransport *x)
{
    clock_free(x->beatClock);
    qelem_free(x->repaintQueue);
    if (x->transport) {
        object_detach_byptr(x, x->transport);
        itm_dereference(x->transport);
    }
}

void tt_createcomponent(t_toolbartransport *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarTransportComponent>(&x->head, out);
    if (x->transport && itm_getstate(x->transport))
        clock_delay(x->beatClock, 0);
}

void tt_notify(t_toolbartransport *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender == x->transport && msg == gensym("start"))
        clock_delay(x->beatClock, 0);
}

void tt_getstate(t_toolbartransport *x, long *out) { *out = x->transport ? (long)itm_getstate(x->transport) : 0; }

void tt_getnum(t_toolbartransport *x, long *out)
{
    t_atom_long num = 0, den = 0;
    if (x->transport)
        itm_gettimesignature(x->transport, &num, &den);
    *out = (long)num;
}

void tt_getbeat(t_toolbartransport *x, long *out)
{
    t_atom_long bar = 0, beat = 1;
    double units = 0;
    if (x->transport)
        itm_tickstobarbeatunits(x->transport, itm_getticks(x->transport), &bar, &beat, &units, 1);
    *out = (long)beat;
}

void tt_setstate(t_toolbartransport *x, t_ptr_int on)
{
    if (!x->transport)
        return;
    if (on)
        itm_resume(x->transport);
    else
        itm_pause(x->transport);
}

} // namespace

void toolbartransport_initclass(void)
{
    if (s_class)
        return;
    s_class = toolbaritem_class("toolbartransport", (method)tt_new, (method)tt_free, sizeof(t_toolbartransport),
                                {{"createcomponent", (method)tt_createcomponent},
                                 {"notify", (method)tt_notify},
                                 {"getstate", (method)tt_getstate},
                                 {"getnum", (method)tt_getnum},
                                 {"getbeat", (method)tt_getbeat},
                                 {"setstate", (method)tt_setstate}});
}
