/* The completion popup (AutoCompletionComponent.h).
 *
 * The editor reports its changes from the message queue, which on a busy
 * machine may hold several keys' reports at once: a report answers the
 * text as it stands, and one finding the text the last report pass or the
 * popup's own edit left, with the list made for that text, starts no pass. Each key that changes the text
 * deselects the rows chosen for the text before it. A filled-in remainder
 * stays selected with fillPending set until the user accepts it (Tab,
 * Return, Space), types over it, or deletes it; while the last key was a
 * deleting one no pass fills in. The list rows are the sections' items
 * flattened, with a header row before each section in the argument and
 * attribute modes. */
#include "ui/completion/AutoCompletionComponent.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "style/jcolor.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Used by both getRowHeight and sizeWindow, so the default window height is a whole number of
// rows.
const int kRowHeight = 20;
// Content size shared by all popups of the process: layoutContent writes it, sizeWindow reads it,
// and zero means the default size applies.
juce::Point<int> s_size;
// Indexed by SectionId and shared between popups, so an opened or closed section stays that way
// until argumentCompletion or attributeCompletion resets the last two on entering its mode.
bool s_open[4] = {true, true, true, true};
std::unordered_set<symbol *> *s_winners;

// Indexed by SectionId, so the order must follow the enum.
const char *const kHeaders[] = {"Text Completion", "Descriptions and Tags", "Arguments", "Attributes"};

/* A query of the target inside a user-interface event context. */
template <typename... A> void *ask(object *target, const char *selector, A... args)
{
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_UI, 0x305, 0, target);
    // Each argument is widened to a pointer, so numbers, strings and addresses of out-parameters
    // all travel alike; a method that answers with a number has its result cast back by the
    // caller, as tryToComplete does with the mode.
    void *r = object_method(target, gensym(selector), (void *)args...);
    eventcontext_end(ec);
    return r;
}

/* Every "winners" name of "winners.json" in the interface folder; no set
 * while the file is missing, so the next popup looks again. */
void load_winners()
{
    if (s_winners)
        return;
    short folder = 0;
    _dictionary *d = nullptr;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder || dictionary_read("winners.json", folder, &d) ||
        !d)
        return;
    // Created once and kept for the rest of the process, since completion_rank is handed this same
    // set on each ranking.
    s_winners = new std::unordered_set<symbol *>;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        object *entry = nullptr;
        long count = 0;
        atom *names = nullptr;
        if (dictionary_getdictionary(d, keys[i], &entry) == VEK_ERR_NONE && entry &&
            dictionary_getatoms((_dictionary *)entry, gensym("winners"), &count, &names) == VEK_ERR_NONE)
            for (long k = 0; k < count; k++)
                if (atom_gettype(names + k) == ATOM_SYM)
                    s_winners->insert(atom_getsym(names + k));
    }
    // The keys go back while the dictionary still exists, because the call needs both.
    dictionary_freekeys(d, n, keys);
    object_free(d);
}

/* A colour of the theme, or the fallback when the theme has none. */
juce::Colour theme(const char *id, juce::uint32 fallback)
{
    _jrgba on, off;
    if (jcolor_getcolor(gensym(id), &on, &off) != VEK_ERR_NONE)
        return juce::Colour(fallback);
    return juce::Colour::fromFloatRGBA((float)on.red, (float)on.green, (float)on.blue, (float)on.alpha);
}

bool have_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// Gives the value of otherwise when the "vek" object is not valid or has no such attribute; else
// any nonzero value counts as on.
bool pref_on(const char *name, bool otherwise)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, gensym(name)) ? object_attr_getlong(vek, gensym(name)) != 0
                                                                    : otherwise;
}

} // namespace

