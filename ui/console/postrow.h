/* Console rows: one posted line with what it is about, made on the posting
 * thread and owned by the post queue, then by the console model's store.
 *
 * A row's referent may outlive its object: the referent set holds exactly
 * the objects the console is attached to and that are still alive, so every
 * reader asks postrow_referent (which consults the set) instead of reading
 * the field. */
#ifndef VEK_UI_CONSOLE_POSTROW_H
#define VEK_UI_CONSOLE_POSTROW_H
#include "kernel/vek.h"

/* Joining flags of a post. */
enum {
    POSTROW_FINISH = 1,   /* append to the open row of the same referent, then close it */
    POSTROW_CONTINUE = 2, /* open a row or append to the open one */
    POSTROW_SHOW = 4,     /* add the open row to the store now, leave it open */
    POSTROW_SAMEOBJECT = 8, /* an open row of another referent is closed first */
    POSTROW_VALUE = 16    /* posted by the string, array and dictionary posters */
};

struct Postrow {
    object *referent;      /* read through postrow_referent */
    symbol *classname;     /* the name shown before the text; empty without an object */
    object *device;        /* the "##plugdevice##" object of the referent's patcher */
    symbol *devicename;
    char *text;            /* owned, without trailing CR and LF */
    object *loop;
    unsigned char type;    /* 0 post, 1 error, 2 warning, 3 bug; others shown as posts */
    unsigned char flags;
    unsigned char instore; /* added to the store while still open */
    t_atom_long badge;     /* a watchpoint number, 0 for none */
    double time;           /* scheduler time when made, milliseconds */
    symbol *referentclass; /* class of the post reference, null without a referent */
};

/* A new row; trims the caller's text in place. The console model
 * (attach) is attached to the object so that its freeing is heard. */
Postrow *postrow_new(object *attach, object *obj, long type, long flags, char *text, long badge, object *loop);
void postrow_free(Postrow *row);
/* into's text becomes "into from" (just from's when into's is empty). */
void postrow_appendtext(Postrow *into, const Postrow *from);
/* The row's referent while it is alive, else null. */
object *postrow_referent(const Postrow *row);

/* Overwrites trailing CR and LF characters with zero bytes. */
void postrow_trim(char *text);

/* The referent set: objects the console attached to and that live. */
bool vekwindow_referent_present(object *o);
void vekwindow_referent_remove(object *o);
/* Detaches the client from every referent and empties the set (the model's end). */
void vekwindow_referent_detachall(object *client);

VEK_BEGIN_C
/* The patcher that holds an object (also through its box), or null. */
VEK_API void *object_patcher(void *obj);
/* The object that stands for obj in the console: its "postreference"
 * answer when it has one, else obj. */
VEK_API void *vekwindow_getpostreference(void *obj);
VEK_END_C
#endif
