/* Modal questions to the user: alerts, save-changes questions, text entry
 * and file choosers all go through vek_question_ask, and nothing else shows
 * a modal dialog. An answer queued in advance is taken first (one a
 * question, oldest first), so tests answer questions without a person;
 * otherwise the installed presenter (the application's dialogs) asks; with
 * neither, as in headless programs, nothing is shown and the answer is
 * button 0: cancelled. */
#ifndef VEK_ENVIRONMENT_QUESTIONS_H
#define VEK_ENVIRONMENT_QUESTIONS_H
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class VekQuestionKind { alert, text, file };

/* One choice of a save chooser's type list: its text and its extensions
 * (without the dot). */
struct VekFileType {
    std::string description;
    std::vector<std::string> extensions;
};

/* One button of a question. A button without a title is not there. */
struct VekQuestionButton {
    bool present = false;
    std::string title;
    bool enabled = true;
};

struct VekAnswer;

struct VekQuestion {
    VekQuestionKind kind = VekQuestionKind::alert;
    void *view = nullptr;               /* the window it belongs to, or null: application-modal */
    std::string message;
    std::string informative;
    VekQuestionButton buttons[3];       /* slots 0..2; the answer names the slot pressed, 1-based */
    int defaultButton = 1;              /* the slot Return presses, 0 none */
    int escapeButton = 0;               /* the slot Escape presses, 0 none */
    /* Text entry. */
    bool hasField = false;
    bool password = false;
    std::string secret;                 /* a password field's initial text: the asker zeroes it */
    bool multiline = false;             /* a text of several lines: Return starts a new line */
    std::string text;                   /* the field's initial text */
    bool showToggle = false;
    std::string toggleTitle;            /* empty: the default title */
    bool toggle = false;                /* the check box's initial state */
    /* File choosers: the folder to start in, the suggested name, the types. */
    bool saving = false;
    std::string folder;
    std::string filename;
    std::string patterns;               /* "*.vekpat;*.txt", empty: any */
    bool folders = false;               /* chooses a folder, not a file */
    bool filesToo = false;              /* with folders: files can be chosen as well */
    bool multiple = false;              /* several items can be chosen (the answer's paths) */
    /* Saving: the choice of types offered when there are two or more; the
     * first is chosen at the start, and a name typed without an extension
     * gets the chosen type's first. */
    std::vector<VekFileType> fileTypes;
    /* A dialog of its own (the name-and-password dialog, the box editor,
     * an alert that answers later): the presenter runs it in place of an
     * alert or a chooser and answers what it answers. */
    std::function<VekAnswer(const VekQuestion &)> show;

    /* Sets slot n (1..3) to a button of that title. */
    void setButton(int n, const std::string &title, bool enabled = true);
};

struct VekAnswer {
    VekAnswer() = default;
    VekAnswer(int b, std::string t = {}, bool tg = false) : button(b), text(std::move(t)), toggle(tg) {}
    int button = 0;                     /* the slot pressed (1..3); 0: not shown or closed */
    std::string text;                   /* the entered text or the chosen file's path */
    bool toggle = false;                /* the check box when the question closed */
    int fileType = 0;                   /* the index of the type chosen in fileTypes */
    std::vector<std::string> paths;     /* every item chosen (text is the first) */
    std::string secret;                 /* a password field's text: the taker zeroes it after use */
};

/* Whether an open chooser with these patterns ("*.a;*.b", empty: any)
 * shows the item at the path: a matching name (wildcards, any case), a
 * folder, a symbolic link to a folder, or a link whose target's name
 * matches. */
bool vek_question_file_shown(const std::string &patterns, const std::string &path);

using VekQuestionAnswerer = std::function<VekAnswer(const VekQuestion &)>;

/* Asks, on the main thread, and waits for the answer. */
VekAnswer vek_question_ask(const VekQuestion &question);

/* The function that shows questions to the user; an empty one removes it. */
void vek_question_set_presenter(VekQuestionAnswerer presenter);
bool vek_question_has_presenter();

/* Answers the next question not yet asked: with the answerer's result, or
 * with the slot pressed. Answers are used oldest first. */
void vek_question_answer_in_advance(VekQuestionAnswerer answerer);
void vek_question_answer_in_advance(int button);
/* How many answers wait; drops them all. */
int vek_question_pending_answers();
void vek_question_clear_answers();

#endif
