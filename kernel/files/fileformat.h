/* The file-format registry and the file kinds: suffixes mapped to
 * four-character type codes with a description and flags, content sniffers
 * for files without a useful suffix, file-type lists that filter files by
 * type or suffix, and the user-facing kinds ("patcher", "textfile") with
 * their suffix/type pairs.
 * Registration happens on the main thread only (kernel start and the
 * kernel object's messages); lookups only read, so the registry runs
 * without locks. Formats, sniffers and kinds only accumulate. */
#ifndef VEK_FILES_FILEFORMAT_H
#define VEK_FILES_FILEFORMAT_H
#include "kernel/types.h"

#define FILEFORMAT_SUFFIX_MAX 64    /* suffix buffers, dot and NUL included */
#define FILEFORMAT_SNIFF_MAX 256    /* bytes a content test may look at */
#define FILEFORMAT_SUFFIXES_MAX 64  /* suffix arrays filled for one type */
#define FILETYPELIST_MAX 128

/* Format flags: 1 never completed onto a bare name nor stripped, 2 an image. */
enum { FILEFORMAT_FLAG_NOSUBST = 1, FILEFORMAT_FLAG_IMAGE = 2 };

/* One entry of a file-type list: a type code or a suffix symbol. */
enum { FILETYPE_KIND_TYPE = 0, FILETYPE_KIND_SUFFIX = 1 };
typedef struct _filetype {
    char kind;
    union {
        t_fourcc type;
        symbol *suffix;
    } value;
} t_filetype;

/* A list of up to 128 entries; the caller allocates it with sysmem_newptr.
 * An empty list accepts every file. */
typedef struct _filetypelist {
    t_filetype entries[FILETYPELIST_MAX];
    t_atom_long count;
} t_filetypelist;

/* Types and suffixes side by side; the arrays are sysmem blocks, null for none. */
typedef struct _types_and_suffixes {
    t_fourcc *types;
    t_atom_long numtypes;
    symbol **suffixes;
    t_atom_long numsuffixes;
} t_types_and_suffixes;

typedef struct _fileformat _fileformat;

/* A content test: open file or null, data, offset (0), bytes available
 * (never more than the sniffer's length nor than the data held), file size,
 * the sniffer's pattern; non-zero when the data is of the sniffer's type. */
typedef long (*fileformat_sniff_fn)(_filestruct *file, const unsigned char *data, long offset, long available,
                                    long long filesize, void *pattern);

VEK_BEGIN_C
/* ---- registry ---- */
VEK_API void fileformat_init(void);        /* the built-in formats and sniffers; idempotent */
VEK_API void fileformat_shutdown(void);    /* frees the formats; lookups answer as unregistered */
VEK_API t_vek_err fileformat_add(symbol *suffix, symbol *type, t_atom_long flags, symbol *description, symbol *kind);
VEK_API t_vek_err fileformat_addmulti(symbol *suffix, symbol *type, t_atom_long flags, symbol *description,
                                      long kindcount, symbol **kinds);
/* Appends a sniffer unless one of its type exists (then 0 and nothing
 * kept). The pattern stays the caller's and must outlive the registry.
 * A length above FILEFORMAT_SNIFF_MAX or below 0 is refused (-1). */
VEK_API t_vek_err fileformat_installsniffer(t_fourcc type, fileformat_sniff_fn test, t_atom_long length, void *pattern);
VEK_API void fileformat_definesniffer(long argc, const atom *argv);
VEK_API void fileformat_printlist(void);
/* The built-in tests; a pattern test reads an array of length shorts (-1: any byte). */
VEK_API long fileformat_textsniffer(_filestruct *file, const unsigned char *data, long offset, long available,
                                    long long filesize, void *pattern);
VEK_API long fileformat_vekbsniffer(_filestruct *file, const unsigned char *data, long offset, long available,
                                    long long filesize, void *pattern);
VEK_API long fileformat_matchdatasniffer(_filestruct *file, const unsigned char *data, long offset, long available,
                                         long long filesize, void *pattern);

/* ---- codes and names ---- */
VEK_API t_vek_err fileformat_cstrtofiletype(const char *text, t_fourcc *out);
VEK_API t_vek_err fileformat_symtofiletype(symbol *s, t_fourcc *out);
VEK_API symbol *fileformat_filetypetosym(t_fourcc type, symbol **out);
VEK_API void fileformat_typetostring(t_fourcc type, char *out);   /* 5 bytes */
/* The suffix from the last dot (at most 63 bytes) into 64 bytes; the dot's
 * position in the name, null without one. */
VEK_API const char *fileformat_suffix(const char *name, char *suffix);
/* Base and suffix; a leading dot starts no suffix. */
VEK_API void fileformat_divide(const char *name, char *suffix, char *base);
/* A ".xml" suffix extended to the dot before it (".vekref.xml"); 1 when it was. */
VEK_API long fileformat_isxml_doublesuffix(const char *name, char *suffix);

