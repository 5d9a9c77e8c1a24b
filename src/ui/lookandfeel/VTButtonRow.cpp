#include "ui/lookandfeel/VTButtonRow.h"

#include <limits>

namespace
{
void setFontHeight (const VTButtonRowSlot& slot, float height)
{
    if (slot.look->m_font.getHeight() != height)
    {
        slot.look->m_font = slot.look->m_font.withHeight (height);
        slot.button->repaint();
    }
}

/** Sets the texts of the slots [begin, end) to at most `font` high and writes the widths that hold them whole
    (on two lines where `twoLines` lets a text of several words go onto two lines of the row's height); returns
    their sum with the smallest gaps between them. */
int measure (const std::vector<VTButtonRowSlot>& slots, size_t begin, size_t end, float font, bool twoLines, int height,
             int smallestGap, std::vector<int>& widths)
{
    auto total = (int) (end - begin - 1) * smallestGap;
    for (auto i = begin; i < end; ++i)
    {
        const auto& slot = slots[i];
        setFontHeight (slot, juce::jmin (slot.nominalFontHeight, font));
        auto width = slot.look->getWidthFitting (slot.texts);
        if (twoLines)
        {
            auto onTwoLines = 0;
            for (const auto& text : slot.texts)
            {
                const auto two = slot.look->getWidthOnTwoLines (text, height);
                onTwoLines = juce::jmax (onTwoLines, two > 0 ? two : slot.look->getWidthFitting ({ text }));
            }
            width = juce::jmin (width, onTwoLines);
        }
        widths[i] = width;
        total += width;
    }
    return total;
}

/** Places the slots [begin, end) from left at y with the smallest gaps, the room left up to right going to the
    gaps in proportion to the nominal gaps (with `capGaps`, no gap grows past its nominal size). A row longer
    than its room keeps its order and gives its last buttons what is left. */
void place (const std::vector<VTButtonRowSlot>& slots, size_t begin, size_t end, const std::vector<int>& widths, int left,
            int right, int y, int height, int smallestGap, bool capGaps)
{
    std::vector<int> nominalGaps;
    int nominalGapsTotal = 0, needed = 0;
    for (auto i = begin; i < end; ++i)
    {
        needed += widths[i];
        if (i + 1 < end)
        {
            nominalGaps.push_back (juce::jmax (1, slots[i + 1].nominalX - (slots[i].nominalX + slots[i].nominalWidth)));
            nominalGapsTotal += nominalGaps.back();
            needed += smallestGap;
        }
    }
    const auto spare = juce::jmax (0, right - left - needed);

    auto x = left;
    int given = 0, nominalSoFar = 0;
    for (auto i = begin; i < end; ++i)
    {
        const auto width = juce::jmin (widths[i], juce::jmax (0, right - x));
        slots[i].button->setBounds (x, y, width, height);
        x += width;
        if (i + 1 < end)
        {
            const auto gap = nominalGaps[i - begin];
            nominalSoFar += gap;
            auto share = spare * nominalSoFar / juce::jmax (1, nominalGapsTotal) - given;
            given += share;
            if (capGaps)
                share = juce::jmin (share, juce::jmax (0, gap - smallestGap));
            x += smallestGap + share;
        }
    }
}
} // namespace

void layOutButtonRow (const std::vector<VTButtonRowSlot>& slots, int nominalStart, int left, int right, int y, int height,
                      int smallestGap, float smallestFont, std::optional<VTButtonRowBreak> rowBreak)
{
    if (slots.empty())
        return;

    for (const auto& slot : slots)
        setFontHeight (slot, slot.nominalFontHeight);

    std::vector<int> widths;
    int nominalEnd = 0;
    for (const auto& slot : slots)
    {
        widths.push_back (juce::jmax (slot.nominalWidth, slot.look->getWidthFitting (slot.texts)));
        nominalEnd = juce::jmax (nominalEnd, slot.nominalX + widths.back());
    }
    const auto nominalBegin = slots.front().nominalX;

    // The nominal places, moved in as a whole when the row reaches past an end of the room.
    if (nominalEnd - nominalBegin <= right - left)
    {
        const auto start = juce::jlimit (left - nominalBegin, right - nominalEnd, nominalStart);
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].button->setBounds (start + slots[i].nominalX, y, widths[i], height);
        return;
    }

    // Shared out: the texts step down together until the buttons and the smallest gaps fit.
    const auto count = slots.size();
    auto largestFont = 0.0f;
    for (const auto& slot : slots)
        largestFont = juce::jmax (largestFont, slot.nominalFontHeight);

    auto font = largestFont;
    while (measure (slots, 0, count, font, false, height, smallestGap, widths) > right - left && font - 0.5f >= smallestFont)
        font -= 0.5f;
    if (measure (slots, 0, count, font, false, height, smallestGap, widths) <= right - left)
        return place (slots, 0, count, widths, left, right, y, height, smallestGap, false);

    // At the smallest size, texts of several words take two lines where the height holds them.
    const auto oneRowOnTwoLines = measure (slots, 0, count, font, true, height, smallestGap, widths) <= right - left;
    if (oneRowOnTwoLines || ! rowBreak.has_value() || count < 2)
        return place (slots, 0, count, widths, left, right, y, height, smallestGap, false);

    // Two rows: the largest size at which the row splits into two that fit, on one line and then on two lines at
    // the smallest size, split where the longer of the two is shortest.
    const auto& rows = *rowBreak;
    for (auto f = largestFont;; f -= 0.5f)
    {
        const auto atSmallest = f - 0.5f < smallestFont;
        for (const auto twoLines : { false, true })
        {
            if (twoLines && ! atSmallest)
                continue;

            size_t split = 0;
            auto shortest = std::numeric_limits<int>::max();
            for (size_t k = 1; k < count; ++k)
            {
                const auto first = measure (slots, 0, k, f, twoLines, height, smallestGap, widths);
                const auto second = measure (slots, k, count, f, twoLines, height, smallestGap, widths);
                if (first <= rows.firstRight - left && second <= right - left && juce::jmax (first, second) < shortest)
                {
                    shortest = juce::jmax (first, second);
                    split = k;
                }
            }
            if (split > 0)
            {
                measure (slots, 0, count, f, twoLines, height, smallestGap, widths);
                place (slots, 0, split, widths, left, rows.firstRight, rows.firstY, height, smallestGap, true);
                place (slots, split, count, widths, left, right, rows.secondY, height, smallestGap, true);
                return;
            }
        }
        if (atSmallest)
            break;
    }

    measure (slots, 0, count, font, true, height, smallestGap, widths);
    place (slots, 0, count, widths, left, right, y, height, smallestGap, false);
}
