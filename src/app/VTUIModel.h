#pragma once

#include "app/VTColourThemes.h"
#include "core/VTMap.h"

#include <juce_data_structures/juce_data_structures.h>

namespace UIModel
{
/** The appearance state of the user interface: the current app and side-bar colour themes and the
    OpenGL mode. Views read their colours from the current themes every time they paint and listen here to
    repaint when they change. The theme choices live in the settings file, the OpenGL mode in the signed-in
    user's database. Message thread. */
class VTUIModel : public juce::DeletedAtShutdown
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sideBarColourThemeChanged() = 0;
        virtual void appColourThemeChanged() = 0;
        virtual void openGLModeChanged() = 0;
        virtual void openGLContextRefreshed() = 0;
    };

    ~VTUIModel() override;

    /** The current themes; never null. Do not keep them across a theme change. */
    const VTAppColourTheme* getAppColourTheme() const { return m_appTheme.get(); }
    const VTSideBarColourTheme* getSideBarColourTheme() const { return m_sideBarTheme.get(); }

    bool isOpenGLMode() const { return m_openGLMode; }
    bool isOpenGLAvailable() const { return m_openGLAvailable; }
    /** Written by the application when its OpenGL check ends; tells nobody. */
    void setOpenGLAvailable (bool available) { m_openGLAvailable = available; }

    /** Night for 1, DefaultDay otherwise; also resets the side bar to Night or DefaultOrange. Stores the
        choice when a settings file is attached. */
    void setAppColourTheme (int theme);
    void setSideBarColourTheme (int theme);

    /** Stores the mode in the signed-in user's database. */
    void setOpenGLMode (bool on);

    /** Attaches the settings file and reads the themes from it and the OpenGL mode from the user's
        database (moving an "OpenGL" key of the file there once). Tells nobody. */
    void initializeFromUserSettings (juce::PropertiesFile* settings);

    /** Forgets the settings file (before it is deleted); the themes stay. */
    void detachUserSettings (juce::PropertiesFile* settings);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Tells every listener, last added first, that the OpenGL context was made again. */
    void notifyOpenGLContextRefreshed() { m_listeners.call (&Listener::openGLContextRefreshed); }

    /** Settings keys. */
    static const juce::String APP_COLOUR_THEME;
    static const juce::String SIDE_BAR_COLOUR_THEME;
    static const juce::String OPEN_GL_MODE;

    JUCE_DECLARE_SINGLETON (VTUIModel, false)

private:
    VTUIModel();

    juce::PropertiesFile* m_settings = nullptr;
    AsyncListenerList<Listener> m_listeners;
    std::unique_ptr<VTAppColourTheme> m_appTheme;
    std::unique_ptr<VTSideBarColourTheme> m_sideBarTheme;
    bool m_openGLMode = false;
    bool m_openGLAvailable = false;

    JUCE_DECLARE_NON_COPYABLE (VTUIModel)
};

/** A listener with empty callbacks that leaves the model when it is destroyed. */
class VTUIModelDefaultListener : public VTUIModel::Listener
{
public:
    ~VTUIModelDefaultListener() override;
    void sideBarColourThemeChanged() override { }
    void appColourThemeChanged() override { }
    void openGLModeChanged() override { }
    void openGLContextRefreshed() override { }
};
} // namespace UIModel
