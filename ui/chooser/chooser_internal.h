/* The chooser's record and the calls its files share. */
#ifndef VEK_UI_CHOOSER_CHOOSER_INTERNAL_H
#define VEK_UI_CHOOSER_CHOOSER_INTERNAL_H

#include "graphics/jgraphics.h"
#include "kernel/files/fileformat.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"
#include "ui/dataview/jdataview.h"

#include <mutex>
#include <string>
#include <vector>

struct ChooserItem {
    std::string text;
    t_uint32 path; /* the folder it was found in; 0 for none */
};

enum { CHOOSER_OUT_INDEX, CHOOSER_OUT_ITEM, CHOOSER_OUT_DINDEX, CHOOSER_OUT_DITEM, CHOOSER_OUT_PREVIEW, CHOOSER_OUT_DUMP };

struct t_chooser {
    _jbox box;
    _jrgba bgcolor, stripecolor, textcolor, selectioncolor;
    char useselectioncolor;
    void *outlets[6];
    t_jdataview *dataview;
    std::vector<ChooserItem> *items; /* guarded by lock */
    std::mutex *lock;
    long margin, effmargin, headerheight;
    symbol *headerlabel;
    char enabledrag, suppress, autopopulate, showdotfiles, factorycontent, preview, multiselect, selectedclick,
        keynavigate, ready;
    long current;
    symbol *prefix, *collection, *filekind, *filtertext;
    long prefix_mode, depth;
    short prefixpath;
    t_filetypelist *types;
    /* preview */
    char playstate, playertype;
    double progress, rowheight;
    long previewrow;
    object *player;
    _clock *clock;
    qelem *poll;
    symbol *loadsel;
    double lastreport;
};

/* Queues the rebuild of the view's rows on the main thread. */
void chooser_rebuild(t_chooser *x);
/* Queues a redraw of the rows on the main thread. */
void chooser_redraw(t_chooser *x);
/* An item's full path name in a folder, or its text when there is none. */
std::string chooser_pathname(short folder, const std::string &text);

/* Declares a saved attribute with its category, label and style ("" for none). */
void chooser_attr(vekclass *c, const char *name, const char *type, size_t offset, method setter, const char *category,
                  const char *label, const char *style, method getter = nullptr);

/* Population (chooser_populate.cpp): runs it when autopopulate is on. */
void chooser_populate(t_chooser *x);
void chooser_populate_attrs(vekclass *c);

/* Preview (chooser_preview.cpp). */
void chooser_preview_methods(vekclass *c);
void chooser_preview_new(t_chooser *x);
void chooser_preview_free(t_chooser *x);
/* The play button of a row painted at x0, h high. */
void chooser_paint_playbutton(t_chooser *x, t_jgraphics *g, double x0, double h, bool current);
/* A click at (cx, cy) on the row (1-based) tested against its play button. */
void chooser_playbutton_click(t_chooser *x, long row, double cx, double cy);
/* "notify" from the linked player: whether it was the player's. */
bool chooser_preview_notify(t_chooser *x, symbol *msg, void *sender);

#endif
