/* Between the lesson records and the library. */
#ifndef VEK_ENVIRONMENT_LESSONS_LESSONS_INTERNAL_H
#define VEK_ENVIRONMENT_LESSONS_LESSONS_INTERNAL_H
#include "environment/lessons/lessons.h"

/* The class "lessonbrowserglobal", its one instance and the quit clean-up. */
void lessonbrowser_initglobal(void);
#endif
