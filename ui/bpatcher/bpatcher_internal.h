/* The bpatcher's record and the calls its files share. */
#ifndef VEK_UI_BPATCHER_BPATCHER_INTERNAL_H
#define VEK_UI_BPATCHER_BPATCHER_INTERNAL_H
#include "ui/bpatcher/bpatcher.h"
#include "patcher/jbox.h"

#include <map>

namespace juce {
class Component;
}
/* The views made for the parent's views: parent view -> the holder of the
 * view made for it (null while nothing is held). */
struct bpatcher_views {
    std::map<object *, juce::Component *> holders;
};

struct t_bpatcher {
    _jbox box;
    symbol *name;         /* the file as found, "<none>" for none */
    _jpatcher *patcher;   /* the held patcher */
    long argc;
    atom argv[BPATCHER_MAX_ARGS];
    void *savedBP;
    long ready;           /* 0 while the creation attributes are applied */
    double bgcolor[4];
    short classset;       /* the held patcher came from a file and was told "setclass" */
    short path;           /* the file's folder */
    char embed;
    char loaded;
    t_fourcc filetype;
    _jpatcher *source;    /* the file's patcher when "extract" took an inner one out of it */
    char extract;
    char bound;           /* "#BP" names this box until the old text form pops it */
    /* the box-view settings */
    char viewvisibility, border, clickthrough, lockeddragscroll;
    double offset[2];
    _dictionary *content; /* the last "patcherdictionary" answered */
    bpatcher_views *views;
};

void bpatcher_setpatcher(t_bpatcher *x, void *p);
void bpatcher_doreplace(t_bpatcher *x, symbol *name, bool undo);
void bpatcher_fromdictionary(t_bpatcher *x, _dictionary *d);
/* The views of the held patcher in every view of the parent: all freed
 * before the content changes, made again after. */
void bpatcher_freecontainedviews(t_bpatcher *x);
void bpatcher_rebuildcontainedviews(t_bpatcher *x);
/* Every view of the held patcher placed again at the box's "offset". */
void bpatcher_scrollcontainedviews(t_bpatcher *x);
bool bpatcher_named(symbol *s);
/* A new window view of the patcher. */
void bpatcher_openwindow(_jpatcher *patcher);
/* The box record wrapped as the clipboard's {"boxes": [{"box": ...}]}. */
_dictionary *bpatcher_wrapbox(_dictionary *box);
void bpatcher_view_messages(vekclass *c);
void bpatcher_menu_messages(vekclass *c);
void bpatcher_transform_messages(vekclass *c);
#endif
