// The pages of the main window's temporary views host, in the order of their buttons. A view adds its page
// here with one line.
#include "ui/mainwindow/TemporaryViewsHost.h"

#include "ui/collections/CollectionsPage.h"
#include "ui/collections/MenusPage.h"
#include "ui/collections/TagsAndTreePage.h"
#include "ui/dialogs/CreatePage.h"
#include "ui/dialogs/DialogsPage.h"
#include "ui/dialogs/PreferencesPage.h"
#include "app/VantrelleClientApplication.h"
#include "ui/mainwindow/SoundLibraryPage.h"
#include "ui/packs/HeadersPage.h"
#include "ui/packs/PacksPage.h"
#include "ui/packs/SoundsPage.h"
#include "ui/tags/TagFiltersPage.h"
#include "ui/tags/TagsPage.h"

// On a host with no pages yet, "Collections" is made and shown during the first call, because no
// page is current. The others stay factories until showPage or getPage asks for them. Names must
// differ, since repeating one replaces the earlier page instead of adding a button.
void TemporaryViewsHost::addStandardPages (TemporaryViewsHost& host)
{
    host.addPage ("Collections", [] { return std::make_unique<CollectionsPage>(); });
    host.addPage ("Menus", [] { return std::make_unique<MenusPage>(); });
    host.addPage ("Tags and tree", [] { return std::make_unique<TagsAndTreePage>(); });
    host.addPage ("Dialogs", [] { return std::make_unique<DialogsPage>(); });
    host.addPage ("Create", [] { return std::make_unique<CreatePage>(); });
    host.addPage ("Sounds", [] { return std::make_unique<SoundsPage>(); });
    host.addPage ("Packs", [] { return std::make_unique<PacksPage>(); });
    host.addPage ("Headers", [] { return std::make_unique<HeadersPage>(); });
    host.addPage ("Tag filters", [] { return std::make_unique<TagFiltersPage>(); });
    host.addPage ("Tags", [] { return std::make_unique<TagsPage>(); });
    host.addPage ("Preferences", [] { return std::make_unique<PreferencesPage>(); });
    host.addPage ("Sound library",
                  []
                  {
                      // The application is looked up when the page is made, not when it is
                      // registered, so the settings are those in force at that moment. Without an
                      // application the page gets null, which its constructor accepts.
                      auto* app = VantrelleClientApplication::getApp();
                      return std::make_unique<SoundLibraryPage> (app != nullptr ? app->getSettings() : nullptr);
                  });
}
