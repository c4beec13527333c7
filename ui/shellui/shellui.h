/* The interface side of the shell coming up and going down: once the
 * toolkit runs, one application look and feel becomes its default for the
 * whole run, the dialogs become the presenter of every question and the
 * default sans-serif font's name is read; before the toolkit stops, the look
 * and the dialogs are withdrawn and the look is deleted. The application's
 * start-up steps "patcherview_initjuce" and "patcherview_uninitjuce". */
#pragma once

void vekshellui_init();
void vekshellui_uninit();