// The list is not built here: showList makes it when a pass first has something to offer, so list_
// may be null in any method.
AutoCompletionComponent::AutoCompletionComponent(BoxComponent *box, juce::TextEditor &editor, object *target,
                                                 int verticalOffset)
    : juce::ResizableWindow("completion", false), juce::ComponentMovementWatcher(&editor), box_(box),
      editor_(editor), target_(target), font_(12.0f), verticalOffset_(verticalOffset)
{
    setOpaque(true);
    // Keyboard focus must stay in the editor while the popup is up, so neither the window nor a
    // click on it takes the focus.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setResizable(true, true);
    setResizeLimits(250, 150, 5000, 5000);
    done_.setButtonText(juce::translate("Done"));
    done_.addListener(this);
    // The base-class call is deliberate: ResizableWindow expects children inside its content
    // component, but this button sits in the strip below the content.
    juce::Component::addAndMakeVisible(done_);
    content_.addChildComponent(description_);
    // content_ is a member, so the window must not own it, or it would be deleted twice.
    setContentNonOwned(&content_, false);
    editor_.addListener(this);
    watchTopLevel();
    spaceAccepts_ = pref_on("autocompletionspace", true);
    load_winners();
}

// hideList runs in the body, so the list box, which uses this object as its model, is gone before
// any member is destroyed. top_ is a safe pointer and reads null if the editor's window went
// first.
AutoCompletionComponent::~AutoCompletionComponent()
{
    if (top_)
        top_->removeComponentListener(&topWatcher_);
    editor_.removeListener(this);
    done_.removeListener(this);
    hideList();
}

juce::Point<int> AutoCompletionComponent::rememberedSize() { return s_size; }
void AutoCompletionComponent::forgetSize() { s_size = {}; }

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
}

// Only a space ends the word: "cycle~ 440" gives "cycle~", a text without a space is returned
// whole, and one starting with a space gives an empty word.
std::string AutoCompletionComponent::firstWord(const juce::String &text) const
{
    return text.upToFirstOccurrenceOf(" ", false, false).toStdString();
}

/* ---- completion passes ---- */

void AutoCompletionComponent::tryToComplete(bool fill)
{
    juce::String text = editor_.getText();
    // Kept untrimmed, because textEditorTextChanged compares it with the editor's own text.
    listed_ = text;
    if (text.isEmpty()) {
        hideList();
        return;
    }
    char *trimmed = nullptr;
    int previous = mode_;
    // The target decides the mode from the text and the caret, and also hands back a trimmed copy
    // that is freed here; a null copy counts as empty text.
    mode_ = (int)(t_ptr_int)ask(target_, "tokenmode", text.toRawUTF8(), (long)editor_.getCaretPosition(), &trimmed);
    text = juce::String::fromUTF8(trimmed ? trimmed : "");
    sysmem_freeptr(trimmed);
    if (mode_ != previous) {
        // Leaving name mode after a name that did not continue the typed text: the caret may still
        // stand inside the replaced text, so it goes to the end and the query is read again from
        // the editor.
        if (previous == COMPLETION_NAME && nameReplaced_) {
            editor_.moveCaretToEnd();
            text = editor_.getText().trimStart();
        }
        if (list_)
            list_->deselectAllRows();
        setDescription({});
    }
    // Set before the passes run, because setDescription drops its text while the pane is hidden.
    description_.setVisible(mode_ != COMPLETION_NAME && list_ != nullptr);
    if (mode_ == COMPLETION_NAME) {
        queryText_ = text;
        nameCompletion(fill);
    } else if (mode_ == COMPLETION_ARGUMENTS) {
        queryText_ = text;
        // The previous mode is passed on so that the open sections are reset only on entering the
        // mode, not on each further key, which would undo the user's clicks on the headers.
        argumentCompletion(previous);
    } else {
        queryText_ = text;
        attributeCompletion(previous);
    }
}