/* ---- lookups by suffix and type (the first registration answers) ---- */
VEK_API t_fourcc fileformat_suffixtotype(symbol *suffix);
VEK_API symbol *fileformat_suffixtodesc(symbol *suffix);
VEK_API long fileformat_type(const char *name, t_fourcc *out);
VEK_API _fileformat *fileformat_typelist_findtype(const char *name, symbol **suffix);
VEK_API t_atom_long fileformat_getflags(const char *name);
VEK_API long fileformat_subok(symbol *suffix);
/* The arrays hold FILEFORMAT_SUFFIXES_MAX entries. */
VEK_API long fileformat_typetosuffix(t_fourcc type, symbol **suffixes, long *count);
VEK_API long fileformat_typetosuffix_description(t_fourcc type, symbol **suffixes, symbol **descriptions, long *count);
VEK_API symbol *fileformat_typetofirstsuffix(t_fourcc type, symbol **out);
VEK_API long fileformat_suffixcouldmap(const char *name, t_fourcc type);
VEK_API void fileformat_typesuffix(const char *name, char *suffix, const t_fourcc *types, long count);
VEK_API long fileformat_stripsuffix(char *name, const t_fourcc *types, long count);
VEK_API long fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count, char ignoreflag);

/* ---- typing files ---- */
VEK_API long fileformat_filetype(const char *name, short path, t_fourcc *out, const t_fourcc *types, long count,
                                 long sniff);
VEK_API long fileformat_filetype_foldertest(const char *name, short path, t_fourcc *out, const t_fourcc *types,
                                            long count, long sniff, long foldertest);
VEK_API long fileformat_sniff(const char *name, short path, t_fourcc *out, const t_fourcc *types, long count);
VEK_API long fileformat_sniffdata(const void *data, t_atom_long length, t_fourcc *out, const t_fourcc *types,
                                  long count);
VEK_API long fileformat_ispkg(const char *name, short path, char *suffix, t_fourcc *type);
/* extension: a new block (sysmem_freeptr) with the package's extension. */
VEK_API long fileformat_ispackage(const struct _fsref *ref, char **extension, t_fourcc *type);

/* ---- file-type lists ---- */
VEK_API t_filetypelist *filetypelist_from_types(const t_fourcc *types, long count);
VEK_API long filetypelist_from_types_and_suffixes(const t_types_and_suffixes *record, t_filetypelist **out);
VEK_API long filetypelist_to_types_and_suffixes(const t_filetypelist *list, t_types_and_suffixes **out);
VEK_API long filetypelist_addtypes(t_filetypelist *list, long argc, const atom *argv, long clear);
VEK_API symbol *filetypelist_gettypesym(const t_filetypelist *list, long index);
VEK_API long filetypelist_gettypes(const t_filetypelist *list, long count, atom *argv);
VEK_API long filetypelist_file_matches(const t_filetypelist *list, const char *name, t_fourcc type, long *index);
VEK_API long fileformat_filetypelist_containsfiletype(const char *name, t_filetype *entry, const t_filetypelist *list);
VEK_API void types_and_suffixes_setup(t_types_and_suffixes *record, long n);
VEK_API void types_and_suffixes_cleanup(t_types_and_suffixes *record);
VEK_API void types_and_suffixes_free(t_types_and_suffixes *record);

/* ---- file kinds (nobox class "filekind") ---- */
VEK_API void filekind_initclass(void);
VEK_API object *filekind_new(symbol *name);
VEK_API void filekind_add(symbol *kind, symbol *suffix, symbol *type);
VEK_API void filekind_suffixstore(symbol *suffix, symbol *type, object *kind, long map);
VEK_API void filekind_define(long argc, const atom *argv);
VEK_API void filekind_dump(void);
VEK_API long filekind_getobj(const char *name, short path, object **out);
VEK_API long filekind_getname(const char *name, short path, symbol **out);
VEK_API long filekind_getname_fromfilename(const char *name, t_fourcc type, symbol **out);
VEK_API long filekind_gettypeandsuffix(const char *name, short path, symbol **type, symbol **suffix);
VEK_API long filekind_getfiletypes(symbol *kind, long *count, t_fourcc **types, char *allocated);
VEK_API symbol *filekind_geticonfileforname(symbol *kind);
VEK_API void filekind_getnames(long *count, symbol ***names);
VEK_API void filekind_shutdown(void);

/* The kernel object's messages of formats, kinds and lookup ("fileformat",
 * "definesniffer", "formats", "definekind", "dumpkinds",
 * "useslowbutcompletesearching"), ended by a null name. */
VEK_API const struct path_vekmessage *fileformat_vekmessages(void);
VEK_END_C
#endif
