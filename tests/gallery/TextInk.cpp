#include "TextInk.h"

#include "core/VTIcomoonIcons.h"

#include <algorithm>
#include <map>

namespace gallery
{
namespace
{
/** What the page painted, in page coordinates, in the order it was painted. */
struct Glyph
{
    int run = 0;                  ///< the text it belongs to: glyphs painted one after another in one font
    const juce::Component* by = nullptr;
    juce::juce_wchar character = 0;
    bool icon = false;            ///< a glyph of the icon font
    float height = 0.0f;          ///< the font's height on the page
    juce::Rectangle<float> ink;   ///< the bounds of its outline
    juce::Rectangle<float> clip;  ///< the bounds of the clip it was painted in
    int order = 0;
    juce::Path outline;           ///< its shape where it was painted
};

struct Shape
{
    const juce::Component* by = nullptr;
    juce::Path outline;
    juce::Rectangle<float> bounds;
    bool picture = false; ///< an image; its bounds are those of its pixels that are not see-through
    int order = 0;
};

struct Painted
{
    std::vector<Glyph> glyphs;
    std::vector<Shape> shapes;
    juce::Image withoutTexts; ///< the page painted without its glyphs: where the edges of its shapes show
};

/** The characters of a typeface's glyph numbers, for the report (texts are painted as glyph numbers). */
juce::juce_wchar characterOf (const juce::Font& font, int glyph, bool icon)
{
    static std::map<juce::String, std::map<int, juce::juce_wchar>> maps;
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return '?';
    const auto key = typeface->getName() + "/" + typeface->getStyle() + (icon ? "/icons" : "");
    auto found = maps.find (key);
    if (found == maps.end())
    {
        std::map<int, juce::juce_wchar> map;
        const auto add = [&] (juce::juce_wchar first, juce::juce_wchar last)
        {
            juce::String text;
            for (auto c = first; c <= last; ++c)
                text << juce::String::charToString (c);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (text, glyphs, offsets);
            for (int i = 0; i < glyphs.size() && i <= (int) (last - first); ++i)
                if (glyphs[i] > 0 && map.find (glyphs[i]) == map.end())
                    map[glyphs[i]] = first + (juce::juce_wchar) i;
        };
        // The icon font also answers for some plain characters: its private ones name its glyphs first.
        if (icon)
            add (0xE000, 0xEFFF);
        add (0x21, 0x24F);
        add (0x2010, 0x206F);
        add (0xE000, 0xEFFF);
        found = maps.emplace (key, std::move (map)).first;
    }
    const auto character = found->second.find (glyph);
    return character != found->second.end() ? character->second : (juce::juce_wchar) '?';
}

/** The bounds of the pixels of an image that are not see-through, in its own coordinates. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0x20)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** A rendering context that notes every glyph, shape and picture with the component that is painting and the clip
    it paints in, and paints the shapes and pictures (not the glyphs) as the screen's context does. An underlined
    text draws a line under each glyph as it goes: part of the text, not a shape beside it, so it neither ends the
    text nor counts as a shape. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    RecordingContext (const juce::Image& image, Painted& painted) : m_inner (image), m_painted (painted) {}

    const juce::Component* painting = nullptr;

    bool isVectorDevice() const override { return false; }

    void setOrigin (juce::Point<int> origin) override
    {
        endRun();
        m_inner.setOrigin (origin);
        m_states.back().transform = juce::AffineTransform::translation ((float) origin.x, (float) origin.y)
                                        .followedBy (m_states.back().transform);
    }

    void addTransform (const juce::AffineTransform& transform) override
    {
        endRun();
        m_inner.addTransform (transform);
        m_states.back().transform = transform.followedBy (m_states.back().transform);
    }

    float getPhysicalPixelScaleFactor() override { return m_inner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { endRun(); return m_inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { endRun(); return m_inner.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { endRun(); m_inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { endRun(); m_inner.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        endRun();
        m_inner.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return m_inner.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return m_inner.getClipBounds(); }
    bool isClipEmpty() const override { return m_inner.isClipEmpty(); }

    void saveState() override
    {
        pushState();
        m_inner.saveState();
    }

    void restoreState() override
    {
        popState();
        m_inner.restoreState();
    }

    void beginTransparencyLayer (float opacity) override
    {
        pushState();
        m_inner.beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        popState();
        m_inner.endTransparencyLayer();
    }

    void setFill (const juce::FillType& fill) override
    {
        endRun();
        m_inner.setFill (fill);
        m_states.back().visible = ! fill.isInvisible();
    }

    void setOpacity (float opacity) override
    {
        endRun();
        m_inner.setOpacity (opacity);
        m_states.back().opacity = opacity;
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { m_inner.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        endRun();
        m_inner.fillRect (r, replace);
        juce::Path p;
        p.addRectangle (r.toFloat());
        addShape (p, {});
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        m_inner.fillRect (r);
        if (m_inner.getFont().isUnderlined())
            return; // the line under an underlined text
        endRun();
        juce::Path p;
        p.addRectangle (r);
        addShape (p, {});
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        endRun();
        m_inner.fillRectList (list);
        for (const auto& r : list)
        {
            juce::Path p;
            p.addRectangle (r);
            addShape (p, {});
        }
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        m_inner.fillPath (path, t);
        if (m_inner.getFont().isUnderlined())
            return; // the line under an underlined text
        endRun();
        addShape (path, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        endRun();
        m_inner.drawImage (image, t);
        if (! isVisible() || painting == nullptr || ! image.isValid())
            return;
        const auto opaque = opaqueBounds (image);
        if (opaque.isEmpty())
            return;
        juce::Path p;
        p.addRectangle (opaque.toFloat());
        p.applyTransform (t.followedBy (m_states.back().transform));
        m_painted.shapes.push_back ({ painting, p, p.getBounds().getIntersection (clip()), true, ++m_order });
    }

    void drawLine (const juce::Line<float>& line) override
    {
        endRun();
        m_inner.drawLine (line);
        juce::Path p;
        p.addLineSegment (line, 1.0f);
        addShape (p, {});
    }

    void setFont (const juce::Font& font) override
    {
        // A text fitted into its box changes only the horizontal scale on the way (its ellipsis): still one text.
        const auto& current = m_inner.getFont();
        if (font.getTypefaceName() != current.getTypefaceName() || font.getTypefaceStyle() != current.getTypefaceStyle()
            || font.getHeight() != current.getHeight())
            endRun();
        m_inner.setFont (font);
    }

    const juce::Font& getFont() override { return m_inner.getFont(); }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        // Not painted: the picture shows the shapes under the texts as they are.
        if (! isVisible() || painting == nullptr)
            return;
        const auto& font = m_inner.getFont();
        auto typeface = font.getTypefacePtr();
        if (typeface == nullptr)
            return;
        juce::Path outline;
        typeface->getOutlineForGlyph (glyphNumber, outline);
        if (outline.isEmpty())
            return;
        outline.applyTransform (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                    .followedBy (t)
                                    .followedBy (m_states.back().transform));
        const auto ink = outline.getBounds();
        if (! m_inRun)
        {
            m_inRun = true;
            ++m_run;
        }
        static const auto iconTypeface = VTIcomoonIcons::getFont().getTypefacePtr();
        const auto icon = typeface == iconTypeface;
        const auto scale = (float) std::sqrt (std::abs (m_states.back().transform.getDeterminant()));
        m_painted.glyphs.push_back ({ m_run, painting, characterOf (font, glyphNumber, icon), icon, font.getHeight() * scale,
                                      ink, clip(), ++m_order, outline });
    }

    bool drawTextLayout (const juce::AttributedString& s, const juce::Rectangle<float>& r) override
    {
        return m_inner.drawTextLayout (s, r);
    }

    /** Ends the text being painted: the next glyph starts another one. */
    void endRun() { m_inRun = false; }

private:
    struct State
    {
        juce::AffineTransform transform;
        bool visible = true;
        float opacity = 1.0f;
    };

