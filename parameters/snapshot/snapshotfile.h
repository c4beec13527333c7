/* Snapshots as dictionaries and ".veksnap" files: the reader that checks
 * and reads the format, the writer that builds it and writes files, and
 * the functions on snapshot dictionaries (file references and file ids,
 * the snapshot folder, names of new files, embedding, locating, copying
 * and deleting files).
 *
 * A snapshot dictionary has "filetype", "version" (2 at most), "name" and
 * "type"; "minorversion", "origin", "subtype", "embed", "snapshot" (the
 * payload), "snapshotlist" and "fileref" are optional. A file holds one
 * snapshot without "fileref", as JSON.
 *
 * Files named by a document's "fileref" are written or deleted only when
 * they are ".veksnap" files in the snapshot folder, in the project's
 * snapshot folder or written by this program, the reference's file id
 * matches its own name, folder, origin and position, and a file already
 * there reads as a snapshot; anything else is refused with an error
 * naming it. Nothing is written in a runtime build (flags 4 without 8).
 *
 * Main thread. */
#ifndef VEK_PARAMETERS_SNAPSHOT_SNAPSHOTFILE_H
#define VEK_PARAMETERS_SNAPSHOT_SNAPSHOTFILE_H
#include "kernel/types.h"

typedef struct _snapshotreader {
    object ob;
    _dictionary *dictionary;  /* owned unless borrowed */
    _dictionary *payload;     /* borrowed from dictionary */
    _dictionary *list;
    symbol *filetype;
    symbol *type;
    symbol *subtype;
    t_atom_long version;
    t_atom_long minorversion;
    symbol *name;
    symbol *origin;
    symbol *filename;
    symbol *folder;
    t_atom_long filepos;
    char borrowed;
} t_snapshotreader;

typedef struct _snapshotwriter {
    object ob;
    symbol *name;
    symbol *origin;
    symbol *type;
    symbol *subtype;
    _dictionary *output;
    _dictionary *payload;
    _dictionary *list;
    symbol *filename;
    symbol *folder;
    t_atom_long filepos;
    char embed;
    char zipped;
    char adopt;
} t_snapshotwriter;

enum { SNAPSHOT_FILETYPE = 0x766b4073 /* 'vk@s' */ };

VEK_BEGIN_C
VEK_API void snapshotfile_initclasses(void);

VEK_API t_snapshotreader *snapshotreader_from_dictionary(_dictionary *d);
/* A reader on the dictionary itself, which must outlive it; null when it is no snapshot. */
t_snapshotreader *snapshotreader_borrowing(_dictionary *d);
VEK_API t_snapshotreader *snapshotreader_from_filename(const char *name, short path);
VEK_API t_snapshotreader *snapshotreader_from_userpath(symbol *path, char refresh);
VEK_API long snapshotreader_fitstype(t_snapshotreader *r, long count, symbol **types, char listsallowed);
VEK_API void snapshotreader_getpayload(t_snapshotreader *r, _dictionary **out);
VEK_API void snapshotreader_getlist(t_snapshotreader *r, _dictionary **out);
VEK_API void snapshotreader_getsnapshot(t_snapshotreader *r, _dictionary **out);
VEK_API long snapshotreader_haspayload(t_snapshotreader *r);
VEK_API long snapshotreader_haslist(t_snapshotreader *r);
VEK_API symbol *snapshotreader_getname(t_snapshotreader *r);
VEK_API symbol *snapshotreader_getorigin(t_snapshotreader *r);
VEK_API symbol *snapshotreader_getfileid(t_snapshotreader *r);

VEK_API t_snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type, const char *subtype,
                                             char embed, char adopt);
VEK_API t_snapshotwriter *snapshotwriter_fromsnapshot(_dictionary *d);
VEK_API void snapshotwriter_copyfileref(t_snapshotwriter *w, _dictionary *d);
VEK_API void snapshotwriter_addfileref(t_snapshotwriter *w, symbol *filename, symbol *folder, t_atom_long pos);
VEK_API void snapshotwriter_setembed(t_snapshotwriter *w, char embed);
VEK_API void snapshotwriter_setorigin(t_snapshotwriter *w, symbol *origin);
VEK_API void snapshotwriter_resetfilename(t_snapshotwriter *w);
VEK_API void snapshotwriter_addpayload(t_snapshotwriter *w, _dictionary *d);
VEK_API void snapshotwriter_addlist(t_snapshotwriter *w, _dictionary *d);
VEK_API t_vek_err snapshotwriter_buildtodictionary(t_snapshotwriter *w, _dictionary **out);
VEK_API _dictionary *snapshotwriter_extractdictionary(t_snapshotwriter *w);
/* 0; -1 when the target cannot be resolved, is refused or the write failed
 * (reported); 0 without writing in a runtime build. */
VEK_API t_vek_err snapshotwriter_writefilesnapshot(t_snapshotwriter *w);
/* Writes the snapshot to a file the user chose (export); 0 or -1 (reported). */
VEK_API t_vek_err snapshotwriter_writeto(t_snapshotwriter *w, const char *name, short path);

VEK_API symbol *snapshot_newname(t_snapshotwriter *w);
VEK_API symbol *snapshot_snapshotfolder(void);
VEK_API short snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, short *outpath);
VEK_API symbol *snapshot_getname(_dictionary *d);
VEK_API symbol *snapshot_getorigin(_dictionary *d);
VEK_API symbol *snapshot_gettype(_dictionary *d);
VEK_API symbol *snapshot_getsubtype(_dictionary *d);
VEK_API void snapshot_setname(_dictionary *d, symbol *name);
VEK_API char snapshot_getembed(_dictionary *d);
/* 0 embed, 1 keep as a file only, 2 load the payload into the dictionary;
 * -1 when a file that had to be written or read failed (reported). */
VEK_API t_vek_err snapshot_setembed(_dictionary *d, long mode);
VEK_API symbol *snapshot_getfileid(_dictionary *d);
VEK_API void snapshot_getfilepathandname(_dictionary *d, symbol **folder, symbol **filename);
VEK_API short snapshot_getfilenameandvol(_dictionary *d, symbol **filename, short *path);
VEK_API long snapshot_fileexists(_dictionary *d);
/* Writes the snapshot to a new file when its file is missing; -1 when that write failed. */
VEK_API t_vek_err snapshot_ensurefilesnapshot(_dictionary *d, symbol **filename, symbol **folder);
/* 0, also when there is no file; -1 when the file was refused. */
VEK_API t_vek_err snapshot_deletefile(_dictionary *d);
VEK_API void snapshot_append_fileref(_dictionary *d, symbol *name, symbol *filename, symbol *folder, symbol *origin,
                                     t_atom_long pos);
VEK_API symbol *snapshot_createfileid(const char *filename, short path, symbol *origin, t_atom_long pos);
/* Whether the kernel writes snapshot files (not in a runtime build). */
VEK_API long snapshot_filewriting_allowed(void);
VEK_END_C
#endif
