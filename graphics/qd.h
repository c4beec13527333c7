/* The old pen-and-rectangle drawing model mapped onto a drawing context, so
 * that externals written against it keep working in a box's paint method:
 * a pen state ("qd", a nobox object) with a location, size and colours,
 * integer rectangles, painted, framed and erased shapes, and polygons and
 * regions recorded as paths. Nothing checks its arguments. */
#ifndef VEK_GRAPHICS_QD_H
#define VEK_GRAPHICS_QD_H
#include "graphics/jgraphics.h"

/* Declares a C drawing interface whose calls share one pen state, t_qd. The state carries the
   location, colours, pen size and target context from call to call, so a line or shape depends on
   what was set before it. Shapes are given as short-based Rects or as double-based _rects, with
   functions to convert between the two, and colours likewise as 16-bit RGBColor or as _jrgba.
   Closing a polygon or region returns a t_jpath, which the matching paint, frame and disposal
   calls then take. */
typedef struct RGBColor { unsigned short red, green, blue; } RGBColor;
/* The members run top, left, bottom, right, but qd_SetRect takes left, top, right, bottom. An
   initialiser {10, 20, 30, 40} therefore means top 10 and left 20, while the same numbers passed
   to qd_SetRect are named left 10 and top 20. */
typedef struct Rect { short top, left, bottom, right; } Rect;

/* The object header has to stay the first member, so that a pointer to this struct can also be
   used as an object pointer. */
typedef struct _qd {
    object ob;
    /* Kept as doubles, so a fractional location can be held between calls even though Rect has
       integer corners. */
    double penh, penv;
    /* The pen state holds no claim on the context, so the context must stay alive while anything
       is drawn through this object. */
    t_jgraphics *g;             /* borrowed */
    _jrgba fore, back;
    double penwidth, penheight; /* only the width draws */
    /* One field holds the mode, so a polygon and a region can't be marked as recording at the same
       time. */
    short recording;            /* 0 none, 1 polygon, 2 region */
    int64_t state1[2];
    int64_t polyword;
    short state2[3];
    int64_t state3[4];
} t_qd;

/* Values for the recording field; "none" is 0, so a zeroed state is not recording. */
enum { QD_RECORD_NONE = 0, QD_RECORD_POLY = 1, QD_RECORD_RGN = 2 };

VEK_BEGIN_C
VEK_API void qd_initclass(void);
VEK_API t_qd *qd_new(t_jgraphics *g);
VEK_API void qd_initialize(t_qd *x, t_jgraphics *g);
VEK_API void qd_copystate(t_qd *dst, const t_qd *src);
VEK_API void qd_PenNormal(t_qd *x);
VEK_API void qd_PenSize(t_qd *x, double width, double height);
VEK_API void qd_GetPenLoc(t_qd *x, double *h, double *v);
VEK_API void qd_MoveTo(t_qd *x, double h, double v);
VEK_API void qd_Move(t_qd *x, double dh, double dv);
VEK_API void qd_LineTo(t_qd *x, double h, double v);
VEK_API void qd_Line(t_qd *x, double dh, double dv);
VEK_API void qd_LineSegment(t_qd *x, double x1, double y1, double x2, double y2);
VEK_API void qd_SetForeJColor(t_qd *x, const _jrgba *c);
VEK_API void qd_RGBForeColor(t_qd *x, const RGBColor *c);
VEK_API void qd_SetBackJColor(t_qd *x, const _jrgba *c);
VEK_API void qd_RGBBackColor(t_qd *x, const RGBColor *c);
VEK_API void qd_GetForeJColor(t_qd *x, _jrgba *c);
VEK_API void qd_GetBackJColor(t_qd *x, _jrgba *c);
VEK_API void qd_GetForeColor(t_qd *x, RGBColor *c);
VEK_API void qd_GetBackColor(t_qd *x, RGBColor *c);
VEK_API void qd_BoxcolorIndexForeColor(t_qd *x, long index);
VEK_API void qd_Black(t_qd *x);
VEK_API void qd_White(t_qd *x);
VEK_API void qd_RGBColorToJRGBA(const RGBColor *in, _jrgba *out);
VEK_API void qd_JRGBAToRGBColor(const _jrgba *in, RGBColor *out);
/* This takes the position before the colour, with long coordinates; qd_GetCPixel takes the colour
   first and double coordinates, so the two argument lists are not interchangeable. */
VEK_API void qd_SetCPixel(t_jsurface *s, long h, long v, const RGBColor *c);
VEK_API void qd_GetCPixel(t_jsurface *s, RGBColor *c, double h, double v);
VEK_API void qd_SetRect(Rect *r, short left, short top, short right, short bottom);
VEK_API void qd_InsetRect(Rect *r, short dh, short dv);
VEK_API void qd_OffsetRect(Rect *r, short dh, short dv);
VEK_API void qd_InsetTRect(_rect *r, double dh, double dv);
VEK_API void qd_OffsetTRect(_rect *r, double dh, double dv);
VEK_API long qd_EqualTRect(const _rect *a, const _rect *b);
VEK_API long qd_TPtInTRect(const _rect *r, double h, double v);
/* Rect members are short, so a fraction can't be kept and coordinates outside -32768 to 32767
   don't fit. */
VEK_API void qd_TRectToRect(const _rect *tr, Rect *r);
VEK_API void qd_RectToTRect(const Rect *r, _rect *tr);
VEK_API void qd_TRectToRectZero(const _rect *tr, Rect *r);
VEK_API void qd_PaintRect(t_qd *x, const Rect *r);
VEK_API void qd_PaintTRect(t_qd *x, const _rect *r);
VEK_API void qd_EraseRect(t_qd *x, const Rect *r);
VEK_API void qd_FrameRect(t_qd *x, const Rect *r);
VEK_API void qd_PaintOval(t_qd *x, const Rect *r);
VEK_API void qd_FrameOval(t_qd *x, const Rect *r);
VEK_API void qd_PaintArc(t_qd *x, const Rect *r, short startangle, short arcangle);
VEK_API void qd_FrameArc(t_qd *x, const Rect *r, short startangle, short arcangle);
VEK_API void qd_PaintRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight);
VEK_API void qd_FrameRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight);
VEK_API void qd_OpenPoly(t_qd *x);
VEK_API t_jpath *qd_ClosePoly(t_qd *x);
VEK_API void qd_PaintPoly(t_qd *x, t_jpath *poly);
VEK_API void qd_FramePoly(t_qd *x, t_jpath *poly);
VEK_API void qd_KillPoly(t_qd *x, t_jpath *poly);
VEK_API void qd_OpenRgn(t_qd *x);
VEK_API t_jpath *qd_CloseRgn(t_qd *x);
VEK_API void qd_PaintRgn(t_qd *x, t_jpath *rgn);
VEK_API void qd_FrameRgn(t_qd *x, t_jpath *rgn);
VEK_API void qd_DisposeRgn(t_qd *x, t_jpath *rgn);
VEK_END_C
#endif
