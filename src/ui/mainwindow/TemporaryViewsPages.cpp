// The pages of the main window's temporary views host, in the order of their buttons. A view adds its page
// here with one line.
#include "ui/mainwindow/TemporaryViewsHost.h"

#include "ui/collections/CollectionsPage.h"
#include "ui/collections/MenusPage.h"

void TemporaryViewsHost::addStandardPages (TemporaryViewsHost& host)
{
    host.addPage ("Collections", [] { return std::make_unique<CollectionsPage>(); });
    host.addPage ("Menus", [] { return std::make_unique<MenusPage>(); });
}
