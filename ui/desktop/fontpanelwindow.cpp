/* The font panel window: the object "jucefontpanel" (one, made on first
 * use, freed at quit) owns a floating "jwind" whose content is the panel's
 * component. The family list holds the installed families and the names
 * the drawing layer serves from its own files ("Arial" by Liberation
 * Sans); typefaces are the styles of a family. The toolkit's typefaces have
 * no localized names, so every list shows the names themselves. */
#include "ui/desktop/fontpanelwindow.h"
#include "graphics/font.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/noboxclass.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

namespace {

/* Names served by another installed family, with the family that serves them. */
const std::pair<const char *, const char *> s_served[] = {{"Arial", "Liberation Sans"}};

// A served name is not an installed family, so its styles are asked of the family behind it:
// "Arial" lists those of "Liberation Sans".
juce::StringArray styles_of(const juce::String &family)
{
    for (const auto &s : s_served)
        if (family == s.first)
            return juce::Font::findAllTypefaceStyles(s.second);
    return juce::Font::findAllTypefaceStyles(family);
}

// Kept as text because the size list shows and matches strings; the spelling has to agree with
// size_text, or selectExactly would not find the row.
const char *const s_sizes[] = {"9", "10", "11", "12", "13", "14", "18", "24", "36", "48", "64", "72", "96", "144", "288"};

/* The provider's colours, read afresh from the named interface colours. */
struct Colours {
    juce::Colour background, field, text, highlight;
};

Colours colours()
{
    return {widget_colour("toolbar_background_active"), widget_colour("refbar_stripe2"),
            widget_colour("vekwindow_posttext"), widget_colour("inspector_selectedrow")};
}

// 12 gives "12", 13.5 gives "13.5" and 12.34 gives "12.3". The negated test sends NaN, as well as
// 0 and less, to the empty text that stands for no common size.
juce::String size_text(float size)
{
    if (!(size > 0))
        return {};
    juce::String s = juce::String::formatted("%.1f", (double)size);
    return s.endsWith(".0") ? s.dropLastCharacters(2) : s;
}

// Gives defer_low a plain function to call.
void refresh_panel() { fontpanel_refresh(); }

} // namespace

/* ---- StringArrayListBoxModel ---- */

StringArrayListBoxModel::StringArrayListBoxModel(juce::ListBox &b) : box(b) { box.setModel(this); }

StringArrayListBoxModel::~StringArrayListBoxModel()
{
    // The box may have been given another model meanwhile, which must not be taken away.
    if (box.getModel() == this)
        box.setModel(nullptr);
}

// A row outside the list gives an empty text, so painting a row that has just vanished is
// harmless.
juce::String StringArrayListBoxModel::translated(int row) const
{
    return row >= 0 && row < strings.size() ? translator(strings[row]) : juce::String();
}

void StringArrayListBoxModel::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    const Colours c = colours();
    if (selected)
        g.fillAll(c.highlight);
    g.setColour(c.text);
    g.setFont(font);
    g.drawText(translated(row), 4, 0, width, height, juce::Justification::centredLeft, true);
}

// Reports a choice of the user. Selections made by setStrings and selectExactly also arrive here,
// because the list box calls its model during the change; the updating flag holds those back, or
// showing a font would apply it again. A deselection is reported as an empty text.
void StringArrayListBoxModel::selectedRowsChanged(int lastRow)
{
    if (updating)
        return;
    const juce::String text = lastRow >= 0 && lastRow < strings.size() ? strings[lastRow] : juce::String();
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->onIemSelected(this, text);
}

// Finds the row for typed text, ignoring case. Take Arial, Cantarell, Courier, Georgia with Arial
// selected: "c" finds Cantarell, a second "c" steps on to Courier, while "co" goes straight to
// Courier. The search wraps round the end; without a match it returns the starting row, and -1 for
// an empty list.
int StringArrayListBoxModel::findNextRowClosestToString(const juce::String &prefix) const
{
    const int n = strings.size();
    if (n == 0)
        return -1;
    const int start = std::max(0, box.getSelectedRow());
    juce::String search = prefix;
    // The same character typed again and again means "next row with this initial", so the search
    // text shrinks to that one character and the current row is not accepted first. A single
    // character counts as this case too.
    const bool repeated = prefix.isNotEmpty() && prefix.containsOnly(prefix.substring(0, 1));
    if (repeated)
        search = prefix.substring(0, 1);
    else if (strings[start].startsWithIgnoreCase(prefix))
        return start;
    for (int i = 1; i < n; ++i) {
        const int row = (start + i) % n;
        if (strings[row].startsWithIgnoreCase(search))
            return row;
    }
    return start;
}

