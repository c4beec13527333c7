/* The kernel-facing dialogs (see the header). The alerts and panels are
 * the environment's, which ask through the question seam themselves; the
 * three dialogs of the toolkit's own (the async alert, the box editor and
 * the name-and-password dialog) become questions whose show function the
 * presenter runs, so an answer given in advance replaces each of them. */
#include "ui/dialogs/dialogs.h"
#include "ui/widgets/ModalEditorWindow.h"
#include "ui/widgets/NameAndPasswordContentComponent.h"
#include "ui/widgets/widgets.h"
#include "environment/filepanels.h"
#include "environment/questions.h"
#include "environment/shell/alerts.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Turns C calls into questions or file panels and their answers back into return codes and
// buffers. The functions that ask first clear any text, list or component output, then return a
// fixed answer if dialogs are suppressed. The file panels and text alerts go on to cocoa_utils
// functions; the other three fill a VekQuestion, give it a show function and pass it to
// vek_question_ask. The helpers above the C section are those show functions and the copying and
// zeroing of text. This code is the one that makes a folder count as a wanted type.
constexpr t_fourcc kFold = VEK_FOURCC('f', 'o', 'l', 'd');
/* an answer that says the dialog is up and answers later */
constexpr int kShown = -1;

bool suppressed() { return g_vek_testing_dialogsuppress != 0; }

juce::String utf8(const char *s) { return juce::String::fromUTF8(s ? s : ""); }

// The length is in bytes and not characters, and the extra byte copies the terminator as well. The
// result is null if the allocation fails.
char *copy_text(const juce::String &text)
{
    const size_t n = text.getNumBytesAsUTF8();
    char *out = (char *)sysmem_newptr((long)n + 1);
    if (out)
        std::memcpy(out, text.toRawUTF8(), n + 1);
    return out;
}

/* Writes text into a buffer of size bytes, cut at a character boundary,
 * always terminated. */
void copy_into(char *buffer, size_t size, const char *text, size_t length)
{
    // One byte is kept for the terminator, so size must be at least 1.
    size_t n = std::min(length, size - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With size 4 and the
    // bytes 61 62 C3 A9, n starts at 3; A9 continues a character, so n drops to 2, where C3 starts
    // one, and "ab" is kept. Text that fits whole is not cut.
    while (n > 0 && n < length && (text[n] & 0xC0) == 0x80)
        n--;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void zero(std::string &s)
{
    // Volatile keeps the compiler from dropping writes to memory that is cleared right after.
    volatile char *p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; p && i < s.size(); i++)
        p[i] = 0;
    s.clear();
}

/* A string this code alone holds, zeroed in place. */
void zero(juce::String &s)
{
    // JUCE strings share their buffer between copies, so writing here would change any other copy
    // too. An empty string has n 0 and nothing is written.
    volatile char *p = const_cast<char *>(s.toRawUTF8());
    const size_t n = s.getNumBytesAsUTF8();
    for (size_t i = 0; i < n; i++)
        p[i] = 0;
    s = juce::String();
}

// Posts the call to the message loop, so the callback does not run inside the function that asked,
// and its caller can finish first.
void call_later(jdialog_callback callback, void *context, int result)
{
    if (callback)
        juce::MessageManager::callAsync([callback, context, result] { callback(context, result); });
}

/* The alert window's colours of the interface's named colours. */
void colour_alerts()
{
    // This look and feel is shared by the whole program, so the colours also stay for later
    // alerts.
    juce::LookAndFeel &look = juce::LookAndFeel::getDefaultLookAndFeel();
    look.setColour(juce::AlertWindow::backgroundColourId, widget_colour("inspector_background"));
    look.setColour(juce::AlertWindow::textColourId, widget_colour("vekwindow_posttext"));
}

// Finds the component that shows the box, or null if the patcher has no view, the view has no
// canvas, or the view has no "boxcomponent" method. jdialog_boxeditorwindow then gives up before
// asking.
juce::Component *box_component(_jbox *box, object *view)
{
    if (!view)
        view = (object *)jpatcher_get_firstview((_jpatcher *)jbox_get_patcher(box));
    if (!view)
        return nullptr;
    juce::Component *canvas = nullptr, *c = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    if (!canvas || !zgetfn(view, gensym("boxcomponent")))
        return nullptr;
    object_method(view, gensym("boxcomponent"), box, &c);
    return c;
}

VekAnswer run_box_editor(juce::Component *owner, const VekQuestion &q)
{
    // The last argument is the opposite of multiline: true when Return is to commit the text.
    auto window = std::make_unique<ModalEditorWindow>(owner, utf8(q.text.c_str()), utf8(q.message.c_str()),
                                                      !q.multiline);
    window->setVisible(true);
    VekAnswer a;
    // Blocks here until the window is done. Any result but 0 counts as the first button, and the
    // text is read only then.
    a.button = window->runModalLoop() ? 1 : 0;
    if (a.button) {
        juce::String text;
        window->getEditorText(text);
        a.text = text.toStdString();
    }
    return a;
}

VekAnswer run_name_and_password(const VekQuestion &q)
{
    // An empty toggle title stands for a dialog without the toggle.
    NameAndPasswordContentComponent content("enter name and password", "Name:", "Password:", utf8(q.text.c_str()),
                                            utf8(q.secret.c_str()), q.showToggle ? "Remember Me" : "", "Cancel",
                                            "Connect", q.toggle);
    content.setSize(430, 220);
    juce::String name = utf8(q.text.c_str()), password = utf8(q.secret.c_str());
    char remember = q.toggle ? 1 : 0;
    // The dialog writes its results through these pointers, so the three locals must last until
    // the modal loop below has returned.
    content.setOutputs(&name, &password, &remember);
    VekAnswer a;
    a.button = NativeDialogWindow::showModalDialog({}, &content, nullptr, juce::Colours::white, false, false, false);
    if (a.button == 1) {
        a.text = name.toStdString();
        a.secret = password.toStdString();
        a.toggle = remember != 0;
    }
    // Done after Cancel as well as Connect. The copy in a.secret is left to the caller, which
    // zeroes it after use.
    zero(password);
    content.getPasswordEditor().clear();
    return a;
}

} // namespace

