/*
 * Draws a loading skeleton in two stages: resized() turns the width and the part flags into one
 * path of rounded boxes and circles, and paint() fills that path with a gradient placed by the
 * current frame. The flags are read in resized() alone, so a caller that changes them has to call
 * it again before the shapes follow. setController() moves the placeholder between animating
 * controllers, and the destructor leaves through it too.
 */
#include "ui/packs/VTMediaItemPlaceHolder.h"

#include "app/VTUIModel.h"

VTMediaItemPlaceHolder::~VTMediaItemPlaceHolder()
{
    setController (nullptr);
}

void VTMediaItemPlaceHolder::setController (PlaceHolderAnimatingController* controller)
{
    // The old controller is left before the new one is stored, so the placeholder is registered
    // with one at a time. The weak reference reads null once a controller is gone, and then there
    // is nothing to leave.
    if (auto* current = m_controller.get())
        current->remove (this);
    m_controller = controller;
    if (controller != nullptr)
        controller->add (this);
}

void VTMediaItemPlaceHolder::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto corner = (float)getLayoutCornerSize();

    m_holes.clear();
    m_holes.setUsingNonZeroWinding (true);
    const auto addBox = [&] (int x, int y, int w, int h)
    {
        if (w > 0 && h > 0)
            m_holes.addRoundedRectangle ((float)x, (float)y, (float)w, (float)h, corner);
    };
    const auto addCircle = [&] (int x, int y) { m_holes.addEllipse ((float)x, (float)y, 22.0f, 22.0f); };

    // Left section: artwork and play control.
    const auto L = m_showThumbnail ? juce::jmin (W, 126) : juce::jmin (W, 63);
    // take() hands out no more than is left. With artwork, 23 + 47 + 16 + 30 uses 116 of the 126;
    // at W = 60 the artwork column gets the 37 that remain.
    auto x = juce::jmin (L, 23);
    auto remaining = L - x;
    const auto take = [] (int& from, int n)
    {
        const auto c = juce::jmin (n, from);
        from -= c;
        return c;
    };

    if (m_showThumbnail)
    {
        const auto c = take (remaining, 47);
        addBox (x + 3, (H - 43) / 2 + 3, c - 6, 37);
        x += c;
        x += take (remaining, 16);
    }
    {
        const auto c = take (remaining, 30);
        addBox (x + (c - 18) / 2 - 2, (H - 22) / 2, 22, 22);
    }

    // Right section, from the right edge leftwards, in the row's columns.
    const auto wide = W >= 735;
    const auto base = !wide ? 128 : (m_showPopularity ? 243 : 188);
    const auto R = juce::jmin (W - L, base + (m_showCloudState ? 51 : 0) + (m_showCreator ? 47 : 0));
    const auto X0 = W - R;
    auto r = R;
    int c = 0;
    // Returns the left edge of the next column. With W = 1000 and every part shown, R is 341 and
    // X0 is 659: step (15, 32) brings r to 326, returns 953 and leaves r = 294.
    const auto step = [&] (int gap, int n)
    {
        r = juce::jmax (r - gap, 0);
        c = juce::jmin (r, n);
        const auto at = X0 + r - c;
        r -= c;
        return at;
    };

    if (m_showCreator)
    {
        const auto at = step (15, 32);
        addBox (at + 2, (H - 41) / 2 + 9, c - 4, 22);
    }
    if (m_showCloudState)
    {
        const auto at = step (15, 38);
        addBox (at, (H - 22) / 2, c, 22);
    }
    if (m_showPopularity && wide)
    {
        const auto at = step (15, 40);
        addBox (at, (H - 22) / 2, c, 22);
    }
    if (wide)
    {
        r = juce::jmax (r - 30, 0);
        r = juce::jmax (r - 10, 0);
        r = juce::jmax (r - 5, 0);
        c = juce::jmin (r, 65);
        addBox (X0 + r - c, (H - 9) / 2, c, 9);
    }

    // Middle section: title bar, the three action circles, the tags bar.
    const auto M = W - L - R;
    // At W = 1000 the title gets 293 of the 533 in the middle, the circles 167 and the tags bar
    // the last 73.
    const auto T = W < 845 ? 215 : 215 + (W - 844) / 2;
    const auto w = juce::jmin (M, T);
    addBox (L, (H - 9) / 2, w, 9);
    const auto rest = M - w;

    const auto a = juce::jmin (rest, 167);
    auto inBlock = a;
    auto bx = L + w + take (inBlock, 22);
    for (const auto& [column, gapAfter] : { std::pair { 38, 13 }, std::pair { 32, 15 }, std::pair { 32, 0 } })
    {
        const auto cw = take (inBlock, column);
        addCircle (bx + (cw - 22) / 2, (H - 22) / 2);
        bx += cw + take (inBlock, gapAfter);
    }

    addBox (L + w + a, (H - 9) / 2, rest - a, 9);
}

void VTMediaItemPlaceHolder::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (W > 0)
    {
        g.setColour (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, H - 1, W, 1);
    }

    if (W <= 0 || m_holes.isEmpty())
        return;

    g.reduceClipRegion (m_holes);

    const auto width = (float)W;
    const auto frames = (float)juce::jmax (1, m_stepCount);
    // The gradient spans -W/4 to 1.25 W, so p is a share of 1.5 W. Frame 0 gives 1/6, which is x =
    // 0, and half of the steps give 0.5, the middle; the stops a sixth away lie W/4 to each side.
    const auto p = ((float)m_currentFrame * (width / frames) + width / 4.0f) / (1.5f * width);
    juce::ColourGradient band (juce::Colour (HOLE_COLOUR), -width / 4.0f, H / 2.0f, juce::Colour (HOLE_COLOUR), 1.25f * width,
                               H / 2.0f, false);
    band.addColour (juce::jlimit (0.0, 1.0, (double)p - 1.0 / 6.0), juce::Colour (HOLE_COLOUR));
    band.addColour (juce::jlimit (0.0, 1.0, (double)p), juce::Colour (HOLE_COLOUR_HIGHLIGHT));
    band.addColour (juce::jlimit (0.0, 1.0, (double)p + 1.0 / 6.0), juce::Colour (HOLE_COLOUR));
    g.setGradientFill (band);
    g.fillRect (0, 0, W, H);
}