    /** A saved state or a layer: the run so far is ended and the state copied, or given back (never the first). */
    void pushState()
    {
        endRun();
        m_states.push_back (m_states.back());
    }

    void popState()
    {
        endRun();
        if (m_states.size() > 1)
            m_states.pop_back();
    }

    bool isVisible() const { return m_states.back().visible && m_states.back().opacity > 0.0f; }

    juce::Rectangle<float> clip() const
    {
        return m_inner.getClipBounds().toFloat().transformedBy (m_states.back().transform);
    }

    void addShape (const juce::Path& path, const juce::AffineTransform& t)
    {
        if (! isVisible() || painting == nullptr || m_inner.isClipEmpty())
            return;
        juce::Path p (path);
        p.applyTransform (t.followedBy (m_states.back().transform));
        const auto bounds = p.getBounds().getIntersection (clip());
        if (! bounds.isEmpty())
            m_painted.shapes.push_back ({ painting, p, bounds, false, ++m_order });
    }

    juce::LowLevelGraphicsSoftwareRenderer m_inner;
    Painted& m_painted;
    std::vector<State> m_states { State() };
    int m_run = 0, m_order = 0;
    bool m_inRun = false;
};

/** Leaves the parts of the parent's area that visible opaque children cover out of the clip, as the framework does
    before it paints the parent. */
void clipObscured (const juce::Component& parent, juce::Graphics& g, juce::Point<int> delta)
{
    for (int i = parent.getNumChildComponents(); --i >= 0;)
    {
        const auto& child = *parent.getChildComponent (i);
        if (! child.isVisible() || child.isTransformed())
            continue;
        const auto bounds = child.getBounds() + delta;
        if (child.isOpaque() && child.getAlpha() >= 1.0f)
            g.excludeClipRegion (bounds);
        else
            clipObscured (child, g, delta + child.getPosition());
    }
}

/** Paints the component and its children as Component::paintComponentAndChildren does, but never from a buffered
    image and without effects, telling the context which component paints. */
void paintRecorded (juce::Component& component, juce::Graphics& g, RecordingContext& context)
{
    {
        juce::Graphics::ScopedSaveState state (g);
        clipObscured (component, g, {});
        context.painting = &component;
        if (! g.isClipEmpty())
            component.paint (g);
    }

    const auto clipBounds = g.getClipBounds();
    for (int i = 0; i < component.getNumChildComponents(); ++i)
    {
        auto& child = *component.getChildComponent (i);
        if (! child.isVisible())
            continue;

        juce::Graphics::ScopedSaveState state (g);
        if (child.isTransformed())
        {
            g.addTransform (child.getTransform());
            if (! g.reduceClipRegion (child.getBounds()))
                continue;
        }
        else
        {
            if (! clipBounds.intersects (child.getBounds()) || ! g.reduceClipRegion (child.getBounds()))
                continue;
            for (int j = i + 1; j < component.getNumChildComponents(); ++j)
            {
                const auto& sibling = *component.getChildComponent (j);
                if (sibling.isOpaque() && sibling.isVisible() && ! sibling.isTransformed())
                    g.excludeClipRegion (sibling.getBounds());
            }
            if (g.isClipEmpty())
                continue;
        }
        g.setOrigin (child.getPosition());
        paintRecorded (child, g, context);
    }

    juce::Graphics::ScopedSaveState state (g);
    context.painting = &component;
    component.paintOverChildren (g);
    context.endRun();
}

/** The component's area in the root's coordinates. */
juce::Rectangle<float> areaInRoot (const juce::Component& component, const juce::Component& root)
{
    return root.getLocalArea (&component, component.getLocalBounds()).toFloat();
}

bool scrolls (const juce::Component& component)
{
    return dynamic_cast<const juce::Viewport*> (&component) != nullptr
        || dynamic_cast<const juce::Viewport*> (component.getParentComponent()) != nullptr;
}

/** The texts as painted: the glyphs of each run, and its characters for the report. */
struct Run
{
    std::vector<const Glyph*> glyphs;
    juce::String text;
    const juce::Component* by = nullptr;
    bool icon = false;
};

/** The glyph's character; a glyph of the icon font (a private character) by its code. */
juce::String nameOf (const Glyph& glyph)
{
    return glyph.icon ? "[icon " + juce::String::toHexString ((int) glyph.character).toUpperCase() + "]"
                      : juce::String::charToString (glyph.character);
}

juce::String textOf (const std::vector<const Glyph*>& glyphs)
{
    juce::String text;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        // The spaces are not painted: a space shows as a gap between two glyphs.
        if (i > 0 && glyphs[i]->ink.getX() - glyphs[i - 1]->ink.getRight() > 0.2f * glyphs[i]->height)
            text << " ";
        text << nameOf (*glyphs[i]);
    }
    return text;
}