// Replaces the rows silently: a shorter list can make the box change its selection, which must not
// reach the listeners as a choice.
void StringArrayListBoxModel::setStrings(const juce::StringArray &s, Translator t)
{
    updating = true;
    strings = s;
    translator = std::move(t);
    box.updateContent();
    box.repaint();
    updating = false;
}

void StringArrayListBoxModel::selectExactly(const juce::String &text)
{
    updating = true;
    // Clearing first means that a text not in the list, such as size 13.5 or the empty text of a
    // mixed selection, leaves no row selected.
    box.deselectAllRows();
    const int row = strings.indexOf(text);
    if (row >= 0)
        box.selectRow(row);
    updating = false;
}

/* ---- the list box and the slider ---- */

FontPanelListBox::FontPanelListBox() : juce::ListBox({}, nullptr)
{
    setMultipleSelectionEnabled(false);
    const Colours c = colours();
    setColour(juce::ListBox::backgroundColourId, c.background);
    // The outline has the background's colour and so cannot be seen until focusGained gives it the
    // highlight colour.
    setColour(juce::ListBox::outlineColourId, c.background);
    setOutlineThickness(2);
}

bool FontPanelListBox::keyPressed(const juce::KeyPress &key)
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // A pause of more than a second starts a new search text. The unsigned difference stays right
    // when the millisecond counter wraps round.
    if (now - lastKeyTime > 1000)
        prefix.clear();
    lastKeyTime = now;
    const juce::juce_wchar ch = key.getTextCharacter();
    // Arrows, return, tab and other keys without a printable character keep the list box's own
    // behaviour.
    if (ch < 32 || ch == 127)
        return juce::ListBox::keyPressed(key);
    prefix += juce::String::charToString(ch);
    auto *model = dynamic_cast<StringArrayListBoxModel *>(getModel());
    const int row = model ? model->findNextRowClosestToString(prefix) : -1;
    if (row >= 0) {
        // Selects without the updating flag, so a row found by typing is applied like a clicked
        // one.
        selectRow(row);
        scrollToEnsureRowIsOnscreen(row);
    }
    return true;
}

void FontPanelListBox::focusGained(FocusChangeType)
{
    setColour(juce::ListBox::outlineColourId, colours().highlight);
    repaint();
}

void FontPanelListBox::focusLost(FocusChangeType)
{
    setColour(juce::ListBox::outlineColourId, colours().background);
    repaint();
}

FontPanelSlider::FontPanelSlider() : juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setRange(1, 100, 1);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

void FontPanelSlider::paint(juce::Graphics &g)
{
    juce::Slider::paint(g);
    const Colours c = colours();
    g.setColour(hasKeyboardFocus(true) ? c.highlight : c.background);
    g.drawRect(getLocalBounds(), 2);
}

// Handles up and down itself and consumes both, even at the lower end. There is no test for the
// upper end because the slider limits values to its range. The change is reported asynchronously
// and reaches the panel in sliderValueChanged.
bool FontPanelSlider::keyPressed(const juce::KeyPress &key)
{
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        if (getValue() > 1)
            setValue(getValue() - 1, juce::sendNotificationAsync);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        setValue(getValue() + 1, juce::sendNotificationAsync);
        return true;
    }
    return false;
}

/* ---- FontPanelComponent ---- */

