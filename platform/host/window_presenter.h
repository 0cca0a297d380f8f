// platform/host/window_presenter.h: which of the show's refreshes the window
// presents at each vertical sync of the display.
//
// The show refreshes 70.086 times a second whatever the display does. At each
// of the display's vertical syncs the window shows the latest refresh that had
// started by then: on a 60 Hz display one refresh in seven is never seen, on a
// 144 Hz one each is seen two or three times, always evenly spread, since the
// choice depends only on the two time lines. Presenting never holds the show's
// clock back: refreshes are taken as they come and only the latest is kept.
#pragma once
#include <cstdint>

namespace platform {

class VsyncPresenter {
public:
    // Refresh `index` of the show started at show time `time` (ns); refreshes
    // come in order.
    void refresh(int64_t index, int64_t time);

    // At a vertical sync at show time `vsync` (ns): the refresh to show, the
    // latest that started by then, or -1 when that one is on the screen already
    // (or there is none yet), and nothing need be presented.
    int64_t at_vsync(int64_t vsync);

    // The refresh on the screen, -1 before the first.
    int64_t shown() const { return shown_; }

private:
    // The latest refreshes taken: the one due by the last vsync asked about and
    // any that started after it, enough for a caller that reports refreshes a
    // little ahead of the vsync it then presents at.
    static constexpr int kept = 4;
    int64_t index_[kept] = {-1, -1, -1, -1};
    int64_t time_[kept] = {};
    int count_ = 0;
    int64_t shown_ = -1;
};

}  // namespace platform
