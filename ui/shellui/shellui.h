/* The interface side of the shell coming up and going down: once the
 * toolkit runs, one application look and feel becomes its default for the
 * whole run and the dialogs become the presenter of every question; before
 * the toolkit stops, both are withdrawn and the look is deleted. Filed as
 * the start-up steps "patcherview_initjuce" and "patcherview_uninitjuce". */
#pragma once

void vekshellui_init();
void vekshellui_uninit();
