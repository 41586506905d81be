// System metrics: the screen from the display mode the process sees, the
// frame sizes from the window model, and fixed answers for the rest.
#include "platform/user/display.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Fixed answers for metrics that have no display or window-model source here.
constexpr int kScrollBarWidth = 16;
constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kCursorSize = 32;
constexpr int kDoubleClickSize = 4;
constexpr int kMouseButtons = 3;
constexpr int kMinimumTrackWidth = 112;
constexpr int kMinimumTrackHeight = 27;
// Metric indexes used only in this switch.
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;

}  // namespace

// Unknown indexes return 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
      int width = 0;
      int height = 0;
      // All screen metrics read the current display mode, so they change when the mode changes.
      CurrentScreenSize(&width, &height);
      if (index == SM_CXSCREEN || index == SM_CXFULLSCREEN || index == SM_CXVIRTUALSCREEN) return width;
      // The usable full-screen height leaves out one caption; a height not above the caption
      // height is returned as is.
      if (index == SM_CYFULLSCREEN) return height > kCaptionHeight ? height - kCaptionHeight : height;
      return height;
    }
    // A single screen at the origin, so the virtual screen starts at 0,0 and one monitor is
    // reported.
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarWidth;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CYMENU:
      return kMenuHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kFixedFrameWidth;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizeFrameWidth;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return kEdgeWidth;
    case SM_CXICON:
    case SM_CYICON:
      return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return kSmallIconSize;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return kCursorSize;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return kDoubleClickSize;
    case SM_CXMIN:
      return kMinimumTrackWidth;
    case SM_CYMIN:
      return kMinimumTrackHeight;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CMOUSEBUTTONS:
      return kMouseButtons;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
      return 1;
    default:
      return 0;
  }
}