void AutoCompletionComponent::replaceNames(SectionId section, const std::string &word, long mode)
{
    long n = 0, sort = 0;
    symbol **names = nullptr, **kinds = nullptr;
    _hashtab *history = nullptr;
    ask(target_, "autocompletion_query", word.c_str(), mode, &n, &names, &kinds, &history, &sort);
    // Ranking reorders the arrays in place, with names and kinds kept in step, so it must come
    // before they are copied. It is skipped when the target does not ask for sorting.
    if (n > 0 && names && sort) {
        completion_rank(n, names, kinds, word.c_str(), history, s_winners);
        if (section == TextCompletion)
            topRow_ = 0;
    }
    names_[section].assign(names, names + (names ? n : 0));
    kinds_[section].assign(kinds, kinds + (kinds ? n : 0));
    // Kinds are cut or padded to the number of names, so chooseRow can index both vectors with the
    // same row.
    kinds_[section].resize(names_[section].size(), VEK_SYM("object"));
    // Just the arrays are freed; the symbols they pointed to are now held by the vectors.
    sysmem_freeptr(names), sysmem_freeptr(kinds);
    if (history)
        object_free(history);
}

void AutoCompletionComponent::nameCompletion(bool fill)
{
    std::string word = firstWord(queryText_);
    replaceNames(TextCompletion, word, COMPLETION_NAME);
    // The query mode depends on the word's length in bytes: "cy" (2) asks with
    // COMPLETION_ARGUMENTS, "cyc" (3) with COMPLETION_ATTRIBUTES.
    replaceNames(DescriptionsTags, word, word.size() < 3 ? COMPLETION_ARGUMENTS : COMPLETION_ATTRIBUTES);
    if (names_[0].empty() && names_[1].empty()) {
        hideList();
        return;
    }
    // Must precede autofill, which gives up when there is no list.
    updateList(queryText_);
    if (!fill)
        return;
    // Name mode has no header rows and its first section starts at the top, so a row of
    // TextCompletion is also the row in the whole list.
    int row = autofill();
    if (row >= 0 && list_)
        list_->selectRow(row, true, true);
    else if (row < 0)
        nameReplaced_ = false;
}

// Returns the row to select, or -1 when there is nothing to offer. The row is returned even if
// nothing was filled in, so a fully typed name is still highlighted.
int AutoCompletionComponent::autofill()
{
    if (mode_ != COMPLETION_NAME || !list_ || names_[0].empty())
        return -1;
    // topRow_ stays -1 until a ranked answer has come in; the first row is used then as well.
    int row = topRow_ < 0 ? 0 : topRow_;
    if (row >= (int)names_[0].size())
        return -1;
    symbol *candidate = names_[0][(size_t)row];
    std::string typed = firstWord(queryText_);
    // Only a name longer than the typed word is filled in: "cyc" (3) against "cycle~" (6) is, a
    // complete "cycle~" is not. A negative result means the text did not change, so no fill is
    // pending.
    if (std::strlen(candidate->name) > typed.size() && nameAutocomplete(candidate, false, false) >= 0)
        fillPending_ = true;
    return row;
}

// Lets the target put the name into the text, then selects the inserted part. With "cyc" typed and
// the caret at 3, an answer of "cycle~" ending at 6 leaves 3 to 6 selected, so the next key types
// over the remainder. Returns the caret position before the change, or -1 if the text stayed the
// same.
int AutoCompletionComponent::nameAutocomplete(symbol *name, bool selectInserted, bool plain)
{
    juce::Range<int> remembered = editor_.getHighlightedRegion();
    std::string typed = firstWord(queryText_);
    juce::String prefix = juce::String::fromUTF8(name->name).substring(0, (int)typed.size());
    // True when the name does not begin with the query, ignoring case: "osc" replaced by "cycle~"
    // compares "osc" with "cyc" and sets it, while "cyc" does not. tryToComplete reads it on
    // leaving name mode.
    nameReplaced_ = !(plain || queryText_.equalsIgnoreCase(prefix));
    char *out = nullptr;
    long start = 0, end = 0;
    juce::String now = editor_.getText();
    ask(target_, "replacenametext", name, now.toRawUTF8(), (long)editor_.getCaretPosition(), &out, &start, &end);
    juce::String answer = juce::String::fromUTF8(out ? out : "");
    sysmem_freeptr(out);
    int caret = -1;
    if (answer != now) {
        caret = editor_.getCaretPosition();
        setEditorText(answer);
    }
    int from = selectInserted ? (int)start : remembered.getStart();
    // The maximum keeps the range from running backwards when the target's end lies before the
    // remembered start.
    editor_.setHighlightedRegion({from, std::max((int)end, from)});
    return caret;
}