// Less than this much of a glyph's ink outside its clip shows as nothing: a fringe at its side, or the top of a tall
// letter or the end of a descender (a letter cut mid-height by more shows as cut).
constexpr float sideTolerance = 0.75f, heightTolerance = 2.0f;
constexpr float clearance = 2.0f;  ///< the least room between two texts, or a text and an icon, on one line
constexpr float outlineClearance = 1.5f; ///< the least room between a text and the outline of its box

/** Whether the ink lies in the area but for the tolerances. */
bool holds (juce::Rectangle<float> area, juce::Rectangle<float> ink)
{
    return area.expanded (sideTolerance, heightTolerance).contains (ink);
}

/** Glyphs cut by an edge: a letter in part, an icon's sliver, a text that runs on beyond its box or the window. */
void findCutGlyphs (const std::vector<Run>& runs, const juce::Component& root, std::vector<CutText>& found)
{
    for (const auto& run : runs)
    {
        int shown = 0;
        for (const auto* glyph : run.glyphs)
            if (glyph->clip.intersects (glyph->ink))
                ++shown;
        if (shown == 0)
            continue; // wholly scrolled out of view or covered

        for (const auto* glyph : run.glyphs)
        {
            if (holds (glyph->clip, glyph->ink))
                continue;

            // Which edge cuts it: the first of the component and its parents that the ink does not lie in.
            const juce::Component* cutter = nullptr;
            for (auto* c = run.by; c != nullptr; c = c->getParentComponent())
            {
                if (! holds (areaInRoot (*c, root), glyph->ink))
                {
                    cutter = c;
                    break;
                }
                if (c == &root)
                    break;
            }
            if (cutter != nullptr && scrolls (*cutter))
            {
                // A list scrolled up or down cuts its rows at its top and bottom; a line cut at its side is cut.
                const auto area = areaInRoot (*cutter, root).expanded (sideTolerance, 0.0f);
                if (glyph->ink.getX() >= area.getX() && glyph->ink.getRight() <= area.getRight())
                    continue;
            }

            juce::String where;
            if (cutter == &root)
                where = "cut by the page's edge (its window)";
            else if (cutter == run.by)
                where = "cut by its component's bounds";
            else if (cutter != nullptr)
                where = "cut by the bounds of " + pathOf (*cutter, root);
            else
                where = "covered by an opaque component";
            const auto what = ! glyph->clip.intersects (glyph->ink) ? "breaks off without an ellipsis"
                              : run.icon                             ? "shows an icon in part"
                                                                     : "shows a letter in part";
            const auto why = juce::String (what) + ", " + where + ": '" + nameOf (*glyph) + "' at " + glyph->ink.toString();
            found.push_back ({ pathOf (*run.by, root), run.text, why });
            break;
        }
    }
}