FontPanelComponent::FontPanelComponent() : listFont(widget_systemfont(14.0f))
{
    allFamilies = juce::Font::findAllTypefaceNames();
    // Adds the served names to the installed ones before sorting, so they take their alphabetical
    // place and go through the fixed-width test below.
    for (const auto &s : s_served)
        if (!allFamilies.contains(s.first))
            allFamilies.add(s.first);
    allFamilies.sortNatural();
    // Each family is tested once, here, so that setFixedWidthOnly can swap between two finished
    // lists.
    for (const juce::String &f : allFamilies)
        if (jfont_isfixedwidth(f.toRawUTF8()))
            fixedWidthFamilies.add(f);

    familyModel.setFont(listFont);
    typefaceModel.setFont(listFont);
    sizeModel.setFont(listFont);
    familyModel.setStrings(allFamilies);
    juce::StringArray sizes;
    for (const char *s : s_sizes)
        sizes.add(s);
    sizeModel.setStrings(sizes);
    familyModel.addListener(this);
    typefaceModel.addListener(this);
    sizeModel.addListener(this);

    const juce::Font bold = listFont.boldened();
    for (auto [label, text] : {std::pair<juce::Label *, const char *>{&familyLabel, "Family"},
                               {&typefaceLabel, "Typeface"}, {&sizeLabel, "Size"}}) {
        label->setText(text, juce::dontSendNotification);
        label->setFont(bold);
        addAndMakeVisible(*label);
    }
    sizeField.setFont(listFont);
    // One click opens the editor, and leaving the field keeps the typed text instead of dropping
    // it.
    sizeField.setEditable(true, false, false);
    sizeField.setJustificationType(juce::Justification::centred);
    sizeField.addListener(this);
    sizeSlider.addListener(this);
    initColors();
    for (juce::Component *c : {(juce::Component *)&familyList, (juce::Component *)&typefaceList,
                               (juce::Component *)&sizeList, (juce::Component *)&sizeField,
                               (juce::Component *)&sizeSlider})
        addAndMakeVisible(*c);
    // Minimum, maximum and preferred width of each column; the negative value is a share of the
    // total, so the family column asks for half of the panel.
    layout.setItemLayout(0, 100, 2000, -0.5);
    layout.setItemLayout(1, 50, 150, 150);
    layout.setItemLayout(2, 40, 100, 100);
    // Comes after the layout entries because setSize calls resized, which uses them.
    setSize(400, 300);
}

FontPanelComponent::~FontPanelComponent()
{
    sizeField.removeListener(this);
    sizeSlider.removeListener(this);
}

// The widgets store these colours, so they must be set again when the colour theme changes;
// panel_notify calls this for that reason. What is painted with colours() directly needs just a
// repaint.
void FontPanelComponent::initColors()
{
    const Colours c = colours();
    for (juce::Label *l : {&familyLabel, &typefaceLabel, &sizeLabel, &sizeField}) {
        l->setColour(juce::Label::textColourId, c.text);
        l->setColour(juce::Label::backgroundColourId, c.field);
    }
    sizeField.setColour(juce::Label::textWhenEditingColourId, c.text);
    for (FontPanelListBox *b : {&familyList, &typefaceList, &sizeList}) {
        b->setColour(juce::ListBox::backgroundColourId, c.background);
        b->setColour(juce::ListBox::outlineColourId, c.background);
    }
}

void FontPanelComponent::paint(juce::Graphics &g) { g.fillAll(colours().background); }

void FontPanelComponent::resized()
{
    juce::Component *columns[] = {&familyList, &typefaceList, &sizeList};
    // Places three columns below a 26 pixel strip for the headings. The size column is divided
    // further down, so its label takes the column's full width here, before sizeList is narrowed.
    layout.layOutComponents(columns, 3, 0, 26, getWidth(), std::max(0, getHeight() - 26), false, true);
    familyLabel.setBounds(familyList.getX() + 4, 0, familyList.getWidth(), 26);
    typefaceLabel.setBounds(typefaceList.getX() + 4, 0, typefaceList.getWidth(), 26);
    sizeLabel.setBounds(sizeList.getX() + 4, 0, sizeList.getWidth(), 26);
    const juce::Rectangle<int> b = sizeList.getBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // A size column of 100 by 274 gives a field of 100 by 26, a list of 60 by 248 and, in the 40
    // pixel strip beside it, a slider of 20 by 228 with 10 pixels around. The limits keep sizes
    // from going negative in a tiny window.
    const int e = std::min(h, 26), s = std::min(w, 40);
    sizeField.setBounds(x, y, w, e);
    sizeList.setBounds(x, y + e, w - s, h - e);
    sizeSlider.setBounds(x + w - s + 10, y + e + 10, std::max(s, 20) - 20, std::max(h - e, 20) - 20);
}

void FontPanelComponent::setSelection(const juce::String &family, const juce::String &typeface, float size,
                                      bool fixedOnly)
{
    // The filter comes first so that the family is looked up in the list that will be shown.
    // Passing notify as false keeps a font that is merely displayed from being written back.
    setFixedWidthOnly(fixedOnly);
    handleFontChange(family, typeface, false, size);
}

