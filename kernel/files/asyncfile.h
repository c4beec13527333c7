/* Asynchronous file I/O: one background thread, "asyncfile", runs queued
 * requests (read, write, close, end-of-file queries and changes, a method
 * call) strictly in the order queued. The caller owns each request record
 * and either waits for it (flag bit 0) or is called back on the background
 * thread when it is done. */
#ifndef VEK_FILES_ASYNCFILE_H
#define VEK_FILES_ASYNCFILE_H
#include "kernel/types.h"

#define ASYNCFILE_RING_SIZE 4096

enum {
    ASYNCFILE_READ = 1, ASYNCFILE_WRITE = 2, ASYNCFILE_CLOSE = 3, ASYNCFILE_GETEOF = 4, ASYNCFILE_SETEOF = 5,
    ASYNCFILE_METHOD = 6, ASYNCFILE_TERMINATE = 116
};
enum { ASYNCFILE_FLAG_SYNC = 1 };

typedef struct _asyncfile {
    _filestruct *file;          /* null after a successful close request */
    int value;                  /* kept for the creator */
    int permission;
} t_asyncfile;

typedef struct _asyncfile_params t_asyncfile_params;
typedef void (*asyncfile_callback)(t_asyncfile_params *request);

struct _asyncfile_params {
    t_asyncfile *file;
    t_uint32 kind;
    int flags;
    unsigned long long count;   /* bytes to read or write */
    long long donecount;        /* bytes the request moved */
    char *buffer;
    long long position;         /* the file position; the end of file for kinds 4 and 5 */
    asyncfile_callback callback;
    long long unused1;
    long long result;           /* 0, the system's error, -39 at the end of a window, -1 refused */
    long long unused2, unused3;
    object *obj;                /* kind 6: told method with the request */
    symbol *method;
};

VEK_BEGIN_C
VEK_API short asyncfile_create(const char *name, short path, int permission, t_fourcc type, t_asyncfile **out,
                               int value);
VEK_API long asyncfile_read(t_asyncfile_params *request);
VEK_API long asyncfile_write(t_asyncfile_params *request);
VEK_API long asyncfile_object_method(t_asyncfile_params *request);
/* Closes the handle (waiting for the requests queued before) and frees the file. */
VEK_API long asyncfile_close(t_asyncfile *file);
VEK_API long long asyncfile_geteof(t_asyncfile *file, long long *size);
VEK_API long long asyncfile_seteof(t_asyncfile *file, long long size);
VEK_API t_asyncfile_params *asyncfile_params_new(void);
VEK_API void asyncfile_params_default(t_asyncfile_params *request);
VEK_API void asyncfile_params_free(t_asyncfile_params *request);
VEK_API asyncfile_callback asyncfile_callback_new(asyncfile_callback fn);
VEK_API void asyncfile_callback_free(asyncfile_callback fn);
VEK_API void asyncfile_terminate(void);
VEK_END_C
#endif
