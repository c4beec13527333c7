/* The save-snippet client (see the header). The view saves a named
 * snippet ("savesnippetwithname", 0 when saved); this system keeps no
 * snippets, so a save request leaves the snippet id at -1, "editclicked"
 * has nothing to show, and the bar says the snippet was not saved. */
#include "ui/widgets/favoritesave.h"
#include "patcher/jbox.h"
#include "ui/menus/jmenu.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

namespace {

// The object header comes first, so one pointer serves as both t_favoritesave and object, which
// the casts below rely on. view and atoms are borrowed: nothing here frees them, so the atoms must
// stay valid for as long as "gettext" may be sent.
struct t_favoritesave {
    object ob;
    object *view;
    symbol *command;
    long count;
    atom *atoms;
    long snippetId;
    char saved;
};

vekclass *s_class = nullptr;
// Printed with at least three digits: 1 gives "001", 1000 gives "1000".
long s_favoritesave_snipserial = 1;
long long s_favoritesave_disappeartime = 0;
char s_text[256]; /* the proposed name, valid until the next "gettext" */

/* The class naming the default: the object inside a box, else the object. */
const char *default_classname(t_favoritesave *x)
{
    object *o = x->count > 0 && x->atoms ? (object *)atom_getobj(x->atoms) : nullptr;
    if (!object_valid(o))
        return "";
    // A "newobj" box only wraps the object typed into it, so the inner object's class is the more
    // telling name. With no valid inner object the name stays "newobj".
    if (object_classname(o) == gensym("newobj"))
        if (object *inner = (object *)jbox_getobject((_jbox *)o); object_valid(inner))
            o = inner;
    return object_classname(o)->name;
}

long favoritesave_gettext(t_favoritesave *x, const char **text)
{
    std::snprintf(s_text, sizeof s_text, "snippet-%s%.3ld", default_classname(x), s_favoritesave_snipserial);
    size_t n = std::strlen(s_text);
    // A length of 255 also fits a text that was not cut at all; the steps below then find its last
    // character complete and leave it alone.
    if (n == sizeof s_text - 1) { /* cut to fit: drop a character the cut left incomplete */
        size_t lead = n;
        // Steps back over UTF-8 continuation bytes, so that lead - 1 indexes the last character's
        // first byte. If the text ends in E2 80, lead stops at 254 and c is E2, which wants 3
        // bytes; only 255 - 253 = 2 are there, so the text ends at 253.
        while (lead > 0 && ((unsigned char)s_text[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const unsigned char c = (unsigned char)s_text[lead - 1];
            const size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (n - (lead - 1) < want)
                s_text[n = lead - 1] = 0;
        }
    }
    if (text)
        *text = s_text;
    return (long)n;
}

void favoritesave_getcmd(t_favoritesave *x, symbol **out)
{
    if (out)
        *out = x->command;
}

void favoritesave_getcount(t_favoritesave *x, long *out)
{
    if (out)
        *out = x->count;
}

void favoritesave_nothing(t_favoritesave *) {}

void favoritesave_savebynamereturnkey(t_favoritesave *x, const char *name)
{
    // Raised before the view is asked, so a failed save uses up its number too.
    ++s_favoritesave_snipserial;
    // A view that is gone or lacks the method counts as not saved; without these tests its missing
    // answer could pass for the 0 that means success.
    x->saved = object_valid(x->view) && zgetfn(x->view, gensym("savesnippetwithname")) &&
               (t_ptr_int)object_method(x->view, gensym("savesnippetwithname"), name) == 0;
}

void favoritesave_cleanup(t_favoritesave *x)
{
    jmenu_command_setstate(x->command, 0);
    if (object_valid(x->view))
        object_method(x->view, gensym("commandupdate"));
    // Must come last, as the command and the view are read from x above. The bar's pointer to this
    // client is dead afterwards.
    object_free(x);
}

void *favoritesave_successstring(t_favoritesave *x)
{
    return (void *)str_tr(x->saved ? "Snippet Saved!" : "Snippet not saved");
}

void *favoritesave_descriptionstring(t_favoritesave *) { return (void *)str_tr("Save Snippet"); }

// The time is compared with juce::Time::currentTimeMillis, so it must be on that clock. It is kept
// outside the client because it has to outlast it.
void favoritesave_disappeartime(t_favoritesave *, t_atom_long ms) { s_favoritesave_disappeartime = (long long)ms; }

void favoritesave_free(t_favoritesave *) {}

} // namespace

void favoritesave_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("favoritesave", nullptr, (method)favoritesave_free, sizeof(t_favoritesave), nullptr, 0L);
    const std::pair<method, const char *> cant[] = {
        {(method)favoritesave_nothing, "notify"},
        {(method)favoritesave_gettext, "gettext"},
        {(method)favoritesave_getcmd, "getcmd"},
        {(method)favoritesave_getcount, "getcount"},
        {(method)favoritesave_nothing, "editclicked"},
        {(method)favoritesave_nothing, "savebynamefocuslost"},
        {(method)favoritesave_savebynamereturnkey, "savebynamereturnkey"},
        {(method)favoritesave_cleanup, "cleanup"},
        {(method)favoritesave_successstring, "savebynamesuccessstring"},
        {(method)favoritesave_descriptionstring, "savebynamedescriptionstring"},
        {(method)favoritesave_disappeartime, "disappeartime"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_register(gensym("nobox"), c);
    s_class = c;
}

object *favoritesave_new(object *view, SaveByNameHost *frame, symbol *command, long count, atom *atoms)
{
    // With a disappearance at 10,000, a request at 10,999 is refused and one at 11,000 goes
    // through. The result is also null until favoritesave_initclass has run.
    if (!s_class || juce::Time::currentTimeMillis() - s_favoritesave_disappeartime < 1000)
        return nullptr;
    auto *x = (t_favoritesave *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->view = view;
    x->command = command ? command : gensym("");
    x->count = count;
    x->atoms = atoms;
    x->snippetId = -1;
    // Comes after all fields are set, because the frame may query the client during this call.
    // Without a frame the client is still made and returned, but no bar shows.
    if (frame)
        frame->showSaveByName((object *)x);
    return (object *)x;
}
