/*
 * Builds the tag dialog and its content, and turns typed text into tag-creation requests. A click
 * on a plus button or on "DONE" reaches buttonClicked, and Return in a field is sent down the same
 * path, so both end in the replaceable createTags callback. The callback returns nothing, so no
 * result comes back to the fields. Colours come from the application theme: applyColours runs once
 * when construction is complete and again on each theme change. The dialog owns the content,
 * installs it by reference, and must release it before destroying it.
 */
#include "ui/dialogs/VTEditTagDialog.h"

#include "app/VTAppColours.h"
#include "library/MediaLibManager.h"
#include "ui/dialogs/VTDeleteTagsComponent.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

namespace
{
constexpr int plusGlyph = 0xE9F1;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

std::unique_ptr<juce::Label> createRegularLabel (const juce::String& name, const juce::String& text,
                                                 juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f));
    label->setJustificationType (justification);
    // A minimum scale of 1 keeps the label from squeezing its glyphs; text too long for its box is
    // cut short instead.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

std::unique_ptr<VTIconWithTextButton> createRoundedPlusIconButton (const juce::String& name)
{
    // Both colours are function statics: they are computed on the first call and shared by the
    // three plus buttons.
    static const juce::Colour off (VTAppColours::DefaultHighlightColour);
    static const juce::Colour on = off.brighter();
    auto button = std::make_unique<VTIconWithTextButton> (name, static_cast<VTIcomoonIcons::ICON> (plusGlyph), 40.0f,
                                                          juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    button->setColour (juce::TextButton::textColourOffId, off);
    button->setColour (juce::TextButton::textColourOnId, on);
    return button;
}
} // namespace

//==============================================================================
VTEditTagDialogContent::VTEditTagDialogContent()
{
    // Balanced by removeListener at the end of the destructor; a listener left registered would be
    // called after its deletion.
    UIModel::VTUIModel::getInstance()->addListener (this);

    // The default captures nothing, so it does not depend on this content staying alive. The
    // manager is looked up at each call and not created here; without one the call does nothing.
    createTags = [] (const juce::String& genres, const juce::String& moods, const juce::String& types)
    {
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            manager->createMultipleTagsAsync (genres, moods, types);
    };

    headerLabel = std::make_unique<juce::Label> ("headerLabel", "Manage tags");
    headerLabel->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (36.0f));
    headerLabel->setJustificationType (juce::Justification::centredTop);
    descriptionLabel = createRegularLabel ("descriptionLabel", "Type your tags separated by a comma (ie. rock, jazz)",
                                           juce::Justification::centred);
    genreLabel = createRegularLabel ("genreLabel", "Genres", juce::Justification::centredLeft);
    moodLabel = createRegularLabel ("moodLabel", "Mood", juce::Justification::centredLeft);
    typeLabel = createRegularLabel ("typeLabel", "Type", juce::Justification::centredLeft);
    deleteTagsLabel = createRegularLabel ("deleteTagsLabel", "Delete tags", juce::Justification::centredLeft);
    // The captions' boxes are narrow for this typeface: without side borders "Mood" and "Delete" fit whole.
    for (auto* caption : { moodLabel.get(), typeLabel.get(), deleteTagsLabel.get() })
        caption->setBorderSize ({ 1, 0, 1, 0 });
    genresTextEditor = std::make_unique<VTWhiteModalWindowsTextEditor> ("genresTextEditor", "Genre tags ie. rock, jazz");
    moodTextEditor = std::make_unique<VTWhiteModalWindowsTextEditor> ("moodTextEditor", "Mood tags ie. aggresive, soft");
    typeTextEditor = std::make_unique<VTWhiteModalWindowsTextEditor> ("typeTextEditor", "Sound type tags ie. drum, loop");
    genrePlusButton = createRoundedPlusIconButton ("genrePlusButton");
    moodPlusButton = createRoundedPlusIconButton ("moodPlusButton");
    typePlusButton = createRoundedPlusIconButton ("typePlusButton");
    deleteTagsList = std::make_unique<VTDeleteTagsComponent>();
    doneButton = std::make_unique<VTModalWindowsTextButton> ("doneButton", "DONE");

    // The genre caption is painted by the content itself; every other part is a child.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             headerLabel.get(), descriptionLabel.get(), moodLabel.get(), typeLabel.get(), deleteTagsLabel.get(),
             genresTextEditor.get(), moodTextEditor.get(), typeTextEditor.get(), genrePlusButton.get(), moodPlusButton.get(),
             typePlusButton.get(), deleteTagsList.get(), doneButton.get() })
        addAndMakeVisible (child);

    for (auto* editor : { genresTextEditor.get(), moodTextEditor.get(), typeTextEditor.get() })
        editor->addListener (this);
    // The casts give the braced list one element type, since the plus buttons and the done button
    // are of different classes.
    for (juce::Button* button : { (juce::Button*)genrePlusButton.get(), (juce::Button*)moodPlusButton.get(),
                                  (juce::Button*)typePlusButton.get(), (juce::Button*)doneButton.get() })
        button->addListener (this);

    // Must come after the labels and editors are made, because it dereferences each of them.
    applyColours();
}