// Every change passes through here, from outside or from a list, the slider or the field. It
// updates the widgets whose part differs from the current values, silently, and with notify writes
// the result to the "vek" object's attributes.
void FontPanelComponent::handleFontChange(const juce::String &family, const juce::String &typeface, bool notify,
                                          float size)
{
    if (family != currentFamily) {
        typefaceModel.setStrings(styles_of(family));
        familyModel.selectExactly(family);
        // Needed although the next block selects the typeface too: that block is skipped when the
        // typeface stays the same, and the new family's list has no selection yet.
        typefaceModel.selectExactly(typeface);
        currentFamily = family;
    }
    if (typeface != currentTypeface) {
        currentTypeface = typeface;
        typefaceModel.selectExactly(typeface);
    }
    if (size != currentSize) {
        // The slider ends at 100, so a size of 144 leaves it there while the field and currentSize
        // hold 144. Sending no notification keeps the limited value from coming back as a new
        // size.
        sizeSlider.setValue(size, juce::dontSendNotification);
        sizeField.setText(size_text(size), juce::dontSendNotification);
        sizeModel.selectExactly(sizeField.getText());
        currentSize = size;
    }
    if (!notify)
        return;
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (!vek || !object_valid(vek))
        return;
    // An empty family or a size of 0 stands for a mixed selection and is not written, so choosing
    // just a size does not impose a family.
    if (currentFamily.isNotEmpty()) {
        // "Arial" with "Bold" is written as "Arial Bold", with "Regular" or no typeface as plain
        // "Arial".
        const juce::String name = currentTypeface.equalsIgnoreCase("Regular") || currentTypeface.isEmpty()
                                      ? currentFamily
                                      : currentFamily + " " + currentTypeface;
        object_attr_setsym(vek, VEK_SYM("fontpanelfontname"), gensym(name.toRawUTF8()));
    }
    if (currentSize > 0)
        object_attr_setfloat(vek, VEK_SYM("fontpanelfontsize"), currentSize);
}

void FontPanelComponent::setFixedWidthOnly(bool fixedOnly)
{
    if (fixedOnly == fixedWidthOnly)
        return;
    fixedWidthOnly = fixedOnly;
    familyModel.setStrings(fixedOnly ? fixedWidthFamilies : allFamilies);
    // The swapped list has lost its selection. A current family that is not in the new list stays
    // current but has no row highlighted.
    familyModel.selectExactly(currentFamily);
}

void FontPanelComponent::onIemSelected(StringArrayListBoxModel *model, const juce::String &text)
{
    if (model == &familyModel && fixedWidthOnly && !fixedWidthFamilies.contains(text)) {
        /* refused: the targets keep their font, and the panel shows it again */
        familyModel.selectExactly(currentFamily);
        // Deferred so that the refresh runs after the list box has finished reporting its
        // selection.
        defer_low(nullptr, (method)refresh_panel, nullptr, 0, nullptr);
        return;
    }
    if (model == &familyModel)
        handleFontChange(text, currentTypeface, true, currentSize);
    else if (model == &typefaceModel)
        handleFontChange(currentFamily, text, true, currentSize);
    else if (model == &sizeModel)
        handleFontChange(currentFamily, currentTypeface, true, text.getFloatValue());
}

void FontPanelComponent::sliderValueChanged(juce::Slider *s)
{
    // Ignores a report that matches the current size, which would only write the same font again.
    if ((float)s->getValue() != currentSize)
        handleFontChange(currentFamily, currentTypeface, true, (float)s->getValue());
}

// The label makes a new text editor for each edit, so its colours have to be set every time.
void FontPanelComponent::editorShown(juce::Label *, juce::TextEditor &editor)
{
    const Colours c = colours();
    editor.setColour(juce::TextEditor::highlightColourId, c.highlight);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, c.highlight);
    editor.setColour(juce::TextEditor::highlightedTextColourId, c.text);
    editor.setColour(juce::CaretComponent::caretColourId, c.text);
    editor.setJustification(juce::Justification::centred);
}

void FontPanelComponent::labelTextChanged(juce::Label *l)
{
    // Text without a number reads as 0, which empties the field and writes no size.
    if (l == &sizeField)
        handleFontChange(currentFamily, currentTypeface, true, sizeField.getText().getFloatValue());
}

/* ---- the object ---- */

