/* The drawing test box `jgraphics_tester`: a 128 × 128 box that paints
 * one of 31 drawing samples, an image or an SVG drawing, over an optional
 * background pattern, under a transform its messages change. */
#ifndef VEK_UI_DRAWTEST_JGRAPHICS_TESTER_H
#define VEK_UI_DRAWTEST_JGRAPHICS_TESTER_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers the class in "box" (once). */
VEK_API void jgraphics_tester_initclass(void);
VEK_END_C
#endif