void AutoCompletionComponent::setEditorText(const juce::String &text)
{
    // Both are set before the editor is changed, so the change report that setText causes finds
    // its text already answered and starts no further pass.
    answered_ = listed_ = text;
    editor_.setText(text, true);
}

void AutoCompletionComponent::fetchRecords(const std::string &classname)
{
    // The records are kept per class name, so typing on within the arguments does not ask the
    // target again. hideList clears the name, which makes the next popup fetch afresh.
    if (classname == infoName_)
        return;
    attributes_.clear(), arguments_.clear();
    long na = 0, nt = 0;
    completion_argument *args = nullptr;
    completion_attribute *attrs = nullptr;
    symbol *cls = gensym(classname.c_str());
    ask(target_, "getargumentinfo", cls, &na, &args);
    ask(target_, "getattributeinfo", cls, &nt, &attrs);
    if (args)
        arguments_.assign(args, args + na);
    if (attrs)
        attributes_.assign(attrs, attrs + nt);
    sysmem_freeptr(args), sysmem_freeptr(attrs);
    infoName_ = classname;
    hasInfo_ = !arguments_.empty() || !attributes_.empty();
}

void AutoCompletionComponent::markAttributes()
{
    markedCount_ = 0;
    for (completion_attribute &a : attributes_) {
        // A prefix match without regard to case; an empty partial name marks all attributes, which
        // is what argumentCompletion relies on.
        a.marked = juce::String::fromUTF8(a.name->name).startsWithIgnoreCase(juce::String(partialAttribute_));
        markedCount_ += a.marked;
    }
}

void AutoCompletionComponent::argumentCompletion(int previous)
{
    fetchRecords(firstWord(queryText_));
    partialAttribute_.clear();
    markAttributes();
    if (hasInfo_)
        updateList(queryText_);
    else
        hideList();
    if (previous != COMPLETION_ARGUMENTS)
        s_open[Arguments] = true, s_open[Attributes] = false;
}

void AutoCompletionComponent::attributeCompletion(int previous)
{
    fetchRecords(firstWord(queryText_));
    // The text after the last "@" up to a space is the partial name: "cycle~ 440 @fr 3" gives
    // "fr".
    juce::String after = queryText_.fromLastOccurrenceOf("@", false, false);
    partialAttribute_ = after.upToFirstOccurrenceOf(" ", false, false).toStdString();
    markAttributes();
    // A single match is described at once, without the user having to choose its row.
    if (markedCount_ == 1)
        if (const completion_attribute *a = markedAttribute(0))
            setDescription(juce::String::fromUTF8(a->description ? a->description : ""));
    if (hasInfo_)
        updateList(queryText_);
    else
        hideList();
    if (previous != COMPLETION_ATTRIBUTES)
        s_open[Arguments] = false, s_open[Attributes] = true;
}

// Counts marked attributes only, in the same order as rowsOf, so n is a row of the Attributes
// section. A negative or too large n gives null. The pointer lasts until fetchRecords refills the
// vector.
const completion_attribute *AutoCompletionComponent::markedAttribute(int n) const
{
    for (const completion_attribute &a : attributes_)
        if (a.marked && n-- == 0)
            return &a;
    return nullptr;
}

void AutoCompletionComponent::insertAttribute(const juce::String &text)
{
    juce::String now = editor_.getText(), next;
    int at = now.lastIndexOfChar('@');
    if (at < 0) {
        next = now + (now.isEmpty() || now.endsWithChar(' ') ? "" : " ") + text;
        at = next.length() - text.length();
    } else {
        // Replaces the word at the last "@" and keeps what follows it: "cycle~ 440 @fr 3" with
        // "@frequency" has at 11 and space 14, giving "cycle~ 440 @frequency 3" with the caret at
        // 21.
        int space = now.indexOfChar(at, ' ');
        next = now.substring(0, at) + text + (space < 0 ? juce::String() : now.substring(space));
    }
    setEditorText(next);
    editor_.setCaretPosition(at + text.length());
}

