/* The menu of dynamic colours: the named colours' labels under headers of
 * their categories, each with a small icon of its colour. Items are
 * numbered on from 1; each category's header takes the number after the
 * previous category's last item, so a number decodes back to its label
 * with the same categories. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "graphics/jgraphics.h"
#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <vector>

namespace {

// Builds a popup menu of colour labels and turns a chosen item number back into its label. Both
// directions take their lists from categories(), so they agree only when called with the same
// essentialonly value and an unchanged set of colours. Nothing is remembered between building the
// menu and decoding the choice.
struct category {
    symbol *name;
    std::vector<symbol *> labels;
};

// Categories without labels are left out here, so neither the menu nor the decoder counts a header
// for them.
std::vector<category> categories(long essentialonly)
{
    std::vector<category> out;
    _dictionary *d = jcolor_get_categorized_labels(essentialonly);
    if (!d)
        return out;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        object *sub = nullptr;
        // The sub-dictionary belongs to d and goes with it, while the key arrays are freed one by
        // one. The symbols copied into the result outlive both.
        if (dictionary_getdictionary(d, keys[i], &sub) != VEK_ERR_NONE || !sub)
            continue;
        category c{keys[i], {}};
        long k = 0;
        symbol **labels = nullptr;
        dictionary_getkeys_ordered((_dictionary *)sub, &k, &labels);
        c.labels.assign(labels, labels + k);
        sysmem_freeptr(labels);
        if (!c.labels.empty())
            out.push_back(c);
    }
    sysmem_freeptr(keys);
    object_free(d);
    return out;
}

} // namespace

// The caller owns the returned surface. A null colour gives a surface with nothing drawn on it.
t_jsurface *dynamiccolor_makecoloricon(const _jrgba *c)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 12, 12);
    if (!s || !c)
        return s;
    t_jgraphics *g = jgraphics_create(s);
    if (!g)
        return s;
    // A translucent colour is split along the diagonal: the upper left half shows it opaque, the
    // lower right half with its real alpha.
    if (c->alpha < 1) {
        _jrgba opaque = *c;
        opaque.alpha = 1;
        jgraphics_set_source_jrgba(g, &opaque);
        jgraphics_move_to(g, 0, 0);
        jgraphics_line_to(g, 12, 0);
        jgraphics_line_to(g, 0, 12);
        jgraphics_close_path(g);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, c);
        jgraphics_move_to(g, 12, 0);
        jgraphics_line_to(g, 12, 12);
        jgraphics_line_to(g, 0, 12);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    } else {
        jgraphics_set_source_jrgba(g, c);
        jgraphics_rectangle(g, 0, 0, 12, 12);
        jgraphics_fill(g);
    }
    jgraphics_destroy(g);
    return s;
}

t_jpopupmenu *dynamiccolor_getmenu(object *owner, symbol *current, long flags, long *checkeditem, long *found,
                                   long essentialonly)
{
    if (!owner)
        return nullptr;
    if (checkeditem)
        *checkeditem = -1;
    if (found)
        *found = 0;
    const std::vector<category> cats = categories(essentialonly);
    if (cats.empty())
        return nullptr;
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 1, 0, 12);
    // With categories of 3 and 2 labels the items are 1, 2, 3 and 5, 6; number 4 belongs to the
    // second header.
    long n = 0;
    for (const category &c : cats) {
        jpopupmenu_addheader(m, c.name->name);
        n++;
        for (size_t i = 0; i < c.labels.size(); i++) {
            symbol *id = dynamiccolor_humanname_to_colorname(c.labels[i]);
            // A label that has no colour name keeps this transparent black for its icon and can't
            // be checked.
            _jrgba rgba = {0, 0, 0, 0};
            if (id)
                dynamiccolor_rgba_from_colorname(&rgba, id);
            t_jsurface *icon = dynamiccolor_makecoloricon(&rgba);
            const bool checked = id && current && id == current;
            const long item = n + (long)i;
            // The flags are merged into the menu's item number only. checkeditem gets the plain
            // number, which is also what dynamiccolor_handlemenu decodes.
            jpopupmenu_additem(m, (int)(item | flags), c.labels[i]->name, nullptr, checked, 0, icon);
            if (icon)
                jgraphics_surface_destroy(icon);
            if (checked) {
                if (checkeditem)
                    *checkeditem = item;
                if (found)
                    *found = 1;
            }
        }
        n += (long)c.labels.size();
    }
    return m;
}

void dynamiccolor_handlemenu(object *, long item, symbol **label, long essentialonly)
{
    if (!label)
        return;
    *label = gensym("");
    if (item < 1)
        return;
    long c = 0;
    // With categories of 3 and 2 labels, item 5 is past the first, c becomes 4, and 5 - 4 = 1
    // picks the second category's first label. Item 4 gives 0 there, matches nothing and leaves
    // the empty label.
    for (const category &cat : categories(essentialonly)) {
        const long k = (long)cat.labels.size();
        if (item - c >= 1 && item - c <= k) {
            *label = cat.labels[(size_t)(item - c - 1)];
            return;
        }
        c += k + 1;
    }
}
