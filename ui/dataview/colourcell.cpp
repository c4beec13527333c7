/* The colour cell and its proxy (see the header). */
#include "ui/dataview/colourcell.h"
#include "kernel/atomarray.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/cells.h"

#include "graphics/fillsource_juce.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/object.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/style.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"
#include "ui/drag/jdrag.h"

#include <algorithm>

using namespace dvcells;

namespace {

// One class serves the proxies of the colour cells; it is null until proxy_new registers it for
// the first cell. A proxy is the kernel object that can be attached to a well or popup and passes
// their notifications on to its cell, a JUCE component.
vekclass *s_proxy = nullptr;


// A juce::Colour holds eight bits a channel, so a client's value that passed through base_ comes
// back from here as a multiple of 1/255, clamped to 0 to 1.
_jrgba rgba_of(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

juce::Colour colour_of(double r, double g, double b, double a)
{
    return juce::Colour::fromFloatRGBA((float)r, (float)g, (float)b, (float)a);
}

juce::Colour colour_of(const atom *av) // four atoms
{
    return colour_of(atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3));
}

// Receives what both the well and the popup send, since popUpColourSelector attaches the proxy to
// the two of them. The owner is null once the cell's destructor has begun to free the proxy, and a
// late message is then dropped.
void proxy_notify(t_colorcomponentproxy *x, symbol *, symbol *msg, void *sender, void *data)
{
    ColorCustomComponent *cell = x->owner;
    if (!cell)
        return;
    if (msg == VEK_SYM("colorchange")) {
        /* a plain well tells its colour as an atom array of four, a fill's as its fill record */
        if (data && object_valid(data) && object_classname(data) == VEK_SYM("atomarray")) {
            long n = 0;
            atom *av = nullptr;
            atomarray_getatoms((_atomarray *)data, &n, &av);
            if (n < 4)
                return;
            // Wrapped in a zeroed fill record so that plain colours and fills share one handler;
            // here the colour is the one field filled in.
            _fillspec fs = {};
            fs.color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
            cell->handleGradientColorChange(&fs, x->intransaction != 0);
            return;
        }
        cell->handleGradientColorChange((const _fillspec *)data, x->intransaction != 0);
    } else if (msg == VEK_SYM("colorchange_dynamic")) {
        cell->handleDynamicColorChangeNotification((symbol *)data);
    } else if (msg == VEK_SYM("popuphiding")) {
        // The time is kept for popUpColourSelector, which refuses to open again within 500 ms of
        // it.
        x->hidetime = juce::Time::currentTimeMillis();
        cell->popupHidden();
    } else if (msg == VEK_SYM("colorwell_begintransaction")) {
        // While this is set, handleGradientColorChange neither opens nor closes a bracket, so the
        // many colours of one drag in the picker reach the client between a single begin and end.
        x->intransaction = 1;
        if (!cell->isChangeOpen())
            cell->beginChange();
    } else if (msg == VEK_SYM("colorwell_endtransaction")) {
        if (cell->isChangeOpen())
            cell->endChange();
        // Cleared after the bracket is closed; from here a colour change opens and closes its own
        // bracket again.
        x->intransaction = 0;
    } else if (msg == VEK_SYM("free") && sender && object_classname(sender) == VEK_SYM("colorpopup")) {
        // The sender's class is checked because the proxy is attached to the well too, and the
        // well's end must not make the cell forget its popup. popupfreed then keeps
        // proxy_clickinscreen idle until a new popup is made.
        cell->forgetPopup();
        x->popupfreed = 1;
    }
}

void proxy_clickinscreen(t_colorcomponentproxy *x)
{
    if (x->popupfreed || !x->owner)
        return;
    x->owner->clickInScreen();
}

// Registers the class on first use, then makes the proxy. The result is null when allocation
// fails, a case popUpColourSelector tests before it opens anything.
t_colorcomponentproxy *proxy_new(ColorCustomComponent *owner)
{
    if (!s_proxy) {
        s_proxy = class_new("colorcomponentproxy", nullptr, nullptr, sizeof(t_colorcomponentproxy), nullptr,
                            ATOM_CANT, 0L);
        class_addmethod(s_proxy, (method)proxy_notify, "notify", ATOM_CANT, 0L);
        class_addmethod(s_proxy, (method)proxy_clickinscreen, "clickinscreen", 0L);
        class_register(VEK_SYM("nobox"), s_proxy);
    }
    auto *x = (t_colorcomponentproxy *)object_alloc(s_proxy);
    if (x) {
        x->owner = owner;
        x->hidetime = 0;
        x->intransaction = 0;
        x->popupfreed = 0;
    }
    return x;
}

} // namespace