// Listeners are taken off while the widgets still exist, since the loops dereference them. The
// widgets then go in the reverse of their declaration order, each leaving its parent while that
// parent is still whole.
VTEditTagDialogContent::~VTEditTagDialogContent()
{
    for (auto* editor : { genresTextEditor.get(), moodTextEditor.get(), typeTextEditor.get() })
        editor->removeListener (this);
    for (juce::Button* button : { (juce::Button*)genrePlusButton.get(), (juce::Button*)moodPlusButton.get(),
                                  (juce::Button*)typePlusButton.get(), (juce::Button*)doneButton.get() })
        button->removeListener (this);

    doneButton.reset();
    deleteTagsList.reset();
    typePlusButton.reset();
    moodPlusButton.reset();
    genrePlusButton.reset();
    typeTextEditor.reset();
    moodTextEditor.reset();
    genresTextEditor.reset();
    deleteTagsLabel.reset();
    typeLabel.reset();
    moodLabel.reset();
    genreLabel.reset();
    descriptionLabel.reset();
    headerLabel.reset();

    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// This and the getters below are defined here rather than in the header because the widget classes
// are only forward declared there, and converting to the JUCE base class needs the full type.
juce::TextEditor& VTEditTagDialogContent::getGenresTextEditor()
{
    return *genresTextEditor;
}

juce::TextEditor& VTEditTagDialogContent::getMoodTextEditor()
{
    return *moodTextEditor;
}

juce::TextEditor& VTEditTagDialogContent::getTypeTextEditor()
{
    return *typeTextEditor;
}

juce::Button& VTEditTagDialogContent::getGenrePlusButton()
{
    return *genrePlusButton;
}

juce::Button& VTEditTagDialogContent::getMoodPlusButton()
{
    return *moodPlusButton;
}

juce::Button& VTEditTagDialogContent::getTypePlusButton()
{
    return *typePlusButton;
}

juce::Button& VTEditTagDialogContent::getDoneButton()
{
    return *doneButton;
}

// Handles the four buttons by comparing pointers. With "rock, jazz" as genres and "soft" as mood,
// the genre plus button calls createTags ("rock, jazz", {}, {}) and clears the genre field,
// leaving "soft" in place. "DONE" passes the three texts together, with empty strings for empty
// fields, and then closes the dialog.
void VTEditTagDialogContent::buttonClicked (juce::Button* button)
{
    // Copies of the texts: the fields may change or go while the tags are being made.
    const auto genres = genresTextEditor->getText(), moods = moodTextEditor->getText(), types = typeTextEditor->getText();

    if (button == doneButton.get())
    {
        // The member is public and may be set to an empty function; calling one would throw
        // std::bad_function_call.
        if (createTags)
            createTags (genres, moods, types);
        // Closing comes last in this branch, because it may delete the dialog and this content
        // with it.
        if (auto* dialog = findParentComponentOfClass<IVTDialog>())
            dialog->close();
    }
    else if (button == genrePlusButton.get())
    {
        if (createTags)
            createTags (genres, {}, {});
        genresTextEditor->clear();
    }
    else if (button == moodPlusButton.get())
    {
        if (createTags)
            createTags ({}, moods, {});
        moodTextEditor->clear();
    }
    else if (button == typePlusButton.get())
    {
        if (createTags)
            createTags ({}, {}, types);
        typeTextEditor->clear();
    }
}

// Return calls the click handler directly with the matching plus button, so a field is submitted
// and cleared by the same code as a mouse click.
void VTEditTagDialogContent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == genresTextEditor.get())
        buttonClicked (genrePlusButton.get());
    else if (&editor == moodTextEditor.get())
        buttonClicked (moodPlusButton.get());
    else if (&editor == typeTextEditor.get())
        buttonClicked (typePlusButton.get());
}