namespace {

// Owns both the component and the window showing it. Either may still be null, as prepare makes
// them on the first show.
struct t_jucefontpanel {
    object ob;
    void *obex;
    FontPanelComponent *component;
    object *window;
};

vekclass *s_class;
t_jucefontpanel *s_panel;

void *panel_new()
{
    auto *x = (t_jucefontpanel *)object_alloc(s_class);
    if (x) {
        x->component = nullptr;
        x->window = nullptr;
    }
    return x;
}

// The window goes before the component because it still displays it. A non-null window also tells
// that prepare attached this object to "vek", so the detach depends on it and must come first.
// Clearing s_panel lets instance make a new panel later.
void panel_free(t_jucefontpanel *x)
{
    if (object *vek = (object *)VEK_SYM("vek")->thing; vek && x->window)
        object_detach_byptr(x, vek);
    if (x->window)
        object_free(x->window);
    x->window = nullptr;
    delete x->component;
    x->component = nullptr;
    if (s_panel == x)
        s_panel = nullptr;
}

void quit_panel(void *)
{
    if (s_panel)
        object_free(s_panel);
}

void *getcomponent(t_jucefontpanel *x, juce::Component **out)
{
    if (out)
        *out = x->component;
    return x->component;
}

void panel_notify(t_jucefontpanel *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Reacts to attribute changes of the "vek" object alone; data is the changed attribute, which
    // is asked for its name below.
    if (msg != VEK_SYM("attr_modified") || sender != VEK_SYM("vek")->thing || !data || !x->component)
        return;
    if ((symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("colortheme")) {
        x->component->initColors();
        x->component->repaint();
    }
}

long updatecommand(t_jucefontpanel *, symbol *cmd) { return cmd == VEK_SYM("close") ? 1 : 0; }

t_vek_err windowrect_get(t_jucefontpanel *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    juce::Rectangle<int> b = x->component ? x->component->getScreenBounds() : juce::Rectangle<int>(0, 0, 400, 300);
    // A panel not on screen whose position is still the origin answers (100, 100), so the window
    // does not open in the screen's corner.
    if (!(x->component && x->component->isShowing()) && b.getPosition().isOrigin())
        b.setPosition(100, 100);
    atom_setfloat(*av, b.getX());
    atom_setfloat(*av + 1, b.getY());
    atom_setfloat(*av + 2, b.getWidth());
    atom_setfloat(*av + 3, b.getHeight());
    *ac = 4;
    return VEK_ERR_NONE;
}

// Takes left, top, width and height and widens to whole pixels: 10.5, 20.5, 100, 50 becomes x 10,
// y 20, width 101, height 51. The edges are limited to a thousand million either way, so their
// difference of at most 2000000000 still fits an int. Before the component exists, the value is
// accepted without effect.
t_vek_err windowrect_set(t_jucefontpanel *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av)
        return VEK_ERR_GENERIC;
    if (!x->component)
        return VEK_ERR_NONE;
    auto v = [](double d) { return d == d ? std::clamp(d, -1.0e9, 1.0e9) : 0.0; };
    const double l = v(atom_getfloat(av)), t = v(atom_getfloat(av + 1));
    const double r = v(l + atom_getfloat(av + 2)), b = v(t + atom_getfloat(av + 3));
    const int fx = (int)std::floor(l), fy = (int)std::floor(t);
    x->component->setBounds(fx, fy, std::max(0, (int)std::ceil(r) - fx), std::max(0, (int)std::ceil(b) - fy));
    return VEK_ERR_NONE;
}

// Computed from the current interface colours at each request; nothing is stored in the object,
// and the setter given in make_class refuses changes.
t_vek_err bgcolor_get(t_jucefontpanel *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _jrgba c;
    jrgba_from_juce_color(&c, colours().background);
    atom_setfloat(*av, c.red);
    atom_setfloat(*av + 1, c.green);
    atom_setfloat(*av + 2, c.blue);
    atom_setfloat(*av + 3, c.alpha);
    *ac = 4;
    return VEK_ERR_NONE;
}

t_vek_err title_get(t_jucefontpanel *, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, VEK_SYM("Fonts")); }