ColorCustomComponent::ColorCustomComponent(DataViewComponent *owner, int flags, symbol *sym)
    : DataTableComponent(owner, flags, sym), dynamicName_(VEK_SYM(""))
{
    fillspec_.color = {1, 1, 1, 1};
    proxy_ = proxy_new(this);
}

// Frees the popup before the well it was built on, and the proxy last, as the other two may still
// notify it while they go. The owner may already be null here, hence the tests.
ColorCustomComponent::~ColorCustomComponent()
{
    if (owner_ && owner_->getOpenColourCell() == this)
        owner_->setOpenColourCell(nullptr);
    if (popup_) {
        object_free(popup_);
        popup_ = nullptr;
    }
    if (well_)
        object_free(well_);
    if (owner_)
        owner_->removeClickScreen();
    if (proxy_) {
        // Cut the link first: a message that arrives during the free finds no owner and returns.
        proxy_->owner = nullptr;
        object_free(proxy_);
    }
}

// The swatch keeps 4 pixels at the sides and 3 above and below, and stops growing at 180 wide. A
// cell 100 wide gives 92; at 188 both branches give 180, so there is no jump.
juce::Rectangle<float> ColorCustomComponent::swatchBounds(int width, int height)
{
    return {4.0f, 3.0f, width < 188 ? (float)width - 8.0f : 180.0f, (float)height - 6.0f};
}

// The named colour shows in mode 2 with its flag on. In mode 1 dynamic colours are merely enabled
// on the well, and the base colour is what is shown.
juce::Colour ColorCustomComponent::shownColour() const
{
    return dynamicMode_ == 2 && dynamicOn_ ? dynamicValue_ : base_;
}

// Takes over a twelve-atom reading: 0 to 3 the base colour, 4 the name, 5 the on flag, 6 to 9 the
// colour the name resolves to, 10 the readable name, 11 the gradient flag. A shorter list changes
// nothing. Answers the colour now shown.
_jrgba ColorCustomComponent::handleDynamicColorValue(long count, const atom *av)
{
    if (count < 12)
        return rgba_of(shownColour());
    dynamicMode_ = 2;
    base_ = colour_of(av);
    dynamicName_ = atom_getsym(av + 4);
    const bool on = atom_getlong(av + 5) == 1;
    // The gradient flag is taken over at the change from off to on, and a negative value leaves it
    // as it was. It is compared with the old dynamicOn_, so this must come before the assignment
    // below.
    if (on && !dynamicOn_ && atom_getlong(av + 11) >= 0)
        fillGradient_ = atom_getlong(av + 11) != 0;
    else if (!on && dynamicOn_)
        fillGradient_ = false;
    dynamicOn_ = on;
    dynamicValue_ = colour_of(av + 6);
    humanName_ = atom_getsym(av + 10);
    return rgba_of(shownColour());
}

