/* The patcher's drag messages, drag classification and drop handlers (see
 * the header). */
#include "ui/patcherwindow/patcherdrop.h"
#include "kernel/atom.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jnewobj.h"
#include "patcher/jpatcher.h"
#include "patcher/prototype.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Classifies a drag over a patcher, offers the matching actions and carries out the chosen one.
// Classification tests the drag's roles in a fixed order and hands one table of rows to the drag;
// a row names the message that jpatcher_register_drag binds to a handler. Handlers mostly build a
// box dictionary and pass it to createbox, while others paste a file, open it or set a patcher
// attribute. rundrop wraps them in one controller transaction and keeps the drag on the patcher
// meanwhile, which is what jpatcher_isindrop reports. Registration must come first, because it
// also sets the key for that entry. The "couldacceptdrag" query runs the same classification under
// two file-level marks, so that it adds nothing to the drag.
struct dropaction {
    // The message name is also the key by which the handlers are registered, so a row takes effect
    // only if jpatcher_register_drag adds a method of the same name.
    const char *message;
    // A printf format with at most one %s, which offer fills with the text of the drag. Rows
    // without %s ignore that text.
    const char *description;
    // An extra symbol for the handler, or null. drag_file_message uses it as the first word of the
    // message box, so "open" leads to "open" followed by the file.
    const char *argument;
};

