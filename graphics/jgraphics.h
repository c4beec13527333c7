/* The exported 2-D drawing API: drawing contexts, paths, sources, image
 * surfaces, colour helpers, matrices and geometry tests, as C-linkage
 * functions an external binds by name. Records the caller owns (matrices,
 * path elements) are plain structures; contexts, surfaces, patterns and
 * paths are opaque and reference-counted (paths are owned singly).
 * Everything here runs on the main thread. */
#ifndef VEK_GRAPHICS_JGRAPHICS_H
#define VEK_GRAPHICS_JGRAPHICS_H
#include "kernel/types.h"

/* Incomplete types: code that includes only this header can hold pointers to them but can't read,
   copy or allocate them, so their layout may change without rebuilding callers. */
typedef struct _jgraphics t_jgraphics;
typedef struct _jsurface t_jsurface;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;

/* x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0 */
typedef struct _jmatrix { double xx, yx, xy, yy, x0, y0; } t_jmatrix;

/* One element of a path, 28 bytes; unused coordinates are 0. */
typedef struct _jgraphics_path_elem {
    /* Three points are enough for the largest element, a cubic curve with two control points and
       an end point. A move or line needs one pair, a quadratic two, a close none. */
    float x1, y1, x2, y2, x3, y3;
    /* A fixed-width integer rather than the enum, whose size is up to the compiler. Six floats and
       this field make 6 * 4 + 4 = 28 bytes with no padding, so arrays of elements have the same
       layout for each caller. */
    t_int32 type;
} t_jgraphics_path_elem;

/* Stored as plain numbers in t_jgraphics_path_elem.type, so existing values must not be renumbered
   and new ones belong at the end. */
typedef enum _jgraphics_path_type {
    JGRAPHICS_PATH_MOVETO = 0,
    JGRAPHICS_PATH_LINETO = 1,
    JGRAPHICS_PATH_QUADRATIC = 2,
    JGRAPHICS_PATH_CUBIC = 3,
    JGRAPHICS_PATH_CLOSE = 4
} t_jgraphics_path_type;

/* Compiled callers pass these as numbers, which fixes their values. Only ARGB32 has an alpha
   channel beside its colours. */
typedef enum _jgraphics_format {
    JGRAPHICS_FORMAT_ARGB32 = 0,
    JGRAPHICS_FORMAT_RGB24 = 1,
    JGRAPHICS_FORMAT_A8 = 2
} t_jgraphics_format;

/* The formats that can be written. GIF is missing because it is only read. The writing functions
   take the value as a long, so a number outside this list can reach the encoder; it then yields
   empty data, not an error. */
typedef enum _jgraphics_fileformat {
    JGRAPHICS_FILEFORMAT_PNG = 0,
    JGRAPHICS_FILEFORMAT_JPEG = 1
} t_jgraphics_fileformat;

typedef enum _jgraphics_line_cap {
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2
} t_jgraphics_line_join;

/* The rules differ where outlines overlap. For two nested circles drawn in the same direction,
   winding counts 2 inside the inner one and fills it, while even-odd takes 2 as outside and leaves
   a hole. */
typedef enum _jgraphics_fill_rule {
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1
} t_jgraphics_fill_rule;

