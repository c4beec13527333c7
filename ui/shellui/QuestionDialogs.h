/* The presenter of questions: each VekQuestion is shown as the toolkit's
 * own modal alert window (message, informative text, up to three buttons,
 * an optional text field and check box) or file chooser, run modally on
 * the main thread until a button is pressed. */
#pragma once
#include "environment/questions.h"

/* Shows the question and waits (main thread, message loop running; from
 * any other thread nothing is shown and the answer is button 0). The
 * question's view, when set, names the window the alert belongs to. */
VekAnswer vek_question_show_dialog(const VekQuestion &question);

/* Makes the dialogs the presenter of every question. */
void vek_question_use_dialogs();