/* ---- choosing rows and keys ---- */

std::vector<std::string> AutoCompletionComponent::rowsOf(SectionId section) const
{
    // The order and filtering here define the row numbers used by the painting, rebuildRows and
    // chooseRow, so all of them must agree with it.
    std::vector<std::string> out;
    if (section == TextCompletion || section == DescriptionsTags)
        for (symbol *s : names_[section])
            out.push_back(s->name);
    else if (section == Arguments)
        for (const completion_argument &a : arguments_)
            out.push_back(a.name->name);
    else
        for (const completion_attribute &a : attributes_)
            if (a.marked)
                out.push_back(std::string("@") + a.name->name);
    return out;
}

void AutoCompletionComponent::chooseRow(SectionId section, int row, bool byKeys)
{
    if (section == TextCompletion || section == DescriptionsTags) {
        if (row < 0 || row >= (int)names_[section].size())
            return;
        // Marks the name as a pending fill, so that Tab, Return or Space can accept its selected
        // remainder; a click leaves the flag as it was.
        if (byKeys)
            fillPending_ = true;
        nameAutocomplete(names_[section][(size_t)row], false, false);
        const char *text = nullptr;
        ask(target_, "getdescription", names_[section][(size_t)row], kinds_[section][(size_t)row], &text);
        if (text && *text)
            setDescription(juce::String::fromUTF8(text));
    } else if (section == Attributes) {
        if (const completion_attribute *a = markedAttribute(row)) {
            insertAttribute(juce::String("@") + a->name->name);
            setDescription(juce::String::fromUTF8(a->description ? a->description : ""));
        }
    } else if (row >= 0 && row < (int)arguments_.size()) {
        // Choosing an argument only describes it; the text is left alone.
        setDescription(juce::String::fromUTF8(arguments_[(size_t)row].description ? arguments_[(size_t)row].description
                                                                                   : ""));
    }
}

void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress &key)
{
    int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey) {
        hideList();
    } else if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
        // Stays set until a printing key arrives, so the text reports in between run their passes
        // without filling in what was just deleted.
        deleting_ = true;
        if (list_)
            list_->deselectAllRows();
    } else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) {
        if (!list_ || rows_.empty())
            return;
        int n = (int)rows_.size(), at = list_->getSelectedRow();
        bool back = code == juce::KeyPress::upKey || key.getModifiers().isShiftDown();
        // Up stops at the first row, whereas Shift with Down wraps from there to the last one.
        if (code == juce::KeyPress::upKey && at == 0)
            return;
        // Skips header rows, whose index is -1. With nothing selected (-1), Down starts at row 0
        // and Up at the last row. The step limit ends the loop when all rows are headers, and
        // chooseRow then ignores the index of -1.
        for (int step = 0; step < n; step++) {
            at = back ? (at <= 0 ? n - 1 : at - 1) : (at + 1) % n;
            if (rows_[(size_t)at].index >= 0)
                break;
        }
        list_->selectRow(at, true, true);
        eventcontext *ec = eventcontext_begin(0, 0, 0, nullptr);
        chooseRow((SectionId)rows_[(size_t)at].section, rows_[(size_t)at].index, true);
        eventcontext_end(ec);
    } else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey) {
        // Moving the caret to the end drops the selection, which turns the filled-in remainder
        // into ordinary text.
        if (fillPending_ && !editor_.getHighlightedRegion().isEmpty())
            editor_.setCaretPosition(editor_.getHighlightedRegion().getEnd());
    } else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
    } else if (key.getTextCharacter() >= ' ' && !key.getModifiers().isCommandDown()) {
        deleting_ = false;
        if (list_)
            list_->deselectAllRows();
        // Refreshes the list without filling in. It updates listed_ but not answered_, so a report
        // of changed text still gets its own pass, which may fill.
        tryToComplete(false);
    }
}

