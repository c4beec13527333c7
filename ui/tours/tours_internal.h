/* What the tour's guide and its stop-side objects share. Main thread only. */
#ifndef VEK_UI_TOURS_TOURS_INTERNAL_H
#define VEK_UI_TOURS_TOURS_INTERNAL_H
#include "ui/tours/tours.h"
#include "patcher/jpatcher.h"

#include <set>
#include <unordered_map>
#include <vector>

struct TourStop {
    symbol *id;
    symbol *patcher;
    long locked;
    long transparent;
    long lockedit;
    symbol *subpatcher;
};

struct t_tourguide {
    object ob;
    symbol *name;
    std::vector<TourStop> *stops;
    std::unordered_map<symbol *, size_t> *stopsById;
    std::set<symbol *> *maskedCommands; /* null: no masks collected */
    std::set<symbol *> *buttonCommands;
    long current;
    long width, height;
    symbol *title;
    long locked;
    _jpatcher *tourPatcher;
    object *tourView;
    object *stopView;
    _jpatcher *stopPatcher;
    double stopOffsetX, stopOffsetY;
    std::vector<_rect> *maskRects;
    std::vector<object *> *maskBoxes;
    object *holder;
    char freeing;
    long direction;
    long previous;
    _jrgba overlayColor, bgColor;
    std::vector<object *> *listeners;
    object *loadedPatcher;
};

/* The guide bound to "__tourguide__" while a stop loads, else null. */
t_tourguide *tourguide_loading(void);
/* The guide stored in a patcher's object store, else null. */
t_tourguide *tourguide_ofpatcher(void *patcher);
bool tourguide_freeing(t_tourguide *g);
/* The rectangles of the masks over toolbar items, from where the items are now. */
void tourguide_updatemasks(t_tourguide *g);
void tourguide_addlistener(t_tourguide *g, object *listener);
void tourguide_removelistener(t_tourguide *g, object *listener);
/* Whether a file name may be read from the tours folder: one plain name. */
bool tour_plainname(const char *name);

void tourholder_initclass(void);
void tourholder_updaterect(object *holder);
void tourboxes_initclass(void);
/* Of a tourmask box: its command, its "toolbarmousedown". */
symbol *tourmask_command(object *mask);
void tourmask_toolbarmousedown(object *mask, object *view, _pt pt, long modifiers);
symbol *tourbutton_identifier(object *button);

#endif
