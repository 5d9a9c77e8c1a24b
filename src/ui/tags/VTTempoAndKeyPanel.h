#pragma once

#include "app/VTUIModel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <memory>

/** The panel behind the "Tempo & Key" filter: tempo range or fixed tempo, the tempo bar (the filters manager's
    own, borrowed as a child while the panel lives), a one-octave keyboard for the key and the Major/Minor
    switches. The manager holds all filter state and must outlive the panel; the settings file (may be null)
    keeps the tempo mode under "RangeFixFilter". */
class VTTempoAndKeyPanel : public juce::Component,
                           public juce::Button::Listener,
                           public UIModel::VTUIModelDefaultListener,
                           public VTTagsFiltersManager::Listener
{
public:
    static constexpr int panelWidth = 175;
    static constexpr int panelHeight = 271;

    /** A key of the keyboard; the panel sets its toggle state. */
    class KeyItem : public juce::Button
    {
    public:
        KeyItem (const juce::String& keyName, bool black);

        const juce::String& getKeyName() const { return m_keyName; }
        bool isBlack() const { return m_black; }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::String m_keyName;
        bool m_black;
    };

    VTTempoAndKeyPanel (VTTagsFiltersManager* manager, juce::PropertiesFile* settings);
    ~VTTempoAndKeyPanel() override;

    /** Re-reads the manager's key and used keys into the keys' toggle and enabled states. */
    void updateKeyItems();

    juce::ToggleButton& getRangeButton() { return *m_rangeButton; }
    juce::ToggleButton& getFixButton() { return *m_fixButton; }
    juce::ToggleButton& getMajorButton() { return *m_majorButton; }
    juce::ToggleButton& getMinorButton() { return *m_minorButton; }
    juce::Label& getKeyLabel() { return *m_keyLabel; }
    juce::Button& getCloseButton() { return *m_closeButton; }
    const juce::Array<std::shared_ptr<KeyItem>>& getKeyItems() const { return m_keyItems; }
    /** The key of that name (empty name: the first end key); null when none. */
    KeyItem* findKey (const juce::String& name) const;

    void paint (juce::Graphics&) override { }
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void usedKeysChanged() override;

private:
    void initializeKeyItems();
    void saveMode (int mode);

    std::unique_ptr<juce::ToggleButton> m_rangeButton, m_fixButton, m_majorButton, m_minorButton;
    std::unique_ptr<juce::LookAndFeel> m_toggleLookAndFeel;
    std::unique_ptr<juce::Label> m_keyLabel;
    std::unique_ptr<VTIconWithTextButton> m_closeButton;
    VTIntervalPanel* m_intervalPanel;
    VTTagsFiltersManager* m_manager;
    juce::WeakReference<VTTagsFiltersManager> m_managerReference;
    juce::Array<std::shared_ptr<KeyItem>> m_keyItems;
    juce::PropertiesFile* m_settings;

    JUCE_DECLARE_NON_COPYABLE (VTTempoAndKeyPanel)
};
