/* Lessons: the lesson record (nobox class "lesson") read from a ".veklesson"
 * file (type 'vLsn'), the topics registry, the library of installed lessons
 * found in every "lessons" folder, lesson status from the activity calendar,
 * and the "headmaster", which announces every change of a lesson's status
 * with "lesson_status_changed" (data: the record, or null after a rescan).
 *
 * Showing a lesson (its work patcher and lesson window) belongs to the user
 * interface, which installs it with lesson_install_window (done by
 * lessonwindow_initclass, ui/lessons/lessonwindow.h); without it a lesson
 * opens nothing. Main thread only. */
#ifndef VEK_ENVIRONMENT_LESSONS_LESSONS_H
#define VEK_ENVIRONMENT_LESSONS_LESSONS_H
#include "kernel/vek.h"
#include "kernel/systime.h"

#define LESSON_FILETYPE VEK_FOURCC('v', 'L', 's', 'n')
#define LESSON_SUFFIX ".veklesson"
/* Bounds on what a lesson file may ask for. */
#define LESSON_MAXSTEPS 1000
#define LESSON_MAXTIME 86400000.0 /* ms: one day */
#define LESSON_MAXWIDTH 4096
/* Folders below a "lessons" folder the library scan descends at most. */
#define LESSON_MAXDEPTH 16

enum {
    LESSON_NOTSTARTED = 0,
    LESSON_STARTED = 1,
    LESSON_COMPLETED = 2,
    LESSON_INPROGRESS = 3,
    LESSON_NOTDOWNLOADED = 4,
    LESSON_DOWNLOADING = 5
};

typedef struct _lessonstep {
    double start, stop; /* ms; the last step's stop is -1 when unknown */
    char *description;  /* owned by the record */
    char *comment;
    long number;
    symbol *name; /* page lessons: a page in the web folder or an http(s) address */
} t_lessonstep;

typedef struct _lesson {
    object ob;
    long stepcount;
    long hasmovie;
    t_lessonstep *steps; /* null when there are none */
    char *description;
    long estimatedtime; /* minutes, 0 when not given */
    long level;         /* 0 intro, 1 intermediate, 2 advanced */
    long sequence;      /* -1: no place in the suggested order */
    symbol *filename;
    short path;
    symbol *coverimage; /* null for none */
    symbol *id;
    symbol *title, *startpatcher, *endpatcher, *movie;
    object *workpatcher; /* null while the lesson is not open */
    object *firstview;
    object *window; /* the lesson window, null while closed */
    symbol *html;
    short htmlpath; /* 0 until resolved */
    symbol *htmlintro;
    long minwidth, maxwidth;
    char remote, downloading, isnew;
    char *remoteurl, *coverurl;
    long size;
    _dictionary *dict; /* the dictionary read, owned */
} t_lesson;

/* What the user interface does for lessons; installed once. */
typedef struct _lesson_window_interface {
    /* shows the lesson: its work patcher and lesson window */
    void (*show)(t_lesson *lesson);
} t_lesson_window_interface;

VEK_BEGIN_C
/* Start-up step: the classes "lesson", "headmaster" and "lessonbrowserglobal",
 * the topics registry, the headmaster, the file type, the quit clean-up. */
VEK_API void lesson_initclass(void);
VEK_API void lesson_install_window(const t_lesson_window_interface *ui);
VEK_API t_lesson *lesson_new(void);
/* Reads a lesson file; shows it when show is set. Null, with
 * "lesson %s: can't open", when it cannot be read. */
VEK_API t_lesson *lesson_open(const char *filename, short path, long show);
VEK_API void lesson_show(t_lesson *lesson);
VEK_API void lesson_fromdictionary(t_lesson *lesson, _dictionary *d, long remote);
/* A time value of a dictionary entry in ms: a number, or "m:s:hundredths". */
VEK_API double lesson_gettime(_dictionary *d, symbol *key);
VEK_API double lesson_parsetime(const char *text);
VEK_API void lesson_addtopics(t_lesson *lesson, long count, atom *topics);
/* All topics, sorted; the caller frees the array (sysmem_freeptr). */
VEK_API void lesson_gettopics(long *count, symbol ***topics);
VEK_API long lesson_hastopic(t_lesson *lesson, symbol *topic);
/* Writes the status; 1 when it came from a dated calendar event (date filled). */
VEK_API long lesson_status(t_lesson *lesson, _datetime *date, long *status);
/* The translated status name ("" for an unknown status) and its colour. */
VEK_API const char *lesson_statusname(long status);
VEK_API void lesson_colorforstate(long status, _jrgba *colour);
VEK_API symbol *lesson_colornameforstate(long status);
VEK_API object *lesson_getheadmaster(void);
/* The full path name of the lesson file ("" when it has none). */
VEK_API const char *lesson_pathname(t_lesson *lesson, char *out, long size);
/* The kernel object's "openlesson" (one file name on the search path). */
VEK_API long vek_openlesson(object *vek, symbol *s, long argc, atom *argv);

/* The library: lessons of the application's and every enabled package's
 * "lessons" folder, sorted (sequence -1 first by title, then by sequence). */
VEK_API void lessonbrowser_findlessons(void);
/* Adds the lessons of a folder and the folders below it to the library:
 * each real folder once, at most LESSON_MAXDEPTH deep; a folder loop or a
 * deeper folder is named in an error and not scanned. */
VEK_API void lesson_checkfolder(short path);
/* Scans when the library was never built (or found nothing). */
VEK_API void lessonbrowser_ensure(void);
VEK_API long lessonbrowser_count(void);
VEK_API t_lesson *lessonbrowser_nth(long index); /* null past the end */
/* The cover image surface of a library lesson (t_jsurface *), or null. */
VEK_API void *lessonbrowser_getimage(t_lesson *lesson);
VEK_API long lessonbrowser_sort(t_lesson *a, t_lesson *b);
/* Defers one rescan; lessons displays then hear "lesson_status_changed". */
VEK_API void lessonbrowser_harvestlessons(void);
/* A package was enabled or disabled after start-up: rescans when its
 * "lessons" folder holds a lesson file. */
VEK_API void lessonbrowser_packagechanged(short packagefolder);
VEK_API void lessonbrowser_saveknownlessons(void);
/* Frees the library (the quit clean-up; tests). */
VEK_API void lessonbrowserglobal_cleanup(void);
VEK_END_C
#endif
