/* The drawing tree that SVG text is parsed into: groups with a transform
 * and an opacity, and shapes (a path with a fill and a stroke) in their
 * parent's coordinates. A tree is built whole or not at all, never changed
 * afterwards except on a copy (recolouring), so a drawing can be shared by
 * every painter. */
#ifndef VEK_GRAPHICS_SVG_INTERNAL_H
#define VEK_GRAPHICS_SVG_INTERNAL_H
#include "graphics/graphics_internal.h"
#include <cmath>
#include <memory>
#include <string>
#include <vector>

/* A fill or a stroke's fill: nothing, one colour or a gradient. */
struct svg_paint {
    enum kind { none, solid, gradient } type = none;
    juce::Colour colour;
    juce::ColourGradient grad;             /* in the shape's coordinates */
};

struct svg_node {
    bool shape = false;
    juce::AffineTransform transform;       /* this node's coordinates to its parent's */
    float opacity = 1.0f;
    /* shapes */
    juce::Path path;
    svg_paint fill, stroke;
    float strokewidth = 1.0f;
    juce::PathStrokeType::JointStyle join = juce::PathStrokeType::mitered;
    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::butt;
    /* groups */
    std::vector<std::unique_ptr<svg_node>> children;
    mutable bool toldtoodense = false;     /* a shape left out of a drawing is said once */

    std::unique_ptr<svg_node> copy() const;
    /* Drawn through t (this node's parent coordinates to pixels). */
    void draw(juce::Graphics &g, const juce::AffineTransform &t, float alpha) const;
    /* The area drawn, strokes included, in the parent's coordinates; empty for none. */
    juce::Rectangle<float> bounds() const;
    /* The same, where shapes of no area count with their place; false for no shape. */
    bool extent(juce::Rectangle<float> *out) const;
};

struct svg_drawing {
    std::unique_ptr<svg_node> root;        /* null: parsed as XML but not SVG */
    juce::Rectangle<float> content;        /* the view box as drawn (the declared size), or the bounds */
};

/* Bounds on what a drawing may declare or hold; beyond them it is refused. */
enum { SVG_MAX_DEPTH = 64, SVG_MAX_SIZE = 100000, SVG_MAX_TEXT = 32 * 1024 * 1024, SVG_MAX_POINTS = 1000000 };

/* Whether every number of t is finite. */
inline bool svg_finite(const juce::AffineTransform &t)
{
    return std::isfinite(t.mat00) && std::isfinite(t.mat01) && std::isfinite(t.mat02) && std::isfinite(t.mat10) &&
           std::isfinite(t.mat11) && std::isfinite(t.mat12);
}

/* Parses SVG text. False with the reason when the text is damaged or
 * beyond the bounds; true with an empty drawing when it is XML but not SVG. */
bool svg_parse(const char *text, svg_drawing *out, std::string *reason);
#endif