void VTEditTagDialogContent::appColourThemeChanged()
{
    applyColours();
    // The background and the genre caption are drawn in paint with theme colours, so recolouring
    // the child widgets alone would leave them in the old theme.
    repaint();
}

void VTEditTagDialogContent::applyColours()
{
    const auto& t = theme();
    for (auto* label :
         { headerLabel.get(), descriptionLabel.get(), genreLabel.get(), moodLabel.get(), typeLabel.get(), deleteTagsLabel.get() })
        label->setColour (juce::Label::textColourId, t.getModalWindowTitleFontColour());

    for (auto* editor : { genresTextEditor.get(), moodTextEditor.get(), typeTextEditor.get() })
    {
        // The colour id applies to text entered from now on; text already in the field keeps its
        // old colour until the next call recolours it.
        editor->setColour (juce::TextEditor::textColourId, t.getAddTagsTextFontColour());
        editor->applyColourToAllText (t.getAddTagsTextFontColour());
    }
}

void VTEditTagDialogContent::paint (juce::Graphics& g)
{
    g.setColour (theme().getModalWindowBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

    // genreLabel is not a child and does not draw itself. It serves as the store for the caption's
    // colour, text, bounds and justification, so changes to the label show up at the next repaint
    // of this content.
    g.setColour (genreLabel->findColour (juce::Label::textColourId));
    g.drawText (genreLabel->getText(), genreLabel->getBounds(), genreLabel->getJustificationType(), true);
}

void VTEditTagDialogContent::resized()
{
    // Fixed layout in which the header, description and done button are centred from the width. At
    // 372 wide the header starts at (372 - 200) / 2 = 86 and the done button at (372 - 126) / 2 =
    // 123. The fields end at 74 + 228 = 302, leaving 5 pixels before the plus buttons at 307. An
    // empty size is ignored.
    const int width = getWidth();
    if (width < 1 || getHeight() < 1)
        return;

    headerLabel->setBounds ((width - 200) / 2, 35, 200, 40);
    descriptionLabel->setBounds ((width - 267) / 2, 95, 267, 40);
    genreLabel->setBounds (20, 151, 50, 38);
    moodLabel->setBounds (20, 201, 50, 38);
    typeLabel->setBounds (20, 250, 50, 38);
    deleteTagsLabel->setBounds (16, 299, 54, 76);
    genresTextEditor->setBounds (74, 151, 228, 38);
    moodTextEditor->setBounds (74, 201, 228, 38);
    typeTextEditor->setBounds (74, 251, 228, 38);
    genrePlusButton->setBounds (307, 151, 40, 40);
    moodPlusButton->setBounds (307, 201, 40, 40);
    typePlusButton->setBounds (307, 251, 40, 40);
    deleteTagsList->setBounds (74, 320, 280, 140);
    doneButton->setBounds ((width - 126) / 2, 483, 126, 42);
}

//==============================================================================
VTEditTagDialog::VTEditTagDialog() : IVTDialog ({}, std::make_unique<VTModalWindowLookAndFeel>())
{
    // The cast reaches the colour fields of the look-and-feel given to the base class above; on a
    // different type this step is skipped.
    if (auto* look = dynamic_cast<VTModalWindowLookAndFeel*> (&getDialogLookAndFeel()))
    {
        look->m_closeButtonColourOn = juce::Colour (0xFFD8D8D8);
        look->m_closeButtonColourOff = juce::Colour (0xFF9A9A9A);
        lookAndFeelChanged(); // the close button is made again in these colours
    }

    setSize (372, 548);
    setTitleBarHeight (0);
    // The content stays owned by m_content; the base class is handed a reference.
    m_content = std::make_unique<VTEditTagDialogContent>();
    installContent (*m_content);
}

VTEditTagDialog::~VTEditTagDialog()
{
    // The base class part outlives this destructor body, so it has to let go of the content before
    // the content is deleted.
    releaseContent (*m_content);
    m_content.reset();
}

void VTEditTagDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    // toFront (true) also asks for keyboard focus, which a component can take only while it is
    // really on screen; setVisible does not ensure that if a parent is hidden.
    if (isShowing())
        toFront (true);
}