bool AutoCompletionComponent::handleSpaceBar()
{
    // With the preference off the remainder stays selected, so the typed space replaces it. The
    // pending state ends either way.
    if (spaceAccepts_ && fillPending_ && !editor_.getHighlightedRegion().isEmpty())
        editor_.setCaretPosition(editor_.getHighlightedRegion().getEnd());
    fillPending_ = false;
    return false;
}

void AutoCompletionComponent::textEditorTextChanged(juce::TextEditor &)
{
    // Taken before the pass, which can change the selection by filling in a name.
    bool selection = !editor_.getHighlightedRegion().isEmpty();
    if (editor_.getText() == answered_ && answered_ == listed_) {
        if (!selection)
            fillPending_ = false;
        return;
    }
    if (list_)
        list_->deselectAllRows();
    setDescription({});
    // A deletion that still leaves a pending selection moves it to the one character before the
    // caret: caret 6 selects 5 to 6. The check for a caret above 0 keeps the range from starting
    // at -1.
    if (fillPending_ && deleting_ && selection && editor_.getCaretPosition() > 0) {
        int caret = editor_.getCaretPosition() - 1;
        editor_.setHighlightedRegion({caret, caret + 1});
    }
    tryToComplete(!deleting_);
    // Read again after the pass, since a fill changes the text.
    answered_ = editor_.getText();
    if (editor_.getHighlightedRegion().isEmpty())
        fillPending_ = false;
}

void AutoCompletionComponent::notifyTextChanged()
{
    // Keeps the window right below an editor that grows or shrinks as text wraps: an editor at y
    // 100, 22 high, with an offset of 2 puts the popup at 124.
    if (editor_.getHeight() != editorHeight_ && isOnDesktop()) {
        editorHeight_ = editor_.getHeight();
        juce::Point<int> at = editor_.getScreenPosition();
        setTopLeftPosition(at.x, at.y + editorHeight_ + verticalOffset_);
    }
}

void AutoCompletionComponent::watchTopLevel()
{
    juce::Component *top = editor_.getTopLevelComponent();
    if (top == top_.getComponent())
        return;
    if (top_)
        top_->removeComponentListener(&topWatcher_);
    // Null when the editor is itself the top component, because the movement watcher already
    // covers that case. The old window is unhooked first, so no more than one is watched.
    top_ = top != &editor_ ? top : nullptr;
    if (top_)
        top_->addComponentListener(&topWatcher_);
}

void AutoCompletionComponent::componentMovedOrResized(bool moved, bool)
{
    // A mere change of size does not hide the list, as the editor may resize while the user types;
    // notifyTextChanged then moves the window.
    if (moved)
        hideList();
}

/* ---- the list and its window ---- */

void AutoCompletionComponent::rebuildRows()
{
    rows_.clear();
    bool names = mode_ == COMPLETION_NAME;
    int first = names ? TextCompletion : Arguments;
    // A "message" target shows only the first name section. getNumSections applies the same test,
    // and both must change together, or the keys would pick other rows than those drawn.
    int sections = names ? (target_ && object_classname(target_) == VEK_SYM("message") ? 1 : 2) : 2;
    for (int s = first; s < first + sections; s++) {
        // Headers take up rows of their own, even for closed sections: two arguments open and the
        // attributes closed give {2,-1}, {2,0}, {2,1}, {3,-1}.
        if (!names)
            rows_.push_back({s, -1});
        if (!s_open[s])
            continue;
        int n = (int)rowsOf((SectionId)s).size();
        for (int i = 0; i < n; i++)
            rows_.push_back({s, i});
    }
}

/* The window is sized before it is put on the desktop, so the server maps
 * it at its size, and the answer is drawn at once rather than at the
 * toolkit's next frame: a key's answer shows within the frame it came in. */
