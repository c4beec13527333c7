/*
 * Collects styled runs and links into one attributed text, lays it out to a width and turns mouse
 * positions back into links. Runs pass through spaced and add, either straight into the text or
 * onto a pending list that flush joins in when the text is read. Appending and clearing only mark
 * the layout stale by setting laidWidth to -1, so a relayout must follow before the change shows.
 * Links are kept as character ranges of the whole text.
 */
#include "ui/viewers/HypertextComponent.h"

namespace {

bool punctuation(juce::juce_wchar c) { return c && juce::String(":;\"'.,)!?/><&=").containsChar(c); }

} // namespace

HypertextComponent::HypertextComponent(juce::Viewport *v) : juce::Component("hypertext"), viewport(v)
{
    text.setWordWrap(juce::AttributedString::byWord);
    text.setJustification(juce::Justification::left);
}

HypertextComponent::~HypertextComponent() = default;

// Returns the run to append and, between two words, first adds a separate blank that is not part
// of the result. After "see", "also" gets that blank, " also" stays as it is and " ," becomes ",".
// At the start or after white space, leading blanks are dropped.
juce::String HypertextComponent::spaced(const juce::String &t, const juce::Font &font, juce::Colour colour)
{
    const juce::String trimmed = t.trimStart();
    juce::String run;
    if (lastChar == 0 || juce::CharacterFunctions::isWhitespace(lastChar))
        run = trimmed;
    else if (trimmed.isNotEmpty() && punctuation(trimmed[0]))
        run = trimmed;
    else {
        run = t;
        if (run.isNotEmpty() && !juce::CharacterFunctions::isWhitespace(run[0]) && !punctuation(run[0]))
            add(" ", font, colour);
    }
    if (run.isNotEmpty())
        lastChar = run.getLastCharacter();
    return run;
}

juce::String HypertextComponent::appendText(const juce::String &t, const juce::Font &font, juce::Colour colour)
{
    juce::String run = spaced(t, font, colour);
    if (run.isNotEmpty())
        add(run, font, colour);
    laidWidth = -1;
    return run;
}

// Once a run is pending, later ones must queue behind it or they would overtake it. length counts
// both places, so it is right without a flush.
void HypertextComponent::add(const juce::String &run, const juce::Font &font, juce::Colour colour)
{
    /* While the styles are few the text's own append is cheapest. */
    if (pending.empty() && text.getNumAttributes() < 64)
        text.append(run, font, colour);
    else
        pending.push_back({run, font, colour});
    length += run.length();
}

// 40 pending runs make strings of 16, 16 and 8, then two, then one; an odd last string moves up
// unjoined, which keeps the order.
void HypertextComponent::flush() const
{
    if (pending.empty())
        return;
    /* Short strings of a few runs each, then joined pairwise, so each
     * join's merge of ranges meets every range only once a level. */
    const size_t chunk = 16;
    std::vector<juce::AttributedString> level;
    level.reserve(pending.size() / chunk + 1);
    for (size_t i = 0; i < pending.size(); i += chunk) {
        juce::AttributedString a;
        for (size_t j = i; j < pending.size() && j < i + chunk; ++j)
            a.append(pending[j].text, pending[j].font, pending[j].colour);
        level.push_back(std::move(a));
    }
    while (level.size() > 1) {
        std::vector<juce::AttributedString> next;
        next.reserve(level.size() / 2 + 1);
        for (size_t i = 0; i < level.size(); i += 2) {
            if (i + 1 < level.size())
                level[i].append(level[i + 1]);
            next.push_back(std::move(level[i]));
        }
        level.swap(next);
    }
    text.append(level.front());
    pending.clear();
}

void HypertextComponent::appendLink(const juce::String &t, const juce::String &target, const juce::String &tooltip,
                                    const juce::Font &font, juce::Colour colour)
{
    const juce::String run = appendText(t, font, colour);
    // After "see", the link "here" gets a blank: length is then 8 and the run 4 long, so the link
    // covers 4 to 7.
    const int at = length - run.length(); /* after the blank spacing may add */
    auto *l = links.add(new Link);
    l->text = t;
    l->target = target;
    l->tooltip = tooltip;
    l->start = at;
    l->end = at + run.length() - 1;
}

void HypertextComponent::clear()
{
    text.clear();
    pending.clear();
    length = 0;
    links.clear();
    // The links were just deleted, so a press in progress must not keep pointing at one.
    pressed = nullptr;
    lastChar = 0;
    laidWidth = -1;
}

