/* SVG text to a drawing tree: shapes (path, rect, circle, ellipse, line,
 * polyline, polygon), groups, nested svg elements and use references,
 * presentation attributes and style declarations with their inheritance,
 * transforms, and linear and radial gradients.
 * The XML is read by expat (which reads iteratively) into JUCE elements;
 * the text is checked first (UTF-8, nesting depth, entity declarations), and the tree is bounded while it is built (depth through
 * references, element count, declared size), so no input can exhaust the
 * stack or memory; anything damaged or beyond a bound refuses the whole
 * drawing with the reason. Text, images, CSS style sheets, markers, masks,
 * clip paths and filters are not drawn. */
#include "graphics/svg_internal.h"
#include "kernel/charset.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Counts visits, not distinct elements: the target of a use is counted again every time it is
// used. The depth bound alone would not hold a drawing down, because ten levels that each use the
// level below ten times come to ten thousand million elements while staying only a few dozen deep.
enum { SVG_MAX_NODES = 200000 };

/* ---- numbers and lists ---- */

struct cursor {
    // Both pointers look into this object's own text, which is complete by the time the
    // constructor body sets them. A copied cursor would still read the buffer of the one it was
    // copied from, so use a cursor in place and do not copy it.
    const char *p, *end;
    explicit cursor(const juce::String &s) : text(s.toStdString()) { p = text.data(), end = p + text.size(); }
    std::string text;
    void skip() { while (p < end && (std::isspace((unsigned char)*p) || *p == ',')) p++; }
    bool done() { skip(); return p >= end; }
    // Reads one number after spaces and commas. from_chars accepts no leading plus sign, so that
    // is stepped over by hand. On failure *out keeps its value and p returns to where the number
    // should have begun, which lets a caller see whether the text ended there or something else
    // stands in the way.
    bool number(float *out)
    {
        skip();
        const char *start = p;
        if (p < end && *p == '+')
            p++;
        double v = 0;
        auto r = std::from_chars(p, end, v);
        // Written as a negated comparison so that NaN fails it too; from_chars does read words
        // such as "nan" and "inf".
        if (r.ec != std::errc() || !(std::fabs(v) <= 1e30)) { /* far beyond any drawing, and a float */
            p = start;
            return false;
        }
        // Reading stops at the first character that can't belong to the number, so "10-5" yields
        // 10 and then -5 without a separator, and "2em" yields 2 and leaves "em" for length to
        // look up.
        p = r.ptr;
        *out = (float)v;
        return true;
    }
    /* an arc flag: one digit 0 or 1, which may stand right before the next number */
    bool flag(bool *out)
    {
        // number would take run-together flags as one value. In "a5 5 0 0110 10" the characters
        // "0110" are flag 0, flag 1 and then the coordinate 10.
        skip();
        if (p < end && (*p == '0' || *p == '1')) {
            *out = *p++ == '1';
            return true;
        }
        return false;
    }
};

/* A length: plain, px, pt, pc, mm, cm, in, em; percentages of ref. */
bool length(const juce::String &s, float ref, float *out)
{
    // Text that doesn't begin with a number or ends in an unknown unit returns false and leaves
    // *out alone. Callers lean on this: they preset *out to their default and ignore the result.
    // The unit must follow the number directly and in lower case, so "10 px" is not read.
    cursor c(s.trim());
    float v = 0;
    if (!c.number(&v))
        return false;
    const std::string unit(c.p, c.end);
    // The absolute units are based on 90 units to the inch: a point is 90 / 72 = 1.25, a pica
    // twelve points or 15, a millimetre 90 / 25.4 = 3.543307. An em is a fixed 16, whatever font
    // size the drawing states.
    static const std::map<std::string, float> units = {
        {"", 1}, {"px", 1}, {"pt", 1.25f}, {"pc", 15}, {"mm", 3.543307f}, {"cm", 35.43307f}, {"in", 90}, {"em", 16},
    };
    auto it = units.find(unit);
    if (unit == "%")
        v = v * ref / 100.0f;
    else if (it != units.end())
        v *= it->second;
    else
        return false;
    *out = v;
    return std::isfinite(v);
}

/* ---- colours ---- */

bool colour(juce::String s, juce::Colour current, juce::Colour *out)
{
    s = s.trim();
    if (s.startsWithChar('#')) {
        juce::String hex = s.substring(1);
        if (!hex.containsOnly("0123456789abcdefABCDEF") || (hex.length() != 3 && hex.length() != 6))
            return false;
        // Each digit of the short form is doubled, so "#f80" becomes "ff8800". The alpha is then
        // set to full, since neither form carries one.
        if (hex.length() == 3)
            hex = juce::String::charToString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
        *out = juce::Colour((juce::uint32)(0xFF000000u | (juce::uint32)hex.getHexValue32()));
        return true;
    }
    if (s.startsWithIgnoreCase("rgb(") && s.endsWithChar(')')) {
        juce::StringArray parts = juce::StringArray::fromTokens(s.substring(4, s.length() - 1), ",", "");
        if (parts.size() != 3)
            return false;
        juce::uint8 rgb[3];
        for (int i = 0; i < 3; i++) {
            float v = 0;
            juce::String part = parts[i].trim();
            const bool percent = part.endsWithChar('%');
            if (!length(percent ? part.dropLastCharacters(1) : part, 0, &v))
                return false;
            // The clamp comes before the cast because converting a float outside 0 to 255 to a
            // byte is undefined. A percentage is scaled by 2.55, so "50%" gives 127.5 and is
            // stored as 127.
            rgb[i] = (juce::uint8)juce::jlimit(0.0f, 255.0f, percent ? v * 2.55f : v);
        }
        *out = juce::Colour(rgb[0], rgb[1], rgb[2]);
        return true;
    }
    if (s.equalsIgnoreCase("currentColor")) {
        *out = current;
        return true;
    }
    if (s.equalsIgnoreCase("transparent")) {
        *out = juce::Colours::transparentBlack;
        return true;
    }
    // The lookup hands back this fallback for a name it doesn't know. It is a fully transparent
    // value picked to differ from real named colours, so getting it back means the name was not
    // found, and *out is left as it was.
    const juce::Colour none((juce::uint32)0x00010203);
    juce::Colour named = juce::Colours::findColourForName(s, none);
    if (named == none)
        return false;
    *out = named;
    return true;
}