typedef enum _jgraphics_pattern_type {
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

typedef enum _jgraphics_extend {
    JGRAPHICS_EXTEND_NONE = 0,
    JGRAPHICS_EXTEND_REPEAT = 1,
    JGRAPHICS_EXTEND_REFLECT = 2,
    JGRAPHICS_EXTEND_PAD = 3
} t_jgraphics_extend;

/* The order runs counter-clockwise: top, left, bottom, right. An index counted clockwise from the
   top would swap left and right, which are 1 and 3. */
typedef enum _jgraphics_bubble_side {
    JGRAPHICS_BUBBLE_SIDE_TOP = 0,
    JGRAPHICS_BUBBLE_SIDE_LEFT = 1,
    JGRAPHICS_BUBBLE_SIDE_BOTTOM = 2,
    JGRAPHICS_BUBBLE_SIDE_RIGHT = 3
} t_jgraphics_bubble_side;

/* C linkage keeps the function names unmangled so they can be looked up by name. It also rules out
   overloads, which is why variants carry their own names, such as the _with_alpha ones. */
VEK_BEGIN_C
/* Module set-up: the shared stipple pattern and its clean-up at quit. */
VEK_API void jgraphics_init(void);

/* Colours: a component is clamped to 0..1, times 255, rounded (bias 1.5e-8). */
VEK_API void jgraphics_clip_rgba(_jrgba *c);
/* The result comes first and the const inputs after it, an order the other colour functions with
   an out parameter share. */
VEK_API void jgraphics_jrgba_brighter(_jrgba *out, const _jrgba *c, double amount);
VEK_API void jgraphics_jrgba_darker(_jrgba *out, const _jrgba *c, double amount);
/* Unlike its neighbours, this one has no separate result: it changes the colour it is given. */
VEK_API void jgraphics_jrgba_set_brightness(_jrgba *c, double amount);
VEK_API void jgraphics_jrgba_contrasting(_jrgba *out, const _jrgba *c, double amount);
VEK_API void jgraphics_jrgba_contrastwith(_jrgba *out, const _jrgba *c1, const _jrgba *c2);
/* Background comes before foreground. Both have the same type, so the compiler won't notice if
   they are swapped. */
VEK_API void jgraphics_jrgba_overlay(_jrgba *out, const _jrgba *background, const _jrgba *foreground);
VEK_API void jgraphics_jrgba_interpolate(_jrgba *out, const _jrgba *c1, const _jrgba *c2, double proportion);
VEK_API double jgraphics_jrgba_gethsb(const _jrgba *c, double *hue, double *saturation, double *brightness);
/* Alpha is a separate argument, so code that splits a colour, changes its hue and rebuilds it has
   to pass the alpha on itself. */
VEK_API void jgraphics_jrgba_fromhsb(_jrgba *out, double hue, double saturation, double brightness, double alpha);
/* Upper-case hex, AARRGGBB or RRGGBB, in a buffer the next call overwrites. */
const char *jgraphics_jrgba_tohexstring(const _jrgba *c, long withalpha);

/* Matrices: the initialisers keep doubles, the rest compute in floats. */
VEK_API void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0, double y0);
VEK_API void jgraphics_matrix_init_identity(t_jmatrix *m);
/* In the terms of the t_jmatrix formula, a translation has xx = yy = 1, xy = yx = 0, x0 = tx and
   y0 = ty: with tx = 10 and ty = 0, the point (2, 3) becomes (12, 3). */
VEK_API void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty);
VEK_API void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy);
VEK_API void jgraphics_matrix_init_rotate(t_jmatrix *m, double radians);
/* From here on results are rounded to float, about seven significant digits: 16777217 held in a
   matrix would come back as 16777216. Long chains of small steps gather rounding error, so
   rebuilding from an initialiser is more exact. */
VEK_API void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty);
VEK_API void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy);
VEK_API void jgraphics_matrix_rotate(t_jmatrix *m, double radians);
/* An inverse exists only if xx*yy - xy*yx is not 0; a scale of 0 on either axis breaks that. The
   function returns nothing, so a caller that may hold such a matrix has to test this first. */
VEK_API void jgraphics_matrix_invert(t_jmatrix *m);
/* The order of a and b matters. Scaling by 2 and then moving by 10 takes 1 to 12, while moving
   first and then scaling takes it to 22. */
VEK_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b);
/* x and y are both input and output. With xx = 0, yx = 1, xy = -1, yy = 0 and no offset, (1, 0)
   becomes (0, 1). A caller that still needs the original point must copy it first. */
VEK_API void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y);

/* Surfaces (format: 0 ARGB, 1 RGB, other single channel; size 0 becomes 1). */
VEK_API t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format, long width, long height);
/* Surfaces are counted: each reference taken here needs its own jgraphics_surface_destroy, in
   addition to the one for the surface's creation. */