void AutoCompletionComponent::updateList(const juce::String &text)
{
    // Comes first because the lines below use list_ without a check.
    showList();
    queryText_ = text;
    rebuildRows();
    list_->updateContent();
    list_->repaint();
    if (mode_ != COMPLETION_NAME)
        list_->scrollToEnsureRowIsOnscreen(0);
    description_.setVisible(mode_ != COMPLETION_NAME);
    sizeWindow();
    // The window is placed only when it is not yet on the desktop; later passes just resize and
    // redraw it.
    if (!isOnDesktop() && have_display() && editor_.isShowing()) {
        juce::Point<int> at = editor_.getScreenPosition();
        editorHeight_ = editor_.getHeight();
        setTopLeftPosition(at.x, at.y + editorHeight_ + verticalOffset_);
        addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
        setVisible(true);
    }
    if (juce::ComponentPeer *peer = isOnDesktop() ? getPeer() : nullptr)
        peer->performAnyPendingRepaintsNow();
}

void AutoCompletionComponent::showList()
{
    if (list_)
        return;
    /* without a help area: it shows marked-up text, which nothing draws yet */
    listContent_ = std::make_unique<AutoCompletionContentComp>(new HierarchicalListBox("completions", this), this, false);
    // A borrowed pointer: the list lives and dies with listContent_.
    list_ = listContent_->getList();
    list_->setWantsKeyboardFocus(false);
    list_->setOpaque(false);
    /* below the last row the list shows its own background, not the look's white */
    list_->setColour(juce::ListBox::backgroundColourId, theme("inspector_background", 0xff333333));
    content_.addAndMakeVisible(*listContent_);
}

void AutoCompletionComponent::hideList()
{
    // Forgets the fetched class too, so fetchRecords does not mistake a later popup's class for
    // one already loaded.
    hasInfo_ = false;
    infoName_.clear();
    // Cleared before its owner is destroyed, so anything called during the teardown sees no list.
    list_ = nullptr;
    listContent_.reset();
    description_.setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

void AutoCompletionComponent::sizeWindow()
{
    // The default height shows 7 to 10 rows: 3 rows count as 7 and give 140, 25 count as 10 and
    // give 200. The extra 20 is the bottom border that holds the Done button.
    int rows = std::clamp((int)rows_.size(), 7, 10);
    int w = s_size.x > 0 ? s_size.x : 350, h = s_size.y > 0 ? s_size.y : kRowHeight * rows;
    setSize(w, h + 20);
}

void AutoCompletionComponent::resized()
{
    juce::ResizableWindow::resized();
    done_.setBounds(7, getHeight() - 15, 12, 12);
}

void AutoCompletionComponent::layoutContent()
{
    juce::Rectangle<int> area = content_.getLocalBounds();
    // Remembered only while on the desktop, so the sizing done before the window opens is not
    // stored. The area is taken before the description pane is cut off, and without the border,
    // which sizeWindow adds again.
    if (list_ && isOnDesktop() && area.getWidth() > 0 && area.getHeight() > 0)
        s_size = {area.getWidth(), area.getHeight()};
    // The pane takes its 40 pixels first; the list gets what is left.
    if (description_.isVisible())
        description_.setBounds(area.removeFromBottom(40));
    if (listContent_)
        listContent_->setBounds(area);
}

void AutoCompletionComponent::setDescription(const juce::String &text)
{
    if (description_.isVisible())
        description_.setText(text);
}

void AutoCompletionComponent::paint(juce::Graphics &g) { g.fillAll(theme("toolbar_background_active", 0xff2b2b2b)); }

/* Sections are their ids plus one (a section is never null). */
namespace {
// Arguments has id 2, so it travels as the pointer value 3 and comes back as 2; without the shift
// TextCompletion, id 0, would be a null section.
int section_id(void *section) { return (int)(t_ptr_int)section - 1; }
void *section_of(int id) { return (void *)(t_ptr_int)(id + 1); }
} // namespace

int AutoCompletionComponent::getNumSections()
{
    if (mode_ != COMPLETION_NAME)
        return 2;
    return target_ && object_classname(target_) == VEK_SYM("message") ? 1 : 2;
}

void *AutoCompletionComponent::getSectionAtIndex(int index)
{
    // Index 0 and 1 mean the two name sections in name mode, and Arguments and Attributes
    // otherwise.
    return section_of((mode_ == COMPLETION_NAME ? TextCompletion : Arguments) + index);
}

bool AutoCompletionComponent::isSectionOpen(void *section) { return s_open[section_id(section)]; }

int AutoCompletionComponent::getNumRowsForSection(void *section)
{
    return (int)rowsOf((SectionId)section_id(section)).size();
}

int AutoCompletionComponent::getRowHeight() { return kRowHeight; }

/* A click anywhere on a header opens or closes its section. */
bool AutoCompletionComponent::sectionHeaderClicked(void *section, const juce::MouseEvent &)
{
    s_open[section_id(section)] = !s_open[section_id(section)];
    // Rebuilds rows_ as well, so the arrow keys follow the new layout at once.
    updateList(queryText_);
    return true;
}

void AutoCompletionComponent::sectionItemClicked(void *section, int row, const juce::MouseEvent &)
{
    chooseRow((SectionId)section_id(section), row, false);
}

bool AutoCompletionComponent::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool)
{
    const Row r = {section_id(section), -1};
    {
        g.fillAll(theme("inspector_header_background", 0xff3c3c3c));
        g.setColour(theme("inspector_headerline", 0xff555555));
        g.drawHorizontalLine(0, 0.0f, (float)width);
        juce::Path triangle;
        float cy = height * 0.5f;
        // The triangle points down for an open section and right for a closed one.
        if (s_open[r.section])
            triangle.addTriangle(8.0f, cy - 3.0f, 16.0f, cy - 3.0f, 12.0f, cy + 3.0f);
        else
            triangle.addTriangle(9.0f, cy - 4.0f, 15.0f, cy, 9.0f, cy + 4.0f);
        g.setColour(theme("vekwindow_posttext", 0xffcccccc));
        g.fillPath(triangle);
        juce::String header = juce::translate(kHeaders[r.section]);
        // Once the class is known its name comes first, as in "cycle~ Arguments (2)"; a count of
        // zero is left out.
        if (hasInfo_)
            header = juce::String(infoName_) + " " + header;
        size_t count = r.section == Arguments ? arguments_.size() : attributes_.size();
        if (count)
            header << " (" << (int)count << ")";
        g.setColour(theme("toolbar_enabled_off", 0xffffffff));
        g.drawText(header, 23, 0, width - 23, height, juce::Justification::centredLeft, true);
    }
    return true;
}