/* ---- transforms ---- */

bool transform(const juce::String &s, juce::AffineTransform *out)
{
    // Starts as the identity, so an empty list succeeds and changes nothing; paint_of depends on
    // that when a gradient has no gradientTransform.
    juce::AffineTransform t;
    cursor c(s);
    while (!c.done()) {
        const char *name = c.p;
        while (c.p < c.end && std::isalpha((unsigned char)*c.p))
            c.p++;
        const std::string op(name, c.p);
        c.skip();
        if (c.p >= c.end || *c.p != '(')
            return false;
        c.p++;
        float v[6];
        int n = 0;
        // At most six numbers are taken. A seventh is left standing where the closing bracket is
        // expected, and the check below refuses the list.
        while (n < 6 && c.number(&v[n]))
            n++;
        c.skip();
        if (c.p >= c.end || *c.p != ')')
            return false;
        c.p++;
        juce::AffineTransform m;
        // SVG lists a matrix by columns (a b c d e f), while JUCE's constructor takes it by rows,
        // hence the order 0, 2, 4, 1, 3, 5.
        if (op == "matrix" && n == 6)
            m = juce::AffineTransform(v[0], v[2], v[4], v[1], v[3], v[5]);
        else if (op == "translate" && (n == 1 || n == 2))
            m = juce::AffineTransform::translation(v[0], n == 2 ? v[1] : 0);
        else if (op == "scale" && (n == 1 || n == 2))
            m = juce::AffineTransform::scale(v[0], n == 2 ? v[1] : v[0]);
        else if (op == "rotate" && (n == 1 || n == 3))
            m = juce::AffineTransform::rotation(juce::degreesToRadians(v[0]), n == 3 ? v[1] : 0, n == 3 ? v[2] : 0);
        else if (op == "skewX" && n == 1)
            m = juce::AffineTransform::shear(std::tan(juce::degreesToRadians(v[0])), 0);
        else if (op == "skewY" && n == 1)
            m = juce::AffineTransform::shear(0, std::tan(juce::degreesToRadians(v[0])));
        else
            return false;
        // Example: in "translate(10,0) scale(2)" the scale is read second but must act first, so
        // the point (1,0) goes to (2,0) and then to (12,0). Joining them the other way round would
        // give (22,0).
        t = m.followedBy(t); /* the leftmost transform is outermost */
    }
    if (!svg_finite(t))
        return false; /* numbers within bounds can still multiply past a float */
    *out = t;
    return true;
}

/* ---- path data ---- */

/* What a drawing exceeding its points is told. */
std::string points_failure() { return "more than " + std::to_string(SVG_MAX_POINTS) + " path points"; }

