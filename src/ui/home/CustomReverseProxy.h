#pragma once

#include "model/PackListProxyModel.h"

/** A pack proxy that reads its rows from last to first: row 0 is the proxy's last entry. A row outside the
    proxy (or any row without a source) reads as an empty pointer. */
class CustomReverseProxy : public PackListProxyModel
{
public:
    CustomReverseProxy() = default;
    ~CustomReverseProxy() override;

    std::shared_ptr<VTSoundPack> getDataPointer (int row) override;
    std::shared_ptr<VTSoundPack>& getDataPointerRef (int row) override;

private:
    /** What getDataPointerRef hands out for a row it does not have; emptied before each such use. */
    std::shared_ptr<VTSoundPack> m_none;

    JUCE_DECLARE_NON_COPYABLE (CustomReverseProxy)
};