/** The part of a glyph that shows. */
juce::Rectangle<float> shownInk (const Glyph& glyph)
{
    return glyph.ink.getIntersection (glyph.clip);
}

/** Texts and icons that overlap or touch: two glyphs of different runs on one line with less than the clearance
    between them, or overlapping wherever they are. */
void findTouchingTexts (const std::vector<Run>& runs, const Painted& painted, const juce::Component& root,
                        std::vector<CutText>& found)
{
    std::map<std::pair<int, int>, bool> reported;
    const auto report = [&] (const Run& a, const Run& b, const juce::String& why)
    {
        const auto ia = (int) (&a - runs.data()), ib = (int) (&b - runs.data());
        const auto key = std::make_pair (juce::jmin (ia, ib), juce::jmax (ia, ib));
        if (reported.count (key) > 0)
            return;
        reported[key] = true;
        found.push_back ({ pathOf (*b.by, root), b.text,
                           why + " \"" + a.text + "\" of " + pathOf (*a.by, root) });
    };

    std::map<int, size_t> runIndex;
    for (size_t i = 0; i < runs.size(); ++i)
        runIndex[runs[i].glyphs.front()->run] = i;

    // Glyphs by bands of rows, so that only neighbours are compared.
    constexpr int band = 24;
    std::map<int, std::vector<const Glyph*>> bands;
    for (const auto& glyph : painted.glyphs)
    {
        const auto shown = shownInk (glyph);
        if (shown.isEmpty() || runIndex.count (glyph.run) == 0)
            continue;
        for (int b = (int) std::floor (shown.getY() / band); b <= (int) std::floor (shown.getBottom() / band); ++b)
            bands[b].push_back (&glyph);
    }

    for (const auto& [bandIndex, glyphs] : bands)
        for (size_t i = 0; i < glyphs.size(); ++i)
            for (size_t j = i + 1; j < glyphs.size(); ++j)
            {
                const auto& a = *glyphs[i];
                const auto& b = *glyphs[j];
                if (a.run == b.run)
                    continue;
                const auto ia = shownInk (a), ib = shownInk (b);
                const auto& runA = runs[runIndex[a.run]];
                const auto& runB = runs[runIndex[b.run]];
                // Glyphs of the icon font laid over each other make one picture (a meter and its filled part).
                if (a.icon && b.icon)
                    continue;
                if (ia.intersects (ib) && ia.getIntersection (ib).getWidth() > 0.5f && ia.getIntersection (ib).getHeight() > 0.5f)
                {
                    report (runA, runB, a.icon || b.icon ? "overlaps the icon" : "overlaps the text");
                    continue;
                }
                // On one line: their heights overlap by at least a third of the smaller one.
                const auto overlap = juce::jmin (ia.getBottom(), ib.getBottom()) - juce::jmax (ia.getY(), ib.getY());
                if (overlap < juce::jmin (ia.getHeight(), ib.getHeight()) / 3.0f)
                    continue;
                const auto gap = juce::jmax (ib.getX() - ia.getRight(), ia.getX() - ib.getRight());
                if (gap < clearance)
                    report (runA, runB, "touches (" + juce::String (gap, 1) + " px apart)");
            }

    // Pictures that a text runs into: a picture under the whole text is its background.
    for (const auto& run : runs)
    {
        juce::Rectangle<float> whole;
        for (const auto* glyph : run.glyphs)
            if (const auto shown = shownInk (*glyph); ! shown.isEmpty())
                whole = whole.isEmpty() ? shown : whole.getUnion (shown);
        if (whole.isEmpty())
            continue;
        for (const auto& shape : painted.shapes)
        {
            if (! shape.picture || shape.bounds.contains (whole.expanded (clearance)))
                continue;
            const auto near = std::any_of (run.glyphs.begin(), run.glyphs.end(), [&] (const Glyph* glyph)
                                           { return shownInk (*glyph).expanded (clearance - 0.5f).intersects (shape.bounds); });
            if (near)
            {
                found.push_back ({ pathOf (*run.by, root), run.text,
                                   "runs into a picture painted by " + pathOf (*shape.by, root) + " at "
                                       + shape.bounds.toString() });
                break;
            }
        }
    }
}