/* An elliptical arc from the current point, as cubic pieces through JUCE. */
void arc_to(juce::Path &path, juce::Point<float> from, float rx, float ry, float angle, bool large, bool sweep,
            juce::Point<float> to)
{
    // With equal end points no single ellipse is determined, and SVG has such an arc draw nothing.
    // The next test turns an arc with a vanishing radius into a straight line, which also keeps
    // zero out of the divisions below.
    if (from == to)
        return;
    rx = std::fabs(rx), ry = std::fabs(ry);
    if (rx < 1e-6f || ry < 1e-6f) {
        path.lineTo(to);
        return;
    }
    const double phi = juce::degreesToRadians((double)angle), c = std::cos(phi), s = std::sin(phi);
    const double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
    // The start point as seen from the middle of the chord, with the ellipse's rotation undone;
    // the end point is then simply (-x1, -y1). Everything up to cx and cy works in that frame.
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    double rx2 = (double)rx * rx, ry2 = (double)ry * ry;
    // Above 1 the ellipse is too small to reach both ends. From (0,0) to (10,0) with radii 2, x1
    // is -5 and lambda is 25 / 4 = 6.25, so the radii grow by 2.5 to 5, exactly half the chord.
    const double lambda = x1 * x1 / rx2 + y1 * y1 / ry2;
    if (lambda > 1) { /* radii too small: scale them up just enough */
        rx *= (float)std::sqrt(lambda), ry *= (float)std::sqrt(lambda);
        rx2 = (double)rx * rx, ry2 = (double)ry * ry;
    }
    double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1, den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After radii have been scaled up num should be zero but rounding can leave it slightly
    // negative, so it is clamped before the square root. Two ellipses pass through both ends, and
    // the sign of k picks one: negative when the two flags are equal.
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep)
        k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2.0, cy = s * cx1 + c * cy1 + (from.y + to.y) / 2.0;
    auto angle_of = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double start = angle_of(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    // atan2 gives the turn between the two end points within half a circle either way, which may
    // run against the sweep flag. A full turn is then added or taken off, so a turn of -90 degrees
    // with sweep set becomes 270.
    double delta = angle_of((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0)
        delta -= 2 * juce::MathConstants<double>::pi;
    else if (sweep && delta < 0)
        delta += 2 * juce::MathConstants<double>::pi;
    /* JUCE measures arc angles clockwise from 12 o'clock */
    const float half = juce::MathConstants<float>::halfPi;
    // SVG's angle 0 lies at 3 o'clock, a quarter turn on in JUCE's measure, so both angles get
    // half of pi added. The last argument keeps the arc joined to the current subpath instead of
    // starting a new one.
    path.addCentredArc((float)cx, (float)cy, rx, ry, (float)phi, (float)start + half, (float)(start + delta) + half,
                       false);
    path.lineTo(to); /* lands exactly where the data says */
}

// Goes through the data one command at a time, keeping the current point, the start of the subpath
// and the last control point in absolute coordinates. *out is written only after the whole string
// has been read, so bad data leaves it untouched. points is the caller's remaining budget and goes
// down by one for each command carried out, repeats included.
bool path_data(const juce::String &d, juce::Path *out, long *points, std::string *reason)
{
    cursor c(d);
    juce::Path p;
    juce::Point<float> cur, start, ctrl;
    char cmd = 0, last = 0;
    while (!c.done()) {
        // A number where a letter could stand repeats the previous command, so "L1 1 2 2" is two
        // lines. Nothing can be repeated before the first command or after a close, which takes no
        // numbers; without that refusal the loop would never move past the number.
        if (std::isalpha((unsigned char)*c.p))
            cmd = *c.p++;
        else if (!cmd || cmd == 'z' || cmd == 'Z') {
            *reason = "bad path data";
            return false;
        }
        const bool rel = std::islower((unsigned char)cmd);
        // Copied before the command runs, so that assigning cur inside a call's arguments cannot
        // shift the other points of the same command, whatever order the arguments are evaluated
        // in.
        const juce::Point<float> base = rel ? cur : juce::Point<float>();
        float v[7];
        auto numbers = [&](int n) {
            for (int i = 0; i < n; i++)
                if (!c.number(&v[i]))
                    return false;
            return true;
        };
        bool ok = true;
        switch (std::toupper((unsigned char)cmd)) {
        case 'M':
            if ((ok = numbers(2))) {
                cur = start = base + juce::Point<float>(v[0], v[1]);
                p.startNewSubPath(cur);
                // The case of the letter carries over: after "m" the further pairs are relative
                // lines, after "M" absolute ones.
                cmd = rel ? 'l' : 'L'; /* further pairs are lines */
            }
            break;
        case 'L':
            if ((ok = numbers(2)))
                p.lineTo(cur = base + juce::Point<float>(v[0], v[1]));
            break;
        case 'H':
            if ((ok = numbers(1)))
                p.lineTo(cur = {rel ? cur.x + v[0] : v[0], cur.y});
            break;
        case 'V':
            if ((ok = numbers(1)))
                p.lineTo(cur = {cur.x, rel ? cur.y + v[0] : v[0]});
            break;
        case 'C':
            if ((ok = numbers(6))) {
                ctrl = base + juce::Point<float>(v[2], v[3]);
                p.cubicTo(base + juce::Point<float>(v[0], v[1]), ctrl, cur = base + juce::Point<float>(v[4], v[5]));
            }
            break;
        case 'S':
            if ((ok = numbers(4))) {
                const bool smooth = std::strchr("CcSs", last) != nullptr;
                // The first control point mirrors the previous curve's second one through the
                // current point: with cur (10,10) and ctrl (8,6) it is (12,14). After anything but
                // a cubic curve there is nothing to mirror, and cur itself is used.
                const juce::Point<float> c1 = smooth ? cur * 2.0f - ctrl : cur;
                ctrl = base + juce::Point<float>(v[0], v[1]);
                p.cubicTo(c1, ctrl, cur = base + juce::Point<float>(v[2], v[3]));
            }
            break;
        case 'Q':
            if ((ok = numbers(4))) {
                ctrl = base + juce::Point<float>(v[0], v[1]);
                p.quadraticTo(ctrl, cur = base + juce::Point<float>(v[2], v[3]));
            }
            break;
        case 'T':
            if ((ok = numbers(2))) {
                const bool smooth = std::strchr("QqTt", last) != nullptr;
                // The mirrored point is stored back in ctrl, so a run of T commands keeps
                // mirroring its own implied control points. After a command that is no quadratic
                // curve ctrl becomes cur, and the curve is drawn straight.
                ctrl = smooth ? cur * 2.0f - ctrl : cur;
                p.quadraticTo(ctrl, cur = base + juce::Point<float>(v[0], v[1]));
            }
            break;
        case 'A': {
            bool large = false, sweep = false;
            // The flags take the places of the fourth and fifth numbers, so v[3] and v[4] stay
            // unset and the end point goes into v[5] and v[6].
            ok = numbers(3) && c.flag(&large) && c.flag(&sweep) && c.number(&v[5]) && c.number(&v[6]);
            if (ok) {
                const juce::Point<float> to = base + juce::Point<float>(v[5], v[6]);
                if (p.isEmpty())
                    p.startNewSubPath(cur);
                arc_to(p, cur, v[0], v[1], v[2], large, sweep, to);
                cur = to;
            }
            break;
        }
        case 'Z':
            p.closeSubPath();
            // Closing moves the current point back to where the subpath began, and a relative
            // command that follows counts from there.
            cur = start;
            break;
        default:
            ok = false;
        }
        if (!ok) {
            *reason = "bad path data";
            return false;
        }
        // Tested after the decrement, so a budget of n allows exactly n commands. An arc counts as
        // one, however many curve pieces it turns into.
        if (--*points < 0) {
            *reason = points_failure();
            return false;
        }
        last = cmd;
    }
    *out = p;
    return true;
}

/* ---- styles ---- */

struct gradient_def {
    const juce::XmlElement *element;
};

/* The inherited presentation state of an element. */
struct style {
    svg_paint fill{svg_paint::solid, juce::Colours::black, {}}, stroke;
    // Kept as an id rather than a finished gradient because a gradient may be measured in the
    // bounds of the shape it paints, so each shape resolves it anew in paint_of. While a reference
    // is set, fill and stroke hold only the fallback for an id that leads to no gradient.
    juce::String fillref, strokeref; /* url(#id) of a gradient */
    float fillopacity = 1, strokeopacity = 1, strokewidth = 1;
    juce::PathStrokeType::JointStyle join = juce::PathStrokeType::mitered;
    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::butt;
    bool evenodd = false, visible = true;
    juce::Colour current = juce::Colours::black;
};

/* One property of an element: its style declaration first, then its attribute. */
juce::String property(const juce::XmlElement &e, const char *name)
{
    const juce::String decls = e.getStringAttribute("style");
    if (decls.isNotEmpty()) {
        // The quote characters are passed so that a semicolon inside a quoted value doesn't split
        // the declaration.
        for (const juce::String &decl : juce::StringArray::fromTokens(decls, ";", "\"'"))
            if (decl.upToFirstOccurrenceOf(":", false, false).trim().equalsIgnoreCase(name))
                return decl.fromFirstOccurrenceOf(":", false, false).trim();
    }
    return e.getStringAttribute(name).trim();
}

juce::String url_id(const juce::String &s)
{
    // Only references within the document give an id: "url(#a)" and "url('#a')" both give "a", and
    // any other address gives an empty string.
    if (!s.startsWith("url(") || !s.endsWithChar(')'))
        return {};
    juce::String id = s.substring(4, s.length() - 1).trim().unquoted();
    return id.startsWithChar('#') ? id.substring(1) : juce::String();
}

// Changes the inherited paint in place. An empty value, "inherit" or a colour that can't be read
// leaves it as it was. Whenever "none" or a plain colour is set the reference must be cleared too,
// because paint_of prefers a reference that resolves and an inherited gradient would otherwise
// win.
void paint_property(const juce::String &v, const style &st, svg_paint *paint, juce::String *ref)
{
    if (v.isEmpty() || v == "inherit")
        return;
    juce::Colour c;
    if (v == "none") {
        paint->type = svg_paint::none, *ref = {};
    } else if (v.startsWith("url(")) {
        *ref = url_id(v.upToFirstOccurrenceOf(")", true, false));
        // For "url(#g) red" the reference is g and the fallback red. Without a readable fallback
        // the paint is none, so a reference that leads nowhere draws nothing.
        juce::String fallback = v.fromFirstOccurrenceOf(")", false, false).trim();
        paint->type = svg_paint::none;
        if (colour(fallback, st.current, &c))
            paint->type = svg_paint::solid, paint->colour = c;
    } else if (colour(v, st.current, &c)) {
        paint->type = svg_paint::solid, paint->colour = c, *ref = {};
    }
}

float opacity_property(const juce::String &v, float otherwise)
{
    float f = 0;
    return v.isNotEmpty() && length(v, 1, &f) ? juce::jlimit(0.0f, 1.0f, f) : otherwise;
}

// st comes in as a copy of the parent's state and goes out as the element's own, so siblings don't
// affect each other. Opacity is missing on purpose: it applies to a group as a whole and is stored
// on the node, whereas passing it down as well would apply it twice.
style inherit(const juce::XmlElement &e, style st)
{
    juce::Colour c;
    // Read before fill and stroke, since either may say "currentColor" and must then see this
    // element's own colour.
    if (colour(property(e, "color"), st.current, &c))
        st.current = c;
    paint_property(property(e, "fill"), st, &st.fill, &st.fillref);
    paint_property(property(e, "stroke"), st, &st.stroke, &st.strokeref);
    st.fillopacity = opacity_property(property(e, "fill-opacity"), st.fillopacity);
    st.strokeopacity = opacity_property(property(e, "stroke-opacity"), st.strokeopacity);
    float w = 0;
    if (length(property(e, "stroke-width"), 1, &w) && w >= 0)
        st.strokewidth = w;
    const juce::String join = property(e, "stroke-linejoin"), cap = property(e, "stroke-linecap");
    if (join.isNotEmpty())
        st.join = join == "round" ? juce::PathStrokeType::curved
                                  : (join == "bevel" ? juce::PathStrokeType::beveled : juce::PathStrokeType::mitered);
    if (cap.isNotEmpty())
        st.cap = cap == "round" ? juce::PathStrokeType::rounded
                                : (cap == "square" ? juce::PathStrokeType::square : juce::PathStrokeType::butt);
    const juce::String rule = property(e, "fill-rule");
    if (rule.isNotEmpty())
        st.evenodd = rule == "evenodd";
    const juce::String vis = property(e, "visibility");
    if (vis.isNotEmpty())
        st.visible = vis == "visible";
    return st;
}

/* ---- the builder ---- */

class builder {
public:
    explicit builder(const juce::XmlElement &root) { index(root, 0); }

    bool build_root(const juce::XmlElement &svg, svg_drawing *out, std::string *reason);

private:
    // Points into the element tree given to the constructor, which must outlive the builder. When
    // an id occurs twice, the element found first in document order keeps it.
    std::map<juce::String, const juce::XmlElement *> ids;
    long nodes = 0;
    long points = SVG_MAX_POINTS; /* left for the whole drawing, every use of a shape counted again */
    std::string failure;

    void index(const juce::XmlElement &e, int depth)
    {
        const juce::String id = e.getStringAttribute("id");
        if (id.isNotEmpty() && !ids.count(id))
            ids[id] = &e;
        if (depth < SVG_MAX_DEPTH)
            for (auto *child : e.getChildIterator())
                index(*child, depth + 1);
    }

    // Keeps the first reason, the one nearest the cause, while the failure passes up through the
    // recursive calls. It returns false so that callers can report and leave in one statement.
    bool fail(const std::string &why)
    {
        if (failure.empty())
            failure = why;
        return false;
    }

    bool children(const juce::XmlElement &e, const style &st, svg_node *group, int depth);
    bool element(const juce::XmlElement &e, const style &parent, svg_node *group, int depth);
    bool shape(const juce::XmlElement &e, const style &st, svg_node *group);
    bool geometry(const juce::XmlElement &e, juce::Path *path);
    bool paint_of(const juce::String &ref, const svg_paint &plain, float opacity, const juce::Path &path,
                  svg_paint *out);
    bool viewport(const juce::XmlElement &e, float w, float h, bool sized, juce::AffineTransform *t);
};

bool builder::children(const juce::XmlElement &e, const style &st, svg_node *group, int depth)
{
    for (auto *child : e.getChildIterator())
        if (!element(*child, st, group, depth + 1))
            return false;
    return true;
}

// Builds one element into group and recurses for containers. False means the whole drawing is
// refused; an element that merely draws nothing returns true and adds nothing.
bool builder::element(const juce::XmlElement &e, const style &parent, svg_node *group, int depth)
{
    if (depth > SVG_MAX_DEPTH)
        return fail("nesting deeper than " + std::to_string(SVG_MAX_DEPTH) + " elements");
    if (++nodes > SVG_MAX_NODES)
        return fail("more than " + std::to_string(SVG_MAX_NODES) + " elements");
    const juce::String tag = e.getTagNameWithoutNamespace();
    // Definitions draw nothing where they stand and are reached only by id, from use or paint_of.
    // Leaving on display "none" drops the whole subtree, unlike visibility, which is inherited and
    // which a descendant may switch back on.
    if (tag == "defs" || tag == "linearGradient" || tag == "radialGradient" || tag == "symbol" ||
        property(e, "display") == "none")
        return true;
    const style st = inherit(e, parent);
    auto node = std::make_unique<svg_node>();
    if (e.hasAttribute("transform") && !transform(e.getStringAttribute("transform"), &node->transform))
        return fail("bad transform");
    node->opacity = opacity_property(property(e, "opacity"), 1.0f);
    bool ok = true;
    if (tag == "g" || tag == "a" || tag == "switch") {
        ok = children(e, st, node.get(), depth);
    } else if (tag == "svg") {
        float w = 0, h = 0;
        const bool sized = length(e.getStringAttribute("width"), 0, &w) && length(e.getStringAttribute("height"), 0, &h);
        float x = 0, y = 0;
        length(e.getStringAttribute("x"), 0, &x), length(e.getStringAttribute("y"), 0, &y);
        juce::AffineTransform inner;
        ok = viewport(e, w, h, sized, &inner) && children(e, st, node.get(), depth);
        // The order from the inside out is view box, then x and y, then the element's own
        // transform. With x 5 and a transform of scale(2), the contents' origin lands at 10.
        node->transform = inner.translated(x, y).followedBy(node->transform);
    } else if (tag == "use") {
        juce::String ref = e.getStringAttribute("xlink:href", e.getStringAttribute("href"));
        auto it = ref.startsWithChar('#') ? ids.find(ref.substring(1)) : ids.end();
        float x = 0, y = 0;
        length(e.getStringAttribute("x"), 0, &x), length(e.getStringAttribute("y"), 0, &y);
        node->transform = juce::AffineTransform::translation(x, y).followedBy(node->transform);
        if (it != ids.end()) {
            const juce::String used = it->second->getTagNameWithoutNamespace();
            // A symbol's children are built directly, because element skips the symbol tag. Each
            // step through a reference deepens the count, so a use that leads back to itself runs
            // into the depth bound and the drawing is refused instead of recursing for ever.
            ok = used == "symbol" ? children(*it->second, inherit(*it->second, st), node.get(), depth + 1)
                                  : element(*it->second, st, node.get(), depth + 1);
        }
    } else if (tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" ||
               tag == "polyline" || tag == "polygon") {
        // shape makes a node of its own and reads transform and opacity into it; the one prepared
        // above is dropped.
        return shape(e, st, group);
    } else {
        return true; /* text, images and the rest are not drawn */
    }
    // Containers with nothing drawable in them are left out, including a use whose id is unknown.
    if (ok && !node->children.empty())
        group->children.push_back(std::move(node));
    return ok;
}

bool builder::geometry(const juce::XmlElement &e, juce::Path *path)
{
    const juce::String tag = e.getTagNameWithoutNamespace();
    auto get = [&](const char *name, float otherwise = 0) {
        float v = otherwise;
        length(e.getStringAttribute(name), 0, &v);
        return v;
    };
    if (tag == "path") {
        std::string why;
        return path_data(e.getStringAttribute("d"), path, &points, &why) || fail(why);
    }
    if (tag == "rect") {
        const float w = get("width"), h = get("height");
        // -1 marks a radius that isn't given. One radius alone serves for both, so rx 10 without
        // ry rounds by 10 each way; with neither, the corners are square. Each is later held to
        // half its side.
        float rx = get("rx", -1), ry = get("ry", -1);
        if (rx < 0)
            rx = ry < 0 ? 0 : ry;
        if (ry < 0)
            ry = rx;
        if (w > 0 && h > 0) {
            if (rx > 0 || ry > 0)
                path->addRoundedRectangle(get("x"), get("y"), w, h, std::min(rx, w / 2), std::min(ry, h / 2), true,
                                          true, true, true);
            else
                path->addRectangle(get("x"), get("y"), w, h);
        }
    } else if (tag == "circle" || tag == "ellipse") {
        const float rx = tag == "circle" ? get("r") : get("rx"), ry = tag == "circle" ? rx : get("ry");
        if (rx > 0 && ry > 0)
            path->addEllipse(get("cx") - rx, get("cy") - ry, rx * 2, ry * 2);
    } else if (tag == "line") {
        path->startNewSubPath(get("x1"), get("y1"));
        path->lineTo(get("x2"), get("y2"));
    } else { /* polyline, polygon */
        cursor c(e.getStringAttribute("points"));
        float x = 0, y = 0;
        for (bool first = true; c.number(&x) && c.number(&y); first = false) {
            if (--points < 0)
                return fail(points_failure());
            if (first)
                path->startNewSubPath(x, y);
            else
                path->lineTo(x, y);
        }
        // The loop stops at the first number it can't read, and only here is the end of the list
        // told from stray text. A single coordinate left over at the end is ignored, so "0 0 5 5
        // 9" gives two points.
        if (!c.done())
            return fail("bad points");
        if (tag == "polygon" && !path->isEmpty())
            path->closeSubPath();
    }
    return true;
}

bool builder::shape(const juce::XmlElement &e, const style &st, svg_node *group)
{
    if (++nodes > SVG_MAX_NODES)
        return fail("more than " + std::to_string(SVG_MAX_NODES) + " elements");
    auto node = std::make_unique<svg_node>();
    node->shape = true;
    // The path comes first because paint_of needs its bounds to place a gradient. It is read even
    // for a shape that turns out to be hidden, so damaged data refuses the drawing whether or not
    // it would be seen.
    if (!geometry(e, &node->path))
        return false;
    if (e.hasAttribute("transform") && !transform(e.getStringAttribute("transform"), &node->transform))
        return fail("bad transform");
    node->path.setUsingNonZeroWinding(!st.evenodd);
    node->opacity = opacity_property(property(e, "opacity"), 1.0f);
    if (!st.visible || node->path.isEmpty())
        return true;
    if (!paint_of(st.fillref, st.fill, st.fillopacity, node->path, &node->fill) ||
        !paint_of(st.strokeref, st.stroke, st.strokeopacity, node->path, &node->stroke))
        return false;
    node->strokewidth = st.strokewidth;
    node->join = st.join, node->cap = st.cap;
    // A stroke of no width is turned into none here, so that drawing doesn't build an outline for
    // it.
    if (node->stroke.type != svg_paint::none && node->strokewidth <= 0)
        node->stroke.type = svg_paint::none;
    group->children.push_back(std::move(node));
    return true;
}

/* A gradient reference made a paint for the shape's path; href chains are bounded. */
bool builder::paint_of(const juce::String &ref, const svg_paint &plain, float opacity, const juce::Path &path,
                       svg_paint *out)
{
    *out = plain;
    if (out->type == svg_paint::solid)
        out->colour = out->colour.withMultipliedAlpha(opacity);
    auto it = ref.isNotEmpty() ? ids.find(ref) : ids.end();
    // An id that is unknown, or that names something other than a gradient, leaves the plain paint
    // in force, which is the fallback colour if one was given.
    if (it == ids.end())
        return true;
    const juce::XmlElement *g = it->second;
    const bool radial = g->getTagNameWithoutNamespace() == "radialGradient";
    if (!radial && g->getTagNameWithoutNamespace() != "linearGradient")
        return true;
    /* attributes and stops may come from the gradients this one refers to */
    std::vector<const juce::XmlElement *> chain{g};
    // Follows up to eight references, which also ends a ring of gradients that refer to one
    // another. For attr the nearest gradient that has the attribute wins, and the stops come whole
    // from the nearest one that has any.
    for (int i = 0; i < 8; i++) {
        juce::String href = chain.back()->getStringAttribute("xlink:href", chain.back()->getStringAttribute("href"));
        auto next = href.startsWithChar('#') ? ids.find(href.substring(1)) : ids.end();
        if (next == ids.end())
            break;
        chain.push_back(next->second);
    }
    auto attr = [&](const char *name, const char *otherwise) {
        for (const juce::XmlElement *c : chain)
            if (c->hasAttribute(name))
                return c->getStringAttribute(name);
        return juce::String(otherwise);
    };
    const juce::XmlElement *stops = nullptr;
    for (const juce::XmlElement *c : chain)
        if (!stops && c->getChildByName("stop"))
            stops = c;
    if (!stops)
        return out->type = svg_paint::none, true;
    const bool userspace = attr("gradientUnits", "objectBoundingBox") == "userSpaceOnUse";
    const juce::Rectangle<float> box = path.getBounds();
    auto coord = [&](const char *name, const char *otherwise, float ref) {
        float v = 0;
        length(attr(name, otherwise), userspace ? ref : 1.0f, &v);
        return v;
    };
    juce::Point<float> p1, p2;
    if (radial) {
        const float cx = coord("cx", "50%", box.getWidth()), cy = coord("cy", "50%", box.getHeight());
        const float r = coord("r", "50%", box.getWidth());
        p1 = {cx, cy}; /* JUCE's radial gradients have no focal point */
        p2 = {cx + r, cy};
    } else {
        p1 = {coord("x1", "0%", box.getWidth()), coord("y1", "0%", box.getHeight())};
        p2 = {coord("x2", "100%", box.getWidth()), coord("y2", "0%", box.getHeight())};
    }
    juce::AffineTransform t;
    if (!transform(attr("gradientTransform", ""), &t))
        return fail("bad gradient transform");
    // Coordinates in box units are fractions, so the gradient's own transform applies to them
    // first and the box is laid over the result. For a box 200 x 100 at (10,20), the default line
    // from (0,0) to (1,0) becomes (10,20) to (210,20).
    if (!userspace)
        t = t.followedBy(juce::AffineTransform::scale(box.getWidth(), box.getHeight()).translated(box.getPosition()));
    p1.applyTransform(t), p2.applyTransform(t);
    juce::ColourGradient grad;
    grad.isRadial = radial;
    grad.point1 = p1, grad.point2 = p2;
    double lastoffset = 0;
    for (auto *stop : stops->getChildWithTagNameIterator("stop")) {
        float offset = 0; /* a fraction, or a percentage of 1 */
        length(stop->getStringAttribute("offset", "0").trim(), 1, &offset);
        // Offsets never run backwards: one smaller than its predecessor is raised to it, so 0.6
        // followed by 0.3 becomes 0.6 twice, a sharp edge.
        lastoffset = std::max(lastoffset, (double)juce::jlimit(0.0f, 1.0f, offset));
        juce::Colour c = juce::Colours::black;
        colour(property(*stop, "stop-color"), juce::Colours::black, &c);
        c = c.withMultipliedAlpha(opacity_property(property(*stop, "stop-opacity"), 1.0f) * opacity);
        if (grad.getNumColours() == 0 && lastoffset > 0)
            grad.addColour(0.0, c); /* before the first stop its colour holds; JUCE wants a colour at 0 */
        grad.addColour(lastoffset, c);
    }
    // A lone stop at offset 0 leaves one colour, which is painted as a solid.
    if (grad.getNumColours() == 1)
        out->type = svg_paint::solid, out->colour = grad.getColour(0);
    else
        out->type = svg_paint::gradient, out->grad = grad;
    return true;
}

/* The view box fitted into w x h (meet, centred, unless preserveAspectRatio is "none"). */
bool builder::viewport(const juce::XmlElement &e, float w, float h, bool sized, juce::AffineTransform *t)
{
    *t = {};
    // Without a view box or a size to fit it into, the contents keep their own coordinates.
    if (!e.hasAttribute("viewBox") || !sized)
        return true;
    cursor c(e.getStringAttribute("viewBox"));
    float vx, vy, vw, vh;
    if (!c.number(&vx) || !c.number(&vy) || !c.number(&vw) || !c.number(&vh) || vw <= 0 || vh <= 0)
        return fail("bad view box");
    // Fitting 100 x 50 into 200 x 200 with "none" stretches by 2 across and 4 down; otherwise both
    // scale by 2 and the 200 x 100 result sits 50 from the top.
    if (e.getStringAttribute("preserveAspectRatio").trim() == "none") {
        *t = juce::AffineTransform::translation(-vx, -vy).scaled(w / vw, h / vh);
        return true;
    }
    *t = juce::RectanglePlacement(juce::RectanglePlacement::centred)
             .getTransformToFit({vx, vy, vw, vh}, {0, 0, w, h});
    return true;
}

/* Nesting depth and entity declarations, before the recursive XML reader sees the text. */
bool prescan(const char *text, std::string *reason)
{
    // expat expands entities that a document declares, so a short text could grow far past the
    // length bound checked on it.
    if (std::strstr(text, "<!ENTITY")) {
        *reason = "entity declarations are not read";
        return false;
    }
    // Later steps, such as the indexing of ids, recurse over the element tree, so its depth has to
    // be known before the tree is built. This only counts tags; whether they match is left to
    // expat.
    long depth = 0;
    for (const char *p = text; (p = std::strchr(p, '<')) != nullptr;) {
        if (!std::strncmp(p, "<!--", 4)) {
            const char *end = std::strstr(p + 4, "-->");
            p = end ? end + 3 : p + std::strlen(p);
        } else if (!std::strncmp(p, "<![CDATA[", 9)) {
            const char *end = std::strstr(p + 9, "]]>");
            p = end ? end + 3 : p + std::strlen(p);
        } else if (p[1] == '/') {
            depth--, p += 2;
        } else if (p[1] == '?' || p[1] == '!') {
            p += 2;
        } else {
            char quote = 0;
            const char *q = p + 1;
            // A '>' inside a quoted attribute value doesn't end the tag, and inside one kind of
            // quote the other kind is an ordinary character.
            for (; *q && (quote || *q != '>'); q++)
                if (*q == '"' || *q == '\'')
                    quote = quote == *q ? 0 : (quote ? quote : *q);
            const bool empty = *q == '>' && q[-1] == '/';
            if (!empty && ++depth > SVG_MAX_DEPTH) {
                *reason = "nesting deeper than " + std::to_string(SVG_MAX_DEPTH) + " elements";
                return false;
            }
            p = *q ? q + 1 : q;
        }
    }
    return true;
}

// Leaves both numbers at 0 unless both were given and are positive, so callers need to test only
// one. A size beyond the bound is an error rather than being treated as missing.
bool declared_size(const juce::XmlElement &svg, float *w, float *h, std::string *reason)
{
    *w = *h = 0;
    const bool sized = length(svg.getStringAttribute("width"), 0, w) && length(svg.getStringAttribute("height"), 0, h);
    if (sized && (*w > SVG_MAX_SIZE || *h > SVG_MAX_SIZE)) {
        char text[96];
        std::snprintf(text, sizeof text, "declared size %.0f x %.0f is larger than %d", *w, *h, SVG_MAX_SIZE);
        *reason = text;
        return false;
    }
    if (!sized || *w <= 0 || *h <= 0)
        *w = *h = 0;
    return true;
}

bool builder::build_root(const juce::XmlElement &svg, svg_drawing *out, std::string *reason)
{
    float w = 0, h = 0;
    if (!declared_size(svg, &w, &h, reason))
        return false;
    auto root = std::make_unique<svg_node>();
    style st = inherit(svg, style());
    if (!viewport(svg, w, h, w > 0, &root->transform) || !children(svg, st, root.get(), 1)) {
        *reason = failure;
        return false;
    }
    juce::Rectangle<float> drawn;
    // extent is used because bounds reports a drawing of no area, such as a single horizontal line
    // without a stroke, as empty, and its position would go unchecked. With no shapes at all,
    // drawn stays zero and passes.
    root->extent(&drawn); /* every shape within the bounds, even one of no area */
    auto within = [](float v) { return std::fabs(v) <= SVG_MAX_SIZE; }; /* false for NaN too */
    if (!within(drawn.getX()) || !within(drawn.getY()) || !within(drawn.getRight()) || !within(drawn.getBottom()) ||
        !within(drawn.getWidth()) || !within(drawn.getHeight())) {
        *reason = "drawing reaches beyond " + std::to_string(SVG_MAX_SIZE) + " units";
        return false;
    }
    cursor vb(svg.getStringAttribute("viewBox"));
    float vx, vy, vw, vh;
    // With a declared size the view box has already been fitted into it, so the content is the
    // size itself at the origin. Without one nothing was fitted and the view box holds in its own
    // coordinates; failing both, the bounds of the shapes serve.
    if (w > 0)
        out->content = {0, 0, w, h};
    else if (vb.number(&vx) && vb.number(&vy) && vb.number(&vw) && vb.number(&vh) && vw > 0 && vh > 0)
        out->content = {vx, vy, vw, vh};
    else
        out->content = root->bounds();
    // Handed over only after every check has passed, so a refused drawing leaves out without a
    // root.
    out->root = std::move(root);
    return true;
}

} // namespace

