/* The SVG button box "svgcolor": an SVG picture shown as a button, its
 * colours recoloured by a global table of mappings and one of four state
 * tables on top (pressed, hovered, on, off; up to 8 mappings each). It
 * tells its clients "mouseenter", "mouseleave", "mousedown" and "mouseup",
 * keeps an on/off value in toggle mode, can pulse between opacity 0.5 and 1,
 * and can be dragged out as an object or as a named dictionary. Each
 * patcher view showing the box gets its own SvgButtonComponent. Main thread
 * only. */
#ifndef VEK_UI_COLOUR_SVGCOLOR_H
#define VEK_UI_COLOUR_SVGCOLOR_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

typedef struct _jsvg t_jsvg;

enum { SVGCOLOR_TABLES = 5, SVGCOLOR_ENTRIES = 8 };
/* Tables in order: global, mouseover, mousedown, on, off. */
enum { SVGCOLOR_GLOBAL, SVGCOLOR_MOUSEOVER, SVGCOLOR_MOUSEDOWN, SVGCOLOR_ON, SVGCOLOR_OFF };

class SvgButtonComponent : public juce::Component, public juce::Timer, public juce::TooltipClient {
public:
    SvgButtonComponent(object *box, object *view, symbol *filename);
    ~SvgButtonComponent() override;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void timerCallback() override;
    juce::String getTooltip() override;

    void reload();
    void setFilename(symbol *name);
    juce::String getDragSourceDescription();
    /* The state table painting uses now (after the global one). */
    int chooseStateTable() const;
    /* Where the picture is fitted (the border and proportions applied). */
    juce::Rectangle<float> destination() const;

    void setToggle(bool t) { toggle = t; }
    void setValue(int v);
    int getValue() const { return value; }
    void setKeepProportions(bool k) { keepProportions = k; }
    void setDrawContentArea(bool d) { drawContentArea = d; }
    void startPulse();
    void stopPulse();
    float getOpacity() const { return opacity; }
    object *getBox() const { return box; }
    t_jsvg *getDrawable() const { return drawable; }

private:
    object *box, *view;
    symbol *filename;
    t_jsvg *drawable = nullptr;
    bool toggle = false;
    int value = 0;
    bool keepProportions = true;
    float opacity = 1.0f;
    bool drawContentArea = false;
    float pulseStep = 0.05f;
};

VEK_BEGIN_C
VEK_API void svgcolor_initclass(void);
VEK_END_C

/* The component of box in view, or null. */
SvgButtonComponent *svgcolor_component(object *box, object *view);
/* A table's entry count and entries (for tests and the palette popup). */
long svgcolor_getremap(object *box, long table, _jrgba *sources, _jrgba *targets);
#endif