VEK_API t_jsurface *jgraphics_surface_reference(t_jsurface *s);
VEK_API void jgraphics_surface_destroy(t_jsurface *s);
VEK_API t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
/* Returns null if path is 0, the name is null or the file can't be decoded; the last case also
   posts a message. A positive path means a file inside a collective. */
VEK_API t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
/* The data is only read during the call and stays the caller's. Null comes back, without a
   message, for empty or undecodable data. */
VEK_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen);
/* bundle is untyped but must point to the folder's native name as a C string. The name is tried
   with the suffixes png and jpg before it is tried alone. */
VEK_API t_jsurface *jgraphics_image_surface_create_from_resource(const void *bundle, const char *resname);
/* Judge the outcome by *data, set to null before the call, because it is written only when the
   resource was read. The block then belongs to the caller, who frees it with sysmem_freeptr. */
VEK_API long jgraphics_get_resource_data(const void *bundle, const char *resname, long count, symbol **types,
                                         void **data, unsigned long *datasize);
/* length counts the characters of text, so an empty or null text gives null while text that
   decodes to no image gives the placeholder. */
t_jsurface *jgraphics_image_surface_create_from_base64(const char *text, unsigned long length);
/* Marks the suffixes of the formats the decoder reads (PNG, JPEG, GIF) as
 * images in the file-format table; run by jgraphics_init. */
VEK_API void jgraphics_imageformats_init(void);
/* Non-zero when the table marks the name's suffix as an image. */
long jgraphics_image_file_supported(const char *filename);
VEK_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, t_jgraphics_format format,
                                                            long width, long height, long stride,
                                                            void (*freefun)(void *), void *freearg);
/* Differs from the function above in what the colour bytes mean. Full red at alpha 128 is 255 as
   straight colour but 128 once premultiplied; passing one kind to the other function gives wrong
   brightness in translucent areas. */
VEK_API t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, t_jgraphics_format format,
                                                                    long width, long height, long stride,
                                                                    void (*freefun)(void *), void *freearg);
/* dpi is recorded in the file and doesn't change the pixels; 0 or less leaves it out. Returns 0 on
   success and -1 for a null surface, an encoding error or a failed write. */
VEK_API t_vek_err jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path, long dpi);
/* Writes at quality 100 and drops any alpha. The results are those of writepng. */
VEK_API t_vek_err jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path);
/* The block belongs to the caller and is freed with sysmem_freeptr. JPEG data is made at quality
   85, lower than writejpeg uses, and PNG data carries no resolution. */
VEK_API void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long fmt, void **data, long *size);
/* All pointers are checked. *text stays null and *size 0 if encoding fails, so *text is the thing
   to test. */
void jgraphics_write_image_surface_to_base64(t_jsurface *s, long fmt, char **text, long *size);
VEK_API long jgraphics_image_surface_get_width(t_jsurface *s);
VEK_API long jgraphics_image_surface_get_height(t_jsurface *s);
VEK_API void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, _jrgba color);
VEK_API void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, _jrgba *color);
/* Step through the pixels with the strides returned, not with an assumed pixel size: formats
   differ in bytes per pixel and rows may be padded. With linestride 400 and pixelstride 4, the
   pixel 2 across and 3 down lies 3 * 400 + 2 * 4 = 1208 bytes on. */
VEK_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long width, long height,
                                                          long *linestride, long *pixelstride);
VEK_API void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *data);
VEK_API const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y, long width,
                                                                         long height, long *linestride,
                                                                         long *pixelstride);
/* Takes the const pointer that the read-only lock returned; each kind of lock has its own unlock. */
VEK_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, const unsigned char *data);
VEK_API void jgraphics_image_surface_clear(t_jsurface *s, long x, long y, long width, long height);
VEK_API void jgraphics_image_surface_scroll(t_jsurface *s, long x, long y, long width, long height, long dx, long dy,
                                            t_jpath **path);
VEK_API void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y);
VEK_API void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y);
VEK_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, _rect srcrect, _rect destrect);
VEK_API void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s);