// Tells the forms of a value apart by atom count, then passes the result to the well if one
// exists. A count that fits no form keeps the previous colour. Three atoms are an opaque colour:
// 0.2 0.4 0.6 gets alpha 1.
void ColorCustomComponent::setState()
{
    atom av[kValueAtoms];
    const long n = read_value(*this, av, kValueAtoms);
    if (n >= 3 && n <= 5) {
        base_ = colour_of(atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                          n >= 4 ? atom_getfloat(av + 3) : 1.0);
        dynamicOn_ = false;
        // Five atoms mean that dynamic colours are possible but none is in force; the fifth atom
        // itself is not read.
        dynamicMode_ = n == 5 ? 1 : 0;
    } else if (n == 12) {
        handleDynamicColorValue(n, av);
    } else if ((n == 1 || n == 2) && atom_gettype(av) == ATOM_OBJ && atom_getobj(av) &&
               object_classname(atom_getobj(av)) == VEK_SYM("dictionary")) {
        auto *d = (_dictionary *)atom_getobj(av);
        // Set by the first dictionary value and not reset in this method, so the cell then goes on
        // painting and sending as a fill.
        fill_ = true;
        dynamicMode_ = n == 2 ? 1 : 0;
        fillspec_fromdictionary(d, &fillspec_);
        long ac = 0;
        atom *dyn = nullptr;
        // A full dynamic entry inside the dictionary overrides the mode chosen from the atom count
        // and sets it to 2.
        if (dictionary_getatoms(d, VEK_SYM("dynamiccolor"), &ac, &dyn) == VEK_ERR_NONE && ac >= 12)
            handleDynamicColorValue(ac, dyn);
    }
    if (!well_)
        return;
    if (fill_) {
        atom a[2];
        atom_setobj(a, &fillspec_);
        atom_setlong(a + 1, dynamicMode_ == 2 && dynamicOn_ ? 0 : 1);
        object_method_typed(well_, VEK_SYM("set"), 2, a, nullptr);
        if (dynamicMode_ == 2 && dynamicOn_)
            object_attr_setlong(well_, VEK_SYM("dynamiccolor_on"), 1);
    } else if (dynamicMode_ == 2 && dynamicOn_) {
        object_method_typed(well_, VEK_SYM("dynamiccolor"), 6, av, nullptr);
        if (popup_)
            object_method(popup_, VEK_SYM("update_dynamic"));
    } else {
        // The address of red is passed as an array of four doubles, which relies on red, green,
        // blue and alpha lying in that order in _jrgba.
        const _jrgba c = rgba_of(base_);
        object_attr_setdouble_array(well_, VEK_SYM("color"), 4, &c.red);
    }
}

void ColorCustomComponent::paint(juce::Graphics &g)
{
    // The value is read anew at every paint, so a repaint() is enough to bring the cell up to date
    // after a change.
    setState();
    const juce::Rectangle<float> r = swatchBounds(getWidth(), getHeight());
    const float radius = 0.5f * r.getHeight();
    const juce::Colour c = shownColour();
    juce::Path swatch;
    swatch.addRoundedRectangle(r, radius);
    if (fill_) {
        juce::FillType fill;
        jgraphics_filltype_from_fillspec(&fillspec_, r.getX(), r.getY(), r.getWidth(), r.getHeight(), &fill);
        g.setFillType(fill);
        g.fillPath(swatch);
    } else if (c.getAlpha() != 255) {
        // A translucent colour is laid over black on one half and white on the other, split along
        // the diagonal from bottom left to top right. The gradient is very short, so the edge
        // looks nearly hard: a swatch of 180 by 14 has its centre at (94, 10) and runs from
        // (93.86, 8.2) to (94.14, 11.8).
        const float cx = 0.5f * r.getWidth() + 4, cy = 0.5f * r.getHeight() + 3;
        const float w = r.getWidth(), h = r.getHeight();
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.overlaidWith(c), cx - 0.01f * h, cy - 0.01f * w,
                                               juce::Colours::white.overlaidWith(c), cx + 0.01f * h, cy + 0.01f * w,
                                               false));
        g.fillPath(swatch);
    } else {
        g.setColour(c);
        g.fillPath(swatch);
    }
    juce::Colour outline = juce::Colours::black;
    float thickness = 1;
    // A drag over the cell takes precedence over the open popup's outline.
    if (hover_) {
        jcolor_getjucecolor(VEK_SYM("patcher_box_selection"), outline);
        thickness = 2;
    } else if (popupShowing_) {
        jcolor_getjucecolor(VEK_SYM("text_editingcolor"), outline);
        thickness = 2;
    } else {
        jcolor_getjucecolor(VEK_SYM("vekwindow_posttext"), outline);
    }
    g.setColour(outline);
    g.strokePath(swatch, juce::PathStrokeType(thickness));
    if (dynamicMode_ == 2 && dynamicOn_) {
        // The readable name is preferred; the internal one stands in when it is null or empty.
        symbol *name = humanName_ && *humanName_->name ? humanName_ : dynamicName_;
        const juce::Colour text = c.getPerceivedBrightness() < 0.6f ? juce::Colours::white.darker(0.15f)
                                                                     : juce::Colours::black.brighter(0.25f);
        g.setColour(text.withAlpha(isEnabled() ? 1.0f : 0.5f));
        juce::Font f = owner_->getCellFont();
        g.setFont(f.withHeight(0.93f * f.getHeight()).boldened());
        g.drawText(juce::String::fromUTF8(name ? name->name : ""), 10, 3, (int)r.getWidth() - 12,
                   (int)r.getHeight(), juce::Justification::centredLeft, true);
    }
    g.setColour(juce::Colours::black);
    DataTableComponent::paint(g);
}