bool AutoCompletionComponent::paintSectionRowItem(void *section, int index, juce::Graphics &g, int width, int height,
                                                  bool selected)
{
    const Row r = {section_id(section), index};
    int row = 0; /* the stripes alternate down the whole list */
    // Turns the section's row into its place in the whole list; without a list it stays 0 and the
    // row gets the even stripe.
    if (list_)
        list_->sectionAndRowToRow(section, index, row);
    g.fillAll(selected     ? theme("inspector_selectedrow", 0xff4a6a8a)
              : row % 2 ? theme("inspector_background", 0xff333333)
                        : theme("refbar_stripe2", 0xff383838));
    g.setColour(theme("toolbar_enabled_off", 0xffffffff));
    g.setFont(font_);
    std::vector<std::string> items = rowsOf((SectionId)r.section);
    if (r.index < (int)items.size())
        g.drawText(juce::String::fromUTF8(items[(size_t)r.index].c_str()), 6, 0, width - 6, height,
                   juce::Justification::centredLeft, true);
    return true;
}

void AutoCompletionComponent::sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &)
{
    const Row r = {section_id(section), index};
    // names_ has just the two name sections, so the section is checked before it is used as an
    // index; arguments and attributes do nothing here.
    if (r.section > DescriptionsTags || r.index < 0 || r.index >= (int)names_[r.section].size())
        return;
    nameAutocomplete(names_[r.section][(size_t)r.index], false, false);
    hideList();
    // The pending fill outlives hideList, so the remainder can still be accepted after the window
    // has closed.
    if (fillPending_ && !editor_.getHighlightedRegion().isEmpty())
        editor_.setCaretPosition(editor_.getHighlightedRegion().getEnd());
}