/** Whether the outline of the shape shows near the point: its colour differs on its two sides there (a box of the
    colour around it has no edge to touch). */
bool edgeShowsNear (const Shape& shape, juce::Point<float> point, const juce::Image& picture)
{
    juce::Point<float> onEdge;
    shape.outline.getNearestPoint (point, onEdge);
    auto direction = onEdge - point;
    const auto length = direction.getDistanceFromOrigin();
    direction = length > 0.01f ? direction / length : juce::Point<float> (1.0f, 0.0f);
    const auto colourAt = [&] (juce::Point<float> p)
    {
        // Nothing is painted beyond the page.
        const auto x = (int) std::floor (p.x), y = (int) std::floor (p.y);
        return picture.getBounds().contains (x, y) ? picture.getPixelAt (x, y) : juce::Colours::transparentBlack;
    };
    const auto a = colourAt (onEdge + direction * 0.5f), b = colourAt (onEdge - direction * 1.5f);
    const auto difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                        std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    return difference > 8;
}

/** Whether the glyph's own outline (not only its bounds: a round glyph in a round end) comes nearer to the shape's
    outline than the clearance, or crosses it, where the glyph shows. */
bool comesNear (const Glyph& glyph, const Shape& shape)
{
    for (juce::PathFlatteningIterator i (glyph.outline, {}, 0.25f); i.next();)
    {
        const juce::Line<float> segment (i.x1, i.y1, i.x2, i.y2);
        const auto steps = juce::jmax (1, (int) std::ceil (segment.getLength()));
        for (int step = 0; step <= steps; ++step)
        {
            const auto point = segment.getPointAlongLineProportionally ((float) step / (float) steps);
            if (! glyph.clip.contains (point))
                continue;
            juce::Point<float> nearest;
            shape.outline.getNearestPoint (point, nearest);
            if (point.getDistanceFrom (nearest) < outlineClearance)
                return true;
        }
    }
    return false;
}

