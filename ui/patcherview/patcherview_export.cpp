/* Pictures of a view's canvas: an area at a chosen zoom, one box at four
 * times its size, and the PNG export of the whole patcher (also as the vek
 * object's "exportimage"). Every picture leaves the view's zoom factor and
 * scroll position as they were. The resolution gives the zoom as its
 * whole number of 72-dpi steps (72 and 96 render at 1, 150 at 2, 300 at 4)
 * and is recorded in the file. An export without an area shows the span of
 * the selected boxes, or of all boxes when none is selected, never the
 * empty canvas around them. */
#include "ui/patcherview/patcherview_internal.h"
#include "kernel/extensions.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "environment/filedialogs.h"
#include "environment/preferences.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/files/path.h"

#include <cstring>

namespace {

// Renders views to image surfaces and writes them as PNG files. Whole-canvas pictures all end in
// patcherview_dogetimage_ex, which sets the zoomfactor attribute, takes the snapshot and puts the
// old factor back; getboximage follows the same pattern for one box. An export message is parsed
// into file, resolution and area, then patcherview_doexportimage gets a surface from
// patcherview_getexportimagesurface_ex, settles the file name, writes and destroys the surface. A
// null surface means there is no picture, and callers stop there.
void vek_exportimage_msg(object *, symbol *, long argc, atom *argv);

t_jsurface *surface_of(const juce::Image &image)
{
    return image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
}

void *getimage(t_patcherview *x, _rect *rect) { return patcherview_dogetimage_ex(x, rect, 1.0, 0, 0); }

void *getzoomedimage(t_patcherview *x, _rect *rect, double *zoom)
{
    // A null zoom pointer means zoom 1, the same picture as getimage.
    return patcherview_dogetimage_ex(x, rect, zoom ? *zoom : 1.0, 0, 0);
}

/* The box at zoom 4, without its selection outline. */
void *getboximage(t_patcherview *x, object *box, _rect *rect)
{
    PatcherComponent *canvas = x->v_component;
    if (!canvas || !rect)
        return nullptr;
    const juce::Point<int> position = canvas->getViewport().getPosition();
    const double zoom = canvas->getZoomFactor();
    object_attr_setfloat(x, VEK_SYM("zoomfactor"), 4.0);
    juce::Image image;
    // For a box without a component here the image stays invalid, so the result is null, but zoom
    // and scroll position are still put back below.
    if (BoxComponent *c = canvas->getBoxComponent(box)) {
        const int m = c->getMarginForScreen();
        const std::vector<BoxComponent *> selection = canvas->getSelectedBoxes();
        canvas->deselectAll();
        // Only the size of rect counts, its x and y are ignored: a 30 by 20 box gives 120 by 80
        // pixels, starting m pixels inside the component to skip its margin.
        image = c->createComponentSnapshot({m, m, vek_round(4 * rect->width), vek_round(4 * rect->height)}, false, 1.0f);
        canvas->setSelectedBoxes(selection);
    }
    // The zoom goes back before the scroll position, because the position is a pixel offset
    // measured at the old zoom.
    object_attr_setfloat(x, VEK_SYM("zoomfactor"), zoom);
    canvas->getViewport().setPosition(position);
    return surface_of(image);
}

long export_dpi(long dpi) { return dpi > 0 ? dpi : (long)preferences_getlong("export_dpi"); }

/* "exportimage" of the vek object: patcher name, file name, resolution, x y width height. */
void vek_exportimage_msg(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) {
        error("exportimage: missing arguments");
        return;
    }
    symbol *name = atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    object *patcher = name ? (object *)name->thing : nullptr;
    if (!patcher || !object_valid(patcher) || !jpatcher_is_patcher(patcher)) {
        error("exportimage: no patcher associated with %s", name ? name->name : "(null)");
        return;
    }
    void *view = jpatcher_get_firstview((_jpatcher *)patcher);
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return;
    }
    // The optional arguments are told apart by type and i moves on only when one matches. With
    // "150 0 0 200 100" after the patcher name, 150 is the resolution and the rest the area. An
    // integer in this place is taken as the resolution, so an integer area needs one before it; 0
    // selects the preference.
    long i = 1;
    symbol *file = nullptr;
    long dpi = 0;
    _rect area = {0, 0, 0, 0};
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        file = atom_getsym(argv + i++);
    if (i < argc && atom_gettype(argv + i) == ATOM_LONG)
        dpi = (long)atom_getlong(argv + i++);
    // With fewer than four atoms left the area stays all zero, which later means the span of the
    // boxes.
    if (i + 4 <= argc)
        area = {atom_getfloat(argv + i), atom_getfloat(argv + i + 1), atom_getfloat(argv + i + 2), atom_getfloat(argv + i + 3)};
    patcherview_doexportimage(view, file, dpi, area);
}

} // namespace

