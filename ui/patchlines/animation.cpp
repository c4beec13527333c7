/* Cord animations, run as tasks of the patcher's animator: a connection
 * completed during a user-interface event wiggles for "wiggletime"
 * milliseconds (its loose end first travels to the port when it was more
 * than 10 pixels away), and an abandoned cord draws its loose end back to
 * the previous corner or its fixed end before it is freed. Each "animate"
 * call stores the progress and reports the cord changed, so its views
 * paint it again; the path follows the record (cordpath.cpp). */
#include "ui/patchlines/patchlines_internal.h"
#include "environment/preferences.h"
#include "kernel/eventcontext.h"
#include "kernel/vek.h"
#include "patcher/controller/jpatcheranimator.h"

namespace {

/* A fresh record for a task of ms milliseconds (the cord's running tasks
 * cancelled); null without an animator. */
jpatchline_animation *fresh_record(_jpatchline *x, double ms)
{
    _jpatcheranimator *a = jpatcheranimator_get(cord_patcher(x));
    jpatchline_view *v = a ? jpatchline_get_view(x) : nullptr;
    if (!v)
        return nullptr;
    jpatcheranimator_canceltasks(a, x);
    sysmem_freeptr(v->animation);
    auto *r = (jpatchline_animation *)sysmem_newptrclear(sizeof(jpatchline_animation));
    v->animation = r;
    jpatcheranimator_addtask(a, x, r, ms);
    return r;
}

bool point(_jpatchline *x, bool start, _pt *p)
{
    return (start ? jpatchline_getstartpoint(x, &p->x, &p->y) : jpatchline_getendpoint(x, &p->x, &p->y)) ==
           VEK_ERR_NONE;
}

} // namespace

void jpatchline_cancelanimations(_jpatchline *x)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    if (!v || !v->animation)
        return;
    jpatcheranimator_canceltasks(jpatcheranimator_find(cord_patcher(x)), x);
    sysmem_freeptr(v->animation);
    v->animation = nullptr;
}

long jpatchline_completeconnection_animated(_jpatchline *x, _jbox *box, long n, long wiggle_ms)
{
    const bool source = box && !jpatchline_get_box1(x);
    _pt from = {0, 0};
    const bool known = box && point(x, source, &from);
    const long err = jpatchline_completeconnection(x, box, n);
    if (err != 0)
        return err;
    if (wiggle_ms <= 0) {
        jpatchline_cancelanimations(x);
        return err;
    }
    if (jpatchline_animation *r = fresh_record(x, (double)wiggle_ms)) {
        _pt to = from;
        (source ? r->animatestart : r->animateend) = box ? 1 : 0;
        if (known)
            point(x, source, &to);
        r->fromx = from.x, r->fromy = from.y;
        const double dx = to.x - from.x, dy = to.y - from.y;
        r->split = known && dx * dx + dy * dy > 100 ? 0.25 : 0;
    }
    return err;
}

long jpatchline_completeconnection_ui(_jpatchline *x, _jbox *box, long n)
{
    const eventcontext *ec = eventcontext_get();
    const long wiggle = ec && ec->kind == EVENTCONTEXT_UI ? (long)preferences_getlong("wiggletime") : 0;
    return jpatchline_completeconnection_animated(x, box, n, wiggle);
}

void jpatchline_free_animated(_jpatchline *x, long ms)
{
    jpatchline_animation *r = ms > 0 ? fresh_record(x, (double)ms) : nullptr;
    if (!r) {
        object_free(x);
        return;
    }
    _pt from = {0, 0};
    const bool fromOutlet = jpatchline_get_box1(x) != nullptr;
    point(x, !fromOutlet, &from);
    r->fromx = from.x, r->fromy = from.y;
    object_method(x, VEK_SYM("removesegment"), (void *)(t_ptr_int)(fromOutlet ? -1 : 0));
    r->animatestart = fromOutlet ? 0 : 1;
    r->animateend = fromOutlet ? 1 : 0;
    r->split = 1;
    r->retract = 1;
}

void jpatchline_animate(_jpatchline *x, void *record, long done, double progress)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    auto *r = (jpatchline_animation *)record;
    if (!v || !r || v->animation != r)
        return;
    r->progress = progress;
    if (done) {
        const bool retract = r->retract != 0;
        sysmem_freeptr(r);
        v->animation = nullptr;
        if (retract) {
            object_free(x);
            return;
        }
    }
    jpatchline_notifychanged(x);
}
