/* The console model "vekwindow": the one store of console rows in the
 * process, the post queue in front of it, and small index tables of what
 * the rows are about (classes, patchers, objects) for the console's search
 * rows. Clients attach to it and hear "add", "clear", "vekwindow_updated"
 * and "font".
 *
 * Posting threads reach only the queue, the counters and the referent set;
 * the store, the open row and every notification belong to the main thread,
 * which drains the queue in chunks from a qelem. */
#ifndef VEK_UI_CONSOLE_VEKWINDOW_H
#define VEK_UI_CONSOLE_VEKWINDOW_H
#include "ui/console/postqueue.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

struct vekwindow {
    object ob;
    std::vector<Postrow *> *store;
    Postqueue *queue;
    _sysqelem *sysqueue;       /* the drain in trace mode */
    qelem *drain;
    qelem *badge;
    std::atomic<char> overflow; /* a notice is pending */
    object *overflowposter;
    object *loop;               /* attribute "loop" */
    Postrow *open;              /* the row still open for joining */
    std::unordered_map<symbol *, long> *classcounts;
    std::unordered_map<object *, long> *patchers;
    std::unordered_map<object *, long> *objectcounts;
    std::atomic<long> errors;
    long seenstore;
    long seenerrors;
    std::atomic<long> warnings;
    long seenwarnings;
};

extern vekwindow *s_vekwindow_instance;
extern long s_vekwindow_queuesize;        /* preference "vekwindow_queuesize" */
extern long s_vekwindow_dequeuechunksize; /* preference "vekwindow_dequeuesize" */
enum { VEKWINDOW_MINQUEUESIZE = 10000, VEKWINDOW_MINDEQUEUESIZE = 128 };

/* Makes the class and the singleton once; later calls only add what a
 * first post before the kernel object existed could not (the preferences). */
void vekwindow_initclass();
/* A new model (the singleton or a list box's private one). */
vekwindow *vekwindow_new();
/* Frees the singleton. */
void vekwindow_shutdown();
/* The interface's classes, made once with the model's class (the list box,
 * the window controller, the search row live in a library of their own). */
void vekwindow_setuiclasses(void (*initclasses)(void));

void vekwindow_poststring(vekwindow *x, object *obj, long type, long flags, char *text);
void vekwindow_qfn(vekwindow *x);
void vekwindow_pvqfn(vekwindow *x);
/* Main thread: the one error that tells of lost posts. */
void vekwindow_notifyoverflow(vekwindow *x);
bool vekwindow_addrows(vekwindow *x, Postrow **rows, int n);
void vekwindow_add(vekwindow *x, Postrow *row);
void vekwindow_delete(vekwindow *x, const std::vector<Postrow *> &rows);
void vekwindow_clear(vekwindow *x);
/* Each row as "class: text\n" ("text\n" without a class name). */
std::string vekwindow_gettext(const std::vector<Postrow *> &rows);
/* Queues clearing the singleton for the main thread. */
void vekwindowcontroller_clearall();

/* The settings: -1 (and nothing changed) below the minimum. A new queue
 * size resizes the singleton's queue; rows still queued are dropped. */
t_vek_err vekwindow_setqueuesize(long size);
t_vek_err vekwindow_setdequeuesize(long size);
/* Defines the console's preferences on the kernel object (once). */
void vekwindow_defineprefs();

VEK_BEGIN_C
/* The entry of every console line, from any thread. */
VEK_API void object_poststring(object *obj, long type, long flags, char *text);
VEK_END_C
#endif
