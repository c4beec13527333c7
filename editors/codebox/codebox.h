/* The code box: the box classes "codebox" and "codebox~", an editable code
 * text shown in the patcher, saved with it under "code", with error
 * annotations ("seterror", "clearerrors") and a compile action (Ctrl+Return
 * in the editor or a click on the compile icon) that sends "compile" to a
 * compile target. One CodeBoxComponent per patcher view. Main thread only. */
#ifndef VEK_EDITORS_CODEBOX_CODEBOX_H
#define VEK_EDITORS_CODEBOX_CODEBOX_H
#include "kernel/vek.h"

class CodeBoxComponent;

/* The component of the box in a view, or null. */
CodeBoxComponent *codebox_component(object *box, object *view);

VEK_BEGIN_C
/* Registers "codebox" and "codebox~" in the "box" name space. */
VEK_API void codebox_initclass(void);
/* 1 for an italic face (2, 3), else 0; 1 for a bold face (1, 3), else 0. */
VEK_API long jbox_get_font_slant(object *box);
VEK_API long jbox_get_font_weight(object *box);
VEK_END_C
#endif
