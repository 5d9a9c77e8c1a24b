#pragma once

/** The views of the tag filters. */
namespace VTTagsPanelComponents
{
/** A list section of a tag filter panel; what its search field hears of it. */
class FilterSection
{
public:
    /** Told when the section's list content is about to change (the search field shows a short spinner). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void showLoaderOnContentUpdate() = 0;
    };
};
} // namespace VTTagsPanelComponents
