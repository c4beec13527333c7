/* The view layer's side of the toolkit's event contexts: every dispatched
 * input, paint or window event runs in a kernel context of kind "ui"
 * (mouse and drops 512, keys 768, commands 256, paint 770, window 771,
 * others 0), so kernel code can tell what kind of user event it runs in.
 * The start-up steps "patcherview_initjuce" and "patcherview_uninitjuce"
 * also bring up and take down the shell's interface side. */
#pragma once

void patcherview_initjuce();
void patcherview_uninitjuce();
/* The kernel variant of a toolkit context type. */
long patcherview_eventcontext_variant(int type);
