#include "ui/lookandfeel/VTButtonRow.h"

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
} // namespace

void layOutButtonRow (const std::vector<VTButtonRowSlot>& slots, int designedStart, int left, int right, int y, int height,
                      int smallestGap, float smallestFont)
{
    if (slots.empty())
        return;

    for (const auto& slot : slots)
        setFontHeight (slot, slot.designedFontHeight);

    std::vector<int> widths;
    int designedEnd = 0;
    for (const auto& slot : slots)
    {
        widths.push_back (juce::jmax (slot.designedWidth, slot.look->getWidthFitting (slot.texts)));
        designedEnd = juce::jmax (designedEnd, slot.designedX + widths.back());
    }
    const auto designedBegin = slots.front().designedX;

    // The designed places, moved in as a whole when the row reaches past an end of the room.
    if (designedEnd - designedBegin <= right - left)
    {
        const auto start = juce::jlimit (left - designedBegin, right - designedEnd, designedStart);
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].button->setBounds (start + slots[i].designedX, y, widths[i], height);
        return;
    }

    // Shared out: the texts step down together until the buttons and the smallest gaps fit.
    const auto gaps = (int) slots.size() - 1;
    auto fontHeight = 0.0f;
    for (const auto& slot : slots)
        fontHeight = juce::jmax (fontHeight, slot.designedFontHeight);

    const auto needed = [&]
    {
        int total = gaps * smallestGap;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            setFontHeight (slots[i], juce::jmin (slots[i].designedFontHeight, fontHeight));
            widths[i] = slots[i].look->getWidthFitting (slots[i].texts);
            total += widths[i];
        }
        return total;
    };
    while (needed() > right - left && fontHeight - 0.5f >= smallestFont)
        fontHeight -= 0.5f;

    // The room left goes to the gaps in proportion to the designed gaps.
    std::vector<int> designedGaps;
    int designedGapsTotal = 0;
    for (int i = 0; i < gaps; ++i)
    {
        const auto& slot = slots[(size_t) i];
        designedGaps.push_back (juce::jmax (1, slots[(size_t) i + 1].designedX - (slot.designedX + slot.designedWidth)));
        designedGapsTotal += designedGaps.back();
    }
    const auto spare = juce::jmax (0, right - left - needed());

    auto x = left;
    int given = 0, designedSoFar = 0;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto width = juce::jmin (widths[i], juce::jmax (0, right - x));
        slots[i].button->setBounds (x, y, width, height);
        x += width;
        if ((int) i < gaps)
        {
            designedSoFar += designedGaps[i];
            const auto share = spare * designedSoFar / juce::jmax (1, designedGapsTotal) - given;
            given += share;
            x += smallestGap + share;
        }
    }
}
