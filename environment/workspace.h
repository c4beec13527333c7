/* Workspace entries: what a top-level patcher needs to be brought back
 * after a crash (its file or template, project, first view, recovery log
 * and saved undo serial, and those of its subpatchers by box path), and the
 * restore that reloads it and replays its log.
 *
 * Entries are outside input: a log is named only by a bare file name in
 * the log folder, and files are only loaded, through the loader. */
#ifndef VEK_ENVIRONMENT_WORKSPACE_H
#define VEK_ENVIRONMENT_WORKSPACE_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Start-up step before the patcher class is made: its workspace messages
 * "getvekworkspacedata" (patcher, dictionary) and "restorefromvekworkspace"
 * (dictionary, flag). */
VEK_API void workspace_register(void);

/* Describes a top-level patcher into d; 0, or -1 when it is not described. */
VEK_API long jpatcher_getvekworkspacedata(void *patcher, _dictionary *d);
/* flag 0: deletes the logs the entry names; else restores it. The patcher
 * made, or null (the failure posted). */
VEK_API void *jpatcher_restorefromvekworkspace(_dictionary *d, long flag);
VEK_API void jpatcher_cleanupoldworkspace(_dictionary *d);
/* 1 while a restore runs (its depth is above 0), else 0; views show no
 * fades then. A non-zero argument raises the depth, zero lowers it. */
VEK_API long vekworkspace_inside_restore(void);
VEK_API void vekworkspace_set_inside_restore(long on);

/* The entries kept between runs: "workspace.json" in the recovery logs'
 * folder, replaced whole (written beside and renamed over) with the entries
 * of the open top-level patchers that have a recovery log, and deleted when
 * none has. A patcher's "notifyvekworkspacechange" rewrites it on the next
 * main-thread pass. */
VEK_API long workspace_save(void);
/* After a crash: restores every kept entry (restore non-zero) or only
 * deletes the logs they name, then deletes the file. The patchers made. */
VEK_API long workspace_recover(long restore);
/* Start-up step: when entries were kept (the last run did not quit
 * normally), "crashrecovery" decides: "Always" restores them, "Never" only
 * deletes their logs, "Ask" asks first; a question closed unanswered keeps
 * them for the next start. The patchers made. */
VEK_API long workspace_startup(void);
/* Quit step, once the windows have closed: the kept entries written again
 * without the patchers that quit (the file goes when none is left). */
VEK_API void workspace_shutdown(void);
VEK_END_C
#endif