// Sends four atoms, or six in mode 2. With mode 2 and the flag off, opaque red goes out as 1 0 0
// 1, the name, 0, so the client learns that the name no longer applies. Opens no bracket itself;
// the callers do that.
void ColorCustomComponent::handleColorChange(const _jrgba &c, bool dynamicOn, symbol *dynamicName)
{
    atom av[6];
    jrgba_to_atoms(&c, av);
    long n = 4;
    if (dynamicMode_ == 2) {
        atom_setsym(av + 4, dynamicName ? dynamicName : VEK_SYM(""));
        atom_setlong(av + 5, dynamicOn ? 1 : 0);
        n = 6;
    }
    // The client's reaction to the new value may delete this cell, so members are touched
    // afterwards only if the pointer still holds.
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    owner_->setSectionCellValues(section_, row_, column_, n, av);
    if (alive)
        repaint();
}

// Without a data view nothing is sent and changeOpen_ stays false, so no end will be owed.
void ColorCustomComponent::beginChange()
{
    t_jdataview *dv = dataview_of(*this);
    if (!dv)
        return;
    jdataview_begincellchange(dv, column_of(*this), row_of(*this));
    changeOpen_ = true;
}

void ColorCustomComponent::endChange()
{
    t_jdataview *dv = dataview_of(*this);
    if (dv && !owner_->isBeingFreed())
        if (symbol *col = jdataview_id2colname(dv, column_))
            jdataview_endcellchange(dv, col, row_of(*this));
    // Cleared even when the end could not be sent, so a vanished view or column does not leave the
    // cell believing a change is open.
    changeOpen_ = false;
}

// Handles a colour chosen by hand. A change outside a transaction gets its own bracket: begin, the
// colour, for a fill also the dictionary, end. Inside one, the bracket belongs to the transaction
// messages.
void ColorCustomComponent::handleGradientColorChange(const _fillspec *fs, bool inTransaction)
{
    if (!fs)
        return;
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    if (!inTransaction && !changeOpen_)
        beginChange();
    // Picking a colour by hand switches the named one off; its name is still sent along in mode 2.
    dynamicOn_ = false;
    handleColorChange(fs->color, false, dynamicName_);
    if (alive && fill_) {
        fillspec_ = *fs;
        _dictionary *d = dictionary_new();
        fillspec_setdictionary(&fillspec_, d);
        atom a;
        atom_setobj(&a, d);
        owner_->setSectionCellValues(section_, row_, column_, 1, &a);
        object_free(d); /* the client copies what it keeps */
        if (alive)
            repaint();
    }
    if (alive && !inTransaction && changeOpen_)
        endChange();
}

void ColorCustomComponent::handleDynamicColorChangeNotification(symbol *name)
{
    if (!name || !*name->name)
        return;
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    // A name already in force is not sent to the client again; the cell just rereads its value and
    // repaints.
    if (!(dynamicMode_ == 2 && dynamicOn_ && dynamicName_ == name)) {
        beginChange();
        dynamicMode_ = 2;
        dynamicOn_ = true;
        dynamicName_ = name;
        humanName_ = dynamiccolor_colorname_to_humanname(name);
        _jrgba v;
        dynamiccolor_rgba_from_colorname(&v, name);
        dynamicValue_ = juce_color_from_jrgba(v);
        // The base colour travels unchanged with the name, so it is there to return to when the
        // dynamic colour is switched off.
        handleColorChange(rgba_of(base_), true, name);
        if (alive)
            endChange();
    }
    if (alive) {
        setState();
        repaint();
    }
}

void ColorCustomComponent::popupHidden()
{
    // Closes a bracket that a transaction left open when the popup went away.
    if (changeOpen_)
        endChange();
    popupShowing_ = false;
    repaint();
    owner_->removeClickScreen();
}

