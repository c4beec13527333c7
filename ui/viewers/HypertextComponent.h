/* Flowing styled text with clickable links. Runs of text and links are
 * appended one after another, each in its font and colour, spaced like
 * words (one blank between runs, none before punctuation); the text wraps
 * to the component's width (or its viewport's, leaving room for the scroll
 * bar when it overflows), links show a pointing hand and their tooltip,
 * and a press and release on the same link tells the listeners its target.
 * Main thread only. */
#pragma once

#include "ui/viewers/HypertextLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient {
public:
    struct Link {
        virtual ~Link() = default;
        juce::String text, target, tooltip;
        int start = 0, end = 0; // character range in the whole text, end included
    };
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *, juce::String &target) = 0;
        virtual void mouseOverLink(HypertextComponent *, juce::String &) {}
    };

    explicit HypertextComponent(juce::Viewport *viewport = nullptr);
    ~HypertextComponent() override;

    /* The run as appended, after spacing. */
    juce::String appendText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    void appendLink(const juce::String &text, const juce::String &target, const juce::String &tooltip,
                    const juce::Font &font, juce::Colour colour);
    void clear();
    void setBorder(int horizontal, int vertical);
    /* Stored and applied to the text's lines (left, centred or right). */
    void setJustification(juce::Justification j);
    void relayout();
    void addLinkListener(Listener *l);
    void removeLinkListener(Listener *l);
    /* Whether the event's position lies over a link's glyphs, and which. */
    bool isMouseOverLink(const juce::MouseEvent &e, Link **link);
    bool isOverLink(juce::Point<float> p, Link **link);

    const juce::AttributedString &getText() const
    {
        flush();
        return text;
    }
    const HypertextLayout &getLayout() const { return layout; }
    const juce::OwnedArray<Link> &getLinks() const { return links; }

    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

private:
    juce::String spaced(const juce::String &text, const juce::Font &font, juce::Colour colour);
    /* Lays the text out at a width unless it already is, unchanged since. */
    void layOut(float width);
    /* Once the text holds many styles, runs are kept aside as they come
     * and joined into the text at once when it is read: the text's own
     * append compares every style range each time, which made many runs
     * cost the square of their number. */
    void add(const juce::String &run, const juce::Font &font, juce::Colour colour);
    void flush() const;
    struct Pending {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
    };

    juce::OwnedArray<Link> links;
    mutable juce::AttributedString text;
    mutable std::vector<Pending> pending;
    int length = 0; /* characters in the text with the pending runs */
    HypertextLayout layout;
    juce::Array<Listener *> listeners;
    juce::Justification justification{juce::Justification::centredLeft};
    Link *pressed = nullptr;
    juce::Viewport *viewport;
    int borderX = 0, borderY = 0;
    juce::juce_wchar lastChar = 0;
    bool laying = false;
    float laidWidth = -1; /* the width of the layout, -1 once the text changed */
};