VEK_BEGIN_C

void vekdialogs_init(void)
{
    gensym("name+password")->thing = (void *)&jdialog_getnameandpassword;
    gensym("name+password+remember")->thing = (void *)&jdialog_getnameandpasswordandremember;
}

// The callback has one of two routes: call_later when no alert was shown, or the DialogCallback
// handed to the alert when one was.
long jdialog_show2button_async(void *context, const char *title, const char *message, const char *button1,
                               const char *button2, jdialog_callback callback, void **component)
{
    if (component)
        *component = nullptr;
    if (suppressed()) {
        call_later(callback, context, 0);
        return 0;
    }
    VekQuestion q;
    q.message = title ? title : "";
    q.informative = message ? message : "";
    q.setButton(1, button1 ? button1 : "");
    q.setButton(2, button2 ? button2 : "");
    q.escapeButton = 2;
    // Capturing by reference works because the function runs while vek_question_ask is still on
    // the stack. What outlives this call is the DialogCallback, which JUCE deletes once the alert
    // is done.
    q.show = [&](const VekQuestion &) {
        colour_alerts();
        juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, utf8(title), utf8(message),
                                           utf8(button1), utf8(button2), nullptr,
                                           new DialogCallback(context, callback));
        // Index 0 is the frontmost modal component, which is the alert just opened.
        if (component)
            *component = juce::ModalComponentManager::getInstance()->getModalComponent(0);
        return VekAnswer(kShown);
    };
    const VekAnswer a = vek_question_ask(q);
    // With kShown the alert itself will call back, so calling here too would answer twice. For
    // other answers, button 1 gives 1 and the rest give 0.
    if (a.button != kShown)
        call_later(callback, context, a.button == 1 ? 1 : 0);
    return 0;
}

long jdialog_cancel_async(void)
{
    juce::ModalComponentManager *m = juce::ModalComponentManager::getInstance();
    // Counted before the cancel, which empties what is counted.
    const bool any = m->getNumModalComponents() > 0;
    m->cancelAllModalComponents();
    return any;
}

long jdialog_showtext(const char *message, const char *text, long flags, char **textout)
{
    // The flag is removed because this form has neither a title for the toggle nor a place for its
    // value.
    return jdialog_showtext_withtoggle(message, text, nullptr, flags & ~TEXTDIALOG_TOGGLE, textout, nullptr);
}

long jdialog_showtext_withtoggle(const char *message, const char *text, const char *toggletitle, long flags,
                                 char **textout, long *toggle)
{
    if (textout)
        *textout = nullptr;
    if (suppressed())
        return 0;
    if (toggletitle)
        flags |= TEXTDIALOG_TOGGLE;
    return cocoa_utils_textdialog(message, text, toggletitle, flags, textout, toggle);
}

