#pragma once

namespace HomePagePaging
{
/** Where a row of equal cards scrolls for one arrow click: a page of whole cards forward or back, snapped to a
    card's start; from either end the row wraps round to the other. */
inline int scrollTarget (int x, int viewWidth, int contentWidth, int step, bool forward)
{
    const int rightmost = contentWidth - viewWidth;
    if (forward && x == rightmost)
        return 0;
    if (!forward && x == 0)
        return rightmost;
    const int page = viewWidth - viewWidth % step;
    const int t = x + (forward ? page : -page);
    return t - t % step;
}
} // namespace HomePagePaging
