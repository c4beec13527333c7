/* The snapshots of one object, shown and worked in a sidebar and from
 * toolbars: the sidebar "snapshotwindow" (nobox) with its list box
 * "snapshotlistview" (box), the toolbar control "toolbarautosavesnapshot"
 * and the box "toolbarsnapshotmenu". They ask the snapshot object and its
 * patcher controller by message and change nothing themselves. Main
 * thread only. */
#ifndef VEK_UI_SNAPSHOTS_SNAPSHOTS_H
#define VEK_UI_SNAPSHOTS_SNAPSHOTS_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* "snapshotwindow" and "snapshotlistview", once. */
VEK_API void snapshotwindow_initclass(void);
VEK_API void toolbarautosavesnapshot_initclass(void);
VEK_API void toolbarsnapshotmenu_initclass(void);
/* At most this many snapshots are listed in the toolbar menu. */
enum { SNAPSHOTMENU_MAX = 10000, SNAPSHOTMENU_NEW = -99 };
VEK_END_C
#endif
