// The font table: every name's embedded face, copies, unknown names, and the table made again after deletion.
#include "ui/lookandfeel/VTFonts.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Runs the VTFonts table through its shared instance and checks what the returned juce::Font
// objects report. The fixture deletes that instance after each test, so faces cached by one test
// here don't reach the next. The size checks rely on this: they expect numNames after one pass
// over the faces array, but 1 after a single unknown name. Tests that need a fresh table midway
// delete the instance themselves.
struct FontsTest : public ::testing::Test
{
    void TearDown() override { VTFonts::deleteInstance(); }
};

// One expected row. Family and style are what the typeface itself reports, which may differ from
// the enumerator: CenturyGothic reports "TeX Gyre Adventor".
struct Face
{
    VTFonts::Names name;
    const char* family;
    const char* style;
};

// The faces that stand under the names (the README's "Fonts" table).
const Face faces[] = {
    { VTFonts::RobotoBold, "Roboto", "Bold" },
    { VTFonts::RobotoRegular, "Roboto", "Regular" },
    { VTFonts::RobotoMedium, "Roboto", "Medium" },
    { VTFonts::RobotoItalic, "Roboto", "Italic" },
    { VTFonts::RobotoBlack, "Roboto", "Black" },
    { VTFonts::CenturyGothic, "TeX Gyre Adventor", "Regular" },
    { VTFonts::SFProTextBold, "Inter", "Bold" },
    { VTFonts::SFProTextHeavy, "Inter", "Extra Bold" },
    { VTFonts::SFProTextLight, "Inter", "Light" },
    { VTFonts::SFProTextLightItalic, "Inter", "Light Italic" },
    { VTFonts::SFProTextMedium, "Inter", "Medium" },
    { VTFonts::SFProTextMediumItalic, "Inter", "Medium Italic" },
    { VTFonts::SFProTextRegular, "Inter", "Regular" },
    { VTFonts::SFProTextSemibold, "Inter", "Semi Bold" },
    { VTFonts::SofiaProRegularItalic, "Inter", "Italic" },
    { VTFonts::SofiaProMedium, "League Spartan", "Medium" },
    { VTFonts::SofiaProSemiBold, "League Spartan", "SemiBold" },
    { VTFonts::AnitaSemiSquare, "Jura", "Regular" },
    { VTFonts::EightOne, "Comfortaa", "Regular" },
};
} // namespace

TEST_F (FontsTest, EveryNameHasItsEmbeddedFaceAtTheDefaultHeight)
{
    // A name added to the enum without a row here stops the build. Only the counts are compared; a
    // row entered twice would pass here but leave the table's size below numNames after the loop.
    static_assert (std::size (faces) == VTFonts::numNames);
    auto* table = VTFonts::getInstance();

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        const auto font = table->getFont (face.name);
        EXPECT_EQ (font.getTypefaceName(), face.family);
        EXPECT_EQ (font.getTypefaceStyle(), face.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        // The face draws: a text has width, and a wider text is wider.
        EXPECT_GT (font.getStringWidthFloat ("Harbex"), 0.0f);
        EXPECT_GT (font.getStringWidthFloat ("Harbex Harbex"), font.getStringWidthFloat ("Harbex"));
    }
    EXPECT_EQ (table->size(), (size_t)VTFonts::numNames);

    const auto sans = table->getLiberationSans();
    EXPECT_EQ (sans.getTypefaceName(), "Liberation Sans");
    EXPECT_GT (sans.getStringWidthFloat ("Menu"), 0.0f);
}

TEST_F (FontsTest, CopiesAreIndependentAndOutliveTheTable)
{
    auto copy = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    const auto other = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    // juce::Font copies share their internals until one is changed, so these setters must detach
    // this copy and leave both the other copy and the table's entry at height 14.
    copy.setHeight (30.0f);
    copy.setBold (true);

    EXPECT_FLOAT_EQ (other.getHeight(), 14.0f);
    EXPECT_FALSE (other.isBold());
    EXPECT_FLOAT_EQ (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).getHeight(), 14.0f);
    EXPECT_EQ (copy.getTypefaceName(), other.getTypefaceName());

    // A copy stays usable after the table is gone; a new table makes each face when it is first asked for.
    const auto narrow = other.getStringWidthFloat ("Harbex");
    VTFonts::deleteInstance();
    // getInstance would make a new table here and hide whether the deletion worked.
    EXPECT_EQ (VTFonts::getInstanceWithoutCreating(), nullptr);
    EXPECT_FLOAT_EQ (other.getStringWidthFloat ("Harbex"), narrow);
    EXPECT_EQ (VTFonts::getInstance()->size(), (size_t)0);
    EXPECT_EQ (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).getTypefaceName(), "League Spartan");
    EXPECT_EQ (VTFonts::getInstance()->size(), (size_t)1);
    // Asked again, the same face is handed out, not made again.
    const auto again = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    // Equal pointers prove that one typeface object is shared; equal names would also hold for a
    // second one made from the same data.
    EXPECT_EQ (again.getTypefacePtr(), VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).getTypefacePtr());
    EXPECT_EQ (VTFonts::getInstance()->size(), (size_t)1);
}

TEST_F (FontsTest, AnUnknownNameGetsTheDefaultFontAndIsKept)
{
    auto* table = VTFonts::getInstance();
    const auto font = table->getFont ((VTFonts::Names)42);

    EXPECT_EQ (font.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    // The fallback is stored under the unknown value itself, so the repeated request below finds
    // it and the size stays 1.
    EXPECT_EQ (table->size(), (size_t)1);
    table->getFont ((VTFonts::Names)42);
    EXPECT_EQ (table->size(), (size_t)1);
}

TEST_F (FontsTest, AFontThatCannotBeMadeIsLoggedWithItsName)
{
    vt::test::ScopedLogLevel level (LogLevel::Error);
    vt::test::CapturingLogger log;
    // makeFont is called directly with a file name, so no table entry is involved. A failure still
    // yields a usable font with the default typeface.
    const auto font = VTFonts::makeFont ("Missing-Regular.otf");

    EXPECT_EQ (font.getTypefaceName(), juce::Font().getTypefaceName());
    // An ASSERT, since the next line reads record 0.
    ASSERT_EQ (log.getRecords().size(), 1);
    EXPECT_TRUE (log.getRecords()[0].contains ("Missing-Regular.otf"));

    // The embedded files make their faces without a word.
    EXPECT_EQ (VTFonts::makeFont ("Jura-Regular.otf").getTypefaceName(), "Jura");
    EXPECT_EQ (log.getRecords().size(), 1);
}
