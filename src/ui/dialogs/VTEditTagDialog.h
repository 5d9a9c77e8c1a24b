#pragma once

#include "app/VTDialogs.h"
#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VTDeleteTagsComponent;
class VTIconWithTextButton;
class VTModalWindowsTextButton;
class VTWhiteModalWindowsTextEditor;

/** What the "Manage tags" dialog shows: three fields in which the user types new genre, mood and sound-type
    tags separated by commas (each with a plus button; Return in a field acts as its button), the user's own
    tags with a button each that deletes it, and "DONE", which makes what is typed in all three fields and
    closes the dialog. The tags are made in the background; the dialog never waits for them. */
class VTEditTagDialogContent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::TextEditor::Listener,
                               public UIModel::VTUIModelDefaultListener
{
public:
    VTEditTagDialogContent();
    ~VTEditTagDialogContent() override;

    /** Makes the tags of the texts (genres, moods, types); by default a background task of the media library
        manager on copies of the texts. Tests may replace it. */
    std::function<void (const juce::String& genres, const juce::String& moods, const juce::String& types)> createTags;

    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getHeaderLabel() { return *headerLabel; }
    juce::Label& getDescriptionLabel() { return *descriptionLabel; }
    juce::Label& getGenreLabel() { return *genreLabel; }
    juce::Label& getMoodLabel() { return *moodLabel; }
    juce::Label& getTypeLabel() { return *typeLabel; }
    juce::Label& getDeleteTagsLabel() { return *deleteTagsLabel; }
    juce::TextEditor& getGenresTextEditor();
    juce::TextEditor& getMoodTextEditor();
    juce::TextEditor& getTypeTextEditor();
    juce::Button& getGenrePlusButton();
    juce::Button& getMoodPlusButton();
    juce::Button& getTypePlusButton();
    juce::Button& getDoneButton();
    VTDeleteTagsComponent& getDeleteTagsList() { return *deleteTagsList; }

private:
    void applyColours();

    std::unique_ptr<juce::Label> headerLabel;
    std::unique_ptr<juce::Label> descriptionLabel;
    std::unique_ptr<juce::Label> genreLabel;
    std::unique_ptr<juce::Label> moodLabel;
    std::unique_ptr<juce::Label> typeLabel;
    std::unique_ptr<juce::Label> deleteTagsLabel;
    std::unique_ptr<VTWhiteModalWindowsTextEditor> genresTextEditor;
    std::unique_ptr<VTWhiteModalWindowsTextEditor> moodTextEditor;
    std::unique_ptr<VTWhiteModalWindowsTextEditor> typeTextEditor;
    std::unique_ptr<VTIconWithTextButton> genrePlusButton;
    std::unique_ptr<VTIconWithTextButton> moodPlusButton;
    std::unique_ptr<VTIconWithTextButton> typePlusButton;
    std::unique_ptr<VTDeleteTagsComponent> deleteTagsList;
    std::unique_ptr<VTModalWindowsTextButton> doneButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTEditTagDialogContent)
};

/** The "Manage tags" dialog (372 x 548), opened from the create menu's "New tags". */
class VTEditTagDialog : public IVTDialog
{
public:
    VTEditTagDialog();
    ~VTEditTagDialog() override;

    void show() override;

    VTEditTagDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTEditTagDialogContent> m_content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTEditTagDialog)
};