// Takes down popup and well together; ownerClosing uses it as well. With neither present it just
// unregisters, so a second call does no harm.
void ColorCustomComponent::clickInScreen()
{
    if (popup_) {
        object *p = popup_;
        // Cleared before the free, because the popup's own messages come back to this cell through
        // the proxy meanwhile.
        popup_ = nullptr;
        object_free(p);
    }
    if (owner_->getOpenColourCell() == this)
        owner_->setOpenColourCell(nullptr);
    if (well_) {
        object_free(well_);
        well_ = nullptr;
    }
    owner_->removeClickScreen();
}

void ColorCustomComponent::popUpColourSelector()
{
    // Keeps the click that dismissed the popup from opening it again: hidden at 1000 ms, a request
    // at 1400 is ignored and one at 1500 goes through. hidetime starts at 0, so the first opening
    // passes.
    if (!proxy_ || juce::Time::currentTimeMillis() - proxy_->hidetime < 500)
        return;
    object *view = owner_->getPatcherView();
    auto *patcher = view ? (_jpatcher *)object_attr_getobj(view, VEK_SYM("patcher")) : nullptr;
    if (well_) {
        object_free(well_);
        well_ = nullptr;
    }
    if (patcher) {
        // The well is a hidden box placed outside the visible area of the patcher, there to give
        // the popup a colour object to edit. Without a patcher there is no well and the popup is
        // given null.
        _jbox *b = newobject_sprintf(patcher,
                                     "@vekclass colorwell @patching_rect -100 -100 10 10 @colorattrname %s "
                                     "@bgcolor 0 0 0 1 @preview default @captiontext %s @draggable 0 "
                                     "@dragrole color @isfillattr %ld @hidden 1",
                                     getSymbol() && *getSymbol()->name ? getSymbol()->name : "color", "\"\"",
                                     (long)fill_);
        well_ = b ? (object *)jbox_get_object(b) : nullptr;
    }
    if (well_) {
        if (dynamicMode_ >= 1) {
            atom a[2];
            atom_setsym(a, dynamicName_);
            atom_setlong(a + 1, dynamicOn_);
            object_method_typed(well_, VEK_SYM("enabledynamiccolor"), 2, a, nullptr);
            if (fillGradient_)
                object_attr_setlong(well_, VEK_SYM("dynamiccolor_fillgradient"), 1);
        }
        object_attach_byptr_register(proxy_, well_, VEK_SYM("box"));
        const _jrgba c = rgba_of(base_);
        object_attr_setdouble_array(well_, VEK_SYM("color"), 4, &c.red);
    }
    owner_->addClickScreen((object *)proxy_);
    atom args[2];
    atom_setobj(args, well_);
    atom_setlong(args + 1, 0);
    popup_ = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("colorpopup"), 2, args);
    if (popup_) {
        // Must be reset for the new popup, or proxy_clickinscreen would go on ignoring clicks
        // after an earlier popup was freed.
        proxy_->popupfreed = 0;
        object_attach_byptr_register(proxy_, popup_, VEK_SYM("nobox"));
        // The popup is placed by the cell's rectangle in screen coordinates, not those of the
        // view.
        const juce::Rectangle<int> r = getScreenBounds();
        atom show[6];
        atom_setobj(show, view);
        atom_setobj(show + 1, view);
        atom_setfloat(show + 2, r.getX());
        atom_setfloat(show + 3, r.getY());
        atom_setfloat(show + 4, r.getWidth());
        atom_setfloat(show + 5, r.getHeight());
        object_method_typed(popup_, VEK_SYM("show"), 6, show, nullptr);
    }
    owner_->setOpenColourCell(this);
    changeOpen_ = false;
    popupShowing_ = true;
    repaint();
}

void ColorCustomComponent::ownerClosing(bool)
{
    clickInScreen();
}

void ColorCustomComponent::mouseDown(const juce::MouseEvent &)
{
    if (owner_->isCellMenuOpen())
        inputAttemptWhenModal();
}