void patcherview_export_messages(vekclass *c)
{
    class_addmethod(c, (method)getimage, "getimage", ATOM_CANT, 0);
    class_addmethod(c, (method)getzoomedimage, "getzoomedimage", ATOM_CANT, 0);
    class_addmethod(c, (method)getboximage, "getboximage", ATOM_CANT, 0);
}

VEK_BEGIN_C

t_jsurface *patcherview_dogetimage_ex(void *view, _rect *rect, double zoom, char selectedonly, char nofade)
{
    auto *x = (t_patcherview *)view;
    if (!x || !x->v_component)
        return nullptr;
    PatcherComponent *canvas = x->v_component;
    const double before = canvas->getZoomFactor();
    object_attr_setfloat(x, VEK_SYM("zoomfactor"), zoom);
    const juce::Image image = canvas->createPatcherSnapshot(rect, selectedonly != 0, nofade != 0);
    object_attr_setfloat(x, VEK_SYM("zoomfactor"), before);
    return surface_of(image);
}

t_jsurface *patcherview_getexportimagesurface_ex(void *view, long dpi, long count, atom *boxes, char selectedonly,
                                                  char nofade, _rect area)
{
    auto *x = (t_patcherview *)view;
    if (!x || !x->v_component)
        return nullptr;
    dpi = export_dpi(dpi);
    if (area.width <= 0 || area.height <= 0) {
        PatcherComponent *canvas = x->v_component;
        // boxSpan measures the selection, so the given boxes are selected just long enough to be
        // measured, and the user's selection then returns.
        if (count > 0 && boxes) {
            const std::vector<BoxComponent *> selection = canvas->getSelectedBoxes();
            canvas->setSelectedBoxes({});
            canvas->addBoxesToSelection(count, boxes);
            canvas->boxSpan(area, true);
            canvas->setSelectedBoxes(selection);
            // By now the selection is the user's again, so drawing only selected boxes would pick
            // the wrong ones; the picture shows whatever lies in the span.
            selectedonly = 0;
        } else
            canvas->boxSpan(area, !canvas->getSelectedBoxes().empty());
    }
    // The division drops the remainder: 220 gives 3, while 60 gives 0 and is raised to 1.
    const double zoom = std::max(1L, dpi / 72);
    return patcherview_dogetimage_ex(x, &area, zoom, selectedonly, nofade);
}

void patcherview_doexportimage(void *view, symbol *name, long dpi, _rect area)
{
    auto *x = (t_patcherview *)view;
    if (!x)
        return;
    // Settled here because the PNG writer needs the same number; the second export_dpi call leaves
    // a positive value unchanged.
    dpi = export_dpi(dpi);
    if (!jpatcher_get_firstobject(x->v_patcher)) {
        post("export image: nothing to do since patcher is empty");
        return;
    }
    t_jsurface *surface = patcherview_getexportimagesurface_ex(x, dpi, 0, nullptr, 0, 0, area);
    if (!surface)
        return;
    dialog_setkey(VEK_FOURCC('e', 'x', 'p', 'i'));
    char filename[VEK_PATH_MAX] = "";
    short path = 0;
    bool chosen = false;
    if (name && *name->name) {
        char copy[512];
        strncpy_zero(copy, name->name, sizeof copy);
        chosen = path_frompotentialpathname(copy, &path, filename) == 0;
        if (!chosen)
            error("export image: can't write %s", name->name);
    } else {
        symbol *pname = jpatcher_get_name(x->v_patcher);
        snprintf(filename, sizeof filename, "%s.png", pname && *pname->name ? pname->name : "Untitled");
        t_fourcc type = VEK_FOURCC('P', 'N', 'G', ' '), types[1] = {type};
        // A nonzero result from the dialog leaves chosen false, so nothing is written and no error
        // is posted.
        chosen = saveasdialog_extended(filename, &path, &type, types, 1) == 0;
    }
    if (chosen && jgraphics_image_surface_writepng(surface, filename, path, dpi) != VEK_ERR_NONE)
        error("export image: can't write %s", filename);
    // This function owns the surface, so it is destroyed whether the file was written, failed or
    // was never chosen.
    jgraphics_surface_destroy(surface);
}

VEK_END_C

void patcherview_export_register(void)
{
    // The message is added to the vek object's class, not the view's, which is why its first
    // argument has to name a patcher.
    class_extend(&vek_vek_extensions, "ui/patcherview: exportimage", [](vekclass *c) {
        class_addmethod(c, (method)on_main_thread<vek_exportimage_msg>, "exportimage", ATOM_GIMME, 0);
    });
}