/** The radius of a box's rounded left and right ends (0 for a plain rectangle): how far in from its left its top
    edge begins. */
float roundedEndRadius (const Shape& shape)
{
    const auto bounds = shape.outline.getBounds();
    const auto most = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    if (most < 1.0f)
        return 0.0f;
    const auto y = bounds.getY() + 0.05f;
    for (auto dx = 0.0f; dx <= most; dx += 0.1f)
        if (shape.outline.contains (bounds.getX() + dx, y))
            return dx;
    return most;
}

/** Whether the glyph reaches into a rounded end of a pill by more than half the end's radius: a pill's text and
    icons belong on its straight part. */
bool entersRoundedEnd (const Glyph& glyph, const Shape& shape)
{
    // A round button's glyph sits in the round; a pill is wider than it is high.
    const auto bounds = shape.outline.getBounds();
    if (bounds.getWidth() < 1.5f * bounds.getHeight())
        return false;
    const auto inset = roundedEndRadius (shape) / 2.0f;
    if (inset < 1.0f)
        return false;
    const auto shown = shownInk (glyph);
    return shown.getX() < bounds.getX() + inset || shown.getRight() > bounds.getRight() - inset;
}

/** Texts that cross or touch the outline of a shape that their component or a parent painted under them (the
    text's box: a pill, a frame). */