void ColorCustomComponent::mouseUp(const juce::MouseEvent &e)
{
    // Read and reset before the early returns, so the next press starts afresh and the release
    // that ends a drag does not open the selector.
    const bool dragged = dragStarted_;
    dragStarted_ = false;
    if (dragged || e.mouseWasDraggedSinceMouseDown())
        return;
    if (owner_->isCellMenuOpen()) {
        inputAttemptWhenModal();
        return;
    }
    // notifyClicked runs code outside this cell that may remove it, so the selector opens only if
    // the cell is still there.
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    notifyClicked();
    if (alive)
        popUpColourSelector();
}

juce::Image ColorCustomComponent::createColorBox()
{
    // At least one pixel, since a cell without height would otherwise ask for an empty image.
    const int h = std::max(1, getHeight());
    juce::Image image(juce::Image::ARGB, h, h, true);
    juce::Graphics g(image);
    g.fillAll(shownColour());
    g.setColour(juce::Colours::black);
    g.drawRect(0, 0, h, h, 1);
    return image;
}

void ColorCustomComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Fills cannot be dragged. dragStarted_ lets the first movement start the drag and ignores the
    // rest until mouseUp.
    if (!e.mouseWasDraggedSinceMouseDown() || fill_ || dragStarted_)
        return;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    juce::Image image = createColorBox();
    image.multiplyAllAlphas(0.9f);
    const juce::Colour c = shownColour();
    // The colour travels as text; isInterestedInDragSource and itemDropped turn such a description
    // back into a drag with jdrag_fromstring.
    const char *text = jdrag_color_tostring(getSymbol(), dynamicMode_ == 2, dynamicName_, dynamicOn_,
                                            c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    dragStarted_ = true;
    container->startDragging(juce::String::fromUTF8(text ? text : ""), this, juce::ScaledImage(image), true,
                             nullptr, &e.source);
}

long ColorCustomComponent::returnKeyPressed()
{
    popUpColourSelector();
    return 1;
}

bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails &details)
{
    t_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!drag)
        return false;
    jdrag_clearactions(drag);
    return jdrag_matchdragrole(drag, VEK_SYM("attribute"), 0) || jdrag_matchdragrole(drag, VEK_SYM("color"), 0);
}

void ColorCustomComponent::itemDragEnter(const SourceDetails &)
{
    hover_ = true;
    repaint();
}

void ColorCustomComponent::itemDragExit(const SourceDetails &)
{
    hover_ = false;
    repaint();
}

void ColorCustomComponent::itemDropped(const SourceDetails &details)
{
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    t_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    object *o = drag ? jdrag_getobject(drag, 0) : nullptr;
    if (drag && o && jdrag_matchdragrole(drag, VEK_SYM("color"), 0) && !jdrag_matchdragrole(drag, VEK_SYM("attribute"), 0)) {
        long ac = 0;
        atom *av = nullptr;
        _jrgba c = {0, 0, 0, 1};
        // The dropped colour is used only if the attribute can be read and its atoms convert;
        // otherwise nothing is sent.
        if (object_attr_getvalueof(o, VEK_SYM("color"), &ac, &av) == VEK_ERR_NONE && atoms_to_jrgba(ac, av, &c) == 0) {
            if (object_attr_getlong(o, VEK_SYM("dynamic_mode"))) {
                // A source in dynamic mode hands over its name and flag, and the colour is looked
                // up from the name here. Whether the name reaches the client depends on this
                // cell's own mode, in handleColorChange.
                dynamicName_ = object_attr_getsym(o, VEK_SYM("dynamic_name"));
                humanName_ = dynamiccolor_colorname_to_humanname(dynamicName_);
                dynamicOn_ = object_attr_getlong(o, VEK_SYM("dynamic_on")) != 0;
                _jrgba v;
                dynamiccolor_rgba_from_colorname(&v, dynamicName_);
                dynamicValue_ = juce_color_from_jrgba(v);
            }
            const bool wasOpen = changeOpen_;
            if (!wasOpen)
                beginChange();
            handleColorChange(c, dynamicOn_, dynamicName_);
            if (alive)
                endChange();
        }
        // The attribute's atoms are ours to free, whether or not they made a colour; av is still
        // null if none were delivered.
        sysmem_freeptr(av);
    }
    if (alive) {
        // Takes off the highlight set by itemDragEnter, also after a drop that sent nothing.
        hover_ = false;
        repaint();
    }
}
