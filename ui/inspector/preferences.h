/* The inspector's preferences: the window's place, the last tab, and
 * whether the attribute names, the column header and (with nothing
 * selected) the patcher show. */
#pragma once

namespace inspector {

extern double s_rect[4];
extern long s_lasttab, s_showattrs, s_showheader;
/* New controllers start so. */
extern char s_showpatcher;

/* Defines the preferences (once, when there are preferences). */
void define_prefs();
/* The column-header preference. */
long pref_showheader();
void set_pref_showheader(long on);

} // namespace inspector