void findTextsOverOutlines (const std::vector<Run>& runs, const Painted& painted, const juce::Component& root,
                            std::vector<CutText>& found)
{
    std::map<const juce::Component*, std::vector<const Shape*>> byComponent;
    for (const auto& shape : painted.shapes)
        if (! shape.picture)
            byComponent[shape.by].push_back (&shape);

    for (const auto& run : runs)
    {
        juce::Rectangle<float> whole;
        for (const auto* glyph : run.glyphs)
            if (const auto shown = shownInk (*glyph); ! shown.isEmpty())
                whole = whole.isEmpty() ? shown : whole.getUnion (shown);
        if (whole.isEmpty())
            continue;

        bool reported = false;
        // The page's own drawing (its captions, guide lines) is no text's box.
        for (auto* c = run.by; c != nullptr && c != &root && ! reported; c = c->getParentComponent())
        {
            const auto shapes = byComponent.find (c);
            if (shapes == byComponent.end())
                continue;
            for (const auto* shape : shapes->second)
            {
                // A shape is the text's box (a pill, a frame) when the text sits in it; a line beside or across
                // the text is not.
                if (! shape->bounds.contains (whole.getCentre()))
                    continue;
                for (const auto* glyph : run.glyphs)
                {
                    if (shape->order > glyph->order)
                        continue;
                    const auto shown = shownInk (*glyph);
                    if (shown.isEmpty())
                        continue;
                    const auto grown = shown.expanded (outlineClearance);
                    if (! grown.intersects (shape->bounds))
                        continue;
                    if (entersRoundedEnd (*glyph, *shape) && edgeShowsNear (*shape, shown.getCentre(), painted.withoutTexts))
                    {
                        found.push_back ({ pathOf (*run.by, root), run.text,
                                           "reaches into a rounded end of the box painted under it by " + pathOf (*c, root)
                                               + " at " + shape->bounds.toString() + ": '" + nameOf (*glyph) + "' at "
                                               + shown.toString() });
                        reported = true;
                        break;
                    }
                    const juce::Line<float> edges[] = { { grown.getTopLeft(), grown.getTopRight() },
                                                        { grown.getTopRight(), grown.getBottomRight() },
                                                        { grown.getBottomRight(), grown.getBottomLeft() },
                                                        { grown.getBottomLeft(), grown.getTopLeft() } };
                    const auto crosses = std::any_of (std::begin (edges), std::end (edges), [&] (const juce::Line<float>& edge)
                                                      { return shape->outline.intersectsLine (edge, 0.1f); });
                    if (crosses && comesNear (*glyph, *shape) && edgeShowsNear (*shape, shown.getCentre(), painted.withoutTexts))
                    {
                        found.push_back ({ pathOf (*run.by, root), run.text,
                                           "crosses or touches the outline of a shape painted under it by " + pathOf (*c, root)
                                               + " at " + shape->bounds.toString() + ": '"
                                               + nameOf (*glyph) + "' at " + shown.toString() });
                        reported = true;
                        break;
                    }
                }
                if (reported)
                    break;
            }
        }
    }
}

/** In-window dialogs that do not lie wholly inside their window. */
void findDialogsOutside (juce::Component& component, const juce::Component& root, std::vector<CutText>& found)
{
    if (&component != &root && ! component.isVisible())
        return;
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&component);
        window != nullptr && component.getParentComponent() != nullptr
        && ! component.getParentComponent()->getLocalBounds().contains (component.getBounds()))
        found.push_back ({ pathOf (component, root), window->getName(),
                           "the dialog lies outside its window " + component.getParentComponent()->getLocalBounds().toString() });
    for (auto* child : component.getChildren())
        findDialogsOutside (*child, root, found);
}
} // namespace

std::vector<CutText> findTextCollisions (juce::Component& root)
{
    std::vector<CutText> found;
    findDialogsOutside (root, root, found);

    Painted painted;
    painted.withoutTexts
        = juce::Image (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    {
        RecordingContext context (painted.withoutTexts, painted);
        juce::Graphics g (context);
        paintRecorded (root, g, context);
    }

    std::vector<Run> runs;
    for (const auto& glyph : painted.glyphs)
    {
        if (runs.empty() || runs.back().glyphs.front()->run != glyph.run)
            runs.push_back ({ {}, {}, glyph.by, true });
        runs.back().glyphs.push_back (&glyph);
        runs.back().icon = runs.back().icon && glyph.icon;
    }
    for (auto& run : runs)
        run.text = textOf (run.glyphs);

    findCutGlyphs (runs, root, found);
    findTouchingTexts (runs, painted, root, found);
    findTextsOverOutlines (runs, painted, root, found);
    return found;
}
} // namespace gallery