long jdialog_boxeditorwindow(_jbox *box, object *view, const char *label, const char *text, long flags,
                             char **textout)
{
    if (textout)
        *textout = nullptr;
    if (suppressed() || !box)
        return -1;
    juce::Component *owner = box_component(box, view);
    if (!owner)
        return -1;
    VekQuestion q;
    q.kind = VekQuestionKind::text;
    q.view = view;
    q.message = label ? label : "";
    q.hasField = true;
    q.multiline = !(flags & 1);
    q.text = text ? text : "";
    q.setButton(1, "OK");
    q.setButton(2, "Cancel");
    q.escapeButton = 2;
    // The view may delete the box's component before the question is shown. The safe pointer then
    // turns null, and a default answer takes the place of an editor with no owner.
    juce::Component::SafePointer<juce::Component> watched(owner);
    q.show = [watched](const VekQuestion &question) {
        return watched ? run_box_editor(watched.getComponent(), question) : VekAnswer();
    };
    const VekAnswer a = vek_question_ask(q);
    if (a.button != 1)
        return -1;
    if (textout)
        *textout = copy_text(utf8(a.text.c_str()));
    return 0;
}

long jdialog_getfile_filetypelist(char *name, short *folder, t_filetype *type, const t_filetypelist *list,
                                  short startfolder, void *, const char *title)
{
    if (suppressed())
        return -1;
    return cocoa_utils_openfiledialog_filetypelist(title, startfolder, name, folder, type, list, 0);
}

long jdialog_open_dialog_multi(_linklist **list, short startfolder, const t_fourcc *types, long count)
{
    if (list)
        *list = nullptr;
    if (suppressed())
        return -1;
    // Bit 0 asks for files and bit 1 for folders. With no codes it stays 5, which has no folder
    // bit. The codes 'fold' alone give 2, and 'fold' with a file type gives 1 | 2 = 3.
    // jdialog_choosefilesandfolders passes 7, which is 5 with the folder bit added.
    long mode = 5;
    if (count > 0) {
        mode = 0;
        for (long i = 0; i < count && types; i++)
            mode |= types[i] == kFold ? 2 : 1;
    }
    return cocoa_utils_openmultiplefiledialog("", startfolder, list, nullptr, types, count, mode);
}

long jdialog_choosefilesandfolders(_linklist **list, short startfolder)
{
    if (list)
        *list = nullptr;
    if (suppressed())
        return -1;
    return cocoa_utils_openmultiplefiledialog("", startfolder, list, nullptr, nullptr, 0, 7);
}

long jdialog_choosefolder(short *folder, short startfolder)
{
    if (suppressed())
        return -1;
    // The panel call wants a name buffer, but the caller of this function is given just the
    // folder.
    char name[VEK_FILENAME_MAX] = "";
    return cocoa_utils_openfiledialog_filetypelist("", startfolder, name, folder, nullptr, nullptr, 1);
}

long jdialog_savefile_filetypelist(char *name, short *folder, t_filetype *type, const t_filetypelist *list,
                                   short startfolder, const char *defaultname)
{
    if (suppressed())
        return -1;
    return cocoa_utils_savedialog_filetypelist(nullptr, name, folder, type, list, startfolder, defaultname);
}

long jdialog_getnameandpasswordandremember(char *name, char *password, char *remember)
{
    if (suppressed())
        return 0;
    VekQuestion q;
    q.kind = VekQuestionKind::text;
    q.message = "enter name and password";
    q.hasField = true;
    q.password = true;
    q.text = name ? name : "";
    q.secret = password ? password : "";
    q.showToggle = remember != nullptr;
    q.toggleTitle = "Remember Me";
    // The toggle starts as the caller's char says, and off when there is none.
    q.toggle = remember && *remember;
    q.setButton(1, "Connect");
    q.setButton(2, "Cancel");
    q.escapeButton = 2;
    q.show = run_name_and_password;
    VekAnswer a = vek_question_ask(q);
    // The question has its own copy of the password, which is cleared whatever the answer was.
    zero(q.secret);
    const bool connected = a.button == 1;
    // On any other answer the buffers and the toggle keep what the caller put in them.
    if (connected) {
        if (name)
            copy_into(name, JDIALOG_NAMEPASSWORD_SIZE, a.text.c_str(), a.text.size());
        if (password)
            copy_into(password, JDIALOG_NAMEPASSWORD_SIZE, a.secret.c_str(), a.secret.size());
        if (remember)
            *remember = a.toggle ? 1 : 0;
    }
    // Must come after the copy into the caller's buffer above, which reads from it.
    zero(a.secret);
    return connected;
}

long jdialog_getnameandpassword(char *name, char *password)
{
    return jdialog_getnameandpasswordandremember(name, password, nullptr);
}

VEK_END_C
