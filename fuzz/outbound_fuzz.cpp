// A pick-up from an outbound whose .bsy and flow file hold any bytes: it
// never takes a flag another running process holds, never touches a file
// outside the mail folders, never leaves its own flag behind, and reads only
// packets the flow file names inside them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/error.h"
#include "door/ftn/outbound.h"
#include "testing/fake_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says how much of the rest is the flag; the rest is the
  // point's flow file.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = data[0] < bytes.size() ? data[0] : bytes.size();
  const gw::Text flag_bytes(bytes.substr(0, cut));
  const gw::Text flow(bytes.substr(cut));

  gw::ftn::Settings settings;
  settings.address = {99, 99, 1, 1};
  settings.uplink = {99, 99, 1, 0};
  settings.inbound = "/ftn/in";
  settings.outbound = "/ftn/out";
  settings.zone = 99;
  const gw::Text point = "/ftn/out/00630001.pnt";
  const gw::Text flag = point + "/00000001.bsy";
  gw::testing::MemoryFiles files;
  gw::testing::FakeProcesses processes;
  processes.running = {1, 777};
  files.files["/etc/passwd"] = "root";
  files.files["/ftn/out/packets/1.pkt"] = "one";
  files.files[point + "/00000001.flo"] = flow;
  const bool flagged = !flag_bytes.empty();
  if (flagged) files.files[flag] = flag_bytes;

  gw::ftn::PickUpReport report;
  try {
    report = gw::ftn::PickUpPackets({.files = files,
                                     .processes = processes,
                                     .settings = settings,
                                     .take =
                                         [&](const gw::Text& name, std::string_view) {
                                           if (name.rfind("/ftn/", 0) != 0) std::abort();
                                           return gw::ftn::Taken::kRead;
                                         },
                                     .store = [] {},
                                     .note = [](const gw::Text&) {}});
  } catch (const gw::Error&) {
    return 0;
  }
  if (files.files["/etc/passwd"] != "root") std::abort();
  if (report.busy) {
    // Held, or not to be taken: left exactly as it was.
    if (!flagged || files.files[flag] != flag_bytes || report.holder.empty()) std::abort();
  } else if (files.files.count(flag) != 0) {
    std::abort();
  }
  return 0;
}