/* The document's elements and attributes (character data is not drawn). */
struct xmlreader {
    // The path from the root to the element being read. These pointers are borrowed: top owns the
    // root, and addChildElement gives each further element to its parent.
    std::vector<juce::XmlElement *> open;
    std::unique_ptr<juce::XmlElement> top;

    static void start(void *data, const XML_Char *name, const XML_Char **attrs)
    {
        auto *r = (xmlreader *)data;
        auto *e = new juce::XmlElement(juce::String::fromUTF8(name));
        for (int i = 0; attrs[i] && attrs[i + 1]; i += 2)
            e->setAttribute(juce::Identifier(juce::String::fromUTF8(attrs[i])), juce::String::fromUTF8(attrs[i + 1]));
        if (r->open.empty())
            r->top.reset(e);
        else
            r->open.back()->addChildElement(e);
        r->open.push_back(e);
    }
    static void end(void *data, const XML_Char *)
    {
        auto *r = (xmlreader *)data;
        if (!r->open.empty())
            r->open.pop_back();
    }
};

std::unique_ptr<juce::XmlElement> read_xml(const char *text, std::string *reason)
{
    // The encoding named here overrides the one in the document's own declaration, which matches
    // the UTF-8 check made beforehand. The parser doesn't process namespaces, so prefixes stay in
    // the names and "xlink:href" can be looked up as written.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        *reason = "out of memory";
        return nullptr;
    }
    xmlreader r;
    XML_SetUserData(parser, &r);
    XML_SetElementHandler(parser, xmlreader::start, xmlreader::end);
    // The text goes in as one final piece, so an element left open at the end is an error. The
    // cast to int holds because svg_parse has limited the length.
    if (XML_Parse(parser, text, (int)std::strlen(text), 1) == XML_STATUS_ERROR) {
        *reason = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser));
        // Drops whatever was built before the error, so a damaged document yields no partial tree.
        r.top.reset();
    } else if (!r.top) {
        *reason = "no element";
    }
    XML_ParserFree(parser);
    return std::move(r.top);
}

bool svg_parse(const char *text, svg_drawing *out, std::string *reason)
{
    // Cleared first, so that both a failure and a document that isn't SVG leave the caller without
    // a root, even if out held a drawing before.
    out->root.reset();
    if (!text || !*text) {
        *reason = "no text";
        return false;
    }
    if (std::strlen(text) > SVG_MAX_TEXT) {
        *reason = "text longer than " + std::to_string(SVG_MAX_TEXT) + " bytes";
        return false;
    }
    long valid = 0;
    if (!charset_isvalidutf8(text, -1, &valid)) {
        *reason = "not UTF-8 text (at byte " + std::to_string(valid) + ")";
        return false;
    }
    if (!prescan(text, reason))
        return false;
    std::unique_ptr<juce::XmlElement> top = read_xml(text, reason);
    if (!top)
        return false;
    if (top->getTagNameWithoutNamespace() != "svg")
        return true; /* XML, but nothing to draw */
    // The builder borrows elements from top, which therefore stays alive until the build is done;
    // the finished drawing keeps no pointer into it.
    builder b(*top);
    return b.build_root(*top, out, reason);
}