// The row with a null message ends a table. offer has no count and stops there, so a table without
// it would be read past its end.
#define END {nullptr, nullptr, nullptr}
// Chosen when the dragged object answers "getformat"; drag_attr_dollarargs asks for that format
// again when it writes the message.
const dropaction s_jpspec_attribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr}, END};
// Serves both the "attribute" and the "option" role of a "zepo" patcher.
const dropaction s_jpspec_zepo_attribute[] = {{"drag_zepo_attrset", "Create a set object with this attribute", nullptr}, END};
// The choice for objects without "getformat": the message carries the bare name, and no row asks
// for current values.
const dropaction s_jpspec_docattribute[] = {{"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
                                      {"drag_attr_noargs", "Create a message box with this attribute name", nullptr}, END};
const dropaction s_jpspec_message[] = {{"drag_message", "Create a message box with this message name", nullptr}, END};
/* "drag_patcher_bpatcher" is offered only once the embedded patcher box's
 * class is registered (see offer). */
const dropaction s_jpspec_patcher[] = {
    {"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
    {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
    {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
    {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {"drag_patcher_open", "Open %s in a new window", nullptr}, END};
const dropaction s_jpspec_patcherdictionary[] = {{"drag_patcher_dictionary", "Insert the contents into the patcher", nullptr}, END};
const dropaction s_jpspec_object[] = {{"drag_object_new", "Create a new instance of %s", nullptr}, END};
const dropaction s_jpspec_prototype[] = {{"drag_prototype", "Create a new instance of the %s prototype", nullptr}, END};
const dropaction s_jpspec_clipping[] = {{"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr}, END};
const dropaction s_jpspec_snippet[] = {{"drag_snippet", "Insert the contents of %s into the patcher", nullptr}, END};
// Serves "imagefile" and "vectorimagefile" alike. The last row shares its message with other file
// tables and differs from them only in description and argument.
const dropaction s_jpspec_imagefile[] = {{"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
                                   {"drag_image_embedded", "Create an embedded image from %s", nullptr},
                                   {"drag_file_message", "Create a message box with 'read %s'", "read"}, END};
const dropaction s_jpspec_audiofile[] = {{"drag_audiofile_sound", "Create a playlist~ object with %s", nullptr},
                                   {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
                                   {"drag_audiofile_buffer", "Create a buffer~ object with %s", nullptr},
                                   {"drag_file_message", "Create a message box with 'open %s'", "open"}, END};
const dropaction s_jpspec_zepo_audiofile[] = {{"drag_zepo_audiofile_buffer", "Create a buffer~ object with %s", nullptr}, END};
const dropaction s_jpspec_pfft_patcher[] = {{"drag_patcher_pfft", "Create a pfft~ object with %s", nullptr}, END};
const dropaction s_jpspec_poly_patcher[] = {{"drag_patcher_poly", "Create a poly~ object with %s", nullptr}, END};
const dropaction s_jpspec_audioplugin[] = {{"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr},
                                     {"drag_file_message", "Create a message box with 'plug %s'", "plug"}, END};
const dropaction s_jpspec_vekfortarn[] = {{"drag_vekfortarn", "Create an tvkd~ object with %s", nullptr}, END};
const dropaction s_jpspec_moviefile[] = {{"drag_movie_playlist", "Create a zvl.playlist object with %s", nullptr},
                                   {"drag_movie_qtmovie", "Create an zvl.movie object that loads %s", nullptr},
                                   {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
                                   {"drag_file_message", "Create a message box with 'read %s'", "read"}, END};
const dropaction s_jpspec_dict[] = {{"drag_dict_playlist", "Create a playlist object with %s", nullptr}, END};
const dropaction s_jpspec_javascript[] = {{"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
                                    {"drag_javascript_js", "Create a js object that loads %s", nullptr}, END};
const dropaction s_jpspec_textfile[] = {{"drag_text_text", "Create a text object that loads %s", nullptr},
                                  {"drag_file_message", "Create a message box with 'read %s'", "read"}, END};
const dropaction s_jpspec_shader[] = {{"drag_shader_slab", "Create a zvl.gl.slab object that loads %s", nullptr},
                                {"drag_shader_shader", "Create a zvl.gl.shader object that loads %s", nullptr}, END};
const dropaction s_jpspec_pass[] = {{"drag_pass", "Create a zvl.gl.pass object that loads %s", nullptr}, END};
const dropaction s_jpspec_model[] = {{"drag_model", "Create a zvl.gl.model object that loads %s", nullptr}, END};
const dropaction s_jpspec_material[] = {{"drag_material", "Create a zvl.gl.material object that loads %s", nullptr}, END};
const dropaction s_jpspec_orudsp[] = {{"drag_orudsp", "Create a oru~ object with %s", nullptr}, END};
const dropaction s_jpspec_oruzvl[] = {{"drag_oruzvl", "Create a zvl.oru object with %s", nullptr},
                                {"drag_zvlglpix", "Create a zvl.gl.pix object with %s", nullptr}, END};
const dropaction s_jpspec_zepo[] = {{"drag_zepo", "Create a zepo~ object with %s", nullptr}, END};
const dropaction s_jpspec_webpage[] = {{"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr}, END};
const dropaction s_jpspec_folder[] = {
    {"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
    {"drag_folder_folder", "Create a folder object that loads %s", nullptr}, END};
const dropaction s_jpspec_file[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"}, END};
// These rows make no box: their handlers copy the dragged object's color to an attribute of the
// patcher.
const dropaction s_jpspec_color[] = {{"drag_color_bg", "Set the background color", nullptr},
                               {"drag_color_editingbg", "Set the editing background color", nullptr}, END};
// Offered while the view is locked, before any other role is looked at.
const dropaction s_jpspec_module[] = {{"drag_module", "Insert the contents of %s in module mode", nullptr}, END};
const dropaction s_jpspec_patchermodule[] = {{"drag_patchermodule", "Create a bpatcher with %s in module mode", nullptr}, END};
#undef END

/* The patchers classifying for "couldacceptdrag": they answer at the first
 * matching role and add nothing. */
std::unordered_set<void *> s_querying;
/* The patcher classifying as if unlocked. */
void *s_unlocked;
// The key under which rundrop keeps the current drag on the patcher. It is null until
// jpatcher_register_drag has run, and jpatcher_isindrop then answers 0.
symbol *s_dropitem;

// Roles are plain strings here and become symbols on each test, so a misspelt role compiles and
// simply fails to match.
bool matches(t_jdrag *drag, const char *role) { return jdrag_matchdragrole(drag, gensym(role), 0) != 0; }

// Looks in the "box" namespace whatever the patcher's own namespace is. It lets callers withhold
// an action whose box could not be made yet.
bool box_class_exists(const char *name) { return class_findbyname(VEK_SYM("box"), gensym(name)) != nullptr; }

/* Adds the table's rows to the drag, the text filling the descriptions; 1. */
long offer(_jpatcher *x, t_jdrag *drag, const dropaction *table, const char *text, bool iterated = true)
{
    // A patcher that is only being asked gets its yes before the drag is touched; otherwise a mere
    // query would leave actions behind on the drag.
    if (s_querying.count(x))
        return 1;
    for (const dropaction *row = table; row->message; ++row) {
        // Only this row is skipped; the rows after it are still offered.
        if (std::strcmp(row->message, "drag_patcher_bpatcher") == 0 && !box_class_exists("bpatcher"))
            continue;
        // Room for 2047 characters and the closing zero; snprintf cuts longer text. The dragged
        // text is an argument and not the format, so a percent sign in a file name is printed as
        // it stands. With the text "a", the row "Open %s in a new window" becomes "Open a in a new
        // window".
        char description[2048];
        std::snprintf(description, sizeof description, row->description, text ? text : "");
        // A null argument is passed on as null and leaves the default to the handler. The flag
        // then decides how the action is added: iterated actions run per item, the others are for
        // handlers that walk the items themselves.
        symbol *argument = row->argument ? gensym(row->argument) : nullptr;
        (iterated ? jdrag_add_iterated : jdrag_add)(drag, (object *)x, gensym(row->message), description, argument);
    }
    return 1;
}

// The namespace in which the patcher's classes are looked up. A missing or empty attribute counts
// as "box", so callers get a symbol in every case.
symbol *classnamespace(_jpatcher *x)
{
    symbol *s = object_attr_getsym(x, VEK_SYM("classnamespace"));
    return s && *s->name ? s : VEK_SYM("box");
}

// Tells whether the drag must be judged by the rules for a locked patcher. The mark set by
// jpatcher_couldacceptdrag comes first and overrides the real state.
bool locked(_jpatcher *x, object *view)
{
    if (s_unlocked == x)
        return false;
    // One patcher can be shown in a view with a lock state of its own, so the view decides when
    // there is one and the patcher only when there is none.
    return view ? patcherview_get_locked(view) != 0 : jpatcher_get_locked(x) != 0;
}

// The class name at the front of an object's text: everything before the first blank, at most 255
// characters. "gain 0.5" gives "gain"; null, empty text or text that starts with a blank gives an
// empty word.
std::string classword(const char *text)
{
    std::string word = text ? text : "";
    if (size_t blank = word.find(' '); blank != std::string::npos)
        word.resize(blank);
    if (word.size() > 255)
        word.resize(255);
    return word;
}

// Classification for patchers of the "box" namespace. A drag may match several roles and the first
// test that succeeds decides, so the order of the tests is their priority. Returns 1 when a table
// was chosen and 0 when nothing fits.
long classify_box(_jpatcher *x, t_jdrag *drag)
{
    // The descriptions name the first item even when the drag carries more. The string is held
    // here because text points into it for the rest of the function.
    const std::string first = jdrag_getitemstring(drag, 0, 0, 0);
    const char *text = first.c_str();
    if (matches(drag, "attribute")) {
        // The first item's object picks the table for the whole drag. A drag without an object
        // takes the shorter table too.
        object *o = jdrag_getobject(drag, 0);
        return offer(x, drag, o && zgetfn(o, VEK_SYM("getformat")) ? s_jpspec_attribute : s_jpspec_docattribute, text);
    }
    if (matches(drag, "message"))
        return offer(x, drag, s_jpspec_message, text);
    if (matches(drag, "patcher") || matches(drag, "helpfile"))
        return offer(x, drag, s_jpspec_patcher, text);
    if (matches(drag, "patcherdictionary"))
        return offer(x, drag, s_jpspec_patcherdictionary, text);
    // The class is not checked here, unlike in classify_other.
    if (matches(drag, "object"))
        return offer(x, drag, s_jpspec_object, text);
    if (matches(drag, "prototype"))
        return offer(x, drag, s_jpspec_prototype, text);
    if (matches(drag, "clipping"))
        return offer(x, drag, s_jpspec_clipping, text);
    // A snippet passes over the role table and the dictionary lookup, so it is not offered as one
    // of the specific file kinds below.
    const bool snippet = matches(drag, "snippetfile");
    if (!snippet) {
        // Searched from top to bottom with the first match winning, so the position of an entry is
        // its priority. The general "folder" and "file" roles are tested after this table; moved
        // ahead of it, they would hide the actions made for a kind of file.
        static const struct {
            const char *role;
            const dropaction *table;
        } byrole[] = {
            {"imagefile", s_jpspec_imagefile}, {"vectorimagefile", s_jpspec_imagefile},
            {"audiofile", s_jpspec_audiofile}, {"pfft_patcher", s_jpspec_pfft_patcher},
            {"poly_patcher", s_jpspec_poly_patcher}, {"audioplugin", s_jpspec_audioplugin},
            {"moviefile", s_jpspec_moviefile}, {"javascript", s_jpspec_javascript},
            {"textfile", s_jpspec_textfile}, {"shader", s_jpspec_shader}, {"pass", s_jpspec_pass},
            {"model", s_jpspec_model}, {"material", s_jpspec_material}, {"orudsp", s_jpspec_orudsp},
            {"oruzvl", s_jpspec_oruzvl}, {"zepopat", s_jpspec_zepo}, {"vekfortarn", s_jpspec_vekfortarn},
            {"webpage", s_jpspec_webpage},
        };
        for (const auto &r : byrole)
            if (matches(drag, r.role))
                return offer(x, drag, r.table, text);
        /* a registered dictionary named by the text after its first character */
        if (first.size() > 1) {
            // The size test above guarantees at least one character after the first. For the text
            // "xabc" the name looked up and shown in the description is "abc".
            const std::string name = first.substr(1, 2048);
            // Being registered under the name is not enough: the class name is compared as well,
            // so an object of another class is not offered as a dictionary.
            auto *found = (object *)object_findregistered(VEK_SYM("dictionary"), gensym(name.c_str()));
            if (found && object_classname(found) == VEK_SYM("dictionary"))
                return offer(x, drag, s_jpspec_dict, name.c_str());
        }
    }
    /* snippets are refused here: their answer waits for the snippet files */
    if (matches(drag, "folder"))
        return offer(x, drag, s_jpspec_folder, text);
    // The fallback for files that matched no kind above: a message box with "read" and the name.
    if (matches(drag, "file"))
        return offer(x, drag, s_jpspec_file, text);
    if (matches(drag, "color"))
        return offer(x, drag, s_jpspec_color, text);
    return 0; /* URL drags and anything else */
}

// Classification for patchers outside the "box" namespace. Objects and clippings are tested for
// every such namespace; after that a namespace has roles of its own, and one that is not named
// here accepts nothing more.
long classify_other(_jpatcher *x, t_jdrag *drag, symbol *space)
{
    const std::string first = jdrag_getitemstring(drag, 0, 0, 0);
    if (matches(drag, "object")) {
        // An object is accepted only if its class exists in this patcher's namespace. The lookup
        // takes the first word alone, so "gain 0.5" is accepted when "gain" is a class there,
        // while the description shows the full text.
        if (!class_findbyname(space, gensym(classword(first.c_str()).c_str())))
            return 0;
        return offer(x, drag, s_jpspec_object, first.c_str());
    }
    if (matches(drag, "clipping"))
        return offer(x, drag, s_jpspec_clipping, first.c_str());
    // This branch returns in either case, so a drag that does not match the namespace's role is
    // refused without further tests.
    if (space == VEK_SYM("dsp.oru"))
        return matches(drag, "orudsp") ? offer(x, drag, s_jpspec_orudsp, first.c_str()) : 0;
    if (space == VEK_SYM("zvl.oru"))
        return matches(drag, "oruzvl") ? offer(x, drag, s_jpspec_oruzvl, first.c_str()) : 0;
    if (space == VEK_SYM("zepo")) {
        if (matches(drag, "zepopat"))
            return offer(x, drag, s_jpspec_zepo, first.c_str());
        if (matches(drag, "attribute") || matches(drag, "option"))
            return offer(x, drag, s_jpspec_zepo_attribute, "");
        // Added as a plain action and not an iterated one: drag_zepo_audiofile_buffer loops over
        // all items itself, and running it per item would make the boxes again for each file.
        if (matches(drag, "audiofile"))
            return offer(x, drag, s_jpspec_zepo_audiofile, "", false);
    }
    return 0;
}

/* ---- making boxes ---- */

_jpatchercontroller *controller(_jpatcher *x) { return (_jpatchercontroller *)jpatcher_get_controller(x); }

/* The drop point of an item: the drag's location moved 25 per index. */
void droppoint(t_jdrag *drag, long index, double *px, double *py)
{
    // The shift keeps boxes dropped together from covering one another. A drag at (100, 40) puts
    // item 0 at (100, 40) and item 2 at (150, 90).
    double x = 0, y = 0;
    jdrag_getlocation(drag, nullptr, &x, &y);
    *px = x + 25.0 * (double)index;
    *py = y + 25.0 * (double)index;
}

/* Makes one box from its dictionary at the item's drop point, as one step of
 * the controller; the box or null. Takes the dictionary. */
_jbox *createbox(_jpatcher *x, t_jdrag *drag, long index, _dictionary *d)
{
    _jpatchercontroller *c = controller(x);
    // The dictionary is freed on this path too, because callers give it up by calling. They must
    // not use or free it afterwards, whatever the result is.
    if (!c || !d) {
        if (d)
            object_free(d);
        return nullptr;
    }
    double px = 0, py = 0;
    droppoint(drag, index, &px, &py);
    atom rect[4];
    atom_setfloat(rect, px), atom_setfloat(rect + 1, py), atom_setfloat(rect + 2, 0), atom_setfloat(rect + 3, 0);
    long n = 0;
    atom *given = nullptr;
    // A dictionary that comes with a rectangle, such as a prototype's, gives only its width and
    // height; its stored position is replaced by the drop point. The values are copied before the
    // entry is deleted below.
    if (dictionary_getatoms(d, VEK_SYM("patching_rect"), &n, &given) == VEK_ERR_NONE && n >= 4)
        rect[2] = given[2], rect[3] = given[3];
    dictionary_deleteentry(d, VEK_SYM("patching_rect"));
    // Without a positive width only the position is written, and the size is left to the box.
    // Dropped at (100, 40), a stored rectangle 10 10 80 20 becomes 100 40 80 20, while a
    // dictionary without a rectangle gets just 100 40.
    if (atom_getfloat(rect + 2) > 0)
        dictionary_appendatoms(d, VEK_SYM("patching_rect"), 4, rect);
    else
        dictionary_appendatoms(d, VEK_SYM("patching_rect"), 2, rect);
    // The controller does not take the dictionary over, hence the free right after. The new box is
    // placed in front and selected.
    _jbox *made = jpatchercontroller_createobject(c, d, NEWOBJ_TOFRONT | NEWOBJ_SELECT);
    object_free(d);
    return made;
}

// The description of an object box with the given text, class and arguments together. The result
// belongs to the caller until it is handed to createbox.
_dictionary *newobj_dictionary(const std::string &text)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), VEK_SYM("newobj"));
    dictionary_appendsym(d, VEK_SYM("text"), gensym(text.c_str()));
    return d;
}

// The raw text of an item, as needed for paths and symbols. Text that becomes part of an object
// box goes through quoted instead.
std::string itemtext(t_jdrag *drag, long index) { return jdrag_getitemstring(drag, index, 0, 0); }

// The item's text in a form that stays one word inside an object box: my file.wav comes back with
// double quotes around it, kick.wav unchanged. Results longer than 4199 characters are cut.
std::string quoted(t_jdrag *drag, long index)
{
    char buffer[4200];
    jpatcher_dropname_totext(itemtext(drag, index).c_str(), buffer, (long)sizeof buffer);
    return buffer;
}

/* An object box: the class text, a blank and the arguments. */
_jbox *createnewobj(_jpatcher *x, t_jdrag *drag, long index, const std::string &cls, const std::string &args)
{
    return createbox(x, drag, index, newobj_dictionary(args.empty() ? cls : cls + " " + args));
}

/* A box of the attribute text, with one more symbol entry. */
_jbox *createobject(_jpatcher *x, t_jdrag *drag, long index, const char *text, const char *key, const std::string &value)
{
    // The text is passed as an argument to "%s", so a percent sign in it is not taken for a
    // format.
    _dictionary *d = dictionary_sprintf("%s", text);
    if (!d)
        return nullptr;
    // The value gets an entry of its own and is not pasted into the attribute text, so a path with
    // blanks or quotes needs no quoting here.
    if (key)
        dictionary_appendsym(d, gensym(key), gensym(value.c_str()));
    return createbox(x, drag, index, d);
}

// Makes a message box whose text is the atoms written out. Callers pass names raw, because turning
// atoms into text is left to atom_gettext.
_jbox *createmessage(_jpatcher *x, t_jdrag *drag, long index, long argc, atom *argv)
{
    char *text = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &text, 0);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), VEK_SYM("message"));
    dictionary_appendsym(d, VEK_SYM("text"), gensym(text ? text : ""));
    // atom_gettext allocated the text. It is released only after gensym has made a symbol of it,
    // since the dictionary holds the symbol and not this buffer.
    sysmem_freeptr(text);
    return createbox(x, drag, index, d);
}

/* "@autochan 1 @sources " and the like, then every item. */
std::string format_args(t_jdrag *drag, const char *prefix)
{
    // Every item is followed by a blank, the last one too. With the prefix "@sources " and the
    // files a.wav and b.wav the result is "@sources a.wav b.wav " with the blank at its end.
    std::string out = prefix;
    for (long i = 0, n = jdrag_itemcount(drag); i < n; ++i)
        out += quoted(drag, i) + " ";
    return out;
}

/* ---- the handlers ---- */

using handler = void (*)(_jpatcher *, t_jdrag *, long, object *, symbol *);

/* Object boxes of a class text and the quoted item. */
const struct {
    // Both the name under which the handler is registered and the key newobj_handler searches for.
    const char *message;
    // May hold attributes after the class name. The item then becomes the value of the last one:
    // "zvl.gl.slab @file" and blur.txt give "zvl.gl.slab @file blur.txt".
    const char *cls;
} s_newobj_handlers[] = {
    {"drag_patcher_pfft", "pfft~"}, {"drag_patcher_poly", "poly~"}, {"drag_audioplugin_vst", "vst~"},
    {"drag_movie_qtmovie", "zvl.movie @moviefile"}, {"drag_javascript_js", "js"}, {"drag_text_text", "text"},
    {"drag_folder_folder", "folder"}, {"drag_shader_shader", "zvl.gl.shader @name new_shader @file"},
    {"drag_shader_slab", "zvl.gl.slab @file"}, {"drag_pass", "zvl.gl.pass @file"},
    {"drag_model", "zvl.gl.model @file"}, {"drag_material", "zvl.gl.material @matfile"},
    {"drag_zepo_attrset", "set "}, {"drag_vekfortarn_tvkd", "tvkd~"}, {"drag_vekfortarn", "tvkd~"},
};

/* Boxes of an attribute text with one entry set to the item text. */
const struct {
    const char *message;
    // Parsed by dictionary_sprintf into the box's entries, so it must name the class with
    // @vekclass.
    const char *text;
    // The entry that receives the item's raw text, usually the file the box is to show.
    const char *key;
} s_object_handlers[] = {
    {"drag_patcher_bpatcher", "@vekclass bpatcher @embed 1", "name"},
    {"drag_clipping_bpatcher", "@vekclass bpatcher @embed 1", "name"},
    {"drag_image_fpic", "@vekclass fpic @autofit 1 @forceaspect 1", "pic"},
    {"drag_image_embedded", "@vekclass fpic @embed 1 @autofit 1 @forceaspect 1", "pic"},
    {"drag_movie_imovie", "@vekclass imovie", "name"},
    {"drag_javascript_jsui", "@vekclass jsui", "filename"},
    {"drag_webpage_jweb", "@vekclass jweb", "url"},
    {"drag_folder_umenu", "@vekclass umenu @autopopulate 1 @depth 1", "prefix"},
};

// Finds the table entry by its message and makes the box from it. A message that is not in the
// table makes nothing.
void newobj_handler(_jpatcher *x, t_jdrag *drag, long index, const char *message)
{
    for (const auto &h : s_newobj_handlers)
        if (std::strcmp(h.message, message) == 0) {
            const std::string cls = h.cls;
            /* "set " keeps its trailing blank: two blanks before the item */
            createbox(x, drag, index, newobj_dictionary(cls + " " + quoted(drag, index)));
            return;
        }
}

// A handler is not told which message called it, so each registered function passes its own
// message here. The view and the argument symbol are not needed for these boxes.
void on_newobj(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *, const char *message)
{
    newobj_handler(x, drag, index, message);
}

void drag_patcher_abstraction(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    // The file name itself is the whole text of the object box. Quoting keeps a name with blanks
    // from being read as a class followed by arguments.
    createbox(x, drag, index, newobj_dictionary(quoted(drag, index)));
}

void post_damaged(_jpatcher *x, const std::string &name)
{
    object_error((object *)x, "could not insert the contents of %s: the file is missing or damaged", name.c_str());
}

// Makes a "p" box named after the file and then pastes the file's contents into the patcher inside
// it. The view is not involved.
void drag_patcher_subpatcher(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    _jpatchercontroller *c = controller(x);
    if (!c)
        return;
    const std::string name = itemtext(drag, index);
    // The box and the paste into it belong to one step of the controller. Every path below reaches
    // the matching end call, also when no box was made.
    jpatchercontroller_begintransaction(c, "drop");
    _jbox *box = createnewobj(x, drag, index, "p", quoted(drag, index));
    if (box) {
        // The position of the walk: object_subpatcher gets its address and is called until it
        // returns null. A subpatcher without a controller is passed over.
        long at = 0;
        for (void *sub; (sub = object_subpatcher(jbox_get_object(box), &at, nullptr));)
            if (auto *inner = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)sub))
                if (jpatchercontroller_dopastefileat(inner, name.c_str(), nullptr, 0, 0, 0) != 0)
                    post_damaged(x, name);
    }
    jpatchercontroller_endtransaction(c);
}

// Pastes the contents of one item's file into the patcher. Pastes are moved 15 per index and not
// 25 as single boxes are: with a drag at (100, 40), the item with index 2 lands at (130, 70).
void insertindex(_jpatcher *x, t_jdrag *drag, long index)
{
    _jpatchercontroller *c = controller(x);
    if (!c)
        return;
    double px = 0, py = 0;
    jdrag_getlocation(drag, nullptr, &px, &py);
    const std::string name = itemtext(drag, index);
    // The name goes in unquoted because it is used as a path. Any result other than 0 is reported
    // as a failure, and the remaining items still get their turn.
    if (jpatchercontroller_dopastefileat(c, name.c_str(), nullptr, 0, px + 15.0 * (double)index,
                                         py + 15.0 * (double)index) != 0)
        post_damaged(x, name);
}

void drag_patcher_insert(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    /* the action runs once per item; each item pastes its own file */
    insertindex(x, drag, index);
}

void drag_patcher_open(_jpatcher *, t_jdrag *drag, long index, object *, symbol *)
{
    // The application object hangs on the "vek" symbol; when there is none, the drop does nothing.
    // The patcher that received the drop is not changed.
    if (object *app = (object *)VEK_SYM("vek")->thing)
        object_method(app, VEK_SYM("openfile"), symbol_unique(), gensym(itemtext(drag, index).c_str()));
}

// Makes an object in one of two ways, depending on whether its class can stand as a box by itself.
// The class is looked up by the first word, while the box gets the full text with its arguments.
void drag_object_new(_jpatcher *x, t_jdrag *drag, long index, object *view, symbol *)
{
    const std::string text = itemtext(drag, index);
    const std::string word = classword(text.c_str());
    vekclass *cls = class_findbyname(classnamespace(x), gensym(word.c_str()));
    /* a box class, or a standard box the object box wraps, is made at once */
    if (cls && (class_is_ui(cls) || jstdbox_wraps(cls))) {
        _jbox *box = createbox(x, drag, index, newobj_dictionary(text));
        // These three kinds of box are there to be typed into, so the view starts editing at once.
        // Without a view the box is made and left as it is.
        if (box && view && (word == "newobj" || word == "message" || word == "comment")) {
            atom a;
            atom_setobj(&a, box);
            object_method_typed(view, VEK_SYM("begineditbox"), 1, &a, nullptr);
        }
        return;
    }
    // Any other text, known as a class or not, goes through an object box that starts without
    // text. The view then inserts the text, so it needs the box to exist first.
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), VEK_SYM("newobj"));
    _jbox *box = createbox(x, drag, index, d);
    if (box && view)
        object_method(view, VEK_SYM("insertboxtext"), box, text.c_str());
}

/* The first box of the dictionary prototype the item names, marked with
 * the prototype's name; nothing when any part is missing. */
void drag_prototype(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    symbol *name = jdrag_getitemsymbol(drag, index);
    _dictionary *d = nullptr;
    // The lookup may leave a dictionary behind even when it reports failure, so it is freed before
    // the error is posted.
    if (!name || prototype_getdictionary(nullptr, name, &d) != 0 || !d) {
        if (d)
            object_free(d);
        object_error((object *)x, "%s: no such prototype", name ? name->name : "");
        return;
    }
    long n = 0;
    atom *boxes = nullptr;
    object *box = nullptr;
    // The box description lies two levels down: the first atom of "boxes" is a dictionary whose
    // "box" entry is the one wanted. The atom is checked to be a dictionary before it is used as
    // one.
    if (dictionary_getatoms(d, VEK_SYM("boxes"), &n, &boxes) == VEK_ERR_NONE && n > 0 && atomisdictionary(boxes) &&
        dictionary_getdictionary((_dictionary *)atom_getobj(boxes), VEK_SYM("box"), &box) == VEK_ERR_NONE && box) {
        // A copy is needed because createbox frees what it is given, while the found box is still
        // part of d and goes with it below.
        _dictionary *made = dictionary_clone((_dictionary *)box);
        dictionary_appendsym(made, VEK_SYM("prototypename"), name);
        createbox(x, drag, index, made);
    }
    object_free(d);
}

void drag_clipping_patcher(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *) { insertindex(x, drag, index); }

void drag_file_message(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *argument)
{
    // The argument comes from the table row, so an audio file gives "open" and an image "read".
    // Without one, "read" is used.
    atom a[2];
    atom_setsym(a, argument ? argument : VEK_SYM("read"));
    atom_setsym(a + 1, gensym(itemtext(drag, index).c_str()));
    createmessage(x, drag, index, 2, a);
}

// The action runs once per item, yet one box is to hold them all. With three files, index 0 makes
// a box listing all three, and the calls for 1 and 2 do nothing.
void playlist(_jpatcher *x, t_jdrag *drag, long index, const char *cls, const char *prefix)
{
    if (index == 0)
        createnewobj(x, drag, 0, cls, format_args(drag, prefix));
}

void drag_audiofile_sound(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    playlist(x, drag, index, "playlist~", "@autochan 1 @sources ");
}

void drag_movie_playlist(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    playlist(x, drag, index, "zvl.playlist", "@sources ");
}

void drag_dict_playlist(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    playlist(x, drag, index, "playlist", "@sources ");
}

void drag_audiofile_sfplay(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    _jbox *box = createnewobj(x, drag, index, "sfplay~", "2 @audiofile " + quoted(drag, index));
    // The file is also opened by a message to the new object, with the raw name as a symbol where
    // the box text has the quoted one. The box may lack an object, so this is checked first.
    if (box && jbox_get_object(box))
        object_method(jbox_get_object(box), VEK_SYM("open"), gensym(itemtext(drag, index).c_str()));
}

void drag_audiofile_buffer(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    /* the channel count waits for the sound-file layer; without it the box
     * has none, as for a file that cannot be read */
    const std::string q = quoted(drag, index);
    // The quoted name stands twice in the text, so kick.wav gives "buffer~ kick.wav kick.wav -1".
    createbox(x, drag, index, newobj_dictionary("buffer~ " + q + " " + q + " -1"));
}

// Derives a buffer name from a path: the part after the last slash, with every byte that is not an
// ASCII letter or digit turned into an underscore, and "b_" in front. "/snd/kick 1.wav" gives
// "b_kick_1_wav". The folder plays no part in the name.
std::string buffername(const std::string &path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    for (char &ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
            ch = '_';
    return "b_" + name;
}

// Handles all items in one call, which is why its index is ignored and its table row is added
// without iteration.
void drag_zepo_audiofile_buffer(_jpatcher *x, t_jdrag *drag, long, object *, symbol *)
{
    const long n = jdrag_itemcount(drag);
    std::string names;
    for (long i = 0; i < n; ++i) {
        const std::string name = buffername(itemtext(drag, i));
        createbox(x, drag, i, newobj_dictionary("buffer~ " + name + " @file " + quoted(drag, i) + " @channels 1"));
        names += name + " ";
    }
    // With two or more files a further box refers to all the buffers by the names collected above.
    // It takes index n, one place past the last buffer: two files dropped at (100, 40) give
    // buffers at (100, 40) and (125, 65) and this box at (150, 90).
    if (n >= 2)
        createnewobj(x, drag, n, "multibuffer~", "change_me @buffers " + names);
}

// The same file needs a different class text depending on where it lands: the first text is for
// patchers of the "box" namespace, the second for all others.
void oru(_jpatcher *x, t_jdrag *drag, long index, const char *boxcls, const char *othercls)
{
    createnewobj(x, drag, index, jpatcher_is_box_namespace(x) ? boxcls : othercls, quoted(drag, index));
}

// A file x becomes "oru~ @oru x" in a "box" patcher and "oru @oru x" elsewhere.
void drag_orudsp(_jpatcher *x, t_jdrag *drag, long i, object *, symbol *) { oru(x, drag, i, "oru~ @oru", "oru @oru"); }
void drag_oruzvl(_jpatcher *x, t_jdrag *drag, long i, object *, symbol *) { oru(x, drag, i, "zvl.oru @oru", "oru @oru"); }
void drag_zvlglpix(_jpatcher *x, t_jdrag *drag, long i, object *, symbol *)
{
    oru(x, drag, i, "zvl.gl.pix @oru", "oru @oru");
}
void drag_zepo(_jpatcher *x, t_jdrag *drag, long i, object *, symbol *) { oru(x, drag, i, "zepo~ @patchername", "p @file"); }

// Copies the color of the first dragged object to the named patcher attribute. It goes through the
// controller, so the change falls within the drop's transaction.
void setdragcolor(_jpatcher *x, t_jdrag *drag, const char *attribute)
{
    object *o = jdrag_getobject(drag, 0);
    long n = 0;
    atom *av = nullptr;
    // The value is read into memory allocated by the call, since av starts as null and n as 0. It
    // belongs to this function and is freed at the end whether or not a controller was there to
    // use it.
    if (o && object_attr_getvalueof(o, VEK_SYM("color"), &n, &av) == VEK_ERR_NONE && n > 0)
        if (_jpatchercontroller *c = controller(x))
            jpatchercontroller_setpatcherattr(c, gensym(attribute), n, av);
    sysmem_freeptr(av);
}

void drag_color_bg(_jpatcher *x, t_jdrag *drag, long, object *, symbol *) { setdragcolor(x, drag, "locked_bgcolor"); }
void drag_color_editingbg(_jpatcher *x, t_jdrag *drag, long, object *, symbol *)
{
    setdragcolor(x, drag, "editing_bgcolor");
}

void drag_url(_jpatcher *, t_jdrag *, long, object *, symbol *) {}

void drag_patcher_dictionary(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    const std::string name = itemtext(drag, index);
    // The lookup retains the dictionary, so the release at the end must be reached on every path
    // after a successful find, also when the patcher has no controller.
    _dictionary *d = dictobj_findregistered_retain(gensym(name.c_str()));
    if (!d) {
        object_bug((object *)x, "no dict for %s", name.c_str());
        return;
    }
    if (_jpatchercontroller *c = controller(x)) {
        double px = 0, py = 0;
        jdrag_getlocation(drag, nullptr, &px, &py);
        // Pasted exactly at the drag's location; the index does not move it.
        jpatchercontroller_pastedictobjat(c, d, px, py);
    }
    dictobj_release(d);
}

/* The attribute and message rows (inspector rows, reference pages). */
object *rowobject(t_jdrag *drag, long index) { return jdrag_getobject(drag, index); }

// True if the row stands for an attribute of the box and not of the object in it. Rows that do not
// know the message count as no, because the method is looked up before it is called.
bool sendboxattr(object *o) { return zgetfn(o, VEK_SYM("sendboxattr")) && object_method(o, VEK_SYM("sendboxattr")); }

// Asks the row for a symbol. Null means either that the object lacks the message or that it had no
// answer, and callers treat both alike.
symbol *asksym(object *o, const char *message)
{
    return zgetfn(o, gensym(message)) ? (symbol *)object_method(o, gensym(message)) : nullptr;
}

// Builds a message box from up to three parts in this order: "sendbox" for box attributes, the
// message name, and the format atoms if wanted. For the name "gain" and the format "$1" the text
// is "gain $1", or "sendbox gain $1" for a box attribute.
void attrmessage(_jpatcher *x, t_jdrag *drag, long index, bool format)
{
    object *o = rowobject(drag, index);
    if (!o)
        return;
    std::vector<atom> av;
    if (sendboxattr(o)) {
        av.emplace_back();
        atom_setsym(&av.back(), VEK_SYM("sendbox"));
    }
    symbol *name = asksym(o, "getmsgname");
    if (!name)
        return;
    av.emplace_back();
    atom_setsym(&av.back(), name);
    if (format && zgetfn(o, VEK_SYM("getformat"))) {
        long n = 0;
        // The object writes its format straight into this array, so "getformat" must give no more
        // than 16 atoms. The loop keeps its reading within the same bound.
        atom fa[16];
        object_method(o, VEK_SYM("getformat"), &n, fa);
        for (long i = 0; i < n && i < 16; ++i)
            av.push_back(fa[i]);
    }
    createmessage(x, drag, index, (long)av.size(), av.data());
}

void drag_attr_dollarargs(_jpatcher *x, t_jdrag *d, long i, object *, symbol *) { attrmessage(x, d, i, true); }
void drag_attr_noargs(_jpatcher *x, t_jdrag *d, long i, object *, symbol *) { attrmessage(x, d, i, false); }

// Like attrmessage, but with the attribute's present values after the name, and with the name
// asked for by "getname". A row without values makes no box.
void drag_attr_values(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    object *o = rowobject(drag, index);
    symbol *name = o ? asksym(o, "getname") : nullptr;
    if (!name || !zgetfn(o, VEK_SYM("getcurrentvalue")))
        return;
    long n = 0;
    atom *values = nullptr;
    // The object hands over the memory for its values. They are copied into the vector first and
    // freed at the end, also when the count is 0.
    object_method(o, VEK_SYM("getcurrentvalue"), &n, &values);
    if (n > 0 && values) {
        std::vector<atom> av;
        if (sendboxattr(o)) {
            av.emplace_back();
            atom_setsym(&av.back(), VEK_SYM("sendbox"));
        }
        av.emplace_back();
        atom_setsym(&av.back(), name);
        av.insert(av.end(), values, values + n);
        createmessage(x, drag, index, (long)av.size(), av.data());
    }
    sysmem_freeptr(values);
}

void drag_attr_attrui(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    object *o = rowobject(drag, index);
    symbol *name = o ? asksym(o, "getname") : nullptr;
    if (!name)
        return;
    // The box is made first and its attribute set afterwards, because the call below takes the box
    // itself as its last atom. If no box was made, nothing is set.
    _jbox *box = createbox(x, drag, index, newobj_dictionary("attrui"));
    if (box)
        if (_jpatchercontroller *c = controller(x)) {
            atom av[5];
            atom_setsym(av, VEK_SYM("attr"));
            atom_setlong(av + 1, 0);
            atom_setlong(av + 2, 1);
            atom_setsym(av + 3, name);
            atom_setobj(av + 4, box);
            jpatchercontroller_setattr_imp(c, VEK_SYM("setattr"), 5, av);
        }
}

// Turns a message name into the box that suits it. Names of basic types get a control, the general
// ones a message box with placeholders, and everything else a message box with the name as its
// text.
void drag_message(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    object *o = rowobject(drag, index);
    symbol *name = o ? asksym(o, "getname") : nullptr;
    if (!name)
        return;
    const std::string n = name->name;
    // "int" gives a number box, "float" a flonum and "bang" a button. Null means that no control
    // fits and the tests below decide.
    const char *cls = n == "int" ? "number" : n == "float" ? "flonum" : n == "bang" ? "button" : nullptr;
    if (cls) {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, VEK_SYM("vekclass"), gensym(cls));
        createbox(x, drag, index, d);
    } else if (n == "list" || n == "anything") {
        // The null key means that no extra entry is added; the text already holds the complete
        // box.
        createobject(x, drag, index, "@vekclass message @text \"$1 $2\"", nullptr, "");
    } else {
        atom a;
        atom_setsym(&a, name);
        createmessage(x, drag, index, 1, &a);
    }
}

/* The drops a locked view takes: a file's contents pasted where it was
 * dropped, or a bpatcher box showing the file; the view stays locked. */
void drag_module(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *) { insertindex(x, drag, index); }

void drag_patchermodule(_jpatcher *x, t_jdrag *drag, long index, object *, symbol *)
{
    createobject(x, drag, index, "@vekclass bpatcher", "name", itemtext(drag, index));
}

/* ---- the drag messages ---- */

long acceptsdrag(_jpatcher *x, t_jdrag *drag, object *view) { return jpatcher_acceptsdrag(x, drag, view); }
long couldacceptdrag(_jpatcher *x, t_jdrag *drag, object *view) { return jpatcher_couldacceptdrag(x, drag, view); }

// Switches the view's mark for an active drag on or off. Views without the message are left alone,
// and the flag is widened to pointer size because the call is untyped.
void dragactive(object *view, long on)
{
    if (view && zgetfn(view, VEK_SYM("dragactive")))
        object_method(view, VEK_SYM("dragactive"), (void *)(t_ptr_int)on);
}

void dragenter(_jpatcher *, t_jdrag *drag, object *view, void *, long, long)
{
    // The view is marked only if classification left actions on the drag, so a drag that nothing
    // accepts shows no mark.
    dragactive(view, jdrag_actioncount(drag) > 0);
}

void dragmove(_jpatcher *, t_jdrag *drag, object *view, void *, long, long, long *reclassify)
{
    // Holding Alt over a locked view unlocks it in the middle of a drag. This applies only while
    // the drag has no actions, so a drop that the locked view already takes does not unlock it.
    // The key's state is read live on each move.
    if (jdrag_actioncount(drag) == 0 && view && patcherview_get_locked(view) &&
        juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown()) {
        patcherview_set_locked(view, 0);
        dragactive(view, 1);
        // The drag was judged while the view was locked and has no actions yet, so the caller is
        // told to classify it again. The caller may pass null.
        if (reclassify)
            *reclassify = 1;
    }
}

void dragexit(_jpatcher *, t_jdrag *, object *view, void *) { dragactive(view, 0); }

// The common path of a real drop and of insertdrag. The handlers run in the middle, and what is
// set up before them is taken down again in the order transaction, view, held drag.
void rundrop(_jpatcher *x, t_jdrag *drag, object *view, double px, double py)
{
    object_obex_storeflags(x, s_dropitem, (object *)drag, OBEX_STORE_REFERENCE); /* the drag is not the patcher's */
    _jpatchercontroller *c = controller(x);
    // The controller knows the view for the length of the drop only. It is set before the
    // transaction begins and cleared after it has ended.
    if (c && view)
        jpatchercontroller_setpatcherview(c, view);
    /* every item of the drop in one step */
    if (c)
        jpatchercontroller_begintransaction(c, "drop");
    jdrag_process_drop(drag, (object *)x, view, VEK_SYM("dropaction"), px, py);
    if (c)
        jpatchercontroller_endtransaction(c);
    if (c && view)
        jpatchercontroller_setpatcherview(c, nullptr);
    // From here on jpatcher_isindrop answers 0. The entry is a bare reference, so it must not stay
    // once the drop is over.
    object_obex_storeflags(x, s_dropitem, nullptr, OBEX_STORE_REFERENCE);
}

void dragdrop(_jpatcher *x, t_jdrag *drag, object *view, void *, long px, long py)
{
    rundrop(x, drag, view, (double)px, (double)py);
    dragactive(view, 0);
}

void dragfail(_jpatcher *, t_jdrag *, object *) {}

// Inserts a drag without a drop by pointer, in the middle of the view. It does nothing without a
// view or when the view is locked.
void insertdrag(_jpatcher *x, t_jdrag *drag, object *view)
{
    if (!view || patcherview_get_locked(view))
        return;
    // Actions from an earlier classification are removed first; the call below would otherwise add
    // its rows to them.
    jdrag_clearactions(drag);
    if (!jpatcher_acceptsdrag(x, drag, view))
        return;
    _rect r{0, 0, 0, 0};
    // Writes four doubles over the struct, which therefore has to consist of x, y, width and
    // height in this order with nothing between them.
    object_attr_getdouble_array(view, VEK_SYM("rect"), 4, (double *)&r);
    double px = 0, py = 0;
    // The centre is worked out in screen coordinates and then converted to the canvas: a view at
    // (100, 50) of size 800 by 600 gives the screen point (500, 350).
    patcherview_screen_to_canvas(view, r.x + r.width * 0.5, r.y + r.height * 0.5, &px, &py);
    rundrop(x, drag, view, px, py);
}

long isindrop(_jpatcher *x, t_jdrag **drag) { return jpatcher_isindrop(x, drag); }

} // namespace

VEK_BEGIN_C

void jpatcher_dropname_totext(const char *name, char *buffer, long size)
{
    // The size counts the closing zero. The buffer is emptied before the name is looked at, so a
    // null name yields an empty string.
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (!name)
        return;
    // An empty name is not plain. It comes out as a pair of quotes and so still counts as one
    // word.
    bool plain = *name != 0;
    // A name needs quotes as soon as it holds a control character, a blank or one of the five
    // characters listed. The cast to unsigned keeps bytes above 127, as in UTF-8 names, from
    // looking like control characters.
    for (const char *p = name; *p && plain; ++p)
        plain = !((unsigned char)*p <= ' ' || std::strchr("\"\\,;$", *p));
    std::string out;
    if (plain) {
        out = name;
    } else {
        out = "\"";
        for (const char *p = name; *p; ++p) {
            // Inside the quotes only the quote and the backslash need a backslash in front;
            // commas, semicolons and dollar signs are covered by the quotes. The name a"b becomes
            // "a\"b".
            if (*p == '"' || *p == '\\')
                out += '\\';
            out += *p;
        }
        out += "\"";
    }
    std::snprintf(buffer, (size_t)size, "%s", out.c_str());
}

// Picks the set of rules for the drag: those of a locked patcher, of the "box" namespace or of
// another one. Returns 1 if the drag is accepted, with the actions added unless this is only a
// query.
long jpatcher_acceptsdrag(_jpatcher *x, t_jdrag *drag, object *view)
{
    if (!x || !drag)
        return 0;
    const std::string first = jdrag_getitemstring(drag, 0, 0, 0);
    // A locked view takes just the two module roles and refuses everything else. "module" is
    // tested first, so it wins when a drag has both.
    if (locked(x, view)) {
        if (matches(drag, "module"))
            return offer(x, drag, s_jpspec_module, first.c_str());
        if (matches(drag, "patchermodule") && box_class_exists("bpatcher"))
            return offer(x, drag, s_jpspec_patchermodule, first.c_str());
        return 0;
    }
    if (jpatcher_is_box_namespace(x))
        return classify_box(x, drag);
    return classify_other(x, drag, classnamespace(x));
}

// Answers whether a locked patcher would take the drag if it were unlocked. An unlocked patcher
// gets 0, as does one that may not be edited or is an abstraction.
long jpatcher_couldacceptdrag(_jpatcher *x, t_jdrag *drag, object *)
{
    if (!x || !drag || jpatcher_get_noedit(x) || !jpatcher_get_locked(x))
        return 0;
    if (object_attr_getchar(x, VEK_SYM("abstraction")))
        return 0;
    // The two marks hold for this one call: s_unlocked makes locked answer no, and s_querying
    // makes offer add nothing. Both must be cleared before returning, or later drags over this
    // patcher would be judged as unlocked and get no actions.
    s_unlocked = x;
    s_querying.insert(x);
    const long answer = jpatcher_acceptsdrag(x, drag, nullptr);
    s_querying.erase(x);
    s_unlocked = nullptr;
    return answer;
}

// Tells whether a drop is running on the patcher and, if asked, gives the drag being dropped. The
// drag pointer may be null; otherwise it is always written, with null when there is no drop.
long jpatcher_isindrop(_jpatcher *x, t_jdrag **drag)
{
    void *held = nullptr;
    if (!x || !s_dropitem || object_obex_lookup(x, s_dropitem, &held) != VEK_ERR_NONE)
        held = nullptr;
    if (drag)
        *drag = (t_jdrag *)held;
    return held ? 1 : 0;
}

void jpatcher_register_drag(vekclass *c)
{
    // Some messages share a function: "drag_snippet" uses the insert handler and
    // "drag_clipping_open" the open handler.
    const struct {
        const char *name;
        method fn;
    } messages[] = {
        {"acceptsdrag", (method)acceptsdrag}, {"couldacceptdrag", (method)couldacceptdrag},
        {"dragenter", (method)dragenter}, {"dragmove", (method)dragmove}, {"dragexit", (method)dragexit},
        {"dragdrop", (method)dragdrop}, {"dragfail", (method)dragfail}, {"insertdrag", (method)insertdrag},
        {"isindrop", (method)isindrop},
        {"drag_attr_dollarargs", (method)drag_attr_dollarargs}, {"drag_attr_noargs", (method)drag_attr_noargs},
        {"drag_attr_values", (method)drag_attr_values}, {"drag_attr_attrui", (method)drag_attr_attrui},
        {"drag_message", (method)drag_message}, {"drag_patcher_abstraction", (method)drag_patcher_abstraction},
        {"drag_patcher_subpatcher", (method)drag_patcher_subpatcher},
        {"drag_patcher_insert", (method)drag_patcher_insert}, {"drag_patcher_open", (method)drag_patcher_open},
        {"drag_object_new", (method)drag_object_new}, {"drag_prototype", (method)drag_prototype},
        {"drag_snippet", (method)drag_patcher_insert}, {"drag_clipping_patcher", (method)drag_clipping_patcher},
        {"drag_clipping_open", (method)drag_patcher_open}, {"drag_file_message", (method)drag_file_message},
        {"drag_audiofile_sound", (method)drag_audiofile_sound}, {"drag_movie_playlist", (method)drag_movie_playlist},
        {"drag_dict_playlist", (method)drag_dict_playlist}, {"drag_audiofile_sfplay", (method)drag_audiofile_sfplay},
        {"drag_audiofile_buffer", (method)drag_audiofile_buffer},
        {"drag_zepo_audiofile_buffer", (method)drag_zepo_audiofile_buffer},
        {"drag_orudsp", (method)drag_orudsp}, {"drag_oruzvl", (method)drag_oruzvl},
        {"drag_zvlglpix", (method)drag_zvlglpix}, {"drag_zepo", (method)drag_zepo},
        {"drag_color_bg", (method)drag_color_bg}, {"drag_color_editingbg", (method)drag_color_editingbg},
        {"drag_url", (method)drag_url}, {"drag_patcher_dictionary", (method)drag_patcher_dictionary},
        {"drag_module", (method)drag_module}, {"drag_patchermodule", (method)drag_patchermodule},
    };
    // ATOM_CANT registers the methods without type checks. The casts hide the real signatures from
    // the compiler as well, so each function must match exactly what its message is sent with.
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    /* the handlers that make one object box of a class and the item */
    static const handler newobj_fns[] = {
#define H(i) [](_jpatcher *x, t_jdrag *d, long n, object *v, symbol *s) { on_newobj(x, d, n, v, s, s_newobj_handlers[i].message); }
        H(0), H(1), H(2), H(3), H(4), H(5), H(6), H(7), H(8), H(9), H(10), H(11), H(12), H(13), H(14),
#undef H
    };
    // A table entry added without its H(i) line stops the build here. Only the counts are
    // compared; the pairing of function and message rests on both arrays being in index order.
    static_assert(sizeof newobj_fns / sizeof *newobj_fns == sizeof s_newobj_handlers / sizeof *s_newobj_handlers);
    // Each function has its table index fixed at compile time, as a plain function pointer has no
    // place to carry one.
    for (size_t i = 0; i < sizeof s_newobj_handlers / sizeof *s_newobj_handlers; ++i)
        class_addmethod(c, (method)newobj_fns[i], s_newobj_handlers[i].message, ATOM_CANT, 0);
    static const handler object_fns[] = {
#define H(i)                                                                                                    \
    [](_jpatcher *x, t_jdrag *d, long n, object *, symbol *) {                                                  \
        createobject(x, d, n, s_object_handlers[i].text, s_object_handlers[i].key, itemtext(d, n));             \
    }
        H(0), H(1), H(2), H(3), H(4), H(5), H(6), H(7),
#undef H
    };
    // The same check for the second table: its entries and the H(i) lines have to grow together.
    static_assert(sizeof object_fns / sizeof *object_fns == sizeof s_object_handlers / sizeof *s_object_handlers);
    for (size_t i = 0; i < sizeof s_object_handlers / sizeof *s_object_handlers; ++i)
        class_addmethod(c, (method)object_fns[i], s_object_handlers[i].message, ATOM_CANT, 0);
    // Set once the class is being registered, so that drops, which arrive as messages to the
    // class, find the key in place.
    s_dropitem = gensym("dropitem");
}

VEK_END_C