/* Contexts. */
VEK_API t_jgraphics *jgraphics_create(t_jsurface *target);
VEK_API t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom);
VEK_API t_jgraphics *jgraphics_reference(t_jgraphics *g);
VEK_API void jgraphics_destroy(t_jgraphics *g);
VEK_API t_jsurface *jgraphics_get_target(t_jgraphics *g);
VEK_API void jgraphics_save(t_jgraphics *g);
VEK_API void jgraphics_restore(t_jgraphics *g);
VEK_API void jgraphics_translate(t_jgraphics *g, double tx, double ty);
VEK_API void jgraphics_rotate(t_jgraphics *g, double angle);
VEK_API void jgraphics_scale(t_jgraphics *g, double sx, double sy);
VEK_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m);
VEK_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m);
VEK_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *m);
VEK_API void jgraphics_identity_matrix(t_jgraphics *g);
/* Changes x and y in place; the next function is its inverse, so a point sent through both returns
   up to rounding. */
VEK_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
VEK_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);
VEK_API void jgraphics_set_line_width(t_jgraphics *g, double width);
VEK_API double jgraphics_get_line_width(t_jgraphics *g);
VEK_API void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap);
VEK_API t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g);
VEK_API void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join);
VEK_API t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g);
VEK_API void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule);
VEK_API t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g);
VEK_API void jgraphics_set_dash(t_jgraphics *g, double *dashes, long count, double offset);
/* A group ends in one of three ways that differ in what the caller receives: a pattern, nothing,
   or a surface. */
void jgraphics_push_group(t_jgraphics *g);
VEK_API t_jpattern *jgraphics_pop_group(t_jgraphics *g);
void jgraphics_pop_group_to_source(t_jgraphics *g);
VEK_API t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g);
VEK_API t_jsurface *jgraphics_get_group_target(t_jgraphics *g);

/* Paths: the current path is kept in context space. Angles in radians,
 * 0 along +x, growing toward +y. */
VEK_API void jgraphics_new_path(t_jgraphics *g);
VEK_API void jgraphics_close_path(t_jgraphics *g);
VEK_API void jgraphics_move_to(t_jgraphics *g, double x, double y);
VEK_API void jgraphics_line_to(t_jgraphics *g, double x, double y);
VEK_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3);
VEK_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
VEK_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
VEK_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                                    double dy3);
VEK_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height);
VEK_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                         double ovalwidth, double ovalheight);
VEK_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
VEK_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);
VEK_API void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3);
/* By the angle convention above, angle a lies at (x + radius * cos a, y + radius * sin a): for
   centre (10, 10) and radius 5, pi/2 is (10, 15). That is below the centre wherever y grows
   downward. */
VEK_API void jgraphics_arc(t_jgraphics *g, double x, double y, double radius, double angle1, double angle2);
VEK_API void jgraphics_arc_negative(t_jgraphics *g, double x, double y, double radius, double angle1,
                                    double angle2);
VEK_API void jgraphics_ovalarc(t_jgraphics *g, double x, double y, double radiusx, double radiusy, double angle1,
                               double angle2);
VEK_API void jgraphics_piesegment(t_jgraphics *g, double x, double y, double radius, double angle1, double angle2,
                                  double innercircleproportionalsize);
VEK_API void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                              double cornersize, double arrowtipx, double arrowtipy, t_jgraphics_bubble_side side,
                              double arrowedgeprop, double arrowwidth);
VEK_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path);
VEK_API void jgraphics_path_roundcorners(t_jgraphics *g, double cornerradius);
VEK_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
VEK_API long jgraphics_in_fill(t_jgraphics *g, double x, double y);
/* Tests the context's current path. jgraphics_path_intersectsline, without the last underscore, is
   the variant for a separate t_jpath; only the first argument's type tells them apart. */
VEK_API long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2);
VEK_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2);
/* The copy belongs to the caller. Paths have no reference call, so each one has a single owner and
   is destroyed exactly once with jgraphics_path_destroy. */
