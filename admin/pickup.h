#pragma once
// gwadmin pickup: the mail the tosser queued for the door's point, taken
// into the folder's shared walls without a caller, exactly as a visit's
// start takes it (the same .bsy, filters, journal and notes), for the
// tosser's after-toss hook and cron.
#include <cstdint>
#include <optional>

#include "admin/admin.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/waiter.h"

namespace gw::admin {

struct PickUpAsked {
  std::optional<std::int16_t> wall;  // --wall N: refuse unless wall N is shared
  std::int16_t limit = 0;            // --limit N, the door's /L<n>: lines a day per other board
};

// 0 done (nothing waiting too), 1 refused or failed, kBusy when the point's
// .bsy stayed held past the wait; GLYPHWAL.ERR has the notes, and `err` says
// when there are any.
AdminRun PickUpMail(const PickUpAsked& asked, platform::Files& files, platform::Clock& clock,
                    platform::Waiter& waiter, platform::Processes& processes);

}  // namespace gw::admin
