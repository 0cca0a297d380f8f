// Chooses the refresh the window presents at each vertical sync.
#include "platform/host/window_presenter.h"

namespace platform {

void VsyncPresenter::refresh(int64_t index, int64_t time) {
    if (count_ == kept) {
        // The oldest goes: a later one is due by any vsync it would have been.
        for (int i = 1; i < kept; ++i) index_[i - 1] = index_[i], time_[i - 1] = time_[i];
        --count_;
    }
    index_[count_] = index;
    time_[count_] = time;
    ++count_;
}

int64_t VsyncPresenter::at_vsync(int64_t vsync) {
    int latest = -1;
    for (int i = 0; i < count_; ++i)
        if (time_[i] <= vsync) latest = i;
    if (latest < 0) return -1;
    int64_t chosen = index_[latest];
    // Those before it can never be due again.
    for (int i = latest; i < count_; ++i)
        index_[i - latest] = index_[i], time_[i - latest] = time_[i];
    count_ -= latest;
    if (chosen == shown_) return -1;
    shown_ = chosen;
    return chosen;
}

}  // namespace platform
