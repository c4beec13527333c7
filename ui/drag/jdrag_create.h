/* A drop action's description: the translated format, bounded to size
 * bytes (the arguments may be as long as a dropped path). */
#ifndef VEK_UI_DRAG_JDRAG_CREATE_H
#define VEK_UI_DRAG_JDRAG_CREATE_H
#include <stddef.h>

void jdrag_format(char *buffer, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
#endif