void HypertextComponent::setBorder(int horizontal, int vertical)
{
    borderX = horizontal;
    borderY = vertical;
    relayout();
}

void HypertextComponent::setJustification(juce::Justification j)
{
    if (j == justification)
        return;
    justification = j;
    text.setJustification(juce::Justification(j.getOnlyHorizontalFlags()));
    // The width is unchanged, so layOut would otherwise keep the old lines.
    laidWidth = -1;
    relayout();
}

void HypertextComponent::layOut(float width)
{
    if (width == laidWidth)
        return;
    flush();
    layout.createLayout(text, width);
    laidWidth = width;
}

void HypertextComponent::relayout()
{
    // setSize below can call resized, which comes back here; the flag ends that second round at
    // once.
    if (laying)
        return;
    const juce::ScopedValueSetter<bool> busy(laying, true);
    const int width = viewport ? viewport->getWidth() : getWidth();
    layOut((float)(width - 2 * borderX));
    if (viewport) {
        const int bar = viewport->getScrollBarThickness();
        // Tried at full width first, then narrower if the bar is needed: in a viewport 300 wide,
        // with borders of 10 and a bar of 8, the text gets 280, then 272, and the component 292.
        if (2 * borderY + layout.getHeight() > (float)viewport->getHeight()) {
            layOut((float)(width - 2 * borderX - bar));
            setSize(viewport->getWidth() - bar, (int)(2 * borderY + layout.getHeight()));
        } else
            setSize(viewport->getWidth(), (int)(2 * borderY + layout.getHeight()));
    }
    repaint();
}

void HypertextComponent::resized() { relayout(); }

void HypertextComponent::paint(juce::Graphics &g)
{
    layout.draw(g, juce::Rectangle<float>((float)borderX, (float)borderY, layout.getWidth(), layout.getHeight()));
}

void HypertextComponent::addLinkListener(Listener *l)
{
    if (l)
        listeners.addIfNotAlreadyThere(l);
}

void HypertextComponent::removeLinkListener(Listener *l) { listeners.removeAllInstancesOf(l); }

bool HypertextComponent::isOverLink(juce::Point<float> p, Link **link)
{
    for (int i = 0; i < layout.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        juce::Rectangle<float> bounds = line.getLineBounds().translated((float)borderX, (float)borderY);
        if (!bounds.contains(p))
            continue;
        for (Link *l : links)
            for (const juce::TextLayout::Run *run : line.runs) {
                if (run->stringRange.getStart() > l->start || run->stringRange.getEnd() - 1 < l->end)
                    continue;
                /* only the link's own glyphs: runs of one font and colour
                 * are laid out as one, so a run may hold more than the link */
                const int first = l->start - run->stringRange.getStart(), last = l->end - run->stringRange.getStart();
                for (int k = juce::jmax(0, first); k <= last && k < run->glyphs.size(); ++k) {
                    const juce::TextLayout::Glyph &glyph = run->glyphs.getReference(k);
                    const float x = line.lineOrigin.x + (float)borderX + glyph.anchor.x;
                    if (p.x >= x && p.x < x + glyph.width) {
                        if (link)
                            *link = l;
                        return true;
                    }
                }
            }
        return false;
    }
    return false;
}

bool HypertextComponent::isMouseOverLink(const juce::MouseEvent &e, Link **link)
{
    return isOverLink(e.position, link);
}

void HypertextComponent::mouseDown(const juce::MouseEvent &e)
{
    Link *l = nullptr;
    if (isMouseOverLink(e, &l)) {
        pressed = l;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseMove(const juce::MouseEvent &e)
{
    Link *l = nullptr;
    if (isMouseOverLink(e, &l)) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTooltip(l->tooltip);
    } else if (pressed) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseUp(const juce::MouseEvent &e)
{
    Link *l = nullptr;
    if (isMouseOverLink(e, &l) && l == pressed) {
        // A copy, because a listener may clear the text and so delete the link. Listeners share
        // this string by reference, so a change by one reaches those called after it.
        juce::String target = l->target;
        juce::Component::SafePointer<HypertextComponent> alive(this);
        // Runs from the last added to the first. The index is tested again as a listener may
        // remove others, and alive because one may delete this component, after which no member
        // may be touched.
        for (int i = listeners.size(); --i >= 0;) {
            if (i >= listeners.size())
                continue;
            listeners[i]->linkClicked(this, target);
            if (!alive)
                return;
        }
    }
    pressed = nullptr;
}
