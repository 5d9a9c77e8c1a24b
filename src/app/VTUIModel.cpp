/*
 * Holds the current colour themes and the OpenGL mode, and tells listeners when a setter changes
 * one. Each setter ignores an unchanged value, replaces the state, calls the listeners and then
 * stores the choice: themes in the attached settings file, the mode through DBWrapper. Loading at
 * sign-in assigns the members directly, so it calls no listener.
 */
#include "app/VTUIModel.h"

#include "database/DBUserSetting.h"
#include "database/DBWrapper.h"

namespace UIModel
{
const juce::String VTUIModel::APP_COLOUR_THEME { "AppColourTheme" };
const juce::String VTUIModel::SIDE_BAR_COLOUR_THEME { "SideBarColourTheme" };
const juce::String VTUIModel::OPEN_GL_MODE { "OpenGL" };

JUCE_IMPLEMENT_SINGLETON (VTUIModel)

VTUIModel::VTUIModel()
    : m_appTheme (createAppColourTheme (VTAppColourTheme::Night)),
      m_sideBarTheme (createSideBarColourTheme (VTSideBarColourTheme::Dark))
{
    setAppColourTheme (VTAppColourTheme::Night);
}

VTUIModel::~VTUIModel()
{
    // From here getInstanceWithoutCreating returns null, so a default listener destroyed later
    // skips its removal.
    clearSingletonInstance();
    m_listeners.clear();
}

void VTUIModel::setAppColourTheme (int theme)
{
    if (theme == m_appTheme->getKind())
        return;

    m_appTheme = createAppColourTheme (theme);
    const bool night = m_appTheme->getKind() == VTAppColourTheme::Night;
    // Goes through the side bar's own setter, so its listeners hear first, with the new app theme
    // already in place.
    setSideBarColourTheme (night ? VTSideBarColourTheme::Night : VTSideBarColourTheme::DefaultOrange);
    m_listeners.call (&Listener::appColourThemeChanged);

    // Without a settings file (before the first sign-in) the change applies for this run only.
    if (m_settings != nullptr)
    {
        m_settings->setValue (APP_COLOUR_THEME, night ? 1 : theme);
        m_settings->save();
    }
}

void VTUIModel::setSideBarColourTheme (int theme)
{
    if (theme == m_sideBarTheme->getKind())
        return;

    m_sideBarTheme = createSideBarColourTheme (theme);
    m_listeners.call (&Listener::sideBarColourThemeChanged);

    if (m_settings != nullptr)
    {
        m_settings->setValue (SIDE_BAR_COLOUR_THEME, theme);
        m_settings->save();
    }
}

void VTUIModel::setOpenGLMode (bool on)
{
    if (on == m_openGLMode)
        return;

    // Set before the call because listeners read the mode back; the application's callback
    // attaches or detaches its context by it.
    m_openGLMode = on;
    m_listeners.call (&Listener::openGLModeChanged);
    DBWrapper().setSetting (DBUserSetting::OPEN_GL_ENABLED, on);
}

void VTUIModel::initializeFromUserSettings (juce::PropertiesFile* settings)
{
    m_settings = settings;

    if (settings == nullptr)
        return;

    m_sideBarTheme = createSideBarColourTheme (settings->getIntValue (SIDE_BAR_COLOUR_THEME, VTSideBarColourTheme::Night));
    m_appTheme = createAppColourTheme (settings->getIntValue (APP_COLOUR_THEME, VTAppColourTheme::Night) == 1
                                           ? VTAppColourTheme::Night
                                           : VTAppColourTheme::DefaultDay);

    DBWrapper database;

    if (!settings->containsKey (OPEN_GL_MODE))
    {
        m_openGLMode = static_cast<bool> (database.getSetting (DBUserSetting::OPEN_GL_ENABLED, true));
        return;
    }

    m_openGLMode = settings->getIntValue (OPEN_GL_MODE, 1) != 0;
    // With the key gone, the next load takes the branch above: a file holding "OpenGL" = 0 yields
    // false here once, and later loads read that from the database.
    settings->removeValue (OPEN_GL_MODE);
    settings->save();
    database.setSetting (DBUserSetting::OPEN_GL_ENABLED, m_openGLMode);
}

void VTUIModel::detachUserSettings (juce::PropertiesFile* settings)
{
    // A file that is no longer the attached one leaves its successor attached.
    if (m_settings == settings)
        m_settings = nullptr;
}

VTUIModelDefaultListener::~VTUIModelDefaultListener()
{
    // Asks without creating, so a listener that outlives the model does not bring up a new one.
    if (auto* model = VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);
}
} // namespace UIModel