VEK_API t_jpath *jgraphics_copy_path(t_jgraphics *g);
VEK_API void jgraphics_path_destroy(t_jpath *path);
/* Gives a path of its own beside p, so both have to be destroyed. Join comes before cap here. */
VEK_API t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, t_jgraphics_line_join join,
                                              t_jgraphics_line_cap cap);
VEK_API double jgraphics_path_getlength(t_jpath *path);
VEK_API void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x, double *y);
VEK_API double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *nearestx,
                                              double *nearesty);
VEK_API long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2, double y2);
VEK_API long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems);

/* Sources and patterns. */
VEK_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha);
VEK_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface);
VEK_API t_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1);
VEK_API t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double radius0, double cx1,
                                                    double cy1, double radius1);
VEK_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double red, double green,
                                                   double blue, double alpha);
/* Patterns are counted like surfaces: one jgraphics_pattern_destroy for each reference taken, and
   one for the creation. */
VEK_API t_jpattern *jgraphics_pattern_reference(t_jpattern *p);
VEK_API void jgraphics_pattern_destroy(t_jpattern *p);
VEK_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p);
VEK_API void jgraphics_pattern_set_extend(t_jpattern *p, t_jgraphics_extend extend);
VEK_API t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *p);
VEK_API void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m);
VEK_API void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *m);
VEK_API void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty);
VEK_API void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy);
VEK_API void jgraphics_pattern_rotate(t_jpattern *p, double angle);
void jgraphics_pattern_identity_matrix(t_jpattern *p);
VEK_API t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p);
VEK_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *source);
VEK_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha);
VEK_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue);
VEK_API void jgraphics_set_source_jrgba(t_jgraphics *g, const _jrgba *rgba);
VEK_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x, double y);
VEK_API void jgraphics_set_source_shared(t_jgraphics *g);
VEK_API void jgraphics_scale_source_rgba(t_jgraphics *g, double redscale, double greenscale, double bluescale,
                                         double alphascale);
VEK_API void jgraphics_translate_source_rgba(t_jgraphics *g, double redoffset, double greenoffset,
                                             double blueoffset, double alphaoffset);

/* Filling, stroking and clipping. */
VEK_API void jgraphics_fill(t_jgraphics *g);
VEK_API void jgraphics_fill_preserve(t_jgraphics *g);
VEK_API void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha);
VEK_API void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha);
VEK_API void jgraphics_paint(t_jgraphics *g);
VEK_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);
VEK_API void jgraphics_stroke(t_jgraphics *g);
VEK_API void jgraphics_stroke_preserve(t_jgraphics *g);
VEK_API void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha);
VEK_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha);
/* Takes a rectangle, not the current path, so clipping to another shape is not available through
   this call. */
VEK_API void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height);
VEK_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height);
VEK_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double border);
VEK_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double linewidth);
VEK_API void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixels, double x, double y, double width,
                                          double height);

/* Geometry tests. */
VEK_API long jgraphics_round(double d);
/* Point and rectangle are passed by value here, while the rectangle comparisons further down take
   pointers. */
VEK_API long jgraphics_ptinrect(_pt pt, _rect rect);
VEK_API long jgraphics_ptinroundedrect(_pt pt, _rect rect, double ovalwidth, double ovalheight);
VEK_API long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, _rect rect, double *ix,
                                            double *iy);
long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double x1, double y1,
                                           double x2, double y2);
VEK_API long jgraphics_rectintersectsrect(const _rect *r1, const _rect *r2);
/* Not symmetric: the first argument is the enclosing rectangle, whereas the order makes no
   difference to an intersection test. */
VEK_API long jgraphics_rectcontainsrect(const _rect *outer, const _rect *inner);
/* The headers included below lie outside both the C-linkage block and this header's guard, so they
   set their own linkage and have to guard themselves against being read twice. */
VEK_END_C
#endif

/* Fonts and text, text layouts, SVG drawings and box layers. */
#include "graphics/font.h"
#include "graphics/textlayout.h"
#include "graphics/svg.h"
#include "graphics/layer.h"
