/* What the owners with an option switch and a details text share: the
 * switch's boxes in the browser's patcher and markup escaping. */
#include "browser/owners/owner_internal.h"
#include "browser/markup/markup.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"

#include <cstdarg>
#include <cstdio>

namespace unibrowser {

// A null text counts as empty. The escaper hands back its own buffer, which is copied into the
// string and freed here, so callers have nothing to release.
std::string categoryowner_escaped(const char *text)
{
    char *out = nullptr;
    markup_escapedtext_util(text ? text : "", &out);
    std::string s = out ? out : "";
    sysmem_freeptr(out);
    return s;
}

// Runs vsnprintf twice: the first pass writes nothing and returns the length, the second fills the
// string. For "(3)" n is 3, and the size 4 passed on includes the terminator. An empty result or a
// formatting error gives an empty string.
std::string categoryowner_format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The first pass uses up args, so the second needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0)
        std::vsnprintf(&s[0], (size_t)n + 1, fmt, again);
    va_end(again);
    return s;
}

void categoryowner_optionboxes(t_categoryowner *x, _jpatcher *patcher, const _rect *r, double dx, double dy,
                               double h, const char *label, long value)
{
    // Existing boxes are kept: a later call changes neither position nor label, only the value set
    // below.
    if (!x->radio && patcher && r) {
        x->radio = newobject_sprintf(
            patcher, "@vekclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f %.2f %.2f @bgcolor 0 0 0 0",
            r->x + dx, r->y + dy, 24., h);
        const std::string font = mayquote(systemfontname()); /* mayquote's buffer is shared */
        x->comment = newobject_sprintf(
            patcher, "@vekclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s @text %s",
            r->x + dx + 19, r->y + dy, 115., h, font.c_str(), mayquote(str_tr(label)));
        if (x->radio) {
            jcolor_linkcolor(jbox_get_object(x->radio), gensym("toolbar_enabled_off"), gensym("activecolor"));
            object_attach_byptr(x, jbox_get_object(x->radio));
        }
        if (x->comment)
            jcolor_linkcolor(jbox_get_object(x->comment), gensym("toolbar_enabled_off"), gensym("textcolor"));
        // The patcher may free the boxes before the owner goes, so categoryowner_freeoptionboxes
        // asks these watchers before it touches either pointer.
        x->watchers[0] = x->radio ? objectdeletionwatcher_new(x->radio) : nullptr;
        x->watchers[1] = x->comment ? objectdeletionwatcher_new(x->comment) : nullptr;
    }
    if (x->radio) {
        atom a;
        atom_setlong(&a, value);
        typedmess(jbox_get_object(x->radio), gensym("set"), 1, &a);
    }
}

void categoryowner_freeoptionboxes(t_categoryowner *x)
{
    _jbox **boxes[2] = {&x->radio, &x->comment};
    for (int i = 0; i < 2; i++) {
        _jbox *&box = *boxes[i];
        if (box && x->watchers[i] && !objectdeletionwatcher_wasobjectdeleted(x->watchers[i])) {
            // The owner was attached to the radio group alone, so only box 0 is detached, and this
            // must come before the box is deleted.
            if (i == 0)
                object_detach_byptr(x, jbox_get_object(box));
            if (auto *p = (_jpatcher *)jbox_get_patcher(box))
                jpatcher_deleteobj(p, box);
        }
        if (x->watchers[i])
            object_free(x->watchers[i]);
        // With both pointers cleared a second call does nothing, and categoryowner_optionboxes can
        // build new boxes.
        x->watchers[i] = nullptr;
        box = nullptr;
    }
}

long categoryowner_boxvalue(void *o)
{
    long ac = 0;
    atom *av = nullptr;
    long value = 0;
    if (o && object_getvalueof(o, &ac, &av) == VEK_ERR_NONE && ac > 0)
        value = (long)atom_getlong(av);
    // Freed only after the value has been read out of the array.
    sysmem_freeptr(av);
    return value;
}

} // namespace unibrowser
