#pragma once

#include "ui/collections/VTPopupMenu.h"

/** The tags row of a media file's context menu. */
class VTMediaFileContextMenuTagsItem : public VTPopupMenu::CustomComponent
{
public:
    VTMediaFileContextMenuTagsItem() : VTPopupMenu::CustomComponent (false) {}

    void getIdealSize (int&, int&) override {}
};