vekclass *make_class()
{
    const kernel_cant_method methods[] = {
        {(method)getcomponent, "getcomponent"}, {(method)panel_notify, "notify"}, {(method)updatecommand, "updatecommand"}};
    vekclass *c = kernel_class_make("jucefontpanel", (method)panel_new, (method)panel_free, sizeof(t_jucefontpanel),
                                    methods);
    class_obexoffset_set(c, offsetof(t_jucefontpanel, obex));
    class_addattr(c, attr_offset_array_new("windowrect", gensym("float64"), 4, 0, (method)windowrect_get,
                                           (method)windowrect_set, -1, 0));
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, (method)bgcolor_get, (method)attr_setter_refuse,
                                           -1, 0));
    class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, (method)title_get, (method)attr_setter_refuse, 0));
    class_register(VEK_SYM("nobox"), c);
    return c;
}

// Makes the class and the one panel on demand, the class first because panel_new allocates from
// it. The quit task frees the panel through quit_panel.
t_jucefontpanel *instance()
{
    if (!s_class)
        s_class = make_class();
    if (!s_panel) {
        s_panel = (t_jucefontpanel *)panel_new();
        if (s_panel)
            quittask_install((method)quit_panel, nullptr);
    }
    return s_panel;
}

// Builds what a visible panel needs: first the component, which the window asks for as its
// content, then the window. If the window cannot be made, the component is kept and the next show
// tries again.
void prepare(t_jucefontpanel *x)
{
    if (!x->component)
        x->component = new FontPanelComponent;
    if (x->window)
        return;
    object_register(VEK_SYM("nobox"), symbol_unique(), x);
    atom a;
    atom_setobj(&a, x);
    x->window = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 1, &a);
    if (!x->window)
        return;
    object_attr_setchar(x->window, VEK_SYM("floating"), 1);
    object_method(x->window, VEK_SYM("retain"));
    // Attached last, once the window exists, which is the state panel_free relies on when it
    // detaches. From here on panel_notify hears of theme changes.
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        object_attach_byptr(x, vek);
}

/* The font panel object's platform panel. */
void platform_show() { jucefontpanel_show(1); }
void platform_hide() { jucefontpanel_show(0); }
long platform_visible() { return jucefontpanel_isvisible(); }
void platform_setselection(symbol *family, long fixedwidth, long mixed, double size)
{
    jucefontpanel_setselection(family, nullptr, fixedwidth, mixed, size);
}

} // namespace

// Does not create the panel: until the first show or hide has run prepare there is no component,
// and jucefontpanel_setselection then does nothing.
FontPanelComponent *jucefontpanel_component(void) { return s_panel ? s_panel->component : nullptr; }

void jucefontpanel_install(void)
{
    // Static because its address is handed over and must stay valid after this function returns.
    static const fontpanel_platform platform = {platform_show, platform_hide, platform_visible, platform_setselection};
    fontpanel_setplatform(&platform);
}

VEK_BEGIN_C

void jucefontpanel_show(long visible)
{
    VEK_ASSERT_MAIN_THREAD();
    t_jucefontpanel *x = instance();
    if (!x)
        return;
    prepare(x);
    if (x->window)
        object_method(x->window, visible ? VEK_SYM("vis") : VEK_SYM("invis"), (void *)(t_ptr_int)(visible != 0));
}

long jucefontpanel_isvisible(void)
{
    t_jucefontpanel *x = instance();
    return x && x->component && x->component->isShowing() ? 1 : 0;
}

// Shows the font of the current selection. Bits of mixedbits mark what differs among the targets:
// 1 the family, 2 the style, 4 the size. A marked part is shown empty, so mixedbits 5 leaves just
// the style.
void jucefontpanel_setselection(symbol *name, void *, long fixedwidthonly, long mixedbits, double size)
{
    FontPanelComponent *c = jucefontpanel_component();
    if (!c)
        return;
    symbol *family = nullptr, *style = nullptr;
    jfont_normalizefontname(name, &family, &style);
    juce::String f = (mixedbits & 1) || !family ? juce::String() : juce::String::fromUTF8(family->name);
    const juce::String full = juce::String::fromUTF8(name ? name->name : "");
    // If "Arial Bold" is normalized to the family "Liberation Sans", the panel still shows
    // "Arial"; a font asked for as "Liberation Sans" keeps that name.
    for (const auto &served : s_served)   // the name asked for, not the family serving it
        if (f == served.second && full.startsWith(served.first))
            f = served.first;
    const juce::String t = (mixedbits & 2) || !style ? juce::String() : juce::String::fromUTF8(style->name);
    c->setSelection(f, t, (mixedbits & 4) ? 0.0f : (float)size, fixedwidthonly != 0);
}

VEK_END_C
