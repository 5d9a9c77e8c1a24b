#pragma once

#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTSearchBar.h"

#include <functional>
#include <memory>

/** The samples tab's header bar, in the form the top bar and the type filters use: it owns the library's
    search bar (which the home page borrows) and holds the main-type filter. */
class VTSoundLibraryHeaderBar : public juce::Component
{
public:
    VTSoundLibraryHeaderBar();
    ~VTSoundLibraryHeaderBar() override;

    /** The header bar's own search bar; it owns it for its whole life, also while the top bar shows it. */
    VTSearchBar* getSearchBar() const { return m_searchBar.get(); }

    /** Sets the main-type filter; the current type again resets it to none. */
    void setMainType (MediaMainType type);
    MediaMainType getMainType() const { return m_mainType; }

    /** Opens the tag editor for the items; until that editor exists it only notes the request in the log. */
    void showTagsPanelDialog (const juce::Array<VTMediaLibFile*>& items);

    /** Told of every change of the main-type filter (the samples tab keeps the filters in step). */
    std::function<void (MediaMainType)> onMainTypeChanged;

    void resized() override;

private:
    std::unique_ptr<VTSearchBar> m_searchBar;
    MediaMainType m_mainType = MediaMainType::None;
};
